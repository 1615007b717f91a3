// The location module: life cycle, per-fix update, position queries, the parameter
// file of the running module, positions outside the region, the interface table and
// receiver logs replayed through a pseudo-terminal into the module's GPS reader.
#include "support/gps_input.h"
#include "loc/module/loc_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/module_hooks.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_params.h"
#include "loc/nmea/nmea_sentences.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "support/shared_data.h"
#include "util/strings.h"

namespace {

constexpr uint32_t kDegree = 3600000;
// Shenzhen, inside the positioning region.
constexpr int32_t kX = 114 * kDegree;
constexpr int32_t kY = 22 * kDegree + kDegree / 2;
constexpr uint32_t kFlags = TMQ_CF_NO_WORKER;

std::mutex g_log_mutex;
std::vector<std::string> g_log;
void keep_line(const char* line) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_log.push_back(line);
}
bool logged(const char* part) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  for (const std::string& l : g_log) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

TmqDateTime g_now = {2026, 3, 0, 14, 9, 26, 53, 0};
void fake_now(TmqDateTime* out) { *out = g_now; }

using navi_test::gps_input;

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LocModule : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_util_SetLocalTimeSource(fake_now);
    tmq_loc_SetLogWriter(keep_line);
    {
      std::lock_guard<std::mutex> lock(g_log_mutex);
      g_log.clear();
    }
    path_ = std::string(NAVI_TEST_BINARY_DIR) + "/module_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + kLocParamsFileName;
    RemoveFiles();
  }
  void TearDown() override {
    Stop();
    tmq_loc_SetLogWriter(nullptr);
    tmq_util_SetLocalTimeSource(nullptr);
    RemoveFiles();
  }
  void RemoveFiles() {
    std::remove(path_.c_str());
    std::remove((path_ + ".bad").c_str());
  }
  void Start(uint32_t flags = kFlags) {
    pos_ = std::make_unique<TmqLocState>();
    L_ = std::make_unique<TmqHcLocState>();
    ASSERT_EQ(tmq_hc_loc_Init(L_.get(), pos_.get(), flags, path_), 0);
    tmq_hc_loc_SetState(L_.get());
  }
  void Stop() {
    if (L_ == nullptr) return;
    tmq_hc_loc_Uninit(L_.get());
    tmq_hc_loc_SetState(nullptr);
    L_.reset();
    pos_.reset();
  }
  int Push(const TmqLocInput& in) { return tmq_hc_loc_PushInput(&L_->input, &in, nullptr); }
  int Update() {
    uint32_t status = 0;
    return tmq_hc_loc_UpdateLocked(&status);
  }
  // Drives east at 36 km/h, one fix a second, until the update accepts a position.
  void DriveUntilAccepted(int32_t x0 = kX, int32_t y0 = kY) {
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
    for (int i = 0; i < 30 && !(L_->input.flags & kLocFlagAccepted); ++i) {
      ASSERT_EQ(Push(gps_input(x0 + i * 1200, y0, 120000 + i)), 0);
      Update();
    }
    ASSERT_NE(L_->input.flags & kLocFlagAccepted, 0u);
  }

  std::string path_;
  std::unique_ptr<TmqLocState> pos_;
  std::unique_ptr<TmqHcLocState> L_;
};

// Before the map module sets a navigation mode every update answers 49 and changes nothing.
TEST_F(LocModule, UpdatesWaitForTheNavigationMode) {
  Start();
  ASSERT_EQ(Push(gps_input(kX, kY, 120000)), 0);
  const TmqLocOutput before = L_->matched.output;
  EXPECT_EQ(Update(), kLocResultNotReady);
  EXPECT_EQ(std::memcmp(&before, &L_->matched.output, sizeof before), 0);
  EXPECT_EQ(L_->input.gpsQueue.count, 1);
  EXPECT_EQ(tmq_hc_loc_UpdateLocked(nullptr), kLocResultNotReady);
}

