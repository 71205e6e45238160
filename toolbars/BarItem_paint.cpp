// Painting of viewers: buttons and menu entries in the classic look and under a skin,
// separators, the chevron, and the popup's background and frame.
#include "toolbars/BarItem_images.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarSkinShared.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/Barcommon.h"

#include <algorithm>

namespace {

// Used to place the submenu arrow in a menu entry: integer division gives 13 / 2 + 4 = 10, so the
// arrow is centred 10 pixels in from the right edge.
const int MenuCheckSize = 13;

// The product is taken in 64 bits so that it cannot overflow before the division, and adding half
// the divisor rounds non-negative values to the nearest whole number. A zero divisor gives 0
// instead of a crash.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : int((int64_t(a) * b + (c / 2)) / c); }

// The skin a view paints with: its own or the default, unless that is "disabled".
TBarBaseSkin* paintSkin(TBarView* v)
{
    // The view's own skin wins over the default one. A null result is the signal, in the painters
    // that call this, to use the classic look.
    TBarBaseSkin* s = v->Skin ? v->Skin : DefaultSkin();
    return (s && s->GetSkinType() != tbsDisabled) ? s : nullptr;
}

// FrameRect paints with the brush, not the pen, which is why the colour goes into the brush.
void frame(TCanvas* c, const TRect& r, TColor color)
{
    c->GetBrush()->SetColor(color);
    c->FrameRect(r);
}

// The solid style has to be set because DrawItem hands the canvas over with a clear brush. The
// brush stays solid afterwards, so text drawn later needs it cleared again, as DrawItemCaption
// does.
void fill(TCanvas* c, const TRect& r, TColor color)
{
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
}

// A one-pixel 3-D edge: raised (light top-left) or sunken.
void edge(TCanvas* c, const TRect& r, bool raised)
{
    // LineTo leaves out its end point. The first colour therefore stops one pixel short of the
    // top-right corner, which the second colour paints, and the last line runs to Left - 1 so that
    // the bottom-left pixel is covered.
    TColor tl = raised ? clBtnHighlight : clBtnShadow;
    TColor br = raised ? clBtnShadow : clBtnHighlight;
    c->GetPen()->SetColor(tl);
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right - 1, r.Top);
    c->GetPen()->SetColor(br);
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(r.Left - 1, r.Bottom - 1);
}

// Pen and brush get the same colour, so the outline belongs to the shape and the triangle reaches
// its corner points.
void triangle(TCanvas* c, std::vector<TPoint> pts, TColor color)
{
    c->GetPen()->SetColor(color);
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(color);
    c->Polygon(pts);
}

// The row height of a menu entry and the width of its image column.
int imageColumn(const TBarItemViewer* v, int rowHeight)
{
    // The width follows the row height in proportion to the image plus 3 pixels of padding. With
    // 16 x 16 images and a row of 22 this is 19 * 22 / 19 + 2 = 24, the same as the 22 + 2 used
    // when there is no image list.
    TCustomImageList* il = v->GetImageList();
    if (il) return mulDiv(il->GetWidth() + 3, rowHeight, il->GetHeight() + 3) + 2;
    return rowHeight + 2;
}

// The tick is a closed outline whose lowest bend lies 2 pixels left of and 1 below the given
// centre. Outside the Office look a second, highlight-coloured line follows its left and lower
// side.
void drawCheck(TCanvas* c, int cx, int cy, bool office)
{
    int x = cx - 2, y = cy + 1;
    std::vector<TPoint> a{{x - 2, y - 2}, {x, y},         {x + 4, y - 4}, {x + 4, y - 3},
                          {x, y + 1},     {x - 2, y - 1}, {x - 2, y - 2}};
    c->GetPen()->SetColor(clBtnText);
    c->Polyline(a);
    if (!office) {
        std::vector<TPoint> b{{x - 3, y - 2}, {x - 3, y - 1}, {x, y + 2}, {x + 5, y - 3}, {x + 5, y - 5}};
        c->GetPen()->SetColor(clBtnHighlight);
        c->Polyline(b);
    }
}

}  // namespace

