#pragma once

// Document files written in UTF-16 or UTF-32 with a byte-order mark. The engine reads bytes
// and knows no encoding; a wide page read as bytes would be mostly NUL characters, so a file
// job turns such a page into the UTF-8 the editor hands the engine for the same text. Its
// messages, lines and columns are then those of the same page saved as UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The encodings a byte-order mark names, of the ones decoded here.
enum class WideEncoding { None, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The encoding the first bytes name. FF FE 00 00 names UTF-32 little-endian where the page's
// units are all characters as UTF-32, else UTF-16 little-endian where they are as UTF-16 (the
// editor's reading of the same bytes), else UTF-32.
WideEncoding wideEncodingOf(const char* bytes, size_t size);

// How much of a page's beginning unmarkedUtf16Of looks at.
inline constexpr size_t UnmarkedUtf16SampleBytes = 65536;

// The encoding of a page written in UTF-16 without a byte-order mark, judged from its first
// bytes (at most UnmarkedUtf16SampleBytes) and its whole size: an even size, units that are
// all characters, none of them U+0000, and either most of them one byte of zeros beside one
// that is not, as markup and text of the first 256 characters give in UTF-16 of the byte
// order, or, for text of wide characters (Chinese, Japanese), a line end that is a whole unit
// (0A 00 or 0D 00 at that parity), no other control unit but a tab or a form feed, no unit of
// U+0080..U+02FF and none whose upper byte is 0A or 0D: a page of one byte per character holds
// no such line end without a NUL byte, and its pairs of bytes read as units break one of the
// others. None for anything else
// (text of one byte per character, a page of NULs, a page with a mark).
WideEncoding unmarkedUtf16Of(const char* bytes, size_t size, unsigned long long wholeSize);

// A unit of a wide page that is no character (a lone surrogate, a UTF-32 value above
// U+10FFFF or in the surrogates): where the U+FFFD it was read as stands in the decoded text,
// line and byte column from 1 (lines end as the file reader ends them: at LF, CR LF or a CR
// on its own), and the width of the page's units in bits (16 or 32).
struct WideFault {
    int line;
    int column;
    int bits;
};

// The form of a decoded page. Text: what no character is becomes U+FFFD and a U+0000 stays
// a NUL byte, as the file reader takes it. HandOver: the page as a caller hands it to a job
// as C strings, a U+0000 as the bytes C0 80 and a faulty unit as C0 81 (UTF-16) or C0 82
// (UTF-32), none of which a UTF-8 text holds; the job reads each as the file job reads it.
enum class WideForm { Text, HandOver };

// Bytes that stand, in a text handed over, for a NUL byte and for a faulty UTF-16 or UTF-32
// unit.
inline constexpr unsigned char HandOverMarkLead = 0xC0;
inline constexpr unsigned char HandOverNul = 0x80;
inline constexpr unsigned char HandOverBadUtf16Unit = 0x81;
inline constexpr unsigned char HandOverBadUtf32Unit = 0x82;

// The byte-order mark of the encoding, as its bytes.
std::string wideMarkOf(WideEncoding encoding);

// Decodes a wide page (its mark dropped) into UTF-8. What is no character — a lone surrogate,
// a unit above U+10FFFF, the odd bytes of a cut last unit — becomes U+FFFD, so that every
// fault stays visible as one character in its place; the faulty units (not a cut last one)
// are listed in faults when given. False (and utf8 untouched) when the bytes begin with no
// wide mark.
bool decodeWideDocument(const char* bytes, size_t size, std::string& utf8,
                        std::vector<WideFault>* faults = nullptr, WideForm form = WideForm::Text);
// Whether a wide page ends in a cut unit (a UTF-16 page of an odd number of bytes, a UTF-32
// page whose length is no multiple of four): bytes that decodeWideDocument reads as the
// U+FFFD that ends the text, and that the run reports. False for bytes with no wide mark.
bool wideDocumentIsCut(const char* bytes, size_t size);

// Encodes UTF-8 text as a wide page of the encoding, its byte-order mark first: the bytes a
// page read by decodeWideDocument is written back as. False (bytes untouched) for the encoding
// None, or when the text holds bytes that are no UTF-8 character (they have no wide form).
bool encodeWideDocument(std::string_view utf8, WideEncoding encoding, std::string& bytes);
// The name of the encoding as a person knows it ("UTF-16 little-endian").
const char* wideEncodingName(WideEncoding encoding);
