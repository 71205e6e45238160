// The specialised members of the edit-with-buttons family: painting and check-box inner
// editors, the colour and style drop-down lists and edits, and the table of editors by type.
#include "components/design/zceditors.h"

#include "components/design/zcdtedit.h"
#include "components/design/zcmaskedit.h"

#include "components/base/visual/zccommon_forms.h"
#include "components/base/visual/zccommon_scroll.h"
#include "components/base/visual/zccommon_stdbuttons.h"
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_design.h"
#include "foundation/pathprocessor.h"
#include "platform/uiservice.h"
#include "platform/visual/graphicstypes.h"
#include "platform/visual/published.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cctype>

// The empty bodies add no published properties, so these inner editors and popups are configured
// through code and the messages they answer. The edit controls further down do publish theirs.
QOR_IMPLEMENT_CLASS(TGraphicEdit, TCustomControl, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TColorEdit, TGraphicEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TPenStyleEdit, TGraphicEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TBrushStyleEdit, TGraphicEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TGraphEdit, TGraphicEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TCheckEdit, TCustomControl, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TRadioEdit, TCheckEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TPopupColorBox, TPopupListBox, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TPopupPenBox, TPopupListBox, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TPopupBrushBox, TPopupListBox, "Zcedit") {}

namespace {

// The properties the three style edits publish (a subset of the plain edit's).
template <class T>
void publishStyleEdit(TClassBuilder<T>& b)
{
    using namespace published;
    // The file name and directory edits call this too, so a property added here appears on five
    // classes. A Default value is left out when a form is saved, so it has to agree with the
    // control's starting value: borderStyle_ starts as bsSingle and lineColor_ as cl3DDkShadow.
    b.Enum("BorderStyle", &TypeInfoTControlBorderStyle, &T::GetBorderStyle, &T::SetBorderStyle)
        .Default(bsSingle);
    b.Bool("DropOnClick", &T::GetDropOnClick, &T::SetDropOnClick).Default(0);
    b.Bool("Flat", &T::GetFlat, &T::SetFlat).Default(0);
    b.Bool("UseDuverBorder", &T::GetUseDuverBorder, &T::SetUseDuverBorder).Default(0);
    // The style is saved only while UseDuverBorder is on.
    b.Enum("DuverBorderStyle", &TypeInfoTDuverBorderStyle, &T::GetDuverBorderStyle, &T::SetDuverBorderStyle)
        .Stored(&T::GetUseDuverBorder);
    b.Int("LineColor", &T::GetLineColor, &T::SetLineColor, &TypeInfoTColor).Default(cl3DDkShadow);
    b.Bool("ReadOnly", &T::GetReadOnly, &T::SetReadOnly).Default(0);
    b.Str("Text", &T::GetText, &T::SetText);
    b.Event("OnChange", &T::OnChange, &T::OnChange);
    b.Event("OnDropDown", &T::OnDropDown, &T::OnDropDown);
    Align(b);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
}

// The text of the edit control that owns a popup or an inner editor.
std::string ownerText(TComponent* c)
{
    // An owner that is not an edit control gives an empty text rather than an error.
    auto* e = dynamic_cast<TCustomZcEdit*>(c->GetOwnerComponent());
    return e ? e->GetText() : std::string();
}

// Colours offered by the drop-down, in display order: 16 fixed ones, 25 system ones and clNone, 42
// in all. The table is built once, on first use, and shared by every colour popup.
const std::vector<TColor>& colorTable()
{
    static const std::vector<TColor> table = [] {
        std::vector<TColor> v{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                              0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
        // A system colour is the high bit plus its index, so i = 5 gives 0x80000005. The bound is
        // inclusive, which makes 25 entries.
        for (uint32_t i = 0; i <= 24; ++i) v.push_back(TColor(0x80000000u | i));
        v.push_back(clNone);
        return v;
    }();
    return table;
}

// The swatch beside an item's name, or across the item without names.
TRect swatchRect(const TRect& R, bool names)
{
    // With names the swatch is 22 pixels wide, from 2 to 24, and callers start the name at 28,
    // leaving a gap of 4. A change here has to keep clear of that 28.
    return names ? Rect(R.Left + 2, R.Top + 2, R.Left + 24, R.Bottom - 2)
                 : Rect(R.Left + 2, R.Top + 2, R.Right - 3, R.Bottom - 2);
}

// FrameRect draws with the brush, so the brush is black for the outline and then takes the fill
// colour. It keeps that colour on return, so a caller that still needs its old brush colour has to
// save it first.
void outlineAndFill(TCanvas* c, const TRect& r, TColor fill)
{
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clBlack);
    c->FrameRect(r);
    c->GetBrush()->SetColor(fill);
    c->FillRect(Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
}

// A black hatch of a brush style on the info background; the clear style is the plain
// background.
void hatch(TCanvas* c, const TRect& r, int style)
{
    // The style is an ordinal of TBrushStyle or a negative number for a name that was not found.
    // The brush ends solid, but its colour is changed.
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clBlack);
    c->FrameRect(r);
    TRect in = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    if (style == bsSolid) {
        c->FillRect(in);
        return;
    }
    c->GetBrush()->SetColor(clInfoBk);
    c->FillRect(in);
    // Negative values leave here, before the cast below could turn them into a brush style.
    if (style < 0 || style == bsClear) return;
    c->GetBrush()->SetColor(clBlack);
    // The hatch goes over the info background filled just before, so the gaps between its lines
    // show that colour.
    c->GetBrush()->SetStyle(TBrushStyle(style));
    c->FillRect(in);
    c->GetBrush()->SetStyle(bsSolid);
}

// Draws a line one pixel wide at height y. The pen goes back to solid afterwards so that later
// drawing on the same canvas is not dashed, but it stays black.
void penLine(TCanvas* c, int x1, int x2, int y, int style)
{
    TPen* p = c->GetPen();
    p->SetColor(clBlack);
    p->SetWidth(1);
    p->SetStyle(style >= 0 ? TPenStyle(style) : psSolid);
    c->MoveTo(x1, y);
    c->LineTo(x2, y);
    p->SetStyle(psSolid);
}

void nameAt(TCanvas* c, const TRect& R, int x, const std::string& name)
{
    // The clear brush lets the text sit on whatever row background is already there, selected or
    // not. DT_NOPREFIX keeps an ampersand in a name from turning into an underline.
    c->GetBrush()->SetStyle(bsClear);
    TRect r = Rect(R.Left + x, R.Top, R.Right, R.Bottom);
    c->DrawText(name, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    c->GetBrush()->SetStyle(bsSolid);
}

}  // namespace

// The order has to follow the ordinals of TBrushStyle, because the brush popup passes an item's
// index straight to the hatch as its style. The names lack the "bs" prefix, which the popup adds
// when it compares or returns them: index 2 is "Horizontal" and stands for bsHorizontal.
const std::vector<std::string>& BrushStyleNames()
{
    static const std::vector<std::string> names{"Solid",     "Clear",     "Horizontal", "Vertical",
                                                "FDiagonal", "BDiagonal", "Cross",      "DiagCross"};
    return names;
}

QOR_IMPLEMENT_CLASS(TZcColorEdit, TCustomZcEdit, "Zcedit")
{
    publishStyleEdit(b);
    // The colour is another view of Text, which is already published, so saving it as well would
    // store the same value twice.
    b.Int("SelectedColor", &TZcColorEdit::GetSelectedColor, &TZcColorEdit::SetSelectedColor, &TypeInfoTColor)
        .Stored(false);
}
QOR_IMPLEMENT_CLASS(TZcPenStyleEdit, TCustomZcEdit, "Zcedit")
{
    publishStyleEdit(b);
    b.Enum("PenStyle", &TypeInfoTPenStyle, &TZcPenStyleEdit::GetPenStyle, &TZcPenStyleEdit::SetPenStyle)
        .Stored(false);
}
QOR_IMPLEMENT_CLASS(TZcBrushStyleEdit, TCustomZcEdit, "Zcedit")
{
    publishStyleEdit(b);
    b.Enum("BrushStyle", &TypeInfoTBrushStyle, &TZcBrushStyleEdit::GetBrushStyle,
           &TZcBrushStyleEdit::SetBrushStyle)
        .Stored(false);
}

// ---- paint-only inner editors ---------------------------------------------------------------

TGraphicEdit::TGraphicEdit(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetTabStop(true);
    ControlStyle |= csOpaque;
}

// The container sets and reads the value through these messages alone. A null LParam in WM_SETTEXT
// counts as an empty text.
void TGraphicEdit::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_SETTEXT:
            // SetText may raise, as the colour editor does for a text that is no colour. The
            // container is then not told of a change and nothing is repainted. Change comes after
            // the new value is in place, so its handlers read the new text.
            SetText(M.LParam ? *reinterpret_cast<const std::string*>(M.LParam) : std::string());
            if (TCustomZcEdit* e = ownerEdit()) e->Change();
            Invalidate();
            M.Result = 1;
            return;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: ZcAnswerTextQuery(M, GetText()); return;
        case CM_ZCPAINTTO:
            // WParam carries the target canvas and LParam the offset, X in the low word and Y in
            // the high word. 0x000A0014 means X = 20 and Y = 10. Both words are signed, so an
            // editor partly scrolled out can be drawn at a negative position.
            if (M.WParam)
                PaintToCanvas(reinterpret_cast<TCanvas*>(M.WParam), LoWordSigned(M.LParam),
                              HiWordSigned(M.LParam));
            M.Result = 1;
            return;
        case CM_ENABLEDCHANGED:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The base class handles the message first, so the repaint sees the new focus or
            // enabled state.
            TCustomControl::WndProc(M);
            Invalidate();
            return;
        default: TCustomControl::WndProc(M); return;
    }
}

