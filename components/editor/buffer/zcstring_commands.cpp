// The keyboard commands of the editor as buffer methods: Enter with indentation, Tab and
// Shift+Tab, Backspace with unindentation, word and line commands, overwrite mode, date, time
// and GUID insertion, and bracket matching.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_cells.h"
#include "components/editor/buffer/zcstring_session.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <algorithm>

namespace {

// Turns editing keys into caret moves, selections and edits on the buffer. Word and line commands
// mark a range and hand it to a block command, while Enter, Tab and Backspace work out an
// indentation first and then edit. Three measures of a position meet here: the index in the stored
// text, where a tab is one character; the column in the expanded line, which the caret uses; and
// the grid cell, in which tab stops are counted. They must be converted before they are compared
// or combined. Bracket matching scans line by line with FindWord and keeps a nesting depth.
int32_t leadingBlanks(const TMemoString& E)
{
    int32_t n = 0;
    while (n < int32_t(E.size()) && E[size_t(n)] == U' ') ++n;
    return n;
}

// Zero means that c opens nothing, and callers use this as their test for an opening bracket. The
// signs < and > count as a pair too.
char32_t closingOf(char32_t c)
{
    switch (c) {
        case U'(': return U')';
        case U'[': return U']';
        case U'{': return U'}';
        case U'<': return U'>';
        default: return 0;
    }
}

// The mirror of closingOf: zero means that c closes nothing.
char32_t openingOf(char32_t c)
{
    switch (c) {
        case U')': return U'(';
        case U']': return U'[';
        case U'}': return U'{';
        case U'>': return U'<';
        default: return 0;
    }
}

}  // namespace

bool TCustomMemoSource::GetOverwrite() { return MemoSession().Overwrite; }

void TCustomMemoSource::SetOverwrite(bool Value)
{
    // The mode is held by MemoSession(), not by a field of this buffer. Setting the value it
    // already has starts no update and raises no state bit.
    if (Value == MemoSession().Overwrite) return;
    TMemoUpdateScope u(this, 41);
    MemoSession().Overwrite = Value;
    MemoState |= MemoStateBit(msInsState);
}

// ---- words -----------------------------------------------------------------------------------

bool TCustomMemoSource::WordBounds(int32_t Char, int32_t Line, int32_t& WordStart, int32_t& WordEnd,
                                   TWordSelType WordType) const
{
    // WordStart and WordEnd are 1-based and inclusive, so callers use ws - 1 as the zero-based
    // start. In "ab cd", Char 3 gives 4 and 5. Char 2 is the blank, from which the search goes
    // left first and gives 1 and 2.
    const TMemoString E = GetLine(Line);
    WordStart = WordEnd = 0;
    const int32_t len = int32_t(E.size());
    if (len == 0) return false;
    auto delim = [&](int32_t i1) { return IsDelimiter(E[size_t(i1 - 1)]); };  // 1-based
    // The sum is made in 64 bits so that a Char of the largest int32_t does not overflow. A
    // position past the end is taken as the last character.
    const int32_t start = int32_t(std::min<int64_t>(int64_t(std::max(Char, 0)) + 1, len));
    int32_t i = start;
    WordStart = i;
    while (i >= 1 && delim(i)) --i;
    if (i >= 1) {
        while (i > 1 && !delim(i - 1)) --i;
    } else {
        // Nothing but delimiters stands from the start position leftwards, so the word is looked
        // for to the right instead.
        i = start;
        while (i <= len && delim(i)) ++i;
    }
    if (i >= 1 && i <= len) {
        WordStart = i;
        while (i < len && !delim(i + 1)) ++i;
        // As i is 1-based, E[i] is the character after the word.
        if (WordType == wsWordWithSpace && i < len && E[size_t(i)] == U' ') ++i;
        if (WordType == wsUntilNextWord)
            while (i < len && delim(i + 1)) ++i;
        WordEnd = i;
    }
    // A word of one character has equal bounds and still counts. On a line of delimiters WordEnd
    // stays 0 while WordStart does not, which gives false.
    return WordStart < WordEnd || (WordStart == WordEnd && WordStart > 0);
}

