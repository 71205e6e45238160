// The caret, tracked positions and the four editing primitives every change reduces to.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_funcs.h"

#include <algorithm>

// Moves the caret and edits lines in place, in a buffer where the caret counts display columns
// with tabs expanded while the stored text counts characters. Relative moves and absolute jumps
// both end in Navigate, which settles the limits before it records the step and changes the caret.
// Insert, DeleteRight, BreakLine and JoinLines turn the caret column into a character index,
// change text and colours together, write undo records, then shift bookmarks and tracked
// positions. That last step reads the caret as the edit point, so the caret must still be there,
// and moving it past new text is left to the caller.
int32_t TCustomMemoSource::LengthWithoutTrailingBlanks(const TMemoString& S)
{
    // Everything below code 33 counts as blank, so tabs and control characters go as well as
    // spaces. "ab", a space and a tab give 2; a line of blanks gives 0.
    size_t n = S.size();
    while (n > 0 && S[n - 1] < 33) --n;
    return int32_t(n);
}

// Gives the line's width in columns, which is what a caret column has to be compared with; the
// character count is too small as soon as the line holds a wide tab.
int32_t TCustomMemoSource::ExpandedLength(int32_t i, bool Trim) const
{
    const TLineText& s = GetStoredText(i);
    return GetRelativeTabIndex(s, int32_t(Trim ? s.TrimmedSize() : s.size()));
}

// The result is a column, not a count of characters, because a tab jumps to the next stop from
// wherever the blanks before it ended. A line of blanks only yields its full width.
int32_t TCustomMemoSource::LeadingBlankColumns(int32_t i) const
{
    const TLineText& s = GetStoredText(i);
    int32_t col = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == U' ')
            ++col;
        else if (s[k] == U'\t')
            col = NextTabStop(col);
        else
            break;
    }
    return col;
}

void TCustomMemoSource::MarkLineEdited(int32_t Line)
{
    // DiscardTrailingTabs strips only lines that carry this flag, so setting it also exposes the
    // line's trailing blanks to removal.
    if (TStringItem* it = GetStringItem(Line)) it->LineStates |= isUserEdited;
}

// ---- caret -----------------------------------------------------------------------------------

void TCustomMemoSource::GetNavigation(int32_t& DeltaLine, int32_t& DeltaChar)
{
    // Both deltas go by reference, so the handler can alter the move; Navigate calls this before
    // its own limits, which therefore also hold for what the handler returns.
    if (OnGetNavigation) OnGetNavigation(this, DeltaLine, DeltaChar);
}

// Uses the navigation event as a question: Indent goes in as both values, only the second is
// returned and no caret moves. QueryingIndent is set just for the call, also when the handler
// throws, so that a handler can tell the two uses apart.
int32_t TCustomMemoSource::GetMemoIndent(int32_t Indent)
{
    QueryingIndent = true;
    int32_t line = Indent, r = Indent;
    try {
        if (OnGetNavigation) OnGetNavigation(this, line, r);
    } catch (...) {
        QueryingIndent = false;
        throw;
    }
    QueryingIndent = false;
    return r;
}

int32_t TCustomMemoSource::ChangeDeltaLine(int32_t D)
{
    if (HasOption(soBeyondFileEnd)) return D;
    const int32_t count = GetStrCount(), line = GetCurLine();
    if (int64_t(line) + D >= count) D = count > 0 ? count - line - 1 : -line;
    return D;
}

