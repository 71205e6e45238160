// The view's caret and its cursor commands. The buffer owns the caret position; the view decides
// how big the caret is, where it is drawn and keeps it inside the window, and offers the moves
// that depend on the screen: by visual line, by page, to the window's edges, and typing.
//
// The buffer asks the active view to adjust every relative caret move (OnGetNavigation): with
// word wrap, a proportional font or soRetainColumn a vertical move goes by visual lines and
// keeps the pixel column it started from, so that passing through a short line returns to the
// old column on a long one.
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_session.h"

#include <QGuiApplication>
#include <QInputMethod>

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
        // A sideways move passes a character together with the marks joined to it.
        if (DeltaChar != 0 && !s->ExpandCollapsed) {
            const int64_t to = lineCells(line + DeltaLine).Snap(int64_t(ch) + DeltaChar, DeltaChar);
            DeltaChar = int32_t(std::clamp<int64_t>(to - ch, INT_MIN / 2, INT_MAX / 2));
        }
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
    // Lines with wide characters keep the caret's place on the screen, not its column.
    if (!useMonoFont_ || wordWrap_ || s->HasOption(soRetainColumn) || !lineCells(line).Plain() ||
        !lineCells(tl).Plain()) {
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

// ---- vertical moves --------------------------------------------------------------------------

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

int32_t TCustomZOVedu::GetMaxCaretLine() { return std::max(0, VisibleLineCount() - 1); }

void TCustomZOVedu::pageMove(int32_t Dir)
{
    TCustomMemoSource* s = GetSource();
    if (useMonoFont_) {
        // The text scrolls by the page with the caret, so the caret keeps its row in the window;
        // moving the caret alone would only take it to the window's edge.
        // Down, it stops where the last page shows the last line at the bottom.
        const int32_t delta = Dir * GetMaxCaretLine();
        const int32_t lastTop = std::max(winLine_, GetRealStrCountEx() - VisibleLineCount());
        SetWinLine(std::min(winLine_ + delta, lastTop));
        return s->Navigate(delta, 0);
    }
    // Lines of their own heights: the line cut by the window's far edge (one window height
    // away), one line back towards the caret, becomes the first line shown, and the caret
    // moves as many lines. A line taller than the window still moves one.
    int y = Dir * ClientHeight();
    int32_t pos;
    const int32_t line = PixelToTextLine(y, pos, false);
    const int32_t vl = BufferToVisual(line, pos - 1) - Dir;
    const int32_t delta = Dir > 0 ? std::max(1, vl - winLine_) : std::min(-1, vl - winLine_);
    SetWinLine(winLine_ + delta);
    s->Navigate(delta, 0);
}

void TCustomZOVedu::PageUp() { pageMove(-1); }
void TCustomZOVedu::PageDown() { pageMove(1); }

void TCustomZOVedu::JumpToScreenTop() { moveToVisualLine(winLine_); }

void TCustomZOVedu::JumpToScreenBottom()
{
    moveToVisualLine(std::min(winLine_ + GetMaxCaretLine(), VisualLineCount() - 1));
}

// ---- sideways moves --------------------------------------------------------------------------

void TCustomZOVedu::CheckCursorLeft()
{
    TCustomMemoSource* s = GetSource();
    if (HasOption(moNotePadCursorStyle) && s->GetCurChar() == 0 && s->GetCurLine() > 0) {
        // Left of a line's first column goes on at the end of the line above.
        TMemoUpdateScope u(s, 2);
        s->JumpTo(0, s->GetCurLine() - 1);
        s->JumpToLineEnd();
        return;
    }
    s->CursorLeft();
}

void TCustomZOVedu::MemoCursorLeft()
{
    if (HideCaret) return ScrollLeft();
    CheckCursorLeft();
}

void TCustomZOVedu::MemoCursorRight()
{
    if (HideCaret) return ScrollRight();
    GetSource()->CursorRight();
}

void TCustomZOVedu::JumpLeftMost()
{
    if (wordWrap_) return;
    TCustomMemoSource* s = GetSource();
    const int32_t line = s->GetCurLine();
    if (!useMonoFont_) return s->JumpToChar(PixelToTextChar(line, 1, false, PaintX()));
    // The first character shown whole: not one cut by the window's left edge.
    const TMemoCells cells = lineCells(line);
    int64_t c = cells.ColumnAt(winChar_);
    if (cells.CellOf(c) < winChar_) ++c;
    s->JumpToChar(int32_t(std::min<int64_t>(c, INT_MAX / 2)));
}

void TCustomZOVedu::JumpRightMost()
{
    if (wordWrap_) return;
    TCustomMemoSource* s = GetSource();
    const int32_t line = s->GetCurLine();
    // The last column shown whole, so that the caret stays where it is seen.
    if (const TMemoCells cells = lineCells(line); useMonoFont_) {
        s->JumpToChar(int32_t(cells.ColumnAt(int64_t(winChar_) + VisibleCharCount() - 1)));
        return;
    }
    s->JumpToChar(PixelToTextChar(line, 1, false, ClientWidth() - CharWidth() / 2));
}

void TCustomZOVedu::PageLeft() { GetSource()->Navigate(0, -(ClientWidth() / CharWidth())); }
void TCustomZOVedu::PageRight() { GetSource()->Navigate(0, ClientWidth() / CharWidth()); }

void TCustomZOVedu::MemoJumpToLineBegin()
{
    TCustomMemoSource* s = GetSource();
    auto jump = [&] {
        if (wordWrap_) {
            int32_t l, st;
            VisualToBuffer(BufferToVisual(s->GetCurLine(), s->GetCurChar()), l, st);
            s->JumpTo(st, l);
        } else {
            s->JumpToLineBegin();
        }
        if (!s->HasOption(soPersistentBlocks)) s->ClearSelection();
    };
    if (!HideCaret) return jump();
    // The hidden caret cannot show the window where it went: the window goes to column 0.
    TMemoUpdateScope u(s, 2);
    jump();
    SetWinChar(0);
    Invalidate();
}

void TCustomZOVedu::MemoJumpToLineEnd()
{
    TCustomMemoSource* s = GetSource();
    if (wordWrap_) {
        // The end of the caret's visual line, not of the buffer line.
        const int32_t vl = BufferToVisual(s->GetCurLine(), s->GetCurChar());
        int32_t l, st;
        VisualToBuffer(vl, l, st);
        int32_t end = s->LineLength(l);
        if (const int32_t next = SegmentEnd(l, st); next != MaxInt) end = next - 1;
        s->JumpTo(std::max(st, end), l);
    } else {
        s->JumpToLineEnd();
    }
    if (!s->HasOption(soPersistentBlocks)) s->ClearSelection();
}

// ---- marking by the view's moves ---------------------------------------------------------------

void TCustomZOVedu::markWith(void (TCustomZOVedu::*Move)(), TSelectionType T)
{
    GetSource()->UnivMark([this, Move] { (this->*Move)(); }, T);
}

void TCustomZOVedu::MemoMarkDown() { markWith(&TCustomZOVedu::MemoCursorDown, stStreamSel); }
void TCustomZOVedu::MemoMarkUp() { markWith(&TCustomZOVedu::MemoCursorUp, stStreamSel); }
void TCustomZOVedu::MemoMarkLeft() { markWith(&TCustomZOVedu::CheckCursorLeft, stStreamSel); }
void TCustomZOVedu::MemoMarkToLineBegin() { markWith(&TCustomZOVedu::MemoJumpToLineBegin, stStreamSel); }
void TCustomZOVedu::MemoMarkToLineEnd() { markWith(&TCustomZOVedu::MemoJumpToLineEnd, stStreamSel); }
void TCustomZOVedu::MarkPageUp() { markWith(&TCustomZOVedu::PageUp, stStreamSel); }
void TCustomZOVedu::MarkPageDown() { markWith(&TCustomZOVedu::PageDown, stStreamSel); }
void TCustomZOVedu::MarkToTop() { markWith(&TCustomZOVedu::JumpToScreenTop, stStreamSel); }
void TCustomZOVedu::MarkToBottom() { markWith(&TCustomZOVedu::JumpToScreenBottom, stStreamSel); }
void TCustomZOVedu::MarkColPageUp() { markWith(&TCustomZOVedu::PageUp, stBlockSel); }
void TCustomZOVedu::MarkColPageDown() { markWith(&TCustomZOVedu::PageDown, stBlockSel); }
void TCustomZOVedu::MarkColToTop() { markWith(&TCustomZOVedu::JumpToScreenTop, stBlockSel); }
void TCustomZOVedu::MarkColToBottom() { markWith(&TCustomZOVedu::JumpToScreenBottom, stBlockSel); }

// ---- jumps, Esc and typing -----------------------------------------------------------------------

void TCustomZOVedu::CenteredJumpTo(int32_t Char, int32_t Line)
{
    TMemoUpdateScope u(GetSource(), 2);
    GetSource()->JumpTo(Char, Line);
    CenterScreenOnLine();
}

void TCustomZOVedu::PromptedGotoLine()
{
    TCustomMemoSource* s = GetSource();
    int32_t line = s->GetCurLine() + 1;
    const std::shared_ptr<bool> alive = alive_;
    // The application may adjust the question's form, as it does the view's other dialogs.
    auto created = [this, alive](TObject* Form) {
        auto* f = dynamic_cast<TCustomForm*>(Form);
        if (f && *alive && OnCreateDialog) OnCreateDialog(this, f);
    };
    if (!MemoSourceUI().ReadIntegerDialog("Go to line Number", "&Enter new line number:", created, line))
        return;
    // The view or its document may have been closed while the question was open.
    if (!*alive || GetSource() != s) return;
    CenteredJumpTo(0, line - 1);
}

void TCustomZOVedu::ProcessEscape()
{
    CancelDragging();
    GetSource()->ProcessEscape();
}

bool TCustomZOVedu::InsertChar(char32_t Ch)
{
    // Control characters are commands, never text: Ctrl+letter's, and the Tab key's, whose
    // key binding has already indented when its character arrives. Nothing is typed while a
    // key chord waits for its second key.
    if (Ch < 0x20) return false;
    if (Ch == 0x7F || KeyState != 0) return false;
    TCustomMemoSource* s = GetSource();
    if (s->GetReadOnly()) return true;
    const int32_t savedAttr = s->InsertAttr;
    const bool overwrite = TCustomMemoSource::GetOverwrite();
    // A persistent selection survives typing over the text in overwrite mode.
    const TSelectionType keptType =
        s->HasOption(soPersistentBlocks) && overwrite ? s->GetSelectionType() : stNotSelected;
    const TMemoRect kept = s->GetSelectionRect();
    s->BeginUpdate(5);
    try {
        // Text that replaces a selection takes the formatting found at the caret; otherwise the
        // attribute chosen for typing stays.
        s->InsertAttr = -1;
        s->InsertAttr = s->GetAttr(s->GetCaretPoint());
        const bool hadSel = s->GetSelectionType() != stNotSelected;
        s->CheckOverwriteBlock();
        if (!(hadSel && s->GetSelectionType() == stNotSelected)) s->InsertAttr = savedAttr;
        if (overwrite && s->GetCurChar() < s->LineLength(s->GetCurLine())) s->DeleteRight(1);
        const int32_t c0 = s->GetCurChar();
        if (s->Insert(TMemoString(1, Ch))) s->JumpToChar(c0 + s->LastInsertLength);
        if (keptType != stNotSelected)
            s->SetSelection(keptType, kept.Left, kept.Top, kept.Right, kept.Bottom);
        else if (!s->HasOption(soPersistentBlocks) && !s->HasOption(soOverwriteBlocks))
            s->ClearSelection();
    } catch (...) {
        s->InsertAttr = savedAttr;
        KeyState = 0;
        s->EndUpdate();
        throw;
    }
    s->InsertAttr = savedAttr;
    KeyState = 0;
    s->EndUpdate();
    return true;
}

// ---- the caret -------------------------------------------------------------------------------

namespace {
// The width of the caret bar outside overwrite mode (two window borders).
constexpr int32_t DefaultCaretWidth = 2;
}  // namespace

int32_t TCustomZOVedu::GetCaretWidth()
{
    return HasOption(moOverwriteCaret) && TCustomMemoSource::GetOverwrite() ? CharWidth() : DefaultCaretWidth;
}

void TCustomZOVedu::GetCaretSize(int32_t& Width, int32_t& Height)
{
    if (HideCaret) {
        Width = Height = 1;
        return;
    }
    Width = GetCaretWidth();
    Height = CaretHeight();
    if (Width == DefaultCaretWidth) return;
    // An overwrite caret covers the character it stands on (a blank beyond the line's end), two
    // cells for a wide one.
    TCustomMemoSource* s = GetSource();
    const TMemoPoint c = s->GetCaretPoint();
    Width = std::max(1, TextToPixelChar({c.X + 1, c.Y}) - TextToPixelChar(c));
}

TRect TCustomZOVedu::CaretRect()
{
    if (HideCaret) return {-5, -5, -5, -5};
    TCustomMemoSource* s = GetSource();
    const TPoint p = TextToPixelPoint(s->GetCaretPoint());
    int32_t w, h;
    GetCaretSize(w, h);
    // A caret scrolled out of the text area is parked outside the window.
    if (p.X < PaintX() || p.Y < 0) return {-CharWidth() - 10, -10, -CharWidth() - 10 + w, -10 + h};
    return {p.X, p.Y, p.X + w, p.Y + h};
}

void TCustomZOVedu::UpdateCaret()
{
    const TRect r = CaretRect();
    if (HandleAllocated() && !(r == caretRect_)) {
        InvalidateRect(caretRect_);
        InvalidateRect(r);
    }
    caretRect_ = r;
    // The input method's cursor rectangle is the system caret here.
    if (Focused()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TCustomZOVedu::CreateCaret()
{
    if (caretWidth_ == 0 || caretHeight_ == 0) GetCaretSize(caretWidth_, caretHeight_);
    restartBlink();
}

bool TCustomZOVedu::UpdateCaretMode()
{
    if (!HandleAllocated() || IsDesigning() || !GetEnabled() || !Focused()) return false;
    int32_t w, h;
    GetCaretSize(w, h);
    if (w == caretWidth_ && h == caretHeight_) return false;
    caretWidth_ = w;
    caretHeight_ = h;
    caretOn_ = false;
    UpdateCaret();
    CreateCaret();
    return true;
}

TMemoPoint TCustomZOVedu::GetRealPoint(TMemoPoint P)
{
    if (!wordWrap_) return P;
    // Shown at the very start of a following visual line: the position that line begins with.
    int32_t seg, line, start;
    const TMemoPoint w = GetWBPositionEx(P, seg);
    if (w.X != 0) return P;
    VisualToBuffer(w.Y, line, start);
    return {start, line};
}

void TCustomZOVedu::EnsurePointVisible(TMemoPoint P)
{
    int32_t seg;
    const int32_t vl = GetWBPositionEx(P, seg).Y;
    if (vl < winLine_) {
        SetWinLine(vl);
    } else if (useMonoFont_) {
        if (vl > winLine_ + GetMaxCaretLine()) SetWinLine(vl - GetMaxCaretLine());
    } else if (vl >= winLine_ + VisibleLineCount()) {
        // The highest top line that still shows the line whole.
        int64_t y = VisualLineHeight(vl);
        int32_t top = vl;
        while (top > 0 && top > winLine_) {
            const int32_t h = VisualLineHeight(top - 1);
            if (y + h > ClientHeight()) break;
            y += h;
            --top;
        }
        SetWinLine(top);
    }
    // Wrapped text does not scroll sideways. Otherwise the view moves only once the point
    // leaves the text area, by as few columns as bring it back: typing along a line scrolls
    // once per column past the edge, not one early.
    if (!wordWrap_) {
        const int32_t cw = CharWidth();
        const int x = TextToPixelChar(P);
        const int px = PaintX();
        if (x < px)
            SetWinChar(winChar_ - int32_t((int64_t(px) + cw - x - 1) / cw));
        else if (x >= ClientWidth())
            SetWinChar(winChar_ + int32_t((int64_t(x) - ClientWidth()) / cw + 1));
    }
    if (!UpdateCaretMode()) UpdateCaret();
}

void TCustomZOVedu::EnsureCaretVisible() { EnsurePointVisible(GetSource()->GetCaretPoint()); }

void TCustomZOVedu::MakeSearchPointVisible(const TMemoRect& R, bool First)
{
    // The rectangle's Bottom is the line after the match.
    const TMemoPoint last{R.Right, std::max(R.Top, R.Bottom - 1)};
    EnsurePointVisible(First ? TMemoPoint{R.Left, R.Top} : last);
    // The find window moves off the match found in the buffer the person worked in last.
    TFrmSearRepl* const f = ZoveduSession().FrmSearRepl;
    if (!f || !f->GetVisible() || MemoSession().LastFocusedSource != GetSource()) return;
    const TPoint a = ClientToScreen(TextToPixelPoint({R.Left, R.Top}));
    TPoint b = ClientToScreen(TextToPixelPoint(last));
    b.Y += LineHeight();
    f->MakeSearchVisible({std::min(a.X, b.X), a.Y, std::max(a.X, b.X), b.Y});
}

void TCustomZOVedu::RecalculatePosition()
{
    TCustomMemoSource* s = GetSource();
    const TMemoPoint caret = s->GetCaretPoint();
    int32_t seg;
    const int32_t vl = GetWBPositionEx(caret, seg).Y;
    if (lineHighlight_->GetVisible() && vl != lastCaretVLine_) {
        InvalidateLine(lastCaret_.Y);
        InvalidateLine(caret.Y);
    }
    lastCaret_ = caret;
    lastCaretVLine_ = vl;
    EnsureCaretVisible();
    // Lines measured while scrolling may move the last line again.
    if (!useMonoFont_ && caret.Y == s->GetStrCount() - 1) EnsureCaretVisible();
}

int32_t TCustomZOVedu::GetCaretChar()
{
    TCustomMemoSource* s = GetSource();
    // In cells of the average width (a wide character counts two).
    return (TextToPixelChar(s->GetCaretPoint()) - PaintX()) / CharWidth();
}

int32_t TCustomZOVedu::GetCaretLine()
{
    int32_t seg;
    return GetWBPositionEx(GetSource()->GetCaretPoint(), seg).Y - winLine_;
}

void TCustomZOVedu::CheckRealPosition()
{
    // Two views of one buffer each keep their own caret: the one taking the focus puts it back.
    TCustomMemoSource* s = GetSource();
    if (!(s->GetCaretPoint() == lastCaret_)) s->JumpTo(lastCaret_.X, lastCaret_.Y);
}
