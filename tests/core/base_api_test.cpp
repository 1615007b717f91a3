// The base service table's own operations, core options and the last error.
#include <zlib.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core_fixture.h"

using namespace coretest;

namespace {
// Exercises the core's service functions, partly by direct call and partly through the slots of
// the base table, so that both routes are covered. Each test first brings up a core with InitCore
// or Create. Where an operation reaches into another module, the test puts small functions into
// the hook table; these note their calls in file-level variables, which the test then compares.
// Those variables outlive a single call, so the order of the steps inside a test matters.
int FailConvert(int32_t*, int) { return 5; }
}  // namespace

TEST_F(CoreTest, GpsToMapCoordForms) {
  InitCore();
  const double deg[2] = {116.5, 39.975};
  int32_t out[2] = {0, 0};
  EXPECT_EQ(tmq_hc_GpsToMapCoord(deg, 0, 0, out), 0);
  // Map units are degrees times 3,600,000, so 116.5 gives 419,400,000.
  EXPECT_EQ(out[0], 419400000);
  // The whole hundreds are degrees and the rest minutes: 3958.5 is 39 + 58.5 / 60 = 39.975
  // degrees, or 143,910,000 units.
  const double dm[2] = {3958.5, 11630.0};
  EXPECT_EQ(core_->baseApi.gpsToMapCoord(dm, 1, 1, out), 0);
  EXPECT_EQ(out[0], 143910000) << "39 degrees 58.5 minutes";
  EXPECT_NEAR(out[1], 419400000, 1) << "116 degrees 30 minutes (minutes truncated after scaling)";
  int32_t untouched[2] = {7, 8};
  // A form other than 0 or 1 is reported as success but writes nothing, so callers can't take a 0
  // as proof that the output was filled.
  EXPECT_EQ(tmq_hc_GpsToMapCoord(deg, 0, 2, untouched), 0);
  EXPECT_EQ(untouched[0], 7);
  // Too large, too small and not a number, with the fault in the first or the second coordinate;
  // the output must keep its old value on refusal.
  const double bad[][2] = {{1e12, 0}, {0, -200.0}, {__builtin_nan(""), 0}};
  for (auto& b : bad) {
    int32_t keep[2] = {5, 6};
    EXPECT_EQ(tmq_hc_GpsToMapCoord(b, 0, 0, keep), 22);
    EXPECT_EQ(keep[0], 5);
  }
  // In the degree-and-minute form 18100.0 means 181 degrees, just beyond the range.
  const double badDm[2] = {18100.0, 0};
  EXPECT_EQ(tmq_hc_GpsToMapCoord(badDm, 0, 1, out), 22);
  // The hook's own code 5 does not come through: the caller sees 30, and the output holds the
  // plain scaled values. It is installed last because the earlier checks expect conversion to
  // succeed.
  tmq_hc_Hooks()->coordConvert = FailConvert;
  EXPECT_EQ(tmq_hc_GpsToMapCoord(deg, 1, 0, out), 30);
  EXPECT_EQ(out[0], 419400000) << "unconverted values on failure";
}

TEST_F(CoreTest, JoinRefusesAliasedOutput) {
  InitCore();
  char16_t a[8] = u"ab", b[8] = u"cd", out[8] = u"zz";
  // The output may be neither of the two inputs, since writing it would destroy text still to be
  // read. The refusal comes before any write, so a keeps its first character.
  EXPECT_EQ(tmq_util_WcsJoin(a, 8, a, b), nullptr);
  EXPECT_EQ(tmq_util_WcsJoin(b, 8, a, b), nullptr);
  EXPECT_EQ(a[0], u'a');
  EXPECT_EQ(core_->baseApi.wcsJoin(out, 8, a, b), out);
}

TEST_F(CoreTest, UncompressReportsZlibFailure) {
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);
  const char text[] = "a line of map text, a line of map text, a line of map text";
  uint8_t packed[128];
  uLongf packedLen = sizeof packed;
  // The length includes the terminator, which is why the unpacked bytes can be compared as a
  // string below.
  ASSERT_EQ(compress(packed, &packedLen, reinterpret_cast<const Bytef*>(text), sizeof text), Z_OK);
  char out[128];
  // The length goes in as the capacity and comes back as the unpacked size, so it has to be set
  // again before each call.
  uint32_t outLen = sizeof out;
  EXPECT_EQ(core_->baseApi.uncompress(packed, uint32_t(packedLen), out, &outLen), 0);
  EXPECT_EQ(outLen, sizeof text);
  EXPECT_STREQ(out, text);
  // Inverting a byte in the middle damages the stream; inverting it again further down restores
  // it, so that the last call can fail only for its 4-byte output.
  packed[packedLen / 2] ^= 0xFF;
  outLen = sizeof out;
  EXPECT_EQ(tmq_hc_UncompressChecked(packed, uint32_t(packedLen), out, &outLen), -1);
  outLen = 4;  // too small
  packed[packedLen / 2] ^= 0xFF;
  EXPECT_EQ(tmq_hc_UncompressLocked(packed, uint32_t(packedLen), out, &outLen), -1);
}

