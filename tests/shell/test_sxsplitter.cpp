// The layout splitter and its panes: position limits, proportional resizing, dragging the bar
// in line and full-drag mode, panes streamed as children, and the framed group and frame.
#include "shell/sxsplitter.h"

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "tests/visual_app.h"

#include <QWidget>

#include <memory>

namespace {

// Counts the splitter's events and remembers their positions.
struct Recorder : TObject {
    int changes = 0, resizes = 0, drops = 0, paints = 0;
    std::vector<int> drags;
    // Starts at -2 so that it cannot be mistaken for a drop position or for the -1 that a drag
    // event reports when the line goes away.
    int lastDrop = -2;
    void Change(TObject*) { ++changes; }
    void Resize(TObject*) { ++resizes; }
    // Keeps the reported positions in order, so back() is the latest report, which may be the
    // line's removal.
    void Drag(TObject*, int P) { drags.push_back(P); }
    void Drop(TObject*, int P)
    {
        ++drops;
        lastDrop = P;
    }
    void Paint(TObject*, TCanvas*) { ++paints; }
    // Connects four of the five handlers; Paint fits a frame's event and is connected by the test
    // that needs it. The events are bound to this object's address, so a copy of the recorder
    // would count nothing.
    void Attach(TSxSplitter* S)
    {
        S->OnChange = TNotifyEvent(this, &Recorder::Change);
        S->OnResize = TNotifyEvent(this, &Recorder::Resize);
        S->OnSplitterDrag = TSxSplitterDragEvent(this, &Recorder::Drag);
        S->OnSplitterDrop = TSxSplitterDragEvent(this, &Recorder::Drop);
    }
};

struct SplitterTest : VisualTest {
    std::unique_ptr<TForm> form;
    TSxSplitter* split = nullptr;
    Recorder rec;

    void SetUp() override
    {
        VisualTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(50, 50, 320, 200);
        // The form owns the splitter, so the fixture keeps a plain pointer and never deletes it.
        split = new TSxSplitter(form.get());
        split->SetName("Split");
        split->SetParent(form.get());
        // Attached last, so events raised while the splitter is created, named and parented are
        // not counted.
        rec.Attach(split);
    }
    void Show()
    {
        // Only tests that send mouse events or paint need a visible window; the pure layout tests
        // work on the form without showing it.
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    }
    QWidget* W() { return split->Widget(); }
};

}  // namespace

// The position is the first pane's extent, and the second pane starts after the bar: 65 + 3 = 68.
// The proportion divides by the whole extent, bar included, so it is 65 / 200 = 0.325.
TEST_F(SplitterTest, NewSplitterLaysOutItsTwoPanes)
{
    EXPECT_EQ(split->GetWidth(), 200);
    EXPECT_EQ(split->GetHeight(), 140);
    EXPECT_EQ(split->GetPosition(), 65);
    EXPECT_FLOAT_EQ(split->GetProportion(), 65.0f / 200.0f);
    ASSERT_NE(split->GetPane(0), nullptr);
    ASSERT_NE(split->GetPane(1), nullptr);
    EXPECT_EQ(split->GetPane(0)->GetName(), "Split_pane1");
    EXPECT_EQ(split->GetPane(1)->GetName(), "Split_pane2");
    EXPECT_EQ(split->GetPane(0)->BoundsRect(), Rect(0, 0, 65, 140));
    EXPECT_EQ(split->GetPane(1)->BoundsRect(), Rect(68, 0, 200, 140));
    EXPECT_EQ(split->GetPane(0)->GetFrameStyle(), ptfsLowered);
    EXPECT_EQ(split->GetPane(0)->GetMinSize(), 20);

    // A change of style keeps the position in pixels: it is still 65, now measured from the top,
    // although the extent falls from 200 to 140.
    split->SetStyle(ptstHorizontal);
    EXPECT_EQ(split->GetPane(0)->BoundsRect(), Rect(0, 0, 200, 65));
    EXPECT_EQ(split->GetPane(1)->BoundsRect(), Rect(0, 68, 200, 140));
    split->SetSplitterWidth(0);
    EXPECT_EQ(split->GetPane(1)->BoundsRect(), Rect(0, 65, 200, 140));

    // The pane names are derived from the splitter's name, so a rename has to reach both panes.
    split->SetName("Other");
    EXPECT_EQ(split->GetPane(0)->GetName(), "Other_pane1");
    EXPECT_EQ(split->GetPane(1)->GetName(), "Other_pane2");
}

