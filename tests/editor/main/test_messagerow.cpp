// The chosen message's place is wholly in sight in the main window at its first size: after
// F6, after a click on a message and after Alt+Down, the caret's row lies inside the document
// view's client area and inside what the window shows of the view, with long lines wrapped
// and without.
#include "tool_test_util.h"

#include "editor/app/prginserter.h"
#include "editor/app/results.h"
#include "editor/main/tagcmds.h"
#include "editor/main/validation.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"
#include "tests/xserver.h"

#include <QTreeView>

namespace {

// A page whose faults sit below a long line that wraps at the window's first width, far
// enough down that the view must scroll to show them.
std::string pageWithFaults()
{
    std::string s =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
        "<html><head><title>t</title></head>\n<body>\n<p>";
    for (int i = 0; i < 30; ++i) s += "a long line of words that wraps ";
    s += "</p>\n";
    for (int i = 0; i < 40; ++i) s += "<p>line " + std::to_string(i) + "</p>\n";
    for (int i = 0; i < 6; ++i)
        s += "<p><bogus>x</bogus> and more text on the line " + std::to_string(i) + "</p>\n";
    return s + "</body></html>\n";
}

struct MessageRow : MainWindowTest {
    XServer* x = nullptr;

    // The window at its first size, long lines wrapped or not, the page open.
    void prepare(bool Wrap)
    {
        if (Wrap)
            root.intf->Flags40 |= interfaceclass::WordWrap;
        else
            root.intf->Flags40 &= ~interfaceclass::WordWrap;
        // As on a first start: the results pane hidden until F6, the tag and CSS toolbars shown.
        root.intf->Flags40 &= ~interfaceclass::ResultsWindow;
        root.intf->Flags2V45 |= interfaceclass::TagInserter | interfaceclass::CSSInserter;
        root.vol->InstallDir = testInstallDir().c_str();
        UpdateInserters(root.vol->inserters, InsertersFillFileNames, root.vol->InstallDir);
        StartInserters();
        form->SetBounds(0, 0, 620, 460);
        form->ApplyInterfaceOptions(0);
        if (x) {
            ASSERT_TRUE(x->Focus(form->Widget()));
            x->Settle();
        }
        ASSERT_EQ(form->AddNewFileTab(nullptr, file("page.html", pageWithFaults()).c_str(), 0), 0);
        form->ZOVedu->SetFocus();
        settle();
    }
    // The window at a size with room below the Messages list's rows, the page open.
    void openPage(const std::string& Name, const std::string& Text)
    {
        form->SetBounds(0, 0, 800, 600);
        form->ApplyInterfaceOptions(0);
        if (x) {
            ASSERT_TRUE(x->Focus(form->Widget()));
        }
        ASSERT_EQ(form->AddNewFileTab(nullptr, file(Name, Text).c_str(), 0), 0);
        form->ZOVedu->SetFocus();
        settle();
    }
    // A left click at a point of the widget, on the X server when there is one.
    void clickAt(QWidget* W, QPoint At)
    {
        if (x)
            x->Click(W, At);
        else
            QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
        settle();
    }
    void settle()
    {
        if (x) x->Settle();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    void key(const char* Chord, Qt::Key K, Qt::KeyboardModifiers M)
    {
        if (x)
            x->Key(Chord);
        else
            QTest::keyClick(
                QApplication::focusWidget() ? QApplication::focusWidget() : form->ZOVedu->Widget(), K, M);
        settle();
    }
    // Why the caret's row is not wholly in sight ("" when it is).
    std::string rowNotInSight()
    {
        TCustomZOVedu* v = form->ZOVedu;
        TCustomMemoSource* s = v->GetSource();
        const TPoint p = v->TextToPixelPoint(s->GetCaretPoint());
        const int h = v->CaretHeight();
        const QRect row(0, p.Y, v->ClientWidth(), h);
        std::string where = "caret line " + std::to_string(s->GetCurLine() + 1) + ", row " +
                            std::to_string(p.Y) + ".." + std::to_string(p.Y + h) + ", client height " +
                            std::to_string(v->ClientHeight());
        if (p.Y < 0 || p.Y + h > v->ClientHeight()) return "outside the client area: " + where;
        const QRegion shown = v->Widget()->visibleRegion();
        if (shown.intersected(row) != QRegion(row))
            return "covered: " + where + ", visible " + std::to_string(shown.boundingRect().height());
        return "";
    }
    msginfoclass* selected()
    {
        return ListedMessage(form->Results(), doc(), form->ResultsListView->GetItemIndex());
    }

    // F6, three Alt+Down and a click on the last row that has a line: after each the caret
    // stands on the chosen message's line, wholly in sight.
    void walk(bool Wrap)
    {
        x = XServer::Get();
        prepare(Wrap);
        const std::string name = Wrap ? "_wrapped" : "";
        key("F6", Qt::Key_F6, Qt::NoModifier);
        ASSERT_GE(doc()->result, 0);
        TListView* list = form->ResultsListView;
        ASSERT_GE(list->ItemCount(), 4);
        ASSERT_NE(selected(), nullptr);
        EXPECT_EQ(form->ZOVedu->GetSource()->GetCurLine(), selected()->line - 1);
        EXPECT_EQ(rowNotInSight(), "") << "after F6";
        SaveScreenshot(form, "TQorQEForm_message_row_F6" + name);

        for (int i = 0; i < 3; ++i) {
            key("alt+Down", Qt::Key_Down, Qt::AltModifier);
            EXPECT_EQ(form->ZOVedu->GetSource()->GetCurLine(), selected()->line - 1);
            EXPECT_EQ(rowNotInSight(), "") << "after Alt+Down " << i + 1;
        }
        SaveScreenshot(form, "TQorQEForm_message_row_altdown" + name);

        auto* tree = dynamic_cast<QTreeView*>(list->Widget());
        ASSERT_NE(tree, nullptr);
        int last = list->ItemCount() - 1;
        while (last > 0 && ListedMessage(form->Results(), doc(), last)->line < 1) --last;
        form->ZOVedu->GetSource()->JumpTo(0, 0);
        tree->scrollTo(tree->model()->index(last, 0));
        settle();
        const QPoint at(20, tree->visualRect(tree->model()->index(last, 0)).center().y());
        clickAt(tree->viewport(), at);
        ASSERT_EQ(list->GetItemIndex(), last);
        EXPECT_EQ(form->ZOVedu->GetSource()->GetCurLine(), selected()->line - 1);
        EXPECT_EQ(rowNotInSight(), "") << "after a click";
        SaveScreenshot(form, "TQorQEForm_message_row_click" + name);
    }
};

// A click with the mouse on the Messages list's rows: on the empty space below them the row
// chosen before stays chosen and the caret stays where it is; after a click on a row or below
// the rows, what the person types goes into the document.
TEST_F(MessageRow, AClickInTheListGivesTheKeysBackToTheText)
{
    x = XServer::Get();
    openPage("two.html",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
             "<html><head><title>t</title></head>\n<body>\n<p><bogus>x</bogus>\n</body></html>\n");
    key("F6", Qt::Key_F6, Qt::NoModifier);
    TListView* list = form->ResultsListView;
    ASSERT_GE(list->ItemCount(), 2);
    auto* tree = dynamic_cast<QTreeView*>(list->Widget());
    ASSERT_NE(tree, nullptr);
    const int chosen = list->GetItemIndex();
    ASSERT_GE(chosen, 0);
    TCustomMemoSource* s = form->ZOVedu->GetSource();
    s->JumpTo(0, 0);
    settle();

    const QRect last = tree->visualRect(tree->model()->index(list->ItemCount() - 1, 0));
    const QPoint below(40, last.bottom() + 6);
    ASSERT_LT(below.y(), tree->viewport()->height()) << "no empty space below the rows";
    clickAt(tree->viewport(), below);
    EXPECT_EQ(list->GetItemIndex(), chosen);
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(chosen, QModelIndex())) << "not shown as chosen";
    EXPECT_EQ(s->GetCurLine(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form->ZOVedu->Widget());
    if (x)
        x->Type("Z");
    else
        QTest::keyClicks(QApplication::focusWidget(), "Z");
    settle();
    EXPECT_EQ(s->GetStoredLine(0).substr(0, 1), U"Z") << "the key went elsewhere";
    SaveScreenshot(form, "TQorQEForm_message_list_click_below");
}

// Past the 156 messages that bookmarks keep on their lines, a chosen message still takes the
// caret to the line and character the run gave it, its text marked, by a click and by Alt+Up.
TEST_F(MessageRow, AMessagePastTheLastBookmarkTakesTheCaretToItsPlace)
{
    x = XServer::Get();
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
        "<html><head><title>t</title></head>\n<body>\n";
    for (int i = 0; i < 200; ++i) page += "<p>\t" + std::to_string(i) + " <bogus>x</bogus></p>\n";
    page += "</body></html>\n";
    EngineApi.QorSetInteger(root.vol->ConfigurationHandle, 4001, 1000);
    openPage("many.html", page);
    key("F6", Qt::Key_F6, Qt::NoModifier);
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Maximum Number of Bookmarks Exceeded"});
    TListView* list = form->ResultsListView;
    auto* tree = dynamic_cast<QTreeView*>(list->Widget());
    ASSERT_NE(tree, nullptr);
    // The row of the 190th fault, far past the bookmarks.
    int row = -1;
    for (int i = 0; i < list->ItemCount(); ++i)
        if (ListedMessage(form->Results(), doc(), i)->line == 4 + 189) row = i;
    ASSERT_GE(row, 0);
    ASSERT_LT(ListedMessage(form->Results(), doc(), row)->bookmark, 0);
    TCustomMemoSource* s = form->ZOVedu->GetSource();
    auto marked = [s] {
        const TMemoRect r = s->FoundRect;
        const TLineText& line = s->GetStoredText(r.Top);
        const int from = s->GetRealTabIndex(line, r.Left), to = s->GetRealTabIndex(line, r.Right);
        std::string text;
        line.Sub(size_t(from), size_t(to - from)).AppendUtf8(text);
        return text;
    };

    s->JumpTo(0, 0);
    tree->scrollTo(tree->model()->index(row, 0));
    settle();
    const QPoint at(20, tree->visualRect(tree->model()->index(row, 0)).center().y());
    clickAt(tree->viewport(), at);
    ASSERT_EQ(list->GetItemIndex(), row);
    EXPECT_EQ(s->GetCurLine(), 4 + 189 - 1);
    EXPECT_EQ(marked(), "bogus");
    EXPECT_EQ(rowNotInSight(), "") << "after a click";
    SaveScreenshot(form, "TQorQEForm_message_past_bookmarks");

    key("alt+Up", Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(s->GetCurLine(), 4 + 188 - 1);
    EXPECT_EQ(marked(), "bogus");
}

TEST_F(MessageRow, WrappedLinesAbove) { walk(true); }

TEST_F(MessageRow, LongLinesNotWrapped) { walk(false); }

}  // namespace
