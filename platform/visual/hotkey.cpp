// Desktop-wide hot keys as passive key grabs on the X server's root window.
#include "platform/visual/hotkey.h"

#include "platform/visual/keys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The keysyms of the X protocol that the grabs need.
const uint32_t KeysymF1 = 0xFFBE;  // F2 .. F24 follow in order
const uint32_t KeysymNumLock = 0xFF7F;

struct HotKey {
    HWND wnd;
    int id;
    unsigned modifiers;  // HotKeyAlt, HotKeyControl, HotKeyShift
    unsigned virtualKey;
    xcb_keycode_t keycode;
    uint16_t mask;  // the modifiers as the server's state bits
};

xcb_connection_t* connection()
{
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The first key code whose keysyms hold the keysym; 0 when no key carries it.
xcb_keycode_t keycodeOf(xcb_connection_t* c, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, uint8_t(count)), nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int code = 0; code < count && !found; ++code)
        for (int i = 0; i < perCode; ++i)
            if (syms[code * perCode + i] == keysym) {
                found = xcb_keycode_t(first + code);
                break;
            }
    std::free(reply);
    return found;
}

// The modifier bit the server gives Num Lock (commonly the second one).
uint16_t numLockMask(xcb_connection_t* c)
{
    const xcb_keycode_t numLock = keycodeOf(c, KeysymNumLock);
    uint16_t mask = XCB_MOD_MASK_2;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply) return mask;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && numLock; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (codes[modifier * perModifier + i] == numLock) {
                mask = uint16_t(1u << modifier);
                modifier = 8;
                break;
            }
    std::free(reply);
    return mask;
}

// Every state of the two locks, so that a grab holds whichever of them is on.
std::vector<uint16_t> lockStates(uint16_t numLock)
{
    return {0, XCB_MOD_MASK_LOCK, numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)};
}

class HotKeyFilter : public QAbstractNativeEventFilter {
public:
    std::vector<HotKey> keys;
    uint16_t numLock = XCB_MOD_MASK_2;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        if ((e->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        const uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        for (const HotKey& h : keys)
            if (k->event == k->root && k->detail == h.keycode && (k->state & relevant) == h.mask)
                PostMessage(h.wnd, WM_HOTKEY, WPARAM(h.id), LPARAM((h.virtualKey << 16) | h.modifiers));
        // Qt sees the press too: it takes the server's time from it, which a later request to
        // activate a window must carry to be obeyed.
        return false;
    }
};

HotKeyFilter* filter()
{
    static HotKeyFilter* f = [] {
        auto* made = new HotKeyFilter;
        qGuiApp->installNativeEventFilter(made);
        return made;
    }();
    return f;
}

void ungrab(xcb_connection_t* c, const HotKey& h, uint16_t numLock)
{
    for (uint16_t lock : lockStates(numLock))
        xcb_ungrab_key(c, h.keycode, rootWindow(c), uint16_t(h.mask | lock));
    xcb_flush(c);
}

}  // namespace

bool RegisterHotKey(HWND Wnd, int Id, unsigned Modifiers, unsigned VirtualKey)
{
    UnregisterHotKey(Wnd, Id);
    xcb_connection_t* c = connection();
    if (!c || !IsWindow(Wnd) || VirtualKey < VK_F1 || VirtualKey > VK_F24) return false;
    HotKey h{Wnd, Id, Modifiers, VirtualKey, keycodeOf(c, KeysymF1 + (VirtualKey - VK_F1)), 0};
    if (!h.keycode) return false;
    if (Modifiers & HotKeyAlt) h.mask |= XCB_MOD_MASK_1;
    if (Modifiers & HotKeyControl) h.mask |= XCB_MOD_MASK_CONTROL;
    if (Modifiers & HotKeyShift) h.mask |= XCB_MOD_MASK_SHIFT;
    HotKeyFilter* f = filter();
    f->numLock = numLockMask(c);
    // A key another program holds refuses the grab; the grabs already made are taken back.
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t lock : lockStates(f->numLock))
        cookies.push_back(xcb_grab_key_checked(c, 1, rootWindow(c), uint16_t(h.mask | lock), h.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    if (refused) {
        ungrab(c, h, f->numLock);
        return false;
    }
    f->keys.push_back(h);
    return true;
}

bool UnregisterHotKey(HWND Wnd, int Id)
{
    xcb_connection_t* c = connection();
    if (!c) return false;
    HotKeyFilter* f = filter();
    for (auto i = f->keys.begin(); i != f->keys.end(); ++i)
        if (i->wnd == Wnd && i->id == Id) {
            ungrab(c, *i, f->numLock);
            f->keys.erase(i);
            return true;
        }
    return false;
}
