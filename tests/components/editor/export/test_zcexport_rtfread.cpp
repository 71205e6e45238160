/*
 * Exercises RTF reading from single tokens up to whole documents: a tokenizer, a conversion to
 * HTML, the building of colour tables, and a rewriter that fits a fragment into a running
 * exporter. Many tests compare complete output strings, so a changed line break or tag case fails
 * them. The exporter tests depend on order: Rtf2Rtf gets an exporter whose document is already
 * started, and its result goes back into that same exporter before the document is finished,
 * because the new font and colour numbers mean something only in that exporter's tables.
 */
#include "components/editor/export/zcexport_rtfread.h"

#include "export_test_util.h"
#include "platform/classes/streams.h"

#include <gtest/gtest.h>

TEST(RtfReader, TokenKinds)
{
    // The blank after \rtf1 stays in the text token, an escaped brace opens a text token that
    // keeps its backslash, and a number after an unknown word comes out as text instead of
    // rtNumber. The final line break gives no token.
    std::string rtf = "{\\rtf1 Hi, there\\'e9\\{x\\par\\zz-5}\r\n";
    TZcRtfParser p(rtf);
    struct Want {
        int kind;
        std::string text;
    };
    const Want wants[] = {{rtGroupStart, ""},
                          {rtKnownWord, "\\rtf"},
                          {rtNumber, "1"},
                          {rtText, " Hi, there"},
                          {rtHexChar, ""},
                          {rtText, "\\{x"},
                          {rtKnownWord, "\\par"},
                          {rtUnknownWord, "\\zz"},
                          {rtText, "-5"},
                          {rtGroupEnd, ""},
                          {rtEnd, ""}};
    for (const Want& w : wants) {
        TRtfToken t = p.Next();
        EXPECT_EQ(t.Kind, w.kind) << w.text;
        // A hex escape delivers its value in SpecialChar. Its Text is not compared, so the empty
        // string in the table claims nothing about it.
        if (w.kind == rtHexChar) {
            EXPECT_EQ(t.SpecialChar, 0xE9);
        } else {
            EXPECT_EQ(t.Text, w.text);
        }
    }
}

TEST(RtfReader, FontTableToHtml)
{
    std::string html = RtfToHtml("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 Hello\\par}");
    EXPECT_EQ(html, "<font face=\"Arial\">Hello<BR>\r\n</font>") << html;
}

TEST(RtfReader, ColourTablesWithAutomaticEntry)
{
    // The empty entry before the first semicolon takes slot 0, which is why \cf1 means red.
    std::string doc = "{\\rtf1{\\fonttbl{\\f0 A;}}{\\colortbl;\\red255\\green0\\blue0;}\\cf1 x\\cf9 y\\f7 z}";
    TZcHtmlConverter html(doc);
    html.ParseRtf();
    EXPECT_EQ(html.ColorTable, (std::vector<std::string>{"0", "#FF0000"}));
    // Colour 9 and font 7 are beyond the tables: ignored, the text stays.
    EXPECT_EQ(html.Html, "<font color=\"#FF0000\">xyz</font>");

    TRTFConverter rtf("{\\colortbl ;\\red255\\green0\\blue0;}");
    // ProcessColorTable is called directly here, so the group start and the \colortbl word have to
    // be consumed first. Red then comes out as the number 255, not as the #FF0000 of the HTML
    // converter.
    rtf.Parser.Next();
    rtf.Parser.Next();
    rtf.ProcessColorTable();
    EXPECT_EQ(rtf.ColorTable, (std::vector<std::string>{"0", "255"}));
    TZcHtmlConverter spaced("{\\colortbl ;\\red255\\green0\\blue0;}");
    spaced.ParseRtf();
    EXPECT_EQ(spaced.ColorTable, (std::vector<std::string>{"#FF0000"}));
}

TEST(RtfReader, UnicodeEscapesAndFallbacks)
{
    // Negative values are 16-bit numbers read as signed: -3 + 65536 = 65533, which is U+FFFD.
    // Likewise -10179 gives D83D and -8704 gives DE00, two halves that join into the single
    // character U+1F600.
    const std::pair<std::string, std::string> cases[] = {
        {"{\\u252?ber}", "über"},
        {"{\\u252 ?ber}", "über"},
        {"{\\u-3 ?x}", "\xEF\xBF\xBDx"},  // signed
        {"{\\uc2\\u8364 ??x}", "€x"},     // exactly \uc fallbacks
        {"{\\uc0\\u8364 x}", "€x"},
        {"{\\u8364\\'80x}", "€x"},                          // a hex fallback
        {"{\\u-10179 ?\\u-8704 ?!}", "\xF0\x9F\x98\x80!"},  // surrogate pair
        {"{a\\{b\\}c\\\\ <&>}", "a{b}c\\ &lt;&amp;&gt;"},
        {"{caf\\'e9 \\'80}", "café €"},
    };
    for (const auto& [rtf, want] : cases) EXPECT_EQ(RtfToHtml(rtf), want) << rtf;
}

