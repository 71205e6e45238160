// The application object of the window tests: made once per test process, with the DejaVu
// face as the default font and the fixed system colours, so pixels and metrics are stable.
#pragma once

#include "platform/visual/graphics.h"

#include <QApplication>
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
