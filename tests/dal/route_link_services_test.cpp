// Link shape, rectangle match and the link's place on the route over
// hand-built road cells.
#include "dal/road_network/route_link_services.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_network/route_service.h"
#include "engine_test_util.h"
#include "road_data_util.h"
#include "road_fixture.h"

namespace {

struct RouteLinkServices : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a;
  int32_t c2 = 0, c4 = 0;
  // Three links in a row, west to east, each over its own quarter of the cell:
  //   L1 (level-2 link 7), L2 (level-4 link 3), L3 (level-2 link 7, class 1).
  void SetUp() override {
    road_data::place_cell(a, 1, 407700000, 83100000);
    c2 = tmq_dal_cell_at_level(2, a.id);
    c4 = tmq_dal_cell_at_level(4, a.id);
    const int32_t w = a.x1 - a.x0, y = (a.y0 + a.y1) / 2;
    std::vector<int16_t> n;
    for (int i = 0; i < 4; ++i) n.push_back(a.add_node(a.x0 + w / 8 + i * w / 4, y));
    for (int i = 0; i < 3; ++i) {
      road_fixture::Link& l = a.add_link(n[i], n[i + 1], 10 + i, 0, 0);
      const uint16_t u0 = static_cast<uint16_t>(0x2000 + i * 0x4000), u1 = static_cast<uint16_t>(u0 + 0x4000);
      l.points = {{u0, 0x8000}, {static_cast<uint16_t>(u0 + 0x1000), 0x8100}, {u1, 0x8000}};
      l.net[1] = static_cast<uint32_t>(250 * (i + 1)) << 5;
    }
    a.links[0].level2 = 7, a.links[2].level2 = 7;
    a.links[1].level4 = 3;
    a.links[2].flags |= 1u << 12;
    a.links[1].start_value = 9, a.links[1].end_value = 200;
    road_fixture::install({a});
  }
  void TearDown() override { road_fixture::remove(); }
  TmqLinkRef ref(int32_t cell, int link, int level) {
    return TmqLinkRef{static_cast<uint32_t>(link) | (static_cast<uint32_t>(level) << 19), cell};
  }
};

TEST_F(RouteLinkServices, ShapeOfALink) {
  TmqMapPoint pts[8];
  int32_t n = 8, box[4], length = 0, flag = -1;
  int16_t sv = 0, ev = 0;
  uint16_t cls = 9;
  ASSERT_EQ(tmq_dal_get_link_shape(2, a.id, 6, pts, &n, &sv, &ev, box, &cls, &length, &flag), 0);
  ASSERT_EQ(n, 3);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(a.id, 6, &c), 0);
  int32_t x, y;
  tmq_dal_decode_point(&c, 0x7000, 0x8100, &x, &y);
  tmq_dal_release_cell(&c);
  EXPECT_EQ(pts[1].x, x);
  EXPECT_EQ(pts[1].y, y);
  EXPECT_LE(box[0], pts[0].x);
  EXPECT_GE(box[2], pts[2].x);
  EXPECT_EQ(sv, 9);
  EXPECT_EQ(ev, static_cast<int16_t>(static_cast<int8_t>(200)));  // signed like the side bytes
  EXPECT_EQ(cls, 0);
  EXPECT_EQ(length, 500);
  EXPECT_EQ(flag, 0);
  // The capacity bounds the points; outputs are optional.
  n = 2;
  ASSERT_EQ(tmq_dal_get_link_shape(3, a.id, 12, pts, &n, nullptr, nullptr, nullptr, &cls, &length, nullptr), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(cls, 1);
  EXPECT_EQ(length, 750);
  for (int32_t bad : {0, 4}) EXPECT_EQ(tmq_dal_get_link_shape(bad, a.id, 6, pts, &n, 0, 0, 0, 0, 0, 0), -1) << bad;
  EXPECT_EQ(tmq_dal_get_link_shape(1, a.id, 5, pts, &n, 0, 0, 0, 0, 0, 0), kTmqDalBadArgument);
  road_data::expect_nothing_held(engine.work);
}

