// Tests of where the spell dialog is placed.
#include "spell/dialogplacement.h"

#include <gtest/gtest.h>

using namespace qor::spell;

namespace {
const TRect kMonitor{0, 0, 1920, 1080};
const TRect kForm{100, 100, 500, 400};  // 400 x 300
bool same(const TRect& a, const TRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
}  // namespace

TEST(DialogPlacement, KeptOnTheMonitor)
{
    EXPECT_TRUE(same(AdjustDialogPosition(kForm, kMonitor, -50, -20), TRect{0, 0, 400, 300}));
    EXPECT_TRUE(same(AdjustDialogPosition(kForm, kMonitor, 1800, 1000), TRect{1520, 780, 1920, 1080}));
    // Taller than the room below its top: moved up.
    EXPECT_TRUE(same(AdjustDialogPosition(kForm, kMonitor, 10, 900), TRect{10, 780, 410, 1080}));
}

TEST(DialogPlacement, NextToTheSelection)
{
    const TRect word{300, 200, 360, 218};
    EXPECT_TRUE(same(AdjustDialogToRect(kForm, kMonitor, word, true, true), TRect{300, 218, 700, 518}));
    const TRect low{300, 900, 360, 918};  // no room below: above it
    EXPECT_TRUE(same(AdjustDialogToRect(kForm, kMonitor, low, true, true), TRect{300, 600, 700, 900}));
    // Up or down only: the form keeps its left; and only when it covers the word.
    const TRect covered{150, 150, 200, 168};
    EXPECT_TRUE(same(AvoidSelection(kForm, kMonitor, covered, 2), TRect{100, 168, 500, 468}));
    EXPECT_TRUE(same(AvoidSelection(kForm, kMonitor, TRect{600, 50, 660, 68}, 2), kForm));
    EXPECT_TRUE(same(AvoidSelection(kForm, kMonitor, covered, 0), kForm));
    EXPECT_TRUE(same(AvoidSelection(kForm, kMonitor, word, 3), TRect{300, 218, 700, 518}));
}

TEST(DialogPlacement, OutsideTheControl)
{
    const TRect none{-1, -1, -1, -1};
    // Room below the control.
    EXPECT_TRUE(
        same(AdjustDialogToControl(kForm, kMonitor, {0, 0, 800, 600}, none, false), TRect{0, 600, 400, 900}));
    // A control at the bottom right: above it.
    EXPECT_TRUE(same(AdjustDialogToControl(kForm, kMonitor, {1600, 800, 1920, 1080}, none, false),
                     TRect{1520, 500, 1920, 800}));
    // The whole monitor: next to the selection, or centred when nothing is selected yet.
    const TRect word{300, 200, 360, 218};
    EXPECT_TRUE(
        same(AdjustDialogToControl(kForm, kMonitor, kMonitor, word, false), TRect{300, 218, 700, 518}));
    EXPECT_TRUE(same(AdjustDialogToControl(kForm, kMonitor, none, word, true), TRect{760, 390, 1160, 690}));
}
