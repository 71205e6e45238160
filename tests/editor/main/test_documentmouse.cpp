// The mouse in a document of the main window as a person uses it on the X server: a marked
// word dragged with the button held moves to where the button is let go, and a double click
// selects the word under the pointer.
#include "tool_test_util.h"

#include "tests/editor/main/bare_form_test.h"

#include "editor/main/editbind.h"
#include "platform/visual/screenshot.h"
#include "tests/xserver.h"

namespace {

struct DocumentMouse : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        BindEditCommands(form);
    }
    // The middle of the character at Column of Line, in the view's own coordinates.
    QPoint at(int32_t Column, int32_t Line)
    {
        TZOVedu* v = form->ZOVedu;
        const TPoint p = v->TextToPixelPoint({Column, Line});
        return QPoint(p.X + v->GetAveCharWidth() / 2, p.Y + v->LineHeight() / 2);
    }
};

TEST_F(DocumentMouse, DraggingAMarkedWordMovesItAndADoubleClickSelectsAWord)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    fileinfoclass* d = open(file("drag.html", "one two three\nfour\n"));
    ASSERT_NE(d, nullptr);
    TCustomMemoSource* s = d->source;
    QWidget* w = form->ZOVedu->Widget();
    ASSERT_TRUE(x->Focus(form->Widget()));
    x->Click(w, at(2, 1));
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->ZOVedu->Focused(); }, 5000));
    const auto eventually = [](const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 5000); };

    // Ctrl+K T marks "two"; pressed inside it and let go at the start of line 2, it moves there.
    s->JumpTo(5, 0);
    x->Key("ctrl+k");
    x->Type("t");
    ASSERT_TRUE(eventually([s] { return s->GetSelectionType() == stStreamSel; }));
    x->Press(w, at(5, 0));
    x->MoveTo(w, at(3, 1));
    x->MoveTo(w, at(0, 1));
    EXPECT_TRUE(eventually([s] { return s->GetCaretPoint().Y == 1 && s->GetCaretPoint().X == 0; }))
        << "the caret shows the drop point";
    SaveScreenshot(form, "TQorQEForm_drag_block");
    x->Release();
    EXPECT_TRUE(eventually([s] { return lines(s->GetTextUtf8()) == "one  three\ntwofour"; }))
        << "[" << lines(s->GetTextUtf8()) << "]";

    // A double click selects the word under the pointer.
    s->SetTextUtf8("one two three\n");
    x->Click(w, at(10, 0));
    x->Click(w, at(10, 0));
    EXPECT_TRUE(eventually([s] { return s->GetSelectionType() == stStreamSel; }));
    const TMemoRect r = s->GetSelectionRect();
    EXPECT_EQ(r.Left, 8);
    EXPECT_EQ(r.Right, 13);
    EXPECT_EQ(lines(s->GetTextUtf8()), "one two three");
    s->SetModified(false);
}

}  // namespace
