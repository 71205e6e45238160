// Free functions on texts, character sets and lists, and the line-by-line search of find and replace.
#include "components/base/zcsystem_strings.h"

#include "components/base/vovadeviru_funcs.h"
#include "components/base/zcclasses.h"
#include "foundation/utf8.h"
#include "platform/classes/sysutils.h"
#include "platform/datetimeformat.h"

#include <QChar>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

// ---- letter case that keeps byte positions ---------------------------------------------------

// Upper case of every letter whose upper-case form is as long in UTF-8 as the letter itself;
// other bytes (and bytes that are not UTF-8) stay, so a position in the result is the same
// position in S.
std::string upperSameLength(std::string_view s)
{
    // Goes through the text one code point at a time, which relies on utf8::next moving i forward
    // even when it returns Invalid. FindInStringsEx and ReplaceAllOccurEx search the result and
    // use the positions they find on the original text.
    std::string r(s);
    size_t i = 0;
    while (i < r.size()) {
        const size_t start = i;
        const char32_t cp = utf8::next(r, i);
        if (cp == utf8::Invalid) continue;
        if (cp < 0x80) {
            if (cp >= 'a' && cp <= 'z') r[start] = char(cp - 32);
            continue;
        }
        const char32_t up = QChar::toUpper(cp);
        if (up == cp) continue;
        std::string encoded;
        utf8::append(encoded, up);
        if (encoded.size() == i - start) r.replace(start, encoded.size(), encoded);
    }
    return r;
}

// ASCII only: a byte of a multi-byte UTF-8 character comes back unchanged.
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// The text after trailing blanks and control characters are taken off.
std::string withoutTrailingBlanks(const std::string& s)
{
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
    return s.substr(0, n);
}

// Length of the run of non-delimiter characters starting at the 1-based position x.
int wordRunFrom(const std::string& line, int x, const TCharSet& delims)
{
    // Needs x of at least 1. The result is 0 when x stands on a delimiter or past the end; in "foo
    // bar" with a blank as delimiter, x = 5 gives 3.
    int i = x;
    while (i <= int(line.size()) && !delims.Contains(line[size_t(i - 1)])) ++i;
    return i - x;
}

// A candidate at x of length len is a whole word when it starts a word and the word is
// exactly len characters long.
bool isWholeWord(const std::string& line, int x, int len, const TCharSet& delims)
{
    // Only the character in front of x needs a look here, because the run length settles the other
    // end: "foo" at 1 in "foobar" has a run of 6, not 3, and is refused.
    if (x > 1 && !delims.Contains(line[size_t(x - 2)])) return false;
    return wordRunFrom(line, x, delims) == len;
}

// Also hands back the list cast to TStringList, null when it is of another class. A true result
// means that list can be used.
bool isLineSorted(TStrings* s, TStringList*& list)
{
    list = dynamic_cast<TStringList*>(s);
    return list && list->GetSorted();
}

bool ownsObjects(TStrings* s)
{
    auto* list = dynamic_cast<TStringList*>(s);
    return list && list->OwnsObjects;
}

// Takes the object of line i out of its slot and frees it (once, whoever owns it).
void freeObjectAt(TStrings* s, int i, bool owned)
{
    // The pointer has to be read before the slot is cleared, and the slot is cleared before the
    // object is freed, so the line never refers to a freed object.
    TObject* o = s->Objects(i);
    if (!o) return;
    s->PutObject(i, nullptr);  // a list that owns its objects frees it here
    if (!owned) o->Free();
}

