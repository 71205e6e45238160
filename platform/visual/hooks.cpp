// The mouse hook of the user-interface thread.
#include "platform/visual/hooks.h"

#include "platform/visual/controls.h"
#include "platform/visual/qorwidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// Turns Qt mouse events into window messages and offers them to registered hooks. MouseFilter,
// installed on the application, picks the message, finds the window and passes both to
// CallMouseHooks, whose answer decides whether Qt goes on with the event. SetMouseHook installs
// the filter when there is none, and UnhookMouseHook removes it with the last hook. The hook list
// is shared without locking, so all calls belong on one thread.
struct Hook {
    void* key;
    TMouseHookProc proc;
};

std::vector<Hook>& hooks()
{
    // Never deleted, so the list outlives the destructors of static objects.
    static auto* v = new std::vector<Hook>;
    return *v;
}

// Starts at 1 so that the first key is not null.
int gNextKey = 1;

HWND windowOf(QObject* o)
{
    // Climbs from an inner Qt widget to the nearest ancestor that has a control.
    for (QWidget* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget())
        if (auto* b = dynamic_cast<QorWidgetBase*>(w); b && b->control) return b->control->GetHandle();
    return 0;
}

class MouseFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Qt hands a mouse event to the QWindow before the widget; that first delivery is skipped
        // here.
        if (!o->isWidgetType()) return false;
        uint32_t msg = 0;
        // Cast before the type is known, but read only in the mouse cases, since default returns.
        auto* me = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            // A double click replaces the second press, so hooks see down, up, down, up.
            case QEvent::MouseButtonDblClick:
                msg = me->button() == Qt::RightButton    ? WM_RBUTTONDOWN
                      : me->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                         : WM_LBUTTONDOWN;
                break;
            case QEvent::MouseButtonRelease:
                msg = me->button() == Qt::RightButton    ? WM_RBUTTONUP
                      : me->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                         : WM_LBUTTONUP;
                break;
            case QEvent::NonClientAreaMouseButtonPress: msg = WM_NCLBUTTONDOWN; break;
            case QEvent::NonClientAreaMouseButtonRelease: msg = WM_NCLBUTTONUP; break;
            case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
            default: return false;
        }
        QPoint g = me->globalPosition().toPoint();
        return CallMouseHooks(msg, {g.x(), g.y()}, windowOf(o));
    }
};

QPointer<MouseFilter> gFilter;

}  // namespace

bool CallMouseHooks(uint32_t Msg, TPoint ScreenPos, HWND Wnd)
{
    // Newest first; a hook may remove itself or others while it runs.
    std::vector<Hook> copy = hooks();
    // Walking a copy keeps the iterators and the running proc alive when a hook changes the list;
    // hooks added meanwhile wait for the next message.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        bool still = false;
        // With hooks 1, 2 and 3, if 3 removes 2, the copy still holds 2 but this check skips it
        // and 1 runs next.
        for (const Hook& h : hooks()) still |= h.key == it->key;
        if (still && it->proc(Msg, ScreenPos, Wnd)) return true;
    }
    return false;
}

void* SetMouseHook(TMouseHookProc Proc)
{
    void* key = reinterpret_cast<void*>(intptr_t(gNextKey++));
    hooks().push_back(Hook{key, std::move(Proc)});
    // Without an application the hook is only listed; a later call made once one exists installs
    // the filter.
    if (!gFilter && QCoreApplication::instance()) {
        gFilter = new MouseFilter;
        QCoreApplication::instance()->installEventFilter(gFilter);
    }
    return key;
}

void UnhookMouseHook(void* Key)
{
    auto& v = hooks();
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->key == Key) {
            v.erase(it);
            break;
        }
    if (v.empty() && gFilter) {
        QCoreApplication::instance()->removeEventFilter(gFilter);
        // Deleting also nulls the QPointer, so the next SetMouseHook makes a new filter.
        delete gFilter;
    }
}
