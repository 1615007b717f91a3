// The Andorra trace and its OpenStreetMap extract, both shifted by whole degrees of
// longitude into the positioning region, for the map-matching tests: the trace
// points, the compiled road network, the OSM way each link was cut from, and a
// positioning engine fed NMEA text through the whole per-fix step.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/match/match.h"
#include "loc/module/loc_input.h"
#include "loc/nmea/nmea_sentences.h"
#include "match_drive.h"
#include "platform/clock.h"
#include "road_data_util.h"

namespace andorra {

constexpr int32_t kShift = 112 * 3600000;  // 112 degrees of longitude, in map units

// The trace points of a GPX file (lat and lon attributes of trkpt), shifted.
inline std::vector<TmqMapPoint> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::vector<TmqMapPoint> out;
  for (size_t at = text.find("<trkpt"); at != std::string::npos; at = text.find("<trkpt", at + 1)) {
    const size_t lat = text.find("lat=\"", at), lon = text.find("lon=\"", at);
    if (lat == std::string::npos || lon == std::string::npos) break;
    const double la = std::stod(text.substr(lat + 5)), lo = std::stod(text.substr(lon + 5));
    out.push_back(
        {static_cast<int32_t>(std::lround(lo * 3600000)) + kShift, static_cast<int32_t>(std::lround(la * 3600000))});
  }
  return out;
}

// Ground metres from p to the segment a-b (a flat projection at p's latitude).
inline double ToSegment(TmqMapPoint p, TmqMapPoint a, TmqMapPoint b) {
  const double k = std::cos(p.y / 3600000.0 * match_drive::kPi / 180);
  const double ax = (a.x - p.x) * k, ay = a.y - p.y, bx = (b.x - p.x) * k, by = b.y - p.y;
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ax + t * dx, ay + t * dy) / 3600000.0 * match_drive::kMetresPerDegree;
}

inline double ToPolyline(TmqMapPoint p, const std::vector<mapc::MapPoint>& line) {
  double best = 1e18;
  for (size_t i = 0; i + 1 < line.size(); ++i)
    best = std::min(best, ToSegment(p, {line[i].x, line[i].y}, {line[i + 1].x, line[i + 1].y}));
  return best;
}

// The Andorra roads alone, shifted, compiled into a fresh folder under `tag`.
struct Network {
  mapc::MapModel model;
  std::string dir;
  std::map<std::pair<int32_t, int16_t>, int64_t> way_of_link;

  bool Load(const std::string& tag) {
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(navi_test::shared_data_path("traces/andorra.osm.pbf"), model, st, err)) {
      ADD_FAILURE() << err;
      return false;
    }
    for (auto& r : model.roads)
      for (auto& p : r.points) p.x += kShift;
    model.areas.clear();
    model.lines.clear();
    model.pois.clear();
    model.places.clear();
    model.boundaries.clear();
    dir = road_data::compile_network(model, tag);
    return true;
  }

  // The OSM way a link was cut from: the road that the middle of the link's first
  // segment lies on (links are pieces of one road each). 0 when unreadable.
  int64_t WayOf(int32_t cell, int16_t link) {
    const auto key = std::make_pair(cell, link);
    if (auto it = way_of_link.find(key); it != way_of_link.end()) return it->second;
    TmqLocLinkInfo info;
    TmqMapPoint pts[512];
    int32_t n = 512;
    int64_t way = 0;
    if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) == 0 && n >= 2) {
      const TmqMapPoint mid{(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2};
      double best = 1.0;  // metres
      for (const auto& r : model.roads) {
        const double d = ToPolyline(mid, r.points);
        if (d < best) best = d, way = r.source_id;
      }
    }
    way_of_link[key] = way;
    return way;
  }
};

// ---- NMEA text of a fix ----

inline std::string WithChecksum(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

inline std::string DegreesMinutes(double deg, int degree_digits) {
  const double a = std::fabs(deg);
  const int d = static_cast<int>(a);
  char out[32];
  std::snprintf(out, sizeof out, "%0*d%08.5f", degree_digits, d, (a - d) * 60.0);
  return out;
}

// GGA and RMC of one fix: position in map units, speed in m/s, compass course.
inline std::string FixSentences(TmqMapPoint p, int32_t second, double speed, double course) {
  char time[32];
  std::snprintf(time, sizeof time, "%02d%02d%02d.000", second / 3600 % 24, second / 60 % 60, second % 60);
  const double lat = p.y / 3600000.0, lon = p.x / 3600000.0;
  const std::string la = DegreesMinutes(lat, 2) + ",N", lo = DegreesMinutes(lon, 3) + ",E";
  char rest[64];
  std::snprintf(rest, sizeof rest, ",%.2f,%.2f,180326,,,A", speed / 0.514444, course);
  return WithChecksum(std::string("GPGGA,") + time + "," + la + "," + lo + ",1,08,0.9,100.0,M,0.0,M,,") +
         WithChecksum(std::string("GPRMC,") + time + ",A," + la + "," + lo + rest);
}

// A positioning engine with its queues and map matching, fed NMEA text.
class NmeaEngine {
 public:
  NmeaEngine() {
    EXPECT_EQ(tmq_hc_loc_InputInit(&input_, true), 0);
    tmq_loc_Init(state_.get());
    tmq_loc_SetCheckLimit(state_.get(), 5000);
    tmq_loc_SetQueue(state_.get(), &input_.gpsQueue, 0);
    tmq_loc_SetQueue(state_.get(), &input_.sensorQueue, 1);
    tmq_loc_MatcherInit(matcher_.get());
    tmq_loc_InstallMatcher(state_.get(), matcher_.get());
    std::memset(&parser_, 0, sizeof parser_);
    tmq_hc_loc_ResetNmeaState(&fix_);
    parser_.fix = &fix_;
    parser_.time = &time_;
  }
  ~NmeaEngine() { tmq_hc_loc_InputRelease(&input_); }
  NmeaEngine(const NmeaEngine&) = delete;
  NmeaEngine& operator=(const NmeaEngine&) = delete;

  // Feeds the lines of one epoch; the step's result at its RMC, else 100.
  int Feed(const std::string& text) {
    int result = 100;
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size() - 1;
      const std::string line = text.substr(from, end - from + 1);
      from = end + 1;
      const int r = tmq_hc_loc_FeedNmea(1, reinterpret_cast<const uint8_t*>(line.data()),
                                        static_cast<int>(line.size()), &parser_, nullptr);
      if (r != kNmeaRmcFix && r != kNmeaRmcVoid) continue;
      TmqLocInput in{};
      in.satellites = fix_.satellites;
      in.valid = r == kNmeaRmcFix ? 1 : 0;
      in.kind = kLocInputGps;
      std::memcpy(in.payload, &fix_, sizeof fix_);
      tmq_hc_loc_PushInput(&input_, &in, nullptr);
      TmqGpsFix taken{};
      result = tmq_loc_Step(state_.get(), &taken, &output_);
    }
    return result;
  }
  const TmqLocOutput& output() const { return output_; }
  TmqLocState* state() { return state_.get(); }

 private:
  std::unique_ptr<TmqLocState> state_ = std::make_unique<TmqLocState>();
  std::unique_ptr<TmqLocMatcher> matcher_ = std::make_unique<TmqLocMatcher>();
  TmqLocInputState input_{};
  TmqNmeaParser parser_{};
  TmqGpsFix fix_{};
  plat::SystemTime time_{};
  TmqLocOutput output_{};
};

}  // namespace andorra
