// The editor view's scrolling: the window's first line and column, the scroll bars, the wheel
// and what a resize changes of them.
#include "components/editor/view/zovedu.h"

#include "platform/visual/scrollbars.h"

#include <QApplication>

#include <algorithm>
#include <climits>

// ---- scrolling -----------------------------------------------------------------------------

namespace {

// The hint beside a dragged vertical thumb: the word in bold, then the line number.
const char* const ScrollHintLineText = "~Line~";
// The horizontal range a caller may choose, in characters.
constexpr int32_t MinHorzMaxPos = 40;
constexpr int32_t MaxHorzMaxPos = 9999;
// A page size larger than any range: the bar hides.
constexpr uint32_t HiddenBarPage = UINT32_MAX;
// Far enough for "scroll beyond the end", near enough that pixel arithmetic stays in range.
constexpr int64_t FarthestScroll = MaxInt / 4;

int32_t clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

}  // namespace

void TCustomZOVedu::SetWinLine(int32_t Value)
{
    ScrollScreenVert(clamp32(std::max(0, Value) - int64_t(winLine_)));
}

void TCustomZOVedu::SetWinChar(int32_t Value)
{
    ScrollScreenHorz(clamp32(std::max(0, Value) - int64_t(winChar_)));
}

int32_t TCustomZOVedu::GetRealStrCountEx() { return GetRealStrCount() + eofRows(); }

int32_t TCustomZOVedu::eofRows()
{
    // The end-of-file mark is painted on a line of its own after the last line.
    return HasOption(moDrawSpecialSymbols) && !specialSymbols_->GetEOFString().empty() ? 1 : 0;
}

void TCustomZOVedu::ScrollScreenVert(int32_t Delta)
{
    int64_t d = std::max<int64_t>(Delta, -int64_t(winLine_));
    const bool beyondEnd = GetSource()->GetOptions() & OptionBit(soBeyondFileEnd);
    if (beyondEnd) {
        if (winLine_ + d > FarthestScroll) d = std::max<int64_t>(0, FarthestScroll - winLine_);
    } else if (!hasVisualLine(winLine_ + d - eofRows())) {
        // Only a top line past the end needs the count of all visual lines (with word wrap,
        // every line wrapped).
        d = std::max<int64_t>(0, int64_t(GetRealStrCountEx()) - winLine_);
    }
    if (d == 0) return;
    winLine_ = int32_t(winLine_ + d);
    scrollPixels(0, -d);
    UpdateLineNumbersWidth();
    UpdateScrollPos();
    DoMemoScroll(ssVertical, int32_t(d));
}

void TCustomZOVedu::ScrollScreenHorz(int32_t Delta)
{
    // Lines may be tens of millions of characters long: the column is bounded only so that
    // pixel arithmetic stays within range. Wrapped text starts every piece at its own first
    // column, so it does not scroll sideways.
    const int64_t hi = wordWrap_ ? 0 : FarthestScroll;
    const int64_t v = std::clamp<int64_t>(int64_t(winChar_) + Delta, 0, std::max<int64_t>(hi, winChar_));
    const int64_t d = v - winChar_;
    if (d == 0) return;
    winChar_ = int32_t(v);
    scrollPixels(-d, 0);
    UpdateScrollPos();
    DoMemoScroll(ssHorizontal, int32_t(d));
}

void TCustomZOVedu::scrollPixels(int64_t Cols, int64_t Rows)
{
    if (!HandleAllocated()) return;
    // A new buffer is painted whole: moving the old one's pixels first is work thrown away.
    if (changingSource_) return;
    // The pixels already drawn move with the text (the caret and the line marks are drawn at
    // text positions, so they move with it too); only the uncovered strip is painted.
    const int left = Cols ? PaintX() : 0;
    const TRect r{left, 0, ClientWidth(), ClientHeight()};
    // Proportional lines have heights of their own: a vertical scroll paints everything.
    if (Rows && !useMonoFont_) return Invalidate();
    const int64_t dx = Cols * CharWidth(), dy = Rows * LineHeight();
    // A background picture stays where it is while the text moves over it.
    if (r.Width() <= 0 || r.Height() <= 0 || std::abs(dx) >= r.Width() || std::abs(dy) >= r.Height() ||
        memoBackground_->NeedPaint()) {
        // The gutter shows lines, not columns: a move sideways leaves it as it is.
        if (Rows || r.Width() <= 0 || r.Height() <= 0)
            Invalidate();
        else
            InvalidateRect(r);
    } else {
        ScrollBy(int(dx), int(dy), &r);
    }
}

