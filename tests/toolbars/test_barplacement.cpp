// Where popups go: below, above, left, right, and at the monitor's edges.
#include "toolbars/BarItem_popup.h"

#include <gtest/gtest.h>

namespace {

const TRect Monitor = Rect(0, 0, 1000, 800);

TBarPopupPlacement dropDown(TRect anchor, int w, int h)
{
    TBarPopupPlacement p;
    p.How = TBarPopupPlacement::DropDown;
    p.Anchor = anchor;
    p.Monitor = Monitor;
    p.Width = w;
    p.Height = h;
    p.HasParentView = true;
    p.ParentIsToolbar = true;
    p.ParentHasSkin = true;  // no classic offset, to read positions plainly
    p.ParentSkinOverlaps = true;
    return p;
}

TBarPopupPlacement submenu(TRect anchor, int w, int h, bool opposite = false)
{
    TBarPopupPlacement p = dropDown(anchor, w, h);
    p.How = TBarPopupPlacement::Submenu;
    p.ParentIsToolbar = false;
    p.ParentIsPlainPopup = true;
    p.ParentOpposite = opposite;
    return p;
}

TBarPopupPlacement point(int x, int y, int w, int h, TBarPopupAlignment a)
{
    TBarPopupPlacement p;
    p.Anchor = Rect(x, y, x, y);
    p.Monitor = Monitor;
    p.Width = w;
    p.Height = h;
    p.Alignment = a;
    return p;
}

}  // namespace

TEST(PopupPlacement, DropDownBelowOrAbove)
{
    auto r = PlacePopup(dropDown(Rect(100, 0, 140, 22), 150, 300));
    EXPECT_EQ(r.Pos, (TPoint{100, 22}));
    EXPECT_EQ(r.Position, tbpOther);
    EXPECT_EQ(r.Direction, tbadDown);
    // No room below: above the button.
    r = PlacePopup(dropDown(Rect(100, 700, 140, 722), 150, 300));
    EXPECT_EQ(r.Pos, (TPoint{100, 400}));
    EXPECT_EQ(r.Position, tbpTop);
    EXPECT_EQ(r.Direction, tbadUp);
    // At the right edge: it ends at the monitor's edge.
    r = PlacePopup(dropDown(Rect(950, 0, 990, 22), 150, 300));
    EXPECT_EQ(r.Pos.X, 850);
    // Right drop alignment of the desktop.
    auto p = dropDown(Rect(100, 0, 140, 22), 150, 300);
    p.DropAlignRight = true;
    EXPECT_EQ(PlacePopup(p).Pos.X, 0);  // its right edge at the button's, kept on the monitor
}

TEST(PopupPlacement, TallerThanRoomIsPushedOntoTheMonitor)
{
    auto r = PlacePopup(dropDown(Rect(100, 300, 140, 322), 150, 790));
    EXPECT_EQ(r.Pos.Y, 10);  // neither below nor above fits: it ends at the bottom
}

TEST(PopupPlacement, VerticalToolbarPrefersTheSideCoveringFewerButtons)
{
    auto p = dropDown(Rect(0, 100, 24, 122), 150, 200);
    p.ParentVertical = true;
    for (int i = 0; i < 10; ++i) p.ParentViewers.push_back(Rect(0, 22 * i, 24, 22 * i + 22));
    auto r = PlacePopup(p);
    EXPECT_EQ(r.Pos.X, 24);  // the left side would cover the toolbar at the monitor's edge
    EXPECT_EQ(r.Position, tbpRight);
    EXPECT_EQ(r.Direction & tbadRight, tbadRight);
}

TEST(PopupPlacement, SubmenusFlipLeftAndKeepGoingLeft)
{
    auto r = PlacePopup(submenu(Rect(100, 50, 300, 70), 200, 100));
    EXPECT_EQ(r.Pos, (TPoint{297, 47}));
    EXPECT_FALSE(r.Opposite);
    EXPECT_EQ(r.Direction, tbadRight);
    r = PlacePopup(submenu(Rect(700, 50, 900, 70), 200, 100));
    EXPECT_EQ(r.Pos.X, 703 - 200);
    EXPECT_TRUE(r.Opposite);
    EXPECT_EQ(r.Direction, tbadLeft);
    // Under a parent that opened to the left, a submenu opens to the left while it fits...
    r = PlacePopup(submenu(Rect(400, 50, 600, 70), 200, 100, true));
    EXPECT_TRUE(r.Opposite);
    EXPECT_EQ(r.Pos.X, 203);
    // ...and to the right once the left leaves the monitor.
    r = PlacePopup(submenu(Rect(100, 50, 300, 70), 200, 100, true));
    EXPECT_FALSE(r.Opposite);
    EXPECT_EQ(r.Pos.X, 297);
    // At the bottom: above, bottom at the anchor's bottom plus the border.
    r = PlacePopup(submenu(Rect(100, 760, 300, 780), 200, 100));
    EXPECT_EQ(r.Pos.Y, 783 - 100);
    EXPECT_EQ(r.Position, tbpTop);
}

