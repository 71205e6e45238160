// Tab stops, tab expansion, the column <-> character conversions and the caret rules around
// tabs. A tab standing at grid cell c reaches the first stop greater than c: the stops are
// counted in cells, so a tab after wide characters (two cells each) lines up with one after
// narrow ones. A column still counts characters, a tab as its blanks.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_cells.h"
#include "components/editor/buffer/zcstring_funcs.h"

#include "platform/classes/sysutils.h"

#include <algorithm>

// Turns a comma-separated list of tab stops into TabStopList and uses that list to translate
// between characters, columns and cells. The line walks keep a running column and a running cell
// and hand characters to TabColumns in order; it asks NextTabStop how wide a tab is at the current
// cell, so a walk that skipped a character or lost the cell would misplace the tabs after it. On
// top of these walks sit the text and colour expansion, insertion at a column, block edges, the
// splitting of a tab and the caret moves. The free functions at the end use no tab stops and work
// on plain strings.
std::vector<int32_t> TCustomMemoSource::ParseTabStops(const std::string& S)
{
    std::vector<int32_t> list;
    size_t start = 0;
    while (start <= S.size()) {
        size_t comma = S.find(',', start);
        if (comma == std::string::npos) comma = S.size();
        std::string item = Trim(S.substr(start, comma - start));
        // Only an empty item at the very end is skipped, so "4,8," gives 4 and 8, and an empty
        // string gives an empty list. An empty item before a comma still goes to StrToInt.
        if (!item.empty() || comma < S.size()) {
            const int32_t v = StrToInt(item);
            // Stops must rise strictly, because NextTabStop returns the first one greater than the
            // cell and takes the last one as the largest.
            if (v <= 0 || v > MaxTabStop || (!list.empty() && v <= list.back()))
                throw Exception("Invalid Tab Rack");
            list.push_back(v);
        }
        start = comma + 1;
    }
    return list;
}

// Cuts the list at the first number above MaxTabStop: that stop becomes MaxTabStop and whatever
// followed it is dropped, since no later stop could be larger and still valid. In
// "4,123456,200000" the second item has six digits, so the result is "4," followed by MaxTabStop.
// Items that are not plain digits pass unchanged and are left for ParseTabStops to judge.
std::string TCustomMemoSource::ClampTabStops(const std::string& S)
{
    for (size_t start = 0; start < S.size();) {
        const size_t comma = std::min(S.find(',', start), S.size());
        const std::string item = Trim(S.substr(start, comma - start));
        // Counted in digits, not converted: a stop of many digits fits no integer.
        const size_t first = item.find_first_not_of('0');
        const bool number = !item.empty() && item.find_first_not_of("0123456789") == std::string::npos;
        // Leading zeros are not counted, and at most four digits reach stoi, so the conversion
        // cannot overflow. The digit test relies on MaxTabStop having no more than four digits.
        if (number && first != std::string::npos &&
            (item.size() - first > 4 || std::stoi(item.substr(first)) > MaxTabStop))
            return S.substr(0, start) + std::to_string(MaxTabStop);
        start = comma + 1;
    }
    return S;
}

