// Free functions of the component library: formatting, errors, freeing, splitting and string sets.
#include "components/base/vovadeviru_funcs.h"

#include "components/base/vovadeviru_lists.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

// ---- formatting ----------------------------------------------------------------------------

namespace {

// Builds formatted text, empties lists, and splits, searches and counts strings for the rest of
// the library. SafeFormat walks the format once, takes arguments in order and hands numbers to the
// small text helpers; a mismatch ends in formatError, which throws. The list functions take an
// item out before they free it. The string functions lean on the list's own text and lookup rules,
// and the counted set keeps its counts in the object slots.
[[noreturn]] void formatError(std::string_view fmt)
{
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Digits of a non-negative number with thousand separators.
std::string groupThousands(const std::string& digits)
{
    std::string r;
    size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: for "1234567" at i = 1
        // (six left) and i = 4 (three left), giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) r += ',';
        r += digits[i];
    }
    return r;
}

std::string fixedText(double v, int prec, bool thousands)
{
    // The cap keeps the text inside buf: the largest double has 309 digits before the point, plus
    // the point and 18 decimals.
    if (prec > 18) prec = 18;
    char buf[400];
    if (!std::isfinite(v)) return v != v ? "NAN" : (v < 0 ? "-INF" : "INF");
    // Formats the magnitude only, so that grouping sees no sign; the minus is put back at the end.
    std::snprintf(buf, sizeof buf, "%.*f", prec, std::fabs(v));
    std::string s = buf;
    if (thousands) {
        size_t dot = s.find('.');
        std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
        std::string fp = dot == std::string::npos ? std::string() : s.substr(dot);
        s = groupThousands(ip) + fp;
    }
    // A value that rounds to zero loses its sign: -0.001 with two decimals gives "0.00".
    bool zero = s.find_first_not_of("0.,") == std::string::npos;
    return (v < 0 && !zero) ? "-" + s : s;
}

// d.dddE+ddd with prec significant digits.
std::string exponentText(double v, int prec)
{
    if (prec < 1) prec = 1;
    if (prec > 18) prec = 18;
    if (!std::isfinite(v)) return v != v ? "NAN" : (v < 0 ? "-INF" : "INF");
    char buf[64];
    // printf counts the digits after the point, hence prec - 1. 1234.5 with prec 3 gives
    // "1.23E+03", and the exponent is then rewritten to three digits: "1.23E+003".
    std::snprintf(buf, sizeof buf, "%.*E", prec - 1, v);
    std::string s = buf;
    size_t e = s.find('E');
    std::string mant = s.substr(0, e);
    int ex = std::atoi(s.c_str() + e + 1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%03d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    return mant + eb;
}

// The shortest general form with prec significant digits: fixed where it reads well,
// "1.5E20" / "1E-5" otherwise.
std::string generalText(double v, int prec)
{
    // Out of range falls back to 15 here, whereas exponentText clamps to the nearest limit.
    if (prec < 1 || prec > 18) prec = 15;
    if (!std::isfinite(v)) return v != v ? "NAN" : (v < 0 ? "-INF" : "INF");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", prec, v);
    std::string s = buf;
    size_t e = s.find('E');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e);
    int ex = std::atoi(s.c_str() + e + 1);
    // Going through an integer drops the plus sign and leading zeros, so "1.5E+20" becomes
    // "1.5E20" and "1E-05" becomes "1E-5".
    return mant + "E" + std::to_string(ex);
}

std::string hexText(uint64_t v, int prec)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
    std::string s = buf;
    // Pads with zeros up to prec digits; a longer number is kept whole.
    if (prec > 0 && int(s.size()) < prec) s.insert(0, size_t(prec - int(s.size())), '0');
    return s;
}

}  // namespace

