// The map module's district services over a district file drawn over Hong Kong:
// the announcement of a new district while following a route, the road or POI name
// of slot 23, the place name the POI module leaves, the window clip locks and the
// release of the frame backup and the lent fill area; and a drive across the
// districts the map compiler writes for Monaco.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "support/district_fixture.h"
#include "support/shared_data.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_slots.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"

namespace {

std::vector<std::string> g_log;
std::vector<std::u16string> g_prompts;
int g_canPlay = 1;
std::u16string g_eventNames;

int Phrase(int32_t id, char16_t* out, int32_t count) {
  if (id != kPhraseNewDistrict || count < 8) return -1;
  std::memcpy(out, u"进入", sizeof(u"进入"));
  return 0;
}
int CanPlay(int kind, int) { return kind == kPromptDistrict ? g_canPlay : 0; }
int Enqueue(int kind, const char16_t* text, int16_t* owner) {
  g_prompts.emplace_back(text);
  *owner = 1;  // the voice module marks the prompt spoken
  return kind == kPromptDistrict ? 0 : -1;
}
int MapEvent(int kind, intptr_t record, intptr_t left, intptr_t) {
  g_log.push_back("event:" + std::to_string(kind) + ":" + std::to_string(left));
  if (kind == 1) {
    const auto* e = reinterpret_cast<const TmqHcMapDistrictEvent*>(record);
    g_eventNames = std::u16string(e->province) + u"|" + e->city + u"|" + e->district;
  }
  return 0;
}
int32_t g_speed = 0;
int32_t Speed() { return g_speed; }
int Planned() { return 1; }
int RoadTexts(char16_t* name, int32_t, char16_t* number, int32_t) {
  std::memcpy(name, u"大埔公路", sizeof(u"大埔公路"));
  std::memcpy(number, u"9", sizeof(u"9"));
  return 0;
}
int PoiName(int32_t, int32_t, int32_t range, char16_t* out, int32_t) {
  if (range != 20) return -1;
  std::memcpy(out, u"沙田站", sizeof(u"沙田站"));
  return 0;
}

class MapDistrictsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_prompts.clear();
    g_canPlay = 1;
    g_eventNames.clear();
    g_speed = 0;
    root_ = std::string(NAVI_TEST_BINARY_DIR) + "/map_districts_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(root_);
    const std::vector<uint8_t> file =
        distfix::write_district_file(distfix::sample_districts(), distfix::sample_box_order());
    std::ofstream(root_ + "NaviDistr3.QVD", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const int64_t size = tmq_dal_work_size() + (4 << 20);
    mem_.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem_.get(), size, root_.c_str(), nullptr, 0};
    ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
    ASSERT_EQ(tmq_dal_open_district_file(tmq_dal_current()), 0);

    renderer_ = std::make_unique<TmqTileRenderer>();
    renderer_->mainWindow = 1;
    renderer_->linkedWindow = 2;
    renderer_->thirdWindow = 3;
    ASSERT_EQ(tmq_tile_InitDefaults(renderer_.get()), 0);
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(tmq_tile_CreateWindow(renderer_.get(), 64, 48, 2, 5, nullptr), i);
    core_ = std::make_unique<TmqCore>();
    core_->flags = TMQ_CORE_CREATION_ENDED;
    TmqHcMapNeighbours n{};
    n.resolvePhrase = Phrase;
    n.canPlay = CanPlay;
    n.enqueueOwned = Enqueue;
    n.speed = Speed;
    n.hasPlannedRoute = Planned;
    n.matchedRoadTexts = RoadTexts;
    n.nearestPoiName = PoiName;
    tmq_hc_map_SetNeighbours(&n);
    tmq_hc_map_Attach(core_.get(), renderer_.get(), 0);
    s_ = tmq_hc_map_GetState();
    s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(MapEvent);
  }
  void TearDown() override {
    tmq_hc_map_Detach();
    tmq_hc_map_SetNeighbours(nullptr);
    tmq_tile_CloseAllWindows(renderer_.get());
    tmq_tile_FreeRenderer(renderer_.get());
    tmq_dal_district_close();
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
    std::filesystem::remove_all(root_);
  }
  void DriveTo(double lon, double lat) {
    const auto p = distfix::at(lon, lat);
    s_->position.x = p.first;
    s_->position.y = p.second;
  }

  std::string root_;
  std::unique_ptr<uint64_t[]> mem_;
  std::unique_ptr<TmqTileRenderer> renderer_;
  std::unique_ptr<TmqCore> core_;
  TmqHcMapState* s_ = nullptr;
};