// An empty string counts as valid although it sets nothing: SetTabStops ignores it and keeps the
// stops in force.
bool TCustomMemoSource::TabStopsValid(const std::string& S)
{
    if (S.empty()) return true;
    try {
        ParseTabStops(S);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void TCustomMemoSource::SetTabStops(const std::string& S)
{
    if (S == TabStops || S.empty()) return;
    // Parsed into a local list first, so that when ParseTabStops throws, both TabStopList and
    // TabStops keep their old values.
    std::vector<int32_t> list = ParseTabStops(S);
    // A string of blanks alone passes the parser with no stops; a single stop at 8 stands in for
    // it.
    if (list.empty()) list.push_back(8);
    TabStopList = std::move(list);
    TabStops = S;
    // The width of stored tabs depends on the stops, so the lines are marked as changed and the
    // parser is told, but only while the option for tab characters is on.
    if (HasOption(soUseTabCharacter)) {
        BeginUpdate(57);
        UpdateChangedLines(0, MaxInt);
        ParserChanged();
        EndUpdate();
    }
}

// The spacing of the stops that continue past the end of the list: the gap between the last two,
// or the only stop itself, or 8 with no list. Stops 4,10 go on in steps of 6.
int32_t TCustomMemoSource::ExtraTabDelta() const
{
    const size_t n = TabStopList.size();
    if (n >= 2) return TabStopList[n - 1] - TabStopList[n - 2];
    if (n == 1) return TabStopList[0];
    return 8;
}

// Here n counts from 0 and may run past the list. With stops 4,10, n = 1 gives 10 and n = 2 gives
// 10 + 1 * 6 = 16.
int32_t TCustomMemoSource::GetVirtualTabStop(int32_t n) const
{
    const int32_t count = int32_t(TabStopList.size());
    if (n < count) return TabStopList[size_t(n)];
    const int32_t last = count ? TabStopList.back() : 0;
    return last + (n - count + 1) * ExtraTabDelta();
}

// The result is strictly greater than Col, so a tab standing exactly on a stop still takes at
// least one cell.
int32_t TCustomMemoSource::NextTabStop(int32_t Col) const
{
    for (int32_t s : TabStopList)
        if (s > Col) return s;
    const int32_t last = TabStopList.empty() ? 0 : TabStopList.back();
    const int32_t d = std::max(1, ExtraTabDelta());
    if (Col < last) return last;
    // With stops 4,10 the step is 6: Col 10 gives 10 + (0 + 1) * 6 = 16, and Col 17 gives 10 + (7
    // / 6 + 1) * 6 = 22.
    return last + ((Col - last) / d + 1) * d;
}

// Returns the columns a character takes and moves Cell past it. The two differ for wide
// characters, which are one column but two cells. For a tab both are the distance to the next
// stop: at cell 2 with the next stop at 8 it is 6.
int32_t TCustomMemoSource::TabColumns(char32_t C, size_t I, int32_t& Cell) const
{
    if (C != U'\t') {
        Cell += MemoCharCellsAt(C, I);
        return 1;
    }
    const int32_t w = NextTabStop(Cell) - Cell;
    Cell += w;
    return w;
}

// Replaces the character at the 1-based Index by Fill up to the next stop and returns the width.
// TabNo is carried from call to call and only moves forward, so the tabs of a string have to be
// handled from left to right. With stops 4,8, Index 6 and TabNo 0, col is 5, stop 4 is passed, and
// 8 - 5 = 3 characters go in.
int32_t TCustomMemoSource::ChangeTabStringEx(TMemoString& S, int32_t Index, int32_t& TabNo,
                                             char32_t Fill) const
{
    const int32_t col = Index - 1;
    int32_t stop = GetVirtualTabStop(TabNo);
    while (stop <= col) stop = GetVirtualTabStop(++TabNo);
    const int32_t w = stop - col;
    S.replace(size_t(col), 1, size_t(w), Fill);
    return w;
}

// Rewrites S with blanks for its tabs. Widths come from the cell reached so far, so S has to begin
// at the start of its line. With a stop at 4, "a", a tab and "b" become "a", three blanks and "b".
void TCustomMemoSource::CheckForTabs(TMemoString& S) const
{
    if (S.find(U'\t') == TMemoString::npos) return;
    TMemoString r;
    r.reserve(S.size() + 16);
    int32_t cell = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        const char32_t c = S[i];
        const int32_t w = TabColumns(c, i, cell);
        if (c == U'\t')
            r.append(size_t(w), U' ');
        else
            r.push_back(c);
    }
    S.swap(r);
}

TMemoString TCustomMemoSource::ExpandTabString(const TMemoString& S) const
{
    TMemoString r = S;
    CheckForTabs(r);
    return r;
}

// The column walks below serve both a code-point string and a stored line. Before the first
// tab a column is a character index, so a walk starts at that tab: a long line without tabs
// costs one scan for the tab character and nothing per character. A walk that reaches a tab
// counts the cells before it once (nothing for a stored line of narrow characters).
namespace {

template <class Line>
size_t firstTab(const Line& S, size_t Limit)
{
    const size_t t = S.find(U'\t');
    return t == Line::npos ? std::min(Limit, S.size()) : std::min({t, Limit, S.size()});
}

// The cells of S[0..N), which holds no tab.
int32_t cellsBefore(const TMemoString& S, size_t N)
{
    int32_t cell = 0;
    for (size_t i = 0; i < N; ++i) cell += MemoCharCellsAt(S[i], i);
    return cell;
}

int32_t cellsBefore(const TLineText& S, size_t N)
{
    if (S.IsNarrow()) return int32_t(N);  // Latin-1: one cell each
    const char32_t* d = S.WideData();
    int32_t cell = 0;
    for (size_t i = 0; i < N; ++i) cell += MemoCharCellsAt(d[i], i);
    return cell;
}

}  // namespace

// Column to character index. Columns past the end of the line count on one by one from its length.
// For "a", tab, "b" with a stop at 4, the tab covers columns 1 to 3: column 1 gives index 1,
// column 2 gives 2, and column 6 gives 3 + (6 - 5) = 4.
template <class Line>
int32_t TCustomMemoSource::realTabIndex(const Line& S, int32_t Pos) const
{
    const int32_t n = int32_t(S.size());
    int32_t i = int32_t(firstTab(S, size_t(std::max(Pos, 0))));
    int32_t col = i;
    int32_t cell = i < n && col < Pos ? cellsBefore(S, size_t(i)) : 0;
    for (; i < n; ++i) {
        if (col >= Pos) return i;
        const int32_t w = TabColumns(S[size_t(i)], size_t(i), cell);
        if (Pos < col + w) return i + 1;  // inside a tab: the character after it
        col += w;
    }
    return n + (Pos - col);
}

// Character index to column, the counterpart of realTabIndex. For "a", tab, "b" with a stop at 4,
// index 2 gives column 4, and index 5, two past the end, gives 5 + 2 = 7.
template <class Line>
int32_t TCustomMemoSource::relativeTabIndex(const Line& S, int32_t N) const
{
    const int32_t n = std::min<int32_t>(N, int32_t(S.size()));
    int32_t i = int32_t(firstTab(S, size_t(std::max(n, 0))));
    int32_t col = i;
    int32_t cell = i < n ? cellsBefore(S, size_t(i)) : 0;
    for (; i < n; ++i) col += TabColumns(S[size_t(i)], size_t(i), cell);
    // Added in 64 bits and capped, because an N near MaxInt plus the extra columns of the tabs
    // would overflow.
    if (N > n) col = int32_t(std::min<int64_t>(int64_t(col) + (int64_t(N) - n), MaxInt));
    return col;
}

// The grid cell at which a column starts; past the end of the line, or on a line that does not
// exist, a column counts as one cell. For a wide character and then a tab with a stop at 4, the
// tab covers columns 1 and 2 from cell 2 on, so column 2 is at cell 2 + (2 - 1) = 3.
int32_t TCustomMemoSource::CellOfColumn(int32_t Line, int32_t Col) const
{
    if (Line < 0 || Line >= GetStrCount()) return Col;
    const TLineText& S = GetStoredText(Line);
    if (S.IsNarrow()) return Col;  // Latin-1: a cell a column, tabs included
    int32_t col = 0, cell = 0;
    for (size_t i = 0; i < S.size() && col < Col; ++i) {
        const int32_t before = cell;
        const int32_t w = TabColumns(S[i], i, cell);
        if (Col < col + w) return before + (Col - col);  // inside a tab: its blanks
        col += w;
    }
    return cell + std::max(Col - col, 0);
}

// Turns the cells from FromCell up to but not including ToCell into columns with the same
// half-open meaning. A wide character cut by either edge is taken whole: if it fills cells 0 and
// 1, the range 1 to 2 gives columns 0 to 1.
void TCustomMemoSource::BlockColumns(int32_t Line, int32_t FromCell, int32_t ToCell, int32_t& From,
                                     int32_t& To) const
{
    From = FromCell;
    To = ToCell;
    if (Line < 0 || Line >= GetStrCount()) return;
    const TLineText& S = GetStoredText(Line);
    if (S.IsNarrow()) return;
    // -1 means that no character reaching past FromCell has been met yet.
    From = -1;
    To = 0;
    int32_t col = 0, cell = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        const char32_t ch = S[i];
        const int32_t c0 = cell;
        const int32_t w = TabColumns(ch, i, cell);
        if (ch == U'\t') {
            // Its blanks are a cell each: an edge may fall between them.
            if (From < 0 && cell > FromCell) From = col + std::max(FromCell - c0, 0);
            if (c0 < ToCell) To = col + std::min(ToCell - c0, w);
        } else if (cell == c0) {
            if (To == col) To = col + 1;  // a mark goes with the character it joins
        } else {
            // The walk stops only at a character that has cells of its own, so marks joined to the
            // last character inside the range are still taken in.
            if (c0 >= ToCell && From >= 0) break;
            if (From < 0 && cell > FromCell) From = col;
            if (c0 < ToCell) To = col + 1;
        }
        col += w;
    }
    if (From < 0) From = col + std::max(FromCell - cell, 0);
    // MaxInt stands for an open right edge and is passed on as it is, since arithmetic on it would
    // lose that meaning.
    if (ToCell > cell) To = ToCell == MaxInt ? MaxInt : col + (ToCell - cell);
    To = std::max(To, From);
}