// ---- drawing viewers ----

void TBarView::DrawSubitems(TCanvas* Canvas)
{
    // Positions must be current first, since each viewer is drawn and clipped by its BoundsRect.
    ValidatePositions();
    // The loop walks a copy of the list, so a change to viewers_ during drawing cannot invalidate
    // the iteration. The selected viewer is held back unless in-order drawing was asked for.
    for (TBarItemViewer* v : std::vector<TBarItemViewer*>(viewers_))
        if ((State & vsDrawInOrder) || v != Selected) DrawItem(v, Canvas);
    // Drawn last, the selected viewer wins wherever its bounds overlap a neighbour's.
    if (!(State & vsDrawInOrder) && Selected) DrawItem(Selected, Canvas);
    // In-order drawing is a one-time request: the flag is cleared here and must be set again
    // before the next pass that needs it.
    State &= TBarViewState(~vsDrawInOrder);
}

// Prepares clip, font and text colour and works out the selected, pushed and shadow states, then
// leaves the drawing to the viewer's virtual Paint. Hidden viewers, empty rectangles and control
// items are skipped, but their NeedsErase flag is cleared all the same.
void TBarView::DrawItem(TBarItemViewer* Viewer, TCanvas* Canvas)
{
    ValidatePositions();
    Viewer->NeedsErase = false;
    if (!Viewer->Show || IsRectEmpty(Viewer->BoundsRect) || dynamic_cast<TBarControlItem*>(Viewer->Item))
        return;
    bool selected = Viewer == Selected;
    // An item looks pushed while its own popup is open, or while the view holds the mouse capture
    // with the pointer over the item. Dragging off the item therefore releases the look.
    bool pushed = selected && ((OpenViewer == Viewer) || (MouseOverSelected && Capture));
    Canvas->SetClipRect(Viewer->BoundsRect);
    TFont* font = GetFont();
    Canvas->GetFont()->Assign(font);
    bool menuStyle = !Viewer->IsToolbarStyle();
    Canvas->GetBrush()->SetStyle(bsClear);
    TColor text = (selected && menuStyle) ? clHighlightText : menuStyle ? clMenuText : clBtnText;
    bool shadow = false;
    // While customizing, disabled items keep the normal colour, so this block is skipped for them.
    if (!Viewer->Item->GetEnabled() && !Customizing) {
        text = clGrayText;
        // Toolbar-style items always get the embossed shadow. A selected menu entry gets it only
        // if grey text would equal the background colour, and an unselected one only if the menu
        // background equals the button face.
        shadow = !menuStyle ||
                 (selected ? ColorToRGB(clGrayText) == ColorToRGB(Window ? Window->GetColor() : clMenu)
                           : (ColorToRGB(Window ? Window->GetColor() : clMenu) == ColorToRGB(clBtnFace)));
    }
    // Paint and its helpers read the text colour back from the canvas font, so it must be set
    // before the call.
    Canvas->GetFont()->SetColor(text);
    Viewer->Paint(Canvas, Viewer->BoundsRect, selected, pushed, shadow);
    Canvas->ClearClip();
}

// Draws one caption or shortcut text, rotated if the item is. Disabled text is drawn once in the
// shadow colour, with a highlight copy beneath it when Relief is set or no skin is active.
void TBarItemViewer::DrawItemCaption(TCanvas* Canvas, TRect R, const std::string& Caption, bool Disabled,
                                     uint32_t Format, bool Relief)
{
    // Accelerator underlines are hidden only if the view uses hidden accelerators, has not been
    // told to show them, and the system does not show keyboard cues permanently.
    if ((View->Style & vsUseHiddenAccels) && !(View->State & vsShowAccels) && !AreKeyboardCuesEnabled())
        Format |= DT_HIDEPREFIX;
    Canvas->GetBrush()->SetStyle(bsClear);
    auto draw = [&](const TRect& r) {
        TRect rr = r;
        if (IsRotated())
            DrawRotatedText(Canvas, Caption, rr, Format);
        else
            Canvas->DrawText(Caption, rr, Format);
    };
    if (Disabled) {
        TColor keep = Canvas->GetFont()->GetColor();
        // The highlight copy goes one pixel right and down and must come first, so that the
        // shadow-coloured text lies on top of it.
        if (Relief || !paintSkin(View)) {
            Canvas->GetFont()->SetColor(clBtnHighlight);
            draw(Rect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1));
        }
        Canvas->GetFont()->SetColor(clBtnShadow);
        draw(R);
        // The caller's colour is put back because Paint later takes the arrow colours from this
        // font.
        Canvas->GetFont()->SetColor(keep);
        return;
    }
    draw(R);
}

