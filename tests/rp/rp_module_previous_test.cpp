// The previous route: kept, compared with the new route by the box of the
// part where they differ, and brought back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rp/module/draw_routes.h"
#include "rp/module/previous_route.h"
#include "rp/module/route_hit_test.h"
#include "rp/module/route_sets.h"
#include "rp/module/snapshot.h"
#include "rp_module_fixture.h"
#include "userdata/route/reference_route.h"
#include "util/byte_io.h"

namespace {

using rp_module_test::ModuleState;

// A route through the given node positions, one link per node, cell 7 and
// the link numbers given.
void draw_route(TmqRouteStore* st, const std::vector<TmqMapPoint>& nodes, const std::vector<int16_t>& ids) {
  st->valid = 1;
  st->head.segmentCount = 1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    TmqRouteLink& l = st->links[i];
    l = TmqRouteLink{};
    l.linkIndex = ids[i];
    l.word1 = 100u << 5;
    l.word2 = 120;  // 12 s
    l.nodeX = nodes[i].x;
    l.nodeY = nodes[i].y;
    l.cellId = 7;
  }
  st->segments[0] = TmqRouteSegment{};
  tmq_rp_SetSegLinkCount(st->segments[0], static_cast<int32_t>(nodes.size()));
  st->linksUsed = static_cast<int16_t>(nodes.size());
}

// West of Greenwich and south of the equator every coordinate is negative:
// the box still covers the differing links and is computed once.
TEST(RpPreviousRoute, DifferenceBoxWithNegativeCoordinates) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  const int32_t x0 = -211000000, y0 = -122000000;  // about -58.6, -33.9 degrees
  auto at = [&](int dx, int dy) { return TmqMapPoint{x0 + 1000 * dx, y0 + 1000 * dy}; };
  draw_route(&s.store, {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(4, 0)}, {1, 2, 3, 4, 5});
  s.planType = 1;
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  // The new route leaves at link 2 and comes back at link 5.
  draw_route(&s.store, {at(0, 0), at(1, 0), at(2, 5), at(3, 5), at(4, 0)}, {1, 2, 13, 14, 5});
  s.store.links[2].word1 = 300u << 5;
  int32_t dd = 0, dt = 0, attrs = -1;
  TmqMapRect box{};
  TmqMapPoint centre{};
  ASSERT_EQ(tmq_hc_rp_CompareWithPrevious(&dd, &dt, &attrs, &box, &centre), 0);
  EXPECT_EQ(dd, 200);
  EXPECT_EQ(dt, 0);
  EXPECT_EQ(attrs, 0);
  EXPECT_LE(box.xmin, x0 + 2000);
  EXPECT_GE(box.xmax, x0 + 3000);
  EXPECT_LE(box.ymin, y0);
  EXPECT_GE(box.ymax, y0 + 5000);
  EXPECT_LT(box.xmax, 0);
  EXPECT_LT(box.ymax, 0);
  EXPECT_EQ(centre.x, (box.xmin + box.xmax) / 2);
  // Computed once: a second comparison answers the same box without walking.
  s.store.links[3].nodeY = y0 + 90000;
  TmqMapRect again{};
  TmqMapPoint centre2{};
  ASSERT_EQ(tmq_hc_rp_CompareWithPrevious(nullptr, nullptr, nullptr, &again, &centre2), 0);
  EXPECT_EQ(again.ymax, box.ymax);
  EXPECT_EQ(centre2.y, centre.y);
  tmq_hc_rp_ResetPrevious();
}

