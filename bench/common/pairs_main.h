// The main of a benchmark that makes its claims in paired rounds:
// `PROGRAM --pairs [rounds]` runs the pairs, anything else the Google
// benchmarks as usual.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace bench {

inline int pairs_or_benchmarks(int argc, char** argv, int (*run_pairs)(int rounds), int default_rounds) {
  if (argc > 1 && std::string(argv[1]) == "--pairs")
    return run_pairs(argc > 2 ? std::max(1, std::atoi(argv[2])) : default_rounds);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
