// Loading and pasting RTF and HTML into the view, and code templates at the caret.
#include "view_fixture.h"

#include "components/base/visual/zcpopup_listbox.h"
#include "components/editor/export/zcimport.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zctemplates.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"
#include "test_files.h"

namespace {

void fillStream(TMemoryStream& S, const std::string& Bytes)
{
    S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    S.SetPosition(0);
}

// The attributes of the character at (Char, Line) of a view in rich-text mode.
TMemoAttributes* attrAt(TCustomZOVedu* View, int32_t Char, int32_t Line)
{
    TAttributeParser* p = View->AttributeParser();
    if (!p) return nullptr;
    const std::string d = View->GetSource()->GetColorData(Line);
    return p->GetAttrFromIndex(Char < int32_t(d.size()) ? uint8_t(d[size_t(Char)]) : 0);
}

}  // namespace

using ViewImport = ViewTest;
using ViewTemplates = ViewTest;

TEST_F(ViewImport, RtfHtmlAndPlainBytes)
{
    setText("");
    TMemoryStream rtf;
    fillStream(rtf, "{\\rtf1\\ansi Hello {\\b bold}\\par next line}");
    EXPECT_TRUE(view->PasteFromRtfStream(&rtf));
    EXPECT_EQ(text(), "Hello bold\nnext line");

    // Bytes that are no RTF go in as plain lines at the caret.
    setText("");
    TMemoryStream plain;
    fillStream(plain, "first\r\nsecond");
    EXPECT_TRUE(view->PasteFromRtfStream(&plain));
    EXPECT_EQ(text(), "first\nsecond");

    // Loading replaces the text, leaves no undo history and an unmodified buffer.
    setText("old text");
    TMemoryStream html;
    fillStream(html, "<html><body><p>One</p><p>Two &amp; three</p></body></html>");
    view->LoadFromHtmlStream(&html);
    EXPECT_NE(text().find("One"), std::string::npos);
    EXPECT_NE(text().find("Two & three"), std::string::npos);
    EXPECT_EQ(text().find("old"), std::string::npos);
    EXPECT_FALSE(src()->GetModified());
    EXPECT_FALSE(src()->UndoAvailable());
    EXPECT_EQ(caret().X, 0);
    EXPECT_EQ(caret().Y, 0);

    TMemoryStream empty;
    EXPECT_FALSE(view->PasteFromHtmlStream(&empty));
}

struct ViewRichImport : ViewTest {
    bool pasteRtf(const std::string& Bytes)
    {
        TMemoryStream m;
        fillStream(m, Bytes);
        return view->PasteFromRtfStream(&m);
    }
    bool pasteHtml(const std::string& Bytes)
    {
        TMemoryStream m;
        fillStream(m, Bytes);
        return view->PasteFromHtmlStream(&m);
    }
    // Name, size, style, colour and background of one character.
    void expectAttr(int32_t Char, int32_t Line, const std::string& Name, int32_t Size, TMemoFontStyles Style,
                    TColor Color, TColor Back)
    {
        SCOPED_TRACE("character " + std::to_string(Char) + " of line " + std::to_string(Line));
        TMemoAttributes* a = attrAt(view, Char, Line);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetName(), Name);
        EXPECT_EQ(a->GetSize(), Size);
        EXPECT_EQ(a->GetStyle(), Style);
        EXPECT_EQ(a->GetColor(), Color);
        EXPECT_EQ(a->GetBkColor(), Back);
    }
};