// The box a snapshot gives of its route covers every node wherever it lies:
// west of Greenwich, south of the equator, across both.
TEST(RpPreviousRoute, RouteBoxOnEitherSideOfZero) {
  ModuleState m;
  TmqRouteStore& st = m.state.store;
  const struct {
    std::vector<TmqMapPoint> nodes;
    TmqMapRect box;
  } cases[] = {
      {{{-300000, -200000}, {-100000, -250000}, {-200000, -50000}}, {-300000, -250000, -100000, -50000}},
      {{{-1000, 2000}, {3000, -4000}}, {-1000, -4000, 3000, 2000}},
      {{{5000, 6000}, {7000, 9000}}, {5000, 6000, 7000, 9000}},
  };
  for (const auto& c : cases) {
    draw_route(&st, c.nodes, std::vector<int16_t>(c.nodes.size(), 1));
    st.segments[0].startX = c.nodes[0].x, st.segments[0].startY = c.nodes[0].y;
    st.segments[0].endX = c.nodes.back().x, st.segments[0].endY = c.nodes.back().y;
    TmqMapRect box{};
    ASSERT_TRUE(tmq_hc_rp_RouteBox(st, &box));
    EXPECT_EQ(box.xmin, c.box.xmin);
    EXPECT_EQ(box.ymin, c.box.ymin);
    EXPECT_EQ(box.xmax, c.box.xmax);
    EXPECT_EQ(box.ymax, c.box.ymax);
  }
  tmq_rp_ClearRoute(&st);
  TmqMapRect box{};
  EXPECT_FALSE(tmq_hc_rp_RouteBox(st, &box));
}

TEST(RpPreviousRoute, OnlyTheLastLinkDiffersGivesTheWholeRoute) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  draw_route(&s.store, {{1000, 1000}, {2000, 1000}, {3000, 1000}}, {1, 2, 3});
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  draw_route(&s.store, {{1000, 1000}, {2000, 1000}}, {1, 2});
  TmqMapRect box{};
  TmqMapPoint centre{};
  ASSERT_EQ(tmq_hc_rp_CompareWithPrevious(nullptr, nullptr, nullptr, &box, &centre), 0);
  EXPECT_EQ(box.xmin, 1000 - 125);
  EXPECT_EQ(box.xmax, 2000 + 125);
  tmq_hc_rp_ResetPrevious();
}

TEST(RpPreviousRoute, ShowAndRestore) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  EXPECT_EQ(tmq_hc_rp_SavePreviousRoute(), kPreviousNoRoute);
  EXPECT_EQ(tmq_hc_rp_ShowPreviousRoute(1, 0), kPreviousNothingSaved);
  draw_route(&s.store, {{1000, 1000}, {2000, 1000}}, {1, 2});
  const TmqMapPoint a{1000, 1000};
  tmq_hc_rp_SetStart(&a, u"Old");
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  draw_route(&s.store, {{1000, 1000}, {5000, 1000}, {6000, 1000}}, {1, 8, 9});
  const TmqMapPoint b{5000, 5000};
  tmq_hc_rp_SetStart(&b, u"New");
  ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(1, 0), 0);
  EXPECT_EQ(tmq_hc_rp_IsPreviousShown(), 1);
  EXPECT_EQ(s.store.valid, 0);  // guidance has no route while both are shown
  EXPECT_EQ(tmq_hc_rp_ShowPreviousRoute(1, 0), kRpmNoChoice);
  ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(0, 0), 0);
  EXPECT_EQ(s.store.linksUsed, 3);
  ASSERT_EQ(tmq_hc_rp_RestorePreviousRoute(), 0);
  EXPECT_EQ(s.store.linksUsed, 2);
  EXPECT_EQ(std::u16string(s.start.name), u"Old");
  EXPECT_EQ(tmq_hc_rp_RestorePreviousRoute(), -1);
}

