// The popup mouse hook: a click outside a shown drop-down list or popup closes it.
#include "components/base/visual/zcpopup_mousehook.h"

#include "components/base/visual/zcpopup_listbox.h"
#include "platform/visual/hooks.h"

// Closes the shown popup when the left button goes down or up outside both it and its edit, and
// feeds it mouse moves while it holds the capture. The two globals are the shared state: the hook
// reads them anew at each message, so they decide what it acts on, and a null PopupControl makes
// it do nothing.
TWinControl* PopupControl = nullptr;
IZcDropDownEdit* PopupEdit = nullptr;

namespace {
void* gHook = nullptr;

TRect screenRect(TWinControl* c)
{
    TPoint p = c->ClientToScreen({0, 0});
    return Bounds(p.X, p.Y, c->GetWidth(), c->GetHeight());
}
}  // namespace

bool PopupMouseHookProc(uint32_t Msg, TPoint P, HWND Wnd)
{
    (void)Wnd;
    TWinControl* popup = PopupControl;
    if (!popup) return false;
    TRect pr = screenRect(popup);
    bool inPopup = PtInRect(pr, P);
    bool inEdit = PopupEdit && PtInRect(PopupEdit->DropDownArea(), P);
    switch (Msg) {
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            if (!inPopup && !inEdit) {
                // A list box closes itself; another kind of popup is closed through the edit that
                // dropped it.
                if (auto* list = dynamic_cast<TPopupListBox*>(popup))
                    list->Close(false);
                else if (PopupEdit)
                    PopupEdit->CloseDropped(false);
                return false;
            }
            if (Msg == WM_LBUTTONDOWN && inPopup) SetCaptureControl(popup);
            return false;
        case WM_MOUSEMOVE:
            if (GetCaptureControl() == popup) {
                TPoint c = popup->ScreenToClient(P);
                // GetKeyState is negative while the key is down.
                WPARAM w = GetKeyState(VK_LBUTTON) < 0 ? WPARAM(MK_LBUTTON) : WPARAM(0);
                popup->Perform(WM_MOUSEMOVE, w, MAKELPARAM(c.X, c.Y));
                if (!inPopup && !inEdit) return true;
            }
            return false;
        default: return false;
    }
}

void HookPopupMouse()
{
    // Repeated calls keep the one installed hook.
    if (!gHook) gHook = SetMouseHook(&PopupMouseHookProc);
}

void UnHookPopupMouse()
{
    if (TControl* cap = GetCaptureControl()) cap->Perform(WM_CANCELMODE, 0, 0);
    if (gHook) {
        UnhookMouseHook(gHook);
        gHook = nullptr;
    }
}
