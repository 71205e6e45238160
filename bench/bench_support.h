// What the benchmarks share besides their pages: the clock they time with, the memory they
// read back, the order statistics of their figures, and the application object the anchor
// component needs when it is built in. Nothing here needs Qt but that application object.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#ifdef QOR_HAVE_QSCINTILLA
#include <QApplication>
#include <QByteArray>
#endif

// Processor time of this thread in milliseconds, so that other programs on the machine do not
// change the figures.
inline double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
inline long statusKilobytes(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0) value = std::strtol(line + length, nullptr, 10);
    std::fclose(status);
    return value;
}

// The figure P of the way up the sorted figures (0.5 the median, 0.99 the 99th percentile),
// the nearest one; V must not be empty.
inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Our side and the anchor's timed round by round: each round runs both, one right after the
// other (which one first alternates), so that the two meet nearly the same load, and a time
// goal judges the ratios of the rounds, never each side's best or median apart: it is met only
// when the lower quartile of the anchor's time over ours is past the target (three rounds in
// four at least).
struct SideBySide {
    std::vector<double> ours, anchor;  // wall milliseconds, a figure per round

    // The anchor's time over ours, a figure per round in which both were measured.
    std::vector<double> ratios() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < ours.size() && i < anchor.size(); ++i)
            if (ours[i] > 0 && anchor[i] > 0) r.push_back(anchor[i] / ours[i]);
        return r;
    }
    double lowerQuartile() const { return ratios().empty() ? 0 : percentile(ratios(), 0.25); }
    // "lower quartile 1.23x (min 1.01x, median 1.40x, max 2.02x)"
    std::string spread() const
    {
        const std::vector<double> r = ratios();
        if (r.empty()) return "no rounds";
        char text[128];
        std::snprintf(text, sizeof text, "lower quartile %.2fx (min %.2fx, median %.2fx, max %.2fx)",
                      percentile(r, 0.25), percentile(r, 0), percentile(r, 0.5), percentile(r, 1));
        return text;
    }
};

inline SideBySide timeSideBySide(int Rounds, const std::function<void()>& Ours,
                                 const std::function<void()>& Anchor)
{
    auto timed = [](const std::function<void()>& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    SideBySide s;
    for (int r = 0; r < Rounds; ++r) {
        if (r % 2 == 0) {
            s.ours.push_back(timed(Ours));
            s.anchor.push_back(timed(Anchor));
        } else {
            s.anchor.push_back(timed(Anchor));
            s.ours.push_back(timed(Ours));
        }
    }
    return s;
}

// The anchor's widgets need an application; it runs on the offscreen platform and shows no
// window. Without the anchor it is nothing. Construct it first in main and keep it to the end.
#ifdef QOR_HAVE_QSCINTILLA
struct OffscreenPlatform {
    OffscreenPlatform() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
};

// The base is built before the application, so the platform is chosen when the application starts.
class AnchorApplication : OffscreenPlatform {
public:
    AnchorApplication(int& argc, char** argv) : app_(argc, argv) {}

private:
    QApplication app_;
};
#else
class AnchorApplication {
public:
    AnchorApplication(int&, char**) {}
};
#endif
