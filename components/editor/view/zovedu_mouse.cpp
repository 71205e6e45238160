// The editor view's mouse: placing the caret, selecting by dragging (with the timer that scrolls
// while the pointer is outside), dragging a block, web addresses under the pointer and gutter
// clicks.
#include "components/editor/view/zovedu.h"

#include "components/base/visual/zccommon_scroll.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include <cctype>
#include <cstring>

// ---- mouse ----------------------------------------------------------------------------------

bool IsOpenableUrl(const std::string& Url)
{
    // Tests a prefix without regard to case. The prefix itself must be given in lower case,
    // because only the character of Url is lowered.
    auto starts = [&](const char* p) {
        const size_t n = std::strlen(p);
        if (Url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(Url[i])) != p[i]) return false;
        // The cast to unsigned char above is required, as std::tolower is undefined for negative
        // values, which bytes of UTF-8 text can have.
        return true;
    };
    return starts("http://") || starts("https://") || starts("mailto:") || starts("www.");
}

void TCustomZOVedu::SetPosByMouse(int X, int Y)
{
    // With word wrap a point left of the text counts as one on its left edge, and DoSelTimer does
    // the same.
    if (wordWrap_) X = std::max(X, int(PaintX()));
    TCustomMemoSource* s = GetSource();
    const TMemoPoint p = clampedPos(X, Y);
    // The selection stays while the caret follows the mouse.
    const TStringsOptions o = s->GetOptions();
    // The option is switched on just for the jump. MouseDown depends on this: it still has to see
    // the old selection after the caret has moved, both to start a block drag and to extend with
    // Shift.
    s->SetOptions(o | OptionBit(soPersistentBlocks));
    s->JumpTo(p.X, p.Y);
    // The complete saved set goes back, so a buffer that had persistent blocks switched on keeps
    // them.
    s->SetOptions(o);
}

TMemoPoint TCustomZOVedu::clampedPos(int X, int Y)
{
    TMemoPoint p = PointToPos(X, Y);
    // Only the lower bound is applied to the column, so the result may still lie beyond the end of
    // its line.
    p.X = std::max<int32_t>(0, p.X);
    p.Y = std::clamp<int32_t>(p.Y, 0, std::max<int32_t>(0, GetSource()->GetStrCount() - 1));
    return p;
}

bool TCustomZOVedu::IsUrlUnderPoint(TMemoPoint P, std::string& Url, bool OnlyTest)
{
    TCustomMemoSource* s = GetSource();
    if (P.Y < 0 || P.Y >= s->GetStrCount() || P.X < 0) return false;
    const std::string_view colors = s->ColorDataView(P.Y);
    // An address is recognised by its colour byte, 12, not by its text. A column past the colour
    // data is no hit.
    if (size_t(P.X) >= colors.size() || uint8_t(colors[size_t(P.X)]) != 12) return false;
    // Url is left untouched in this case, so callers that only test must not read it.
    if (OnlyTest) return true;
    // The range [a, b) grows both ways while the colour stays 12. If columns 4 to 9 have it and
    // P.X is 6, a ends at 4 and b at 10, giving six characters.
    size_t a = size_t(P.X), b = size_t(P.X) + 1;
    while (a > 0 && uint8_t(colors[a - 1]) == 12) --a;
    while (b < colors.size() && uint8_t(colors[b]) == 12) ++b;
    // The colour columns are used as character indexes into the line, which presumes one colour
    // byte per character.
    const TMemoString line = s->GetLine(P.Y);
    Url = QString::fromStdU32String(line.substr(a, b - a)).toStdString();
    return true;
}

bool TCustomZOVedu::MouseAtHotString(int X, int Y)
{
    if (!GetSource()->HighlightUrls || X < PaintX()) return false;
    std::string url;
    // The point is deliberately not clamped: below the last line it must miss, and clamping would
    // move it onto a real one.
    return IsUrlUnderPoint(PointToPos(X, Y), url, true);
}

