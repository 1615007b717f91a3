// NMEA input: sentence parsing per sentence over the real receiver logs, beside
// gpsd's gpsdecode decoding the same logs (when installed), and the input side of
// one fix (parse and push into the GPS queue).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loc/module/loc_input.h"
#include "loc/nmea/nmea_sentences.h"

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

// gpsd's decoder on the same log (one process per run, so its start-up is included).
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

}  // namespace