void TCustomMemoSource::MarkWordWithType(TWordSelType WordType)
{
    TMemoUpdateScope u(this, 30);
    // Cleared first, so that a line without a word ends with nothing selected.
    SelectionType = stNotSelected;
    int32_t ws, we;
    if (WordBounds(GetCurChar(), GetCurLine(), ws, we, WordType)) {
        const int32_t line = GetCurLine();
        JumpTo(we, line);
        SelectionType = stStreamSel;
        BlockStart->SetPosition(ws - 1, line);
        BlockEnd->SetPosition(we, line);
    }
}

TMemoString TCustomMemoSource::GetTextAt(int32_t Char, int32_t Line) const
{
    int32_t ws, we;
    if (!WordBounds(Char, Line, ws, we, wsWordOnly)) return {};
    return GetLine(Line).substr(size_t(ws - 1), size_t(we - ws + 1));
}

// Stricter than GetTextAt: a position on a delimiter or outside the line gives an empty text,
// where GetTextAt would return a neighbouring word.
TMemoString TCustomMemoSource::CorrectTextAt(int32_t Char, int32_t Line) const
{
    const TMemoString E = GetLine(Line);
    if (Char < 0 || Char >= int32_t(E.size()) || IsDelimiter(E[size_t(Char)])) return {};
    return GetTextAt(Char, Line);
}

// Skips the rest of the word and then the delimiters after it: in "ab  cd" the caret goes from 1
// to 4. At or past the end of a line it goes to the start of the next one, and on the last line it
// stays.
void TCustomMemoSource::JumpWordRight()
{
    TMemoUpdateScope u(this, 2);
    const TMemoString E = GetLine(GetCurLine());
    const int32_t len = int32_t(E.size());
    int32_t i = GetCurChar();
    if (i >= len) {
        if (GetCurLine() + 1 < GetStrCount()) JumpTo(0, GetCurLine() + 1);
        return;
    }
    while (i < len && !IsDelimiter(E[size_t(i)])) ++i;
    while (i < len && IsDelimiter(E[size_t(i)])) ++i;
    JumpToChar(i);
}

void TCustomMemoSource::JumpWordLeft()
{
    TMemoUpdateScope u(this, 2);
    const TMemoString E = GetLine(GetCurLine());
    // A caret beyond the end of the text starts from the end. Delimiters are skipped before the
    // word, the reverse of JumpWordRight, so the caret lands on a word's first character.
    int32_t i = std::min<int32_t>(GetCurChar(), int32_t(E.size()));
    while (i > 0 && IsDelimiter(E[size_t(i - 1)])) --i;
    if (i == 0) {
        if (GetCurLine() > 0)
            JumpTo(ExpandedLength(GetCurLine() - 1, !KeepTrailingBlanks), GetCurLine() - 1);
        else
            JumpTo(0, 0);
        return;
    }
    while (i > 0 && !IsDelimiter(E[size_t(i - 1)])) --i;
    JumpToChar(i);
}

void TCustomMemoSource::DeleteWordRight()
{
    DoWithBlock(33, &TCustomMemoSource::MarkWordRight, &TCustomMemoSource::DeleteBlock, false);
}

void TCustomMemoSource::DeleteWordLeft()
{
    DoWithBlock(34, &TCustomMemoSource::MarkWordLeft, &TCustomMemoSource::DeleteBlock, false);
}

void TCustomMemoSource::DeleteWord()
{
    TMemoUpdateScope u(this, 32);
    const TMemoRect r = GetSelectionRect();
    MarkWord();
    DeleteBlock();
    // The earlier bounds come back without the selection being switched on again.
    SetSelectionRect(r);
    SelectionType = stNotSelected;
}

