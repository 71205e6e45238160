// Mouse selection of the editor view by whole words (moExtendedSel).
#include "view_fixture.h"

struct ViewWordSnap : ViewTest {
    // Presses at column From of line 0 and drags through the columns of Path (on line PathLine).
    TMemoRect drag(int From, std::initializer_list<int> Path, int PathLine = 0)
    {
        const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
        QWidget* w = view->Widget();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(x0 + From * cw + 1, 2));
        QPoint last;
        for (int c : Path) {
            last = QPoint(x0 + c * cw + 1, PathLine * lh + 2);
            QTest::mouseMove(w, last);
        }
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, last);
        return src()->GetSelectionRect();
    }
};

TEST_F(ViewWordSnap, DragForwardTakesWholeWords)
{
    setText("alpha beta gamma delta");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moExtendedSel));
    // From inside "alpha" into "beta": both words whole.
    TMemoRect r = drag(2, {4, 7});
    EXPECT_EQ(r.Left, 0) << "the anchor's word is taken from its start";
    EXPECT_EQ(r.Right, 10) << "to the end of beta";
    EXPECT_EQ(caret().X, 10);
    // Entering the next word takes it whole.
    src()->ClearSelection();
    r = drag(0, {3, 12});
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Right, 16);
}

TEST_F(ViewWordSnap, DragBackwardAndInsideOneWord)
{
    setText("alpha beta gamma delta");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moExtendedSel));
    // From inside "gamma" back into "beta".
    TMemoRect r = drag(13, {12, 8});
    EXPECT_EQ(r.Left, 6) << "beta from its start";
    EXPECT_EQ(r.Right, 16) << "the anchor's word to its end";
    EXPECT_EQ(caret().X, 6);
    // Within the anchor's own word nothing snaps.
    src()->ClearSelection();
    r = drag(1, {3});
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Right, 3);
}

TEST_F(ViewWordSnap, WithoutTheOptionTheMouseColumnCounts)
{
    setText("alpha beta gamma delta");
    const TMemoRect r = drag(2, {4, 7});
    EXPECT_EQ(r.Left, 2);
    EXPECT_EQ(r.Right, 7);
}

TEST_F(ViewWordSnap, OnALaterLine)
{
    setText("alpha beta\ngamma delta");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moExtendedSel));
    const TMemoRect r = drag(2, {2, 8}, 1);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Right, 11) << "delta whole";
    EXPECT_EQ(r.Bottom, 1);
}