TEST_F(SplitterTest, PositionIsLimitedByTheMinimumSizes)
{
    struct Case {
        // The splitter is 200 wide, so the allowed range runs from min1 to 200 - min2. The third
        // case has the empty range 150 to 100, and the lower limit is applied in preference to the
        // upper one.
        int min1, min2, asked, expected;
    };
    // clang-format off
    const Case cases[] = {
        {150, 20, 0, 150},     // below the first pane's minimum
        {20, 30, 195, 170},    // past the extent less the second pane's minimum (the bar not counted)
        {150, 100, 100, 150},  // minimums that cannot both be met: the first one wins
        {20, 20, 120, 120},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Starts each case away from its expected position, so that exactly one change can follow.
        // The previous case's minimums still apply here: the second case starts at 150, not 65,
        // which still differs from its 170.
        split->SetPosition(65);
        split->SetPane1MinSize(c.min1);
        split->SetPane2MinSize(c.min2);
        // Cleared after the minimums are set, so only the SetPosition call below counts. That call
        // still reports a change to 150 in the first case, so raising the minimum had not already
        // moved the bar there.
        rec.changes = 0;
        split->SetPosition(c.asked);
        EXPECT_EQ(split->GetPosition(), c.expected) << c.asked;
        EXPECT_EQ(rec.changes, 1) << c.asked;
        // The proportion comes from the limited position, not the requested one: asking for 195
        // gives 170 / 200 = 0.85.
        EXPECT_FLOAT_EQ(split->GetProportion(), c.expected / 200.0f);
        split->SetPosition(c.asked);
        EXPECT_EQ(rec.changes, 1) << "the same position again is no change";
    }
}

// A first pane's minimum larger than the splitter holds the position, but the pane is laid
// out inside the splitter, so nothing in it reaches under the controls beside it.
TEST_F(SplitterTest, AMinimumBeyondTheSplitterKeepsThePaneInside)
{
    for (TSxSplitterStyle style : {ptstVertical, ptstHorizontal}) {
        split->SetStyle(style);
        // 250 is more than either extent, 200 across or 140 down, so the same minimum covers both
        // styles.
        split->SetPane1MinSize(250);
        split->SetPosition(0);
        EXPECT_EQ(split->GetPosition(), 250);
        EXPECT_EQ(split->GetPane(0)->BoundsRect(), Rect(0, 0, 200, 140)) << style;
        // The product is zero if either side is, so the check holds for both styles without saying
        // which side collapses.
        EXPECT_EQ(split->GetPane(1)->GetWidth() * split->GetPane(1)->GetHeight(), 0) << style;
        split->SetPane1MinSize(20);
    }
}

