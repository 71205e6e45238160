// barbench: our popup menu and toolbar against Qt's QMenu and QToolBar, side by side in one
// run. A popup of 50 entries with icons from the click to a painted window, and a toolbar of
// 100 buttons laid out and painted, every button shown: ours wrapped onto lines in 400
// pixels, QToolBar (which does not wrap) on one line long enough for all. Prints one line per goal:
// "goal NAME: OURS vs ANCHOR (target) met|not met"; targets: at most twice the anchor's time
// (the anchor's time over ours at least 0.5 in three rounds in four, the two timed side by side
// in each round) and under 16 ms (in three rounds in four).
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarToolbar.h"

#include "bench/bench_support.h"
#include "platform/visual/forms.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void goal(const char* name, const SideBySide& times)
{
    const double ours = percentile(times.ours, 0.75);
    const bool met = times.lowerQuartile() >= 0.5 && ours < 16.0;
    std::printf(
        "goal %s: %.2fms vs %.2fms (at most twice the anchor's, under 16 ms, in three rounds in four: "
        "ours' upper quartile, the anchor's over ours %s) %s\n",
        name, ours, percentile(times.anchor, 0.5), times.spread().c_str(), met ? "met" : "not met");
}

TImageList* makeImages(TComponent* owner)
{
    auto* il = new TImageList(owner);
    for (int i = 0; i < 8; ++i) {
        TBitmap bmp;
        bmp.SetSize(16, 16);
        bmp.GetCanvas()->GetBrush()->SetColor(TColor(0x202020 * (i + 1)));
        bmp.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
        il->AddMasked(&bmp, clFuchsia);
    }
    return il;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = 30;
    TForm form(nullptr);
    form.SetBounds(0, 0, 640, 480);
    form.Show();
    TImageList* images = makeImages(&form);

    // ---- popup: 50 entries with icons ----
    TBarPopupMenu menu(&form);
    menu.SetImages(images);
    for (int i = 0; i < 50; ++i) {
        auto* it = new TBarItem(&form);
        it->SetCaption("Entry number " + std::to_string(i + 1));
        it->SetImageIndex(i % 8);
        if (i % 7 == 0) it->SetShortCut(ShortCut(VK_F1 + (i % 12), ssCtrl));
        menu.GetItems()->Add(it);
    }
    QMenu qmenu;
    QPixmap pm(16, 16);
    pm.fill(Qt::darkGray);
    for (int i = 0; i < 50; ++i) {
        QAction* a = qmenu.addAction(QIcon(pm), QString("Entry number %1").arg(i + 1));
        if (i % 7 == 0) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_F1 + (i % 12))));
    }
    const SideBySide popup = timeSideBySide(
        runs,
        [&] {
            TBarPopupWindow* w = menu.GetItems()->CreatePopup(nullptr, nullptr, false, false, false,
                                                              TPoint{100, 50}, tbpaLeft);
            // Painted into a picture, so that every entry is drawn whatever the window system does.
            (void)w->Widget()->grab();
            w->Free();
        },
        [&] {
            qmenu.popup(QPoint(100, 50));
            (void)qmenu.grab();
            qmenu.hide();
        });

    // ---- toolbar: 100 buttons, wrapped ----
    auto* bar = new TBarToolbar(&form);
    bar->SetImages(images);
    bar->SetAutoResize(false);
    bar->SetShrinkMode(tbsmWrap);
    bar->SetBounds(0, 0, 400, 200);
    for (int i = 0; i < 100; ++i) {
        auto* it = new TBarItem(&form);
        it->SetCaption("B" + std::to_string(i));
        it->SetImageIndex(i % 8);
        bar->Items()->Add(it);
        if (i % 10 == 9) bar->Items()->Add(new TBarSeparatorItem(&form));
    }
    bar->SetParent(&form);
    bar->Show();
    QApplication::processEvents();
    QMainWindow mw;
    QToolBar* qbar = mw.addToolBar("bench");
    for (int i = 0; i < 100; ++i) qbar->addAction(QIcon(pm), QString("B%1").arg(i));
    // QToolBar does not wrap: given ours' 400 pixels it would lay out only the buttons that fit
    // and hide the rest behind its extension button. It gets a line long enough for all 100.
    mw.resize(std::max(400, qbar->sizeHint().width() + 40), 200);
    mw.show();
    QApplication::processEvents();
    int shown = 0;
    for (QAction* a : qbar->actions())
        if (QWidget* w = qbar->widgetForAction(a); w && w->isVisible()) ++shown;
    const SideBySide toolbar = timeSideBySide(
        runs,
        [&] {
            bar->UpdateViewProperties();
            bar->View()->InvalidatePositions();
            bar->View()->UpdatePositions();
            (void)bar->Widget()->grab();
        },
        [&] {
            qbar->layout()->invalidate();
            qbar->layout()->activate();
            (void)qbar->grab();
        });

    std::printf("popup of 50 entries: median ours %.2f ms, QMenu %.2f ms\n", percentile(popup.ours, 0.5),
                percentile(popup.anchor, 0.5));
    std::printf(
        "toolbar of 100 buttons: median ours %.2f ms (wrapped in 400 px), QToolBar %.2f ms (one line "
        "of %d px, %d buttons shown)\n",
        percentile(toolbar.ours, 0.5), percentile(toolbar.anchor, 0.5), mw.width(), shown);
    goal("popup-50-click-to-painted", popup);
    goal("toolbar-100-layout-paint", toolbar);
    return 0;
}