TEST(RtfReader, UnbalancedAndHostileInputsEnd)
{
    // The huge font numbers probe integer limits: 99999999999 does not fit 32 bits, and 2147483647
    // is the largest signed value, where adding one would overflow. Neither selects a font.
    const std::pair<std::string, std::string> cases[] = {
        {"{\\b bold", "<B>\r\nbold</B>"},  // an open group closes at the end
        {"}}}{", ""},
        {"}x{\\b y}", "x<B>\r\ny</B>"},  // a stray close neither ends the text nor loses tags
        {"\\", ""},
        {"\\'", ""},  // a cut hex escape is no character (no NUL in the page)
        {"a\\'zb", "azb"},
        {"{\\f99999999999 x}", "x"},
        {"{\\rtf1{\\fonttbl{\\f2147483647 A;}}\\f2147483647 x}", "x"},
        // Colour parts are clamped to 0..255; a tag outside any group still closes.
        {"{\\colortbl\\red999\\green-1\\blue3;}\\cf0 x", "<font color=\"#FF0003\">x</font>"},
        {"{\\u", ""},
        {"{\\uc99999\\u65 abc}", "A"},  // the fallback skip stops at the group's end
        {"", ""},
    };
    for (const auto& [rtf, want] : cases) EXPECT_EQ(RtfToHtml(rtf), want) << rtf;
}

TEST(RtfReader, AlignmentLandsOnTheCurrentParagraph)
{
    std::string html = RtfToHtml("{\\pard one\\par\\pard\\qc two\\par}");
    // The centred alignment goes to the break of the second paragraph, not to the first.
    size_t one = html.find("one");
    size_t centred = html.find("Align=\"center\"");
    // This has to hold first, since npos is the largest size_t and would pass the comparison
    // below.
    ASSERT_NE(centred, std::string::npos) << html;
    EXPECT_GT(centred, one) << html;
}

TEST(RtfReader, TextFunctions)
{
    // The last blank of a run stays an ordinary one, so the line can still wrap there.
    EXPECT_EQ(ZcExportToHTML("a   b<c>&\r\nd  e"), "a&nbsp;&nbsp; b&lt;c&gt;&amp;<BR>d&nbsp; e");
    std::string s = "<BR>a<b>\t\t\tc";
    ZcProcessHTMLSysSymbols(s);
    EXPECT_EQ(s, "<BR>a&lt;b&gt;&nbsp;-&nbsp;c");
    EXPECT_EQ(ZcRemoveSlash(" a\\\\{\\{\\}", true), "a\\{{}");
    EXPECT_EQ(ZcRemoveSlash(" x", false), " x");
}

TEST(RtfReader, PlainTextExportRoundTrip)
{
    std::string rtf = ZcExportToRTF("line {1}\n\tüber\\");
    // A backward search from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi ", 0), 0u);
    std::string html = RtfToHtml(rtf);
    EXPECT_NE(html.find("line {1}"), std::string::npos) << html;
    EXPECT_NE(html.find("\tüber\\"), std::string::npos) << html;
}

TEST(RtfReader, Rtf2RtfRenumbersIntoTheExporter)
{
    TStringStream stream;
    TZcRTFExporter e(&stream);
    e.StartDocument("");
    e.StartFont("Courier");
    e.StartColor(0x00FF00);
    e.FinishColor();
    e.FinishFont();
    std::string fragment = Rtf2Rtf(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}\\f1\\cf1 Hi \\'e9\\{\\f9\\cf7 x\\par}",
        e);
    // Courier is font 1 in the fragment but 2 in the exporter, so \f1 turns into \f2. \f9 and \cf7
    // point past the fragment's tables and vanish, and the tables themselves are left out.
    EXPECT_EQ(fragment, "{\r\n\r\n\\f2\r\n\\cf1 Hi \\'e9\\{\r\n\r\n x\r\n\\par}") << fragment;
    e.WriteString(fragment);
    e.FinishDocument();
    std::string rtf = stream.DataString();
    EXPECT_NE(rtf.find("{\\f2\\fcharset1 \\fnil Courier;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\red0\\green255\\blue0;\r\n\\red255\\green0\\blue0;"), std::string::npos) << rtf;
}

// The exporter's document with an embedded fragment is still RTF a real reader takes.
TEST(RtfReader, EmbeddedFragmentReadsBackByPandoc)
{
    if (!haveProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/install-deps adds it)";
    TStringStream stream;
    TZcRTFExporter e(&stream);
    e.StartDocument("");
    e.WriteString(Rtf2Rtf(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\cf1 Hi \\{there\\}\\par}",
        e));
    e.FinishDocument();
    std::string text;
    // Without wrapping, the phrase cannot be broken over two lines of pandoc's output.
    ASSERT_TRUE(runOnFile("pandoc --wrap=none -f rtf -t plain", stream.DataString(), ".rtf", text));
    EXPECT_NE(text.find("Hi {there}"), std::string::npos) << text;
}