TEST_F(RouteLinkServices, LinksInARectangleMatchedToRouteLinks) {
  const TmqLinkRef refs[] = {ref(c4, 3, 4), ref(a.id, 1, 1), ref(c2, 7, 2), ref(a.id, 3, 1)};
  TmqRectMatch out[4];
  int16_t n = -1;
  // The whole cell: L1 is named first by index 1 and L3 by index 2 (level-2 link 7 comes
  // before the level-1 reference), L2 by index 0.
  ASSERT_EQ(tmq_dal_match_links_in_rect(a.id, a.x0, a.y0, a.x1, a.y1, refs, 4, out, &n), 0);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < n; ++i) got.push_back({out[i].record, out[i].ref_index});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2, 0}, {1, 1}, {3, 2}}));
  // East of three quarters of the width: L3 alone.
  const int32_t w = a.x1 - a.x0;
  ASSERT_EQ(tmq_dal_match_links_in_rect(a.id, a.x0 + 3 * (w / 4), a.y0, a.x1, a.y1, refs, 4, out, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0].record, 3);
  EXPECT_EQ(out[0].ref_index, 2);
  // A reference in another level-2 cell names nothing here.
  const TmqLinkRef other[] = {ref(c2 + 1, 7, 2)};
  ASSERT_EQ(tmq_dal_match_links_in_rect(a.id, a.x0, a.y0, a.x1, a.y1, other, 1, out, &n), 0);
  EXPECT_EQ(n, 0);
}

// A planned route offered through the route module's service record.
struct RouteStandIn {
  std::vector<std::vector<TmqDalRouteLink>> links;
  std::vector<TmqDalRouteSegment> segments;
  bool has_vehicle = false;
  TmqMapPoint vehicle{};
  TmqDalRouteService service{this, no_shape, route, position};
  static int32_t no_shape(void*, const TmqDalRouteShapeEntry** e) {
    if (e) *e = nullptr;
    return 0;
  }
  static int32_t route(void* self, const TmqDalRouteSegment** out) {
    auto* r = static_cast<RouteStandIn*>(self);
    *out = r->segments.empty() ? nullptr : r->segments.data();
    return static_cast<int32_t>(r->segments.size());
  }
  static int position(void* self, TmqMapPoint* out) {
    auto* r = static_cast<RouteStandIn*>(self);
    if (!r->has_vehicle) return -1;
    *out = r->vehicle;
    return 0;
  }
  // Segments of route links {cell, link, level, direction}; `skipped` marks
  // segments of a kind that is not searched.
  struct L {
    int32_t cell;
    int link, level, direction;
  };
  void set(const std::vector<std::vector<L>>& segs, const std::vector<bool>& skipped = {}) {
    links.clear();
    segments.clear();
    for (const auto& sg : segs) {
      links.emplace_back();
      for (const L& l : sg)
        links.back().push_back({static_cast<uint32_t>(l.link) | (static_cast<uint32_t>(l.direction) << 16) |
                                    (static_cast<uint32_t>(l.level) << 19),
                                l.cell});
    }
    for (size_t i = 0; i < links.size(); ++i) {
      const uint32_t kind = i < skipped.size() && skipped[i] ? 1u << 16 : 0u;
      segments.push_back({kind | (static_cast<uint32_t>(links[i].size()) << 18), links[i].data(), {}, 0});
    }
  }
  RouteStandIn() { tmq_dal_set_route_service(&service); }
  ~RouteStandIn() { tmq_dal_set_route_service(nullptr); }
};

std::pair<int, int> on_route(int32_t cell, int32_t link, int32_t direction, int* status = nullptr) {
  int16_t seg = 7, pos = 7;
  const int rc = tmq_dal_find_link_on_route(cell, link, direction, &seg, &pos);
  if (status) *status = rc;
  return {seg, pos};
}

TEST_F(RouteLinkServices, LinkOnRouteAtEachLevel) {
  int rc = 0;
  // No route: not on it.
  EXPECT_EQ(on_route(a.id, 1, 1, &rc), std::make_pair(-1, -1));
  EXPECT_EQ(rc, -1);
  RouteStandIn route;
  // A segment of a kind that is not searched, then L2 on its own, then the
  // level-2 link 7 (L1 and L3) and the level-4 link 3 (L2).
  route.set({{{a.id, 1, 1, 0}}, {{a.id, 2, 1, 0}, {c2, 7, 2, 0}, {c4, 3, 4, 0}}}, {true, false});
  EXPECT_EQ(on_route(a.id, 1, 1, &rc), std::make_pair(1, 1));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(on_route(a.id, 3, 1), std::make_pair(1, 1));
  EXPECT_EQ(on_route(a.id, 2, 1), std::make_pair(1, 0));
  route.set({{{c4, 3, 4, 0}}});
  EXPECT_EQ(on_route(a.id, 2, 0), std::make_pair(0, 0));
  EXPECT_EQ(on_route(a.id, 1, 0, &rc), std::make_pair(-1, -1));
  EXPECT_EQ(rc, -1);
  // A link that cannot be read reports the read's status.
  EXPECT_EQ(on_route(a.id, 9, 1, &rc), std::make_pair(-1, -1));
  EXPECT_EQ(rc, -1);
  road_data::expect_nothing_held(engine.work);
}

