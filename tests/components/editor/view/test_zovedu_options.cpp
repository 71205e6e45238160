// The global editor options as views see them: edits in place of the owned brush and pens
// repaint the views that follow the options, and only those.
#include "view_fixture.h"

#include <QEvent>

#include <memory>

namespace {

// Resolves system colours such as clBtnFace to plain RGB, so an expected colour can be compared
// with a pixel read from the widget.
TColor rgb(TColor c) { return ColorToRGB(c); }

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false lets the event go on to the widget, which still paints; the filter only
        // counts.
        return false;
    }
};

// Every test starts with the view following the options object g, which the fixture borrows and
// never deletes. Changes a test makes to g outlive it unless TearDown resets them.
struct GlobalOptions : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        g = GlobalMemoOptions();
        ASSERT_NE(g, nullptr);
        setText("one\ntwo\nthree");
        view->SetUseGlobalOptions(true);
        view->Widget()->installEventFilter(&counter);
        // Delivers the events still queued from the set-up, so their paints are not taken for a
        // test's own.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Must come before the base TearDown, while the view and its widget can still be reached.
        view->Widget()->removeEventFilter(&counter);
        // Later tests see the defaults again.
        g->BeginUpdate();
        g->InitValues();
        g->EndUpdate();
        ViewTest::TearDown();
    }
    // Waits for a paint after the change, then reads the pixel.
    bool repaintedWith(int X, int Y, TColor Expected, int PaintsBefore)
    {
        // Any paint event ends the wait, so the pixel check is what ties the repaint to the new
        // colour. PaintsBefore has to be read before the change, or a paint delivered at once
        // would be missed.
        if (!QTest::qWaitFor([&] { return counter.paints > PaintsBefore; }, 5000)) return false;
        return PixelOf(view->Widget(), X, Y) == rgb(Expected);
    }
    TMemoEnvOptions* g = nullptr;
    PaintCounter counter;
};

}  // namespace

TEST_F(GlobalOptions, GutterBrushEditedInPlaceRepaintsTheView)
{
    const int y = view->LineHeight() / 2;
    ASSERT_EQ(PixelOf(view->Widget(), 3, y), rgb(clBtnFace));
    const int before = counter.paints;
    // Colours are 0xBBGGRR: 0x3060C0 is red 0xC0, green 0x60, blue 0x30.
    g->GetGutterBrush()->SetColor(0x3060C0);
    EXPECT_EQ(view->GetGutterBrush()->GetColor(), 0x3060C0);
    EXPECT_TRUE(repaintedWith(3, y, 0x3060C0, before));
    SaveScreenshot(view, "TZOVedu_global_gutter_brush");
}

TEST_F(GlobalOptions, MarginPenEditedInPlaceRepaintsTheViewAndStaysThin)
{
    g->SetOptions(g->GetOptions() | MemoOptionBit(moDrawMargin));
    g->SetMarginPos(10);
    const int x = view->PaintX() + 10 * view->CharWidth();
    // Probes the third row, where "three" ends at column 5, so no glyph covers the margin line at
    // column 10.
    const int y = 2 * view->LineHeight() + 2;
    const int before = counter.paints;
    g->GetMarginPen()->SetColor(0x0000C0);
    EXPECT_TRUE(repaintedWith(x, y, 0x0000C0, before));
    g->GetMarginPen()->SetWidth(5);
    EXPECT_EQ(g->GetMarginPen()->GetWidth(), 2) << "a wider pen is capped";
    EXPECT_EQ(view->GetMarginPen()->GetWidth(), 2);
    EXPECT_EQ(PixelOf(view->Widget(), x + 1, y), rgb(0x0000C0)) << "the second pixel of the line";
    SaveScreenshot(view, "TZOVedu_global_margin_pen");
}

TEST_F(GlobalOptions, LineObjectsEditedInPlaceReachTheView)
{
    // These checks read values back through the view; no paint is awaited.
    g->GetLineHighlight()->SetVisible(true);
    g->GetLineHighlight()->GetBrush()->SetColor(0x00FFFF);
    EXPECT_TRUE(view->GetLineHighlight()->GetVisible());
    EXPECT_EQ(view->GetLineHighlight()->GetBrush()->GetColor(), 0x00FFFF);
    g->GetLineSeparator()->GetPen()->SetColor(0x00FF00);
    EXPECT_EQ(view->GetLineSeparator()->GetPen()->GetColor(), 0x00FF00);
    g->GetSpecialSymbols()->SetEOFString("~");
    EXPECT_EQ(view->GetSpecialSymbols()->GetEOFString(), "~");
    g->GetFont()->SetColor(0x800000);
    EXPECT_EQ(view->GetFont()->GetColor(), 0x800000);
}

TEST_F(GlobalOptions, ViewsThatDoNotFollowKeepTheirOwn)
{
    auto other = std::make_unique<TZOVedu>(nullptr);
    g->GetGutterBrush()->SetColor(0x102030);
    g->SetMarginPos(40);
    EXPECT_EQ(other->GetGutterBrush()->GetColor(), clBtnFace);
    EXPECT_EQ(other->GetMarginPos(), 80);
    // Nothing in g changes after this call, so the new values below can only come from the switch
    // itself.
    other->SetUseGlobalOptions(true);
    EXPECT_EQ(other->GetGutterBrush()->GetColor(), 0x102030) << "switching on copies at once";
    EXPECT_EQ(other->GetMarginPos(), 40);
}

TEST_F(GlobalOptions, SettersCapPensWithoutTouchingTheCallersPen)
{
    TPen wide;
    wide.SetWidth(5);
    wide.SetColor(0x0000FF);
    g->SetMarginPen(&wide);
    EXPECT_EQ(g->GetMarginPen()->GetWidth(), 2);
    EXPECT_EQ(g->GetMarginPen()->GetColor(), 0x0000FF);
    // Width 5 here against 2 in the options shows that the setter keeps a pen of its own.
    EXPECT_EQ(wide.GetWidth(), 5);
    TLineSeparator sep;
    sep.GetPen()->SetWidth(2);
    sep.SetOptions(SeparatorOptionBit(moDrawLineSeparator));
    g->SetLineSeparator(&sep);
    EXPECT_TRUE(view->GetLineSeparator()->HasOption(moDrawLineSeparator));
    EXPECT_EQ(view->GetLineSeparator()->GetPen()->GetWidth(), 2);
}
