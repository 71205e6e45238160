// The view's part of a session: what it made goes with it, and the desktop's clipboard it
// watched no longer reaches it.
#include "visual_app.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_session.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>

TEST_F(VisualTest, ASessionTakesItsFindWindowUiAndClipboardWithIt)
{
    QPointer<QWidget> window;
    {
        TMemoSession session;
        InstallMemoDialogs();
        session.ModalSearchAndReplace = false;
        auto* view = new TZOVedu(nullptr);
        view->Widget()->show();
        ASSERT_NE(ZoveduSession().QtClipboard, nullptr);
        view->GetSource()->SetTextUtf8("find me");
        view->GetSource()->ShowSearchDialog();
        ASSERT_NE(ZoveduSession().FrmSearRepl, nullptr);
        window = ZoveduSession().FrmSearRepl->Widget();
        EXPECT_EQ(dynamic_cast<TZoveduSourceUI*>(&MemoSourceUI()), ZoveduSession().SourceUI.get());
        delete view;
    }
    QApplication::processEvents();  // a window goes once the events queued for it are done
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dynamic_cast<TZoveduSourceUI*>(&MemoSourceUI()), nullptr);
    // The clipboard of the session that ended no longer hears of changes (it would be reached
    // after it was freed).
    QApplication::clipboard()->setText("after the session");
    QApplication::processEvents();
}