TEST_F(SplitterTest, ResizeKeepsTheProportionOrThePixels)
{
    rec.resizes = 0;
    split->SetWidth(400);
    // 400 * 0.325 = 130, and the second pane starts three pixels later, after the bar.
    EXPECT_EQ(split->GetPosition(), 130);
    EXPECT_EQ(split->GetPane(1)->BoundsRect(), Rect(133, 0, 400, 140));
    EXPECT_FLOAT_EQ(split->GetProportion(), 65.0f / 200.0f) << "a resize does not recompute it";
    EXPECT_EQ(rec.resizes, 1);

    // Back to 200 while still proportional, which returns the bar to 65. The next widening then
    // starts from the same place but must leave the pixels alone. The two width changes bring the
    // resize count to 3; switching the proportional flag adds none.
    split->SetWidth(200);
    split->SetProportional(false);
    split->SetWidth(400);
    EXPECT_EQ(split->GetPosition(), 65);
    EXPECT_EQ(rec.resizes, 3);
    // Not proportional, but the minimums still hold.
    split->SetPane2MinSize(50);
    split->SetPosition(300);
    split->SetWidth(200);
    // Passing the current position in again puts it through the limits for the new width: 200 - 50
    // = 150.
    split->SetPosition(split->GetPosition());
    EXPECT_EQ(split->GetPosition(), 150);

    // A zero extent gives one half; SetProportion moves the bar at once.
    split->SetPosition(20);
    split->SetWidth(0);
    // With a width of 0 there is nothing to divide by, so the proportion takes the fixed value 0.5
    // instead of a quotient.
    split->SetPosition(20);
    EXPECT_FLOAT_EQ(split->GetProportion(), 0.5f);
    split->SetWidth(300);
    // The second pane's minimum of 50 would otherwise hold the bar at 300 - 50 = 250, and the
    // proportion could not reach 1. The splitter is still not proportional here, so SetProportion
    // works in that mode too.
    split->SetPane2MinSize(0);
    split->SetProportion(1.0f);
    EXPECT_EQ(split->GetPosition(), 300);
    EXPECT_FLOAT_EQ(split->GetProportion(), 1.0f);
}

TEST_F(SplitterTest, LineModeMovesThePanesOnlyOnRelease)
{
    split->SetFullDragMode(ptfdOff);
    Show();
    const int y = 70;
    // The bar covers pixels 65 to 67, so this press lands one pixel inside it. That offset is
    // subtracted from later mouse positions: 120 gives 119.
    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(66, y));
    EXPECT_TRUE(split->IsDragging());
    QTest::mouseMove(W(), QPoint(120, y));
    QApplication::processEvents();
    EXPECT_EQ(split->GetPosition(), 65) << "the panes stay while the line moves";
    EXPECT_EQ(split->GetPane(0)->GetWidth(), 65);
    // The line is found by its object name among the splitter's child widgets. The pointer is used
    // again after the release, which relies on the line being hidden then and not destroyed.
    auto* line = W()->findChild<QWidget*>("SizingLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), QRect(119, 0, 3, 140));
    SaveScreenshot(form.get(), "TSxSplitter_dragging_line");
    EXPECT_EQ(rec.changes, 0);

    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(120, y));
    EXPECT_FALSE(split->IsDragging());
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(split->GetPosition(), 119) << "the grab offset of one pixel in the bar is kept";
    EXPECT_EQ(split->GetPane(0)->GetWidth(), 119);
    EXPECT_EQ(rec.changes, 1);
    EXPECT_EQ(rec.drops, 1);
    EXPECT_EQ(rec.lastDrop, 119);
    EXPECT_FLOAT_EQ(split->GetProportion(), 119.0f / 200.0f);
    ASSERT_FALSE(rec.drags.empty());
    EXPECT_EQ(rec.drags.back(), -1) << "the line's removal is reported";

    // A drop where the bar already was: a drop, but no change.
    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(120, y));
    // Pressing at 120 on a bar at 119 gives the offset of one again, so the release works out to
    // 119, the position already held.
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(120, y));
    EXPECT_EQ(rec.drops, 2);
    EXPECT_EQ(rec.changes, 1);
    SaveScreenshot(form.get(), "TSxSplitter_dropped");
}

TEST_F(SplitterTest, DragIsLimitedAndEndsOnCancel)
{
    split->SetFullDragMode(ptfdOff);
    split->SetPane2MinSize(50);
    Show();
    // Pressing on the bar's first pixel makes the grab offset zero, so the line would follow the
    // mouse exactly to 199 if the limit of 200 - 50 = 150 did not stop it.
    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(65, 10));
    QTest::mouseMove(W(), QPoint(199, 10));
    QApplication::processEvents();
    ASSERT_FALSE(rec.drags.empty());
    EXPECT_EQ(rec.drags.back(), 150) << "the line stops where the second pane keeps its minimum";
    // Cancelling ends the drag without a drop event. In line mode the panes have not moved yet, so
    // the position is still 65 with nothing to restore.
    split->Perform(WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(split->IsDragging());
    EXPECT_EQ(split->GetPosition(), 65);
    EXPECT_EQ(rec.drops, 0);
    // The right button starts nothing at run time.
    QTest::mousePress(W(), Qt::RightButton, {}, QPoint(66, 10));
    EXPECT_FALSE(split->IsDragging());
    QTest::mouseRelease(W(), Qt::RightButton, {}, QPoint(66, 10));
}

