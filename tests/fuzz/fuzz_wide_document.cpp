// libFuzzer target for the decoder a file job reads UTF-16 and UTF-32 pages with. Any bytes
// after a byte-order mark (the input's own, or a UTF-16 mark put before bytes that have none)
// must decode to valid UTF-8, one character per unit or surrogate pair, and the UTF-8 must come
// back unchanged when it is written as UTF-16 and decoded again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/widedocument.h"

namespace {

// Valid UTF-8 of scalar values only; the number of characters in `count`.
bool validUtf8(const std::string& s, size_t& count)
{
    count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const auto c = static_cast<unsigned char>(s[i]);
        int length;
        char32_t value;
        if (c < 0x80) {
            length = 1, value = c;
        } else if (c >= 0xC2 && c < 0xE0) {
            length = 2, value = c & 0x1F;
        } else if (c >= 0xE0 && c < 0xF0) {
            length = 3, value = c & 0x0F;
        } else if (c >= 0xF0 && c < 0xF5) {
            length = 4, value = c & 0x07;
        } else {
            return false;
        }
        if (i + size_t(length) > s.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            value = value << 6 | (d & 0x3F);
        }
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += size_t(length);
    }
    return true;
}

std::string asUtf16(const std::string& utf8)
{
    std::string out("\xFF\xFE", 2);
    auto unit = [&](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            value = value << 6 | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        i += size_t(length);
        if (value >= 0x10000) {
            unit(0xD800 + ((value - 0x10000) >> 10));
            unit(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            unit(value);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Bytes taken for UTF-16 without a mark decode, with the mark of their byte order put
    // before them, as that encoding and without a faulty unit (all of them looked at).
    if (const WideEncoding unmarked = unmarkedUtf16Of(bytes.data(), bytes.size(), bytes.size());
        unmarked != WideEncoding::None) {
        const std::string marked = wideMarkOf(unmarked) + bytes;
        std::vector<WideFault> faults;
        std::string text;
        if (size % 2 != 0 || wideEncodingOf(marked.data(), marked.size()) != unmarked ||
            !decodeWideDocument(marked.data(), marked.size(), text, &faults) ||
            (size <= UnmarkedUtf16SampleBytes && !faults.empty()))
            std::abort();
    }
    if (wideEncodingOf(bytes.data(), bytes.size()) == WideEncoding::None) bytes.insert(0, "\xFF\xFE", 2);
    const WideEncoding encoding = wideEncodingOf(bytes.data(), bytes.size());
    std::string utf8 = "unchanged";
    if (!decodeWideDocument(bytes.data(), bytes.size(), utf8)) std::abort();
    size_t characters = 0;
    if (!validUtf8(utf8, characters)) std::abort();
    const bool utf32 = encoding == WideEncoding::Utf32LE || encoding == WideEncoding::Utf32BE;
    const size_t unitSize = utf32 ? 4 : 2;
    const size_t units =
        (bytes.size() - unitSize) / unitSize + ((bytes.size() - unitSize) % unitSize ? 1 : 0);
    // A surrogate pair makes one character of two units; nothing else joins or splits.
    if (characters > units || (utf32 && characters != units) || characters < units / 2) std::abort();

    // UTF-16 LE text that starts with U+0000 begins with the bytes of the UTF-32 LE mark, so it
    // cannot come back as UTF-16: the round trip holds for every other text.
    if (utf8.empty() || utf8[0] != '\0') {
        std::string again;
        const std::string wide = asUtf16(utf8);
        if (!decodeWideDocument(wide.data(), wide.size(), again) || again != utf8) std::abort();
    }

    std::string none = "kept";
    if (decodeWideDocument("<p>", 3, none) || none != "kept") std::abort();
    return 0;
}
