// The road of one validation in a small window built like the main window's results pane: F6
// on a document fills the Messages list, shows the counts and marks the lines; the caret goes
// to the first error with its text marked; Alt+Down and Alt+Up step through the rows.
#include "../app/document_test_util.h"

#include "components/editor/buffer/zovedu_textstyles.h"
#include "components/editor/view/zovedu.h"
#include "editor/main/tagcmds_table.h"
#include "editor/main/validation.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"
#include "scoped_env.h"
#include "validation_pages.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const Page =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
    "<html><head><title>t</title></head>\n"
    "<body>\n"
    "<p>caf\xc3\xa9\t<bogus>x</bogus>\n"
    "<img src=\"a.png\">\n"
    "<p>\xe2\x82\xac <blink>y</blink>\n"
    "</body></html>\n";

struct ResultsRoad : DocumentTest, MainWindow {
    virtual void openTestEngine() { openEngine(); }
    void SetUp() override
    {
        DocumentTest::SetUp();
        openTestEngine();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 900, 600);
        memo = new TZOVedu(form);
        memo->SetParent(form);
        memo->SetBounds(0, 0, 900, 300);
        TTextStyles* styles = memo->GetTextStyles();
        styles->AddStyle("QorWarning line", TColor(0), TColor(0x00FFFF));
        styles->AddStyle("QorError line", TColor(0xFFFFFF), TColor(0x000080));
        styles->AddStyle("QorMessage line", TColor(0xFFFFFF), TColor(0x800000));
        WarningLineStyle = styles->IndexOfName("QorWarning line");
        ErrorLineStyle = styles->IndexOfName("QorError line");
        MessageLineStyle = styles->IndexOfName("QorMessage line");
        pages = new TPageControl(form);
        pages->SetParent(form);
        pages->SetBounds(0, 300, 900, 300);
        for (const char* caption : {"Messages", "Tree", "Styles", "Links", "Structure", "Scratch"}) {
            auto* sheet = new TTabSheet(form);
            sheet->SetPageControl(pages);
            sheet->SetCaption(caption);
        }
        list = new TListView(form);
        list->SetParent(pages->Pages(0));
        list->SetAlign(alClient);
        for (const char* c : {"Type", "Line", "Message"}) list->GetColumns()->Add()->SetCaption(c);
        panel = new TPanel(form);
        panel->SetParent(pages->Pages(0));
        pages->SetActivePageIndex(0);

        pane.ResultsListView = list;
        pane.ResultsPageControl = pages;
        pane.MessagesPanel = panel;
        pane.Panels[0] = panel;
        pane.Window = this;
        InstallResultsPane(&pane);
        RegisterMainWindow(this);
        form->Show();
    }
    void TearDown() override
    {
        InstallResultsPane(nullptr);
        root.vol->filearray->clear(1, 0);
        delete form;
        DocumentTest::TearDown();
    }
    fileinfoclass* open(const char* text)
    {
        current = addDocument(text);
        memo->SetSource(current->source);
        return current;
    }
    msginfoclass* selected() { return ListedMessage(pane, current, list->GetItemIndex()); }
    std::u32string marked()
    {
        TCustomMemoSource* s = memo->GetSource();
        const TMemoRect r = s->FoundRect;
        return s->GetLine(r.Top).substr(size_t(r.Left), size_t(r.Right - r.Left));
    }
    // Lets the engine report every message of a long page.
    void unlimitedMessages()
    {
        EngineApi.QorSetInteger(root.vol->ConfigurationHandle, 4001, 1000000);
        EngineApi.QorSetInteger(root.vol->ConfigurationHandle, 4002, 1000000);
    }
    std::vector<std::string> column(int c)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->ItemCount(); ++i) {
            TListItem* it = list->GetItems()->Items(i);
            out.push_back(c == 0 ? it->GetCaption() : it->GetSubItems()->Get(c - 1));
        }
        return out;
    }
    // The window's side of the documents and the results.
    fileinfoclass* GetCurrentDocument() override { return current; }
    int SelectTab(TTabControl*, int, int) override { return 0; }
    TSimpleParser* CssSyntaxParser() override { return nullptr; }
    int ShowNotice(const std::string& text, const std::string& caption, int flags) override
    {
        return window.ShowNotice(text, caption, flags);
    }
    int SetStatusText(const std::string& text) override { return window.SetStatusText(text); }
    void SuspendEditorDrawing(bool) override {}
    void ResultChanged(fileinfoclass* document, ResultsRefreshFlags flags) override
    {
        RefreshResultTabs(pane, document, flags);
    }
    void ResultGoing(fileinfoclass* document) override
    {
        going.push_back(document);
        ::ResultGoing(pane, document);
    }
    void ShowResultCounts() override
    {
        if (const std::optional<std::string> text = ResultCountsStatus(pane)) SetStatusText(*text);
    }
    TCustomZOVedu* CurrentEditor() override { return memo; }
    bool ResultsShown() override { return shown; }
    void ShowResults() override { shown = true; }
    bool ResultsCollapsed() override { return false; }
    void SetPageImage(int page, int image) override { images[page] = image; }
    TForm* form = nullptr;
    TZOVedu* memo = nullptr;
    TPageControl* pages = nullptr;
    TListView* list = nullptr;
    TPanel* panel = nullptr;
    ResultsPane pane;
    fileinfoclass* current = nullptr;
    bool shown = false;
    std::map<int, int> images;
    // The documents the window heard of that their records go, in order.
    std::vector<fileinfoclass*> going;
};