// The first district is not announced; from Macau into Tai Po the province, city
// and county are announced, from Tai Po into Sha Tin (the same city) the county
// only. The prompt is queued once, when it may play. The points lie near the edge
// the two counties share, so that the data engine's store holds both.
TEST_F(MapDistrictsTest, AnnouncesANewDistrictOnce) {
  DriveTo(113.55, 22.20);
  EXPECT_EQ(tmq_hc_map_AnnounceDistrictChange(s_, kAnnounceSpeak), 0);
  EXPECT_EQ(s_->announcement.code, 820101);
  EXPECT_TRUE(g_log.empty());
  EXPECT_TRUE(g_prompts.empty());

  DriveTo(114.21, 22.4205);  // Tai Po, 55 m north of Sha Tin
  g_canPlay = 0;
  EXPECT_EQ(tmq_hc_map_AnnounceDistrictChange(s_, kAnnounceSpeak), 0);
  const std::u16string taiPo = u"进入香港特别行政区香港大埔区";
  EXPECT_EQ(std::u16string(s_->announcement.text), taiPo);
  EXPECT_EQ(g_log, (std::vector<std::string>{"event:1:" + std::to_string(kAnnounceChars - taiPo.size())}));
  EXPECT_EQ(g_eventNames, u"香港特别行政区|香港|大埔区");
  EXPECT_TRUE(g_prompts.empty()) << "no prompt may play";
  g_canPlay = 1;
  EXPECT_EQ(tmq_hc_map_AnnounceDistrictChange(nullptr, kAnnounceSpeak), 0);  // queued again
  EXPECT_EQ(g_prompts, (std::vector<std::u16string>{taiPo}));
  EXPECT_EQ(tmq_hc_map_AnnounceDistrictChange(s_, kAnnounceSpeak), 0);
  EXPECT_EQ(g_prompts.size(), 1u) << "spoken once";

  DriveTo(114.21, 22.4195);  // Sha Tin, 110 m further south
  EXPECT_EQ(tmq_hc_map_AnnounceDistrictChange(s_, 0), 0);
  EXPECT_EQ(s_->announcement.code, 810116);
  EXPECT_EQ(std::u16string(s_->announcement.text), u"进入沙田");
  EXPECT_EQ(g_prompts.size(), 1u) << "option bit 9 is clear";
}

// The district cache is kept within 67 m and looked up again beyond (300 m in
// simulation); a call without engine and options forces the next lookup.
TEST_F(MapDistrictsTest, TheVehiclesDistrictIsCachedWhileItStaysNear) {
  DriveTo(114.19, 22.38);
  ASSERT_EQ(tmq_hc_map_AnnounceDistrictChange(s_, 0), 0);
  const int32_t x0 = s_->pointDistrictX;
  struct Case {
    int navi;
    int32_t metres;
    bool lookedUp;
  };
  // About 32 map units a metre here (1/3,600,000 degree, 103 km a degree of longitude).
  for (const Case c : {Case{1, 50, false}, Case{1, 70, true}, Case{2, 250, false}, Case{2, 320, true}}) {
    s_->mode1 = (s_->mode1 & ~kMode1NaviMask) | static_cast<uint32_t>(c.navi);
    s_->pointDistrictX = x0;
    s_->position.x = x0 + c.metres * 35;
    ASSERT_EQ(tmq_hc_map_AnnounceDistrictChange(s_, 0), 0);
    EXPECT_EQ(s_->pointDistrictX == s_->position.x, c.lookedUp) << c.metres << " m, navi " << c.navi;
  }
  tmq_hc_map_AnnounceDistrictChange(nullptr, 0);
  EXPECT_EQ(s_->pointDistrictX, 0);
  DriveTo(115.5, 22.38);  // at sea: no district, the mark is set and the answer passed on
  s_->announcement.announced = 0;
  EXPECT_NE(tmq_hc_map_AnnounceDistrictChange(s_, 0), 0);
  EXPECT_EQ(s_->announcement.announced, 1);
}

