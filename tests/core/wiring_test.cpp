// The core's wiring of the shared utilities, the resource layer, the porting
// layer and the picture service.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/core_fixture.h"
#include "hml/hml_host.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "platform/clock.h"
#include "support/hml_fixtures.h"
#include "tile/module/map_module.h"
#include "textdata.h"
#include "util/geodesy.h"
#include "util/coordcode.h"
#include "util/geometry.h"
#include "util/polyline.h"
#include "util/pinyin.h"
#include "util/strings.h"
#include "util/util_api.h"

using coretest::CoreTest;
using coretest::g_liveBlocks;

namespace {

std::string TempDir() {
  std::string t = (std::filesystem::temp_directory_path() / "navi-wiring-XXXXXX").string();
  const char* d = mkdtemp(t.data());
  return d ? std::string(d) : std::string();
}

bool HaveMd5sum() { return std::system("command -v md5sum >/dev/null 2>&1") == 0; }

// Host file functions that count what goes through them.
int g_opens = 0, g_reads = 0;
void* CountingOpen(const char* path, const char* mode) {
  ++g_opens;
  return std::fopen(path, mode);
}
size_t CountingRead(void* b, size_t s, size_t c, void* f) {
  ++g_reads;
  return std::fread(b, s, c, static_cast<FILE*>(f));
}
size_t HostWrite(const void* b, size_t s, size_t c, void* f) { return std::fwrite(b, s, c, static_cast<FILE*>(f)); }
int HostSeek(void* f, int32_t o, int w) { return std::fseek(static_cast<FILE*>(f), o, w) == 0 ? 0 : -1; }
int32_t HostTell(void* f) { return int32_t(std::ftell(static_cast<FILE*>(f))); }
int HostClose(void* f) { return std::fclose(static_cast<FILE*>(f)); }

}  // namespace

// ---- utility table (id 18) ----

TEST_F(CoreTest, UtilityTableIsTheSharedUtilitiesWithTheCoresDirectionCode) {
  InitCore();
  auto* t = static_cast<TmqHcUtilApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_UTIL));
  ASSERT_EQ(t, &core_->utilApi);
  EXPECT_EQ(t->MapDistance, &tmq_geo_MapDistance);
  EXPECT_EQ(t->DirectionCode, &tmq_geo_DirectionCode);
  EXPECT_EQ(t->FindNearSegment, &tmq_dal_find_near_segment);
  // Every slot is filled and computes through the shared utilities.
  const TmqProc* slots = reinterpret_cast<const TmqProc*>(t);
  for (int i = 0; i < kTmqHcUtilApiSlots; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  EXPECT_EQ(t->ISqrt(144), 12);
  const TmqMapPoint line[3] = {{0, 0}, {3, 4}, {3, 10}};
  EXPECT_DOUBLE_EQ(t->PolylineLength(line, 3), tmq_geo_PolylineLength(line, 3));
  const TmqMapPoint east{10, 0}, origin{0, 0};
  EXPECT_EQ(t->DirectionCode(&east, &origin, -1), 1);

}

TEST_F(CoreTest, UtilityTableKeepsItsDirectOperationsThroughTheLockingPass) {
  TmqHcUtilApi expected{};
  tmq_hc_util_InstallApi(&expected, 1);
  expected.DirectionCode = tmq_geo_DirectionCode;
  ASSERT_EQ(Create(0), 0);  // the default flags: no worker
  ASSERT_NE(tmq_hc_GetModule(ctx_, TMQ_ID_UTIL), nullptr);
  EXPECT_EQ(std::memcmp(&expected, tmq_hc_GetModule(ctx_, TMQ_ID_UTIL), sizeof expected), 0);
  tmq_hc_Destroy(ctx_);
  tmq_hc_ReleaseCore(ctx_);
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);  // with the worker and the locking pass
  ASSERT_NE(core_->state->coreLock, nullptr);
  EXPECT_EQ(std::memcmp(&expected, tmq_hc_GetModule(ctx_, TMQ_ID_UTIL), sizeof expected), 0);
}

