// Tests of the drop-down list popup, its text and the hint.
#include "visual_app.h"

#include "tests/components/base/visual/popup_hosts.h"

#include "components/base/visual/zccontrols_hint.h"
#include "components/base/visual/zcpopup_listbox.h"
#include "platform/visual/forms.h"
#include "platform/visual/hooks.h"
#include "platform/visual/screenshot.h"

#include <QScreen>

// Drives the list popup and the hint without a real user: the text helpers first, then the list,
// then the hint. The list tests share a form with a host control; keys are sent to the host, and
// the open list takes them and reports to a recorder, with the entry's index or with -1 for a
// cancel. The hint tests replace the mouse position with a variable and step the timer by hand, so
// they don't depend on real time.
TEST(ListText, ColumnsAndBoldRuns)
{
    // Positions count from 1, and each call moves pos past the separator: 1, then 6, then 11, one
    // beyond the ten characters.
    int pos = 1;
    EXPECT_EQ(ExtractColumn("name|type|", pos), "name");
    EXPECT_EQ(ExtractColumn("name|type|", pos), "type");
    EXPECT_EQ(pos, 11);
    int bs = 0, bl = 0;
    EXPECT_EQ(ExtractBoldPos("a ~bold~ rest", bs, bl), "a bold rest");
    EXPECT_EQ(bs, 3);
    EXPECT_EQ(bl, 4);
    // Without a closing tilde the bold run reaches the end of the text: it starts at 2 and has 10
    // characters.
    EXPECT_EQ(ExtractBoldPos("x~to the end", bs, bl), "xto the end");
    EXPECT_EQ(bs, 2);
    EXPECT_EQ(bl, 10);
    EXPECT_EQ(ExtractBoldPos("plain", bs, bl), "plain");
    EXPECT_EQ(bs, 0);
    EXPECT_EQ(bl, 0);
}

struct PopupList : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetBounds(50, 50, 320, 240);
        host = new KeyHost(form, 300, 200);
        host->SetParent(form);
        form->Show();
        // The form must be active and the host focused before a list opens, since the tests send
        // their keys to the host.
        QApplication::setActiveWindow(form->Widget());
        host->SetFocus();
        QApplication::processEvents();
        entries.Add("alpha|~function~ of one");
        entries.Add("beta|~var~");
        entries.Add("gamma|~procedure~ long name here");
    }
    void TearDown() override
    {
        // A test that never calls pop() leaves the pointer null, which delete accepts.
        delete list;
        delete form;
    }
    TZcPopupListBox* pop(int x = 10, int y = 10, int maxSize = 0)
    {
        TFont f;
        f.SetName("DejaVu Sans");
        f.SetHeight(-12);
        list = PopupListbox(host, &entries, x, y, {taLeftJustify, taLeftJustify}, &f,
                            TPopupListBoxCallback(&rec, &Chosen::Done), maxSize);
        QApplication::processEvents();
        return list;
    }
    TForm* form = nullptr;
    KeyHost* host = nullptr;
    TStringList entries;
    Chosen rec;
    TZcPopupListBox* list = nullptr;
};

TEST_F(PopupList, MeasuresColumnsAndTakesItsParentsKeys)
{
    pop();
    ASSERT_TRUE(list->IsPoppedUp());
    ASSERT_EQ(list->ColumnWidths()->Count(), 2);
    TCanvas* c = list->Canvas();
    // Each column is as wide as its widest entry. The tildes stay in the measured text because
    // they switch to the wider bold face.
    EXPECT_EQ(list->ColumnSize(0), list->CalcSize(c, "gamma"));
    EXPECT_EQ(list->ColumnSize(1), list->CalcSize(c, "~procedure~ long name here"));
    EXPECT_GT(list->CalcSize(c, "~var~"), list->CalcSize(c, "var")) << "bold is wider";
    EXPECT_EQ(list->GetItemIndex(), 0);
    EXPECT_EQ(list->ClientHeight(), 3 * list->GetItemHeight());
    SaveScreenshot(list, "TZcPopupListBox_open");
    // This pixel lies near the right edge of the first row, so the highlight has to fill the whole
    // row and not just the text.
    EXPECT_EQ(PixelOf(list->Widget(), list->ClientWidth() - 3, 2), ColorToRGB(clHighlight));

    QTest::keyClick(host->Widget(), Qt::Key_Down);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_TRUE(host->keys.empty()) << "the parent's keys went to the list";
    QTest::keyClick(host->Widget(), Qt::Key_Return);
    EXPECT_EQ(rec.got, (std::vector<int>{1}));
    EXPECT_FALSE(list->IsPoppedUp());
    QTest::keyClick(host->Widget(), Qt::Key_Down);
    EXPECT_EQ(host->keys.size(), 1u) << "after closing the parent has its keys again";
}

