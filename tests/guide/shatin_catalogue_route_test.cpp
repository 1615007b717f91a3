// Guidance over a route of the data catalogue (the form online routes arrive
// in) on compiled Sha Tin: a route planned on the map is written as a route
// data file whose records carry the map's own links, shapes and names, and
// loaded. Guidance must read every link of it from the catalogue records as
// it read them from the road cells, and build the same turns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "../core/route_file_writer.h"
#include "guide/object_scan.h"
#include "guide/object_upkeep.h"
#include "guide_rig.h"
#include "mapc/osm_reader.h"

namespace {

using guide_test::GuideOnRoute;

TmqMapPoint at(double lat, double lon) {
  return {static_cast<int32_t>(std::lround(lon * 3600000.0)), static_cast<int32_t>(std::lround(lat * 3600000.0))};
}

// Sha Tin Centre Street to Fo Tan Road: three turns.
const TmqMapPoint kFrom = at(22.37908, 114.18739), kTo = at(22.38843, 114.19873);

// Selector of entry 5, form 2, switch g: the file "<stem>_0_1_2.qvd".
constexpr uint32_t kSelector = 5u | (2u << kTmqSelFormShift) | kTmqSelSwitchG;
int32_t accept_route(const TmqStoredRouteImage*) { return 0; }

// The catalogue record's flag word of a link as the map gives it: road class
// 0-2, kind 3-6, one-way code 7-8, level-4 mark 9, length 10-28.
uint32_t flags_of(const TmqGuideLinkInfo& i) {
  return static_cast<uint32_t>(link_info::road_class(i)) | static_cast<uint32_t>(link_info::kind(i)) << 3 |
         static_cast<uint32_t>(link_info::oneway(i)) << 7 | (link_info::level4(i) ? 1u : 0u) << 9 |
         (static_cast<uint32_t>(link_info::length(i)) & 0x7FFFF) << 10;
}

struct Entry {
  TmqShapeRecord record;
  TmqGuideLinkInfo info;
  std::u16string name;
  std::vector<std::pair<int32_t, int32_t>> points;
};

std::vector<Entry> read_entries() {
  std::vector<Entry> out;
  TmqGuideExpansion list;
  if (!tmq_gd_GetExpansion(&list)) return out;
  for (int32_t i = 0; i < list.entryCount; ++i) {
    Entry e{list.entries[i], {}, {}, {}};
    EXPECT_EQ(tmq_gd_ReadListLinkInfo(&list, i, &e.info), 0) << i;
    char16_t name[32] = {};
    EXPECT_EQ(tmq_gd_GetEntryName(&list, i, name, sizeof name), 0) << i;
    e.name = name;
    TmqMapPoint* points = nullptr;
    const int32_t n = tmq_gd_ReadEntryShape(&list, i, &points);
    for (int32_t k = 0; k < n; ++k) e.points.emplace_back(points[k].x, points[k].y);
    tmq_dal_free(points);
    out.push_back(e);
  }
  return out;
}

// The route objects ahead of the route's start: type and position.
struct Seen {
  int type;
  int32_t x, y, distance;
};
std::vector<Seen> objects_ahead(GuideOnRoute& g) {
  std::vector<Seen> out;
  tmq_gd_SetArrived(0);
  EXPECT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqGuideObjects& slots = g.work->objects;
  tmq_gd_ResetObjects(&slots);
  for (int i = 0; i < 40; ++i) {
    TmqGuideObject o;
    if (tmq_gd_BuildNextObject(&g.engine, &o) != 0) break;
    out.push_back({o.common.type, o.common.x, o.common.y, o.common.distanceAhead});
    slots.slots[0] = o;
    slots.routeCount = slots.count = 1;
    if (tmq_gd_IsType7Sub0(&o)) break;
  }
  tmq_gd_ResetObjects(&slots);
  return out;
}

int heading_gap(int a, int b) {
  const int d = std::abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
}

TEST(ShaTinCatalogueRoute, GuidanceReadsTheStoredRouteAsTheMap) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, rs, err)) << err;
  const std::string dir = road_data::compile_network(model, "guide_shatin_catalogue");
  engine_test::Engine engine(dir, 48 << 20);
  char tmpl[] = "/tmp/navi-guide-catalogue-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string files = tmpl;
  {
    GuideOnRoute g;
    g.start(3);
    ASSERT_TRUE(g.plan_points({kFrom, kTo}));
    const std::vector<Entry> map = read_entries();
    ASSERT_GT(map.size(), 5u);
    const std::vector<Seen> map_objects = objects_ahead(g);
    int turns = 0;
    for (const Seen& s : map_objects) turns += s.type != 7 ? 1 : 0;
    ASSERT_GE(turns, 3);

    // The same route as a file of the catalogue, one record per link.
    route_files::Route r;
    r.segments.resize(1);
    r.segments[0].startX = kFrom.x, r.segments[0].startY = kFrom.y;
    for (const Entry& e : map) {
      route_files::Item item;
      item.points = e.points;
      item.name = e.name;
      item.record[0] = 0;
      item.record[1] = e.record.word1;
      item.record[2] = e.record.linkRef;
      item.flags = flags_of(e.info);
      const auto end = tmq_gd_EntryAgainst(e.record) ? e.points.front() : e.points.back();
      r.segments[0].links.push_back(route_files::Link{static_cast<int16_t>(tmq_gd_EntryLink(e.record)),
                                                      e.record.linkRef, end.first, end.second, 0, 0, {item}});
    }
    const std::vector<uint8_t> bytes = route_files::FileOf(r);
    std::ofstream(files + "/trip_0_1_2.qvd", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const TmqStoredRouteOps ops{accept_route, nullptr};
    tmq_hc_SetStoredRouteOps(&ops);
    ASSERT_EQ(tmq_hc_CatalogSetEntry(5, (files + "/trip").c_str()), 1);
    ASSERT_EQ(tmq_hc_LoadStoredRoute(kSelector), 0);
    ASSERT_EQ(tmq_hc_GetCatalogMode(), 1);

    const std::vector<Entry> stored = read_entries();
    ASSERT_EQ(stored.size(), map.size());
    int close_headings = 0;
    for (size_t i = 0; i < map.size(); ++i) {
      SCOPED_TRACE(i);
      const TmqGuideLinkInfo &a = map[i].info, &b = stored[i].info;
      EXPECT_EQ(b.cellId, a.cellId);
      EXPECT_EQ(b.level1Index, a.level1Index);
      EXPECT_EQ(link_info::length(b), link_info::length(a));
      EXPECT_EQ(link_info::kind(b), link_info::kind(a));
      EXPECT_EQ(link_info::road_class(b), link_info::road_class(a));
      EXPECT_EQ(link_info::oneway(b), link_info::oneway(a));
      EXPECT_EQ(link_info::level4(b), link_info::level4(a));
      EXPECT_EQ(link_info::point_count(b), static_cast<int32_t>(map[i].points.size()));
      EXPECT_EQ(link_info::speed(b), tmq_gd_ClassSpeed(link_info::road_class(a)));
      EXPECT_EQ(stored[i].name, map[i].name);
      EXPECT_EQ(stored[i].points, map[i].points);
      // Headings from the shape: they look up to 2200 map units along, past
      // the end of a short link, so only most of them agree with the map's.
      if (heading_gap(b.startHeading, a.startHeading) <= 10 && heading_gap(b.endHeading, a.endHeading) <= 10)
        ++close_headings;
    }
    EXPECT_GE(close_headings * 10, static_cast<int>(map.size()) * 8) << close_headings << " of " << map.size();
    // Read for a route link, the link's speed is the route's own for it.
    TmqGuideLinkInfo first;
    ASSERT_EQ(tmq_gd_ReadEntryInfo(&g.engine, -1, -1, 0, &first), 0);
    EXPECT_EQ(link_info::speed(first), tmq_gd_ClassSpeed(link_info::road_class(first)));
    const int32_t own = tmq_gd_RouteLinkSpeed(&g.engine, 0, 0);
    ASSERT_GT(own, 0);
    ASSERT_EQ(tmq_gd_ReadEntryInfo(&g.engine, 0, 0, 0, &first), 0);
    EXPECT_EQ(link_info::speed(first), own & 0xFF);

    // Guided: the same turns at the same places.
    const std::vector<Seen> stored_objects = objects_ahead(g);
    ASSERT_EQ(stored_objects.size(), map_objects.size());
    for (size_t i = 0; i < map_objects.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(stored_objects[i].type, map_objects[i].type);
      EXPECT_EQ(stored_objects[i].x, map_objects[i].x);
      EXPECT_EQ(stored_objects[i].y, map_objects[i].y);
      EXPECT_NEAR(stored_objects[i].distance, map_objects[i].distance, 5);
    }
    tmq_hc_SetStoredRouteOps(nullptr);
  }
  std::filesystem::remove_all(files);
}

}  // namespace
#endif
