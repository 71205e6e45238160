// Free functions of the component library on texts, character sets, string lists and pointer
// lists, and the line-by-line text search behind the text buffer's find and replace.
//
// Positions are 1-based byte positions in the UTF-8 texts unless a function says otherwise.
// Case-insensitive comparisons fold letters only where the folded form keeps the byte length,
// so that a position found in a folded copy is the same position in the original text.
#pragma once

#include "platform/classes/geometry.h"

#include "platform/classes/events.h"
#include "platform/classes/lists.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TCustomSortedList;

// ---- shared types --------------------------------------------------------------------------

// A set of 8-bit characters (256 bits).
struct TCharSet {
    uint64_t Bits[4] = {0, 0, 0, 0};

    constexpr TCharSet() = default;
    TCharSet(std::initializer_list<char> Chars)
    {
        for (char c : Chars) Include(c);
    }
    // Every character of Chars.
    static TCharSet Of(std::string_view Chars)
    {
        TCharSet s;
        for (char c : Chars) s.Include(c);
        return s;
    }
    // The characters From..To (by their byte values).
    static TCharSet Range(unsigned char From, unsigned char To)
    {
        TCharSet s;
        for (unsigned c = From; c <= To; ++c) s.Include(char(c));
        return s;
    }

    bool Contains(char C) const
    {
        const unsigned char b = static_cast<unsigned char>(C);
        return (Bits[b >> 6] >> (b & 63)) & 1u;
    }
    void Include(char C)
    {
        const unsigned char b = static_cast<unsigned char>(C);
        Bits[b >> 6] |= uint64_t(1) << (b & 63);
    }
    void Exclude(char C)
    {
        const unsigned char b = static_cast<unsigned char>(C);
        Bits[b >> 6] &= ~(uint64_t(1) << (b & 63));
    }
    bool Empty() const { return !(Bits[0] | Bits[1] | Bits[2] | Bits[3]); }

    TCharSet operator+(const TCharSet& o) const
    {
        TCharSet r;
        for (int i = 0; i < 4; ++i) r.Bits[i] = Bits[i] | o.Bits[i];
        return r;
    }
    TCharSet operator-(const TCharSet& o) const
    {
        TCharSet r;
        for (int i = 0; i < 4; ++i) r.Bits[i] = Bits[i] & ~o.Bits[i];
        return r;
    }
    TCharSet operator*(const TCharSet& o) const
    {
        TCharSet r;
        for (int i = 0; i < 4; ++i) r.Bits[i] = Bits[i] & o.Bits[i];
        return r;
    }
    bool operator==(const TCharSet& o) const
    {
        return Bits[0] == o.Bits[0] && Bits[1] == o.Bits[1] && Bits[2] == o.Bits[2] && Bits[3] == o.Bits[3];
    }
};

// Points (platform/classes/geometry.h): for the text search X is the 1-based column and Y the
// 0-based line index.

// Flags of the text search (a set: the bits 1, 2 and 4).
enum : uint32_t {
    spCaseSens = 1u << 0,
    spWholeWords = 1u << 1,
    spBackSearch = 1u << 2,
};
using TSearchParam = uint32_t;
using TSearchParams = uint32_t;

// A matcher for the text search: looks for a match in the line S from AStart (1-based) in the
// direction given (true forward); on a match sets AStart and ALen and returns true. A matcher
// that finds nothing clears AStart (the search counts a non-zero AStart as a hit).
using TFindExpression = TEvent<bool(const std::string& S, int& AStart, int& ALen, bool Direction)>;

// Called by ForEachListItem for each item; clearing AContinue stops the walk.
using TListIteratorProc = TEvent<void(void* Item, int ItemIndex, bool& AContinue)>;

// A procedure run on a whole string list (OperateStrings).
using TStringsOperateProc = std::function<void(TStrings* Strings)>;

// A globally unique identifier.
struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool operator==(const TGUID& o) const;
};

// ---- text search over lines ----------------------------------------------------------------

