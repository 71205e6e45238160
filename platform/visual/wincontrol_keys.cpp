// The keys of a windowed control: key-down, key-up and character messages with the form's key
// preview, and the notification before translation where menu shortcuts, dialog keys and
// accelerators take a key first.
#include "platform/visual/controls.h"

#include "platform/visual/forms.h"
#include "platform/visual/menus.h"

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key)
{
    if (OnKeyPress) OnKeyPress(this, Key);
}

bool TWinControl::DoKeyDown(TMessage& M)
{
    TShiftState shift = KeyDataToShiftState(M.LParam);
    TCustomForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && static_cast<TWinControl*>(f)->DoKeyDown(M)) return true;
    uint16_t key = uint16_t(M.WParam);
    KeyDown(key, shift);
    M.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& M)
{
    TShiftState shift = KeyDataToShiftState(M.LParam);
    TCustomForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && static_cast<TWinControl*>(f)->DoKeyUp(M)) return true;
    uint16_t key = uint16_t(M.WParam);
    KeyUp(key, shift);
    M.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& M)
{
    TCustomForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && static_cast<TWinControl*>(f)->DoKeyPress(M)) return true;
    char32_t c = char32_t(M.WParam);
    KeyPress(c);
    M.WParam = c;
    return c == 0;
}

// Whether the key is a menu shortcut: the control's popup menus up the parent chain, the
// form's menu and handler, then the application's.
static bool isMenuKey(TWinControl* c, uint16_t key, TShiftState shift)
{
    for (TControl* p = c; p; p = p->GetParent())
        if (TPopupMenu* m = p->GetPopupMenu(); m && m->IsShortCut(key, shift)) return true;
    TCustomForm* f = GetParentForm(c);
    if (f && !f->BlockedByModal() && f->IsShortCut(key, shift)) return true;
    if (Application) {
        // Application-wide shortcut handlers (toolbars that process shortcuts) come next.
        TMessage appKey{CM_APPKEYDOWN, key, (shift & ssAlt) ? LPARAM(1) << 29 : 0, 0};
        if (Application->DispatchToHooks(appKey)) return true;
        TCustomForm* main = Application->MainForm();
        if (main && main != f && !main->BlockedByModal() && main->IsShortCut(key, shift)) return true;
    }
    return false;
}

// A key before it is translated: the menus' shortcuts, the form's dialog keys and the
// accelerators take it first.
void TWinControl::CNKeyDown(TMessage& M)
{
    if (IsDesigning()) return;
    uint16_t key = uint16_t(M.WParam);
    TShiftState shift = KeyDataToShiftState(M.LParam);
    if (isMenuKey(this, key, shift)) {
        M.Result = 1;
        return;
    }
    uint32_t mask = 0;
    switch (key) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        // Ctrl+PageUp/PageDown change the page of a tabbed dialog, as Ctrl+Tab does.
        case VK_PRIOR:
        case VK_NEXT:
            if ((shift & ssCtrl) && !(shift & ssAlt)) mask = DLGC_WANTALLKEYS;
            break;
        default: break;
    }
    if (mask && Perform(CM_WANTSPECIALKEY, key, M.LParam) == 0 &&
        (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
        TCustomForm* f = GetParentForm(this);
        if (f && f->Perform(CM_DIALOGKEY, key, M.LParam) != 0) {
            M.Result = 1;
            return;
        }
    }
    // Alt with a letter or digit is first the accelerator of a control on the form (a
    // label moves the focus to its field, a button is pressed); the key then types
    // nothing. On a button, which takes no characters, the letter alone is one: a
    // question's answers take their underlined letters.
    const bool onButton = M.Msg == CN_KEYDOWN && !(shift & (ssCtrl | ssAlt)) &&
                          (Perform(WM_GETDLGCODE, 0, 0) & (DLGC_BUTTON | DLGC_RADIOBUTTON)) != 0;
    if ((M.Msg == CN_SYSKEYDOWN || onButton) && !(shift & ssCtrl) &&
        ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
        TCustomForm* f = GetParentForm(this);
        if (f && f->Perform(CM_DIALOGCHAR, key, M.LParam) != 0) {
            M.Result = 1;
            return;
        }
    }
    Dispatch(M);
}