// A link driven twice in one segment (out and back): the later occurrence
// when its direction bit differs from the sense asked for.
TEST_F(RouteLinkServices, LinkTwiceOnRouteBySenseOfTravel) {
  RouteStandIn route;
  route.set({{{a.id, 1, 1, 0}, {a.id, 2, 1, 0}, {a.id, 1, 1, 1}}});
  EXPECT_EQ(on_route(a.id, 1, 1), std::make_pair(0, 0)) << "along: the first, driven along";
  EXPECT_EQ(on_route(a.id, 1, 0), std::make_pair(0, 2)) << "against: the later one";
  // A level-2 route link twice: the two senses pick the two occurrences.
  route.set({{{c2, 7, 2, 0}, {a.id, 2, 1, 0}, {c2, 7, 2, 1}}});
  const std::set<std::pair<int, int>> got{on_route(a.id, 1, 1), on_route(a.id, 1, 0)};
  EXPECT_EQ(got, (std::set<std::pair<int, int>>{{0, 0}, {0, 2}}));
  // A level-4 route link twice needs its expansion: without the guidance
  // work area's cache there is none.
  route.set({{{c4, 3, 4, 0}, {a.id, 1, 1, 0}, {c4, 3, 4, 1}}});
  int rc = 0;
  EXPECT_EQ(on_route(a.id, 2, 1, &rc), std::make_pair(-1, -1));
  EXPECT_EQ(rc, -1);
  road_data::expect_nothing_held(engine.work);
}

