// The splash window: made only when asked, its texts, its look, and its status line.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "editor/app/splash.h"
#include "platform/visual/screenshot.h"
#include "visual_app.h"
#include "xserver.h"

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
    // No frame, no button on the task bar, and nothing keeps it above other windows.
    EXPECT_EQ(w->windowType(), Qt::Tool);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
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

// A window manager draws no frame around it: none with the buttons of a window (minimise,
// maximise, close), no caption.
TEST_F(Splash, UndecoratedUnderAWindowManager)
{
    QOR_REQUIRE_WINDOW_MANAGER(server, manager);
    ShowSplash(SplashShow);
    ASSERT_NE(SplashForm, nullptr);
    QWidget* w = SplashForm->WidgetIfAllocated();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.State(w) == 1; }, 15000))
        << "taken on by the window manager";
    server->Settle();
    EXPECT_EQ(manager.FrameExtents(w), QMargins());
    EXPECT_TRUE(manager.HasState(w, "_NET_WM_STATE_SKIP_TASKBAR"));
    const QRect g = server->Geometry(w);
    EXPECT_EQ(g.size(), QSize(SplashForm->GetWidth(), SplashForm->GetHeight()));
}

}  // namespace