void TCustomZOVedu::ScrollUp() { ScrollScreenVert(-1); }
void TCustomZOVedu::ScrollDown() { ScrollScreenVert(1); }
void TCustomZOVedu::ScrollPageUp() { ScrollScreenVert(-(ClientHeight() / LineHeight())); }
void TCustomZOVedu::ScrollPageDown() { ScrollScreenVert(ClientHeight() / LineHeight()); }
void TCustomZOVedu::ScrollLeft() { ScrollScreenHorz(-1); }
void TCustomZOVedu::ScrollRight() { ScrollScreenHorz(1); }
void TCustomZOVedu::ScrollPageLeft() { ScrollScreenHorz(-((ClientWidth() - PaintX()) / CharWidth())); }
void TCustomZOVedu::ScrollPageRight() { ScrollScreenHorz((ClientWidth() - PaintX()) / CharWidth()); }

bool TCustomZOVedu::IsPointVisible(TMemoPoint P)
{
    const int32_t vl = BufferToVisual(P.Y, P.X);
    return vl >= winLine_ && int64_t(vl) <= int64_t(winLine_) + VisibleLineCount() - 1;
}

void TCustomZOVedu::CenterScreenOnLine()
{
    TCustomMemoSource* s = GetSource();
    const int64_t t =
        int64_t(BufferToVisual(s->GetCurLine(), s->GetCurChar())) - (VisibleLineCount() - 1) / 2;
    ScrollScreenVert(t < 1 ? -winLine_ : clamp32(t - winLine_));
}

void TCustomZOVedu::CenterScreenOnLineEx()
{
    if (!IsPointVisible(GetSource()->GetCaretPoint())) CenterScreenOnLine();
}

void TCustomZOVedu::SetHideScrollBars(bool Value)
{
    if (Value == hideScrollBars_) return;
    hideScrollBars_ = Value;
    UpdateScrollSize();
    UpdateScrollPos();
    UpdateMaxLine(false);
}

void TCustomZOVedu::SetHorzMaxPos(int32_t Value)
{
    if (Value == horzMaxPos_ || Value < MinHorzMaxPos || Value > MaxHorzMaxPos) return;
    horzMaxPos_ = Value;
    UpdateScrollPos();
    UpdateScrollSize();
}

int32_t TCustomZOVedu::GetMaxLineLen()
{
    const TCustomMemoSource* s = GetSource();
    if (!s->TrackMaxLine) return 0;
    // Text is drawn in cells of the average width in both modes; the buffer counts the longest
    // line in cells (wide characters two each).
    const int64_t cells = s->MaxLineLength;
    return useMonoFont_ ? clamp32(cells) : clamp32(cells * CharWidth());
}

bool TCustomZOVedu::CharScrollSize()
{
    if (!hideScrollBars_) return true;
    if (wordWrap_ && ClientWidth() < GetWrapMargin()) return false;
    return useMonoFont_ || GetMaxLineLen() == 0;
}

void TCustomZOVedu::UpdateMaxLine(bool Force)
{
    if (ComponentState() & (csLoading | csReading)) return;
    TCustomMemoSource* s = GetSource();
    const bool horz = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    if (Force || !s->TrackMaxLine) s->UpdateMaxLine(hideScrollBars_ && !wordWrap_ && horz);
    UpdateScrollSize();
    UpdateScrollPos();
}