TEST_F(SplitterTest, FullDragMovesThePanesWhileDragging)
{
    split->SetFullDragMode(ptfdOn);
    split->SetStyle(ptstHorizontal);
    Show();
    // In the horizontal style only y counts. The bar starts at y = 65, so the offset is zero and
    // moving to 100 gives position 100.
    QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(50, 65));
    QTest::mouseMove(W(), QPoint(50, 100));
    QApplication::processEvents();
    EXPECT_EQ(split->GetPosition(), 100);
    EXPECT_EQ(split->GetPane(0)->GetHeight(), 100);
    // A lower bound only, since the number of changes depends on how many mouse moves are
    // delivered.
    EXPECT_GE(rec.changes, 1) << "OnChange fires during the drag";
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(50, 100));
    EXPECT_EQ(split->GetPosition(), 100);
    EXPECT_EQ(rec.drops, 1);
}

TEST_F(SplitterTest, PanesStreamAsChildrenAndComeBackInTheirSlots)
{
    // The reader creates components from the class names in the stream, so the classes must be
    // registered before anything is read back.
    RegisterClasses({TForm::StaticClass(), TSxSplitter::StaticClass()});
    split->SetStyle(ptstHorizontal);
    split->SetPosition(90);
    split->SetPane2MinSize(33);
    split->SetPane1FrameStyle(ptfsSingle);
    split->SwapPanes(true);
    // The swap mirrors the position within the height of 140 and ignores the bar: 90 becomes 50.
    // Minimum size and frame style travel with each pane, so the first slot now has the minimum of
    // 33.
    EXPECT_EQ(split->GetPosition(), 140 - 90);
    EXPECT_EQ(split->GetPane(0)->GetName(), "Split_pane2");
    EXPECT_EQ(split->GetPane(0)->GetIndex(), 0);
    EXPECT_EQ(split->GetPane(0)->GetMinSize(), 33);
    EXPECT_EQ(split->GetPane(1)->GetFrameStyle(), ptfsSingle);

    TMemoryStream bin, text;
    TWriter w(&bin);
    w.WriteRootComponent(form.get());
    // The conversion reads from the current position, so the stream is rewound here, and again
    // below before the reader uses the same bytes.
    bin.SetPosition(0);
    ObjectBinaryToText(&bin, &text);
    std::string s(text.Bytes().begin(), text.Bytes().end());
    EXPECT_NE(s.find("object Split_pane2: TSxPane"), std::string::npos) << s;
    EXPECT_NE(s.find("object Split_pane1: TSxPane"), std::string::npos) << s;
    EXPECT_EQ(s.find("Pane1MinSize"), std::string::npos) << "the panes keep their own settings";
    // The panes are written in slot order, not name order. After the swap Split_pane2 comes first,
    // and reading back must put it in slot 0 again.
    EXPECT_LT(s.find("object Split_pane2"), s.find("object Split_pane1")) << "pane 1 is written first";

    bin.SetPosition(0);
    auto back = std::make_unique<TForm>(nullptr);
    TReader r(&bin);
    r.ReadRootComponent(back.get());
    auto* s2 = dynamic_cast<TSxSplitter*>(back->FindComponent("Split"));
    ASSERT_NE(s2, nullptr);
    ASSERT_NE(s2->GetPane(0), nullptr);
    EXPECT_EQ(s2->GetPane(0)->GetName(), "Split_pane2");
    EXPECT_EQ(s2->GetPane(0)->GetOwnerComponent(), back.get())
        << "the stream's panes replace the splitter's own";
    EXPECT_EQ(s2->GetPane(0)->GetMinSize(), 33);
    EXPECT_EQ(s2->GetPane(1)->GetName(), "Split_pane1");
    EXPECT_EQ(s2->GetPane(1)->GetFrameStyle(), ptfsSingle);
    // Two children, not four: the default panes must go when the streamed ones arrive.
    EXPECT_EQ(s2->ControlCount(), 2);
    EXPECT_EQ(s2->GetPosition(), 50);
    EXPECT_EQ(s2->GetPane(0)->GetHeight(), 50);
    // The proportion matches the loaded position and the height, as the style is horizontal.
    EXPECT_FLOAT_EQ(s2->GetProportion(), 50.0f / 140.0f);
}

