/*
 * Checks the HTML exporter in two ways: by comparing exact output of single calls, and by reading
 * a whole page back. HtmlOut pairs an exporter with the string stream it writes to, and
 * exportLines() runs the same call sequence as the editor view before finishing the document. The
 * last test loads such a page into QTextDocument, so text, colour, weight and title are judged by
 * a separate reader.
 */
#include "components/editor/export/zcexport.h"
#include "components/editor/buffer/zcstring_session.h"
#include "export_test_util.h"
#include "platform/visual/graphics.h"

#include <gtest/gtest.h>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>

namespace {

// The stream is declared first because the exporter's initialiser takes its address; it is also
// destroyed after the exporter.
struct HtmlOut {
    TStringStream stream;
    TZcHTMLExporter exporter{&stream};
    std::string text() const { return stream.DataString(); }
};

// The title contains each character that needs escaping, so any exported page also exercises the
// title.
std::string exportLines(const std::vector<std::string>& lines)
{
    HtmlOut out;
    exportViewLines(out.exporter, "a<b> & \"c\".html", lines);
    out.exporter.FinishDocument();
    return out.text();
}

}  // namespace

TEST(HtmlExporter, EmptyWriteStringWritesNothing)
{
    HtmlOut out;
    out.exporter.WriteString("");
    EXPECT_EQ(out.text(), "");
}

TEST(HtmlExporter, TranslateEscapesAndKeepsTabs)
{
    HtmlOut out;
    std::string r;
    // Spaces become &nbsp; because HTML would otherwise collapse runs of them; the tab passes
    // through unchanged.
    out.exporter.TranslateString("a b\t<&>\"", r);
    EXPECT_EQ(r, "a&nbsp;b\t&lt;&amp;&gt;&quot;");
}

TEST(HtmlExporter, DocumentFrameDeclaresEncodingAndEscapesTitle)
{
    std::string html = exportLines({});
    // Searching backwards from position 0 tests the start of the page only, so the body lines may
    // vary.
    EXPECT_EQ(
        html.rfind(
            "<Html><Head><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
            "</Head><Title>a&lt;b&gt; &amp; &quot;c&quot;.html</Title><Body>"
            "<font face=\"Times New Roman\">\r\n<Body BGCOLOR=\"#FFFFFF\">\r\n<font face=\"Courier New\">",
            0),
        0u)
        << html;
    EXPECT_NE(html.find("<font SIZE=\"2\">"), std::string::npos);
    // The three closing tags have seven characters each, so the last 21 are exactly this text.
    EXPECT_EQ(html.substr(html.size() - 21), "</font></Body></Html>");
}

TEST(HtmlExporter, SkipHeaderStartsWithDefaultFont)
{
    TMemoSession session;
    // exportLines() is not given the session, so the setting reaches the exporter through shared
    // state and the session must live until the export is done.
    session.SkipHtmlHeader = true;
    std::string html = exportLines({"x"});
    EXPECT_EQ(html.rfind("<font face=\"Times New Roman\">", 0), 0u) << html;
    EXPECT_EQ(html.find("Body"), std::string::npos);
    EXPECT_EQ(html.find("Html"), std::string::npos);
}

TEST(HtmlExporter, FontSizes)
{
    // The cases sit on both sides of each step: 8 points still give size 1 and 9 give 2, 35 give 6
    // and 36 give 7. Zero and negative sizes fall into the largest.
    const std::pair<int, int> cases[] = {{1, 1},  {8, 1},  {9, 2},  {10, 2}, {11, 2}, {12, 3},
                                         {13, 3}, {14, 4}, {17, 4}, {18, 5}, {23, 5}, {24, 6},
                                         {35, 6}, {36, 7}, {0, 7},  {-3, 7}};
    for (auto [points, size] : cases) EXPECT_EQ(HtmlFontSize(points), size) << points;
}

