// The engine's progress window.
#include "engine_api/windows/progressform.h"

#include <QWidget>

namespace {

const int FormWidth = 500;
const int FormHeight = 40;
const int BarStep = 5;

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
    Show();
    QWidget* w = Widget();
    w->raise();
    w->repaint();
}

void TProgressForm::SetBarPosition(int Position)
{
    ProgressBar1->SetPosition(Position);
    if (QWidget* w = ProgressBar1->WidgetIfAllocated(); w && w->isVisible()) w->repaint();
}
QOR_IMPLEMENT_CLASS(TProgressForm, TForm, "valprogressform") {}