TEST_F(SplitterTest, GroupFrameTakesTheCaptionHeight)
{
    auto* g = new TSxGroup(form.get());
    g->SetParent(form.get());
    g->SetBounds(210, 10, 100, 80);
    EXPECT_EQ(g->GetClientRect().Top, 2) << "no caption: two pixels";
    g->SetCaption("Options");
    // The caption's height depends on the font, so it is read back rather than written as a
    // number. The other three sides keep the two-pixel inset of the 100 by 80 group.
    const int h = g->GetClientRect().Top;
    EXPECT_GT(h, 8);
    EXPECT_EQ(g->GetClientRect(), Rect(2, h, 98, 78));
    g->SetFrameStyle(ptfsHorzLine);
    // In this style only the top loses two pixels, and the caption, still set, takes no height.
    EXPECT_EQ(g->GetClientRect(), Rect(0, 2, 100, 80));
    g->SetFrameStyle(ptfsGroup);

    auto* child = new TSxGroup(form.get());
    child->SetParent(g);
    child->SetBounds(10, h + 4, 40, 20);
    g->SetEnabled(false);
    EXPECT_FALSE(child->GetEnabled()) << "the group passes its enabled state to its children";

    auto* f = new TSxFrame(form.get());
    f->SetParent(form.get());
    f->SetBounds(210, 100, 100, 50);
    f->SetCaption("Frame");
    f->OnPaint = TSxFramePaintEvent(&rec, &Recorder::Paint);
    Show();
    form->Repaint();
    // A lower bound, as showing the form may already have painted the frame before Repaint does.
    EXPECT_GE(rec.paints, 1);
    const int before = rec.paints;
    f->SetFrameStyle(ptfsGroup);
    form->Repaint();
    EXPECT_EQ(rec.paints, before) << "a group-style frame draws only itself";
    SaveScreenshot(form.get(), "TSxGroup_and_TSxFrame");
}

TEST_F(SplitterTest, LoweredFrameColours)
{
    TBitmap bmp;
    bmp.SetSize(10, 10);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    // White is the known background, so a pixel that is still white was not touched by the frame.
    c->FillRect(Rect(0, 0, 10, 10));
    DrawLoweredFrame(c, Rect(0, 0, 9, 9));
    // The frame is two pixels deep on each side, shadows at the left and highlight outermost at
    // the bottom and right. Pixel 9 is coloured for a rectangle ending at 9, so drawing includes
    // the right and bottom coordinates.
    EXPECT_EQ(c->GetPixel(0, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(c->GetPixel(1, 5), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(c->GetPixel(5, 8), ColorToRGB(clBtnFace));
    EXPECT_EQ(c->GetPixel(5, 9), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(c->GetPixel(9, 5), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(c->GetPixel(5, 5), ColorToRGB(clWhite));
    EXPECT_EQ(AdjustRectForFrame(ptfsLowered, Rect(0, 0, 9, 9)), Rect(2, 2, 7, 7));
    // The vertical edge takes its two pixels at the left and right only; top and bottom stay at 0
    // and 9.
    EXPECT_EQ(AdjustRectForFrame(ptfsVertEdge, Rect(0, 0, 9, 9)), Rect(2, 0, 7, 9));
}
