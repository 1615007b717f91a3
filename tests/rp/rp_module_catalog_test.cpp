// Routes of the data catalogue: the route data file of the request's kind
// becomes the module's route, with its segment styles for the renderer; a
// kind without a file or a damaged file leaves the held route as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/api_tables.h"
#include "core/routes/route_catalog.h"
#include "route_file_writer.h"
#include "rp/module/draw_routes.h"
#include "rp/module/online_import.h"
#include "rp/module/online_plan.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "rp/module/previous_route.h"
#include "rp/module/replan.h"
#include "rp/module/route_events.h"
#include "rp/module/route_info.h"
#include "rp/module/route_kinds.h"
#include "rp/module/rp_api.h"
#include "rp_module_fixture.h"
#include "support/event_block_builder.h"
#include "util/strings.h"

namespace {

using route_files::Item;
using route_files::Link;
using route_files::Route;
using rp_module_test::ModuleState;

// Two legs of two and one links.
Route two_legs(int16_t first_link) {
  Route r;
  r.segments.resize(2);
  r.segments[0].startX = 100, r.segments[0].startY = 200;
  r.segments[1].startX = 300, r.segments[1].startY = 200;
  r.segments[0].links = {
      Link{first_link, 0x1001, 200, 200, 0x100, 0, {Item{{{100, 200}, {200, 200}}, u"a", {1, 2, 3}}}},
      Link{static_cast<int16_t>(first_link + 1),
           0x1001,
           300,
           200,
           0x200,
           0,
           {Item{{{200, 200}, {300, 200}}, u"b", {4, 5, 6}}}},
  };
  r.segments[1].links = {
      Link{static_cast<int16_t>(first_link + 2),
           0x1002,
           300,
           300,
           0x300,
           0,
           {Item{{{300, 200}, {300, 300}}, u"c", {7, 8, 9}}}},
  };
  r.block1024 = {9, 8, 7, 6};
  return r;
}

std::vector<int16_t> route_links(const TmqRouteStore& st) {
  std::vector<int16_t> out;
  for (int32_t k = 0; k < st.linksUsed; ++k) out.push_back(st.links[k].linkIndex);
  return out;
}

std::vector<uint8_t> g_styles;
int g_style_calls = 0;
int32_t record_styles(const uint8_t* data, int32_t length) {
  ++g_style_calls;
  g_styles.assign(data, data + (data != nullptr ? length : 0));
  return 0;
}
std::vector<uintptr_t> g_cancelled;
void record_cancel(uintptr_t handle) { g_cancelled.push_back(handle); }

class RpCatalogRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/navi-rp-catalog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(tmq_hc_CatalogCreateSized(1, 0), 0);
    // Entry 1 holds the recommended routes.
    ASSERT_EQ(tmq_hc_CatalogSetEntry(1, (dir_ + "/kind").c_str()), 1);
    tmq_hc_rp_BindCatalog(&m_.state);
    g_styles.clear();
    g_style_calls = 0;
    g_cancelled.clear();
    m_.state.traffic.styles = record_styles;
    m_.state.request.preferenceFlags = 1;
  }
  void TearDown() override {
    tmq_hc_rp_UnbindCatalog(&m_.state);
    tmq_hc_CatalogDestroy(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ModuleState m_;
  std::string dir_;
};

TEST_F(RpCatalogRoutes, TheKindsFileBecomesTheRoute) {
  TmqHcRpState& s = m_.state;
  // Backup kind 2 (bits 6-7 of the planning option word) names form 2.
  s.avoidKind = (s.avoidKind & ~(3u << 6)) | (2u << 6);
  write("kind_0_0_2.qvd", route_files::FileOf(two_legs(11)));
  s.traffic.transport = {nullptr, record_cancel};
  s.traffic.pending = 77;
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  EXPECT_EQ(s.store.valid, 1);
  EXPECT_EQ(s.store.head.segmentCount, 2);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{11, 12, 13}));
  EXPECT_EQ(tmq_hc_GetCatalogMode(), 1);
  EXPECT_EQ(g_cancelled, std::vector<uintptr_t>{77});
  EXPECT_EQ(g_style_calls, 1);
  EXPECT_EQ(g_styles, (std::vector<uint8_t>{9, 8, 7, 6}));

  // Without styles the renderer's are left alone.
  write("kind_0_0_2.qvd", route_files::FileOf(two_legs(21)));
  ASSERT_EQ(tmq_hc_rp_LoadCatalogRoute(&s, s.request, false), 0);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{21, 22, 23}));
  EXPECT_EQ(g_style_calls, 1);

  // A file without a style block clears the styles.
  Route plain = two_legs(31);
  plain.block1024.clear();
  write("kind_0_0_2.qvd", route_files::FileOf(plain));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  EXPECT_EQ(g_style_calls, 2);
  EXPECT_TRUE(g_styles.empty());

  // No file for the kind, a kind without an entry, a damaged file: refused,
  // the held route stays.
  const std::vector<int16_t> held = route_links(s.store);
  s.avoidKind &= ~(3u << 6);
  EXPECT_NE(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  TmqRouteRequest shortest = s.request;
  shortest.preferenceFlags = 8;
  EXPECT_NE(tmq_hc_rp_ReloadCatalogRoute(&s, shortest), 0);
  std::vector<uint8_t> damaged = route_files::FileOf(two_legs(41));
  damaged.resize(damaged.size() - 40);
  write("kind_0_0.qvd", damaged);
  EXPECT_NE(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  EXPECT_EQ(route_links(s.store), held);
  EXPECT_EQ(s.store.valid, 1);
  EXPECT_EQ(g_style_calls, 2);
}

// Online, the route events are the service's event items of the held route
// in the data catalogue, counted per kind of the list by their first word.
TEST_F(RpCatalogRoutes, OnlineRouteEventsComeFromTheEventItems) {
  TmqHcRpState& s = m_.state;
  s.avoidKind = (s.avoidKind & ~(3u << 6)) | (2u << 6);
  s.flags |= kRpfOnline;
  const Route r = two_legs(11);
  const uint8_t header[8] = {};
  const std::vector<uint8_t> events =
      event_block_test::build({{{1, 0, 0, 0, 0}, "a"}, {{6, 0, 0, 0, 0}, ""}, {{11, 0, 0, 0, 0}, "bc"}}, header, false);
  write("kind_0_0_2.qvd",
        route_files::FileOf(
            {{1, 1, 1, route_files::RoutePayload(r)}, {2, 2, 2, route_files::ShapePayload(r)}, {512, 9, 9, events}}));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  const int32_t kinds[] = {3, 0x10, 0x6, 0x1};
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(2, reinterpret_cast<intptr_t>(kinds)), 0);
  int16_t counts[kRouteEventKinds];
  EXPECT_EQ(tmq_hc_rp_CountRouteEvents(counts), 2);  // none of 0x10; the first kind seen is 0x6
  EXPECT_EQ(std::vector<int16_t>(counts, counts + 4), (std::vector<int16_t>{0, 2, 2, 0}));

  // A damaged event block cannot be counted; a route without one has no events.
  std::vector<uint8_t> damaged = events;
  wr_u32(damaged.data() + event_block::kCount, 1000);
  write("kind_0_0_2.qvd",
        route_files::FileOf(
            {{1, 1, 1, route_files::RoutePayload(r)}, {2, 2, 2, route_files::ShapePayload(r)}, {512, 9, 9, damaged}}));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  EXPECT_EQ(tmq_hc_rp_CountRouteEvents(counts), kRouteEventUnreadable);
  write("kind_0_0_2.qvd", route_files::FileOf(r));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  EXPECT_EQ(tmq_hc_rp_CountRouteEvents(counts), 0);
  EXPECT_EQ(counts[1], 0);
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// While the catalogue is in use "RpParams.qvd" holds no route block: the
// route comes back from the data file of the stored request's kind, with the
// online data-set name, the online route's name, value and identifier, the
// alternate vehicle and the weight row. The file reads back byte for byte; a
// damaged file, or one whose catalogue route is missing, changes nothing.
// A clock that stands still, so that two saves of one state write the same
// time stamps even when they fall into different seconds.
struct FixedClock {
  FixedClock() {
    tmq_util_SetLocalTimeSource([](TmqDateTime* t) { *t = TmqDateTime{2026, 12, 5, 18, 6, 30, 0, 0}; });
  }
  ~FixedClock() { tmq_util_SetLocalTimeSource(nullptr); }
};

TEST_F(RpCatalogRoutes, ParametersFileInCatalogueForm) {
  using namespace rp_params;
  const FixedClock clock;
  TmqHcRpState& s = m_.state;
  write("kind_0_0.qvd", route_files::FileOf(two_legs(11)));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  ASSERT_EQ(tmq_hc_GetCatalogMode(), 1);
  const TmqMapPoint a = rp_module_test::at(410000000, 80000000), b = rp_module_test::at(410100000, 80100000);
  tmq_hc_rp_SetStart(&a, u"Start");
  tmq_hc_rp_SetDestination(&b, u"End");
  tmq_hc_rp_BuildRequestPoints(&s);
  s.paramsPath = dir_ + "/" + kRpParamsFileName;
  s.dataSetName = "ENGINE-SET";
  s.planType = s.heldPlanType = 1;
  tmq_hc_rp_RestoreOnlineMode(&s, true, "ONLINE-SET");
  const std::u16string route_name = u"Online route";
  std::copy(route_name.begin(), route_name.end(), s.label.name);
  s.label.value = 4321, s.label.routeNumber = 99;
  s.altVehicleRecord[0] = 7, s.altVehicleRecord[15] = 9;
  s.weightRow[0] = 12, s.weightRow[kWeightBands - 1] = -3;
  s.flags |= kRpfRouteChanged | kRpfPointsChanged;
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&s), 0);
  const std::vector<uint8_t> first = read_file(s.paramsPath);
  ASSERT_GE(first.size(), static_cast<size_t>(kHeaderSize));
  EXPECT_EQ(rd_u32(first.data() + kRouteOffset), 0u);
  EXPECT_EQ(rd_u32(first.data() + kRouteSize), 0u);
  EXPECT_NE(rd_u32(first.data() + kPlanWord) & kRouteStoredBit, 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(first.data() + kDataSet), "ONLINE-SET");
  EXPECT_EQ(first.size(), rd_u32(first.data() + kPenalties + kEntryOffset) + size_t{kLinkPenaltyCapacity} * 28)
      << "no route block behind the sections";

  // Read by a fresh module: the catalogue route, online mode and the header's values.
  tmq_hc_rp_RestoreOnlineMode(&s, false, "");
  ModuleState other;
  TmqHcRpState& t = other.state;
  tmq_hc_rp_BindCatalog(&t);
  t.paramsPath = s.paramsPath;
  t.dataSetName = "ENGINE-SET";
  t.traffic.styles = record_styles;
  ASSERT_EQ(tmq_hc_rp_LoadParamsFile(&t, 0), 0);
  EXPECT_EQ(t.store.valid, 1);
  EXPECT_EQ(route_links(t.store), (std::vector<int16_t>{11, 12, 13}));
  EXPECT_NE(t.flags & kRpfOnline, 0u);
  EXPECT_EQ(tmq_hc_rp_GetDataSetName(0), "ONLINE-SET");
  EXPECT_EQ(std::u16string(t.label.name), route_name);
  EXPECT_EQ(t.label.value, 4321);
  EXPECT_EQ(t.label.routeNumber, 99);
  EXPECT_EQ(t.altVehicleRecord[15], 9);
  EXPECT_EQ(t.weightRow[kWeightBands - 1], -3);
  EXPECT_EQ(std::u16string(t.start.name), u"Start");
  t.flags |= kRpfRouteChanged | kRpfPointsChanged;
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&t), 0);
  EXPECT_EQ(read_file(t.paramsPath), first);

  // The same request is answered from the catalogue.
  uint8_t digest[16];
  tmq_hc_rp_RequestDigest(t.request, digest);
  tmq_hc_rp_ResetRoute(&t);
  ASSERT_EQ(tmq_hc_rp_LoadStoredRoute(&t, digest), 0);
  EXPECT_EQ(route_links(t.store), (std::vector<int16_t>{11, 12, 13}));

  // Refused: a damaged header, and a catalogue without the kind's file. The
  // module keeps its points and route.
  struct Case {
    const char* what;
    bool damage;
    int32_t code;
  };
  for (const Case& c : {Case{"damaged", true, kRpParamsBad}, Case{"no kind file", false, -1}}) {
    std::vector<uint8_t> f = first;
    if (c.damage) f[kPlanWord] ^= 0x40;
    std::ofstream(t.paramsPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    if (!c.damage) std::remove((dir_ + "/kind_0_0.qvd").c_str());
    ModuleState third;
    TmqHcRpState& u = third.state;
    tmq_hc_rp_BindCatalog(&u);
    u.paramsPath = t.paramsPath;
    const TmqMapPoint mine = rp_module_test::at(420000000, 81000000);
    tmq_hc_rp_SetStart(&mine, u"Mine");
    const int32_t r = tmq_hc_rp_LoadParamsFile(&u, 0);
    if (c.code == -1)
      EXPECT_NE(r, 0) << c.what;
    else
      EXPECT_EQ(r, c.code) << c.what;
    EXPECT_EQ(std::u16string(u.start.name), u"Mine") << c.what;
    EXPECT_EQ(u.store.valid, 0) << c.what;
    EXPECT_EQ(std::filesystem::exists(u.paramsPath + ".bad"), c.damage) << c.what;
    tmq_hc_rp_UnbindCatalog(&u);
    std::filesystem::remove(u.paramsPath + ".bad");
  }
  tmq_hc_rp_UnbindCatalog(&t);
  tmq_hc_rp_BindCatalog(&s);
  tmq_hc_rp_SetState(&s);
}