TEST(DirectionCode, EightWaysAndTheHeading) {
  struct Case {
    int32_t dx, dy, heading, code;
  };
  const Case cases[] = {
      {10, 0, -1, 1},    {0, -10, -1, 2},  {-10, 0, -1, 3},  {0, 10, -1, 4},   {10, 10, -1, 6},
      {10, -10, -1, 5},  {-10, 10, -1, 7}, {-10, -10, -1, 8}, {0, 0, -1, -1},  {0, 0, 90, -1},
      {10, 1, 90, 5},    // the heading turns the vector's angle
      {10, 1, 0x1005A, 5},  // the heading is taken as 16-bit signed (0x1005A is 90)
      {10, 0, 90, 1},    // axis directions ignore the heading
      {10, 1, 1000, 0},  // a heading beyond a full turn falls outside every sector
      {100, 8, -1, 1},   // 4.6 degrees off the axis is still the axis
      {100, 9, -1, 6},   // 5.1 degrees is the sector
  };
  for (const Case& c : cases) {
    const TmqMapPoint b{1000, -2000};
    const TmqMapPoint a{b.x + c.dx, b.y + c.dy};
    EXPECT_EQ(tmq_geo_DirectionCode(&a, &b, c.heading), c.code) << c.dx << "," << c.dy << " heading " << c.heading;
  }
  const TmqMapPoint p{0, 0};
  EXPECT_EQ(tmq_geo_DirectionCode(nullptr, &p, -1), -1);
}

// ---- base table text slots (id 20) ----

TEST_F(CoreTest, GbkSlotsConvertShaTinAndStayInsideTheCapacity) {
  InitCore();
  auto* base = static_cast<TmqHcBaseApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_BASE));
  ASSERT_NE(base, nullptr);
  // 沙田 is C9 B3 CC EF in GBK; every capacity leaves whole characters and a
  // terminator, and nothing past the capacity is written.
  struct Case {
    int capacity;
    const char* expect;
  };
  for (const Case& c : {Case{8, "\xC9\xB3\xCC\xEF"}, Case{5, "\xC9\xB3\xCC\xEF"}, Case{4, "\xC9\xB3"},
                        Case{3, "\xC9\xB3"}, Case{2, ""}, Case{1, ""}}) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(base->utf16ToGbk(u"沙田", out, c.capacity), 0) << c.capacity;
    EXPECT_STREQ(out, c.expect) << c.capacity;
    for (int i = c.capacity; i < 8; ++i) EXPECT_EQ(out[i], 'x') << "capacity " << c.capacity << " byte " << i;
  }
  char16_t wide[4];
  std::fill(std::begin(wide), std::end(wide), u'x');
  EXPECT_EQ(base->gbkToUtf16("\xC9\xB3\xCC\xEF", wide, 2), 0);
  EXPECT_EQ(std::u16string(wide), u"沙");
  EXPECT_EQ(wide[2], u'x');
  EXPECT_EQ(base->gbkToUtf16("Sha Tin \xC9\xB3\xCC\xEF", wide, 0), -1);
  EXPECT_EQ(base->utf16ToGbk(nullptr, reinterpret_cast<char*>(wide), 4), -1);

  // Mixed text survives the round trip through both slots.
  char gbk[32];
  char16_t back[32];
  ASSERT_EQ(base->utf16ToGbk(u"Sha Tin 沙田", gbk, sizeof gbk), 0);
  ASSERT_EQ(base->gbkToUtf16(gbk, back, 32), 0);
  EXPECT_EQ(std::u16string(back), u"Sha Tin 沙田");
}

// ---- resource layer on the platform table ----

