// The popup mouse hook: while a drop-down list or popup is shown, a press or release of the
// left button outside it (and outside the edit control that dropped it, with its buttons)
// closes it without accepting; a press inside makes it take the mouse capture, and while it
// holds the capture mouse moves reach it in its own coordinates.
#pragma once

#include "platform/classes/geometry.h"
#include "platform/visual/controls.h"

// What an edit control that drops a list down offers its list.
class IZcDropDownEdit {
public:
    virtual ~IZcDropDownEdit() = default;
    virtual void CloseDropped(bool Accept) = 0;
    virtual void Change() = 0;
    // The edit's screen rectangle, widened by its visible buttons.
    virtual TRect DropDownArea() = 0;
};

// The popup shown now and the edit that dropped it (null when none).
extern TWinControl* PopupControl;
extern IZcDropDownEdit* PopupEdit;

// Installs the hook for the current popup variables.
void HookPopupMouse();
// Cancels a mouse capture (WM_CANCELMODE to its holder), then removes the hook.
void UnHookPopupMouse();
// The hook itself.
bool PopupMouseHookProc(uint32_t Msg, TPoint ScreenPos, HWND Wnd);
