// The results pane's two trees on the X server with real keys: the keyboard's two requests for
// the context menu (the menu key and Shift+F10) both open the results popup over a focused
// tree, and Escape closes it with the keys given back to the tree.
#include "components/tree/view/zcntree_view.h"
#include "editor/main/mainform.h"
#include "platform/visual/screenshot.h"
#include "tests/editor/main/bare_form_test.h"
#include "tests/xserver.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>

namespace {

struct ResultTrees : BareMainFormTest {
    void Make()
    {
        prg->intf->MainFormLeft = 0;
        prg->intf->MainFormTop = 0;
        prg->intf->MainFormWidth = 1280;
        prg->intf->MainFormHeight = 800;
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);
        form->SetBounds(0, 0, 1280, 800);
    }
    // Runs Act once the menu loop shows a popup window (its loop holds the keys meanwhile).
    static void WhenMenuUp(std::function<void()> Act)
    {
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, Act] {
            auto* view = dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView());
            if (!view || !view->Popup()->Widget()->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            Act();
        });
        timer->start();
    }
};

TEST_F(ResultTrees, ShiftF10OpensTheMenuAsTheMenuKeyDoes)
{
    QOR_REQUIRE_XSERVER(x);
    Make();
    ASSERT_TRUE(x->Show(form->Widget()));
    const struct {
        TTabSheet* page;
        TZcTree* tree;
    } trees[] = {{form->TreeTabSheet, form->ResultsTreeView}, {form->StylesTabSheet, form->StyleMessagesTreeView}};
    for (const auto& t : trees) {
        form->ResultsPageControl->SetActivePage(t.page);
        t.tree->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == t.tree->Widget(); }, 5000));
        for (const char* chord : {"Menu", "shift+F10"}) {
            SCOPED_TRACE(t.tree->GetName() + " " + chord);
            bool shown = false;
            WhenMenuUp([&] {
                shown = MenuLoopRootView()->ParentItem == form->ResultsPopupMenu->GetItems();
                SaveScreenshot(dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView())->Popup(),
                               "TQorQEForm_" + t.tree->GetName() + "_key_menu");
                x->Key("Escape");
            });
            x->Key(chord);
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown && !MenuLoopRunning(); }, 5000));
            EXPECT_EQ(QApplication::focusWidget(), t.tree->Widget()) << "the tree has the keys again";
        }
    }
}

}  // namespace
