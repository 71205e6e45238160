/*
 * Runs short RTF and HTML inputs through two importers and checks the pieces of text they report,
 * each with its font and background colour. The importer calls back once per piece during
 * ParseText; a receiver stores copies, and these are then flattened into one string for comparison
 * or examined singly. Adjacent pieces are not merged, so the expected strings also fix where an
 * importer cuts the text. Two tests read whole sample documents from the directory named by
 * QOR_TEST_DATA.
 */
#include "components/editor/export/zcimport.h"

#include "platform/classes/streams.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Piece {
    std::string Text;
    TImportFont Font;
    // The value -1 means that no background is set.
    TColor Back;
};

// Collects what an importer hands on.
class Receiver : public TObject {
public:
    // The parameters follow the importer's text event. Text and font arrive by reference and are
    // stored as copies, so they stay valid after the call.
    void OnText(TObject* Sender, const std::string& S, const TImportFont& Font, TColor Back)
    {
        (void)Sender;
        Pieces.push_back({S, Font, Back});
    }
    std::vector<Piece> Pieces;
};

// The receiver is bound before parsing, as pieces are reported only while ParseText runs. The
// event stays bound to a receiver that ends with this call, so a further parse has to go through
// here again, which binds a new one.
std::vector<Piece> import(TZcImporter& Importer, const std::string& Text)
{
    Receiver r;
    Importer.OnParseText.Bind(&r, &Receiver::OnText);
    Importer.ParseText(Text);
    return r.Pieces;
}

// A new importer for each text keeps formatting and tables of one case out of the next.
std::vector<Piece> importRtf(const std::string& Text)
{
    TZcRtfImporter i;
    return import(i, Text);
}

std::vector<Piece> importHtml(const std::string& Text)
{
    TZcHTMLImporter i;
    return import(i, Text);
}

// Each piece as its text, preceded by what differs from plain 12-point black text:
// "(b i u s SIZE cCOLOUR ^BACK)".
std::string render(const std::vector<Piece>& Pieces)
{
    std::string out;
    for (const Piece& p : Pieces) {
        std::string d;
        auto add = [&](const std::string& s) { d += (d.empty() ? "" : " ") + s; };
        if (p.Font.Style & ifsBold) add("b");
        if (p.Font.Style & ifsItalic) add("i");
        if (p.Font.Style & ifsUnderline) add("u");
        if (p.Font.Style & ifsStrikeOut) add("s");
        if (p.Font.Size != 12) add(std::to_string(p.Font.Size));
        // Six digits are the minimum width, eight the most for a 32-bit value; with the prefix and
        // the closing zero that makes ten bytes at most.
        char buf[16];
        // Colours print as stored, with red in the low byte: pure red shows as c0000FF and blue as
        // cFF0000. Black is the default and leaves no mark.
        if (p.Font.Color != 0) {
            std::snprintf(buf, sizeof buf, "c%06X", unsigned(p.Font.Color));
            add(buf);
        }
        if (p.Back != -1) {
            std::snprintf(buf, sizeof buf, "^%06X", unsigned(p.Back));
            add(buf);
        }
        out += (d.empty() ? "" : "(" + d + ")") + p.Text;
        // An importer should not report empty text, and without this marker such a piece could go
        // unnoticed in the result.
        if (p.Text.empty()) out += "<EMPTY PIECE>";
    }
    return out;
}

// Joins the text alone, for checks that should not depend on where the pieces are cut.
std::string plain(const std::vector<Piece>& Pieces)
{
    std::string out;
    for (const Piece& p : Pieces) out += p.Text;
    return out;
}

// Input ends at its first zero character, so text that contains one cannot be a table entry.
struct Case {
    const char* Input;
    const char* Want;
};

}  // namespace

TEST(RtfImporter, RecognisesItsStreams)
{
    TZcRtfImporter rtf;
    TStringStream tooShort("{\\rt");
    EXPECT_FALSE(rtf.IsValidStream(&tooShort));
    TStringStream good("{\\rtf1 x}");
    EXPECT_TRUE(rtf.IsValidStream(&good));
    // The probe has to leave the stream at its start, whether it accepts or refuses, so that the
    // import can read from there.
    EXPECT_EQ(good.Position(), 0);
    TStringStream other("{\\rtx1 x}");
    EXPECT_FALSE(rtf.IsValidStream(&other));
    EXPECT_EQ(other.Position(), 0);
    TZcHTMLImporter html;
    // The HTML importer accepts even the stream that the RTF importer refused, so its yes says
    // nothing about the content.
    EXPECT_TRUE(html.IsValidStream(&tooShort));
}

