// 3-D frames, lines and group boxes, and the framed containers TSxGroup and TSxFrame.
#include "shell/sxframe.h"

#include "platform/visual/published.h"

#include <QPainter>

// Draws eleven styles of frame and builds two controls on them: a group that holds other controls
// and a light frame without a window. The Draw functions take a rectangle whose right and bottom
// are the last pixels drawn, so the controls pass their size less one. AdjustRectForFrame tells
// how much room a style takes; the group turns that into insets, which move its client rectangle
// and its children. The group paints its frame first and then its interior under a clip, while the
// frame control paints both in one pass. The style names listed here must follow the order of the
// enumeration.
const TTypeInfo TypeInfoTSxFrameStyle = MakeEnumType(
    "TSxFrameStyle", {"ptfsNone", "ptfsGroup", "ptfsLowered", "ptfsRaised", "ptfsDint", "ptfsBump",
                      "ptfsSingle", "ptfsHorzLine", "ptfsHorzEdge", "ptfsVertLine", "ptfsVertEdge"});

namespace {

// Registers the properties that the group and the frame have in common; the two differ only in
// their default style.
template <class T>
void publishFrame(TClassBuilder<T>& b, TSxFrameStyle DefaultStyle)
{
    b.Enum("Alignment", &TypeInfoTAlignment, &T::GetAlignment, &T::SetAlignment).Default(taCenter);
    b.Bool("DefaultDrawing", &T::GetDefaultDrawing, &T::SetDefaultDrawing).Default(1);
    b.Int("FrameSpace", &T::GetFrameSpace, &T::SetFrameSpace).Default(2);
    b.Enum("FrameStyle", &TypeInfoTSxFrameStyle, &T::GetFrameStyle, &T::SetFrameStyle).Default(DefaultStyle);
    b.Event("OnPaint", &T::OnPaint, &T::OnPaint);
}

}  // namespace

// clang-format off
QOR_IMPLEMENT_CLASS(TSxCustomGroup, TCustomControl, "USxFrame") {}
QOR_IMPLEMENT_CLASS(TSxGroup, TSxCustomGroup, "USxFrame")
{
    using namespace published;
    publishFrame(b, ptfsGroup);
    Align(b);
    Caption(b);
    WindowedControl(b, clBtnFace, false, [](TClassBuilder<TSxGroup>& e) {
        e.Event("OnResize", &TControl::OnResize, &TControl::OnResize);
    });
}
QOR_IMPLEMENT_CLASS(TSxCustomFrame, TGraphicControl, "USxFrame") {}
QOR_IMPLEMENT_CLASS(TSxFrame, TSxCustomFrame, "USxFrame")
{
    using namespace published;
    publishFrame(b, ptfsLowered);
    Align(b);
    Caption(b);
    Look(b, clBtnFace);
    Visible(b);
    MouseEvents(b);
}
// clang-format on

// ---- drawing --------------------------------------------------------------------------------

namespace {

// A polyline without its last point, as the class library's lines end before it.
void poly(TCanvas* C, std::initializer_list<TPoint> Points)
{
    auto it = Points.begin();
    // Each corner is drawn as the start of the next segment, so only the final point of the whole
    // line stays blank. Callers that need that pixel pass a point one step further.
    C->MoveTo(it->X, it->Y);
    for (++it; it != Points.end(); ++it) C->LineTo(it->X, it->Y);
}

// The four polylines of a two-pixel 3-D frame.
void draw3D(TCanvas* C, const TRect& R, TColor OuterTL, TColor InnerTL, TColor InnerBR, TColor OuterBR)
{
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    C->GetPen()->SetColor(OuterTL);
    // The top-right and bottom-left corners are left to the bottom-right colours. For a rectangle
    // from 0 to 9 this line covers column 0 from row 8 up and row 0 as far as column 8.
    poly(C, {{L, B - 1}, {L, T}, {Rt, T}});
    C->GetPen()->SetColor(InnerTL);
    poly(C, {{L + 1, B - 2}, {L + 1, T + 1}, {Rt - 1, T + 1}});
    C->GetPen()->SetColor(InnerBR);
    poly(C, {{L + 1, B - 1}, {Rt - 1, B - 1}, {Rt - 1, T}});
    C->GetPen()->SetColor(OuterBR);
    // Ends at T - 1 so that the pixel in row T is still drawn. For 0 to 9 it covers row 9 from
    // column 0 and the whole of column 9, which closes the outer ring without overlap.
    poly(C, {{L, B}, {Rt, B}, {Rt, T - 1}});
}

// A one-pixel frame: top and left in TL, bottom and right in BR.
void draw1(TCanvas* C, const TRect& R, TColor TL, TColor BR)
{
    C->GetPen()->SetColor(TL);
    poly(C, {{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}});
    C->GetPen()->SetColor(BR);
    // Drawn second on purpose: both lines touch the bottom-left pixel, and it takes the colour of
    // this one. The end at Left - 1 includes that pixel.
    poly(C, {{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left - 1, R.Bottom}});
}

void hline(TCanvas* C, int X1, int X2, int Y, TColor Color)
{
    C->GetPen()->SetColor(Color);
    C->MoveTo(X1, Y);
    // One past X2, because LineTo leaves out its end point and callers count X2 as part of the
    // line.
    C->LineTo(X2 + 1, Y);
}

void vline(TCanvas* C, int X, int Y1, int Y2, TColor Color)
{
    C->GetPen()->SetColor(Color);
    C->MoveTo(X, Y1);
    C->LineTo(X, Y2 + 1);
}

}  // namespace