TEST(ResultCounts, Text)
{
    EXPECT_EQ(ResultCountsText(1, 3, 0, 2), "1 error, 3 warnings, 0 messages, 2 comments.");
    EXPECT_EQ(ResultCountsText(0, 1, 1, 1), "0 errors, 1 warning, 1 message, 1 comment.");
}

// F6 tells the window once that the document's records go, on the first run and on one that
// replaces a listed result; records read anew behind the list's back are never handed out
// from its rows.
TEST_F(ResultsRoad, F6TellsTheWindowOnceThatTheRecordsGo)
{
    fileinfoclass* f = open(Page);
    for (int run = 0; run < 2; ++run) {
        going.clear();
        ASSERT_EQ(ValidateDocuments(pane, nullptr, nullptr, 1), 0);
        EXPECT_EQ(going, std::vector<fileinfoclass*>{f}) << "run " << run;
        ASSERT_GE(list->ItemCount(), 2);
        EXPECT_NE(selected(), nullptr);
    }

    // A window that does not listen: the records go and are read again unannounced.
    const int rows = list->ItemCount();
    RegisterMainWindow(&window);
    ASSERT_EQ(ValidateDocument(f, ValidateQuiet), 0);
    ASSERT_TRUE(f->Result(ResultPart::ListedMessages).present);
    RegisterMainWindow(this);
    EXPECT_EQ(ListedMessage(pane, f, 0), nullptr);
    EXPECT_EQ(FillMessagesList(pane, f, {}), 0);
    EXPECT_EQ(list->ItemCount(), rows);
    const std::vector<msginfoclass*> now = f->Result(ResultPart::ListedMessages).listed;
    EXPECT_NE(std::find(now.begin(), now.end(), ListedMessage(pane, f, 0)), now.end());
}

