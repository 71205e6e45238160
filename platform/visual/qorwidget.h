// The widget behind every windowed control (internal to the visual layer and to controls that
// wrap a Qt widget of their own).
//
// QorWidgetT<W> is W (QWidget or a standard Qt control) whose events go through the one
// dispatcher: each event becomes the control's message(s); what a handler leaves to the
// default (the message reaching TWinControl::DefaultHandler) is then passed to W's own
// handling, as the system's default window procedure would.
#pragma once

#include <QKeyEvent>
#include <QWidget>

#include <utility>

class TWinControl;
class QPainter;

class QorWidgetBase {
public:
    virtual ~QorWidgetBase() = default;
    virtual QWidget* self() = 0;
    // W's own handling of the event.
    virtual bool callBase(QEvent* e) = 0;

    TWinControl* control = nullptr;
    int dispatching = 0;          // events of this widget being handled now (nesting)
    uint32_t currentMsg = 0;      // the message being delivered from the current event
    bool defaultReached = false;  // it reached the default handler
    QPainter* painter = nullptr;  // during WM_PAINT
    int swallowKey = 0;           // a key taken at the shortcut stage: its press is dropped
};

bool QorDispatch(QorWidgetBase* w, QEvent* e);

template <class W>
class QorWidgetT : public W, public QorWidgetBase {
public:
    template <class... A>
    explicit QorWidgetT(TWinControl* c, A&&... a) : W(std::forward<A>(a)...)
    {
        control = c;
    }
    QWidget* self() override { return this; }
    bool callBase(QEvent* e) override
    {
        switch (e->type()) {
            // Straight to the key handlers: QWidget::event would move the focus on Tab, which the
            // control has already decided about.
            case QEvent::KeyPress: W::keyPressEvent(static_cast<QKeyEvent*>(e)); return true;
            case QEvent::KeyRelease: W::keyReleaseEvent(static_cast<QKeyEvent*>(e)); return true;
            default: return W::event(e);
        }
    }

protected:
    bool event(QEvent* e) override { return QorDispatch(this, e); }
};

using QorWidget = QorWidgetT<QWidget>;
