// In-place editing: started by the view, by a delayed second click, accepted with Enter,
// cancelled with Esc, validated, and the multi-line editor.
#include "tree_view_fixture.h"

#include "components/tree/view/zcntree_editors.h"
#include "platform/visual/stdctrls_edits.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// Exercises the tree's in-place editing with synthetic key and mouse events and checks both the
// node's text and the events that result. The fixture routes three tree events into one log, which
// counts them and also steers the outcome: validation hands back whatever code and text a test put
// there beforehand. A test starts an edit, types into the current editor's widget, ends the edit
// with a key, a click or a deletion, then reads the node and the log. The helpers go through
// CurrentEditor, so they need an edit in progress.
struct EditLog {
    int after = 0, edited = 0;
    bool lastCancelled = false;
    std::string replaceWith;
    TZcValidateCode code = vcOk;
    void afterEditing(TObject*, TZcTreeNode*, bool Cancelled)
    {
        ++after;
        lastCancelled = Cancelled;
    }
    void onEdited(TObject*, TZcTreeNode*, std::string&) { ++edited; }
    void validate(TObject*, TZcTreeNode*, std::string& Text, TZcValidateCode& Code)
    {
        // An empty replaceWith means the typed text is kept, so a test cannot use it to force an
        // empty text.
        if (!replaceWith.empty()) Text = replaceWith;
        Code = code;
    }
};
}  // namespace

struct TreeEdit : TreeViewTest {
    EditLog log;
    void SetUp() override
    {
        // The base has to run first, because the lines below hook handlers onto its tree.
        TreeViewTest::SetUp();
        tree->OnAfterEditing = TDTVAfterEditingEvent(&log, &EditLog::afterEditing);
        tree->OnEdited = TDTVEditedEvent(&log, &EditLog::onEdited);
        tree->OnValidateEditText = TZcValidateEditText(&log, &EditLog::validate);
    }
    // The cast is unchecked and fits the single-line editor only; the multi-line test fetches its
    // widget as a QPlainTextEdit itself.
    QLineEdit* Line() { return static_cast<QLineEdit*>(tree->CurrentEditor()->Widget()); }
    void TypeInEditor(const QString& s)
    {
        QTest::keyClicks(tree->CurrentEditor()->Widget(), s);
        QApplication::processEvents();
    }
    // The key may end the edit, and CurrentEditor is null afterwards, so another edit must start
    // before these helpers are used again.
    void EditorKey(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(tree->CurrentEditor()->Widget(), k, m);
        QApplication::processEvents();
    }
};

TEST_F(TreeEdit, EnterSavesTheEditedText)
{
    auto n = Flat(3);
    ASSERT_TRUE(tree->EditNode(n[1]));
    EXPECT_TRUE(tree->IsEditing());
    EXPECT_EQ(tree->GetSelected(), n[1]);
    EXPECT_EQ(Line()->text(), "n1");
    // With everything selected the typing replaces "n1"; without this it would be added to the old
    // text.
    Line()->selectAll();
    TypeInEditor("renamed node");
    Paint();
    SaveScreenshot(tree, "TZcTree_inplace_editor");
    EditorKey(Qt::Key_Return);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(n[1]->GetText(), "renamed node");
    EXPECT_EQ(log.after, 1);
    EXPECT_FALSE(log.lastCancelled);
    EXPECT_EQ(log.edited, 1);
    EXPECT_FALSE(tree->CurrentEditor());
}

// The editor takes the keys while it is up and gives them back to the tree when Enter or Esc
// ends it, on the X server with the focus a window manager gives.
TEST_F(TreeEdit, EndingTheEditWithAKeyGivesTheFocusBackToTheTree)
{
    // Without an X server object this step is skipped and the rest of the test still runs.
    if (XServer* x = XServer::Get()) {
        ASSERT_TRUE(x->Focus(form->Widget()));
    }
    auto n = Flat(2);
    TEdit* other = nullptr;
    for (Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(end == Qt::Key_Return ? "Enter" : "Esc");
        ASSERT_TRUE(tree->EditNode(n[0]));
        // Created on the first pass only, and after EditNode, because the editor must already
        // exist for the new control to come after it.
        if (!other) {
            // A control after the editor in the focus order: the focus of a hidden editor
            // passes on to it unless the tree takes it back.
            other = new TEdit(form);
            other->SetParent(form);
            other->SetBounds(0, 150, 260, 24);
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tree->CurrentEditor() && tree->CurrentEditor()->Focused(); }));
        EditorKey(end);
        EXPECT_FALSE(tree->IsEditing());
        // Focus changes can arrive with later window events, so this polls instead of checking
        // once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree->Focused(); }));
        // The next key moves in the tree again.
        tree->SetSelected(n[0]);
        QTest::keyClick(W(), Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(tree->GetSelected(), n[1]);
    }
}

TEST_F(TreeEdit, EscCancelsAndAnUnchangedTextIsNoEdit)
{
    auto n = Flat(2);
    ASSERT_TRUE(tree->EditNode(n[0]));
    TypeInEditor("xyz");
    EditorKey(Qt::Key_Escape);
    EXPECT_EQ(n[0]->GetText(), "n0");
    EXPECT_EQ(log.after, 1);
    EXPECT_TRUE(log.lastCancelled);
    ASSERT_TRUE(tree->EditNode(n[0]));
    EditorKey(Qt::Key_Return);
    EXPECT_EQ(log.after, 2);
    EXPECT_FALSE(log.lastCancelled);
    // Enter on an untouched text still counts as a normal end, so after goes to 2 and
    // lastCancelled is false, but OnEdited stays silent.
    EXPECT_EQ(log.edited, 0);
}