void TCustomMemoSource::Navigate(int32_t DeltaLine, int32_t DeltaChar)
{
    GetNavigation(DeltaLine, DeltaChar);
    const int32_t line = GetCurLine(), ch = GetCurChar();
    // Neither coordinate may go below zero: from column 3, a move of -10 becomes -3.
    if (DeltaLine < -line) DeltaLine = -line;
    if (DeltaChar < -ch) DeltaChar = -ch;
    // The upper limits keep the 32-bit additions to the caret further down from overflowing.
    if (DeltaLine > 0 && int64_t(line) + DeltaLine > MaxInt) DeltaLine = MaxInt - line;
    if (DeltaChar > 0 && int64_t(ch) + DeltaChar > MaxInt) DeltaChar = MaxInt - ch;
    DeltaLine = ChangeDeltaLine(DeltaLine);
    if (HasOption(soLimitEOL)) {
        const int32_t len = ExpandedLength(line + DeltaLine, false);
        if (len < ch + DeltaChar) DeltaChar = len - ch;
    }
    if (HasOption(soCursorAlwaysOnTabs)) CheckDeltaChar(line + DeltaLine, ch, DeltaChar);
    if (DeltaLine == 0 && DeltaChar == 0 && !CenterOnJump) return;
    BeginUpdate(2);
    // This has to happen before the caret moves, since it works on the current line, the one being
    // left.
    if (DeltaLine != 0) DiscardTrailingTabs(true);
    // The record takes the deltas after all limits, so it describes the distance really moved and
    // not the one asked for.
    if (TUndoRecord* r = CreateNewUndoRecord(soNavigate)) {
        r->DeltaLine = DeltaLine;
        r->DeltaChar = DeltaChar;
    }
    CaretPosition->Column += DeltaChar;
    CaretPosition->LineNo += DeltaLine;
    // A hidden target line is unfolded only while ExpandCollapsed is set, which JumpTo does for
    // the length of its call.
    if (ExpandCollapsed && !HiddenLines.GetLineVisible(GetCurLine())) ExpandPrevLine(GetCurLine());
    EndUpdate();
}

// Turns an absolute target into a relative move and lets it unfold hidden lines; the former
// ExpandCollapsed comes back on both ways out. The differences are taken in 64 bits and clamped,
// as two 32-bit values can lie further apart than one can hold.
void TCustomMemoSource::JumpTo(int32_t Char, int32_t Line)
{
    const bool old = ExpandCollapsed;
    ExpandCollapsed = true;
    try {
        Navigate(int32_t(std::clamp<int64_t>(int64_t(Line) - GetCurLine(), -MaxInt, MaxInt)),
                 int32_t(std::clamp<int64_t>(int64_t(Char) - GetCurChar(), -MaxInt, MaxInt)));
    } catch (...) {
        ExpandCollapsed = old;
        throw;
    }
    ExpandCollapsed = old;
}

void TCustomMemoSource::JumpToFileEnd()
{
    BeginUpdate(2);
    // The line must be reached first, because JumpToLineEnd measures the current line. In an empty
    // buffer the target is -1, which Navigate raises to 0.
    JumpTo(0, GetStrCount() - 1);
    JumpToLineEnd();
    EndUpdate();
}

// Unless trailing blanks are kept, the end is the column after the last visible character, not the
// end of the stored text.
void TCustomMemoSource::JumpToLineEnd() { JumpToChar(ExpandedLength(GetCurLine(), !KeepTrailingBlanks)); }

void TCustomMemoSource::CursorLeft()
{
    if (HasOption(soCursorOnTabs) || HasOption(soCursorAlwaysOnTabs))
        TabCursorLeft();
    else
        Navigate(0, -1);
}

void TCustomMemoSource::CursorRight()
{
    if (HasOption(soCursorOnTabs) || HasOption(soCursorAlwaysOnTabs)) {
        int32_t d;
        // When no tab delta is found, control falls through to the ordinary step below.
        if (GetTabDelta(GetCurChar(), GetCurLine(), true, d)) {
            Navigate(0, d);
            return;
        }
    }
    if (HasOption(soLimitEOL)) {
        const int32_t len = ExpandedLength(GetCurLine(), false);
        // At the end of the line the caret wraps to column 0 of the next one. It stays put during
        // a block selection, or on the last line when moving beyond the file end is not allowed.
        if (GetCurChar() >= len) {
            if (SelectionType != stBlockSel &&
                (GetCurLine() + 1 < GetStrCount() || HasOption(soBeyondFileEnd)))
                Navigate(1, -GetCurChar());
            return;
        }
    }
    Navigate(0, 1);
}

// ---- tracked positions -----------------------------------------------------------------------

