// A picture of a form together with a window floating over it (a drop-down list, a calendar),
// each drawn where it stands on the screen, as a person sees them.
#pragma once

#include "platform/visual/controls.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <string>

inline void SaveWithFloatingWindow(TWinControl* form, QWidget* floating, const std::string& name)
{
    const char* dir = std::getenv("QOR_SCREENSHOT_DIR");
    if (!dir) return;
    QWidget* f = form->Widget();
    QPoint at = floating->mapToGlobal(QPoint(0, 0)) - f->mapToGlobal(QPoint(0, 0));
    QRect all = QRect(QPoint(0, 0), f->size()).united(QRect(at, floating->size()));
    QImage img(all.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.drawPixmap(-all.topLeft(), f->grab());
    painter.drawPixmap(at - all.topLeft(), floating->grab());
    painter.end();
    img.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}
