// The engine's progress window.
#include "engine_api/windows/progressform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

const int FormWidth = 500;
const int FormHeight = 40;
const int BarStep = 5;
// How long a show waits for the window system to map the window before it paints.
const int ExposeWaitMs = 1000;

// While the window handles its own paint, no other window of the host may be closed: the
// host is inside the engine call that shows the progress. A close asked for meanwhile is
// refused, as a busy program refuses it; the person can ask again when the run is over.
class RefuseOtherCloses : public QObject {
public:
    explicit RefuseOtherCloses(QWidget* Own) : own_(Own)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RefuseOtherCloses() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::Close) return false;
        if (Watched == own_ || Watched == own_->windowHandle()) return false;
        Event->ignore();
        return true;
    }

private:
    QWidget* own_;
};

// The engine works inside a call of the host and gives the host's event loop nothing until the
// run ends, so the window handles its exposure and paint here: the window system's events
// other than input, nothing of timers and sockets that would run the host's own work in the
// middle of the call.
void HandlePaint(QWidget* W)
{
    RefuseOtherCloses guard(W);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

}  // namespace

TProgressForm::TProgressForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("ProgressForm");
    SetCaption("ProgressForm");
    SetBorderStyle(bsSizeToolWin);
    BorderIcons = biSystemMenu;
    // Above other windows, with no entry of its own in the task bar (a tool window).
    SetFormStyle(fsStayOnTop);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    SetBounds(0, 0, FormWidth, FormHeight);

    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->SetName("ProgressBar1");
    ProgressBar1->SetParent(this);
    ProgressBar1->SetAlign(alClient);
    ProgressBar1->SetRange(0, 100);
    ProgressBar1->Step = BarStep;
}

void TProgressForm::CreateWnd()
{
    TForm::CreateWnd();
    // Showing it must not take the focus from the window the person is typing in.
    Widget()->setAttribute(Qt::WA_ShowWithoutActivating);
}

void TProgressForm::ShowNow()
{
    QWidget* w = Widget();
    if (QApplication::activeWindow() != w) activeBefore_ = QApplication::activeWindow();
    Show();
    w->raise();
    // A window the window system has not mapped yet takes no paint: wait until it has.
    const QDeadlineTimer deadline(ExposeWaitMs);
    HandlePaint(w);
    while (w->isVisible() && !(w->windowHandle() && w->windowHandle()->isExposed()) &&
           !deadline.hasExpired()) {
        QThread::msleep(2);
        HandlePaint(w);
    }
    w->repaint();
    HandlePaint(w);
}

void TProgressForm::SetBarPosition(int Position)
{
    ProgressBar1->SetPosition(Position);
    QWidget* w = ProgressBar1->WidgetIfAllocated();
    if (!w || !w->isVisible()) return;
    w->repaint();
    // Also what covered the window and went meanwhile is painted again.
    HandlePaint(Widget());
}
QOR_IMPLEMENT_CLASS(TProgressForm, TForm, "valprogressform") {}

void TProgressForm::HideNow()
{
    QWidget* w = WidgetIfAllocated();
    const bool wasActive = w && QApplication::activeWindow() == w;
    Hide();
    if (wasActive) GiveInputBack(activeBefore_);
}
