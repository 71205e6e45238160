// Document bytes <-> lines of characters, keeping encoding, BOM, line ends and final newline.
#include "components/editor/buffer/zcstring_encoding.h"

#include "foundation/utf8.h"

#include <algorithm>

#include <cstdint>
#include <cstring>

namespace {

// The sizes of the byte-order marks and code units of the wide encodings.
const size_t Utf16Mark = 2, Utf16Unit = 2;
const size_t Utf32Mark = 4, Utf32Unit = 4;

// The line-end styles met while splitting: each line's end, how often each style came and
// which came first.
struct LineEndTally {
    int first = -1;
    size_t counts[3] = {0, 0, 0};
    void note(int Style, TDecodedText& D)
    {
        D.LineEnds.push_back(uint8_t(Style + 1));
        ++counts[Style];
        if (first < 0)
            first = Style;
        else if (Style != first)
            D.MixedLineEnds = true;
    }
    void finish(bool Any, bool LastWasEnd, TDecodedText& D) const
    {
        D.FinalNewline = Any && LastWasEnd;
        // With one style every line follows the document's: no list is kept.
        if (D.MixedLineEnds)
            D.LineEnds.resize(D.Lines.size(), 0);
        else
            std::vector<uint8_t>().swap(D.LineEnds);
        int main = first < 0 ? int(ofUnix) : first;
        for (int s = 0; s < 3; ++s)
            if (counts[s] > counts[main]) main = s;
        D.LineEnd = TOutFormatType(main);
    }
};

// Splits characters into lines at CR LF, CR or LF and notes the line ends. Next(c) gives the
// next character (false at the end); every line gets exactly the memory it needs.
template <class NextChar>
void splitLines(NextChar Next, TDecodedText& D)
{
    LineEndTally tally;
    TMemoString line;
    char32_t c = 0;
    bool pendingCR = false, any = false, lastWasEnd = false;
    auto endLine = [&](int style) {
        D.Lines.emplace_back(line.data(), line.size());
        line.clear();
        tally.note(style, D);
        lastWasEnd = true;
    };
    while (Next(c)) {
        any = true;
        if (pendingCR) {
            pendingCR = false;
            if (c == U'\n') {
                endLine(ofWindows);
                continue;
            }
            endLine(ofMac);
        }
        if (c == U'\r') {
            pendingCR = true;
            continue;
        }
        if (c == U'\n') {
            endLine(ofUnix);
            continue;
        }
        lastWasEnd = false;
        line.push_back(c);
    }
    if (pendingCR)
        endLine(ofMac);
    else if (!lastWasEnd && any)
        D.Lines.emplace_back(line.data(), line.size());
    tally.finish(any, lastWasEnd, D);
}

// How many lines the bytes [From, N) split into (at CR LF, CR or LF), so that the list of
// lines is made at its size at once: a file of millions of short lines would otherwise hold a
// list of half as many again beside the lines while they are moved into the buffer.
size_t countLines(const unsigned char* P, size_t From, size_t N)
{
    size_t ends = 0;
    const unsigned char* end = P + N;
    for (const unsigned char* q = P + From;
         (q = static_cast<const unsigned char*>(std::memchr(q, '\n', size_t(end - q)))); ++q)
        ++ends;
    for (const unsigned char* r = P + From;
         (r = static_cast<const unsigned char*>(std::memchr(r, '\r', size_t(end - r)))); ++r)
        if (r + 1 == end || r[1] != '\n') ++ends;
    return ends + 1;
}

// Valid UTF-8 bytes [From, N) split into lines as splitLines does; a line of ASCII only is
// copied as it stands, any other decoded straight into its line.
void splitUtf8(const unsigned char* P, size_t From, size_t N, TDecodedText& D, std::atomic<size_t>* Done)
{
    LineEndTally tally;
    const size_t lines = countLines(P, From, N);
    D.Lines.reserve(lines);
    D.LineEnds.reserve(lines);
    TLineTextArena arena(N - From, lines);
    bool lastWasEnd = false;
    size_t i = From;
    while (i < N) {
        size_t j = i;
        unsigned high = 0;
        while (j < N && P[j] != '\n' && P[j] != '\r') high |= P[j++];
        const char* s = reinterpret_cast<const char*>(P + i);
        if (high < 0x80)
            D.Lines.push_back(TLineText::FromLatin1(P + i, j - i, &arena));
        else if (TLineText line; TLineText::FromNarrowUtf8(s, j - i, line, &arena))
            D.Lines.push_back(std::move(line));
        else
            D.Lines.push_back(TLineText::FromValidUtf8(s, j - i, &arena));
        lastWasEnd = j < N;
        if (!lastWasEnd) break;
        const int style = P[j] == '\n' ? ofUnix : (j + 1 < N && P[j + 1] == '\n') ? ofWindows : ofMac;
        tally.note(style, D);
        i = j + (style == ofWindows ? 2 : 1);
        if (Done) Done->store(i, std::memory_order_relaxed);
    }
    tally.finish(From < N, lastWasEnd, D);
}

// A UTF-16 body [From, End): false when its length is odd or it holds a lone surrogate. With
// Bad given, a lone surrogate becomes U+FFFD and its place in Out is listed there instead.
bool decodeUtf16(const std::string& B, size_t From, size_t End, bool BigEndian, TMemoString& Out,
                 std::vector<size_t>* Bad = nullptr)
{
    if ((End - From) % 2) return false;
    Out.clear();
    Out.reserve((End - From) / 2);
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(B[i]), b = static_cast<unsigned char>(B[i + 1]);
        return BigEndian ? char32_t((a << 8) | b) : char32_t((b << 8) | a);
    };
    for (size_t i = From; i < End; i += 2) {
        char32_t u = unit(i);
        bool lone = u >= 0xDC00 && u <= 0xDFFF;
        if (u >= 0xD800 && u <= 0xDBFF) {
            const char32_t v = i + 3 < End ? unit(i + 2) : 0;
            if (v >= 0xDC00 && v <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                i += 2;
            } else {
                lone = true;
            }
        }
        if (lone) {
            if (!Bad) return false;
            Bad->push_back(Out.size());
            u = 0xFFFD;
        }
        Out.push_back(u);
    }
    return true;
}

