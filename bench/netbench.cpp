// The HTTP client against curl on the same local lighttpd, side by side in one run:
// a 200 MB download (throughput and memory while the body streams into a sink), and the
// rate of 1,000 small requests in a row. curl is measured by the transfer time it reports
// itself, so that starting its process is not charged to it. The small requests are compared
// with curl making the same 1,000 requests in one process (HTTP/1.0, a connection each, as
// ours), timed as a whole, its start included (a few milliseconds of the whole). Ends with one
// "goal" line per goal.
//
//   build/bench/netbench [megabytes] [rounds]

#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "net/httpclient.h"
#include "platform/classes/streams.h"

#include "net/net_test_support.h"
#include "net/realpeers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long rssKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    return 0;
}

// A stream that keeps nothing: the body is counted and dropped.
class TSinkStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t Count) override
    {
        size_ += Count;
        return Count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return size_; }
    int64_t size_ = 0;
};

struct Download {
    double seconds = 0;
    int64_t bytes = 0;
    long peakRssGrowthKb = 0;
};

Download ours(const std::string& url)
{
    THttpClient http(nullptr);
    TSinkStream sink;
    http.ReceiveStream = &sink;
    http.URL = url;
    const long rss0 = rssKb();
    long peak = rss0;
    int pieces = 0;
    struct Probe {
        long* peak;
        int* pieces;
        void On(TObject*, const void*, int32_t)
        {
            if (++*pieces % 256 == 0) *peak = std::max(*peak, rssKb());
        }
    } probe{&peak, &pieces};
    http.OnDocData = TDocDataEvent(&probe, &Probe::On);
    double t0 = now();
    http.Get();
    Download d;
    d.seconds = now() - t0;
    d.bytes = sink.size_;
    d.peakRssGrowthKb = std::max(peak, rssKb()) - rss0;
    return d;
}

// One curl download: the transfer time curl reports itself (from the start of the connection
// to the last byte, as ours is timed), and the wall time of its whole process beside it, which
// adds starting the program and loading its libraries.
struct CurlRun {
    double transfer = -1;
    double process = -1;
};

CurlRun curlRun(const std::string& url)
{
    CurlRun run;
    std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", url};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid;
    const double t0 = now();
    const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    int status = 0;
    const std::string text = readToEndAndWait(out[0], pid, status);
    const double wall = now() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    // curl prints seconds with a decimal point whatever the locale.
    char* end = nullptr;
    const double transfer = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || transfer <= 0) return run;
    run.transfer = transfer;
    run.process = wall;
    return run;
}

void writeBigFile(const std::string& path, int64_t bytes)
{
    std::ifstream probe(path, std::ios::binary | std::ios::ate);
    if (probe && int64_t(probe.tellg()) == bytes) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = char((i * 131 + 7) & 0xFF);
    for (int64_t done = 0; done < bytes; done += int64_t(block.size()))
        out.write(block.data(), std::streamsize(std::min<int64_t>(int64_t(block.size()), bytes - done)));
}

}  // namespace