TEST_F(CoreTest, SystemInfoAndPaths) {
  InitCore();
  uint32_t v = 0;
  // InitCore alone does not start the engine, so information and paths are both still refused
  // here.
  EXPECT_EQ(tmq_hc_GetSystemInfo(0, &v), 33) << "before the engine started";
  EXPECT_EQ(tmq_hc_GetPath(0), nullptr);
  // The first core is destroyed and released before Create makes the started one that the
  // remaining checks need.
  tmq_hc_Destroy(ctx_);
  tmq_hc_ReleaseCore(ctx_);
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(core_->baseApi.getSystemInfo(0, &v), 0);
  EXPECT_EQ(v, 20150312u);
  EXPECT_EQ(tmq_hc_GetSystemInfo(1, &v), 33) << "no map set header";
  EXPECT_EQ(tmq_hc_GetSystemInfo(3, nullptr), 22);
  EXPECT_EQ(tmq_hc_GetSystemInfo(9, &v), -1);
  EXPECT_STREQ(tmq_hc_GetPath(1), g_dataRootFolder.c_str());
  EXPECT_STREQ(tmq_hc_GetPath(4), g_dataRootFolder.c_str()) << "empty POI path: the data root";
  // Writing the path straight into the state shows that the POI path is looked up at each call and
  // wins over the data root once it is not empty.
  std::strcpy(core_->state->poiDataPath, "/poi");
  EXPECT_STREQ(tmq_hc_GetPath(4), "/poi");
  EXPECT_EQ(tmq_hc_GetPath(6), nullptr);
  EXPECT_EQ(tmq_hc_GetPath(-1), nullptr);
}

TEST_F(CoreTest, IdTableLookup) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  // Three items of 8 bytes each, filled with 0 to 23 so that a misplaced copy shows up.
  uint8_t items[3 * 8];
  for (int i = 0; i < 24; ++i) items[i] = uint8_t(i);
  TmqMapPartEntry entry{items, 3, 4};
  int32_t cap = 5;
  EXPECT_EQ(tmq_hc_LookupIdTable(4, nullptr, &cap), -1) << "empty table";
  core_->state->mapParts = TmqMapPartTable{1, &entry};
  uint8_t out[5 * 8] = {};
  EXPECT_EQ(tmq_hc_LookupIdTable(0, out, &cap), -2);
  EXPECT_EQ(tmq_hc_LookupIdTable(5, out, &cap), 0);
  // The capacity counts items, not bytes, and is replaced by the number copied: 5 goes in, 3 comes
  // back.
  EXPECT_EQ(core_->baseApi.lookupIdTable(4, out, &cap), 3);
  EXPECT_EQ(cap, 3);
  EXPECT_EQ(0, std::memcmp(out, items, 24));
  std::memset(out, 0xEE, sizeof out);
  cap = 2;
  // With room for 2, the result is still the full count of 3 while the capacity stays 2; a caller
  // can compare them to notice a cut list. Only 2 * 8 = 16 bytes are written, so byte 16 keeps its
  // 0xEE.
  EXPECT_EQ(tmq_hc_LookupIdTable(4, out, &cap), 3);
  EXPECT_EQ(cap, 2);
  EXPECT_EQ(0, std::memcmp(out, items, 16));
  EXPECT_EQ(out[16], 0xEE) << "no more than the capacity";
  // The table points at this test's local entry and items, so it is emptied before they go out of
  // scope.
  core_->state->mapParts = TmqMapPartTable{};
}