TPosition* TCustomMemoSource::CopyPosition(const TPosition& P)
{
    // The caller owns the returned copy and normally hands it back to RestorePosition, which
    // deletes it.
    auto* p = new TPosition(this);
    p->Assign(P);
    // UpdatePositions skips positions without this handler, so a copy lacking it would not follow
    // edits made before it is restored.
    p->OnAllowUpdate = MakeEvent(this, &TCustomMemoSource::AllowUpdate);
    return p;
}

// Takes ownership of P. The coordinates are read out before the delete, and null is ignored.
void TCustomMemoSource::RestorePosition(TPosition* P)
{
    if (!P) return;
    const int32_t c = P->Column, l = P->LineNo;
    delete P;
    JumpTo(c, l);
}

void TCustomMemoSource::ResetPositions()
{
    BeginUpdate(47);
    for (TPosition* p : Positions) p->SetPosition(0, 0);
    SelectionType = stNotSelected;
    EndUpdate();
}

void TCustomMemoSource::UpdatePositions(TStringsOperation Kind, int32_t N)
{
    // The caret is taken as the place of the edit, so callers run this before moving it. N is a
    // width in columns and matters only for insertion and deletion.
    const int32_t cl = GetCurLine(), cc = GetCurChar();
    for (TPosition* p : Positions) {
        if (!p->OnAllowUpdate.Assigned() || p->LineNo < cl) continue;
        bool allowX = true, allowY = true;
        p->OnAllowUpdate(p, allowX, allowY);
        // A position exactly at the caret stays where it is, except BlockStart. Inserting 3
        // columns at column 5 moves a BlockStart at 5 to 8, so the new text stays outside the
        // block.
        const bool after = p == BlockStart ? p->Column >= cc : p->Column > cc;
        if (allowX && p->LineNo == cl && after) {
            if (Kind == soInsert)
                p->Column = int32_t(std::min<int64_t>(int64_t(p->Column) + N, MaxInt));
            else if (Kind == soDeleteRight)
                p->Column = std::max(p->Column - N, cc);
        }
        if (allowY) {
            if (Kind == soBreakLine) {
                // Breaking at column 4 takes a position at column 9 to column 5 of the next line.
                // Lines further down just move by one.
                if (p->LineNo == cl) {
                    if (after) {
                        p->Column -= cc;
                        ++p->LineNo;
                    }
                } else {
                    ++p->LineNo;
                }
            } else if (Kind == soJoinLines) {
                // The second line's columns continue after the caret column: joining at column 10
                // turns column 3 into 13.
                if (p->LineNo == cl + 1) {
                    p->Column += cc;
                    --p->LineNo;
                } else if (p->LineNo == cl) {
                    if (p->Column >= cc) p->Column = cc;
                } else {
                    --p->LineNo;
                }
            }
        }
        p->Column = std::max(p->Column, 0);
        p->LineNo = std::max(p->LineNo, 0);
    }
}

// ---- trailing blanks -------------------------------------------------------------------------

void TCustomMemoSource::DiscardTrailingTabs(bool Undoable)
{
    // Only lines the person edited lose their trailing blanks, never in a read-only buffer or
    // line, and never during an undo replay; the removal is an undoable step.
    (void)Undoable;
    if (KeepTrailingBlanks || UndoSwapped || ReadOnlyLine()) return;
    TStringItem* it = GetStringItem(GetCurLine());
    if (!it || !(it->LineStates & isUserEdited)) return;
    const int32_t keep = LengthWithoutTrailingBlanks(it->LineText);
    const int32_t n = int32_t(it->LineText.size()) - keep;
    if (n <= 0) return;
    BeginUpdate(6);
    const int32_t c = GetCurChar();
    // The caret needs a column while keep is a character index, hence the conversion; DeleteRight
    // in turn takes n as characters.
    JumpToChar(GetRelativeTabIndex(it->LineText, keep));
    DeleteRight(n);
    JumpToChar(c);
    EndUpdate();
}

// ---- primitives ------------------------------------------------------------------------------

