// The layout of a view: measuring items, which viewers show, lines and wrapping, the chevron,
// right alignment, vertical mirroring and tall popups with scroll arrows.
#include "toolbars/BarItem_view.h"
#include "toolbars/Barcommon.h"

#include <algorithm>
#include <memory>

namespace {
// Height of the scroll arrows of a popup taller than its monitor.
const int ScrollArrowHeight = 19;
// Thickness of a separator that ends a wrapped line.
const int LineSeparatorSize = 6;
// The size an empty view reports.
const TPoint EmptyBaseSize{23, 22};

// Rounds to nearest for positive operands: the product is formed in 64 bits and half the divisor
// is added first, so 27 * 22 / 19 gives 603 / 19 = 31. A zero divisor yields 0 instead of a
// division fault.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : int((int64_t(a) * b + (c / 2)) / c); }
}  // namespace

// Adds up padding, caption, image and arrow space into W and H. A plain horizontal toolbar button
// with a 40 pixel caption, a 13 pixel font and a 16x16 image gets W = 6 + 46 + 17 = 69 and H =
// max(6 + 13, 16 + 6) = 22. Reads View->Orientation, so CalculatePositions must set that before
// measuring.
void TBarItemViewer::CalcSize(TBarTextMeasurer& M, TFont* Font, int& W, int& H)
{
    bool office = SkinTypeOf(View->Skin) == tbsOfficeXP;
    bool tb = IsToolbarStyle();
    if (tb) {
        W = 6;
        H = (office && View->IsMenuBar()) ? 4 : 6;
    } else {
        W = H = 0;
    }
    bool rotated = IsRotated();
    // Menu entries reserve room for a caption whatever CaptionShown says; toolbar items only when
    // it is shown. Rotated text swaps the roles of font height and text width.
    if (!tb || CaptionShown()) {
        int textW = M.TextWidth(Font, StripAccelChars(GetCaptionText()));
        int fontH = M.FontHeight(Font);
        if (rotated) {
            W += fontH;
            H += textW + (tb ? 6 : 0);
        } else {
            H += fontH;
            W += textW + (tb ? 6 : 0);
            if (office) H += 3;
        }
    }
    TCustomImageList* images = GetImageList();
    // Images enlarge toolbar items only here; in a menu they affect the left column worked out
    // further down. Stacked above the caption or rotated they add height, otherwise they sit
    // beside it and add width.
    if (tb && images && ImageShown()) {
        if (rotated || (Item->EffectiveOptions() & tboImageAboveCaption)) {
            H += images->GetHeight();
            W = std::max(W, images->GetWidth() + 7);
        } else {
            W += images->GetWidth() + 1;
            H = std::max(H, images->GetHeight() + 6);
        }
    }
    if (tb && (Item->ItemStyle() & tbisSubmenu)) {
        // A combo part takes 11 pixels of width in either orientation, while a plain dropdown
        // arrow takes 8 along the direction in which the toolbar runs.
        if (Item->ItemStyle() & tbisCombo)
            W += 11;
        else if (Item->EffectiveOptions() & tboDropdownArrow) {
            if (View->Orientation == tbvoVertical)
                H += 8;
            else
                W += 8;
        }
    }
    if (!tb) {
        H += M.ExternalLeading(Font) + 4;
        if (office) H += 2;
        int column;
        if (images) {
            H = std::max(H, images->GetHeight() + 3);
            // The image column keeps the proportions of the padded image at the final row height,
            // so H must be settled first. With a 13 pixel font, no leading, a non-Office skin and
            // 16x16 images, H is max(17, 19) = 19 and the column is 19 wide; without images the
            // column is a square of side H.
            column = mulDiv(images->GetWidth() + 3, H, images->GetHeight() + 3);
        } else {
            column = H;
        }
        W += column + 6;
        std::string sc = Item->GetShortCutText();
        if (!sc.empty()) W += M.TextWidth(Font, sc) + H - 6;
        W += H;  // the submenu arrow column
    }
}

