// The surroundings a document needs in a test: the root object with its lists, the real
// engine bound by name from the install folder with a configuration of the shipped tag
// database, and a scripted UI service for the boxes.
#pragma once

#include "visual_app.h"

#include "components/editor/buffer/zcstring_session.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/mainwindow.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/results.h"
#include "editor/app/tablist.h"
#include "editor/app/validate.h"
#include "file_bytes.h"
#include "platform/installentries.h"
#include "platform/uiservice.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

inline std::string testInstallDir()
{
    const char* d = std::getenv("QOR_INSTALL_DIR");
    return d ? d : ".";
}

inline std::string testTempDir()
{
    const char* t = std::getenv("TMPDIR");
    return t ? t : "/tmp";
}

// Binds the engine table from the built library, again whenever it is empty: tests of loading
// and unloading the engine clear it, and later tests of the same process still need it. The
// library handle is never closed.
inline bool bindTestEngine()
{
    if (EngineApi.QorRunJob) return true;
    void* lib = dlopen((testInstallDir() + "/" + QOR_ENGINE_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
#define QOR_TEST_BIND(name, n) EngineApi.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));
    QOR_FOR_EACH_EXPORT(QOR_TEST_BIND)
#undef QOR_TEST_BIND
    return EngineApi.QorRunJob != nullptr;
}

// The main window as the documents meet it in a test: it keeps the status texts, the notices
// and the tab selections it is asked for and answers the document the test makes current; like
// the window of no form, it has no views and no results pane.
struct StandInWindow : NoMainWindow {
    struct Notice {
        std::string caption, text;
        int flags;
        std::string statusWhileShown;  // the status bar's text while the box was up
    };
    fileinfoclass* GetCurrentDocument() override { return current; }
    int SelectTab(TTabControl* tab, int index, int) override
    {
        selected.push_back({tab, index});
        return 0;
    }
    int ShowNotice(const std::string& text, const std::string& caption, int flags) override
    {
        notices.push_back({caption, text, flags, statusTexts.empty() ? std::string() : statusTexts.back()});
        return 0;
    }
    int SetStatusText(const std::string& text) override
    {
        statusTexts.push_back(text);
        if (onStatusText) onStatusText(text);
        return 0;
    }
    void SuspendEditorDrawing(bool suspend) override { drawing.push_back(suspend); }

    fileinfoclass* current = nullptr;
    std::vector<std::string> statusTexts;
    std::vector<Notice> notices;
    std::vector<std::pair<TTabControl*, int>> selected;
    // Each suspension (true) and resumption (false) of the editors' drawing, in order.
    std::vector<bool> drawing;
    // Hears each status text as it is set (a test that waits for one on another thread).
    std::function<void(const std::string&)> onStatusText;
};

struct DocumentTest : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        qor::platform::setUiService(&ui);
        RegisterMainWindow(&window);
        BookmarkLimitNoticeShown = false;
        ErrorLineStyle = 11, WarningLineStyle = 10, MessageLineStyle = 12;
    }
    void TearDown() override
    {
        const int config = root.vol->ConfigurationHandle;
        root.vol->filearray->clear(1, 0);
        root.vol->undofiles->clear(1, 0);
        if (config >= 0) EngineApi.QorFreeHandle(config, 0);
        delete prg;
        prg = nullptr;
        RegisterMainWindow(nullptr);
        qor::platform::setUiService(nullptr);
    }
    // A configuration of the shipped tag database, as start-up makes it.
    void openEngine()
    {
        ASSERT_TRUE(bindTestEngine());
        // The entries an installer makes, as the program entry makes them where missing: the
        // engine's boxes reach the test's service, and it would report them missing.
        qor::platform::writeMissingInstallEntries(testInstallDir());
        const int config = EngineApi.QorGetNewHandle(1);
        ASSERT_GE(config, 0);
        EngineApi.QorSetString(config, 7000, (testInstallDir() + "/varuvidiroz35.cfg").c_str());
        ASSERT_GE(EngineApi.QorHTMLConfiguration(0, config, 1), 0);
        root.vol->ConfigurationHandle = config;
    }
    // A document in the document list holding this text.
    fileinfoclass* addDocument(const std::string& text, const char* name = nullptr)
    {
        auto* f = new fileinfoclass(root.vol->undofiles, root.vol->filearray);
        f->source->SetTextUtf8(text);
        f->source->SetModified(false);
        if (name) {
            f->filename = name;
            f->hasfile = 1;
        }
        root.vol->filearray->addPointer(f, nullptr);
        return f;
    }
    // The editor components' state of this test, made before the root object and gone after it.
    TMemoSession session;
    // The root object as the program entry makes it.
    prgclass& root = *(prg = new prgclass);
    qor::platform::ScriptedUiService ui;
    StandInWindow window;
    std::vector<std::string>& statusTexts = window.statusTexts;
    std::vector<StandInWindow::Notice>& notices = window.notices;
};
