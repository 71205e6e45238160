// Vertical caret moves of the view. The buffer asks the active view to adjust every relative
// caret move (OnGetNavigation): with word wrap, a proportional font or soRetainColumn a vertical
// move goes by visual lines and keeps the pixel column it started from, so that passing
// through a short line returns to the old column on a long one.
#include "components/editor/zovedu.h"

#include <algorithm>

void TCustomZOVedu::installNavigation(TCustomMemoSource* S)
{
    const bool was = S->ActiveMemo == this;
    S->ActiveMemo = this;
    S->OnGetNavigation = TGetPositionEvent(this, &TCustomZOVedu::GetNavigation);
    // The active view measures the lines (in proportional mode).
    if (!was) propMeasureHook();
}

void TCustomZOVedu::removeNavigation(TCustomMemoSource* S)
{
    if (S->ActiveMemo != this) return;
    S->ActiveMemo = nullptr;
    S->OnGetNavigation = nullptr;
    S->OnGetLineHeight = nullptr;
}

void TCustomZOVedu::GetNavigation(TObject*, int32_t& DeltaLine, int32_t& DeltaChar)
{
    TCustomMemoSource* s = GetSource();
    const int32_t line = s->GetCurLine(), ch = s->GetCurChar();
    if (s->QueryingIndent) {
        // An indentation is counted from the start of the caret's visual line.
        if (wordWrap_) {
            int32_t l, st;
            VisualToBuffer(BufferToVisual(line, ch), l, st);
            DeltaChar += st;
        }
        return;
    }
    // Absolute jumps and sideways moves forget the remembered column.
    if (s->ExpandCollapsed || DeltaChar != 0) {
        colValid_ = false;
        return;
    }
    if (DeltaLine == 0) return;
    // The caret's visual line is the one it is shown on (far right of a wrapped line's end, a
    // following one).
    int32_t seg;
    const int32_t vl = GetWBPositionEx({ch, line}, seg).Y;
    const int32_t count = VisualLineCount();
    int32_t target = vl + DeltaLine;
    const bool beyond = s->HasOption(soBeyondFileEnd);
    if (!beyond) target = std::min(target, count - 1);
    target = std::max(0, target);
    int32_t tl, tst;
    VisualToBuffer(target, tl, tst);
    int32_t tc = ch;
    if (!useMonoFont_ || wordWrap_ || s->HasOption(soRetainColumn)) {
        if (!colValid_) {
            colX_ = TextToPixelChar({ch, line});
            colWinChar_ = winChar_;
            colValid_ = true;
        }
        const int32_t wc = winChar_;
        winChar_ = colWinChar_;
        tc = PixelToTextChar(tl, tst + 1, true, colX_);
        winChar_ = wc;
        tc = std::max(tst, tc);
    }
    if (!beyond && tl >= s->GetStrCount()) tl = std::max(0, s->GetStrCount() - 1);
    DeltaLine = tl - line;
    DeltaChar = tc - ch;
}

void TCustomZOVedu::MemoCursorUp()
{
    TCustomMemoSource* s = GetSource();
    if (HideCaret) return ScrollUp();
    if (!s->HasOption(soPersistentBlocks)) s->ClearSelection();
    s->CursorUp();
}

void TCustomZOVedu::MemoCursorDown()
{
    TCustomMemoSource* s = GetSource();
    if (HideCaret) return ScrollDown();
    if (!s->HasOption(soPersistentBlocks)) s->ClearSelection();
    s->CursorDown();
}

void TCustomZOVedu::moveToVisualLine(int32_t VLine)
{
    // A vertical move: the column is kept as an arrow key keeps it.
    TCustomMemoSource* s = GetSource();
    const int32_t vl = BufferToVisual(s->GetCurLine(), s->GetCurChar());
    if (VLine != vl) s->Navigate(VLine - vl, 0);
}

void TCustomZOVedu::pageMove(int32_t Dir)
{
    // The text moves by one screen and the caret keeps its row on the screen.
    TCustomMemoSource* s = GetSource();
    const int32_t n = VisibleLineCount();
    const int32_t vl = BufferToVisual(s->GetCurLine(), s->GetCurChar());
    const int32_t row = std::clamp<int32_t>(vl - winLine_, 0, n - 1);
    const int32_t top = winLine_;
    SetWinLine(winLine_ + Dir * n);
    if (HideCaret) return;
    const int32_t target = winLine_ == top ? vl + Dir * n : winLine_ + row;
    moveToVisualLine(std::clamp<int32_t>(target, 0, VisualLineCount() - 1));
}

void TCustomZOVedu::JumpToScreenTop() { moveToVisualLine(winLine_); }

void TCustomZOVedu::JumpToScreenBottom()
{
    moveToVisualLine(std::min(winLine_ + VisibleLineCount() - 1, VisualLineCount() - 1));
}