void DrawLoweredFrame(TCanvas* Canvas, const TRect& R)
{
    // Lowered and raised share one shape; only the order of the colours makes the light seem to
    // fall into or onto the frame.
    draw3D(Canvas, R, clBtnShadow, cl3DDkShadow, clBtnFace, clBtnHighlight);
}

void DrawRaisedFrame(TCanvas* Canvas, const TRect& R)
{
    draw3D(Canvas, R, clBtnHighlight, clBtnFace, clBtnShadow, cl3DDkShadow);
}

void DrawDintFrame(TCanvas* Canvas, const TRect& R) { draw1(Canvas, R, clBtnShadow, clBtnHighlight); }

void DrawBumpFrame(TCanvas* Canvas, const TRect& R) { draw1(Canvas, R, clBtnHighlight, clBtnShadow); }

void DrawSingleFrame(TCanvas* Canvas, const TRect& R) { draw1(Canvas, R, clWindowFrame, clWindowFrame); }

void DrawHorzLine(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2)
{
    // Uses just the top two rows of the rectangle; its bottom plays no part.
    hline(Canvas, R.Left, R.Right, R.Top, C1);
    hline(Canvas, R.Left, R.Right, R.Top + 1, C2);
}

void DrawHorzEdge(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2)
{
    hline(Canvas, R.Left, R.Right, R.Top, C1);
    hline(Canvas, R.Left, R.Right, R.Bottom - 1, C1);
    // The second colour goes on after both lines of the first, so it wins where the pairs meet.
    // With a bottom two below the top, the middle row gets C1 from the lower pair and then C2 from
    // the upper.
    hline(Canvas, R.Left, R.Right, R.Top + 1, C2);
    hline(Canvas, R.Left, R.Right, R.Bottom, C2);
}

void DrawVertLine(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2)
{
    vline(Canvas, R.Left, R.Top, R.Bottom, C1);
    vline(Canvas, R.Left + 1, R.Top, R.Bottom, C2);
}

void DrawVertEdge(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2)
{
    vline(Canvas, R.Left, R.Top, R.Bottom, C1);
    // The right pair mirrors the left one in order, not in colour: C1 is again to the left of C2.
    vline(Canvas, R.Right - 1, R.Top, R.Bottom, C1);
    vline(Canvas, R.Left + 1, R.Top, R.Bottom, C2);
    vline(Canvas, R.Right, R.Top, R.Bottom, C2);
}