struct CatalogDrawn {
  int32_t kind;
  std::vector<int16_t> links;
};
std::vector<CatalogDrawn> g_catalog_drawn;
int32_t record_catalog_draw(void*, int16_t, const TmqRouteStore* route, int32_t kind) {
  g_catalog_drawn.push_back({kind, route_links(*route)});
  return 0;
}

// A previous route saved while the catalogue is in use is compared with the
// current one by drawing both from the catalogue's data files of their kinds,
// in the order the view asks for; the route store is empty again afterwards,
// and while it holds a route nothing is drawn from the catalogue.
TEST_F(RpCatalogRoutes, ComparisonViewDrawsCatalogueRoutes) {
  TmqHcRpState& s = m_.state;
  write("kind_0_0.qvd", route_files::FileOf(two_legs(11)));
  write("kind_0_0_2.qvd", route_files::FileOf(two_legs(21)));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  ASSERT_TRUE(tmq_hc_rp_GetPrevious()->catalog);
  s.avoidKind = (s.avoidKind & ~(3u << 6)) | (2u << 6);  // the current route is of backup kind 2
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  tmq_hc_rp_SetHeldRouteDrawer(record_catalog_draw);
  int window = 0;
  struct Case {
    uint8_t previous_first;
    std::vector<int32_t> kinds;
  };
  for (const Case& c : {Case{1, {kDrawPrevious, kDrawCurrent}}, Case{0, {kDrawCurrent, kDrawPrevious}}}) {
    ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(1, c.previous_first), 0);
    ASSERT_EQ(s.store.valid, 0);
    g_catalog_drawn.clear();
    tmq_hc_rp_DrawPreviousRoutes(1, &window);
    ASSERT_EQ(g_catalog_drawn.size(), 2u) << int{c.previous_first};
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(g_catalog_drawn[k].kind, c.kinds[k]);
      const int16_t first = g_catalog_drawn[k].kind == kDrawPrevious ? 11 : 21;
      EXPECT_EQ(g_catalog_drawn[k].links, (std::vector<int16_t>{first, int16_t(first + 1), int16_t(first + 2)}));
    }
    EXPECT_EQ(s.store.valid, 0);
    EXPECT_EQ(tmq_hc_rp_ShowPreviousRoute(0, 0), 0);
  }
  ASSERT_EQ(s.store.valid, 1);
  EXPECT_EQ(tmq_hc_rp_DrawCatalogRoute(s.request, &window, 1, false, 2), -1);
  tmq_hc_rp_SetHeldRouteDrawer(nullptr);
  tmq_hc_rp_ResetPrevious();
}

