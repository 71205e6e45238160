// How the work of an operation grows with its size, for tests that guard against work growing
// faster than the size (a quadratic walk, a copy per item). Never a bound on the time a run
// takes: that fails on a loaded machine. The work of a run is the processor time the process
// spent in it (time on another program's behalf or waiting is not counted), the least of a few
// runs, and only the ratio of two sizes measured one after the other is judged.
//
// Linear work grows by the factor between the sizes, quadratic work by its square. Programs
// sharing the processor's caches slow the large size more than the small one: under a full
// load the ratio of linear work reaches about twice the factor. So a factor of 8 and a bound
// of half its square (32) keep both verdicts clear of each other: linear work gives 8 to 16,
// quadratic 64.
#pragma once

#include <ctime>
#include <functional>
#include <sstream>
#include <string>

struct WorkGrowth {
    double small = 0;  // processor seconds of the small size
    double large = 0;  // of the large size
    double ratio() const { return small > 0 ? large / small : 0; }
    // A text for the failure message.
    std::string said(long smallSize, long largeSize) const
    {
        std::ostringstream out;
        out << smallSize << ": " << small << " s, " << largeSize << ": " << large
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

// Runs Run(size) for the small and the large size, Rounds times each, alternately; each size's
// least processor time. Run should do the whole operation, set-up to tear-down, of that size.
inline WorkGrowth measureWorkGrowth(const std::function<void(long)>& Run, long SmallSize, long LargeSize,
                                    int Rounds = 3)
{
    WorkGrowth g;
    g.small = g.large = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        for (long size : {SmallSize, LargeSize}) {
            const double start = processorSeconds();
            Run(size);
            const double spent = processorSeconds() - start;
            double& best = size == SmallSize ? g.small : g.large;
            if (spent < best) best = spent;
        }
    }
    return g;
}

// The bound for two sizes Factor apart (see above): half the square of the factor.
constexpr double linearWorkBound(double Factor) { return Factor * Factor / 2; }
