// The custom-control base of the keyboard-driven controls: keyboard scheme, key list and chords.
#include "components/base/visual/zccommon_control.h"

QOR_IMPLEMENT_CLASS(TZcCustomControl, TCustomControl, "Zccommon") {}
QOR_IMPLEMENT_CLASS(TCustomZcOleControl, TCustomControl, "Zccommon") {}

TZcCustomControl::TZcCustomControl(TComponent* AOwner) : TCustomControl(AOwner), keys_(new TKeyList)
{
    SetTabStop(true);
}

TZcCustomControl::~TZcCustomControl() { delete keys_; }

void TZcCustomControl::ensureKeys()
{
    if (!keysPending_ || building_) return;
    keysPending_ = false;
    initProc_ = GetKeyboardInitProc(ClassType(), keyMapping_);
    UpdateKeyMapping();
}

void TZcCustomControl::CreateWnd()
{
    TCustomControl::CreateWnd();
    ensureKeys();
}

TKeyList* TZcCustomControl::Keys()
{
    ensureKeys();
    return keys_;
}

void TZcCustomControl::SetKeyMapping(const std::string& Value)
{
    if (Value == keyMapping_) {
        ensureKeys();
        return;
    }
    keyMapping_ = Value;
    keysPending_ = false;
    initProc_ = GetKeyboardInitProc(ClassType(), Value);
    UpdateKeyMapping();
}

void TZcCustomControl::ClearKeys() { keys_->Clear(); }

void TZcCustomControl::UpdateKeyMapping()
{
    keysPending_ = false;
    building_ = true;
    try {
        ClearKeys();
        if (initProc_)
            initProc_(this);
        else
            InitDefaultKeyMapping();
    } catch (...) {
        building_ = false;
        throw;
    }
    building_ = false;
}

bool TZcCustomControl::InsertChar(char32_t Ch)
{
    (void)Ch;
    return false;
}

bool IsBareModifierKey(uint16_t Key)
{
    switch (Key) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_CAPITAL: return true;
        default: return false;
    }
}

void TZcCustomControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if ((Key == VK_RETURN && !WantReturns) || (Key == VK_TAB && !WantTabs)) {
        if (!(Shift & ssCtrl)) return;
        Shift = 0;
    }
    if (Key == 0 || IsDesigning()) return;
    // A modifier pressed on its own belongs to the next key of a pending chord: it must not
    // end the chord.
    if (KeyState != 0 && IsBareModifierKey(Key)) return;
    TKeyData* k = Keys()->FindKeyData(Key, Shift, uint8_t(KeyState & 0xFF));
    if (k) {
        // Read before the call: the method may change or empty the list.
        int next = int(int8_t(k->NextState));
        TKeyboardMethod method = k->Method;
        // The key is the binding's: its character is not typed, whatever the command does.
        DiscardKeyText();
        Key = 0;
        try {
            CallMethod(method);
        } catch (...) {
            // A command that fails still ends its chord: the next key is a first key again.
            KeyState = next;
            throw;
        }
        KeyState = next;
    } else {
        KeyState = 0;
    }
}

void TZcCustomControl::KeyUp(uint16_t& Key, TShiftState Shift) { TCustomControl::KeyUp(Key, Shift); }

void TZcCustomControl::KeyPress(char32_t& Key)
{
    TCustomControl::KeyPress(Key);
    if (IsDesigning() || KeyState != 0) return;
    if (OemConvert) Key = CharToOem(Key);
    if (InsertChar(Key)) Key = 0;
}

void TZcCustomControl::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_GETDLGCODE: {
            LRESULT r = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
            if (WantTabs) r |= DLGC_WANTTAB;
            if (!WantReturns) r &= ~LRESULT(DLGC_WANTALLKEYS);
            M.Result = r;
            return;
        }
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN:
            // An Alt key always, any key inside a chord: a binding that takes the key ends it here.
            if (M.Msg == CN_SYSKEYDOWN || KeyState != 0) {
                uint16_t key = uint16_t(M.WParam);
                KeyDown(key, KeysToShift());
                if (key == 0) {
                    M.Result = 1;
                    return;
                }
            }
            TCustomControl::WndProc(M);
            return;
        default: TCustomControl::WndProc(M); return;
    }
}
