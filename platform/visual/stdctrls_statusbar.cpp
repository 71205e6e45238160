// The drawn status bar and its panels.
#include "platform/visual/stdctrls_statusbar.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/published.h"

#include <algorithm>

// clang-format off
QOR_IMPLEMENT_CLASS(TStatusPanel, TCollectionItem, "ComCtrls")
{
    b.Enum("Alignment", &TypeInfoTAlignment, &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment)
        .Default(taLeftJustify);
    b.Enum("Style", &TypeInfoTStatusPanelStyle, &TStatusPanel::GetStyle, &TStatusPanel::SetStyle).Default(psText);
    b.Str("Text", &TStatusPanel::GetText, &TStatusPanel::SetText);
    b.Int("Width", &TStatusPanel::GetWidth, &TStatusPanel::SetWidth).Default(50);
}
QOR_IMPLEMENT_CLASS(TStatusPanels, TOwnedCollection, "ComCtrls") {}
QOR_IMPLEMENT_CLASS(TStatusBar, TCustomControl, "ComCtrls")
{
    using namespace published;
    Align(b, alBottom);
    Look(b, clBtnFace);
    Collection(b, "Panels", &TStatusBar::GetPanels, &TStatusBar::SetPanels);
    b.Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SimplePanel).Default(0);
    b.Str("SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText);
    b.Bool("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SizeGrip).Default(1);
    Visible(b);
    b.Event("OnDrawPanel", &TStatusBar::OnDrawPanel, &TStatusBar::OnDrawPanel, &TypeInfoTDrawPanelEvent);
    MouseEvents(b);
}
// clang-format on

void TStatusPanel::Assign(TPersistent* Source)
{
    // The fields are copied directly and Changed is called once for all four, instead of going
    // through four setters. A null source or one of another class falls through to the base.
    if (auto* p = dynamic_cast<TStatusPanel*>(Source)) {
        text_ = p->text_;
        width_ = p->width_;
        alignment_ = p->alignment_;
        style_ = p->style_;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TStatusPanel::SetText(const std::string& Value) { Store(text_, Value); }

// A new width also shifts the panels to the right of this one, since PanelRect adds the widths up;
// this is the setter that passes true to Store.
void TStatusPanel::SetWidth(int Value) { Store(width_, Value, true); }

void TStatusPanel::SetAlignment(TAlignment Value) { Store(alignment_, Value); }

void TStatusPanel::SetStyle(TStatusPanelStyle Value) { Store(style_, Value); }

TStatusPanels::TStatusPanels(TStatusBar* Owner) : TOwnedCollection(Owner, TStatusPanel::StaticClass()) {}

void TStatusPanels::Update(TCollectionItem*)
{
    // The owner is null once the bar's destructor has detached the panels. Otherwise the whole bar
    // is repainted, whichever item changed.
    if (auto* bar = static_cast<TStatusBar*>(GetOwner())) bar->Invalidate();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner), panels_(new TStatusPanels(this))
{
    color_ = clBtnFace;
    SetTabStop(false);
    SetBounds(0, 0, 200, 22);
    SetAlign(alBottom);
    ControlStyle |= csOpaque;
}

TStatusBar::~TStatusBar()
{
    // The panels report to the bar while they go: detach them first.
    panels_->SetOwner(nullptr);
    delete panels_;
}

void TStatusBar::SetSimpleText(const std::string& V)
{
    simpleText_ = V;
    Invalidate();
}

void TStatusBar::SetPanelText(int Index, const std::string& V)
{
    // An index without a panel is ignored.
    if (Index < 0 || Index >= panels_->Count()) return;
    panels_->Items(Index)->SetText(V);
}

// Adds up the widths to the left of the panel. The last one also takes the space that remains: two
// panels of 50 in a bar of 200 span 0 to 48 and 50 to 198, with 2 pixels left free after each. If
// the last panel's own width is larger than the rest, it keeps that width and runs past the edge.
// An index without a panel gives an empty rectangle.
TRect TStatusBar::PanelRect(int Index) const
{
    int x = 0;
    const int n = panels_->Count();
    for (int i = 0; i < n; ++i) {
        const int width = panels_->Items(i)->GetWidth();
        const int w = i == n - 1 ? std::max(width, width_ - x) : width;
        if (i == Index) return Rect(x, 2, x + w - 2, height_);
        x += w;
    }
    return TRect();
}

void TStatusBar::Paint()
{
    TCanvas* c = Canvas();
    TRect all = GetClientRect();
    c->GetBrush()->SetColor(color_);
    c->FillRect(all);
    c->GetPen()->SetColor(clBtnShadow);
    c->MoveTo(0, 0);
    c->LineTo(width_, 0);
    auto text = [&](const std::string& s, TRect r, TAlignment a) {
        // A clear brush lets the text go over the face colour already filled in, without a
        // background box of its own.
        c->GetBrush()->SetStyle(bsClear);
        InflateRect(r, -3, 0);
        // DT_NOPREFIX shows an ampersand as it stands, and DT_VCENTER takes effect because
        // DT_SINGLELINE is set.
        c->DrawText(s, r,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                        (a == taCenter         ? uint32_t(DT_CENTER)
                         : a == taRightJustify ? uint32_t(DT_RIGHT)
                                               : 0u));
    };
    // Without panels the simple text is shown even when SimplePanel is false.
    if (SimplePanel || panels_->Count() == 0) {
        text(simpleText_, Rect(0, 2, width_, height_), taLeftJustify);
        return;
    }
    for (int i = 0; i < panels_->Count(); ++i) {
        TRect r = PanelRect(i);
        // The frame works on the copy f, which then bounds the text or goes to the handler.
        TRect f = r;
        Frame3D(c, f, clBtnShadow, clBtnHighlight, 1);
        TStatusPanel* p = panels_->Items(i);
        // An owner-drawn panel without a handler falls back to its text.
        if (p->GetStyle() == psOwnerDraw && OnDrawPanel)
            OnDrawPanel(this, p, f);
        else
            text(p->GetText(), f, p->GetAlignment());
    }
}
