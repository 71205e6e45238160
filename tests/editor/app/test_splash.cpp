// The splash window: made only when asked, its texts, its look, and its status line.

#include <gtest/gtest.h>

#include <QWidget>

#include "editor/app/splash.h"
#include "platform/visual/screenshot.h"
#include "visual_app.h"

namespace {

class Splash : public VisualTest {
protected:
    void TearDown() override { DestroySplash(); }
};

TEST_F(Splash, MadeOnlyWhenAskedAndNamesTheSteps)
{
    EXPECT_EQ(ShowSplash(0), 0);
    EXPECT_EQ(SplashForm, nullptr);
    EXPECT_EQ(SetSplashStatus("Reading registry..."), 0);  // nothing to show it in
    EXPECT_EQ(SplashForm, nullptr);

    ShowSplash(SplashShow);
    ASSERT_NE(SplashForm, nullptr);
    QWidget* w = SplashForm->WidgetIfAllocated();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(SplashForm->ClientWidth(), 568);
    EXPECT_EQ(SplashForm->ClientHeight(), 80);
    EXPECT_EQ(w->windowTitle().toStdString(), "Qor ZEVE Rezevazev Lite v3.5000");
    EXPECT_EQ(SplashForm->LoadingLabel->GetText(), "Loading Qor ZEVE Rezevazev Lite v3.5000...");
    EXPECT_EQ(SplashForm->StatusLabel->GetText(), "Loading...");
    // No button on the task bar, and nothing keeps it above other windows.
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    SaveScreenshot(SplashForm, "TSplashForm-loading");

    SetSplashStatus("Creating main editor form...");
    EXPECT_EQ(SplashForm->StatusLabel->GetText(), "Creating main editor form...");
    SetSplashStatus(nullptr);
    EXPECT_EQ(SplashForm->StatusLabel->GetText(), "Creating main editor form...");

    // The panel's face colour, and the status text drawn in black inside its area.
    const QImage image = w->grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 70), QColor(0xD4, 0xD0, 0xC8));
    bool dark = false;
    for (int x = 228; x < 228 + 325 && !dark; ++x)
        for (int y = 41; y < 66 && !dark; ++y) dark = qGray(image.pixel(x, y)) < 64;
    EXPECT_TRUE(dark);
    SaveScreenshot(SplashForm, "TSplashForm-status");

    DestroySplash();
    EXPECT_EQ(SplashForm, nullptr);
    EXPECT_EQ(SetSplashStatus("Running..."), 0);
}

}  // namespace