TEST_F(TreeEdit, ReadOnlyNodesNeedOnEditing)
{
    auto n = Flat(2);
    n[0]->SetReadOnly(true);
    EXPECT_FALSE(tree->EditNode(n[0]));
    // The tree-wide flag also blocks n[1], whose own read-only flag was not set.
    tree->SetReadOnly(true);
    EXPECT_FALSE(tree->EditNode(n[1]));
    struct Allow {
        void f(TObject*, TZcTreeNode*, bool& A) { A = true; }
    } allow;
    // Setting A to true overrules the tree-wide flag, so the node refused just above can now be
    // edited.
    tree->OnEditing = TDTVEditingEvent(&allow, &Allow::f);
    EXPECT_TRUE(tree->EditNode(n[1]));
}

TEST_F(TreeEdit, ContinueEditingKeepsTheEditorWithTheHandlersText)
{
    auto n = Flat(2);
    ASSERT_TRUE(tree->EditNode(n[0]));
    // With this code Enter does not close the editor; the handler's text is put into it for
    // another try.
    log.code = vcContinueEditing;
    log.replaceWith = "fixed";
    EditorKey(Qt::Key_Return);
    EXPECT_TRUE(tree->IsEditing());
    EXPECT_EQ(Line()->text(), "fixed");
    log.code = vcOk;
    // The handler now leaves the text alone, so "fixed" can reach the node only from the editor
    // itself.
    log.replaceWith.clear();
    EditorKey(Qt::Key_Return);
    EXPECT_EQ(n[0]->GetText(), "fixed");
    // vcCancel turns an Enter into a cancel: "zz" is dropped and OnAfterEditing reports Cancelled.
    log.code = vcCancel;
    ASSERT_TRUE(tree->EditNode(n[0]));
    TypeInEditor("zz");
    EditorKey(Qt::Key_Return);
    EXPECT_EQ(n[0]->GetText(), "fixed");
    EXPECT_TRUE(log.lastCancelled);
}

TEST_F(TreeEdit, ClickingElsewhereSavesAndEditorsAreReused)
{
    auto n = Flat(4);
    ASSERT_TRUE(tree->EditNode(n[0]));
    TWinControl* first = tree->CurrentEditor();
    TypeInEditor("!");
    // A click on another node ends the edit like Enter, saving "n0" plus the typed "!".
    Click(TextPoint(n[2]));
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(n[0]->GetText(), "n0!");
    ASSERT_TRUE(tree->EditNode(n[3]));
    // The second edit gets the same editor object back, so the count stays at one.
    EXPECT_EQ(tree->CurrentEditor(), first);
    EXPECT_EQ(tree->EditorCount(), 1);
    n[3]->Delete();  // the edited node goes: the edit ends first
    EXPECT_FALSE(tree->IsEditing());
}

TEST_F(TreeEdit, SecondClickOnTheFocusedNodeEditsAfterTheDelay)
{
    auto n = Flat(3);
    Click(TextPoint(n[1]));  // focuses the node
    EXPECT_EQ(tree->GetSelected(), n[1]);
    EXPECT_FALSE(tree->ClickEditPending());  // the first click never edits
    EXPECT_FALSE(tree->IsEditing());
    // The node is already focused now, so this click arms a delayed edit but does not open the
    // editor yet.
    Click(TextPoint(n[1]));
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_TRUE(tree->ClickEditPending());
    // The 5000 ms is only the longest the test will wait, not the delay itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->IsEditing(); }, 5000));
    EXPECT_EQ(tree->GetEditNode(), n[1]);
}

TEST_F(TreeEdit, DoubleClickDoesNotEdit)
{
    auto n = Flat(3);
    // A single click on the selected node would arm the delayed edit, so this start makes the
    // double click prove that none is left pending.
    tree->SetSelected(n[1]);
    QTest::mouseDClick(W(), Qt::LeftButton, Qt::NoModifier, TextPoint(n[1]));
    EXPECT_FALSE(tree->ClickEditPending());
    EXPECT_FALSE(tree->IsEditing());
}

TEST_F(TreeEdit, MultiLineNodesUseTheMemoEditor)
{
    tree->SetMultiLineNodes(true);
    auto* a = Add(nullptr, "first\nsecond");
    auto* b = Add(nullptr, "after");
    // The two-line row must be taller than the one-line row by more than 8 pixels.
    EXPECT_GT(RowH(a), RowH(b) + 8);
    ASSERT_TRUE(tree->EditNode(a));
    // Checked here because the cast on the next line relies on getting the memo editor.
    ASSERT_TRUE(dynamic_cast<TZcTreeMemoEditor*>(tree->CurrentEditor()));
    auto* memo = static_cast<QPlainTextEdit*>(tree->CurrentEditor()->Widget());
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, "X");
    // Ctrl+Enter inserts a line break, since plain Enter is what accepts the text, as the last key
    // below does.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(memo, "third");
    QApplication::processEvents();
    Paint();
    SaveScreenshot(tree, "TZcTree_memo_editor");
    QTest::keyClick(memo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(a->GetText(), "first\nsecondX\nthird");
}
