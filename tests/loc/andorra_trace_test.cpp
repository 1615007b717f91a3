// A real GPS trace through Andorra over its OpenStreetMap extract, both shifted by
// whole degrees of longitude into the positioning region: the roads the matcher
// follows are the roads the trace ran along.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "andorra_trace.h"

namespace {

using andorra::kShift;
using andorra::NmeaEngine;
using andorra::ReadTrace;
using andorra::ToPolyline;

std::string Utf8(const std::u16string& s) { return mapc::utf16_to_utf8(s); }

void AppendName(std::vector<std::string>* list, const std::string& name) {
  if (!name.empty() && (list->empty() || list->back() != name)) list->push_back(name);
}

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
      if (nmea.Feed(andorra::FixSentences(p, second, o.speed, course)) != kLocStepDone) continue;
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
