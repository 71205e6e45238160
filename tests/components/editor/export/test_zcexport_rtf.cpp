/*
 * Checks the RTF exporter by exact fragments of its output and by converting a whole document with
 * outside programs. The usual path is RtfOut: calls go to the exporter, and finish() closes the
 * document and returns the stream's text. The font and colour tables stand at the head but list
 * entries first used further on, so the tests look at the text after finishing. The test of links
 * and fixed pieces flushes the writer directly instead and sees the pieces without a head.
 */
#include "components/editor/export/zcexport.h"
#include "export_test_util.h"
#include "platform/visual/graphics.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QString>

namespace {

struct RtfOut {
    TStringStream stream;
    TZcRTFExporter exporter{&stream};
    // Ends the document before reading the stream, so it is the last step on an exporter and is
    // meant to be called once.
    std::string finish()
    {
        exporter.FinishDocument();
        return stream.DataString();
    }
};

// Font 0 is listed even when the document starts no font, so a test's own fonts begin at 1.
const char* const kHead = "{\\rtf1\\ansi {\\fonttbl\r\n{\\f0\\fcharset1 \\fnil Times New Roman;}\r\n}\r\n";

std::string exportLines(const std::vector<std::string>& lines)
{
    RtfOut out;
    exportViewLines(out.exporter, "doc", lines);
    return out.finish();
}

}  // namespace

TEST(RtfExporter, EmptyDocument)
{
    RtfOut out;
    out.exporter.StartDocument("ignored");
    // The whole output is compared, which also shows that the title leaves no trace in RTF.
    EXPECT_EQ(out.finish(), std::string(kHead) + "\r\n{\\plain \r\n}}");
}

TEST(RtfExporter, ParagraphSpacingGoesIntoPlain)
{
    RtfOut out;
    // Set before StartDocument because the values go into the opening \plain group; they are
    // written unscaled, 120 as \sb120.
    out.exporter.ParagraphSpaceBefore = 120;
    out.exporter.ParagraphSpaceAfter = 60;
    out.exporter.StartDocument("");
    EXPECT_NE(out.finish().find("{\\plain\\sb120\\sa60 \r\n"), std::string::npos);
}

TEST(RtfExporter, TranslateEscapesSpecialsAndNonAscii)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a\tb{c}\\", "a\\tab b\\{c\\}\\\\"},
        {"\xC3\xBC", "\\u252 ?"},                       // ü
        {"\xE2\x82\xAC", "\\u8364 ?"},                  // €
        {"\xEF\xBF\xBD", "\\u-3 ?"},                    // U+FFFD: signed 16-bit
        {"\xF0\x9F\x98\x80", "\\u-10179 ?\\u-8704 ?"},  // U+1F600 as a surrogate pair
        {"\xE9x", "\\u233 ?x"},                         // a byte that is not UTF-8
        {"_page rtf1\\ansi", "_page rtf1\\\\ansi"},
    };
    RtfOut out;
    for (const auto& [in, want] : cases) {
        std::string r;
        out.exporter.TranslateString(in, r);
        EXPECT_EQ(r, want) << in;
    }
}

