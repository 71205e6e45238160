// The selection (a stream of text or a column block) and every operation on the selected
// block: delete, clipboard, paste, move, duplicate and the line-by-line transformations.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_funcs.h"
#include "components/editor/buffer/zcstring_session.h"

#include "platform/classes/streams.h"

#include <algorithm>

namespace {

// The characters of S at display columns [From, To), padded with blanks to Pad characters.
TMemoString columnsOf(const TMemoString& E, int32_t From, int32_t To, int32_t Pad)
{
    // From is a start index and To an end that isn't included, so "abc" with From 1, To 5 and Pad
    // 4 gives "bc" and then two blanks. Callers pass MaxInt as To for "up to the end of the line".
    TMemoString r;
    // A start at or past the end of the text has to skip substr, which throws for a start beyond
    // the size. The result then consists of padding alone.
    if (From < int32_t(E.size()) && To > From)
        r = E.substr(size_t(From), size_t(std::min<int32_t>(To, int32_t(E.size())) - From));
    if (int32_t(r.size()) < Pad) r.append(size_t(Pad - int32_t(r.size())), U' ');
    return r;
}

// Makes the same cut as columnsOf on a line's colour bytes. Missing places are filled with zero
// bytes instead of blanks, so a padded piece and its colours keep the same length.
std::string bytesOf(const std::string& E, int32_t From, int32_t To, int32_t Pad)
{
    std::string r;
    if (From < int32_t(E.size()) && To > From)
        r = E.substr(size_t(From), size_t(std::min<int32_t>(To, int32_t(E.size())) - From));
    if (int32_t(r.size()) < Pad) r.append(size_t(Pad - int32_t(r.size())), '\0');
    return r;
}

}  // namespace

// ---- selection state -------------------------------------------------------------------------

void TCustomMemoSource::CheckSelectionType(TSelectionType& Sel)
{
    // A block option that allows one kind of selection forces that kind, and bkNone removes the
    // selection. With another option Sel stays as it came in.
    if (Sel != stNotSelected) {
        if (BlockOption == bkNone)
            Sel = stNotSelected;
        else if (BlockOption == bkStreamSel)
            Sel = stStreamSel;
        else if (BlockOption == bkBlockSel)
            Sel = stBlockSel;
    }
    // The handler runs after the option has been applied, and also when nothing is selected.
    if (OnGetSelectionType) OnGetSelectionType(this, Sel);
}

void TCustomMemoSource::SetSelectionType(TSelectionType T)
{
    if (T == SelectionType) return;
    TMemoUpdateScope u(this, 13);
    SelectionType = T;
    CheckSelectionType(SelectionType);
}

// Converts an existing selection to the kind the new option allows. The update scope is opened
// only when the kind really changes, and the edges keep their numbers.
void TCustomMemoSource::SetBlockOption(TBlockOption O)
{
    BlockOption = O;
    TSelectionType t = SelectionType;
    if (t == stStreamSel && O == bkBlockSel)
        t = stBlockSel;
    else if (t == stBlockSel && O == bkStreamSel)
        t = stStreamSel;
    else if (O == bkNone)
        t = stNotSelected;
    if (t != SelectionType) {
        TMemoUpdateScope u(this, 13);
        SelectionType = t;
    }
}

TMemoRect TCustomMemoSource::GetSelectionRect() const
{
    // What these four numbers mean depends on SelectionType. A stream selection holds display
    // columns and its Right is not included. A column block holds cells and its Right cell is
    // included, which is why other methods add 1 to it.
    return {BlockStart->Column, BlockStart->LineNo, BlockEnd->Column, BlockEnd->LineNo};
}

void TCustomMemoSource::SetSelectionRect(const TMemoRect& R)
{
    TMemoUpdateScope u(this, 17);
    BlockStart->SetPosition(R.Left, R.Top);
    BlockEnd->SetPosition(R.Right, R.Bottom);
}

void TCustomMemoSource::SetSelection(TSelectionType T, int32_t StartChar, int32_t StartLine, int32_t EndChar,
                                     int32_t EndLine)
{
    TMemoUpdateScope u(this, 31);
    SelectionType = T;
    SetSelectionRect({StartChar, StartLine, EndChar, EndLine});
}

// The kind comes from the caller, not from SelectionType. Left equal to Right is empty for a
// stream, but for a column block it is one cell wide, because the right cell belongs to the block.
bool TCustomMemoSource::IsBlockEmpty(TSelectionType T) const
{
    const TMemoRect r = GetSelectionRect();
    switch (T) {
        case stStreamSel: return r.Bottom < r.Top || (r.Bottom == r.Top && r.Right <= r.Left);
        case stBlockSel: return r.Bottom < r.Top || r.Right < r.Left;
        default: return true;
    }
}

bool TCustomMemoSource::IsValidBlockPos(int32_t Char, int32_t Line) const
{
    // Tells whether a position is one a selection can be extended from: either end of a stream, or
    // one of the four corners of a column block. UnivMark uses it to choose between extending and
    // starting anew.
    const TMemoRect r = GetSelectionRect();
    switch (SelectionType) {
        case stStreamSel: return (Char == r.Left && Line == r.Top) || (Char == r.Right && Line == r.Bottom);
        case stBlockSel: {
            // The block's edges are cells.
            const int32_t cell = CellOfColumn(Line, Char);
            return (Line == r.Top || Line == r.Bottom) && (cell == r.Left || cell == r.Right);
        }
        // With no selection the answer is true, so a caller that needs an existing selection must
        // test SelectionType itself, as UnivMark does.
        default: return true;
    }
}

