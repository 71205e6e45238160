// The byte helpers against the C library in the C locale, for every byte: the same classes,
// the same case changes, comparisons of the same sign.

#include <gtest/gtest.h>
#include <strings.h>

#include <cctype>
#include <clocale>
#include <string>
#include <vector>

#include "foundation/asciichars.h"

namespace {

// The C standard library promises only the sign of a comparison, not its size, so 32 and 1 both
// become 1 before they are compared.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(AsciiChars, ClassesAndCaseAreThoseOfTheCLocaleForEveryByte)
{
    // The ctype functions follow the process-wide locale; another one could class bytes above 127
    // as letters.
    ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
    for (int b = 0; b < 256; ++b) {
        // Where char is signed, byte 200 becomes -56 here; the C functions get b itself, since
        // they accept only unsigned char values and EOF.
        const char c = static_cast<char>(b);
        SCOPED_TRACE(b);
        EXPECT_EQ(ascii::isSpace(c), std::isspace(b) != 0);
        EXPECT_EQ(ascii::isDigit(c), std::isdigit(b) != 0);
        EXPECT_EQ(ascii::isUpper(c), std::isupper(b) != 0);
        EXPECT_EQ(ascii::isLower(c), std::islower(b) != 0);
        EXPECT_EQ(ascii::isAlpha(c), std::isalpha(b) != 0);
        EXPECT_EQ(ascii::isAlnum(c), std::isalnum(b) != 0);
        EXPECT_EQ(ascii::isXDigit(c), std::isxdigit(b) != 0);
        EXPECT_EQ(ascii::isPrint(c), std::isprint(b) != 0);
        EXPECT_EQ(static_cast<unsigned char>(ascii::toLower(c)), std::tolower(b));
        EXPECT_EQ(static_cast<unsigned char>(ascii::toUpper(c)), std::toupper(b));
        // Compared without a cast, so lowerByte must itself yield 0 to 255: 201 for byte 0xC9, not
        // -55.
        EXPECT_EQ(ascii::lowerByte(c), std::tolower(b));
    }
}

TEST(AsciiChars, ComparisonsIgnoreTheCaseOfAsciiLettersOnly)
{
    ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
    // "[", "_" and "`" lie between 'Z' and 'a', so their order shows which way case is folded: '_'
    // (95) sorts before 'a' (97) but after 'A' (65). "\xe9" and "\xc9" differ by 0x20 like a
    // letter pair, yet must stay unequal.
    const std::vector<std::string> texts = {"",   "a",        "A",        "b",     "B",     "ab",     "AB",
                                            "aB", "abc",      "TITLE",    "title", "Title", "titlex", "I",
                                            "i",  "\xc4\xb0", "\xc4\xb1", "\xe9",  "\xc9",  "[",      "_",
                                            "`",  "@",        "Z",        "z",     "\x7f",  "\xff"};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " | " + b);
            EXPECT_EQ(sign(ascii::compareNoCase(a.c_str(), b.c_str())),
                      sign(strcasecmp(a.c_str(), b.c_str())));
            EXPECT_EQ(ascii::equalsNoCase(a.c_str(), b.c_str()), strcasecmp(a.c_str(), b.c_str()) == 0);
            // A count of 0 makes any two texts equal; 4 runs past the shorter texts, where the
            // terminator must end the comparison.
            for (size_t n = 0; n <= 4; ++n)
                EXPECT_EQ(sign(ascii::compareNoCase(a.c_str(), b.c_str(), n)),
                          sign(strncasecmp(a.c_str(), b.c_str(), n)));
            const bool begins = a.size() >= b.size() && strncasecmp(a.c_str(), b.c_str(), b.size()) == 0;
            EXPECT_EQ(ascii::beginsNoCase(a.c_str(), b.c_str()), begins);
        }
    }
    // Null is checked apart from the table because strcasecmp does not define it. A null text does
    // not begin even with "", though an empty text does.
    EXPECT_FALSE(ascii::equalsNoCase(nullptr, "a"));
    EXPECT_FALSE(ascii::equalsNoCase("a", nullptr));
    EXPECT_FALSE(ascii::beginsNoCase(nullptr, ""));
}

}  // namespace
