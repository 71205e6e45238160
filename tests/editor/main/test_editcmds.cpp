// Tests of the main window's editing, bookmark and go-to-line commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "components/editor/buffer/zcstring_ui.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/winhelpers.h"
#include "editor/main/editcmds.h"
#include "platform/uiservice.h"
#include "platform/visual/stdctrls_qt.h"
#include "tests/visual_app.h"
#include "toolbars/BarItem.h"

using namespace qor::platform;

namespace {

// Calls the editing, bookmark, go-to-line and popup-enabling functions directly, without the main
// window. The fixture supplies a plain form holding one view with four lines, and installs a
// scripted UI service so that messages are recorded and can be counted. Go-to-line cases queue the
// dialog's answer first and then run the command, which waits for the dialog. Buffer lines count
// from 0, but typed line numbers count from 1.
class EditCommandsTest : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        previousUi = setUiService(&ui);
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        view = new TZOVedu(form);
        view->SetParent(form);
        view->SetBounds(0, 40, 400, 260);
        view->GetSource()->SetTextUtf8("one\ntwo\nthree\nfour");
    }
    void TearDown() override
    {
        // The form owns the view and whatever else a test created on it, so this one delete frees
        // them, while the scripted service is still installed.
        delete form;
        // The service is a member of this fixture, so the previous one must be back before the
        // fixture is destroyed.
        setUiService(previousUi);
    }
    // Answers the next go-to-line dialog with the entry, once it is up.
    static void answerGoToLine(const std::string& entry, int result)
    {
        // Captures by value, because the lambda runs after this function has returned and its
        // parameters are gone.
        QTimer::singleShot(0, [entry, result] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto* f = dynamic_cast<TGoToLineForm*>(Screen->Forms(i))) {
                    f->GoToLineEdit->SetText(entry);
                    f->SetModalResult(result);
                }
        });
    }

    ScriptedUiService ui;
    UiService* previousUi = nullptr;
    TForm* form = nullptr;
    TZOVedu* view = nullptr;
};

TEST_F(EditCommandsTest, ComboBoxUndoesItsOwnEditAndHasNoRedo)
{
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    // setText clears the line edit's undo history while insert adds to it, so one undo leads from
    // "abcd" back to "abc".
    combo->Q()->lineEdit()->setText("abc");
    combo->Q()->lineEdit()->insert("d");
    // Gives the view something to undo as well, so the test can tell whether the combo box's undo
    // leaks into the editor.
    view->GetSource()->InsertString(U"x");
    ASSERT_TRUE(view->GetSource()->UndoAvailable());

    RunEditCommand(combo, EditCommand::Undo);
    EXPECT_EQ(combo->Q()->lineEdit()->text().toStdString(), "abc");
    EXPECT_EQ(view->GetSource()->GetTextUtf8(), "xone\ntwo\nthree\nfour");
    // The undone "d" must not come back: Redo leaves a combo box as it is.
    RunEditCommand(combo, EditCommand::Redo);
    EXPECT_EQ(combo->Q()->lineEdit()->text().toStdString(), "abc");

    RunEditCommand(view, EditCommand::Undo);
    EXPECT_EQ(view->GetSource()->GetTextUtf8(), "one\ntwo\nthree\nfour");
    RunEditCommand(view, EditCommand::Redo);
    EXPECT_EQ(view->GetSource()->GetTextUtf8(), "xone\ntwo\nthree\nfour");
    // No control at all, and a control that isn't a text field: both calls just have to return.
    RunEditCommand(nullptr, EditCommand::Undo);
    RunEditCommand(form, EditCommand::Paste);
}

