// The application object of the window tests: made once per test process, with the DejaVu
// face as the default font and the fixed system colours, so pixels and metrics are stable.
#pragma once

#include "platform/visual/graphics.h"
#include "xserver.h"

#include <QApplication>
#include <QBackingStore>
#include <QFont>
#include <QTest>

#include <gtest/gtest.h>

inline QApplication* qorTestApp()
{
    static QApplication* app = [] {
        static int argc = 1;
        static char arg0[] = "qor-test";
        static char* argv[] = {arg0, nullptr};
        auto* a = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!a) a = new QApplication(argc, argv);
        QApplication::setFont(QFont("DejaVu Sans", 9));
        SetFixedSystemColors(true);
        return a;
    }();
    return app;
}

class VisualTest : public ::testing::Test {
protected:
    void SetUp() override { qorTestApp(); }
};

// The colour of a pixel of a widget's current picture.
inline TColor PixelOf(QWidget* w, int x, int y)
{
    QImage img = w->grab().toImage();
    QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// What the window system shows of a widget: on the X server the pixels read back from the
// screen (the window raised first; run such tests one at a time, as the suite's X pass does,
// so no other program's window covers it), offscreen the window's backing store. Not a fresh
// render: a part the program failed to repaint shows as it was. A null image where neither can
// be read.
inline QImage ShownOnScreen(QWidget* W)
{
    if (XServer* x = XServer::Get()) return x->Shown(W);
    if (QGuiApplication::platformName() != "offscreen") return {};
    // Some window systems hand out paint requests on a frame timer: give them a few frames.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    QBackingStore* bs = W->window()->backingStore();
    if (!bs || bs->paintDevice()->devType() != QInternal::Image) return {};
    const auto* img = static_cast<const QImage*>(bs->paintDevice());
    const QPoint at = W->mapTo(W->window(), QPoint(0, 0));
    return img->copy(QRect(at, W->size())).convertToFormat(QImage::Format_RGB32);
}
