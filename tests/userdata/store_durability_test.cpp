// Power cuts and a full card against every store the driver fills. A child
// process rewrites a store in a loop and is killed with SIGKILL at random
// moments; after each kill the store must open with the content of the last
// save that finished or of the one that was under way, never a mix of the
// two and never nothing. With the card full a save fails with the documented
// code and the old content stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "his_position_fixture.h"
#include "support/kill_loop.h"
#include "his_track_fixture.h"
#include "ud_fixture.h"
#include "rp/module/params_file.h"
#include "two_leg_route.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/avoid/avoided_roads.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/itinerary/itinerary_store.h"
#include "userdata/often/often_used.h"
#include "userdata/file/ud_file.h"
#include "userdata/route/multi_routes.h"
#include "userdata/route/reference_route.h"
#include "userdata/route/scheme_store.h"
#include "util/md5.h"
#include "util/byte_io.h"

using namespace udtest;

namespace {

using kill_loop::generation_of;
using kill_loop::kEmpty;
using kill_loop::kMixed;
using kill_loop::records_of;
using kill_loop::x_of;

struct StoreCase {
  const char* name;
  const char* file;
  void (*lay_out)();      // the store's state laid out afresh, as at start-up
  int (*write)(int n);    // content replaced by generation n and saved: 0 or the store's failure code
  int (*read)();          // loaded from the file: the generation, kEmpty or kMixed
  const char* card = "size=256k";  // the small card the full-card test mounts
};

// ---- address book ----
std::vector<uint8_t> g_addr_buffer;
void addr_lay_out() {
  tmq_ud_addr_Release();
  TmqAddressBookParams p{};
  p.entryCapacity = 16;
  g_addr_buffer.assign(static_cast<size_t>(tmq_ud_addr_SetupList(nullptr, nullptr, &p)), 0);
  tmq_ud_addr_SetupList(tmq_ud_addr_GetState(), g_addr_buffer.data(), &p);
  tmq_ud_addr_Load();
}
int addr_write(int n) {
  while (tmq_ud_addr_GetCount(1) > 0) tmq_ud_addr_DeleteEntry(0);
  for (int i = 0; i < records_of(n); ++i) {
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, u"Place");
    e.x = x_of(n, i);
    e.y = 1000;
    if (const int r = tmq_ud_addr_AddEntry(&e); r != 0) return r;
  }
  return tmq_ud_addr_Save();
}
int addr_read() {
  addr_lay_out();
  std::vector<int32_t> xs;
  for (int i = 0; i < tmq_ud_addr_GetCount(1); ++i) {
    TmqAddressEntry e{};
    tmq_ud_addr_GetEntry(i, &e);
    xs.push_back(e.x);
  }
  return generation_of(xs);
}

// ---- frequently used places ----
constexpr int kOftenSlots = 8;
void often_lay_out() {
  tmq_ud_often_Release();
  tmq_ud_often_Setup(kOftenSlots);
  tmq_ud_often_Load();
}
// The store has a fixed number of slots; a cleared slot is left out of its view.
int often_write(int n) {
  for (int i = 0; i < kOftenSlots; ++i) {
    if (i >= records_of(n)) {
      if (const int r = tmq_ud_often_Delete(i); r != 0) return r;
      continue;
    }
    uint8_t b[kOftenUsedCallerSize] = {};
    wr_i32(b + often_item::kX, x_of(n, i));
    wr_i32(b + often_item::kY, 1000);
    wr_u16(b + often_item::kName, u'P');
    if (const int r = tmq_ud_often_SetItem(i, b); r != 0) return r;
  }
  return tmq_ud_often_WriteFile();
}
int often_read() {
  often_lay_out();
  std::vector<int32_t> xs;
  const int32_t shown = tmq_ud_often_BuildView();
  for (int i = 0; i < shown; ++i) {
    uint8_t b[kOftenUsedCallerSize] = {};
    tmq_ud_often_GetItem(i, b);
    xs.push_back(rd_i32(b + often_item::kX));
  }
  return generation_of(xs);
}