// A UTF-32 body [From, End): false when its length is no multiple of four or a unit is no
// character (a surrogate or above U+10FFFF). With Bad given, such a unit becomes U+FFFD and
// its place in Out is listed there instead.
bool decodeUtf32(const std::string& B, size_t From, size_t End, bool BigEndian, TMemoString& Out,
                 std::vector<size_t>* Bad = nullptr)
{
    if ((End - From) % 4) return false;
    Out.clear();
    Out.reserve((End - From) / 4);
    const auto* p = reinterpret_cast<const unsigned char*>(B.data());
    for (size_t i = From; i < End; i += 4) {
        char32_t u =
            BigEndian ? char32_t(p[i]) << 24 | char32_t(p[i + 1]) << 16 | char32_t(p[i + 2]) << 8 | p[i + 3]
                      : char32_t(p[i + 3]) << 24 | char32_t(p[i + 2]) << 16 | char32_t(p[i + 1]) << 8 | p[i];
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
            if (!Bad) return false;
            Bad->push_back(Out.size());
            u = 0xFFFD;
        }
        Out.push_back(u);
    }
    return true;
}

// The line and column (from 0, in characters) of each listed place of Text, lines ending at
// LF, CR LF or a CR on its own, as splitLines ends them.
void placeBadUnits(const TMemoString& Text, const std::vector<size_t>& At, int Bits, TDecodedText& D)
{
    int32_t line = 0, column = 0;
    size_t next = 0;
    for (size_t i = 0; i < Text.size() && next < At.size(); ++i) {
        if (i == At[next]) {
            D.BadUnits.push_back({line, column, Bits});
            ++next;
        }
        const char32_t c = Text[i];
        if (c == U'\n' || (c == U'\r' && (i + 1 >= Text.size() || Text[i + 1] != U'\n'))) {
            ++line;
            column = 0;
        } else if (c != U'\r') {
            ++column;
        }
    }
}

}  // namespace

char32_t Cp1252ToChar(unsigned char B) { return utf8::fromWindows1252(B); }

int CharToCp1252(char32_t C)
{
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return int(C);
    for (int i = 0; i < 32; ++i)
        if (utf8::Windows1252High[i] == C) return 0x80 + i;
    return -1;
}

bool IsValidUtf8(const char* Bytes, size_t Size) { return utf8::wellFormed(Bytes, Size) == Size; }