TEST_F(ViewRichImport, RtfRunsKeepFontStyleAndColours)
{
    setText("");
    ASSERT_TRUE(
        pasteRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                 "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                 "\\f0\\fs20 plain {\\b bold} {\\i\\cf1 red}\\par"
                 "{\\f1\\fs32\\ul\\highlight2 big}}"));
    EXPECT_EQ(text(), "plain bold red\nbig");
    ASSERT_NE(view->AttributeParser(), nullptr) << "a view without a parser switches to rich text";
    const TColor white = view->GetColor();
    expectAttr(0, 0, "Arial", 10, 0, 0, white);
    expectAttr(6, 0, "Arial", 10, fsBold, 0, white);
    expectAttr(9, 0, "Arial", 10, fsBold, 0, white);
    expectAttr(10, 0, "Arial", 10, 0, 0, white);
    expectAttr(11, 0, "Arial", 10, fsItalic, 0x0000FF, white);
    expectAttr(0, 1, "Courier New", 16, fsUnderline, 0, 0xFF0000);
    expectAttr(2, 1, "Courier New", 16, fsUnderline, 0, 0xFF0000);
    SaveScreenshot(view->Widget(), "TZOVedu_import_rtf");

    // The runs are separate entries of the table; equal formats share one.
    TAttributeParser* p = view->AttributeParser();
    EXPECT_EQ(attrAt(view, 6, 0), attrAt(view, 9, 0));
    EXPECT_NE(attrAt(view, 0, 0), attrAt(view, 6, 0));
    EXPECT_LE(p->Count(), 6);
}

TEST_F(ViewRichImport, HtmlTagsBecomeAttributes)
{
    setText("");
    ASSERT_TRUE(
        pasteHtml("<html><head><title>x</title></head><body>"
                  "a<b>B</b><i>I</i><font color=\"#00FF00\" face=\"Arial\">G</font>"
                  "<u><s>US</s></u></body></html>"));
    EXPECT_EQ(text(), "aBIGUS");
    const TColor back = view->GetColor();
    expectAttr(0, 0, "Times New Roman", 12, 0, 0, back);
    expectAttr(1, 0, "Times New Roman", 12, fsBold, 0, back);
    expectAttr(2, 0, "Times New Roman", 12, fsItalic, 0, back);
    expectAttr(3, 0, "Arial", 12, 0, 0x00FF00, back);
    expectAttr(4, 0, "Times New Roman", 12, fsUnderline | fsStrikeOut, 0, back);
}

TEST_F(ViewRichImport, OneUndoRemovesTheWholeImport)
{
    setText("keep");
    src()->ClearUndoBuffer();
    src()->JumpTo(4, 0);
    const int records = src()->CurrentUndoList().Count();
    ASSERT_TRUE(pasteRtf("{\\rtf1 {\\b one}\\tab two\\par {\\i three}\\par four}"));
    EXPECT_EQ(text().substr(0, 4), "keep");
    EXPECT_NE(text().find("three"), std::string::npos);
    src()->Undo();
    EXPECT_EQ(text(), "keep");
    EXPECT_EQ(src()->CurrentUndoList().Count(), records);
    // Redo brings back the text with its formats.
    src()->Redo();
    EXPECT_NE(text().find("three"), std::string::npos);
    EXPECT_EQ(attrAt(view, 4, 0)->GetStyle(), fsBold);
}

TEST_F(ViewRichImport, WithASyntaxParserOnlyTheTextGoesIn)
{
    TSimpleParser parser(nullptr);
    src()->SetSyntaxParser(&parser);
    setText("");
    ASSERT_TRUE(pasteRtf("{\\rtf1 x{\\b\\cf0 bold}}"));
    EXPECT_EQ(text(), "xbold");
    EXPECT_EQ(view->AttributeParser(), nullptr);
    EXPECT_EQ(src()->GetSyntaxParser(), &parser);
    src()->SetSyntaxParser(nullptr);
}

TEST_F(ViewRichImport, LoadingStartsFromTheDefaultEntry)
{
    setText("");
    ASSERT_TRUE(pasteRtf("{\\rtf1 {\\b a}{\\i b}{\\ul c}}"));
    const int32_t before = view->AttributeParser()->Count();
    EXPECT_GE(before, 4);
    TMemoryStream html;
    fillStream(html, "plain <b>bold</b>");
    view->LoadFromHtmlStream(&html);
    EXPECT_EQ(text(), "plain bold");
    EXPECT_EQ(view->AttributeParser()->Count(), 3) << "entry 0, the plain run and the bold run";
    EXPECT_EQ(attrAt(view, 7, 0)->GetStyle(), fsBold);
    EXPECT_FALSE(src()->UndoAvailable());
    EXPECT_FALSE(src()->GetModified());
}

