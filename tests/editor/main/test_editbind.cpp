// The editing commands reach the main window's items: a click on the menu item or the toolbar
// button runs the command on the window's active control or on the current editor view; the
// editor's popup and the text views' popup enable their items as they open.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "components/editor/buffer/zcstring_ui.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/winhelpers.h"
#include "editor/main/mainform.h"
#include "platform/uiservice.h"
#include "platform/visual/screenshot.h"
#include "tests/editor/main/bare_form_test.h"
#include "tests/visual_app.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"

namespace {

// Drives the main form's menu items, buttons and popups and checks the effect on the editor's
// text, caret and bookmarks. Most cases prepare a view's buffer, make that view the form's active
// control or CurrentMemo, click an item and read the buffer back. Popup cases go through popup(),
// which runs a callback while the menu is up; the callback copies item states into locals that are
// checked after the menu has closed. Lines given to the buffer count from 0, while the go-to-line
// dialog counts from 1.
struct EditBinding : BareMainFormTest {
    void SetUp() override
    {
        BareMainFormTest::SetUp();
        ShowForm();
    }
    // Opens the popup over the form; Look runs while it is up (its items enabled as they
    // show), then the popup is written as a picture and closed.
    void popup(TBarPopupMenu* menu, const std::string& picture, const std::function<void()>& Look)
    {
        // Context object for the fallback timer below. When this method returns early, its
        // destruction cancels the pending shot, which could otherwise close a popup opened later
        // in the same test.
        QObject scope;
        QTimer poll;
        // Set up before Popup() is called, because the callback has to run while the menu loop is
        // active.
        WhenPopupShows(poll, [&](TBarPopupWindowView* view) {
            Look();
            SaveScreenshot(view->Popup(), picture);
            CancelMenuLoop();
        });
        // Fallback for a popup that is never detected: the loop is ended after four seconds so the
        // test fails on its expectations instead of hanging.
        QTimer::singleShot(4000, &scope, [] {
            if (MenuLoopRunning()) CancelMenuLoop();
        });
        const TPoint at = form->ClientToScreen(Point(300, 200));
        menu->Popup(at.X, at.Y);
        ProcessMessages();
    }
    // A name with no item on the form gives false, the same answer as a disabled item.
    bool enabled(const char* name) { return form->Item(name) && form->Item(name)->GetEnabled(); }
    // The bookmark item of the number in one of the editor popup's two submenus.
    TBarCustomItem* bookmarkItem(const char* submenu, int number)
    {
        // Matches the number against the items' tags, not their position in the submenu. The
        // result is null if the submenu or the tag is absent, and callers use it unchecked, so the
        // number must exist.
        TBarCustomItem* menu = form->Item(submenu);
        for (int i = 0; menu && i < menu->Count(); ++i)
            if (menu->Items(i)->GetTag() == number) return menu->Items(i);
        return nullptr;
    }
};

TEST_F(EditBinding, ItemsAndButtonsRunTheirCommandsOnTheEditor)
{
    TZOVedu* view = form->ZOVedu;
    view->SetText("one\ntwo");
    // Both targets are set, since some commands act on the active control and others on the
    // current editor view.
    form->SetActiveControl(view);
    form->CurrentMemo = view;

    click("EditSelectAll");
    EXPECT_EQ(lines(view->GetSelText()), "one\ntwo");
    click("IndentBtn");
    EXPECT_NE(lines(view->GetText()), "one\ntwo");
    // The first character that is neither blank nor tab must be where "one" starts, so nothing but
    // indentation was put in front. The width is left open because it depends on the options.
    EXPECT_EQ(view->GetText().find_first_not_of(" \t"), view->GetText().find("one"));
    click("UnindentBtn");
    // rfind with position 0 can match at the very start alone, which makes this a "starts with"
    // test.
    EXPECT_EQ(view->GetText().rfind("one", 0), 0u) << view->GetText();
    // An empty result also shows that the selection still covered the whole text after indenting
    // and unindenting.
    click("EditCutBtn");
    EXPECT_EQ(view->GetText(), "");
    // One undo takes back just the cut. The text that returns is the unindented one, so this also
    // proves that both lines lost their indentation.
    click("EditUndo");
    EXPECT_EQ(lines(view->GetText()), "one\ntwo");
}

TEST_F(EditBinding, BookmarkItemsAndTheGutterMarkLines)
{
    TZOVedu* view = form->ZOVedu;
    view->SetText("a\nb\nc\nd");
    form->CurrentMemo = view;
    TCustomMemoSource* source = view->GetSource();
    TMemoPoint at;

    source->JumpToLine(2);
    bookmarkItem("EditorPopupToggleBookmark", 3)->Click();
    ASSERT_TRUE(source->FindBookMark(3, at));
    EXPECT_EQ(at.Y, 2);
    source->JumpToLine(0);
    bookmarkItem("EditorPopupGotoBookmark", 3)->Click();
    EXPECT_EQ(source->GetCurLine(), 2);
    // The jump left the caret on the marked line, so the same toggle item now removes the
    // bookmark.
    bookmarkItem("EditorPopupToggleBookmark", 3)->Click();
    EXPECT_FALSE(source->FindBookMark(3, at));

    // A click in the gutter marks the clicked line with bookmark 10; a second removes it.
    ASSERT_TRUE(bool(view->OnClickGutter));
    view->OnClickGutter(view, 1, -1, 0);
    ASSERT_TRUE(source->FindBookMark(10, at));
    EXPECT_EQ(at.Y, 1);
    view->OnClickGutter(view, 1, 0, 0);
    EXPECT_FALSE(source->FindBookMark(10, at));
    // The bookmark is off at this point, so a click wrongly taken as a toggle would set it and the
    // next check would fail.
    view->OnClickGutter(view, 1, 2, 0);  // on an image: not a bookmark click
    EXPECT_FALSE(source->FindBookMark(10, at));
}

TEST_F(EditBinding, GoToLineItemAsksForTheLine)
{
    TBarCustomItem* item = form->Item("EditGoToLine");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetShortCut(), ShortCut('G', ssCtrl));
    TZOVedu* view = form->ZOVedu;
    view->SetText("1\n2\n3");
    form->CurrentMemo = view;
    std::string label;
    // Queued before the click, because Click() returns after the dialog has closed; the shot fires
    // from the dialog's own event loop. If no dialog appears, label stays empty and the caption
    // check fails.
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TGoToLineForm*>(Screen->Forms(i))) {
                label = f->GoToLineLabel->GetCaption();
                SaveScreenshot(f, "TGoToLineForm");
                f->GoToLineEdit->SetText("3");
                f->SetModalResult(mrOk);
            }
    });
    item->Click();
    EXPECT_EQ(label, "Go to line (1-3):");
    // Entry "3" is the third line, which is index 2 in the buffer.
    EXPECT_EQ(view->GetSource()->GetCurLine(), 2);
}