// The kept route lives in the reference-route file: after a restart (the
// record in memory gone) the way back still restores the route, the plan
// points with their names and the request; a damaged or cut file is refused
// with 202 and the current route and points stay.
TEST(RpPreviousRoute, KeptRouteSurvivesARestart) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rp_previous_" + std::to_string(::getpid()));
  rp_module_test::UserFolder folder(dir.string());
  ModuleState m;
  TmqHcRpState& s = m.state;
  const std::filesystem::path file = folder.dir / kReferenceRouteFileName;

  const TmqMapPoint old_start{-1000, -1000}, old_end{2000, 1000}, new_start{5000, 5000}, via{-3000, 2000};
  auto keep_old = [&] {
    draw_route(&s.store, {{1000, 1000}, {2000, 1000}}, {1, 2});
    tmq_hc_rp_SetStart(&old_start, u"Old");
    tmq_hc_rp_SetDestination(&old_end, u"Harbour");
    ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&via, u"Via"), 0);
    s.request.points = {{-3000, 2000, 0}, {2000, 1000, 0}};
    s.request.items[0].kind = kAvoidLink;
    s.request.items[0].cells[1] = 4242;
    s.request.avoidCount = 1;
    s.request.penalties = {TmqLinkPenalty{{0, 4242}, {0, 5}, 7}};
    ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    draw_route(&s.store, {{1000, 1000}, {5000, 1000}, {6000, 1000}}, {1, 8, 9});
    tmq_hc_rp_SetStart(&new_start, u"New");
    s.request.avoidCount = 0;
    s.request.penalties.clear();
    *tmq_hc_rp_GetPrevious() = TmqPreviousRoute{};  // the restart
  };
  keep_old();
  ASSERT_EQ(tmq_hc_rp_RestorePreviousRoute(), 0);
  EXPECT_EQ(s.store.linksUsed, 2);
  EXPECT_EQ(s.store.links[1].linkIndex, 2);
  EXPECT_EQ(std::u16string(s.start.name), u"Old");
  EXPECT_EQ(std::u16string(s.destination.name), u"Harbour");
  EXPECT_EQ(s.start.x, -1000);  // west and south stay themselves
  EXPECT_EQ(s.waypoints[0].x, -3000);
  EXPECT_EQ(s.waypointCount, 1);
  EXPECT_EQ(s.request.avoidCount, 1);
  EXPECT_EQ(s.request.items[0].cells[1], 4242);
  ASSERT_EQ(s.request.points.size(), 2u);
  EXPECT_EQ(s.request.points[0].x, -3000);
  ASSERT_EQ(s.request.penalties.size(), 1u);
  EXPECT_EQ(s.request.penalties[0].attributes, 7u);
  EXPECT_FALSE(std::filesystem::exists(file));  // used up
  EXPECT_EQ(tmq_hc_rp_RestorePreviousRoute(), -1);

  struct Damage {
    const char* what;
    void (*apply)(const std::filesystem::path&);
  };
  const Damage damages[] = {
      {"a byte of the start's name flipped",
       [](const std::filesystem::path& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekg(reference_route_file::kEndsSection + reference_route_file::kSectionOffset);
         uint8_t at[4];
         io.read(reinterpret_cast<char*>(at), 4);
         io.seekp(rd_u32(at) + 10);
         io.put(static_cast<char>(0x5A));
       }},
      {"cut short", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 60); }},
      {"only the header",
       [](const std::filesystem::path& f) { std::filesystem::resize_file(f, kReferenceRouteHeaderLength); }},
  };
  for (const Damage& d : damages) {
    keep_old();
    d.apply(file);
    EXPECT_EQ(tmq_hc_rp_RestorePreviousRoute(), kPreviousUnreadable) << d.what;
    EXPECT_EQ(s.store.linksUsed, 3) << d.what;
    EXPECT_EQ(std::u16string(s.start.name), u"New") << d.what;
    EXPECT_EQ(tmq_hc_rp_ShowPreviousRoute(1, 0), kPreviousNothingSaved) << d.what;
  }
}

