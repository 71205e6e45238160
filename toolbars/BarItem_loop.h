// The modal menu loop: while a menu is open it owns the mouse and the keyboard, tracks the
// mouse over the open popups and the toolbar that started it, opens submenus after the
// desktop's menu delay, handles arrows, accelerators and Escape, and ends with a done action
// that runs after every menu window is gone.
#pragma once

#include "toolbars/BarItem_view.h"

// Passed to every viewer and view handler while the loop runs.
struct TBarItemEventData {
    TBarView* RootView = nullptr;
    // The mouse went down on the toolbar item whose menu was already open.
    bool MouseDownOnMenu = false;
    // Set by a handler to end the loop.
    bool Exit = false;
    TBarDoneActionData DoneActionData;
};

// Watches a component: Alive() turns false once it is freed (a menu's owner may go away while
// its loop runs).
class TBarAliveWatch : public TComponent {
public:
    explicit TBarAliveWatch(TComponent* C) : TComponent(nullptr), c_(C)
    {
        if (c_) c_->FreeNotification(this);
    }
    ~TBarAliveWatch() override
    {
        if (c_) c_->RemoveFreeNotification(this);
    }
    bool Alive() const { return c_ != nullptr; }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == c_) c_ = nullptr;
    }

private:
    TComponent* c_;
};

// Runs the loop on a root view: a toolbar view, or the view of a popup menu's root window.
// Application events are taken through an event filter; a press outside the loop's windows
// ends it, closes the popups and then reaches its target.
void ProcessMouseLoop(TBarView* RootView, bool MouseDown, bool DropDown, TBarDoneActionData& Done,
                      bool TrackRightButton, bool SelectFirstItem);
// A popup window's view timer fired.
void HandleViewTimer(TBarView* View, TBarViewTimerID ID);
// Whether a menu loop runs now.
bool MenuLoopRunning();
// Ends the innermost running loop as a lost mouse capture does (no done action).
void CancelMenuLoop();
// The root view of the innermost running loop (null when none).
TBarView* MenuLoopRootView();