void TCustomZOVedu::updateScrollRanges()
{
    UpdateScrollSize();
    // Text that fits the view has no bar to scroll it by: a first line kept from when the view
    // had less room (hidden, or smaller) would leave the lines above it out of reach.
    if (winLine_ > 0 && HandleAllocated() && !showsNoText() &&
        !(GetSource()->GetOptions() & OptionBit(soBeyondFileEnd)) &&
        int64_t(GetRealStrCountEx()) <= int64_t(VisibleLineCount()))
        ScrollScreenVert(-winLine_);
    UpdateScrollPos();
}

void TCustomZOVedu::UpdateScrollSize()
{
    if (!HandleAllocated()) return;
    // Showing or hiding a bar resizes the text area; the resize wraps the lines again and asks
    // for the sizes again, which are then made here once more, not from inside.
    if (sizingBars_) {
        sizeBarsAgain_ = true;
        return;
    }
    sizingBars_ = true;
    try {
        // Wrapping to another width changes the line count, which may show or hide the
        // vertical bar; a wider text area never makes more lines, so this settles.
        for (int pass = 0; pass < 3; ++pass) {
            sizeBarsAgain_ = false;
            const HWND h = GetHandle();
            const bool vert = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
            // Wrapped text does not scroll sideways (see ScrollScreenHorz).
            const bool horz = !wordWrap_ && (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth);
            ShowScrollBar(h, SB_VERT, vert);
            ShowScrollBar(h, SB_HORZ, horz);
            if (horz) {
                int64_t page = hideScrollBars_ && !useMonoFont_ && GetMaxLineLen() != 0
                                   ? int64_t(ClientWidth()) - PaintX()
                                   : VisibleCharCount();
                int64_t max = horzMaxPos_;
                if (hideScrollBars_) {
                    max = GetMaxLineLen();
                    if (max < page) page = -1;
                }
                SCROLLINFO si;
                si.fMask = SIF_RANGE | SIF_PAGE;
                si.nMax = clamp32(max);
                si.nPage = page < 0 ? HiddenBarPage : uint32_t(std::max<int64_t>(1, page));
                SetScrollInfo(h, SB_HORZ, si, true);
            }
            // A view with no room for a row (a split view closed to nothing) has no range to
            // show; it makes it when it gets room, and wraps its lines then.
            if (vert && !showsNoText()) {
                int64_t page = VisibleLineCount();
                int64_t max = GetRealStrCountEx();
                if (max < page) {
                    if (hideScrollBars_)
                        page = -1;
                    else
                        max = page;
                }
                SCROLLINFO si;
                si.fMask = SIF_RANGE | SIF_PAGE;
                si.nMax = clamp32(max);
                si.nPage = page < 0 ? HiddenBarPage : uint32_t(page);
                SetScrollInfo(h, SB_VERT, si, true);
            }
            if (wordWrap_ && !HasOption(moBreakWordAtMargin) && wrapWidth() != wrappedWidth_) {
                wrapAll();
                Invalidate();
                sizeBarsAgain_ = true;
            }
            if (!sizeBarsAgain_) break;
        }
    } catch (...) {
        sizingBars_ = false;
        throw;
    }
    sizingBars_ = false;
}

void TCustomZOVedu::UpdateScrollPos()
{
    if (!HandleAllocated()) return;
    const HWND h = GetHandle();
    SCROLLINFO si;
    si.fMask = SIF_POS;
    const int32_t horzPos = CharScrollSize() ? winChar_ : clamp32(int64_t(winChar_) * CharWidth());
    if (GetScrollInfo(h, SB_HORZ, si) && si.nPos != horzPos) SetScrollPos(h, SB_HORZ, horzPos, true);
    if (GetScrollInfo(h, SB_VERT, si) && si.nPos != winLine_) SetScrollPos(h, SB_VERT, winLine_, true);
}