// Drawing on the screen and drawing on a foreign canvas share one routine, so a descendant
// implements PaintToCanvas and needs no Paint of its own.
void TGraphicEdit::Paint() { PaintToCanvas(Canvas(), 0, 0); }

void TGraphicEdit::paintFocus(TCanvas* C, const TRect& R)
{
    // The container's focus is what counts, since the user sees the editor and its buttons as one
    // control. An editor that is not owned by an edit control draws no focus rectangle.
    TCustomZcEdit* e = ownerEdit();
    if (e && e->GetDisplayFocused() && e->Focused()) C->DrawFocusRect(R);
}

TColorEdit::TColorEdit(TComponent* AOwner) : TGraphicEdit(AOwner) { value_ = "clBlack"; }

void TColorEdit::SetText(const std::string& Value)
{
    TColor c = StringToColor(Value);  // raises for a text that is no colour
    // The text is stored in the form ColorToString gives, the same form the popup's items have, so
    // the current colour can be found in the list by comparing strings. If the line above raises,
    // the old value stays.
    value_ = ColorToString(c);
}

void TColorEdit::PaintToCanvas(TCanvas* C, int X, int Y)
{
    TRect r = GetClientRect();
    // The client rectangle is moved by the offset, so all drawing below is relative to r and works
    // on either canvas.
    r = Rect(r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y);
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(color_);
    C->FillRect(r);
    TColor value = clBlack;
    // Painting must not raise, so a text that cannot be converted shows a black swatch.
    try {
        value = StringToColor(value_);
    } catch (const std::exception&) {}
    outlineAndFill(C, Rect(r.Left + 2, r.Top + 2, r.Left + 24, r.Bottom - 2), value);
    C->GetFont()->Assign(font_);
    if (!enabled_) C->GetFont()->SetColor(clBtnShadow);
    // The two-letter prefix is dropped for display: "clBlack" appears as "Black". Texts of one or
    // two characters are shown whole, because substr(2) would throw on one character and leave
    // nothing of two.
    nameAt(C, r, 28, value_.size() > 2 ? value_.substr(2) : value_);
    paintFocus(C, r);
}

