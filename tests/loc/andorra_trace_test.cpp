// A real GPS trace through Andorra over its OpenStreetMap extract, both shifted by
// whole degrees of longitude into the positioning region: the roads the matcher
// follows are the roads the trace ran along.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/match/match.h"
#include "loc/module/loc_input.h"
#include "loc/nmea/nmea_sentences.h"
#include "match_drive.h"
#include "platform/clock.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"

namespace {

constexpr int32_t kShift = 112 * 3600000;  // 112 degrees of longitude, in map units

// The trace points of a GPX file (lat and lon attributes of trkpt), shifted.
std::vector<TmqMapPoint> ReadTrace(const std::string& path) {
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

std::string Utf8(const std::u16string& s) { return mapc::utf16_to_utf8(s); }

// Ground metres from p to the polyline.
double ToPolyline(TmqMapPoint p, const std::vector<mapc::MapPoint>& line) {
  double best = 1e18;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const TmqMapPoint a{line[i].x, line[i].y}, b{line[i + 1].x, line[i + 1].y};
    const TmqMapPoint pts[] = {a, b};
    double ux, uy;
    tmq_loc_UnitsPerMetre(p.x, p.y, &ux, &uy);
    TmqLocProjection pr;
    if (tmq_loc_ProjectOnShape(p, pts, 0, 1, ux, uy, &pr)) best = std::min(best, pr.metres);
  }
  return best;
}

void AppendName(std::vector<std::string>* list, const std::string& name) {
  if (!name.empty() && (list->empty() || list->back() != name)) list->push_back(name);
}

// ---- NMEA replay through the per-fix step ----

std::string WithChecksum(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

std::string DegreesMinutes(double deg, int degree_digits) {
  const double a = std::fabs(deg);
  const int d = static_cast<int>(a);
  char out[32];
  std::snprintf(out, sizeof out, "%0*d%08.5f", degree_digits, d, (a - d) * 60.0);
  return out;
}

// GGA and RMC of one fix: position in map units, speed in m/s, compass course.
std::string FixSentences(TmqMapPoint p, int32_t second, double speed, double course) {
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

// The name (at most the stored bytes) of a link, empty when unreadable.
std::string LinkName(int32_t cell, int16_t link) {
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 1, nullptr, nullptr) != 0) return {};
  std::u16string name;
  for (int i = 0; i + 1 < tmq_loc_LinkNameLength(info); i += 2) {
    const char16_t c = static_cast<char16_t>(info.name[i] | (info.name[i + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  return Utf8(name);
}

TEST(AndorraTrace, MatchedRoadsAreTheRoadsDriven) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra.osm.pbf");
  NAVI_REQUIRE_SHARED_DATA("traces/andorra_for_map_matching.gpx");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("traces/andorra.osm.pbf"), model, st, err)) << err;
  // The roads alone, moved into the positioning region.
  for (auto& r : model.roads)
    for (auto& p : r.points) p.x += kShift;
  model.areas.clear();
  model.lines.clear();
  model.pois.clear();
  model.places.clear();
  model.boundaries.clear();
  const std::string dir = road_data::compile_network(model, "loc_andorra");
  engine_test::Engine engine(dir, 32 << 20);
  const auto trace = ReadTrace(navi_test::shared_data_path("traces/andorra_for_map_matching.gpx"));
  ASSERT_GE(trace.size(), 10u);

  // The roads the trace ran along: the named road nearest each trace point.
  std::vector<std::string> driven;
  for (const TmqMapPoint& p : trace) {
    double best = 1e18;
    std::string name;
    for (const auto& r : model.roads) {
      if (r.name.empty()) continue;
      const double d = ToPolyline(p, r.points);
      // Links carry at most 38 bytes of their name.
      if (d < best) best = d, name = Utf8(r.name.substr(0, kLocNameBytes / 2));
    }
    AppendName(&driven, name);
  }

  // The trace driven at 10 m/s, one fix a second between its points; the names of
  // the matched links in order.
  match_drive::Options o;
  o.speed = 10;
  match_drive::Matching replay;
  std::vector<std::string> matched;
  int fixes = 0, on_road = 0;
  {
    std::vector<double> at(trace.size(), 0.0);
    for (size_t i = 1; i < trace.size(); ++i) at[i] = at[i - 1] + match_drive::GroundMetres(trace[i - 1], trace[i]);
    size_t seg = 1;
    int32_t second = 36000;
    for (double d = 0; d <= at.back(); d += o.speed, ++second) {
      while (seg + 1 < trace.size() && at[seg] < d) ++seg;
      const TmqMapPoint a = trace[seg - 1], b = trace[seg];
      const double t = at[seg] > at[seg - 1] ? (d - at[seg - 1]) / (at[seg] - at[seg - 1]) : 0;
      TmqGpsFix g{};
      g.x = static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x)));
      g.y = static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)));
      g.speed = static_cast<int32_t>(std::lround(o.speed * 3600 / 0.5144444));
      const double east = (b.x - a.x) * std::cos(g.y / 3600000.0 * match_drive::kPi / 180), north = b.y - a.y;
      g.course = static_cast<int16_t>(
          std::lround(std::fmod(450 - std::atan2(north, east) * 180 / match_drive::kPi, 360.0)) % 360);
      g.satellites = 8;
      g.flags = 1;
      g.utcTime = (second / 3600) * 10000 + (second / 60 % 60) * 100 + second % 60;
      ++fixes;
      if (replay.fix(g) != 1) continue;
      ++on_road;
      AppendName(&matched, LinkName(replay.state->match_cell, replay.state->match_link));
    }
  }
  std::string a, b;
  for (const auto& n : driven) a += n + " | ";
  for (const auto& n : matched) b += n + " | ";
  std::printf("driven:  %s\nmatched: %s\n%d fixes, %d on a road\n", a.c_str(), b.c_str(), fixes, on_road);
  // The list checked once against the extract: the trace runs along one road.
  EXPECT_EQ(driven, std::vector<std::string>{"Carretera General"});
  EXPECT_EQ(matched, driven);
  EXPECT_GE(on_road, fixes - 4);  // the first fixes confirm the lock

  // The same drive as NMEA sentences (GGA and RMC, one a second) through the whole
  // per-fix step: the published roads are the same list.
  NmeaEngine nmea;
  std::vector<std::string> published;
  int epochs = 0, on_link = 0;
  {
    std::vector<double> at(trace.size(), 0.0);
    for (size_t i = 1; i < trace.size(); ++i) at[i] = at[i - 1] + match_drive::GroundMetres(trace[i - 1], trace[i]);
    size_t seg = 1;
    int32_t second = 12 * 3600;
    for (double d = 0; d <= at.back(); d += o.speed, ++second) {
      while (seg + 1 < trace.size() && at[seg] < d) ++seg;
      const TmqMapPoint a = trace[seg - 1], b = trace[seg];
      const double t = at[seg] > at[seg - 1] ? (d - at[seg - 1]) / (at[seg] - at[seg - 1]) : 0;
      const TmqMapPoint p{static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))),
                          static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))};
      const double east = (b.x - a.x) * std::cos(p.y / 3600000.0 * match_drive::kPi / 180), north = b.y - a.y;
      const double course = std::fmod(std::atan2(east, north) * 180 / match_drive::kPi + 360.0, 360.0);
      if (nmea.Feed(FixSentences(p, second, o.speed, course)) != kLocStepDone) continue;
      ++epochs;
      const TmqLocOutput& out = nmea.output();
      if (out.linkId <= 0) continue;
      ++on_link;
      AppendName(&published, LinkName(nmea.state()->match_cell, nmea.state()->match_link));
    }
  }
  std::string c;
  for (const auto& n : published) c += n + " | ";
  std::printf("NMEA:    %s\n%d steps, %d on a road\n", c.c_str(), epochs, on_link);
  EXPECT_EQ(published, driven);
  EXPECT_GE(epochs, fixes - 4);
  EXPECT_GE(on_link, epochs - 6);
}

}  // namespace
#endif