TEST(PopupPlacement, PointPopupsAndTheirAlignment)
{
    struct Case {
        int x, y;
        TBarPopupAlignment a;
        TPoint expect;
    };
    // clang-format off
    const Case cases[] = {
        {500, 300, tbpaLeft,   {500, 300}},
        {500, 300, tbpaRight,  {400, 300}},
        {500, 300, tbpaCenter, {450, 300}},
        {50,  300, tbpaRight,  {50,  300}},   // near the left edge: moved right by its width
        {950, 300, tbpaLeft,   {850, 300}},   // would pass the right edge: left of the point
        {950, 300, tbpaCenter, {900, 300}},   // other alignments end at the edge
        {500, 790, tbpaLeft,   {500, 690}},   // above the point at the bottom
    };
    // clang-format on
    for (const Case& c : cases) {
        auto r = PlacePopup(point(c.x, c.y, 100, 100, c.a));
        EXPECT_EQ(r.Pos, c.expect) << c.x << "," << c.y << " alignment " << int(c.a);
    }
}

TEST(PopupPlacement, SkinOffsets)
{
    auto p = submenu(Rect(100, 50, 300, 70), 200, 100);
    p.ParentSkinOverlaps = false;
    p.ParentHasSkin = false;
    EXPECT_EQ(PlacePopup(p).Pos, (TPoint{300, 49}));  // classic: moved by (3, 2)
    p.ParentHasSkin = true;
    EXPECT_EQ(PlacePopup(p).Pos, (TPoint{299, 49}));  // a skinned plain popup: (2, 2)
    // The office look joins a drop-down to its button by 2 pixels.
    auto d = dropDown(Rect(100, 0, 140, 22), 150, 300);
    d.PopupOffice = true;
    EXPECT_EQ(PlacePopup(d).Pos, (TPoint{100, 20}));
}

TEST(PopupShadows, JointShadowsFollowTheButtonsFreeSides)
{
    const int T = 4;
    // Without a button only the popup's own two strips.
    TBarPopupShadows none = CalcPopupShadows(Rect(100, 50, 200, 150), nullptr, T);
    EXPECT_EQ(none.Right, Rect(200, 54, 204, 154));
    EXPECT_EQ(none.Bottom, Rect(104, 150, 200, 154));
    EXPECT_TRUE(IsRectEmpty(none.Joint[0].Bounds) && IsRectEmpty(none.Joint[1].Bounds));

    // A menu below a narrower button: beside the button down to the menu, with the soft corner.
    const TRect button = Rect(100, 30, 140, 50);
    TBarPopupShadows below = CalcPopupShadows(Rect(100, 50, 200, 150), &button, T);
    EXPECT_EQ(below.Joint[0].Bounds, Rect(140, 30, 144, 50));
    EXPECT_TRUE(below.Joint[0].Vertical && below.Joint[0].Corner1);
    EXPECT_TRUE(IsRectEmpty(below.Joint[1].Bounds));
    EXPECT_EQ(below.BottomClipStart, -1);

    // A menu narrower than its button: the vertical strip runs past the button, and the
    // uncovered part of the button's bottom gets its own strip.
    const TRect wide = Rect(100, 30, 260, 50);
    TBarPopupShadows narrow = CalcPopupShadows(Rect(100, 50, 200, 150), &wide, T);
    EXPECT_EQ(narrow.Joint[0].Bounds, Rect(260, 30, 264, 54));
    EXPECT_EQ(narrow.Joint[1].Bounds, Rect(200, 50, 260, 54));
    EXPECT_FALSE(narrow.Joint[1].Vertical);

    // A menu above the button: its own bottom strip leaves the button alone (the clip range
    // counts from the strip's start), and the button's shadow runs under it.
    const TRect low = Rect(120, 150, 160, 170);
    TBarPopupShadows above = CalcPopupShadows(Rect(100, 50, 200, 150), &low, T);
    EXPECT_EQ(above.BottomClipStart, 120 - 104);
    EXPECT_EQ(above.BottomClipFinish, 160 - 104 - 1);
    EXPECT_EQ(above.Joint[0].Bounds, Rect(124, 170, 164, 174));
    EXPECT_TRUE(above.Joint[0].Corner1 && above.Joint[0].Corner2);

    // Beside a button of a vertical toolbar: under the button up to the menu.
    const TRect side = Rect(10, 60, 34, 84);
    TBarPopupShadows right = CalcPopupShadows(Rect(34, 60, 134, 160), &side, T);
    EXPECT_EQ(right.Joint[0].Bounds, Rect(14, 84, 34, 88));
    EXPECT_FALSE(right.Joint[0].Vertical);
}
