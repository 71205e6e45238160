// A borderless, sizeable modal popup that adopts an existing control for the time it is
// shown (the tree drops down in it): a bottom panel with a cancel button and a size grip;
// Enter, a double click on the control or a button accept; Esc, a click outside or the
// application's deactivation cancel.
#pragma once

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"

using TCloseUpEvent = TEvent<void(TObject* Sender, bool Accept)>;

class TZcPopupWindow : public TCustomForm {
    QOR_CLASS(TZcPopupWindow)
public:
    explicit TZcPopupWindow(TComponent* AOwner);
    ~TZcPopupWindow() override;

    TCloseUpEvent OnCloseUp;
    TWinControl* Control = nullptr;
    bool Dragging = false;
    TPanel* BottomPanel() const { return panel_; }
    TSpeedButton* CancelButton() const { return cancel_; }
    TImage* SizeGrip() const { return grip_; }

    // Shows the window at a screen point kept inside the work area and returns when it is
    // closed (Enter, Esc, a click beside it, the application's deactivation); answers the
    // modal result.
    int PopupShow(TPoint P);
    void PopupHide(int Result);
    virtual void CloseUp(bool Accept);
    void OKBtnClick(TObject* Sender);
    void CancelBtnClick(TObject* Sender);
    // Minimum size the grip allows.
    static constexpr int MinWidth = 50, MinHeight = 40;

protected:
    void PopupKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void PopupMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void gripDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void gripMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void gripUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    void unhook();
    TPanel* panel_;
    TSpeedButton* cancel_;
    TImage* grip_;
    int dx_ = 0, dy_ = 0;
    void* mouseHook_ = nullptr;
};

// Shows Control in a popup at (X, Y) of Relative's client area; true when the popup ended
// with OK. The control is given back exactly as it was, also when an exception passes.
bool SizeablePopup(TWinControl* Control, TWinControl* Relative, int X, int Y, bool ShowButtons);