TEST_F(ViewRichImport, ColumnBlockImportGoesDownAtTheStartColumn)
{
    setText("1234\n5678");
    src()->SetBlockOption(bkBlockSel);
    MemoSession().ClipSelType = cfBlockSel;
    src()->JumpTo(2, 0);
    ASSERT_TRUE(pasteRtf("{\\rtf1 a\\par b\\par c}"));
    EXPECT_EQ(text(), "12a34\n56b78\n  c");
}

TEST_F(ViewRichImport, RtfExportReadsBackWithTheSameFormats)
{
    // Neighbouring runs share a font that is not the view's: each must still name it.
    setText("");
    ASSERT_TRUE(
        pasteRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green128\\blue0;}"
                 "{\\f0\\fs28\\cf1\\b bold}{\\f0\\fs28\\cf1\\i italic}\\par{\\f0\\fs28\\cf1\\ul under}}"));
    TMemoryStream rtf;
    view->ExportToRtfStream(&rtf);
    rtf.SetPosition(0);
    TZOVedu copy(nullptr);
    ASSERT_TRUE(copy.PasteFromRtfStream(&rtf));
    ASSERT_EQ(copy.GetSource()->GetTextUtf8(), text());
    for (int32_t line = 0; line < 2; ++line)
        for (int32_t c = 0; c < int32_t(src()->GetLine(line).size()); ++c) {
            SCOPED_TRACE("character " + std::to_string(c) + " of line " + std::to_string(line));
            TMemoAttributes* a = attrAt(view, c, line);
            TMemoAttributes* b = attrAt(&copy, c, line);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(b->GetName(), "Arial");
            EXPECT_EQ(b->GetName(), a->GetName());
            EXPECT_EQ(b->GetSize(), a->GetSize());
            EXPECT_EQ(b->GetStyle(), a->GetStyle());
            EXPECT_EQ(b->GetColor(), a->GetColor());
        }
}

TEST_F(ViewRichImport, HostileRtfImportsWhatItCan)
{
    struct Case {
        const char* Rtf;
        const char* Text;
    };
    // clang-format off
    const Case cases[] = {
        {"{\\rtf1 cut {\\b bol", "cut bol"},                      // groups never closed
        {"{\\rtf1 a{\\*\\unknown hidden}{\\zzz b}c}", "abc"},     // unknown destination and word
        {"{\\rtf1 x\\f99\\cf77\\highlight88 y}", "xy"},          // numbers beyond the tables
        {"{\\rtf1 p\\fX q\\highlight r}", "pqr"},                // missing numbers
        {"{\\rtf1 caf\\'e9", "caf\xC3\xA9"},                     // cut after a character
        {"{\\rtf1 }}}}} after", " after"},                       // more ends than starts
        {"{\\rtf1 \\u", ""},                                   // cut unicode character
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rtf);
        setText("");
        pasteRtf(c.Rtf);
        EXPECT_EQ(text(), c.Text);
    }
    // Deep nesting and a long document stay within bounds.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 5000; ++i) deep += "{\\b ";
    deep += "deep";
    setText("");
    pasteRtf(deep);
    EXPECT_EQ(text(), "deep");
    EXPECT_EQ(attrAt(view, 0, 0)->GetStyle(), fsBold);
}