bool MeasureUtf8(const char* Bytes, size_t Size, size_t& Chars, bool& Wide)
{
    size_t chars = 0;
    bool wide = false;
    if (utf8::wellFormed(Bytes, Size, &chars, &wide) != Size) return false;
    Chars = chars;
    Wide = wide;
    return true;
}

TDecodedText DecodeDocument(const std::string& Bytes, std::atomic<size_t>* Done)
{
    TDecodedText D;
    const size_t n = Bytes.size();
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    auto utf8From = [&](size_t From) { splitUtf8(p, From, n, D, Done); };
    const bool nul = n > 0 && std::memchr(p, 0, n) != nullptr;
    // A page without a wide mark: UTF-8 (its mark no character) or else Windows-1252.
    const utf8::NarrowPage narrow = utf8::NarrowPage::of(Bytes.data(), n);
    if (narrow.marked()) {
        D.Encoding = teUtf8;
        D.HasBOM = true;
        D.Binary = nul;
        utf8From(3);
        return D;
    }
    auto wide = [&](TTextEncoding Encoding, const TMemoString& Text) {
        D.Encoding = Encoding;
        D.HasBOM = true;
        D.Binary = Text.find(U'\0') != TMemoString::npos;
        size_t i = 0;
        splitLines(
            [&](char32_t& c) {
                if (i >= Text.size()) return false;
                c = Text[i++];
                return true;
            },
            D);
    };
    // A whole body is taken first, so that every page read before the cut unit was kept reads
    // the same; then a body whose only fault is a cut last unit (a file cut short), whose
    // dangling bytes are kept aside to be written back.
    TMemoString text;
    const bool utf32 = n >= 4 && ((p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) ||
                                  (p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF));
    const bool utf16 = n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF));
    const bool be32 = n > 0 && p[0] == 0, be16 = n > 0 && p[0] == 0xFE;
    const TTextEncoding enc32 = be32 ? teUtf32BE : teUtf32LE, enc16 = be16 ? teUtf16BE : teUtf16LE;
    const size_t cut32 = utf32 ? (n - Utf32Mark) % Utf32Unit : 0;
    const size_t cut16 = utf16 ? (n - Utf16Mark) % Utf16Unit : 0;
    auto wideCut = [&](TTextEncoding Encoding, size_t Cut) {
        wide(Encoding, text);
        D.CutUnit = Bytes.substr(n - Cut);
    };
    if (utf32 && cut32 == 0 && decodeUtf32(Bytes, Utf32Mark, n, be32, text)) {
        wide(enc32, text);
        return D;
    }
    if (utf16 && cut16 == 0 && decodeUtf16(Bytes, Utf16Mark, n, be16, text)) {
        wide(enc16, text);
        return D;
    }
    if (utf32 && cut32 != 0 && decodeUtf32(Bytes, Utf32Mark, n - cut32, be32, text)) {
        wideCut(enc32, cut32);
        return D;
    }
    if (utf16 && cut16 != 0 && decodeUtf16(Bytes, Utf16Mark, n - cut16, be16, text)) {
        wideCut(enc16, cut16);
        return D;
    }
    // A wide page with a few units that are no character reads as its encoding, each such
    // unit as U+FFFD; bytes with many of them (a binary file that happens to begin like a mark)
    // are no such page and keep every byte below.
    std::vector<size_t> bad;
    auto fewBad = [&](size_t Units) { return bad.size() <= std::max<size_t>(1, Units / 64); };
    if (utf32 && decodeUtf32(Bytes, Utf32Mark, n - cut32, be32, text, &bad) && fewBad(text.size())) {
        wideCut(enc32, cut32);
        placeBadUnits(text, bad, 32, D);
        return D;
    }
    bad.clear();
    if (!utf32 && utf16 && decodeUtf16(Bytes, Utf16Mark, n - cut16, be16, text, &bad) &&
        fewBad(text.size())) {
        wideCut(enc16, cut16);
        placeBadUnits(text, bad, 16, D);
        return D;
    }
    if (narrow.utf8()) {
        D.Encoding = teUtf8;
        D.Binary = nul;
        utf8From(0);
        return D;
    }
    D.Encoding = teWindows1252;
    D.Binary = nul;
    size_t i = 0;
    splitLines(
        [&](char32_t& c) {
            if (i >= n) return false;
            if (Done && i % 65536 == 0) Done->store(i, std::memory_order_relaxed);
            c = Cp1252ToChar(p[i++]);
            return true;
        },
        D);
    return D;
}

