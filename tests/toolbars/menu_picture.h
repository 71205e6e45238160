// A picture of a menu loop for people to look at: the open popups (the root and its submenus)
// drawn where they stand, written to the screenshot folder (nothing without one).
#pragma once

#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

inline void saveMenuPicture(TBarView* root, const std::string& name)
{
    const char* dir = std::getenv("QOR_SCREENSHOT_DIR");
    if (!dir) return;
    std::vector<TBarPopupWindow*> wins;
    for (TBarView* v = root; v; v = v->OpenPopupView)
        if (auto* pv = dynamic_cast<TBarPopupWindowView*>(v)) wins.push_back(pv->Popup());
    if (wins.empty()) return;
    QRect all;
    for (auto* w : wins) all |= QRect(w->GetLeft(), w->GetTop(), w->GetWidth(), w->GetHeight());
    QImage img(all.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (auto* w : wins) p.drawImage(w->GetLeft() - all.left(), w->GetTop() - all.top(), w->Widget()->grab().toImage());
    p.end();
    img.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}