TEST_F(ResultsRoad, F6ListsMessagesAndGoesToTheFirstError)
{
    fileinfoclass* f = open(Page);
    EXPECT_EQ(ValidateDocuments(pane, nullptr, nullptr, 1), 0);
    EXPECT_TRUE(shown);
    ASSERT_GE(list->ItemCount(), 2);
    EXPECT_FALSE(panel->GetVisible());
    EXPECT_EQ(images[0], 0);

    // The counts of the engine's result on the status bar.
    ASSERT_FALSE(statusTexts.empty());
    const int errors = EngineApi.QorGetIntegerEZ(f->result, 6000);
    EXPECT_EQ(statusTexts.back().rfind(std::to_string(errors) + (errors == 1 ? " error, " : " errors, "), 0),
              0u)
        << statusTexts.back();

    // The first error or warning is selected; the caret stands on its text, marked.
    msginfoclass* m = selected();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsErrorOrWarning(1));
    for (int i = 0; i < list->GetItemIndex(); ++i)
        EXPECT_FALSE(ListedMessage(pane, f, i)->IsErrorOrWarning(1));
    TCustomMemoSource* s = memo->GetSource();
    EXPECT_EQ(s->GetCurLine(), m->line - 1);
    if (m->line == 4) {
        // After a two-byte character and a tab: the column is the tab-expanded one.
        EXPECT_EQ(marked().substr(0, 5), U"bogus");
    }
    EXPECT_EQ(s->GetLineTextStyle(3), ErrorLineStyle);
    EXPECT_STREQ(root.vol->MessageSource->GetTextUtf8().c_str(), m->text.getString());
    SaveScreenshot(form, "ResultsPane_after_F6");

    // Alt+Down steps row by row and wraps; Alt+Up goes back, and from the first to the last.
    const int rows = list->ItemCount();
    list->SetItemIndex(rows - 1);
    EXPECT_EQ(GoToNextMessage(pane, nullptr), 0);
    EXPECT_EQ(list->GetItemIndex(), 0);
    EXPECT_EQ(GoToNextMessage(pane, nullptr), 0);
    EXPECT_EQ(list->GetItemIndex(), 1);
    if (selected()->bookmark >= 0) {
        EXPECT_EQ(s->GetCurLine(), selected()->line - 1);
    }
    EXPECT_EQ(GoToPreviousMessage(pane, nullptr), 0);
    EXPECT_EQ(list->GetItemIndex(), 0);
    EXPECT_EQ(GoToPreviousMessage(pane, nullptr), 0);
    EXPECT_EQ(list->GetItemIndex(), rows - 1);
    // Errors only, after the last error: nothing is selected and the search does not wrap.
    int lastError = -1;
    for (int i = 0; i < rows; ++i)
        if (ListedMessage(pane, f, i)->IsErrorOrWarning(1)) lastError = i;
    list->SetItemIndex(lastError);
    GoToNextMessage(pane, nullptr, NextMessage::ErrorOrWarning);
    EXPECT_EQ(list->GetItemIndex(), -1);

    // Clicking empty space keeps the last selection without moving the editor.
    GoToNextMessage(pane, nullptr);
    const int kept = list->GetItemIndex();
    s->JumpTo(0, 0);
    list->SetItemIndex(-1);
    ResultsListClick(pane);
    EXPECT_EQ(list->GetItemIndex(), kept);
    EXPECT_EQ(s->GetCurLine(), 0);
}

// The rows go before the engine runs; a run that fails puts them back from the result kept, with
// the row the person had chosen.
TEST_F(ResultsRoad, AFailedRunKeepsTheListedRowsAndTheChoice)
{
    fileinfoclass* f = open(Page);
    ASSERT_EQ(ValidateDocuments(pane, nullptr, nullptr, 1), 0);
    const int rows = list->ItemCount();
    ASSERT_GE(rows, 2);
    const int result = f->result;
    list->SetItemIndex(1);
    msginfoclass* chosen = selected();

    auto* run = EngineApi.QorRunJob;
    EngineApi.QorRunJob = [](int32_t, int32_t, int32_t, int32_t) -> int32_t { return -1; };
    EXPECT_EQ(ValidateDocuments(pane, nullptr, nullptr, 1), 0);
    EngineApi.QorRunJob = run;
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().caption, "ZEVE Rezevazev: QorRunJob() Failed");
    EXPECT_EQ(f->result, result);
    EXPECT_EQ(list->ItemCount(), rows);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(selected(), chosen);
    EXPECT_EQ(ListedMessage(pane, f, rows - 1) != nullptr, true);

    // A run that works lists the new result's rows.
    ASSERT_EQ(ValidateDocuments(pane, nullptr, nullptr, 1), 0);
    EXPECT_NE(f->result, result);
    EXPECT_EQ(list->ItemCount(), rows);
    EXPECT_TRUE(selected()->IsErrorOrWarning(1));
}

TEST_F(ResultsRoad, CharacterColumnsAfterMultibyteText)
{
    fileinfoclass* f = open(Page);
    ASSERT_EQ(ValidateDocuments(pane, nullptr, nullptr, 1), 0);
    for (int i = 0; i < list->ItemCount(); ++i) {
        msginfoclass* m = ListedMessage(pane, f, i);
        if (m->line != 6 || m->charlength < 1) continue;
        list->SetItemIndex(i);
        ResultsListSelectItem(pane, i);
        EXPECT_EQ(marked().substr(0, 5), U"blink") << m->text.getString();
    }
}

