// Decoding UTF-16 and UTF-32 documents into UTF-8 for the engine.
#include "engine/widedocument.h"

#include <algorithm>
#include <cstdint>

#include "foundation/utf8.h"

namespace {

// Recognises wide pages by their byte order mark, or by a sample of their units when they have
// none, and converts between their bytes and UTF-8. Decoding takes unit width and byte order from
// the mark, then passes each unit or surrogate pair to a writer that appends UTF-8 and tracks line
// and column; units that are no characters are replaced and, on request, listed. A page recognised
// by its sample alone is refused by the decoder until a mark stands in front of it. Encoding
// writes the mark itself. Both conversions build their result aside and swap it in last, so a
// false answer leaves the caller's string untouched.
const char32_t ReplacementCharacter = 0xFFFD;

// Expects a value up to U+10FFFF that is no surrogate and checks neither; the callers sort those
// out first. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, which gives E2
// 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

namespace {

// Whether the little-endian units of [from, end) are all characters: as UTF-32 (no surrogate,
// nothing above U+10FFFF) or as UTF-16 (surrogates only in pairs).
bool wholeUtf32LE(const unsigned char* p, size_t from, size_t end)
{
    // Bytes left over after the last full unit are not looked at, and an empty range counts as
    // whole.
    for (size_t i = from; i + 4 <= end; i += 4) {
        const char32_t u =
            char32_t(p[i + 3]) << 24 | char32_t(p[i + 2]) << 16 | char32_t(p[i + 1]) << 8 | p[i];
        if (u > 0x10FFFF || isHighSurrogate(u) || isLowSurrogate(u)) return false;
    }
    return true;
}

bool wholeUtf16LE(const unsigned char* p, size_t from, size_t end)
{
    for (size_t i = from; i + 2 <= end; i += 2) {
        const char32_t u = char32_t(p[i + 1]) << 8 | p[i];
        if (isHighSurrogate(u)) {
            // A high surrogate needs its low half inside the range, so one in the last two bytes
            // fails the test.
            if (i + 4 > end || !isLowSurrogate(char32_t(p[i + 3]) << 8 | p[i + 2])) return false;
            i += 2;
        } else if (isLowSurrogate(u)) {
            return false;
        }
    }
    return true;
}

// FF FE 00 00 begins a UTF-32 mark and a UTF-16 mark followed by U+0000. The editor reads the
// page as the one whose units are all characters, UTF-32 first, a whole body before one cut
// short; the file job reads it the same, so that both give the same messages. Where neither
// holds, UTF-32 with its faults replaced.
WideEncoding littleEndianMarkOf(const unsigned char* p, size_t size)
{
    // Needs size to be at least 4, or the subtraction wraps around; wideEncodingOf checks that
    // first. For FF FE 00 00 41 00 cut32 is 2 and cut16 is 0: the units 0000 and 0041 are whole,
    // so the answer is UTF-16. The four mark bytes alone leave an empty UTF-32 body, so they are
    // UTF-32.
    const size_t cut32 = (size - 4) % 4, cut16 = (size - 2) % 2;
    if (cut32 == 0 && wholeUtf32LE(p, 4, size)) return WideEncoding::Utf32LE;
    if (cut16 == 0 && wholeUtf16LE(p, 2, size)) return WideEncoding::Utf16LE;
    if (cut32 != 0 && wholeUtf32LE(p, 4, size - cut32)) return WideEncoding::Utf32LE;
    if (cut16 != 0 && wholeUtf16LE(p, 2, size - cut16)) return WideEncoding::Utf16LE;
    return WideEncoding::Utf32LE;
}

}  // namespace

WideEncoding wideEncodingOf(const char* bytes, size_t size)
{
    if (!bytes) return WideEncoding::None;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // Must come before the two-byte test for FF FE, which would also match the start of a UTF-32
    // little-endian mark.
    if (size >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
        return littleEndianMarkOf(p, size);
    if (size >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) return WideEncoding::Utf32BE;
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) return WideEncoding::Utf16LE;
    if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) return WideEncoding::Utf16BE;
    return WideEncoding::None;
}