// Slot 23's last name: the matched road with its number while driving fast enough
// on it (a number that does not begin with a Latin letter is not put in front),
// else the nearest POI.
TEST_F(MapDistrictsTest, PointInformationNamesTheRoadOrTheNearestPoi) {
  DriveTo(114.19, 22.38);
  s_->mode1 = (s_->mode1 & ~kMode1NaviMask) | 1u;
  s_->position.matchClass = 1;
  struct Case {
    int32_t speed;
    uint8_t matchClass;
    const char16_t* name;
  };
  for (const Case c : {Case{9720, 1, u"大埔公路"}, Case{9719, 1, u"沙田站"}, Case{20000, 0, u"沙田站"}}) {
    g_speed = c.speed;
    s_->position.matchClass = c.matchClass;
    TmqHcMapPointInfo out{};
    ASSERT_EQ(tmq_hc_map_QueryPointInfo(1, &out), 0);
    EXPECT_EQ(out.code, 810116);
    EXPECT_EQ(std::u16string(out.placeName), c.name) << c.speed << " " << int{c.matchClass};
  }
}

// The POI module's place name is handed out near its point only, cut to the room.
TEST_F(MapDistrictsTest, CachedPlaceNameNearItsPoint) {
  const int32_t at[2] = {411084000, 80568000};
  char16_t text[8] = {};
  EXPECT_EQ(tmq_hc_map_GetCachedPlaceName(at, text, 8), -1);
  ASSERT_EQ(tmq_hc_map_SetCachedPlaceName(at, u"新城市广场"), 0);
  EXPECT_EQ(tmq_hc_map_GetCachedPlaceName(at, text, 8), 0);
  EXPECT_EQ(std::u16string(text), u"新城市广场");
  EXPECT_EQ(tmq_hc_map_GetCachedPlaceName(at, text, 3), 0);
  EXPECT_EQ(std::u16string(text), u"新城");
  const int32_t near[2] = {at[0] + 200, at[1]};  // about 6 m
  const int32_t far[2] = {at[0] + 500, at[1]};   // about 15 m
  EXPECT_EQ(tmq_hc_map_GetCachedPlaceName(near, text, 8), 0);
  EXPECT_EQ(tmq_hc_map_GetCachedPlaceName(far, text, 8), -1);
}

// A clip set with the state locks the main window's clip until a call without
// rectangle; calls without the state leave other windows alone.
TEST_F(MapDistrictsTest, WindowClipLocks) {
  auto clip = [&](int w) {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(renderer_.get(), w, &info);
    return std::vector<int32_t>(info.clip, info.clip + 4);
  };
  const int32_t a[4] = {1, 2, 30, 40}, b[4] = {5, 6, 20, 21};
  ASSERT_EQ(tmq_hc_map_SetWindowClip(s_, 1, a), 0);
  EXPECT_EQ(clip(1), (std::vector<int32_t>{1, 2, 30, 40}));
  EXPECT_EQ(tmq_hc_map_SetWindowClip(nullptr, 1, b), 0);
  EXPECT_EQ(clip(1), (std::vector<int32_t>{1, 2, 30, 40})) << "locked";
  EXPECT_EQ(tmq_hc_map_SetWindowClip(nullptr, 1, nullptr), 0);
  EXPECT_EQ(tmq_hc_map_SetWindowClip(nullptr, 1, b), 0);
  EXPECT_EQ(clip(1), (std::vector<int32_t>{5, 6, 20, 21}));
  EXPECT_EQ(tmq_hc_map_SetWindowClip(nullptr, 2, b), 0);  // the linked window: not locked
  EXPECT_EQ(clip(2), (std::vector<int32_t>{5, 6, 20, 21}));
  const std::vector<int32_t> before = clip(4);
  EXPECT_EQ(tmq_hc_map_SetWindowClip(nullptr, 4, b), 0);
  EXPECT_EQ(clip(4), before) << "not a window of the module";
  EXPECT_EQ(tmq_hc_map_SetWindowClip(s_, 4, b), 0);
  EXPECT_EQ(clip(4), (std::vector<int32_t>{5, 6, 20, 21}));
}

