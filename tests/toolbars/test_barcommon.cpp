#include "visual_app.h"

#include "platform/registry.h"
#include "toolbars/Barcommon.h"

#include <QPainter>

using namespace qor::platform;

namespace {

class BarCommon : public VisualTest {};

TEST(BarCommonArithmetic, DivRoundUpRoundsAwayFromZeroOnRemainder)
{
    struct Case {
        int x, d, expected;
    };
    for (Case c :
         {Case{7, 2, 4}, Case{6, 2, 3}, Case{-7, 2, -4}, Case{-6, 2, -3}, Case{0, 5, 0}, Case{1, 5, 1}})
        EXPECT_EQ(DivRoundUp(c.x, c.d), c.expected) << c.x << " / " << c.d;
}

TEST(BarCommonText, AcceleratorIsAfterTheLastSingleAmpersand)
{
    EXPECT_EQ(FindAccelChar("&A&&B&C"), U'C');
    EXPECT_EQ(FindAccelChar("&File"), U'F');
    EXPECT_EQ(FindAccelChar("Save && Close"), U'\0');
    EXPECT_EQ(FindAccelChar("Trailing&"), U'\0');
    EXPECT_EQ(FindAccelChar("&\xC3\xBC"
                            "ber"),
              U'\u00FC');  // a character of two bytes
    EXPECT_EQ(StripAccelChars("&A&&B&C"), "A&BC");
}

TEST_F(BarCommon, TextWidthWithPrefixLeavesTheMarksOut)
{
    TBitmap bmp;
    bmp.SetSize(10, 10);
    TCanvas* c = bmp.GetCanvas();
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
    for (Case c : {Case{nullptr, true, 400}, Case{"abc", true, 0}, Case{"250", true, 250},
                   Case{"-5", true, 0}, Case{"99999999999", true, 0}, Case{"300", false, 0}}) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop", true));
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
    reg.DeleteKey("\\Control Panel\\Desktop");
    EXPECT_EQ(ReadMenuShowDelay(), 400);
}

TEST_F(BarCommon, SoundsPlayOnlyWhenConfigured)
{
    EXPECT_FALSE(NeedToPlaySound("MenuPopup"));  // no key
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\AppEvents\\Schemes\\Apps\\.Default\\MenuPopup\\.Current", true));
    reg.WriteString("", "");
    EXPECT_FALSE(NeedToPlaySound("MenuPopup"));
    reg.WriteString("", "a.wav");
    EXPECT_TRUE(NeedToPlaySound("MenuPopup"));
    reg.WriteString("", "/usr/share/sounds/menu-popup.oga");
    EXPECT_TRUE(NeedToPlaySound("MenuPopup"));
}

TEST(BarCommonLists, AddAndRemoveManageTheList)
{
    TList* list = nullptr;
    int a = 1, b = 2;
    EXPECT_TRUE(AddToList(list, &a));
    ASSERT_NE(list, nullptr);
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
    for (int& v : values) list.Add(&v);
    int descending = -1;
    ListSortEx(
        &list,
        [](void* a, void* b, void* extra) {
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
    DrawInvertRect(c, &first, nullptr, {2, 2}, {2, 2}, &white);
    EXPECT_EQ(c->GetPixel(10, 20), clWhite);  // on the ring
    EXPECT_EQ(c->GetPixel(20, 20), clBlack);  // inside
    // Moved right by 5: the left edge goes, the new right edge comes, the shared top stays.
    TRect second = Rect(15, 10, 45, 40);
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
    EXPECT_NE(c->GetPixel(0, 0), c->GetPixel(1, 0));
    EXPECT_EQ(c->GetPixel(0, 0), c->GetPixel(1, 1));
    EXPECT_EQ(c->GetPixel(10, 10), clBlack);
}

TEST_F(BarCommon, MonitorRectanglesLieOnTheScreen)
{
    TRect primary = GetRectOfPrimaryMonitor(false);
    EXPECT_FALSE(IsRectEmpty(primary));
    TRect work = GetRectOfPrimaryMonitor(true);
    TRect x;
    EXPECT_TRUE(IntersectRect(x, primary, work));
    // A point far away still answers a monitor (the nearest).
    EXPECT_FALSE(IsRectEmpty(GetRectOfMonitorContainingPoint(Point(100000, 100000), true)));
}

}  // namespace