// ---- history positions ----
std::vector<uint64_t> g_hispos_block;
void hispos_lay_out() {
  tmq_ud_hispos_Release(tmq_ud_hispos_GetState());
  TmqCreateParams p{};
  p.hisPosCapacity = 8;
  const uint32_t size = tmq_ud_hispos_SetupList(tmq_ud_hispos_GetState(), nullptr, &p);
  g_hispos_block.assign(size / sizeof(uint64_t) + 1, 0);
  tmq_ud_hispos_SetupList(tmq_ud_hispos_GetState(), g_hispos_block.data(), &p);
  tmq_ud_hispos_Load();
}
int hispos_write(int n) {
  while (tmq_ud_hispos_GetCount() > 0) tmq_ud_hispos_Delete(0);
  for (int i = 0; i < records_of(n); ++i) {
    const TmqHisPosItem r = Place(kHisPosDestination, u"Place", x_of(n, i), 1000);
    if (const int rc = tmq_ud_hispos_AddEntry(&r); rc != 0) return rc;
  }
  return tmq_ud_hispos_Save();
}
int hispos_read() {
  hispos_lay_out();
  std::vector<int32_t> xs;
  const TmqHisPosState* s = tmq_ud_hispos_GetState();
  for (int i = 0; i < s->count; ++i) xs.push_back(s->entries[i].x);
  return generation_of(xs);
}

// ---- user cameras ----
std::vector<uint64_t> g_cam_block;
void cam_lay_out() {
  tmq_ud_cam_Release(tmq_ud_cam_GetState());
  TmqCreateParams p{};
  p.userCameraCapacity = 8;
  const uint32_t size = tmq_ud_cam_SetupList(tmq_ud_cam_GetState(), nullptr, &p);
  g_cam_block.assign(size / sizeof(uint64_t) + 1, 0);
  tmq_ud_cam_SetupList(tmq_ud_cam_GetState(), g_cam_block.data(), &p);
  tmq_ud_cam_Load();
}
int cam_write(int n) {
  while (tmq_ud_cam_GetCount() > 0) tmq_ud_cam_Delete(0);
  for (int i = 0; i < records_of(n); ++i) {
    TmqUserCamera c{};
    c.kind = 2;
    c.x = x_of(n, i);
    c.y = 1000;
    c.speedLimit = 80;
    c.name[0] = u'C';
    c.flags = 500;
    std::vector<uint8_t> b(user_camera::kSize);
    tmq_ud_cam_EncodeRecord(c, b.data());
    if (const int r = tmq_ud_cam_Add(b.data()); r < 0) return r;
  }
  return tmq_ud_cam_Save();
}
int cam_read() {
  cam_lay_out();
  std::vector<int32_t> xs;
  const TmqUserCameraState* s = tmq_ud_cam_GetState();
  for (int i = 0; i < s->count; ++i) xs.push_back(s->cameras[i].x);
  return generation_of(xs);
}