void TCustomMemoSource::CorrectMarkWordRight()
{
    TMemoUpdateScope u(this, 30);
    const TMemoString E = GetLine(GetCurLine());
    const int32_t len = int32_t(E.size()), c = GetCurChar(), line = GetCurLine();
    int32_t i = c;
    bool moveCaret = true;
    // On delimiters the run of them is marked and the caret stays. On a word, its rest and one
    // following blank are marked and the caret moves to the end. In "ab cd" a caret at 0 marks 0
    // to 3, and one at 2 marks 2 to 3.
    if (i < len && IsDelimiter(E[size_t(i)])) {
        while (i < len && IsDelimiter(E[size_t(i)])) ++i;
        moveCaret = false;
    } else {
        while (i < len && !IsDelimiter(E[size_t(i)])) ++i;
        if (i < len && E[size_t(i)] == U' ') ++i;
    }
    SelectionType = stStreamSel;
    BlockStart->SetPosition(c, line);
    BlockEnd->SetPosition(i, line);
    if (moveCaret) JumpToChar(i);
}

void TCustomMemoSource::CorrectDeleteWordRight()
{
    // At the end of the text, or beyond it, there is no word left to mark, so the next line is
    // joined on.
    if (GetCurChar() < ExpandedLength(GetCurLine(), true))
        DoWithBlock(33, &TCustomMemoSource::CorrectMarkWordRight, &TCustomMemoSource::DeleteBlock, false);
    else
        JoinLines();
}

// The case commands from here to CapitalizeLine share one pattern: DoWithBlock gets a method that
// marks the word or line and one that changes the marked text.
void TCustomMemoSource::UpperCaseWord()
{
    DoWithBlock(36, &TCustomMemoSource::MarkWord, &TCustomMemoSource::UpperCaseBlock, true);
}
void TCustomMemoSource::LowerCaseWord()
{
    DoWithBlock(35, &TCustomMemoSource::MarkWord, &TCustomMemoSource::LowerCaseBlock, true);
}
void TCustomMemoSource::ToggleWordCase()
{
    DoWithBlock(37, &TCustomMemoSource::MarkWord, &TCustomMemoSource::ToggleBlockCase, true);
}
void TCustomMemoSource::CapitalizeWord()
{
    DoWithBlock(62, &TCustomMemoSource::MarkWord, &TCustomMemoSource::CapitalizeBlock, true);
}
void TCustomMemoSource::UpperCaseLine()
{
    DoWithBlock(24, &TCustomMemoSource::MarkLine, &TCustomMemoSource::UpperCaseBlock, true);
}
void TCustomMemoSource::LowerCaseLine()
{
    DoWithBlock(28, &TCustomMemoSource::MarkLine, &TCustomMemoSource::LowerCaseBlock, true);
}
void TCustomMemoSource::ToggleLineCase()
{
    DoWithBlock(29, &TCustomMemoSource::MarkLine, &TCustomMemoSource::ToggleBlockCase, true);
}
void TCustomMemoSource::CapitalizeLine()
{
    DoWithBlock(63, &TCustomMemoSource::MarkLine, &TCustomMemoSource::CapitalizeBlock, true);
}

// ---- lines -----------------------------------------------------------------------------------

void TCustomMemoSource::DeleteCharRight()
{
    if (CheckOverwriteBlock()) return;
    if (GetCurChar() < ExpandedLength(GetCurLine(), false))
        DeleteRight(CaretCharColumns());
    else
        JoinLines();
}

// How many characters a deletion at the caret must take so that a base character goes together
// with its marks: a letter followed by two joining marks gives 3. Left behind, the marks would
// join the character before.
int32_t TCustomMemoSource::CaretCharColumns() const
{
    const int32_t L = GetCurLine(), c = GetCurChar();
    if (L < 0 || L >= GetStrCount()) return 1;
    const TLineText& S = GetStoredText(L);
    const int32_t k = GetRealTabIndex(S, c);
    // Past the text, on a tab, or at a column that is not the start of a stored character, the
    // count is 1.
    if (k >= int32_t(S.size()) || S[size_t(k)] == U'\t' || GetRelativeTabIndex(S, k) != c) return 1;
    size_t e = size_t(k) + 1;
    while (e < S.size() && MemoIsJoiningMark(S[e])) ++e;
    return int32_t(e) - k;
}

void TCustomMemoSource::DeleteLine()
{
    TMemoUpdateScope u(this, 9);
    JumpToLineBegin();
    // The line is emptied first, so that joining puts the following line in its place.
    DeleteRight(MaxInt);
    JoinLines();
}

