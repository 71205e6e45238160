// The one path from Qt events to the controls' messages.
#include "platform/visual/controls.h"
#include "platform/visual/forms.h"
#include "platform/visual/qorwidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QWheelEvent>

#include <cstdlib>
#include <cstring>
#include <memory>

// The names of a files drop, behind the WParam of WM_DROPFILES.
struct TDropFilesData {
    std::vector<std::string> Names;
    // For a drop from outside this is in the receiving widget's own coordinates, not the screen's.
    TPoint Point;
    bool senderOwns = false;  // a drop from outside: freed by the dispatcher after delivery
};

namespace {

// Whether the key being handled was taken by a binding, so that it types nothing; each key
// event sets its own flag, and a key handled inside a modal loop of another keeps that one's.
bool* keyTextDiscarded = nullptr;

// The scopes form a stack through their locals: the member initialiser of outer reads the old
// pointer before the constructor body replaces it, and the destructor puts it back. Copying is
// forbidden because a copy's destructor would restore the pointer a second time.
struct KeyTextScope {
    bool discarded = false;
    bool* outer = keyTextDiscarded;
    KeyTextScope() { keyTextDiscarded = &discarded; }
    ~KeyTextScope() { keyTextDiscarded = outer; }
    KeyTextScope(const KeyTextScope&) = delete;
    KeyTextScope& operator=(const KeyTextScope&) = delete;
};

}  // namespace

// Marks the innermost key event being handled; key() reads the flag after the key-down message and
// then sends no characters. With no key event running the pointer is null and the call does
// nothing.
void DiscardKeyText()
{
    if (keyTextDiscarded) *keyTextDiscarded = true;
}

struct QorDispatcher {
    // Delivers one message from the current event; answers whether it reached the default.
    static bool send(QorWidgetBase* w, TControl* target, uint32_t msg, WPARAM wp, LPARAM lp,
                     LRESULT* result = nullptr, WPARAM* outW = nullptr)
    {
        // A handler can cause another event on the same widget before it returns, so the outer
        // message and its flag are kept here and put back afterwards. Without this the inner
        // message's answer would be taken for the outer one's.
        uint32_t savedMsg = w->currentMsg;
        bool savedDefault = w->defaultReached;
        w->currentMsg = msg;
        w->defaultReached = false;
        TMessage m;
        m.Msg = msg;
        m.WParam = wp;
        m.LParam = lp;
        // The hook sees the message before the control does, and only for a windowed control that
        // already has its handle; a graphic control's messages don't reach it.
        if (auto* wc = dynamic_cast<TWinControl*>(target); wc && wc->HandleAllocated())
            CallWndProcHook(wc->GetHandle(), msg, wp, lp);
        TWndMethodEvent proc = target->WindowProc;  // the control may go while it runs
        proc(m);
        // Read before the outer flag is restored. From here on target is not touched, since its
        // handler may have deleted it.
        bool reached = w->defaultReached;
        w->currentMsg = savedMsg;
        w->defaultReached = savedDefault;
        if (result) *result = m.Result;
        // A handler may change WParam in place; key() uses this to learn which character is left
        // to type.
        if (outW) *outW = m.WParam;
        return reached;
    }

    // Packs the key as the Windows LParam: repeat count 1 in the low word, the scan code in bits
    // 16 to 23, Alt in bit 29 and auto-repeat in bit 30. Scan code 0x1E with Alt gives 0x201E0001.
    static LPARAM keyData(const QKeyEvent* k)
    {
        LPARAM d = 1 | (LPARAM(k->nativeScanCode() & 0xFF) << 16);
        if (k->modifiers() & Qt::AltModifier) d |= 0x20000000;
        if (k->isAutoRepeat()) d |= 0x40000000;
        return d;
    }

