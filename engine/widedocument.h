#pragma once

// Document files written in UTF-16 or UTF-32 with a byte-order mark. The engine reads bytes
// and knows no encoding; a wide page read as bytes would be mostly NUL characters, so a file
// job turns such a page into the UTF-8 the editor hands the engine for the same text. Its
// messages, lines and columns are then those of the same page saved as UTF-8.

#include <cstddef>
#include <string>

// The encodings a byte-order mark names, of the ones decoded here.
enum class WideEncoding { None, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The encoding the first bytes name. FF FE 00 00 names UTF-32 little-endian where the page's
// units are all characters as UTF-32, else UTF-16 little-endian where they are as UTF-16 (the
// editor's reading of the same bytes), else UTF-32.
WideEncoding wideEncodingOf(const char* bytes, size_t size);

// Decodes a wide page (its mark dropped) into UTF-8. What is no character — a lone surrogate,
// a unit above U+10FFFF, the odd bytes of a cut last unit — becomes U+FFFD, so that every
// fault stays visible as one character in its place. False (and utf8 untouched) when the
// bytes begin with no wide mark.
bool decodeWideDocument(const char* bytes, size_t size, std::string& utf8);
// Whether a wide page ends in a cut unit (a UTF-16 page of an odd number of bytes, a UTF-32
// page whose length is no multiple of four): bytes that decodeWideDocument reads as the
// U+FFFD that ends the text, and that the run reports. False for bytes with no wide mark.
bool wideDocumentIsCut(const char* bytes, size_t size);
