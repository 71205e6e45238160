// Virtual-key codes, shift states and the keyboard state, mapped from Qt's keys.
//
// Key messages carry virtual-key codes in WParam. The dispatcher records the modifiers and
// buttons of the event it is delivering, so GetKeyState answers the state as of the message
// being handled; GetAsyncKeyState answers the same where the platform cannot be asked.
#pragma once

#include <cstdint>

class QKeyEvent;

// clang-format off
enum : uint16_t {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A,
    VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
    // '0'..'9' = 0x30..0x39, 'A'..'Z' = 0x41..0x5A
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6,
    VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    VK_F13, VK_F14, VK_F15, VK_F16, VK_F17, VK_F18, VK_F19, VK_F20, VK_F21, VK_F22, VK_F23, VK_F24,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};
// clang-format on

// Shift states (a set byte).
enum : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = uint8_t;

// Mouse-key flags of mouse messages (WParam).
enum : uint32_t { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 0x10 };

// The virtual key of a Qt key event (0 when it has none): letters and digits as their upper
// character, the keypad's digits and operators as the keypad keys.
uint16_t VirtualKeyOf(int QtKey, bool Keypad);
uint16_t VirtualKeyOf(const QKeyEvent& Event);
// The Qt key of a virtual key (Qt::Key_unknown for none); for tests and key names.
int QtKeyOf(uint16_t VK);

// The state of the keyboard and mouse as of the message being handled: bit 0x8000 when down.
int16_t GetKeyState(int VK);
int16_t GetAsyncKeyState(int VK);
// Recorded by the dispatcher before each input message (Qt modifier and button bits).
void SetInputState(unsigned QtModifiers, unsigned QtButtons);

// Whether the person's last press, of a key or of a mouse button, anywhere in the application
// was a key: a window opened from the keyboard shows its focused control's focus mark at once.
// WatchInputKind starts watching (once; the window library calls it when it makes a window).
bool LastInputWasKeyboard();
void WatchInputKind();

// Shift state from the recorded keyboard and mouse state.
TShiftState KeyboardStateToShiftState();
TShiftState ShiftStateOfModifiers(unsigned QtModifiers, unsigned QtButtons);
// Shift, Ctrl and Alt from key-message data (bit 29 of LParam is Alt, like the system key
// messages) together with the recorded state.
TShiftState KeyDataToShiftState(intptr_t KeyData);

// Character conversion of typed characters into the OEM code page (437); characters it lacks
// become '?'.
char32_t CharToOem(char32_t C);