void TCustomMemoSource::SelectionBounds(int32_t Line, int32_t& From, int32_t& To) const
{
    From = To = 0;
    const TMemoRect r = GetSelectionRect();
    if (SelectionType == stStreamSel) {
        if (Line < r.Top || Line > r.Bottom) return;
        if (r.Top == r.Bottom) {
            From = r.Left;
            To = r.Right;
        } else if (Line == r.Top) {
            From = r.Left;
            To = MaxInt;
        } else if (Line == r.Bottom) {
            To = r.Right;
        } else {
            To = MaxInt;
        }
    } else if (SelectionType == stBlockSel) {
        // Adding 1 turns the included right cell into an end that is not included. MaxInt is
        // passed on unchanged, as adding 1 to it would overflow.
        if (Line >= r.Top && Line <= r.Bottom)
            BlockColumns(Line, std::min(r.Left, r.Right), r.Right == MaxInt ? MaxInt : std::max(r.Left, r.Right) + 1,
                         From, To);
    }
    if (From > To) std::swap(From, To);
}

bool TCustomMemoSource::IsPosInBlock(int32_t Char, int32_t Line) const
{
    int32_t f, t;
    SelectionBounds(Line, f, t);
    // The column just after the selection is outside it, so MoveBlockEx accepts a caret standing
    // right behind the block. Without a selection the range is 0 to 0 and the answer is false.
    return f <= Char && Char < t;
}

TMemoPoint TCustomMemoSource::PointToSelPoint(TMemoPoint P) const
{
    const TMemoRect r = GetSelectionRect();
    if (SelectionType == stStreamSel) {
        // Only the first line of a stream starts at Left, the others start at column 0. The test
        // needs the line number of the text, so it comes before Y is made relative.
        if (P.Y == r.Top) P.X -= r.Left;
        P.Y -= r.Top;
    } else if (SelectionType == stBlockSel) {
        // Each line's piece starts at the column of the block's left cell on that line.
        P.X -= ColumnOfCell(P.Y, r.Left);
        P.Y -= r.Top;
    }
    return P;
}

TMemoPoint TCustomMemoSource::SelPointToPoint(TMemoPoint P) const
{
    const TMemoRect r = GetSelectionRect();
    if (SelectionType == stStreamSel) {
        if (P.Y == 0) P.X += r.Left;
        P.Y += r.Top;
    } else if (SelectionType == stBlockSel) {
        // Y is turned back into a line of the text first, because ColumnOfCell needs the real line
        // to find where the left cell lies on it.
        P.Y += r.Top;
        P.X += ColumnOfCell(P.Y, r.Left);
    }
    return P;
}

void TCustomMemoSource::MarkBlockBegin()
{
    TMemoUpdateScope u(this, 11);
    BlockStart->Assign(*CaretPosition);
    // An existing column block stays one. Only when nothing was selected does marking an edge
    // start a stream selection.
    if (SelectionType == stNotSelected) SelectionType = stStreamSel;
}

void TCustomMemoSource::MarkBlockEnd()
{
    TMemoUpdateScope u(this, 12);
    BlockEnd->Assign(*CaretPosition);
    if (SelectionType == stNotSelected) SelectionType = stStreamSel;
}

void TCustomMemoSource::SetBlockAsColBlock()
{
    TMemoUpdateScope u(this, 15);
    if (SelectionType == stStreamSel) SelectionType = stBlockSel;
}

void TCustomMemoSource::SetBlockAsLineBlock()
{
    TMemoUpdateScope u(this, 14);
    if (SelectionType == stBlockSel) SelectionType = stStreamSel;
}

void TCustomMemoSource::SelectAll()
{
    if (BlockOption == bkNone) return;
    // KeepSelection is a counter, so nested users don't cancel each other. It has to go down again
    // on both the normal path and the exception path.
    ++KeepSelection;
    try {
        TMemoUpdateScope u(this, 18);
        // Clearing the kind first makes MarkBlockBegin start a stream, even if a column block was
        // selected before. The caret ends at the end of the text.
        SelectionType = stNotSelected;
        JumpTo(0, 0);
        MarkBlockBegin();
        JumpToFileEnd();
        MarkBlockEnd();
    } catch (...) {
        --KeepSelection;
        throw;
    }
    --KeepSelection;
}

void TCustomMemoSource::MarkLine()
{
    TMemoUpdateScope u(this, 19);
    SelectionType = stStreamSel;
    BlockStart->SetPosition(0, GetCurLine());
    // The end is column 0 of the next line, so that the line's own end is part of the selection.
    // On the last line of the text that next line doesn't exist, which DoWithBlockStr has to allow
    // for.
    BlockEnd->SetPosition(0, GetCurLine() + 1);
}

void TCustomMemoSource::JumpToBlockBegin()
{
    if (SelectionType == stNotSelected) return;
    const TMemoPoint p = blockStart();
    JumpTo(p.X, p.Y);
}

void TCustomMemoSource::JumpToBlockEnd()
{
    if (SelectionType == stNotSelected) return;
    const TMemoRect r = GetSelectionRect();
    int32_t from = r.Right, to;
    // For a column block the caret goes to the column where the last included cell starts on the
    // bottom line. The end of that cell is not used.
    if (SelectionType == stBlockSel) BlockColumns(r.Bottom, r.Right, r.Right + 1, from, to);
    JumpTo(from, r.Bottom);
}

TMemoPoint TCustomMemoSource::blockStart() const
{
    // Gives the top left corner as a caret position, with the left cell of a column block
    // converted to a column of its line. It depends on SelectionType, so callers read it before
    // DeleteBlock clears the kind.
    const TMemoRect r = GetSelectionRect();
    if (SelectionType == stBlockSel) return {ColumnOfCell(r.Top, r.Left), r.Top};
    return {r.Left, r.Top};
}

