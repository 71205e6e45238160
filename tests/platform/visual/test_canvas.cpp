// Tests of colours, the canvas, bitmaps, regions and image lists.
#include "visual_app.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/graphics.h"

#include <QFontMetrics>
#include <QPainter>

// Checks drawing mostly by reading pixels back after shapes, text, transparent bitmaps, regions
// and image lists have gone through the canvas. The CanvasTest cases share a fixture that gives
// each of them a fresh white bitmap and the canvas belonging to it. Brush, pen and font settings
// stay in force from one call to the next, so a step sets the colour it relies on before it draws.
// The scaled case paints through a QPainter on a QImage instead, because it must look at device
// pixels rather than canvas points.
TEST(Colors, SystemColoursResolveAndOutOfRangeValuesAreMasked)
{
    SetFixedSystemColors(true);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    // The top byte is dropped: 0x7FABCDEF leaves 0xABCDEF.
    EXPECT_EQ(ColorToRGB(TColor(0x7FABCDEF)), 0xABCDEF);
    EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack) << "an unknown system colour";
    // A caller that means "no colour" must test for clNone before converting, because afterwards
    // it looks like black.
    EXPECT_EQ(ColorToRGB(clNone), clBlack);
}

struct CanvasTest : VisualTest {
    TBitmap bmp;
    // Borrowed from bmp, which must outlive it; never deleted here.
    TCanvas* c = nullptr;
    void SetUp() override
    {
        VisualTest::SetUp();
        bmp.SetSize(200, 60);
        c = bmp.GetCanvas();
        c->GetBrush()->SetColor(clWhite);
        // White is the ground that the cases count on: they take a pixel that is not white as ink.
        c->FillRect(Rect(0, 0, 200, 60));
        c->GetFont()->SetName("DejaVu Sans Mono");
        c->GetFont()->SetHeight(-14);
    }
};

TEST_F(CanvasTest, FillsFramesLinesAndPixels)
{
    c->GetBrush()->SetColor(clRed);
    c->FillRect(Rect(10, 10, 20, 20));
    EXPECT_EQ(c->GetPixel(10, 10), clRed);
    EXPECT_EQ(c->GetPixel(19, 19), clRed);
    EXPECT_EQ(c->GetPixel(20, 20), clWhite) << "right and bottom lie outside";
    c->GetPen()->SetColor(clBlue);
    c->MoveTo(30, 5);
    c->LineTo(40, 5);
    EXPECT_EQ(c->GetPixel(30, 5), clBlue);
    EXPECT_EQ(c->GetPixel(39, 5), clBlue);
    EXPECT_EQ(c->GetPixel(40, 5), clWhite) << "the end point is not drawn";
    c->SetPixel(50, 50, clLime);
    EXPECT_EQ(c->GetPixel(50, 50), clLime);
    // x = 500 lies past the 200-pixel width, and -1 cannot be mistaken for a colour of 24 bits.
    EXPECT_EQ(c->GetPixel(500, 5), -1);
}

TEST_F(CanvasTest, TextOutWithClipAndForcedCells)
{
    c->GetFont()->SetColor(clBlack);
    c->GetBrush()->SetColor(clYellow);
    // Eight W are wider than 30 pixels, so without the clip the text would run on. Pixel (29, 30)
    // lies below the line of text, so only the opaque fill can have made it yellow.
    TRect clip = Rect(0, 0, 30, 40);
    c->ExtTextOut(0, 0, ETO_OPAQUE | ETO_CLIPPED, &clip, std::string("WWWWWWWW"));
    EXPECT_EQ(c->GetPixel(29, 30), clYellow) << "the clip rectangle is filled";
    bool inkOutside = false;
    for (int x = 30; x < 120; ++x)
        for (int y = 0; y < 20; ++y) inkOutside |= c->GetPixel(x, y) != clWhite;
    EXPECT_FALSE(inkOutside) << "nothing is drawn past the clip";

    // Forced advances: each character stands in its own 20-pixel cell.
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 200, 60));
    c->GetBrush()->SetStyle(bsClear);
    // One advance for each character: the bars start at 0, 20 and 20 + 20 = 40. At the font's own
    // narrower advance the second bar would fall into columns 10 to 19, which must stay empty.
    int dx[3] = {20, 20, 20};
    c->ExtTextOut(0, 30, 0, nullptr, std::u32string(U"|||"), dx);
    auto inkInColumn = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 30; y < 50; ++y)
                if (c->GetPixel(x, y) != clWhite) return true;
        return false;
    };
    EXPECT_TRUE(inkInColumn(0, 10));
    EXPECT_TRUE(inkInColumn(20, 30));
    EXPECT_TRUE(inkInColumn(40, 50));
    EXPECT_FALSE(inkInColumn(10, 20));
}

TEST_F(CanvasTest, MeasuresLikeTheFontAndDrawTextCalculates)
{
    // The expected sizes come from Qt's metrics for the same font, so they hold whichever font the
    // machine supplies.
    QFontMetrics fm(c->GetFont()->GetQFont());
    EXPECT_EQ(c->TextWidth("abc"), fm.horizontalAdvance("abc"));
    EXPECT_EQ(c->TextHeight("abc"), fm.height());
    TRect r = Rect(0, 0, 0, 0);
    // DT_CALCRECT only writes the needed size into r and draws nothing.
    c->DrawText("abc", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.Width(), fm.horizontalAdvance("abc"));
    EXPECT_GT(r.Height(), 0);
}