TEST_F(CoreTest, ResourceLayerMemoryComesFromTheTableAndGoesBackWhereItCameFrom) {
  // A block made before the core exists goes back to the layer's own free.
  void* early = tmq_hml_Host().alloc(64);
  ASSERT_NE(early, nullptr);
  InitCore();
  const int base = g_liveBlocks;
  void* host = tmq_hml_Host().alloc(100);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(g_liveBlocks, base + 1) << "the table's allocator (the host's) made it";
  std::memset(host, 0x5A, 100);

  // Creation's memory model replaces the table's pair; later blocks come from
  // the new pair, earlier ones still go back to the host.
  tmq_hc_ApplyMemoryModel(core_, TMQ_MEM_HEAP);
  void* heap = tmq_hml_Host().alloc(100);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(g_liveBlocks, base + 1);
  tmq_hml_Host().free(host);
  EXPECT_EQ(g_liveBlocks, base);
  tmq_hml_Host().free(early);
  EXPECT_EQ(g_liveBlocks, base);
  // With the context's core gone (but not released) the platform heap serves.
  TmqCore* saved = ctx_->core;
  ctx_->core = nullptr;
  void* orphan = tmq_hml_Host().alloc(24);
  EXPECT_NE(orphan, nullptr);
  ctx_->core = saved;
  tmq_hml_Host().free(orphan);
  EXPECT_EQ(g_liveBlocks, base);

  // After release the layer is back on its own memory; the block of the heap
  // model is still given back to the heap.
  void* late = tmq_port_Alloc2(32);
  ASSERT_NE(late, nullptr);
  tmq_hc_ReleaseCore(ctx_);
  tmq_hml_Host().free(heap);
  tmq_port_Free2(late);
  EXPECT_EQ(tmq_hml_Host().alloc(UINT32_MAX - 8), nullptr) << "size with its tag would wrap";
}