TEST(RtfImporter, Formatting)
{
    // clang-format off
    const Case cases[] = {
        // "\b" with a space switches bold on, "\b0" off; the space that ends a word is no text.
        {"{\\rtf1 \\b bold\\b0  plain}", "(b)bold plain"},
        {"{\\rtf1 \\i\\ul x\\ulnone y\\strike z\\strike0\\i0 w}", "(i u)x(i)y(i s)zw"},
        // A group keeps its formatting to itself.
        {"{\\rtf1 a{\\b b}c}", "a(b)bc"},
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red\\cf9 still}", "(c0000FF)red(c0000FF)still"},
        {"{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}\\highlight1 hi\\highlight0 lo\\highlight1 x\\highlight7 y}",
         "(^00FF00)hilo(^00FF00)x(^00FF00)y"},
        // The blank after a control word ends it and is no text.
        {"{\\rtf1 \\fs40 big\\fs small\\fs-4 huge}", "(20)bigsmall(72)huge"},
        {"{\\rtf1 \\b\\fs40\\i x\\plain y}", "(b i 20)xy"},
        {"{\\rtf1 a\\par b\\line c\\tab d\\cell e\\row}", "a\r\nb\r\nc\td\te\r\n"},
        {"{\\rtf1 \\lquote q\\rquote\\endash  a\\~b}", "'q'- a b"},
        {"{\\rtf1 \\\\ \\{x\\}}", "\\ {x}"},
        // Destinations without document text.
        {"{\\rtf1 a{\\*\\generator gen;}b{\\pict 0102ff}c{\\stylesheet{\\s0 Normal;}}d{\\info{\\title T}{\\author A}}e}", "abcde"},
        // Characters: code page bytes, Unicode with its fallback (signed, surrogate pairs).
        {"{\\rtf1 caf\\'e9 ok \\'93q\\'94}", "café ok “q”"},
        {"{\\rtf1 caf\\u233?s \\u-10179?\\u-8704?!}", "cafés 😀!"},
        {"{\\rtf1 \\uc2\\u233 xyz \\uc0\\u233 z\\uc1\\u8364\\'80.}", "éz éz€."},
        // Malformed input: unbalanced groups, a document without a font table.
        {"{\\rtf1 {\\b open", "(b)open"},
        {"{\\rtf1 x}}}y", "xy"},
        {"{\\rtf1\\ansi Hello}", "Hello"},
        {"", ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(render(importRtf(c.Input)), c.Want) << c.Input;
}

TEST(RtfImporter, FontsFromTheTable)
{
    // Each letter follows a font change, so the piece indexes match the letters. \f9 selects
    // nothing new but still cuts a piece, and the index of the last one relies on that.
    auto pieces = importRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset204 Courier New;}}"
        "a\\f1 b\\f9 c\\plain d}");
    ASSERT_EQ(plain(pieces), "abcd");
    EXPECT_EQ(pieces[0].Font.Name, "Arial");  // the table's first font is the default
    EXPECT_EQ(pieces[1].Font.Name, "Courier New");
    EXPECT_EQ(pieces[1].Font.CharSet, 204);
    EXPECT_EQ(pieces[2].Font.Name, "Courier New");  // font 9 is beyond the table
    EXPECT_EQ(pieces[3].Font.Name, "Arial");
}

TEST(RtfImporter, PandocDocument)
{
    // QOR_TEST_DATA must be set: getenv returns null otherwise, and a std::string cannot be built
    // from null.
    auto pieces = importRtf(readFile(std::string(getenv("QOR_TEST_DATA")) + "/import/sample.rtf"));
    EXPECT_EQ(plain(pieces),
              "Import sample\r\n"
              "Plain text with bold words, italic words, struck and code.\r\n"
              "A line with a <less-than> & an ampersand, “quotes”, café and 12.5 apples.\r\n"
              "\tfirst item\r\n"
              "\tsecond item\r\n"
              "Last line\r\nafter a hard break.\r\n");
    // Pieces are picked by their whole text, so a style check applies only where the phrase
    // arrives as one piece. The font name and the ban on empty text are checked for every piece.
    for (const Piece& p : pieces) {
        if (p.Text == "Import sample") {
            EXPECT_EQ(p.Font.Size, 18);
        }
        if (p.Text == "Import sample" || p.Text == "bold words") {
            EXPECT_EQ(p.Font.Style, ifsBold) << p.Text;
        }
        if (p.Text == "italic words") {
            EXPECT_EQ(p.Font.Style, ifsItalic);
        }
        if (p.Text == "struck") {
            EXPECT_EQ(p.Font.Style, ifsStrikeOut);
        }
        EXPECT_EQ(p.Font.Name, p.Text == "code" ? "Courier" : "Helvetica") << p.Text;
        EXPECT_FALSE(p.Text.empty());
    }
}