    static WPARAM mouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m)
    {
        WPARAM f = 0;
        if (b & Qt::LeftButton) f |= MK_LBUTTON;
        if (b & Qt::RightButton) f |= MK_RBUTTON;
        if (b & Qt::MiddleButton) f |= MK_MBUTTON;
        if (m & Qt::ShiftModifier) f |= MK_SHIFT;
        if (m & Qt::ControlModifier) f |= MK_CONTROL;
        return f;
    }

    // Whether the focus is in another of our widgets inside this one (the event has been there).
    static bool passedUpFromChild(QorWidgetBase* w)
    {
        // Climbs from the focused widget and lets the first of our widgets decide. Plain Qt
        // widgets on the way are stepped over, so focus in a bare Qt child of w still counts as
        // w's own. When w itself has the focus the loop doesn't run and the answer is false.
        for (QWidget* f = QApplication::focusWidget(); f && f != w->self(); f = f->parentWidget())
            if (dynamic_cast<QorWidgetBase*>(f)) return w->self()->isAncestorOf(f);
        return false;
    }

    // Qt offers a key as ShortcutOverride first and as KeyPress afterwards. The first stage asks
    // the control through CN_KEYDOWN whether it takes the key; the second sends WM_KEYDOWN, then
    // WM_CHAR for each character, and last hands Qt what the handlers left over.
    static bool key(QorWidgetBase* w, TWinControl* c, QKeyEvent* k)
    {
        SetInputState(unsigned(k->modifiers()), unsigned(QApplication::mouseButtons()));
        uint16_t vk = VirtualKeyOf(*k);
        bool alt = k->modifiers() & Qt::AltModifier;
        LPARAM kd = keyData(k);
        KeyTextScope textScope;
        if (k->type() == QEvent::ShortcutOverride) {
            // Qt passes a key no one took on to the parents of the focused widget; the control
            // with the focus has had it, with its parents' menus and its form's dialog keys. A
            // parent must not take it again: Tab in an editor that wants it moved the focus on.
            if (!vk || passedUpFromChild(w)) return w->callBase(k);
            LRESULT r = 0;
            send(w, c, alt ? CN_SYSKEYDOWN : CN_KEYDOWN, vk, kd, &r);
            if (r != 0) {
                // Taken before any shortcut: the press that follows is the same key, dropped,
                // also where the control moved the focus (a label's accelerator).
                w->swallowKey = k->key();
                if (auto* now = dynamic_cast<QorWidgetBase*>(QApplication::focusWidget()); now && now != w)
                    now->swallowKey = k->key();
                k->accept();
                return true;
            }
            // The handler may have taken the control away from the widget, in which case nothing
            // is passed on. The same test follows the other sends below.
            if (!w->control) return true;
            return w->callBase(k);
        }
        if (k->type() == QEvent::KeyRelease) {
            // Starts true so that a key without a virtual key code, for which no message is sent,
            // still reaches Qt's own handling.
            bool d = true;
            if (vk) d = send(w, c, alt ? WM_SYSKEYUP : WM_KEYUP, vk, kd);
            if (d && w->control && !c->ownPaint_) w->callBase(k);
            k->accept();
            return true;
        }
        // The press belonging to an override that was already taken: dropped once, and the mark
        // cleared so that an auto-repeat or a later press is judged afresh.
        if (w->swallowKey && w->swallowKey == k->key()) {
            w->swallowKey = 0;
            k->accept();
            return true;
        }
        // A different key arrived, so a mark left from an earlier one is void; kept, it would eat
        // a later press of that earlier key.
        w->swallowKey = 0;
        // The handlers below can delete the widget. The guard turns null then, and it has to be
        // tested before w->control, which lies in the same object.
        QPointer<QWidget> guard(w->self());
        bool downDefault = true;
        if (vk) downDefault = send(w, c, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, kd);
        // A key that a binding took types nothing, whether or not its command could act (on this
        // server Ctrl and Shift+Ctrl with a digit or a keypad key still carry their character).
        if (textScope.discarded) {
            k->accept();
            return true;
        }
        QString text = k->text();
        QString passed;
        bool ctrl = k->modifiers() & Qt::ControlModifier;
        // Going by code points sends a character outside the basic plane as one message, not as
        // two surrogate halves. With Ctrl, 'c' (0x63) becomes 0x63 & 0x1F = 3.
        for (char32_t ch : text.toUcs4()) {
            if (!guard || !w->control) return true;
            // Ctrl with a letter types the letter's control character.
            if (ctrl && !alt && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) ch = (ch & 0x1F);
            WPARAM out = 0;
            // The character goes on to Qt only if the message reached the default and WParam is
            // not zero. A handler can therefore drop a character by zeroing it or replace it by
            // writing another.
            bool d = send(w, c, alt ? WM_SYSCHAR : WM_CHAR, ch, kd, nullptr, &out);
            if (d && out) {
                char32_t o = char32_t(out);
                passed += QString::fromUcs4(&o, 1);
            }
        }
        if (!guard || !w->control) return true;
        // A key without text, such as an arrow, needs only its key-down to have reached the
        // default. A key with text also needs at least one character left, or Qt would type what
        // the handlers refused. Controls that paint themselves have no Qt behaviour to call.
        if (!c->ownPaint_ && downDefault && (text.isEmpty() || !passed.isEmpty())) {
            // With Ctrl the characters may have been turned into control characters, so passed can
            // differ from text though no handler changed it; Qt gets the original event then.
            // Otherwise a changed text needs a new event: "a" turned into "A" by a handler is
            // passed on as "A".
            if (passed == text || ctrl) {
                w->callBase(k);
            } else {
                QKeyEvent copy(k->type(), k->key(), k->modifiers(), passed, k->isAutoRepeat(),
                               ushort(k->count()));
                w->callBase(&copy);
            }
        }
        k->accept();
        return true;
    }

    static bool mouse(QorWidgetBase* w, TWinControl* c, QMouseEvent* e)
    {
        SetInputState(unsigned(e->modifiers()), unsigned(e->buttons()));
        QPoint g = e->globalPosition().toPoint();
        TPoint screen{g.x(), g.y()};
        SetMessagePos(screen);
        TControl* target = c;
        TControl* cap = GetCaptureControl();
        // A capture wins over the position, but only if its holder is a child of c or a windowed
        // control; failing that the message stays with c. Without a capture the child under the
        // pointer is looked up.
        if (cap && cap != c && (cap->GetParent() == c || dynamic_cast<TWinControl*>(cap)))
            target = cap;
        else if (!cap) {
            TPoint local{e->position().toPoint().x(), e->position().toPoint().y()};
            if (TControl* child = c->ControlAtPos(local, false)) target = child;
        }
        // Graphic children have no widget and so get no Enter or Leave from Qt; these are worked
        // out here from the moves. The new child is stored before the messages go out, so that a
        // move handled inside one of them compares with the current state. During a capture the
        // hover stays as it was.
        if (e->type() == QEvent::MouseMove && !cap) {
            TControl* hover = target == c ? nullptr : target;
            if (hover != c->mouseControl_) {
                TControl* old = c->mouseControl_;
                c->mouseControl_ = hover;
                if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
                if (hover) hover->Perform(CM_MOUSEENTER, 0, 0);
            }
        }
        // This conversion stands for a captured windowed control; the two cases below replace it.
        // For a graphic child with Left 10, an event at x 25 in the widget gives 15.
        TPoint p = target->ScreenToClient(screen);
        // Positions come from the event itself where the target is the widget, so that they
        // are right before the window has a place on the screen.
        if (target == c)
            p = {e->position().toPoint().x(), e->position().toPoint().y()};
        else if (target->GetParent() == c && !dynamic_cast<TWinControl*>(target))
            p = {e->position().toPoint().x() - target->GetLeft(),
                 e->position().toPoint().y() - target->GetTop()};
        uint32_t msg = 0;
        Qt::MouseButton b = e->button();
        // The Windows numbers run in threes: down, up, double click. The right button has 0x204,
        // 0x205 and 0x206, which is why base + 1 and base + 2 work below. A button other than
        // right or middle counts as left.
        int base = b == Qt::RightButton    ? WM_RBUTTONDOWN
                   : b == Qt::MiddleButton ? WM_MBUTTONDOWN
                                           : WM_LBUTTONDOWN;
        switch (e->type()) {
            case QEvent::MouseButtonPress: msg = base; break;
            case QEvent::MouseButtonRelease: msg = base + 1; break;
            case QEvent::MouseButtonDblClick:
                // A control that doesn't ask for double clicks gets the second press as a plain
                // button-down, so fast clicking loses none.
                msg = (target->ControlStyle & csDoubleClicks) ? base + 2 : base;
                break;
            default: msg = WM_MOUSEMOVE; break;
        }
        // Sent before the move itself, and to the windowed control even when the pointer is over a
        // graphic child. The low word 1 means the client area, the high word names the message
        // that caused it.
        if (msg == WM_MOUSEMOVE) send(w, c, WM_SETCURSOR, WPARAM(c->handle_), 1 | (WM_MOUSEMOVE << 16));
        if (!w->control) return true;
        bool d = send(w, target, msg,
                      mouseFlags(e->buttons() | (msg == WM_MOUSEMOVE ? Qt::NoButton : b), e->modifiers()),
                      MAKELPARAM(p.X, p.Y));
        // Qt's handling belongs to the widget's own control, so it is left out when the message
        // went to a child or to the holder of the capture.
        if (d && target == c && w->control && !c->ownPaint_) w->callBase(e);
        e->accept();
        return true;
    }

    static bool dispatchEvent(QorWidgetBase* w, TWinControl* c, QEvent* e)
    {
        switch (e->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease: return key(w, c, static_cast<QKeyEvent*>(e));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: return mouse(w, c, static_cast<QMouseEvent*>(e));
            case QEvent::Wheel: {
                auto* we = static_cast<QWheelEvent*>(e);
                SetInputState(unsigned(we->modifiers()), unsigned(we->buttons()));
                QPoint g = we->globalPosition().toPoint();
                // The signed step goes into the high word through 16 bits: one notch towards the
                // user, -120, becomes 0xFF88. The position sent with it is in screen coordinates,
                // unlike that of the other mouse messages.
                int delta = we->angleDelta().y();
                WPARAM wp = (mouseFlags(we->buttons(), we->modifiers()) & 0xFFFF) |
                            (WPARAM(uint16_t(int16_t(delta))) << 16);
                bool d = send(w, c, WM_MOUSEWHEEL, wp, MAKELPARAM(g.x(), g.y()));
                if (d && w->control && !c->ownPaint_) w->callBase(e);
                e->accept();
                return true;
            }
            case QEvent::Paint: {
                auto* pe = static_cast<QPaintEvent*>(e);
                // A control drawn by Qt gets WM_PAINT first, and Qt draws it only if the message
                // reached the default.
                if (!c->ownPaint_) {
                    if (send(w, c, WM_PAINT, 0, 0) && w->control) w->callBase(e);
                    return true;
                }
                QPainter painter(w->self());
                painter.setClipRegion(pe->region());
                // The painter lives on this stack frame, so w must not keep its address
                // afterwards. The earlier one is restored on both ways out, also when a handler
                // throws.
                QPainter* saved = w->painter;
                w->painter = &painter;
                try {
                    send(w, c, WM_PAINT, 0, 0);
                } catch (...) {
                    w->painter = saved;
                    throw;
                }
                w->painter = saved;
                return true;
            }
            case QEvent::WindowStateChange:
                // A window manager's new state may come after its new size: told again then.
                if (!w->self()->isWindow()) return w->control ? w->callBase(e) : true;
                [[fallthrough]];
            case QEvent::Resize: {
                QSize s = w->self()->size();
                WPARAM kind = w->self()->isMaximized()   ? SIZE_MAXIMIZED
                              : w->self()->isMinimized() ? SIZE_MINIMIZED
                                                         : SIZE_RESTORED;
                send(w, c, WM_SIZE, kind, MAKELPARAM(s.width(), s.height()));
                return w->control ? w->callBase(e) : true;
            }
            case QEvent::Move: {
                QPoint p = w->self()->pos();
                send(w, c, WM_MOVE, 0, MAKELPARAM(p.x(), p.y()));
                return w->control ? w->callBase(e) : true;
            }
            case QEvent::FocusIn: send(w, c, WM_SETFOCUS, 0, 0); return w->control ? w->callBase(e) : true;
            case QEvent::FocusOut: send(w, c, WM_KILLFOCUS, 0, 0); return w->control ? w->callBase(e) : true;
            case QEvent::Enter: send(w, c, CM_MOUSEENTER, 0, 0); return w->control ? w->callBase(e) : true;
            case QEvent::Leave: send(w, c, CM_MOUSELEAVE, 0, 0); return w->control ? w->callBase(e) : true;
            case QEvent::ContextMenu: {
                auto* ce = static_cast<QContextMenuEvent*>(e);
                // The menu key has no pointer position; -1 tells the handler so, as in Windows.
                LPARAM lp = ce->reason() == QContextMenuEvent::Keyboard
                                ? LPARAM(-1)
                                : MAKELPARAM(ce->globalPos().x(), ce->globalPos().y());
                bool d = send(w, c, WM_CONTEXTMENU, WPARAM(c->handle_), lp);
                if (d && w->control && !c->ownPaint_) w->callBase(e);
                e->accept();
                return true;
            }
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                send(w, c, WM_ACTIVATE, e->type() == QEvent::WindowActivate ? 1 : 0, 0);
                return w->control ? w->callBase(e) : true;
            case QEvent::Show:
            case QEvent::Hide:
                send(w, c, WM_SHOWWINDOW, e->type() == QEvent::Show ? 1 : 0, 0);
                return w->control ? w->callBase(e) : true;
            case QEvent::Close:
                send(w, c, WM_CLOSE, 0, 0);
                // Qt must not close the window by itself: what happens to it is left to the
                // handlers of WM_CLOSE.
                e->ignore();
                return true;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* de = static_cast<QDropEvent*>(e);
                if (c->acceptFiles_ && de->mimeData()->hasUrls())
                    de->acceptProposedAction();
                else
                    de->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* de = static_cast<QDropEvent*>(e);
                if (!c->acceptFiles_ || !de->mimeData()->hasUrls()) return true;
                // Held here for the length of the message and freed even if the handler throws.
                // DragFinish leaves it alone because senderOwns is set, so a receiver must copy
                // any names it wants to keep.
                auto data = std::make_unique<TDropFilesData>();
                data->senderOwns = true;
                // Links that are not local files are skipped. The message goes out even if no name
                // is left, so the receiver may find a count of 0.
                for (const QUrl& u : de->mimeData()->urls())
                    if (u.isLocalFile()) data->Names.push_back(u.toLocalFile().toStdString());
                data->Point = {de->position().toPoint().x(), de->position().toPoint().y()};
                de->acceptProposedAction();
                // The receiver finishes the drop (DragFinish frees the names).
                send(w, c, WM_DROPFILES, WPARAM(data.get()), 0);
                return true;
            }
            default: return w->callBase(e);
        }
    }
};

