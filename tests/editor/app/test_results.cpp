// A document validated by the real engine: the message records, their counters, bookmarks
// and line marks, character columns, the Messages list with its sort modes, and the export.
#include "document_test_util.h"

#include "components/editor/syntax/zcparser.h"
#include "platform/visual/clipbrd.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"
#include "validation_pages.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>

namespace {

struct Results : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        openEngine();
    }
    // Lets the engine report every message of a long page.
    void unlimitedMessages()
    {
        EngineApi.QorSetInteger(root.vol->ConfigurationHandle, 4001, 1000000);
        EngineApi.QorSetInteger(root.vol->ConfigurationHandle, 4002, 1000000);
    }
    msginfoclass* message(fileinfoclass* f, int i)
    {
        return static_cast<msginfoclass*>(f->messages->getPointer(i));
    }
};

TEST_F(Results, ValidationReadsMessagesWithCharacterColumns)
{
    fileinfoclass* f = addDocument(PageWithErrors);
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    EXPECT_GE(f->result, 0);
    EXPECT_EQ(f->GetInfo(3), 1);
    ASSERT_EQ(f->ReadMessages(8), 0);
    EXPECT_EQ(f->ReadMessages(8), 3);
    const int n = f->GetResultInfo(ResultInfo::KeptMessages);
    ASSERT_GT(n, 0);
    EXPECT_EQ(f->messages->getCount(), n);
    EXPECT_EQ(f->messages->getUserValue(0), n);

    // The unknown tag of line 4 stands after a two-byte character: its column counts characters.
    msginfoclass* bogus = nullptr;
    for (int i = 0; i < n; ++i)
        if (message(f, i)->line == 4 && !bogus) bogus = message(f, i);
    ASSERT_NE(bogus, nullptr);
    EXPECT_EQ(bogus->kind, MessageKindError);
    EXPECT_STREQ(bogus->typename_.getString(), "Error");
    EXPECT_STREQ(bogus->linetext.getString(), "4");
    const std::u32string line = f->source->GetStoredLine(3);
    ASSERT_GE(bogus->charpos, 1);
    EXPECT_EQ(line.substr(size_t(bogus->charpos - 1), 5), U"bogus");
    EXPECT_EQ(f->GetResultInfo(ResultInfo::ListedErrorsAndWarnings),
              f->messages->getUserValue(1) + f->messages->getUserValue(2));
    EXPECT_GE(f->GetResultInfo(ResultInfo::ListedErrorsAndWarnings), 1);

    // Bookmarks from 100 in list order; the error line carries the error style.
    EXPECT_EQ(message(f, 0)->bookmark, message(f, 0)->line >= 1 ? 100 : -1);
    EXPECT_EQ(FindBookmarkLine(f->source, bogus->bookmark), 4);
    EXPECT_EQ(f->source->GetLineTextStyle(3), ErrorLineStyle);
    EXPECT_EQ(f->source->GetLineTextStyle(0), 0);

    // Edits move the bookmark; the message follows.
    f->source->JumpTo(0, 0);
    f->source->PressEnter();
    f->UpdateMessageLines();
    EXPECT_EQ(bogus->line, 5);
    EXPECT_STREQ(bogus->linetext.getString(), "5");

    // The untitled document kept no last-file name.
    EXPECT_EQ(root.tools->LastValidateToolFilename.getStringLength(), 0);
    f->ClearResults();
    EXPECT_EQ(f->result, -1);
    EXPECT_EQ(f->source->GetLineTextStyle(4), 0);
    EXPECT_EQ(f->ReadMessages(8), 4);
    EXPECT_EQ(f->GetResultInfo(ResultInfo::KeptMessages), -1);
}