TPenStyleEdit::TPenStyleEdit(TComponent* AOwner) : TGraphicEdit(AOwner) { value_ = "psSolid"; }

void TPenStyleEdit::PaintToCanvas(TCanvas* C, int X, int Y)
{
    TRect r = GetClientRect();
    r = Rect(r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y);
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(color_);
    C->FillRect(r);
    // A text that is no pen-style name draws nothing.
    int style = TypeInfoTPenStyle.GetEnumValue(value_);
    // The sample line runs across the whole width at half height, with 2 pixels free at each end.
    if (style >= 0) penLine(C, r.Left + 2, r.Right - 2, (r.Top + r.Bottom) / 2, style);
    paintFocus(C, r);
}

TBrushStyleEdit::TBrushStyleEdit(TComponent* AOwner) : TGraphicEdit(AOwner) { value_ = "bsSolid"; }

void TBrushStyleEdit::PaintToCanvas(TCanvas* C, int X, int Y)
{
    TRect r = GetClientRect();
    r = Rect(r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y);
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(color_);
    C->FillRect(r);
    C->GetFont()->Assign(font_);
    // A text that is no brush-style name gets the plain background swatch.
    hatch(C, Rect(r.Left + 2, r.Top + 2, r.Left + 24, r.Bottom - 2),
          TypeInfoTBrushStyle.GetEnumValue(value_));
    if (!enabled_) C->GetFont()->SetColor(clBtnShadow);
    // Only the display loses the prefix: "bsCross" is drawn as "Cross", while value_ keeps the
    // full name that the lookup above needs.
    nameAt(C, r, 28, value_.size() > 2 ? value_.substr(2) : value_);
    paintFocus(C, r);
}

// ---- check and radio inner editors ------------------------------------------------------------

TCheckEdit::TCheckEdit(TComponent* AOwner) : TCustomControl(AOwner)
{
    color_ = clWindow;
    SetTabStop(true);
    // Without csDoubleClicks the second press of a quick pair arrives as an ordinary press, so
    // fast clicking toggles the box each time instead of every other time.
    ControlStyle = (ControlStyle | csOpaque | csNoDesignVisible) & ~csDoubleClicks;
}

// The text form of the state is "True" or "False". Setting it from here does not call the
// container's Change, unlike the painting editors above; only a toggle by the user does.
void TCheckEdit::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_SETTEXT: {
            std::string t = M.LParam ? *reinterpret_cast<const std::string*>(M.LParam) : std::string();
            unsigned char first = t.empty() ? 0 : static_cast<unsigned char>(t[0]);
            // The mask clears the case bit 0x20 and the top bit, so 't' (0x74) and 'T' (0x54) both
            // become 0x54. A text that starts with T or Y in either case means yes, and others,
            // such as "1" or "on", mean no.
            bool yes = (first & ~0xA0u) == ('T' & ~0xA0u) || (first & ~0xA0u) == ('Y' & ~0xA0u);
            if (t.empty()) yes = false;
            // Inverted flips the meaning of the mark: "True" then shows an empty box. WM_GETTEXT
            // applies the same comparison, so a value that was set reads back unchanged in either
            // mode.
            bool now = yes != Inverted;
            if (now != checked_) {
                checked_ = now;
                Invalidate();
            }
            // A value set from outside counts as unmodified, even when it equals the old one.
            modified_ = false;
            M.Result = 1;
            return;
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: ZcAnswerTextQuery(M, checked_ != Inverted ? "True" : "False"); return;
        case EM_GETMODIFY: M.Result = modified_ ? 1 : 0; return;
        case EM_SETMODIFY: modified_ = M.WParam != 0; return;
        case CM_ZCPAINTTO:
            if (M.WParam)
                PaintToCanvas(reinterpret_cast<TCanvas*>(M.WParam), LoWordSigned(M.LParam),
                              HiWordSigned(M.LParam));
            M.Result = 1;
            return;
        // Erasing is reported as done, because PaintToCanvas fills the whole client area itself
        // and a separate erase would only flicker.
        case WM_ERASEBKGND: M.Result = 1; return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case CM_ENABLEDCHANGED:
            TCustomControl::WndProc(M);
            Invalidate();
            return;
        default: TCustomControl::WndProc(M); return;
    }
}

void TCheckEdit::Paint() { PaintToCanvas(Canvas(), 0, 0); }