// Works from back to front: selection or button box, caption and shortcut, check box, arrow, and
// finally the image. The order matters because the boxes are filled and would cover anything drawn
// before them.
void TBarItemViewer::Paint(TCanvas* Canvas, const TRect& Rc, bool IsSelected, bool IsPushed,
                           bool UseDisabledShadow)
{
    TBarBaseSkin* skin = paintSkin(View);
    TBarSkins type = skin ? skin->GetSkinType() : tbsDisabled;
    bool office = type == tbsOfficeXP;
    bool enabled = Item->GetEnabled() || View->Customizing;
    bool checked = Item->GetChecked();
    bool tb = IsToolbarStyle();
    bool combo = Item->ItemStyle() & tbisCombo;
    bool submenu = Item->ItemStyle() & tbisSubmenu;
    bool mouseOver = View->MouseOverSelected && IsSelected;
    TRect R = Rc;
    TRect DR{};
    bool hasDrop = tb && submenu && (combo || (Item->EffectiveOptions() & tboDropdownArrow));
    if (hasDrop) {
        if (combo) {
            R.Right -= 2;
            // The combo arrow takes its own strip out of R. For an item from 0 to 60, R.Right
            // becomes 58, the arrow gets 49 to 58, and the content keeps 0 to 49.
            DR = Rect(R.Right - 9, R.Top, R.Right, R.Bottom);
            R.Right = DR.Left;
        } else if (View->Orientation == tbvoVertical) {
            DR = Rect(R.Left, R.Bottom - 11, R.Right, R.Bottom - 3);
        } else {
            DR = Rect(R.Right - 11, R.Top, R.Right - 3, R.Bottom);
        }
    }
    TColor textColor = Canvas->GetFont()->GetColor();
    TCustomImageList* images = GetImageList();
    // An index at or past the end of the list counts as no image, so a toolbar caption gets the
    // full space and a checked menu entry shows a tick instead.
    bool imageShown = images && ImageShown() && Item->GetImageIndex() < images->Count();
    int shift = 0;

    if (tb) {
        bool frameIt = checked || View->Customizing || (IsSelected && enabled);
        if (frameIt) {
            if (!skin) {
                TRect box = combo ? Rc : Rc;
                bool sunken = IsPushed || checked;
                edge(Canvas, box, !sunken);
                // A button that is checked but not hot is filled with the highlight colour inside
                // its sunken edge, which sets it apart from one that is merely pressed.
                if (checked && !(IsSelected && enabled)) {
                    fill(Canvas, Rect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1),
                         clBtnHighlight);
                }
                // Image and caption move one pixel right and down with the sunken edge. A pressed
                // combo moves only while the mouse is captured, so an open list alone does not
                // shift it.
                if (checked || (IsPushed && (!combo || View->Capture))) shift = 1;
            } else if (office) {
                TColor f = IsPushed  ? skin->RGBColor(cSelPushed)
                           : checked ? skin->RGBColor(cCheckedOver)
                                     : skin->RGBColor(cSelBar);
                TColor b = skin->RGBColor(cSelBarBorder);
                // A button whose popup is open takes the image strip and border colours, the same
                // ones PaintPopupFrame uses, so button and popup look like one shape.
                if (IsPushed && submenu && View->OpenViewer == this) {
                    f = skin->RGBColor(cImageList);
                    b = skin->RGBColor(cBorder);
                }
                // This comes last on purpose: a checked button that is not hot, or is disabled,
                // gets the plain checked colour whatever was chosen above.
                if (!(IsSelected && enabled) && checked) f = skin->RGBColor(cChecked);
                fill(Canvas, Rc, f);
                frame(Canvas, Rc, b);
            } else {
                // Menu bar items are filled without a frame; other enabled buttons get both.
                if (View->IsMenuBar()) {
                    fill(Canvas, Rc, skin->RGBColor(cSelItem));
                } else if (enabled) {
                    fill(Canvas, Rc,
                         checked && !IsPushed ? skin->RGBColor(cChecked) : skin->RGBColor(cSelBar));
                    frame(Canvas, Rc, skin->RGBColor(cSelBarBorder));
                }
            }
        }
    } else if (IsSelected) {
        int rowH = Rc.Height();
        TRect hr = Rc;
        // In the classic look the highlight starts after the image column if an image or check
        // mark is there, leaving that column for its own edge. Otherwise it covers the whole row.
        if (!skin && (imageShown || checked)) hr.Left += imageColumn(this, rowH);
        if (skin) {
            if (enabled) {
                if (skin->GetOptions() & tboGradSelItem)
                    FillGradient(Canvas, hr, skin->RGBColor(cGradStart), skin->RGBColor(cGradEnd),
                                 skin->GetGradient());
                else
                    fill(Canvas, hr, skin->RGBColor(cSelItem));
                frame(Canvas, hr, skin->RGBColor(cSelItemBorder));
            } else if (!mouseOver && office) {
                // A disabled entry selected without the mouse over it still needs a visible
                // position, so it gets a frame on the popup colour. Under the mouse it shows
                // nothing.
                fill(Canvas, hr, skin->RGBColor(cPopup));
                frame(Canvas, hr, skin->RGBColor(cSelBarBorder));
            }
        } else {
            fill(Canvas, hr, AreFlatMenusEnabled() ? clHighlight : clHighlight);
        }
    }

    // Text colour under a skin.
    if (skin && enabled) {
        // Under an Office skin a selected entry uses the highlight text colour, except when it is
        // pushed while a popup is open; then it uses the normal one. Disabled items never come
        // here and keep the grey from DrawItem.
        if (office)
            textColor = (IsSelected && !tb && !(IsPushed && View->OpenViewer))
                            ? skin->RGBColor(cHighlightText)
                            : skin->RGBColor(cText);
        else if (IsSelected && !tb)
            textColor = skin->RGBColor(cHighlightText);
        else
            textColor = skin->RGBColor(cText);
        Canvas->GetFont()->SetColor(textColor);
    }
    if (Item->EffectiveOptions() & tboDefault)
        Canvas->GetFont()->SetStyle(TFontStyles(Canvas->GetFont()->GetStyle() | fsBold));

    // Image box and caption.
    int rowH = Rc.Height();
    TRect imageBox{};
    if (tb) {
        // The shift is applied to the content rectangle, so the image box and caption derived from
        // it move together.
        TRect content = Rect(R.Left + shift, R.Top + shift, R.Right + shift, R.Bottom + shift);
        bool captionShown = CaptionShown();
        if (imageShown) {
            int iw = images->GetWidth(), ih = images->GetHeight();
            bool above =
                View->Orientation == tbvoVertical || (Item->EffectiveOptions() & tboImageAboveCaption);
            // Without a caption the image is centred in the whole content area. Beside a caption,
            // a 16-pixel image at left 0 gets a box of 0 to 23, is drawn from 3 to 18, and the
            // caption area starts at 20.
            if (!captionShown)
                imageBox = content;
            else if (above)
                imageBox = Rect(content.Left, content.Top, content.Right, content.Top + ih + 6);
            else
                imageBox = Rect(content.Left, content.Top, content.Left + iw + 7, content.Bottom);
            if (captionShown) {
                if (above)
                    content.Top = imageBox.Bottom - 3;
                else
                    content.Left = imageBox.Right - 3;
            }
        }
        if (captionShown)
            DrawItemCaption(Canvas, content, GetCaptionText(), !enabled,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                            !skin || (type != tbsOfficeXP && !View->IsMenuBar()));
    } else {
        int col = imageColumn(this, rowH);
        imageBox = Rect(Rc.Left, Rc.Top, Rc.Left + col, Rc.Bottom);
        // With a 24-pixel column the caption starts at 27, or at 29 under a skin. One row height
        // is kept free on the right for the submenu arrow.
        TRect cr = Rect(Rc.Left + col + 3 + (skin ? 2 : 0), Rc.Top, Rc.Right - rowH, Rc.Bottom);
        DrawItemCaption(Canvas, cr, GetCaptionText(), !enabled, DT_VCENTER | DT_SINGLELINE,
                        UseDisabledShadow);
        std::string sc = Item->GetShortCutText();
        if (!sc.empty()) {
            // The shortcut shares the caption's rectangle and is right-aligned in it. Prefix
            // handling is off so that an ampersand in a shortcut shows as itself.
            TRect sr = Rect(cr.Left, Rc.Top, Rc.Right - rowH, Rc.Bottom);
            DrawItemCaption(Canvas, sr, sc, !enabled, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                            UseDisabledShadow);
        }
        if (submenu) {
            int cx = Rc.Right - MenuCheckSize / 2 - 4, cy = (Rc.Top + Rc.Bottom) / 2;
            TColor ac = UseDisabledShadow ? clBtnShadow : Canvas->GetFont()->GetColor();
            if (UseDisabledShadow)
                triangle(Canvas, {{cx - 1, cy - 3}, {cx + 2, cy}, {cx - 1, cy + 3}}, clBtnHighlight);
            triangle(Canvas, {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}}, ac);
        }
        // Checked entries: the box behind the image, or the check mark.
        if (checked) {
            // The box is inset by one pixel and drawn now because the image is painted over it
            // later. The tick is drawn only when there is no image to show.
            TRect box = Rect(imageBox.Left + 1, imageBox.Top + 1, imageBox.Right - 1, imageBox.Bottom - 1);
            if (skin) {
                fill(Canvas, box, IsSelected ? skin->RGBColor(cSelPushed) : skin->RGBColor(cSelItem));
                frame(Canvas, box,
                      IsSelected ? skin->RGBColor(cSelPushedBorder) : skin->RGBColor(cSelItemBorder));
            } else {
                edge(Canvas, box, false);
            }
            if (!imageShown)
                drawCheck(Canvas, (imageBox.Left + imageBox.Right) / 2, (imageBox.Top + imageBox.Bottom) / 2,
                          office);
        } else if (!skin && imageShown && IsSelected && enabled) {
            // A hot, unchecked classic entry gets a raised edge around its image, in the column
            // that the highlight left free.
            edge(Canvas, Rect(imageBox.Left + 1, imageBox.Top + 1, imageBox.Right - 1, imageBox.Bottom - 1),
                 true);
        }
    }

    // The drop-down arrow of a toolbar button.
    if (hasDrop) {
        TRect d = DR;
        if (!skin && IsPushed && !combo) OffsetRect(d, 1, 1);
        int cx = (d.Left + d.Right) / 2, cy = (d.Top + d.Bottom) / 2;
        // In a vertical view the arrow points left, otherwise down; a combo's always points down.
        std::vector<TPoint> pts = (View->Orientation == tbvoVertical && !combo)
                                      ? std::vector<TPoint>{{cx - 1, cy + 2}, {cx - 1, cy - 2}, {cx - 3, cy}}
                                      : std::vector<TPoint>{{cx - 2, cy - 1}, {cx + 2, cy - 1}, {cx, cy + 1}};
        if (UseDisabledShadow) {
            std::vector<TPoint> s = pts;
            // The highlight copy lies one pixel right and down and is drawn first, giving the
            // arrow the same embossed look as disabled text.
            for (TPoint& p : s) p = TPoint{p.X + 1, p.Y + 1};
            triangle(Canvas, s, clBtnHighlight);
            triangle(Canvas, pts, clBtnShadow);
        } else {
            triangle(Canvas, pts, Canvas->GetFont()->GetColor());
        }
    }

    // The image.
    if (imageShown) {
        int iw = images->GetWidth(), ih = images->GetHeight();
        // The image is centred in its box, so all layout differences are already settled by
        // imageBox.
        int x = (imageBox.Left + imageBox.Right - iw) / 2;
        int y = (imageBox.Top + imageBox.Bottom - ih) / 2;
        // Only menu entries are nudged here, to match the sunken check box. Toolbar images have
        // already moved through the content shift.
        if (!skin && !tb && checked) {
            x += 1;
            y += 1;
        }
        // A hot Office image looks lifted: its shadow goes one pixel right and down and the image
        // one pixel left and up, so they end up two pixels apart on each axis.
        if (skin && enabled && office && IsSelected && !IsPushed && !checked) {
            if (!(skin->GetOptions() & tboNoHoverIconShadow))
                DrawIconShadow(Canvas, Bounds(x + 1, y + 1, iw, ih), images, Item->GetImageIndex(), false);
            x -= 1;
            y -= 1;
        }
        // The cases are tried in order: without a skin a state-aware list draws its own states;
        // under a skin idle enabled images may be blended; then a separate list for the current
        // state is used if there is one; the plain draw is the fallback.
        auto* stateList = dynamic_cast<TBarCustomImageList*>(images);
        if (stateList && !skin)
            stateList->DrawState(Canvas, x, y, Item->GetImageIndex(), enabled, IsSelected, checked);
        else if (skin && enabled && (skin->GetOptions() & tboBlendedImages) && !IsSelected && !checked)
            BlendIcon(Canvas, Bounds(x, y, iw, ih), images, Item->GetImageIndex(), tb ? 200 : 210);
        else if (stateList && stateList->ListFor(enabled, IsSelected, checked) != stateList)
            stateList->ListFor(enabled, IsSelected, checked)->Draw(Canvas, x, y, Item->GetImageIndex(), true);
        else
            images->Draw(Canvas, x, y, Item->GetImageIndex(), enabled);
    }
}