// Holding a clip tells whether this call took the lock: a clip set inside
// another holder's clip changes nothing and must not give the lock back, so
// the outer clip holds until its own release.
TEST_F(MapDistrictsTest, HeldWindowClipsNest) {
  auto clip = [&](int w) {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(renderer_.get(), w, &info);
    return std::vector<int32_t>(info.clip, info.clip + 4);
  };
  const int32_t outer[4] = {1, 2, 30, 40}, inner[4] = {5, 6, 20, 21}, ui[4] = {0, 0, 9, 9};
  EXPECT_EQ(tmq_hc_map_HoldWindowClip(s_, 1, outer), 1);
  EXPECT_EQ(tmq_hc_map_HoldWindowClip(s_, 1, inner), 0) << "held by the outer clip";
  EXPECT_EQ(clip(1), (std::vector<int32_t>{1, 2, 30, 40}));
  EXPECT_EQ(tmq_hc_map_HoldWindowClip(nullptr, 1, ui), 0);
  EXPECT_EQ(clip(1), (std::vector<int32_t>{1, 2, 30, 40})) << "a caller without the state waits";
  EXPECT_EQ(tmq_hc_map_HoldWindowClip(s_, 1, nullptr), 0);  // the outer holder gives it back
  EXPECT_EQ(tmq_hc_map_HoldWindowClip(nullptr, 1, ui), 0);
  EXPECT_EQ(clip(1), (std::vector<int32_t>{0, 0, 9, 9}));
  EXPECT_EQ(tmq_hc_map_HoldWindowClip(s_, 4, inner), 0) << "no lock on other windows";
  EXPECT_EQ(tmq_hc_map_HoldWindowClip(s_, 99, inner), kMapBadArgument);
  const int32_t inverted[4] = {30, 2, 1, 40};
  EXPECT_LT(tmq_hc_map_HoldWindowClip(nullptr, 1, inverted), 0);
}

// Two threads holding the main window's clip in turn: a hold takes the lock
// for one of them at a time (the other's hold leaves the clip alone), and no
// lock is left behind.
TEST_F(MapDistrictsTest, ClipLocksHoldWhateverTheThreadsTiming) {
  std::atomic<int> inside{0}, overlaps{0}, taken{0};
  auto run = [&](int32_t offset) {
    const int32_t rect[4] = {offset, 2, 30 + offset, 40};
    for (int i = 0; i < 20000; ++i) {
      if (tmq_hc_map_HoldWindowClip(s_, 1, rect) != 1) continue;
      if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
      taken.fetch_add(1);
      inside.fetch_sub(1);
      tmq_hc_map_HoldWindowClip(s_, 1, nullptr);
    }
  };
  std::thread other(run, 5);
  run(0);
  other.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(s_->clipLocks, 0u);
}

