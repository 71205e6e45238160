// Starts of the program driven by the preloaded library (drive_module.cpp), where no X server
// sends keys: its environment, and the log it writes of what it saw.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qor_process.h"

namespace qorprocess {

// How long the program may take to load a page, or to start again, on a busy machine.
inline const int SlowStepMs = 180000;

// The lines of the log the preloaded library writes ("kind text").
inline std::vector<std::string> logLines(const std::string& path, const std::string& kind)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(line.substr(kind.size() + 1));
    // Boxes may break a long name anywhere: the breaks are zero-width spaces.
    const std::string breakMark = "\u200B";
    for (std::string& line : out)
        for (size_t at; (at = line.find(breakMark)) != std::string::npos;) line.erase(at, breakMark.size());
    return out;
}

// The environment of a start driven by the preloaded library; `save` as QOR_DRIVE_SAVE.
inline std::vector<std::string> drivenEnvironment(const Person& person, const std::string& page,
                                                  const std::string& log, const std::string& type,
                                                  const std::string& answer, const std::string& save = {})
{
    std::vector<std::string> env;
    for (const std::string& e : person.environment())
        if (!startsWith(e, "QT_QPA_PLATFORM=") && !startsWith(e, "LD_PRELOAD=")) env.push_back(e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(std::string("LD_PRELOAD=") + QOR_DRIVE_MODULE);
    env.push_back("QOR_DRIVE_LOG=" + log);
    env.push_back("QOR_DRIVE_DOCUMENT=" + page);
    env.push_back("QOR_DRIVE_TYPE=" + type);
    env.push_back("QOR_DRIVE_ANSWER=" + answer);
    if (!save.empty()) env.push_back("QOR_DRIVE_SAVE=" + save);
    return env;
}

// The names in a folder, without those that begin with a dot.
inline std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

inline bool waitForLog(const std::string& log, const std::string& kind, Process& program, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (logLines(log, kind).empty()) {
        if (Clock::now() > deadline || program.exitCode(0) != -1) return false;
        usleep(20000);
    }
    return true;
}

inline bool endsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

inline const char ReopenKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Reopen";

// The strings "String0" up to "String<count-1>" that the store holds under key, in order.
inline std::vector<std::string> storedList(const Person& person, const char* key, int count)
{
    qor::platform::registryReopen(person.registry);
    std::vector<std::string> items;
    {
        qor::platform::TRegistry r;
        if (r.OpenKeyReadOnly(key))
            for (int i = 0; i < count; ++i)
                if (r.ValueExists("String" + std::to_string(i)))
                    items.push_back(r.ReadString("String" + std::to_string(i)));
    }
    qor::platform::registryReopen();
    return items;
}

inline const char KeptCaption[] = "ZEVE Rezevazev: Unsaved Text Kept";
inline const char AnotherInstanceCaption[] = "ZEVE Rezevazev: Run Another Instance?";
// The interface options as they are by default: a second start asks before it hands over.
inline const int InterfaceFlagsAsking = InterfaceFlagsNoQuestion | 0x10000000;

// A driven start of the person's program: its log, and how it is ended.
struct DrivenWindow {
    std::string log;
    std::unique_ptr<Process> process;

    bool waitFor(const std::string& kind) { return waitForLog(log, kind, *process, SlowStepMs); }
    std::vector<std::string> lines(const std::string& kind) const { return logLines(log, kind); }
    int end(int signal)
    {
        kill(process->pid, signal);
        return process->exitCode();
    }
};

// A person whose second start asks before it hands over, so that two windows can run.
class Person2 : public Person {
public:
    Person2() { setInteger(InterfaceKey, "Flags2V45", InterfaceFlagsAsking); }

    // A start with `arguments` whose keys wait for `document`: `type` typed there and not
    // saved (save "only": Ctrl+S without typing), `answer` to its boxes, `scratch` typed into
    // the first scratch pad, and a file at `close` closes it; `more` are further settings of
    // the driver ("QOR_DRIVE_TOOL=lowercase").
    DrivenWindow start(const std::string& name, const std::vector<std::string>& arguments,
                       const std::string& document, const std::string& type = "",
                       const std::string& answer = "Yes", const std::string& save = "no",
                       const std::string& scratch = "", const std::string& close = "",
                       const std::vector<std::string>& more = {})
    {
        DrivenWindow w;
        w.log = root + "/" + name + ".log";
        std::vector<std::string> env = drivenEnvironment(*this, document, w.log, type, answer, save);
        if (!scratch.empty()) env.push_back("QOR_DRIVE_SCRATCH=" + scratch);
        if (!close.empty()) env.push_back("QOR_DRIVE_CLOSE=" + close);
        env.insert(env.end(), more.begin(), more.end());
        w.process = std::make_unique<Process>(arguments, env);
        return w;
    }

    std::string keptFolder() const { return root + "/data/qor/recovered"; }
    // The kept texts' contents, sorted.
    std::vector<std::string> keptTexts() const
    {
        std::vector<std::string> texts;
        for (const std::string& name : namesIn(keptFolder()))
            if (!endsWith(name, ".record")) texts.push_back(readFile(keptFolder() + "/" + name));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    size_t keptRecords() const
    {
        const std::vector<std::string> names = namesIn(keptFolder());
        return size_t(std::count_if(names.begin(), names.end(),
                                    [](const std::string& n) { return endsWith(n, ".record"); }));
    }
};

}  // namespace qorprocess