void TBarSeparatorItemViewer::Paint(TCanvas* Canvas, const TRect& Rc, bool, bool, bool)
{
    auto* sep = dynamic_cast<TBarSeparatorItem*>(Item);
    // A blank separator keeps its space but draws nothing.
    if (sep && sep->GetBlank()) return;
    TBarBaseSkin* skin = paintSkin(View);
    TBarSkins type = skin ? skin->GetSkinType() : tbsDisabled;
    bool tb = IsToolbarStyle();
    bool verticalView = View->Orientation == tbvoVertical;
    // A normal separator stands upright in a toolbar that is not vertical and lies flat in a
    // vertical one or in a menu. A LineSeparator turns each of these the other way.
    bool vertical = (tb && !verticalView && !LineSeparator) || (LineSeparator && (verticalView || !tb));
    TRect R = Rc;
    if (vertical) {
        // Centres the two-pixel classic line: in a width of 6 it uses columns 2 and 3.
        R.Left = Rc.Left + Rc.Width() / 2 - 1;
        if (LineSeparator) {
            R.Top += 4;
            R.Bottom -= 4;
        }
        if (!skin) {
            Canvas->GetPen()->SetColor(clBtnShadow);
            Canvas->MoveTo(R.Left, R.Top);
            Canvas->LineTo(R.Left, R.Bottom);
            Canvas->GetPen()->SetColor(clBtnHighlight);
            Canvas->MoveTo(R.Left + 1, R.Top);
            Canvas->LineTo(R.Left + 1, R.Bottom);
        } else {
            fill(Canvas, Rect(Rc.Left + 2, R.Top, Rc.Left + 3, R.Bottom), skin->RGBColor(cSeparator));
        }
        return;
    }
    R.Top = Rc.Top + Rc.Height() / 2 - 1;
    if (!tb) {
        // The insets on R affect only the classic line, since the skinned branches below measure
        // from Rc.
        R.Left += 12;
        R.Right -= 12;
    } else if (LineSeparator) {
        int inset = View->Orientation == tbvoFloating ? 1 : 4;
        R.Left += inset;
        R.Right -= inset;
    }
    if (!skin) {
        Canvas->GetPen()->SetColor(clBtnShadow);
        Canvas->MoveTo(R.Left, R.Top);
        Canvas->LineTo(R.Right, R.Top);
        Canvas->GetPen()->SetColor(clBtnHighlight);
        Canvas->MoveTo(R.Left, R.Top + 1);
        Canvas->LineTo(R.Right, R.Top + 1);
    } else if (type == tbsOfficeXP && !View->IsToolbar) {
        // In an Office popup the line starts beyond the image strip, whose width comes from the
        // first visible item. A margin of 24 gives m = 22 and a start at 26; with no visible item
        // the line starts at 4.
        int m = 0;
        for (int i = 0; i < View->ViewerCount(); ++i)
            if (View->Viewers(i)->Item->GetVisible()) {
                m = GetImgListMargin(View->Viewers(i)) - 2;
                break;
            }
        fill(Canvas, Rect(Rc.Left + m + 4, Rc.Top + Rc.Height() / 2, Rc.Right, Rc.Top + Rc.Height() / 2 + 1),
             skin->RGBColor(cSeparator));
    } else if (type == tbsOfficeXP) {
        fill(Canvas, Rect(Rc.Left, Rc.Top + 1, Rc.Right, Rc.Top + 2), skin->RGBColor(cSeparator));
    } else {
        fill(Canvas, Rect(Rc.Left + 3, Rc.Top + 1, Rc.Right - 3, Rc.Top + 2), skin->RGBColor(cSeparator));
    }
}