void TCustomMemoSource::UnivMark(void (TCustomMemoSource::*Move)(), TSelectionType SelType)
{
    std::function<void()> move;
    // A null Move leaves the function object empty. The other overload tests for that and then
    // marks without moving the caret.
    if (Move) move = [this, Move] { (this->*Move)(); };
    UnivMark(move, SelType);
}

void TCustomMemoSource::UnivMark(const std::function<void()>& Move, TSelectionType SelType)
{
    CheckSelectionType(SelType);
    TMemoUpdateScope u(this, 16);
    // A column block's edges are cells: the caret's column counts in its line's cells.
    const auto edge = [this, SelType](int32_t Line) {
        return SelType == stBlockSel ? CellOfColumn(Line, GetCurChar()) : GetCurChar();
    };
    // The caret's place before the move is kept, because it decides below which edge of the
    // selection follows the caret.
    const int32_t l0 = GetCurLine(), c0 = edge(l0);
    TMemoRect R = GetSelectionRect();
    // A caret on an edge of the present selection extends it. From anywhere else a new selection
    // starts at the caret.
    if (SelectionType != stNotSelected && IsValidBlockPos(GetCurChar(), l0)) {
        if (Move) Move();
        const int32_t l1 = GetCurLine(), c1 = edge(l1);
        if (SelType == stBlockSel) {
            // With a width of zero the direction of the move picks the edge; otherwise the old
            // caret cell does. With cells 2 to 5 and the caret on 5, a step to 6 finds 2 below 5
            // and sets Right to 6. With Left and Right both 4 and a step to 3, Left becomes 3.
            // Rows work the same way.
            int32_t& col =
                (R.Left == R.Right) ? (R.Left < c1 ? R.Right : R.Left) : (R.Left < c0 ? R.Right : R.Left);
            col = c1;
            int32_t& row =
                (R.Top == R.Bottom) ? (R.Top < l1 ? R.Bottom : R.Top) : (R.Top < l0 ? R.Bottom : R.Top);
            row = l1;
            // The moving edge may have crossed the fixed one. If the right edge of cells 2 to 5
            // goes to 1, the swap gives 1 to 2.
            if (R.Left > R.Right) std::swap(R.Left, R.Right);
            if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
        } else {
            // In a stream the end on which the caret stood follows it. With columns 3 to 6 on one
            // line and the caret at 3, a move to 8 gives 8 to 6, which the swap below turns into 6
            // to 8.
            if (c0 == R.Left && l0 == R.Top) {
                R.Left = c1;
                R.Top = l1;
            } else {
                R.Right = c1;
                R.Bottom = l1;
            }
            if (R.Bottom < R.Top || (R.Bottom == R.Top && R.Right < R.Left)) {
                std::swap(R.Left, R.Right);
                std::swap(R.Top, R.Bottom);
            }
        }
    } else {
        // The new selection begins with no length at the old caret. After the move, the end lying
        // in the direction of travel is set to the new caret.
        R = {c0, l0, c0, l0};
        if (Move) Move();
        const int32_t l1 = GetCurLine(), c1 = edge(l1);
        if (l1 == l0) {
            if (c1 > c0)
                R.Right = c1;
            else
                R.Left = c1;
        } else if (l1 < l0) {
            R.Left = c1;
            R.Top = l1;
        } else {
            R.Right = c1;
            R.Bottom = l1;
        }
    }
    SetSelectionRect(R);
    SelectionType = SelType;
}

// ---- the selection as lines ------------------------------------------------------------------

int32_t TCustomMemoSource::SelectionLineCount() const
{
    if (SelectionType == stNotSelected) return 0;
    const TMemoRect r = GetSelectionRect();
    // The last line counts even if a stream ends at its column 0, so a line marked by MarkLine
    // gives 2.
    return r.Bottom - r.Top + 1;
}

TMemoString TCustomMemoSource::selectedPart(const TMemoRect& r, int32_t line, bool WithTabs) const
{
    const TMemoString S = GetStoredLine(line);
    // Display columns are cut from the expanded text; with WithTabs they are converted to
    // character indices of the stored text instead.
    auto cut = [&](int32_t from, int32_t to, int32_t pad) {
        // Without tabs in the stored text the requested columns can be cut directly. If tabs
        // aren't wanted, the cut is made from the expanded line.
        if (!WithTabs || S.find(U'\t') == TMemoString::npos)
            return columnsOf(WithTabs ? S : GetLine(line), from, to, pad);
        // A tab cut by an edge gives the blanks of its columns inside, as DeleteBlock takes it.
        TMemoString t = StoredColumns(S, from, to);
        const int32_t end = GetRelativeTabIndex(S, int32_t(S.size()));
        // Works out how many of the wanted columns the text really covers, and blanks make up the
        // rest. If the line ends at column 5, a cut from 3 to 10 has a width of 2, so a pad of 7
        // adds 5 blanks.
        const int32_t width = std::max(std::min(to, end) - from, 0);
        if (width < pad) t.append(size_t(pad - width), U' ');
        return t;
    };
    if (SelectionType == stBlockSel) {
        int32_t from, to;
        BlockColumns(line, r.Left, r.Right + 1, from, to);
        // Padding to the full width of the range keeps the rows of a column block aligned when a
        // line is shorter than the block.
        return cut(from, to, to - from);
    }
    if (r.Top == r.Bottom) return cut(r.Left, r.Right, r.Right - r.Left);
    // Pieces of a stream over several lines get no padding: the first runs to its line's end and
    // the last begins at column 0. Only a selection within one line is padded to its full width.
    if (line == r.Top) return cut(r.Left, MaxInt, 0);
    if (line == r.Bottom) return cut(0, r.Right, 0);
    return WithTabs ? S : GetLine(line);
}