void TCheckEdit::PaintToCanvas(TCanvas* C, int X, int Y)
{
    TRect r = GetClientRect();
    r = Rect(r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y);
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(color_);
    C->FillRect(r);
    int h = r.Height();
    // Unless Scaled, the box keeps its default size, is limited to the control's height and is
    // centred. With a height of 21 and a default of 13, it starts 4 pixels down.
    int size = Scaled ? h : std::min(h, DefaultCheckHeight());
    int top = Scaled ? r.Top : r.Top + (h - size) / 2;
    TCustomZcEdit* e = ownerEdit();
    std::string caption = e ? e->GetCaption() : std::string();
    int left = r.Left + (e ? 0 : 2);
    TRect box = Bounds(left, top, size, size);
    // Without a painter the box is skipped, but the caption below is still drawn.
    if (QPainter* p = C->Painter()) {
        QStyleOptionButton o;
        o.rect = QRect(box.Left, box.Top, box.Width(), box.Height());
        o.state = (checked_ ? QStyle::State_On : QStyle::State_Off) |
                  (enabled_ ? QStyle::State_Enabled : QStyle::State_None);
        if (!Cute) o.state |= QStyle::State_Raised;
        QStyle* s = QApplication::style();
        s->drawPrimitive(GetWinStyle() == 4 ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                         &o, p);
    }
    // The focus rectangle goes around the caption, so a check box without one returns here and
    // shows no focus.
    if (caption.empty()) return;
    C->GetFont()->Assign(font_);
    C->GetBrush()->SetStyle(bsClear);
    TRect tr = Rect(box.Right + 7, r.Top, r.Right, r.Bottom);
    // A disabled caption looks engraved: a highlight copy goes one pixel down and right first,
    // then the shadow-coloured text is drawn over it by the common call below.
    if (!enabled_) {
        TRect sh = Rect(tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1);
        C->GetFont()->SetColor(clBtnHighlight);
        C->DrawText(caption, sh, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        C->GetFont()->SetColor(clBtnShadow);
    }
    C->DrawText(caption, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    C->GetBrush()->SetStyle(bsSolid);
    if (e && e->GetDisplayFocused() && e->Focused()) {
        // The rectangle follows the measured text, 2 pixels wider on each side, rather than the
        // whole width left for the caption.
        int w = C->TextWidth(caption);
        int th = C->TextHeight(caption);
        int ty = r.Top + (h - th) / 2;
        C->DrawFocusRect(Rect(tr.Left - 2, ty, tr.Left + w + 2, ty + th));
    }
}

// The user's way to toggle, shared by the space key and the mouse. It does nothing while the
// container is read-only.
void TCheckEdit::ChangeChecked()
{
    TCustomZcEdit* e = ownerEdit();
    if (e && e->GetReadOnly()) return;
    // Change runs foreign handlers that may free this control. The copied flag outlives it, so it
    // can be tested before any member is touched again.
    std::shared_ptr<bool> alive = alive_;
    // The state flips before Change, so a handler that asks for the text gets the new value.
    checked_ = !checked_;
    if (e) e->Change();
    if (!*alive) return;
    Invalidate();
    // The flag is set before Term, so EM_GETMODIFY already answers 1 while the value is being
    // committed.
    modified_ = true;
    if (e) e->Term();
}

void TCheckEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The inherited handler goes first, so it can clear or replace Key and thereby stop the
    // toggle.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE) {
        // The space is used up here, so nothing after this call sees it as a key press.
        Key = 0;
        ChangeChecked();
    }
}

void TCheckEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    std::shared_ptr<bool> alive = alive_;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The inherited call can run a handler that frees the control, so the flag is tested before
    // any member is used.
    if (!*alive || Button != mbLeft) return;
    if (CanFocus()) SetFocus();
    // The clickable area is a square at the left, 2 pixels larger than the control's height. At a
    // height of 17, positions 0 to 18 count. ClickAnywhere extends it to the caption and the space
    // beyond.
    int s = height_ + 2;
    // The click event follows on the release.
    if (ClickAnywhere || (X < s && Y < s)) ChangeChecked();
}

void TRadioEdit::ChangeChecked()
{
    // The user can turn a radio button on but not off again. Clearing it takes a WM_SETTEXT, which
    // does not pass through here.
    if (checked_) return;
    TCheckEdit::ChangeChecked();
}

// ---- drop-down lists ---------------------------------------------------------------------------

TPopupColorBox::TPopupColorBox(TComponent* AOwner) : TPopupListBox(AOwner)
{
    SetDisplayNames(true);
    SetStyle(lbOwnerDrawFixed);
}

// Fills the items and values_ side by side, so one index means the same colour in both. Drawing
// and WM_GETTEXT rely on this; an item added to or sorted in just one of them would give wrong
// colours.
void TPopupColorBox::BuildList()
{
    Items()->Clear();
    values_.clear();
    for (TColor c : colorTable()) {
        values_.push_back(c);
        Items()->Add(ColorToString(c));
    }
}

// An index outside the list, such as -1 for no selection, gives clNone, which is also the value of
// the last real entry.
TColor TPopupColorBox::ItemColor(int Index) const
{
    return Index >= 0 && Index < int(values_.size()) ? values_[size_t(Index)] : clNone;
}

