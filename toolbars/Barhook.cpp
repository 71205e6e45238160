// Hooks of the user-interface thread shared among any number of procedures.
#include "toolbars/Barhook.h"

#include "platform/visual/controls.h"
#include "platform/visual/keys.h"
#include "platform/visual/qorwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

enum HookKind { hkCallWndProc, hkDestroy, hkGetMessage, hkCount };

HookKind kindOf(THookProcCode Code)
{
    switch (Code) {
        case hpSendActivateApp:
        case hpSendWindowPosChanged: return hkCallWndProc;
        case hpPreDestroy: return hkDestroy;
        case hpGetMessage: break;
    }
    return hkGetMessage;
}

struct Registration {
    THookProc Proc;
    int RefCount;
    THookProcCodes Codes;
};

std::vector<Registration>* registrations = nullptr;
int kindCount[hkCount] = {};
bool kindInstalled[hkCount] = {};

HWND handleOf(QWidget* W)
{
    auto* base = dynamic_cast<QorWidgetBase*>(W);
    return base && base->control ? base->control->GetHandle() : 0;
}

void callProcs(THookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    if (!registrations) return;
    // A procedure may register or unregister others: walk a copy and skip those gone meanwhile.
    std::vector<THookProc> procs;
    for (const Registration& r : *registrations)
        if (r.Codes & HookCodes(Code)) procs.push_back(r.Proc);
    for (THookProc p : procs) {
        if (!registrations || HookProcCount(p) == 0) continue;
        try {
            p(Code, Wnd, WParam, LParam);
        } catch (...) {
            // A hook never lets an error of one procedure stop the others or the event.
        }
    }
}

// The application event filter that stands for the thread's hooks.
class HookFilter : public QObject {
public:
    bool eventFilter(QObject* Obj, QEvent* E) override
    {
        switch (E->type()) {
            case QEvent::ApplicationActivate:
            case QEvent::ApplicationDeactivate:
                if (kindInstalled[hkCallWndProc] && Obj == QCoreApplication::instance()) {
                    bool active = E->type() == QEvent::ApplicationActivate;
                    QWidget* aw = QApplication::activeWindow();
                    callProcs(hpSendActivateApp, aw ? handleOf(aw) : 0, active ? 1 : 0, 0);
                }
                break;
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                // Told after the active window changed, also when the activation leaves the
                // program (the application's own events may come before that change).
                if (kindInstalled[hkCallWndProc] && Obj->isWidgetType() &&
                    static_cast<QWidget*>(Obj)->isWindow())
                    callProcs(hpSendActivateApp, handleOf(static_cast<QWidget*>(Obj)),
                              QApplication::activeWindow() ? 1 : 0, 0);
                break;
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                if (kindInstalled[hkCallWndProc]) windowPosChanged(Obj, E);
                break;
            case QEvent::PlatformSurface:
                if (kindInstalled[hkDestroy] && static_cast<QPlatformSurfaceEvent*>(E)->surfaceEventType() ==
                                                    QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                    if (auto* win = qobject_cast<QWindow*>(Obj))
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (w->windowHandle() == win) {
                                if (HWND h = handleOf(w)) callProcs(hpPreDestroy, h, 0, 0);
                                break;
                            }
                break;
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                if (kindInstalled[hkGetMessage] && Obj->isWidgetType()) return getMessage(Obj, E);
                break;
            default: break;
        }
        return false;
    }

private:
    static void windowPosChanged(QObject* Obj, QEvent* E)
    {
        auto* w = qobject_cast<QWidget*>(Obj);
        if (!w || !w->isWindow()) return;
        HWND h = handleOf(w);
        if (!h) return;
        WINDOWPOS pos;
        pos.hwnd = h;
        QRect g = w->geometry();
        pos.x = g.x();
        pos.y = g.y();
        pos.cx = g.width();
        pos.cy = g.height();
        switch (E->type()) {
            case QEvent::Show: pos.flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE; break;
            case QEvent::Hide: pos.flags = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE; break;
            case QEvent::Move: pos.flags = SWP_NOSIZE; break;
            // Minimised or brought back: a window manager may tell that after the activation.
            case QEvent::WindowStateChange: pos.flags = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE; break;
            default: pos.flags = SWP_NOMOVE; break;
        }
        callProcs(hpSendWindowPosChanged, h, 0, LPARAM(&pos));
    }

    static bool getMessage(QObject* Obj, QEvent* E)
    {
        auto* w = static_cast<QWidget*>(Obj);
        // Only the event's first delivery counts, not its propagation to the parents.
        auto* input = static_cast<QInputEvent*>(E);
        static QEvent::Type lastType = QEvent::None;
        static quint64 lastStamp = 0;
        static int lastDetail = 0;
        bool isKey = E->type() == QEvent::KeyPress || E->type() == QEvent::KeyRelease ||
                     E->type() == QEvent::ShortcutOverride;
        int detail = isKey ? static_cast<QKeyEvent*>(E)->key() : int(static_cast<QMouseEvent*>(E)->button());
        if (input->timestamp() != 0 && input->timestamp() == lastStamp && E->type() == lastType &&
            detail == lastDetail)
            return false;
        lastType = E->type();
        lastStamp = input->timestamp();
        lastDetail = detail;
        // A key that is a shortcut runs its command at this stage, before its press comes by:
        // the hooks learn now that a key went by, so that a window the command opens gets the
        // release of an Alt held with it as an Alt+key, not as a bare Alt.
        if (E->type() == QEvent::ShortcutOverride) {
            switch (static_cast<QKeyEvent*>(E)->key()) {
                case Qt::Key_Alt:
                case Qt::Key_AltGr:
                case Qt::Key_Control:
                case Qt::Key_Shift:
                case Qt::Key_Meta: return false;
                default: break;
            }
            MSG none{};
            none.message = WM_NULL;
            callProcs(hpGetMessage, 0, 1, LPARAM(&none));
            return false;
        }
        // A key the focused control took at the shortcut stage (its own binding) is its alone;
        // the hooks only learn that a key went by (an Alt released after Alt+Down, even before
        // the arrow, is no bare Alt).
        if (E->type() == QEvent::KeyPress)
            if (auto* base = dynamic_cast<QorWidgetBase*>(w);
                base && base->swallowKey && base->swallowKey == static_cast<QKeyEvent*>(E)->key()) {
                MSG none{};
                none.message = WM_NULL;
                callProcs(hpGetMessage, 0, 1, LPARAM(&none));
                return false;
            }
        MSG m;
        m.hwnd = handleOf(w);
        if (E->type() == QEvent::KeyRelease) {
            // The Alt key's own release may come without the Alt modifier: it is still a
            // system key.
            auto* k = static_cast<QKeyEvent*>(E);
            bool alt = (k->modifiers() & Qt::AltModifier) || k->key() == Qt::Key_Alt;
            m.message = alt ? WM_SYSKEYUP : WM_KEYUP;
            m.wParam = VirtualKeyOf(*k);
            m.lParam = k->isAutoRepeat() ? LPARAM(1) << 30 : 0;
        } else if (E->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(E);
            bool alt = (k->modifiers() & Qt::AltModifier) || k->key() == Qt::Key_Alt;
            QString text = k->text();
            if (!text.isEmpty() && text.at(0).isPrint()) {
                m.message = alt ? WM_SYSCHAR : WM_CHAR;
                m.wParam = WPARAM(text.toUcs4().value(0));
            } else {
                m.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
                m.wParam = VirtualKeyOf(*k);
            }
        } else {
            auto* me = static_cast<QMouseEvent*>(E);
            bool down = E->type() == QEvent::MouseButtonPress;
            switch (me->button()) {
                case Qt::LeftButton: m.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
                case Qt::RightButton: m.message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
                case Qt::MiddleButton: m.message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
                default: return false;
            }
            QPoint p = me->position().toPoint();
            m.lParam = MAKELPARAM(p.x(), p.y());
        }
        QPointer<QObject> guard(Obj);
        callProcs(hpGetMessage, 0, 1, LPARAM(&m));
        return !guard || m.message == WM_NULL;
    }
};

HookFilter* filter = nullptr;

void updateFilter()
{
    bool any = std::any_of(std::begin(kindInstalled), std::end(kindInstalled), [](bool b) { return b; });
    if (any && !filter && QCoreApplication::instance()) {
        filter = new HookFilter;
        QCoreApplication::instance()->installEventFilter(filter);
    } else if (!any && filter) {
        delete filter;  // removes itself from the application's filters
        filter = nullptr;
    }
}

Registration* find(THookProc Proc)
{
    if (!registrations) return nullptr;
    for (Registration& r : *registrations)
        if (r.Proc == Proc) return &r;
    return nullptr;
}

}  // namespace