void TCustomMemoSource::DeleteToLineBegin()
{
    TMemoUpdateScope u(this, 10);
    // A caret inside a tab keeps the tab's columns after it.
    SplitTabAt(GetCurLine(), GetCurChar());
    const TMemoString& S = GetStoredLine(GetCurLine());
    // Counted in stored characters: after a single tab four columns wide, the caret's column 4
    // gives k 1. It is worked out before the jump, which changes the caret it depends on.
    const int32_t k = std::min<int32_t>(GetRealTabIndex(S, GetCurChar()), int32_t(S.size()));
    JumpToLineBegin();
    DeleteRight(k);
}

// Looks at the first non-blank character alone. If that is not to the right of Col the result is
// -1, even when further words follow; a blank line gives -1 too.
int32_t TCustomMemoSource::GetFirstNonSpaceChar(int32_t Line, int32_t Col) const
{
    const TMemoString E = GetLine(Line);
    for (int32_t i = 0; i < int32_t(E.size()); ++i)
        if (E[size_t(i)] != U' ' && E[size_t(i)] != U'\t') return i > Col ? i : -1;
    return -1;
}

// Col and the result are grid cells, as the stops are: the words of the line above line up
// with the caret as drawn, whatever wide characters stand before either.
int32_t TCustomMemoSource::GetSmartTabPos(int32_t TabIndex, int32_t Col, int32_t Line)
{
    // The plain stop is the answer whenever smart tabs are off or the lines above offer no usable
    // word.
    int32_t result = GetVirtualTabStop(TabIndex);
    if (!HasOption(soSmartTab) || Line <= 0) return result;
    // Goes up past lines that end at or before Col, as they have nothing to line up with. The min
    // covers a Line beyond the last one.
    int32_t j = std::min(Line, GetStrCount()) - 1;
    while (j >= 0 && CellOfColumn(j, LineLength(j)) <= Col) --j;
    if (j < 0) return result;
    const int32_t x = CellOfColumn(GetCurLine(), GetCurChar());
    // Leading blanks are a cell each, so the first other character's column is its cell.
    const int32_t first = GetFirstNonSpaceChar(j, x);
    if (first >= 0) return first;
    // The start of the next word right of x on that line (a word jump without moving the caret).
    const TMemoString E = GetLine(j);
    const int32_t len = int32_t(E.size());
    // With "foo bar baz" above and x at 5, the scan leaves "bar" at 7 and stops at 8, where "baz"
    // starts. From inside the last word it stops at the end of the line.
    int32_t i = ColumnOfCell(j, x);
    if (i >= len) return result;
    while (i < len && !IsDelimiter(E[size_t(i)])) ++i;
    while (i < len && IsDelimiter(E[size_t(i)])) ++i;
    return CellOfColumn(j, i);
}

