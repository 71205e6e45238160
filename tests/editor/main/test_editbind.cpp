// The editing commands reach the main window's items: a click on the menu item or the toolbar
// button runs the command on the window's active control or on the current editor view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "components/editor/zovedu.h"
#include "editor/app/prgclass.h"
#include "editor/main/mainform.h"
#include "platform/uiservice.h"
#include "tests/visual_app.h"
#include "toolbars/BarItem.h"

namespace {

// The text with its line ends as "\n", whatever the buffer writes.
std::string lines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

struct EditBinding : VisualTest {
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* oldUi = nullptr;
    TQorQEForm* form = nullptr;

    void SetUp() override
    {
        VisualTest::SetUp();
        oldUi = qor::platform::setUiService(&ui);
        prg = new prgclass();
        form = new TQorQEForm(nullptr);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    }
    void TearDown() override
    {
        delete form;
        delete prg;
        prg = nullptr;
        qor::platform::setUiService(oldUi);
    }
    void click(const char* name)
    {
        TBarCustomItem* item = form->Item(name);
        ASSERT_NE(item, nullptr) << name;
        item->Click();
    }
};

TEST_F(EditBinding, ItemsAndButtonsRunTheirCommandsOnTheEditor)
{
    TZOVedu* view = form->ZOVedu;
    view->SetText("one\ntwo");
    form->SetActiveControl(view);
    form->CurrentMemo = view;

    click("EditSelectAll");
    EXPECT_EQ(lines(view->GetSelText()), "one\ntwo");
    click("IndentBtn");
    EXPECT_NE(lines(view->GetText()), "one\ntwo");
    EXPECT_EQ(view->GetText().find_first_not_of(" \t"), view->GetText().find("one"));
    click("UnindentBtn");
    EXPECT_EQ(view->GetText().rfind("one", 0), 0u) << view->GetText();
    click("EditCutBtn");
    EXPECT_EQ(view->GetText(), "");
    click("EditUndo");
    EXPECT_EQ(lines(view->GetText()), "one\ntwo");
}

}  // namespace