WideEncoding unmarkedUtf16Of(const char* bytes, size_t size, unsigned long long wholeSize)
{
    // bytes may be just the start of the page, while wholeSize is the length of all of it; an odd
    // length cannot be made of two-byte units.
    if (!bytes || size < 2 || wholeSize % 2 != 0 || wideEncodingOf(bytes, size) != WideEncoding::None)
        return WideEncoding::None;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // Rounded down to an even number, so that the sample ends between two units.
    const size_t end = std::min(size, UnmarkedUtf16SampleBytes) & ~size_t(1);
    for (const bool big : {false, true}) {
        size_t units = 0, narrow = 0;
        // For text of wide characters: a line end unit, and every unit a character such text
        // holds (ASCII but other controls, or a wide character whose upper byte is no line
        // end's), unlike a page of one byte per character read in pairs.
        bool whole = true, lineEnd = false, unlikeWideText = false;
        for (size_t i = 0; whole && i + 2 <= end; i += 2) {
            const unsigned char low = big ? p[i + 1] : p[i], high = big ? p[i] : p[i + 1];
            const char32_t u = char32_t(high) << 8 | low;
            ++units;
            if (u == '\n' || u == '\r')
                lineEnd = true;
            else if ((u < 0x20 && u != '\t' && u != '\f') || (u >= 0x80 && u < 0x300) || high == '\n' ||
                     high == '\r')
                unlikeWideText = true;
            // U+0000 or a low surrogate without its high half rules this byte order out at once.
            if (u == 0 || isLowSurrogate(u)) {
                whole = false;
            } else if (isHighSurrogate(u)) {
                // A pair cut by the end of the sample (not of the page) is taken as whole.
                if (i + 4 > end) {
                    whole = end < wholeSize;
                    break;
                }
                const char32_t next =
                    big ? char32_t(p[i + 2]) << 8 | p[i + 3] : char32_t(p[i + 3]) << 8 | p[i + 2];
                whole = isLowSurrogate(next);
                // Steps over the low half, so a pair counts as one unit.
                i += 2;
            } else if (high == 0) {
                ++narrow;
            }
        }
        // Either more than half of the units lie below U+0100, or there is a line end and nothing
        // unlike wide text. For 3C 00 61 00 3E 00 read little-endian, narrow and units are both 3,
        // so the first condition holds; 2 narrow units of 4 would not be enough.
        if (whole && (narrow * 2 > units || (lineEnd && !unlikeWideText)))
            return big ? WideEncoding::Utf16BE : WideEncoding::Utf16LE;
    }
    return WideEncoding::None;
}

std::string wideMarkOf(WideEncoding encoding)
{
    // The lengths are given because the UTF-32 marks contain zero bytes, at which a plain literal
    // would end.
    switch (encoding) {
        case WideEncoding::Utf16LE: return std::string("\xFF\xFE", 2);
        case WideEncoding::Utf16BE: return std::string("\xFE\xFF", 2);
        case WideEncoding::Utf32LE: return std::string("\xFF\xFE\0\0", 4);
        case WideEncoding::Utf32BE: return std::string("\0\0\xFE\xFF", 4);
        case WideEncoding::None: break;
    }
    return {};
}

// The mark is itself one or two whole units, so the remainder of the full size is that of the
// body. This agrees with the decoder, which writes its cut unit in the same cases.
bool wideDocumentIsCut(const char* bytes, size_t size)
{
    switch (wideEncodingOf(bytes, size)) {
        case WideEncoding::Utf16LE:
        case WideEncoding::Utf16BE: return size % 2 != 0;
        case WideEncoding::Utf32LE:
        case WideEncoding::Utf32BE: return size % 4 != 0;
        case WideEncoding::None: break;
    }
    return false;
}

namespace {

// The decoded text as it grows, with the place of its next character.
class DecodedText {
public:
    // Keeps a reference to out, which must start empty for the columns of the first line to be
    // right.
    DecodedText(std::string& out, std::vector<WideFault>* faults, WideForm form, int bits)
        : out_(out), faults_(faults), form_(form), bits_(bits)
    {}

    void character(char32_t c)
    {
        if (c == 0 && form_ == WideForm::HandOver) {
            out_.push_back(static_cast<char>(HandOverMarkLead));
            out_.push_back(static_cast<char>(HandOverNul));
        } else {
            appendUtf8(out_, c);
        }
        if (c == '\r' || (c == '\n' && !afterCr_)) {
            ++line_;
            lineStart_ = out_.size();
        } else if (c == '\n') {
            lineStart_ = out_.size();
        }
        afterCr_ = c == '\r';
    }

    // A unit that is no character.
    void fault()
    {
        // Taken before the replacement is written, so it is the place of the fault itself. The
        // column counts bytes of the decoded text from 1, not characters: after one two-byte
        // character it is 3.
        if (faults_) faults_->push_back({line_, static_cast<int>(out_.size() - lineStart_) + 1, bits_});
        if (form_ == WideForm::HandOver) {
            out_.push_back(static_cast<char>(HandOverMarkLead));
            out_.push_back(static_cast<char>(bits_ == 16 ? HandOverBadUtf16Unit : HandOverBadUtf32Unit));
            // These bytes bypass character(), so the CR state is cleared here; otherwise an LF
            // after a CR and a fault would not count as a new line.
            afterCr_ = false;
        } else {
            character(ReplacementCharacter);
        }
    }

