// Recorded receiver logs over the compiled Sha Tin extract, fed sentence by
// sentence through the whole per-fix step: the published position lies on the
// road the log was driven along, whether each fix is stepped or only every
// fourth one as a host that steps positioning once a second sees a log played
// four times faster than recorded (the player stamps such fixes a second apart
// and scales their speed, so time, speed and distance agree).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "andorra_trace.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The log's epochs: the lines from one RMC up to the next.
std::vector<std::string> Epochs(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '$') continue;
    if (line.compare(3, 3, "RMC") == 0 || out.empty()) out.emplace_back();
    out.back() += line + "\n";
  }
  return out;
}

// The compiled road network, made once; each test opens its own engine over it.
struct Shatin {
  std::string dir;
};

Shatin* Network() {
  static Shatin* s = nullptr;
  if (s != nullptr) return s;
  s = new Shatin;
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  EXPECT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  // The same network as the synthetic Sha Tin drives (positioning caches the
  // links it has read by cell).
  s->dir = road_data::compile_shared_network(model, "loc_shatin_pace");
  return s;
}

struct PaceCase {
  const char* log;
  int every;  // every n-th epoch reaches the step
  int restamp;  // 2: stamped one second apart with the speed scaled, as the log player does
};

// Rewrites the time fields of an epoch's sentences to `seconds` past 04:00:00
// (checksums recomputed); with scale != 1 the RMC speed is scaled.
std::string Restamp(const std::string& epoch, int seconds, double scale) {
  std::istringstream in(epoch);
  std::string line, out;
  char hhmmss[16];
  std::snprintf(hhmmss, sizeof hhmmss, "%02d%02d%02d", 4 + seconds / 3600, seconds / 60 % 60, seconds % 60);
  while (std::getline(in, line)) {
    const size_t star = line.find('*');
    std::string body = line.substr(1, star == std::string::npos ? std::string::npos : star - 1);
    std::vector<std::string> f;
    size_t from = 0;
    for (;;) {
      size_t c = body.find(',', from);
      f.push_back(body.substr(from, c == std::string::npos ? std::string::npos : c - from));
      if (c == std::string::npos) break;
      from = c + 1;
    }
    const std::string kind = f[0].substr(2);
    if ((kind == "RMC" || kind == "GGA") && f.size() > 1 && f[1].size() >= 6) f[1] = std::string(hhmmss) + f[1].substr(6);
    if (kind == "RMC" && f.size() > 7 && !f[7].empty() && scale != 1.0) {
      char v[16];
      std::snprintf(v, sizeof v, "%.2f", std::atof(f[7].c_str()) * scale);
      f[7] = v;
    }
    std::string b = f[0];
    for (size_t i = 1; i < f.size(); ++i) b += "," + f[i];
    out += andorra::WithChecksum(b);
  }
  return out;
}

class LogPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(LogPace, StepsStayOnTheRoad) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  engine_test::Engine engine(Network()->dir, 32 << 20);
  const PaceCase c = GetParam();
  const auto epochs = Epochs(ReadText(std::string(NAVI_SOURCE_DIR) + "/tests/journeys/data/" + c.log));
  ASSERT_GT(epochs.size(), 40u);
  andorra::NmeaEngine nmea;
  int stepped = 0, on_road = 0, first_on_road = -1;
  for (size_t i = 0; i < epochs.size(); ++i) {
    if (static_cast<int>(i) % c.every != 0) continue;
    const int r = nmea.Feed(c.restamp ? Restamp(epochs[i], stepped, c.every) : epochs[i]);
    ++stepped;
    const bool on = r != kLocStepNoFix && nmea.output().linkId > 0 && nmea.output().cellId > 0;
    if (on) {
      ++on_road;
      if (first_on_road < 0) first_on_road = stepped;
    }
  }
  std::printf("%s every %d: %d steps, %d on a road, first at %d\n", c.log, c.every, stepped, on_road, first_on_road);
  ASSERT_GT(first_on_road, 0);
  EXPECT_LE(first_on_road, 6);
  EXPECT_GE(on_road, stepped - first_on_road - 1);
}

// A log walked along Sui Wo Road at 1 m/s (5 m of noise, a noisy course; each
// epoch after a "# truth" comment with the true position): the position shown
// stays on the road and with the walker.
TEST(WalkingPace, ShownPositionStaysWithTheWalker) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  engine_test::Engine engine(Network()->dir, 32 << 20);
  std::istringstream in(ReadText(std::string(NAVI_SOURCE_DIR) + "/tests/journeys/data/sui_wo_road_walk.nmea"));
  std::vector<std::pair<TmqMapPoint, std::string>> epochs;
  std::string line;
  while (std::getline(in, line)) {
    double lat = 0, lon = 0;
    if (std::sscanf(line.c_str(), "# truth %lf %lf", &lat, &lon) == 2) {
      epochs.push_back({{static_cast<int32_t>(std::lround(lon * 3600000)), static_cast<int32_t>(std::lround(lat * 3600000))}, ""});
    } else if (!line.empty() && line[0] == '$' && !epochs.empty()) {
      epochs.back().second += line + "\n";
    }
  }
  ASSERT_GT(epochs.size(), 200u);
  andorra::NmeaEngine nmea;
  int counted = 0, on_road = 0, near = 0;
  double worst = 0;
  for (size_t i = 0; i < epochs.size(); ++i) {
    nmea.Feed(epochs[i].second);
    if (i < 10) continue;  // the first fixes find the road
    const TmqLocOutput& out = nmea.output();
    ++counted;
    if (out.linkId > 0 && out.cellId > 0) ++on_road;
    const double d = match_drive::GroundMetres(epochs[i].first, {out.x, out.y});
    if (d <= 15) ++near;
    worst = std::max(worst, d);
  }
  std::printf("walking: %d steps, %d on a road, %d within 15 m of the walker, worst %.0f m\n", counted, on_road, near,
              worst);
  EXPECT_GE(on_road, counted * 95 / 100);
  EXPECT_GE(near, counted * 90 / 100);
  EXPECT_LE(worst, 30.0);
}

INSTANTIATE_TEST_SUITE_P(Logs, LogPace,
                         ::testing::Values(PaceCase{"sui_wo_road.nmea", 1, 0}, PaceCase{"sui_wo_road.nmea", 4, 2},
                                           PaceCase{"sha_tin_road_exit.nmea", 1, 0},
                                           PaceCase{"sha_tin_road_exit.nmea", 4, 2}),
                         [](const auto& info) {
                           std::string name = info.param.log;
                           name = name.substr(0, name.find('.'));
                           return name + "_every" + std::to_string(info.param.every);
                         });

}  // namespace
#endif
