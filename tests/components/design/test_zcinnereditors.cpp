// Tests of the masked, date, time and graph inner editors.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPainter>
#include <QtTest/QTest>

#include <cstdlib>
#include <string>

#include "components/design/zcdtedit.h"
#include "components/design/zceditors.h"
#include "components/design/zcmaskedit.h"
#include "platform/classes/sysutils.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "tests/components/design/floating_screenshot.h"
#include "tests/visual_app.h"

namespace {

// Gives each test a visible form. Events are processed after Show and after an editor is placed,
// so that pending window work is done before a test sends keys or clicks.
struct InnerEditors : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetBounds(80, 80, 320, 200);
        form->Show();
        QApplication::processEvents();
    }
    void TearDown() override { delete form; }
    // Returns the outer edit; tests reach the inner editor through GetEdit and cast it to the
    // class they passed in, so the two must match. The form is the owner, and the tests do not
    // delete the edit themselves.
    TZcEdit* place(TClass editor, int top)
    {
        auto* e = new TZcEdit(form);
        e->SetParent(form);
        e->SetBounds(20, top, 180, 21);
        e->SetEditorClass(editor);
        QApplication::processEvents();
        return e;
    }
    TForm* form = nullptr;
};

TEST(MaskEdit, MaskTranslation)
{
    // A mask has up to three parts split by semicolons: the pattern, whether literals are kept,
    // and the blank character. The translation carries the blank over, uses an underscore when it
    // is absent, and reports the middle part through keep. Digits swap meaning between the two
    // notations: 0 demands a digit in the source mask and 9 does so in Qt, so 000-0000 becomes
    // 999-9999. The leading exclamation mark has no counterpart and is dropped.
    struct Row {
        const char* mask;
        const char* input;
        bool keep;
    } rows[] = {
        {"", "", true},
        {"000-0000;1;_", "999-9999;_", true},
        {"!99/99/00;0; ", "00/00/99; ", false},
        {">LL<ll", ">AA<aa;_", true},
        {"<>aA\\9", "!nN\\9;_", true},
        {"(999) Cc", "(000) Xx;_", true},
    };
    for (const Row& r : rows) {
        // Starts as the opposite of the expected value, so a translation that forgets to set it
        // fails.
        bool keep = !r.keep;
        EXPECT_EQ(ZcMaskToInputMask(r.mask, keep), r.input) << r.mask;
        EXPECT_EQ(keep, r.keep) << r.mask;
    }
}

TEST_F(InnerEditors, MaskEditDropsLiteralsWhenAsked)
{
    TZcEdit* e = place(TZcMaskEdit::StaticClass(), 20);
    auto* m = static_cast<TZcMaskEdit*>(e->GetEdit());
    m->SetEditMask("000-0000;1;_");
    e->SetFocus();
    QApplication::processEvents();
    QLineEdit* line = m->Q();
    // Typing fills the mask from the cursor, so the cursor has to be at the start. The seven
    // digits step over the dash, which the user does not type.
    line->setCursorPosition(0);
    QTest::keyClicks(line, "5551234");
    EXPECT_EQ(e->GetText(), "555-1234");
    // With 0 in the middle part the same keystrokes read back without the dash.
    m->SetEditMask("000-0000;0;_");
    line->setText("");
    line->setCursorPosition(0);
    QTest::keyClicks(line, "5551234");
    EXPECT_EQ(e->GetText(), "5551234");
    SaveScreenshot(form, "TZcMaskEdit");
}

TEST_F(InnerEditors, DateEditTextFollowsTheCheckBox)
{
    TZcEdit* e = place(TZcDateEdit::StaticClass(), 20);
    EXPECT_EQ(e->GetNumButtons(), 0) << "a picker brings its own drop-down";
    auto* d = static_cast<TZcDateEdit*>(e->GetEdit());
    e->SetText("3/14/2024");
    EXPECT_EQ(e->GetText(), "3/14/2024");
    // Clearing the check box hides the date from the text but does not forget it.
    d->SetChecked(false);
    EXPECT_EQ(e->GetText(), "") << "unchecked reads empty whatever date it holds";
    EXPECT_EQ(d->GetDateTime().date(), QDate(2024, 3, 14));
    // ISO order is accepted as well, and setting a date checks the box again. Reading back gives
    // month, day and year without leading zeros.
    e->SetText("2024-12-01");
    EXPECT_EQ(e->GetText(), "12/1/2024");
    e->SetText("");
    EXPECT_FALSE(d->GetChecked());
    EXPECT_EQ(e->GetText(), "");
    EXPECT_THROW(d->SetText("31/31/2024"), EConvertError);
    SaveScreenshot(form, "TZcDateEdit");
}