// Looks up an empty cell range, whose From is the column of the character covering Cell. Before
// receives how many cells Cell lies to the right of that column's start: 1 for the second half of
// a wide character, otherwise mostly 0.
int32_t TCustomMemoSource::ColumnOfCell(int32_t Line, int32_t Cell, int32_t* Before) const
{
    int32_t from, to;
    BlockColumns(Line, Cell, Cell, from, to);
    if (Before) *Before = std::max(Cell - CellOfColumn(Line, from), 0);
    return from;
}

// Cuts out columns From up to To. A tab wholly inside stays a tab; one cut by an edge becomes
// blanks for the part inside. If a tab covers columns 1 to 3, a cut from 2 to 5 starts with two
// blanks.
TMemoString TCustomMemoSource::StoredColumns(const TMemoString& S, int32_t From, int32_t To) const
{
    TMemoString r;
    int32_t col = 0, cell = 0;
    for (size_t i = 0; i < S.size() && col < To; ++i) {
        const int32_t w = TabColumns(S[i], i, cell);
        if (col >= From && col + w <= To)
            r.push_back(S[i]);
        else if (S[i] == U'\t' && std::min(col + w, To) > std::max(col, From))
            r.append(size_t(std::min(col + w, To) - std::max(col, From)), U' ');
        col += w;
    }
    return r;
}

