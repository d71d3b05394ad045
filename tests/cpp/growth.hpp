// Growth checks for the tests that guard against blow-ups on huge inputs: a
// step on a large input against the same step run kGrowth times on an input
// kGrowth times smaller. Linear work takes about as long either way;
// quadratic work takes kGrowth times as long on the large input. CPU time,
// not the wall clock, leaves out the time other processes hold the machine;
// user time leaves out the kernel's page faults, which a large input pays on
// fresh memory where the small ones reuse it; sanitizers slow both alike;
// and the smallest of a few tries drops the rest of the noise: a check fails
// only when every try is over the bound.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace zelk::testing {

// How many times larger the large input of a growth check is.
inline constexpr int kGrowth = 8;

struct CpuTime {
  double user = 0;   // split from the total by the scheduler's ticks
  double total = 0;  // user and system, exact
};

// CPU time of this process and its waited-for children.
inline CpuTime cpu_time() {
  CpuTime t;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage use{};
    ::getrusage(who, &use);
    const auto seconds = [](const timeval& v) {
      return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) * 1e-6;
    };
    t.user += seconds(use.ru_utime);
    t.total += seconds(use.ru_utime) + seconds(use.ru_stime);
  }
  return t;
}

// Whether `large`, the step of `small` on an input kGrowth times as large,
// takes at most kSlack times the user time of kGrowth runs of `small`
// (counted as fewer runs scaled up, once they have taken kLong seconds).
// kSlack sits between linear (1) and quadratic (kGrowth) growth, with room
// for the caches a larger input misses. A large step of under kQuick
// seconds passes at once, whatever `small` takes: no blow-up on these inputs
// is that quick, and a time that short is mostly noise.
inline ::testing::AssertionResult grows_linearly(const std::function<void()>& small,
                                                 const std::function<void()>& large) {
  constexpr double kSlack = 3;
  constexpr double kQuick = 0.02;
  constexpr double kLong = 0.1;
  constexpr int kTries = 3;
  double best_small = std::numeric_limits<double>::infinity();
  double best_large = best_small;
  for (int i = 0; i < kTries; ++i) {
    CpuTime start = cpu_time();
    large();
    const CpuTime end = cpu_time();
    if (end.total - start.total < kQuick) return ::testing::AssertionSuccess();
    best_large = std::min(best_large, end.user - start.user);
    // Enough runs of `small` for the ticks to split its time fairly.
    start = cpu_time();
    int runs = 0;
    do {
      small();
      ++runs;
    } while (runs < kGrowth && cpu_time().total - start.total < kLong);
    best_small = std::min(best_small, (cpu_time().user - start.user) * kGrowth / runs);
    if (best_large <= kSlack * best_small) return ::testing::AssertionSuccess();
    // Far over the bound is growth, not noise: no need to wait for more.
    if (best_large > 2 * kSlack * best_small) break;
  }
  char detail[160];
  std::snprintf(detail, sizeof detail,
                "%.4f s of user time at the large size, %.4f s for %d runs at 1/%d of it",
                best_large, best_small, kGrowth, kGrowth);
  return ::testing::AssertionFailure() << "grows faster than its input: " << detail;
}

}  // namespace zelk::testing