// In menus the width stays 0, because finishLine later stretches the entry to the width of its
// line. The disabled skin uses two thirds of the font height rounded up: a 13 pixel font gives 28
// / 3 = 9.
void TBarSeparatorItemViewer::CalcSize(TBarTextMeasurer& M, TFont* Font, int& W, int& H)
{
    if (IsToolbarStyle()) {
        W = H = 6;
    } else if (SkinTypeOf(View->Skin) != tbsDisabled) {
        W = 0;
        H = 3;
    } else {
        W = 0;
        H = (2 * M.FontHeight(Font) + 2) / 3;
    }
}

namespace {
// Working result for one viewer, at the same index as in viewers_. Keeping it apart lets a trial
// run finish without touching the viewers; step 14 copies it over on a real run.
struct Pos {
    TRect R;
    bool Show = false;
    bool OffEdge = false;
    bool LineSep = false;
    bool Clipped = false;
};
}  // namespace

// With CanMoveControls false this is a trial: viewers are not replaced, controls stay put and the
// result is false. ScrollOffset and the arrow flags are written in both modes. ATotalSize is not
// reset here but grown from the value passed in, so the caller's value acts as a minimum until
// MaxHeight caps it.
bool TBarView::CalculatePositions(bool CanMoveControls, TBarViewOrientation AOrientation, int AWrapOffset,
                                  int AChevronOffset, int AChevronSize, TPoint& ABaseSize, TPoint& ATotalSize,
                                  int& AWrappedLines)
{
    AWrappedLines = 1;
    TBarViewOrientation savedOrientation = Orientation;
    struct Restore {
        TBarView* v;
        TBarViewOrientation o;
        ~Restore() { v->Orientation = o; }
    } restore{this, savedOrientation};
    // The measuring code reads the orientation from the view, not from a parameter, so the
    // requested one is put in place for the whole call. The Restore object puts the old one back
    // on every way out, exceptions included.
    Orientation = AOrientation;

    TBarTextMeasurer& M = Measurer ? *Measurer : *DefaultBarTextMeasurer();
    TFont* font = GetFont();
    TFont bold;
    bold.Assign(font);
    // Items with tboDefault are measured in bold, which can be wider than the regular font.
    bold.SetStyle(TFontStyles(font->GetStyle() | fsBold));

    const int n = int(viewers_.size());
    std::vector<Pos> pos(static_cast<size_t>(n));
    const bool vertical = AOrientation == tbvoVertical;
    TBarCustomItem* chevronItem = GetChevronItem();
    auto item = [&](int i) { return viewers_[size_t(i)]->Item; };
    auto isSep = [&](int i) { return (item(i)->ItemStyle() & tbisSeparator) != 0; };
    // Extent along the direction of flow: height in a vertical view, width otherwise. It is valid
    // only once step 3 has filled R.
    auto mainSize = [&](int i) { return vertical ? pos[size_t(i)].R.Height() : pos[size_t(i)].R.Width(); };
    auto controlOf = [&](int i) -> TControl* {
        auto* ci = dynamic_cast<TBarControlItem*>(item(i));
        return ci ? ci->GetControl() : nullptr;
    };
    auto isControlItem = [&](int i) { return dynamic_cast<TBarControlItem*>(item(i)) != nullptr; };

    // 2. Which viewers show.
    bool prevSep = true;
    for (int i = 0; i < n; ++i) {
        TBarCustomItem* it = item(i);
        // The chevron stays hidden through measuring and placing, so it takes no part in the
        // totals; step 13 shows it when needed.
        if (chevronItem && it == chevronItem) continue;
        // In a popup that belongs to a chevron, only what the parent pushed off its edge appears.
        // The parent is validated first so that its OffEdge flags are current, and the index is
        // shifted by its internal front viewers. Separators are let through here and thinned out
        // by the usual rule below.
        if (ChevronParentView) {
            if (isControlItem(i)) continue;
            ChevronParentView->ValidatePositions();
            int j = i + ChevronParentView->InternalViewersAtFront;
            TBarItemViewer* pv =
                j < ChevronParentView->ViewerCount() ? ChevronParentView->Viewers(j) : nullptr;
            if (!pv || (!pv->OffEdge && !isSep(i))) continue;
        }
        if (isControlItem(i)) {
            TControl* c = controlOf(i);
            // A hosted control counts only when it is a child of this view's window. At design
            // time an invisible one still takes up its place.
            if (c && Window && c->GetParent() == Window &&
                (c->GetVisible() || (c->ComponentState() & csDesigning))) {
                pos[size_t(i)].Show = true;
                prevSep = false;
            }
            continue;
        }
        // The group item itself takes a place only while customizing.
        if ((it->ItemStyle() & tbisEmbeddedGroup) && !Customizing) continue;
        if (!it->GetVisible()) continue;
        if (isSep(i) && prevSep) continue;
        pos[size_t(i)].Show = true;
        prevSep = isSep(i);
    }
    // Walks back from the end and hides separators until it meets a shown item of another kind. It
    // leaves total alone, so it may run before measuring as well as after the chevron step.
    auto hideTrailingSeparators = [&] {
        for (int i = n - 1; i >= 0; --i) {
            if (!pos[size_t(i)].Show) continue;
            if (!isSep(i)) break;
            pos[size_t(i)].Show = false;
        }
    };
    hideTrailingSeparators();

    // 3. Measure.
    ABaseSize = TPoint{0, 0};
    int total = 0;
    for (int i = 0; i < n; ++i) {
        if (!pos[size_t(i)].Show) continue;
        int W = 0, H = 0;
        if (isControlItem(i)) {
            TControl* c = controlOf(i);
            W = c->GetWidth();
            H = c->GetHeight();
        } else {
            TBarItemViewer* v = viewers_[size_t(i)];
            TFont* f = (v->Item->EffectiveOptions() & tboDefault) ? &bold : font;
            // A trial must not alter viewers_, so it measures a temporary viewer. A real run
            // replaces the stored one and then reads viewers_ again, since v still points to the
            // old viewer.
            if (v->Item->NeedToRecreateViewer(v)) {
                if (CanMoveControls) {
                    RecreateItemViewer(i);
                    viewers_[size_t(i)]->CalcSize(M, f, W, H);
                } else {
                    std::unique_ptr<TBarItemViewer> tmp(v->Item->CreateItemViewer(this));
                    tmp->CalcSize(M, f, W, H);
                }
            } else {
                v->CalcSize(M, f, W, H);
            }
        }
        pos[size_t(i)].R = Rect(0, 0, W, H);
        total += vertical ? H : W;
    }

    // The base size is what every shown item needs, before any goes into the chevron.
    const int fullTotal = total;

    // 4. The chevron.
    bool chevronNeeded = chevronItem && AChevronOffset > 0 && total > AChevronOffset;
    // Set only when something other than a hosted control is pushed out, because the chevron's
    // popup does not list control items and would otherwise have nothing to offer.
    bool enableChevron = false;
    // Hiding an item can leave two separators side by side or one at the front, so the rule of
    // step 2 is applied again. Each separator hidden here gives its size back to total.
    auto separatorRule = [&] {
        bool prev = true;
        for (int i = 0; i < n; ++i) {
            Pos& p = pos[size_t(i)];
            if (!p.Show) continue;
            if (isSep(i)) {
                if (prev) {
                    p.Show = false;
                    total -= mainSize(i);
                }
                prev = true;
            } else {
                prev = false;
            }
        }
    };
    if (chevronNeeded) {
        // The chevron needs room of its own: with 200 of items, an offset of 180 and a chevron of
        // 12, items go until total is at most 168. Step 13 uses the reduced offset too.
        AChevronOffset -= AChevronSize;
        while (total > AChevronOffset) {
            int remaining = 0, last = -1;
            for (int i = 0; i < n; ++i)
                if (pos[size_t(i)].Show) {
                    last = i;
                    if (!isSep(i)) ++remaining;
                }
            // The last remaining item that is not a separator is kept even if it does not fit.
            if (remaining < 2) break;
            // A separator left at the end goes first and is not marked OffEdge; the loop then
            // checks whether that was already enough.
            if (isSep(last)) {
                pos[size_t(last)].Show = false;
                total -= mainSize(last);
                continue;
            }
            int victim = -1;
            if (UsePriorityList) {
                // The viewer nearest the back of priority_ is given up first. If none listed there
                // is still showing, the loop ends with total still too large.
                for (auto it = priority_.rbegin(); it != priority_.rend(); ++it) {
                    int i = IndexOf(*it);
                    if (i >= 0 && pos[size_t(i)].Show && !isSep(i)) {
                        victim = i;
                        break;
                    }
                }
            } else {
                for (int i = n - 1; i >= 0; --i)
                    if (pos[size_t(i)].Show && !isSep(i)) {
                        victim = i;
                        break;
                    }
            }
            if (victim < 0) break;
            pos[size_t(victim)].Show = false;
            pos[size_t(victim)].OffEdge = true;
            total -= mainSize(victim);
            if (!isControlItem(victim)) enableChevron = true;
            separatorRule();
        }
        hideTrailingSeparators();
    }

    // 5. The cross size.
    int cross = 0;
    for (int i = 0; i < n; ++i)
        if (pos[size_t(i)].Show)
            cross = std::max(cross, vertical ? pos[size_t(i)].R.Width() : pos[size_t(i)].R.Height());
    // The main extent counts items that went into the chevron, while the cross extent comes from
    // those still showing.
    ABaseSize = vertical ? TPoint{cross, fullTotal} : TPoint{fullTotal, cross};

    // 6. Margins.
    TBarMargins m;
    GetMargins(AOrientation, m);
    // The clamp to 1 keeps wrapping switched on when the margin uses up the whole offset, because
    // 0 means no wrapping.
    if (AWrapOffset > 0) AWrapOffset = std::max(1, AWrapOffset - m.Right);
    TPoint cur{m.Left, m.Top};
    bool wrapped = false;
    // True when an item has been wrapped since the last line separator. The next separator then
    // starts a new line, so that the following group does not continue on the broken one.
    bool itemWrapSinceSep = false;
    int lineStart = 0;
    int lineW = 0, lineH = 0;
    int lineCrossStart = vertical ? cur.X : cur.Y;

    // Keeps the size and holds the top left corner at zero or above, which prevents an item wider
    // than its line from being centred to a negative position.
    auto moveTo = [](TRect& r, int x, int y) {
        int w = r.Width(), h = r.Height();
        r = Rect(std::max(0, x), std::max(0, y), std::max(0, x) + w, std::max(0, y) + h);
    };
    auto grow = [&](const TRect& r) {
        ATotalSize.X = std::max(ATotalSize.X, r.Right);
        ATotalSize.Y = std::max(ATotalSize.Y, r.Bottom);
    };
    // 8. Finishing a line: the items of [from, to) that show.
    auto finishLine = [&](int from, int to, bool lastLine) {
        // A wrapped view fills its whole wrap length, even when each line falls short of it.
        // Chevron popups keep their natural size.
        if (wrapped && !ChevronParentView) {
            if (AOrientation == tbvoHorizontal)
                ATotalSize.X = std::max(ATotalSize.X, AWrapOffset);
            else if (AOrientation == tbvoVertical)
                ATotalSize.Y = std::max(ATotalSize.Y, AWrapOffset);
        }
        if (IsToolbar) {
            // Toolbar items are centred across the line and separators stretched over it: an 18
            // high item in a 22 high line moves down by 2. On a docked toolbar that has not
            // wrapped, the line takes up the full cross size, including any minimum the caller
            // passed.
            int lineSize = vertical ? lineW : lineH;
            if (lastLine && !wrapped && AOrientation != tbvoFloating)
                lineSize = (vertical ? ATotalSize.X : ATotalSize.Y) - lineCrossStart;
            for (int i = from; i < to; ++i) {
                Pos& p = pos[size_t(i)];
                if (!p.Show || p.LineSep) continue;
                if (isSep(i)) {
                    if (vertical)
                        p.R = Rect(lineCrossStart, p.R.Top, lineCrossStart + lineSize, p.R.Bottom);
                    else
                        p.R = Rect(p.R.Left, lineCrossStart, p.R.Right, lineCrossStart + lineSize);
                } else if (vertical) {
                    int off = (lineSize - p.R.Width()) / 2;
                    moveTo(p.R, lineCrossStart + off, p.R.Top);
                } else {
                    int off = (lineSize - p.R.Height()) / 2;
                    moveTo(p.R, p.R.Left, lineCrossStart + off);
                }
            }
        } else {
            for (int i = from; i < to; ++i) {
                Pos& p = pos[size_t(i)];
                if (!p.Show) continue;
                bool tbSized = IsToolbar || (item(i)->EffectiveOptions() & tboToolbarSize);
                // Menu entries in a column all get the width of the widest one. Items with
                // tboToolbarSize keep their own width.
                if (!tbSized) p.R.Right = p.R.Left + lineW;
            }
        }
        int firstRight = -1, lastShown = -1;
        for (int i = from; i < to; ++i) {
            if (!pos[size_t(i)].Show) continue;
            // Everything from the first right-aligned item to the end of the line moves together.
            // With a far edge of 150 and a limit of 200 the shift is 50; with a wrap offset of 0
            // the amount cannot be positive, so nothing moves.
            if (firstRight < 0 && (item(i)->ItemStyle() & tbisRightAlign)) firstRight = i;
            lastShown = i;
        }
        if (firstRight >= 0 && lastShown >= 0) {
            int farEdge = vertical ? pos[size_t(lastShown)].R.Bottom : pos[size_t(lastShown)].R.Right;
            int amount = std::min(AWrapOffset, vertical ? ATotalSize.Y : ATotalSize.X) - farEdge;
            if (amount > 0)
                for (int i = firstRight; i <= lastShown; ++i) {
                    Pos& p = pos[size_t(i)];
                    if (!p.Show) continue;
                    if (vertical)
                        p.R = Rect(p.R.Left, p.R.Top + amount, p.R.Right, p.R.Bottom + amount);
                    else
                        p.R = Rect(p.R.Left + amount, p.R.Top, p.R.Right + amount, p.R.Bottom);
                }
        }
    };

    // 7. Place the shown viewers.
    bool prevToolbarSized = IsToolbar;
    for (int i = 0; i < n; ++i) {
        Pos& p = pos[size_t(i)];
        if (!p.Show) continue;
        bool tbSized = IsToolbar || (item(i)->EffectiveOptions() & tboToolbarSize);
        // After a row of toolbar-sized items in a menu, the first ordinary entry starts at the
        // left margin below everything placed so far.
        if (prevToolbarSized && !tbSized) cur = TPoint{m.Left, ATotalSize.Y};
        prevToolbarSized = tbSized;
        int mainPos = vertical ? cur.Y : cur.X;
        // An item at main position 0 stays there however long it is, since a new line would give
        // it no more room.
        if (AWrapOffset > 0 && mainPos > 0) {
            int end = mainPos + mainSize(i);
            if (isSep(i)) {
                // A separator breaks the line after an earlier item wrap, unless tbisNoLineBreak
                // forbids it, or when the group behind it does not fit. With an offset of 100, a
                // separator ending at 76 and two items of 15 reach 106, so the whole group moves
                // down.
                bool wrapHere = itemWrapSinceSep && !(item(i)->ItemStyle() & tbisNoLineBreak);
                if (!wrapHere) {
                    int e = end;
                    for (int j = i + 1; j < n; ++j) {
                        if (!pos[size_t(j)].Show) continue;
                        if (isSep(j)) break;
                        e += mainSize(j);
                    }
                    wrapHere = e > AWrapOffset;
                }
                if (wrapHere) {
                    wrapped = true;
                    ++AWrappedLines;
                    finishLine(lineStart, i, false);
                    if (vertical) {
                        cur.Y = 0;
                        cur.X += lineW;
                        // The separator turns into a strip between the lines, 6 thick and without
                        // length. Its length is known only when the total size is final, so step
                        // 12 sets it.
                        p.R = Rect(0, 0, LineSeparatorSize, 0);
                    } else {
                        cur.X = 0;
                        cur.Y += lineH;
                        p.R = Rect(0, 0, 0, LineSeparatorSize);
                    }
                    p.LineSep = true;
                    moveTo(p.R, cur.X, cur.Y);
                    grow(p.R);
                    if (vertical)
                        cur = TPoint{cur.X + LineSeparatorSize, m.Top};
                    else
                        cur = TPoint{m.Left, cur.Y + LineSeparatorSize};
                    itemWrapSinceSep = false;
                    // The strip belongs to neither line, so the next one starts behind it and its
                    // alignment does not touch the strip.
                    lineStart = i + 1;
                    lineW = lineH = 0;
                    lineCrossStart = vertical ? cur.X : cur.Y;
                    continue;
                }
            } else if (end > AWrapOffset) {
                wrapped = true;
                ++AWrappedLines;
                finishLine(lineStart, i, false);
                if (vertical)
                    cur = TPoint{cur.X + lineW, m.Top};
                else
                    cur = TPoint{m.Left, cur.Y + lineH};
                // The item that did not fit is itself the first of the new line, unlike a
                // separator, so it goes on to be placed below.
                lineStart = i;
                lineW = lineH = 0;
                lineCrossStart = vertical ? cur.X : cur.Y;
                itemWrapSinceSep = true;
            }
        }
        lineW = std::max(lineW, p.R.Width());
        lineH = std::max(lineH, p.R.Height());
        moveTo(p.R, cur.X, cur.Y);
        // Only toolbar-sized items in a view that is not vertical advance sideways; vertical
        // toolbars and ordinary menu entries stack downwards.
        if (tbSized && !vertical)
            cur.X += p.R.Width();
        else
            cur.Y += p.R.Height();
        grow(p.R);
    }
    finishLine(lineStart, n, true);

    // 9. Margins, and the mirror of vertical toolbars.
    ATotalSize.X += m.Right;
    ATotalSize.Y += m.Bottom;
    if (vertical)
        for (Pos& p : pos)
            if (p.Show) p.R = Rect(ATotalSize.X - p.R.Right, p.R.Top, ATotalSize.X - p.R.Left, p.R.Bottom);

    // 10. Popups taller than their monitor scroll.
    if (MaxHeight > 0 && MaxHeight < ATotalSize.Y) {
        int rest = ATotalSize.Y - MaxHeight;
        ScrollOffset = std::clamp(ScrollOffset, 0, rest);
        ShowUpArrow = ScrollOffset > 0;
        ShowDownArrow = rest > ScrollOffset;
        int top = ShowUpArrow ? ScrollArrowHeight : 0;
        int bottom = MaxHeight - (ShowDownArrow ? ScrollArrowHeight : 0);
        for (Pos& p : pos) {
            if (!IsRectEmpty(p.R))
                p.R = Rect(p.R.Left, p.R.Top - ScrollOffset, p.R.Right, p.R.Bottom - ScrollOffset);
            // Only entries lying wholly between the arrows are shown. At MaxHeight 300 with a down
            // arrow the lower limit is 281. Clipped entries keep their shifted rectangles, from
            // which Scroll and ScrollSelectedIntoView work out the next offset.
            if (p.Show && (p.R.Top < top || p.R.Bottom > bottom)) {
                p.Show = false;
                p.Clipped = true;
            }
        }
        ATotalSize.Y = MaxHeight;
    } else {
        ScrollOffset = 0;
        ShowUpArrow = ShowDownArrow = false;
    }

    // 11. Hosted controls follow their items.
    if (CanMoveControls)
        for (int i = 0; i < n; ++i) {
            TControl* c = controlOf(i);
            if (!c) continue;
            const Pos& p = pos[size_t(i)];
            // Child controls lie in their window's coordinates: the view's plus its frame.
            TPoint o = WindowClientOrigin();
            if (p.Show) {
                TRect r = p.R;
                OffsetRect(r, o.X, o.Y);
                if (c->BoundsRect() != r) c->SetBoundsRect(r);
            } else if ((p.OffEdge || p.Clipped) && Window) {
                // A control that is pushed out or clipped is parked just beyond the client area
                // instead of being hidden. Its Visible state must stay as it is, because step 2
                // reads it to decide whether the item takes part at all.
                c->SetBounds(o.X + Window->ClientWidth(), o.Y + Window->ClientHeight(), c->GetWidth(),
                             c->GetHeight());
            }
        }

    // 12. Line separators of toolbars run across the view.
    if (IsToolbar)
        for (Pos& p : pos)
            if (p.Show && p.LineSep) {
                if (vertical)
                    p.R.Bottom = ATotalSize.Y;
                else
                    p.R.Right = ATotalSize.X;
            }

    // 13. The chevron.
    if (chevronNeeded && n > 0) {
        if (CanMoveControls) chevronItem->SetEnabled(enableChevron);
        // The chevron is taken to be the last viewer. It is placed at the reduced offset or behind
        // the items, whichever is further, and ATotalSize is not grown for it.
        Pos& p = pos[size_t(n - 1)];
        int at = std::max(AChevronOffset, vertical ? ATotalSize.Y : ATotalSize.X);
        p.Show = true;
        p.R = vertical ? Rect(0, at, ATotalSize.X, at + AChevronSize)
                       : Rect(at, 0, at + AChevronSize, ATotalSize.Y);
    }

    // 14. Copy into the viewers.
    bool changed = false;
    if (CanMoveControls)
        for (int i = 0; i < n; ++i) {
            TBarItemViewer* v = viewers_[size_t(i)];
            const Pos& p = pos[size_t(i)];
            // Only differences that alter the picture count as a change and lead to a repaint;
            // OffEdge and Clipped are copied without counting.
            if (v->BoundsRect != p.R || v->Show != p.Show || v->LineSeparator != p.LineSep) changed = true;
            v->BoundsRect = p.R;
            v->Show = p.Show;
            v->OffEdge = p.OffEdge;
            v->Clipped = p.Clipped;
            v->LineSeparator = p.LineSep;
        }

    // 15. An empty view still has a size.
    if (ABaseSize.X == 0 || ABaseSize.Y == 0) {
        ABaseSize = EmptyBaseSize;
        ATotalSize.X = std::max(ATotalSize.X, EmptyBaseSize.X);
        ATotalSize.Y = std::max(ATotalSize.Y, EmptyBaseSize.Y);
    }
    return changed;
}

// Runs the real layout with the view's own settings. Validated is set before the repaint and
// AutoSize, so that code reached from them finds the positions marked as current.
void TBarView::DoUpdatePositions(TPoint& ASize)
{
    int wrapped = 0;
    bool changed = CalculatePositions(true, Orientation, WrapOffset, ChevronOffset, ChevronSize, BaseSize,
                                      ASize, wrapped);
    Validated = true;
    if (changed && Window && Window->HandleAllocated()) Window->Invalidate();
    AutoSize(ASize.X, ASize.Y);
}