// WM_SETTEXT prepares the list for dropping down and takes the value from the owning edit, not
// from the message. WM_GETTEXT hands the choice back.
void TPopupColorBox::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_SETTEXT: {
            if (items_.empty()) BuildList();
            // The width is measured on one long colour name instead of on each item. Without names
            // it is 42 pixels.
            SetWidth(42 + (GetDisplayNames() ? GetFontTextWidth(font_, "clInactiveCaptionText") : 0));
            int sel = -1;
            // The colour picked last is the fallback. The owner's text is looked up afterwards and
            // wins if it is in the list, so the fallback shows only for a text that matches no
            // item. If neither is found, nothing is selected.
            if (hasSelected_)
                for (size_t i = 0; i < values_.size(); ++i)
                    if (values_[i] == selected_) {
                        sel = int(i);
                        break;
                    }
            std::string owner = ownerText(this);
            for (size_t i = 0; i < items_.size(); ++i)
                if (items_[i].text == owner) {
                    sel = int(i);
                    break;
                }
            SetItemIndex(sel);
            AdjustHeight();
            M.Result = 1;
            return;
        }
        case WM_GETTEXT: {
            std::string t;
            if (itemIndex_ >= 0 && itemIndex_ < int(items_.size())) {
                t = items_[size_t(itemIndex_)].text;
                // Reading the text also remembers the colour for the next WM_SETTEXT. With nothing
                // selected the answer is empty and the remembered colour stays.
                selected_ = values_[size_t(itemIndex_)];
                hasSelected_ = true;
            }
            ZcAnswerTextQuery(M, t);
            return;
        }
        default: TPopupListBox::WndProc(M); return;
    }
}

void TPopupColorBox::DrawItem(int Index, TRect R, TOwnerDrawState State)
{
    (void)State;
    TCanvas* c = Canvas();
    // The brush arrives with the row's background colour. The swatch overwrites it, so it is kept
    // here and put back before the name is drawn.
    TColor back = c->GetBrush()->GetColor();
    c->FillRect(R);
    // The row is cleared before this test, so an index without an item still leaves a clean
    // background.
    if (Index < 0 || Index >= int(values_.size())) return;
    outlineAndFill(c, swatchRect(R, GetDisplayNames()), values_[size_t(Index)]);
    c->GetBrush()->SetColor(back);
    if (GetDisplayNames()) nameAt(c, R, 28, items_[size_t(Index)].text);
}

TPopupPenBox::TPopupPenBox(TComponent* AOwner) : TPopupListBox(AOwner)
{
    SetDisplayNames(true);
    SetStyle(lbOwnerDrawFixed);
}

void TPopupPenBox::BuildList()
{
    Items()->Clear();
    // Items are the full enum names in ordinal order. They can be compared with the owner's text
    // directly, and DrawItem can use an item's index as the pen style.
    for (int i = psSolid; i <= psInsideFrame; ++i) Items()->Add(TypeInfoTPenStyle.GetEnumName(i));
}

void TPopupPenBox::WndProc(TMessage& M)
{
    // Only the preparation is special here. WM_GETTEXT goes to the base list, since the item text
    // needs no prefix added.
    if (M.Msg == WM_SETTEXT) {
        if (items_.empty()) BuildList();
        SetWidth(42 + (GetDisplayNames() ? GetFontTextWidth(font_, "InsideFrame") : 0));
        std::string owner = ownerText(this);
        int sel = -1;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].text == owner) sel = int(i);
        SetItemIndex(sel);
        AdjustHeight();
        M.Result = 1;
        return;
    }
    TPopupListBox::WndProc(M);
}

void TPopupPenBox::DrawItem(int Index, TRect R, TOwnerDrawState State)
{
    (void)State;
    TCanvas* c = Canvas();
    c->FillRect(R);
    if (Index < 0 || Index >= int(items_.size())) return;
    TRect s = swatchRect(R, GetDisplayNames());
    // Without names the sample line takes the row's width; with names it is 22 pixels long.
    penLine(c, s.Left, s.Right, (R.Top + R.Bottom) / 2, Index);
    if (GetDisplayNames()) nameAt(c, R, 28, items_[size_t(Index)].text);
}

TPopupBrushBox::TPopupBrushBox(TComponent* AOwner) : TPopupListBox(AOwner)
{
    SetDisplayNames(true);
    SetStyle(lbOwnerDrawFixed);
}

void TPopupBrushBox::BuildList()
{
    Items()->Clear();
    // The items stay in the order of BrushStyleNames, so their index is the style that DrawItem
    // hatches with.
    for (const std::string& n : BrushStyleNames()) Items()->Add(n);
}

void TPopupBrushBox::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_SETTEXT: {
            if (items_.empty()) BuildList();
            SetWidth(42 + (GetDisplayNames() ? GetFontTextWidth(font_, "Horizontal") : 0));
            std::string owner = ownerText(this);
            int sel = -1;
            // The owner holds the full name, so "Cross" is compared as "bsCross". A text that is
            // no brush style leaves sel at -1 and nothing selected.
            for (size_t i = 0; i < items_.size(); ++i)
                if ("bs" + items_[i].text == owner) sel = int(i);
            SetItemIndex(sel);
            AdjustHeight();
            M.Result = 1;
            return;
        }
        case WM_GETTEXT: {
            std::string t;
            if (itemIndex_ >= 0 && itemIndex_ < int(items_.size()))
                t = "bs" + items_[size_t(itemIndex_)].text;
            ZcAnswerTextQuery(M, t);
            return;
        }
        default: TPopupListBox::WndProc(M); return;
    }
}

void TPopupBrushBox::DrawItem(int Index, TRect R, TOwnerDrawState State)
{
    (void)State;
    TCanvas* c = Canvas();
    TColor back = c->GetBrush()->GetColor();
    c->FillRect(R);
    if (Index < 0 || Index >= int(items_.size())) return;
    // The hatch changes the brush colour, hence the saved row background around it.
    hatch(c, swatchRect(R, GetDisplayNames()), Index);
    c->GetBrush()->SetColor(back);
    if (GetDisplayNames()) nameAt(c, R, 28, items_[size_t(Index)].text);
}

// ---- the edit controls ---------------------------------------------------------------------------

TClass TZcColorEdit::GetDefaultEditorClass() { return TColorEdit::StaticClass(); }
TClass TZcColorEdit::GetDefaultPopupClass() { return TPopupColorBox::StaticClass(); }