// Three held alternatives drawn side by side (in the drawing's units):
//
//   route 1  y = 0     (0,0) ─────── (100,0)
//   route 2  y = 50    (0,50) ────── (100,50)
//   route 3  y = 100   (0,100) ───── (100,100)
TEST(RpHitTest, TapsFindTheHeldRoute) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  const int32_t view = 1;
  const TmqMapPoint tap{50, 53};
  EXPECT_EQ(tmq_hc_rp_HitTestRoutes(&tap, 10, 0, &view), -22);
  EXPECT_EQ(tmq_hc_rp_HitTestRoutes(&tap, 10, 1, nullptr), -22);
  EXPECT_EQ(tmq_hc_rp_HitTestRoutes(&tap, 10, 1, &view), -1);
  s.heldPlanType = s.planType = 1;
  EXPECT_EQ(tmq_hc_rp_HitTestRoutes(&tap, 10, 1, &view), -28);
  for (int i = 0; i < 3; ++i) {
    TmqRouteStore route;
    tmq_rp_InitRouteStore(&route, 20);
    draw_route(&route, {{50, 50 * i}, {100, 50 * i}}, {1, static_cast<int16_t>(2 + i)});
    route.segments[0].startOnLinkX = 0;
    route.segments[0].startOnLinkY = 50 * i;
    s.schemes[i].buffer.assign(kSchemeBufferSize, 0);
    ASSERT_EQ(tmq_rp_ExportRoute(&route, &s.schemes[i].route, s.schemes[i].buffer.data(), kSchemeBufferSize), kRpOk);
    s.schemes[i].attributes = kSchemeValid | (static_cast<uint32_t>(5 + i) << 10);
  }
  s.result.routeCount = 3;
  struct Case {
    TmqMapPoint tap;
    int32_t expected;
  };
  const Case cases[] = {
      {{50, 53}, 1 | (2 << 8)},   // 3 units from route 2
      {{20, 100}, 1 | (3 << 8)},  // right on route 3
      {{50, 25}, 0},              // between the routes
      {{250, 0}, 0},              // beyond their ends
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hc_rp_HitTestRoutes(&c.tap, 10, 1, &view), c.expected) << c.tap.x << "," << c.tap.y;
  // A vehicle's class routes answer with the class of the route hit.
  s.request.vehicle.kind = 4;
  EXPECT_EQ(tmq_hc_rp_HitTestRoutes(&cases[0].tap, 10, 1, &view), 1 | (6 << 11));
  s.stateFlags &= ~1;
  EXPECT_EQ(tmq_hc_rp_HitTestRoutes(&tap, 10, 1, &view), -29);
}

}  // namespace