TEST_F(CoreTest, LastErrorMessagesAndTruncation) {
  InitCore();
  struct Case {
    int32_t code;
    const char* message;
  } cases[] = {{0, "成功"}, {22, "传入的参数错误"}, {-203, "无网络"}, {5, "未定义错误"}};
  for (const Case& c : cases) {
    // Without a core argument the error still lands in the current core's record. Code 5 has no
    // message of its own and gets the general one.
    tmq_hc_SetLastError(nullptr, c.code, "tmq_tile_map.c", "tmq_hc_map_Update", 321);
    EXPECT_EQ(core_->lastError.code, c.code);
    EXPECT_STREQ(core_->lastError.message, c.message);
  }
  EXPECT_EQ(core_->lastError.line, 321);
  EXPECT_STREQ(core_->lastError.functionName, "tmq_hc_map_Update");
  std::string longName(60, 'f');
  tmq_hc_SetLastError(core_, 1, longName.c_str(), nullptr, 1);
  // The 60 characters are cut to 31, and a null function name is stored as an empty string instead
  // of leaving the previous name in place.
  EXPECT_EQ(std::strlen(core_->lastError.sourceFile), 31u);
  EXPECT_STREQ(core_->lastError.functionName, "");
}

TEST_F(CoreTest, CoreOptions) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(tmq_hc_SetOption(11, 5), 33) << "needs online services or the events module";
  core_->flags |= TMQ_CORE_ONLINE;
  EXPECT_EQ(core_->baseApi.setOption(11, 5), 0);
  EXPECT_EQ(core_->sync.optionWord, 5u);
  EXPECT_EQ(tmq_hc_SetOption(13, -4), 0);
  EXPECT_EQ(core_->state->rendererCacheShift, 0u) << "option 13 is not the renderer's cache";
  EXPECT_EQ(tmq_hc_SetOption(12, 2), 0);
  // Option 12 lives in the low two bits of the display options, which the next check relies on.
  EXPECT_EQ(core_->displayOptions & 3, 2u);
  EXPECT_EQ(tmq_hc_SetOption(16, 0xFFFF), 0);
  // Option 16 is stored from bit 10 up: 0xFFFF shifted by 10 is 0x3FFFC00, and the 2 left by
  // option 12 makes 0x3FFFC02. Neither option may disturb the other's bits.
  EXPECT_EQ(core_->displayOptions, 0x3FFFC02u);
  intptr_t rec[11] = {};
  // The unary plus turns the lambda into a plain function pointer, which can then be stored as an
  // integer in the option record.
  rec[2] = reinterpret_cast<intptr_t>(+[](const TmqSyncRequest*, TmqSyncProgressFn, void*) { return 0; });
  rec[3] = reinterpret_cast<intptr_t>(+[](const TmqMergeRequest*) { return 0; });
  EXPECT_EQ(tmq_hc_SetOption(10, reinterpret_cast<intptr_t>(rec)), 0);
  EXPECT_NE(core_->sync.syncFn, nullptr);
  EXPECT_NE(core_->sync.mergeFn, nullptr);
  // A null record clears the functions set before instead of being refused, unlike the null label
  // further down.
  EXPECT_EQ(tmq_hc_SetOption(10, 0), 0);
  EXPECT_EQ(core_->sync.syncFn, nullptr);
  EXPECT_EQ(tmq_hc_SetOption(21, 9), 0);
  EXPECT_NE(core_->state->receivedDataEvent, nullptr);
  EXPECT_EQ(tmq_hc_SetOption(99, 0), -1);

  // The nearby label keeps a name of up to 20 characters whole and cuts a
  // longer one at 20; it stays terminated either way.
  const struct {
    const char16_t* name;
    const char16_t* kept;
  } labels[] = {
      {u"Port Hercule", u"Port Hercule"},
      {u"Avenue de la Costa 1", u"Avenue de la Costa 1"},  // exactly 20
      {u"Fontvieille Harbour Road", u"Fontvieille Harbour "},
      {u"", u""},
  };
  for (size_t k = 0; k < std::size(labels); ++k) {
    EXPECT_EQ(tmq_hc_SetOption2(4, reinterpret_cast<intptr_t>(labels[k].name)), 0);
    EXPECT_TRUE(std::u16string(core_->state->nearbyLabel) == labels[k].kept) << "case " << k;
  }
  EXPECT_EQ(tmq_hc_SetOption2(4, 0), 22);
  EXPECT_EQ(tmq_hc_SetOption2(7, 0), -1);
  int count = 0, item = 0;
  EXPECT_EQ(tmq_hc_ParseItems("x", 0, &count, &item), 22);
  EXPECT_EQ(tmq_hc_ParseItems("x", 1, nullptr, &item), 22);
}