bool EncodeDocument(size_t Count, const TDocumentLine& Line, const std::vector<uint8_t>& Ends,
                    TOutFormatType LineEnd, bool FinalNewline, TTextEncoding& Encoding, bool& HasBOM,
                    std::string& Bytes, const std::string& CutUnit)
{
    // The bytes are written straight from the buffer's lines into the one text answered: a
    // joined copy of the text in code points took four bytes per character, twice over, and a
    // large page could not be saved where its own bytes fitted in memory.
    static const std::u32string_view eols[3] = {U"\r\n", U"\r", U"\n"};
    auto eolOf = [&](size_t i) {
        if (i + 1 >= Count && !FinalNewline) return std::u32string_view();
        const uint8_t e = i < Ends.size() ? Ends[i] : 0;
        return eols[e >= 1 && e <= 3 ? e - 1 : int(LineEnd)];
    };
    bool switched = false;
    if (Encoding == teWindows1252) {
        for (size_t i = 0; i < Count && !switched; ++i) {
            const TLineText& l = Line(i);
            for (size_t k = 0; k < l.size() && !switched; ++k) switched = CharToCp1252(l[k]) < 0;
        }
        if (switched) {
            Encoding = teUtf8;
            HasBOM = false;
        }
    }
    const bool wide16 = Encoding == teUtf16LE || Encoding == teUtf16BE;
    const bool wide32 = Encoding == teUtf32LE || Encoding == teUtf32BE;
    const bool be = Encoding == teUtf16BE || Encoding == teUtf32BE;
    // The exact size first, so that the text is made once without growing; a narrow line
    // written as UTF-8 wants room for two bytes per character while it is written.
    auto unitsOf = [&](char32_t c) -> size_t {
        if (Encoding == teWindows1252) return 1;
        if (wide32) return 4;
        if (wide16) return c >= 0x10000 && c <= 0x10FFFF ? 4 : 2;
        return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    };
    size_t total = HasBOM ? (wide32 ? 4 : wide16 ? 2 : Encoding == teUtf8 ? 3 : 0) : 0, longest = 0;
    for (size_t i = 0; i < Count; ++i) {
        const TLineText& l = Line(i);
        if (Encoding == teWindows1252 || wide32 || (l.IsNarrow() && wide16)) {
            total += l.size() * unitsOf(0);
        } else {
            for (size_t k = 0; k < l.size(); ++k) total += unitsOf(l[k]);
        }
        if (l.IsNarrow()) longest = std::max(longest, l.size());
        total += eolOf(i).size() * unitsOf(0);
    }
    Bytes.clear();
    Bytes.reserve(total + (Encoding == teUtf8 ? longest : 0) + CutUnit.size());
    auto put16 = [&](char32_t u) {
        Bytes.push_back(char(be ? u >> 8 : u & 0xFF));
        Bytes.push_back(char(be ? u & 0xFF : u >> 8));
    };
    auto put = [&](char32_t c) {
        if (Encoding == teWindows1252) {
            Bytes.push_back(char(CharToCp1252(c)));
        } else if (wide32) {
            const char32_t u = c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
            for (int k = 0; k < 4; ++k) Bytes.push_back(char(be ? u >> (24 - 8 * k) : u >> (8 * k)));
        } else if (wide16) {
            if (c >= 0x10000 && c <= 0x10FFFF) {
                put16(0xD800 + ((c - 0x10000) >> 10));
                put16(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                put16(c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
            }
        } else {
            utf8::append(Bytes, c);
        }
    };
    if (HasBOM) {
        if (Encoding == teUtf8)
            Bytes += "\xEF\xBB\xBF";
        else if (wide16 || wide32)
            put(0xFEFF);
    }
    for (size_t i = 0; i < Count; ++i) {
        const TLineText& l = Line(i);
        if (Encoding == teUtf8)
            l.AppendUtf8(Bytes);
        else
            for (size_t k = 0; k < l.size(); ++k) put(l[k]);
        for (char32_t c : eolOf(i)) put(c);
    }
    if (wide16 || wide32) Bytes += CutUnit;
    return switched;
}