TEST_F(EditCommandsTest, GutterClickTogglesBookmarkTen)
{
    TCustomMemoSource* source = view->GetSource();
    // The last argument is what was clicked on: 5 leaves the line unmarked, while 0 and -1 below
    // toggle the bookmark. FGetBookmark gives 0 for a line without one.
    GutterClickCommand(view, 2, 5);
    EXPECT_EQ(source->FGetBookmark(2), 0);
    GutterClickCommand(view, 2, 0);
    EXPECT_EQ(source->FGetBookmark(2), GutterBookmark);
    GutterClickCommand(view, 2, -1);
    EXPECT_EQ(source->FGetBookmark(2), 0);

    source->JumpToLine(1);
    ToggleBookmarkCommand(view, 3);
    source->JumpToLine(3);
    GoToBookmarkCommand(view, 3);
    EXPECT_EQ(source->GetCurLine(), 1);
}

TEST(GoToLineEntries, RangeAndForm)
{
    struct Case {
        const char* entry;
        int line;
    };
    // With 4 as the last line, 1 and 4 are accepted and 5 is refused. An empty entry gives 0,
    // distinct from the -1 for a bad one. The last entry has twenty digits and exceeds a 64-bit
    // integer, yet must be refused rather than wrap into range.
    for (const Case c : {Case{"", 0}, Case{"0", -1}, Case{"4", 4}, Case{"1", 1}, Case{"5", -1},
                         Case{"2x", -1}, Case{"abc", -1}, Case{"-1", -1}, Case{"99999999999999999999", -1}})
        EXPECT_EQ(GoToLineEntry(c.entry, 4), c.line) << c.entry;
}

TEST_F(EditCommandsTest, GoToLineMovesTheCaretOrSaysWhy)
{
    form->Show();
    answerGoToLine("4", mrOk);
    GoToLineCommand(view, form);
    EXPECT_EQ(view->GetSource()->GetCurLine(), 3);
    EXPECT_EQ(ui.callCount(), 0u);

    answerGoToLine("5", mrOk);
    GoToLineCommand(view, form);
    // Must be fatal, since the next line reads the first recorded call.
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Invalid Line Number");
    EXPECT_EQ(view->GetSource()->GetCurLine(), 3);

    // A valid number different from the current line, so a caret that stays at 3 proves that
    // Cancel was respected.
    answerGoToLine("1", mrCancel);
    GoToLineCommand(view, form);
    EXPECT_EQ(view->GetSource()->GetCurLine(), 3);

    view->GetSource()->SetTextUtf8("");
    ui.clear();
    // No answer is queued: an empty document must produce the message without opening the dialog.
    GoToLineCommand(view, form);
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Document Empty");
}

TEST_F(EditCommandsTest, PopupsFollowTheBuffer)
{
    TBarItem save(nullptr), saveAll(nullptr), paste(nullptr), selectAll(nullptr), cut(nullptr),
        paste2(nullptr);
    EditorPopupItems items;
    items.Save = &save;
    items.SaveAll = &saveAll;
    items.Paste = &paste;
    items.SelectAll = &selectAll;
    MemoClipboard().SetText("clip");
    EnableEditorPopup(items, view, true, true, false);
    EXPECT_TRUE(save.GetEnabled());
    EXPECT_TRUE(saveAll.GetEnabled());
    EXPECT_TRUE(paste.GetEnabled());
    EXPECT_TRUE(selectAll.GetEnabled());

    view->GetSource()->SetROnly(true);
    EnableEditorPopup(items, view, true, false, true);
    EXPECT_FALSE(save.GetEnabled());
    EXPECT_FALSE(saveAll.GetEnabled());
    EXPECT_FALSE(paste.GetEnabled());
    EnableGenericMemoPopup(&cut, &paste2, view);
    EXPECT_FALSE(cut.GetEnabled());
    EXPECT_FALSE(paste2.GetEnabled());
    // The form is not a text view, so both items are enabled. The previous call had disabled them,
    // so this one has to switch them back on.
    EnableGenericMemoPopup(&cut, &paste2, form);
    EXPECT_TRUE(cut.GetEnabled());
    EXPECT_TRUE(paste2.GetEnabled());
}

}  // namespace
