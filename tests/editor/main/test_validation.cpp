// The road of one validation in a small window built like the main window's results pane: F6
// on a document fills the Messages list, shows the counts and marks the lines; the caret goes
// to the first error with its text marked; Alt+Down and Alt+Up step through the rows.
#include "../app/document_test_util.h"

#include "components/editor/view/zovedu.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "editor/main/validation.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"

namespace {

const char* const Page =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
    "<html><head><title>t</title></head>\n"
    "<body>\n"
    "<p>caf\xc3\xa9\t<bogus>x</bogus>\n"
    "<img src=\"a.png\">\n"
    "<p>\xe2\x82\xac <blink>y</blink>\n"
    "</body></html>\n";

struct ResultsRoad : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        openEngine();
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
        pane.currentMemo = [this] { return static_cast<TCustomZOVedu*>(memo); };
        pane.currentDocument = [this] { return current; };
        pane.notice = [this](const std::string& text, const std::string& caption, int flags) {
            notices.push_back({caption, text, flags});
            return 0;
        };
        pane.statusText = [this](const std::string& t) { statusTexts.push_back(t); };
        pane.resultsShown = [this] { return shown; };
        pane.showResults = [this] { shown = true; };
        pane.pageImage = [this](int page, int image) { images[page] = image; };
        InstallResultsPane(&pane);
        documenthooks.currentDocument = [this] { return current; };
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
        current->resultslist = list;
        current->resultspages = pages;
        memo->SetSource(current->source);
        return current;
    }
    msginfoclass* selected() { return current->ListedMessage(list->GetItemIndex()); }
    std::u32string marked()
    {
        TCustomMemoSource* s = memo->GetSource();
        const TMemoRect r = s->FoundRect;
        return s->GetLine(r.Top).substr(size_t(r.Left), size_t(r.Right - r.Left));
    }
    TForm* form = nullptr;
    TZOVedu* memo = nullptr;
    TPageControl* pages = nullptr;
    TListView* list = nullptr;
    TPanel* panel = nullptr;
    ResultsPane pane;
    fileinfoclass* current = nullptr;
    bool shown = false;
    std::map<int, int> images;
};

TEST(ResultCounts, Text)
{
    EXPECT_EQ(ResultCountsText(1, 3, 0, 2), "1 error, 3 warnings, 0 messages, 2 comments.");
    EXPECT_EQ(ResultCountsText(0, 1, 1, 1), "0 errors, 1 warning, 1 message, 1 comment.");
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
    for (int i = 0; i < list->GetItemIndex(); ++i) EXPECT_FALSE(f->ListedMessage(i)->IsErrorOrWarning(1));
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
        if (f->ListedMessage(i)->IsErrorOrWarning(1)) lastError = i;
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
    EXPECT_EQ(f->ListedMessage(rows - 1) != nullptr, true);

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
        msginfoclass* m = f->ListedMessage(i);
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
    EXPECT_EQ(current->GetResultInfo(0x2000), 0);
    // Another page shown: the Messages page comes back first.
    pages->SetActivePageIndex(4);
    list->SetItemIndex(-1);
    GoToNextMessage(pane, nullptr);
    EXPECT_EQ(pages->GetActivePageIndex(), 0);

    current->ClearResults(1);
    current->FillMessagesList(ResultsRefresh::Refill);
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

}  // namespace