TMemoString TCustomMemoSource::GetSelectionLine(int32_t Index, bool WithTabs) const
{
    // Without a selection the count is 0, so every index is out of range and the result is an
    // empty string.
    if (Index < 0 || Index >= SelectionLineCount()) return {};
    const TMemoRect r = GetSelectionRect();
    return selectedPart(r, r.Top + Index, WithTabs);
}

TMemoLines TCustomMemoSource::GetSelectionLines(bool WithTabs) const
{
    TMemoLines out;
    if (SelectionType == stNotSelected) return out;
    const TMemoRect r = GetSelectionRect();
    for (int32_t line = r.Top; line <= r.Bottom; ++line) out.push_back(selectedPart(r, line, WithTabs));
    return out;
}

std::vector<std::string> TCustomMemoSource::GetSelectionColors()
{
    // Entry i belongs to entry i of GetSelectionLines. The choice of cases here follows
    // selectedPart, and a change to one has to be made in the other, or text and colours of a
    // piece no longer match.
    std::vector<std::string> out;
    if (SelectionType == stNotSelected) return out;
    const TMemoRect r = GetSelectionRect();
    for (int32_t line = r.Top; line <= r.Bottom; ++line) {
        const std::string E = GetStoredColorData(line);
        if (SelectionType == stBlockSel) {
            int32_t from, to;
            BlockColumns(line, r.Left, r.Right + 1, from, to);
            out.push_back(bytesOf(E, from, to, to - from));
        } else if (r.Top == r.Bottom)
            out.push_back(bytesOf(E, r.Left, r.Right, r.Right - r.Left));
        else if (line == r.Top)
            out.push_back(bytesOf(E, r.Left, MaxInt, 0));
        else if (line == r.Bottom)
            out.push_back(bytesOf(E, 0, r.Right, 0));
        else
            out.push_back(E);
    }
    return out;
}

// ---- deleting --------------------------------------------------------------------------------

void TCustomMemoSource::DeleteBlock()
{
    if (SelectionType == stNotSelected) return;
    // The edges and the kind are copied first. The loops below work with these fixed values while
    // the text under them changes.
    const TMemoRect r = GetSelectionRect();
    const TSelectionType t = SelectionType;
    TMemoUpdateScope u(this, 22);
    TPosition* back = nullptr;
    DeferMaxLine = true;
    try {
        // Goes from the bottom up: first the selected start of the last line, then the whole lines
        // between, then the tail of the first line. What is left of the last line is then joined
        // to the first.
        if (t == stStreamSel && r.Bottom > r.Top) {
            JumpTo(r.Right, r.Bottom);
            back = CopyCurrent();
            DeleteToLineBegin();
            for (int32_t i = r.Top + 1; i < r.Bottom; ++i) {
                JumpTo(0, r.Top + 1);
                DeleteLine();
            }
            JumpTo(r.Left, r.Top);
            DeleteToLineEnd();
            // With the tail of the first line gone, the caret stands at the line's end. Deleting
            // to the right there removes the line end and joins the two remainders.
            DeleteCharRight();
        } else {
            back = CopyCurrent();
            for (int32_t line = r.Top; line <= r.Bottom; ++line) {
                const TMemoString& S = GetStoredLine(line);
                // The right cell of a column block is included, so 1 is added to get the end. The
                // right column of a stream is already an end that is not included.
                int32_t left = r.Left, right = t == stBlockSel ? r.Right + 1 : r.Right;
                if (t == stBlockSel) BlockColumns(line, r.Left, r.Right + 1, left, right);
                if (S.find(U'\t') == TMemoString::npos) {
                    JumpTo(left, line);
                    DeleteRight(right - left);
                } else {
                    // An edge inside a tab takes only the tab's columns inside the block, as
                    // painted: the tab becomes blanks first and the rest of them stay.
                    SplitTabAt(line, left);
                    SplitTabAt(line, right);
                    // The line is fetched again because splitting a tab changes the stored text.
                    // Indices taken from the earlier state would be wrong.
                    const TMemoString& T = GetStoredLine(line);
                    const int32_t n = int32_t(T.size());
                    const int32_t a = std::min(GetRealTabIndex(T, left), n);
                    // DeleteRight counts stored characters while the edges are display columns, so
                    // both edges are converted and limited to the line's length. MaxInt stands for
                    // the line end and is not converted.
                    const int32_t b = right == MaxInt ? n : std::min(GetRealTabIndex(T, right), n);
                    JumpTo(left, line);
                    DeleteRight(b - a);
                }
            }
        }
        SelectionType = stNotSelected;
        if (back) RestorePosition(back);
        // The pointer is dropped once RestorePosition has had it, so the catch block can't delete
        // it again.
        back = nullptr;
    } catch (...) {
        delete back;
        // A failure must not leave the flag set, or later edits would go on deferring. On success
        // EndDeferredMaxLine finishes the work instead.
        DeferMaxLine = false;
        throw;
    }
    EndDeferredMaxLine();
}

bool TCustomMemoSource::CheckOverwriteBlock()
{
    // The count test limits this to an outermost operation, so steps nested in a larger update
    // don't delete the block. Persistent blocks and read-only text also prevent it. True means
    // that a block was deleted.
    if (UpdateCount <= 1 && HasOption(soOverwriteBlocks) && !HasOption(soPersistentBlocks) &&
        SelectionLineCount() > 0 && !GetReadOnly()) {
        DeleteBlock();
        return true;
    }
    return false;
}