void TCustomMemoSource::PressEnter()
{
    TMemoUpdateScope u(this, 40);
    // In overwrite mode Enter breaks no line and just moves the caret down. Within the leading
    // blanks it keeps its column; elsewhere it takes the indentation of the line below.
    if (GetOverwrite()) {
        int32_t a = 0;
        if (HasOption(soAutoIndent)) {
            const TMemoString T = GetLine(GetCurLine());
            if (!T.empty() && GetCurChar() <= leadingBlanks(T))
                a = GetCurChar();
            else
                a = leadingBlanks(GetLine(GetCurLine() + 1));
        }
        CursorDown();
        JumpToChar(GetMemoIndent(a));
        return;
    }
    CheckOverwriteBlock();
    const int32_t c = GetCurChar(), L = GetCurLine();
    // What the indentation needs of the line, read before it is broken (a tab at its start
    // expands to blanks).
    const TLineText& stored = GetStoredText(L);
    const bool lineEmpty = stored.empty();
    const bool startsBlank = !lineEmpty && (stored[0] == U' ' || stored[0] == U'\t');
    const int32_t lead = LeadingBlankColumns(L);
    const bool autoIndent = HasOption(soAutoIndent);
    const bool useTab = HasOption(soUseTabCharacter);
    // Copied because BreakLine cuts the stored line while its leading tabs are still needed
    // afterwards. Without the options that use it, the copy of a possibly long line is saved.
    const TLineText S = autoIndent && useTab && HasOption(soUsePrevIndent) ? stored : TLineText();
    BreakLine();
    int32_t a = 0;
    if (autoIndent) {
        // Runs after the break, when line L holds just the part before the caret. If that part is
        // empty, the search goes on upwards to a line with text, and 0 is the answer when there is
        // none.
        auto nearest = [&] {
            for (int32_t i = L; i >= 0; --i)
                if (!GetStoredText(i).empty()) return LeadingBlankColumns(i);
            return 0;
        };
        // A break inside the leading blanks keeps the caret's column: with 4 blanks and the caret
        // at 2, the new line gets 2. At column 0 of a line that starts with a blank or tab, a
        // stays 0, since the text brings its own indentation along.
        if (lineEmpty || (c == 0 && !startsBlank))
            a = nearest();
        else if (c > 0)
            a = c < lead ? c : nearest();
    }
    JumpTo(0, L + 1);
    if (!autoIndent) return;
    if (a > 0) {
        if (useTab && HasOption(soUsePrevIndent) && !S.empty()) {
            // Repeats the broken line's own mix of tabs and blanks up to column a. Characters
            // other than tabs become blanks, so no text is carried over.
            TMemoString pre =
                S.substr(0, size_t(std::min<int32_t>(GetRealTabIndex(S, a), int32_t(S.size()))));
            for (char32_t& ch : pre)
                if (ch != U'\t') ch = U' ';
            Insert(pre);
        } else if (useTab && HasOption(soOptimalFill)) {
            // A tab for each stop up to a, then blanks for the rest: with stops at 4, 8 and 12 and
            // a at 10, two tabs and two blanks.
            TMemoString fill;
            int32_t last = 0;
            for (int32_t n = 0; GetVirtualTabStop(n) <= a; ++n) {
                fill.push_back(U'\t');
                last = GetVirtualTabStop(n);
            }
            fill.append(size_t(a - last), U' ');
            Insert(fill);
        } else {
            Insert(TMemoString(size_t(a), U' '));
        }
    }
    JumpToChar(a);
}

// One undo block covers the whole key, including the removal of a selection that lies in one line.
// Two or more selected lines are indented, and otherwise the caret advances to the next stop, by
// inserting text or, in overwrite mode, by moving over it.
void TCustomMemoSource::PressTab()
{
    BeginUndoBlock();
    try {
        int32_t n = SelectionLineCount();
        if (n == 1) DeleteBlock();
        // Read after DeleteBlock, because removing the selection can move the caret.
        const int32_t c = GetCurChar(), L = GetCurLine();
        TMemoUpdateScope u(this, 52);
        // The stops and the words above count cells: after wide characters the caret's cell is
        // beyond its column. Blanks put in take a cell each.
        const int32_t cell = CellOfColumn(L, c);
        int32_t k = 0;
        while (GetVirtualTabStop(k) <= cell) ++k;
        const int32_t target = GetSmartTabPos(k, cell, L);
        // Turns the target cell back into a column by adding the distance. After two wide
        // characters c is 2 and cell is 4, so a stop at 8 gives t 6, and four blanks are inserted.
        const int32_t t = c + (target - cell);
        const TMemoString F =
            HasOption(soUseTabCharacter) ? TMemoString(U"\t") : TMemoString(size_t(std::max(t - c, 0)), U' ');
        if (n >= 2) {
            // IndentBlock gets its text through this field. It is cleared on both ways out, so
            // that a later indentation does not pick it up.
            IndentText = F;
            try {
                IndentBlock();
            } catch (...) {
                IndentText.clear();
                throw;
            }
            IndentText.clear();
        } else if (GetOverwrite()) {
            // Over the text as it stands: to the stop's cell, past a wide character it cuts.
            int32_t from, to;
            BlockColumns(L, target, target, from, to);
            JumpToChar(to);
        } else if (Insert(F)) {
            // One tab character covers a varying number of columns, so the caret steps over it
            // instead of going to a computed column.
            if (HasOption(soUseTabCharacter))
                TabCursorRight();
            else
                JumpToChar(t);
        }
    } catch (...) {
        EndUndoBlock();
        throw;
    }
    EndUndoBlock();
}