// A catalogue route kept for the way back keeps no export in its file: after
// a restart it comes back from the backed-up data file of its kind, though
// the next plan has replaced the kind's file since.
TEST_F(RpCatalogRoutes, KeptCatalogueRouteComesBackFromItsBackupAfterARestart) {
  const std::string kept = dir_ + "/kept";
  rp_module_test::UserFolder folder(kept);
  ASSERT_EQ(tmq_hc_CatalogSetEntry(1, (kept + "/kind").c_str()), 1);
  TmqHcRpState& s = m_.state;
  write("kept/kind_0_0.qvd", route_files::FileOf(two_legs(11)));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  const TmqMapPoint a = rp_module_test::at(410000000, 80000000), b = rp_module_test::at(410100000, 80100000);
  tmq_hc_rp_SetStart(&a, u"Start");
  tmq_hc_rp_SetDestination(&b, u"Harbour");
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  EXPECT_TRUE(std::filesystem::exists(kept + "/ORouteParams.qvd"));
  EXPECT_TRUE(std::filesystem::exists(kept + "/BK_kind_0_0.qvd"));
  write("kept/kind_0_0.qvd", route_files::FileOf(two_legs(21)));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  const TmqMapPoint c = rp_module_test::at(410200000, 80200000);
  tmq_hc_rp_SetDestination(&c, u"Elsewhere");
  *tmq_hc_rp_GetPrevious() = TmqPreviousRoute{};  // the restart
  ASSERT_EQ(tmq_hc_rp_RestorePreviousRoute(), 0);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{11, 12, 13}));
  EXPECT_EQ(std::u16string(s.destination.name), u"Harbour");
  EXPECT_FALSE(std::filesystem::exists(kept + "/ORouteParams.qvd")) << "used up";
}