TEST_F(PopupList, EscClickOutsideAndDeactivationCancel)
{
    pop();
    QTest::keyClick(host->Widget(), Qt::Key_Escape);
    EXPECT_EQ(rec.got, (std::vector<int>{-1}));

    list->Popup(100, 100);
    // A point inside the form but clear of the list, which opens at 100, 100 on the screen.
    TPoint outside = form->ClientToScreen({300, 230});
    CallMouseHooks(WM_LBUTTONDOWN, outside, 0);
    EXPECT_EQ(rec.got, (std::vector<int>{-1, -1}));

    list->Popup(100, 100);
    // Active is set to true first, so that the next call is a change from active to inactive.
    Application->SetActive(true);
    Application->SetActive(false);
    EXPECT_EQ(rec.got, (std::vector<int>{-1, -1, -1}));

    // A release inside accepts the entry under the mouse.
    list->Popup(100, 100);
    QApplication::processEvents();
    // Two pixels into the third row, which is index 2.
    int y = list->GetItemHeight() * 2 + 2;
    QTest::mousePress(list->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    QTest::mouseRelease(list->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    EXPECT_EQ(rec.got.back(), 2);
}

TEST_F(PopupList, OpensAboveAndLeftAtTheScreensEdgeAndScalesColumns)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    pop();
    list->Close(false);
    // The size is taken from a list that has already been opened, because the expected corner
    // below is computed from it.
    int w = list->GetWidth(), h = list->GetHeight();
    list->Popup(screen.right() - 5, screen.bottom() - 5);
    EXPECT_EQ(list->GetLeft(), screen.right() - 5 - w);
    EXPECT_EQ(list->GetTop(), screen.bottom() - 5 - h);
    list->Close(false);

    TZcPopupListBox scaled(nullptr);
    // The object slot carries the column width as a plain number, so it must not be used as a
    // pointer.
    scaled.ColumnWidths()->AddObject("", reinterpret_cast<TObject*>(intptr_t(150)));
    scaled.ColumnWidths()->AddObject("", reinterpret_cast<TObject*>(intptr_t(250)));
    scaled.MaxSize = 200;
    scaled.SetBounds(0, 0, 50, 40);
    scaled.Popup(10, 10);
    // The columns ask for 150 + 250 = 400 but share 198, the limit of 200 less the frame's two
    // pixels: 150 * 198 / 400 = 74.25 gives 74, and 250 * 198 / 400 = 123.75 gives 123.
    EXPECT_EQ(scaled.ColumnSize(0), 74);
    EXPECT_EQ(scaled.ColumnSize(1), 123);
    EXPECT_GE(scaled.GetWidth(), 198);
    EXPECT_EQ(scaled.ClientWidth(), scaled.GetWidth() - 2) << "inside the one-pixel frame";
    scaled.Close(false);
}

TEST_F(PopupList, HeightRowsAndColumnsThatNeverNarrow)
{
    TPopupListBox box(nullptr);
    // An empty list still gets the height of one row, while the twenty entries below stop at
    // seven.
    box.AdjustHeight();
    EXPECT_EQ(box.ClientHeight(), box.GetItemHeight());
    for (int i = 0; i < 20; ++i) box.Items()->Add("entry " + std::to_string(i));
    box.AdjustHeight();
    EXPECT_EQ(box.ClientHeight(), 7 * box.GetItemHeight());
    box.SetCustomDraw(true);
    box.Items()->Add("a very very long entry|x");
    int wide = box.ColumnSize(0);
    // Removing the longest entry doesn't shrink the column; its width can grow but keeps the
    // largest size seen.
    box.Items()->Delete(box.Items()->Count() - 1);
    EXPECT_EQ(box.ColumnSize(0), wide);
    std::string sel;
    std::string text = "entry 1";
    // Both messages carry the address of a std::string, not of a character buffer. The answer goes
    // to a separate, empty string, so it has to come from the list.
    box.Perform(WM_SETTEXT, 0, LPARAM(&text));
    box.Perform(WM_GETTEXT, 0, LPARAM(&sel));
    EXPECT_EQ(sel, "entry 1");
}

namespace {
// The mouse position the hint sees. It keeps its value between tests, so a test sets it before
// showing a hint.
TPoint gCursor{0, 0};
TPoint fakeCursor() { return gCursor; }
}  // namespace

struct Hint : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        hint = new TZcHint(nullptr);
        // From here on the hint asks fakeCursor, so moving the mouse means assigning gCursor.
        hint->CursorPos = &fakeCursor;
        hint->HintWindow()->GetFont()->SetName("DejaVu Sans");
    }
    void TearDown() override { delete hint; }
    TZcHint* hint = nullptr;
};