TEST_F(ViewTemplates, ExpandsAtTheCaretAndIndents)
{
    view->SetTemplatesType("Custom");
    TMemoCodeTemplates* t = view->GetCodeTemplates();
    t->Clear();
    t->AddTemplate("begin", "block", "begin|end");
    t->AddTemplate("iff", "if block", "if () {\r\n  |\r\n}");

    setText("b");
    src()->JumpTo(1, 0);
    view->ShowCodeTemplates();
    EXPECT_EQ(text(), "beginend");
    EXPECT_EQ(caret().X, 5);

    // A two-line template at column 4: its following lines are indented by four blanks (the
    // buffer drops the blanks that end a line).
    setText("    iff");
    src()->JumpTo(7, 0);
    view->ShowCodeTemplates();
    EXPECT_EQ(text(), "    if () {\n\n    }");
    EXPECT_EQ(caret().Y, 1);
    EXPECT_EQ(caret().X, 6);

    // Inside a word nothing is selected: every template is listed; Esc only clears.
    setText("xyzzy");
    src()->JumpTo(2, 0);
    view->ShowCodeTemplates();
    ASSERT_TRUE(view->PopupListVisible());
    EXPECT_EQ(view->TemplateList()->Count(), 2);
    SaveScreenshot(view->PopupList(), "TZOVedu_templates");
    key(Qt::Key_Escape);
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "xyzzy");
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);

    // With no template set, Ctrl+J does nothing.
    src()->TemplatesType = "None";
    setText("b");
    src()->JumpTo(1, 0);
    view->ShowCodeTemplates();
    EXPECT_EQ(text(), "b");
}

TEST_F(ViewImport, BufferAccessFilesAndExport)
{
    // Without an assigned buffer the view always shows the same one of its own.
    EXPECT_EQ(view->GetSource(), view->GetSource());
    EXPECT_EQ(view->GetMemoSource(), nullptr);
    TStringList lines;
    lines.Add("alpha");
    lines.Add("beta");
    view->SetLines(&lines);
    EXPECT_EQ(text(), "alpha\nbeta");
    EXPECT_EQ(view->GetLines()->Count(), 2);
    view->SetReadOnly(true);
    EXPECT_TRUE(src()->GetReadOnly());
    view->SetReadOnly(false);

    const std::string dir = newTempFolder("viewfiles");
    ASSERT_FALSE(dir.empty());
    // Saving and loading name the buffer after the file.
    view->SaveToFile(dir + "/a.txt");
    EXPECT_EQ(src()->GetObjectName(), dir + "/a.txt");
    EXPECT_NE(readFile(dir + "/a.txt").find("beta"), std::string::npos);
    writeFile(dir + "/b.txt", "from b\n");
    view->LoadFromFile(dir + "/b.txt");
    EXPECT_EQ(src()->GetObjectName(), dir + "/b.txt");
    EXPECT_EQ(text().substr(0, 6), "from b");

    // A file that cannot be opened raises the file error and leaves the text as it was.
    const std::string before = text();
    EXPECT_THROW(view->LoadFromHtmlFile(dir + "/missing.html"), EFOpenError);
    EXPECT_THROW(view->PasteFromRtfFile(dir + "/missing.rtf"), EFOpenError);
    EXPECT_EQ(text(), before);

    // Loading from files, unmodified and without undo.
    writeFile(dir + "/c.html", "<p>Page <b>text</b></p>");
    view->LoadFromHtmlFile(dir + "/c.html");
    EXPECT_NE(text().find("Page text"), std::string::npos);
    EXPECT_FALSE(src()->GetModified());
    EXPECT_FALSE(src()->UndoAvailable());
    writeFile(dir + "/d.rtf", "{\\rtf1\\ansi Rich {\\i words}}");
    view->LoadFromRtfFile(dir + "/d.rtf");
    EXPECT_EQ(text(), "Rich words");
    src()->JumpTo(4, 0);
    view->PasteFromHtmlFile(dir + "/c.html");
    EXPECT_EQ(text().rfind("Rich", 0), 0u);
    EXPECT_NE(text().find("Page text words"), std::string::npos) << "the paragraph goes in at the caret";

    // Exports to files replace old ones, and the owner may change every piece written.
    setText("one < two");
    struct Shout : TObject {
        void upper(TObject*, std::string& S) { S = QString::fromStdString(S).toUpper().toStdString(); }
    } shout;
    view->OnExportString = TExportStringEvent(&shout, &Shout::upper);
    writeFile(dir + "/e.html", std::string(5000, 'x'));
    view->ExportToFile(dir + "/e.html", ekHtml);
    const std::string html = readFile(dir + "/e.html");
    EXPECT_EQ(html.find("xxxxx"), std::string::npos);
    EXPECT_NE(html.find("ONE&NBSP;&LT;&NBSP;TWO"), std::string::npos) << html;
    view->OnExportString = nullptr;
    view->ExportToRtfFile(dir + "/e.rtf");
    const std::string rtf = readFile(dir + "/e.rtf");
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    EXPECT_NE(rtf.find("one < two"), std::string::npos);
}