// Fixes are accepted into the matched position; an update without a new fix answers
// 43 and leaves it; the update uses the newest of two queued fixes.
TEST_F(LocModule, UpdateAcceptsFixesAndTakesTheNewest) {
  Start();
  DriveUntilAccepted();
  const TmqLocOutput accepted = L_->matched.output;
  EXPECT_NEAR(accepted.x, kX, 100000);
  EXPECT_NEAR(accepted.y, kY, 1000);
  EXPECT_EQ(Update(), kLocResultNothingNew);
  EXPECT_EQ(std::memcmp(&accepted, &L_->matched.output, sizeof accepted), 0);
  ASSERT_EQ(Push(gps_input(kX + 60000, kY, 120100)), 0);
  ASSERT_EQ(Push(gps_input(kX + 61200, kY, 120101)), 0);
  EXPECT_NE(Update(), kLocResultNothingNew);
  EXPECT_EQ(L_->input.lastFix.utcTime, 120101);
  EXPECT_EQ(L_->input.gpsQueue.count, 0);
  EXPECT_EQ(tmq_hc_loc_IsGpsUsable(0), 1);
  EXPECT_EQ(tmq_hc_loc_HasGpsFix(0), 1);
}

// Slot 10: mode 1 runs updates with route following, 3 without, 0 suspends them.
TEST_F(LocModule, InputModeSuspendsAndResumes) {
  Start();
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  EXPECT_NE(L_->input.flags & kLocFlagFollowRoute, 0u);
  ASSERT_EQ(tmq_hc_loc_SetInputMode(L_.get(), 0), 0);
  EXPECT_EQ(Update(), kLocResultSuspended);
  ASSERT_EQ(tmq_hc_loc_SetInputMode(L_.get(), 3), 0);
  EXPECT_EQ(L_->input.flags & (kLocFlagSuspended | kLocFlagFollowRoute), 0u);
  ASSERT_EQ(tmq_hc_loc_SetInputMode(L_.get(), 1), 0);
  EXPECT_NE(L_->input.flags & kLocFlagFollowRoute, 0u);
  EXPECT_EQ(Update(), kLocResultNothingNew);
}

TEST_F(LocModule, PositionRecordAndQueries) {
  Start();
  TmqHcPosition rec;
  EXPECT_EQ(tmq_hc_loc_GetPosition(nullptr, nullptr), kLocResultBadArgument);
  // Not usable yet: zero speed in the last 8 bytes.
  ASSERT_EQ(tmq_hc_loc_GetPosition(&rec, nullptr), 0);
  EXPECT_EQ(rec.shownSpeed, 0.0);
  DriveUntilAccepted();
  L_->shownSpeed = 42.0;
  int32_t attribute = 0;
  ASSERT_EQ(tmq_hc_loc_GetPosition(&rec, &attribute), 0);
  EXPECT_EQ(rec.x, L_->matched.output.x);
  EXPECT_EQ(rec.y, L_->matched.output.y);
  EXPECT_EQ(rec.zero, 0u);
  EXPECT_EQ(rec.shownSpeed, 42.0);
  EXPECT_EQ((rec.packed >> kPosHeadingShift) & 0x1FF, static_cast<uint32_t>(L_->matched.output.heading) & 0x1FF);
  EXPECT_EQ(attribute, -1);
  ASSERT_EQ(tmq_hc_loc_SetMatchMode(L_.get(), 5, 2), 0);
  ASSERT_EQ(tmq_hc_loc_GetPosition(&rec, nullptr), 0);
  EXPECT_EQ((rec.packed >> kPosMatchShift) & 7, 5u);
  EXPECT_EQ((rec.packed >> kPosGpsStateShift) & 3, 2u);
}

TEST_F(LocModule, GpsDateAndSpeed) {
  Start();
  TmqLocInput in = gps_input(kX, kY, 120000, 7200);
  in.time.year = 2100;
  ASSERT_EQ(Push(in), 0);
  int32_t y = 0, m = 0, d = 0;
  tmq_hc_loc_GetGpsDate(&y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19000101);
  in.time.year = 2026;
  ASSERT_EQ(Push(in), 0);
  tmq_hc_loc_GetGpsDate(&y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20260314);
  EXPECT_EQ(tmq_hc_loc_GetGpsTime()->hour, 12);
  // No fix status from positioning yet: the valid fix's own speed; none without it.
  EXPECT_EQ(tmq_hc_loc_GetSpeed(0), 7200);
  in.valid = 0;
  ASSERT_EQ(Push(in), 0);
  EXPECT_EQ(tmq_hc_loc_GetSpeed(0), 0);
}

