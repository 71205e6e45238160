// Tests of the edit controls with buttons: parts, popups, commits, borders and properties.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QLineEdit>
#include <QPainter>
#include <QScreen>

#include "components/base/zcsystem_classreg.h"
#include "components/design/zcedit.h"
#include "platform/visual/forms.h"
#include "platform/visual/hooks.h"
#include "platform/visual/screenshot.h"
#include "tests/components/design/floating_screenshot.h"
#include "tests/visual_app.h"

namespace {

// A drop-down list with three entries, chosen by name as the popup class.
class TTestPopupList : public TPopupListBox {
    QOR_CLASS(TTestPopupList)
public:
    explicit TTestPopupList(TComponent* AOwner) : TPopupListBox(AOwner) {}
    // The list is emptied first, so building it again does not double the entries. The tests rely
    // on alpha, beta and gamma having the indexes 0, 1 and 2.
    void BuildList() override
    {
        Items()->Clear();
        for (const char* s : {"alpha", "beta", "gamma"}) Items()->Add(s);
    }
};

// An edit source that upper-cases what it is given, to show the read-back.
class TUpperSource : public TEditSource {
    QOR_CLASS(TUpperSource)
public:
    explicit TUpperSource(TComponent* AOwner) : TEditSource(AOwner) {}
    std::string GetValue() override { return value; }
    // Stores "abc" as "ABC", so a test can tell text that came back from the source from text that
    // was typed. The cast matters because toupper is undefined for negative char values.
    void SetValue(const std::string& Text) override
    {
        value = Text;
        for (char& c : value) c = char(std::toupper(static_cast<unsigned char>(c)));
        ++commits;
    }
    std::string value;
    // Lets a test show that typing alone has not reached the source yet.
    int commits = 0;
};

}  // namespace

QOR_IMPLEMENT_CLASS(TTestPopupList, TPopupListBox, "TestZcedit") {}
QOR_IMPLEMENT_CLASS(TUpperSource, TEditSource, "TestZcedit") {}

namespace {

struct Counter : TObject {
    int changes = 0, clicks = 0, drops = 0;
    TZcEdit* widen = nullptr;
    void Changed(TObject*) { ++changes; }
    void Clicked(TObject*) { ++clicks; }
    // Runs while the list is opening. When widen is set, it makes the list 260 wide, which is more
    // than the 150 of the control, before the list is placed.
    void Dropped(TObject*)
    {
        ++drops;
        if (widen) widen->GetPopupWindow()->SetWidth(260);
    }
};

struct ZcEdit : VisualTest {
    // Builds a visible, active form for each test, since simulated keys and focus changes need a
    // window that is shown and active.
    void SetUp() override
    {
        VisualTest::SetUp();
        // The registrations are process-wide while SetUp runs for each test. The static variable
        // makes them happen once.
        static const bool registered = [] {
            RegisterPopupClass(&TypeInfoString, nullptr, "test", TTestPopupList::StaticClass());
            RegisterEditSource(TUpperSource::StaticClass());
            SafeRegisterClasses({TTestPopupList::StaticClass(), TUpperSource::StaticClass()});
            return true;
        }();
        (void)registered;
        form = new TForm(nullptr);
        form->SetBounds(60, 60, 320, 200);
        edit = new TZcEdit(form);
        edit->SetParent(form);
        edit->SetBounds(20, 20, 150, 21);
        other = new TEdit(form);
        other->SetParent(form);
        other->SetBounds(20, 120, 100, 24);
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        QApplication::processEvents();
    }
    // The form owns both edits, so deleting it frees them too.
    void TearDown() override { delete form; }