TEST_F(InnerEditors, DateEditDropsItsCalendar)
{
    TZcEdit* e = place(TZcDateEdit::StaticClass(), 20);
    e->SetText("3/14/2024");
    // The real Qt picker is a child of the editor's widget and is looked up so that the mouse
    // press can go straight to it.
    auto* picker = e->GetEdit()->Widget()->findChild<QDateTimeEdit*>();
    ASSERT_TRUE(picker);
    // The editor answers the combo box message for its calendar, 1 while dropped and 0 otherwise,
    // so callers can treat it like a drop-down list.
    EXPECT_EQ(e->GetEdit()->Perform(CB_GETDROPPEDSTATE, 0, 0), 0);
    // A press on the picker's arrow drops the calendar.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
    QApplication::processEvents();
    ASSERT_TRUE(picker->calendarWidget());
    EXPECT_EQ(e->GetEdit()->Perform(CB_GETDROPPEDSTATE, 0, 0), 1);
    SaveWithFloatingWindow(form, picker->calendarWidget()->window(), "TZcDateEdit_droppedDown");
    // Escape closes the calendar without choosing, so the date must be the same afterwards.
    QTest::keyClick(picker->calendarWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(e->GetEdit()->Perform(CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(e->GetText(), "3/14/2024");
}

TEST_F(InnerEditors, TimeEditReadsAndWritesTimes)
{
    TZcEdit* e = place(TZcTimeEdit::StaticClass(), 50);
    auto* t = static_cast<TZcTimeEdit*>(e->GetEdit());
    // Times read back with two-digit hours and with seconds, on a 24-hour clock: 1:15 PM becomes
    // 13:15:00. The empty row comes last so that it has to clear a time already held.
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {{"7:05", "07:05:00"}, {"23:59:30", "23:59:30"}, {"1:15 PM", "13:15:00"}, {"", ""}};
    for (const Row& r : rows) {
        t->SetText(r.in);
        EXPECT_EQ(t->GetText(), r.out) << r.in;
    }
    EXPECT_THROW(t->SetText("noon"), EConvertError);
    t->SetText("9:30");
    SaveScreenshot(form, "TZcTimeEdit");
}

// A picture editor whose picture is a red square.
class TRedGraphEdit : public TGraphEdit {
public:
    explicit TRedGraphEdit(TComponent* AOwner) : TGraphEdit(AOwner)
    {
        bmp.SetSize(4, 4);
        bmp.GetCanvas()->GetBrush()->SetColor(clRed);
        bmp.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    }
    // Hands out a pointer to its own member, which is good only while the editor lives; the caller
    // must not free it.
    TGraphic* GetGraphic() override { return &bmp; }
    TBitmap bmp;
};

TEST_F(InnerEditors, GraphEditPaintsOnlyInsidePropertyCells)
{
    TBitmap target;
    target.SetSize(40, 20);
    // Paints a fresh editor with the given owner and returns the pixel at the middle of the
    // target. The canvas is filled with white first, so red from one probe cannot be mistaken for
    // the result of the next.
    auto probe = [&](TComponent* owner) {
        target.GetCanvas()->GetBrush()->SetColor(clWhite);
        target.GetCanvas()->FillRect(Rect(0, 0, 40, 20));
        TRedGraphEdit g(owner);
        g.SetBounds(0, 0, 40, 20);
        g.PaintToCanvas(target.GetCanvas(), 0, 0);
        return target.GetCanvas()->GetPixel(20, 10);
    };
    TCustomZcPropEditor cell(nullptr);
    TZcEdit plain(nullptr);
    // The owner alone makes the difference: inside a property cell the picture reaches the middle,
    // while under a plain edit the white background stays.
    EXPECT_EQ(probe(&cell), clRed);
    EXPECT_EQ(probe(&plain), clWhite);
}

}  // namespace