// Returns true only when Col falls strictly inside a tab, which is then replaced by blanks. At
// either edge of a tab, or past the end of the line, nothing changes.
bool TCustomMemoSource::SplitTabAt(int32_t Line, int32_t Col)
{
    if (Line < 0 || Line >= GetStrCount()) return false;
    const TLineText& S = GetStoredText(Line);
    size_t i = firstTab(S, S.size());
    int32_t x = int32_t(i);
    int32_t cell = i < S.size() ? cellsBefore(S, i) : 0;
    for (; i < S.size() && x < Col; ++i) {
        const bool tab = S[i] == U'\t';
        const int32_t w = TabColumns(S[i], i, cell);
        if (tab && Col > x && Col < x + w) {
            // The blanks take the tab's columns exactly, so nothing after it moves, and the
            // positions after its start keep their columns, which deleting the tab would have
            // gathered at its start. The caret goes back by a move, which undo records.
            TMemoUpdateScope u(this, 6);
            const TMemoPoint caret = GetCaretPoint();
            // The columns are noted before the edit, because the edit moves the positions.
            // CaretPosition is left out, as JumpTo brings it back.
            std::vector<std::pair<TPosition*, int32_t>> after;
            for (TPosition* p : Positions)
                if (p != CaretPosition && p->LineNo == Line && p->Column > x) after.emplace_back(p, p->Column);
            JumpTo(x, Line);
            DeleteRight(1);
            Insert(TMemoString(size_t(w), U' '));
            for (auto [p, col] : after) p->Column = col;
            JumpTo(caret.X, caret.Y);
            return true;
        }
        x += w;
    }
    return false;
}

int32_t TCustomMemoSource::GetRealTabIndex(const TMemoString& S, int32_t Pos) const
{
    return realTabIndex(S, Pos);
}

int32_t TCustomMemoSource::GetRealTabIndex(const TLineText& S, int32_t Pos) const
{
    return realTabIndex(S, Pos);
}

int32_t TCustomMemoSource::GetRelativeTabIndex(const TMemoString& S, int32_t N) const
{
    return relativeTabIndex(S, N);
}

int32_t TCustomMemoSource::GetRelativeTabIndex(const TLineText& S, int32_t N) const
{
    return relativeTabIndex(S, N);
}