TEST_F(CanvasTest, TransparentBitmapsLeaveOutTheirColourAlsoWhenScaled)
{
    TBitmap src;
    src.SetSize(4, 4);
    src.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    src.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    src.GetCanvas()->GetBrush()->SetColor(clBlue);
    src.GetCanvas()->FillRect(Rect(1, 1, 3, 3));
    // The transparent colour is read from the bottom-left corner, so that corner must show
    // background and not picture.
    src.SetTransparent(true);
    EXPECT_EQ(src.GetTransparentColor(), clFuchsia) << "the bottom-left pixel";
    c->GetBrush()->SetColor(clGreen);
    c->FillRect(Rect(0, 0, 40, 40));
    // Each source pixel becomes 10 by 10. The blue square at 1 to 2 lands on 10 to 29, so (20, 20)
    // is blue, while (2, 2) and (37, 37) come from the left-out border.
    c->StretchDraw(Rect(0, 0, 40, 40), &src);
    EXPECT_EQ(c->GetPixel(2, 2), clGreen);
    EXPECT_EQ(c->GetPixel(20, 20), clBlue);
    EXPECT_EQ(c->GetPixel(37, 37), clGreen);
}

TEST_F(CanvasTest, RegionsAndImageLists)
{
    TRegion a = TRegion::FromRect(Rect(0, 0, 10, 10));
    a.Combine(TRegion::FromRect(Rect(5, 5, 20, 20)), RGN_OR);
    EXPECT_TRUE(a.Contains({15, 15}));
    // (15, 2) lies within the bounding box of the union but in neither rectangle, so the region
    // must keep its true shape.
    EXPECT_FALSE(a.Contains({15, 2}));
    a.Combine(TRegion::FromRect(Rect(0, 0, 10, 10)), RGN_DIFF);
    EXPECT_FALSE(a.Contains({2, 2}));

    TImageList list(nullptr);
    TBitmap img;
    img.SetSize(16, 16);
    img.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    img.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    img.GetCanvas()->GetBrush()->SetColor(clRed);
    img.GetCanvas()->FillRect(Rect(4, 4, 12, 12));
    // Returns the index of the new image, which Draw takes as its last argument.
    EXPECT_EQ(list.AddMasked(&img, clFuchsia), 0);
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 40));
    list.Draw(c, 0, 0, 0);
    EXPECT_EQ(c->GetPixel(1, 1), clWhite);
    EXPECT_EQ(c->GetPixel(8, 8), clRed);
    list.Draw(c, 0, 0, 5);  // a bad index draws nothing
}

// At 200 % each point is 2 × 2 pixels: a one-point line must fill both pixel rows of its point,
// whichever call draws it, or a panel's bevel lies half outside the panel on one side and falls
// short of its edge on the other.
TEST(CanvasScaled, LinesCoverTheirPointsWholeAtTwiceTheScale)
{
    qorTestApp();
    QImage img(40, 40, QImage::Format_RGB32);
    // Set before the painter starts: the 40 pixels become 20 points, and point p covers pixels 2p
    // and 2p + 1. The frame of 10 points thus ends at pixel 19, and the line at y = 15 fills rows
    // 30 and 31.
    img.setDevicePixelRatio(2);
    img.fill(Qt::white);
    QPainter p(&img);
    TCanvas c;
    c.BeginPaint(&p);
    TRect r = Rect(0, 0, 10, 10);
    Frame3D(&c, r, clRed, clBlue, 1);
    c.GetPen()->SetColor(clLime);
    c.MoveTo(0, 15);
    c.LineTo(10, 15);
    // The canvas gives up the painter before the painter itself ends, and both are done before the
    // image is read.
    c.EndPaint();
    p.end();
    // QImage keeps red in the high byte, the reverse of TColor, so clRed reads as 0xFF0000 here.
    auto at = [&](int X, int Y) { return img.pixel(X, Y) & 0xFFFFFF; };
    // Stops at 17 because columns 18 and 19 belong to the blue right edge.
    for (int x : {0, 1, 10, 17}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(at(x, 0), 0xFF0000u) << "top edge, first pixel row";
        EXPECT_EQ(at(x, 1), 0xFF0000u) << "top edge, second pixel row";
        EXPECT_EQ(at(x, 18), 0x0000FFu) << "bottom edge, first pixel row";
        EXPECT_EQ(at(x, 19), 0x0000FFu) << "bottom edge, second pixel row";
        EXPECT_EQ(at(x, 20), 0xFFFFFFu) << "nothing below the bottom edge";
        EXPECT_EQ(at(x, 30), 0x00FF00u);
        EXPECT_EQ(at(x, 31), 0x00FF00u);
    }
    for (int y : {2, 9, 17}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(at(0, y), 0xFF0000u);
        EXPECT_EQ(at(1, y), 0xFF0000u);
        EXPECT_EQ(at(18, y), 0x0000FFu);
        EXPECT_EQ(at(19, y), 0x0000FFu);
        EXPECT_EQ(at(20, y), 0xFFFFFFu) << "nothing right of the right edge";
    }
}