// ---- history tracks: each added track is one save; the oldest goes when full ----
constexpr int kTrackSlots = 4;
std::vector<uint64_t> g_track_block;
void track_lay_out() {
  tmq_ud_track_Release(tmq_ud_track_GetState());
  tmq_ud_track_ResetNeighbours();
  TmqCreateParams p{};
  tmq_hc_InitCreateParams(&p);
  p.hisTrackCapacity = kTrackSlots;
  const uint32_t size = tmq_ud_track_SetupList(tmq_ud_track_GetState(), nullptr, &p);
  g_track_block.assign(size / sizeof(uint64_t) + 1, 0);
  tmq_ud_track_SetupList(tmq_ud_track_GetState(), g_track_block.data(), &p);
  tmq_ud_track_Load();
}
// Generation n is the track added n-th, with the kTrackSlots - 1 before it.
int track_write(int n) {
  std::vector<TmqHisTrackPoint> points(1 + n % 3);
  for (size_t i = 0; i < points.size(); ++i) points[i] = TmqHisTrackPoint{n * 16 + int32_t(i) * 4, 1000};
  TmqHisTrackInfo info{};
  info.name[0] = u'T';
  info.flagsAndCount = uint32_t(points.size()) << 16;
  info.points = points.data();
  return tmq_ud_track_AddTrack(&info);
}
int track_read() {
  track_lay_out();
  std::vector<int> generations;
  for (int i = 0; i < tmq_ud_track_GetCount(); ++i) {
    TmqHisTrackInfo info{};
    tmq_ud_track_GetInfo(int16_t(i), &info);
    const int count = tmq_ud_track_InfoCount(info);
    if (count == 0 || info.points == nullptr) return kMixed;
    const int n = info.points[0].x / 16;
    if (count != 1 + n % 3) return kMixed;
    for (int k = 0; k < count; ++k)
      if (info.points[k].x != n * 16 + k * 4) return kMixed;
    generations.push_back(n);
  }
  if (generations.empty()) return kEmpty;
  std::sort(generations.begin(), generations.end());
  const int newest = generations.back();
  if (static_cast<int>(generations.size()) != std::min(newest + 1, kTrackSlots)) return kMixed;
  for (size_t i = 1; i < generations.size(); ++i)
    if (generations[i] != generations[i - 1] + 1) return kMixed;
  return newest;
}

// ---- itineraries: one record, each update one save ----
void it_lay_out() {
  tmq_ud_it_Release();
  int16_t caps[kItineraryKinds] = {};
  caps[1] = 4;
  tmq_ud_it_Setup(caps);
  tmq_ud_it_SelectKind(1);
  tmq_ud_it_Load();
  tmq_ud_it_SelectKind(1);
}
int it_write(int n) {
  TmqItinerary r;
  r.name[0] = u'I';
  r.first.x = x_of(n, 0);
  r.second.x = x_of(n, 1);
  return tmq_ud_it_GetCount() == 0 ? tmq_ud_it_Add(&r) : tmq_ud_it_Update(0, &r);
}
int it_read() {
  it_lay_out();
  if (tmq_ud_it_GetCount() == 0) return kEmpty;
  if (tmq_ud_it_GetCount() != 1) return kMixed;
  TmqItinerary r;
  if (tmq_ud_it_Get(0, &r) != 0) return kMixed;
  if (r.first.x % 16 != 0 || r.second.x != r.first.x + 1) return kMixed;
  return r.first.x / 16;
}

// ---- reference route: generation n as point list 1's records ----
void ref_lay_out() {}
int ref_write(int n) {
  TmqReferenceRoute r;
  r.flags = kRefValid | kRefPointListsKept;
  for (int i = 0; i < records_of(n); ++i) {
    r.list1.emplace_back();
    wr_i32(r.list1.back().data(), x_of(n, i));
  }
  r.exportArea.assign(64, static_cast<uint8_t>(n));
  return tmq_ud_or_SaveParams(r, records_of(n) + 1);
}
int ref_read() {
  TmqReferenceRoute r;
  r.exportArea.assign(64, 0);
  if (tmq_ud_or_LoadParams(&r, 8, 8) != 1) return kEmpty;
  std::vector<int32_t> xs;
  for (const auto& rec : r.list1) xs.push_back(rd_i32(rec.data()));
  return generation_of(xs);
}

