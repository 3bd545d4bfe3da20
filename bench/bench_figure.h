#ifndef ZEFO_BENCH_BENCH_FIGURE_H
#define ZEFO_BENCH_BENCH_FIGURE_H

#include <cstdio>
#include <string_view>

// One measured figure with its limit, as one line that scripts/bench.sh
// gathers:  figure NAME VALUE LIMIT RATIO
// LIMIT is written with its comparison (">=0.9" or "<=10"); RATIO is VALUE
// over the limit's number, so a figure within an "at least" limit has a
// ratio of 1 or more, one within an "at most" limit a ratio of 1 or less.
namespace zefobench {

enum class Limit { AtLeast, AtMost };

inline bool PrintFigure(std::string_view name, double value, Limit kind, double limit) {
  const bool within = kind == Limit::AtLeast ? value >= limit : value <= limit;
  std::printf("figure %.*s %.4g %s%g %.3f\n", static_cast<int>(name.size()), name.data(), value,
              kind == Limit::AtLeast ? ">=" : "<=", limit, limit != 0 ? value / limit : 0.0);
  std::fflush(stdout);
  return within;
}

}  // namespace zefobench

#endif