// Searches Lines for S from Pos (X = 1-based column, Y = 0-based line), forward or, with
// spBackSearch, backward; without spCaseSens (and without a matcher) letter case is ignored;
// with spWholeWords a match must be a whole run of characters that are not in Delimiters.
// FindExpr, when assigned, does the matching instead of a plain text comparison. On a match
// returns true with Pos at the match and Len its length (Length(S), or what the matcher
// reports). False, and nothing searched, for an empty list or an empty S.
bool FindInStringsEx(const std::string& S, TStrings* Lines, TSearchParams Params, const TCharSet& Delimiters,
                     TPoint& Pos, int& Len, const TFindExpression& FindExpr = TFindExpression());
// From column 1 of line 0, forward.
bool FindFirstInStrings(const std::string& S, TStrings* Lines, bool CaseSensitive, TPoint& Pos, int& Len,
                        const TFindExpression& FindExpr = TFindExpression());
// Forward from Pos, with no delimiters.
bool FindNextInStrings(const std::string& S, TStrings* Lines, bool CaseSensitive, TPoint& Pos, int& Len,
                       const TFindExpression& FindExpr = TFindExpression());

// ---- replacing -----------------------------------------------------------------------------

// Deletes Length(Old) characters at Index (1-based) and inserts New there.
void Replace(std::string& S, int Index, const std::string& Old, const std::string& New);
// Replaces every Old by New, left to right; replacement text is never searched again.
void ReplaceAllOccur(std::string& S, const std::string& Old, const std::string& New);
// The same, optionally ignoring letter case.
void ReplaceAllOccurEx(std::string& S, const std::string& Old, const std::string& New, bool IgnoreCase);

// ---- words and characters ------------------------------------------------------------------

// N blanks (empty for N of 0 or less).
std::string StringOfSpace(int N);
// Pads S with blanks on the right to length N; longer texts are left alone.
void AddBackSpaces(std::string& S, int N);
// The 1-based position of the first character that is not a blank; Length(S) + 1 when none.
int GetFirstNotSpace(std::string_view S);
// Every Ch in S replaced by N + 1 copies of it (S unchanged for N of 0 or less).
std::string AddCharOccurence(std::string_view S, char Ch, int N);
// S without the characters of the set.
std::string RemoveCharSet(const TCharSet& Chars, std::string_view S);
// Only the letters A-Z, a-z and "_" of S.
std::string RemoveNonIdentChars(std::string_view S);
// S without ".".
std::string ZcRemovePoints(std::string_view S);
// Base plus every character of S, plus their other-case forms when not CaseSensitive.
TCharSet StringToCharSet(const TCharSet& Base, std::string_view S, bool CaseSensitive);
// S without the characters of the text Chars (in either case when not CaseSensitive).
std::string RemoveStrSet(std::string_view Chars, std::string_view S, bool CaseSensitive);
// S without the characters of the set at its left end, its right end, or both.
std::string TrimSeparatorsLeft(std::string_view S, const TCharSet& Seps);
std::string TrimSeparatorsRight(std::string_view S, const TCharSet& Seps);
std::string TrimSeparators(std::string_view S, const TCharSet& Seps);
// The 1-based position of the start of the N-th word of S (words are runs of characters not in
// Seps); -1 when S has fewer than N words (or N is below 1).
int GetWordPos(std::string_view S, int N, const TCharSet& Seps);
// The N-th word; empty when there is none.
std::string GetWordEx(std::string_view S, int N, const TCharSet& Seps);
// The N-th word with the characters 0 to 32 as separators.
std::string GetWord(std::string_view S, int N);
// Empty for an empty S, a one-character S unchanged; otherwise the inner part when S begins
// and ends with Quote (else S), with every doubled Quote made one.
std::string ExtractQuotedStr(std::string_view S, char Quote);
// True when S equals "True" without regard to case.
bool StrToBoolean(std::string_view S);
// Appends T to S.
void AddStr(std::string& S, std::string_view T);

// ---- string lists --------------------------------------------------------------------------