bool QorDispatch(QorWidgetBase* w, QEvent* e)
{
    TWinControl* c = w->control;
    if (!c) return w->callBase(e);
    // A handler may delete the widget during its own event; the guard keeps the count below from
    // being written into freed memory. If the handler throws, r is still true and Qt takes the
    // event as handled.
    QPointer<QWidget> guard(w->self());
    ++w->dispatching;
    bool r = true;
    try {
        r = QorDispatcher::dispatchEvent(w, c, e);
    } catch (...) {
        // No exception may reach Qt: the application reports it as the event loop would.
        if (Application)
            Application->HandleException(w->control ? static_cast<TObject*>(w->control) : nullptr);
    }
    if (guard) --w->dispatching;
    return r;
}

// ---- dropped files ----------------------------------------------------------------------------

unsigned DragQueryFile(WPARAM Drop, unsigned Index, std::string* Name)
{
    auto* d = reinterpret_cast<TDropFilesData*>(Drop);
    if (!d) return 0;
    if (Index == 0xFFFFFFFFu) return unsigned(d->Names.size());
    if (Index >= d->Names.size()) return 0;
    if (Name) *Name = d->Names[Index];
    return unsigned(d->Names[Index].size());
}

bool DragQueryPoint(WPARAM Drop, TPoint& Point)
{
    auto* d = reinterpret_cast<TDropFilesData*>(Drop);
    if (!d) return false;
    Point = d->Point;
    return true;
}

void DragFinish(WPARAM Drop)
{
    auto* d = reinterpret_cast<TDropFilesData*>(Drop);
    if (d && !d->senderOwns) delete d;
}

// The caller's counterpart to an outside drop: senderOwns stays false, so whoever receives the
// handle must end with one DragFinish, which deletes the data.
WPARAM MakeDropFiles(const std::vector<std::string>& Names, TPoint Point)
{
    auto* d = new TDropFilesData;
    d->Names = Names;
    d->Point = Point;
    return WPARAM(d);
}
