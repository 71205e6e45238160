// The main window over the real engine with documents from a private folder, the file
// choosers answered from lists and the boxes from the scripted UI service: the surroundings
// of the command tests.
#pragma once

#include "../app/document_test_util.h"

#include "components/design/zcgen.h"
#include "components/editor/view/zovedu.h"
#include "editor/main/mainform.h"
#include "toolbars/BarItem.h"

#include <filesystem>

struct MainWindowTest : DocumentTest {
    TQorQEForm* form = nullptr;
    std::string dir;
    std::vector<std::string> toOpen;
    std::vector<std::string> saveNames;
    // The window's size as the settings give it.
    int formWidth = 1024, formHeight = 700;

    void SetUp() override
    {
        DocumentTest::SetUp();
        openEngine();
        char tmpl[] = "/tmp/qor-cmds-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        root.intf->MainFormLeft = 0;
        root.intf->MainFormTop = 0;
        root.intf->MainFormWidth = formWidth;
        root.intf->MainFormHeight = formHeight;
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);  // as the program entry does after start-up
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        // The convert command asks through the open chooser here.
        DocumentFileChoosers().convert = nullptr;
        DocumentFileChoosers().open = [this](const std::string&, const std::string&, const std::string&) {
            std::vector<std::string> r = std::move(toOpen);
            toOpen.clear();
            return r;
        };
        DocumentFileChoosers().save = [this](const std::string&, const std::string&, const std::string&,
                                             const std::string&) {
            if (saveNames.empty()) return std::string();
            std::string r = saveNames.front();
            saveNames.erase(saveNames.begin());
            return r;
        };
    }
    void TearDown() override
    {
        delete form;
        form = nullptr;
        DocumentFileChoosers() = FileChoosers{};
        std::filesystem::remove_all(dir);
        DocumentTest::TearDown();
    }
    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        writeFile(path, text);
        return path;
    }
    // Opens a file into a tab of its own (not validated).
    fileinfoclass* open(const std::string& path)
    {
        EXPECT_EQ(form->AddNewFileTab(nullptr, path.c_str(), 0x40 | 8), 0);
        return doc();
    }
    fileinfoclass* doc() { return form->GetCurrentDocument(); }
    std::string text() { return doc()->source->GetTextUtf8(); }
    void click(const char* name)
    {
        TBarCustomItem* item = form->Item(name);
        ASSERT_NE(item, nullptr) << name;
        item->Click();
    }
    std::string dump()
    {
        std::string r;
        for (const auto& c : ui.calls()) r += c.kind + " [" + c.caption + "] " + c.text + "\n";
        return r;
    }
    std::vector<std::string> boxCaptions()
    {
        std::vector<std::string> r;
        for (const auto& c : ui.calls())
            if (c.kind == "messageBox") r.push_back(c.caption);
        return r;
    }
    std::vector<qor::platform::ScriptedUiService::Call> callsOf(const std::string& kind)
    {
        std::vector<qor::platform::ScriptedUiService::Call> r;
        for (const auto& c : ui.calls())
            if (c.kind == kind) r.push_back(c);
        return r;
    }
};
