#include "platform/visual/heldkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <unordered_map>

namespace {

// Milliseconds a key is held before the server starts repeating it, at the least that desktops
// offer.
const quint64 ShortestRepeatDelay = 100;

bool isModifierKey(int Key)
{
    switch (Key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R: return true;
        default: return false;
    }
}

// Sees the key events of the top-level windows (where the server's input arrives), before any
// control of theirs does, also in windows that are Qt's own (message boxes, file choosers).
class HeldKeyFilter : public QObject {
public:
    bool eventFilter(QObject* Receiver, QEvent* E) override
    {
        if ((E->type() != QEvent::KeyPress && E->type() != QEvent::KeyRelease) || !Receiver->isWindowType())
            return false;
        const auto* k = static_cast<QKeyEvent*>(E);
        // The server's key code names the key whatever the modifiers make of it; events made
        // without one (by a test) have only the key.
        const quint64 id = k->nativeScanCode() ? quint64(k->nativeScanCode()) << 32 : quint64(uint(k->key()));
        const auto held = held_.find(id);
        const bool elsewhere = held != held_.end() && held->second.window != Receiver;
        if (E->type() == QEvent::KeyRelease) {
            if (held != held_.end()) held->second.releasedAt = k->timestamp();
            return elsewhere && (k->isAutoRepeat() || !isModifierKey(k->key()));
        }
        // The server may repeat a key as a release and a press of the same moment, which Qt does
        // not always mark as a repeat. Repeats start only after the key has been held a while,
        // so a key pressed again at once after a quick press and release is a new press.
        const bool repeat =
            k->isAutoRepeat() ||
            (held != held_.end() && k->nativeScanCode() && k->timestamp() == held->second.releasedAt &&
             held->second.releasedAt - held->second.pressedAt >= ShortestRepeatDelay);
        if (repeat) return elsewhere;
        held_[id] = {static_cast<QWindow*>(Receiver), k->timestamp(), 0};
        return false;
    }

private:
    struct Held {
        QPointer<QWindow> window;  // where its first press went (null once that window is gone)
        quint64 pressedAt;         // the moment of that press
        quint64 releasedAt;        // the moment of its last release, 0 while held
    };
    // Each key pressed since the program started, by the last press that was not a repeat.
    std::unordered_map<quint64, Held> held_;
};

}  // namespace

void WatchHeldKeys()
{
    static bool watching = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (watching || !app) return;
    watching = true;
    // A child of the application, so that it goes with it at the program's end.
    auto* filter = new HeldKeyFilter;
    filter->setParent(app);
    app->installEventFilter(filter);
}