// The text is the single store of the colour. Reading it as a colour raises if the text is no
// colour, and setting goes through SetText, so the inner editor follows.
TColor TZcColorEdit::GetSelectedColor() { return StringToColor(GetText()); }
void TZcColorEdit::SetSelectedColor(TColor Value) { SetText(ColorToString(Value)); }

void TZcColorEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Ctrl+click and a double click open the colour's own property editor.
    if (Button == mbLeft && (Shift & ssCtrl) && !IsDesigning()) {
        // The press ends here: the inherited handling is skipped.
        CallPropertyEdit(this, "SelectedColor");
        return;
    }
    // The inherited press can run handlers that free the control, so the flag decides whether the
    // property editor may still be opened on it.
    std::shared_ptr<bool> alive = alive_;
    TCustomZcEdit::MouseDown(Button, Shift, X, Y);
    if (*alive && Button == mbLeft && (Shift & ssDouble)) CallPropertyEdit(this, "SelectedColor");
}

void TZcColorEdit::EditWndProc(TMessage& M)
{
    // A double click on the painted colour counts as one on the control.
    if (M.Msg == WM_LBUTTONDBLCLK && GetEdit() && !IsDesigning()) {
        // The message's position is relative to the inner editor, so the editor's own position is
        // added to get the container's. A click at (5, 3) in an editor placed at (2, 2) becomes
        // (7, 5). The editor itself does not get the message.
        MouseDown(mbLeft, KeyboardStateToShiftState() | ssDouble,
                  LoWordSigned(M.LParam) + GetEdit()->GetLeft(),
                  HiWordSigned(M.LParam) + GetEdit()->GetTop());
        return;
    }
    TCustomZcEdit::EditWndProc(M);
}

TClass TZcPenStyleEdit::GetDefaultEditorClass() { return TPenStyleEdit::StaticClass(); }
TClass TZcPenStyleEdit::GetDefaultPopupClass() { return TPopupPenBox::StaticClass(); }
// A text that is no pen-style name gives a negative number, so a caller has to check before using
// the result as a style.
int TZcPenStyleEdit::GetPenStyle() { return TypeInfoTPenStyle.GetEnumValue(GetText()); }
void TZcPenStyleEdit::SetPenStyle(int Value) { SetText(TypeInfoTPenStyle.GetEnumName(Value)); }

TClass TZcBrushStyleEdit::GetDefaultEditorClass() { return TBrushStyleEdit::StaticClass(); }
TClass TZcBrushStyleEdit::GetDefaultPopupClass() { return TPopupBrushBox::StaticClass(); }
// As with the pen style, the result is negative when the text names no brush style.
int TZcBrushStyleEdit::GetBrushStyle() { return TypeInfoTBrushStyle.GetEnumValue(GetText()); }
void TZcBrushStyleEdit::SetBrushStyle(int Value) { SetText(TypeInfoTBrushStyle.GetEnumName(Value)); }

// ---- the picture editor -----------------------------------------------------------------------

void TGraphEdit::PaintToCanvas(TCanvas* Canvas, int X, int Y)
{
    // The picture is drawn just in property-inspector cells. Under another owner the canvas is
    // left untouched.
    if (!dynamic_cast<TCustomZcPropEditor*>(GetOwnerComponent())) return;
    TRect r = GetClientRect();
    r = Rect(r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y);
    TGraphic* g = GetGraphic();
    bool empty = !g || g->Empty();
    // The background is needed only where the picture will not cover it. The order of the test
    // matters: a null graphic counts as empty, so GetTransparent is not called on it.
    if (empty || g->GetTransparent()) {
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(GetColor());
        Canvas->FillRect(r);
    }
    // The picture is stretched to the whole cell without keeping its proportions.
    if (!empty) Canvas->StretchDraw(r, g);
}

// ---- the edit-class table ----------------------------------------------------------------------

void RegisterZcEditClasses()
{
    // The static makes the registration run once, however often the function is called.
    static const bool done = [] {
        RegisterTextEditClass(&TypeInfoString, nullptr, "", TZcSimpleEdit::StaticClass());
        RegisterPopupClass(&TypeInfoString, nullptr, "", TPopupListBox::StaticClass());
        RegisterTextEditClass(&TypeInfoString, nullptr, " ", TZcMaskEdit::StaticClass());
        RegisterEditClass(&TypeInfoTColor, nullptr, "", TColorEdit::StaticClass());
        RegisterPopupClass(&TypeInfoTColor, nullptr, "", TPopupColorBox::StaticClass());
        RegisterEditClass(&TypeInfoTPenStyle, nullptr, "", TPenStyleEdit::StaticClass());
        RegisterPopupClass(&TypeInfoTPenStyle, nullptr, "", TPopupPenBox::StaticClass());
        RegisterEditClass(&TypeInfoTBrushStyle, nullptr, "", TBrushStyleEdit::StaticClass());
        RegisterPopupClass(&TypeInfoTBrushStyle, nullptr, "", TPopupBrushBox::StaticClass());
        RegisterEditClass(&TypeInfoBoolean, nullptr, "", TCheckEdit::StaticClass());
        // Booleans are registered with a null popup class, as a check box has no list to drop
        // down.
        RegisterPopupClass(&TypeInfoBoolean, nullptr, "", nullptr);
        // These are registered as classes, apart from the table by property type. TRadioEdit, for
        // one, has no entry by type above.
        SafeRegisterClasses({TZcSimpleEdit::StaticClass(), TDummyEditSource::StaticClass(),
                             TDummyPopup::StaticClass(), TRadioEdit::StaticClass(), TZcMaskEdit::StaticClass(),
                             TZcDateEdit::StaticClass(), TZcTimeEdit::StaticClass(), TZcEdit::StaticClass(),
                             TZcColorEdit::StaticClass(), TZcPenStyleEdit::StaticClass(),
                             TZcBrushStyleEdit::StaticClass(), TZcFileNameEdit::StaticClass(),
                             TZcDirectoryEdit::StaticClass()});
        return true;
    }();
    (void)done;
}