void InstallHookProc(THookProc Proc, THookProcCodes Codes, bool OnlyIncrementCount)
{
    if (!registrations) registrations = new std::vector<Registration>;
    if (Registration* r = find(Proc)) {
        ++r->RefCount;
        // The kinds counted are those of the registration, so that uninstalling lowers the same.
        Codes = r->Codes;
    } else {
        registrations->push_back({Proc, 1, Codes});
    }
    if (OnlyIncrementCount) return;
    bool used[hkCount] = {};
    for (THookProcCode c : {hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy, hpGetMessage})
        if (Codes & HookCodes(c)) used[kindOf(c)] = true;
    for (int k = 0; k < hkCount; ++k)
        if (used[k]) {
            ++kindCount[k];
            kindInstalled[k] = true;
        }
    updateFilter();
}

void UninstallHookProc(THookProc Proc)
{
    Registration* r = find(Proc);
    if (!r) return;
    THookProcCodes codes = r->Codes;
    if (--r->RefCount <= 0) registrations->erase(registrations->begin() + (r - registrations->data()));
    bool used[hkCount] = {};
    for (THookProcCode c : {hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy, hpGetMessage})
        if (codes & HookCodes(c)) used[kindOf(c)] = true;
    for (int k = 0; k < hkCount; ++k)
        if (used[k] && kindCount[k] > 0 && --kindCount[k] == 0) kindInstalled[k] = false;
    if (registrations->empty()) {
        delete registrations;
        registrations = nullptr;
    }
    updateFilter();
}

bool IsHookKindInstalled(THookProcCode Code) { return kindInstalled[kindOf(Code)]; }

int HookProcCount(THookProc Proc)
{
    Registration* r = find(Proc);
    return r ? r->RefCount : 0;
}
