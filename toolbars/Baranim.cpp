// The opening animation of a popup window.
#include "toolbars/Baranim.h"

#include "platform/visual/controls.h"
#include "platform/visual/extctrls.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Runs one popup animation at a time on state kept in file-level variables. TBStartAnimation
// prepares the window, shows it and starts a timer; on its ticks, pace turns the elapsed time into
// a step and posts a message when that step is new, and TBStepAnimation does the drawing when the
// window passes the message on. The end takes the same route: pace marks the state finished, and
// the next step message leads to TBEndAnimation, which restores the window and clears the state.
// The serial number ties messages to their animation.
const int StepGranularity = 16;  // steps move in sixteenths of the way
const int LastStep = 240;        // the step after which the window is shown whole
const int MaxStep = 255;

// The picture of the window while it slides, laid over the window at the step's offset.
class SlideOverlay : public QWidget {
public:
    SlideOverlay(QWidget* Parent, QPixmap Image) : QWidget(Parent), image_(std::move(Image))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(Parent->rect());
    }
    QPoint Offset;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(Offset, image_);
    }

private:
    QPixmap image_;
};

struct AnimationState {
    HWND Wnd = 0;
    QPointer<QWidget> Widget;
    int Time = 0;
    bool Fade = false;
    TBarAnimationDirection Direction = 0;
    QPoint LastCursor;
    QRect ClientOnScreen;
    QPointer<SlideOverlay> Overlay;
    int Width = 0, Height = 0;
    int Step = 0;
    bool Finished = false;
    bool StepPending = false;
    QTimer* Pacer = nullptr;
    QElapsedTimer Clock;
    bool Running = false;
};

AnimationState state;
uint32_t serial = 0;

int mulDiv(int A, int B, int C) { return C == 0 ? -1 : int((long long)A * B / C); }

void postStep() { PostMessage(state.Wnd, TBM_ANIMATIONSTEP, 0, LPARAM(serial)); }

// One tick of the pacer: the step that the elapsed time has reached, posted when it is new.
void pace()
{
    if (!state.Running || state.Finished) return;
    qint64 elapsed = state.Clock.elapsed();
    // With Time 200, 100 ms gives 255 * 100 / 200 = 127, and rounding down to a multiple of 16
    // makes it step 112. The cap keeps the elapsed time within int.
    int step = mulDiv(MaxStep, int(std::min<qint64>(elapsed, 1 << 20)), state.Time);
    bool done = step < 0;
    if (!done) {
        step -= step % StepGranularity;
        // At exactly the full time the rounded step is 240, which is not above LastStep, so the
        // elapsed test has to end the animation.
        if (step > LastStep || elapsed >= state.Time) done = true;
    }
    if (!done) {
        // The user reached the popup: show it whole at once.
        QPoint cursor = QCursor::pos();
        // Both conditions are needed: a popup that opens under a resting cursor still plays.
        if (cursor != state.LastCursor && state.ClientOnScreen.contains(cursor)) done = true;
        state.LastCursor = cursor;
    }
    if (done) {
        state.Finished = true;
        if (state.Pacer) state.Pacer->stop();
        postStep();
        return;
    }
    if (step > state.Step) {
        state.Step = step;
        // While a step message waits, newer steps only overwrite state.Step, so a slow window
        // skips ahead instead of building up a queue.
        if (!state.StepPending) {
            state.StepPending = true;
            postStep();
        }
    }
}

void applyStep()
{
    QWidget* w = state.Widget;
    if (!w) return;
    if (state.Fade) {
        w->setWindowOpacity(state.Step / double(MaxStep));
        return;
    }
    int H = state.Height, W = state.Width;
    // The picture's vertical and horizontal offsets. Sliding down with H 100 at step 128 gives 100
    // * 128 / 255 = 50, so a is -50 and the picture's lower half shows in the top 50 rows.
    int a = 0, b = 0;
    if (state.Direction & tbadDown)
        a = mulDiv(H, state.Step, MaxStep) - H;
    else if (state.Direction & tbadUp)
        a = H - mulDiv(H, state.Step, MaxStep);
    if (state.Direction & tbadRight)
        b = mulDiv(W, state.Step, MaxStep) - W;
    else if (state.Direction & tbadLeft)
        b = W - mulDiv(W, state.Step, MaxStep);
    QRegion visible = QRegion(b, a, W, H).intersected(QRegion(0, 0, W, H));
    // Qt takes an empty mask as no mask, which would show the whole window, so one pixel is left
    // visible instead.
    w->setMask(visible.isEmpty() ? QRegion(0, 0, 1, 1) : visible);
    if (state.Overlay) {
        state.Overlay->Offset = QPoint(b, a);
        state.Overlay->raise();
        state.Overlay->update();
    }
}

}  // namespace

void TBStartAnimation(HWND Wnd, int Time, bool Blend, TBarAnimationDirection Direction)
{
    TBEndAnimation(0);
    TWinControl* control = FindControl(Wnd);
    QWidget* w = control ? control->Widget() : nullptr;
    if (!w) return;
    state = AnimationState();
    state.Wnd = Wnd;
    state.Widget = w;
    state.Time = std::max(Time, 1);
    state.Direction = Direction;
    state.Fade = Blend;
    state.LastCursor = QCursor::pos();
    state.ClientOnScreen = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    state.Width = w->width();
    state.Height = w->height();
    state.Running = true;
    if (state.Fade) {
        state.Step = 2 * StepGranularity;
        w->setWindowOpacity(state.Step / double(MaxStep));
    } else {
        state.Step = 0;
        // The picture has to be taken before the mask goes on and before the overlay exists.
        state.Overlay = new SlideOverlay(w, w->grab());
        w->setMask(QRegion(0, 0, 1, 1));
        applyStep();
    }
    ShowWithoutActivation(control);
    if (state.Overlay) {
        state.Overlay->show();
        state.Overlay->raise();
    }
    ++serial;
    state.Pacer = new QTimer;
    // Ticks come at half a step's length: Time 200 gives 16 * 200 / 255 = 12, halved to 6 ms.
    state.Pacer->setInterval(std::max(1, mulDiv(StepGranularity, state.Time, MaxStep) / 2));
    QObject::connect(state.Pacer, &QTimer::timeout, [] { pace(); });
    state.Clock.start();
    state.Pacer->start();
}

void TBStepAnimation(const TMessage& Message)
{
    if (!state.Running || uint32_t(Message.LParam) != serial) return;
    if (state.Finished) {
        TBEndAnimation(state.Wnd);
        return;
    }
    applyStep();
    state.StepPending = false;
}

void TBEndAnimation(HWND Wnd)
{
    if (!state.Running || (Wnd != 0 && Wnd != state.Wnd)) return;
    delete state.Pacer;
    state.Pacer = nullptr;
    if (QWidget* w = state.Widget) {
        if (state.Fade)
            w->setWindowOpacity(1.0);
        else
            w->clearMask();
        w->update();
    }
    // Already null if the window was destroyed first and took its child overlay with it.
    delete state.Overlay.data();
    HWND wnd = state.Wnd;
    state = AnimationState();
    // A later step message of this animation finds it gone.
    ++serial;
    PostMessage(wnd, TBM_ANIMATIONENDED, 0, 0);
}

bool TBAnimationRunning() { return state.Running; }
HWND TBAnimatedWindow() { return state.Wnd; }
int TBAnimationStep() { return state.Step; }
uint32_t TBAnimationSerial() { return serial; }