// A catalogue re-plan from the position that fails puts the plan of the
// parameters file back: the route of the request's kind is held again.
TEST_F(RpCatalogRoutes, FailedCatalogueReplanTakesThePlanBack) {
  TmqHcRpState& s = m_.state;
  write("kind_0_0.qvd", route_files::FileOf(two_legs(11)));
  ASSERT_EQ(tmq_hc_rp_ReloadCatalogRoute(&s, s.request), 0);
  const TmqMapPoint a = rp_module_test::at(410000000, 80000000), b = rp_module_test::at(410100000, 80100000);
  tmq_hc_rp_SetStart(&a, u"Start");
  tmq_hc_rp_SetDestination(&b, u"End");
  tmq_hc_rp_BuildRequestPoints(&s);
  s.paramsPath = dir_ + "/" + kRpParamsFileName;
  s.planType = s.heldPlanType = 1;
  s.flags |= kRpfRouteChanged | kRpfPointsChanged;
  ASSERT_EQ(tmq_hc_rp_SaveParamsFile(&s), 0);
  s.matchedPos = rp_module_test::at(410050000, 80050000);
  // No road data: the planner finds no route.
  EXPECT_NE(tmq_hc_rp_ReplanWithSwitch(0), 0);
  EXPECT_EQ(s.store.valid, 1);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{11, 12, 13}));
  EXPECT_EQ(s.replanCount, 1);
}