TEST_F(EditBinding, EditorPopupFollowsTheDocumentAsItOpens)
{
    fileinfoclass* document = form->GetCurrentDocument();
    ASSERT_NE(document, nullptr);
    TZOVedu* view = form->CurrentMemo;
    view->SetText("<p>one\n<p>two");
    // Bookmark number 2 on line index 1, the second line.
    view->GetSource()->ToggleBookMarkForLine(2, 1);
    MemoClipboard().SetText("clip");

    // Each flag starts as the opposite of its expected value, so a callback that never runs makes
    // the checks fail.
    bool paste = false, selectAll = false, toggled2 = false, toggled5 = true, go2 = false, go5 = true;
    popup(form->EditorPopupMenu, "TQorQEForm_EditorPopupMenu", [&] {
        paste = enabled("EditorPopupPaste");
        selectAll = enabled("EditorPopupSelectAll");
        toggled2 = bookmarkItem("EditorPopupToggleBookmark", 2)->GetChecked();
        toggled5 = bookmarkItem("EditorPopupToggleBookmark", 5)->GetChecked();
        go2 = bookmarkItem("EditorPopupGotoBookmark", 2)->GetEnabled();
        go5 = bookmarkItem("EditorPopupGotoBookmark", 5)->GetEnabled();
    });
    EXPECT_TRUE(paste);
    EXPECT_TRUE(selectAll);
    EXPECT_TRUE(toggled2);
    EXPECT_FALSE(toggled5);
    EXPECT_TRUE(go2);
    EXPECT_FALSE(go5);

    // A read-only buffer: no Save and no Paste.
    view->GetSource()->SetROnly(true);
    // Reset to true for the same reason: both are expected to be false. The clipboard still holds
    // text, so the buffer's read-only state is what turns Paste off.
    bool save = true;
    paste = true;
    popup(form->EditorPopupMenu, "TQorQEForm_EditorPopupMenu_readonly", [&] {
        save = enabled("EditorPopupSave");
        paste = enabled("EditorPopupPaste");
    });
    EXPECT_FALSE(save);
    EXPECT_FALSE(paste);

    // The case items change the selection.
    view->GetSource()->SetROnly(false);
    view->GetSource()->SelectAll();
    click("EditorPopupUppercase");
    EXPECT_EQ(lines(view->GetText()), "<P>ONE\n<P>TWO");
    // Works without selecting again, so the uppercase command must have kept the selection.
    click("EditorPopupLowercase");
    EXPECT_EQ(lines(view->GetText()), "<p>one\n<p>two");
}