TEST_F(CoreTest, ResourceLayerFilesAndInflationGoThroughTheCore) {
  TmqHostServices hs{};
  hs.alloc = coretest::CountingAlloc;
  hs.free = coretest::CountingFree;
  hs.open = CountingOpen;
  hs.read = CountingRead;
  hs.write = HostWrite;
  hs.seek = HostSeek;
  hs.tell = HostTell;
  hs.close = HostClose;
  ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
  core_ = ctx_->core;
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/sized.bin";
  g_opens = g_reads = 0;
  int32_t size = -1;
  void* f = tmq_port_FileOpenSized(path.c_str(), 0, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(tmq_port_FileWrite2("abc", 3, f), 3u);
  EXPECT_EQ(tmq_port_FileSeekSet(f, 1), 0);
  char got[2] = {};
  EXPECT_EQ(tmq_port_FileRead2(got, 2, f), 2u);
  EXPECT_EQ(std::string(got, 2), "bc");
  EXPECT_EQ(tmq_port_FileClose2(f), 0);
  EXPECT_GE(g_opens, 2) << "the host's open made and reopened the file";
  EXPECT_EQ(g_reads, 1);

  // Inflation under the second core lock, with zlib's status.
  std::vector<uint8_t> raw(4000, 7), packed(compressBound(4000));
  uLongf packedLen = packed.size();
  ASSERT_EQ(compress(packed.data(), &packedLen, raw.data(), raw.size()), Z_OK);
  std::vector<uint8_t> out(4000);
  uint32_t outLen = 4000;
  EXPECT_EQ(tmq_port_Uncompress(out.data(), &outLen, packed.data(), uint32_t(packedLen)), 0);
  EXPECT_EQ(out, raw);
  outLen = 100;
  EXPECT_EQ(tmq_port_Uncompress(out.data(), &outLen, packed.data(), uint32_t(packedLen)), Z_BUF_ERROR);
  packed[0] ^= 0xFF;
  outLen = 4000;
  EXPECT_EQ(tmq_port_Uncompress(out.data(), &outLen, packed.data(), uint32_t(packedLen)), Z_DATA_ERROR);
  std::filesystem::remove_all(dir);
}

// ---- picture service (id 27) ----

TEST_F(CoreTest, PictureServiceIsReachableAtId27AfterItsInit) {
  if (!HaveMd5sum()) GTEST_SKIP() << "md5sum is not installed";
  TmqHostServices hs{};
  hs.alloc = coretest::CountingAlloc;
  hs.free = coretest::CountingFree;
  hs.open = CountingOpen;
  hs.read = CountingRead;
  hs.write = HostWrite;
  hs.seek = HostSeek;
  hs.tell = HostTell;
  hs.close = HostClose;
  ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
  core_ = ctx_->core;
  core_->portApi.postMessage = coretest::FakePost;
  DefaultParams(0);
  ASSERT_EQ(tmq_hc_Create(ctx_, &params_, coretest::RecordProgress, coretest::RecordStage), 0);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, TMQ_ID_PICTURE), nullptr);

  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  std::vector<uint8_t> plain(300), big(5000), small(1000, 0x33);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i / 3);
  small[17] = 3;
  uLongf packedLen = compressBound(small.size());
  std::vector<uint8_t> packed(packedLen);
  ASSERT_EQ(compress(packed.data(), &packedLen, small.data(), small.size()), Z_OK);
  packed.resize(packedLen);
  hmlfix::PackagePicture a{5729000, 12, 10, plain, 0, 0, 0};
  hmlfix::PackagePicture b{5729001, 50, 50, big, 0, 0, 0};
  hmlfix::PackagePicture z{5729002, 40, 25, packed, 1, 0, 0};
  ASSERT_TRUE(hmlfix::WritePicturePackage(dir + "/main.pkg", {a, b, z}));

  constexpr int kW = 64, kH = 32;
  std::vector<uint8_t> buffer(tmq_pic_BufferSize(kW, kH, 0) + 8);
  std::vector<uint8_t> large(8192);
  uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buffer.data()) + 7) & ~uintptr_t(7));
  const int before = g_liveBlocks;
  g_opens = g_reads = 0;
  ASSERT_EQ(tmq_pic_Init(kW, kH, (dir + "/main.pkg").c_str(), aligned, uint32_t(buffer.size() - 8), large.data(),
                         uint32_t(large.size())),
            0);
  auto* service = static_cast<TmqPictureApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_PICTURE));
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service, tmq_pic_GetService());
  EXPECT_EQ(ctx_->pictureApi, service);
  EXPECT_EQ(g_opens, 1) << "the package is opened through the host's file functions";
  EXPECT_GT(g_reads, 0);
  EXPECT_EQ(g_liveBlocks, before + 1) << "its index comes from the host's memory";

  // The start-up's resource check: picture 5729000 through slot 1 of id 27.
  TmqPicDescriptor d{};
  ASSERT_EQ(service->ops.get_picture(5729000, nullptr, 1, &d), 0);
  ASSERT_NE(d.data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(d.data, d.data + d.size), plain);
  EXPECT_EQ(d.data, tmq_pic_GetBuffer());
  // A picture larger than the picture buffer arrives in the large buffer.
  ASSERT_EQ(service->ops.get_picture(5729001, nullptr, 1, &d), 0);
  EXPECT_EQ(d.data, large.data());
  EXPECT_EQ(std::vector<uint8_t>(d.data, d.data + d.size), big);
  // A compressed one is inflated into the picture buffer under the core's lock.
  ASSERT_EQ(service->ops.get_picture(5729002, nullptr, 1, &d), 0);
  EXPECT_EQ(d.data, tmq_pic_GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(d.data, d.data + small.size()), small);

  tmq_pic_Close();
  EXPECT_EQ(g_liveBlocks, before);
  tmq_pic_Detach();
  EXPECT_EQ(tmq_hc_GetModule(ctx_, TMQ_ID_PICTURE), nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(CoreTest, PictureServiceMadeBeforeTheCoreIsPublishedByCoreInit) {
  constexpr int kW = 32, kH = 16;
  std::vector<uint64_t> buffer(tmq_pic_BufferSize(kW, kH, 0) / 8 + 1);
  // No package: the service exists all the same and answers "not found".
  EXPECT_EQ(tmq_pic_Init(kW, kH, "/nonexistent/main.pkg", reinterpret_cast<uint8_t*>(buffer.data()),
                         uint32_t(buffer.size() * 8), nullptr, 0),
            200004);
  InitCore();
  EXPECT_EQ(tmq_hc_GetModule(ctx_, TMQ_ID_PICTURE), tmq_pic_GetService());
  tmq_pic_Close();
  tmq_pic_Detach();
  EXPECT_EQ(tmq_hc_GetModule(ctx_, TMQ_ID_PICTURE), nullptr);
}

// ---- porting layer and pinyin table through creation ----

namespace {
int g_surfaceW = 0, g_surfaceH = 0, g_surfaceFreed = 0;
int32_t RecordSurface(int32_t w, int32_t h) {
  g_surfaceW = w;
  g_surfaceH = h;
  return 1;
}
void RecordSurfaceFree() { ++g_surfaceFreed; }
}  // namespace

TEST_F(CoreTest, CreationStartsAndDestructionReleasesThePortingLayer) {
  // The core hands the porting layer the UI layer's operations through its hook.
  TmqModuleHooks* hooks = tmq_hc_Hooks();
  const auto saved = hooks->portUiOps;
  hooks->portUiOps = [](TmqPortUiOps* ui) {
    ui->create_surface_set = RecordSurface;
    ui->free_surface_set = RecordSurfaceFree;
  };
  tmq_port_SetSurfaceConfig("2110");
  g_surfaceW = g_surfaceH = g_surfaceFreed = 0;
  InitCore();
  DefaultParams(0);
  params_.surfaceWidth = 400;
  params_.surfaceHeight = 240;
  ASSERT_EQ(tmq_hc_Create(ctx_, &params_, coretest::RecordProgress, coretest::RecordStage), 0);
  EXPECT_EQ(g_surfaceW, 400) << "the surface set is made at the surface size";
  EXPECT_EQ(g_surfaceH, 240);
  EXPECT_STREQ(tmq_port_GetSurfaceConfig(), "0000");
  EXPECT_EQ(g_surfaceFreed, 0);
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(g_surfaceFreed, 1);
  hooks->portUiOps = saved;
}

TEST_F(CoreTest, CreationLoadsThePinyinTableFromTheDataRoot) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  std::string error;
  ASSERT_TRUE(textdata::WritePinyinTable({{u'沙', "S"}, {u'田', "T"}, {u'长', "CZ"}}, dir + "/NAVIPY.QVD", &error))
      << error;
  tmq_util_UnloadPinyinData();
  const std::string root = dir + "/";  // a trailing separator is dropped by the path set-up
  const char* savedRoot = coretest::g_dataRoot;
  coretest::g_dataRoot = root.c_str();
  EXPECT_EQ(Create(0), 0);
  coretest::g_dataRoot = savedRoot;
  EXPECT_EQ(tmq_util_PinyinLoaded(), 1);
  char letters[8];
  tmq_util_GetPinyin(u'沙', letters, sizeof letters);
  EXPECT_STREQ(letters, "S");
  tmq_util_GetPinyin(u'长', letters, sizeof letters);
  EXPECT_STREQ(letters, "CZ");
  tmq_util_UnloadPinyinData();
  std::filesystem::remove_all(dir);
}