// An online service that answers each plan from a thread of its own with one
// route and the status given.
struct AnsweringService {
  int32_t status = 0;
  std::thread worker;
  static int32_t submit(void* self, const TmqRouteRequest*, uint32_t serial, uint32_t) {
    auto* a = static_cast<AnsweringService*>(self);
    if (a->worker.joinable()) a->worker.join();
    a->worker = std::thread([a, serial] {
      uint8_t record[online_descriptor::kSize] = {};
      TmqOnlineReply reply;
      reply.serial = serial;
      reply.status = a->status;
      reply.recordCount = 1;
      reply.recordSize = online_descriptor::kSize;
      reply.records = record;
      tmq_hc_rp_OnlineReply(0, &reply);
    });
    return 0;
  }
  ~AnsweringService() {
    if (worker.joinable()) worker.join();
  }
};

// An online plan takes the answered route from the catalogue; when the
// catalogue has no route for it, the plan fails and holds no route.
TEST_F(RpCatalogRoutes, OnlinePlanTakesTheAnsweredRouteFromTheCatalogue) {
  TmqHcRpState& s = m_.state;
  AnsweringService service;
  TmqOnlineService table;
  table.context = &service;
  table.submitPlan = AnsweringService::submit;
  tmq_hc_rp_SetOnlineService(&table);
  tmq_hc_rp_SetOnlineTimeout(2000);
  ASSERT_EQ(tmq_hc_rp_SetOnlineMode(1), 0);
  const TmqMapPoint a{410000000, 80000000}, b{410300000, 80200000};
  ASSERT_EQ(tmq_hc_rp_SetStart(&a, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&b, u"B"), 0);
  write("kind_0_0.qvd", route_files::FileOf(two_legs(51)));
  EXPECT_EQ(tmq_hc_rp_Plan(1, 0), 0) << s.result.runStatus;
  EXPECT_EQ(s.store.valid, 1);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{51, 52, 53}));
  EXPECT_EQ(g_styles, (std::vector<uint8_t>{9, 8, 7, 6}));
  // The answer stays in flight until its routes are taken.
  EXPECT_EQ(tmq_hc_rp_IsOnlineIdle(), 0);

  std::system(("rm -f '" + dir_ + "/kind_0_0.qvd'").c_str());
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(tmq_hc_rp_Plan(1, 0), -1);
  EXPECT_EQ(s.result.runStatus, kRpmNoRoute);
  EXPECT_EQ(s.store.valid, 0);
  if (service.worker.joinable()) service.worker.join();
  tmq_hc_rp_SetOnlineMode(0);
  tmq_hc_rp_SetOnlineService(nullptr);
}

