// A tooltip component: tools (an id and a rectangle of a window, with a text) whose text is
// shown in a hint window after the mouse rests in them for the initial time, hidden after the
// auto-pop time or when the mouse leaves; mouse messages reach it through RelayEvent.
#pragma once

#include "platform/visual/extctrls.h"

#include <string>
#include <vector>

enum TZcToolTipOption { toNoPrefox = 1 };
using TZcToolTipOptions = uint32_t;
enum : int { TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3 };

class TZcToolTip : public TComponent {
    QOR_CLASS(TZcToolTip)
public:
    explicit TZcToolTip(TComponent* AOwner);
    ~TZcToolTip() override;

    TNotifyEvent OnHide, OnShow;
    TZcToolTipOptions Options = 0;
    TWinControl* Parent = nullptr;
    bool Shown() const { return shown_; }

    // Raises Exception "Error creating window" when no window can be made (no GUI).
    void CreateToolTipWindow();
    void DestroyToolTipWindow();
    void RestoreHook();
    bool HandleAllocated() const { return window_ != nullptr; }
    void Activate() { active_ = true; }
    void Deactivate();
    void AddToolTip(int Id, HWND Wnd, const TRect& Rect, const std::string& Text, bool Subclass);
    void UpdateToolTipInfo(int Id, HWND Wnd, const TRect& Rect, const std::string& Text, bool Subclass);
    void DeleteToolTip(int Id, HWND Wnd);
    // A mouse message of Wnd (client coordinates in LParam).
    void RelayEvent(const TMessage& Message, HWND Wnd);
    void SetTime(int Kind, int Value);
    void SetReShowTime(int V) { SetTime(TTDT_RESHOW, V); }
    void SetAutoPopTime(int V) { SetTime(TTDT_AUTOPOP, V); }
    void SetInitialTime(int V) { SetTime(TTDT_INITIAL, V); }
    void RecalcTime() { SetTime(TTDT_AUTOMATIC, 0); }
    void SetWidth(int Value) { maxWidth_ = Value; }
    int GetWidth() const { return maxWidth_; }
    THintWindow* Window() const { return window_; }

protected:
    virtual void DoHideToolTip();
    virtual void DoShowToolTip();

private:
    struct Tool {
        int id;
        HWND wnd;
        TRect rect;
        std::string text;
    };
    void onTimer(TObject*);
    void show();
    void hide();
    std::vector<Tool> tools_;
    THintWindow* window_ = nullptr;
    TTimer* timer_;
    bool active_ = true;
    bool shown_ = false;
    int current_ = -1;  // index of the tool under the mouse
    int initial_ = 500, autopop_ = 5000, reshow_ = 100;
    int maxWidth_ = -1;
};
