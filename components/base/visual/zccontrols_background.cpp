// A control's background drawn from a bitmap (stretched, centred or tiled) or as a gradient.
#include "components/base/visual/zccontrols_background.h"

#include "platform/visual/graphicstypes.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>

// Renders a control's background into an off-screen bitmap that the owner copies from. A changed
// option, colour or source bitmap leads to BackgroundChanged, which renders again if NeedPaint
// finds an area and something to draw, and then invalidates the owner. The owner's size is not
// watched, so PaintBackground has to be called when its window is created or resized.
const TTypeInfo TypeInfoTBkgndOption = MakeEnumType(
    "TBkgndOption", {"boNone", "boStretch", "boCenter", "boTile", "boHorzGradient", "boVertGradient"});

QOR_IMPLEMENT_CLASS(TControlBackground, TPersistent, "Zccontrols")
{
    using B = TControlBackground;
    b.Obj("Background", &B::GetBackground, &B::SetBackground, &TBitmap::StaticClass);
    b.Enum("BkgndOption", &TypeInfoTBkgndOption, &B::GetBkgndOption, &B::SetBkgndOption).Default(boNone);
    b.Int("GradientBeginColor", &B::GetGradientBeginColor, &B::SetGradientBeginColor, &TypeInfoTColor)
        .Default(0xFF0000);
    b.Int("GradientEndColor", &B::GetGradientEndColor, &B::SetGradientEndColor, &TypeInfoTColor).Default(0);
}

void FillGradient(TCanvas* Canvas, int Width, int Height, TColor BeginColor, TColor EndColor, bool Vertical)
{
    if (!Canvas || Width <= 0 || Height <= 0) return;
    TColor b = ColorToRGB(BeginColor), e = ColorToRGB(EndColor);
    int r0 = GetRValue(b), g0 = GetGValue(b), b0 = GetBValue(b);
    int dr = GetRValue(e) - r0, dg = GetGValue(e) - g0, db = GetBValue(e) - b0;
    // The largest channel difference sets how many distinct colours are worth drawing: blue
    // 0xFF0000 to black 0 gives 255 steps and 256 bands.
    int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    int n = steps + 1;
    int len = Vertical ? Height : Width;
    // The added 1 makes n bands longer than len together, so no strip stays unfilled. With len 600
    // and n 256 a band is 3 pixels, and the loop stops early, after passing 600.
    int band = len / n + 1;
    TColor saved = Canvas->GetBrush()->GetColor();
    TRect r = Vertical ? Rect(0, 0, Width, band) : Rect(0, 0, band, Height);
    for (int i = 0; i < n; ++i) {
        int start = Vertical ? r.Top : r.Left;
        // Since t equals start, this also keeps t at or below len, so no channel runs past its end
        // colour.
        if (start > len) break;
        long long t = (long long)i * band;
        Canvas->GetBrush()->SetColor(
            RGB(int(r0 + t * dr / len), int(g0 + t * dg / len), int(b0 + t * db / len)));
        Canvas->FillRect(r);
        if (Vertical)
            OffsetRect(r, 0, band);
        else
            OffsetRect(r, band, 0);
    }
    // The canvas belongs to the caller, so its brush gets its colour back.
    Canvas->GetBrush()->SetColor(saved);
}

TControlBackground::TControlBackground(TCustomControl* AOwnerControl)
    : owner_(AOwnerControl), background_(new TBitmap), temp_(new TBitmap)
{
    background_->OnChange = TNotifyEvent(this, &TControlBackground::BackgroundChanged);
}

TControlBackground::~TControlBackground()
{
    delete background_;
    delete temp_;
}

void TControlBackground::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TControlBackground*>(Source)) {
        // Goes through the setters, so the background may be rendered several times during one
        // Assign. The owner is not taken over from Source.
        SetBackground(s->background_);
        SetBkgndOption(s->option_);
        SetGradientBeginColor(s->beginColor_);
        SetGradientEndColor(s->endColor_);
        return;
    }
    TPersistent::Assign(Source);
}

void TControlBackground::SetBkgndOption(TBkgndOption Value)
{
    if (Value == option_) return;
    option_ = Value;
    BackgroundChanged(this);
    // Needed for boNone: nothing is rendered then, yet the owner must repaint to lose the old
    // background.
    if (owner_) owner_->Invalidate();
}

void TControlBackground::SetGradientBeginColor(TColor Value)
{
    if (Value == beginColor_) return;
    beginColor_ = Value;
    BackgroundChanged(this);
}

void TControlBackground::SetGradientEndColor(TColor Value)
{
    if (Value == endColor_) return;
    endColor_ = Value;
    BackgroundChanged(this);
}

TRect TControlBackground::GetPaintRect()
{
    // Without a window there is no client area; the empty rectangle makes NeedPaint answer false.
    if (!owner_ || !owner_->HandleAllocated()) return TRect();
    return owner_->GetClientRect();
}

TBrush* TControlBackground::GetPaintBrush() { return owner_ ? owner_->Canvas()->GetBrush() : nullptr; }

bool TControlBackground::NeedPaint()
{
    if (IsRectEmpty(GetPaintRect())) return false;
    switch (option_) {
        case boHorzGradient:
        case boVertGradient: return true;
        case boStretch:
        case boCenter:
        // An empty bitmap is refused here, which also protects the tile branch from dividing by
        // zero.
        case boTile: return background_->GetWidth() != 0 && background_->GetHeight() != 0;
        default: return false;
    }
}

void TControlBackground::BackgroundChanged(TObject*)
{
    if (NeedPaint()) PaintBackground();
}

void TControlBackground::PaintBackground()
{
    if (!NeedPaint()) return;
    TRect r = GetPaintRect();
    temp_->SetSize(r.Width(), r.Height());
    TCanvas* c = temp_->GetCanvas();
    int bw = background_->GetWidth(), bh = background_->GetHeight();
    switch (option_) {
        case boStretch: c->StretchDraw(r, background_); break;
        case boCenter:
            c->GetBrush()->SetColor(owner_ ? owner_->GetColor() : clWindow);
            c->FillRect(r);
            // A 50 x 20 bitmap in a 200 x 100 area lands at 75, 40. One 300 wide starts at -50, so
            // both sides are cut equally.
            c->Draw((temp_->GetWidth() - r.Left - bw) / 2 + r.Left, (temp_->GetHeight() - bh) / 2 + r.Top,
                    background_);
            break;
        case boTile: {
            // Rounds up: 200 pixels with tiles of 60 need (200 + 59) / 60 = 4 columns. The
            // inclusive loop adds one more, which falls outside the bitmap.
            int nx = (temp_->GetWidth() - r.Left + bw - 1) / bw;
            int ny = (temp_->GetHeight() + bh - 1) / bh;
            for (int i = 0; i <= nx; ++i)
                for (int j = 0; j <= ny; ++j) c->Draw(i * bw + r.Left, j * bh, background_);
            break;
        }
        case boHorzGradient:
        case boVertGradient:
            FillGradient(c, temp_->GetWidth(), temp_->GetHeight(), beginColor_, endColor_,
                         option_ == boVertGradient);
            break;
        default: break;
    }
    temp_->Dormant();
    if (owner_) owner_->Invalidate();
}