void TCustomZOVedu::MemoJumpToUrl(const std::string& Url)
{
    bool handled = false;
    // The handler sees the address first, even one that IsOpenableUrl would refuse, and can set
    // handled to keep the desktop out of it.
    if (OnJumpToUrl) OnJumpToUrl(this, Url, handled);
    // Only web and mail addresses are handed to the desktop, never files or scripts.
    if (!handled && IsOpenableUrl(Url)) JumpToURL(Url);
}

void TCustomZOVedu::DoClickGutter(int32_t LinePos, int32_t ImageIndex, TShiftState Shift)
{
    if (OnClickGutter) OnClickGutter(this, LinePos, ImageIndex, Shift);
}

void TCustomZOVedu::killSelTimer()
{
    // States 1 (selecting) and 2 (dragging a block) are the ones with a timer running. State 0 is
    // idle and 3 marks a finished double or triple click, so both are left alone.
    if (editState_ != 1 && editState_ != 2) return;
    KillHintTimer();
    if (HandleAllocated()) KillTimer(GetHandle(), SelTimer);
    // The screen cursor is reset only if DoSelTimer had changed it for a block drag.
    if (dragCursorSet_ && Screen) Screen->SetCursor(crDefault);
    dragCursorSet_ = false;
    editState_ = 0;
}

void TCustomZOVedu::CancelDragging()
{
    if (editState_ != 1 && editState_ != 2) return;
    TCustomMemoSource* s = GetSource();
    // Stopping the drag and clearing the selection are bracketed as one update of the buffer.
    s->BeginUpdate(44);
    killSelTimer();
    s->ClearSelection();
    s->EndUpdate();
}

void TCustomZOVedu::DoSelTimer()
{
    if (editState_ != 1 && editState_ != 2) return;
    TCustomMemoSource* s = GetSource();
    // The position comes from the last recorded pointer place and not from parameters, so the
    // method serves a timer tick as well as a mouse move.
    int X = lastMousePt_.X;
    if (wordWrap_) X = std::max(X, int(PaintX()));
    const TMemoPoint m = clampedPos(X, lastMousePt_.Y);
    // Nothing is done while the pointer stays on the same column and the caret is already on its
    // line.
    if (m.X == lastMouse_.X && m.Y == s->GetCurLine()) return;
    if (editState_ == 1) {
        // The direction is judged by column alone, and an equal column counts as forward. It has
        // to be worked out before lastMouse_ is overwritten and before snapToWord reads it.
        movingForward_ = m.X >= lastMouse_.X;
        lastMouse_ = m;
        s->BeginUpdate(43);
        try {
            // Holding Alt turns the drag into a column selection even midway; releasing it goes
            // back to a stream unless the press itself was made with Alt.
            const bool column = mouseColumn_ || (KeysToShift() & ssAlt);
            const TMemoPoint end = column ? m : snapToWord(m);
            // snapToWord on the line above may just have set wordSnapped_, so the anchor is
            // corrected in the same step as the first snap.
            if (wordSnapped_ && !anchorAdjusted_) adjustAnchor();
            TMemoPoint a = anchor_, b = end;
            if (a.X == b.X && a.Y == b.Y) {
                s->ClearSelection();
            } else if (column) {
                // The block is the rectangle of cells between the two points as drawn.
                const int32_t ca = s->CellOfColumn(a.Y, a.X), cb = s->CellOfColumn(b.Y, b.X);
                s->SetSelection(stBlockSel, std::min(ca, cb), std::min(a.Y, b.Y), std::max(ca, cb),
                                std::max(a.Y, b.Y));
            } else {
                // A stream selection needs its start first, ordered by line and then by column.
                // The swap works on copies, so anchor_ stays where the drag began.
                if (b.Y < a.Y || (b.Y == a.Y && b.X < a.X)) std::swap(a, b);
                s->SetSelection(stStreamSel, a.X, a.Y, b.X, b.Y);
            }
            // The caret goes to end and not to b, which may hold the anchor after the swap.
            s->JumpTo(end.X, end.Y);
        } catch (...) {
            // EndUpdate has to balance BeginUpdate on the failure path too, after which the
            // exception travels on.
            s->EndUpdate();
            throw;
        }
        s->EndUpdate();
    } else {
        // While a block is dragged the caret shows where it would land, and the persistent option
        // keeps the selection alive meanwhile. Over the block itself the cursor says that dropping
        // is not possible.
        lastMouse_ = m;
        const TStringsOptions o = s->GetOptions();
        s->SetOptions(o | OptionBit(soPersistentBlocks));
        s->JumpTo(m.X, m.Y);
        s->SetOptions(o);
        if (Screen) {
            Screen->SetCursor(s->IsPosInBlock(m.X, m.Y) ? TCursor(crNoDrop) : DragCursor);
            dragCursorSet_ = true;
        }
    }
}