    // The odd bytes of a cut last unit, reported by the run on its own.
    void cutUnit() { character(ReplacementCharacter); }

private:
    std::string& out_;
    std::vector<WideFault>* faults_;
    WideForm form_;
    int bits_;
    int line_ = 1;
    size_t lineStart_ = 0;
    bool afterCr_ = false;
};

}  // namespace

bool decodeWideDocument(const char* bytes, size_t size, std::string& utf8, std::vector<WideFault>* faults,
                        WideForm form)
{
    const WideEncoding encoding = wideEncodingOf(bytes, size);
    if (encoding == WideEncoding::None) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::string out;
    // Cleared only once a mark was found, so a false answer leaves the list as it was too.
    if (faults) faults->clear();
    if (encoding == WideEncoding::Utf32LE || encoding == WideEncoding::Utf32BE) {
        const bool big = encoding == WideEncoding::Utf32BE;
        // One byte per unit is enough for ASCII; wider characters make the string grow.
        out.reserve(size / 4 + 4);
        DecodedText text(out, faults, form, 32);
        size_t i = 4;
        for (; i + 4 <= size; i += 4) {
            const char32_t u =
                big ? char32_t(p[i]) << 24 | char32_t(p[i + 1]) << 16 | char32_t(p[i + 2]) << 8 | p[i + 3]
                    : char32_t(p[i + 3]) << 24 | char32_t(p[i + 2]) << 16 | char32_t(p[i + 1]) << 8 | p[i];
            if (u > 0x10FFFF || isHighSurrogate(u) || isLowSurrogate(u))
                text.fault();
            else
                text.character(u);
        }
        if (i < size) text.cutUnit();
    } else {
        const bool big = encoding == WideEncoding::Utf16BE;
        out.reserve(size / 2 + 4);
        DecodedText text(out, faults, form, 16);
        auto unit = [&](size_t i) -> char32_t {
            return big ? char32_t(p[i]) << 8 | p[i + 1] : char32_t(p[i + 1]) << 8 | p[i];
        };
        size_t i = 2;
        while (i + 2 <= size) {
            const char32_t u = unit(i);
            i += 2;
            // i already stands on the next unit here. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = U+1F600. When no low half follows, only the high one is a fault and the next
            // unit is read afresh.
            if (isHighSurrogate(u) && i + 2 <= size && isLowSurrogate(unit(i))) {
                text.character(0x10000 + ((u - 0xD800) << 10) + (unit(i) - 0xDC00));
                i += 2;
            } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
                text.fault();
            } else {
                text.character(u);
            }
        }
        if (i < size) text.cutUnit();
    }
    utf8.swap(out);
    return true;
}

bool encodeWideDocument(std::string_view utf8, WideEncoding encoding, std::string& bytes)
{
    if (encoding == WideEncoding::None) return false;
    const bool utf16 = encoding == WideEncoding::Utf16LE || encoding == WideEncoding::Utf16BE;
    const bool little = encoding == WideEncoding::Utf16LE || encoding == WideEncoding::Utf32LE;
    std::string out;
    // Enough for any text: a UTF-8 byte yields at most one unit, and the rest is the mark.
    out.reserve(utf16 ? 2 * utf8.size() + 2 : 4 * utf8.size() + 4);
    auto unit = [&](char32_t u) {
        const int width = utf16 ? 2 : 4;
        for (int k = 0; k < width; ++k) {
            // For 0x20AC in UTF-16 the shifts are 0 then 8 in little-endian order, giving AC 20,
            // and 8 then 0 in big-endian order, giving 20 AC.
            const int shift = 8 * (little ? k : width - 1 - k);
            out.push_back(static_cast<char>((u >> shift) & 0xFF));
        }
    };
    // Written through unit(), U+FEFF comes out as the mark of the chosen encoding; empty text
    // gives the mark alone.
    unit(0xFEFF);
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = utf8::next(utf8, i);
        if (c == utf8::Invalid) return false;
        if (utf16 && c >= 0x10000) {
            // The reverse of the decoder's pairing: U+1F600 less 0x10000 is 0xF600, whose upper
            // bits 0x3D and lower ten bits 0x200 give D83D DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    bytes.swap(out);
    return true;
}

// Answers a string literal in every case, so the result is never null and must not be freed.
const char* wideEncodingName(WideEncoding encoding)
{
    switch (encoding) {
        case WideEncoding::Utf16LE: return "UTF-16 little-endian";
        case WideEncoding::Utf16BE: return "UTF-16 big-endian";
        case WideEncoding::Utf32LE: return "UTF-32 little-endian";
        case WideEncoding::Utf32BE: return "UTF-32 big-endian";
        case WideEncoding::None: break;
    }
    return "its own encoding";
}
