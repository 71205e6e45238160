// The focus notifier: components told whenever a window of the user-interface thread gets focus.
#include "components/base/zchook_focus.h"

#include "platform/classes/lists.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

QOR_IMPLEMENT_CLASS(TCustomActiveNotifier, TComponent, "Zchook") {}

namespace {

// Sees every event the application delivers in its thread and reports focus-ins.
class FocusFilter final : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::FocusIn) ZcFocusChanged(0);
        return QObject::eventFilter(Watched, Event);
    }
};

struct FocusState {
    TList* notifiers = nullptr;      // of TCustomActiveNotifier, created on first use
    FocusFilter* filter = nullptr;   // the hook, while notifiers are registered
    QPointer<QCoreApplication> app;  // where the filter is installed
    bool waitingForApp = false;      // a pre-routine will install the hook
    bool finalized = false;
};

// Never destroyed, so the unit-end code below may still look at it.
FocusState& state()
{
    static FocusState* s = new FocusState;
    return *s;
}

void installHook();

void installWhenAppStarts() { installHook(); }

void installHook()
{
    FocusState& s = state();
    if (s.finalized || s.filter || !s.notifiers || s.notifiers->Count() == 0) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        if (!s.waitingForApp) {
            s.waitingForApp = true;
            qAddPreRoutine(&installWhenAppStarts);
        }
        return;
    }
    s.filter = new FocusFilter;
    s.app = app;
    app->installEventFilter(s.filter);
}

void removeHook()
{
    FocusState& s = state();
    if (!s.filter) return;
    if (s.app) s.app->removeEventFilter(s.filter);
    delete s.filter;
    s.filter = nullptr;
    s.app = nullptr;
}

// Unit end: the hook goes and the list is freed.
struct FocusFinalizer {
    ~FocusFinalizer()
    {
        FocusState& s = state();
        removeHook();
        delete s.notifiers;
        s.notifiers = nullptr;
        s.finalized = true;
    }
} focusFinalizer;

}  // namespace

TCustomActiveNotifier::TCustomActiveNotifier(TComponent* AOwner) : TComponent(AOwner)
{
    FocusState& s = state();
    if (s.finalized) return;
    if (!s.notifiers) s.notifiers = new TList;
    s.notifiers->Add(this);
    if (s.notifiers->Count() == 1) installHook();
}

TCustomActiveNotifier::~TCustomActiveNotifier()
{
    FocusState& s = state();
    if (!s.notifiers) return;
    s.notifiers->Remove(this);
    if (s.notifiers->Count() == 0) removeHook();
}

void TCustomActiveNotifier::HookProc(const CWPRETSTRUCT& Msg)
{
    (void)Msg;
    if (OnActiveChanged) OnActiveChanged(this);
}

void ZcFocusChanged(HWND Wnd)
{
    FocusState& s = state();
    if (!s.notifiers) return;
    CWPRETSTRUCT msg;
    msg.message = WM_SETFOCUS;
    msg.hwnd = Wnd;
    // In list order; a notifier may come or go during the walk.
    for (int i = 0; s.notifiers && i < s.notifiers->Count(); ++i)
        static_cast<TCustomActiveNotifier*>(s.notifiers->Get(i))->HookProc(msg);
}
