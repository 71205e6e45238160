// Tests of the toolbars' common helpers.
#include "platform/eventsound.h"
#include "visual_app.h"

#include "platform/registry.h"
#include "toolbars/Barcommon.h"

#include <QPainter>

using namespace qor::platform;

namespace {

// Exercises the toolbars' helpers for rounding, accelerator marks, pointer lists, outlines,
// rotated text, monitors, the window platform and the message queue. Tests that draw, read
// settings or use the queue run on this fixture, while the arithmetic, text and list tests do
// without it. Drawing is checked by painting into a bitmap and reading its pixels back. The tests
// that change the registry or the environment clear or restore what they touched, since later
// tests in the same process could see it.
class BarCommon : public VisualTest {};

TEST(BarCommonArithmetic, DivRoundUpRoundsAwayFromZeroOnRemainder)
{
    struct Case {
        int x, d, expected;
    };
    // C++ division drops the fraction towards zero, so -7 / 2 is -3 and a remainder must move it
    // on to -4. For 1 / 5 the quotient is 0 and has no sign, so the direction has to come from the
    // operands.
    for (Case c :
         {Case{7, 2, 4}, Case{6, 2, 3}, Case{-7, 2, -4}, Case{-6, 2, -3}, Case{0, 5, 0}, Case{1, 5, 1}})
        EXPECT_EQ(DivRoundUp(c.x, c.d), c.expected) << c.x << " / " << c.d;
}

TEST(BarCommonText, AcceleratorIsAfterTheLastSingleAmpersand)
{
    // Read in pairs: &A marks A, && is a literal ampersand, and &C marks C, which wins as the
    // last.
    EXPECT_EQ(FindAccelChar("&A&&B&C"), U'C');
    EXPECT_EQ(FindAccelChar("&File"), U'F');
    EXPECT_EQ(FindAccelChar("Save && Close"), U'\0');
    EXPECT_EQ(FindAccelChar("Trailing&"), U'\0');
    EXPECT_EQ(FindAccelChar("&\xC3\xBC"
                            "ber"),
              U'\u00FC');  // a character of two bytes
    // Single marks vanish and a doubled one leaves one ampersand.
    EXPECT_EQ(StripAccelChars("&A&&B&C"), "A&BC");
}

TEST_F(BarCommon, TextWidthWithPrefixLeavesTheMarksOut)
{
    TBitmap bmp;
    bmp.SetSize(10, 10);
    TCanvas* c = bmp.GetCanvas();
    // Measured against the canvas itself, so the check holds for whatever font is in use.
    EXPECT_EQ(GetTextWidth(c, "&Open", true), c->TextWidth("Open"));
    EXPECT_EQ(GetTextWidth(c, "&Open", false), c->TextWidth("&Open"));
    EXPECT_GT(GetTextHeight(c), 0);
}

TEST_F(BarCommon, MenuShowDelayFromTheRegistry)
{
    struct Case {
        const char* stored;  // null: value missing
        bool asText;
        int expected;
    };
    // Only a missing value gives the default of 400. Text that is no number, a negative one, one
    // too large for 32 bits and a value stored as an integer all give 0.
    for (Case c : {Case{nullptr, true, 400}, Case{"abc", true, 0}, Case{"250", true, 250},
                   Case{"-5", true, 0}, Case{"99999999999", true, 0}, Case{"300", false, 0}}) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop", true));
        // Clears what the previous case stored, so that neither its value nor its type carries
        // over.
        reg.DeleteValue("MenuShowDelay");
        if (c.stored) {
            if (c.asText)
                reg.WriteString("MenuShowDelay", c.stored);
            else
                reg.WriteInteger("MenuShowDelay", 300);
        }
        EXPECT_EQ(ReadMenuShowDelay(), c.expected) << (c.stored ? c.stored : "(missing)");
    }
    TRegistry reg;
    // With the whole key gone the answer is the same default as for a missing value.
    reg.DeleteKey("\\Control Panel\\Desktop");
    EXPECT_EQ(ReadMenuShowDelay(), 400);
}

