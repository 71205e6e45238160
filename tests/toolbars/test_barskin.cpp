// Tests of skins: colours, gradients, icons, looks and the skin manager.
#include "visual_app.h"

#include "platform/visual/screenshot.h"
#include "toolbars/BarSkinShared.h"
#include "toolbars/BarSkinUnit.h"

#include <memory>

namespace {

// Adds nothing to VisualTest. Tests that create skins, controls or canvases use it; those that
// only calculate or shade a QImage are plain TESTs.
class BarSkinTest : public VisualTest {};

TEST(BarSkinColors, Arithmetic)
{
    // Darker subtracts the amount itself from each channel and stops at 0: 10 - 50 gives 0, 200 -
    // 50 gives 150.
    EXPECT_EQ(ColorDarker(RGB(10, 200, 255), 50), RGB(0, 150, 205));
    // Lighter takes a percentage of the distance to 255 and cuts off the fraction: 100 + 155 · 50
    // / 100 = 177.5 gives 177.
    EXPECT_EQ(ColorLighter(RGB(0, 100, 200), 50), RGB(127, 177, 227));
    EXPECT_EQ(BlendColors(RGB(0, 0, 0), RGB(255, 255, 255), 0.5), RGB(128, 128, 128));  // 127.5 to even
    // Halves go to the even neighbour, so 1.5 and 2.5 both become 2.
    EXPECT_EQ(BlendColors(RGB(0, 0, 0), RGB(1, 3, 5), 0.5), RGB(0, 2, 2));              // 0.5, 1.5, 2.5
    EXPECT_EQ(BlendColors(RGB(10, 20, 30), RGB(200, 100, 0), 0.0), RGB(10, 20, 30));
}

TEST_F(BarSkinTest, GradientRunsFromStartToEnd)
{
    TBitmap bmp;
    bmp.SetSize(10, 50);
    TCanvas* c = bmp.GetCanvas();
    FillGradient(c, Rect(0, 0, 10, 50), RGB(0, 0, 0), RGB(0, 0, 245), tbgTopBottom);
    EXPECT_EQ(c->GetPixel(5, 0), RGB(0, 0, 0));
    EXPECT_EQ(c->GetPixel(5, 49), RGB(0, 0, 245));
    // 50 rows make 49 steps, so the last row reaches the end colour exactly: 245 / 49 = 5 per row,
    // 50 at row 10.
    EXPECT_EQ(c->GetPixel(5, 10), RGB(0, 0, 50));
    FillGradient(c, Rect(0, 0, 10, 50), RGB(255, 0, 0), RGB(0, 0, 0), tbgLeftRight);
    EXPECT_EQ(c->GetPixel(0, 20), RGB(255, 0, 0));
    EXPECT_EQ(c->GetPixel(9, 20), RGB(0, 0, 0));
}

// The weighted brightness is squeezed into a light range, by / 3 + 170 without the flag and by / 8
// + 223 with it. Black gives 170, white with the flag 31 + 223 = 254. Green weighs 150 of 256: 149
// / 3 + 170 = 219.
TEST(BarSkinIcons, ShadowFactorWeighsTheChannels)
{
    EXPECT_EQ(IconShadowFactor(0xFF000000u, false), 170);
    EXPECT_EQ(IconShadowFactor(0xFFFFFFFFu, true), 255 / 8 + 223);
    EXPECT_EQ(IconShadowFactor(0xFF00FF00u, false), (150 * 255 / 256) / 3 + 170);
}

TEST_F(BarSkinTest, ChoosingTheLookSetsOptionsColoursAndChevron)
{
    auto skin = std::make_unique<TBarSkin>(nullptr);
    EXPECT_EQ(skin->GetSkinType(), tbsOfficeXP);
    // Leaves the starting look first, so that choosing Office XP is a real change.
    skin->SetBarSkin(tbsDisabled);
    skin->SetBarSkin(tbsOfficeXP);
    EXPECT_EQ(skin->GetOptions(), tboShadow | tboBlendedImages);
    // A global, not a property of the skin: choosing a look changes it for everyone, here to 11
    // and below to 12.
    EXPECT_EQ(tbChevronSize, 11);
    EXPECT_EQ(skin->RGBColor(cFace), ColorToRGB(clBtnFace));
    EXPECT_EQ(skin->RGBColor(cSelPushedBorder), ColorToRGB(clHighlight));
    // The native look is not offered here: it becomes the hand-drawn one.
    skin->SetBarSkin(tbsNativeXP);
    EXPECT_EQ(skin->GetSkinType(), tbsWindowsXP);
    EXPECT_EQ(skin->GetColorSet(), tbcWindowsXP);
    EXPECT_EQ(skin->GetOptions(), tboShadow | tboPopupOverlap);
    EXPECT_EQ(skin->GetShadowStyle(), sWindowsXP);
    EXPECT_EQ(tbChevronSize, 12);
    EXPECT_EQ(skin->RGBColor(cFace), ColorToRGB(clMenu));
    EXPECT_EQ(skin->RGBColor(cSelItem), ColorLighter(clHighlight, 13));
    // Built on the selection colour: lightened by 13 percent first, then darkened by 20.
    EXPECT_EQ(skin->RGBColor(cSelPushed), ColorDarker(ColorLighter(clHighlight, 13), 20));
    // Indexes outside the range raise no error: RGBColor falls back to white, GetSkinColor to
    // clNone.
    EXPECT_EQ(skin->RGBColor(-1), clWhite);
    EXPECT_EQ(skin->GetColors()->GetSkinColor(0), clNone);
    EXPECT_EQ(skin->GetColors()->GetSkinColor(29), clNone);
}

TEST_F(BarSkinTest, CustomColoursSurviveALookChange)
{
    auto skin = std::make_unique<TBarSkin>(nullptr);
    skin->GetColors()->SetSkinColor(tcFace, clRed);  // not custom: ignored
    EXPECT_EQ(skin->RGBColor(cFace), ColorToRGB(clBtnFace));
    skin->SetTBColorSet(tbcCustom);
    skin->GetColors()->SetSkinColor(tcFace, clRed);
    skin->GetColors()->SetSkinColor(tcSelItem, clLime);
    EXPECT_EQ(skin->RGBColor(cFace), clRed);
    EXPECT_EQ(skin->RGBColor(cSelItem), clLime);
    // Choosing a look normally brings its own colour set along, as the test above shows; tbcCustom
    // is kept instead.
    skin->SetBarSkin(tbsWindowsXP);
    EXPECT_EQ(skin->GetColorSet(), tbcCustom);
    EXPECT_EQ(skin->RGBColor(cFace), clRed);
    // The default skin took the same colours (the first skin is the default one), all of them.
    EXPECT_TRUE(skin->GetIsDefaultSkin());
    EXPECT_EQ(DefaultSkin()->RGBColor(cFace), clRed);
    EXPECT_EQ(DefaultSkin()->RGBColor(cSelItem), clLime);
}

// DefaultSkin() is an object of its own that copies whichever skin is marked default, and is not
// counted by the manager. The steps build on each other: the first skin becomes default by itself,
// later ones only through SetDefault or when the default one goes.
TEST_F(BarSkinTest, ManagerKeepsOneDefault)
{
    EXPECT_EQ(DefaultSkin()->GetSkinType(), tbsDisabled);
    auto first = std::make_unique<TBarSkin>(nullptr);
    EXPECT_TRUE(first->GetIsDefaultSkin());
    EXPECT_EQ(DefaultSkin()->GetSkinType(), tbsOfficeXP);  // a copy of the first skin
    auto second = std::make_unique<TBarSkin>(nullptr);
    EXPECT_FALSE(second->GetIsDefaultSkin());
    second->SetBarSkin(tbsWindowsXP);
    // A change to a skin that is not the default one does not reach DefaultSkin.
    EXPECT_EQ(DefaultSkin()->GetSkinType(), tbsOfficeXP);
    second->SetDefault(true);
    EXPECT_FALSE(first->GetIsDefaultSkin());
    EXPECT_EQ(DefaultSkin()->GetSkinType(), tbsWindowsXP);
    // Removing the default skin marks the remaining one default, DefaultSkin stays as it was.
    second.reset();
    EXPECT_TRUE(first->GetIsDefaultSkin());
    EXPECT_EQ(DefaultSkin()->GetSkinType(), tbsDisabled);  // the dying skin turned classic first
    // Now marked default, the first skin passes its changes on again.
    first->SetBarSkin(tbsWindowsXP);
    EXPECT_EQ(DefaultSkin()->GetSkinType(), tbsWindowsXP);
    // The last one gone: back to the start.
    first.reset();
    EXPECT_EQ(DefaultSkin()->GetSkinType(), tbsDisabled);
    EXPECT_EQ(DefaultSkin()->GetOptions(), 0u);
    EXPECT_EQ(BarSkinManager()->Count(), 0);
}

TEST_F(BarSkinTest, ManagerRejectsUnknownSkins)
{
    auto skin = std::make_unique<TBarSkin>(nullptr);
    // The constructor already added the skin, so this first removal succeeds and the second one
    // throws.
    BarSkinManager()->RemoveSkin(skin.get());
    EXPECT_THROW(BarSkinManager()->RemoveSkin(skin.get()), ESkinError);
    EXPECT_THROW(BarSkinManager()->SetSkinAsDefault(skin.get()), ESkinError);
    // Puts the skin back under the manager before it is destroyed.
    BarSkinManager()->AddSkin(skin.get());
}

TEST_F(BarSkinTest, PopupFrameWidthFollowsTheLook)
{
    auto skin = std::make_unique<TBarSkin>(nullptr);
    EXPECT_EQ(skin->GetPopupNCSize(), 2);
    skin->SetBarSkin(tbsWindowsXP);
    EXPECT_EQ(skin->GetPopupNCSize(), 3);
    skin->SetPopupStyle(tbpsGradVert);
    EXPECT_EQ(skin->GetPopupNCSize(), 1);
    // The disabled look has its width of 3 even after a gradient popup style was chosen.
    skin->SetBarSkin(tbsDisabled);
    EXPECT_EQ(skin->GetPopupNCSize(), 3);
}

TEST_F(BarSkinTest, RegisteredWindowsRepaintOnChange)
{
    struct Window : TCustomControl {
        using TCustomControl::TCustomControl;
        int told = 0;
        void WndProc(TMessage& M) override
        {
            // Counts the notice and answers it without passing it to the base class; other
            // messages take the usual way.
            if (M.Msg == CM_BARSKINCHANGED) {
                ++told;
                M.Result = 1;
                return;
            }
            TCustomControl::WndProc(M);
        }
    };
    auto skin = std::make_unique<TBarSkin>(nullptr);
    Window w(nullptr);
    w.SetBounds(0, 0, 50, 50);
    w.Hide();
    w.Show();
    skin->RegisterDockable(&w);
    // Registering twice keeps one entry, so the change below is told once and a single unregister
    // is enough.
    skin->RegisterDockable(&w);
    EXPECT_EQ(skin->RegisteredCount(), 1);
    skin->SetBarSkin(tbsWindowsXP);
    EXPECT_EQ(w.told, 1);
    EXPECT_TRUE(skin->UnregisterDockable(&w));
    EXPECT_FALSE(skin->UnregisterDockable(&w));
    skin->SetBarSkin(tbsOfficeXP);
    EXPECT_EQ(w.told, 1);
}

// At a grey of 200 the darkening amounts tested, at most 60, never run into 0, so each pixel shows
// its amount in full.
QImage flat(int W, int H, QRgb C = qRgb(200, 200, 200))
{
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(C);
    return img;
}

// QRgb and TColor hold red and blue in opposite order, so the channels are taken apart and joined
// again for comparing.
TColor px(const QImage& I, int X, int Y)
{
    QRgb c = I.pixel(X, Y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// The darkening is strongest next to the window, 60, and drops by 15 with each pixel outwards.
// Corners have a slope of their own: at (0, 4) it is 40 - 5 · 3 = 25, so 200 becomes 175; at the
// far end 35 - 15 = 20 gives 180.
TEST(BarSkinShadow, OfficeStripsDarkenByTheirAmounts)
{
    QImage v = flat(4, 40);
    ShadeShadowImage(v, true, sOfficeXP, true, false, -1, 0);
    EXPECT_EQ(px(v, 0, 0), RGB(200, 200, 200));   // above the corner
    EXPECT_EQ(px(v, 0, 20), RGB(140, 140, 140));  // 60 - 15·0
    EXPECT_EQ(px(v, 3, 20), RGB(185, 185, 185));  // 60 - 15·3
    EXPECT_EQ(px(v, 0, 4), RGB(175, 175, 175));   // corner: 40 - 5·(7 - 4 + 0)
    QImage h = flat(40, 4);
    ShadeShadowImage(h, false, sOfficeXP, false, true, 10, 20);
    EXPECT_EQ(px(h, 15, 0), RGB(200, 200, 200));  // inside the clip range: unchanged
    EXPECT_EQ(px(h, 25, 0), RGB(140, 140, 140));
    EXPECT_EQ(px(h, 39, 0), RGB(180, 180, 180));  // end corner: 5·(7 - 0 + 0) - 15
}

TEST(BarSkinShadow, NewerLookBlendsTowardsDarkGrey)
{
    QImage h = flat(40, 4);
    ShadeShadowImage(h, false, sWindowsXP, false, true, 10, 20);
    EXPECT_EQ(px(h, 15, 0), BlendColors(RGB(200, 200, 200), RGB(30, 30, 30), 0.5));  // clip range ignored
    EXPECT_EQ(px(h, 39, 0), BlendColors(RGB(200, 200, 200), RGB(30, 30, 30), 0.05));
    EXPECT_EQ(px(h, 36, 0), BlendColors(RGB(200, 200, 200), RGB(30, 30, 30), 0.5));
    QImage v = flat(4, 12);
    ShadeShadowImage(v, true, sWindowsXP, true, false, -1, 0);
    EXPECT_EQ(px(v, 0, 7), BlendColors(RGB(200, 200, 200), RGB(30, 30, 30), 0.315));
    EXPECT_EQ(px(v, 3, 4), RGB(200, 200, 200));  // weight 0
}

TEST_F(BarSkinTest, ShadowWindowIsDrawnFlatWhereTheScreenCannotBeRead)
{
    TShadow shadow(nullptr, false);
    shadow.SetBounds(100, 100, 60, ShadowThickness);
    shadow.SetCorner1(true);
    // Creates the image, which must exist before the shadow is shown; UnPrepare drops it again.
    shadow.Prepare();
    ASSERT_FALSE(shadow.Image().isNull());
    // Under xcb the pixel may depend on what lies on the screen, so the flat colour is checked on
    // other platforms only.
    if (QGuiApplication::platformName() != "xcb") {
        EXPECT_EQ(px(shadow.Image(), 30, 0), ColorDarkerRGB(ColorToRGB(clBtnFace), 60));
    }
    shadow.Show();
    // Clicks must go through the shadow to whatever lies beneath, although it is a window of its
    // own.
    EXPECT_TRUE(shadow.Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(shadow.Widget()->isWindow());
    shadow.UnPrepare();
    EXPECT_TRUE(shadow.Image().isNull());
}

}  // namespace