// Releasing the frame backup asks for a whole frame; releasing the lent fill area
// hands it back only when the module lent it.
TEST_F(MapDistrictsTest, ReleasingTheBackupAndTheFillArea) {
  tmq_hc_map_SetRedrawStage(s_, 2);
  tmq_hc_map_ReleaseFrameBackup(s_);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 2) << "no backup: nothing changes";
  s_->backup = static_cast<uint8_t*>(std::malloc(16));
  s_->backupSize = 16;
  tmq_hc_map_ReleaseFrameBackup(s_);
  EXPECT_EQ(s_->backup, nullptr);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);

  void* own = tmq_tile_GetFillWorkArea(renderer_.get());
  tmq_hc_map_ReleaseFillWorkArea(s_);
  EXPECT_EQ(tmq_tile_GetFillWorkArea(renderer_.get()), own) << "not lent by the module";
  void* lent = std::calloc(1, tmq_tile_GetFillWorkSize());
  ASSERT_EQ(tmq_tile_SetFillWorkArea(renderer_.get(), lent, tmq_tile_GetFillWorkSize()), 0);
  s_->control |= kCtlFillArea;
  tmq_hc_map_ReleaseFillWorkArea(s_);
  EXPECT_EQ(tmq_tile_GetFillWorkArea(renderer_.get()), nullptr);
  EXPECT_EQ(s_->control & kCtlFillArea, 0u);
}

}  // namespace

namespace {

// A drive across Monaco's compiled districts, one fix every 40 m along the middle of
// the boundaries' box: the first district is not announced, and every announcement
// names a district other than the last one announced, with the district's name.
TEST(MapDistrictsDrive, AnnouncesTheCompiledDistrictsOfMonaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, rs, err)) << err;
  ASSERT_FALSE(model.boundaries.empty());
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/map_monaco_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
  int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
  for (const mapc::Boundary& b : model.boundaries)
    for (const auto& p : b.polygons)
      for (const auto& q : p.outer) {
        minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
        miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
      }

  const int64_t size = tmq_dal_work_size() + (16 << 20);
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  ASSERT_EQ(tmq_dal_open_district_file(tmq_dal_current()), 0);
  auto renderer = std::make_unique<TmqTileRenderer>();
  ASSERT_EQ(tmq_tile_InitDefaults(renderer.get()), 0);
  auto core = std::make_unique<TmqCore>();
  core->flags = TMQ_CORE_CREATION_ENDED;
  g_log.clear();
  TmqHcMapNeighbours n{};
  n.resolvePhrase = Phrase;
  tmq_hc_map_SetNeighbours(&n);
  tmq_hc_map_Attach(core.get(), renderer.get(), 0);
  TmqHcMapState* s = tmq_hc_map_GetState();
  s->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(MapEvent);
  s->mode1 = (s->mode1 & ~kMode1NaviMask) | 1u;

  std::set<int32_t> districts;
  int announced = 0, fixes = 0;
  int32_t last = 0;
  const int32_t step = 40 * 32;  // about 40 m
  for (int32_t x = minx; x <= maxx; x += step) {
    s->position.x = x;
    s->position.y = miny + (maxy - miny) / 2;
    g_log.clear();
    if (tmq_hc_map_AnnounceDistrictChange(s, 0) != 0) continue;
    ++fixes;
    const TmqDistrictNear& d = s->pointDistrict;
    districts.insert(d.code);
    if (last == 0) {
      EXPECT_TRUE(g_log.empty()) << "the first district is not announced";
    }
    if (!g_log.empty()) {
      ++announced;
      EXPECT_NE(d.code, last);
      const std::u16string text(s->announcement.text);
      EXPECT_EQ(text.rfind(u"进入", 0), 0u);
      const std::u16string name(d.level >= 3 ? d.text : d.level == 2 ? d.city_text : d.province_text);
      EXPECT_NE(text.find(name), std::u16string::npos) << d.code;
    } else if (last != 0) {
      EXPECT_EQ(d.code, last);
    }
    last = d.code;
  }
  EXPECT_GT(fixes, 20);
  EXPECT_GE(districts.size(), 2u);
  EXPECT_GE(announced, 1);
  tmq_hc_map_Detach();
  tmq_hc_map_SetNeighbours(nullptr);
  tmq_tile_FreeRenderer(renderer.get());
  tmq_dal_district_close();
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