namespace {

struct Drawn {
  int16_t index;
  int32_t kind;
  int32_t links;
};
std::vector<Drawn> g_drawn;
int32_t record_draw(void*, int16_t index, const TmqRouteStore* route, int32_t kind) {
  g_drawn.push_back({index, kind, route->linksUsed});
  return 0;
}

// The comparison view draws both kept routes in the order asked for; a held
// set draws its unselected routes first and the selected one over them.
TEST(RpDrawHeldRoutes, ComparisonViewAndHeldSet) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  tmq_hc_rp_SetHeldRouteDrawer(record_draw);
  int window = 0;
  draw_route(&s.store, {{1000, 1000}, {2000, 1000}}, {1, 2});
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  draw_route(&s.store, {{1000, 1000}, {5000, 1000}, {6000, 1000}}, {1, 8, 9});
  ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(1, 1), 0);
  g_drawn.clear();
  tmq_hc_rp_DrawHeldRoutes(3, 0, 0, nullptr);
  EXPECT_TRUE(g_drawn.empty());
  tmq_hc_rp_DrawHeldRoutes(3, 0, 0, &window);
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].kind, kDrawPrevious);
  EXPECT_EQ(g_drawn[0].links, 2);
  EXPECT_EQ(g_drawn[1].kind, kDrawCurrent);
  EXPECT_EQ(g_drawn[1].links, 3);
  ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(0, 0), 0);
  tmq_hc_rp_ResetPrevious();

  // A held set of three routes with the second selected.
  for (int i = 0; i < 3; ++i) {
    draw_route(&s.store, {{1000, 1000}, {2000 + 100 * i, 1000}}, {1, static_cast<int16_t>(20 + i)});
    ASSERT_EQ(tmq_hc_rp_StoreScheme(&s, i, 1), 1);
  }
  s.result.routeCount = 3;
  s.selectedRoute = 1;
  s.heldPlanType = s.planType = 1;
  g_drawn.clear();
  tmq_hc_rp_DrawHeldRoutes(5, 0, 0, &window);
  ASSERT_EQ(g_drawn.size(), 3u);
  EXPECT_EQ(g_drawn[0].kind, kDrawOther);
  EXPECT_EQ(g_drawn[1].kind, kDrawOther);
  EXPECT_EQ(g_drawn[2].kind, kDrawSelected);
  EXPECT_EQ(g_drawn[2].index, 5);

  // Vehicle-class routes of the selection: classes 4 and 8 in records 0, 1.
  s.request.vehicle.kind = 12;
  s.schemes[0].attributes |= 4u << 10;
  s.schemes[1].attributes |= 8u << 10;
  const struct {
    int8_t selected;
    std::vector<int32_t> kinds;
  } class_cases[] = {{12, {kDrawClass4, kDrawClass8}}, {8, {kDrawClass8}}, {4, {kDrawClass4}}, {-1, {}}};
  for (const auto& c : class_cases) {
    s.selectedRoute = c.selected;
    g_drawn.clear();
    tmq_hc_rp_DrawHeldRoutes(5, 0, 0, &window);
    std::vector<int32_t> kinds;
    for (const auto& d : g_drawn) kinds.push_back(d.kind);
    EXPECT_EQ(kinds, c.kinds) << int{c.selected};
  }
  s.request.vehicle.kind = 0;

  // The fixed set shown kind by kind: kinds 8, 16, 2, 1 and 32 in this
  // order, a kind without a valid record skipped; a single shown kind draws
  // nothing more.
  tmq_hc_rp_ClearSchemes(&s);
  const uint32_t kinds[] = {1, 2, 16, 8};
  for (int i = 0; i < 4; ++i) {
    draw_route(&s.store, {{1000, 1000}, {3000 + 100 * i, 1000}}, {1, static_cast<int16_t>(30 + i)});
    ASSERT_EQ(tmq_hc_rp_StoreScheme(&s, i, kinds[i]), 1);
  }
  s.schemes[1].attributes &= ~kSchemeValid;
  s.result.routeCount = 0;
  s.selectedRoute = -1;
  s.heldPlanType = s.planType = 27;
  g_drawn.clear();
  tmq_hc_rp_DrawHeldRoutes(2, 0, 0, &window);
  std::vector<int32_t> drawn;
  for (const auto& d : g_drawn) drawn.push_back(d.kind);
  EXPECT_EQ(drawn, (std::vector<int32_t>{kDrawKind8, kDrawKind16, kDrawKind1}));
  s.heldPlanType = 2;
  g_drawn.clear();
  tmq_hc_rp_DrawHeldRoutes(2, 0, 0, &window);
  EXPECT_TRUE(g_drawn.empty());
  tmq_hc_rp_SetHeldRouteDrawer(nullptr);
}

// What a recording renderer saw, in order: "s<first byte>" a style block
// installed, "s-" styles cleared, "d<kind>/<display style>" a route drawn.
std::vector<std::string> g_ops;
uint32_t g_display = 0x1234u | (1u << 12);
uint32_t* display_flags() { return &g_display; }
int32_t record_styles(const uint8_t* block, int32_t length) {
  g_ops.push_back(block != nullptr && length > 0 ? "s" + std::to_string(block[0]) : "s-");
  return 0;
}
int32_t record_kind(void*, int16_t, const TmqRouteStore*, int32_t kind) {
  g_ops.push_back("d" + std::to_string(kind) + "/" + std::to_string((g_display >> 12) & 3));
  return 0;
}