namespace {
// The input hook reports this many records, and the collecting hook answers 17 plus the record's
// index, so a result tells which record the driver had reached.
int32_t g_records = 3;
int OpenInput(void*, const char*, int32_t* n) {
  *n = g_records;
  return 0;
}
int Collect(void*, int32_t i) { return 17 + i; }
int32_t Units(void*) { return 2; }
void List(void*, uint32_t* ids, int32_t n) {
  for (int32_t i = 0; i < n; ++i) ids[i] = uint32_t(100 + i);
}
bool g_tableOpened = false;
int TableOpen() {
  g_tableOpened = true;
  return 0;
}
int Build(void*, uint32_t) { return 0; }
// The progress callback decides whether the build continues: zero stops it, non-zero lets it go
// on.
int StopAtFirst(int, uint32_t, int32_t, int32_t) { return 0; }
int GoOn(int, uint32_t, int32_t, int32_t) { return 1; }
}  // namespace

TEST_F(CoreTest, RoadEventBuildDriver) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(tmq_hc_BuildRoadEventTable(nullptr, GoOn), 22);
  EXPECT_EQ(tmq_hc_BuildRoadEventTable("", GoOn), 22);
  EXPECT_EQ(tmq_hc_BuildRoadEventTable("in.dat", GoOn), 201) << "input cannot be opened";
  TmqModuleHooks* hk = tmq_hc_Hooks();
  hk->trexOpen = OpenInput;
  hk->trexCollect = Collect;
  hk->trexUnitCount = Units;
  hk->trexListUnits = List;
  hk->trexTableOpen = TableOpen;
  hk->trexBuildUnit = Build;
  // Stopping at record 0 returns that record's collect value, 17 + 0, before the table is opened.
  // This run must come first, because nothing sets the opened flag back.
  EXPECT_EQ(tmq_hc_BuildRoadEventTable("in.dat", StopAtFirst), 17);
  EXPECT_FALSE(g_tableOpened);
  // The same collect values don't fail the build when the callback lets it continue; it then ends
  // with 0.
  EXPECT_EQ(core_->baseApi.buildRoadEventTable("in.dat", GoOn), 0);
  EXPECT_TRUE(g_tableOpened);
}

TEST_F(CoreTest, Utf8SlotsAreBoundedAndReportStatus) {
  InitCore();
  const char16_t text[] = u"Sha Tin 沙田";
  char utf8[32];
  EXPECT_EQ(core_->baseApi.utf16ToUtf8(text, utf8, sizeof utf8), 0);
  // The eight ASCII characters take one byte each and the two Chinese ones three, 14 bytes in all.
  EXPECT_STREQ(utf8, "Sha Tin \xE6\xB2\x99\xE7\x94\xB0");
  char16_t back[16];
  EXPECT_EQ(core_->baseApi.utf8ToUtf16(utf8, back, 16), 0);
  EXPECT_EQ(std::u16string(back), std::u16string(text));
  char tiny[8] = "xxxxxxx";
  core_->baseApi.utf16ToUtf8(text, tiny, 6);  // refused or cut at a whole character
  // Index 6 is the first byte beyond the stated capacity of 6, although the array itself is
  // larger.
  EXPECT_EQ(tiny[6], 'x') << "nothing written past the capacity";
  EXPECT_EQ(core_->baseApi.utf8ToUtf16(nullptr, back, 16), -1);
  EXPECT_EQ(core_->baseApi.utf16ToGbk(text, utf8, 0), -1);
}

#if __has_include("util/textconv.h")
// With the shared utilities built, the GBK slots convert by the engine's tables.
TEST_F(CoreTest, GbkSlotsThroughTheSharedUtilities) {
  InitCore();
  char gbk[8] = {};
  EXPECT_EQ(core_->baseApi.utf16ToGbk(u"沙田", gbk, sizeof gbk), 0);
  // Each of the two characters becomes two GBK bytes, so 4 bytes and the terminator fit in the 8.
  EXPECT_STREQ(gbk, "\xC9\xB3\xCC\xEF");
  char16_t back[8] = {};
  EXPECT_EQ(core_->baseApi.gbkToUtf16(gbk, back, 8), 0);
  EXPECT_EQ(std::u16string(back), u"沙田");
}
#endif

namespace {
std::vector<std::string> g_resets;
void Note(const char* what) { g_resets.emplace_back(what); }
// Joining the argument to the name lets one comparison check both: a reset called with 2 is noted
// as "poi2".
void NoteWith(const char* what, int value) { g_resets.push_back(std::string(what) + std::to_string(value)); }
}  // namespace