TMemoPoint TCustomZOVedu::snapToWord(TMemoPoint M)
{
    // With extended selection a drag that enters a word on its moving side takes the whole word.
    TCustomMemoSource* s = GetSource();
    if (!HasOption(moExtendedSel)) return M;
    int32_t S = 0, E = 0;
    if (!s->WordBounds(M.X, M.Y, S, E, wsWordOnly) || E < S) return M;
    // The word covers caret columns S - 1 to E. With S = 5 and E = 9, moving forward through
    // columns 5 to 9 snaps to 9, and moving backward through 8 to 4 snaps to 4.
    const bool inside = movingForward_ ? (M.X <= E && M.X > S - 1) : (M.X < E && M.X >= S - 1);
    // A drag still within the word it began in selects by character.
    const bool anchorInWord = anchor_.Y == M.Y && S <= anchor_.X && anchor_.X <= E;
    // The pointer must be moving away from the anchor. Coming back towards it shrinks the
    // selection without snapping.
    const bool movingSide =
        anchor_.Y == M.Y ? (anchor_.X <= M.X) == movingForward_ : (M.Y > anchor_.Y) == movingForward_;
    if (!inside || anchorInWord || !movingSide) return M;
    wordSnapped_ = true;
    return {movingForward_ ? E : S - 1, M.Y};
}

void TCustomZOVedu::adjustAnchor()
{
    // After the first snap the anchor's own word is taken whole too.
    int32_t S = 0, E = 0;
    // With S = 5, E = 9 and the anchor at 7, a forward drag moves the anchor to 4 and a backward
    // one to 9, so the word is covered from its far side.
    if (GetSource()->WordBounds(anchor_.X, anchor_.Y, S, E, wsWordOnly) && S <= anchor_.X && anchor_.X < E)
        anchor_.X = movingForward_ ? S - 1 : E;
    // Set even if the anchor did not move, so the correction is tried once; MouseDown resets the
    // flag.
    anchorAdjusted_ = true;
}