TEST_F(ViewRichImport, ColouredPageReadsBackToTheSameRtf)
{
    // A page coloured by the HTML parser: many runs on a line, characters beyond ASCII and the
    // basic plane, RTF's own special characters and blank lines.
    THTMLParser parser(nullptr);
    src()->SetSyntaxParser(&parser);
    setText("<p class=\"a\">Stra\xC3\x9F"
            "e &amp; Caf\xC3\xA9 {x} \\y</p>\n\n<!-- note \xF0\x9F\x99\x82 -->\n"
            "<script>var n = 1; n++;</script>\n\n<b>end</b>");
    TMemoryStream first;
    view->ExportToRtfStream(&first);
    src()->SetSyntaxParser(nullptr);

    TZOVedu copy(nullptr);
    first.SetPosition(0);
    copy.LoadFromRtfStream(&first);
    EXPECT_EQ(copy.GetSource()->GetTextUtf8(), text());
    copy.SetBounds(0, 0, 500, 140);
    SaveScreenshot(copy.Widget(), "TZOVedu_import_coloured_page");
    TMemoryStream again;
    copy.ExportToRtfStream(&again);
    const std::string a(static_cast<const char*>(first.Memory()), size_t(first.Size()));
    const std::string b(static_cast<const char*>(again.Memory()), size_t(again.Size()));
    EXPECT_EQ(b, a);

    // Pasted into the middle of a line, the page goes in at the caret, in the same formats, and
    // the rest of the line follows it.
    TZOVedu pasted(nullptr);
    pasted.GetSource()->SetTextUtf8("<<>>");
    pasted.GetSource()->JumpTo(2, 0);
    first.SetPosition(0);
    ASSERT_TRUE(pasted.PasteFromRtfStream(&first));
    EXPECT_EQ(pasted.GetSource()->GetTextUtf8(), "<<" + text() + ">>");
    const int32_t last = src()->GetStrCount() - 1;
    EXPECT_EQ(pasted.GetSource()->GetCaretPoint().Y, last);
    EXPECT_EQ(pasted.GetSource()->GetCaretPoint().X, int32_t(src()->GetLine(last).size()));
    for (int32_t line = 0; line <= last; ++line)
        for (int32_t c = 0; c < int32_t(src()->GetLine(line).size()); ++c) {
            SCOPED_TRACE("character " + std::to_string(c) + " of line " + std::to_string(line));
            TMemoAttributes* a = attrAt(&copy, c, line);
            TMemoAttributes* b = attrAt(&pasted, c + (line == 0 ? 2 : 0), line);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(b->GetName(), a->GetName());
            EXPECT_EQ(b->GetSize(), a->GetSize());
            EXPECT_EQ(b->GetStyle(), a->GetStyle());
            EXPECT_EQ(b->GetColor(), a->GetColor());
            EXPECT_EQ(b->GetBkColor(), a->GetBkColor());
        }
}

TEST_F(ViewRichImport, AnImporterThatFailsKeepsNoHandlerIntoThePaste)
{
    // Hands over one piece, then fails: what it was given to call must not outlive the paste.
    struct TFailing : TZcImporter {
        bool IsValidStream(TStream*) override { return true; }
        void ParseText(const std::string&) override
        {
            TextChanged("gone", TImportFont(), -1);
            throw EStreamError("cut");
        }
    } importer;
    setText("");
    TMemoryStream m;
    fillStream(m, "x");
    EXPECT_THROW(view->PasteFromImportStream(&m, importer), EStreamError);
    EXPECT_FALSE(importer.OnParseText.Assigned());
}