// The routes of a held set not selected are drawn in the display style asked
// for, each with its own style block when asked; the selected one last with
// its block and the renderer's display style back. A draw list replaces the
// kinds of a set shown one by one.
TEST(RpDrawHeldRoutes, StyleBlocksDisplayStyleAndDrawList) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  const TmqHeldRouteRenderer renderer{record_kind, record_styles, display_flags};
  tmq_hc_rp_SetHeldRouteRenderer(&renderer);
  int window = 0;
  for (int i = 0; i < 3; ++i) {
    draw_route(&s.store, {{1000, 1000}, {2000 + 100 * i, 1000}}, {1, static_cast<int16_t>(20 + i)});
    ASSERT_EQ(tmq_hc_rp_StoreScheme(&s, i, 1), 1);
    s.schemes[i].styles = {static_cast<uint8_t>(i + 1), 9};
  }
  s.result.routeCount = 3;
  s.selectedRoute = 1;
  s.heldPlanType = s.planType = 1;
  struct Case {
    uint32_t other_style;
    int32_t with_styles;
    std::vector<std::string> ops;
  };
  const Case cases[] = {
      {2, 1, {"s1", "d10007/2", "s-", "s3", "d10007/2", "s-", "s2", "d10001/1", "s-"}},
      {3, 0, {"d10007/3", "d10007/3", "s2", "d10001/1", "s-"}},
  };
  for (const Case& c : cases) {
    g_ops.clear();
    tmq_hc_rp_DrawHeldRoutes(4, c.other_style, c.with_styles, &window);
    EXPECT_EQ(g_ops, c.ops) << c.other_style;
    EXPECT_EQ(g_display, 0x1234u | (1u << 12)) << "the display word is put back";
  }

  // Kinds shown one by one, by the draw list.
  tmq_hc_rp_ClearSchemes(&s);
  const uint32_t kinds[] = {1, 2, 16, 8};
  for (int i = 0; i < 4; ++i) {
    draw_route(&s.store, {{1000, 1000}, {3000 + 100 * i, 1000}}, {1, static_cast<int16_t>(30 + i)});
    ASSERT_EQ(tmq_hc_rp_StoreScheme(&s, i, kinds[i]), 1);
  }
  s.result.routeCount = 0;
  s.selectedRoute = -1;
  s.heldPlanType = s.planType = 27;
  const TmqRouteDrawPair list[] = {{2, 777}, {4, 778}, {16, 779}};
  tmq_hc_rp_SetDrawList(list, 3);
  g_ops.clear();
  tmq_hc_rp_DrawHeldRoutes(4, 0, 0, &window);
  EXPECT_EQ(g_ops, (std::vector<std::string>{"d777/1", "d779/1"})) << "key 4 holds no route";
  tmq_hc_rp_SetDrawList(nullptr, 0);
  g_ops.clear();
  tmq_hc_rp_DrawHeldRoutes(4, 0, 0, &window);
  EXPECT_EQ(g_ops.size(), 4u);
  tmq_hc_rp_SetHeldRouteRenderer(nullptr);
}

}  // namespace

namespace {

// The cursor walks every link of every segment; the extent leaves out each
// segment's last link; a link's distance is the sum of the links before it.
TEST(RpRouteQueries, CursorExtentAndLinkDistance) {
  ModuleState m;
  TmqRouteStore& st = m.state.store;
  draw_route(&st, {{1000, 1000}, {2000, 1500}, {3000, 900}, {4000, 800}}, {1, 2, 3, 4});
  st.head.segmentCount = 2;
  tmq_rp_SetSegLinkCount(st.segments[0], 2);
  st.segments[1] = TmqRouteSegment{};
  st.segments[1].firstLink = 2;
  tmq_rp_SetSegLinkCount(st.segments[1], 2);
  st.links[1].word2 = 4u << 19;
  std::vector<int16_t> seen;
  int16_t seg = -2, link = -2;
  while (const TmqRouteLink* l = tmq_hc_rp_NextRouteLink(st, &seg, &link)) seen.push_back(l->linkIndex);
  EXPECT_EQ(seen, (std::vector<int16_t>{1, 2, 3, 4}));
  TmqMapRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  EXPECT_EQ(tmq_hc_rp_GetRouteExtent(st, &box), 0);  // links 1 and 3 count; both level 0
  EXPECT_EQ(box.xmax, 3000);
  TmqMapRect none{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  TmqRouteStore empty;
  EXPECT_EQ(tmq_hc_rp_GetRouteExtent(empty, &none), -1);
  int32_t along = -1;
  const TmqLinkRef third{3, 7};
  EXPECT_EQ(tmq_hc_rp_GetLinkRouteDistance(&third, &along), 0);
  EXPECT_EQ(along, 200);
  const TmqLinkRef absent{9, 7};
  EXPECT_EQ(tmq_hc_rp_GetLinkRouteDistance(&absent, &along), kRouteQueryNotFound);
  EXPECT_EQ(tmq_hc_rp_GetLinkRouteDistance(nullptr, &along), kRpmBadArgument);
}

}  // namespace
