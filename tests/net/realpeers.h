// Real servers started by the tests: each on a loopback port chosen free at run time, with its
// configuration and logs in a folder of its own under the build tree, stopped when the object
// goes (also when a test fails) and killed with the test process if that dies first.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

class RealPeer {
public:
    // Config is written to <folder>/<ConfigName> after replacing "@DIR@" and "@PORT@".
    RealPeer(const std::string& Name, const std::string& ConfigName, const std::string& Config,
             std::vector<std::string> Argv);
    ~RealPeer();
    RealPeer(const RealPeer&) = delete;
    RealPeer& operator=(const RealPeer&) = delete;

    // Empty when the server runs and takes connections; otherwise why it could not start.
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }
    const std::string& Dir() const { return dir_; }
    void WriteFile(const std::string& Relative, const std::string& Content);

private:
    void stop();
    std::string dir_;
    std::string problem_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// Whether the program exists; the reason to skip when it does not.
std::string MissingProgram(const std::string& Path);
