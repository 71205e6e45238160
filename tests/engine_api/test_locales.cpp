// The engine under the locales a host process may set: a program that calls setlocale (as a
// Qt application does at its start) must get byte for byte the results it gets in the C
// locale. The corpus pages and generated pages that lean on letter case, white space and
// bytes above 127 are validated under each locale, the tag database loaded anew under it.
// The locales are made by scripts/install-deps.

#include <dirent.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "shipped_pages.h"

namespace {

const char* const Locales[] = {"tr_TR.UTF-8", "de_DE.ISO-8859-1"};

struct Page {
    std::string name;
    std::vector<std::string> lines;
};

using shipped::corpusDir;
using shipped::readLines;

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Pages whose results a locale-dependent character class or case change would alter: tags
// and attributes in upper case (the Turkish locale has its own case of 'i' and 'I'), the
// bytes of Latin-1 letters and of its no-break space (letters and white space in an 8-bit
// Western locale) in names, values and text, and a long page of the usual mix.
std::vector<Page> generatedPages()
{
    std::vector<Page> pages;
    pages.push_back(
        {"upper-case.html",
         split("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\n"
               "<HTML><HEAD><TITLE>Istanbul</TITLE>\n"
               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">\n"
               "<LINK REL=\"stylesheet\" HREF=\"site.css\" TYPE=\"text/css\"></HEAD>\n"
               "<BODY BGCOLOR=\"#FFFFFF\" LINK=\"#0000FF\"><DIV ID=\"Main\" CLASS=\"Intro\">\n"
               "<I>Italic</I> <B>Bold</B> <IMG SRC=\"I.GIF\" ALT=\"I\" WIDTH=\"10\" HEIGHT=\"10\">\n"
               "<INPUT TYPE=\"CHECKBOX\" NAME=\"I\" CHECKED DISABLED> <SELECT NAME=\"S\"><OPTION SELECTED>I"
               "</OPTION></SELECT>\n"
               "<TABLE BORDER=\"1\" ALIGN=\"CENTER\"><TR><TD NOWRAP VALIGN=\"MIDDLE\">I</TD></TR></TABLE>\n"
               "<P ALIGN=\"JUSTIFY\">&Iacute;&iacute;&INVALID; &#73; &#x49; &#X69;</P>\n"
               "<SCRIPT TYPE=\"text/javascript\" LANGUAGE=\"JavaScript\">var i = 1;</SCRIPT>\n"
               "<IFRAME SRC=\"I.HTML\" SCROLLING=\"AUTO\"></IFRAME><CFINCLUDE TEMPLATE=\"I.CFM\">\n"
               "</DIV></BODY></HTML>\n")});
    pages.push_back(
        {"latin1.html",
         split("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Caf\xe9</title></head>\n"
               "<body><p>\xa0Stra\xdf"
               "e\xa0\xa0"
               "caf\xe9 \xc0 \xdd\xfd\xff</p>\n"
               "<p class=\"\xe9t\xe9\" id=\"\xc9t\xe9\">\xe0</p><\xe9m>x</\xe9m><p\xa0title=\"a\">y</p>\n"
               "<div title\xa0=\xa0\"b\"><\xc9M>z</\xc9M>&eacute\xa0&\xe9;&#233;</div>\n"
               "<p>Tab\there\x0b vertical\x0c"
               "form \x85next\xa0</p></body></html>\n")});
    pages.push_back(
        {"utf8.html",
         split("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
               "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
               "<html><head><title>\xc4\xb0stanbul \xc4\xb1\xc5\x9f\xc4\x9f</title></head>\n"
               "<body><p title=\"\xc4\xb0\">\xc4\xb0\xc4\xb1 i\xcc\x87</p><\xc4\xb0MG src=\"a\" alt=\"b\">\n"
               "<p>\xe2\x80\x83wide\xc2\xa0space\xe3\x80\x80</p></body></html>\n")});
    std::string body;
    for (int i = 0; i < 400; ++i) {
        body += "<H2 CLASS=\"Item" + std::to_string(i) + "\">Item " + std::to_string(i) + "</H2>\n";
        body += "<P>Text \xe9\xe8 &amp; <A HREF=\"P" + std::to_string(i) +
                ".HTML\" TITLE=\"I\">link</A> <EM>I</EM><BR>\n";
        if (i % 7 == 0) body += "<UL><LI>one<LI>two</UL></LI>\n";
        if (i % 11 == 0) body += "<TD>out of place</TD><FONT COLOR=red>f</FONT>\n";
        if (i % 13 == 0) body += "<IMG SRC=\"x.png\">&Eacute;&eacut;\n";
    }
    pages.push_back({"long.html", split("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
                                        "<HTML><HEAD><TITLE>Long</TITLE></HEAD><BODY>\n" +
                                        body + "</BODY></HTML>\n")});
    return pages;
}

std::vector<Page> allPages()
{
    std::vector<Page> pages;
    std::vector<std::string> files;
    if (DIR* folder = opendir(corpusDir().c_str())) {
        while (const dirent* item = readdir(folder)) {
            const std::string file = item->d_name;
            if (file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0) files.push_back(file);
        }
        closedir(folder);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) pages.push_back({file, readLines(corpusDir() + "/" + file)});
    for (Page& page : generatedPages()) pages.push_back(std::move(page));
    return pages;
}

class LocaleTest : public EngineTest {
protected:
    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        EngineTest::TearDown();
    }