// Col counts from 1. If it falls inside a tab, the text goes in before the tab with blanks in
// front to reach the column: with a tab over columns 1 to 3 and Col 3, c is 2 and one blank is
// added. Text and Colors grow by the same number, so they stay in step; the caller's Colors is
// changed too. The result counts the added blanks.
template <class Line, class Bytes>
int32_t TCustomMemoSource::insertWithTabs(TMemoString Text, std::string* Colors, Line& L, Bytes* LineColors,
                                          int32_t Col) const
{
    const int32_t c = Col - 1;  // 0-based display column
    const int32_t n = int32_t(L.size());
    int32_t p = int32_t(firstTab(L, size_t(std::max(c, 0))));
    int32_t x = p;
    int32_t cell = p < n && x < c ? cellsBefore(L, size_t(p)) : 0;
    while (p < n && x < c) {
        const bool tab = L[size_t(p)] == U'\t';
        const int32_t w = TabColumns(L[size_t(p)], size_t(p), cell);
        if (tab && c - x < w) {
            const int32_t d = c - x;
            Text.insert(0, size_t(d), U' ');
            if (Colors) Colors->insert(0, size_t(d), Colors->empty() ? '\0' : (*Colors)[0]);
            break;
        }
        x += w;
        ++p;
    }
    if (p >= n && x < c) p = n + (c - x);  // callers pad first; keep the index sane anyway
    p = std::min(p, n);
    L.insert(size_t(p), Text);
    if (Colors && LineColors) {
        // The colours may be shorter than the line, and inserting beyond their end would throw, so
        // they are first filled up with zeros.
        if (LineColors->size() < size_t(p)) LineColors->resize(size_t(p), '\0');
        LineColors->insert(size_t(p), *Colors);
    }
    return int32_t(Text.size());
}

int32_t TCustomMemoSource::InsertWithTabs(TMemoString Text, std::string* Colors, TMemoString& Line,
                                          std::string* LineColors, int32_t Col) const
{
    return insertWithTabs(std::move(Text), Colors, Line, LineColors, Col);
}

int32_t TCustomMemoSource::InsertWithTabs(TMemoString Text, std::string* Colors, TLineText& Line,
                                          TColorBytes* LineColors, int32_t Col) const
{
    return insertWithTabs(std::move(Text), Colors, Line, LineColors, Col);
}

// Repeats the colour byte of a tab over its columns, so that Colors matches the text CheckForTabs
// produces. Text must still hold its tabs here. Characters without a colour byte get zero, and
// without a tab Colors is left as it is.
void TCustomMemoSource::CheckColorData(const TMemoString& Text, std::string& Colors) const
{
    if (Text.find(U'\t') == TMemoString::npos) return;
    std::string r;
    r.reserve(Colors.size() + 16);
    int32_t cell = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char b = i < Colors.size() ? Colors[i] : '\0';
        r.append(size_t(TabColumns(Text[i], i, cell)), b);
    }
    Colors.swap(r);
}

// Delta is the step that carries the caret over a whole tab, or 1 where there is none; the result
// tells which. For a tab over columns 1 to 3, going forward from 2 gives 4 - 2 = 2, and going back
// from 4 gives 4 - 1 = 3.
bool TCustomMemoSource::GetTabDelta(int32_t Pos, int32_t Line, bool Forward, int32_t& Delta) const
{
    Delta = 1;
    const TLineText& S = GetStoredText(Line);
    size_t i = firstTab(S, S.size());
    int32_t x = int32_t(i);
    int32_t cell = i < S.size() ? cellsBefore(S, i) : 0;
    for (; i < S.size(); ++i) {
        const bool tab = S[i] == U'\t';
        const int32_t w = TabColumns(S[i], i, cell);
        if (tab) {
            if (Forward && Pos >= x && Pos < x + w) {
                Delta = x + w - Pos;
                return true;
            }
            if (!Forward && Pos > x && Pos <= x + w) {
                Delta = Pos - x;
                return true;
            }
        }
        x += w;
        if (x > Pos + 1) break;
    }
    return false;
}

void TCustomMemoSource::TabCursorRight()
{
    int32_t d;
    // The result can be ignored, because Delta is 1 when no tab is there.
    GetTabDelta(GetCurChar(), GetCurLine(), true, d);
    Navigate(0, d);
}

void TCustomMemoSource::TabCursorLeft()
{
    if (GetCurChar() == 0) Navigate(0, -1);
    int32_t d;
    GetTabDelta(GetCurChar(), GetCurLine(), false, d);
    Navigate(0, -d);
}

