// Document bytes <-> lines of characters, keeping encoding, BOM, line ends and final newline.
#include "components/editor/zcstring_encoding.h"

namespace {

// Characters for the bytes 0x80 to 0x9F, indexed by the byte minus 0x80. The bytes 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D map to themselves, so decoding cannot fail and each byte encodes back to
// itself.
const char32_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Splits characters into lines at CR LF, CR or LF and notes the line ends.
void splitLines(const TMemoString& T, TDecodedText& D)
{
    int first = -1;
    size_t start = 0;
    const size_t n = T.size();
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = T[i];
        if (c != U'\r' && c != U'\n') continue;
        D.Lines.emplace_back(T, start, i - start);
        int style;
        if (c == U'\r' && i + 1 < n && T[i + 1] == U'\n') {
            style = ofWindows;
            // Consumes the LF of a CR LF pair; otherwise "a\r\nb" would yield an extra empty line
            // between a and b.
            ++i;
        } else {
            style = c == U'\r' ? ofMac : ofUnix;
        }
        if (first < 0) first = style;
        else if (style != first) D.MixedLineEnds = true;
        start = i + 1;
    }
    // Text after the last line end is a line of its own, but an empty rest is not: "a\n" gives one
    // line plus FinalNewline, "a\nb" gives two lines without it, and empty text gives no lines.
    if (start < n) D.Lines.emplace_back(T, start, n - start);
    D.FinalNewline = n > 0 && (T.back() == U'\n' || T.back() == U'\r');
    // With mixed line ends the first one met decides the style; text without a line end counts as
    // ofUnix.
    D.LineEnd = first < 0 ? ofUnix : TOutFormatType(first);
}

// Decodes the bytes after From, which must not exceed the size of B. An odd byte count or an
// unpaired surrogate returns false, and Out may then hold a partial result that the caller has to
// overwrite.
bool decodeUtf16(const std::string& B, size_t From, bool BigEndian, TMemoString& Out)
{
    if ((B.size() - From) % 2) return false;
    Out.clear();
    Out.reserve((B.size() - From) / 2);
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(B[i]), b = static_cast<unsigned char>(B[i + 1]);
        return BigEndian ? char32_t((a << 8) | b) : char32_t((b << 8) | a);
    };
    for (size_t i = From; i < B.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= B.size()) return false;
            const char32_t v = unit(i + 2);
            if (v < 0xDC00 || v > 0xDFFF) return false;
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the low half.
            u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
        Out.push_back(u);
    }
    return true;
}

}    // namespace

char32_t Cp1252ToChar(unsigned char B) { return B >= 0x80 && B < 0xA0 ? cp1252High[B - 0x80] : char32_t(B); }

// Inverse of Cp1252ToChar: 0x20AC is entry 0 of the table and gives 0x80. A character without a
// byte gives -1.
int CharToCp1252(char32_t C)
{
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return int(C);
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == C) return 0x80 + i;
    return -1;
}

bool IsValidUtf8(const char* Bytes, size_t Size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes);
    size_t i = 0;
    while (i < Size) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // Lead bytes C0 and C1 are refused because they could only start overlong two-byte forms,
        // so the check after the loop needs to cover just lengths 3 and 4.
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        else return false;
        if (i + size_t(len) > Size) return false;
        for (int k = 1; k < len; ++k) {
            const unsigned d = p[i + size_t(k)];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, surrogates and values above 0x10FFFF. E2 82 AC passes: 2, then
        // 0x82, then 0x20AC.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += size_t(len);
    }
    return true;
}

// Tries the strictest reading first: a BOM with a valid body, then plain UTF-8, then Windows-1252,
// which accepts any bytes. Empty input counts as valid UTF-8.
TDecodedText DecodeDocument(const std::string& Bytes)
{
    TDecodedText D;
    TMemoString text;
    const size_t n = Bytes.size();
    auto at = [&](size_t i) { return static_cast<unsigned char>(Bytes[i]); };
    bool done = false;
    if (n >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF && IsValidUtf8(Bytes.data() + 3, n - 3)) {
        D.Encoding = teUtf8;
        D.HasBOM = true;
        text = Utf8ToMemo(Bytes.substr(3));
        done = true;
    } else if (n >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
        const bool be = at(0) == 0xFE;
        // On failure the bytes end up as Windows-1252, since FF and FE never occur in valid UTF-8.
        // The BOM bytes then stay in the text as characters.
        if (decodeUtf16(Bytes, 2, be, text)) {
            D.Encoding = be ? teUtf16BE : teUtf16LE;
            D.HasBOM = true;
            done = true;
        }
    }
    if (!done && IsValidUtf8(Bytes.data(), n)) {
        D.Encoding = teUtf8;
        text = Utf8ToMemo(Bytes);
        done = true;
    }
    if (!done) {
        D.Encoding = teWindows1252;
        text.resize(n);
        for (size_t i = 0; i < n; ++i) text[i] = Cp1252ToChar(at(i));
    }
    splitLines(text, D);
    return D;
}

// Encoding and HasBOM are also outputs: if a character has no Windows-1252 byte, they change to
// UTF-8 without BOM and the result is true, so the caller can tell that the format changed.
bool EncodeDocument(const TMemoLines& Lines, TOutFormatType LineEnd, bool FinalNewline, TTextEncoding& Encoding,
                    bool& HasBOM, std::string& Bytes)
{
    const TMemoString eol = LineEnd == ofWindows ? U"\r\n" : LineEnd == ofMac ? U"\r" : U"\n";
    size_t total = 0;
    for (const TMemoString& l : Lines) total += l.size() + eol.size();
    TMemoString text;
    text.reserve(total);
    for (size_t i = 0; i < Lines.size(); ++i) {
        text += Lines[i];
        // Line ends go between lines, and after the last one only with FinalNewline, which mirrors
        // how splitLines took them off.
        if (i + 1 < Lines.size() || FinalNewline) text += eol;
    }
    bool switched = false;
    Bytes.clear();
    if (Encoding == teWindows1252) {
        Bytes.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const int b = CharToCp1252(text[i]);
            if (b < 0) {
                switched = true;
                break;
            }
            Bytes[i] = char(b);
        }
        if (switched) {
            Encoding = teUtf8;
            HasBOM = false;
        }
    }
    // Has to come after the Windows-1252 attempt, so that a switched document is encoded here and
    // its partial bytes are replaced.
    if (Encoding == teUtf8) {
        Bytes = (HasBOM ? std::string("\xEF\xBB\xBF") : std::string()) + MemoToUtf8(text);
    } else if (Encoding == teUtf16LE || Encoding == teUtf16BE) {
        const bool be = Encoding == teUtf16BE;
        Bytes.clear();
        Bytes.reserve(text.size() * 2 + 2);
        auto put = [&](char32_t u) {
            if (be) {
                Bytes.push_back(char(u >> 8));
                Bytes.push_back(char(u & 0xFF));
            } else {
                Bytes.push_back(char(u & 0xFF));
                Bytes.push_back(char(u >> 8));
            }
        };
        if (HasBOM) put(0xFEFF);
        for (char32_t c : text) {
            if (c >= 0x10000 && c <= 0x10FFFF) {
                // Splits into a surrogate pair: 0x1F600 leaves 0xF600, giving D83D and DE00.
                c -= 0x10000;
                put(0xD800 + (c >> 10));
                put(0xDC00 + (c & 0x3FF));
            } else {
                // Values that UTF-16 cannot express, lone surrogates included, are written as the
                // replacement character U+FFFD.
                put(c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
            }
        }
    }
    return switched;
}