// The arguments mirror those of the registration. Since RegisterZcEditClasses does its work once,
// calling it again afterwards does not bring the Boolean editor back.
void UnRegisterBooleanEditor()
{
    UnRegisterEditClass(&TypeInfoBoolean, nullptr, "", TCheckEdit::StaticClass());
    UnRegisterPopupClass(&TypeInfoBoolean, nullptr, "", nullptr);
}

// ---- file and folder edits ----------------------------------------------------------------------

const TTypeInfo TypeInfoTFileDialogKind =
    MakeEnumType("TFileDialogKind", {"fdOpen", "fdSave", "fdOpenpicture", "fdSavePicture"});

namespace {

// Draws a 14 by 12 glyph in code and returns a new bitmap that the caller owns.
TBitmap* drawBrowseGlyph(bool folder)
{
    auto* b = new TBitmap;
    b->SetSize(14, 12);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(clFuchsia);
    // Fuchsia fills the ground first and is later named the transparent colour, so pixels not
    // drawn over let the button show through.
    c->FillRect(Rect(0, 0, 14, 12));
    if (folder) {
        // A folder: a tab and a body.
        c->GetBrush()->SetColor(clOlive);
        c->FillRect(Rect(1, 2, 6, 4));
        c->FillRect(Rect(1, 3, 13, 11));
        c->GetBrush()->SetColor(clYellow);
        c->FillRect(Rect(2, 5, 12, 10));
    } else {
        // A sheet with a folded corner and lines of text.
        c->GetBrush()->SetColor(clBlack);
        c->FrameRect(Rect(3, 0, 12, 12));
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(Rect(4, 1, 11, 11));
        // Gives three grey lines, at y = 4, 6 and 8, each 5 pixels long.
        for (int y = 4; y < 10; y += 2)
            for (int x = 5; x < 10; ++x) c->SetPixel(x, y, clGray);
    }
    b->SetTransparentColor(clFuchsia);
    b->SetTransparent(true);
    return b;
}

}  // namespace

TBitmap* ZcFileEditBitmap(const std::string& Name)
{
    // Both glyphs are drawn on the first call, whichever name is asked for, and are kept and
    // shared from then on. A caller must not free them.
    static TBitmap* file = drawBrowseGlyph(false);
    static TBitmap* folder = drawBrowseGlyph(true);
    if (Name == "ZCFILENAMEEDIT") return file;
    if (Name == "ZCDIRECTORYEDIT") return folder;
    return nullptr;
}

QOR_IMPLEMENT_CLASS(TCustomFileDirEdit, TCustomZcEdit, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TZcFileNameEdit, TCustomFileDirEdit, "Zcedit")
{
    using namespace published;
    b.Str("DefaultExt", &TZcFileNameEdit::DefaultExt, &TZcFileNameEdit::DefaultExt);
    b.Enum("DialogKind", &TypeInfoTFileDialogKind, &TZcFileNameEdit::DialogKind, &TZcFileNameEdit::DialogKind)
        .Default(fdOpen);
    b.Int("DialogOptions", &TZcFileNameEdit::DialogOptions, &TZcFileNameEdit::DialogOptions).Default(0);
    b.Str("DialogTitle", &TZcFileNameEdit::DialogTitle, &TZcFileNameEdit::DialogTitle);
    b.Str("FileName", &TZcFileNameEdit::GetFileName, &TZcFileNameEdit::SetFileName).Stored(false);
    b.Str("Filter", &TZcFileNameEdit::Filter, &TZcFileNameEdit::Filter);
    b.Int("FilterIndex", &TZcFileNameEdit::FilterIndex, &TZcFileNameEdit::FilterIndex).Default(1);
    b.Bool("AcceptFiles", &TZcFileNameEdit::GetAcceptFiles, &TZcFileNameEdit::SetAcceptFiles).Default(0);
    b.Int("HelpContext", &TZcFileNameEdit::GetHelpContext, &TZcFileNameEdit::SetHelpContext).Default(0);
    b.Str("InitialDir", &TZcFileNameEdit::GetInitialDir, &TZcFileNameEdit::SetInitialDir);
    b.Event("OnDropFiles", &TZcFileNameEdit::OnDropFiles, &TZcFileNameEdit::OnDropFiles);
    b.Obj("Button1", &TZcFileNameEdit::GetButton1, &TZcFileNameEdit::SetButton1, &TButtonParams::StaticClass);
    b.Obj("Button2", &TZcFileNameEdit::GetButton2, &TZcFileNameEdit::SetButton2, &TButtonParams::StaticClass);
    b.Str("Caption", &TZcFileNameEdit::GetCaption, &TZcFileNameEdit::SetCaption);
    b.Event("OnButton2Click", &TZcFileNameEdit::OnButton2Click, &TZcFileNameEdit::OnButton2Click);
    publishStyleEdit(b);
}
QOR_IMPLEMENT_CLASS(TZcDirectoryEdit, TCustomFileDirEdit, "Zcedit")
{
    using namespace published;
    b.Str("DialogText", &TZcDirectoryEdit::DialogText, &TZcDirectoryEdit::DialogText);
    b.Bool("MultipleDirs", &TZcDirectoryEdit::MultipleDirs, &TZcDirectoryEdit::MultipleDirs).Default(0);
    b.Int("HelpContext", &TZcDirectoryEdit::GetHelpContext, &TZcDirectoryEdit::SetHelpContext).Default(0);
    b.Bool("AcceptFiles", &TZcDirectoryEdit::GetAcceptFiles, &TZcDirectoryEdit::SetAcceptFiles).Default(0);
    b.Str("InitialDir", &TZcDirectoryEdit::GetInitialDir, &TZcDirectoryEdit::SetInitialDir);
    b.Event("OnDropFiles", &TZcDirectoryEdit::OnDropFiles, &TZcDirectoryEdit::OnDropFiles);
    b.Obj("Button1", &TZcDirectoryEdit::GetButton1, &TZcDirectoryEdit::SetButton1,
          &TButtonParams::StaticClass);
    b.Obj("Button2", &TZcDirectoryEdit::GetButton2, &TZcDirectoryEdit::SetButton2,
          &TButtonParams::StaticClass);
    b.Str("Caption", &TZcDirectoryEdit::GetCaption, &TZcDirectoryEdit::SetCaption);
    b.Event("OnButton2Click", &TZcDirectoryEdit::OnButton2Click, &TZcDirectoryEdit::OnButton2Click);
    publishStyleEdit(b);
}

