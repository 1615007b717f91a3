// Map matching along a stored route: with a route of the catalogue loaded the
// matcher reads the route's own links (synthetic nodes, flag-word attributes,
// UTF-16 names) from its records, matches a drive along it, and refuses a
// record that can no longer be read without losing the drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/route_file_writer.h"
#include "core/routes/route_catalog.h"
#include "loc/match/catalog_links.h"
#include "loc/match/link_fetch.h"
#include "match_drive.h"

#ifdef NAVI_HAVE_MAPC
#include "drawn_paths.h"
#include "road_data_util.h"

namespace {

using road_data::DrawnEngine;

// Selector of entry 5, form 2, switch g: the file "trip_0_1_2.qvd".
constexpr uint32_t kSelector = 5u | (2u << kTmqSelFormShift) | kTmqSelSwitchG;

int32_t AcceptRoute(const TmqStoredRouteImage*) { return 0; }

// Flag word of a catalogue record: road kind in bits 0-2, form 3-6, direction
// of travel 7-8, length 10-28.
uint32_t Flags(int kind, int form, int travel, int32_t length) {
  return static_cast<uint32_t>(kind & 7) | static_cast<uint32_t>(form & 0xF) << 3 |
         static_cast<uint32_t>(travel & 3) << 7 | (static_cast<uint32_t>(length) & 0x7FFFF) << 10;
}

// The grid, and the drive through its nodes stored as a route of the catalogue
// whose links and shapes are the map's own.
class CatalogRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(net_.engine, nullptr);
    char tmpl[] = "/tmp/navi-loc-catalog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(tmq_hc_CatalogCreateSized(1, 0), 0);
    const TmqStoredRouteOps ops{AcceptRoute, nullptr};
    tmq_hc_SetStoredRouteOps(&ops);
    ASSERT_EQ(tmq_hc_CatalogSetEntry(5, (dir_ + "/trip").c_str()), 1);
  }
  void TearDown() override {
    tmq_hc_CatalogDestroy(nullptr);
    tmq_hc_SetStoredRouteOps(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string file() const { return dir_ + "/trip_0_1_2.qvd"; }

  // Stores the drive through `nodes` (each pair one link) and loads it; the
  // links in route order.
  std::vector<DrawnEngine::Link> Store(const std::string& nodes) {
    route_files::Route r;
    r.segments.resize(1);
    std::vector<DrawnEngine::Link> links;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
      const DrawnEngine::Link l = net_.link(nodes[i], nodes[i + 1]);
      TmqMapPoint pts[kLocShapeMax];
      int32_t n = kLocShapeMax;
      TmqLocLinkInfo info;
      EXPECT_EQ(tmq_loc_ReadLinkShape(l.cell, static_cast<int16_t>(l.link), &info, 0, pts, &n), 0);
      route_files::Item item;
      for (int32_t k = 0; k < n; ++k) item.points.emplace_back(pts[k].x, pts[k].y);
      item.name = std::u16string(u"Grid Road ") + static_cast<char16_t>(nodes[i]) + static_cast<char16_t>(nodes[i + 1]);
      item.record[0] = 0;
      item.record[1] = static_cast<uint32_t>(l.link) | static_cast<uint32_t>(l.direction) << 16;
      item.record[2] = static_cast<uint32_t>(l.cell);
      item.flags = Flags(info.roadKind, tmq_loc_LinkForm(info), tmq_loc_LinkTravel(info), info.length);
      const TmqMapPoint end = l.direction == 0 ? pts[n - 1] : pts[0];
      r.segments[0].links.push_back(
          route_files::Link{static_cast<int16_t>(l.link), static_cast<uint32_t>(l.cell), end.x, end.y, 0, 0, {item}});
      links.push_back(l);
    }
    const std::vector<uint8_t> bytes = route_files::FileOf(r);
    std::ofstream(file(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(tmq_hc_LoadStoredRoute(kSelector), 0);
    EXPECT_EQ(tmq_hc_GetCatalogMode(), 1);
    return links;
  }

  // The drive's path (read from the map before the route is loaded).
  std::vector<match_drive::PathPoint> PathThrough(const std::string& nodes) {
    return drawn_paths::PathThrough(net_, nodes);
  }

  DrawnEngine net_{drawn::DrawnMap(drawn_paths::kGrid, "")};
  std::string dir_;
};

TEST(CatalogRoadKind, FirstRuleThatApplies) {
  struct Case {
    int k, b9, b30, b31, want;
  };
  const Case cases[] = {{1, 1, 1, 1, 0}, {1, 0, 1, 1, 5}, {1, 0, 0, 1, 3}, {0, 0, 0, 0, 0},
                        {1, 0, 0, 0, 3}, {2, 0, 0, 0, 7}, {7, 0, 0, 0, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(tmq_loc_CatalogRoadKind(c.k, c.b9, c.b30, c.b31), c.want) << c.k << c.b9 << c.b30 << c.b31;
}

TEST_F(CatalogRoute, LinksReadFromTheRouteRecords) {
  // Map reads first: the catalogue reader must give the same shape.
  const DrawnEngine::Link be = net_.link('b', 'e');
  TmqMapPoint map_pts[kLocShapeMax];
  const int32_t map_n = tmq_loc_ReadShapePoints(be.cell, static_cast<int16_t>(be.link), map_pts, kLocShapeMax);
  ASSERT_GE(map_n, 2);
  const std::vector<DrawnEngine::Link> links = Store("abehi");
  ASSERT_EQ(links.size(), 4u);

  // Synthetic nodes: consecutive links share one; a reversed entry swaps its two.
  for (size_t i = 0; i < links.size(); ++i) {
    TmqLocLinkInfo info;
    ASSERT_EQ(tmq_loc_ReadLinkShape(links[i].cell, static_cast<int16_t>(links[i].link), &info, 0, nullptr, nullptr), 0);
    const int16_t a = static_cast<int16_t>(-static_cast<int>(i)), b = static_cast<int16_t>(-static_cast<int>(i) - 1);
    EXPECT_EQ(info.startNode, links[i].direction == 0 ? a : b) << i;
    EXPECT_EQ(info.endNode, links[i].direction == 0 ? b : a) << i;
    EXPECT_EQ(tmq_loc_LinkTravel(info), kLocTravelBoth);
    EXPECT_GT(info.length, 0);
  }

  // The route's links at their shared nodes: the entry and its neighbour; the
  // route's first node has the first entry only.
  struct Node {
    size_t entry;
    int16_t node;
    std::vector<size_t> want;
  };
  for (const Node& c : {Node{0, 0, {0}}, Node{0, -1, {0, 1}}, Node{1, -2, {1, 2}}, Node{3, -4, {3}}}) {
    TmqLinkRef refs[20];
    int32_t k = 0;
    const DrawnEngine::Link& l = links[c.entry];
    // A reversed entry has its nodes the other way round: the node is found either way.
    EXPECT_EQ(tmq_loc_FetchConnectedLinks(l.cell, c.node, 20, &k, refs), 2);
    ASSERT_EQ(k, static_cast<int32_t>(c.want.size())) << c.node;
    for (int32_t j = 0; j < k; ++j) {
      EXPECT_EQ(static_cast<int>(refs[j].code & 0xFFFF), links[c.want[j]].link) << c.node;
      EXPECT_EQ(refs[j].cell_id, links[c.want[j]].cell);
    }
  }

  // Record, shape and name of b-e; the name ends inside the record.
  TmqLocLinkInfo info;
  std::memset(&info, 0xAB, sizeof info);
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  ASSERT_EQ(tmq_loc_ReadLinkShape(be.cell, static_cast<int16_t>(be.link), &info, 1, pts, &n), 0);
  ASSERT_EQ(n, map_n);
  for (int32_t k = 0; k < n; ++k) EXPECT_TRUE(pts[k].x == map_pts[k].x && pts[k].y == map_pts[k].y) << k;
  EXPECT_EQ(info.pointCount, n);
  EXPECT_EQ(info.points, pts);
  EXPECT_TRUE(info.start.x == pts[0].x && info.end.y == pts[n - 1].y);
  const std::u16string want = u"Grid Road be";
  for (size_t c = 0; c < want.size(); ++c) EXPECT_EQ(info.name[2 * c] | info.name[2 * c + 1] << 8, want[c]) << c;
  EXPECT_EQ(info.name[2 * want.size()], 0);
  EXPECT_EQ(info.nameTail[0] | info.nameTail[1], 0);
  EXPECT_EQ(info.attr >> 16, 0u);

  // A capacity below the shape's count stops there.
  n = 1;
  ASSERT_EQ(tmq_loc_ReadLinkShape(be.cell, static_cast<int16_t>(be.link), nullptr, 0, pts, &n), 0);
  EXPECT_EQ(n, 1);

  // Links off the route and the null link are not the matcher's roads now.
  const DrawnEngine::Link ad = net_.link('a', 'd');
  struct Refused {
    int32_t cell;
    int16_t link;
    int status;
  };
  for (const Refused& r : {Refused{ad.cell, static_cast<int16_t>(ad.link), kLocCatNotOnRoute},
                           Refused{be.cell, -1, kLocCatNoLink}, Refused{-1, 3, kLocCatNoLink}}) {
    n = kLocShapeMax;
    EXPECT_EQ(tmq_loc_ReadLinkShape(r.cell, r.link, &info, 0, pts, &n), r.status);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(tmq_loc_ReadShapePoints(r.cell, r.link, pts, kLocShapeMax), 0);
  }
}

TEST_F(CatalogRoute, DriveAlongTheStoredRouteMatchesItsLinks) {
  const auto path = PathThrough("adefcb");
  Store("adefcb");
  match_drive::Options o;
  o.speed = 10;
  o.sigma = 3.0;
  const match_drive::Result r = match_drive::Drive(path, o);
  std::string log;
  for (const auto& f : r.fixes)
    log += std::to_string(f.state) + ":" + std::to_string(f.link) + "/" + std::to_string(f.truth_link) +
           (f.correct ? " " : "! ");
  ASSERT_GE(r.first_lock, 0) << log;
  EXPECT_LE(r.first_lock, 5) << log;
  EXPECT_GE(r.rate(), 0.97) << log;
}

TEST_F(CatalogRoute, UnreadableRecordIsRefusedAndTheDriveGoesOn) {
  const auto path = PathThrough("abehi");
  const std::vector<DrawnEngine::Link> links = Store("abehi");
  // The file loses its records' tail after loading (a medium gone bad): the
  // loaded route stays, its records no longer read.
  std::filesystem::resize_file(file(), std::filesystem::file_size(file()) / 2);
  const DrawnEngine::Link& last = links.back();
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  EXPECT_EQ(tmq_loc_ReadLinkShape(last.cell, static_cast<int16_t>(last.link), &info, 1, pts, &n), kTmqCatBadItem);
  EXPECT_EQ(n, 0);
  uint32_t attr = 0;
  EXPECT_NE(tmq_loc_ReadLinkAttr(last.cell, static_cast<int16_t>(last.link), &attr), 0);
  // The matcher finds no readable road: no lock, no crash.
  match_drive::Options o;
  o.speed = 10;
  const match_drive::Result r = match_drive::Drive(path, o);
  EXPECT_FALSE(r.fixes.empty());
  for (const auto& f : r.fixes) EXPECT_FALSE(f.correct && f.link == last.link && f.cell == last.cell);
}

// The route's own links around a point: they join the map's nearby links (a route
// link the map gives too takes its place, with the record's direction of travel),
// the links before and after a route link are its neighbours in the route's list,
// and the list's order tells which of two route links leads into the other.
TEST_F(CatalogRoute, RouteLinksAroundAPointAndInTheirOrder) {
  const DrawnEngine::Link be_map = net_.link('b', 'e');
  TmqMapPoint pts[kLocShapeMax];
  const int32_t n = tmq_loc_ReadShapePoints(be_map.cell, static_cast<int16_t>(be_map.link), pts, kLocShapeMax);
  ASSERT_GE(n, 2);
  const TmqMapPoint mid{(pts[0].x + pts[n - 1].x) / 2, (pts[0].y + pts[n - 1].y) / 2};
  const std::vector<DrawnEngine::Link> links = Store("abehi");
  ASSERT_EQ(links.size(), 4u);
  const DrawnEngine::Link &ab = links[0], &be = links[1], &eh = links[2], &hi = links[3];
  auto has = [](const TmqLinkRef* refs, int32_t k, const DrawnEngine::Link& l) {
    int times = 0;
    for (int32_t i = 0; i < k; ++i)
      times += (refs[i].code & 0xFFFF) == static_cast<uint32_t>(l.link) && refs[i].cell_id == l.cell;
    return times;
  };

  // Both box searches find b-e by the middle of it, and not h-i two rows away.
  TmqLinkRef refs[100];
  int32_t k = 0;
  for (auto search : {tmq_loc_FindCatalogLinksInBox, tmq_loc_CollectCatalogLinksInBox}) {
    EXPECT_EQ(search(mid.x, mid.y, 10, 100, &k, refs), 0);
    EXPECT_EQ(has(refs, k, be), 1);
    EXPECT_EQ(has(refs, k, hi), 0);
    for (int32_t i = 0; i < k; ++i) EXPECT_EQ(tmq_loc_RefTravel(refs[i]), kLocTravelBoth);
    // A capacity of one stops at the first route link found.
    EXPECT_EQ(search(mid.x, mid.y, 10, 1, &k, refs), 0);
    EXPECT_EQ(k, 1);
  }
  // The nearby fetch: map and route links; b-e once.
  EXPECT_EQ(tmq_loc_FetchNearbyLinks(mid.x, mid.y, 10, 100, &k, refs), 3);
  EXPECT_EQ(has(refs, k, be), 1);

  // Neighbours in the route's list: before, after, both; none before the first.
  struct Adjacent {
    const DrawnEngine::Link* link;
    int16_t which;
    std::vector<const DrawnEngine::Link*> want;
  };
  for (const Adjacent& c : {Adjacent{&be, 0, {&ab}}, Adjacent{&be, 1, {&eh}}, Adjacent{&be, -1, {&ab, &eh}},
                            Adjacent{&ab, 0, {}}, Adjacent{&hi, 1, {}}}) {
    k = 20;
    int16_t self_end = 9;
    ASSERT_EQ(
        tmq_loc_GetLinkEndConnections(static_cast<int16_t>(c.link->link), c.link->cell, c.which, refs, &k, &self_end),
        0);
    ASSERT_EQ(k, static_cast<int32_t>(c.want.size())) << c.link->link << " " << c.which;
    for (int32_t i = 0; i < k; ++i) {
      EXPECT_EQ(static_cast<int>(refs[i].code & 0xFFFF), c.want[i]->link);
      EXPECT_EQ(tmq_loc_RefTravel(refs[i]), kLocTravelBoth);
      // The one before meets the link with the end it is left by, the one after
      // with the end it is entered by.
      const bool before = c.want[i] == (c.link - 1);
      const bool end_there = before ? c.want[i]->direction == 0 : c.want[i]->direction != 0;
      EXPECT_EQ((refs[i].code >> 16) & 1, end_there ? 1u : 0u) << i;
    }
    const int16_t want_end = k == 0 ? -1 : c.which == -1 ? 2 : (c.which == 1) == (c.link->direction == 0) ? 1 : 0;
    EXPECT_EQ(self_end, want_end) << c.link->link << " " << c.which;
  }

  // The route's order: a-b comes before h-i; a link off the route has none.
  const DrawnEngine::Link ad = net_.link('a', 'd');
  const auto l = [](const DrawnEngine::Link& x) { return static_cast<int16_t>(x.link); };
  EXPECT_EQ(tmq_loc_LinkRelation(ab.cell, l(ab), hi.cell, l(hi), nullptr), 1);
  EXPECT_EQ(tmq_loc_LinkRelation(hi.cell, l(hi), ab.cell, l(ab), nullptr), 2);
  EXPECT_EQ(tmq_loc_LinkRelation(ab.cell, l(ab), ad.cell, l(ad), nullptr), 0);

  // Without catalogue mode the first search refuses, the second still reads.
  tmq_hc_SetCatalogMode(0);
  EXPECT_EQ(tmq_loc_FindCatalogLinksInBox(mid.x, mid.y, 10, 100, &k, refs), kLocCatBoxModeOff);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(tmq_loc_CatalogLinkOrder(ab.cell, l(ab), hi.cell, l(hi)), 0);
}

}  // namespace
#endif