TEST_F(Hint, WaitsForThePauseShowsAndHidesWhenTheMouseLeaves)
{
    hint->Immediate = false;
    gCursor = {105, 105};
    hint->ActivateHintAtPos({100, 100}, "Parameter ~bold~ text");
    EXPECT_FALSE(hint->GetVisible());
    // The whole pause must pass before the hint shows. With a pause of 500 and an interval of 100,
    // for example, five ticks leave it hidden and the sixth shows it.
    int ticks = Application->HintPause / int(hint->GetInterval());
    for (int i = 0; i < ticks; ++i) hint->ExecHintTimer();
    EXPECT_FALSE(hint->GetVisible());
    hint->ExecHintTimer();
    EXPECT_TRUE(hint->GetVisible());
    SaveScreenshot(hint->HintWindow(), "TZcHintWindow_shown");
    EXPECT_EQ(hint->Phase, hsShow);
    // One hint area's height above the given position, which still counts as being over the text.
    gCursor = {100, 100 - hint->HintArea.Height()};  // the line above still counts
    hint->ExecHintTimer();
    EXPECT_TRUE(hint->GetVisible());
    gCursor = {500, 500};
    hint->ExecHintTimer();
    EXPECT_FALSE(hint->GetVisible());

    // Leaving before the pause ends: never shown.
    gCursor = {105, 105};
    hint->ActivateHintAtPos({100, 100}, "Again");
    gCursor = {500, 500};
    for (int i = 0; i < 20; ++i) hint->ExecHintTimer();
    EXPECT_FALSE(hint->GetVisible());
}

TEST_F(Hint, HidePauseAndNoAutoHide)
{
    gCursor = {105, 105};
    hint->ActivateHintAtPos({100, 100}, "Shown at once");
    EXPECT_TRUE(hint->GetVisible());
    int ticks = Application->HintHidePause / int(hint->GetInterval()) + 1;
    for (int i = 0; i < ticks; ++i) hint->ExecHintTimer();
    hint->ExecHintTimer();
    EXPECT_FALSE(hint->GetVisible());

    hint->AutoHide = false;
    hint->ActivateHintAtPos({100, 100}, "Stays");
    gCursor = {900, 900};
    // With AutoHide off neither the distant mouse nor the passing ticks close the hint; CancelHint
    // does.
    for (int i = 0; i < 100; ++i) hint->ExecHintTimer();
    EXPECT_TRUE(hint->GetVisible());
    hint->CancelHint();
    EXPECT_FALSE(hint->GetVisible());
}

TEST_F(Hint, StaysOnTheScreenAndMeasuresLines)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    gCursor = {screen.right() - 2, screen.bottom() - 2};
    hint->ActivateHintAtPos(gCursor, "A hint near the corner");
    TZcHintWindow* w = hint->HintWindow();
    // QRect::right() is the last pixel inside, so the first one outside is right() + 1; bottom()
    // works the same way.
    EXPECT_LE(w->GetLeft() + w->GetWidth(), screen.right() + 1);
    EXPECT_LE(w->GetTop() + w->GetHeight(), screen.bottom() + 1);
    gCursor = {10, -50};
    hint->ActivateHintAtPos({10, -50}, "Above the top");
    EXPECT_EQ(w->GetTop(), 0);

    TSize one = w->MeasureText("first ~line~");
    // Measuring also splits the text at the line break and leaves the result in Lines().
    TSize two = w->MeasureText("first ~line~\r\nsecond line");
    EXPECT_EQ(w->Lines()->Count(), 2);
    EXPECT_GT(two.cy, one.cy);
    gCursor = {205, 205};
    hint->ActivateHintAtPos({200, 200}, "first ~line~\r\nsecond ~bold~ line");
    SaveScreenshot(w, "TZcHintWindow_lines");
}
