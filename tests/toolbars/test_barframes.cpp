// Tests of dock and window frames in each look, and dock backgrounds.
#include "bar_fixture.h"

namespace {

// Each look draws the docked and floating frames in its own colours.
class BarFrameTest : public DockFormTest {
protected:
    // The base comes first, as it supplies the form and its docks. One docked bar and one floating
    // tool window are then set up, so that a single change of skin shows in both kinds of frame.
    void SetUp() override
    {
        DockFormTest::SetUp();
        skin = std::make_unique<TBarSkin>(nullptr);  // the first skin: the default one
        docked = bar("Docked", top, 120, 22, 0, 0);
        docked->SetCaption("Docked");
        tool = new TBarToolWindow(form);
        tool->SetName("Floating");
        tool->SetCaption("Floating");
        tool->SetHideWhenInactive(false);
        tool->SetParent(form);
        tool->SetClientAreaSize(140, 50);
        tool->SetFloatingPosition(Point(300, 200));
        tool->SetFloating(true);
    }
    void TearDown() override
    {
        // The skin goes last, so that whatever still refers to it during the base teardown finds
        // it alive.
        DockFormTest::TearDown();
        skin.reset();
    }
    // Coordinates are those of the control's own widget, frame included, so (0, 0) is the frame's
    // corner.
    TColor at(TWinControl* C, int X, int Y) { return PixelOf(C->Widget(), X, Y); }
    void shoot(const std::string& Look)
    {
        SaveScreenshot(form, "TBarDock_" + Look);
        SaveScreenshot(tool->FloatingParent(), "TBarFloatingWindowParent_" + Look);
    }