TEST_F(CoreTest, UtilityTimeStampsFollowThePlatformClock) {
  InitCore();
  core_->portApi.localTime = [](TmqSystemTime* t) { *t = TmqSystemTime{2015, 3, 4, 12, 8, 30, 5, 0}; };
  char stamp[32];
  ASSERT_NE(tmq_util_GetTimeStamp(stamp), nullptr);
  EXPECT_NE(std::string(stamp).find("2015"), std::string::npos) << stamp;
  tmq_hc_ReleaseCore(ctx_);
  // Without a core: the platform clock, with the time the system has been set to.
  plat::SystemTime set{2031, 7, 0, 9, 10, 11, 12, 0};
  ASSERT_TRUE(plat::set_local_time(&set));
  ASSERT_NE(tmq_util_GetTimeStamp(stamp), nullptr);
  EXPECT_NE(std::string(stamp).find("2031"), std::string::npos) << stamp;
  TmqDateTime porting{};
  tmq_port_GetLocalTime(&porting);
  EXPECT_EQ(porting.year, 2031);
  EXPECT_EQ(porting.month, 7);
  plat::reset_time_offset();
}

// ---- base table slots served by the shared utilities and the porting layer ----

TEST_F(CoreTest, BaseSlotsOfTheSharedUtilitiesComputeRealResults) {
  InitCore();
  auto* base = static_cast<TmqHcBaseApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_BASE));
  ASSERT_NE(base, nullptr);
  // Slots 0 and 1: a position in Sha Tin to its location code and back (to
  // the code's resolution of 100 map units).
  using ToCode = int (*)(const int32_t*, char*);
  using FromCode = int (*)(const char*, int32_t*);
  const int32_t shaTin[2] = {114 * 3600000 + 11 * 60000, 22 * 3600000 + 23 * 60000};
  char code[10] = {};
  EXPECT_EQ(reinterpret_cast<ToCode>(base->positionToCode)(shaTin, code), 0);
  EXPECT_EQ(std::strlen(code), 9u);
  int32_t back[2] = {0, 0};
  EXPECT_EQ(reinterpret_cast<FromCode>(base->codeToPosition)(code, back), 0);
  EXPECT_NEAR(back[0], shaTin[0], 100);
  EXPECT_NEAR(back[1], shaTin[1], 100);
  int32_t untouched[2] = {7, 7};
  EXPECT_LT(reinterpret_cast<FromCode>(base->codeToPosition)("12345", untouched), 0);
  EXPECT_EQ(untouched[0], 7);
  EXPECT_EQ(reinterpret_cast<FromCode>(base->codeToPosition)(code, nullptr), TMQ_ERR_BAD_ARGUMENT);

  // Slot 47: a plug-in code made with the system's seed.
  char scrambled[23];
  tmq_util_EncodePluginCode(kTmqPluginCodeSeed, 0x123456, shaTin[0], shaTin[1], scrambled);
  int32_t decoded[2] = {};
  EXPECT_EQ(reinterpret_cast<FromCode>(base->pluginCoordCode)(scrambled, decoded), 0);
  EXPECT_EQ(decoded[0], shaTin[0]);
  EXPECT_EQ(decoded[1], shaTin[1]);

  // Slots 12, 16, 19, 21, 26 and 85.
  EXPECT_EQ(reinterpret_cast<int32_t (*)(const char16_t*)>(base->wcsLen)(u"沙田站"), 3);
  const char16_t name[] = u"沙田正街";
  EXPECT_EQ(reinterpret_cast<const char16_t* (*)(const char16_t*, const char16_t*)>(base->wcsFind)(name, u"正街"),
            name + 2);
  EXPECT_EQ(reinterpret_cast<int32_t (*)(const char*, const char**, int32_t)>(base->parseInt)("-42x", nullptr, 10),
            -42);
  const uint8_t sentence[] = "$GPGGA,1,2*00\r\n$GPRMC,3";
  EXPECT_EQ(reinterpret_cast<int32_t (*)(const char*, const uint8_t*, int32_t, int32_t)>(base->wordSearch)(
                "$GPRMC", sentence, int32_t(sizeof sentence - 1), 0),
            15);
  char16_t simplified[] = u"\u4E07\u4E0E";  // 万与
  EXPECT_EQ(reinterpret_cast<int32_t (*)(char16_t*)>(base->charPairMap1)(simplified), 2);
  EXPECT_EQ(std::u16string(simplified), u"\u842C\u8207");  // 萬與
  const TmqDateTime later{2015, 3, 4, 12, 0, 0, 10, 0}, earlier{2015, 3, 4, 12, 0, 0, 0, 0};
  uint32_t a = 0, b = 0;
  auto toSeconds = reinterpret_cast<int32_t (*)(const TmqDateTime*, uint32_t*)>(base->dateTimeToSeconds);
  toSeconds(&later, &a);
  toSeconds(&earlier, &b);
  EXPECT_EQ(a - b, 10u);
}

