// How the work of an operation grows with its size, for tests that guard against work growing
// faster than the size (a quadratic walk, a copy per item). Never a bound on the time a run
// takes: that fails on a loaded machine. The work of a run is the processor time the process
// spent in it (time on another program's behalf or waiting is not counted), the least of a few
// runs, and only the ratio of two runs measured one after the other is judged.
//
// Two sizes: linear work grows by the factor between the sizes, quadratic work by its square.
// But a large size no longer fits the processor's caches where the small one did, and programs
// sharing the caches slow it further: under a full load the ratio of linear work has reached
// four times the factor. So a factor of 8 and a bound of half its square (32) keep the verdicts
// apart only narrowly. Where it can, a test compares two shapes of one size instead
// (measureWorkOfTwo): the same number of items in the same memory, one shape walked in
// constant steps and the other the shape under test. The caches and the load then slow both
// alike; linear work gives a ratio near 1, and quadratic work the size itself.
#pragma once

#include <ctime>
#include <functional>
#include <sstream>
#include <string>

struct WorkGrowth {
    double small = 0;  // processor seconds of the small size (or of the reference shape)
    double large = 0;  // of the large size (or of the shape under test)
    double ratio() const { return small > 0 ? large / small : 0; }
    // A text for the failure message.
    std::string said(long smallSize, long largeSize) const
    {
        return said(std::to_string(smallSize), std::to_string(largeSize));
    }
    std::string said(const std::string& smallName, const std::string& largeName) const
    {
        std::ostringstream out;
        out << smallName << ": " << small << " s, " << largeName << ": " << large
            << " s of processor time, ratio " << ratio();
        return out.str();
    }
};

inline double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs Reference and Tested, Rounds times each, alternately; each one's least processor time
// (small: Reference's, large: Tested's). Each should do its whole operation, set-up to tear-down.
inline WorkGrowth measureWorkOfTwo(const std::function<void()>& Reference, const std::function<void()>& Tested,
                                   int Rounds = 3)
{
    WorkGrowth g;
    g.small = g.large = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        for (const bool tested : {false, true}) {
            const double start = processorSeconds();
            (tested ? Tested : Reference)();
            const double spent = processorSeconds() - start;
            double& best = tested ? g.large : g.small;
            if (spent < best) best = spent;
        }
    }
    return g;
}

// Runs Run(size) for the small and the large size, Rounds times each, alternately; each size's
// least processor time. Run should do the whole operation, set-up to tear-down, of that size.
inline WorkGrowth measureWorkGrowth(const std::function<void(long)>& Run, long SmallSize, long LargeSize,
                                    int Rounds = 3)
{
    return measureWorkOfTwo([&] { Run(SmallSize); }, [&] { Run(LargeSize); }, Rounds);
}

// The bound for two shapes of one size: linear work stays near 1, quadratic reaches the size.
constexpr double ShapeWorkBound = 8;

// The bound for two sizes Factor apart (see above): half the square of the factor.
constexpr double linearWorkBound(double Factor) { return Factor * Factor / 2; }
