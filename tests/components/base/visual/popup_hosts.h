// What the popup tests open their popups over: a control that takes every key, as the editor
// view does, and a receiver of the list popup's choices.
#pragma once

#include "platform/classes/classes.h"
#include "platform/visual/controls.h"

#include <cstdint>
#include <vector>

// Notes each choice the list popup reports (-1 when it was cancelled).
struct Chosen : TObject {
    std::vector<int> got;
    void Done(TObject*, int Sel) { got.push_back(Sel); }
};

// A control that takes every key and notes the keys it gets.
class KeyHost : public TCustomControl {
public:
    explicit KeyHost(TComponent* AOwner, int Width = 360, int Height = 260) : TCustomControl(AOwner)
    {
        SetTabStop(true);
        SetBounds(0, 0, Width, Height);
    }
    std::vector<uint16_t> keys;
    void WndProc(TMessage& M) override
    {
        if (M.Msg == WM_GETDLGCODE) {
            M.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
            return;
        }
        TCustomControl::WndProc(M);
    }
    void KeyDown(uint16_t& Key, TShiftState Shift) override
    {
        keys.push_back(Key);
        TCustomControl::KeyDown(Key, Shift);
    }
};