void TCustomZOVedu::ModifyScrollBar(int Kind, int ScrollCode, int32_t Pos)
{
    if (GetVisible() && CanFocus() && GetTabStop() && !IsDesigning() && !Focused()) SetFocus();
    const bool vert = Kind == SB_VERT;
    switch (ScrollCode) {
        case SB_LINEUP: vert ? ScrollUp() : ScrollLeft(); break;
        case SB_LINEDOWN: vert ? ScrollDown() : ScrollRight(); break;
        case SB_PAGEUP: vert ? ScrollPageUp() : ScrollPageLeft(); break;
        case SB_PAGEDOWN: vert ? ScrollPageDown() : ScrollPageRight(); break;
        case SB_THUMBTRACK:
            if (!HasOption(moThumbTracking)) break;
            [[fallthrough]];
        case SB_THUMBPOSITION:
            if (vert)
                ScrollScreenVert(clamp32(int64_t(Pos) - winLine_));
            else
                ScrollScreenHorz(clamp32(int64_t(CharScrollSize() ? Pos : Pos / CharWidth()) - winChar_));
            break;
        case SB_TOP:
            if (vert)
                GetSource()->JumpToFileBegin();
            else
                ScrollScreenHorz(-winChar_);
            break;
        case SB_BOTTOM:
            if (vert) {
                GetSource()->JumpToFileEnd();
            } else {
                // The thumb's last place: the range less the page.
                SCROLLINFO si;
                si.fMask = SIF_RANGE | SIF_PAGE;
                if (!GetScrollInfo(GetHandle(), SB_HORZ, si)) break;
                int64_t end = std::max<int64_t>(0, int64_t(si.nMax) - std::max<int64_t>(1, si.nPage) + 1);
                if (!CharScrollSize()) end /= CharWidth();
                ScrollScreenHorz(clamp32(end - winChar_));
            }
            break;
        default: break;
    }
}

void TCustomZOVedu::VerticalScroll(int ScrollCode)
{
    if (!HasOption(moShowScrollHint) || (ScrollCode != SB_THUMBTRACK && ScrollCode != SB_ENDSCROLL)) return;
    int32_t top = winLine_;
    if (!HasOption(moThumbTracking) && HandleAllocated()) {
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(GetHandle(), SB_VERT, si)) top = si.nTrackPos;
    }
    int32_t line, start;
    VisualToBuffer(top, line, start);
    bool show = true;
    std::string hint = std::string(ScrollHintLineText) + " " + std::to_string(int64_t(line) + 1);
    if (OnVerticalScroll) OnVerticalScroll(this, line, ScrollCode == SB_ENDSCROLL, show, hint);
    if (!show) return;
    if (ScrollCode == SB_ENDSCROLL) return HidePopupHint();
    if (hint.empty() || !HandleAllocated() || !popupHint_) return;
    // Beside the bar, level with the mouse as far as the text area reaches.
    const TPoint topLeft = ClientToScreen({0, 0});
    const TPoint bottomRight = ClientToScreen({ClientWidth(), ClientHeight()});
    const int y = std::clamp(GetCursorPos().Y, topLeft.Y, bottomRight.Y);
    ShowPopupHint(hint, {bottomRight.X - popupHint_->GetSize(hint).cx, y}, false);
}

void TCustomZOVedu::Resize()
{
    const int32_t before = wrappedWidth_;
    TZcCustomControl::Resize();
    // Only a change of the wrap width needs the lines wrapped again; a caret beyond its line's
    // end goes to the end, where a wrapped line can show it.
    if (wordWrap_ && !HasOption(moBreakWordAtMargin) && wrapWidth() != before) {
        wrapAll();
        TCustomMemoSource* s = GetSource();
        const int32_t len = s->LineLength(s->GetCurLine());
        if (s->GetCurChar() > len) s->JumpTo(len, s->GetCurLine());
    }
    updateScrollRanges();
    // Gradients and stretched pictures are laid out over the client size.
    if (gutterBackground_) gutterBackground_->BackgroundChanged(nullptr);
    if (memoBackground_) memoBackground_->BackgroundChanged(nullptr);
}

bool TCustomZOVedu::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TZcCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // Steps of 120 scroll three lines; smaller deltas add up.
    wheelRest_ += WheelDelta;
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps) SetWinLine(winLine_ - steps * std::max(1, QApplication::wheelScrollLines()));
    return true;
}