// The link ends one segment and starts the next (a waypoint on it): the
// vehicle's place on the link against where the next segment starts decides.
TEST_F(RouteLinkServices, LinkAcrossTwoSegmentsByVehiclePosition) {
  TmqMapPoint pts[8];
  int32_t n = 8;
  ASSERT_EQ(tmq_dal_get_link_shape(1, a.id, 12, pts, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(n, 3);
  RouteStandIn route;
  route.set({{{a.id, 1, 1, 0}}, {{a.id, 1, 1, 0}, {a.id, 2, 1, 0}}});
  // The next segment starts half-way along the link's first shape segment.
  route.segments[1].start = {(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2};
  route.segments[1].shape_index = 0;
  EXPECT_EQ(on_route(a.id, 1, 1), std::make_pair(0, 0)) << "no vehicle position: the first";
  route.has_vehicle = true;
  const struct {
    TmqMapPoint vehicle;
    int direction;
    std::pair<int, int> expect;
  } cases[] = {
      {{pts[0].x + (pts[1].x - pts[0].x) / 8, pts[0].y}, 1, {0, 0}},  // before the waypoint, along
      {{pts[1].x + (pts[2].x - pts[1].x) / 2, pts[1].y}, 1, {1, 0}},  // past it on the next shape segment
      {{pts[0].x + (pts[1].x - pts[0].x) * 7 / 8, pts[0].y}, 1, {1, 0}},  // past it on the same shape segment
      {{pts[0].x + (pts[1].x - pts[0].x) / 8, pts[0].y}, 0, {1, 0}},  // against: near the start is past it
      {{pts[1].x + (pts[2].x - pts[1].x) / 2, pts[1].y}, 0, {0, 0}},
  };
  for (const auto& k : cases) {
    route.vehicle = k.vehicle;
    EXPECT_EQ(on_route(a.id, 1, k.direction), k.expect) << k.vehicle.x << " direction " << k.direction;
  }
  road_data::expect_nothing_held(engine.work);
}

TEST(RouteSegmentSearch, FirstMatchAtOrAfterAPosition) {
  const TmqDalRouteLink links[] = {{5, 100}, {6, 100}, {5, 101}, {5, 100}};
  const TmqDalRouteSegment sg{4u << 18, links, {}, 0};
  int16_t pos = 9;
  EXPECT_EQ(tmq_dal_find_in_route_segment(&sg, 100, 5, 0, &pos), 1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(tmq_dal_find_in_route_segment(&sg, 100, 5, 1, &pos), 1);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(tmq_dal_find_in_route_segment(&sg, 101, 6, 0, &pos), 0);
  EXPECT_EQ(pos, -1);
  const TmqMapPoint v{0, 0}, p{3, 4}, q{5, 0}, r{1, 0};
  EXPECT_EQ(tmq_dal_nearer_first(&v, &p, &q), 1) << "equal distances";
  EXPECT_EQ(tmq_dal_nearer_first(&v, &q, &r), 0);
}

// The road shape around the next guidance object: the links in a rectangle,
// marked by whether they touch the object's node; around a junction: the
// links leaving the far node of each inner junction link.
TEST_F(RouteLinkServices, ShapeAheadAroundTheObjectAndTheJunction) {
  road_fixture::remove();
  a.links[1].net[0] |= 5;        // 3-bit attribute of L2
  a.links[1].net[1] |= 3;        // class value of L2
  road_fixture::install({a});
  TmqLinkInfo l1{}, l2{};
  ASSERT_EQ(tmq_dal_read_link(1, a.id, &l1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(tmq_dal_read_link(2, a.id, &l2, 0, nullptr, nullptr), 0);
  const int32_t whole[4] = {a.x0, a.y0, a.x1, a.y1};
  const int32_t cells[] = {a.id};
  TmqCurrentLink at{};
  at.object.cell_id = a.id;
  at.object.node = l1.end_node;  // between L1 and L2
  TmqLinkAhead out[8];
  auto summary = [&](int32_t n) {
    std::vector<std::pair<int, uint32_t>> v;
    for (int32_t i = 0; i < n; ++i) v.push_back({out[i].link, out[i].flags});
    return v;
  };
  // L3 is of road class 1: never part of the shape.
  int32_t n = tmq_dal_get_shape_ahead(whole, &at, cells, 1, nullptr, 0, out, 8);
  EXPECT_EQ(summary(n), (std::vector<std::pair<int, uint32_t>>{{1, 0}, {2, (5u << 8) | (3u << 14)}}));
  EXPECT_EQ(out[1].start_node, l2.start_node);
  EXPECT_EQ(out[1].end_node, l2.end_node);
  EXPECT_EQ(out[1].cell_id, a.id);
  // The object at L1's start: L2 does not touch it.
  at.object.node = l1.start_node;
  n = tmq_dal_get_shape_ahead(whole, &at, cells, 1, nullptr, 0, out, 8);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(out[0].flags & kTmqAheadDetachedMask, 0u);
  EXPECT_EQ(out[1].flags & kTmqAheadDetachedMask, kTmqAheadDetached);
  // The capacity bounds the list; a cell that cannot be fetched ends it.
  EXPECT_EQ(tmq_dal_get_shape_ahead(whole, &at, cells, 1, nullptr, 0, out, 1), 1);
  const int32_t missing_first[] = {a.id + 1, a.id};
  EXPECT_EQ(tmq_dal_get_shape_ahead(whole, &at, missing_first, 2, nullptr, 0, out, 8), 0);

  // Junction form: L1 is the inner link, driven along; its far node is L2's start.
  TmqCurrentLink junction{};
  junction.flags = 1;
  TmqLinkAhead ahead[2]{};
  ahead[0].cell_id = a.id, ahead[0].link = 1, ahead[0].flags = kTmqAheadInner;
  ahead[0].start_node = l1.start_node, ahead[0].end_node = l1.end_node;
  ahead[1].cell_id = a.id, ahead[1].link = 2, ahead[1].flags = 0;  // not inner: no links of its own
  ahead[1].start_node = l2.start_node, ahead[1].end_node = l2.end_node;
  n = tmq_dal_get_shape_ahead(whole, &junction, cells, 1, ahead, 2, out, 8);
  EXPECT_EQ(summary(n), (std::vector<std::pair<int, uint32_t>>{{1, 0}, {2, 0}}));
  // Driven against, L1's far node is its start: only L1 leaves it.
  ahead[0].flags |= kTmqAheadAgainst;
  n = tmq_dal_get_shape_ahead(whole, &junction, cells, 1, ahead, 2, out, 8);
  EXPECT_EQ(summary(n), (std::vector<std::pair<int, uint32_t>>{{1, 0}}));
  EXPECT_EQ(tmq_dal_get_shape_ahead(whole, &junction, cells, 1, nullptr, 0, out, 8), 0);
  road_data::expect_nothing_held(engine.work);
}

}  // namespace