void TCustomZOVedu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomMemoSource* s = GetSource();
    if (!Focused() && CanFocus() && !IsDesigning()) {
        // A click into an unfocused view starts afresh, even inside the selection.
        if (Button == mbLeft) s->ClearSelection();
        // Taking the focus can run handlers that scroll, so the window position is saved and put
        // back. X and Y then refer to the text the user saw when pressing.
        const int32_t wl = winLine_, wc = winChar_;
        SetFocus();
        // The form may refuse the focus (a handler of the control that had it moved it on):
        // then the press does nothing here.
        if (TCustomForm* f = GetParentForm(this); f && f->GetActiveControl() != this) {
            SetMouseCapture(false);
            return;
        }
        SetWinLine(wl);
        SetWinChar(wc);
    }
    KillHintTimer();
    // Read before SetPosByMouse moves the caret, because Shift+click extends from the old place.
    const TMemoPoint before = s->GetCaretPoint();
    int32_t foldLine;
    pressedFold_ = Button == mbLeft && CheckMouseOnButton(X, Y, foldLine);
    // A press on a fold button leaves the caret alone, and so does another button than the left if
    // moDisableRightClickMove is set.
    if (!pressedFold_ && !(Button != mbLeft && HasOption(moDisableRightClickMove))) SetPosByMouse(X, Y);
    lastMousePt_ = {X, Y};
    if (Button == mbLeft && !pressedFold_) {
        const auto now = std::chrono::steady_clock::now();
        const auto sinceDbl = std::chrono::duration_cast<std::chrono::milliseconds>(now - dblTime_).count();
        const int dist = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        if (Shift & ssDouble) {
            dblTime_ = now;
            dblPt_ = {X, Y};
            hadDbl_ = true;
            if (X >= PaintX()) {
                // State 3 keeps the marked word or line: MouseMove does not extend it, and MouseUp
                // resets the state without clearing, as it would in state 0.
                editState_ = 3;
                if (HasOption(moDblClickLine))
                    s->MarkLine();
                else
                    s->MarkWordWithType(WordSelectionType);
            }
        } else if (!HasOption(moDblClickLine) && HasOption(moTripleClick) && hadDbl_ &&
                   sinceDbl < QApplication::doubleClickInterval() && X >= PaintX() &&
                   std::abs(X - dblPt_.X) <= dist && std::abs(Y - dblPt_.Y) <= dist) {
            // A third press close enough in time and place to the double click marks the line.
            // Clearing hadDbl_ makes a fourth press an ordinary one.
            editState_ = 3;
            s->MarkLine();
            hadDbl_ = false;
        } else if (editState_ == 0) {
            // The caret after the clamped placement is compared with the raw position below; a
            // difference means the press was off the text.
            const TMemoPoint c = s->GetCaretPoint();
            // A drag starts only on text itself: not past a line's end the caret cannot reach,
            // not below the last line.
            const TMemoPoint m = PointToPos(X, Y);
            const bool onText =
                (m.X == c.X || !s->HasOption(soLimitEOL)) && (m.Y == c.Y || s->HasOption(soBeyondFileEnd));
            const bool inBlock = PosInBlock(c.X, c.Y);
            // A drag is offered only for a writable buffer and without Shift, since Shift+click
            // inside a selection is meant to extend it.
            if (onText && inBlock && !HasOption(moDisableDrag) && !s->GetReadOnly() && !(Shift & ssShift)) {
                editState_ = 2;
                anchor_ = c;
            } else {
                editState_ = 1;
                mouseColumn_ = (Shift & ssAlt) != 0;
                if (Shift & ssShift) {
                    // Extend: the far end of the selection (or the caret before the click) stays.
                    TMemoPoint a = before;
                    // If the caret stood at the start of the selection, its end becomes the
                    // anchor, otherwise its start does. For a selection from (2, 1) to (6, 3) with
                    // the caret at (2, 1), the anchor is (6, 3).
                    if (s->GetSelectionType() != stNotSelected) {
                        const TMemoRect r = s->GetSelectionRect();
                        a = (before.X == r.Left && before.Y == r.Top) ? TMemoPoint{r.Right, r.Bottom}
                                                                      : TMemoPoint{r.Left, r.Top};
                    }
                    anchor_ = a;
                    // No clamped position has column -1, so DoSelTimer cannot take its early
                    // return and the selection is extended at once.
                    lastMouse_ = {-1, -1};
                    DoSelTimer();
                } else {
                    s->ClearSelection();
                    anchor_ = c;
                }
            }
            // Starting from the caret lets the first ticks pass without effect until the pointer
            // really moves.
            lastMouse_ = s->GetCaretPoint();
            wordSnapped_ = anchorAdjusted_ = false;
            if (HandleAllocated()) SetTimer(GetHandle(), SelTimer, 30);
        }
    } else if (Button == mbRight) {
        // A right press ends a running drag but, unlike CancelDragging, keeps what has been
        // selected.
        killSelTimer();
    }
    pressedHot_ = MouseAtHotString(X, Y);
    pressedGutter_ = X >= 0 && X < RealGutterWidth();
    TZcCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomZOVedu::PosInBlock(int32_t Char, int32_t Line)
{
    TCustomMemoSource* s = GetSource();
    if (!s->IsPosInBlock(Char, Line)) return false;
    // A stream selection that covers only text is not hit beyond a line's end.
    if (HasOption(moSelectOnlyText) && s->GetSelectionType() == stStreamSel)
        return Line < s->GetStrCount() && Char <= s->LineLength(Line);
    return true;
}

