// Tests of the fields-selection dialog.
#include <gtest/gtest.h>

#include <QTimer>
#include <QtTest/QTest>

#include <string>

#include "components/design/zcfieldsselectdlg.h"
#include "platform/uiservice.h"
#include "platform/visual/screenshot.h"
#include "tests/visual_app.h"

namespace {

// Moves field names between the source list and the chosen list of the dialog, by buttons, mouse
// and value, and finally runs the whole dialog through ZcShowFieldsDialog. A name is in one list
// at a time: moving it takes it out of the other. The source list sorts itself, while the chosen
// list keeps the order in which names arrive, and its value is joined by semicolons. Tests that
// select chosen items from code call SetButtons() before they read whether a move button is
// enabled.
struct FieldsDialog : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        d = new TZcFieldsSelection(nullptr);
        // Given unsorted on purpose. The list sorts the names, so the tests address Age, City,
        // Email, Name and Zip as items 0 to 4.
        d->SrcList->Items()->SetCommaText("Name,City,Age,Zip,Email");
    }
    void TearDown() override { delete d; }
    std::string src() const { return d->SrcList->Items()->CommaText(); }
    TZcFieldsSelection* d = nullptr;
};

TEST_F(FieldsDialog, ChosenValueIsTrimmedDeduplicatedAndFiltered)
{
    // Blanks around a name are cut, the empty entry and Unknown are dropped, and Zip is taken
    // once. Its later place counts, so the result is Age;Zip and not Zip;Age.
    d->SetChosenFields(" Zip ;Age;Unknown;;Zip");
    EXPECT_EQ(d->GetChosenFields(), "Age;Zip");
    EXPECT_EQ(src(), "City,Email,Name") << "the source list stays sorted";
    // Exclude is enabled without a selection as long as the chosen list has items, while moving up
    // needs a selected one.
    EXPECT_TRUE(d->ExcludeBtn->GetEnabled());
    EXPECT_FALSE(d->MoveUpBtn->GetEnabled()) << "nothing is selected";
    // Setting a value replaces the earlier choice and does not add to it.
    d->SetChosenFields("");
    EXPECT_EQ(d->GetChosenFields(), "");
}

TEST_F(FieldsDialog, IncludeExcludeAndTheirAllForms)
{
    d->SrcList->SetSelected(2, true);  // Email
    d->SrcList->SetSelected(4, true);  // Zip
    d->IncludeBtn->Click();
    EXPECT_EQ(d->GetChosenFields(), "Email;Zip");
    EXPECT_EQ(src(), "Age,City,Name");
    // Email was item 2. With Email and Zip gone, Age, City and Name remain, so the selection falls
    // on Name.
    EXPECT_TRUE(d->SrcList->GetSelected(2)) << "the place of the first moved item is selected again";

    d->SrcList->ClearSelection();
    // Selects Name, the last of three. Two items remain after the move, so index 2 is past the end
    // and item 1, City, is selected.
    d->SrcList->SetSelected(2, true);
    d->IncludeBtn->Click();
    EXPECT_TRUE(d->SrcList->GetSelected(1)) << "past the end: the last item";

    d->IncAllBtn->Click();
    // The remaining names are appended in the order of the source list, after those chosen before.
    EXPECT_EQ(d->GetChosenFields(), "Email;Zip;Name;Age;City");
    EXPECT_FALSE(d->IncludeBtn->GetEnabled());
    EXPECT_FALSE(d->IncAllBtn->GetEnabled());

    d->DstList->SetSelected(0, true);
    d->ExcludeBtn->Click();
    EXPECT_EQ(src(), "Email");
    d->ExAllBtn->Click();
    // Names coming back are sorted in again, whatever their order in the chosen list was.
    EXPECT_EQ(src(), "Age,City,Email,Name,Zip");
    EXPECT_EQ(d->GetChosenFields(), "");
    EXPECT_FALSE(d->ExcludeBtn->GetEnabled());
    EXPECT_FALSE(d->ExAllBtn->GetEnabled());
}