// ---- multi-route backup: generation n as a set of records_of(n) routes ----
// Each route's area carries x at its end, behind the export; the set's
// request is n. The backup is only written: the file is read here by hand.
constexpr size_t kBackupMark = kMultiRouteArea - 4;
std::unique_ptr<TmqHcRpState> g_rp;
void backup_lay_out() {
  g_rp = std::make_unique<TmqHcRpState>();
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  tmq_hc_rp_InitState(g_rp.get(), &params);
  g_rp->dataSetName = "SHATIN";
}
int backup_write(int n) {
  TmqHcRpState& s = *g_rp;
  wr_i32(s.setDigest, n);
  s.schemes.assign(kSchemeCount, TmqMultiRouteItem{});
  for (int i = 0; i < records_of(n); ++i) {
    TmqMultiRouteItem& r = s.schemes[size_t(i)];
    r.buffer.assign(kMultiRouteArea, 0);
    wr_i32(r.buffer.data() + kBackupMark, x_of(n, i));
    r.attributes = kSchemeValid | (1u << i);
  }
  return tmq_ud_mr_SaveBackup(&s);
}
// The newest generation the slots hold, when every slot's data matches its
// digest and that generation has all of its routes.
int backup_read() {
  namespace b = multi_route_backup;
  size_t length = 0;
  const char* folder = tmq_ud_UserFolder(&length);
  if (folder == nullptr) return kEmpty;
  std::ifstream in(std::string(folder, length) + "/" + kMultiRouteBackupFileName, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < kMultiRouteBackupHeaderLength) return kEmpty;
  if (!tmq_ud_CheckHeader(f.data(), "Quelvard@Rp BKMR", kMultiRouteBackupHeaderLength, 1, 0)) return kMixed;
  int newest = kEmpty;
  std::vector<std::pair<int, int32_t>> marks;
  for (int c = 0; c < kMultiRouteBackupSlots; ++c) {
    const uint8_t* e = f.data() + b::kEntries + size_t(c) * b::kEntrySize;
    if (rd_u32(e + b::kEntryDataSize) == 0) continue;
    const uint64_t at = rd_u32(e + b::kEntryOffset);
    if (at + kMultiRouteArea > f.size() ||
        tmq_util_Md5Check(f.data() + at, static_cast<int32_t>(kMultiRouteArea), e + b::kEntryDigest) != 1)
      return kMixed;
    const int32_t x = rd_i32(f.data() + at + kBackupMark);
    marks.emplace_back(x / 16, x);
    newest = std::max(newest, x / 16);
  }
  if (newest == kEmpty) return kEmpty;
  std::vector<int32_t> xs;
  for (const auto& [n, x] : marks)
    if (n == newest) xs.push_back(x);
  std::sort(xs.begin(), xs.end());
  return generation_of(xs);
}

// ---- avoided roads: generation n as the entries' distance words ----
// The entries join as pending ones (as exits marked on the route do), are
// committed and written in one save.
void avoid_lay_out() {
  tmq_ud_avoid_Release();
  tmq_ud_avoid_Setup(8);
  tmq_ud_avoid_Load();
}
int avoid_write(int n) {
  tmq_ud_avoid_Delete(-1);
  for (int i = 0; i < records_of(n); ++i) {
    uint8_t e[kAvoidEntrySize] = {};
    wr_u16(e + avoid_entry::kName, u'R');
    wr_i32(e + avoid_entry::kDistance, x_of(n, i));
    if (const int r = tmq_ud_avoid_AppendPending(e, 4242, x_of(n, i)); r != 0) return r;
  }
  if (const int r = tmq_ud_avoid_CommitPending(); r != 0) return r;
  return tmq_ud_avoid_Save();
}
int avoid_read() {
  avoid_lay_out();
  std::vector<int32_t> xs;
  for (int i = 0; i < tmq_ud_avoid_GetCount(); ++i) {
    uint8_t e[kAvoidEntrySize] = {};
    if (tmq_ud_avoid_GetEntry(i, e) != 0) return kMixed;
    xs.push_back(rd_i32(e + avoid_entry::kDistance));
  }
  return generation_of(xs);
}

