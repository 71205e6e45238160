// Pages in UTF-16 and UTF-32 with a byte-order mark, decoded to the UTF-8 the engine reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widedocument.h"

namespace {

std::string bytes(const char* text, size_t size) { return std::string(text, size); }

}  // namespace

TEST(WideDocument, EveryFormDecodesAndFaultsBecomeOneCharacterInTheirPlace)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"UTF-16LE", bytes("\xFF\xFEh\0\xE9\0\xAC\x20\n\0", 10), "h\xC3\xA9\xE2\x82\xAC\n"},
        {"UTF-16BE", bytes("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},
        {"UTF-16LE pair", bytes("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"UTF-32LE", bytes("\xFF\xFE\0\0\x00\xF6\x01\0h\0\0\0", 12), "\xF0\x9F\x98\x80h"},
        {"UTF-32BE", bytes("\0\0\xFE\xFF\0\0\0h", 8), "h"},
        {"mark only", bytes("\xFF\xFE", 2), ""},
        {"NUL kept",
         bytes("\xFF\xFE"
               "a\0\0\0b\0",
               8),
         bytes("a\0b", 3)},
        // FF FE 00 00 is read as the editor reads it: UTF-32 where its units are characters,
        // else UTF-16 (whose first character is then U+0000) where those are.
        {"UTF-16 after a UTF-32 mark: no whole UTF-32 unit",
         bytes("\xFF\xFE\0\0"
               "a\0",
               6),
         bytes("\0a", 2)},
        {"UTF-16 after a UTF-32 mark: a unit above U+10FFFF", bytes("\xFF\xFE\0\0h\0\x20\0", 8),
         bytes("\0h ", 3)},
        {"UTF-32 cut after its mark", bytes("\xFF\xFE\0\0h\0\0\0\x00\xD8", 10), "h" + replacement},
        {"odd length", bytes("\xFF\xFEh\0i", 5), "h" + replacement},
        {"lone high", bytes("\xFF\xFE\x00\xD8h\0", 6), replacement + "h"},
        {"lone low", bytes("\xFF\xFE\x00\xDCh\0", 6), replacement + "h"},
        {"high at the end", bytes("\xFF\xFEh\0\x00\xD8", 6), "h" + replacement},
        {"two highs", bytes("\xFF\xFE\x00\xD8\x00\xD8\x00\xDC", 8), replacement + "\xF0\x90\x80\x80"},
        {"UTF-32 above U+10FFFF", bytes("\0\0\xFE\xFF\0\x11\0\0", 8), replacement},
        {"UTF-32 surrogate", bytes("\0\0\xFE\xFF\0\0\xD8\0", 8), replacement},
        {"UTF-32 cut unit", bytes("\0\0\xFE\xFF\0\0\0h\0\0", 10), "h" + replacement},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        ASSERT_TRUE(decodeWideDocument(c.in.data(), c.in.size(), out)) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
}

// Each faulty unit is listed at the place of its U+FFFD, lines ended as the file reader ends
// them (LF, CR LF, a CR on its own); in the form handed to a job it is a mark of its own, and
// so is U+0000. A cut last unit is no such fault.
TEST(WideDocument, FaultyUnitsAreListedAtTheirPlaces)
{
    // "a", CR LF, lone high, "b", CR, "c", lone low, LF, U+0000, then a cut unit.
    const std::string page = bytes(
        "\xFF\xFE"
        "a\0\r\0\n\0\x00\xD8"
        "b\0\r\0"
        "c\0\x00\xDC\n\0\0\0!",
        23);
    std::string text;
    std::vector<WideFault> faults = {{9, 9, 9}};
    ASSERT_TRUE(decodeWideDocument(page.data(), page.size(), text, &faults));
    EXPECT_EQ(text, bytes("a\r\n\xEF\xBF\xBD"
                          "b\rc\xEF\xBF\xBD\n\0\xEF\xBF\xBD",
                          17));
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ((std::vector<int>{faults[0].line, faults[0].column, faults[0].bits}),
              (std::vector<int>{2, 1, 16}));
    EXPECT_EQ((std::vector<int>{faults[1].line, faults[1].column, faults[1].bits}),
              (std::vector<int>{3, 2, 16}));

    std::string marked;
    ASSERT_TRUE(decodeWideDocument(page.data(), page.size(), marked, nullptr, WideForm::HandOver));
    EXPECT_EQ(marked, bytes("a\r\n\xC0\x81"
                            "b\rc\xC0\x81\n\xC0\x80\xEF\xBF\xBD",
                            16));

    const std::string wide32 = bytes("\0\0\xFE\xFF\0\0\0h\0\x11\0\0", 12);
    ASSERT_TRUE(decodeWideDocument(wide32.data(), wide32.size(), marked, &faults, WideForm::HandOver));
    EXPECT_EQ(marked, "h\xC0\x82");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ((std::vector<int>{faults[0].line, faults[0].column, faults[0].bits}),
              (std::vector<int>{1, 2, 32}));
}

// The bytes of a cut last unit are told apart from the other faults, which the run does not
// report on their own: only they stand for a file cut short.
TEST(WideDocument, ACutLastUnitIsTold)
{
    struct Case {
        std::string in;
        bool cut;
    } cases[] = {
        {bytes("\xFF\xFEh\0i", 5), true},
        {bytes("\xFE\xFF\0h\0", 5), true},
        {bytes("\xFF\xFEh\0", 4), false},
        {bytes("\xFF\xFE\x00\xD8", 4), false},  // a lone surrogate is a whole unit
        {bytes("\0\0\xFE\xFF\0\0\0h\0\0", 10), true},
        {bytes("\xFF\xFE\0\0a\0", 6), false},              // whole UTF-16 after the UTF-32 mark
        {bytes("\xFF\xFE\0\0a\0\0\0\x00\xD8", 10), true},  // UTF-32, then half a unit
        {bytes("\0\0\xFE\xFF\0\0\0h", 8), false},
        {bytes("<p>a", 4), false},
        {bytes("\xFF", 1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(wideDocumentIsCut(c.in.data(), c.in.size()), c.cut) << c.in;
}

TEST(WideDocument, BytesWithoutAWideMarkAreLeftAlone)
{
    for (const std::string& in : {std::string("<p>"), std::string("\xEF\xBB\xBF<p>"), std::string("\xFF"),
                                  std::string(), std::string("\0\0\xFE", 3)}) {
        std::string out = "kept";
        EXPECT_FALSE(decodeWideDocument(in.data(), in.size(), out));
        EXPECT_EQ(out, "kept");
        EXPECT_EQ(wideEncodingOf(in.data(), in.size()), WideEncoding::None);
    }
}

// UTF-16 without a mark is told by its units; text of one byte per character, NUL pages and
// pages with a mark are not taken for it.
TEST(WideDocument, Utf16WithoutAMarkIsToldFromItsUnits)
{
    using namespace std::string_literals;
    const std::string le = "<\0p\0>\0a\0\n\0\xE9\0\r\0\n\0"s, be = "\0<\0p\0>\0a\0\n\0\xE9\0\r\0\n"s;
    // Wide characters whose bytes are line ends ("\u4E0A" is 0A 4E), and a line end unit.
    const std::string cjk = "\x0A\x4E\x0A\x4E\x2D\x4E\x87\x65\n\0"s;
    const std::string cjkBig = "\x4E\x0A\x4E\x0A\x4E\x2D\x65\x87\0\n"s;
    struct Case {
        const char* what;
        std::string sample;
        unsigned long long whole;
        WideEncoding encoding;
    } cases[] = {
        {"little-endian", le, le.size(), WideEncoding::Utf16LE},
        {"big-endian", be, be.size(), WideEncoding::Utf16BE},
        {"a pair of surrogates", "<\0=\xD8\x00\xDE\n\0"s, 8, WideEncoding::Utf16LE},
        {"a pair cut by the end of the sample", "<\0p\0\x3D\xD8"s, 1000, WideEncoding::Utf16LE},
        {"an odd whole size", le, le.size() + 1, WideEncoding::None},
        {"one byte per character", "<p>a</p>\r\n"s, 10, WideEncoding::None},
        {"UTF-8 of even length", "<p>\xC3\xA9</p>\n"s, 10, WideEncoding::None},
        {"a page of NULs", std::string(16, '\0'), 16, WideEncoding::None},
        {"a U+0000 unit", "<\0\0\0p\0"s, 6, WideEncoding::None},
        {"a lone low surrogate", "<\0p\0\x00\xDC"s, 6, WideEncoding::None},
        {"a high surrogate that ends the page", "<\0p\0\x3D\xD8"s, 6, WideEncoding::None},
        {"wide characters and a line end", cjk, cjk.size(), WideEncoding::Utf16LE},
        {"wide characters and a line end, big-endian", cjkBig, cjkBig.size(), WideEncoding::Utf16BE},
        {"wide characters without a line end", cjk.substr(0, 8), 8, WideEncoding::None},
        {"wide characters and a control unit", cjk + "\x01\0"s, cjk.size() + 2, WideEncoding::None},
        {"one byte per character, CJK in GB 2312", "\xD6\xD0\xCE\xC4\n\r"s, 6, WideEncoding::None},
        {"with its mark", "\xFF\xFE<\0p\0"s, 6, WideEncoding::None},
        {"empty", "", 0, WideEncoding::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unmarkedUtf16Of(c.sample.data(), c.sample.size(), c.whole), c.encoding) << c.what;
}