    // Both classes are chosen by name, which works because SetUp registered them. Tests that skip
    // this call run with the default list and source.
    void useList()
    {
        edit->SetPopupWindowClass("TTestPopupList");
        edit->SetEditSourceClass("TUpperSource");
    }
    // Null unless useList was called first, because the default source is of another class.
    TUpperSource* source() { return dynamic_cast<TUpperSource*>(edit->GetEditSource()); }
    // Keys go to the inner editor. The TZcEdit around it is only the container and draws the
    // buttons.
    QWidget* editorWidget() { return edit->GetEdit()->Widget(); }
    // The middle of a button, in the container's widget.
    QPoint buttonPoint(TButtonParams* b)
    {
        TEditButton* btn = b->Button();
        return QPoint(btn->GetLeft() + btn->GetWidth() / 2, btn->GetTop() + btn->GetHeight() / 2);
    }
    // Events are processed after the click, so anything it queued has taken effect before the
    // caller checks the result.
    void clickButton1()
    {
        QTest::mouseClick(edit->Widget(), Qt::LeftButton, Qt::NoModifier, buttonPoint(edit->GetButton1()));
        QApplication::processEvents();
    }

    TForm* form = nullptr;
    TZcEdit* edit = nullptr;
    TEdit* other = nullptr;
};

TEST_F(ZcEdit, PartsAndLayout)
{
    ASSERT_NE(edit->GetEdit(), nullptr);
    EXPECT_EQ(edit->GetEdit()->ClassName(), "TZcSimpleEdit");
    EXPECT_EQ(edit->GetPopupWindow()->ClassName(), "TPopupListBox");
    EXPECT_EQ(edit->GetPopupWindowClass(), "TPopupListBox");
    EXPECT_EQ(edit->GetEditSource()->ClassName(), "TDummyEditSource");
    EXPECT_TRUE(edit->GetEdit()->GetTabStop());
    EXPECT_FALSE(edit->GetTabStop()) << "the inner editor carries the tab stop";

    // One button at the right edge, inside the sunken edge; the editor fills the rest.
    TEditButton* b1 = edit->GetButton1()->Button();
    EXPECT_TRUE(b1->GetVisible());
    EXPECT_FALSE(edit->GetButton2()->GetVisible());
    // The sunken edge is 2 pixels wide, so in a control 150 wide the button ends at 148, and the
    // editor ends where the button begins.
    EXPECT_EQ(b1->GetLeft() + b1->GetWidth(), edit->GetWidth() - 2);
    EXPECT_EQ(edit->GetEdit()->GetLeft() + edit->GetEdit()->GetWidth(), b1->GetLeft());

    // Counts outside 0 to 2 are ignored, not clamped: after 3 the count is still 1 and not 2.
    for (int bad : {3, -1}) {
        edit->SetNumButtons(bad);
        EXPECT_EQ(edit->GetNumButtons(), 1) << bad;
    }
    edit->SetNumButtons(2);
    TEditButton* b2 = edit->GetButton2()->Button();
    EXPECT_TRUE(b2->GetVisible());
    EXPECT_EQ(b1->GetLeft() + b1->GetWidth(), b2->GetLeft());
    EXPECT_EQ(b2->GetLeft() + b2->GetWidth(), edit->GetWidth() - 2);
    // NumButtons is the number of visible buttons, not a separate setting. Hiding the first leaves
    // 1 even though the remaining one is Button2.
    edit->GetButton1()->SetVisible(false);
    EXPECT_EQ(edit->GetNumButtons(), 1);
    edit->GetButton2()->SetVisible(false);
    EXPECT_EQ(edit->GetNumButtons(), 0);
    // Without buttons only the edge on both sides is lost, so the editor is 146 wide in a control
    // of 150.
    EXPECT_EQ(edit->GetEdit()->GetWidth(), edit->GetWidth() - 4);
    SaveScreenshot(edit, "TZcEdit_noButtons");
}

TEST_F(ZcEdit, ClassNamesFallBackOrLeaveNoPopup)
{
    edit->SetEditClass("TNoSuchEditor");
    EXPECT_EQ(edit->GetEdit()->ClassName(), "TZcSimpleEdit");
    // Registered by name but not as an edit class.
    edit->SetEditClass("TUpperSource");
    EXPECT_EQ(edit->GetEdit()->ClassName(), "TZcSimpleEdit");
    edit->SetEditSourceClass("TNoSuchSource");
    EXPECT_EQ(edit->GetEditSource()->ClassName(), "TDummyEditSource");
    // This class is known by name but is no popup class, and a dummy stands in for it. A name that
    // is not known at all leaves no popup, so users of GetPopupWindow have to expect null.
    edit->SetPopupWindowClass("TZcSimpleEdit");
    EXPECT_EQ(edit->GetPopupWindow()->ClassName(), "TDummyPopup");
    edit->Drop();
    EXPECT_FALSE(edit->GetDroppedDown()) << "a dummy popup never drops down";
    edit->SetPopupWindowClass("TNoSuchPopup");
    EXPECT_EQ(edit->GetPopupWindow(), nullptr);
    // With no popup window, neither the property nor the button may open anything or fail.
    edit->SetDroppedDown(true);
    EXPECT_FALSE(edit->GetDroppedDown());
    clickButton1();
    EXPECT_FALSE(edit->GetDroppedDown());

    edit->SetText("kept");
    // Choosing an edit class must carry the text over to the inner editor that results.
    edit->SetEditClass("TZcSimpleEdit");
    EXPECT_EQ(edit->GetText(), "kept");
}

TEST_F(ZcEdit, EnterCommitsTypedTextToTheEditSource)
{
    useList();
    Counter n;
    edit->OnChange.Bind(&n, &Counter::Changed);
    edit->SetFocus();
    QApplication::processEvents();
    QTest::keyClicks(editorWidget(), "abc");
    EXPECT_EQ(edit->GetText(), "abc");
    // One change is reported per key, so three keys give 3, while the source has seen no commit
    // yet.
    EXPECT_EQ(n.changes, 3);
    EXPECT_TRUE(edit->GetModified());
    EXPECT_EQ(source()->commits, 0);
    QTest::keyClick(editorWidget(), Qt::Key_Return);
    EXPECT_EQ(source()->value, "ABC");

    // Leaving the control commits too.
    QTest::keyClicks(editorWidget(), "d");
    // Moving the focus to the other edit is the second way to commit, and the events have to run
    // for the focus change to arrive.
    other->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(source()->value, "ABCD");

    edit->SetReadOnly(true);
    edit->SetFocus();
    QTest::keyClicks(editorWidget(), "zz");
    // Two things show here: the read-only edit refused the keys, and the earlier commits left the
    // text as typed, although the source holds "ABCD". Only a choice from the list reads the
    // source back into the edit.
    EXPECT_EQ(edit->GetText(), "abcd");
}

TEST_F(ZcEdit, DropDownButtonOpensAndClosesAndOutsidePressCancels)
{
    useList();
    Counter n;
    edit->OnDropDown.Bind(&n, &Counter::Dropped);
    edit->SetText("beta");
    clickButton1();
    ASSERT_TRUE(edit->GetDroppedDown());
    EXPECT_EQ(n.drops, 1);
    TWinControl* pop = edit->GetPopupWindow();
    EXPECT_TRUE(pop->Widget()->isVisible());
    EXPECT_TRUE(pop->Widget()->isWindow()) << "the list floats above the form";
    EXPECT_EQ(static_cast<TPopupListBox*>(pop)->GetItemIndex(), 1) << "the edit's text is selected";
    // Right below the control, as wide as it.
    // Over the control's sunken edge, which the list's own frame replaces.
    TPoint below = form->ClientToScreen({edit->GetLeft(), edit->GetTop() + edit->GetHeight() - 2});
    // The list overlaps the control's lower edge by 2 pixels. With top 20 and height 21 it starts
    // at 39 in the form's coordinates.
    EXPECT_EQ(pop->GetLeft(), below.X);
    EXPECT_EQ(pop->GetTop(), below.Y);
    EXPECT_EQ(pop->GetWidth(), edit->GetWidth());
    SaveWithFloatingWindow(form, pop->Widget(), "TZcEdit_droppedDown");

    clickButton1();
    EXPECT_FALSE(edit->GetDroppedDown()) << "the second click closes it";
    EXPECT_FALSE(pop->Widget()->isVisible());
    EXPECT_EQ(edit->GetText(), "BETA") << "closed by its button, the list's entry is taken and committed";

    // A press outside both the list and the control closes it without taking the entry.
    clickButton1();
    ASSERT_TRUE(edit->GetDroppedDown());
    QTest::keyClick(editorWidget(), Qt::Key_Down);
    // The edit holds "BETA" and the list opened on beta, index 1, so matching ignores case and one
    // Down leads to 2.
    EXPECT_EQ(static_cast<TPopupListBox*>(pop)->GetItemIndex(), 2) << "keys go to the open list";
    EXPECT_EQ(edit->GetText(), "BETA");
    // Had this press accepted the entry, the edit would now show GAMMA, because index 2 was
    // selected.
    QTest::mousePress(other->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(other->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_FALSE(edit->GetDroppedDown());
    EXPECT_EQ(edit->GetText(), "BETA");
    // The global that tracks the open popup has to be cleared on closing, or later presses would
    // still be handled as if the list were open.
    EXPECT_EQ(PopupControl, nullptr);
}

TEST_F(ZcEdit, EnterInTheListAcceptsAndCommits)
{
    useList();
    edit->SetText("alpha");
    edit->SetFocus();
    // Alt with Down opens the list from the keyboard. While it is open, a plain Down moves the
    // selection, here from alpha to beta.
    QTest::keyClick(editorWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->GetDroppedDown());
    QTest::keyClick(editorWidget(), Qt::Key_Down);
    QTest::keyClick(editorWidget(), Qt::Key_Return);
    EXPECT_FALSE(edit->GetDroppedDown());
    // The source upper-cases: the text read back replaces the chosen one.
    EXPECT_EQ(source()->value, "BETA");
    EXPECT_EQ(edit->GetText(), "BETA");

    // Escape closes without accepting.
    QTest::keyClick(editorWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->GetDroppedDown());
    // Selects alpha before Escape, so an accepted entry would show up as a changed text.
    QTest::keyClick(editorWidget(), Qt::Key_Up);
    QTest::keyClick(editorWidget(), Qt::Key_Escape);
    EXPECT_FALSE(edit->GetDroppedDown());
    EXPECT_EQ(edit->GetText(), "BETA");

    // A click on an entry takes it.
    edit->SetText("alpha");
    clickButton1();
    ASSERT_TRUE(edit->GetDroppedDown());
    auto* list = static_cast<TPopupListBox*>(edit->GetPopupWindow());
    // Two item heights plus 2 pixels lies just inside the third entry. With a height of 16 that is
    // row 34, within 32 to 47, which is gamma.
    QPoint at(5, list->GetItemHeight() * 2 + 2);
    QTest::mousePress(list->Widget(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->Widget(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    EXPECT_FALSE(edit->GetDroppedDown());
    EXPECT_EQ(edit->GetText(), "GAMMA");
}

TEST_F(ZcEdit, ButtonsWithHandlersAndDropOnClick)
{
    useList();
    Counter n;
    edit->GetButton1()->Button()->ButtonClick.Bind(&n, &Counter::Clicked);
    clickButton1();
    EXPECT_EQ(n.clicks, 1);
    EXPECT_FALSE(edit->GetDroppedDown()) << "a button with its own handler never opens the list";
    // Removing the handler gives the button back its normal job of opening the list.
    edit->GetButton1()->Button()->ButtonClick = nullptr;

    edit->SetDropOnClick(true);
    // The click goes into the text area and not on a button. With DropOnClick set it toggles the
    // list just as the button does.
    QTest::mouseClick(editorWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(edit->GetDroppedDown());
    // The click that closes the list does not open it again.
    QTest::mouseClick(editorWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_FALSE(edit->GetDroppedDown());
}

TEST_F(ZcEdit, WideListIsRightAlignedAndOpensAboveAtTheScreensBottom)
{
    useList();
    Counter n;
    n.widen = edit;
    edit->OnDropDown.Bind(&n, &Counter::Dropped);
    edit->SetLeft(150);
    // Wider than the control: widened lists keep their width, set before the text goes in.
    auto* list = static_cast<TPopupListBox*>(edit->GetPopupWindow());
    edit->Drop();
    ASSERT_TRUE(edit->GetDroppedDown());
    TPoint right = form->ClientToScreen({edit->GetLeft() + edit->GetWidth(), 0});
    // The control spans 150 to 300 in the form, and the list is 260 wide, so it starts at 40 and
    // both end at the same right edge.
    EXPECT_EQ(list->GetLeft() + list->GetWidth(), right.X);
    edit->CloseDropped(false);

    QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The form's top goes 80 pixels above the bottom of the screen. The control ends 41 pixels
    // further down, which leaves under 40 for the list, too little to open below.
    const int nearBottom = screen.bottom() - 80;
    form->SetTop(nearBottom);
    // On an X server the window is where it was until the server says it moved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ClientToScreen({0, 0}).Y >= nearBottom; }, 5000));
    // Without the handler the list is no longer widened while opening, so this part looks at the
    // vertical placement alone.
    edit->OnDropDown = nullptr;
    edit->Drop();
    ASSERT_TRUE(edit->GetDroppedDown());
    // Row 2 lies below the upper sunken edge, so the list covers that edge, just as it covers the
    // lower one when it opens downwards.
    TPoint top = edit->ClientToScreen({0, 2});
    EXPECT_EQ(list->GetTop() + list->GetHeight(), top.Y) << "above the control";
    edit->CloseDropped(false);
}

TEST_F(ZcEdit, BordersAndFlatLook)
{
    edit->SetFlat(true);
    // Puts the focus elsewhere, so the flat look is checked on a control that does not have it.
    other->SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit->IsFlatNow());
    SaveScreenshot(edit, "TZcEdit_flat");
    QWidget* w = edit->Widget();
    EXPECT_EQ(PixelOf(w, 0, 10), ColorToRGB(clBtnFace));
    edit->SetFlat(false);
    edit->SetUseDuverBorder(true);
    edit->SetDuverBorderStyle(dbsLineBorder);
    edit->SetLineColor(clRed);
    edit->Repaint();
    // Column 0 is the left border. The line border colours it, while the plain line style checked
    // below colours the bottom row and leaves this column in the button face colour.
    EXPECT_EQ(PixelOf(w, 0, 10), ColorToRGB(clRed));
    SaveScreenshot(edit, "TZcEdit_lineBorder");
    edit->SetDuverBorderStyle(dbsLine);
    edit->Repaint();
    EXPECT_EQ(PixelOf(w, 10, edit->GetHeight() - 1), ColorToRGB(clRed));
    EXPECT_EQ(PixelOf(w, 0, 10), ColorToRGB(clBtnFace));
}

TEST_F(ZcEdit, PropertySetByNameWithTheWrongKindDoesNotCrash)
{
    const TPropInfo* p = edit->ClassType()->FindProp("Button1");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->SetObj);
    TStringList wrong;
    // The setter takes any object, as a caller working by property name would pass it. It has to
    // check the class before converting, and the button keeps its kind when the object is refused.
    EXPECT_THROW(p->SetObj(edit, &wrong), EPropertyError);
    EXPECT_EQ(edit->GetButton1()->GetKind(), bkDropDown);
}

}  // namespace
