// The main window over a bare program object (no engine loaded), its boxes answered by the
// scripted UI service: the surroundings of the tests of the window and of its commands that
// need no validator.
#pragma once

#include "components/design/zcgen.h"
#include "components/editor/buffer/zcstring_session.h"
#include "editor/app/prgclass.h"
#include "editor/main/mainform.h"
#include "platform/uiservice.h"
#include "tests/visual_app.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>

// The text with its line ends as "\n", whatever the buffer writes.
inline std::string lines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

struct BareMainFormTest : VisualTest {
    TMemoSession session;
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* oldUi = nullptr;
    TQorQEForm* form = nullptr;

    void SetUp() override
    {
        VisualTest::SetUp();
        oldUi = qor::platform::setUiService(&ui);
        prg = new prgclass();
    }
    void TearDown() override
    {
        delete form;
        form = nullptr;
        delete prg;
        prg = nullptr;
        qor::platform::setUiService(oldUi);
    }
    // Makes the window at the size the options give and waits until it is on the screen.
    void ShowForm()
    {
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);  // as the program entry does after start-up
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    }
    void click(const char* name)
    {
        TBarCustomItem* item = form->Item(name);
        ASSERT_NE(item, nullptr) << name;
        item->Click();
    }
};

// Calls Then once with the view of the popup menu whose loop runs, when its window shows: a
// press or key that opens a menu returns only when the menu's loop ends, so Poll (kept by the
// caller for as long as it may fire) looks for it meanwhile.
inline void WhenPopupShows(QTimer& Poll, std::function<void(TBarPopupWindowView*)> Then)
{
    Poll.setInterval(20);
    QObject::connect(&Poll, &QTimer::timeout, [&Poll, Then] {
        auto* view = dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView());
        if (!view || !view->Popup()->Widget()->isVisible()) return;
        Poll.stop();
        Then(view);
    });
    Poll.start();
}