// ---- saved routes: one scheme, each update one save; generation n as its
// start, destination and first point list ----
void rs_lay_out() {
  tmq_ud_rs_Release();
  tmq_ud_rs_Setup(4);
  tmq_ud_rs_Load();
}
int rs_write(int n) {
  TmqSchemePoint list[3];
  TmqRouteScheme r;
  r.name[0] = u'S';
  for (int i = 0; i < records_of(n); ++i) list[i].x = x_of(n, i), list[i].y = 1000;
  r.start.x = x_of(n, 0), r.start.y = 1000;
  r.destination.x = x_of(n, records_of(n) - 1), r.destination.y = 1000;
  r.list1 = list;
  r.count1 = static_cast<uint16_t>(records_of(n));
  return tmq_ud_rs_GetCount() == 0 ? tmq_ud_rs_Add(&r) : tmq_ud_rs_Update(0, &r);
}
int rs_read() {
  rs_lay_out();
  if (tmq_ud_rs_GetCount() == 0) return kEmpty;
  if (tmq_ud_rs_GetCount() != 1) return kMixed;
  TmqSchemePoint list[4];
  TmqRouteScheme r;
  r.list1 = list;
  r.count1 = 4;
  if (tmq_ud_rs_Get(0, &r) != 0 || r.count1 == 0) return kMixed;
  std::vector<int32_t> xs;
  for (int i = 0; i < r.count1; ++i) xs.push_back(list[i].x);
  if (r.start.x != xs.front() || r.destination.x != xs.back()) return kMixed;
  return generation_of(xs);
}

// ---- multi-route file: generation n as a set of records_of(n) routes whose
// lengths are the x values ----
std::unique_ptr<TmqHcRpState> g_mr;
std::unique_ptr<TmqHcRpState> fresh_rp_state() {
  auto s = std::make_unique<TmqHcRpState>();
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  params.countG = 20;  // waypoints, as the HMI sets them
  tmq_hc_rp_InitState(s.get(), &params);
  s->schemes.assign(kSchemeCount, TmqMultiRouteItem{});
  s->dataSetName = "SHATIN";
  return s;
}
void mr_lay_out() {
  g_mr = fresh_rp_state();
  TmqRouteStore st;
  tmq_rp_InitRouteStore(&st, 2);
  FillTwoLegRoute(&st);
  for (int i = 0; i < 3; ++i) {
    TmqMultiRouteItem& r = g_mr->schemes[size_t(i)];
    r.buffer.assign(kMultiRouteArea, 0);
    tmq_rp_ExportRoute(&st, &r.route, r.buffer.data(), kMultiRouteArea);
    r.time = 40;
  }
}
constexpr uint32_t kMultiRouteRequest = 77;
int mr_write(int n) {
  for (int i = 0; i < 3; ++i) {
    TmqMultiRouteItem& r = g_mr->schemes[size_t(i)];
    r.length = x_of(n, i);
    r.attributes = i < records_of(n) ? (1u << i) | kSchemeValid : 0;
  }
  return tmq_ud_mr_SaveSet(g_mr.get(), kMultiRouteRequest, 3);
}
int mr_read() {
  auto s = fresh_rp_state();
  const int taken = tmq_ud_mr_LoadSet(s.get(), kMultiRouteRequest);
  std::vector<int32_t> xs;
  for (int i = 0; i < taken; ++i) xs.push_back(s->schemes[size_t(i)].length);
  return generation_of(xs);
}

// ---- route parameters "RpParams.qvd": generation n as the waypoints ----
std::unique_ptr<TmqHcRpState> g_params;
std::string params_path() {
  size_t length = 0;
  const char* folder = tmq_ud_UserFolder(&length);
  return std::string(folder, length) + "/" + kRpParamsFileName;
}
void params_lay_out() {
  g_params = fresh_rp_state();
  g_params->paramsPath = params_path();
}
int params_write(int n) {
  TmqHcRpState& s = *g_params;
  s.waypointCount = static_cast<int16_t>(records_of(n));
  for (int i = 0; i < records_of(n); ++i) {
    s.waypoints[size_t(i)] = TmqPlanPoint{};
    s.waypoints[size_t(i)].x = x_of(n, i);
    s.waypoints[size_t(i)].y = 1000;
  }
  s.flags |= kRpfPointsChanged;
  return tmq_hc_rp_SaveParamsFile(&s);
}
int params_read() {
  auto s = fresh_rp_state();
  s->paramsPath = params_path();
  if (tmq_hc_rp_LoadParamsFile(s.get(), 0) != 0) return kEmpty;
  std::vector<int32_t> xs;
  for (int i = 0; i < s->waypointCount; ++i) xs.push_back(s->waypoints[size_t(i)].x);
  return generation_of(xs);
}