// A route of the answer as the service describes it: its identifier, the
// backup kind of its data file (which file of the kind it is) and its label.
struct Answered {
  int32_t id;
  uint32_t backup;
  int32_t value;
  uint32_t flags = 0;
};

// An online service that answers each plan from a thread of its own with a
// set of route descriptors.
struct SetService {
  std::vector<Answered> routes;
  std::thread worker;
  static int32_t submit(void* self, const TmqRouteRequest*, uint32_t serial, uint32_t) {
    auto* a = static_cast<SetService*>(self);
    if (a->worker.joinable()) a->worker.join();
    a->worker = std::thread([a, serial] {
      namespace d = online_descriptor;
      std::vector<uint8_t> records(a->routes.size() * d::kSize);
      for (size_t i = 0; i < a->routes.size(); ++i) {
        uint8_t* r = records.data() + i * d::kSize;
        wr_i32(r + d::kRouteId, a->routes[i].id);
        wr_i32(r + d::kKind, 1);
        wr_u32(r + d::kFlags, a->routes[i].flags);
        wr_u32(r + d::kWord52, a->routes[i].backup << 1);
        wr_i32(r + d::kValue, a->routes[i].value);
        wr_u16(r + d::kName, u'R');
        wr_u16(r + d::kName + 2, static_cast<uint16_t>(u'0' + i));
      }
      TmqOnlineReply reply;
      reply.serial = serial;
      reply.recordCount = static_cast<int32_t>(a->routes.size());
      reply.recordSize = d::kSize;
      reply.records = records.data();
      tmq_hc_rp_OnlineReply(0, &reply);
    });
    return 0;
  }
  ~SetService() {
    if (worker.joinable()) worker.join();
  }
};

