// NMEA input: sentence parsing per sentence over the real receiver logs, beside
// gpsd's gpsdecode decoding the same logs (when installed), and the input side of
// one fix (parse and push into the GPS queue). `--pairs` makes the documented
// ratio, with gpsdecode's start-up taken off.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/module/loc_input.h"
#include "loc/nmea/nmea_sentences.h"
#include "../common/paired_rounds.h"
#include "../common/pairs_main.h"

namespace {

const char* const kLogs[] = {"sirfstarv-nmea.log", "quectel-l76k-nmea.log", "beidou-bd.log"};

std::string log_path(int i) { return std::string(NAVI_SHARED_DATA_DIR) + "/nmea/" + kLogs[i]; }

std::string read_log(int i) {
  std::ifstream in(log_path(i), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int64_t count_sentences(const std::string& log) {
  int64_t n = 0;
  for (size_t at = log.find('$'); at != std::string::npos; at = log.find('$', at + 1)) ++n;
  return n;
}

// The whole log through the stream splitter; items are sentences.
void BM_ParseLog(benchmark::State& state) {
  const std::string log = read_log(static_cast<int>(state.range(0)));
  if (log.empty()) {
    state.SkipWithError("log absent");
    return;
  }
  TmqNmeaParser parser;
  TmqGpsFix fix;
  plat::SystemTime time;
  for (auto _ : state) {
    std::memset(&parser, 0, sizeof parser);
    tmq_hc_loc_ResetNmeaState(&fix);
    parser.fix = &fix;
    parser.time = &time;
    benchmark::DoNotOptimize(tmq_hc_loc_FeedNmea(
        4, reinterpret_cast<const uint8_t*>(log.data()), static_cast<int>(log.size()), &parser, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * count_sentences(log));
  state.SetLabel(kLogs[state.range(0)]);
}
BENCHMARK(BM_ParseLog)->DenseRange(0, 2);

// gpsd's decoder on the same log (one process per run, so its start-up is
// included: see --pairs for the figure per sentence without it).
void BM_Gpsdecode(benchmark::State& state) {
  if (std::system("command -v gpsdecode > /dev/null 2>&1") != 0) {
    state.SkipWithError("gpsdecode not installed (Debian gpsd-clients)");
    return;
  }
  const std::string path = log_path(static_cast<int>(state.range(0)));
  const std::string command = "gpsdecode < '" + path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetItemsProcessed(state.iterations() * count_sentences(read_log(static_cast<int>(state.range(0)))));
  state.SetLabel(kLogs[state.range(0)]);
}
BENCHMARK(BM_Gpsdecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU seconds (user and system) of one gpsdecode process reading `input`,
// its output thrown away; negative when it could not be run.
double gpsdecode_cpu(const std::string& input) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0), dup2(out, 1), dup2(out, 2);
    execlp("gpsdecode", "gpsdecode", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The claims: our sentence parsing beside gpsdecode's, per sentence over a long
// log (each receiver log repeated to at least 20,000 sentences), in interleaved
// rounds. gpsdecode runs as a process of its own, so its start-up (a run on an
// empty input, in the same sample) is subtracted; what is left is its decoding
// and the JSON it writes for each sentence, which is what it does with one.
int RunPairs(int rounds) {
  if (gpsdecode_cpu("/dev/null") < 0) {
    std::fprintf(stderr, "gpsdecode not installed (Debian gpsd-clients)\n");
    return 1;
  }
  std::printf("NMEA sentences, CPU time per sentence, %d interleaved rounds of 3 passes a side (a round's figure: "
              "the median pass); gpsdecode's start-up measured apart and taken off:\n\n",
              rounds);
  bench::print_pair_header("µs");
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("nmea_bench_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::vector<double> startups;
  for (int i = 0; i < 3; ++i) {
    const std::string one = read_log(i);
    if (one.empty()) continue;
    std::string log;
    while (count_sentences(log) < 20000) log += one;
    const int64_t sentences = count_sentences(log);
    const std::string path = dir + "/" + kLogs[i];
    std::ofstream(path, std::ios::binary) << log;
    TmqNmeaParser parser;
    TmqGpsFix fix;
    plat::SystemTime time;
    const bench::Side ours{"our parser", [&] {
                             return bench::cpu_seconds_of([&] {
                                      std::memset(&parser, 0, sizeof parser);
                                      tmq_hc_loc_ResetNmeaState(&fix);
                                      parser.fix = &fix;
                                      parser.time = &time;
                                      benchmark::DoNotOptimize(tmq_hc_loc_FeedNmea(
                                          4, reinterpret_cast<const uint8_t*>(log.data()),
                                          static_cast<int>(log.size()), &parser, nullptr));
                                    }) /
                                    static_cast<double>(sentences);
                           }};
    const bench::Side peer{"gpsdecode less its start-up", [&] {
                             const double empty = gpsdecode_cpu("/dev/null");
                             startups.push_back(empty);
                             return (gpsdecode_cpu(path) - empty) / static_cast<double>(sentences);
                           }};
    bench::run_pair(std::string(kLogs[i]) + " (" + std::to_string(sentences) + " sentences)", ours, peer, rounds, 3,
                    1e6);
  }
  std::printf("\ngpsdecode's start-up alone (an empty input): median %.2f ms CPU over %zu runs\n",
              bench::median_of(startups) * 1e3, startups.size());
  std::filesystem::remove_all(dir);
  return 0;
}

// The input side of one fix: RMC and GGA parsed and the fix pushed into the queue.
void BM_FixInput(benchmark::State& state) {
  const char rmc[] = "$GNRMC,020935.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A*6C\r\n";
  const char gga[] = "$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000*5E\r\n";
  TmqLocInputState input;
  tmq_hc_loc_InputInit(&input, false);
  TmqNmeaParser parser;
  std::memset(&parser, 0, sizeof parser);
  TmqGpsFix fix;
  plat::SystemTime time;
  tmq_hc_loc_ResetNmeaState(&fix);
  parser.fix = &fix;
  parser.time = &time;
  TmqLocInput record = {};
  for (auto _ : state) {
    tmq_hc_loc_FeedNmea(1, reinterpret_cast<const uint8_t*>(gga), sizeof gga - 1, &parser, nullptr);
    tmq_hc_loc_FeedNmea(1, reinterpret_cast<const uint8_t*>(rmc), sizeof rmc - 1, &parser, nullptr);
    record.satellites = fix.satellites;
    record.valid = 1;
    record.time = time;
    std::memcpy(record.payload, &fix, sizeof fix);
    tmq_hc_loc_PushInput(&input, &record, nullptr);
  }
  tmq_hc_loc_InputRelease(&input);
}
BENCHMARK(BM_FixInput);

std::string with_checksum(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// The whole per-fix step of a car driving north at 72 km/h, fusion filter enabled:
// GGA and RMC parsed, the fix pushed, then the positioning step with the sensor
// step, the filter, the run mode and the output record.
void BM_FixStep(benchmark::State& state) {
  constexpr int kFixes = 3600;
  std::vector<std::string> epochs;
  for (int i = 0; i < kFixes; ++i) {
    char time[16], lat[32];
    std::snprintf(time, sizeof time, "%02d%02d%02d.000", 12 + i / 3600, i / 60 % 60, i % 60);
    const double minutes = 0.0 + i * 20.0 / 1852.0;  // 20 m per second northward
    std::snprintf(lat, sizeof lat, "30%08.5f,N", minutes);
    epochs.push_back(with_checksum(std::string("GPGGA,") + time + "," + lat + ",11106.00000,E,1,08,0.9,50.0,M,0.0,M,,") +
                     with_checksum(std::string("GPRMC,") + time + ",A," + lat + ",11106.00000,E,38.88,0.00,180326,,,A"));
  }
  TmqLocInputState input;
  tmq_hc_loc_InputInit(&input, true);
  auto s = std::make_unique<TmqLocState>();
  TmqNmeaParser parser;
  TmqGpsFix fix;
  plat::SystemTime time;
  TmqLocOutput output;
  int i = 0;
  int64_t published = 0;
  for (auto _ : state) {
    if (i % kFixes == 0) {
      state.PauseTiming();
      tmq_loc_Init(s.get());
      tmq_loc_ResetSensors(s.get(), 1, 0);
      tmq_loc_SetCheckLimit(s.get(), 5000);
      tmq_loc_SetQueue(s.get(), &input.gpsQueue, 0);
      tmq_loc_SetQueue(s.get(), &input.sensorQueue, 1);
      std::memset(&parser, 0, sizeof parser);
      tmq_hc_loc_ResetNmeaState(&fix);
      parser.fix = &fix;
      parser.time = &time;
      state.ResumeTiming();
    }
    const std::string& e = epochs[i % kFixes];
    tmq_hc_loc_FeedNmea(1, reinterpret_cast<const uint8_t*>(e.data()), static_cast<int>(e.size()), &parser,
                        nullptr);
    TmqLocInput record = {};
    record.satellites = fix.satellites;
    record.valid = 1;
    record.time = time;
    std::memcpy(record.payload, &fix, sizeof fix);
    tmq_hc_loc_PushInput(&input, &record, nullptr);
    TmqGpsFix taken;
    if (tmq_loc_Step(s.get(), &taken, &output) == kLocStepDone) ++published;
    ++i;
  }
  // Share of the fixes that ran the whole step and published a position.
  state.counters["published"] = benchmark::Counter(static_cast<double>(published) / i);
  state.counters["filter_updates"] = s->kf.gpsFilter.updates;
  tmq_hc_loc_InputRelease(&input);
}
BENCHMARK(BM_FixStep);

}  // namespace

int main(int argc, char** argv) { return bench::pairs_or_benchmarks(argc, argv, RunPairs, 7); }
