/*
 * Checks the writers that turn nested StartSection and FinishSection calls into help contents and
 * indexes. The HTML writers own a file stream, so each test closes its writer by scope before
 * reading the file, and outline() reduces the page to indented names and links. The RTF contents
 * writer sends its lines to a stream of its own and adds topic titles to an exporter, while the
 * RTF index writer adds keywords there. A page written later by that exporter shows its keywords
 * as a footnote.
 */
#include "components/editor/export/zcexport_help.h"

#include "platform/classes/streams.h"
#include "test_files.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// A writer's file: made in a folder of its own, read back after the writer is gone.
struct HelpFile {
    std::string Path;
    HelpFile() : Path(newTempFolder("help") + "/out.hhc") {}
    // The caller gets ownership and passes it to the writer, so destroying the writer closes the
    // file.
    std::unique_ptr<TStream> Open() const { return std::make_unique<TFileStream>(Path, fmCreate); }
    std::string Text() const { return readFile(Path); }
};

// The sitemap's "ul"/"li"/"OBJECT"/"param" elements as an indented outline: one line per
// OBJECT with its params "Name=..." and "Local=...".
std::string outline(const std::string& Html)
{
    // Parameters and line breaks are empty elements; close them so an XML reader takes the page.
    std::string xml;
    // Rewrites the page in one pass. A param tag is copied without its ">" and closed with "/>"; i
    // then rests on the ">", which the loop's increment steps over.
    for (size_t i = 0; i < Html.size(); ++i) {
        if (Html.compare(i, 6, "<param") == 0) {
            const size_t end = Html.find('>', i);
            xml += Html.substr(i, end - i) + "/>";
            i = end;
        } else if (Html.compare(i, 4, "<BR>") == 0) {
            xml += "<BR/>";
            // The tag has four characters: three are skipped here and the fourth by the loop's
            // increment.
            i += 3;
        } else if (Html.compare(i, 5, "<META") == 0) {
            // META has no closing tag either, and the outline does not need it, so it is dropped
            // whole.
            i = Html.find('>', i);
        } else {
            xml += Html[i];
        }
    }
    QXmlStreamReader r(QString::fromStdString(xml));
    std::string out;
    int depth = 0;
    // atEnd() also becomes true after a parse error, so broken input ends the loop and is reported
    // below it.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("ul")) ++depth;
            // Two spaces for each open "ul", written when the OBJECT starts so that its params
            // follow on the same line.
            if (r.name() == QLatin1String("OBJECT")) out += std::string(size_t(depth) * 2, ' ');
            if (r.name() == QLatin1String("param"))
                out += r.attributes().value("name").toString().toStdString() + "=" +
                       r.attributes().value("value").toString().toStdString() + " ";
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("ul")) --depth;
            if (r.name() == QLatin1String("OBJECT")) out += "\n";
        }
    }
    // The error is returned as text: the comparison in the test then fails and prints the XML that
    // could not be read.
    if (r.hasError()) return "not XML: " + r.errorString().toStdString() + "\n" + xml;
    return out;
}

}  // namespace

TEST(HelpWriters, GroupKinds)
{
    EXPECT_EQ(ZcGetGroupSectionKind(skClass), skClassesGroup);
    EXPECT_EQ(ZcGetGroupSectionKind(skVariable), skVariableGroup);
    EXPECT_EQ(ZcGetGroupSectionKind(skUnit), skUnitsGroup);
    // A kind without a group comes back unchanged.
    EXPECT_EQ(ZcGetGroupSectionKind(skMethod), skMethod);
    EXPECT_EQ(ZcSectionLastName("Unit.TClass.Method"), "Method");
    EXPECT_EQ(ZcSectionLastName("Plain"), "Plain");
    // Nothing follows the last dot, so the name is empty; the index test below relies on such a
    // component.
    EXPECT_EQ(ZcSectionLastName("Ends."), "");
}

TEST(HelpWriters, HtmlContents)
{
    HelpFile f;
    {
        THTMLContentWriter w(f.Open());
        // Stays open until the last FinishSection, so both later entries are nested one level
        // below it.
        w.StartSection("Classes", "");  // no topic: only the name
        w.StartSectionEx("Unit.TList", "tlist", skClass, "x", "y");
        w.StartSection("TList.Add", "tlist_add");
        w.FinishSection();
        w.FinishSection();
        // The XML reader decodes entities, so the outline shows this name plain; the escaping is
        // checked on the raw page at the end.
        w.StartSection("A & <B>", "ab");
        w.FinishSection();
        w.FinishSection();
    }
    const std::string html = f.Text();
    EXPECT_NE(html.find("<Title>Content</Title>"), std::string::npos) << html;
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(outline(html),
              "  Name=Classes \n"
              "    Name=Unit.TList Local=tlist.html \n"
              "      Name=TList.Add Local=tlist_add.html \n"
              "    Name=A & <B> Local=ab.html \n");
    EXPECT_NE(html.find("value=\"A &amp; &lt;B&gt;\""), std::string::npos);
}

