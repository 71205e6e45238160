// Keys in the main window as a person types them on the X server: Tab indents the document in
// sight whatever else the window holds, and a caret key after Ctrl+A ends the selection. The
// document texts are read back after each sequence.
#include "tool_test_util.h"

#include "tests/editor/main/bare_form_test.h"

#include "editor/main/editbind.h"
#include "platform/visual/screenshot.h"
#include "tests/xserver.h"

#include <QApplication>

#include <regex>

namespace {

const char* const Page = "<p>one</p>\n<p>two</p>\n<p>three</p>\n";

struct EditorKeys : MainWindowTest {
    XServer* x = nullptr;
    std::vector<fileinfoclass*> docs;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The Edit and Search menus' commands, as the program binds them.
        BindEditCommands(form);
    }

    // Opens Count documents of the same text, the last one in sight, with the second editor
    // pane collapsed or split, and clicks into the document's second row.
    void openDocuments(int Count, bool Split)
    {
        for (int i = 0; i < Count; ++i) docs.push_back(open(file("page" + std::to_string(i) + ".html", Page)));
        const bool split = form->EditorSplitPanel->GetProportion() < 1.0f;
        if (split != Split) form->ViewSplitViewClick(nullptr);
        ASSERT_TRUE(x->Focus(form->Widget()));
        x->Settle();
        const int row = form->ZOVedu->LineHeight() * 3 / 2;
        x->Click(form->ZOVedu->Widget(), QPoint(form->ZOVedu->PaintX() + 20, row));
        x->Settle();
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->ZOVedu->Focused(); }, 5000));
    }
    // The texts of every open document and of the second pane's buffer, "\n" line ends.
    std::vector<std::string> texts()
    {
        std::vector<std::string> r;
        for (fileinfoclass* d : docs) r.push_back(lines(d->source->GetTextUtf8()));
        r.push_back(lines(form->ZOVedu2->GetSource()->GetTextUtf8()));
        return r;
    }
    bool eventually(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 5000); }
};

// Whether Text is the page with blanks or tabs, "a", blanks or tabs and "b" after its second line.
bool indentedTwice(const std::string& Text)
{
    static const std::regex line("<p>one</p>\n<p>two</p>[ \t]+a[ \t]+b\n<p>three</p>\n?");
    return std::regex_match(Text, line);
}

TEST_F(EditorKeys, TabIndentsTheDocumentInSight)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    const struct {
        int documents;
        bool split;
    } cases[] = {{1, false}, {3, false}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.documents) + (c.split ? " split" : " one pane"));
        openDocuments(c.documents, c.split);
        fileinfoclass* current = doc();
        ASSERT_EQ(current, docs.back());
        std::vector<std::string> before = texts();
        // End, Tab, a letter, Tab, a letter: all on the document's second line.
        x->Key("End");
        x->Key("Tab");
        x->Type("a");
        x->Key("Tab");
        x->Type("b");
        x->Settle();
        EXPECT_TRUE(eventually([&] { return indentedTwice(texts()[docs.size() - 1]); })) << texts()[docs.size() - 1];
        // Nothing else changed: the other documents, and the second pane's buffer unless it
        // shows the same document.
        std::vector<std::string> after = before;
        after[docs.size() - 1] = texts()[docs.size() - 1];
        if (form->ZOVedu2->GetSource() == current->source) after.back() = after[docs.size() - 1];
        EXPECT_EQ(texts(), after);
        EXPECT_TRUE(form->ZOVedu->Focused()) << "the keys stay in the document";
        SaveScreenshot(form, "TQorQEForm_tab_" + std::to_string(c.documents) + (c.split ? "_split" : ""));
        // Every document closed for the next case, without asking.
        for (fileinfoclass* d : docs) d->source->SetModified(false);
        form->FileCloseAllClick(nullptr);
        docs.clear();
    }
}

// Ctrl+A, then a caret key where the caret already stands, then a letter: the letter is added
// at the end instead of replacing the text.
TEST_F(EditorKeys, CaretKeysAfterSelectAllKeepTheText)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    openDocuments(1, false);
    TCustomMemoSource* src = doc()->source;
    const struct {
        const char* keys[2];
        const char* typed;
        const char* after;
    } cases[] = {
        {{"ctrl+a", "ctrl+End"}, "x", "<p>one</p>\n<p>two</p>\n<p>three</p>x"},
        {{"ctrl+a", "End"}, "y", "<p>one</p>\n<p>two</p>\n<p>three</p>y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys[1]);
        src->SetTextUtf8(Page);
        for (const char* k : c.keys) x->Key(k);
        x->Type(c.typed);
        x->Settle();
        EXPECT_TRUE(eventually([&] { return lines(src->GetTextUtf8()) == c.after; })) << src->GetTextUtf8();
    }
}

}  // namespace