// ---- clipboard -------------------------------------------------------------------------------

void TCustomMemoSource::CopyBlock()
{
    // Without a selection the clipboard is left as it is: emptying it would lose what the
    // person copied elsewhere.
    if (SelectionType == stNotSelected) return;
    const TMemoLines lines = GetSelectionLines(true);
    TMemoString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Line breaks stand between the pieces only. A marked line "abc" gives the pieces "abc"
        // and an empty one, so the text ends with one break and ClipboardToStrings can restore
        // both.
        if (i) text.push_back(U'\n');
        text += lines[i];
    }
    MemoClipboard().SetText(MemoToUtf8(text));
    // The clipboard receives plain text only, so the kind of selection is kept in the session for
    // the next paste.
    MemoSession().ClipSelType = SelectionType == stBlockSel ? cfBlockSel : cfStreamSel;
}

void TCustomMemoSource::CutBlock()
{
    if (SelectionType == stNotSelected) return;
    TMemoUpdateScope u(this, 20);
    CopyBlock();
    // On read-only text cutting still copies, but nothing is removed.
    if (!GetReadOnly()) DeleteBlock();
}

TMemoLines TCustomMemoSource::ClipboardToStrings()
{
    TMemoLines list;
    TMemoClipboard& c = MemoClipboard();
    if (!c.HasText()) return list;
    const TMemoString text = Utf8ToMemo(c.GetText());
    list = SplitMemoLines(text);
    // A final line break means that the text goes on with an empty line. The extra piece makes the
    // paste end at the start of a new line instead of behind the last text.
    if (!text.empty() && (text.back() == U'\n' || text.back() == U'\r')) list.emplace_back();
    return list;
}

void TCustomMemoSource::SetClipSelToStream() { MemoSession().ClipSelType = cfStreamSel; }

void TCustomMemoSource::PasteBlock()
{
    if (GetReadOnly()) return;
    // The old block is removed before anything is inserted, so that the new text takes its place.
    CheckOverwriteBlock();
    // The remembered kind belongs to a copy made by this program. Text from elsewhere goes in as a
    // stream, even if the last copy here was a column.
    if (!MemoClipboard().OwnedByThisProgram()) MemoSession().ClipSelType = cfStreamSel;
    TMemoLines list = ClipboardToStrings();
    // The lines go through PasteFromClipboard before they are inserted, so this call has to stay
    // ahead of InsertStrings.
    PasteFromClipboard(list);
    InsertStrings(list, MemoSession().ClipSelType == cfBlockSel);
    if (!HasOption(soPersistentBlocks)) ClearSelection();
}

// ---- inserting lines -------------------------------------------------------------------------

void TCustomMemoSource::InsertStrings(const TMemoLines& Strings, bool AsColumn)
{
    if (HasOption(soUseTabCharacter))
        PasteBlockFromStrings(Strings, AsColumn);
    else
        PasteBlockFromStrings(ExpandTabsInStrings(Strings, SpacesInTab), AsColumn);
}