// The stops count cells, so a is the caret's cell (a column block's left edge is one already).
void TCustomMemoSource::PressShiftTab()
{
    int32_t n = 0, L = GetCurLine(), a = CellOfColumn(L, GetCurChar());
    if (SelectionType != stNotSelected) {
        const TMemoRect r = GetSelectionRect();
        n = SelectionLineCount();
        L = r.Top;
        a = SelectionType == stBlockSel ? r.Left : CellOfColumn(L, r.Left);
    }
    // Finds the first stop at or right of a, so that stop i - 1 lies strictly to the left. With
    // stops at 4, 8 and 12, a caret at cell 8 goes back to 4 and one at 10 goes to 8.
    int32_t i = 0;
    while (GetVirtualTabStop(i) < a) ++i;
    if (n >= 2) {
        IndentText = TMemoString(size_t(std::max(GetSmartTabPos(i, a, L) - a, 0)), U' ');
        try {
            OutDentBlock();
        } catch (...) {
            IndentText.clear();
            throw;
        }
        IndentText.clear();
    } else {
        // A stop inside a wide character: the caret goes before it.
        JumpToChar(ColumnOfCell(GetCurLine(), i > 0 ? GetVirtualTabStop(i - 1) : 0));
    }
}

// Backspace has four cases: a caret beyond the text just moves left, one at the end of the leading
// blanks may unindent, one at column 0 joins the line to the previous one, and elsewhere the
// character before it is deleted. At the very start of the buffer nothing is deleted.
void TCustomMemoSource::DeleteCharLeft()
{
    if (CheckOverwriteBlock()) return;
    TMemoUpdateScope u(this, 8);
    const int32_t c = GetCurChar(), L = GetCurLine();
    if (c > 0) {
        const int32_t len = ExpandedLength(L, false);
        const int32_t lead = LeadingBlankColumns(L);
        if (L >= GetStrCount() || c > len) {
            CursorLeft();
        } else if (HasOption(soBackUnindents) && lead == c && c < len) {
            int32_t j = L - 1;
            for (; j >= 0; --j) {
                const TMemoString e = GetLine(j);
                if (!e.empty() && leadingBlanks(e) < c) break;
            }
            // The word on that line is found by cells: the caret's column is its cell (it stands
            // in its line's leading blanks), and wide characters before it on the line above
            // take two cells. The word's cell is the column to go back to.
            const int32_t above = std::max(j, 0);
            const TMemoString e = GetLine(above);
            int32_t from, to;
            BlockColumns(above, c, c, from, to);
            // Goes back to the start of the word before the caret's column. With c at 6 and "
            // foo" above, b runs from 6 to 4, so two columns are removed.
            int32_t b = std::min<int32_t>(to, int32_t(e.size()));
            while (b > 0 && e[size_t(b - 1)] == U' ') --b;
            while (b > 0 && e[size_t(b - 1)] != U' ') --b;
            // Limited to c, so that Backspace does not move the caret to the right.
            b = std::min(CellOfColumn(above, b), c);
            if (HasOption(soUseTabCharacter)) {
                // The columns are deleted through a temporary one-line column block, as tabs make
                // stored characters and columns differ. The user's selection type and bounds are
                // saved around it and put back.
                const TSelectionType t = SelectionType;
                const TMemoRect r = GetSelectionRect();
                SelectionType = stBlockSel;
                BlockStart->SetPosition(b, L);
                BlockEnd->SetPosition(c - 1, L);
                DeleteBlock();
                SelectionType = t;
                BlockStart->SetPosition(r.Left, r.Top);
                BlockEnd->SetPosition(r.Right, r.Bottom);
                // If the deletion leaves less indentation than b, the gap is filled with blanks:
                // with b at 4 and 1 column left, three go in.
                const int32_t indent = LeadingBlankColumns(L);
                if (indent < b) {
                    JumpToChar(indent);
                    Insert(TMemoString(size_t(b - indent), U' '));
                }
            } else {
                JumpToLineBegin();
                DeleteRight(c - b);
            }
            JumpToChar(b);
        } else {
            TabCursorLeft();
            // Back onto the character the marks before the caret are joined to.
            const TLineText& S = GetStoredText(L);
            int32_t k = GetRealTabIndex(S, GetCurChar());
            while (k > 0 && k < int32_t(S.size()) && MemoIsJoiningMark(S[size_t(k)])) --k;
            if (const int32_t to = GetRelativeTabIndex(S, k); to < GetCurChar()) JumpToChar(to);
            // Counted from the new caret position, at the base character: a letter with one mark
            // gives 2, and both go in one deletion.
            DeleteRight(CaretCharColumns());
        }
    } else if (L > 0) {
        // The caret must first stand at the end of the previous line, because JoinLines works from
        // the caret's line.
        JumpTo(ExpandedLength(L - 1, false), L - 1);
        JoinLines();
    }
}

