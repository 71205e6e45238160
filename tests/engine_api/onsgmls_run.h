#pragma once

// onsgmls (OpenSP) with the W3C DTDs of w3c-sgml-lib, the reference the engine's verdicts are
// held to: HTML read with the SGML catalog, XHTML as XML. Shared by the corpus test and the
// generated pages.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "test_files.h"

extern char** environ;

namespace onsgmls {

inline const char* const DtdDir = "/usr/share/xml/w3c-sgml-lib/schema/dtd";

// Runs a program with extra environment settings; its exit status (-1 when it could not be
// run), with what it wrote to stdout and stderr in output.
inline int runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                      std::string* output)
{
    static int serial = 0;
    const std::string capture = qor::platform::tempDir() + "/onsgmls-run-" + std::to_string(getpid()) + "-" +
                                std::to_string(++serial) + ".txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Never the terminal as input: "onsgmls -v" would wait there for a document.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ExecWords argv(arguments);
    std::vector<std::string> environment(settings);
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    ExecWords envp(std::move(environment));
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv.first(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || waitpid(pid, &status, 0) != pid) return -1;
    std::ifstream in(capture);
    std::stringstream text;
    text << in.rdbuf();
    *output = text.str();
    std::remove(capture.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return WEXITSTATUS(status);
}

// Empty when onsgmls and the DTDs are there, else what is missing.
inline std::string missing()
{
    std::string out;
    if (runProgram({"onsgmls", "-v"}, {}, &out) < 0) return "onsgmls (opensp) is not installed";
    if (access((std::string(DtdDir) + "/sgml.soc").c_str(), R_OK) != 0)
        return "the W3C DTDs (w3c-sgml-lib) are not installed";
    return {};
}

// onsgmls -s on the file: its exit status (-1 when it could not be run) and its messages. No
// limit on the number of errors: a file of many pages reports every one.
inline int check(const std::string& path, bool xhtml, std::string* out)
{
    const std::string dtds = DtdDir;
    return xhtml ? runProgram({"onsgmls", "-s", "-E0", "-wxml", "-wno-explicit-sgml-decl", "-c",
                               dtds + "/xml.soc", dtds + "/xml.dcl", path},
                              {"SP_CHARSET_FIXED=YES", "SP_ENCODING=XML"}, out)
                 : runProgram({"onsgmls", "-s", "-E0", "-c", dtds + "/sgml.soc", path}, {}, out);
}

}  // namespace onsgmls