class RpOnlineRouteSets : public RpCatalogRoutes {
 protected:
  void SetUp() override {
    RpCatalogRoutes::SetUp();
    table_.context = &service_;
    table_.submitPlan = SetService::submit;
    tmq_hc_rp_SetOnlineService(&table_);
    tmq_hc_rp_SetOnlineTimeout(2000);
    ASSERT_EQ(tmq_hc_rp_SetOnlineMode(1), 0);
    ASSERT_EQ(tmq_hc_rp_SetStart(&a_, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&b_, u"B"), 0);
    // The three files of the recommended kind, backup kinds 0, 1 and 2.
    write("kind_0_0.qvd", route_files::FileOf(two_legs(11)));
    write("kind_0_0_1.qvd", route_files::FileOf(two_legs(21)));
    write("kind_0_0_2.qvd", route_files::FileOf(two_legs(31)));
  }
  void TearDown() override {
    if (service_.worker.joinable()) service_.worker.join();
    tmq_hc_rp_SetOnlineService(nullptr);
    m_.state.flags &= ~kRpfOnline;
    tmq_hc_rp_SetOnlineMode(0);
    RpCatalogRoutes::TearDown();
  }
  // Slot 103 with the plan points of the fixture, a route set of kind 1.
  int32_t plan_online(uint32_t extra_options = 0) {
    TmqPlanPoint start, destination;
    start.x = a_.x, start.y = a_.y, destination.x = b_.x, destination.y = b_.y;
    TmqOnlineParams p;
    p.start = &start;
    p.destination = &destination;
    p.options = 8u | (1u << 4) | extra_options;
    return tmq_hc_rp_PlanOnline(&p, 0, 1);
  }
  std::vector<int16_t> held_links(int32_t i) {
    TmqRouteStore copy;
    tmq_rp_InitRouteStore(&copy, 20);
    TmqMultiRouteItem& r = m_.state.schemes[i];
    EXPECT_EQ(tmq_rp_ImportRoute(&copy, &r.route, r.buffer.data(), static_cast<int64_t>(r.buffer.size())), kRpOk);
    return route_links(copy);
  }
  const TmqMapPoint a_{410000000, 80000000}, b_{410300000, 80200000};
  SetService service_;
  TmqOnlineService table_;
};

// The plan driver's route set and slot 103 take every answered route into
// the held set; slot 21 makes one of them the route, with its descriptor's
// kind and label and its data file's route.
TEST_F(RpOnlineRouteSets, AnsweredRoutesAreHeldAndOneIsSelected) {
  TmqHcRpState& s = m_.state;
  ASSERT_NE(s.stateFlags & 1, 0);
  service_.routes = {{701, 0, 5}, {702, 1, 6}, {703, 2, 7}};
  ASSERT_EQ(tmq_hc_rp_Plan(1, kPlanSet), 0) << s.result.runStatus;
  EXPECT_EQ(s.result.routeCount, 3);
  EXPECT_EQ(s.store.valid, 0);  // no route until one is chosen
  EXPECT_EQ(s.selectedRoute, 0);
  EXPECT_EQ(held_links(0), (std::vector<int16_t>{11, 12, 13}));
  EXPECT_EQ(held_links(1), (std::vector<int16_t>{21, 22, 23}));
  EXPECT_EQ(held_links(2), (std::vector<int16_t>{31, 32, 33}));
  EXPECT_EQ(tmq_hc_rp_GetRouteId(2), 702);

  ASSERT_EQ(tmq_hc_rp_SelectRoute(1u | (2u << 8)), 0);
  EXPECT_EQ(s.store.valid, 1);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{21, 22, 23}));
  EXPECT_EQ(s.planType, 1);
  EXPECT_EQ(s.label.routeNumber, 702);
  EXPECT_EQ(s.label.value, 6);
  EXPECT_EQ(s.label.name[0], u'R');
  EXPECT_EQ(s.label.name[1], u'1');
  EXPECT_EQ((s.avoidKind >> 6) & 3u, 1u);
  EXPECT_EQ(s.result.routeCount, 0);  // the set ends with the choice
  EXPECT_EQ(tmq_hc_rp_SelectRoute(1u | (2u << 8)), kRpmBadArgument);

  // Slot 103 with two routes, through the interface table.
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  service_.routes = {{801, 2, 1}, {802, 0, 2}};
  ASSERT_EQ(plan_online(), 0) << s.result.runStatus;
  EXPECT_EQ(s.result.routeCount, 2);
  EXPECT_EQ(s.heldPlanType, 1);
  EXPECT_EQ(held_links(0), (std::vector<int16_t>{31, 32, 33}));
  EXPECT_EQ(held_links(1), (std::vector<int16_t>{11, 12, 13}));
  ASSERT_EQ(tmq_hc_rp_SelectRoute(1u | (1u << 8)), 0);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{31, 32, 33}));
  EXPECT_EQ(s.label.routeNumber, 801);
}