    // Created without an owner, so this pointer alone frees it; the two windows below belong to
    // the form.
    std::unique_ptr<TBarSkin> skin;
    TestBar* docked = nullptr;
    TBarToolWindow* tool = nullptr;
};

TEST_F(BarFrameTest, Classic)
{
    // The skin was not assigned to either window; both follow it as the default one.
    skin->SetBarSkin(tbsDisabled);
    ASSERT_EQ(docked->EffectiveSkin()->GetSkinType(), tbsDisabled);
    EXPECT_EQ(at(docked, 0, 0), ColorToRGB(clBtnHighlight));  // raised edge
    EXPECT_EQ(at(docked, docked->GetWidth() - 1, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(at(docked, 4, 2), ColorToRGB(clBtnHighlight));  // grip bar's edge
    // x = 30 is past the handle's inset of 8, in the part that the test bar paints itself.
    EXPECT_EQ(at(docked, 30, 10), ColorToRGB(clTeal));        // client area
    TRect cap = tool->FloatingParent()->CaptionRect();
    EXPECT_EQ(at(tool->FloatingParent(), cap.Left + 1, cap.Top + 1), ColorToRGB(clActiveCaption));
    shoot("classic");
}

TEST_F(BarFrameTest, Office)
{
    skin->SetBarSkin(tbsOfficeXP);
    TBarBaseSkin* s = docked->EffectiveSkin();
    ASSERT_EQ(s->GetSkinType(), tbsOfficeXP);
    EXPECT_EQ(at(docked, 0, 10), ColorToRGB(clBtnFace));  // outer ring in the window's colour
    EXPECT_EQ(at(docked, 1, 10), s->RGBColor(cToolbar));
    EXPECT_EQ(at(docked, 1, 1), s->RGBColor(cFace));  // the ring's corner
    // Grip dots every 2 pixels.
    bool dot = false;
    // The dots have gaps between them, so one fixed pixel could miss; any hit in the strip is
    // enough.
    for (int y = 3; y < 12; ++y) dot |= at(docked, 4, y) == s->RGBColor(cDragHandle);
    EXPECT_TRUE(dot);
    TBarFloatingWindowParent* fp = tool->FloatingParent();
    TRect cap = fp->CaptionRect();
    // The floating frame has two rings, the outer one at x = 0 and the inner one at x = 1.
    EXPECT_EQ(at(fp, 0, 10), s->RGBColor(cDockBorderOut));
    EXPECT_EQ(at(fp, 1, 10), s->RGBColor(cDockBorderIn));
    EXPECT_EQ(at(fp, cap.Left + 1, cap.Top + 1), s->RGBColor(cDockBorderTitle));
    shoot("office");
}

TEST_F(BarFrameTest, NewerLook)
{
    skin->SetBarSkin(tbsWindowsXP);
    TBarBaseSkin* s = docked->EffectiveSkin();
    ASSERT_EQ(s->GetSkinType(), tbsWindowsXP);
    EXPECT_EQ(at(docked, 0, 0), ColorToRGB(clBtnHighlight));
    bool dot = false;
    for (int y = 3; y < 12; ++y) dot |= at(docked, 4, y) == s->RGBColor(cDragHandle);
    EXPECT_TRUE(dot);
    TBarFloatingWindowParent* fp = tool->FloatingParent();
    TRect cap = fp->CaptionRect();
    EXPECT_EQ(at(fp, (cap.Left + cap.Right) / 2, cap.Top + 2), s->RGBColor(cSelBar));
    shoot("newer");
}

TEST_F(BarFrameTest, SkinChangeReframesRegisteredWindows)
{
    skin->SetBarSkin(tbsOfficeXP);
    // Held as a copy, because the next skin change moves the client.
    TPoint officeOrigin = tool->FloatingParent()->ClientOffset();
    skin->SetBarSkin(tbsWindowsXP);
    TPoint newerOrigin = tool->FloatingParent()->ClientOffset();
    EXPECT_EQ(officeOrigin.Y + 2, newerOrigin.Y);  // the office caption is 2 pixels lower
    // The tool window lies inside its floating parent, so a new frame has to move it to the new
    // offset as well.
    EXPECT_EQ(tool->GetTop(), newerOrigin.Y);
    // The frame changes around the client; the client's size stays as set.
    EXPECT_EQ(tool->GetClientAreaWidth(), 140);
}

}  // namespace

namespace {

using BarBackgroundTest = DockFormTest;

TEST_F(BarBackgroundTest, TilesLineUpAcrossTheDockAndItsWindows)
{
    TBitmap tile;
    tile.SetSize(8, 8);
    // Each of the 64 pixels gets its own colour, with 7 * 30 = 210 as the highest step, so a shift
    // by a single pixel shows.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tile.Image().setPixel(x, y, qRgb(x * 30, y * 30, 90));
    auto* bg = new TBarBackground(form);
    bg->SetBitmap(&tile);
    ASSERT_TRUE(bg->UsingBackground());
    left->SetBackground(bg);
    TestBar* a = bar("A", left, 20, 60, 0, 0);
    // Gives the colour for a point counted from the form's origin, where the tiling starts.
    auto expected = [](int X, int Y) { return RGB((X % 8) * 30, (Y % 8) * 30, 90); };
    int lx = left->GetLeft(), ly = left->GetTop();
    // The dock below its window, and the window's frame: the same tiles, from the form's origin.
    EXPECT_EQ(PixelOf(left->Widget(), 5, left->GetHeight() - 3),
              expected(lx + 5, ly + left->GetHeight() - 3));
    // x = 1 lies in the bar's 2 pixel frame. The dock's and the bar's offsets are added to get
    // from the widget to the form.
    EXPECT_EQ(PixelOf(a->Widget(), 1, 20), expected(lx + a->GetLeft() + 1, ly + a->GetTop() + 20));
    SaveScreenshot(form, "TBarDock_background");
    // Not on toolbars: the window's frame is its own again.
    left->SetBackgroundOnToolbars(false);
    EXPECT_EQ(PixelOf(a->Widget(), 1, 20), ColorToRGB(clBtnFace));
    // The dock has to drop its reference when the background is destroyed.
    delete bg;
    EXPECT_EQ(left->GetBackground(), nullptr);
}

}  // namespace

namespace {

TEST_F(BarFrameTest, OfficeToolWindowFillsItsClientInTheToolbarColour)
{
    skin->SetBarSkin(tbsOfficeXP);
    auto* t = new TBarToolWindow(form);
    t->SetName("DockedTool");
    t->SetParent(bottom);
    t->SetClientAreaSize(60, 30);
    // Read after docking and sizing, since the frame decides where the client starts; 20 and 10
    // further on is well inside the 60 x 30 client.
    TPoint o = t->ClientOrigin();
    EXPECT_EQ(PixelOf(t->Widget(), o.X + 20, o.Y + 10), t->EffectiveSkin()->RGBColor(cToolbar));
}

}  // namespace