// ---- the porting layer's drawing on the renderer ----

namespace {
struct WindowPixels {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0, stride = 0, bytes = 0;
  uint32_t At(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytes, bytes);
    return v;
  }
};
}  // namespace

TEST_F(CoreTest, ThePortingLayerFillsDrawsWideLinesAndBlitsOnTheRenderersWindow) {
  ASSERT_EQ(Create(0), 0);
  TmqHcMapState* s = tmq_hc_map_GetState();
  ASSERT_TRUE(s && s->renderer);
  const int32_t slot = s->renderer->mainWindow;
  WindowPixels w;
  ASSERT_EQ(tmq_hc_Hooks()->mapPaintSource(&w.pixels, &w.width, &w.height, &w.stride, &w.bytes), 0);
  ASSERT_GE(w.width, 100);
  ASSERT_GE(w.height, 100);
  const uint32_t ground = w.At(90, 90);
  ASSERT_EQ(w.At(15, 15), ground);

  // A filled square: inside takes the fill, outside keeps the ground.
  tmq_port_SetSlotStyle(0x0000FF, 0x0000FF, 1, slot);
  const int32_t square[] = {10, 10, 30, 10, 30, 30, 10, 30};
  EXPECT_EQ(tmq_port_FillPolygon(square, 4, 0x00FF00, 1, 0, slot), 0) << w.bytes;
  const uint32_t filled = w.At(20, 20);
  EXPECT_NE(filled, ground);
  EXPECT_EQ(w.At(40, 20), ground);

  // A segment 6 pixels wide across y = 50 with round ends.
  tmq_port_DrawThickLine(40, 50, 80, 50, 6, 0x00FF00, 1, slot);
  EXPECT_EQ(w.At(60, 50), filled);
  EXPECT_EQ(w.At(60, 52), filled);
  EXPECT_EQ(w.At(60, 56), ground);
  EXPECT_EQ(w.At(38, 50), filled) << "the round end reaches past the end point";
  EXPECT_EQ(w.At(36, 50), ground);

  // A 2x2 bitmap with one key pixel: that pixel leaves the window as it was;
  // a black key works as any other.
  for (const uint16_t key : {uint16_t{0xF800}, uint16_t{0x0000}}) {
    const uint16_t other = 0x07E0;
    const uint16_t image[4] = {0x001F, key, other, 0x001F};
    const uint32_t before = w.At(61, 70);
    EXPECT_EQ(tmq_port_BlitColourKey(image, 2, 2, 60, 70, key, slot), 0);
    EXPECT_NE(w.At(60, 70), ground);
    EXPECT_EQ(w.At(61, 70), before) << "key " << key;
    EXPECT_NE(w.At(60, 71), ground);
    EXPECT_EQ(w.At(61, 71), w.At(60, 70));
    if (w.bytes == 2) {
      EXPECT_EQ(w.At(60, 71), other);
    }
  }

  // After destruction the porting layer has no renderer to draw with.
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(tmq_port_FillPolygon(square, 4, 0x00FF00, 1, 0, slot), 0);
  const uint16_t dot = 0xFFFF;
  EXPECT_EQ(tmq_port_BlitColourKey(&dot, 1, 1, 0, 0, 0, slot), 0);
}