// A menu sound is configured when the desktop asks for input feedback sounds.
TEST_F(BarCommon, SoundsPlayOnlyWhenTheDesktopAsksForThem)
{
    EXPECT_FALSE(NeedToPlaySound("MenuPopup"));  // the test's desktop never turned them on
    qor::platform::SetInputFeedbackSoundsForTest(1);
    EXPECT_TRUE(NeedToPlaySound("MenuPopup"));
    EXPECT_TRUE(NeedToPlaySound("MenuCommand"));
    qor::platform::SetInputFeedbackSoundsForTest(0);
    EXPECT_FALSE(NeedToPlaySound("MenuCommand"));
    qor::platform::SetInputFeedbackSoundsForTest(-1);
}

TEST(BarCommonLists, AddAndRemoveManageTheList)
{
    // A null pointer stands for an empty list: the first add creates the list, and removing the
    // last item sets the pointer back to null.
    TList* list = nullptr;
    int a = 1, b = 2;
    EXPECT_TRUE(AddToList(list, &a));
    ASSERT_NE(list, nullptr);
    // A pointer already in the list is refused, so one removal is enough to take it out.
    EXPECT_FALSE(AddToList(list, &a));
    EXPECT_TRUE(AddToList(list, &b));
    RemoveFromList(list, &a);
    ASSERT_NE(list, nullptr);
    RemoveFromList(list, &b);
    EXPECT_EQ(list, nullptr);
    RemoveFromList(list, &b);  // nothing to remove from
}

TEST(BarCommonLists, ListSortExPassesTheExtraData)
{
    int values[] = {5, 3, 9, 1, 7, 3, 8};
    TList list;
    // The loop variable is a reference, so the list gets addresses inside the array and not that
    // of a passing copy.
    for (int& v : values) list.Add(&v);
    int descending = -1;
    ListSortEx(
        &list,
        [](void* a, void* b, void* extra) {
            // For 5 and 3 this gives (5 - 3) * -1 = -2, so 5 goes before 3. Without the extra data
            // the order would be ascending.
            return (*static_cast<int*>(a) - *static_cast<int*>(b)) * *static_cast<int*>(extra);
        },
        &descending);
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_GE(*static_cast<int*>(list[i - 1]), *static_cast<int*>(list[i]));
}

TEST_F(BarCommon, InvertOutlineMovesWithoutTouchingTheSharedPart)
{
    TBitmap bmp;
    bmp.SetSize(60, 60);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(clBlack);
    c->FillRect(Rect(0, 0, 60, 60));
    TRect first = Rect(10, 10, 40, 40);
    TBrush white;
    white.SetColor(clWhite);
    // With no old rectangle there is nothing to take away. The ring is 2 thick and the right and
    // bottom bounds are exclusive, so it covers columns 10, 11, 38 and 39.
    DrawInvertRect(c, &first, nullptr, {2, 2}, {2, 2}, &white);
    EXPECT_EQ(c->GetPixel(10, 20), clWhite);  // on the ring
    EXPECT_EQ(c->GetPixel(20, 20), clBlack);  // inside
    // Moved right by 5: the left edge goes, the new right edge comes, the shared top stays.
    TRect second = Rect(15, 10, 45, 40);
    // Inverting a pixel twice restores it, so the outcome must be as if only pixels in exactly one
    // of the two rings were inverted. The right edge now covers columns 43 and 44.
    DrawInvertRect(c, &second, &first, {2, 2}, {2, 2}, &white);
    EXPECT_EQ(c->GetPixel(10, 20), clBlack);
    EXPECT_EQ(c->GetPixel(44, 20), clWhite);
    EXPECT_EQ(c->GetPixel(20, 10), clWhite);
    // Removing it leaves the picture as it was.
    DrawInvertRect(c, nullptr, &second, {2, 2}, {2, 2}, &white);
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 60; x += 3) ASSERT_EQ(c->GetPixel(x, y), clBlack) << x << "," << y;
}

TEST_F(BarCommon, HalftoneOutlineIsACheckerboard)
{
    TBitmap bmp;
    bmp.SetSize(20, 20);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(clBlack);
    c->FillRect(Rect(0, 0, 20, 20));
    TRect r = Rect(0, 0, 20, 20);
    DrawHalftoneInvertRect(c, &r, nullptr, {3, 3}, {3, 3});
    // Side neighbours differ and diagonal ones match, which is the pattern of a checkerboard.
    EXPECT_NE(c->GetPixel(0, 0), c->GetPixel(1, 0));
    EXPECT_EQ(c->GetPixel(0, 0), c->GetPixel(1, 1));
    // The ring is 3 thick, so the middle of the bitmap keeps its black.
    EXPECT_EQ(c->GetPixel(10, 10), clBlack);
}

