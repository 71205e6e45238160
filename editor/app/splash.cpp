// The splash window shown while the editor starts.
#include "editor/app/splash.h"

#include <QWidget>
#include <QWindow>

#include "editor/app/enginebinding.h"

// Builds the small start-up window and keeps its status line current while the rest of the program
// loads. One global pointer holds the window: ShowSplash fills it, DestroySplash clears it, and
// the functions between do nothing while it is null. New text goes into a label and is then
// painted synchronously, so it appears without a return to the event loop.
TSplashForm* SplashForm = nullptr;

namespace {

const int SplashClientWidth = 568;
const int SplashClientHeight = 80;
const TColor SplashPanelColor = static_cast<TColor>(0xC8D0D4);
const int LoadingFontHeight = 15;
const int StatusFontHeight = 13;

// The status line: its text centred both ways in a fixed area.
class TSplashStatusLabel : public TLabel {
public:
    explicit TSplashStatusLabel(TComponent* AOwner) : TLabel(AOwner) {}

protected:
    void Paint() override
    {
        TCanvas* c = Canvas();
        TRect r = GetClientRect();
        // A clear brush lets the panel's colour show behind the text.
        c->GetBrush()->SetStyle(bsClear);
        // DT_NOPREFIX draws an ampersand in a status text as it is; DT_VCENTER takes effect only
        // together with DT_SINGLELINE.
        c->DrawText(GetText(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
};

// Copies the panel's mouse handler, so that a drag can also start on a label. Panel1 and its
// OnMouseMove must therefore be set before the first call.
TLabel* addLabel(TSplashForm* form, TLabel* label, const char* name, int left, int top)
{
    label->SetName(name);
    label->SetParent(form->Panel1);
    label->SetLeft(left);
    label->SetTop(top);
    label->OnMouseMove = form->Panel1->OnMouseMove;
    return label;
}

}  // namespace

TSplashForm::TSplashForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("SplashForm");
    SetCaption("ZEVE Rezevazev");
    BorderIcons = 0;
    SetBorderStyle(bsSingle);
    Position = poScreenCenter;
    SetClientWidth(SplashClientWidth);
    SetClientHeight(SplashClientHeight);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alClient);
    Panel1->SetCaption("");
    Panel1->BevelInner = bvRaised;
    Panel1->BevelOuter = bvLowered;
    Panel1->BevelWidth = 2;
    Panel1->SetColor(SplashPanelColor);
    Panel1->OnMouseMove = TMouseMoveEvent(this, &TSplashForm::DragMouseMove);

    LoadingLabel = addLabel(this, new TLabel(this), "LoadingLabel", 12, 14);
    LoadingLabel->GetFont()->SetColor(clNavy);
    LoadingLabel->GetFont()->SetStyle(fsBold);
    LoadingLabel->GetFont()->SetHeight(-LoadingFontHeight);
    LoadingLabel->SetCaption("Loading...");

    NoticeLabel = addLabel(this, new TLabel(this), "NoticeLabel", 12, 37);
    NoticeLabel->SetCaption("Copyright \xC2\xA9 Velmora. All rights reserved.");
    AddressLabel = addLabel(this, new TLabel(this), "AddressLabel", 12, 53);
    AddressLabel->SetCaption("https://www.velmora.example/qor/");

    StatusLabel = addLabel(this, new TSplashStatusLabel(this), "StatusLabel", 228, 41);
    // Without this the label would resize to its text. The fixed area ends at 228 + 325 = 553,
    // inside the client width of 568.
    StatusLabel->SetAutoSize(false);
    StatusLabel->SetWidth(325);
    StatusLabel->SetHeight(25);
    StatusLabel->Alignment = taCenter;
    StatusLabel->GetFont()->SetColor(clBlack);
    StatusLabel->GetFont()->SetStyle(fsBold);
    StatusLabel->GetFont()->SetHeight(-StatusFontHeight);
}

void TSplashForm::UpdateWindowFlags()
{
    QWidget* w = WidgetIfAllocated();
    if (!w) return;
    // No frame at all: a window manager gives a caption of any kind its buttons (minimise,
    // maximise, close), which a start-up picture has no use for. A tool window gets no button
    // on the task bar, and nothing keeps it above the other windows.
    const bool shown = w->isVisible();
    // Qt hides a visible widget when its flags change, hence the visibility noted before and the
    // show() after.
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    if (shown) w->show();
}

void TSplashForm::DragMouseMove(TObject*, TShiftState Shift, int, int)
{
    if (!(Shift & ssLeft)) return;
    // Ends the panel's or label's own hold on the mouse before the window system takes over the
    // move.
    ReleaseCapture();
    if (QWidget* w = WidgetIfAllocated())
        if (QWindow* window = w->windowHandle()) window->startSystemMove();
}

QOR_IMPLEMENT_CLASS(TSplashForm, TForm, "splash") {}

namespace {

// Shows the window even if it was hidden, unlike RepaintSplash.
void paintNow()
{
    if (!SplashForm) return;
    SplashForm->Show();
    if (QWidget* w = SplashForm->WidgetIfAllocated()) w->repaint();
}

}  // namespace

int ShowSplash(int flags)
{
    if (!(flags & SplashShow) || !TApplication::HasGui()) return 0;
    // The form has no owner, so it lives until DestroySplash; a repeated call reuses it.
    if (!SplashForm) SplashForm = New<TSplashForm>(nullptr);
    SplashForm->LoadingLabel->SetCaption(std::string("Loading Qor ZEVE Rezevazev Lite v") +
                                         EditorVersionText + "...");
    SplashForm->SetCaption(std::string("Qor ZEVE Rezevazev Lite v") + EditorVersionText);
    SplashForm->StatusLabel->SetCaption("Loading...");
    paintNow();
    return 0;
}

int SetSplashStatus(const char* text)
{
    if (!text || !SplashForm) return 0;
    SplashForm->StatusLabel->SetCaption(text);
    paintNow();
    return 0;
}

void RepaintSplash()
{
    if (SplashForm)
        if (QWidget* w = SplashForm->WidgetIfAllocated(); w && w->isVisible()) w->repaint();
}

// Nulling the pointer turns later status calls into no-ops and lets ShowSplash build a new window.
void DestroySplash() { FreeAndNil(SplashForm); }
