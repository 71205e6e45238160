// Tests of the drawing helpers, hot text, dropped files and scroll bars.
#include "visual_app.h"

#include "components/base/visual/zccommon_draw.h"
#include "components/base/visual/zccommon_scroll.h"
#include "components/base/visual/zccontrols_background.h"
#include "platform/visual/forms.h"

#include <QScrollBar>

#include <cstdlib>
#include <fstream>

TEST(Geometry, AlignRectByRectKeepsTheNearLimit)
{
    // A rectangle 100 wide set to the right of one 80 wide would start below zero. Its left edge
    // is held at the offset, 5, and its right edge at 80; vaNone takes the full height, 0 to 50.
    TRect r = AlignRectByRect(Rect(0, 0, 100, 10), Rect(0, 0, 80, 50), haRight, vaNone, 5, 0);
    EXPECT_EQ(r, Rect(5, 0, 80, 50));
    // Centring halves the room left over: (80 - 20) / 2 = 30 across and (50 - 10) / 2 = 20 down.
    r = AlignRectByRect(Rect(0, 0, 20, 10), Rect(0, 0, 80, 50), haCenter, vaCenter, 0, 0);
    EXPECT_EQ(r, Rect(30, 20, 50, 30));
    // As a vertical alignment, vaRight means the bottom edge: 50 - 10 = 40.
    r = AlignRectByRect(Rect(0, 0, 20, 10), Rect(0, 0, 80, 50), haLeft, vaRight, 0, 0);
    EXPECT_EQ(r, Rect(0, 40, 20, 50));
    EXPECT_EQ(RectToStr(Rect(1, 2, 3, 4)), "1 2 3 4");
    EXPECT_EQ(PointToStr(Point(-1, 7)), "-1 7");
    TPoint p{3, 4};
    ZcClearPointStruct(p);
    EXPECT_TRUE(ZcIsPointStructClear(p));
}

// Gives each test a bitmap filled with lime, a colour the drawing under test does not use, so that
// a pixel still lime was not painted.
struct DrawTest : VisualTest {
    TBitmap bmp;
    TCanvas* c = nullptr;
    void SetUp() override
    {
        VisualTest::SetUp();
        bmp.SetSize(120, 60);
        c = bmp.GetCanvas();
        c->GetBrush()->SetColor(clLime);
        c->FillRect(Rect(0, 0, 120, 60));
        c->GetFont()->SetName("DejaVu Sans");
    }
};

TEST_F(DrawTest, DrawTextWithFillPaintsEveryPixelOfTheRectangle)
{
    // Each alignment puts the text elsewhere and leaves other margins to fill, so a gap may show
    // up under one set of flags and not under another.
    for (uint32_t flags : {uint32_t(DT_CENTER | DT_VCENTER | DT_SINGLELINE),
                           uint32_t(DT_BOTTOM | DT_SINGLELINE), uint32_t(DT_SINGLELINE)}) {
        // The ground is made lime again on each pass; white left by the pass before would hide a
        // gap in this one.
        c->GetBrush()->SetColor(clLime);
        c->FillRect(Rect(0, 0, 120, 60));
        c->GetBrush()->SetColor(clWhite);
        c->GetFont()->SetColor(clBlack);
        DrawTextWithFill(c, "Text", flags, Rect(10, 10, 110, 50));
        int lime = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 110; ++x) lime += c->GetPixel(x, y) == clLime;
        EXPECT_EQ(lime, 0) << flags;
        EXPECT_EQ(c->GetPixel(9, 9), clLime) << "nothing outside";
    }
}

TEST_F(DrawTest, TransparentCopiesAndTheColourInsideTheRectangle)
{
    TBitmap src;
    src.SetSize(8, 8);
    src.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    src.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
    src.GetCanvas()->GetBrush()->SetColor(clRed);
    src.GetCanvas()->FillRect(Rect(2, 2, 6, 6));
    // Bottom is exclusive, so the last row of the rectangle is 7 and not 8. The blue pixel in its
    // first column differs from the fuchsia around it and shows which pixel is read.
    src.GetCanvas()->SetPixel(0, 7, clBlue);
    EXPECT_EQ(GetTransparentColor(src.GetCanvas(), Rect(0, 0, 8, 8)), clBlue) << "the last row inside";
    TransparentBitBlt(src.GetCanvas(), c, Rect(0, 0, 8, 8), clFuchsia, 0, 0);
    EXPECT_EQ(c->GetPixel(1, 1), clLime);
    EXPECT_EQ(c->GetPixel(3, 3), clRed);
    // The 8 by 8 picture is drawn at twice its size from x = 20. Pixel (21, 1) comes from source
    // (0, 0), which is fuchsia and skipped; (27, 7) comes from (3, 3), inside the red square.
    TransparentBitBltEx(src.GetCanvas(), c, Rect(0, 0, 8, 8), clFuchsia, Rect(20, 0, 36, 16));
    EXPECT_EQ(c->GetPixel(21, 1), clLime) << "the mask scales with the picture";
    EXPECT_EQ(c->GetPixel(27, 7), clRed);
}

