// A shell test whose commands run unattended: boxes and opened documents go to the scripted UI
// service, and a name clash in a copy or move is skipped without a question.
#pragma once

#include "platform/uiservice.h"
#include "shell/sxnamespace.h"
#include "shell/sxfileops_ui.h"
#include "tests/shell/test_sxns_fixture.h"

#include <functional>

class ShellCommandTest : public ShellFolderTest {
protected:
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        oldUi_ = qor::platform::setUiService(&ui);
        oldAsk_ = SxAskConflict;
        SxAskConflict = [](const TSxConflictQuestion&) { return TSxConflictReply{sxcaSkip, false}; };
    }
    void TearDown() override
    {
        SxAskConflict = oldAsk_;
        qor::platform::setUiService(oldUi_);
        ShellFolderTest::TearDown();
    }

    // The shell folder of a path, as the file browser binds it.
    IShellFolderPtr folder(const std::string& path)
    {
        IShellFolderPtr desktop, f;
        PItemIDList list;
        EXPECT_TRUE(SUCCEEDED(ShellIdListOfPath(path, list)));
        EXPECT_TRUE(SUCCEEDED(ShellGetDesktopFolder(desktop)));
        EXPECT_TRUE(SUCCEEDED(desktop->BindToObject(list, f)));
        return f;
    }

    qor::platform::ScriptedUiService ui;

private:
    qor::platform::UiService* oldUi_ = nullptr;
    std::function<TSxConflictReply(const TSxConflictQuestion&)> oldAsk_;
};