// Draws the button state first and the glyph over it. A disabled chevron gets no box, and one that
// lets clicks through gets no hover box, though it can still look pushed.
void TBarChevronItemViewer::Paint(TCanvas* Canvas, const TRect& Rc, bool IsSelected, bool IsPushed, bool)
{
    TBarBaseSkin* skin = paintSkin(View);
    bool enabled = Item->GetEnabled();
    if (enabled) {
        if (IsPushed) {
            if (skin) {
                fill(Canvas, Rc, skin->RGBColor(cFace));
                frame(Canvas, Rc, skin->RGBColor(cBorder));
            } else {
                edge(Canvas, Rc, false);
            }
        } else if (IsSelected && !(Item->ItemStyle() & tbisClicksTransparent)) {
            if (skin) {
                fill(Canvas, Rc, skin->RGBColor(cSelBar));
                frame(Canvas, Rc, skin->RGBColor(cSelBarBorder));
            } else {
                edge(Canvas, Rc, true);
            }
        }
    }
    // 8 × 8 glyphs, a row a byte, bit 7 leftmost.
    static const uint8_t horz[8] = {0xCC, 0x66, 0x33, 0x66, 0xCC, 0, 0, 0};
    static const uint8_t vert[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
    bool vertical = View->Orientation == tbvoVertical;
    // In a vertical view the 8-pixel glyph is placed from the right edge, covering Right - 9 to
    // Right - 2; otherwise it starts 2 pixels in from the left.
    int x0 = vertical ? Rc.Right - 9 : Rc.Left + 2;
    int y0 = vertical ? Rc.Top + 2 : Rc.Top + 4;
    if (IsPushed && !skin) {
        ++x0;
        ++y0;
    }
    // The offsets let the same glyph be drawn twice for the embossed disabled look, with the
    // highlight one pixel lower and painted first.
    auto glyph = [&](int dx, int dy, TColor color) {
        const uint8_t* g = vertical ? vert : horz;
        for (int row = 0; row < 8; ++row)
            for (int bit = 0; bit < 8; ++bit)
                if (g[row] & (0x80 >> bit)) Canvas->SetPixel(x0 + bit + dx, y0 + row + dy, color);
    };
    if (enabled) {
        glyph(0, 0, clBtnText);
    } else {
        glyph(0, 1, clBtnHighlight);
        glyph(0, 0, clBtnShadow);
    }
}

// ---- the popup's background and frame ----

void PaintPopupBackground(TBarView* v, TCanvas* Canvas, const TRect& R)
{
    // Only popups under an Office XP or Windows XP skin get a special background. For other skins,
    // for no skin and for a chevron's popup this returns at once and leaves the canvas as it was.
    TBarBaseSkin* skin = paintSkin(v);
    if (!skin || v->ChevronParentView) return;
    TBarSkins type = skin->GetSkinType();
    if (type != tbsOfficeXP && type != tbsWindowsXP) return;
    if (skin->GetPopupStyle() != tbpsDefault)
        FillGradient(Canvas, R, skin->RGBColor(cPopupGradStart), skin->RGBColor(cPopupGradEnd),
                     skin->GetPopupStyle() == tbpsGradVert ? tbgTopBottom : tbgLeftRight);
    // The strip behind the images takes its width from the first viewer and is painted after the
    // popup gradient, so it lies on top. With no viewers its width is 0.
    int margin = v->ViewerCount() > 0 ? GetImgListMargin(v->Viewers(0)) : 0;
    TRect strip = Rect(R.Left, R.Top, R.Left + margin, R.Bottom);
    if (skin->GetImgBackStyle() != tbimsDefault)
        FillGradient(Canvas, strip, skin->RGBColor(cImgGradStart), skin->RGBColor(cImgGradEnd),
                     skin->GetImgBackStyle() == tbimsGradVert ? tbgTopBottom : tbgLeftRight);
    else if (type == tbsOfficeXP)
        fill(Canvas, strip, skin->RGBColor(cImageList));
}

// Coordinates are relative to the window's top-left corner, not to its client area or the screen.
void PaintPopupFrame(TBarPopupWindow* w, TCanvas* Canvas)
{
    TRect R = Rect(0, 0, w->GetWidth(), w->GetHeight());
    TBarBaseSkin* skin = w->Skin();
    // Unlike paintSkin, this also treats the native XP skin as no skin, so such popups get the
    // classic or flat system frame.
    if (skin && (skin->GetSkinType() == tbsDisabled || skin->GetSkinType() == tbsNativeXP)) skin = nullptr;
    // This covers the entire window rectangle, so anything already drawn on this canvas is lost
    // and the entries have to be painted afterwards.
    fill(Canvas, R, w->GetColor());
    if (!skin) {
        if (AreFlatMenusEnabled()) {
            frame(Canvas, R, clBtnShadow);
        } else {
            // Two nested raised edges make a frame two pixels thick.
            edge(Canvas, R, true);
            edge(Canvas, Rect(1, 1, R.Right - 1, R.Bottom - 1), true);
        }
        return;
    }
    if (skin->GetSkinType() == tbsOfficeXP) {
        frame(Canvas, R, skin->RGBColor(cBorder));
        // Joined to its toolbar button: no line where the two touch.
        TBarView* pv = w->View() ? w->View()->ParentView : nullptr;
        TRect b{};
        // Both pv and its OpenViewer are used without a check of their own, so ParentButtonRect
        // must return true only when both exist. An item with this tag value keeps its full border
        // line.
        if (w->ParentButtonRect(b) && pv->OpenViewer->Item->GetTag() != 1234567890) {
            // The gap is the overlap of button and popup in window coordinates, less one pixel at
            // each end so the border corners stay. For a button from 100 to 150 and a window at
            // 100 that is 200 wide, it runs from 1 to 49.
            int from = std::max(b.Left, w->GetLeft()) - w->GetLeft() + 1;
            int to = std::min(b.Right, w->GetLeft() + w->GetWidth()) - w->GetLeft() - 1;
            TBarPopupPosition pos = LastPopupPosition();
            // If the two barely overlap or do not overlap at all, the range is empty and the
            // border stays whole.
            if (to > from) {
                // A popup above its button touches it with the bottom row; for every other
                // position the top row is opened.
                int y = pos == tbpTop ? R.Bottom - 1 : 0;
                fill(Canvas, Rect(from, y, to, y + 1), skin->RGBColor(cImageList));
            }
        }
    } else {
        frame(Canvas, R, skin->RGBColor(cBorder));
    }
}