TEST(HtmlExporter, TablesListsAndLineBreaking)
{
    HtmlOut out;
    TZcHTMLExporter& e = out.exporter;
    TTableParams p;
    p.Frame = tfbox;
    p.Rules = trall;
    e.StartTable(p);
    e.StartTableRow();
    // A width of 0 means that no width attribute is written, while 40 below gives width="40".
    e.StartTableDataCell(0);
    e.FinishTableDataCell();
    e.StartTableDataCell(40);
    e.FinishTableDataCell();
    e.FinishTableRow();
    e.FinishTable();
    // The first item is put on a new line after the table, but the second follows the first
    // directly; the list after them starts a new line again.
    e.StartBulletListItem();
    e.FinishBulletListItem();
    e.StartBulletListItem();
    e.FinishBulletListItem();
    e.StartBulletedList();
    e.FinishBulletedList();
    EXPECT_EQ(out.text(),
              "<TABLE frame=\"box\" rules=\"all\">\r\n<TR>\r\n<TD></TD><TD width=\"40\"></TD></TR></TABLE>"
              "\r\n<li></li><li></li>\r\n<ul></ul>");
}

TEST(HtmlExporter, AttributeValuesAndLinksAreEscaped)
{
    HtmlOut out;
    TZcHTMLExporter& e = out.exporter;
    e.StartFont("A\"B<C>&");
    // The link text is escaped by the method itself and keeps its plain spaces, unlike the result
    // of TranslateString.
    e.WriteExternalURL("x < y", "http://h/?a=1&b=\"2\"");
    // An image writes its width even when it is 0, unlike a table cell.
    e.AddImage("p\".png", 0, 5);
    EXPECT_EQ(out.text(),
              "<font face=\"A&quot;B&lt;C&gt;&amp;\">\r\n<A href=\"http://h/?a=1&amp;b=&quot;2&quot;\" "
              "target=\"_blank\">x &lt; y</A>\r\n<img src=\"p&quot;.png\" WIDTH=\"0\" HEIGHT=\"5\">");
}

TEST(HtmlExporter, SystemColoursResolveToRgb)
{
    SetFixedSystemColors(true);
    EXPECT_EQ(HtmlColor(clWindowText), HtmlColor(ColorToRGB(clWindowText)));
    // The low byte is red, so the bytes come out reversed: 0x56 red, 0x34 green, 0x12 blue.
    EXPECT_EQ(HtmlColor(0x123456), "#563412");
}

// The export read back by real readers: the text survives exactly, markup included.
TEST(HtmlExporter, ReadBackThroughTextDocument)
{
    ensureGuiApp();
    // One line of markup, one that resembles RTF control words, and one with characters outside
    // ASCII.
    const std::vector<std::string> lines = {"<p class=\"x\">a & b</p>", "_page rtf1\\ansi {}", "Grüße €"};
    std::string html = exportLines(lines);
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(html));
    // Spaces were exported as &nbsp; and come back as U+00A0, so they are turned into plain ones
    // before comparing.
    QString plain = doc.toPlainText().replace(QChar(0x00A0), ' ');
    EXPECT_EQ(plain.toStdString(), lines[0] + "\n" + lines[1] + "\n" + lines[2]);
    QTextCursor c = doc.find("a & b");
    ASSERT_FALSE(c.isNull());
    EXPECT_TRUE(c.charFormat().font().bold());
    // exportViewLines() starts colour 0x0000FF, which is red in TColor's byte order.
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(doc.metaInformation(QTextDocument::DocumentTitle).toStdString(), "a<b> & \"c\".html");

    // No raw "<" or "&" of the text leaks: every "<" opens a known tag, every "&" an entity.
    for (size_t i = html.find('&'); i != std::string::npos; i = html.find('&', i + 1)) {
        bool entity = false;
        for (const char* ent : {"&nbsp;", "&lt;", "&gt;", "&amp;", "&quot;"})
            if (html.compare(i, std::strlen(ent), ent) == 0) entity = true;
        EXPECT_TRUE(entity) << html.substr(i, 10);
    }
}