// The blank that replaces a line break can cross a tag: in "words,\n<i>x</i>" it lands in the
// italic piece. Entities are decoded once, so &amp;lt; ends as &lt; and not as a bracket. An
// opening <p> gives two line breaks and its closing tag none. A comment ends at the first -->, and
// a stray > in the text is dropped. Input that stops inside a tag yields no text for that tag.
TEST(HtmlImporter, Formatting)
{
    // clang-format off
    const Case cases[] = {
        // A line break gives the next text one leading space instead of its own.
        {"line one\n   line two", "line one line two"},
        {"words,\n<i>x</i>", "words,(i) x"},
        {"<B>bold", "(b)bold"},
        {"<b>x</b>y<strong>z</STRONG><i>i</i><em>e</em><u>u</u><s>s</s>", "(b)xy(b)z(i)i(i)e(u)u(s)s"},
        // Closing tags remove only their own level; unmatched ones nothing.
        {"<b><i>bi</b>i</i>x</u>y", "(b i)bi(i)ixy"},
        {"&amp;lt; &lt;b&gt; &quot;q&quot;&nbsp;x", "&lt; <b> \"q\" x"},
        {"a<br>b<BR/>c<p>d</p>e", "a\r\nb\r\nc\r\n\r\nde"},
        {"<font color=#FF0000 size=5 face='Courier New'>x</font>y<font color=\"00ff00\" size=x>z</font>",
         "(18 c0000FF)xy(8 c00FF00)z"},
        {"<a href=\"x.html\">link</a> <body link=#00ff00><a>l2</a>", "(u cFF0000)link (u c00FF00)l2"},
        {"<big>a<big>b</big></big>c<small>d<small>e", "(10)abc(8)d(8)e"},
        {"<head><title>T</title><style>p{}</style></head><body>text", "text"},
        {"<span class=\"x\" id=y>t</span><div>u</div>", "tu"},
        {"a<!-- <b> \n --> -->b", "a --b"},
        {"12.5 apples >x", "12.5 apples x"},
        {"<b>unclosed <i>tags", "(b)unclosed (b i)tags"},
        {"<", ""},
        {"<font", ""},
        {"x<font color=", "x"},
        {"tab\there", "tab\there"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(render(importHtml(c.Input)), c.Want) << c.Input;
}

TEST(HtmlImporter, DefaultFontAndHighCharacters)
{
    auto pieces = importHtml("<font face=\"Noto Sans\">наб</font>ör");
    // The count is asserted because the indexes below need both pieces.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].Text, "наб");
    EXPECT_EQ(pieces[0].Font.Name, "Noto Sans");
    EXPECT_EQ(pieces[1].Text, "ör");
    EXPECT_EQ(pieces[1].Font.Name, SDefaultFont);
    // The explicit length of 3 carries the zero character into the string; a plain literal would
    // end at it. The importer turns it into a blank.
    EXPECT_EQ(plain(importHtml(std::string("a\0b", 3))), "a b");
}

TEST(HtmlImporter, PandocDocument)
{
    auto pieces = importHtml(readFile(std::string(getenv("QOR_TEST_DATA")) + "/import/sample.html"));
    const std::string text = plain(pieces);
    EXPECT_EQ(text.find("<style"), std::string::npos);
    EXPECT_NE(text.find("Plain text with bold words, italic words, struck and code."), std::string::npos)
        << text;
    EXPECT_NE(text.find("A line with a <less-than> & an ampersand, “quotes”, café and 12.5 apples."),
              std::string::npos)
        << text;
    // The blank after the hard break sets this apart from the RTF sample. It fits the rule that a
    // line break in the source gives the next text one leading blank.
    EXPECT_NE(text.find("Last line\r\n after a hard break."), std::string::npos) << text;
    for (const Piece& p : pieces) {
        if (p.Text == "bold words") {
            EXPECT_EQ(p.Font.Style, ifsBold);
        }
        if (p.Text == "italic words") {
            EXPECT_EQ(p.Font.Style, ifsItalic);
        }
        EXPECT_FALSE(p.Text.empty());
    }
}