void TCustomMemoSource::InsertString(const TMemoString& Text)
{
    const TSelectionType t = SelectionType;
    const TMemoRect r = GetSelectionRect();
    TMemoUpdateScope u(this, 39);
    // Whatever the insertion does to the selection, its former kind and edges are put back, on
    // failure as well. The edges are restored as plain numbers and are not adjusted for the
    // inserted text.
    auto restore = [&] {
        SelectionType = t;
        BlockStart->SetPosition(r.Left, r.Top);
        BlockEnd->SetPosition(r.Right, r.Bottom);
    };
    try {
        InsertStrings(SplitMemoLines(Text), false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TCustomMemoSource::PasteBlockFromStringsEx(const TMemoLines& Strings,
                                                const std::vector<std::string>* Colors, bool AsColumn)
{
    if (Strings.empty()) return;
    // The start is noted before any insertion, since the caret moves on with each row. The
    // selection edges set at the end are computed from it.
    const int32_t c0 = GetCurChar(), l0 = GetCurLine();
    const int32_t count = int32_t(Strings.size());
    // Lead: blanks put before the row (with colour bytes like its first).
    auto put = [&](int32_t i, int32_t Lead = 0) {
        TMemoString row = Strings[size_t(i)];
        row.insert(0, size_t(Lead), U' ');
        if (Colors && size_t(i) < Colors->size()) {
            std::string bytes = (*Colors)[size_t(i)];
            // The blanks in front take the colour byte of the row's first character, or zero if
            // the row has no bytes. Text and colours grow by the same number.
            bytes.insert(0, size_t(Lead), bytes.empty() ? '\0' : bytes[0]);
            return InsertEx(row, bytes);
        }
        Insert(row);
        return LastInsertLength;
    };
    TMemoUpdateScope u(this, 21);
    DeferMaxLine = true;
    try {
        // A single row needs no line break, so it shares the loop with a column. Only several rows
        // of stream text go through the other branch.
        if (count == 1 || AsColumn) {
            // A column goes by cells: each row starts at the cell of the paste column, whatever
            // wide characters stand before it. A shorter line is padded with blanks up to it,
            // also where the caret may not pass a line's end. A wide character that the cell
            // cuts moves right of the row, which a blank puts in the cell's place.
            const int32_t cell0 = CellOfColumn(l0, c0);
            auto toCell = [&](int32_t Line) {
                int32_t lead = 0;
                const int32_t col = ColumnOfCell(Line, cell0, &lead);
                JumpTo(col, Line);
                // A caret kept on tab edges cannot stand inside a tab: the tab becomes blanks.
                if (GetCurChar() != col && SplitTabAt(Line, col)) JumpTo(col, Line);
                // The caret has reached the column, so no padding is needed. Otherwise the line is
                // too short and blanks fill the gap up to it.
                if (GetCurChar() >= col) return lead;
                Insert(TMemoString(size_t(col - GetCurChar()), U' '));
                JumpToChar(col);
                return lead;
            };
            int32_t n = 0, lead = 0;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t k = put(i, lead);
                // Only the length of the first row is kept. It gives the width of the resulting
                // selection.
                if (i == 0) n = k;
                if (i + 1 < count) {
                    if (GetCurLine() + 1 < GetStrCount()) {
                        lead = toCell(GetCurLine() + 1);
                    } else {
                        // Below the last line of the text a new one is needed. The caret goes to
                        // the line's end first, so that the break doesn't carry any text down.
                        JumpToChar(ExpandedLength(GetCurLine(), false));
                        BreakLine();
                        lead = toCell(GetCurLine() + 1);
                    }
                }
            }
            if (count == 1 && !AsColumn) {
                SelectionType = stStreamSel;
                BlockStart->SetPosition(c0, l0);
                BlockEnd->SetPosition(c0 + n, l0);
                Navigate(0, n);
            } else {
                // The block's edges are cells: as wide as the first row is drawn.
                SelectionType = stBlockSel;
                BlockStart->SetPosition(cell0, l0);
                // Subtracting 1 turns the cell after the first row into the last included one. A
                // row of 3 narrow characters pasted at cell 4 ends before cell 7, so the block
                // covers cells 4 to 6.
                BlockEnd->SetPosition(CellOfColumn(l0, c0 + n) - 1, l0 + count - 1);
                if (count == 1) CursorDown();
            }
        } else {
            // The line is split at the caret first. Row 0 then goes behind the text before the
            // caret, and the last row goes in front of the text that followed it.
            InsertLine();
            put(0);
            JumpTo(0, l0 + 1);
            put(count - 1);
            const TMemoString& last = Strings.back();
            // The display width of the last row, with tabs counted as columns, is the column where
            // the inserted text ends. The selection and the caret both end there.
            const int32_t n = GetRelativeTabIndex(last, int32_t(last.size()));
            // The middle rows come after the outer two, each on a fresh line opened in front of
            // the last row. With 4 rows, b runs over 1 and 2 and the last row moves down to l0 +
            // 3.
            for (int32_t b = 1; b <= count - 2; ++b) {
                JumpTo(0, l0 + b);
                InsertLine();
                put(b);
            }
            SelectionType = stStreamSel;
            BlockStart->SetPosition(c0, l0);
            BlockEnd->SetPosition(n, l0 + count - 1);
            JumpTo(n, l0 + count - 1);
        }
    } catch (...) {
        DeferMaxLine = false;
        throw;
    }
    EndDeferredMaxLine();
}

void TCustomMemoSource::ChangeBlockTo(const TMemoString& Text)
{
    TMemoUpdateScope u(this, 38);
    const bool had = SelectionType != stNotSelected;
    // The place is read before DeleteBlock, which clears the kind and puts the caret back where it
    // was. Without a selection the stored edges mean nothing, so the text goes in at the caret.
    const TMemoPoint at = blockStart();
    DeleteBlock();
    if (had) JumpTo(at.X, at.Y);
    InsertString(Text);
}

void TCustomMemoSource::DuplicateBlock()
{
    if (SelectionType == stNotSelected) return;
    TMemoUpdateScope u(this, 69);
    const bool column = SelectionType == stBlockSel;
    // The copy goes in at the caret, not behind the block. The pieces are read before the kind is
    // cleared, as GetSelectionLines returns nothing without a selection.
    const TMemoLines lines = GetSelectionLines(true);
    SelectionType = stNotSelected;
    InsertStrings(lines, column);
}

bool TCustomMemoSource::MoveBlockEx(bool Move)
{
    // Refuses when the caret is inside the block, because a block can't be moved into itself.
    // False tells the caller that nothing was done.
    if (SelectionType == stNotSelected || IsPosInBlock(GetCurChar(), GetCurLine())) return false;
    TMemoUpdateScope u(this, 23);
    const bool column = SelectionType == stBlockSel;
    const TMemoLines lines = GetSelectionLines(true);
    // The target is kept as a position object while the block is deleted. Plain line and column
    // numbers would be out of date if the block stood before the caret.
    TPosition* at = CopyCurrent();
    try {
        // With Move false the block stays and the call makes a copy at the caret.
        if (Move) DeleteBlock();
        SelectionType = stNotSelected;
        RestorePosition(at);
        at = nullptr;
        InsertStrings(lines, column);
    } catch (...) {
        delete at;
        throw;
    }
    return true;
}

// ---- blocks in streams and files ------------------------------------------------------------

void TCustomMemoSource::WriteBlockToStream(TStream* S)
{
    std::string out;
    // Every piece gets a line break, including the last, unlike the text that CopyBlock builds.
    // Without a selection nothing is written.
    for (const TMemoString& l : GetSelectionLines(true)) out += MemoToUtf8(l) + "\n";
    if (!out.empty()) S->WriteBuffer(out.data(), int64_t(out.size()));
}

void TCustomMemoSource::ReadBlockFromStreamEx(TStream* S, bool AsColumn)
{
    std::string in(size_t(S->Remaining()), '\0');
    if (!in.empty()) S->ReadBuffer(in.data(), int64_t(in.size()));
    // No empty piece is added for a final line break here, unlike in ClipboardToStrings.
    InsertStrings(SplitMemoLines(Utf8ToMemo(in)), AsColumn);
}

void TCustomMemoSource::WriteBlockToFile(const std::string& Name)
{
    // The file is created before the selection is looked at, so with nothing selected it is still
    // created and stays empty.
    TFileStream f(Name, fmCreate);
    WriteBlockToStream(&f);
}

void TCustomMemoSource::ReadBlockFromFile(const std::string& Name)
{
    TFileStream f(Name, fmOpenRead | fmShareDenyWrite);
    ReadBlockFromStream(&f);
}

// ---- line transformations --------------------------------------------------------------------

void TCustomMemoSource::DoWithBlock(int32_t Code, void (TCustomMemoSource::*Mark)(),
                                    void (TCustomMemoSource::*Op)(), bool KeepCaret)
{
    const TSelectionType t = SelectionType;
    // The edges are copied because Mark sets new ones for the operation. The copies belong to this
    // method, and finish puts them back and deletes them.
    TPosition* bs = CopyPosition(*BlockStart);
    TPosition* be = CopyPosition(*BlockEnd);
    bool keep = false;
    TMemoPoint caret;
    TMemoUpdateScope u(this, Code);
    // Must run exactly once on each path, since it deletes the copies. The caret is moved before
    // the old selection is set again.
    auto finish = [&] {
        if (keep) JumpTo(caret.X, caret.Y);
        SelectionType = t;
        BlockStart->Assign(*bs);
        BlockEnd->Assign(*be);
        delete bs;
        delete be;
    };
    try {
        if (KeepCaret) {
            keep = true;
            caret = GetCaretPoint();
        }
        // With the kind cleared, a Mark that uses MarkBlockBegin or MarkBlockEnd starts a stream,
        // whatever was selected before.
        SelectionType = stNotSelected;
        (this->*Mark)();
        (this->*Op)();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TCustomMemoSource::DoWithBlockStr(int32_t Code,
                                       TMemoString (TCustomMemoSource::*Proc)(const TMemoString&) const,
                                       bool KeepCaret)
{
    if (SelectionType == stNotSelected) return;
    TMemoUpdateScope u(this, Code);
    const TMemoPoint caret = GetCaretPoint();
    const bool store = StoreColorData();
    // Tabs are kept only if the text may contain them; otherwise the pieces are taken from the
    // expanded lines.
    TMemoLines L = GetSelectionLines(HasOption(soUseTabCharacter));
    std::vector<std::string> C;
    if (store) C = GetSelectionColors();
    const TMemoRect r = GetSelectionRect();
    const TSelectionType t = SelectionType;
    // A marked last line ends on the line after it, which does not exist: deleting the block
    // removes no line end there, so pasting that empty piece back would add one.
    const size_t existing = size_t(std::max(0, GetStrCount() - r.Top));
    // With 10 lines and the last one marked, Top is 9 and Bottom 10, so there are 2 pieces but
    // only 1 existing line. The empty second piece is dropped.
    if (L.size() > existing) L.resize(existing);
    if (C.size() > existing) C.resize(existing);
    // A stream selection that ends at the start of a line selects nothing of that line (a
    // marked line ends so): the line is left as it is.
    const size_t pieces = t == stStreamSel && L.size() > 1 && r.Right == 0 && r.Bottom < GetStrCount()
                              ? L.size() - 1
                              : L.size();
    for (size_t i = 0; i < pieces; ++i) {
        // A column selection's lines and a stream selection's first line start at its left
        // column, the others at the line start.
        // (In cells, as the tab stops an outdent measures by.)
        BlockPieceColumn = t == stBlockSel ? r.Left : i == 0 ? CellOfColumn(r.Top, r.Left) : 0;
        TMemoString s = (this->*Proc)(L[i]);
        // When a piece changes its length, its colour bytes are put through the same Proc as if
        // they were characters, so that both are shortened or extended alike. If the length stays,
        // the colours do too.
        if (store && s.size() != L[i].size() && i < C.size()) {
            TMemoString cs(C[i].begin(), C[i].end());
            // The byte is widened without a sign first. Where char is signed, a value above 127
            // would otherwise become a huge character code.
            for (char32_t& ch : cs) ch = char32_t(uint8_t(ch));
            cs = (this->*Proc)(cs);
            std::string back;
            // Codes below 33 become zero, which includes blanks that Proc has added. An indent by
            // 2 blanks thus puts two zero bytes in front of the piece's colours.
            for (char32_t ch : cs) back.push_back(char(ch < 33 ? 0 : ch & 0xFF));
            C[i] = back;
        }
        L[i] = std::move(s);
    }
    BlockPieceColumn = 0;
    // Read before the deletion: once the kind is cleared, the left cell of a column block would be
    // returned without conversion to a column.
    const TMemoPoint at = blockStart();
    DeleteBlock();
    JumpTo(at.X, at.Y);
    PasteBlockFromStringsEx(L, store ? &C : nullptr, t == stBlockSel);
    if (KeepCaret) JumpTo(caret.X, caret.Y);
}

// The case changes work character by character and never alter a piece's length, so DoWithBlockStr
// leaves the colour bytes as they are.
void TCustomMemoSource::UpperCaseBlock() { DoWithBlockStr(25, &TCustomMemoSource::FUpperCaseStr, true); }
void TCustomMemoSource::LowerCaseBlock() { DoWithBlockStr(26, &TCustomMemoSource::FLowerCaseStr, true); }
void TCustomMemoSource::ToggleBlockCase() { DoWithBlockStr(27, &TCustomMemoSource::FToggleStrCase, true); }
void TCustomMemoSource::CapitalizeBlock() { DoWithBlockStr(64, &TCustomMemoSource::FCapitalizeStr, true); }
void TCustomMemoSource::IndentBlock() { DoWithBlockStr(65, &TCustomMemoSource::FIndentBlockStr, true); }
void TCustomMemoSource::OutDentBlock() { DoWithBlockStr(66, &TCustomMemoSource::FOutDentBlockStr, true); }
void TCustomMemoSource::QuoteBlock() { DoWithBlockStr(67, &TCustomMemoSource::FQuoteBlockStr, true); }

TMemoString TCustomMemoSource::FUpperCaseStr(const TMemoString& S) const
{
    TMemoString r = S;
    for (char32_t& c : r) c = MemoUpCase(c);
    return r;
}

TMemoString TCustomMemoSource::FLowerCaseStr(const TMemoString& S) const
{
    TMemoString r = S;
    for (char32_t& c : r) c = MemoLowCase(c);
    return r;
}

TMemoString TCustomMemoSource::FToggleStrCase(const TMemoString& S) const
{
    TMemoString r = S;
    // A character that upper-casing changes counts as lower case and is raised; every other one is
    // lowered. Characters without case come out unchanged.
    for (char32_t& c : r) c = MemoUpCase(c) != c ? MemoUpCase(c) : MemoLowCase(c);
    return r;
}

TMemoString TCustomMemoSource::FCapitalizeStr(const TMemoString& S) const
{
    // Lowering everything first means that only word starts end up in upper case: "hELLO wORLD"
    // becomes "Hello World".
    TMemoString r = FLowerCaseStr(S);
    // The start of a piece counts as a word start, so a selection that begins inside a word raises
    // the letter there.
    for (size_t i = 0; i < r.size(); ++i)
        if (!IsDelimiter(r[i]) && (i == 0 || IsDelimiter(r[i - 1]))) r[i] = MemoUpCase(r[i]);
    return r;
}

TMemoString TCustomMemoSource::FIndentBlockStr(const TMemoString& S) const
{
    // Empty pieces are left alone, so indenting doesn't put trailing blanks on empty lines.
    if (S.empty()) return S;
    // IndentText takes precedence over BlockIndent when it is set. A negative BlockIndent counts
    // as 0.
    return (IndentText.empty() ? TMemoString(size_t(std::max(BlockIndent, 0)), U' ') : IndentText) + S;
}

TMemoString TCustomMemoSource::FOutDentBlockStr(const TMemoString& S) const
{
    // One step is measured in display columns, not characters: a tab counts up to its stop,
    // so that an outdent takes back exactly what an indent by a tab or by blanks added.
    const auto next = [this](int32_t Col, char32_t C) { return C == U'\t' ? NextTabStop(Col) : Col + 1; };
    // The target is the display column up to which leading blanks are taken away. It starts from
    // the column where the piece stands in its line, because tab stops count from the line's
    // start.
    int32_t target = BlockPieceColumn;
    if (IndentText.empty())
        target += std::max(BlockIndent, 0);
    else
        for (char32_t c : IndentText) target = next(target, c);
    int32_t col = BlockPieceColumn;
    size_t i = 0;
    // Stops at the first visible character, at the end of the piece or at the target, so a line
    // with less indent than one step loses only what it has.
    while (i < S.size() && S[i] < 33 && col < target) {
        // With a piece at column 0, a step of 2 and a tab reaching to column 8, to is 8 and the
        // target 2. The tab is removed and 6 blanks take its place.
        const int32_t to = next(col, S[i++]);
        // A tab reaching past the step: the columns beyond the step stay, as blanks.
        if (to > target) return TMemoString(size_t(to - target), U' ') + S.substr(i);
        col = to;
    }
    return S.substr(i);
}

// Empty pieces get the mark too, unlike in FIndentBlockStr.
TMemoString TCustomMemoSource::FQuoteBlockStr(const TMemoString& S) const { return U">" + S; }

void TCustomMemoSource::JustifyBlock()
{
    if (SelectionType == stNotSelected) return;
    TMemoUpdateScope u(this, 21);
    const TMemoPoint caret = GetCaretPoint();
    const bool column = SelectionType == stBlockSel;
    // The pieces are taken with tabs expanded, so that their sizes are widths in columns and can
    // be compared.
    TMemoLines lines = GetSelectionLines(false);
    int32_t width = 0;
    // The widest selected piece sets the width to which all the pieces are expanded.
    for (const TMemoString& s : lines) width = std::max(width, int32_t(s.size()));
    lines = ExpandStrings(lines, width);
    const TMemoPoint at = blockStart();
    DeleteBlock();
    JumpTo(at.X, at.Y);
    PasteBlockFromStrings(lines, column);
    JumpTo(caret.X, caret.Y);
    // Pasting may leave the new text selected, so the selection is cleared at the end.
    SelectionType = stNotSelected;
}

void TCustomMemoSource::JustifyText()
{
    int32_t width = 0;
    for (int32_t i = 0; i < GetStrCount(); ++i) width = std::max(width, int32_t(GetStoredLine(i).size()));
    for (int32_t i = 0; i < GetStrCount(); ++i) Strings->Put(i, ExpandString(GetStoredLine(i), width));
    // The lines were replaced directly in Strings, not through the editing methods, so the undo
    // records no longer fit the text and are discarded.
    ClearUndoBuffer();
    ParserChanged();
}