TEST_F(EditBinding, TextViewPopupFollowsTheActiveView)
{
    // A read-only message view: Cut and Paste are off; a scratch pad: on.
    bool cut = true, paste = true;
    form->SetActiveControl(form->ResultsMessageMemo);
    popup(form->GenericMemoPopup, "TQorQEForm_GenericMemoPopup_readonly", [&] {
        cut = enabled("GenericMemoPopupCut");
        paste = enabled("GenericMemoPopupPaste");
    });
    EXPECT_FALSE(cut);
    EXPECT_FALSE(paste);

    form->ResultsPageControl->SetActivePage(form->ScratchTabSheet);
    TZOVedu* pad = form->ScratchPad1Memo;
    form->SetActiveControl(pad);
    popup(form->GenericMemoPopup, "TQorQEForm_GenericMemoPopup", [&] {
        cut = enabled("GenericMemoPopupCut");
        paste = enabled("GenericMemoPopupPaste");
    });
    EXPECT_TRUE(cut);
    EXPECT_TRUE(paste);
    pad->SetText("note");
    click("GenericMemoPopupSelectAll");
    click("GenericMemoPopupCut");
    EXPECT_EQ(pad->GetText(), "");
    // The pasted "note" must come from the preceding cut, which shows that Cut filled the
    // clipboard as well as emptying the pad.
    click("GenericMemoPopupPaste");
    EXPECT_EQ(pad->GetText(), "note");
}

// The window's other popups (results, status bar, toolbars) open with every item inside the
// popup's window.
TEST_F(EditBinding, EveryPopupShowsAllItsItems)
{
    for (auto [menu, name] : {std::pair{form->ResultsPopupMenu, "TQorQEForm_ResultsPopupMenu"},
                              std::pair{form->StatusBarPopupMenu, "TQorQEForm_StatusBarPopupMenu"},
                              std::pair{form->HideToolbarPopupMenu, "TQorQEForm_HideToolbarPopupMenu"}}) {
        int shown = 0, inside = 0;
        // The init capture copies the structured binding into an ordinary variable, since C++17
        // lambdas can't capture structured bindings.
        popup(menu, name, [&, menu = menu] {
            auto* view = dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView());
            // Leaving here keeps shown at 0, which fails the first check after the popup closes.
            if (!view) return;
            const TRect window = view->Popup()->GetClientRect();
            TBarCustomItem* root = menu->GetItems();
            for (int i = 0; i < root->Count(); ++i) {
                TBarItemViewer* viewer = view->Find(root->Items(i));
                // Items for which the popup has no viewer are left out of both counts.
                if (!viewer) continue;
                ++shown;
                const TRect r = viewer->BoundsRect;
                // Edges may touch: a viewer whose Right equals the window's Right is inside. One
                // item cut off leaves inside below shown.
                if (r.Left >= 0 && r.Top >= 0 && r.Right <= window.Right && r.Bottom <= window.Bottom) ++inside;
            }
        });
        EXPECT_GT(shown, 0) << name;
        EXPECT_EQ(inside, shown) << name;
    }
}

}  // namespace