TCustomFileDirEdit::TCustomFileDirEdit(TComponent* AOwner) : TCustomZcEdit(AOwner)
{
    // The kind is set before the handler is bound. A button with a handler runs it instead of
    // toggling the drop-down, which is how a click here opens a chooser.
    GetButton1()->SetKind(bkCustom);
    GetButton1()->Button()->ButtonClick.Bind(this, &TCustomFileDirEdit::Button1Click);
}

void TCustomFileDirEdit::SetAcceptFiles(bool Value)
{
    // The wish is stored even when it cannot be applied yet. Without a window handle nothing is
    // registered here, and CreateWnd does it later.
    acceptFiles_ = Value;
    if (!IsDesigning() && HandleAllocated()) DragAcceptFiles(Value);
}

void TCustomFileDirEdit::CreateWnd()
{
    TCustomZcEdit::CreateWnd();
    // A new window knows nothing of an earlier request, so it is made again each time the window
    // is created.
    if (acceptFiles_ && !IsDesigning()) DragAcceptFiles(true);
}

void TCustomFileDirEdit::WndProc(TMessage& M)
{
    if (M.Msg == WM_DROPFILES) {
        std::shared_ptr<bool> alive = alive_;
        // The dropped names become the text first, and OnDropFiles runs afterwards, so its handler
        // can read them. Setting the text may run handlers that free the control, hence the flag.
        // The message does not reach the base class.
        ReceiveDrop(M);
        if (*alive && OnDropFiles) OnDropFiles(this);
        return;
    }
    TCustomZcEdit::WndProc(M);
}

TZcFileNameEdit::TZcFileNameEdit(TComponent* AOwner) : TCustomFileDirEdit(AOwner)
{
    GetButton1()->SetGlyph(ZcFileEditBitmap("ZCFILENAMEEDIT"));
}

void TZcFileNameEdit::ReceiveDrop(TMessage& M)
{
    std::string name;
    DropFiles(false, false, ';', name, M);
    SetText(name);
}

void TZcFileNameEdit::Button1Click(TObject*)
{
    // The desktop's chooser serves every dialog kind; it starts in the folder of the current
    // name, else in InitialDir.
    std::string start = GetInitialDir();
    std::string current = GetText();
    // A bare name such as "a.txt" has no folder, so InitialDir stays the start. With "/docs/a.txt"
    // the chooser opens in the folder of that path.
    if (current.find('/') != std::string::npos) start = folderOfPath(current);
    std::string chosen = qor::platform::uiService().chooseOpenFile(0, DialogTitle, Filter, start);
    // An empty answer means nothing was chosen, and the present text is kept.
    if (!chosen.empty()) SetText(chosen);
}

TZcDirectoryEdit::TZcDirectoryEdit(TComponent* AOwner) : TCustomFileDirEdit(AOwner)
{
    GetButton1()->SetGlyph(ZcFileEditBitmap("ZCDIRECTORYEDIT"));
}

void TZcDirectoryEdit::ReceiveDrop(TMessage& M)
{
    std::string names;
    // The separator is the same ';' that Button1Click uses to split and extend the text, so the
    // two have to change together.
    DropFiles(true, MultipleDirs, ';', names, M);
    SetText(names);
}

void TZcDirectoryEdit::Button1Click(TObject*)
{
    std::string text = GetText();
    // The dialog starts at the last folder of the list: for "/a;/b" the last ';' is at 2 and the
    // rest from 3 is "/b". Without a ';' the whole text is taken, and an empty text falls back to
    // InitialDir.
    std::string folder = text.empty()
                             ? GetInitialDir()
                             : text.substr(text.rfind(';') == std::string::npos ? 0 : text.rfind(';') + 1);
    // folder goes in as the starting place and comes back as the choice. If the dialog is
    // cancelled, the text is not touched.
    if (!QueryDirectory("Select Directory", folder)) return;
    // With MultipleDirs a choice is appended: "/a;/b" and "/c" give "/a;/b;/c". The test for an
    // empty text avoids a leading ';'. Otherwise the choice replaces the text.
    if (MultipleDirs && !text.empty())
        SetText(text + ";" + folder);
    else
        SetText(folder);
}