TEST_F(ResultsRoad, NoMessagesAndUnvalidatedDocuments)
{
    open(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head>\n"
        "<body><p>x</p></body></html>\n");
    // Next Message on an unvalidated document validates it instead of moving.
    EXPECT_EQ(GoToNextMessage(pane, nullptr), 1);
    EXPECT_GE(current->result, 0);
    EXPECT_EQ(current->GetResultInfo(ResultInfo::ListedErrorsAndWarnings), 0);
    // Another page shown: the Messages page comes back first.
    pages->SetActivePageIndex(4);
    list->SetItemIndex(-1);
    GoToNextMessage(pane, nullptr);
    EXPECT_EQ(pages->GetActivePageIndex(), 0);

    current->ClearResults();
    FillMessagesList(pane, current, ResultsRefresh::Refill);
    EXPECT_TRUE(panel->GetVisible());
    EXPECT_EQ(panel->GetCaption(),
              "You must first validate the document (F6 or click here) to see the messages.");
}

TEST_F(ResultsRoad, EmptyListShowsTheNotice)
{
    open("");
    current->source->SetTextUtf8(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<title>t</title><p>x");
    ASSERT_EQ(ValidateDocuments(pane, nullptr, nullptr, 1), 0);
    if (list->ItemCount() == 0) {
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back().caption, "ZEVE Rezevazev: No Messages");
        EXPECT_EQ(notices.back().text, "There are no messages available.");
    }
    list->Clear();
    notices.clear();
    EXPECT_EQ(GoToPreviousMessage(pane, nullptr), 2);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].caption, "ZEVE Rezevazev: No Messages");
}

TEST_F(ResultsRoad, QuickHelpAndPopup)
{
    ShowQuickHelp(pane);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].caption, "ZEVE Rezevazev: Message ID Configuration Quick Help");
    EXPECT_EQ(notices[0].flags, 2);
    EXPECT_NE(notices[0].text.find("a unique \"message ID\". Messages"), std::string::npos);
    EXPECT_NE(notices[0].text.find("uncheck the \"Enable override by message ID\" option"),
              std::string::npos);
    EXPECT_EQ(std::count(notices[0].text.begin(), notices[0].text.end(), '\n'), 4);
}

// The Messages list and the page images of a document's result, as the pane shows them.
struct Results : ResultsRoad {};
struct MessagesList : ResultsRoad {};

// A valid page gives no error, warning or message rows; without a result every page image
// says "nothing".
TEST_F(Results, ValidPageAndNoResult)
{
    fileinfoclass* f = addDocument(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head>\n"
        "<body><p>x</p></body></html>\n");
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    images.clear();
    RefreshResultTabs(pane, f, {});
    for (int c : {1, 2, 3, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(f->messages->getUserValue(c), 0) << c;
    EXPECT_EQ(f->GetResultInfo(ResultInfo::ListedErrorsAndWarnings), 0);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0], f->messages->getUserValue(4) > 0 ? 3 : 4);
    EXPECT_EQ(images[1], 4);
    images.clear();
    f->ClearResults(ResultPages::Refreshed);
    ASSERT_EQ(images.size(), 3u);
    for (auto& [page, image] : images) EXPECT_EQ(image, 4);
    EXPECT_EQ(f->messages->getCount(), 0);
}