TEST(RtfExporter, FontsShareEntriesIgnoringCase)
{
    RtfOut out;
    TZcRTFExporter& e = out.exporter;
    e.StartDocument("");
    e.StartFont("Arial");
    e.FinishFont();
    // Differs only in case, so it reuses entry 1 and the table keeps the first spelling, Arial.
    e.StartFont("ARIAL");
    e.FinishFont();
    // The braces in the name must be escaped in the table, or they would break its groups.
    e.StartFontWithCharSet("Odd{Name}", 238);
    e.FinishFont();
    std::string rtf = out.finish();
    EXPECT_NE(rtf.find("{\\f1\\fcharset1 Arial;}\r\n{\\f2\\fcharset238 Odd\\{Name\\};}\r\n}"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(rtf.find("\\f3"), std::string::npos);
    // Shows the numbers used in the text: the two spellings share 1, the third font gets 2.
    EXPECT_NE(rtf.find("{\\f1 }{\\f1 }{\\f2 }"), std::string::npos) << rtf;
}

TEST(RtfExporter, ColoursResolveAndShareEntries)
{
    SetFixedSystemColors(true);
    RtfOut out;
    TZcRTFExporter& e = out.exporter;
    e.StartDocument("");
    e.StartColor(0x00FF00);
    e.FinishColor();
    // Text and background colours share one table: green took entry 0, this takes entry 1.
    e.StartBackColor(ColorToRGB(clWindowText));
    e.FinishBackColor();
    // A system colour is resolved before the lookup, so it finds entry 1 instead of adding a
    // third.
    e.StartColor(clWindowText);
    e.FinishColor();
    std::string rtf = out.finish();
    TColor wt = ColorToRGB(clWindowText);
    std::string key = "\\red" + std::to_string(GetRValue(wt)) + "\\green" + std::to_string(GetGValue(wt)) +
                      "\\blue" + std::to_string(GetBValue(wt)) + ";";
    EXPECT_NE(rtf.find("{\\colortbl\r\n\\red0\\green255\\blue0;\r\n" + key + "\r\n}\r\n"), std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\cf0 }{\\highlight1 }{\\cf1 }"), std::string::npos) << rtf;
}

TEST(RtfExporter, SmallAndBigFontSteps)
{
    RtfOut out;
    TZcRTFExporter& e = out.exporter;
    e.StartDocument("");
    // A step is 6 half-points down from 24: 18, 12, 6, and then 1, because the size is held at 1
    // instead of reaching 0.
    for (int i = 0; i < 5; ++i) e.StartSmallFont();
    // Each finish restores the size saved by its start. Adding 6 five times to 1 would give 31,
    // not 24, and the big font below would not be 30.
    for (int i = 0; i < 5; ++i) e.FinishSmallFont();
    e.StartBigFont();
    e.FinishBigFont();
    std::string rtf = out.finish();
    EXPECT_NE(rtf.find("{\\fs18 \r\n{\\fs12 \r\n{\\fs6 \r\n{\\fs1 \r\n{\\fs1 \r\n}}}}}{\\fs30 \r\n}"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(e.CurrentHalfPoints, 24);
}

TEST(RtfExporter, TableCellsCollectContentAndEdges)
{
    RtfOut out;
    TZcRTFExporter& e = out.exporter;
    e.StartDocument("");
    TTableParams p;
    p.Frame = tfbox;
    e.StartTable(p);
    e.WriteString("dropped");  // no row yet
    e.StartTableRow();
    // RTF wants the cell edges of a row before its contents, so what the cells write has to be
    // collected until the row is complete.
    for (int i = 0; i < 3; ++i) {
        e.StartTableDataCell(100);
        e.StartBold();
        e.WriteString("c" + std::to_string(i));
        e.FinishBold();
        e.FinishTableDataCell();
    }
    e.FinishTableRow();
    e.StartTableRow();
    // A cell without content still needs its edge and its \cell mark.
    e.StartTableDataCell(0);
    e.FinishTableDataCell();
    e.FinishTableRow();
    e.FinishTable();
    std::string rtf = out.finish();
    // The edges are positions, not widths, so they add up: 2835, 5670, 8505. The bold group closes
    // inside the cell, before \cell.
    EXPECT_NE(rtf.find("{\\par\r\n{\\trowd\\trbrdrt\\trbrdrb\\trbrdrh\\trbrdrl\\trbrdrr\\trbrdrv\r\n"
                       "\\cellx2835\r\n\\cellx5670\r\n\\cellx8505\r\n"
                       "\\pard \\intbl {\\b \r\nc0}\\cell\r\n"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\cellx7088\r\n\\pard \\intbl \\cell\r\n\\row\\pard}\r\n}"), std::string::npos)
        << rtf;
    EXPECT_EQ(rtf.find("dropped"), std::string::npos);
}

TEST(RtfExporter, PagesGetFootnotesAndTextThatLooksLikeATagStaysText)
{
    RtfOut out;
    TZcRTFExporter& e = out.exporter;
    // Entries are "topic!keyword". Alpha is added after beta but comes first in the K footnote,
    // and gamma is left out because it belongs to another topic.
    TRTFWriterList::AddSorted(e.RtfWriter().KeywordFootnotes, "Topic2!beta");
    TRTFWriterList::AddSorted(e.RtfWriter().KeywordFootnotes, "Topic2!Alpha");
    TRTFWriterList::AddSorted(e.RtfWriter().KeywordFootnotes, "Other!gamma");
    e.StartDocument("");
    e.StartPage("Topic2");
    std::string t;
    // The text imitates a page tag and the RTF header; after translation its braces and
    // backslashes are escaped, so it must come out as text.
    e.TranslateString("{\\_page\\x} rtf1\\ansi", t);
    e.WriteString(t);
    e.FinishPage();
    std::string rtf = out.finish();
    // A page opens with its break and four footnotes marked #, $, K and A. The $ one holds
    // "Topic", the page's name without its final digit.
    EXPECT_NE(rtf.find("{\r\n{\\page}Topic2\\super #{\\footnote {\\super # }Topic2}"
                       "\\super ${\\footnote {\\super $ }Topic}"
                       "\\super K{\\footnote {\\super K }{Alpha;beta}}"
                       "\\super A{\\footnote {\\super A }Topic2}\r\n"
                       "\\{\\\\_page\\\\x\\} rtf1\\\\ansi}"),
              std::string::npos)
        << rtf;
    // One page break and one table head only: the text's look-alikes were not taken as tags.
    EXPECT_EQ(rtf.find("{\\page}"), rtf.rfind("{\\page}"));
    // The first and last positions agree only when the text does not occur twice.
    EXPECT_EQ(rtf.find("fonttbl"), rtf.rfind("fonttbl"));
}

TEST(RtfExporter, LinksListsAndFixedPieces)
{
    RtfOut out;
    TZcRTFExporter& e = out.exporter;
    e.StartHRef("pop", wsPopup);
    e.FinishHRef();
    e.StartHRef("two", wsSecondary);
    e.FinishHRef();
    e.StartBulletListItem();
    e.FinishBulletListItem();
    e.StartParagraph(paRight);
    e.FinishParagraph();
    e.AddSpaces(2);
    // The visible text is escaped here by the method itself, so "a{b" is passed in untranslated.
    e.WriteExternalURL("a{b", "http://x/");
    e.WriteString("\xFF");
    e.RtfWriter().Flush(&out.stream);
    EXPECT_EQ(out.stream.DataString(),
              "{\\ul \r\n{\\v pop}\r\n}{\\uldb \r\n{\\v two>second}\r\n}"
              "{\r\n{\\pntext}\r\n{\\pntxtb\\'b7}\r\n\\par}"
              "{\\par \\qr \r\n\\par\\pard}  {\\uldb a\\{b}{\\v *!ExecFile('http://x/')}\\'FF");
    EXPECT_TRUE(e.UseTabCharacter());
}

// The export read back by real readers: every line's text survives, escapes and all.
TEST(RtfExporter, ReadBackByUnrtfAndPandoc)
{
    const std::vector<std::string> lines = {"if (a\\b) { c = \"d\"; }", "_page rtf1\\ansi <x>", "Grüße € ok"};
    std::string rtf = exportLines(lines);
    // One installed reader is enough for a verdict; the test is skipped only when both are absent.
    bool any = false;
    if (haveProgram("unrtf")) {
        any = true;
        std::string text;
        ASSERT_TRUE(runOnFile("unrtf --nopict --text", rtf, ".rtf", text)) << rtf;
        // Its text mode writes the fallback character of every escaped one.
        for (std::string line : lines) {
            line =
                QString::fromStdString(line).replace(QRegularExpression("[^\\x01-\\x7f]"), "?").toStdString();
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        }
    }
    if (haveProgram("pandoc")) {
        any = true;
        std::string text;
        // Wrapping is turned off because a line broken by the converter would not be found. Unlike
        // above, the characters themselves must survive.
        ASSERT_TRUE(runOnFile("pandoc --wrap=none -f rtf -t plain", rtf, ".rtf", text)) << rtf;
        for (const std::string& line : lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    if (!any) GTEST_SKIP() << "neither unrtf nor pandoc is installed (scripts/install-deps adds them)";
}