TEST_F(FieldsDialog, MovesUpAndDownKeepTheSelection)
{
    d->SetChosenFields("Name;City;Age;Zip");
    // Selects City and Zip, two items that are not neighbours, so each has an unselected one above
    // it to change places with.
    d->DstList->SetSelected(1, true);
    d->DstList->SetSelected(3, true);
    d->SetButtons();
    EXPECT_TRUE(d->MoveUpBtn->GetEnabled());
    EXPECT_FALSE(d->MoveDownBtn->GetEnabled()) << "the last item is selected";
    d->MoveUpBtn->Click();
    // City and Name change places, and so do Zip and Age; the selection moves along from 1 and 3
    // to 0 and 2.
    EXPECT_EQ(d->GetChosenFields(), "City;Name;Zip;Age");
    EXPECT_TRUE(d->DstList->GetSelected(0));
    EXPECT_TRUE(d->DstList->GetSelected(2));
    // With the first item selected nothing moves, not even the other selected item.
    d->MoveUpBtn->Click();
    EXPECT_EQ(d->GetChosenFields(), "City;Name;Zip;Age");
    // Moving down is the exact reverse here: items 0 and 2 go back to 1 and 3.
    d->MoveDownBtn->Click();
    EXPECT_EQ(d->GetChosenFields(), "Name;City;Age;Zip");
    EXPECT_TRUE(d->DstList->GetSelected(1));
    EXPECT_TRUE(d->DstList->GetSelected(3));
}

TEST_F(FieldsDialog, MouseSelectsAndDoubleClickMoves)
{
    d->Show();
    QApplication::processEvents();
    QWidget* w = d->SrcList->Widget();
    const int h = d->SrcList->GetItemHeight();
    // The y values hit the middle of a row: with a height of 16, row 0 is at 10 and row 2 at 42.
    // Ctrl on the second click adds to the selection instead of replacing it.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, h / 2 + 2));            // Age
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 2 * h + h / 2 + 2));  // Email
    EXPECT_EQ(d->SrcList->SelCount(), 2);
    d->IncludeBtn->Click();
    EXPECT_EQ(d->GetChosenFields(), "Age;Email");
    // A double click on the first chosen item, Age, sends it back to the source list.
    QTest::mouseDClick(d->DstList->Widget(), Qt::LeftButton, {}, QPoint(20, h / 2 + 2));
    EXPECT_EQ(d->GetChosenFields(), "Email");
    // Email is the only item left, so it is also the first one, which disables the move up.
    d->DstList->SetSelected(0, true);
    d->SetButtons();
    QApplication::processEvents();
    SaveScreenshot(d, "TZcFieldsSelection");
    // A disabled button shows so: the up arrow in the shadow colour, not black.
    ASSERT_FALSE(d->MoveUpBtn->GetEnabled());
    QImage shot = d->Widget()->grab().toImage();
    bool black = false, shadow = false;
    for (int y = d->MoveUpBtn->GetTop(); y < d->MoveUpBtn->GetTop() + d->MoveUpBtn->GetHeight(); ++y)
        for (int x = d->MoveUpBtn->GetLeft(); x < d->MoveUpBtn->GetLeft() + d->MoveUpBtn->GetWidth(); ++x) {
            QRgb c = shot.pixel(x, y);
            black |= qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0;
            // QRgb and the Windows colour value keep red and blue in opposite places, so the pixel
            // is rebuilt with RGB() before it is compared.
            shadow |= RGB(qRed(c), qGreen(c), qBlue(c)) == ColorToRGB(clBtnShadow);
        }
    EXPECT_FALSE(black);
    EXPECT_TRUE(shadow);
}

TEST(FieldsDialogRun, OkStoresCancelKeepsAndNoFieldsIsReported)
{
    // This test has no fixture, so it has to see to the application object itself before a dialog
    // can be made.
    qorTestApp();
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* old = qor::platform::setUiService(&ui);
    TStringList none;
    std::string value = "x";
    // With an empty list the dialog is not offered: the message goes to the UI service, the call
    // returns false and the value stays.
    EXPECT_FALSE(ZcShowFieldsDialog("Fields", value, &none));
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "No fields are available.");
    EXPECT_EQ(value, "x");

    TStringList fields;
    fields.SetCommaText("B,A,C");
    // Must be called before the dialog is run: the call blocks, and the timer fires in its event
    // loop, finds the form by its caption and presses the buttons. The flag is captured by value
    // because this function has returned by then.
    auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto* f = dynamic_cast<TZcFieldsSelection*>(Screen->Forms(i)); f && f->GetText() == "Pick") {
                    f->IncAllBtn->Click();
                    (ok ? f->OKBtn : f->CancelBtn)->Click();
                }
        });
    };
    value = "C";
    answer(false);
    EXPECT_FALSE(ZcShowFieldsDialog("Pick", value, &fields));
    // The lists were changed before Cancel was pressed, so this shows that the value is written
    // only on OK.
    EXPECT_EQ(value, "C");
    answer(true);
    EXPECT_TRUE(ZcShowFieldsDialog("Pick", value, &fields));
    // C was chosen beforehand and stays in front; A and B follow in sorted order.
    EXPECT_EQ(value, "C;A;B");
    qor::platform::setUiService(old);
}

}  // namespace
