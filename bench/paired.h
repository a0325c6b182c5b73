#pragma once

// Paired timing: two pieces of work timed alternately in one run, so that what the machine
// does meanwhile weighs on both alike, and reported as the ratio of the two.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

/// The figures of one paired measurement, in milliseconds and as ratios A / B.
struct PairedResult {
    double aMin = 0, aMedian = 0, bMin = 0, bMedian = 0;
    double ratioMin = 0, ratioMedian = 0;
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// Milliseconds that one call of `work` takes, `repeat` calls averaged.
inline double timeMs(const std::function<void()> &work, int repeat = 1)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i)
        work();
    const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
    return d.count() / repeat;
}

/// Times `a` and `b` in `pairs` pairs, one after the other, the one that goes first changing
/// from pair to pair; each is first run once untimed. `repeat` calls make one timing.
/// `beforeA`, when given, runs untimed before each timing of `a` (and `repeat` should be 1).
inline PairedResult paired(const std::function<void()> &a, const std::function<void()> &b,
                           int pairs = 21, int repeat = 1,
                           const std::function<void()> &beforeA = {})
{
    auto timeA = [&] {
        if (beforeA)
            beforeA();
        return timeMs(a, repeat);
    };
    if (beforeA)
        beforeA();
    a();
    b();
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double ta, tb;
        if (i % 2 == 0) {
            ta = timeA();
            tb = timeMs(b, repeat);
        } else {
            tb = timeMs(b, repeat);
            ta = timeA();
        }
        as.push_back(ta);
        bs.push_back(tb);
        ratios.push_back(ta / tb);
    }
    PairedResult r;
    r.aMin = *std::min_element(as.begin(), as.end());
    r.bMin = *std::min_element(bs.begin(), bs.end());
    r.aMedian = median(as);
    r.bMedian = median(bs);
    r.ratioMin = *std::min_element(ratios.begin(), ratios.end());
    r.ratioMedian = median(ratios);
    return r;
}

/// Prints one figure: both sides' times and the ratio, min and median over the pairs.
inline void print(const char *what, const char *a, const char *b, const PairedResult &r)
{
    std::printf("%s\n  %-44s min %9.3f ms  median %9.3f ms\n"
                "  %-44s min %9.3f ms  median %9.3f ms\n"
                "  ratio min %.2f  median %.2f\n",
                what, a, r.aMin, r.aMedian, b, r.bMin, r.bMedian, r.ratioMin, r.ratioMedian);
}

/// The last line of a bench: the ratio that counts (the median over the pairs) and its goal.
inline void printRatio(double ratio, double goal)
{
    std::printf("ratio %.2f (goal %g)\n", ratio, goal);
    std::fflush(stdout);
}

} // namespace bench
