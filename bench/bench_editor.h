// What the benchmarks that run the editor's main window in their own process share: a home of
// their own, and the engine and the window set up as the program does after its start.
#pragma once

#include "components/design/zcgen.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/main/mainform.h"
#include "platform/folders.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

// Makes /tmp/NAME-XXXXXX and points the settings store and the per-user folders there, so the
// user's settings are never read or written; windows are drawn off screen. Call it before the
// application object is made. Empty when the folder cannot be made.
inline std::string makeBenchHome(const std::string& Name)
{
    std::string home = "/tmp/" + Name + "-XXXXXX";
    if (!::mkdtemp(home.data())) return {};
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("QOR_REGISTRY", (home + "/registry.db").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return home;
}

// The program's folder: QOR_INSTALL_DIR, else build/bin beside the benchmark's build/bench.
inline std::string benchProgramDir()
{
    if (const char* d = std::getenv("QOR_INSTALL_DIR")) return d;
    const std::string install = qor::platform::installDir();
    return install.substr(0, install.rfind('/')) + "/bin";
}

// The root object, the engine loaded from Dir with a configuration of its own (its handle in
// Config), and the main window made, drawn and shown at 1024 x 700. Null, said on stderr, when
// the engine cannot be loaded.
inline TQorQEForm* startBenchEditor(const std::string& Dir, int& Config)
{
    prg = new prgclass;
    prg->vol->InstallDir = Dir.c_str();
    void* module = LoadEngineLibrary(Dir + "/" + EngineLibraryFileName);
    if (!module || BindEngineApi(module) != 0) {
        std::fprintf(stderr, "cannot load the engine from %s\n", Dir.c_str());
        return nullptr;
    }
    Config = EngineApi.QorGetNewHandle(1);
    EngineApi.QorSetString(Config, 7000, (Dir + "/varuvidiroz35.cfg").c_str());
    EngineApi.QorHTMLConfiguration(0, Config, 1);
    prg->vol->ConfigurationHandle = Config;
    auto* form = new TQorQEForm(nullptr);
    FinishControlUpdate(form);  // as the program entry does after start-up
    form->SetBounds(0, 0, 1024, 700);
    form->Show();
    return form;
}
