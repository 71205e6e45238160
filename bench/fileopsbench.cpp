// The file-operation engine beside coreutils, in one run on the same file system: copying a
// tree of 10,000 small files and one 1 GB file (against `cp -a`), each side three times in
// turn keeping its best wall time, since the work is the disk's; and moving the tree from one
// folder to another, held to the one rename() that a move within a file system is (starting
// `mv` would cost more than the move). The peak memory of the process is read before and after
// the big copy: the engine copies in fixed pieces, so it must stay flat.
//
// Usage: fileopsbench [work folder (default /tmp)]. Everything made is removed at the end.
#include "shell/sxfileops.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

double wallMs(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void makeTree(const std::string& root)
{
    std::string bytes(1024, 'x');
    for (int d = 0; d < 100; ++d) {
        const std::string folder = root + "/d" + std::to_string(d);
        stdfs::create_directories(folder);
        for (int f = 0; f < 100; ++f) {
            bytes[0] = char('a' + f % 26);
            const int fd = ::open((folder + "/f" + std::to_string(f) + ".txt").c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
            ::close(fd);
        }
    }
}

void makeBigFile(const std::string& path, size_t bytes)
{
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 2654435761u >> 24);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < bytes; done += chunk.size()) {
        chunk[0] = char(done >> 20);
        if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) std::abort();
    }
    ::fsync(fd);
    ::close(fd);
}

TSxFileOpReport engine(TSxFileOpKind kind, const std::string& source, const std::string& folder)
{
    TSxFileOperation op;
    op.Kind = kind;
    op.Sources = {source};
    op.TargetFolder = folder;
    return op.Run();
}

// Best of three turns each, taken in turn: ours, theirs, ours, ... Clean runs after each.
void compare(const std::function<double()>& ours, const std::function<double()>& theirs,
             const std::function<void()>& clean, double& bestOurs, double& bestTheirs)
{
    bestOurs = bestTheirs = 1e300;
    for (int turn = 0; turn < 3; ++turn) {
        bestOurs = std::min(bestOurs, ours());
        clean();
        bestTheirs = std::min(bestTheirs, theirs());
        clean();
    }
}

void goal(const char* name, double ours, double theirs, const char* anchor)
{
    const double share = ours > 0 ? theirs / ours : 0;
    std::printf("goal %s: %.0f ms vs %s %.0f ms (at least 90%% of its throughput; %.0f%%) %s\n", name, ours, anchor,
                theirs, share * 100, share >= 0.9 ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string base = argc > 1 ? argv[1] : "/tmp";
    struct statvfs vfs{};
    if (statvfs(base.c_str(), &vfs) != 0 || double(vfs.f_bavail) * double(vfs.f_frsize) < 4e9) {
        std::printf("fileopsbench: %s needs 4 GB free\n", base.c_str());
        std::printf("goal copy-tree: not measured\ngoal copy-1gb: not measured\ngoal move-tree: not measured\n"
                    "goal memory-flat: not measured\n");
        return 0;
    }
    std::string templ = base + "/fileopsbench.XXXXXX";
    if (!mkdtemp(templ.data())) return 1;
    const std::string root = templ, src = root + "/src", ours = root + "/ours", theirs = root + "/theirs";
    stdfs::create_directories(src);
    stdfs::create_directories(ours);
    stdfs::create_directories(theirs);
    makeTree(src + "/tree");
    makeBigFile(src + "/big.bin", size_t(1) << 30);
    auto clean = [&] {
        for (const std::string& f : {ours, theirs}) {
            stdfs::remove_all(f);
            stdfs::create_directories(f);
        }
        ::sync();
    };

    double treeOurs, treeCp;
    compare([&] { return wallMs([&] { engine(sxfoCopy, src + "/tree", ours); }); },
            [&] { return wallMs([&] { run({"cp", "-a", src + "/tree", theirs}); }); }, clean, treeOurs, treeCp);

    const long rssBefore = peakRssKb();
    double bigOurs, bigCp;
    compare([&] { return wallMs([&] { engine(sxfoCopy, src + "/big.bin", ours); }); },
            [&] { return wallMs([&] { run({"cp", "-a", src + "/big.bin", theirs}); }); }, clean, bigOurs, bigCp);
    const long rssGrowthKb = peakRssKb() - rssBefore;

    // A move of the tree between two folders and back. Within one file system a move is one
    // rename(): no other program can do it faster, and starting one (mv) costs more than the
    // move itself, so ours is held to the system call alone, made from this process too.
    double moveOurs = 1e300, moveRename = 1e300;
    for (int turn = 0; turn < 20; ++turn) {
        moveOurs = std::min(moveOurs, wallMs([&] { engine(sxfoMove, src + "/tree", ours); }));
        engine(sxfoMove, ours + "/tree", src);
        moveRename = std::min(moveRename,
                              wallMs([&] { ::rename((src + "/tree").c_str(), (theirs + "/tree").c_str()); }));
        ::rename((theirs + "/tree").c_str(), (src + "/tree").c_str());
    }

    stdfs::remove_all(root);
    std::printf("copy 10,000 files: ours %.0f ms, cp -a %.0f ms\n", treeOurs, treeCp);
    std::printf("copy 1 GB file: ours %.0f ms (%.0f MB/s), cp -a %.0f ms (%.0f MB/s)\n", bigOurs,
                1024 / (bigOurs / 1000), bigCp, 1024 / (bigCp / 1000));
    std::printf("move tree: ours %.3f ms, rename() alone %.3f ms (best of 20 in turn)\n", moveOurs,
                moveRename);
    std::printf("peak memory growth during the 1 GB copies: %ld KB\n", rssGrowthKb);
    goal("copy-tree", treeOurs, treeCp, "cp -a");
    goal("copy-1gb", bigOurs, bigCp, "cp -a");
    std::printf("goal move-tree: %.3f ms vs rename() %.3f ms (at most the system call's time + 1 ms) %s\n",
                moveOurs, moveRename, moveOurs <= moveRename + 1 ? "met" : "not met");
    std::printf("goal memory-flat: %ld KB growth vs cp -a (separate process) (under 16 MB) %s\n", rssGrowthKb,
                rssGrowthKb < 16 * 1024 ? "met" : "not met");
    return 0;
}