// Keeps two cursors, i in the format and argIndex in the arguments. A specifier consumes its
// starred width, then its starred precision, then its value, so "%*.*f" uses three arguments.
// Arguments left over at the end are ignored.
std::string SafeFormat(std::string_view Fmt, const TFormatArgs& Args)
{
    std::string out;
    size_t argIndex = 0;
    size_t i = 0, n = Fmt.size();
    auto nextArg = [&]() -> const Variant& {
        // Also catches an explicit index that is too large, since the index is checked only when
        // an argument is taken.
        if (argIndex >= Args.size()) formatError(Fmt);
        return Args[argIndex++];
    };
    // A number of the specifier, or "*" taken from the arguments; -1 when absent.
    auto readNumber = [&](bool& star) -> int {
        star = false;
        if (i < n && Fmt[i] == '*') {
            ++i;
            star = true;
            const Variant& a = nextArg();
            if (!a.IsInteger()) formatError(Fmt);
            return a.AsInteger();
        }
        if (i >= n || Fmt[i] < '0' || Fmt[i] > '9') return -1;
        int64_t v = 0;
        while (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
            v = v * 10 + (Fmt[i] - '0');
            // Checked after each digit, so the number stays small enough for the cast to int.
            if (v > 100000000) formatError(Fmt);
            ++i;
        }
        return int(v);
    };
    while (i < n) {
        char c = Fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n) formatError(Fmt);
        if (Fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type
        bool star = false;
        // A leading number may be an index or a width, and only a following colon tells. "%2:s"
        // takes it as an index; "%5d" rewinds and reads 5 again as the width. A starred number
        // also gives its argument back before the second reading.
        size_t save = i;
        int num = readNumber(star);
        if (i < n && Fmt[i] == ':') {
            if (num < 0) formatError(Fmt);
            // Indexes count from 0, and later specifiers go on from there: "%1:s %s" with A, B, C
            // gives "B C".
            argIndex = size_t(num);
            ++i;
        } else {
            // Not an index: read it again as the width below.
            if (star) --argIndex;
            i = save;
        }
        bool left = false;
        if (i < n && Fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = readNumber(star);
        // A negative starred width means left alignment: -6 acts like "-6" written in the format.
        if (width < 0 && star) {
            left = true;
            width = -width;
        }
        int prec = -1;
        if (i < n && Fmt[i] == '.') {
            ++i;
            prec = readNumber(star);
            // A bare point means precision 0, while a negative starred precision counts as absent
            // and leaves the type's default.
            if (prec < 0) prec = star ? -1 : 0;
        }
        if (i >= n) formatError(Fmt);
        // Setting this bit turns an ASCII capital into its small letter, so "%D" works like "%d".
        char type = char(Fmt[i] | 0x20);
        ++i;
        const Variant& a = nextArg();
        std::string text;
        switch (type) {
            case 'd': {
                if (!a.IsInteger()) formatError(Fmt);
                int64_t v = a.AsInt64();
                // Negating v + 1 and adding the 1 back as unsigned avoids overflow for the lowest
                // int64: -5 gives 4 + 1 = 5.
                std::string digits = std::to_string(v < 0 ? -(v + 1) + uint64_t(1) : uint64_t(v));
                // Zeros go in before the sign is added, so "%.5d" of -42 gives "-00042".
                if (prec > 0 && int(digits.size()) < prec)
                    digits.insert(0, size_t(prec - int(digits.size())), '0');
                text = v < 0 ? "-" + digits : digits;
                break;
            }
            case 'u': {
                if (!a.IsInteger()) formatError(Fmt);
                // Integers not held as varInt64 are cut to 32 bits first, so a 32-bit -1 prints as
                // 4294967295.
                uint64_t v =
                    a.VarType() == varInt64 ? uint64_t(a.AsInt64()) : uint64_t(uint32_t(a.AsInt64()));
                text = std::to_string(v);
                if (prec > 0 && int(text.size()) < prec) text.insert(0, size_t(prec - int(text.size())), '0');
                break;
            }
            case 'x': {
                if (!a.IsInteger()) formatError(Fmt);
                uint64_t v =
                    a.VarType() == varInt64 ? uint64_t(a.AsInt64()) : uint64_t(uint32_t(a.AsInt64()));
                text = hexText(v, prec);
                break;
            }
            case 'p': {
                if (!a.IsInteger()) formatError(Fmt);
                // Padded to the full pointer width, 16 digits where a pointer has eight bytes.
                text = hexText(uint64_t(a.AsInt64()), int(sizeof(void*) * 2));
                break;
            }
            case 'e':
                if (!a.IsNumeric()) formatError(Fmt);
                text = exponentText(a.AsDouble(), prec < 0 ? 15 : prec);
                break;
            case 'f':
                if (!a.IsNumeric()) formatError(Fmt);
                text = fixedText(a.AsDouble(), prec < 0 ? 2 : prec, false);
                break;
            case 'g':
                if (!a.IsNumeric()) formatError(Fmt);
                text = generalText(a.AsDouble(), prec < 0 ? 15 : prec);
                break;
            case 'n':
                if (!a.IsNumeric()) formatError(Fmt);
                text = fixedText(a.AsDouble(), prec < 0 ? 2 : prec, true);
                break;
            case 'm': {
                if (!a.IsNumeric()) formatError(Fmt);
                double v = a.AsDouble();
                // The sign shows as parentheses: -1234.5 gives "($1,234.50)". An amount that
                // rounds to zero gets none, so -0.001 gives "$0.00".
                std::string amount = fixedText(std::fabs(v), prec < 0 ? 2 : prec, true);
                text = v < 0 && amount.find_first_not_of("0.,") != std::string::npos ? "($" + amount + ")"
                                                                                     : "$" + amount;
                break;
            }
            case 's':
                if (!a.IsString()) formatError(Fmt);
                text = a.AsString();
                // For texts the precision is a maximum length, counted in chars of the
                // std::string.
                if (prec >= 0 && size_t(prec) < text.size()) text.resize(size_t(prec));
                break;
            default: formatError(Fmt);
        }
        // Width is a minimum: shorter text is filled with blanks, longer text is never cut.
        if (width > 0 && int(text.size()) < width) {
            std::string pad(size_t(width - int(text.size())), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

void SafeFmtStr(std::string& Result, std::string_view Fmt, const TFormatArgs& Args)
{
    // The output is built in a growing string, so it is never cut short.
    Result = SafeFormat(Fmt, Args);
}

void Error(const std::string& Msg) { throw Exception(Msg); }

// A bad Fmt raises EConvertError from SafeFormat before this exception is made.
void ErrorFmt(std::string_view Fmt, const TFormatArgs& Args) { throw Exception(SafeFormat(Fmt, Args)); }

// ---- freeing and clearing --------------------------------------------------------------------

void GetMem0(void*& P, size_t Size)
{
    // calloc may return null for size 0, so at least one byte is asked for and null can only mean
    // failure. P is assigned only on success.
    void* p = std::calloc(Size ? Size : 1, 1);
    if (!p) throw std::bad_alloc();
    P = p;
}

void FreePointer(void*& P)
{
    void* p = P;
    P = nullptr;
    std::free(p);
}

void ClearList(TList* List)
{
    if (!List) return;
    // The item leaves the list before Free runs, so a destructor that looks at the list no longer
    // finds it. The count is read anew each round, and null entries are just removed.
    while (List->Count() > 0) {
        void* p = List->Get(0);
        List->Delete(0);
        if (p) static_cast<TObject*>(p)->Free();
    }
}

void ClearSortedList(TCustomSortedList* List)
{
    if (!List) return;
    // A keyed data list frees its items in its own Delete.
    bool ownsItems = dynamic_cast<TSortedKeyDataList*>(List) != nullptr;
    while (List->Count() > 0) {
        // For a list that frees its own items, p must not be used after Delete.
        void* p = List->Get(0);
        List->Delete(0);
        if (p && !ownsItems) static_cast<TObject*>(p)->Free();
    }
}

void qor_detail::freeSortedList(TCustomSortedList* List)
{
    if (!List) return;
    ClearSortedList(List);
    List->Free();
}

std::u16string ZcStringToOleSt(std::string_view S)
{
    return QString::fromUtf8(S.data(), qsizetype(S.size())).toStdU16String();
}

// ---- lists and values ----------------------------------------------------------------------

void CopyList(TList* Source, TList* Dest)
{
    if (!Source || !Dest || Source == Dest) return;
    Dest->SetCount(Source->Count());
    // Only pointers are copied, so both lists then refer to the same objects.
    for (int i = 0; i < Source->Count(); ++i) Dest->Put(i, Source->Get(i));
}

void AppendList(TList* Source, TList* Dest)
{
    if (!Source || !Dest || Source == Dest) return;
    int n = Source->Count();
    for (int i = 0; i < n; ++i) Dest->Add(Source->Get(i));
}

int ListIndexOf(TList* List, const void* Item)
{
    if (!List) return -1;
    return List->IndexOf(const_cast<void*>(Item));
}

// Other text, "1" or "Yes" included, gives false without an error.
bool StrToBool(std::string_view S) { return SameText(S, "True"); }

std::string BoolToStr(bool B) { return B ? "True" : "False"; }

// ---- strings -------------------------------------------------------------------------------

std::string ChangeCharTo(char FromChar, char ToChar, std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        if (c == FromChar) c = ToChar;
    return r;
}

void ParseString(std::string_view S, char Delimiter, TStrings* Strings)
{
    if (!Strings) return;
    // SetText replaces a list's content, so the split happens in a temporary list and the items
    // already in Strings survive.
    TStringList parts;
    parts.SetText(ChangeCharTo(Delimiter, '\n', S));
    Strings->AddStrings(&parts);
}

void ParseAndCompactString(std::string_view S, char Delimiter, TStrings* Strings)
{
    if (!Strings) return;
    // Marks where the new parts begin, so that earlier items are neither trimmed nor deleted.
    int first = Strings->Count();
    ParseString(S, Delimiter, Strings);
    // Runs backwards because deleting an item shifts those after it.
    for (int i = Strings->Count() - 1; i >= first; --i) {
        std::string s = Strings->Get(i);
        std::string t = Trim(s);
        if (t.empty())
            Strings->Delete(i);
        else if (t != s)
            Strings->Put(i, t);
    }
}

int PosEx(std::string_view SubStr, std::string_view S, int Offset)
{
    if (SubStr.empty() || S.empty() || S.size() < SubStr.size()) return 0;
    if (Offset < 1) Offset = 1;
    if (size_t(Offset) > S.size()) return 0;
    // Converts between 1-based and 0-based positions: "ab" in "xabab" from Offset 3 searches from
    // index 2, finds index 3 and returns 4.
    size_t p = S.find(SubStr, size_t(Offset - 1));
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

int BackPosEx(std::string_view SubStr, std::string_view S, int Offset)
{
    if (SubStr.empty() || S.empty() || S.size() < SubStr.size() || Offset < 1) return 0;
    // The offset limits where a match may start: "ab" in "xabab" with Offset 3 finds index 1 and
    // returns 2. An Offset past the end searches the whole text, but one below 1 gives 0, unlike
    // in PosEx.
    size_t p = S.rfind(SubStr, size_t(Offset - 1));
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

void RemoveFromStrings(TStrings* Strings, const std::string& S)
{
    if (!Strings) return;
    int i = Strings->IndexOf(S);
    if (i >= 0) Strings->Delete(i);
}

static void checkCounted(TStrings* Strings)
{
    // The slots hold plain numbers cast to pointers, and a list that owns its objects would try to
    // free them.
    if (auto* sl = dynamic_cast<TStringList*>(Strings); sl && sl->OwnsObjects)
        throw EInvalidOperation("A counted string list cannot own its objects");
}

void AddToCountedStrings(TStrings* Strings, const std::string& S)
{
    if (!Strings) return;
    checkCounted(Strings);
    int i = Strings->IndexOf(S);
    if (i < 0) {
        // The count starts at 1 in the slot; it is a number and must never be dereferenced as an
        // object.
        Strings->AddObject(S, reinterpret_cast<TObject*>(intptr_t(1)));
    } else {
        intptr_t n = reinterpret_cast<intptr_t>(Strings->Objects(i));
        Strings->PutObject(i, reinterpret_cast<TObject*>(n + 1));
    }
}

void RemoveFromCountedStrings(TStrings* Strings, const std::string& S)
{
    if (!Strings) return;
    checkCounted(Strings);
    int i = Strings->IndexOf(S);
    if (i < 0) return;
    intptr_t n = reinterpret_cast<intptr_t>(Strings->Objects(i));
    // A string added three times needs three removals. An item whose slot is still null, count 0,
    // is deleted at the first one.
    if (n <= 1)
        Strings->Delete(i);
    else
        Strings->PutObject(i, reinterpret_cast<TObject*>(n - 1));
}