TEST(HelpWriters, HtmlIndexGroupsTopicsByPath)
{
    HelpFile f;
    {
        THTMLIndexWriter w(f.Open());
        w.StartSection("Classes,", "");  // a path level without a topic
        w.StartSection("Unit.TList", "tlist_b");
        w.FinishSection();
        w.StartSection("Unit.TList", "tlist_a");   // the same path: one entry, two topics
        w.StartSection("Unit.TList.", "ignored");  // an empty last component registers nothing
        w.StartSection("Count", "count");
        w.FinishSection();
        w.FinishSection();
        w.FinishSection();
        w.FinishSection();
        w.FinishSection();  // one too many: nothing
        // Alpha appears at the outermost level, which shows that the surplus finish did not upset
        // the nesting.
        w.StartSection("Alpha", "alpha");
        w.FinishSection();
        EXPECT_TRUE(w.SectionPath.empty());
    }
    // Indentation follows path depth: TList is at level 2 below "Classes,", and Count at level 4
    // because the empty component still takes level 3. Entries are sorted rather than kept in call
    // order, so Alpha comes first and tlist_a precedes tlist_b.
    EXPECT_EQ(outline(f.Text()),
              "  Name=Alpha Name=Alpha Local=alpha.html \n"
              "    Name=TList Name=Unit.TList Local=tlist_a.html Name=Unit.TList Local=tlist_b.html \n"
              "        Name=Count Name=Count Local=count.html \n");
}

TEST(HelpWriters, RtfContentsAndKeywords)
{
    TStringStream out;
    TZcRTFExporter exporter(&out);
    TStringStream contents;
    {
        TRTFContentWriter w(&exporter, &contents);
        w.StartSection("Overview", "ovw");
        w.StartSectionEx("Unit.TList", "tlist", skClass, "", "");
        w.StartSection("TList.Add", "tlist_add");
        w.FinishSection();
        w.FinishSection();
        w.StartSection("Index", "");
        w.FinishSection();
        w.FinishSection();
        // Four starts and four finishes bring the level back to 0.
        EXPECT_EQ(w.Level, 0);
    }
    // A line is the nesting level, the full name and, if there is a topic, "=" with the topic.
    // Index follows two finishes, so it is back at level 2.
    EXPECT_EQ(contents.DataString(),
              "1 Overview=ovw\r\n2 Unit.TList=tlist\r\n3 TList.Add=tlist_add\r\n2 Index\r\n");
    // Footnotes are "topic!title" with only the last part of the name, so Unit.TList gives TList.
    // Index has no topic, and its leading "!" sorts it first.
    EXPECT_EQ(exporter.RtfWriter().TopicFootnotes,
              (std::vector<std::string>{"!Index", "ovw!Overview", "tlist!TList", "tlist_add!Add"}));

    TRTFIndexWriter k(&exporter);
    // The trailing comma makes this a prefix for the sections inside it: Unit.TList below it is
    // registered as "Lists,TList".
    k.StartSection("Lists,", "lists");
    k.StartSection("Unit.TList", "tlist");
    k.FinishSection();
    k.FinishSection();
    // Not finished, yet its keyword is expected below: registration happens at the start of a
    // section.
    k.StartSection("Alone", "alone");
    EXPECT_EQ(exporter.RtfWriter().KeywordFootnotes,
              (std::vector<std::string>{"alone!Alone", "lists!Lists,", "tlist!Lists,TList"}));

    // The topic file carries the keywords of each topic in its K footnote.
    exporter.StartDocument("Help");
    // The page name selects the keywords whose part before "!" is equal to it.
    exporter.StartPage("tlist");
    exporter.WriteString("A list.");
    exporter.FinishPage();
    exporter.FinishDocument();
    const std::string rtf = out.DataString();
    EXPECT_NE(rtf.find("K{\\footnote {\\super K }{Lists,TList}}"), std::string::npos) << rtf;
}