// ---- date, time, GUID ------------------------------------------------------------------------

void TCustomMemoSource::InsertDate()
{
    // The system locale decides the format, so the text inserted differs between machines.
    // InsertTime does the same with the long format.
    const QLocale loc = QLocale::system();
    InsertString(Utf8ToMemo(loc.toString(QDate::currentDate(), QLocale::ShortFormat).toStdString()));
}

void TCustomMemoSource::InsertTime()
{
    const QLocale loc = QLocale::system();
    InsertString(Utf8ToMemo(loc.toString(QTime::currentTime(), QLocale::LongFormat).toStdString()));
}

void TCustomMemoSource::InsertGUID()
{
    // The braces come from WithBraces, and the line below adds the brackets and quotes, giving
    // ['{...}'] with the digits in upper case.
    const std::string g = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
    InsertString(Utf8ToMemo("['" + g + "']"));
}

// ---- brackets --------------------------------------------------------------------------------

char32_t TCustomMemoSource::CorrectCharUnderCursor(TMemoPoint& P)
{
    // A selection of exactly one character takes precedence over the caret, which may stand on
    // either side of it. P receives the position used, also when the result is 0.
    const TMemoRect r = GetSelectionRect();
    if (SelectionType != stNotSelected && r.Top == r.Bottom && r.Right - r.Left == 1)
        P = {r.Left, r.Top};
    else
        P = GetCaretPoint();
    const TMemoString E = GetLine(P.Y);
    if (P.X < 0 || P.X >= int32_t(E.size())) return 0;
    // Characters coloured with style 1 or 2 give 0, so a bracket there starts no search. FindWord
    // skips the same styles, which keeps both ends of a match consistent.
    if (!IsSyntaxParser() && SyntaxParser) {
        const std::string c = GetStoredColorData(P.Y);
        if (size_t(P.X) < c.size() && (c[size_t(P.X)] == 1 || c[size_t(P.X)] == 2)) return 0;
    }
    return E[size_t(P.X)];
}

// Returns a 1-based column, or 0 for no match. This value can be passed back as P.X to continue in
// either direction: a match at index 4 gives 5, from which a forward search starts at index 5 and
// a backward one at index 3.
int32_t TCustomMemoSource::FindWord(const TMemoString& Word, TMemoPoint P, bool WholeWord, bool Forward)
{
    if (Word.empty()) return 0;
    const TMemoString E = GetLine(P.Y);
    const std::string colors = SyntaxParser && !IsSyntaxParser() ? GetStoredColorData(P.Y) : std::string();
    auto ok = [&](size_t at) {
        if (at < colors.size() && (colors[at] == 1 || colors[at] == 2)) return false;
        if (WholeWord) {
            if (at > 0 && !IsDelimiter(E[at - 1])) return false;
            const size_t end = at + Word.size();
            if (end < E.size() && !IsDelimiter(E[end])) return false;
        }
        return true;
    };
    if (Forward) {
        for (size_t at = E.find(Word, size_t(std::max(P.X, 0))); at != TMemoString::npos;
             at = E.find(Word, at + 1))
            if (ok(at)) return int32_t(at) + 1;
    } else {
        // Below 2 there is no character left to search, and the subtraction would go negative.
        if (P.X < 2) return 0;
        size_t from = size_t(P.X - 2);
        // The search ends after index 0, where at - 1 would wrap round to a huge value.
        for (size_t at = E.rfind(Word, from); at != TMemoString::npos;
             at = at ? E.rfind(Word, at - 1) : TMemoString::npos)
            if (ok(at)) return int32_t(at) + 1;
    }
    return 0;
}