bool TCustomMemoSource::Insert(const TMemoString& Text)
{
    LastInsertLength = 0;
    // Colours waiting from InsertEx are dropped even when nothing is inserted, or they would be
    // applied to a later, unrelated text.
    if (Text.empty()) {
        InsertColorDataSet = false;
        InsertColorData.clear();
        return false;
    }
    BeginUpdate(5);
    try {
        if (!ReadOnlyLine())
            while (GetCurLine() > GetStrCount() - 1) {
                Strings->Add(TMemoString());
                UpdateChanged(GetStrCount() - 1, GetStrCount() - 1);
            }
        if (ReadOnlyLine()) {
            InsertColorDataSet = false;
            InsertColorData.clear();
            EndUpdate();
            return false;
        }
        const int32_t c = GetCurChar(), L = GetCurLine();
        TStringItem* it = GetStringItem(L);
        const bool store = StoreColorData();
        // Read before the text changes; it colours both the blanks that fill a gap and text that
        // came without its own colours.
        const uint8_t A = store ? GetAttr({c, L}) : 0;
        // The line and its colours change in place: on a long line only the characters after
        // the caret move.
        TLineText& text = it->LineText;
        TColorBytes& colors = it->ColorBytes;
        const int32_t explen = GetRelativeTabIndex(text, int32_t(text.size()));
        int32_t e;
        bool trimmed = false;
        // The caret may stand past the end: with a width of 6 and the caret at 10, four blanks are
        // added. The colours are first brought to the old length so that each byte stays in step
        // with its character.
        if (explen < c) {
            const size_t old = text.size();
            text.append(size_t(c - explen), U' ');
            if (store) {
                colors.resize(old, char(A));
                colors.append(size_t(c - explen), char(A));
            }
            e = c;
        } else {
            // Trailing blanks are left out of the width here and again after the insertion, so g
            // below is the growth of the visible text: "abc" with "xy" put in goes from 3 to 5,
            // and g is 2.
            e = GetRelativeTabIndex(text, LengthWithoutTrailingBlanks(text));
            trimmed = true;
        }
        std::string newColors;
        if (store) {
            if (InsertColorDataSet) {
                newColors = InsertColorData;
                // One colour byte per character is required, so supplied data of another length is
                // cut or filled with zeros.
                newColors.resize(Text.size(), '\0');
            } else {
                newColors.assign(Text.size(), char(A));
            }
        }
        InsertColorData.clear();
        InsertColorDataSet = false;
        if (store) colors.resize(text.size(), '\0');
        // Returns the number of characters put in, which can differ from the length of Text; the
        // undo records below rely on this number.
        const int32_t count =
            InsertWithTabs(Text, store ? &newColors : nullptr, text, store ? &colors : nullptr, c + 1);
        const int32_t oldExp = explen;
        it->LineStates &= uint8_t(~isWasParsed);
        it->LineStates |= isUserEdited;
        if (store)
            CheckStringItem(it);
        else
            it->ColorBytes.clear();
        const int32_t newExp = GetRelativeTabIndex(text, int32_t(text.size()));
        const int32_t g =
            (trimmed ? GetRelativeTabIndex(text, LengthWithoutTrailingBlanks(text)) : newExp) - e;
        const bool hasTab = Text.find(U'\t') != TMemoString::npos;
        // This is a length in columns. With a tab in the text it has to be measured on the
        // finished line, since the tab's width depends on where it lands.
        LastInsertLength = hasTab ? newExp - std::max(oldExp, c) : int32_t(Text.size());
        const int32_t pad = explen < c ? c - explen : 0;
        if (pad > 0) {
            // The blanks that filled the gap up to the caret are undone with the text, so
            // that undo gives back the exact line.
            BeginUndoBlock();
            if (TUndoRecord* r = CreateNewUndoRecord(soNavigate)) r->DeltaChar = -pad;
            if (TUndoRecord* r = CreateNewUndoRecord(soInsert)) r->DeltaLine = count + pad;
            if (TUndoRecord* r = CreateNewUndoRecord(soNavigate)) r->DeltaChar = pad;
            EndUndoBlock();
        } else if (count == int32_t(Text.size())) {
            if (TUndoRecord* r = CreateNewUndoRecord(soInsert)) r->DeltaLine = count;
        } else {
            BeginUndoBlock();
            // If Text has 1 character but 3 were stored, the records read: move by -2, insert 3,
            // move by 2. The insertion is thus recorded from where it really began, and the caret
            // ends where it was.
            if (TUndoRecord* r = CreateNewUndoRecord(soNavigate)) r->DeltaChar = int32_t(Text.size()) - count;
            if (TUndoRecord* r = CreateNewUndoRecord(soInsert)) r->DeltaLine = count;
            if (TUndoRecord* r = CreateNewUndoRecord(soNavigate)) r->DeltaChar = count - int32_t(Text.size());
            EndUndoBlock();
        }
        BookMarks.CharChanged(L, c, g);
        UpdatePositions(soInsert, g);
        const bool stateChanged = UpdateString(L);
        if (TrackMaxLine) {
            // If the parse state changed, other lines may be affected and the maximum is searched
            // again; otherwise comparing this one line is enough.
            if (stateChanged) {
                ReCalculateMaxLine();
            } else {
                const int32_t len = GetMaxLen(L);
                if (len > MaxLineLength) {
                    MaxLineLength = len;
                    MaxLineIndex = L;
                }
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return true;
}

// Passes the colours to Insert through members and clears them afterwards whatever the outcome.
// The result is the inserted width in columns, 0 when the insertion was refused.
int32_t TCustomMemoSource::InsertEx(const TMemoString& Text, const std::string& Colors)
{
    InsertColorData = Colors;
    InsertColorDataSet = true;
    Insert(Text);
    InsertColorDataSet = false;
    InsertColorData.clear();
    return LastInsertLength;
}

void TCustomMemoSource::DeleteRight(int32_t N)
{
    if (N <= 0 || GetCurLine() >= GetStrCount() || ReadOnlyLine()) return;
    // At or past the end there is nothing to remove; the following line is never pulled up here,
    // that is the work of JoinLines.
    if (GetCurChar() >= ExpandedLength(GetCurLine(), false)) return;
    BeginUpdate(6);
    try {
        const int32_t L = GetCurLine();
        int32_t c = GetCurChar();
        if (const TLineText& s = GetStoredText(L); s.find(U'\t') != TLineText::npos) {
            // Inside a tab: the part of the tab before the caret becomes blanks first.
            int32_t x = 0, cell = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                const char32_t ch = s[i];
                const int32_t w = TabColumns(ch, i, cell);
                if (ch == U'\t' && c > x && c < x + w) {
                    // With a tab covering columns 0 to 7 and the caret at 3, k is 3: three blanks
                    // go in before the tab, which then starts exactly at the caret and can be
                    // removed whole.
                    const int32_t k = c - x;
                    BeginUndoBlock();
                    Navigate(0, -k);
                    Insert(TMemoString(size_t(k), U' '));
                    Navigate(0, k);
                    EndUndoBlock();
                    break;
                }
                x += w;
                if (x > c) break;
            }
        }
        // Read again, because the blanks put in above change the line and its character indexes.
        c = GetCurChar();
        TStringItem* it = GetStringItem(L);
        const TLineText& line = it->LineText;
        const int32_t k = GetRealTabIndex(line, c);
        const int32_t len = int32_t(line.size());
        // N is cut to what the line still holds: "abcdef" with the caret at 4 and N = 5 gives n =
        // 2.
        const int32_t n = int32_t(std::min<int64_t>(N, std::max(0, len - k)));
        const bool store = StoreColorData();
        TMemoString removed = line.substr(size_t(std::min(k, len)), size_t(n));
        // The column where the removed text ends must be taken before the erase, while its tabs
        // can still be measured.
        const int64_t removedTo = GetRelativeTabIndex(line, k + n);
        std::string removedColors;
        if (store && size_t(k) < it->ColorBytes.size())
            removedColors = it->ColorBytes.substr(size_t(k), size_t(n));
        it->LineText.erase(size_t(std::min(k, len)), size_t(n));
        if (store) {
            if (size_t(k) < it->ColorBytes.size()) it->ColorBytes.erase(size_t(k), size_t(n));
            CheckStringItem(it);
        } else {
            it->ColorBytes.clear();
        }
        it->LineStates &= uint8_t(~isWasParsed);
        it->LineStates |= isUserEdited;
        if (TUndoRecord* r = CreateNewUndoRecord(soDeleteRight)) {
            r->Bytes = MemoToUtf8(removed);
            // Count is the length of the text in bytes; the colours follow directly behind, so it
            // marks where they begin.
            r->Count = int32_t(r->Bytes.size());
            r->Bytes += removedColors;
        }
        // The shift is in columns: the width removed plus the part of N beyond the line end. In
        // the example of "abcdef" that is 6 + 3 - 4 = 5.
        const int32_t w = int32_t(std::min<int64_t>(removedTo + (int64_t(N) - n) - c, MaxInt));
        // This may delete the line's item, so from here on the line is reached by its index only.
        DeleteLastEmptyLine();
        UpdatePositions(soDeleteRight, w);
        BookMarks.CharChanged(L, int32_t(std::min<int64_t>(int64_t(c) + w - 1, MaxInt)), -w);
        const bool stateChanged = UpdateString(L);
        if (TrackMaxLine && (stateChanged || MaxLineIndex == L)) ReCalculateMaxLine();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCustomMemoSource::DeleteLastEmptyLine()
{
    // A single empty line is the same as no line, so the count drops to 0; Insert and BreakLine
    // add a line again when they need one.
    if (GetStrCount() == 1 && GetStoredText(0).empty()) {
        Strings->Delete(0);
        UpdateChanged(0, 0);
    }
}

// The source is reset after the copy, so that the properties and the object belong to one line
// only.
void TCustomMemoSource::MoveLineProps(TStringItem* From, TStringItem* To)
{
    To->ImageBits = From->ImageBits;
    To->LineStyle = From->LineStyle;
    To->SetLineObject(From->LineObject());
    From->ImageBits = 0;
    From->LineStyle = 0;
    From->SetLineObject(nullptr);
}

namespace {

// Splits Line at K into Line (the head) and Next (the tail). The smaller part is copied, the
// larger keeps its memory and moves in place: breaking a very long line costs at most half its
// length in new memory.
template <class Text, class Copy>
void splitLine(Text& Line, Text& Next, size_t K, bool HeadSmaller, Copy Part)
{
    if (HeadSmaller) {
        Text head = Part(Line, 0, K);
        // Line now holds what Next had; the last swap hands that to the temporary and puts the
        // copied head in its place.
        Next.swap(Line);
        Next.erase(0, K);
        Line.swap(head);
    } else {
        Next = Part(Line, K, Text::npos);
        Line.erase(K);
    }
}

}  // namespace

void TCustomMemoSource::BreakLine()
{
    BeginUpdate(4);
    try {
        if (GetStrCount() == 0 && !GetReadOnly()) {
            Strings->Add(TMemoString());
            UpdateChanged(0, 0);
        }
        if (GetCurLine() >= GetStrCount() || ReadOnlyLine()) {
            EndUpdate();
            return;
        }
        const int32_t c = GetCurChar(), L = GetCurLine();
        // A collapsed line is opened first, so that the new line is not added beneath a closed
        // fold.
        if (GetCollapseState(L) == csCollapsed) SetCollapseState(L, csExpanded);
        TStringItem* it = GetStringItem(L);
        const bool wasEmpty = it->LineText.empty();
        const bool inFold = it->LineStates & (isHidden | isExpanded | isCollapsed);
        Strings->Insert(L + 1, TMemoString());
        HiddenLines.LineChanged(L, 1);
        TStringItem* nx = GetStringItem(L + 1);
        const int32_t k = GetRealTabIndex(it->LineText, c);
        // With the caret at column 0 all of the text moves down, so the new line needs the
        // auxiliary text too.
        if (c == 0 && it->AuxText()) nx->SetAuxText(std::make_unique<TMemoString>(*it->AuxText()));
        // A caret past the end gives a k above the size: 8 <= 5 - 8 is false, nothing is split and
        // the new line stays empty.
        const bool headSmaller = int64_t(k) <= int64_t(it->LineText.size()) - k;
        if (int32_t(it->LineText.size()) > k)
            splitLine(it->LineText, nx->LineText, size_t(k), headSmaller,
                      [](const TLineText& t, size_t p, size_t n) { return t.Sub(p, n); });
        if (StoreColorData() && !it->ColorBytes.empty()) {
            if (!UndoSwapped && !Importing) {
                // Picks the colour at the break, or the last one if the break is at the end: with
                // 10 bytes, k = 3 reads byte 3 and k = 10 reads byte 9.
                const size_t at = std::min<size_t>(size_t(k) + 1, it->ColorBytes.size());
                InsertAttr = uint8_t(it->ColorBytes[at - 1]);
                KeepInsertAttr = true;
            }
            if (size_t(k) < it->ColorBytes.size())
                splitLine(
                    it->ColorBytes, nx->ColorBytes, size_t(k), headSmaller,
                    [](const TColorBytes& t, size_t p, size_t n) { return TColorBytes(t.substr(p, n)); });
            CheckStringItem(it);
            CheckStringItem(nx);
        } else if (headSmaller && !StoreColorData()) {
            // Colours that are computed again: their memory goes with the larger part, which
            // needs it when it is coloured.
            nx->ColorBytes.swap(it->ColorBytes);
            nx->ColorBytes.clear();
        }
        it->LineStates &= uint8_t(~isWasParsed);
        it->LineStates |= isUserEdited;
        nx->LineStates |= isUserEdited;
        // The line's own end now follows the tail; the new break takes the main style.
        nx->LineEnd = it->LineEnd;
        it->LineEnd = 0;
        if (inFold) SetLineVisible(L + 1, false);
        BookMarks.LineChanged(L, c, 1);
        BookMarks.ShiftLine(L + 1, -c);
        UpdateString(L);
        // At column 0, or on an empty line, the new line takes over the identity of the old one,
        // so its image, style and object go along.
        if (c == 0 || wasEmpty) MoveLineProps(it, nx);
        if (TrackMaxLine) {
            if (MaxLineIndex == L)
                ReCalculateMaxLine();
            else if (MaxLineIndex > L)
                ++MaxLineIndex;
        }
        CreateNewUndoRecord(soBreakLine);
        // Runs after the break is recorded, so the removal of blanks becomes a later undo step.
        // The caret is still on the upper line, which is the one to strip.
        if (!UndoSwapped) DiscardTrailingTabs(true);
        UpdatePositions(soBreakLine, 0);
        UpdateLinesMoved(L);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCustomMemoSource::JoinLines()
{
    const int32_t L = GetCurLine();
    TStringItem* it = GetStringItem(L);
    if (!it) return;
    // Joining is allowed only with the caret at or past the end of the line; the test below
    // returns when k is smaller than the text.
    int32_t k = GetRealTabIndex(it->LineText, GetCurChar());
    // In a replay, blanks right of the caret would fail that test, so they are cut first: "abc"
    // with two blanks and k = 3 becomes "abc".
    if (UndoSwapped && k < int32_t(it->LineText.size()) && LengthWithoutTrailingBlanks(it->LineText) <= k) {
        it->LineText.erase(size_t(k));
        if (it->ColorBytes.size() > size_t(k)) it->ColorBytes.erase(size_t(k));
    }
    if (L >= GetStrCount() - 1 || GetReadOnly() || GetLineReadOnly(L) || GetLineReadOnly(L + 1) ||
        k < int32_t(it->LineText.size()) || GetStrCount() <= 1)
        return;
    BeginUpdate(3);
    try {
        if (GetCollapseState(L) == csCollapsed) SetCollapseState(L, csExpanded);
        if (GetCollapseState(L + 1) == csCollapsed) SetCollapseState(L + 1, csExpanded);
        if (k > int32_t(it->LineText.size())) {
            if (UndoSwapped) {
                // Replaying: the line is joined as it was broken, without a gap.
                k = int32_t(it->LineText.size());
            } else {
                // The gap up to the caret is filled by an undoable insertion.
                const int32_t c = GetCurChar(), end = ExpandedLength(L, false);
                // For "abc" with the caret at column 5 the gap is 2: the caret goes back to 3, two
                // blanks are inserted and it returns to 5.
                const int32_t gap = k - int32_t(it->LineText.size());
                Navigate(0, end - c);
                Insert(TMemoString(size_t(gap), U' '));
                Navigate(0, c - end);
                it = GetStringItem(L);
                k = int32_t(it->LineText.size());
            }
        }
        TStringItem* nx = GetStringItem(L + 1);
        const int32_t tlen = int32_t(it->LineText.size());
        const int32_t p = k - tlen;
        if (StoreColorData()) {
            if (it->LineText.empty()) it->ColorBytes.clear();
            const char last = it->ColorBytes.empty() ? '\0' : it->ColorBytes.back();
            // The first line's colours must be as long as its text before the others are appended,
            // or every colour of the second part would be out of step.
            it->ColorBytes.resize(size_t(tlen), last);
            it->ColorBytes.append(size_t(p), last);
            if (nx->ColorBytes.size() > it->ColorBytes.size()) {
                nx->ColorBytes.insert(0, it->ColorBytes);
                it->ColorBytes.swap(nx->ColorBytes);
            } else {
                it->ColorBytes += nx->ColorBytes;
            }
        } else {
            if (nx->ColorBytes.capacity() > it->ColorBytes.capacity()) it->ColorBytes.swap(nx->ColorBytes);
            it->ColorBytes.clear();
        }
        it->LineText.append(size_t(p), U' ');
        // The shorter line goes into the longer one's memory.
        if (nx->LineText.size() > it->LineText.size()) {
            nx->LineText.insert(0, it->LineText);
            it->LineText.swap(nx->LineText);
        } else {
            it->LineText.append(nx->LineText);
        }
        if (StoreColorData()) CheckStringItem(it);
        it->LineStates &= uint8_t(~isWasParsed);
        it->LineStates |= isUserEdited;
        // The caret can be at column 0 here only if the first line is empty, so the second line's
        // auxiliary text takes its place.
        if (GetCurChar() == 0) it->SetAuxText(nx->TakeAuxText());
        // Image bits of both lines are united, whereas a style or object of the first line wins
        // over that of the second.
        it->ImageBits |= nx->ImageBits;
        if (!it->LineStyle) it->LineStyle = nx->LineStyle;
        if (!it->LineObject()) it->SetLineObject(nx->LineObject());
        // The end that remains is the one after the second line.
        const uint8_t removedEnd = it->LineEnd;
        it->LineEnd = nx->LineEnd;
        // Everything wanted from the second line must have been taken by now, since nx is not
        // valid afterwards.
        Strings->Delete(L + 1);
        HiddenLines.SetLineVisible(L + 1, true);
        HiddenLines.LineChanged(L + 1, -1);
        DeleteLastEmptyLine();
        // Bookmarks of the second line are first moved right by the length of the first, and only
        // then brought up a line; after the merge they could no longer be told apart.
        BookMarks.ShiftLine(L + 1, tlen + p);
        BookMarks.LineChanged(L, MaxInt, -1);
        // For a join, DeltaChar holds the line end that vanished between the two lines, not a
        // distance.
        if (TUndoRecord* r = CreateNewUndoRecord(soJoinLines)) r->DeltaChar = removedEnd;
        UpdatePositions(soJoinLines, 0);
        UpdateLinesMoved(L);
        UpdateString(L);
        if (TrackMaxLine) {
            const int32_t len = GetMaxLen(L);
            // The joined line becomes the longest if it reaches the old maximum; otherwise a
            // longest line further down just moves up by one index.
            if (len >= MaxLineLength) {
                MaxLineLength = len;
                MaxLineIndex = L;
            } else if (MaxLineIndex > L) {
                --MaxLineIndex;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