// The module reset runs its steps in one fixed order, each for its own
// selector bits.
TEST_F(CoreTest, ModuleResetStepsFollowTheSelector) {
  TmqModuleHooks* hk = tmq_hc_Hooks();
  hk->rendererSuspendDraw = [] { Note("suspend"); };
  hk->storesFreeMapItems = [] { Note("items"); };
  hk->mapResetCaches = [] { Note("caches"); };
  hk->rendererResetState = [] { Note("renderer"); };
  hk->poiReset = [](int which) { NoteWith("poi", which); };
  hk->locReset = [](int v) { NoteWith("loc", v); };
  hk->routeReset = [](int v) { NoteWith("route", v); };
  hk->avoidedRoadsReset = [](int v) { NoteWith("avoid", v); };
  hk->routeFacadeReset = [] { Note("facade"); };
  // These three steps run together and in this order wherever the view is reset, so the cases
  // below share them.
  const std::vector<std::string> view = {"items", "caches", "renderer"};
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // Selector bits do not simply add steps; they can change an argument as well. Bit 0x2 passes 1
  // to the avoided-roads reset, where the other selectors that reach it pass 0, and bit 0x10
  // leaves the POI and location modules alone.
  const struct {
    uint32_t selector;
    std::vector<std::string> steps;
  } cases[] = {
      {0xFFFF, join({{"suspend"}, view, {"poi1", "poi2", "loc1", "route0", "avoid0", "facade"}})},
      {0x10, join({{"suspend"}, view, {"route0", "avoid0", "facade"}})},
      {0x2, join({{"suspend"}, view, {"poi1", "loc1", "avoid1", "facade"}})},
      {0x8, join({view, {"poi1", "poi2", "loc1", "avoid0", "facade"}})},
      {0x200, join({view, {"poi1"}})},  // a change of screen size
      {0x40, {"poi1", "poi2"}},
      {0x80, {"poi1", "avoid0"}},
      {0x20, {"poi1", "poi2", "avoid0", "facade"}},
      {0x1, {"poi1"}},
  };
  for (const auto& c : cases) {
    g_resets.clear();
    tmq_hc_ResetModules(c.selector, 0);
    // Comparing whole lists catches a missing, an extra and a misplaced step alike.
    EXPECT_EQ(g_resets, c.steps) << "selector 0x" << std::hex << c.selector;
  }
}

namespace {
int g_trafficUpdates = 0;
void* g_noticed = nullptr;
int32_t g_area[3] = {7, 7, 7};
// Starts at a non-null address that is never read, so a null found here can only have come from
// the hook.
const int32_t* g_listed = reinterpret_cast<const int32_t*>(1);
int g_redraws = 0;
// Serves only as an address to store and compare.
void Proc() {}
}  // namespace