// P is the opening bracket on entry and changes only when the partner is found. In "(a(b)c)" from
// index 0, the bracket at 2 raises depth to 2, the one at 4 lowers it to 1, and the one at 6 is
// the partner.
bool TCustomMemoSource::FindCloseBracket(char32_t Open, bool MoveCaret, TMemoPoint& P)
{
    const char32_t close = closingOf(Open);
    if (!close) return false;
    int32_t depth = 1;
    TMemoPoint q{P.X + 1, P.Y};
    const TMemoString o(1, Open), c(1, close);
    while (q.Y < GetStrCount()) {
        const int32_t fo = FindWord(o, q, false, true), fc = FindWord(c, q, false, true);
        if (!fo && !fc) {
            q = {0, q.Y + 1};
            continue;
        }
        // Whichever bracket comes first on the line is handled first; a 0 means that kind is
        // absent and must not win the comparison.
        if (fc && (!fo || fc < fo)) {
            if (depth == 1) {
                P = {fc - 1, q.Y};
                if (MoveCaret) JumpTo(P.X, P.Y);
                return true;
            }
            --depth;
            q.X = fc;
        } else {
            ++depth;
            q.X = fo;
        }
    }
    return false;
}

// The mirror of FindCloseBracket, walking left and up. P.X + 1 makes FindWord begin just before
// the bracket itself.
bool TCustomMemoSource::FindOpenBracket(char32_t Close, bool MoveCaret, TMemoPoint& P)
{
    const char32_t open = openingOf(Close);
    if (!open) return false;
    int32_t depth = 1;
    TMemoPoint q{P.X + 1, P.Y};
    const TMemoString o(1, open), c(1, Close);
    while (q.Y >= 0) {
        const int32_t fo = FindWord(o, q, false, false), fc = FindWord(c, q, false, false);
        if (!fo && !fc) {
            if (--q.Y < 0) break;
            // One past the length, so that the backward search starts with the line's last
            // character.
            q.X = LineLength(q.Y) + 1;
            continue;
        }
        // Going left, the nearer bracket is the one with the larger column.
        if (fo && (!fc || fo > fc)) {
            if (depth == 1) {
                P = {fo - 1, q.Y};
                if (MoveCaret) JumpTo(P.X, P.Y);
                return true;
            }
            --depth;
            q.X = fo;
        } else {
            ++depth;
            q.X = fc;
        }
    }
    return false;
}

void TCustomMemoSource::NextBracket()
{
    TMemoUpdateScope u(this, 2);
    TMemoPoint p;
    const char32_t ch = CorrectCharUnderCursor(p);
    if (!closingOf(ch)) return;
    // The caret is remembered before it moves onto the bracket, so that a bracket without a
    // partner leaves it where it was.
    const TMemoPoint back = GetCaretPoint();
    JumpTo(p.X, p.Y);
    if (!FindCloseBracket(ch, true, p)) JumpTo(back.X, back.Y);
}

void TCustomMemoSource::PrevBracket()
{
    TMemoUpdateScope u(this, 2);
    TMemoPoint p;
    const char32_t ch = CorrectCharUnderCursor(p);
    if (!openingOf(ch)) return;
    const TMemoPoint back = GetCaretPoint();
    JumpTo(p.X, p.Y);
    if (!FindOpenBracket(ch, true, p)) JumpTo(back.X, back.Y);
}

// The kind of bracket under the cursor decides the direction, so repeating the command goes back
// and forth between the two partners. On other characters the caret stays.
void TCustomMemoSource::FindNextBracket()
{
    TMemoPoint p;
    const char32_t ch = CorrectCharUnderCursor(p);
    if (closingOf(ch))
        NextBracket();
    else if (openingOf(ch))
        PrevBracket();
}
