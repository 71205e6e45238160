// The focus notifier: a component told whenever any window of the user-interface thread
// receives the input focus.
//
// The registered notifiers share one focus hook, an event filter on the Qt application object
// that sees every focus-in event of the thread; it exists exactly while a notifier is
// registered (installed when the application object is made, should the first notifier come
// earlier).
#pragma once

#include "platform/classes/messages.h"
#include "platform/classes/persistent.h"

#include <cstdint>

// What a focus hook is told: the message just handled by a window.
struct CWPRETSTRUCT {
    LRESULT lResult = 0;
    LPARAM lParam = 0;
    WPARAM wParam = 0;
    uint32_t message = 0;
    HWND hwnd = 0;  // 0 when the focused object has no window handle of ours
};

class TCustomActiveNotifier : public TComponent {
    QOR_CLASS(TCustomActiveNotifier)
public:
    // Registers the notifier; the first one installs the focus hook.
    explicit TCustomActiveNotifier(TComponent* AOwner);
    // Unregisters first; the last one removes the hook.
    ~TCustomActiveNotifier() override;

    // Runs when a window received the focus (message WM_SETFOCUS); fires OnActiveChanged with
    // the notifier as sender when it is assigned.
    virtual void HookProc(const CWPRETSTRUCT& Msg);

    TNotifyEvent OnActiveChanged;
};

// Calls HookProc of every registered notifier, in registration order, with a WM_SETFOCUS
// record for Wnd. The focus hook runs it; a window layer that sees focus changes of its own
// may run it too.
void ZcFocusChanged(HWND Wnd);