const StoreCase kStores[] = {
    {"AddressBook", kAddrFileName, addr_lay_out, addr_write, addr_read},
    {"OftenUsed", kOftenUsedFileName, often_lay_out, often_write, often_read},
    {"HistoryPositions", kHisPosFileName, hispos_lay_out, hispos_write, hispos_read},
    {"UserCameras", kUserCameraFileName, cam_lay_out, cam_write, cam_read},
    {"HistoryTracks", kHisTrackFileName, track_lay_out, track_write, track_read},
    {"Itineraries", "DetourItinerary.qvd", it_lay_out, it_write, it_read},
    {"ReferenceRoute", kReferenceRouteFileName, ref_lay_out, ref_write, ref_read},
    {"MultiRouteBackup", kMultiRouteBackupFileName, backup_lay_out, backup_write, backup_read, "size=8m"},
    {"AvoidedRoads", kAvoidFileName, avoid_lay_out, avoid_write, avoid_read},
    {"SavedRoutes", kSchemeFileName, rs_lay_out, rs_write, rs_read},
    {"MultiRoutes", kMultiRouteFileName, mr_lay_out, mr_write, mr_read, "size=8m"},
    {"RouteParams", kRpParamsFileName, params_lay_out, params_write, params_read},
};

class StoreDurability : public UdTest, public ::testing::WithParamInterface<StoreCase> {
 protected:
  bool SetAsideExists() const {
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().extension() == ".bad") return true;
    return false;
  }
};

TEST_P(StoreDurability, KilledWriterLeavesTheOldOrTheNewContent) {
  const StoreCase& store = GetParam();
  kill_loop::Run(store.name, {store.lay_out, store.write, store.read, [this] { return SetAsideExists(); }});
}

// A small card of its own, mounted over the user-data folder; skipped where
// the test may not mount.
class StoreOnFullCard : public StoreDurability {
 protected:
  void SetUp() override {
    StoreDurability::SetUp();
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, GetParam().card) != 0)
      GTEST_SKIP() << "cannot mount a small card here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    StoreDurability::TearDown();
  }
  // Fills the card to its last byte.
  void Fill() {
    std::FILE* f = std::fopen(Path("filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<char> chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
    }
    std::fclose(f);
    f = std::fopen(Path("filler-tail").c_str(), "wb");
    if (f != nullptr) {
      while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
      }
      std::fclose(f);
    }
  }
  bool mounted_ = false;
};

TEST_P(StoreOnFullCard, SaveFailsWithItsCodeAndTheOldContentStays) {
  const StoreCase& store = GetParam();
  store.lay_out();
  ASSERT_EQ(store.write(0), 0);
  ASSERT_EQ(store.write(1), 0);
  ASSERT_EQ(store.read(), 1);
  const std::vector<uint8_t> before = Read(store.file);
  store.lay_out();
  Fill();
  // A save that finds no room fails as the stores document it: the copy
  // could not be opened, a write or a flush fell short.
  const int code = store.write(2);
  EXPECT_TRUE(code == kUdOpenFailed || code == kUdWriteFailed || code == kUdSeekFailed) << code;
  EXPECT_EQ(Read(store.file), before);
  EXPECT_EQ(store.read(), 1);
  EXPECT_FALSE(SetAsideExists());
  // With room again the next save goes through.
  std::filesystem::remove(Path("filler"));
  std::filesystem::remove(Path("filler-tail"));
  store.lay_out();
  EXPECT_EQ(store.write(2), 0);
  EXPECT_EQ(store.read(), 2);
}

std::string CaseName(const ::testing::TestParamInfo<StoreCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Stores, StoreDurability, ::testing::ValuesIn(kStores), CaseName);
INSTANTIATE_TEST_SUITE_P(Stores, StoreOnFullCard, ::testing::ValuesIn(kStores), CaseName);

}  // namespace
