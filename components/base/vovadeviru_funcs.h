// Free functions the whole component library uses: formatting, raising errors, freeing objects
// and lists and clearing the reference, small integer and Boolean helpers, splitting delimited
// strings, positional substring search and reference-counted string sets.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/lists.h"
#include "platform/classes/variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCustomSortedList;

// ---- formatting and errors -------------------------------------------------------------------

// The arguments of a format: SafeFormat("%s has %d lines", {Name, Count}).
using TFormatArgs = std::vector<Variant>;

// Formats Fmt with Args. Specifiers: "%" ["index:"] ["-"] [width] ["." precision] type, width
// and precision may be "*" (taken from the arguments); types d, u, x (integers; precision is
// the least number of digits), e, f, g, n, m (numbers; n with thousand separators, m as money),
// p (an address held as an integer), s (texts; precision cuts). "%%" is a percent sign. A
// specifier that does not fit its argument, a missing argument or a bad specifier raises
// EConvertError "Format '<Fmt>' invalid or incompatible with argument".
std::string SafeFormat(std::string_view Fmt, const TFormatArgs& Args);
// Result := SafeFormat(Fmt, Args): output of any length.
void SafeFmtStr(std::string& Result, std::string_view Fmt, const TFormatArgs& Args);
// Raise Exception with the text Msg, or with Fmt formatted with Args.
[[noreturn]] void Error(const std::string& Msg);
[[noreturn]] void ErrorFmt(std::string_view Fmt, const TFormatArgs& Args);
// Returns S (callers pass a loaded resource text).
inline const std::string& ResStr(const std::string& S) { return S; }

// ---- freeing and clearing --------------------------------------------------------------------

// Frees the object (null is fine) and clears the reference.
template <class T>
void FreeObject(T*& Obj)
{
    T* o = Obj;
    Obj = nullptr;
    if (o) static_cast<TObject*>(o)->Free();
}
template <class R>
void FreeObject(TObject* Obj, R*& Ref)
{
    Ref = nullptr;
    if (Obj) Obj->Free();
}
// Allocates Size bytes filled with zero (released with FreePointer); std::bad_alloc when the
// memory cannot be had.
void GetMem0(void*& P, size_t Size);
template <class T>
void GetMem0(T*& P, size_t Size)
{
    void* v = nullptr;
    GetMem0(v, Size);
    P = static_cast<T*>(v);
}
// Releases a block of GetMem0 (null is fine) and clears the pointer.
void FreePointer(void*& P);
template <class T>
void FreePointer(T*& P)
{
    void* v = P;
    P = nullptr;
    FreePointer(v);
}

// While the list has items: takes item 0 out and frees it as an object.
void ClearList(TList* List);
template <class T>
void FreeList(TList* List, T*& Ref)
{
    Ref = nullptr;
    if (!List) return;
    ClearList(List);
    List->Free();
}
template <class T>
void FreeList(T*& List)
{
    FreeList(List, List);
}
// While the list has items: takes item 0 out with the list's own Delete and frees it as an
// object (a list that frees its items in Delete, a keyed data list, is not freed twice).
void ClearSortedList(TCustomSortedList* List);
namespace qor_detail {
void freeSortedList(TCustomSortedList* List);
}
template <class L, class T>
void FreeSortedList(L* List, T*& Ref)
{
    Ref = nullptr;
    qor_detail::freeSortedList(List);
}
template <class L>
void FreeSortedList(L*& List)
{
    L* l = List;
    List = nullptr;
    qor_detail::freeSortedList(l);
}
// S as a newly made UTF-16 text.
std::u16string ZcStringToOleSt(std::string_view S);

// ---- lists and values ----------------------------------------------------------------------

// Dest gets Source's count and pointers; nothing when they are the same list.
void CopyList(TList* Source, TList* Dest);
// Source's pointers appended to Dest; nothing when they are the same list.
void AppendList(TList* Source, TList* Dest);
// Index of the first identical pointer, -1 when absent.
int ListIndexOf(TList* List, const void* Item);
// Both the object and the code are equal.
inline bool isMethodsEqual(const TMethod& A, const TMethod& B) { return A == B; }
inline int32_t Min(int32_t A, int32_t B) { return A < B ? A : B; }
inline int32_t Max(int32_t A, int32_t B) { return A > B ? A : B; }
inline void SwapInt(int32_t& A, int32_t& B)
{
    int32_t t = A;
    A = B;
    B = t;
}
// Exchanges A and B when B < A, so that A <= B afterwards.
inline void SwapMaxInt(int32_t& A, int32_t& B)
{
    if (B < A) SwapInt(A, B);
}
// True exactly when S is "True" without regard to case.
bool StrToBool(std::string_view S);
std::string BoolToStr(bool B);

// ---- strings -------------------------------------------------------------------------------

// S with every FromChar replaced by ToChar.
std::string ChangeCharTo(char FromChar, char ToChar, std::string_view S);
// Splits S at every Delimiter and appends the parts to Strings (not cleared first). The split
// follows the string list's text rules: line breaks in S split too, and a final delimiter
// gives no empty last part.
void ParseString(std::string_view S, char Delimiter, TStrings* Strings);
// ParseString, then every added part is trimmed of blanks and control characters and the
// parts that are empty then are deleted.
void ParseAndCompactString(std::string_view S, char Delimiter, TStrings* Strings);
// 1-based position of the first SubStr in S starting at Offset (1-based) or later; 0 when
// there is none or SubStr or S is empty. An Offset below 1 counts as 1.
int PosEx(std::string_view SubStr, std::string_view S, int Offset);
// 1-based position of the last SubStr in S starting at Offset or earlier (it may reach past
// Offset); 0 when none.
int BackPosEx(std::string_view SubStr, std::string_view S, int Offset);
// Deletes the first item equal to S (the list's IndexOf), when present.
void RemoveFromStrings(TStrings* Strings, const std::string& S);
// A reference-counted set of strings; the count lives in each item's object slot, so the list
// must not own its objects (EInvalidOperation for a TStringList that does).
void AddToCountedStrings(TStrings* Strings, const std::string& S);
// Decrements the count of S, deleting it when the count was 1; nothing when S is absent.
void RemoveFromCountedStrings(TStrings* Strings, const std::string& S);