// A new sorted TStringList (duplicates ignored); the caller frees it.
TStringList* CreateSortedStringList();
// The same of a TStringList class; EConvertError when ListClass is not one.
TStringList* CreateSortedStringListEx(TClass ListClass);
// Clears Strings and adds the texts.
void StrArrayToStrings(TStrings* Strings, const std::vector<std::string>& Arr);
// The non-empty texts joined with Delim.
std::string StrArrayToDelimStr(const std::vector<std::string>& Arr, char Delim);
// The texts joined with ",".
std::string CommaText(const std::vector<std::string>& Arr);
// The lines joined with Delim (empty for a null list).
std::string StringsToString(TStrings* Strings, char Delim);
// With TrailingSep every line followed by Sep; without, Sep goes between a line and the rest
// only when some later line is not empty (so empty last lines vanish). Empty for a null list.
std::string ZcUnParseStringEx(TStrings* Strings, const std::string& Sep, bool TrailingSep);
std::string ZcUnParseString(TStrings* Strings, const std::string& Sep);
// Runs Proc(Strings) inside BeginUpdate/EndUpdate; a sorted TStringList is unsorted for the
// call and sorted again afterwards (also when Proc raises).
void OperateStrings(TStrings* Strings, const TStringsOperateProc& Proc);
void AnsiUpperCaseStrings(TStrings* Strings);
void AnsiLowerCaseStrings(TStrings* Strings);
// The lines sorted, with duplicates (compared without regard to case) removed; each line keeps
// its object.
void SortAndRemoveDups(TStrings* Strings);
// Deletes the lines that are empty after trimming.
void RemoveEmptyStrings(TStrings* Strings);
// Delete from A every line that B contains (B's IndexOf).
void RemoveStrings(TStrings* A, TStrings* B);
void SubtractStrings(TStrings* A, TStrings* B);
// Deletes from B every line that A does not contain.
void IntersectStrings(TStrings* A, TStrings* B);
// Dest gets the name part (before the first "=") / the value part (after it) of every line
// of Source; a line without "=" gives an empty part. Source and Dest may be the same list.
void NamePartToStrings(TStrings* Source, TStrings* Dest);
void ValuePartToStrings(TStrings* Source, TStrings* Dest);
// Frees every line's object, last to first, and clears the slots.
void FreeStringsObjects(TStrings* Strings);
// Frees every object, first to last, then clears the list (also when a free raises); nothing
// for null.
void ClearStrings(TStrings* Strings);
// ClearStrings, frees the list and clears the reference.
template <class T>
void FreeStrings(T*& Strings)
{
    T* s = Strings;
    Strings = nullptr;
    if (!s) return;
    try {
        ClearStrings(s);
    } catch (...) {
        s->Free();
        throw;
    }
    s->Free();
}
// List gets the lines' objects (cleared first).
void StringsObjectsToList(TStrings* Strings, TList* List);
// Proc(line) for every line.
void StringsToProc(TStrings* Strings, const std::function<void(const std::string&)>& Proc);
// Whether S equals one of the texts, without regard to case.
bool ZcIsStrInStrArray(std::string_view S, const std::vector<std::string>& Arr);

// ---- pointer lists -------------------------------------------------------------------------

// Calls Proc for every item, last to first, re-clamping the index to the count after each call
// (Proc may add or remove items); stops when Proc clears the flag. Returns the flag; true for a
// null list.
bool ForEachListItem(TList* List, const TListIteratorProc& Proc);
// Makes a TList in List when it is null; returns the list.
TList* CreateListIfEmpty(TList*& List);
// Takes Item out of the list and frees it.
void RemoveItem(TList* List, TObject* Item);
void RemoveSortedItem(TCustomSortedList* SortedList, TObject* Item);
// Releases every item as a memory block (GetMem0), frees the list, clears the reference.
void DisposeList(TList*& List);
// Appends Source's items to Dest; nothing when they are the same list.
void AddList(TList* Source, TList* Dest);
// Same count and every item of A found in B.
bool EqualList(TList* A, TList* B);
// Some item of A is in B.
bool ListsInterSect(TList* A, TList* B);
// The largest of the values; 0 for none.
int32_t MaxIntValue(const std::vector<int32_t>& Values);

// ---- system, GUIDs, dates ------------------------------------------------------------------

// The system behaves as the NT family does (registry values of any size, long file names).
bool UnderWindowsNT();
TGUID CreateNewGUID();
// The registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case digits.
std::string GUIDToString(const TGUID& GUID);
// Reads the registry form (letters in either case); EConvertError "'<S>' is not a valid GUID
// value" for anything else.
TGUID StringToGUID(std::string_view S);
// 1 to 12 for a short month name ("Jan" ... "Dec", without regard to case), else -1.
int ShortMonthNameToIndex(std::string_view Name);
int CurrentYear();
// H in 0..23; M in 0..59.
bool IsLeapHour(int H);
bool IsLeapMinute(int M);