void DrawGroupFrame(TCanvas* Canvas, const TRect& R, const std::string& Caption, TColor Color, bool Enabled)
{
    TBrush* brush = Canvas->GetBrush();
    brush->SetStyle(bsSolid);
    brush->SetColor(Color);
    // FillRect stops before its right and bottom, hence the extra pixel on an inclusive rectangle.
    Canvas->FillRect(Rect(R.Left, R.Top, R.Right + 1, R.Bottom + 1));
    // Twice the offset of the frame's top line. A text height of 13 gives h / 2 = 6, so the
    // highlight starts at row 6 and the shadow at row 5, through the middle of the caption.
    // Without a caption 2 puts them at rows 1 and 0.
    const int h = Caption.empty() ? 2 : Canvas->TextHeight("0");
    brush->SetStyle(bsClear);
    Canvas->GetPen()->SetColor(clBtnHighlight);
    // The highlight rectangle lies one pixel right of and below the shadow one and is drawn first,
    // so the shadow covers it where they cross and the line looks etched. The clear brush keeps
    // both from filling the interior.
    Canvas->Rectangle(R.Left + 1, R.Top + h / 2, R.Right + 1, R.Bottom + 1);
    Canvas->GetPen()->SetColor(clBtnShadow);
    Canvas->Rectangle(R.Left, R.Top + h / 2 - 1, R.Right, R.Bottom);
    if (Caption.empty()) return;
    TRect cr = Rect(R.Left + 8, R.Top, R.Right - 9, R.Top + h);
    brush->SetStyle(bsSolid);
    brush->SetColor(Color);
    // The caption's width only, so its background hides the frame line under the text alone.
    TRect measure = cr;
    // DT_CALCRECT only measures: it changes the rectangle and draws nothing, which is why a copy
    // is passed.
    Canvas->DrawText(Caption, measure, DT_SINGLELINE | DT_CALCRECT);
    // For a frame from 0 to 99 the caption may run from 8 to 90. Text 40 pixels wide ends at 48
    // and gets a right edge of 50; text of 120 is held at 90 and ends in an ellipsis.
    cr.Right = std::min(cr.Right, measure.Right + 2);
    const uint32_t flags = DT_SINGLELINE | DT_END_ELLIPSIS;
    if (Enabled) {
        Canvas->GetFont()->SetColor(clBtnText);
        Canvas->DrawText(Caption, cr, flags);
        return;
    }
    // A disabled caption is drawn twice, first in the highlight colour one pixel down and right,
    // then in the shadow colour on top.
    TRect shadow = cr;
    OffsetRect(shadow, 1, 1);
    Canvas->GetFont()->SetColor(clBtnHighlight);
    Canvas->DrawText(Caption, shadow, flags);
    // With a solid brush the second text would paint its background over the first.
    brush->SetStyle(bsClear);
    Canvas->GetFont()->SetColor(clBtnShadow);
    Canvas->DrawText(Caption, cr, flags);
}

void DrawFrame(TSxFrameStyle Style, TCanvas* Canvas, const TRect& R)
{
    switch (Style) {
        case ptfsNone: break;
        // A bare style has no caption to pass on, and the fill takes whatever colour the canvas
        // brush has at the moment. Controls with a caption call DrawGroupFrame themselves.
        case ptfsGroup: DrawGroupFrame(Canvas, R, std::string(), Canvas->GetBrush()->GetColor(), true); break;
        case ptfsLowered: DrawLoweredFrame(Canvas, R); break;
        case ptfsRaised: DrawRaisedFrame(Canvas, R); break;
        case ptfsDint: DrawDintFrame(Canvas, R); break;
        case ptfsBump: DrawBumpFrame(Canvas, R); break;
        case ptfsSingle: DrawSingleFrame(Canvas, R); break;
        case ptfsHorzLine: DrawHorzLine(Canvas, R, clBtnShadow, clBtnHighlight); break;
        case ptfsHorzEdge: DrawHorzEdge(Canvas, R, clBtnShadow, clBtnHighlight); break;
        case ptfsVertLine: DrawVertLine(Canvas, R, clBtnShadow, clBtnHighlight); break;
        case ptfsVertEdge: DrawVertEdge(Canvas, R, clBtnShadow, clBtnHighlight); break;
    }
}

TRect AdjustRectForFrame(TSxFrameStyle Style, const TRect& R)
{
    TRect r = R;
    switch (Style) {
        case ptfsLowered:
        // The amounts are the thickness of the lines drawn by DrawFrame, so a new style or a
        // thicker line has to be entered in both switches.
        case ptfsRaised: InflateRect(r, -2, -2); break;
        case ptfsDint:
        case ptfsBump:
        case ptfsSingle: InflateRect(r, -1, -1); break;
        case ptfsHorzLine: r.Top += 2; break;
        case ptfsHorzEdge:
            r.Top += 2;
            r.Bottom -= 2;
            break;
        case ptfsVertLine: r.Left += 2; break;
        case ptfsVertEdge:
            r.Left += 2;
            r.Right -= 2;
            break;
        case ptfsNone:
        // The room a group frame needs depends on the caption and its font, which are not known
        // here; NonClientInsets works it out for the group control.
        case ptfsGroup: break;
    }
    return r;
}

namespace {

void drawCaption(TCanvas* C, TRect R, int FrameSpace, TAlignment Alignment, const std::string& Text)
{
    if (Text.empty()) return;
    R.Left += FrameSpace;
    R.Right -= FrameSpace;
    uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    // Left alignment needs no flag, since DT_LEFT is zero.
    if (Alignment == taCenter) flags |= DT_CENTER;
    if (Alignment == taRightJustify) flags |= DT_RIGHT;
    C->DrawText(Text, R, flags);
}

}  // namespace

