// Bookmarks, gutter images and folds.
#include "memo_test_util.h"

#include <gtest/gtest.h>

TEST(MemoBookmarks, ANumberExistsOnce)
{
    auto m = makeMemo("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    m->JumpTo(0, 5);
    m->SetBookmark(3);
    m->JumpTo(0, 9);
    m->SetBookmark(3);
    EXPECT_EQ(m->FGetBookmark(5), 0);
    EXPECT_EQ(m->FGetBookmark(9), 3);
    m->ToggleBookMark(3);
    EXPECT_EQ(m->FGetBookmark(9), 0);
    // Key 0 sets number 10, since 0 already means no bookmark.
    m->ToggleBookMarkKey(0);
    EXPECT_EQ(m->FGetBookmark(9), 10);
    m->JumpTo(0, 1);
    m->SetBookmark(7);
    m->SetBookmark(1);
    EXPECT_EQ(m->NextBookmarkNumber(), 11);
    TMemoPoint p;
    EXPECT_FALSE(m->FindBookMark(0, p));
    EXPECT_EQ(p, (TMemoPoint{-1, -1}));
    EXPECT_EQ(m->FGetBookmark(99), 0);
}

TEST(MemoBookmarks, BookmarksFollowBreaksAndJoins)
{
    auto m = makeMemo("0\n1\n2\n3\n4\nfive\n6");
    m->JumpTo(2, 5);
    m->SetBookmark(2);
    m->JumpTo(0, 5);
    m->BreakLine();
    EXPECT_EQ(m->FGetBookmark(6), 2);
    m->JumpTo(0, 6);
    m->DeleteCharLeft();  // joins line 6 back at column 0
    TMemoPoint p;
    ASSERT_TRUE(m->FindBookMark(2, p));
    EXPECT_EQ(p, (TMemoPoint{2, 5}));
    m->JumpTo(1, 5);
    m->Insert(U"xx");
    ASSERT_TRUE(m->FindBookMark(2, p));
    // Two characters put in at column 1, left of the bookmark, push it from column 2 to 4.
    EXPECT_EQ(p, (TMemoPoint{4, 5}));
    m->JumpTo(0, 2);
    m->DeleteLine();
    ASSERT_TRUE(m->FindBookMark(2, p));
    EXPECT_EQ(p, (TMemoPoint{4, 4}));
}

TEST(MemoBookmarks, GoToBookmarkAsksTheViewToCentre)
{
    auto m = makeMemo("a\nb\nc");
    m->JumpTo(0, 2);
    m->SetBookmark(4);
    m->JumpTo(0, 0);
    bool centred = false;
    struct V : TObject {
        // CenterOnJump is down again once GoToBookmark returns, so it is read inside the
        // notification; the "or" keeps a true value through later calls.
        void Changed(TObject*, int32_t, int32_t) { *flag = *flag || memo->CenterOnJump; }
        bool* flag;
        TCustomMemoSource* memo;
    } v;
    v.flag = &centred;
    v.memo = m.get();
    m->RegisterNotifier(MakeEvent(&v, &V::Changed), false);
    m->GoToBookmark(4);
    EXPECT_TRUE(centred);
    EXPECT_EQ(m->GetCurLine(), 2);
    EXPECT_FALSE(m->CenterOnJump);
    // v is declared after m and so destroyed before it; the notifier has to go while v still
    // exists.
    m->UnregisterNotifier(MakeEvent(&v, &V::Changed));
}

TEST(MemoFolding, CollapsedBodyAndIndexMapping)
{
    auto m = makeMemo("0\n1\n2\n3\n4\n5\n6\n7\n8");
    m->SetCollapseState(2, csExpanded);
    for (int i = 3; i <= 5; ++i) m->SetLineVisible(i, false);
    EXPECT_TRUE(m->GetRealLineVisible(4));  // under an open header the body stays on screen
    m->SetCollapseState(2, csCollapsed);
    EXPECT_FALSE(m->GetRealLineVisible(4));
    EXPECT_EQ(m->RealToVisibleIndex(7), 4);
    EXPECT_EQ(m->VisibleToRealIndex(3), 6);
    EXPECT_EQ(m->VisibleToRealIndex(2), 2);
}

TEST(MemoFolding, ExpandingOpensNestedFoldsAndJumpsOpenFolds)
{
    auto m = makeMemo("0\n1\n2\n3\n4\n5\n6");
    m->SetCollapseState(2, csExpanded);
    for (int i = 3; i <= 5; ++i) m->SetLineVisible(i, false);
    m->SetCollapseState(4, csCollapsed);
    m->SetCollapseState(2, csCollapsed);
    m->SetCollapseState(2, csExpanded);
    EXPECT_EQ(m->GetCollapseState(4), csExpanded);
    EXPECT_TRUE(m->GetRealLineVisible(5));
    m->SetCollapseState(2, csCollapsed);
    m->JumpTo(0, 4);
    EXPECT_EQ(m->GetCollapseState(2), csExpanded);
    EXPECT_TRUE(m->GetRealLineVisible(4));
}

TEST(MemoFolding, EnterOnACollapsedHeaderExpandsItFirst)
{
    auto m = makeMemo("0\n1\nhead\n3\n4\n5");
    m->SetCollapseState(2, csExpanded);
    m->SetLineVisible(3, false);
    m->SetCollapseState(2, csCollapsed);
    m->JumpTo(4, 2);
    m->BreakLine();
    EXPECT_EQ(m->GetCollapseState(2), csExpanded);
    EXPECT_EQ(m->GetStrCount(), 7);
    EXPECT_TRUE(m->GetRealLineVisible(4));
}