// An answer one of whose routes cannot be taken (a damaged data file, a
// route longer than the route store holds, a route of another option) is
// refused with 80; the set held before stays choosable.
TEST_F(RpOnlineRouteSets, AnAnswerNotTakenWholeKeepsTheHeldSet) {
  TmqHcRpState& s = m_.state;
  service_.routes = {{701, 0, 5}, {702, 1, 6}, {703, 2, 7}};
  ASSERT_EQ(plan_online(), 0) << s.result.runStatus;
  ASSERT_EQ(s.result.routeCount, 3);

  std::vector<uint8_t> damaged = route_files::FileOf(two_legs(41));
  damaged.resize(damaged.size() - 40);
  Route oversized = two_legs(51);
  const Link link = oversized.segments[0].links[0];
  oversized.segments[0].links.assign(static_cast<size_t>(s.store.linkCapacity) + 1, link);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t flags;
  };
  const Case cases[] = {
      {"damaged", damaged, 0},
      {"oversized", route_files::FileOf(oversized), 0},
      {"other option", route_files::FileOf(two_legs(61)), 0x10},
  };
  for (const Case& c : cases) {
    write("kind_0_0_1.qvd", c.file);
    service_.routes = {{901, 0, 1}, {902, 1, 2, c.flags}};
    EXPECT_EQ(plan_online(), kRpmImportShort) << c.what;
    EXPECT_EQ(s.result.routeCount, 3) << c.what;
    EXPECT_EQ(s.store.valid, 0) << c.what;
    EXPECT_EQ(held_links(0), (std::vector<int16_t>{11, 12, 13})) << c.what;
    EXPECT_EQ(held_links(2), (std::vector<int16_t>{31, 32, 33})) << c.what;
  }
  // The old set is still the one slot 21 chooses from.
  ASSERT_EQ(tmq_hc_rp_SelectRoute(1u | (3u << 8)), 0);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{31, 32, 33}));
}

// Slot 103 without a route set, called through the interface table: the
// answered route comes from its data file and is the held route at once.
TEST_F(RpOnlineRouteSets, PlanOnlineOfOneRouteHoldsItAtOnce) {
  TmqHcRpApi table = {};
  tmq_hc_rp_InstallApi(&table, 1);
  using PlanOnlineFn = int32_t (*)(const TmqOnlineParams*, int32_t, int32_t);
  const auto slot103 = reinterpret_cast<PlanOnlineFn>(table.slot[103]);
  TmqPlanPoint start, destination;
  start.x = a_.x, start.y = a_.y, destination.x = b_.x, destination.y = b_.y;
  TmqOnlineParams p;
  p.start = &start;
  p.destination = &destination;
  p.options = 1u << 4;
  service_.routes = {{555, 2, 9}};
  TmqHcRpState& s = m_.state;
  ASSERT_EQ(slot103(&p, 0, 1), 0) << s.result.runStatus;
  EXPECT_EQ(s.store.valid, 1);
  EXPECT_EQ(route_links(s.store), (std::vector<int16_t>{31, 32, 33}));
  EXPECT_EQ(s.result.routeCount, 0);
  EXPECT_EQ(s.planType, 1);
  EXPECT_EQ(tmq_hc_rp_GetRouteId(1), 555);
  // No data file for the answered route: no route, and none held.
  std::system(("rm -f '" + dir_ + "/kind_0_0_2.qvd'").c_str());
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(slot103(&p, 0, 1), kRpmNoRoute);
  EXPECT_EQ(s.store.valid, 0);
}

// Slot 103's own refusals.
TEST_F(RpOnlineRouteSets, PlanOnlineRefusesBadCalls) {
  TmqOnlineParams p;
  EXPECT_EQ(tmq_hc_rp_PlanOnline(nullptr, 0, 1), kRpmBadArgument);
  EXPECT_EQ(tmq_hc_rp_PlanOnline(&p, 0, 1), kRpmBadArgument);
  TmqPlanPoint start, destination;
  p.start = &start, p.destination = &destination;
  EXPECT_EQ(tmq_hc_rp_PlanOnline(&p, 0, 0), kRpmBadArgument);
  tmq_hc_rp_SetOnlineService(nullptr);
  EXPECT_EQ(tmq_hc_rp_PlanOnline(&p, 0, 1), kRpmNoHmiState);
}

}  // namespace