// ---- group ----------------------------------------------------------------------------------

TSxCustomGroup::TSxCustomGroup(TComponent* AOwner) : TCustomControl(AOwner)
{
    color_ = clBtnFace;
    // Replaces the inherited style set instead of adding to it, unlike the frame control below;
    // csAcceptsControls is what makes the group a container.
    ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    SetBounds(0, 0, 64, 48);
}

TRect TSxCustomGroup::NonClientInsets() const
{
    if (frameStyle_ == ptfsGroup) {
        int top = 2;
        if (!text_.empty()) {
            // A canvas of its own with the group's font, because the client rectangle is also
            // needed when no painting is going on.
            TCanvas measure;
            measure.GetFont()->Assign(font_);
            top = measure.TextHeight(text_);
        }
        return Rect(2, top, 2, 2);
    }
    // Reads the thickness off a 100 by 100 sample. A lowered frame gives 2, 2, 98, 98 and so
    // insets of 2 on each side; a horizontal line gives 0, 2, 100, 100 and so 2 at the top alone.
    const TRect in = AdjustRectForFrame(frameStyle_, Rect(0, 0, 100, 100));
    return Rect(in.Left, in.Top, 100 - in.Right, 100 - in.Bottom);
}

TRect TSxCustomGroup::GetClientRect() const
{
    TRect r = TCustomControl::GetClientRect();
    const TRect in = NonClientInsets();
    r.Left += in.Left;
    r.Top += in.Top;
    // Keeps the rectangle from turning inside out when the control is smaller than its frame: a
    // lowered group 3 wide has left 2 and right 1, which becomes an empty width at 2.
    r.Right = std::max(r.Left, r.Right - in.Right);
    r.Bottom = std::max(r.Top, r.Bottom - in.Bottom);
    return r;
}

void TSxCustomGroup::SetAlignment(TAlignment Value)
{
    if (Value == alignment_) return;
    alignment_ = Value;
    Invalidate();
}

void TSxCustomGroup::SetDefaultDrawing(bool Value)
{
    if (Value == defaultDrawing_) return;
    defaultDrawing_ = Value;
    Invalidate();
}

void TSxCustomGroup::SetFrameSpace(int Value)
{
    if (Value == frameSpace_) return;
    frameSpace_ = Value;
    Invalidate();
}

void TSxCustomGroup::SetFrameStyle(TSxFrameStyle Value)
{
    if (Value == frameStyle_) return;
    // Has to hold the new style before Realign, since the client rectangle is computed from it.
    frameStyle_ = Value;
    frameStyleChanged_ = true;
    // The client rectangle moved: the children are placed again and the whole window redrawn.
    Realign();
    RepaintNonClient();
    frameStyleChanged_ = false;
}

void TSxCustomGroup::EnableAllChildren(bool Enabled)
{
    // Goes through the direct children only and gives each one the same state.
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(Enabled);
}

void TSxCustomGroup::RepaintNonClient()
{
    // The frame is painted with the rest of the window.
    Invalidate();
}

void TSxCustomGroup::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case CM_ENABLEDCHANGED:
            // Runs before the inherited handling, and the repaint comes last so that the caption
            // is drawn in its new state.
            EnableAllChildren(enabled_);
            TCustomControl::WndProc(M);
            Invalidate();
            return;
        case CM_TEXTCHANGED:
        case CM_COLORCHANGED:
        case CM_FONTCHANGED:
            TCustomControl::WndProc(M);
            // The caption's height is the group frame's top: the interior may have moved.
            if (frameStyle_ == ptfsGroup) Realign();
            Invalidate();
            return;
        default: TCustomControl::WndProc(M);
    }
}

void TSxCustomGroup::PaintNonClient(TCanvas* Canvas, const TRect& R)
{
    Canvas->GetBrush()->SetColor(color_);
    Canvas->GetBrush()->SetStyle(bsClear);
    // Turns the exclusive right and bottom into the last pixels: a group of 64 by 48 draws its
    // frame from 0, 0 to 63, 47.
    TRect r = Rect(R.Left, R.Top, R.Right - 1, R.Bottom - 1);
    if (frameStyle_ == ptfsGroup)
        DrawGroupFrame(Canvas, r, text_, color_, enabled_);
    else
        DrawFrame(frameStyle_, Canvas, r);
}