// Changes Delta so that a move does not end inside a tab; a target on an edge of a tab is left
// alone.
void TCustomMemoSource::CheckDeltaChar(int32_t Line, int32_t Char, int32_t& Delta) const
{
    const int32_t t = Char + Delta;
    const TLineText& S = GetStoredText(Line);
    size_t i = firstTab(S, S.size());
    int32_t x = int32_t(i);
    int32_t cell = i < S.size() ? cellsBefore(S, i) : 0;
    for (; i < S.size(); ++i) {
        const bool tab = S[i] == U'\t';
        const int32_t w = TabColumns(S[i], i, cell);
        if (tab && t > x && t < x + w) {
            // The nearer edge wins, and the right one on a tie. For a tab over columns 1 to 3 and
            // Char 0, a Delta of 2 becomes 1 and a Delta of 3 becomes 4.
            Delta = (t - x < x + w - t) ? x - Char : x + w - Char;
            return;
        }
        x += w;
        if (x > t) return;
    }
}

TMemoString TCustomMemoSource::GetSpecialString(int32_t Index, bool Special, char32_t SpaceChar,
                                                char32_t TabChar) const
{
    if (!Special || (SpaceChar == 0 && TabChar == 0)) return GetLine(Index);
    const TMemoString& S = GetStoredLine(Index);
    TMemoString r;
    int32_t cell = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        const char32_t ch = S[i];
        const int32_t w = TabColumns(ch, i, cell);
        if (ch == U'\t') {
            TMemoString fill(size_t(w), U' ');
            // The mark sits just left of the middle of the tab: index 3 of 8 columns, 1 of 4, and
            // 0 for a tab of one column.
            if (TabChar) fill[size_t(std::max(w / 2 - 1, 0))] = TabChar;
            r += fill;
        } else if (ch == U' ' && SpaceChar) {
            r.push_back(SpaceChar);
        } else {
            r.push_back(ch);
        }
    }
    return r;
}

// ---- free string functions -------------------------------------------------------------------

TMemoString ExpandTabs(const TMemoString& S, int32_t N)
{
    // Each tab becomes N blanks wherever it stands, unlike in CheckForTabs; with N zero or
    // negative the tabs vanish.
    TMemoString r;
    r.reserve(S.size());
    for (char32_t c : S) {
        if (c == U'\t')
            r.append(size_t(std::max(N, 0)), U' ');
        else
            r.push_back(c);
    }
    return r;
}

TMemoLines ExpandTabsInStrings(const TMemoLines& Source, int32_t N)
{
    TMemoLines r;
    r.reserve(Source.size());
    for (const TMemoString& s : Source) r.push_back(ExpandTabs(s, N));
    return r;
}

// Everything below code 33 counts as blank, control characters included. With StopAtTab the
// trimming ends at a tab and keeps it.
TMemoString TrimRightBlanks(const TMemoString& S, bool StopAtTab)
{
    size_t n = S.size();
    while (n > 0 && S[n - 1] < 33 && !(StopAtTab && S[n - 1] == U'\t')) --n;
    return S.substr(0, n);
}

TMemoString TrimLeftBlanks(const TMemoString& S)
{
    size_t i = 0;
    while (i < S.size() && S[i] < 33) ++i;
    return S.substr(i);
}

// Widens a line to Width characters by adding blanks at the existing ones after the indent. A line
// already that long, or with no such blank, comes back only trimmed on the right.
TMemoString ExpandString(const TMemoString& S, int32_t Width)
{
    TMemoString r = TrimRightBlanks(S, true);
    if (int32_t(r.size()) >= Width) return r;
    size_t lead = 0;
    while (lead < r.size() && r[lead] == U' ') ++lead;
    std::vector<size_t> blanks;
    for (size_t i = lead; i < r.size(); ++i)
        if (r[i] == U' ') blanks.push_back(i);
    if (blanks.empty()) return r;
    const int32_t extra = Width - int32_t(r.size());
    const int32_t n = int32_t(blanks.size());
    const int32_t q = extra / n, rem = extra % n;
    // Runs from right to left so that the noted positions stay right while blanks go in, and the
    // remainder goes to the rightmost gaps. "a b c" to width 8 needs 3 more over 2 gaps: the
    // second gets 2 and the first 1.
    for (int32_t k = n - 1; k >= 0; --k) {
        const int32_t add = q + (k >= n - rem ? 1 : 0);
        r.insert(blanks[size_t(k)], size_t(add), U' ');
    }
    return r;
}

TMemoLines ExpandStrings(const TMemoLines& Strings, int32_t Width)
{
    TMemoLines r;
    r.reserve(Strings.size());
    for (const TMemoString& s : Strings) r.push_back(ExpandString(s, Width));
    return r;
}
