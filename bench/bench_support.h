// What the editor benchmarks share besides their pages: the clock they time with, the order
// statistics of their figures, and the application object the anchor component needs when it
// is built in.
#pragma once

#include <algorithm>
#include <ctime>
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

// The figure P of the way up the sorted figures (0.5 the median, 0.99 the 99th percentile),
// the nearest one; V must not be empty.
inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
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