TEST_F(DrawTest, GradientBandsFollowTheLargestDifference)
{
    TBitmap g;
    // Two columns wider than the gradient, so that the band starting at x = 256 can be read back.
    g.SetSize(258, 4);
    FillGradient(g.GetCanvas(), 256, 4, clBlack, clRed, false);
    EXPECT_EQ(g.GetCanvas()->GetPixel(0, 0), RGB(0, 0, 0));
    // Red changes by 255 over 256 pixels, which gives bands two pixels wide. Band 1 has 1 * 2 *
    // 255 / 256 = 1 in whole numbers, and band 128 has 128 * 2 * 255 / 256 = 255.
    EXPECT_EQ(g.GetCanvas()->GetPixel(2, 0), RGB((1 * 2 * 255) / 256, 0, 0));
    EXPECT_EQ(g.GetCanvas()->GetPixel(3, 0), RGB((1 * 2 * 255) / 256, 0, 0)) << "bands of two pixels";
    EXPECT_EQ(g.GetCanvas()->GetPixel(256, 0), RGB(255, 0, 0)) << "band 128 starts at the end and is filled";
    FillGradient(g.GetCanvas(), 0, 4, clBlack, clRed, false);  // nothing
}

TEST(HotText, WebAndMailAddresses)
{
    // Prefixes match in either case, and http needs both slashes. A mail address needs exactly one
    // @ and a dot after it, though not directly after; the name before the @ may be empty and the
    // dot may come last.
    struct Case {
        const char* text;
        bool hot;
    } cases[] = {{"www.example.org", true}, {"FTP://host", true}, {"http://x", true},
                 {"http:/x", false},        {"a@b", false},       {"@b.c", true},
                 {"a@b@c.d", false},        {"a@.bc", false},     {"mailto:anyone", true},
                 {"name@host.org", true},   {"", false},          {"a@b.", true}};
    for (const Case& k : cases) EXPECT_EQ(IsStringHot(k.text), k.hot) << k.text;
}

TEST(DroppedFiles, FoldersAndSeparators)
{
    std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string a = dir + "/one.html", b = dir + "/two.css";
    std::ofstream(a) << "x";
    std::ofstream(b) << "y";
    TMessage m;
    m.WParam = MakeDropFiles({a, b}, {0, 0});
    std::string files;
    // With both flags set, each file gives its folder with a closing slash, repeated even when the
    // folders are the same. With both clear, the result is the first file's full name, and it
    // replaces what `files` held.
    DropFiles(true, true, ';', files, m);
    EXPECT_EQ(files, dir + "/;" + dir + "/");
    m.WParam = MakeDropFiles({a, b}, {0, 0});
    DropFiles(false, false, ';', files, m);
    EXPECT_EQ(files, a);
}

TEST(ScrollBars, RangePagePositionAndActions)
{
    qorTestApp();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    auto* c = new TCustomControl(&form);
    c->SetBounds(0, 0, 200, 150);
    c->SetParent(&form);
    form.Show();
    HWND h = c->GetHandle();
    EXPECT_EQ(c->ClientWidth(), 200);
    _SetScrollSize(h, SB_VERT, 0, 99, 10);
    EXPECT_EQ(c->ClientWidth(), 200 - ScrollBarExtent()) << "the bar takes its room from the client";
    // Both setters return the position from before the call, 0 here and 50 in the next one. A
    // request for 500 is cut to 99 - 10 + 1 = 90, the last position that shows a full page.
    EXPECT_EQ(_SetScrollPos(h, SB_VERT, 50), 0);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 50);
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 500, true), 50);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 90) << "at most Max - Page + 1";
    EXPECT_EQ(GetScrollPosEx(h, SB_VERT), 90);
    // The range 0 to 9 has ten positions and the page is ten, so there is nothing to scroll.
    _SetScrollSize(h, SB_VERT, 0, 9, 10);
    EXPECT_EQ(c->ClientWidth(), 200) << "a range that fits its page hides the bar";

    _SetScrollSize(h, SB_VERT, 0, 99, 10);
    SetScrollPos(h, SB_VERT, 50, true);
    std::vector<WPARAM> codes;
    // `old` is copied when the lambda is built, before the assignment replaces the procedure, so
    // the message still reaches the original handler. The low word of WParam holds the scroll
    // code.
    c->WindowProc = [&, old = c->WindowProc](TMessage& m) {
        if (m.Msg == WM_VSCROLL) codes.push_back(m.WParam & 0xFFFF);
        old(m);
    };
    auto* bar = c->Widget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    // The click only posts messages, so the codes appear after ProcessMessages. The value stays 50
    // until the window itself sets a new position.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 50) << "the window moves the bar, not the click";
    ProcessMessages();
    EXPECT_EQ(codes, (std::vector<WPARAM>{WPARAM(SB_LINEDOWN), WPARAM(SB_ENDSCROLL)}));
}
