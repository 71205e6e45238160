// The fixed parts of the two dictionary file formats, shared by their readers and by the
// dictionary compiler under tools/.
//
// ".adu" (user dictionary): a 119-character signature, a 0x00, a 0x1A, then little-endian
// int32 counts (ignore, exclude, auto-correct, words), the table size N, N slots, the store
// size U and U bytes of entry records (kind byte 'I', 'E' or 'A', the word, 0x00, and for
// 'A' the replacement and 0x00). A slot holds 0 (free), -1 (removed) or the position of an
// entry's word: the offset of its kind byte in the store plus 1.
//
// ".adm" (main dictionary): a 1024-byte header block beginning with a 123-character
// signature, the title (length byte, UTF-16LE units, 0x0000), language id, a spare value,
// node count and nine class counts, then the node classes (class k: k + 4 bytes a node),
// the linkage size and area, the 2048-byte root table and a 1024-byte reserved block.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::spell {

// Five lines ended by CR LF: a title line, three lines naming the maker, an empty line.
inline constexpr std::string_view kAduSignature =
    "Qor Spell User Dictionary File v4.0\r\n"
    "Qor ZEVE spell checker component\r\n"
    "Velmora spelling services\r\n"
    "Format version 4.\r\n"
    "\r\n";
static_assert(kAduSignature.size() == 119);

inline constexpr std::string_view kAdmSignature =
    "Qor Spell Compiled Main Dictionary v4.0\r\n"
    "Qor ZEVE spell checker component\r\n"
    "Velmora spelling services\r\n"
    "Format version 4.\r\n"
    "\r\n";
static_assert(kAdmSignature.size() == 123);

inline constexpr int kAduHeaderSize = 121;     // signature, 0x00, 0x1A
inline constexpr int kAduEmptyFileSize = 145;  // header, five counts, the store size
inline constexpr int kAdmHeaderBlock = 1024;
inline constexpr int kAdmRootTableSize = 2048;
inline constexpr int kAdmReservedSize = 1024;
inline constexpr int kAdmClasses = 9;
inline constexpr uint32_t kAdmNoChildren = 0xFFFFF;
inline constexpr uint32_t kAdmMaxReference = 0xFFFFE;  // largest 20-bit reference that is not "none"

// Reads a little-endian value from bytes the caller has checked.
inline uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t readLE16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace qor::spell