TEST_F(LocModule, SpeedHistoryAndShownSpeed) {
  Start();
  uint32_t t = 1000;
  for (int32_t v : {120, 120, 125, 125}) EXPECT_EQ(tmq_hc_loc_PushSpeedHistory(L_.get(), v, t += 1000), 0);
  EXPECT_EQ(tmq_hc_loc_PushSpeedHistory(L_.get(), 126, t += 1000), 1);
  // Samples more than 3 s apart count as invalid.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tmq_hc_loc_PushSpeedHistory(L_.get(), 100, t += 3500), 0);
  EXPECT_EQ(L_->speedHistory[4], -1);

  // Shown speed: an average within 10 km/h keeps it, beyond replaces it.
  struct Case {
    double shown, average_kmh, expect;
  } cases[] = {{50, 58, 50}, {50, 61, 61}, {50, 39, 39}};
  for (const Case& c : cases) {
    L_->shownSpeed = c.shown;
    L_->speedSum = L_->speedCount = 0;
    TmqLocInput in = gps_input(kX, kY, 120000, static_cast<int32_t>(c.average_kmh / 0.000514444 + 0.5));
    ASSERT_EQ(Push(in), 0);
    for (int i = 0; i < 10; ++i) tmq_hc_loc_SmoothSpeed(L_.get());
    EXPECT_NEAR(L_->shownSpeed, c.expect, 0.01) << c.average_kmh;
  }
}

// A fix outside the positioning region (the map grid: north of 80 degrees) is
// reported (counted, logged), not dropped silently; fixes anywhere on the grid,
// west of Greenwich or south of the equator too, are not.
TEST_F(LocModule, FixOutsideTheRegionIsReported) {
  Start();
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  const int32_t west_x = -40 * static_cast<int32_t>(kDegree);
  const int32_t y = 82 * kDegree;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Push(gps_input(west_x + i * 1000, y, 100000 + i)), 0);
    Update();
  }
  EXPECT_EQ(L_->fixesOutsideRegion, 3);
  EXPECT_EQ(L_->lastOutsideX, west_x + 2000);
  EXPECT_TRUE(logged("outside the positioning region"));
  // Fixes inside are not counted: Sha Tin, Nevada, Cape Town.
  const int32_t inside[][2] = {{kX, kY},
                               {-116 * static_cast<int32_t>(kDegree), 37 * static_cast<int32_t>(kDegree)},
                               {18 * static_cast<int32_t>(kDegree), -34 * static_cast<int32_t>(kDegree)}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Push(gps_input(inside[i][0], inside[i][1], 100010 + i)), 0);
    Update();
  }
  EXPECT_EQ(L_->fixesOutsideRegion, 3);
}

