// The surroundings a document needs in a test: the root object with its lists, the real
// engine bound by name from the install folder with a configuration of the shipped tag
// database, and a scripted UI service for the boxes.
#pragma once

#include "visual_app.h"

#include "components/editor/buffer/zcstring_session.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/results.h"
#include "editor/app/tablist.h"
#include "editor/app/validate.h"
#include "platform/installentries.h"
#include "platform/uiservice.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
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

struct DocumentTest : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        qor::platform::setUiService(&ui);
        documenthooks = DocumentHooks{};
        documenthooks.statusText = [this](const std::string& t) { statusTexts.push_back(t); };
        documenthooks.notice = [this](const std::string& text, const std::string& caption, int flags) {
            notices.push_back({caption, text, flags});
        };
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
        documenthooks = DocumentHooks{};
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
    struct Notice {
        std::string caption, text;
        int flags;
    };
    // The editor components' state of this test, made before the root object and gone after it.
    TMemoSession session;
    // The root object as the program entry makes it.
    prgclass& root = *(prg = new prgclass);
    qor::platform::ScriptedUiService ui;
    std::vector<std::string> statusTexts;
    std::vector<Notice> notices;
};