void TSxCustomGroup::PaintWindow(QPainter* Painter)
{
    TCanvas* c = Canvas();
    if (!c) return;
    // Assigned anew at each paint, because drawing the caption changes the canvas font's colour.
    c->GetFont()->Assign(font_);
    c->BeginPaint(Painter);
    try {
        PaintNonClient(c, Rect(0, 0, width_, height_));
        // Set after the frame is drawn, so Paint and an OnPaint handler cannot draw over it.
        c->SetClipRect(GetClientRect());
        Paint();
        c->ClearClip();
    } catch (...) {
        // The canvas must let go of the painter even when a handler throws; the exception then
        // goes on to the caller.
        c->EndPaint();
        throw;
    }
    c->EndPaint();
}

void TSxCustomGroup::Paint()
{
    TCanvas* c = Canvas();
    const TRect client = GetClientRect();
    if (color_ != clNone) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(color_);
        // The brush is set even when default drawing is off, so an OnPaint handler that draws
        // everything itself starts with the control's colour.
        if (defaultDrawing_) c->FillRect(client);
    }
    // The group style has its caption in the frame line already, drawn by PaintNonClient.
    if (defaultDrawing_ && frameStyle_ != ptfsGroup) {
        c->GetBrush()->SetStyle(bsClear);
        c->GetFont()->SetColor(enabled_ ? font_->GetColor() : clGrayText);
        drawCaption(c, client, frameSpace_, alignment_, text_);
    }
    if (OnPaint) OnPaint(this, c);
}

// ---- frame ----------------------------------------------------------------------------------

TSxCustomFrame::TSxCustomFrame(TComponent* AOwner) : TGraphicControl(AOwner)
{
    color_ = clBtnFace;
    ControlStyle |= csClickEvents | csOpaque | csDoubleClicks;
    SetBounds(0, 0, 64, 48);
}

void TSxCustomFrame::SetAlignment(TAlignment Value)
{
    if (Value == alignment_) return;
    alignment_ = Value;
    Invalidate();
}

void TSxCustomFrame::SetDefaultDrawing(bool Value)
{
    if (Value == defaultDrawing_) return;
    defaultDrawing_ = Value;
    Invalidate();
}

void TSxCustomFrame::SetFrameSpace(int Value)
{
    if (Value == frameSpace_) return;
    frameSpace_ = Value;
    Invalidate();
}

void TSxCustomFrame::SetFrameStyle(TSxFrameStyle Value)
{
    if (Value == frameStyle_) return;
    frameStyle_ = Value;
    // No realignment as in the group: a graphic control has no children to move.
    Invalidate();
}

void TSxCustomFrame::InvalidateInterior()
{
    // Without a window of its own the control is repainted through its parent, and without a
    // parent there is nothing to repaint.
    if (!parent_) return;
    // BoundsRect is in the parent's coordinates, as InvalidateRect needs. The frame lines are left
    // out, except for the group style, whose rectangle comes back whole and so includes the
    // caption in the line.
    parent_->InvalidateRect(AdjustRectForFrame(frameStyle_, BoundsRect()));
}

void TSxCustomFrame::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case CM_TEXTCHANGED:
        case CM_COLORCHANGED:
        case CM_FONTCHANGED:
            TGraphicControl::WndProc(M);
            InvalidateInterior();
            return;
        default: TGraphicControl::WndProc(M);
    }
}

void TSxCustomFrame::Paint()
{
    TCanvas* c = Canvas();
    const TRect client = GetClientRect();
    if (color_ != clNone) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(color_);
        // While designing, the background is filled even with default drawing off, so the control
        // can be seen on the form.
        if (defaultDrawing_ || IsDesigning()) c->FillRect(client);
    }
    c->GetBrush()->SetStyle(bsClear);
    const TRect r = Rect(client.Left, client.Top, client.Right - 1, client.Bottom - 1);
    if (frameStyle_ == ptfsGroup) {
        DrawGroupFrame(c, r, text_, color_, enabled_);
        return;
    }
    DrawFrame(frameStyle_, c, r);
    if (defaultDrawing_) {
        c->GetBrush()->SetStyle(bsClear);
        c->GetFont()->SetColor(enabled_ ? font_->GetColor() : clGrayText);
        // Laid out in the full client rectangle, frame included; a FrameSpace of 2 keeps the text
        // off the sides of a two-pixel frame.
        drawCaption(c, client, frameSpace_, alignment_, text_);
    }
    if (OnPaint) OnPaint(this, c);
}