bool TCustomZOVedu::DoSetCursor()
{
    QWidget* w = Widget();
    if (!w) return false;
    const TPoint m = ScreenToClient(GetMessagePos());
    // The arrow where a click does not place the caret in text: the gutter and line numbers,
    // and a selection that may be dragged (on text the caret can reach).
    auto arrow = [&] {
        if (m.X < PaintX()) return true;
        TCustomMemoSource* s = GetSource();
        if (s->GetSelectionType() == stNotSelected) return false;
        // The position is left unclamped so that the tests below can reject points outside the
        // text.
        const TMemoPoint p = PointToPos(m.X, m.Y);
        if (p.Y < 0 || p.X < 0) return false;
        if (p.Y >= s->GetStrCount() && !s->HasOption(soBeyondFileEnd)) return false;
        const int32_t length = p.Y < s->GetStrCount() ? s->LineLength(p.Y) : 0;
        if (p.X > length && s->HasOption(soLimitEOL)) return false;
        return PosInBlock(p.X, p.Y);
    };
    if (!arrow()) return false;
    w->setCursor(Qt::ArrowCursor);
    return true;
}

void TCustomZOVedu::MouseMove(TShiftState Shift, int X, int Y)
{
    TZcCustomControl::MouseMove(Shift, X, Y);
    lastMousePt_ = {X, Y};
    if (editState_ == 1 || editState_ == 2) {
        DoSelTimer();
        return;
    }
    // The hand over a web address replaces the control's cursor, which comes back afterwards.
    if (editState_ == 0 && GetSource()->HighlightUrls && MouseAtHotString(X, Y)) {
        // The cursor is saved only on entering an address. Saving it again while the hand is shown
        // would store the hand itself, and the old cursor could not come back.
        if (GetCursor() != crMemoHand) {
            savedCursor_ = GetCursor();
            SetCursor(crMemoHand);
        }
    } else if (GetCursor() == crMemoHand) {
        SetCursor(savedCursor_);
    }
}

void TCustomZOVedu::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomMemoSource* s = GetSource();
    if (Button == mbLeft) {
        // A release in state 0 had no drag or multiple click before it, so it clears the
        // selection.
        switch (editState_) {
            case 0: s->ClearSelection(); break;
            case 1:
                killSelTimer();
                if (!s->IsValidBlockPos(s->GetCurChar(), s->GetCurLine())) s->ClearSelection();
                break;
            case 2: {
                // The timer is stopped and the state reset before the move, so no tick can act on
                // the block while the buffer changes.
                killSelTimer();
                // Ctrl is read at the release, not at the press, so the user can still decide
                // during the drag.
                const bool done = MoveBlockToPosEx(!(Shift & ssCtrl));
                if (!done) s->ClearSelection();
                break;
            }
            default: editState_ = 0; break;
        }
        // Both the press and the release have to fall on an address. The release point is looked
        // up afresh, because the text may have scrolled in between.
        if (pressedHot_ && editState_ == 0 && s->HighlightUrls) {
            std::string url;
            if (IsUrlUnderPoint(PointToPos(X, Y), url, false)) {
                std::string upper = url;
                for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
                // A bare mail address would fail IsOpenableUrl, so it gets the scheme it lacks.
                // The upper-case copy serves this test alone, and the address keeps its own case.
                if (IsEmailString(url) && upper.find("MAILTO:") == std::string::npos) url = "mailto:" + url;
                MemoJumpToUrl(url);
            }
        }
    }
    pressedHot_ = false;
    TZcCustomControl::MouseUp(Button, Shift, X, Y);
    gutterMouseUp(Button, Shift, X, Y);
}
