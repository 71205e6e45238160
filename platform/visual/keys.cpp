// Virtual-key codes, shift states and the keyboard state, mapped from Qt's keys.
#include "platform/visual/keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>

#include <iconv.h>

#include <atomic>

namespace {

// Key codes are translated in both directions, by arithmetic on contiguous ranges first and by a
// table for the rest. State queries never ask the system: they read two masks that SetInputState
// replaces whole, so an answer is as fresh as its last call. The kind of the last press is tracked
// apart from these, by an event filter that works only once WatchInputKind has run with an
// application object in place.
std::atomic<unsigned> gModifiers{0};
std::atomic<unsigned> gButtons{0};

struct KeyPair {
    int qt;
    uint16_t vk;
};

// Both directions take the first matching row, so the order decides which Qt key stands for a
// shared code: VK_TAB goes back to Key_Tab, not Key_Backtab, and VK_OEM_1 to Key_Semicolon, not
// Key_Colon.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// Shifted digits of a US keyboard, so that Shift+1 still reports the key '1'.
const char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

uint16_t VirtualKeyOf(int QtKey, bool Keypad)
{
    // Must come before the general digit test, which would otherwise claim the keypad: Key_5 gives
    // 0x65 here and 0x35 below. Keypad keys without a case here, such as Key_Enter, fall through
    // to the table.
    if (Keypad) {
        if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return uint16_t(VK_NUMPAD0 + (QtKey - Qt::Key_0));
        switch (QtKey) {
            case Qt::Key_Asterisk: return VK_MULTIPLY;
            case Qt::Key_Plus: return VK_ADD;
            case Qt::Key_Minus: return VK_SUBTRACT;
            case Qt::Key_Period:
            case Qt::Key_Comma: return VK_DECIMAL;
            case Qt::Key_Slash: return VK_DIVIDE;
            default: break;
        }
    }
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return uint16_t('A' + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return uint16_t('0' + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return uint16_t(VK_F1 + (QtKey - Qt::Key_F1));
    // The position in the string is the digit: '!' at 1 gives '1', ')' at 0 gives '0'. Qt's codes
    // for these symbols equal their ASCII values, so they compare directly.
    for (int i = 0; i < 10; ++i)
        if (QtKey == kShiftedDigits[i]) return uint16_t('0' + i);
    if (QtKey == Qt::Key_Asterisk) return '8';
    for (const KeyPair& k : kKeys)
        if (k.qt == QtKey) return k.vk;
    return 0;
}

uint16_t VirtualKeyOf(const QKeyEvent& Event)
{
    return VirtualKeyOf(Event.key(), Event.modifiers() & Qt::KeypadModifier);
}

// Not a full inverse: VK_NUMPAD5 and '5' both give Key_5, and codes without a row, such as
// VK_MULTIPLY or VK_LSHIFT, give Key_unknown.
int QtKeyOf(uint16_t VK)
{
    if (VK >= 'A' && VK <= 'Z') return Qt::Key_A + (VK - 'A');
    if (VK >= '0' && VK <= '9') return Qt::Key_0 + (VK - '0');
    if (VK >= VK_F1 && VK <= VK_F24) return Qt::Key_F1 + (VK - VK_F1);
    if (VK >= VK_NUMPAD0 && VK <= VK_NUMPAD9) return Qt::Key_0 + (VK - VK_NUMPAD0);
    for (const KeyPair& k : kKeys)
        if (k.vk == VK) return k.qt;
    return Qt::Key_unknown;
}

void SetInputState(unsigned QtModifiers, unsigned QtButtons)
{
    gModifiers = QtModifiers;
    gButtons = QtButtons;
}

namespace {

// Stays false until a key press is seen, so without the filter the answer is "not the keyboard".
bool gLastInputWasKeyboard = false;

// Sees every press before its window does, also in windows that are Qt's own (message boxes).
class InputKindFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
            // Qt sends this ahead of the key press; a key taken as a shortcut may never arrive as
            // KeyPress.
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress: gLastInputWasKeyboard = true; break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::TouchBegin:
            case QEvent::TabletPress: gLastInputWasKeyboard = false; break;
            default: break;
        }
        // True would swallow the event before its receiver got it.
        return false;
    }
};

}  // namespace

bool LastInputWasKeyboard() { return gLastInputWasKeyboard; }

void WatchInputKind()
{
    static bool watching = false;
    QCoreApplication* app = QCoreApplication::instance();
    // Returning before the flag is set lets a call made without an application be repeated later
    // with success.
    if (watching || !app) return;
    watching = true;
    // A child of the application, so that it goes with it at the program's end.
    auto* filter = new InputKindFilter;
    filter->setParent(app);
    app->installEventFilter(filter);
}

// Left and right codes answer alike, since Qt's modifier bits do not tell the sides apart. Codes
// without a case, letters included, always read as up.
int16_t GetKeyState(int VK)
{
    unsigned m = gModifiers, b = gButtons;
    bool down = false;
    switch (VK) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: down = m & Qt::ShiftModifier; break;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: down = m & Qt::ControlModifier; break;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: down = m & Qt::AltModifier; break;
        case VK_LBUTTON: down = b & Qt::LeftButton; break;
        case VK_RBUTTON: down = b & Qt::RightButton; break;
        case VK_MBUTTON: down = b & Qt::MiddleButton; break;
        default: break;
    }
    // 32768 - 65536 = -32768, the 16-bit value with only its top bit set, so callers may test
    // either the bit or "< 0". The low toggle bit is never set.
    return down ? int16_t(0x8000 - 0x10000) : 0;
}

int16_t GetAsyncKeyState(int VK) { return GetKeyState(VK); }

TShiftState ShiftStateOfModifiers(unsigned QtModifiers, unsigned QtButtons)
{
    TShiftState s = 0;
    if (QtModifiers & Qt::ShiftModifier) s |= ssShift;
    if (QtModifiers & Qt::ControlModifier) s |= ssCtrl;
    if (QtModifiers & Qt::AltModifier) s |= ssAlt;
    if (QtButtons & Qt::LeftButton) s |= ssLeft;
    if (QtButtons & Qt::RightButton) s |= ssRight;
    if (QtButtons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

TShiftState KeyboardStateToShiftState() { return ShiftStateOfModifiers(gModifiers, gButtons); }

TShiftState KeyDataToShiftState(intptr_t KeyData)
{
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    // Alt comes from the message alone; the recorded Alt state is not consulted.
    if (KeyData & 0x20000000) s |= ssAlt;
    return s;
}

char32_t CharToOem(char32_t C)
{
    if (C < 0x80) return C;
    // Opened at the first non-ASCII character and kept; a failed open is kept too, and each later
    // one then gives '?'. The descriptor holds state, so calls must not overlap between threads.
    static iconv_t cd = iconv_open("CP437", "UTF-32LE");
    if (cd == iconv_t(-1)) return '?';
    // Split by shifts, so the bytes are little-endian on any host: U+00E9 becomes E9 00 00 00.
    char in[4] = {char(C & 0xFF), char((C >> 8) & 0xFF), char((C >> 16) & 0xFF), char((C >> 24) & 0xFF)};
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = 4, ol = sizeof out;
    // Puts the shared descriptor back in its initial state, so an earlier failed conversion cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || op == out) return '?';
    // Plain char may be signed: without the cast, 0x82 (é) could widen to 0xFFFFFF82.
    return char32_t(static_cast<unsigned char>(out[0]));
}