// The structure text is made only when asked for, and then holds the result's second text
// line for line; a new validation or cleared results drop it.
TEST_F(Results, StructureTextMadeWhenAskedFor)
{
    fileinfoclass* f = addDocument(PageWithErrors);
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    EXPECT_EQ(f->structuresource, nullptr);
    TMySource* s = f->StructureSource();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(f->StructureSource(), s);
    const int n = EngineApi.QorGetIntegerEZ(f->result, 6004);
    ASSERT_GT(n, 0);
    ASSERT_EQ(s->GetStrCount(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(s->GetStoredLine(i), Utf8ToMemo(EngineApi.QorGetString2(f->result, 12002, i))) << i;
    EXPECT_TRUE(s->GetReadOnly());
    EXPECT_TRUE(s->GetUseGlobalOptions());
    EXPECT_EQ(s->GetSyntaxParser(), static_cast<TSimpleParser*>(root.vol->HTMLParser));

    // The next validation's text replaces the one made from the last.
    f->source->JumpTo(0, 0);
    f->source->PressEnter();
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    EXPECT_EQ(f->structuresource, nullptr);
    s = f->StructureSource();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetStrCount(), EngineApi.QorGetIntegerEZ(f->result, 6004));
    EXPECT_EQ(s->GetStoredLine(0), Utf8ToMemo(EngineApi.QorGetString2(f->result, 12002, 0)));

    f->ClearResults();
    EXPECT_EQ(f->StructureSource(), nullptr);
    // Texts read from a handle the document does not keep are made at once.
    EXPECT_EQ(f->ReadResultTexts(-1, 2 | 4), 0);
    ASSERT_NE(f->structuresource, nullptr);
    EXPECT_EQ(f->structuresource->GetStrCount(), 0);
}

TEST_F(Results, BookmarkLimit)
{
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head><body>\n";
    for (int i = 0; i < 200; ++i) page += "<bogus" + std::to_string(i) + ">\n";
    page += "</body></html>\n";
    unlimitedMessages();
    fileinfoclass* f = addDocument(page);
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    ASSERT_EQ(f->ReadMessages(8), 0);
    int withBookmark = 0, lastId = 0;
    for (int i = 0; i < f->messages->getCount(); ++i) {
        if (message(f, i)->bookmark >= 0) {
            ++withBookmark;
            lastId = message(f, i)->bookmark;
        }
    }
    EXPECT_EQ(withBookmark, 156);
    EXPECT_EQ(lastId, 255);
    auto limitNotices = [this] {
        int n = 0;
        for (auto& x : notices)
            if (x.caption == "ZEVE Rezevazev: Maximum Number of Bookmarks Exceeded") {
                ++n;
                EXPECT_EQ(x.flags, NoticeInformation | NoticeNoStatus);
            }
        return n;
    };
    EXPECT_EQ(limitNotices(), 1);
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    ASSERT_EQ(f->ReadMessages(8), 0);
    EXPECT_EQ(limitNotices(), 1);
}

TEST_F(Results, ExportToClipboard)
{
    fileinfoclass* f = addDocument(PageWithErrors, "/w/page.html");
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    EXPECT_STREQ(root.tools->LastValidateToolFilename.getString(), "/w/page.html");
    f->ExportMessagesToClipboard(1);
    const std::string text = Clipboard()->GetAsText();
    EXPECT_EQ(
        text.rfind(
            "\nValidator message export for \"/w/page.html\":\nGenerated by Qor ZEVE Rezevazev Lite v3.50 (",
            0),
        0u)
        << text;
    ASSERT_EQ(f->ReadMessages(8), 3);
    msginfoclass* first = message(f, 0);
    std::string expect = "\n1. " + std::string(first->typename_.getString());
    if (first->line >= 1) expect += " in line " + std::to_string(first->line);
    if (first->charpos >= 1) expect += " at character " + std::to_string(first->charpos);
    expect += ": " + std::string(first->text.getString()) + "\n\n";
    EXPECT_NE(text.find(")\n\n" + expect.substr(1)), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\n2\\. (Error|Warning|Message|Comment)")));
}

TEST(MessageSort, OrdersByMode)
{
    auto make = [](const char* type, int line, const char* text) {
        auto* m = new msginfoclass;
        m->typename_ = type;
        m->line = line;
        if (line >= 1) m->linetext = line;
        m->text = text;
        return m;
    };
    // A and E share a type and a text; C has no line; D's type is unknown.
    std::unique_ptr<msginfoclass> a(make("Error", 12, "beta")), b(make("Warning", 3, "Alpha")),
        c(make("Comment", -1, "beta")), d(make("Other", 5, "beta")), e(make("Error", 7, "Beta"));
    const std::map<const msginfoclass*, char> names = {
        {a.get(), 'A'}, {b.get(), 'B'}, {c.get(), 'C'}, {d.get(), 'D'}, {e.get(), 'E'}};
    const struct {
        int mode;
        const char* order;
    } cases[] = {
        {SortByType | SortAscending | SortOn, "DAEBC"},  // unknown types first, ties kept
        {SortByType | SortOn, "CBAED"},
        {SortByLine | SortAscending | SortOn, "BDEAC"},  // no line: last going up
        {SortByLine | SortOn, "CAEDB"},
        {SortByText | SortAscending | SortOn, "BDEAC"},  // case ignored, ties by line
        {SortByText | SortOn, "CAEDB"},
        {SortOn, "ABCDE"},  // no sort key: as they were
    };
    for (const auto& t : cases) {
        std::vector<msginfoclass*> rows = {a.get(), b.get(), c.get(), d.get(), e.get()};
        SortMessageRows(rows, t.mode);
        std::string order;
        for (const msginfoclass* m : rows) order += names.at(m);
        EXPECT_EQ(order, t.order) << "mode " << t.mode;
    }
}

TEST(MessageColumns, BytesToCharacters)
{
    const std::string line = "<p>caf\xc3\xa9 <b>\xe2\x82\xac";
    EXPECT_EQ(CharIndexOfByte(line, 0), 0);
    EXPECT_EQ(CharIndexOfByte(line, 9), 8);  // after "café " the '<' is the ninth character
    EXPECT_EQ(CharIndexOfByte(line, 15), 12);
    EXPECT_EQ(CharIndexOfByte(line, 13), 12);  // inside a character: that character
    EXPECT_EQ(CharIndexOfByte(line, 20), 17);  // beyond the end counts on
}

// Many messages on one line, some lines apart: each keeps its own character and length,
// counted on from the message before it on the same line.
TEST_F(Results, MessagesOnOneLineKeepTheirCharacters)
{
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head><body>\n<p>";
    std::string line;
    for (int i = 0; i < 300; ++i) line += "\xc3\xa9\xe2\x82\xac<bogus>";
    page += line + "\n<p>\t<blink>\n<p>" + line + "\n</body></html>\n";
    unlimitedMessages();
    fileinfoclass* f = addDocument(page);
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    ASSERT_EQ(f->ReadMessages(8), 0);
    std::map<int, std::vector<int>> columns;
    for (int i = 0; i < f->messages->getCount(); ++i) {
        const msginfoclass* m = message(f, i);
        if (std::string(m->text.getString()).find("\"bogus\" element") == std::string::npos &&
            std::string(m->text.getString()).find("\"blink\" element") == std::string::npos)
            continue;
        columns[m->line].push_back(m->charpos);
        EXPECT_EQ(m->charlength, 5) << "line " << m->line << " at " << m->charpos;
    }
    // "<p>", then per fault two characters and "<bogus>": the k-th name starts at 3 + 9k + 4.
    for (int lineNo : {3, 5}) {
        ASSERT_EQ(columns[lineNo].size(), 300u) << "line " << lineNo;
        for (int k = 0; k < 300; ++k) EXPECT_EQ(columns[lineNo][size_t(k)], 3 + 9 * k + 4) << k;
    }
    EXPECT_EQ(columns[4], std::vector<int>{6});
}

// The mapping of this process that holds P: its start, or 0 when it lies in the heap or nowhere.
uintptr_t mappingOf(const void* P)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<uintptr_t>(P);
    while (std::getline(maps, line)) {
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2 || at < from || at >= to) continue;
        return line.find("[heap]") == std::string::npos ? from : 0;
    }
    return 0;
}

// The records of a large result come from a mapping of their own, made again for each new result
// and given back to the system with the last of its records.
TEST_F(Results, ALargeResultsRecordsGoBackWithTheLastOfThem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "records are heap allocations under the address sanitizer";
#endif
    unlimitedMessages();
    fileinfoclass* f = addDocument(bogusPage(8000));
    std::vector<uintptr_t> blocks;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ValidateDocument(f, ValidateQuiet), 0);
        f->ReadMessages(8);
        ASSERT_GE(f->messages->getCount(), 8000);
        const uintptr_t block = mappingOf(message(f, 0));
        ASSERT_NE(block, 0u) << "the records are in the heap";
        EXPECT_EQ(mappingOf(message(f, f->messages->getCount() - 1)), block);
        EXPECT_EQ(message(f, 100)->line, message(f, 0)->line + 100);
        blocks.push_back(block);
    }
    f->ClearResults();
    f->ReadMessages(8);
    EXPECT_EQ(f->messages->getCount(), 0);
    EXPECT_NE(mappingOf(reinterpret_cast<void*>(blocks.back())), blocks.back());
}

}  // namespace