// Shutdown writes "LocParams.qvd"; the next start shows the vehicle where it was, and
// its own save writes the same blocks and keeps the creation time.
TEST_F(LocModule, ParameterFileCarriesThePositionAcrossRuns) {
  Start();
  DriveUntilAccepted();
  const TmqLocOutput last = L_->matched.output;
  Stop();
  const std::vector<uint8_t> first = file_bytes(path_);
  ASSERT_EQ(first.size(), kLocParamsFileSize);

  g_now.second = 59;
  Start();
  EXPECT_EQ(L_->startRegionStatus, kLocRegionStartOk);
  TmqLocOutput expect = last;
  expect.roadClass = -1;
  EXPECT_EQ(std::memcmp(&expect, &L_->matched.output, sizeof expect), 0);
  int32_t stored_x;
  std::memcpy(&stored_x, first.data() + kLocParamsHeaderSize + kLocParamsOutputSize, sizeof stored_x);
  EXPECT_EQ(pos_->cur_x, stored_x);
  Stop();
  g_now.second = 53;
  const std::vector<uint8_t> second = file_bytes(path_);
  ASSERT_EQ(second.size(), first.size());
  // Creation time and the location record are as before (a record without a fused
  // position comes back with the matched one as its fused position); the output copy
  // differs only in its word after the cell id.
  EXPECT_TRUE(std::equal(first.begin() + 64, first.begin() + 80, second.begin() + 64));
  TmqLocParams a, b;
  ASSERT_EQ(tmq_hc_loc_DecodeParams(ByteSpan(second.data(), second.size()), &b, nullptr), kLocParamsOk);
  ASSERT_EQ(tmq_hc_loc_DecodeParams(ByteSpan(first.data(), first.size()), &a, nullptr), kLocParamsOk);
  const int16_t unset = -1;
  std::memcpy(a.output + offsetof(TmqLocOutput, roadClass), &unset, sizeof unset);
  TmqLocInfo info;
  std::memcpy(&info, a.locate, sizeof info);
  if (info.fused_x == 0 && info.fused_y == 0) {
    info.fused_x = info.x;
    info.fused_y = info.y;
  }
  std::memcpy(a.locate, &info, sizeof info);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// A file whose data digest no longer matches is refused: the matched position and
// the start position stay at their defaults, and the file is kept aside.
TEST_F(LocModule, DamagedFileIsRefusedAndDefaultsUsed) {
  Start();
  DriveUntilAccepted();
  Stop();
  std::vector<uint8_t> bytes = file_bytes(path_);
  ASSERT_EQ(bytes.size(), kLocParamsFileSize);
  bytes[kLocParamsHeaderSize + kLocParamsOutputSize + 3] ^= 0x40;  // block 2
  write_bytes(path_, bytes);

  Start();
  EXPECT_EQ(L_->matched.output.x, 0);
  EXPECT_EQ(L_->matched.output.roadClass, -1);
  EXPECT_EQ(L_->matched.guideSelector, 0);
  TmqLocState fresh;
  tmq_loc_Init(&fresh);
  EXPECT_EQ(pos_->cur_x, fresh.cur_x);
  EXPECT_TRUE(logged("refused"));
  EXPECT_EQ(file_bytes(path_ + ".bad"), bytes);  // nothing else lost
}

// A stored start position outside the region is reported and the default used.
TEST_F(LocModule, StartOutsideTheRegionIsReported) {
  TmqLocInfo info = {};
  info.x = info.fused_x = -40 * static_cast<int32_t>(kDegree);
  info.y = info.fused_y = 82 * kDegree;
  info.gyro_scale = 1.0;
  TmqLocParams p = {};
  std::memcpy(p.locate, &info, sizeof info);
  ASSERT_EQ(tmq_hc_loc_SaveParamsFile(path_, p), kLocParamsOk);
  Start();
  EXPECT_EQ(L_->startRegionStatus, kLocRegionStartOutside);
  EXPECT_EQ(pos_->cur_x, kLocDefaultX);
  EXPECT_TRUE(logged("outside the positioning region"));
}

// Ring B refuses points without settings; a ring reconfigured with interval 0 keeps
// working; shutdown stops the sender.
int g_uploads = 0;
int count_upload(const TmqTrackPoint*, int count, int) {
  g_uploads += count;
  return 0;
}

TEST_F(LocModule, TrackRingsThroughTheModule) {
  Start();
  TmqTrackPoint p = {};
  p.time = 100;
  EXPECT_EQ(tmq_hc_loc_RecordTrackPoint(&p), kLocResultNoState);
  tmq_hc_loc_SetTrackUpload(L_.get(), count_upload);
  const int16_t settings[4] = {5, 1, 1, 10};
  ASSERT_EQ(tmq_hc_loc_SetTrackSettings(settings), 0);
  EXPECT_TRUE(L_->ringARunning);
  const int16_t zero_interval[4] = {5, 1, 0, 10};
  ASSERT_EQ(tmq_hc_loc_SetTrackSettings(zero_interval), 0);
  EXPECT_EQ(L_->ringA.capacity, kTrackRingMax);
  EXPECT_EQ(tmq_hc_loc_RecordTrackPoint(&p), 0);
  p.time = 102;  // within ring B's interval of 5 s: dropped
  EXPECT_EQ(tmq_hc_loc_RecordTrackPoint(&p), 0);
  EXPECT_EQ(tmq_hc_loc_TrackRingCount(&L_->ringB), 1);
  ASSERT_EQ(tmq_hc_loc_SetTrackSettings(settings), 0);
  DriveUntilAccepted();
  EXPECT_GT(tmq_hc_loc_TrackRingCount(&L_->ringA), 0);
}

TEST(LocModuleApi, InstallerColumns) {
  TmqHcLocApi t = {};
  tmq_hc_loc_InstallApi(&t, 1);
  for (int i = 0; i < 36; ++i) EXPECT_NE(t.slot[i], nullptr) << i;
  const TmqProc option = t.slot[30];
  const TmqProc position = t.slot[12];
  tmq_hc_loc_InstallApi(&t, 0);
  EXPECT_EQ(t.slot[11], nullptr);  // the per-fix update runs on the core worker
  EXPECT_EQ(t.slot[30], option);
  EXPECT_NE(t.slot[12], position);
}

// The core builds the module through its hooks: the positioning work area in the
// engine, the table under id 3, and release frees it all.
TEST(LocModuleCore, HooksStartServeAndRelease) {
  tmq_hc_ResetContextForTests();
  TmqContext* ctx = tmq_hc_GetContext();
  ASSERT_EQ(tmq_hc_InitCore(ctx, 0, nullptr), 0);
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  ASSERT_EQ(tmq_hc_CreateEngine(ctx, ctx->core, &params), 0);
  TmqModuleHooks* hk = tmq_hc_Hooks();
  ASSERT_EQ(hk->locStart(ctx, &params), 0);
  ASSERT_NE(tmq_hc_loc_GetState(), nullptr);
  EXPECT_EQ(static_cast<void*>(tmq_hc_loc_GetState()->positioning), ctx->engine->positioningState);
  auto* api = static_cast<TmqHcLocApi*>(tmq_hc_GetModule(ctx, 3));
  ASSERT_NE(api, nullptr);
  auto push = reinterpret_cast<int (*)(const TmqLocInput*, const TmqSatBlock*)>(api->slot[8]);
  auto update = reinterpret_cast<int (*)(uint32_t*)>(api->slot[11]);
  auto position = reinterpret_cast<int (*)(TmqHcPosition*, int32_t*)>(api->slot[12]);
  EXPECT_EQ(push(nullptr, nullptr), kLocErrNoInput);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  uint32_t none = 0;
  EXPECT_EQ(update(&none), kLocResultNotReady);  // creation has not ended
  ctx->core->flags |= TMQ_CORE_CREATION_ENDED;
  for (int i = 0; i < 20; ++i) {
    const TmqLocInput in = gps_input(kX + i * 1200, kY, 120000 + i);
    ASSERT_EQ(push(&in, nullptr), 0);
    uint32_t status = 0;
    update(&status);
  }
  TmqHcPosition rec;
  ASSERT_EQ(position(&rec, nullptr), 0);
  EXPECT_NEAR(rec.x, kX + 19 * 1200, 100000);
  EXPECT_EQ(hk->locUpdate(), kLocResultNothingNew);  // task 13
  hk->locRelease(ctx);
  EXPECT_EQ(tmq_hc_loc_GetState(), nullptr);
  tmq_hc_Destroy(ctx);
  tmq_hc_ReleaseCore(ctx);
  tmq_hc_ResetContextForTests();
}

// ---- Receiver logs through a pseudo-terminal -----------------------------------------

const char* const kLogs[] = {"nmea/sirfstarv-nmea.log", "nmea/quectel-l76k-nmea.log", "nmea/beidou-bd.log"};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SeenFix {
  int32_t x, y, utc;
  uint32_t noFix;
  bool operator==(const SeenFix& o) const { return x == o.x && y == o.y && utc == o.utc && noFix == o.noFix; }
};

std::vector<SeenFix>* g_direct = nullptr;
int direct_line(int phase, const char*, int, int kind, TmqNmeaParser* p) {
  if (phase == 0 && (kind == kNmeaRmcFix || kind == kNmeaRmcVoid)) {
    g_direct->push_back({p->fix->x, p->fix->y, p->fix->utcTime, p->fix->flags & kFixNoValid});
  }
  return 1;
}

// The fixes of the direct parse of a log, in order.
std::vector<SeenFix> direct_fixes(const std::string& log) {
  std::vector<SeenFix> fixes;
  TmqNmeaParser parser;
  std::memset(&parser, 0, sizeof parser);
  TmqGpsFix fix;
  plat::SystemTime time = {};
  tmq_hc_loc_ResetNmeaState(&fix);
  parser.fix = &fix;
  parser.time = &time;
  g_direct = &fixes;
  tmq_hc_loc_FeedNmea(4, reinterpret_cast<const uint8_t*>(log.data()), static_cast<int>(log.size()), &parser,
                      direct_line);
  g_direct = nullptr;
  return fixes;
}

struct Seen {
  std::mutex mutex;
  std::vector<SeenFix> fixes;
  int updates_with_output = 0;
};
void observe(void* context, const TmqGpsFix* fix, const TmqLocOutput*, int result) {
  Seen* seen = static_cast<Seen*>(context);
  std::lock_guard<std::mutex> lock(seen->mutex);
  seen->fixes.push_back({fix->x, fix->y, fix->utcTime, fix->flags & kFixNoValid});
  if (result != kLocResultNothingNew && result != kLocResultNotReady) seen->updates_with_output++;
}

class LocModuleReplay : public LocModule, public ::testing::WithParamInterface<const char*> {};

// A receiver log played through a pseudo-terminal into the module's serial port: the
// reader thread pushes every fix and runs one per-fix update for each, and the module
// sees exactly the fixes of the direct parse. Shutdown joins the reader first.
TEST_P(LocModuleReplay, ReplayedLogGivesTheDirectParsesFixes) {
  NAVI_REQUIRE_SHARED_DATA(GetParam());
  const std::string path = navi_test::shared_data_path(GetParam());
  const std::vector<SeenFix> direct = direct_fixes(read_file(path));
  ASSERT_FALSE(direct.empty());
  Start();
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  Seen seen;
  L_->fixObserver = observe;
  L_->fixObserverContext = &seen;
  plat::SerialReplay* replay = plat::serial_replay_start(path.c_str(), 0);
  ASSERT_NE(replay, nullptr);
  ASSERT_EQ(tmq_hc_loc_StartGpsReader(L_.get(), plat::serial_replay_path(replay).c_str(), 4800), 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((!plat::serial_replay_done(replay) || L_->readerUpdates.load() < static_cast<int32_t>(direct.size())) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Stop();  // joins the reader before the queues go
  plat::serial_replay_stop(replay);
  std::lock_guard<std::mutex> lock(seen.mutex);
  EXPECT_EQ(seen.fixes, direct);
  EXPECT_GT(seen.updates_with_output, 0);
}

INSTANTIATE_TEST_SUITE_P(Receivers, LocModuleReplay, ::testing::ValuesIn(kLogs));

// Shutdown while the reader thread is still pushing fixes as fast as the log plays:
// the reader is stopped and joined before the queues are freed.
TEST_F(LocModule, ShutdownWhileTheReaderPushes) {
  const char* rel = "nmea/quectel-l76k-nmea.log";
  NAVI_REQUIRE_SHARED_DATA(rel);
  const std::string path = navi_test::shared_data_path(rel);
  for (int round = 0; round < 3; ++round) {
    Start();
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
    plat::SerialReplay* replay = plat::serial_replay_start(path.c_str(), 0);
    ASSERT_NE(replay, nullptr);
    ASSERT_EQ(tmq_hc_loc_StartGpsReader(L_.get(), plat::serial_replay_path(replay).c_str(), 4800), 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (L_->readerUpdates.load() < 5 * (round + 1) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TmqHcLocState* L = L_.get();
    Stop();
    EXPECT_EQ(L_, nullptr);
    (void)L;
    plat::serial_replay_stop(replay);
  }
}

// Two threads: one pushes inputs without pause while the other releases the input
// side; a push after the release finds no queue and changes nothing else.
TEST(LocModuleThreads, PushRacesRelease) {
  for (int round = 0; round < 20; ++round) {
    auto input = std::make_unique<TmqLocInputState>();
    ASSERT_EQ(tmq_hc_loc_InputInit(input.get(), true), 0);
    std::atomic<bool> go{false};
    std::thread pusher([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 2000; ++i) {
        const TmqLocInput in = gps_input(kX + i, kY, 120000);
        tmq_hc_loc_PushInput(input.get(), &in, nullptr);
      }
    });
    go = true;
    std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
    tmq_hc_loc_InputRelease(input.get());
    pusher.join();
    EXPECT_EQ(input->flags & (kLocFlagGpsQueue | kLocFlagSensorQueue), 0u);
    EXPECT_EQ(input->gpsQueue.data, nullptr);
  }
}

}  // namespace