// Options 8, 10, 12 and 18 reach the route-following events module and the
// renderer; option 18 needs that module.
TEST_F(CoreTest, EventsModuleOptions) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  TmqModuleHooks* hk = tmq_hc_Hooks();
  hk->eventsPresent = [] { return 0; };
  core_->flags |= TMQ_CORE_ONLINE;
  // Being online is not enough for option 18: while the module reports itself absent, the option
  // is refused.
  EXPECT_EQ(tmq_hc_SetOption(18, 0), TMQ_ERR_NOT_READY);
  hk->eventsPresent = [] { return 1; };
  hk->eventsTrafficUpdate = [] { ++g_trafficUpdates; };
  hk->eventsOptionNotice = [](void* o) { g_noticed = o; };
  hk->eventsSetArea = [](const int32_t w[3]) { std::memcpy(g_area, w, sizeof g_area); };
  hk->rendererListFeatures = [](const int32_t* area) { g_listed = area; };
  hk->markFullRedraw = [] { ++g_redraws; };
  g_trafficUpdates = 0;

  int object = 0;
  EXPECT_EQ(tmq_hc_SetOption(8, reinterpret_cast<intptr_t>(&object)), 0);
  EXPECT_EQ(core_->optionObject, &object);
  EXPECT_EQ(g_noticed, &object);
  EXPECT_EQ(g_trafficUpdates, 1);
  EXPECT_EQ(tmq_hc_SetOption(8, 0), 0);
  EXPECT_EQ(core_->optionObject, nullptr);
  EXPECT_EQ(g_trafficUpdates, 1) << "no object, no update";

  intptr_t rec[11] = {};
  // Entries 4 and 5 of the record are the two traffic requests, and entry 10 is the transport
  // word.
  rec[4] = reinterpret_cast<intptr_t>(&Proc);
  rec[10] = 77;
  EXPECT_EQ(tmq_hc_SetOption(10, reinterpret_cast<intptr_t>(rec)), 0);
  EXPECT_EQ(g_trafficUpdates, 2) << "the traffic requests were not both set before";
  EXPECT_EQ(core_->sync.transportWord, 77);
  rec[5] = reinterpret_cast<intptr_t>(&Proc);
  // An update follows as long as the two requests were not both set before the call. The first
  // call finds none and the second finds one, so each triggers an update; the third finds both and
  // does not.
  EXPECT_EQ(tmq_hc_SetOption(10, reinterpret_cast<intptr_t>(rec)), 0);
  EXPECT_EQ(g_trafficUpdates, 3);
  EXPECT_EQ(tmq_hc_SetOption(10, reinterpret_cast<intptr_t>(rec)), 0);
  EXPECT_EQ(g_trafficUpdates, 3) << "both were set already";
  EXPECT_EQ(core_->sync.trafficRequest[1], &Proc);
  EXPECT_EQ(tmq_hc_SetOption(10, 0), 0);
  EXPECT_EQ(core_->sync.trafficRequest[0], nullptr);
  EXPECT_EQ(core_->sync.transportWord, 0);

  // Switching traffic on causes no update, only the change back to off does.
  EXPECT_EQ(tmq_hc_SetOption(12, 1), 0);
  EXPECT_EQ(g_trafficUpdates, 3);
  EXPECT_EQ(tmq_hc_SetOption(12, 0), 0);
  EXPECT_EQ(g_trafficUpdates, 4) << "traffic switched off";

  const int32_t area[3] = {5, 6, 8};
  // One call must reach three places: the events module gets the three words, the renderer gets
  // the caller's own pointer, and a full redraw is requested.
  EXPECT_EQ(tmq_hc_SetOption(18, reinterpret_cast<intptr_t>(area)), 0);
  EXPECT_EQ(std::vector<int32_t>(g_area, g_area + 3), std::vector<int32_t>({5, 6, 8}));
  EXPECT_EQ(g_listed, area);
  EXPECT_EQ(g_redraws, 1);
  EXPECT_NE(core_->state->stateBits & 1, 0u);
  EXPECT_EQ(tmq_hc_SetOption(18, 0), 0);
  // A null area is passed to the events module as 0, 0, -1 rather than as a null pointer, while
  // the renderer does receive null.
  EXPECT_EQ(std::vector<int32_t>(g_area, g_area + 3), std::vector<int32_t>({0, 0, -1}));
  EXPECT_EQ(g_listed, nullptr) << "the renderer lists its loaded units";
  EXPECT_EQ(core_->state->stateBits & 1, 0u);
}

namespace {
uint8_t g_locRecord[8] = {};
intptr_t g_mapValue = 0;
}  // namespace

// Option 9 hands 8 bytes to the location module (a null record is refused);
// option2 type 0 a value to the map module; each answers with the module, and
// a module's own hook takes the value.
TEST_F(CoreTest, LocationRecordAndMapValueOptions) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  core_->flags |= TMQ_CORE_ONLINE;
  EXPECT_EQ(tmq_hc_SetOption(9, 0), TMQ_ERR_BAD_ARGUMENT);
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The location module created with the core takes the record as its track
  // settings.
  EXPECT_EQ(tmq_hc_SetOption(9, reinterpret_cast<intptr_t>(bytes)), 0);
  // Unlike the location module, the map module has nothing to take the value until its hook is
  // set, so the same call succeeds only further down.
  EXPECT_EQ(tmq_hc_SetOption2(0, 5), TMQ_ERR_NOT_READY);
  TmqModuleHooks* hk = tmq_hc_Hooks();
  hk->locSetRecord = [](const uint8_t b[8]) {
    std::memcpy(g_locRecord, b, sizeof g_locRecord);
    return 0;
  };
  hk->mapSetRecordValue = [](intptr_t v) {
    g_mapValue = v;
    return 0;
  };
  EXPECT_EQ(tmq_hc_SetOption(9, reinterpret_cast<intptr_t>(bytes)), 0);
  // The earlier call left this buffer at zero because no hook was set then; the match therefore
  // proves that the second call went through the hook.
  EXPECT_EQ(std::memcmp(g_locRecord, bytes, 8), 0);
  EXPECT_EQ(tmq_hc_SetOption2(0, 5), 0);
  EXPECT_EQ(g_mapValue, 5);
}