int main(int argc, char** argv)
{
    const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int64_t size = megabytes * 1024 * 1024;
    EnsureApp();

    RealPeer web("netbench-lighttpd", "lighttpd.conf", R"(server.document-root = "@DIR@/www"
server.bind = "127.0.0.1"
server.port = @PORT@
server.errorlog = "@DIR@/error.log"
mimetype.assign = (".bin" => "application/octet-stream", ".txt" => "text/plain")
)",
                 {"/usr/sbin/lighttpd", "-D", "-f", "@DIR@/lighttpd.conf"});
    if (!web.Problem().empty()) {
        std::fprintf(stderr, "netbench: lighttpd cannot run: %s\n", web.Problem().c_str());
        return 1;
    }
    // The big file lives beside the peers' folders and is kept between runs.
    std::string big = web.Dir() + "/../netbench-big.bin";
    writeBigFile(big, size);
    web.WriteFile("www/small.txt", std::string(1024, 's'));
    ::symlink(big.c_str(), (web.Dir() + "/www/big.bin").c_str());
    const std::string base = "http://127.0.0.1:" + web.PortText();

    std::printf("download of %lld MB from a local lighttpd, best of %d rounds each, side by side\n",
                static_cast<long long>(megabytes), rounds);
    curlRun(base + "/big.bin");  // warms the page cache for both
    double bestOurs = 1e9, bestCurl = 1e9, bestCurlProcess = 1e9;
    long worstGrowth = 0;
    SideBySide download;  // seconds of each round, ours and curl's by its own transfer time
    for (int r = 0; r < rounds; ++r) {
        Download d = ours(base + "/big.bin");
        if (d.bytes != size) {
            std::fprintf(stderr, "netbench: our client received %lld of %lld bytes\n",
                         static_cast<long long>(d.bytes), static_cast<long long>(size));
            return 1;
        }
        const CurlRun c = curlRun(base + "/big.bin");
        if (c.transfer < 0) {
            std::fprintf(stderr, "netbench: curl failed (or printed no transfer time)\n");
            return 1;
        }
        std::printf(
            "  round %d: ours %.3f s (%.0f MB/s, RSS +%ld KB)   curl %.3f s (%.0f MB/s, process %.3f s)\n",
            r + 1, d.seconds, double(megabytes) / d.seconds, d.peakRssGrowthKb, c.transfer,
            double(megabytes) / c.transfer, c.process);
        download.ours.push_back(d.seconds);
        download.anchor.push_back(c.transfer);
        bestOurs = std::min(bestOurs, d.seconds);
        bestCurl = std::min(bestCurl, c.transfer);
        bestCurlProcess = std::min(bestCurlProcess, c.process);
        worstGrowth = std::max(worstGrowth, d.peakRssGrowthKb);
    }
    const double oursMBs = double(megabytes) / bestOurs, curlMBs = double(megabytes) / bestCurl;
    std::printf(
        "best: ours %.0f MB/s, curl %.0f MB/s by its own transfer time (%.0f MB/s by its process's)\n",
        oursMBs, curlMBs, double(megabytes) / bestCurlProcess);

    const int small = 1000;
    const int64_t smallBytes = 1024;
    std::string config;
    for (int i = 0; i < small; ++i) config += "url = \"" + base + "/small.txt\"\noutput = \"/dev/null\"\n";
    const std::string configPath = web.Dir() + "/small-requests.conf";
    writeAll(configPath, config);
    double smallSeconds = 1e9, curlSmallSeconds = 1e9;
    bool smallWhole = true;
    SideBySide requests;
    for (int r = 0; r < rounds; ++r) {
        THttpClient http(nullptr);
        TSinkStream sink;
        http.ReceiveStream = &sink;
        http.URL = base + "/small.txt";
        double t0 = now();
        for (int i = 0; i < small; ++i) http.Get();
        requests.ours.push_back(now() - t0);
        smallSeconds = std::min(smallSeconds, requests.ours.back());
        smallWhole = smallWhole && sink.size_ == small * smallBytes;
        t0 = now();
        const bool curlRan =
            runWithFiles({"curl", "-s", "--http1.0", "-K", configPath}, "/dev/null", "/dev/null");
        requests.anchor.push_back(curlRan ? now() - t0 : -1);
        if (curlRan) curlSmallSeconds = std::min(curlSmallSeconds, requests.anchor.back());
    }
    std::printf(
        "%d small requests (1 KB) in a row, best of %d: ours %.3f s (%.0f requests/s%s), curl in one "
        "process %.3f s (%.0f requests/s)\n",
        small, rounds, smallSeconds, double(small) / smallSeconds, smallWhole ? "" : ", bodies missing",
        curlSmallSeconds, double(small) / curlSmallSeconds);

    // Both goals ask for at least curl's rate in three rounds in four: the lower quartile of
    // curl's time over ours, round by round (the two run one right after the other).
    std::printf(
        "goal download-throughput: %.0f MB/s vs curl %.0f MB/s (>= curl in three rounds in four; curl's "
        "time over ours %s) %s\n",
        oursMBs, curlMBs, download.spread().c_str(), download.lowerQuartile() >= 1 ? "met" : "not met");
    std::printf("goal flat-memory: RSS +%.1f MB vs a body of %lld MB (growth < 16 MB) %s\n",
                double(worstGrowth) / 1024, static_cast<long long>(megabytes),
                worstGrowth < 16 * 1024 ? "met" : "not met");
    if (curlSmallSeconds >= 1e9)
        std::printf("goal small-requests: %.0f requests/s vs - (>= curl's) not measured\n",
                    double(small) / smallSeconds);
    else
        std::printf(
            "goal small-requests: %.0f requests/s vs curl %.0f requests/s (>= curl's in three rounds in "
            "four; curl's time over ours %s) %s\n",
            double(small) / smallSeconds, double(small) / curlSmallSeconds, requests.spread().c_str(),
            smallWhole && requests.lowerQuartile() >= 1 ? "met" : "not met");
    return 0;
}