TEST_F(BarCommon, MonitorRectanglesLieOnTheScreen)
{
    TRect primary = GetRectOfPrimaryMonitor(false);
    EXPECT_FALSE(IsRectEmpty(primary));
    TRect work = GetRectOfPrimaryMonitor(true);
    TRect x;
    // Asks only for an overlap, as panels may take any part of the monitor from the work area.
    EXPECT_TRUE(IntersectRect(x, primary, work));
    // A point far away still answers a monitor (the nearest).
    EXPECT_FALSE(IsRectEmpty(GetRectOfMonitorContainingPoint(Point(100000, 100000), true)));
}

}  // namespace

namespace {

TEST_F(BarCommon, RotatedTextRunsDownwards)
{
    TBitmap bmp;
    bmp.SetSize(30, 120);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 30, 120));
    c->GetFont()->SetColor(clBlack);
    QPainter* p = c->Painter();
    ASSERT_NE(p, nullptr);
    DrawRotatedText(c, "&Toolbar", Rect(0, 0, 30, 120), 0);
    bmp.Dormant();
    // The ink is taller than wide and centred in the rectangle.
    int top = 120, bottom = -1, leftmost = 30, rightmost = -1;
    // Finds the bounding box of the ink. The limits start reversed, so the first dark pixel sets
    // all four, and bottom stays at -1 when nothing was drawn.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 30; ++x)
            if (qGray(bmp.Image().pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    ASSERT_GE(bottom, 0);
    // Text running across would be wider than tall and fail here.
    EXPECT_GT(bottom - top, 2 * (rightmost - leftmost));
    // Ink is seldom symmetrical about its line, hence the 8 pixels of leeway around the middle,
    // 60.
    EXPECT_NEAR((top + bottom) / 2, 60, 8);
}

TEST(BarCommonPlatform, WaylandSessionsRunThroughX11)
{
    const char* oldWayland = getenv("WAYLAND_DISPLAY");
    const char* oldPlatform = getenv("QT_QPA_PLATFORM");
    // Copied before the first change, because setenv and unsetenv may invalidate what getenv
    // returned. Afterwards the old pointers are only tested for null.
    std::string savedWayland = oldWayland ? oldWayland : "", savedPlatform = oldPlatform ? oldPlatform : "";
    unsetenv("QT_QPA_PLATFORM");
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(ChooseWindowPlatform());
    EXPECT_STREQ(getenv("QT_QPA_PLATFORM"), "xcb");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_FALSE(ChooseWindowPlatform());  // a platform chosen by the person stays
    EXPECT_STREQ(getenv("QT_QPA_PLATFORM"), "offscreen");
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(ChooseWindowPlatform());
    // Both variables are unset at this point, so only one that existed before needs putting back.
    if (oldWayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    if (oldPlatform) setenv("QT_QPA_PLATFORM", savedPlatform.c_str(), 1);
}

TEST_F(BarCommon, RemoveMessagesKeepsAQuit)
{
    HWND h = AllocateHWnd([](TMessage&) {});
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    PostQuitMessage(3);
    PostMessage(h, WM_USER + 50, 0, 0);
    // WM_QUIT is a low number inside this range, so a plain removal by range would swallow it and
    // the program would never learn that it should end.
    RemoveMessages(0, WM_USER + 10);
    MSG m;
    ASSERT_TRUE(PeekMessage(m, 0, 0, 0, true));
    // Lies above the range and so survives. It comes out before the quit although it was posted
    // after it.
    EXPECT_EQ(m.message, WM_USER + 50u);
    ASSERT_TRUE(PeekMessage(m, 0, 0, 0, true));
    EXPECT_EQ(m.message, uint32_t(WM_QUIT));
    // The exit code given to PostQuitMessage must come through as well, not just the message.
    EXPECT_EQ(m.wParam, 3u);
    DeallocateHWnd(h);
}

}  // namespace
