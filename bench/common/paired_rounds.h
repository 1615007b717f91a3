// Paired rounds: our code and its peer on the same work in the same process,
// interleaved round by round (ours first in odd rounds, the peer first in even
// ones), so that a ratio holds while a shared machine's speed drifts. Each side
// takes `reps` samples a round; a round's figure for a side is the median of its
// samples. Printed as one Markdown row: per side the least and the median of
// the round figures, the ratios of the least and of the medians, and the round
// least favourable to us with its ratio.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// CPU seconds of the calling thread.
inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times `work` once on the thread's CPU clock.
inline double cpu_seconds_of(const std::function<void()>& work) {
  const double t0 = thread_cpu_seconds();
  work();
  return thread_cpu_seconds() - t0;
}

// The first `fields_wanted` of the 1-, 5- and 15-minute load averages.
inline std::string load_average(int fields_wanted = 1) {
  char text[64] = {};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fgets(text, sizeof text, f) == nullptr) text[0] = 0;
    std::fclose(f);
  }
  std::string s(text);
  int fields = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == ' ' && ++fields == fields_wanted) return s.substr(0, i);
  return s;
}

inline double median_of(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One side of a pair: `sample` does one unit of the work and returns the
// seconds it took (by whatever clock suits the side).
struct Side {
  std::string name;
  std::function<double()> sample;
};

// How the ratio reads: kFaster gives peer/ours ("× faster"), kOverFloor
// ours/peer for a peer that is a lower bound ("× the floor"), kOverPeer
// ours/peer for a peer that does less work ("× the peer's time").
enum class Reading { kFaster, kOverFloor, kOverPeer };

struct PairFigures {
  double ours_min = 0, ours_median = 0, peer_min = 0, peer_median = 0;
  double ratio_min = 0, ratio_median = 0;  // as the reading gives them
  double worst = 0;                        // the round least favourable to us
  int worst_round = 0, rounds = 0;
};

inline void print_pair_header(const char* unit) {
  std::printf("| what | ours, least / median (%s) | peer, least / median (%s) | ratio of least | ratio of medians | "
              "worst round | load |\n|---|---|---|---|---|---|---|\n",
              unit, unit);
  std::fflush(stdout);
}

// Runs the pair and prints its row; `scale` turns seconds into the unit the
// header names (1e3 for ms, 1e6 for µs).
inline PairFigures run_pair(const std::string& what, const Side& ours, const Side& peer, int rounds, int reps,
                            double scale, Reading reading = Reading::kFaster) {
  const std::string load_before = load_average();
  std::vector<double> a_rounds, b_rounds;
  auto take = [&](const Side& s) {
    std::vector<double> v;
    for (int i = 0; i < reps; ++i) v.push_back(s.sample());
    return median_of(v);
  };
  for (int round = 1; round <= rounds; ++round) {
    double a = 0, b = 0;
    if (round % 2 == 1) {
      a = take(ours), b = take(peer);
    } else {
      b = take(peer), a = take(ours);
    }
    a_rounds.push_back(a), b_rounds.push_back(b);
  }
  auto ratio = [&](double a, double b) {
    if (a <= 0 || b <= 0) return 0.0;
    return reading == Reading::kFaster ? b / a : a / b;
  };
  PairFigures f;
  f.rounds = rounds;
  f.ours_min = *std::min_element(a_rounds.begin(), a_rounds.end());
  f.peer_min = *std::min_element(b_rounds.begin(), b_rounds.end());
  f.ours_median = median_of(a_rounds), f.peer_median = median_of(b_rounds);
  f.ratio_min = ratio(f.ours_min, f.peer_min), f.ratio_median = ratio(f.ours_median, f.peer_median);
  for (int i = 0; i < rounds; ++i) {
    const double r = ratio(a_rounds[i], b_rounds[i]);
    const bool worse = reading == Reading::kFaster ? r < f.worst : r > f.worst;
    if (i == 0 || worse) f.worst = r, f.worst_round = i + 1;
  }
  const char* sign = reading == Reading::kFaster     ? "× faster"
                     : reading == Reading::kOverFloor ? "× the floor"
                                                      : "× the peer's time";
  std::printf("| %s: %s against %s | %.4g / %.4g | %.4g / %.4g | %.2f%s | %.2f%s | %.2f%s (round %d of %d) | %s–%s |\n",
              what.c_str(), ours.name.c_str(), peer.name.c_str(), f.ours_min * scale, f.ours_median * scale,
              f.peer_min * scale, f.peer_median * scale, f.ratio_min, sign, f.ratio_median, sign, f.worst, sign,
              f.worst_round, rounds, load_before.c_str(), load_average().c_str());
  std::fflush(stdout);
  return f;
}

}  // namespace bench
