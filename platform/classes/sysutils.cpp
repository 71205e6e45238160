// The class library's exceptions and the small text helpers the rest of it is written with.
#include "platform/classes/sysutils.h"

#include <QString>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

void RaiseConvertError(const std::string& message) { throw EConvertError(message); }

std::string UpperCase(std::string_view s)
{
    std::string r(s);
    // Bytes of 0x80 and above fall outside the range test, so multi-byte UTF-8 characters pass
    // through unchanged, while "a" (97) becomes "A" (65).
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return r;
}

std::string LowerCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return r;
}

// The size is passed along because a string_view need not end in a zero byte.
static QString toQ(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::string AnsiUpperCase(std::string_view s) { return toQ(s).toUpper().toStdString(); }
std::string AnsiLowerCase(std::string_view s) { return toQ(s).toLower().toStdString(); }

// Finds the first differing byte; length decides only when one text is a prefix of the other, so
// "ab" sorts before "abc". The unsigned casts place bytes of 0x80 and above after ASCII even where
// char is signed.
int CompareStr(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return int(x) - int(y);
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Folds byte by byte, so neither text is copied. Folding goes towards lower case, which also fixes
// where the characters between the two letter ranges fall: "_" (95) sorts before "A", which counts
// as 97.
int CompareText(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return int(x) - int(y);
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b)
{
    // ASCII folding keeps the length, so the size test can reject a pair before a single byte is
    // read.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// Decodes UTF-8 into code points; a byte that does not start a valid sequence stands for
// itself (so every input compares, and compares stably).
static std::u32string decode(std::string_view s)
{
    std::u32string r;
    r.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the sequence: 0xC3 shifted right by 5 is 6, so two
        // bytes. A continuation byte such as 0xA9 matches no pattern and gets 0, which marks it as
        // invalid.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = 0;
        // Rejects a sequence cut short by the end of the text, before the loop below would read
        // its continuation bytes.
        bool ok = len > 0 && i + size_t(len) <= s.size();
        if (ok) {
            cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < len; ++k) {
                unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
                if ((d & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                // Each continuation byte supplies six more bits: for C3 A9, cp starts as 3 and
                // becomes 3 * 64 + 41 = 233.
                cp = (cp << 6) | (d & 0x3F);
            }
        }
        if (!ok) {
            r.push_back(c);
            // Only one byte is consumed after a failure, so a valid character starting right
            // behind the bad byte is still recognised.
            ++i;
            continue;
        }
        r.push_back(cp);
        i += size_t(len);
    }
    return r;
}

static char32_t fold(char32_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // A QChar holds a single UTF-16 unit, so code points beyond that are left unfolded and compare
    // exactly.
    if (c > 0xFFFF) return c;
    return QChar(char16_t(c)).toCaseFolded().unicode();
}

// Compares by folded code point, and a text that is a prefix of the other sorts first. The result
// is exactly -1, 0 or 1, whereas CompareText may return a byte difference.
int AnsiCompareText(std::string_view a, std::string_view b)
{
    std::u32string x = decode(a), y = decode(b);
    size_t n = x.size() < y.size() ? x.size() : y.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t p = fold(x[i]), q = fold(y[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
    int r = AnsiCompareText(a, b);
    if (r != 0) return r;
    // From here on the texts are equal apart from case, so they have the same number of code
    // points and the loop looks only for the first pair that differs.
    std::u32string x = decode(a), y = decode(b);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (x[i] == y[i]) continue;
        // A character that folds to itself counts as lower case, so "a" against "A" gives -1.
        bool xl = fold(x[i]) == x[i], yl = fold(y[i]) == y[i];
        if (xl != yl) return xl ? -1 : 1;  // the lower-case letter first
        return x[i] < y[i] ? -1 : 1;
    }
    // Different bytes can decode to the same code points: a lone E9 and the pair C3 A9 both give
    // 233. The byte comparison keeps such texts distinct, so 0 is returned only for identical
    // bytes.
    return CompareStr(a, b);
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Without the cast, a signed char would make UTF-8 bytes of 0x80 and above negative, and they
// would be trimmed as blanks.
static bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(std::string_view s)
{
    // The range b to e shrinks from both sides and may become empty, so a text of blanks gives an
    // empty string.
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && isTrimmed(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && isTrimmed(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string IntToHex(uint64_t v, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    // The loop runs at least once, so 0 gives "0". The digits argument is a minimum: 255 with 4
    // gives "00FF", and longer values are not cut.
    do {
        r.insert(r.begin(), hex[v & 15]);
        v >>= 4;
    } while (v != 0);
    while (int(r.size()) < digits) r.insert(r.begin(), '0');
    return r;
}

bool TryStrToInt64(std::string_view s, int64_t& v)
{
    std::string t = Trim(s);
    // p is a view into t, so t has to stay alive and unchanged while p is in use.
    std::string_view p = t;
    bool neg = false;
    if (!p.empty() && (p[0] == '-' || p[0] == '+')) {
        neg = p[0] == '-';
        p.remove_prefix(1);
    }
    int base = 10;
    if (!p.empty() && p[0] == '$') {
        base = 16;
        p.remove_prefix(1);
    } else if (p.size() > 1 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p.remove_prefix(2);
    }
    // Catches an empty text, a lone sign and a bare prefix such as "$" or "0x".
    if (p.empty()) return false;
    uint64_t u = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), u, base);
    // The digits must run to the very end, so "12a" fails, and so does a value beyond 64 bits. A
    // second sign as in "+-5" fails too, because parsing into an unsigned type accepts none.
    if (ec != std::errc() || end != p.data() + p.size()) return false;
    if (base == 16) {
        // Hexadecimal texts may spell the two's complement of a negative number.
        v = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
        if (neg && u > uint64_t(1) << 63) return false;
        return true;
    }
    if (neg) {
        if (u > uint64_t(1) << 63) return false;
        // The magnitude 2^63 has no positive int64_t counterpart to negate, so the minimum is
        // assigned directly.
        v = u == uint64_t(1) << 63 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(u);
    } else {
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        v = static_cast<int64_t>(u);
    }
    return true;
}

bool TryStrToInt(std::string_view s, int32_t& v)
{
    int64_t w;
    if (!TryStrToInt64(s, w)) return false;
    bool hex = s.find('$') != std::string_view::npos || s.find("0x") != std::string_view::npos ||
               s.find("0X") != std::string_view::npos;
    // A hexadecimal text may spell a 32-bit pattern: "$FFFFFFFF" arrives as 4294967295 and becomes
    // -1. The same number in decimal is left alone and fails the range test below.
    if (hex && w >= 0 && w <= int64_t(0xFFFFFFFF)) w = int32_t(uint32_t(w));
    if (w < std::numeric_limits<int32_t>::min() || w > std::numeric_limits<int32_t>::max()) return false;
    v = int32_t(w);
    return true;
}

int32_t StrToInt(std::string_view s)
{
    int32_t v;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int64_t StrToInt64(std::string_view s)
{
    int64_t v;
    if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def)
{
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

std::string FloatToStr(double v)
{
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    // Tries 15 digits first and adds more only if reading back gives another value: 0.1 stops at
    // "0.1", while the sum 0.1 + 0.2 needs 17 digits. Seventeen always identify a double.
    for (int prec = 15; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*G", prec, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

bool TryStrToFloat(std::string_view s, double& v)
{
    std::string t = Trim(s);
    if (t.empty()) return false;
    if (SameText(t, "NAN")) {
        v = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (SameText(t, "INF") || SameText(t, "+INF")) {
        v = std::numeric_limits<double>::infinity();
        return true;
    }
    if (SameText(t, "-INF")) {
        v = -std::numeric_limits<double>::infinity();
        return true;
    }
    // strtod would also take forms such as "0x10" or "infinity"; this filter leaves it only
    // decimal notation.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(t.c_str(), &end);
    // Characters can be allowed one by one yet form no number: for "1.5.2" strtod stops at the
    // second point, so the text is refused.
    if (end != t.c_str() + t.size()) return false;
    v = d;
    return true;
}

double StrToFloat(std::string_view s)
{
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

std::string QuotedStr(std::string_view s)
{
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    r += '\'';
    return r;
}

bool IsValidIdent(std::string_view s)
{
    if (s.empty()) return false;
    // Only ASCII letters count, and a dot is refused, so a qualified name such as "Form1.Edit1" is
    // not an identifier.
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}
