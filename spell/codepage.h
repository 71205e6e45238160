// The 8-bit code pages the spell checker works in, and their conversion to and from UTF-8.
//
// Dictionaries, words and the parser's characters are bytes of Windows-1252; the interface
// texts of Russian are Windows-1251 and those of Czech and Polish Windows-1250 where an
// 8-bit form is asked for. Undefined bytes of a code page stand for the C1 control
// character of the same number, so every byte converts to UTF-8 and back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace qor::spell {

enum class CodePage { Cp1250, Cp1251, Cp1252 };

// The Unicode code point of a byte.
char32_t codePoint(unsigned char b, CodePage cp);
std::string toUtf8(std::string_view bytes, CodePage cp);
// Characters the code page lacks become '?'; `lossless` (when given) tells whether none did.
// Malformed UTF-8 bytes count as lost characters.
std::string fromUtf8(std::string_view utf8, CodePage cp, bool* lossless = nullptr);
// One code point to a byte of the code page; false when the code page lacks it.
bool byteOf(char32_t c, CodePage cp, unsigned char& out);

// UTF-8 to UTF-16 units (malformed bytes become U+FFFD).
std::u16string utf8ToUtf16(std::string_view utf8);

// Letter case in Windows-1252 (ASCII letters, the accented letters, S/Z with caron, OE, Y
// with diaeresis); other bytes are left alone.
unsigned char upper1252(unsigned char c);
unsigned char lower1252(unsigned char c);
std::string upperCase(std::string_view s);
std::string lowerCase(std::string_view s);
bool isUpper1252(unsigned char c);

}  // namespace qor::spell