// The first equals sign divides the line: "a=b=c" has the name "a" and the value "b=c". A line
// without one gives an empty text for both parts.
std::string namePart(const std::string& s)
{
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string valuePart(const std::string& s)
{
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool TGUID::operator==(const TGUID& o) const
{
    return D1 == o.D1 && D2 == o.D2 && D3 == o.D3 && std::equal(D4, D4 + 8, o.D4);
}

// ---- text search over lines ----------------------------------------------------------------

bool FindInStringsEx(const std::string& S, TStrings* Lines, TSearchParams Params, const TCharSet& Delimiters,
                     TPoint& Pos, int& Len, const TFindExpression& FindExpr)
{
    // Len is set before the first return, so it holds the length of S even when nothing is
    // searched. An empty S finds nothing, also when a matcher is given.
    Len = int(S.size());
    if (!Lines || Lines->Count() == 0 || S.empty()) return false;
    const bool matcher = bool(FindExpr);
    // A matcher gets the lines in their own letter case; the upper-case copies serve the plain
    // search only.
    const bool ignoreCase = !(Params & spCaseSens) && !matcher;
    const bool wholeWords = (Params & spWholeWords) != 0;
    const std::string what = ignoreCase ? upperSameLength(S) : S;
    const int count = Lines->Count();

    if (!(Params & spBackSearch)) {
        // Pos is both the starting point and the result, with X counted from 1 and Y from 0. A
        // negative Y starts at the top of the list.
        if (Pos.Y < 0) {
            Pos.Y = 0;
            Pos.X = 1;
        }
        if (Pos.X < 1) Pos.X = 1;
        while (Pos.Y < count) {
            std::string line = Lines->Get(Pos.Y);
            if (ignoreCase) line = upperSameLength(line);
            const int len = int(line.size());
            // A line that ends before X has nothing left to search. An empty line is offered to a
            // matcher only, since a plain text that is not empty cannot occur in it.
            if (len >= Pos.X || (len == 0 && Pos.X == 1 && matcher)) {
                for (;;) {
                    bool result = false;
                    if (matcher)
                        result = FindExpr(line, Pos.X, Len, true);
                    else
                        Pos.X = PosEx(what, line, Pos.X);
                    // Searching "foo" in "foobar foo" with a blank as delimiter: the candidate at
                    // 1 has a run of 6 and is refused, X moves to 7, and the next candidate at 8
                    // passes.
                    if (wholeWords && len > 0 && Pos.X > 0 && !isWholeWord(line, Pos.X, Len, Delimiters)) {
                        // Go on after the word that holds the candidate.
                        const int run = wordRunFrom(line, Pos.X, Delimiters);
                        // The run is 0 when the candidate itself begins with a delimiter; the step
                        // of 1 then keeps the loop from finding the same place for ever.
                        Pos.X += run > 0 ? run : 1;
                        if (Pos.X > len) break;
                        continue;
                    }
                    // A nonzero X counts as a find even if the matcher returned false, so a
                    // matcher that finds nothing has to leave X at 0.
                    if (result || Pos.X != 0) return true;
                    break;
                }
            }
            // Only the first line searched starts at the caller's X; later ones start at 1. When
            // nothing is found, Y ends at the number of lines.
            ++Pos.Y;
            Pos.X = 1;
        }
        return false;
    }

    // A Y past the end starts the backward search at the end of the last line. That line exists,
    // because an empty list has already returned.
    if (Pos.Y >= count) {
        Pos.Y = count - 1;
        Pos.X = int(Lines->Get(Pos.Y).size());
    }
    while (Pos.Y >= 0) {
        // Only the tail is cut, so positions in the shortened line are also positions in the full
        // one.
        std::string line = withoutTrailingBlanks(Lines->Get(Pos.Y));
        if (ignoreCase) line = upperSameLength(line);
        const int len = int(line.size());
        // X may come from the full length of the line, trailing blanks included, so it is brought
        // back inside the shortened line.
        if (Pos.X > len) Pos.X = len;
        if (Pos.X > 0 || (len == 0 && Pos.X == 0 && matcher)) {
            for (;;) {
                bool result = false;
                if (matcher)
                    result = FindExpr(line, Pos.X, Len, false);
                else
                    Pos.X = BackPosEx(what, line, Pos.X);
                if (wholeWords && len > 0 && Pos.X > 0 && !isWholeWord(line, Pos.X, Len, Delimiters)) {
                    // Go on before the word that holds the candidate.
                    int start = Pos.X;
                    // Walks to the first character of the word. In "foo barfoo", "foo" at 8 is
                    // refused, start goes back to 5 and X becomes 4, from where the "foo" at 1 is
                    // found. A candidate that begins with a delimiter moves back by one position
                    // only.
                    while (start > 1 && !Delimiters.Contains(line[size_t(start - 2)]) &&
                           !Delimiters.Contains(line[size_t(start - 1)]))
                        --start;
                    Pos.X = start - 1;
                    // The refused word began the line, so the search goes on in the line above.
                    if (Pos.X < 1) break;
                    continue;
                }
                if (result || Pos.X != 0) return true;
                break;
            }
        }
        --Pos.Y;
        // The check keeps Get from being called with -1 after the first line. A backward search
        // without a find ends with Y at -1.
        if (Pos.Y >= 0) Pos.X = int(Lines->Get(Pos.Y).size());
    }
    return false;
}

bool FindFirstInStrings(const std::string& S, TStrings* Lines, bool CaseSensitive, TPoint& Pos, int& Len,
                        const TFindExpression& FindExpr)
{
    // Whatever the caller had in Pos is overwritten; the search starts at the first character of
    // the first line.
    Pos.X = 1;
    Pos.Y = 0;
    return FindNextInStrings(S, Lines, CaseSensitive, Pos, Len, FindExpr);
}

bool FindNextInStrings(const std::string& S, TStrings* Lines, bool CaseSensitive, TPoint& Pos, int& Len,
                       const TFindExpression& FindExpr)
{
    // The empty delimiter set is never consulted, as whole words are not asked for. The search
    // includes the position in Pos itself, so a caller that wants the next find must first move X
    // past the last one.
    return FindInStringsEx(S, Lines, CaseSensitive ? TSearchParams(spCaseSens) : TSearchParams(0), TCharSet(),
                           Pos, Len, FindExpr);
}

// ---- replacing -----------------------------------------------------------------------------

void Replace(std::string& S, int Index, const std::string& Old, const std::string& New)
{
    // An Index one past the end is allowed and appends New. Old supplies only the number of
    // characters to take out; whether it really stands there is not checked, and a count that runs
    // past the end is cut at the end.
    if (Index < 1 || Index > int(S.size()) + 1) return;
    S.replace(size_t(Index - 1), Old.size(), New);
}

void ReplaceAllOccur(std::string& S, const std::string& Old, const std::string& New)
{
    ReplaceAllOccurEx(S, Old, New, false);
}

void ReplaceAllOccurEx(std::string& S, const std::string& Old, const std::string& New, bool IgnoreCase)
{
    // An empty text would match at every position, so nothing is replaced.
    if (Old.empty()) return;
    // The search runs on a copy (upper case when ignoring case) that takes every replacement
    // too, so its positions stay those of S.
    std::string copy = IgnoreCase ? upperSameLength(S) : S;
    // The same conversion as for the copy keeps the length, so a find covers equally many bytes in
    // S and in the copy.
    const std::string old = IgnoreCase ? upperSameLength(Old) : Old;
    const std::string newInCopy = IgnoreCase ? upperSameLength(New) : New;
    int pos = 1;
    while (pos <= int(copy.size())) {
        const int p = PosEx(old, copy, pos);
        if (p == 0) break;
        Replace(S, p, Old, New);
        Replace(copy, p, old, newInCopy);
        // Goes on behind the inserted text, so a New that contains Old is not replaced again: "a"
        // by "aa" turns "aba" into "aabaa" and stops.
        pos = p + int(New.size());
    }
}

// ---- words and characters ------------------------------------------------------------------

std::string StringOfSpace(int N) { return N > 0 ? std::string(size_t(N), ' ') : std::string(); }

// Pads at the end up to N bytes. A longer text is not cut, and a negative N changes nothing.
void AddBackSpaces(std::string& S, int N)
{
    if (int(S.size()) < N) S.append(size_t(N) - S.size(), ' ');
}

// The position counts from 1 and only the space character is skipped, not tabs. A text of spaces
// alone gives its length plus 1, an empty one gives 1.
int GetFirstNotSpace(std::string_view S)
{
    size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    return int(i) + 1;
}

// Each Ch becomes N + 1 of them: with N = 1 every quote in a text is doubled. An N of 0 or less
// returns the text as it is.
std::string AddCharOccurence(std::string_view S, char Ch, int N)
{
    if (N <= 0) return std::string(S);
    std::string r;
    for (char c : S) {
        if (c == Ch)
            r.append(size_t(N) + 1, c);
        else
            r += c;
    }
    return r;
}

std::string RemoveCharSet(const TCharSet& Chars, std::string_view S)
{
    std::string r;
    r.reserve(S.size());
    for (char c : S)
        if (!Chars.Contains(c)) r += c;
    return r;
}

// Digits go as well: "a1_b" becomes "a_b".
std::string RemoveNonIdentChars(std::string_view S)
{
    std::string r;
    for (char c : S)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') r += c;
    return r;
}

std::string ZcRemovePoints(std::string_view S) { return RemoveCharSet(TCharSet{'.'}, S); }

// Adds to a copy of Base. Without case sensitivity both ASCII cases of each letter go in, which is
// what makes RemoveStrSet ignore case.
TCharSet StringToCharSet(const TCharSet& Base, std::string_view S, bool CaseSensitive)
{
    TCharSet r = Base;
    for (char c : S) {
        r.Include(c);
        if (!CaseSensitive) {
            r.Include(asciiUpper(c));
            r.Include(asciiLower(c));
        }
    }
    return r;
}

std::string RemoveStrSet(std::string_view Chars, std::string_view S, bool CaseSensitive)
{
    return RemoveCharSet(StringToCharSet(TCharSet(), Chars, CaseSensitive), S);
}

std::string TrimSeparatorsLeft(std::string_view S, const TCharSet& Seps)
{
    size_t i = 0;
    while (i < S.size() && Seps.Contains(S[i])) ++i;
    return std::string(S.substr(i));
}

std::string TrimSeparatorsRight(std::string_view S, const TCharSet& Seps)
{
    size_t n = S.size();
    while (n > 0 && Seps.Contains(S[n - 1])) --n;
    return std::string(S.substr(0, n));
}

std::string TrimSeparators(std::string_view S, const TCharSet& Seps)
{
    return TrimSeparatorsRight(TrimSeparatorsLeft(S, Seps), Seps);
}

// Several separators in a row count as one gap, so there are no empty words. With a blank as
// separator, the second word of "  ab cd" is at 6. The result is -1 when N is below 1 or there are
// fewer words.
int GetWordPos(std::string_view S, int N, const TCharSet& Seps)
{
    if (N < 1) return -1;
    size_t i = 0;
    int word = 0;
    while (i < S.size()) {
        while (i < S.size() && Seps.Contains(S[i])) ++i;
        if (i >= S.size()) break;
        if (++word == N) return int(i) + 1;
        while (i < S.size() && !Seps.Contains(S[i])) ++i;
    }
    return -1;
}

std::string GetWordEx(std::string_view S, int N, const TCharSet& Seps)
{
    const int p = GetWordPos(S, N, Seps);
    if (p < 1) return std::string();
    size_t e = size_t(p - 1);
    while (e < S.size() && !Seps.Contains(S[e])) ++e;
    return std::string(S.substr(size_t(p - 1), e - size_t(p - 1)));
}

std::string GetWord(std::string_view S, int N) { return GetWordEx(S, N, TCharSet::Range(0, 32)); }

std::string ExtractQuotedStr(std::string_view S, char Quote)
{
    // A text of one character is returned as it is, so a lone quote is not taken for both the
    // opening and the closing one.
    if (S.size() <= 1) return std::string(S);
    std::string_view inner = S;
    if (S.front() == Quote && S.back() == Quote) inner = S.substr(1, S.size() - 2);
    std::string r;
    r.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        r += inner[i];
        // Of two quotes in a row the second is skipped: 'it''s' gives it's. This also happens in a
        // text that has no outer quotes.
        if (inner[i] == Quote && i + 1 < inner.size() && inner[i + 1] == Quote) ++i;
    }
    return r;
}

// Any other text, an empty one or "1" included, counts as false.
bool StrToBoolean(std::string_view S) { return SameText(S, "True"); }

void AddStr(std::string& S, std::string_view T) { S += T; }

// ---- string lists --------------------------------------------------------------------------

TStringList* CreateSortedStringList()
{
    auto* list = New<TStringList>();
    list->SetSorted(true);
    return list;
}

TStringList* CreateSortedStringListEx(TClass ListClass)
{
    // Checked before the object is created, because the cast below is valid only for TStringList
    // and its descendants.
    if (!ListClass || !ListClass->InheritsFrom(TStringList::StaticClass()))
        throw EConvertError("Invalid string list class");
    auto* list = static_cast<TStringList*>(ListClass->Create());
    list->SetSorted(true);
    return list;
}

void StrArrayToStrings(TStrings* Strings, const std::vector<std::string>& Arr)
{
    if (!Strings) return;
    // The old lines are cleared inside the update, and EndUpdate runs on the error path too, so
    // the update count stays balanced. After an error the list keeps the lines added so far.
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (const std::string& s : Arr) Strings->Add(s);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

// Empty entries are left out together with their delimiter: "a", "", "b" with a semicolon gives
// "a;b".
std::string StrArrayToDelimStr(const std::vector<std::string>& Arr, char Delim)
{
    std::string r;
    for (const std::string& s : Arr) {
        if (s.empty()) continue;
        if (!r.empty()) r += Delim;
        r += s;
    }
    return r;
}

// Unlike StrArrayToDelimStr this keeps empty entries, so "a", "", "b" gives "a,,b". Entries are
// joined as they are, without quotes.
std::string CommaText(const std::vector<std::string>& Arr)
{
    std::string r;
    for (size_t i = 0; i < Arr.size(); ++i) {
        if (i) r += ',';
        r += Arr[i];
    }
    return r;
}

std::string StringsToString(TStrings* Strings, char Delim)
{
    std::string r;
    if (!Strings) return r;
    for (int i = 0; i < Strings->Count(); ++i) {
        if (i) r += Delim;
        r += Strings->Get(i);
    }
    return r;
}

std::string ZcUnParseStringEx(TStrings* Strings, const std::string& Sep, bool TrailingSep)
{
    std::string r;
    if (!Strings) return r;
    const int n = Strings->Count();
    if (TrailingSep) {
        for (int i = 0; i < n; ++i) r += Strings->Get(i) + Sep;
        return r;
    }
    // A separator goes in front of a line only when some text follows from that line on.
    std::string pendingSeps;
    // For the lines "a", "", "b", "" and the separator ";" the result is "a;;b": two separators
    // wait until "b" comes, and the one for the last line is dropped. With TrailingSep the same
    // lines give "a;;b;;".
    for (int i = 0; i < n; ++i) {
        const std::string s = Strings->Get(i);
        if (i > 0) pendingSeps += Sep;
        if (!s.empty()) {
            r += pendingSeps;
            r += s;
            pendingSeps.clear();
        }
    }
    return r;
}

std::string ZcUnParseString(TStrings* Strings, const std::string& Sep)
{
    return ZcUnParseStringEx(Strings, Sep, true);
}

// Lets Proc change the lines of a list that may be sorted. Sorting is off while Proc runs, so
// lines keep their index as they are rewritten, and it is switched on again after success and
// after an error.
void OperateStrings(TStrings* Strings, const TStringsOperateProc& Proc)
{
    if (!Strings || !Proc) return;
    TStringList* list;
    const bool sorted = isLineSorted(Strings, list);
    Strings->BeginUpdate();
    if (sorted) list->SetSorted(false);
    try {
        Proc(Strings);
    } catch (...) {
        if (sorted) list->SetSorted(true);
        Strings->EndUpdate();
        throw;
    }
    // Sorting comes back before the update ends, so the list is in its final order when EndUpdate
    // is called.
    if (sorted) list->SetSorted(true);
    Strings->EndUpdate();
}

void AnsiUpperCaseStrings(TStrings* Strings)
{
    OperateStrings(Strings, [](TStrings* s) {
        for (int i = 0; i < s->Count(); ++i) s->Put(i, AnsiUpperCase(s->Get(i)));
    });
}

void AnsiLowerCaseStrings(TStrings* Strings)
{
    OperateStrings(Strings, [](TStrings* s) {
        for (int i = 0; i < s->Count(); ++i) s->Put(i, AnsiLowerCase(s->Get(i)));
    });
}

void SortAndRemoveDups(TStrings* Strings)
{
    if (!Strings) return;
    // The lines pass through a temporary list that sorts them and drops duplicates as they are
    // added. dupIgnore has an effect only on a sorted list and only on lines added later, so both
    // settings come before the loop.
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.SetDuplicates(dupIgnore);
    for (int i = 0; i < Strings->Count(); ++i) sorted.AddObject(Strings->Get(i), Strings->Objects(i));
    if (auto* list = dynamic_cast<TStringList*>(Strings); list && list->OwnsObjects) {
        // The list frees the objects of the lines it drops; keep those that stay.
        list->OwnsObjects = false;
        try {
            list->Assign(&sorted);
        } catch (...) {
            // The list must own its objects again on the error path too, or it would no longer
            // free them.
            list->OwnsObjects = true;
            throw;
        }
        list->OwnsObjects = true;
        return;
    }
    Strings->Assign(&sorted);
}

void RemoveEmptyStrings(TStrings* Strings)
{
    if (!Strings) return;
    Strings->BeginUpdate();
    try {
        // Goes from the end because Delete moves the later lines up; lines still to be visited
        // keep their index. Lines holding only blanks are removed as well.
        for (int i = Strings->Count() - 1; i >= 0; --i)
            if (Trim(Strings->Get(i)).empty()) Strings->Delete(i);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

// Every line of A that B contains is deleted, repeated ones included. B's IndexOf decides what
// counts as equal.
void RemoveStrings(TStrings* A, TStrings* B)
{
    if (!A || !B) return;
    A->BeginUpdate();
    try {
        for (int i = A->Count() - 1; i >= 0; --i)
            if (B->IndexOf(A->Get(i)) >= 0) A->Delete(i);
    } catch (...) {
        A->EndUpdate();
        throw;
    }
    A->EndUpdate();
}

void SubtractStrings(TStrings* A, TStrings* B) { RemoveStrings(A, B); }

// The result is left in B and A stays unchanged, whereas SubtractStrings changes A.
void IntersectStrings(TStrings* A, TStrings* B)
{
    if (!A || !B) return;
    B->BeginUpdate();
    try {
        for (int i = B->Count() - 1; i >= 0; --i)
            if (A->IndexOf(B->Get(i)) < 0) B->Delete(i);
    } catch (...) {
        B->EndUpdate();
        throw;
    }
    B->EndUpdate();
}

// The parts are collected before Dest is touched, so Source and Dest may be the same list. Dest
// gets one line for each source line, empty where there is no equals sign.
static void partsToStrings(TStrings* Source, TStrings* Dest, std::string (*part)(const std::string&))
{
    if (!Source || !Dest) return;
    std::vector<std::string> parts;
    parts.reserve(size_t(Source->Count()));
    for (int i = 0; i < Source->Count(); ++i) parts.push_back(part(Source->Get(i)));
    StrArrayToStrings(Dest, parts);
}

void NamePartToStrings(TStrings* Source, TStrings* Dest) { partsToStrings(Source, Dest, namePart); }

void ValuePartToStrings(TStrings* Source, TStrings* Dest) { partsToStrings(Source, Dest, valuePart); }

// The lines stay in the list; only their objects are freed and the slots set to null.
void FreeStringsObjects(TStrings* Strings)
{
    if (!Strings) return;
    const bool owned = ownsObjects(Strings);
    for (int i = Strings->Count() - 1; i >= 0; --i) freeObjectAt(Strings, i, owned);
}

void ClearStrings(TStrings* Strings)
{
    if (!Strings) return;
    const bool owned = ownsObjects(Strings);
    try {
        for (int i = 0; i < Strings->Count(); ++i) freeObjectAt(Strings, i, owned);
    } catch (...) {
        // When freeing an object fails, the list is still emptied before the error goes on to the
        // caller.
        Strings->Clear();
        throw;
    }
    Strings->Clear();
}

void StringsObjectsToList(TStrings* Strings, TList* List)
{
    if (!Strings || !List) return;
    List->Clear();
    // Lines without an object add a null, so an index in List is also the index of the line.
    for (int i = 0; i < Strings->Count(); ++i) List->Add(Strings->Objects(i));
}

void StringsToProc(TStrings* Strings, const std::function<void(const std::string&)>& Proc)
{
    if (!Strings || !Proc) return;
    for (int i = 0; i < Strings->Count(); ++i) Proc(Strings->Get(i));
}

bool ZcIsStrInStrArray(std::string_view S, const std::vector<std::string>& Arr)
{
    for (const std::string& a : Arr)
        if (AnsiSameText(S, a)) return true;
    return false;
}

// ---- pointer lists -------------------------------------------------------------------------

bool ForEachListItem(TList* List, const TListIteratorProc& Proc)
{
    // Visits the items from last to first until Proc clears cont; the result is false only when
    // Proc stopped it. A null list gives true.
    bool cont = true;
    if (!List) return cont;
    int i = List->Count() - 1;
    while (i >= 0) {
        Proc(List->Get(i), i, cont);
        if (!cont) break;
        // Proc may remove items: if it is at index 4 and leaves only 2 items, the next index is 1
        // and not 3.
        i = std::min(i, List->Count()) - 1;
    }
    return cont;
}

TList* CreateListIfEmpty(TList*& List)
{
    if (!List) List = New<TList>();
    return List;
}

// The item leaves the list before it is freed, so the list holds no dead pointer. It is freed even
// when List is null.
void RemoveItem(TList* List, TObject* Item)
{
    if (List) List->Remove(Item);
    if (Item) Item->Free();
}

void RemoveSortedItem(TCustomSortedList* SortedList, TObject* Item)
{
    // Removal comes first so that the sorted list is handed an item that is still alive.
    if (SortedList) SortedList->Remove(Item);
    if (Item) Item->Free();
}

void DisposeList(TList*& List)
{
    // The caller's pointer is cleared before anything is freed, so code reached while the items go
    // finds null and not a list half taken down.
    TList* l = List;
    List = nullptr;
    if (!l) return;
    for (int i = 0; i < l->Count(); ++i) {
        void* p = l->Get(i);
        FreePointer(p);
    }
    l->Free();
}

void AddList(TList* Source, TList* Dest)
{
    // Adding a list to itself is refused, because its count would grow with every step and the
    // loop would not end.
    if (!Source || !Dest || Source == Dest) return;
    Dest->SetCapacity(Dest->Count() + Source->Count());
    for (int i = 0; i < Source->Count(); ++i) Dest->Add(Source->Get(i));
}

// Order does not matter: the lists p, q and q, p are equal. A null list equals only another null.
bool EqualList(TList* A, TList* B)
{
    if (!A || !B) return A == B;
    if (A->Count() != B->Count()) return false;
    for (int i = 0; i < A->Count(); ++i)
        if (B->IndexOf(A->Get(i)) < 0) return false;
    return true;
}

bool ListsInterSect(TList* A, TList* B)
{
    if (!A || !B) return false;
    for (int i = 0; i < A->Count(); ++i)
        if (B->IndexOf(A->Get(i)) >= 0) return true;
    return false;
}

int32_t MaxIntValue(const std::vector<int32_t>& Values)
{
    // max_element returns the end iterator for an empty vector, which must not be dereferenced,
    // hence the 0.
    if (Values.empty()) return 0;
    return *std::max_element(Values.begin(), Values.end());
}

// ---- system, GUIDs, dates ------------------------------------------------------------------

bool UnderWindowsNT() { return true; }

TGUID CreateNewGUID()
{
    const QUuid u = QUuid::createUuid();
    TGUID g;
    g.D1 = u.data1;
    g.D2 = u.data2;
    g.D3 = u.data3;
    std::copy(u.data4, u.data4 + 8, g.D4);
    return g;
}

std::string GUIDToString(const TGUID& GUID)
{
    // The text takes 38 characters and the terminating zero, 39 in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(GUID.D1),
                  unsigned(GUID.D2), unsigned(GUID.D3), GUID.D4[0], GUID.D4[1], GUID.D4[2], GUID.D4[3],
                  GUID.D4[4], GUID.D4[5], GUID.D4[6], GUID.D4[7]);
    return buf;
}

TGUID StringToGUID(std::string_view S)
{
    // {8-4-4-4-12}: the hexadecimal digits at these places, the dashes between.
    const auto bad = [&]() { return EConvertError("'" + std::string(S) + "' is not a valid GUID value"); };
    // The length is tested first, which makes the fixed places valid to read. The braces are at 0
    // and 37, the digits and dashes between them.
    if (S.size() != 38 || S.front() != '{' || S.back() != '}' || S[9] != '-' || S[14] != '-' ||
        S[19] != '-' || S[24] != '-')
        throw bad();
    uint8_t bytes[16];
    int n = 0;
    // Takes two digits at a time, the second by the extra step at the end of the body. The last
    // pair can reach no further than the closing brace, which is no digit and raises the error.
    for (size_t i = 1; i < 37; ++i) {
        if (S[i] == '-') continue;
        const int hi = hexDigit(S[i]), lo = hexDigit(S[i + 1]);
        if (hi < 0 || lo < 0 || S[i + 1] == '-') throw bad();
        bytes[n++] = uint8_t(hi * 16 + lo);
        ++i;
    }
    // Dashes in the place of a digit pair are skipped above, so the count shows here that bytes
    // are missing.
    if (n != 16) throw bad();
    TGUID g;
    // Built by shifts, so the machine's byte order has no influence: "01020304" gives 0x01020304,
    // which GUIDToString writes back the same way.
    g.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.D2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.D3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::copy(bytes + 8, bytes + 16, g.D4);
    return g;
}

int ShortMonthNameToIndex(std::string_view Name)
{
    // Formats the first day of each month and compares the short name with Name, ignoring case.
    // Day 1 exists in every month, so the date stays valid while only wMonth changes. The result
    // is 1 to 12, or -1.
    SYSTEMTIME t{};
    t.wYear = 2000;
    t.wDay = 1;
    for (uint16_t m = 1; m <= 12; ++m) {
        t.wMonth = m;
        std::string name;
        if (qor::platform::formatDate(t, "MMM", name) && AnsiSameText(name, Name)) return m;
    }
    return -1;
}

int CurrentYear()
{
    SYSTEMTIME t;
    qor::platform::getLocalTime(t);
    return t.wYear;
}

// A plain range test in spite of the name: 0 and 23 pass, 24 does not.
bool IsLeapHour(int H) { return H >= 0 && H <= 23; }

// Likewise a range test: 59 passes, 60 does not.
bool IsLeapMinute(int M) { return M >= 0 && M <= 59; }