    // Everything a run gives back: its counters, every message with its place and texts, the
    // lines of both result texts and the counts of every tag. One line per item.
    std::string validate(const Page& page)
    {
        const int job = QorGetNewHandle(2);
        EXPECT_GE(job, 0);
        EXPECT_EQ(QorSetInteger(job, 5001, JobTypeValidate), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, JobFlagStructureTrack, 1), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, JobFlagStructureText, 1), 0);
        EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);
        for (const std::string& line : page.lines) EXPECT_EQ(QorSetString(job, 8002, line.c_str()), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, JobFlagBufferText, 1), 0);
        EXPECT_EQ(QorSetString(job, 8000, page.name.c_str()), 0);
        const int result = QorRunJob(0, config, job, 0);
        EXPECT_EQ(QorFreeHandle(job, 0), job);
        if (result < 0) return "run failed";

        std::string out;
        auto text = [](const char* t) { return std::string(t ? t : "(none)"); };
        for (int id : {6000, 6001, 6002, 6003, 6004, 6006, 6007, 6008})
            out += "counter " + std::to_string(id) + " " + std::to_string(QorGetIntegerEZ(result, id)) + "\n";
        const int kept = QorGetIntegerEZ(result, 6003);
        for (int i = 1; i <= kept; ++i) {
            out += "message";
            for (int id = 15000; id <= 15005; ++id)
                out += " " + std::to_string(QorGetInteger2EZ(result, id, i));
            out += " " + text(QorGetString2(result, 12001, i)) + " | " +
                   text(QorGetString2(result, 12004, i)) + "\n";
        }
        const int firstLines = QorGetIntegerEZ(result, 6002);
        // The time a run took and the time it ran are its own (their words are compared).
        static const std::regex seconds("[0-9]+[.,][0-9]+ seconds");
        static const std::regex digit("[0-9]");
        for (int i = 0; i < firstLines; ++i) {
            std::string line =
                std::regex_replace(text(QorGetString2(result, 12000, i)), seconds, "N seconds");
            if (line.rfind("File checked on ", 0) == 0) line = std::regex_replace(line, digit, "#");
            out += "first " + line + "\n";
        }
        const int secondLines = QorGetIntegerEZ(result, 6004);
        for (int i = 0; i < secondLines; ++i) out += "second " + text(QorGetString2(result, 12002, i)) + "\n";
        const int tags = QorGetIntegerEZ(result, 6006);
        for (int i = 0; i < tags; ++i) {
            out += "tag " + text(QorGetString2(result, 12003, i));
            for (int id : {15006, 15007, 15009}) out += " " + std::to_string(QorGetInteger2EZ(result, id, i));
            out += "\n";
        }
        EXPECT_EQ(QorFreeHandle(result, 0), result);
        return out;
    }

    // The results of every page with the tag database loaded under the current locale.
    std::vector<std::string> validateAll(const std::vector<Page>& pages)
    {
        useFreshRegistry();
        config = QorGetNewHandle(9);
        EXPECT_GE(config, 0);
        const std::string database = qor::platform::installDir() + "/varuvidiroz35.cfg";
        EXPECT_EQ(QorSetString(config, 7000, database.c_str()), 0);
        EXPECT_GE(QorHTMLConfiguration(0, config, 1), 0);
        std::vector<std::string> results;
        for (const Page& page : pages) results.push_back(validate(page));
        EXPECT_EQ(QorFreeHandle(config, 0), config);
        config = -1;
        return results;
    }

    int config = -1;
};

TEST_F(LocaleTest, EveryPageGivesTheResultsOfTheCLocale)
{
    const std::vector<Page> pages = allPages();
    ASSERT_GT(pages.size(), 10u) << "no corpus in " << corpusDir();
    ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
    const std::vector<std::string> expected = validateAll(pages);
    ASSERT_TRUE(boxes().empty()) << boxes().front().text;
    // The generated pages are not answered by the summary alone.
    for (size_t i = pages.size() - generatedPages().size(); i < pages.size(); ++i)
        EXPECT_NE(expected[i].find("\nmessage "), std::string::npos) << pages[i].name;

    for (const char* name : Locales) {
        ASSERT_TRUE(std::setlocale(LC_ALL, name))
            << "the locale " << name << " is missing: scripts/install-deps makes it";
        const std::vector<std::string> results = validateAll(pages);
        std::setlocale(LC_ALL, "C");
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(results[i], expected[i]) << pages[i].name << " under " << name;
    }
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
