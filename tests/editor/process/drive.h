// Starts of the program driven by the preloaded library (drive_module.cpp), where no X server
// sends keys: its environment, and the log it writes of what it saw.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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

}  // namespace qorprocess