// The Tags menu's input row writes an element without an end tag (HTML) or one closed in its
// start tag (XHTML): the engine reports nothing of the page either inserts it into. The form
// "<input></input>" drew "cannot have an end tag".
TEST_F(Results, TheTagsMenusInputRowValidatesInHtmlAndXhtml)
{
    const TagCommand* input = std::find_if(TagCommands, TagCommands + TagCommandCount, [](const TagCommand& c) {
        return c.name && std::string(c.name) == "TagsFormsINPUT";
    });
    ASSERT_NE(input, TagCommands + TagCommandCount);
    struct Case {
        const char* what;
        const char* head;
        TagInsertion insertion;
        const char* tail;
    };
    const Case cases[] = {
        {"HTML 4.01", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head>\n",
         input->html, "</html>\n"},
        {"XHTML 1.0", "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>\n",
         input->xhtml, "</html>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string element = std::string(c.insertion.start) + "text" + c.insertion.end;
        fileinfoclass* f = addDocument(std::string(c.head) + "<body><form action=\"a\"><p>" + element +
                                       "</p></form></body>" + c.tail);
        ASSERT_EQ(ValidateDocument(f, 0), 0);
        FillMessagesList(pane, f, {});
        std::string listed;
        for (const std::string& m : column(2)) listed += m + "\n";
        EXPECT_EQ(f->messages->getUserValue(1), 0) << element << "\n" << listed;
        EXPECT_EQ(listed.find("input"), std::string::npos) << element << "\n" << listed;
    }
}

TEST_F(MessagesList, FillAndSortModes)
{
    fileinfoclass* f = addDocument(PageWithErrors);
    EXPECT_EQ(FillMessagesList(pane, f, {}), 1);
    EXPECT_TRUE(panel->GetVisible());
    EXPECT_EQ(panel->GetCaption(),
              "You must first validate the document (F6 or click here) to see the messages.");

    ASSERT_EQ(ValidateDocument(f, 0), 0);
    EXPECT_EQ(FillMessagesList(pane, f, {}), 0);
    EXPECT_FALSE(panel->GetVisible());
    EXPECT_EQ(FillMessagesList(pane, f, {}), 2);
    const int rows = list->ItemCount();
    ASSERT_GE(rows, 2);
    EXPECT_EQ(ListedMessage(pane, f, 0)->kind > 0, true);
    EXPECT_EQ(column(0)[0], ListedMessage(pane, f, 0)->typename_.getString());

    // Line column: ascending, then a second click descends.
    EXPECT_EQ(SortMessages(pane, f, 1, true), 0);
    EXPECT_EQ(f->sortmode, SortByLine | SortAscending | SortOn);
    // Messages without a line come last going up, first going down.
    std::vector<int> lines;
    for (int i = 0; i < rows; ++i)
        lines.push_back(ListedMessage(pane, f, i)->line < 1 ? 999999999 : ListedMessage(pane, f, i)->line);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    SortMessages(pane, f, 1, true);
    EXPECT_EQ(f->sortmode, SortByLine | SortOn);
    EXPECT_EQ(ListedMessage(pane, f, 0)->line < 1 ? 999999999 : ListedMessage(pane, f, 0)->line,
              lines.back());
    EXPECT_EQ(column(1)[0], ListedMessage(pane, f, 0)->linetext.getString());

    // Type column: errors first; clicking again reverses.
    SortMessages(pane, f, 0, true);
    EXPECT_EQ(f->sortmode, 3 | SortOn);
    EXPECT_EQ(column(0).front(), "Error");
    SortMessages(pane, f, 0, true);
    EXPECT_EQ(f->sortmode, SortByType | SortOn);
    EXPECT_EQ(column(0).back(), "Error");
    SortMessages(pane, f, 2, true);
    EXPECT_EQ(f->sortmode, 17 | SortOn);
    EXPECT_EQ(SortMessages(pane, f, -1, true), -1);

    // Clearing the results empties the list it fills.
    f->ClearResults();
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_EQ(ListedMessage(pane, f, 0), nullptr);
}

// A page of 100,000 messages is read, bookmarked, marked and listed in one go.
TEST_F(MessagesList, HundredThousandMessages)
{
    unlimitedMessages();
    fileinfoclass* f = addDocument(bogusPage(100000));
    ASSERT_EQ(ValidateDocument(f, 0), 0);
    ASSERT_GE(f->GetResultInfo(ResultInfo::KeptMessages), 100000);
    ASSERT_EQ(FillMessagesList(pane, f, {}), 0);
    EXPECT_EQ(list->ItemCount(), f->messages->getUserValue(1) + f->messages->getUserValue(2) +
                                     f->messages->getUserValue(3) + f->messages->getUserValue(4));
    EXPECT_GT(list->ItemCount(), 0);
    SortMessages(pane, f, 1, true);
    EXPECT_EQ(list->ItemCount(), f->messages->getUserValue(1) + f->messages->getUserValue(2) +
                                     f->messages->getUserValue(3) + f->messages->getUserValue(4));
}

// The stand-in engine answers every text in one buffer of its own, which its next call
// overwrites: the kind names of a result with two messages of each kind must survive the calls
// made for the later messages.
struct FakeEngineMessages : ResultsRoad {
    void openTestEngine() override
    {
        writeFile(fixture, messages);
        realEngine = EngineApi;
        module = LoadEngineLibrary(std::string(QOR_FAKE_ENGINE_DIR) + "/whole/" + EngineLibraryFileName);
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(BindEngineApi(module), 0);
        root.vol->ConfigurationHandle = EngineApi.QorGetNewHandle(1);
    }
    void TearDown() override
    {
        ResultsRoad::TearDown();
        UnloadEngineLibrary(module);
        EngineApi = realEngine;
        std::remove(fixture.c_str());
    }
    std::string messages =
        "E 3 1 1 e1\nW 4 1 1 w1\nC 5 1 1 c1\nM 6 1 1 m1\n"
        "E 7 1 1 e2\nW 8 1 1 w2\nC 9 1 1 c2\nM 10 1 1 m2\n";
    std::string fixture = testTempDir() + "/fake-messages.txt";
    // The Messages list's rows as "type | line | text".
    std::vector<std::string> shownRows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->ItemCount(); ++i) {
            TListItem* it = list->GetItems()->Items(i);
            rows.push_back(it->GetCaption() + " | " + it->GetSubItems()->Get(0) + " | " +
                           it->GetSubItems()->Get(1));
        }
        return rows;
    }
    ScopedEnv fixtureEnv{"QOR_FAKE_ENGINE_FIXTURE", fixture};
    EngineApiTable realEngine;
    void* module = nullptr;
};

