// A run that is asked for no outline of the document (job flag 0x8000 off, and none in the
// report) may keep less of the document's structure while it reads: what a closed element
// held is given up once nothing can read it again. Nothing a caller can read may change by
// it. Every page is validated twice, once with the outline asked for and once without, and
// everything the result gives is compared: the counters and flags, every message with its
// numbers, place and texts, the report (its clock readings masked) and the tag counts; only
// the outline itself (the second result text and its line places) exists in one run alone.
//
// The pages: every page of the corpus, and small pages written to stress what the structure
// is read back for: crossing and stray closing tags, elements left open at any depth, empty
// elements, a DOCTYPE that changes the rules after elements were closed, deep nesting,
// message limits that make the kept messages depend on their order, entities, ignored
// sections and server blocks. Each is handed over as the editor hands a buffer (line by line)
// and read by the engine from a file, in both report forms.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/configoptions.h"
#include "engine/jobvalues.h"
#include "shipped_pages.h"
#include "tests/test_files.h"

namespace {

using Lines = std::vector<std::string>;

struct Page {
    std::string name;           // the document's file name (".cfm" switches CFML on), and the test's name
    std::string text;           // its lines, joined by '\n'
    int maxErrors = 0;          // above 0: the configuration's error limit for this page
    int maxWarnings = 0;        // above 0: its warning limit
    uint32_t validatorOn = 0;   // bits of the validator option word (1000) set for this page
    uint32_t validatorOff = 0;  // ... and cleared
};

void PrintTo(const Page& page, std::ostream* out) { *out << page.name; }

Lines splitLines(const std::string& text)
{
    Lines lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

const std::string Strict =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
const std::string Xhtml =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";

// A strict page with this body.
std::string strictPage(const std::string& body)
{
    return Strict + "\n<html>\n<head><title>t</title></head>\n<body>\n" + body + "\n</body>\n</html>";
}

std::vector<Page> handWrittenPages()
{
    std::vector<Page> pages;
    auto add = [&](const std::string& name, const std::string& text) -> Page& {
        pages.push_back(Page{name, text});
        return pages.back();
    };

    add("crossing-closes.html", strictPage("<p><b><i>x</b>y</i></p>\n"
                                           "<div><p>a</div>b</p>\n"
                                           "<div><b><i>once</b> named</div>\n"
                                           "<div><span><em>x</div></em></span>\n"
                                           "<p><a href=\"a.html\"><b>x</a></b> <b>y</b></b>"));
    // The same crossings without the nesting check: the inner tags then stay open until the
    // end of the document reports them.
    add("crossing-closes-unchecked.html", strictPage("<p><b><i>x</b>y</i></p>\n<div><p>a</div>b</p>\n"
                                                     "<div><span><em>x</div>"))
        .validatorOff = ValidatorBits::CheckNesting;
    add("closes-without-start.html", "</head>\n</body>\n" + Strict +
                                         "\n<html><head><title>t</title></head><body>\n"
                                         "<table><tr><td>a</td></tr></tbody></table>\n"
                                         "<table><tbody><tr><td>b</td></tr></tbody></tbody></table>\n"
                                         "<div></span></span><p>x</tbody></p></div>\n"
                                         "</body></body>\n</html>\n</head></html></body>");
    // A stray end tag checked against its container, then given up with the element around
    // it, and the same stray end tag again: the second is known to be stray from the first.
    add("stray-end-tag-given-up.html", "<frameset rows=\"40%,60%\">\n"
                                       "  <h1>Web\"mail</h1>\n"
                                       "  <p>Please use the <a href=\"basic/\">basic version</a>.</p>\n"
                                       "</body>\n"
                                       "</frameset>\n"
                                       "  <h1>Web\"mail</h1>\n"
                                       "</body>");
    add("closes-with-start.html", strictPage("<div><p>a</p></head></div></head>\n<ul><li>x</li></ul></ul>"));
    add("left-open-at-every-depth.html",
        strictPage("<div><div><span><p>a<li>b<table><tr><td>c<td>d<tr><td>e</div>\n"
                   "<div><em>x<strong>y</div>\n"
                   "<ul><li>one<li><div><p>two</ul>\n"
                   "<p>end<span>open<b>open"));
    add("left-open-no-end.html", "<html><head><title>t</title><body><div><p>a<div><span>b");
    add("empty-elements.html",
        strictPage("<p><img src=\"a.png\" alt=\"a\"><img src=\"b.png\" alt=\"b\" /><br><br/><br />\n"
                   "<input type=\"text\" name=\"q\"><input type=\"text\" name=\"r\" /></p>\n"
                   "<p>x</br></img></input><br></br></p>\n"
                   "<div><img src=\"c.png\"></div>"));
    add("empty-elements-quick-close-required.html",
        strictPage("<div><p>a<br><img src=\"a.png\" alt=\"a\"></p><br/></div>\n<p>b<input name=\"x\">"))
        .validatorOn = ValidatorBits::RequireQuickClose | ValidatorBits::XMLCompatibility;
    add("xhtml-first.html",
        Xhtml +
            "\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>\n"
            "<div><p>a<br><img src=\"a.png\" alt=\"a\"></p><br /></div>\n"
            "<P>upper</P><p class=x>unquoted</p><p><input disabled></p>\n"
            "<ul><li>one<li>two</ul><p>open\n</body></html>");
    // The DOCTYPE comes after closed elements: the quick-close rule it brings covers them too.
    add("xhtml-late.html", "<div><p>a<br><img src=\"a.png\" alt=\"a\"></p><hr></div>\n<p>b<br>c</p>\n" +
                               Xhtml +
                               "\n<html><head><title>t</title></head><body>\n"
                               "<div><br><p>d</div><p>e<br/></p>\n</body></html>");
    add("two-doctypes.html", Strict + "\n" + Strict + "\n<html><head><title>t</title></head><body>\n" +
                                 "<p>a</p>\n" + Xhtml + "\n<div><br></div>\n</body></html>");
    add("deep-nesting-closed.html",
        strictPage(repeated("<div>\n", 3000) + "x\n" + repeated("</div>\n", 3000)));
    // Left open a thousand deep, half of it closed again: the checks at the end report every
    // one still open, in order.
    add("deep-nesting-open.html",
        strictPage(repeated("<div><ul><li>", 1000) + "x" + repeated("</li></ul></div>", 500)))
        .maxErrors = 2000;
    // A whole page on one line, deep and long.
    add("deep-nesting-one-line.html", Strict + "<html><head><title>t</title></head><body>" +
                                          repeated("<div><p>a <b>b</b> &amp; c</p>", 2000) +
                                          "<div><span>open</div></span>" + repeated("</div>", 2000) +
                                          "</span><p>x</body></html>");
    add("declarations-between.html",
        strictPage("<!-- a comment --><p>a</p><!ELEMENT x - - ANY><div><!-- in -- side --></div>\n"
                   "<?xml version=\"1.0\"?><p>b<!-- open <p> in a comment --></p>\n"
                   "<!DOCTYPE late><span><!- bad comment -></span>\n<?php not xml "
                   "?><p>c</p>\n<!--\nmulti\nline\n-->"));
    {
        // Errors of every kind on many lines, far past the limits: which messages are kept
        // depends on the order they come in.
        std::string body;
        for (int i = 0; i < 60; ++i)
            body +=
                "<p align=\"bogus\"><b><i>x</b></i><img src=\"a.png\"></span><blink>y</blink>"
                "<a href=\"a.html\" href=\"b.html\">z</a><div>" +
                std::to_string(i) + "\n";
        Page& page = add("errors-past-the-limit.html", strictPage(body));
        page.maxErrors = 7;
        page.maxWarnings = 3;
        std::string warnings;
        for (int i = 0; i < 30; ++i)
            warnings += "<p>a > b <a href=\"s.cgi?x=1&y=2\">l</a><div><b>" + std::to_string(i) + "</p>\n";
        Page& warned = add("warnings-past-the-limit.html", strictPage(warnings));
        warned.maxErrors = 100;
        warned.maxWarnings = 4;
    }
    {
        // The loop stays under the limit; the checks at the end of the document pass it.
        std::string body;
        for (int i = 0; i < 40; ++i) body += "<div><ul><li>" + std::to_string(i) + " <b>b</b><p>c\n";
        add("errors-past-the-limit-at-the-end.html", strictPage(body)).maxErrors = 10;
        std::string xhtml = Xhtml + "\n<html><head><title>t</title></head><body>\n";
        for (int i = 0; i < 40; ++i)
            xhtml += "<div><p>a<br><img src=\"a.png\" alt=\"a\"></p></div><p>b<br>\n";
        add("quick-close-past-the-limit.html", xhtml + "</body></html>").maxErrors = 12;
    }
    add("entities.html",
        strictPage("<p>&amp; &copy; &nbsp &bogus; &#169; &#xA9; &#999999; & alone &AMP; &euro;</p>\n"
                   "<p><a href=\"a.html?b=1&c=2&amp;d=3\">&lt;x&gt;</a> &quot;q&quot;</p>\n"
                   "<div><span>&amp;</span>&amp;</div>&gt;"));
    add("script-and-style.html",
        strictPage(
            "<script type=\"text/javascript\">if (a < b && c > d) { document.write(\"<p>x</div>\"); }\n"
            "</p></div></script>\n<div><style type=\"text/css\">p > a { color: red }</style></div>\n"
            "<script>var s = '<script>';</script><p>after</p>\n"
            "<div><script type=\"text/javascript\">\nnever closed <b>\n</div>\n"));
    add("server-blocks.cfm",
        strictPage("<p class=\"<% =cls %>\"><a href=\"<%= url %>\">l</a></p><%@ page %>\n"
                   "<cfif x><a href=\"#url#\">#name#</a></cfif><cfoutput><p>#x#</cfoutput></p>\n"
                   "<cfset x = 1><div <% attrs %>>a</div><% if x %><span><% end %>\n"
                   "<CFIF y><img src=\"#src#\" alt=\"##\"></CFIF>"));
    add("server-blocks-uncollapsed.html",
        strictPage("<p class=\"<% =cls %>\">a</p><% x %><div <% y %>>b</div>"))
        .validatorOff = ValidatorBits::CollapseASP;
    return pages;
}

std::vector<Page> corpusPages()
{
    std::vector<std::string> files;
    if (DIR* folder = opendir(shipped::corpusDir().c_str())) {
        while (const dirent* item = readdir(folder)) {
            const std::string file = item->d_name;
            if (file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0) files.push_back(file);
        }
        closedir(folder);
    }
    std::sort(files.begin(), files.end());
    std::vector<Page> pages;
    for (const std::string& file : files) {
        std::string text;
        for (const std::string& line : shipped::readLines(shipped::corpusDir() + "/" + file))
            text += (text.empty() ? "" : "\n") + line;
        pages.push_back(Page{file, text});
    }
    return pages;
}

std::string orNull(const char* text) { return text ? text : "(null)"; }

// Everything a caller reads from a result but the outline, one line each, in four parts.
struct Outcome {
    Lines values;    // the counters and the result flags
    Lines messages;  // every kept message: its numbers, place and texts
    Lines tags;      // the tag counts
    Lines report;    // the first result text

    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(int result)
{
    Outcome out;
    for (int id : {6000, 6001, 6002, 6003, 6006, 6007, 6008, 6009})
        out.values.push_back("value " + std::to_string(id) + " = " +
                             std::to_string(QorGetIntegerEZ(result, id)));
    std::string flags = "flags 3000:";
    for (int bit = 0; bit < 31; ++bit)
        if (QorGetFlag(result, 3000, 1 << bit) == 1) flags += " " + std::to_string(1 << bit);
    out.values.push_back(flags);
    const int kept = QorGetIntegerEZ(result, 6003);
    for (int i = 1; i <= kept; ++i) {
        std::string line = std::to_string(i) + ":";
        for (int id : {15000, 15001, 15002, 15003, 15004, 15005, 15013, 15014})
            line += " " + std::to_string(QorGetInteger2EZ(result, id, i));
        out.messages.push_back(line + " | " + orNull(QorGetString2(result, 12001, i)) + " | " +
                               orNull(QorGetString2(result, 12004, i)));
    }
    const int tags = QorGetIntegerEZ(result, 6006);
    for (int i = 0; i < tags; ++i) {
        std::string line = orNull(QorGetString2(result, 12003, i));
        for (int id : {15006, 15007, 15009}) line += " " + std::to_string(QorGetInteger2EZ(result, id, i));
        out.tags.push_back(line);
    }
    const int reportLines = QorGetIntegerEZ(result, 6002);
    for (int i = 0; i < reportLines; ++i) out.report.push_back(masked(QorGetString2(result, 12000, i)));
    return out;
}

// Where two lists of lines part: the lines between their common start and common end, after
// a few lines of context.
std::string difference(const char* part, const Lines& with, const Lines& without)
{
    if (with == without) return "";
    size_t start = 0;
    while (start < with.size() && start < without.size() && with[start] == without[start]) ++start;
    size_t endWith = with.size(), endWithout = without.size();
    while (endWith > start && endWithout > start && with[endWith - 1] == without[endWithout - 1]) {
        --endWith;
        --endWithout;
    }
    const size_t shown = 20;
    std::string text = std::string(part) + ", from line " + std::to_string(start + 1) + " (" +
                       std::to_string(with.size()) + " lines with the outline, " +
                       std::to_string(without.size()) + " without):\n";
    for (size_t i = start >= 3 ? start - 3 : 0; i < start; ++i) text += "    " + with[i] + "\n";
    for (size_t i = start; i < endWith && i < start + shown; ++i) text += "  - " + with[i] + "\n";
    if (endWith - start > shown) text += "  - ... " + std::to_string(endWith - start - shown) + " more\n";
    for (size_t i = start; i < endWithout && i < start + shown; ++i) text += "  + " + without[i] + "\n";
    if (endWithout - start > shown)
        text += "  + ... " + std::to_string(endWithout - start - shown) + " more\n";
    return text;
}

std::string difference(const Outcome& with, const Outcome& without)
{
    return "(- with the outline, + without)\n" + difference("counters", with.values, without.values) +
           difference("messages", with.messages, without.messages) +
           difference("tag counts", with.tags, without.tags) +
           difference("report", with.report, without.report);
}

class OutlineOffTest : public ShippedDatabaseTest, public ::testing::WithParamInterface<Page> {
protected:
    void TearDown() override
    {
        if (!folder.empty()) {
            std::remove(fileName.c_str());
            rmdir(folder.c_str());
        }
        ShippedDatabaseTest::TearDown();
    }

    // The page's file, written once for the runs that read it.
    std::string pageFile(const Page& page)
    {
        if (folder.empty()) {
            folder = newTempFolder("outline-off");
            fileName = folder + "/" + page.name;
            writeFile(fileName, page.text + "\n");
        }
        return fileName;
    }

    // One run; its outcome, and in outlineLines the number of lines of its outline.
    Outcome run(const Page& page, bool fromFile, bool keyValue, bool outline, int* outlineLines)
    {
        // The readable report holds the outline when the options show it; the KEY=VALUE
        // report never does.
        EXPECT_EQ(QorSetFlag(config, OptionWordOutput, OutputBits::ShowDocumentStructure, keyValue ? 1 : 0),
                  0);
        const int job = QorGetNewHandle(2);
        EXPECT_GE(job, 0);
        QorSetInteger(job, 5001, JobTypeValidate);
        QorSetFlag(job, 2000, -1, 0);
        QorSetFlag(job, 2000, JobFlagKeyValueReport, keyValue ? 1 : 0);
        QorSetFlag(job, 2000, JobFlagStructureText, outline ? 1 : 0);
        QorSetInteger(job, 5003, 0);
        if (fromFile) {
            QorSetInteger(job, 5000, JobSourceFromFile);
            QorSetString(job, 8000, pageFile(page).c_str());
        } else {
            for (const std::string& line : splitLines(page.text)) QorSetString(job, 8002, line.c_str());
            QorSetString(job, 8000, page.name.c_str());
        }
        const int result = QorRunJob(0, config, job, 0);
        EXPECT_EQ(QorFreeHandle(job, 0), job);
        if (result < 0) return Outcome{{"QorRunJob failed: " + std::to_string(result)}, {}, {}, {}};
        Outcome outcome = outcomeOf(result);
        *outlineLines = QorGetIntegerEZ(result, 6004);
        EXPECT_EQ(QorFreeHandle(result, 0), result);
        return outcome;
    }

    std::string folder, fileName;
};

TEST_P(OutlineOffTest, ResultsAreThoseOfARunWithTheOutline)
{
    const Page& page = GetParam();
    if (page.maxErrors > 0) {
        ASSERT_EQ(QorSetInteger(config, 4001, page.maxErrors), 0);
    }
    if (page.maxWarnings > 0) {
        ASSERT_EQ(QorSetInteger(config, 4002, page.maxWarnings), 0);
    }
    ASSERT_EQ(QorSetFlag(config, OptionWordValidator, page.validatorOn, 1), 0);
    ASSERT_EQ(QorSetFlag(config, OptionWordValidator, page.validatorOff, 0), 0);

    for (const bool fromFile : {false, true}) {
        for (const bool keyValue : {false, true}) {
            SCOPED_TRACE(std::string(fromFile ? "read from its file" : "handed over as lines") + ", " +
                         (keyValue ? "KEY=VALUE report" : "readable report"));
            int withLines = -1, withoutLines = -1;
            const Outcome with = run(page, fromFile, keyValue, true, &withLines);
            const Outcome without = run(page, fromFile, keyValue, false, &withoutLines);
            // The runs are the two kinds they are meant to be.
            EXPECT_GT(withLines, 0);
            EXPECT_EQ(withoutLines, 0);
            ASSERT_GT(with.report.size(), 10u) << with.values.front();
            EXPECT_TRUE(with == without) << page.name << "\n" << difference(with, without);
        }
    }
    EXPECT_TRUE(boxes().empty()) << page.name << ": " << boxes().front().text;
}

std::string testName(const ::testing::TestParamInfo<Page>& info)
{
    return shipped::testNameOf(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Corpus, OutlineOffTest, ::testing::ValuesIn(corpusPages()), testName);
INSTANTIATE_TEST_SUITE_P(Stress, OutlineOffTest, ::testing::ValuesIn(handWrittenPages()), testName);

}  // namespace
