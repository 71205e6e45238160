// The bytes of a document file and the buffer's characters: which encoding, byte-order mark,
// line-end style and final-newline state a file was written in, so that it saves back the
// same way.
//
// Detection: a UTF-8 byte-order mark with valid UTF-8 after it is UTF-8 with BOM; a UTF-16
// byte-order mark with a valid UTF-16 body is UTF-16 of that byte order, and likewise for
// UTF-32 (whose little-endian mark begins with UTF-16's: a body that is no valid UTF-32 is
// tried as UTF-16); a wide body whose only fault is a cut last unit (a UTF-16 body of an odd
// number of bytes, a UTF-32 body whose length is no multiple of four) is that encoding too,
// its dangling bytes kept aside in CutUnit; a wide body with a few units that are no
// character (a lone surrogate, a UTF-32 value above U+10FFFF or among the surrogates: at most
// one in 64 units, or one) is that encoding too, each such unit read as U+FFFD and listed in
// BadUnits; valid UTF-8 is UTF-8;
// anything else is Windows-1252 with every byte kept (the five bytes 1252 leaves unassigned
// become the control characters of the same value and come back as those bytes). NUL
// characters are kept everywhere.
#pragma once

#include "components/editor/buffer/zcstring.h"

#include <atomic>
#include <functional>
#include <string>

// A unit of a wide page that is no character, read as U+FFFD: where that character stands
// (line and column from 0) and the width of the page's units in bits (16 or 32).
struct TBadUnit {
    int32_t Line = 0, Column = 0;
    int Bits = 16;
    bool operator==(const TBadUnit&) const = default;
};

struct TDecodedText {
    std::vector<TLineText> Lines;
    // The end of each line as read (1 + TOutFormatType; 0 for a last line without one).
    std::vector<uint8_t> LineEnds;
    TTextEncoding Encoding = teUtf8;
    bool HasBOM = false;
    TOutFormatType LineEnd = ofUnix;  // the most frequent line end (ties: the first; LF when none)
    bool FinalNewline = false;        // the text ends with a line end
    bool MixedLineEnds = false;       // line ends of more than one style were found
    bool Binary = false;              // the text holds NUL characters
    // The dangling bytes of a wide page's cut last unit (a file cut short): no character of the
    // text, written back after it so that the page saves as it was read. Empty: none.
    std::string CutUnit;
    // The units of a wide page that are no character, in the order of the text.
    std::vector<TBadUnit> BadUnits;
};

// With Done given, the count of bytes decoded so far is stored there now and then (a window
// may show how far a long load has come from another thread); the text is the same.
TDecodedText DecodeDocument(const std::string& Bytes, std::atomic<size_t>* Done = nullptr);

// Line I of a text to write, 0 <= I < the count of lines.
using TDocumentLine = std::function<const TLineText&(size_t I)>;

// The Count lines joined by their line ends (Ends[i], 1 + TOutFormatType; 0 or missing:
// LineEnd), a line end after the last one when FinalNewline, in the encoding given. A character
// the encoding cannot hold makes the result UTF-8 (without BOM): Encoding and HasBOM then say
// what was written, and the result is true. CutUnit (a decoded page's) follows the text when the
// encoding written is a wide one. The bytes are the only copy of the text made.
bool EncodeDocument(size_t Count, const TDocumentLine& Line, const std::vector<uint8_t>& Ends,
                    TOutFormatType LineEnd, bool FinalNewline, TTextEncoding& Encoding, bool& HasBOM,
                    std::string& Bytes, const std::string& CutUnit = std::string());

// The character of a Windows-1252 byte, and the byte of a character (-1: none).
char32_t Cp1252ToChar(unsigned char B);
int CharToCp1252(char32_t C);
// True when Bytes is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const char* Bytes, size_t Size);
// The same, and when valid the number of characters and whether any is above U+00FF.
bool MeasureUtf8(const char* Bytes, size_t Size, size_t& Chars, bool& Wide);