TEST_F(FakeEngineMessages, EveryRowKeepsItsKindName)
{
    std::string page;
    for (int i = 1; i <= 10; ++i) page += "line " + std::to_string(i) + "\n";
    fileinfoclass* f = addDocument(page);
    ASSERT_EQ(ValidateDocument(f, ValidateQuiet), 0);
    ASSERT_EQ(FillMessagesList(pane, f, {}), 0);
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Error | 3 | e1", "Warning | 4 | w1", "Comment | 5 | c1",
                                                     "Message | 6 | m1", "Error | 7 | e2", "Warning | 8 | w2",
                                                     "Comment | 9 | c2", "Message | 10 | m2"}));
}

// Every click orders the rows by its column, one way and then the other, ties keeping the order
// the rows had: messages that share types, texts (but for case) and lines.
struct FakeEngineSort : FakeEngineMessages {
    FakeEngineSort()
    {
        messages = "E 12 1 1 beta\nW 3 1 1 Alpha\nE 7 1 1 Beta\nW 3 1 1 gamma\nC 5 1 1 beta\n";
    }
};

TEST_F(FakeEngineSort, ClicksOrderTheRowsByTheirColumn)
{
    fileinfoclass* f = addDocument(std::string(12, '\n'));
    ASSERT_EQ(ValidateDocument(f, ValidateQuiet), 0);
    ASSERT_EQ(FillMessagesList(pane, f, {}), 0);
    const std::string e12 = "Error | 12 | beta", w3a = "Warning | 3 | Alpha", e7 = "Error | 7 | Beta",
                      w3g = "Warning | 3 | gamma", c5 = "Comment | 5 | beta";
    ASSERT_EQ(shownRows(), (std::vector<std::string>{e12, w3a, e7, w3g, c5}));
    const struct {
        int column;
        std::vector<std::string> rows;
    } clicks[] = {
        {2, {w3a, c5, e7, e12, w3g}},                                // text, case ignored, ties by line
        {2, {w3g, e12, e7, c5, w3a}},                                // the other way, ties too
        {0, {e12, e7, w3g, w3a, c5}},                                // type: errors, warnings, comments
        {0, {c5, w3g, w3a, e12, e7}}, {1, {w3g, w3a, c5, e7, e12}},  // line: the two of line 3 as they were
        {1, {e12, e7, c5, w3g, w3a}},
    };
    for (const auto& click : clicks) {
        SortMessages(pane, f, click.column, true);
        EXPECT_EQ(shownRows(), click.rows) << "after a click on column " << click.column;
    }
}

}  // namespace
