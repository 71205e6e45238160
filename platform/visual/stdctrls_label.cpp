// The drawn label.
#include "platform/visual/stdctrls_label.h"

#include "platform/visual/published.h"
#include "platform/visual/stdctrls_common.h"

#include <QString>

#include <cstdint>
#include <string>

// clang-format off
QOR_IMPLEMENT_CLASS(TLabel, TGraphicControl, "StdCtrls")
{
    using namespace published;
    Align(b);
    b.Enum("Alignment", &TypeInfoTAlignment, &TLabel::Alignment, &TLabel::Alignment).Default(taLeftJustify);
    // Goes through the setter, so switching it on measures the caption at once.
    b.Bool("AutoSize", &TLabel::GetAutoSize, &TLabel::SetAutoSize).Default(1);
    Caption(b);
    b.Obj("FocusControl", &TLabel::FocusControl, &TLabel::FocusControl, &TWinControl::StaticClass);
    Look(b, clWindow);
    b.Bool("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::ShowAccelChar).Default(1);
    b.Bool("Transparent", &TLabel::Transparent, &TLabel::Transparent).Default(1);
    Visible(b);
    b.Bool("WordWrap", &TLabel::WordWrap, &TLabel::WordWrap).Default(0);
    MouseEvents(b);
}
// clang-format on

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
    ControlStyle |= csOpaque;
    ControlStyle &= ~csCaptureMouse;
}

void TLabel::SetAutoSize(bool Value)
{
    autoSize_ = Value;
    adjust();
}

void TLabel::adjust()
{
    // A wrapped label keeps the size it was given, since the measuring below is for a single line.
    if (!autoSize_ || WordWrap) return;
    TRect r = Rect(0, 0, 0, 0);
    // The canvas must carry the label's font before measuring, or the size would be that of
    // another font.
    Canvas()->GetFont()->Assign(font_);
    // DT_CALCRECT only writes the needed size into r and draws nothing. An empty caption is
    // measured as one space, so the label keeps the height of a line. With ShowAccelChar off, '&'
    // counts as an ordinary character, just as Paint draws it.
    Canvas()->DrawText(text_.empty() ? std::string(" ") : text_, r,
                       DT_CALCRECT | DT_SINGLELINE | (ShowAccelChar ? 0u : uint32_t(DT_NOPREFIX)));
    SetBounds(left_, top_, r.Width(), r.Height());
}

void TLabel::TextChanged() { adjust(); }

void TLabel::WndProc(TMessage& M)
{
    // The key is taken only when every condition holds, the target's ability to take the focus
    // included. Result 1 marks it as handled; otherwise the message goes on to the base.
    if (M.Msg == CM_DIALOGCHAR && FocusControl && ShowAccelChar && Showing() && enabled_ &&
        IsAccel(char32_t(M.WParam), text_) && FocusControl->CanFocus()) {
        FocusControl->ShowFocusMarks();
        FocusControl->SetFocus();
        M.Result = 1;
        return;
    }
    TGraphicControl::WndProc(M);
    // Measured after the base has dealt with the font change.
    if (M.Msg == CM_FONTCHANGED) adjust();
}

void TLabel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    if (!Transparent) {
        // The parent's colour is used when there is one, and the label's own only without a
        // parent.
        c->GetBrush()->SetColor(parent_ ? parent_->GetColor() : color_);
        c->FillRect(r);
    }
    // A clear brush keeps the text from filling its own background, which would cover what lies
    // behind a transparent label.
    c->GetBrush()->SetStyle(bsClear);
    // Only the canvas font turns grey; font_ keeps its colour.
    if (!enabled_) c->GetFont()->SetColor(clGrayText);
    uint32_t f = (WordWrap ? uint32_t(DT_WORDBREAK) : uint32_t(DT_SINGLELINE)) |
                 (Alignment == taCenter         ? uint32_t(DT_CENTER)
                  : Alignment == taRightJustify ? uint32_t(DT_RIGHT)
                                                : 0u) |
                 (ShowAccelChar ? 0u : uint32_t(DT_NOPREFIX));
    c->DrawText(text_, r, f);
}
