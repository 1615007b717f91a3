// The parameter files: first start, files read back byte for byte, damaged,
// truncated and out-of-range files kept aside and replaced by defaults, the
// deferred save and the smaller files.
#include <algorithm>

#include "hmi_fixture.h"
#include "plugin/plugin_state.h"
#include "util/md5.h"

using namespace hmitest;
namespace hs = hmi_settings;
namespace body = hmi_params_body;

namespace {

// The body of a file starts here. Offsets into the body are added to this one to reach a byte of
// the file.
constexpr size_t kHeader = kUdFileHeaderSize;

// The POI module's class order list as the tests set it.
std::vector<uint8_t> g_poiOrder;
// A copy of what was last handed to the POI module. An empty copy could come from a null list or
// from a length of 0, so g_poiNull records which it was.
std::vector<uint8_t> g_poiHanded;
bool g_poiNull = false;
// Copies at most capacity bytes but returns the full length, so a null out asks for the size
// alone. With 300 entries it returns 1200 whatever the capacity, which lets a test offer more than
// the file holds.
int32_t GetPoiOrder(uint8_t* out, int32_t capacity) {
  if (out) std::copy_n(g_poiOrder.begin(), std::min<size_t>(g_poiOrder.size(), capacity), out);
  return static_cast<int32_t>(g_poiOrder.size());
}
int SetPoiOrder(const uint8_t* list, int32_t length) {
  g_poiNull = list == nullptr;
  // A null list becomes an empty range, so nothing is read through it and the earlier copy is
  // dropped.
  g_poiHanded.assign(list ? list : nullptr, list ? list + length : nullptr);
  return 0;
}

// Entry i holds 1000 + i in four bytes, so a value tells its position: byte 8 starts entry 2 with
// 1002, and byte 996 starts entry 249 with 1249.
std::vector<uint8_t> Entries(int count) {
  std::vector<uint8_t> v(4 * count);
  for (int i = 0; i < count; ++i) wr_u32(v.data() + 4 * i, 1000 + i);
  return v;
}

// Sets the digest of a file of the file table after a change to its bytes.
void Redigest(std::vector<uint8_t>& f) {
  // The covered length is renewed too, because a spoiled file may have a new size. The file must
  // be longer than kUdFileHeaderDigestFrom, as the unsigned subtraction would wrap on a shorter
  // one.
  wr_u32(f.data() + kUdFileHeaderCovered, static_cast<uint32_t>(f.size() - kUdFileHeaderDigestFrom));
  // The digest goes to the very start of the file and is taken over everything from
  // kUdFileHeaderDigestFrom to the end.
  tmq_util_Md5(f.data() + kUdFileHeaderDigestFrom, static_cast<int32_t>(f.size() - kUdFileHeaderDigestFrom), f.data());
}

// Each test works on real files in the fixture's folder. The POI list lives in file-level
// variables because the service callbacks are plain functions, while the flag block is a member
// reached through the plug-in state.
class ParamFiles : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    // These variables outlive a test, so what the last one left must be cleared here.
    g_poiOrder.clear();
    g_poiHanded.clear();
    g_poiNull = false;
    tmq_hmi_Params().services.getPoiOrder = GetPoiOrder;
    tmq_hmi_Params().services.setPoiOrder = SetPoiOrder;
    // The head-unit plug-in's state with its flag block, the customer block.
    plugin_.flags = flags_;
    ctx_->pluginState = &plugin_;
  }
  void TearDown() override {
    // The context points at a member of this fixture, so the pointer is taken back before the
    // fixture goes away.
    ctx_->pluginState = nullptr;
    HmiTest::TearDown();
  }
  // Starts again as a new run would: the record cleared, the same files.
  void NewRun() {
    // The reset must come first, since it clears the root, the configuration pointer and the
    // callbacks set below. The flag block is not part of the record and keeps its bytes.
    tmq_hmi_ResetParams();
    TmqHmiParams& p = tmq_hmi_Params();
    std::strncpy(p.root, dir_.c_str(), sizeof p.root - 1);
    p.config = config_.data();
    p.services.getPoiOrder = GetPoiOrder;
    p.services.setPoiOrder = SetPoiOrder;
  }
  // Worked out anew from the test's current configuration, so it can be compared with what a first
  // start writes.
  std::vector<uint8_t> Defaults() {
    std::vector<uint8_t> s(hs::kSize, 0);
    tmq_hmi_FillDefaultSettings(s.data(), config_.data(), 0);
    return s;
  }
  // A copy, so later changes to the live record do not alter what a test compares against.
  std::vector<uint8_t> SettingsCopy() { return std::vector<uint8_t>(Settings(), Settings() + hs::kSize); }

  TmqPluginState plugin_{};
  uint8_t flags_[kHmiCustomBlockSize] = {};
};

}  // namespace

TEST_F(ParamFiles, FirstStartCreatesTheFoldersAndWritesDefaults) {
  g_poiOrder = Entries(3);
  EXPECT_EQ(tmq_hmi_LoadNaviParams(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/NaviParamsFile"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/AddrBook"));
  const std::vector<uint8_t> f = Read(Param("NaviParams.qvd"));
  // The body's 7484 bytes are 1000 for the POI class list and 6484 for all the rest.
  ASSERT_EQ(f.size(), kHeader + 7484u);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data() + kUdHeaderKindName), "NaviParams");
  EXPECT_EQ(rd_u32(f.data() + kUdHeaderVersionA), 201306u);
  EXPECT_EQ(rd_u32(f.data() + kUdHeaderVersionB), 6484u);
  EXPECT_TRUE(std::equal(f.begin() + kHeader, f.begin() + kHeader + hs::kSize, Defaults().begin()));
  EXPECT_EQ(rd_i32(f.data() + kHeader + body::kMapMode + hmi_mode::kX), kShaTinX) << "vehicle position stored";
  // Byte 8 starts the third entry, so the list was taken from the POI module on the first start.
  EXPECT_EQ(rd_u32(f.data() + kHeader + body::kPoiOrder + 8), 1002u);
  EXPECT_TRUE(Exists(Param("RestrictParams.qvd")));
  EXPECT_FALSE(Exists(Param("NaviParams.qvd.bad")));
}

TEST_F(ParamFiles, SavedSettingsComeBackByteForByte) {
  tmq_hmi_LoadNaviParams();
  uint8_t* s = Settings();
  s[hs::kRoutePreference] = 16;
  s[hs::kViewKind] = 1;
  s[hs::kScale2d] = 9;
  wr_i32(s + hs::kDistrict, 440300);
  // The product is cut to a byte, for example 37 * 7 = 259 is stored as 3. The 64 values still all
  // differ, so a shifted or swapped byte would show.
  for (int i = 0; i < 64; ++i) s[6300 + i] = static_cast<uint8_t>(i * 7);  // bytes of the pages
  // The last byte checked lies in the restriction table. It comes back after a save with
  // kHmiSaveSettings alone, so that flag must store this table too.
  tmq_hmi_Params().restrictions[9999] = 0x5A;
  const std::vector<uint8_t> saved = SettingsCopy();
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  const std::vector<uint8_t> file = Read(Param("NaviParams.qvd"));
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), file.begin() + kHeader)) << "stored byte for byte";

  // Clearing the record makes sure the values compared below were read from the files.
  NewRun();
  EXPECT_EQ(tmq_hmi_LoadNaviParams(), 0);
  EXPECT_EQ(SettingsCopy(), saved);
  EXPECT_EQ(tmq_hmi_Params().restrictions[9999], 0x5A);
  EXPECT_EQ(Read(Param("NaviParams.qvd")), file) << "a good file is not rewritten at load";
  EXPECT_FALSE(Exists(Param("NaviParams.qvd.bad")));
}

TEST_F(ParamFiles, PoiClassListIsPaddedOrCut) {
  tmq_hmi_LoadNaviParams();
  // 40 entries take 160 bytes, which leaves 840 of the 1000 to be filled with zeros.
  g_poiOrder = Entries(40);
  tmq_hmi_SaveNaviParams(kHmiSavePoiOrder);
  std::vector<uint8_t> f = Read(Param("NaviParams.qvd"));
  ASSERT_EQ(f.size(), kHeader + 7484u);
  const uint8_t* list = f.data() + kHeader + body::kPoiOrder;
  EXPECT_TRUE(std::equal(g_poiOrder.begin(), g_poiOrder.end(), list));
  EXPECT_TRUE(std::all_of(list + 160, list + 1000, [](uint8_t b) { return b == 0; })) << "840 zero bytes";

  // 300 entries would need 1200 bytes and 250 fit, so the last one stored is entry 249 at byte
  // 996.
  g_poiOrder = Entries(300);
  tmq_hmi_SaveNaviParams(kHmiSavePoiOrder);
  f = Read(Param("NaviParams.qvd"));
  ASSERT_EQ(f.size(), kHeader + 7484u) << "cut to 1000 bytes";
  EXPECT_EQ(rd_u32(f.data() + kHeader + body::kPoiOrder + 996), 1249u);

  g_poiOrder = std::vector<uint8_t>(10, 0x77);  // not a whole number of entries
  tmq_hmi_SaveNaviParams(kHmiSavePoiOrder);
  EXPECT_EQ(Read(Param("NaviParams.qvd")).size(), kHeader + 7484u);

  // The module's list differs from the file again, whose list still starts with the 0x77 bytes.
  // The load hands over 160 bytes, the length of the module's present list, but the content comes
  // from the file.
  g_poiOrder = Entries(40);
  NewRun();
  tmq_hmi_LoadNaviParams();
  EXPECT_FALSE(g_poiNull);
  ASSERT_EQ(g_poiHanded.size(), 160u);
  EXPECT_EQ(g_poiHanded[0], 0x77);
}

TEST_F(ParamFiles, CustomFlagAloneTouchesOnlyTheCustomerFile) {
  // This configuration byte switches the customer file on. At 0 a save with the custom flag writes
  // no such file, as the end of the test checks.
  config_[1228] = 1;
  tmq_hmi_LoadNaviParams();
  const std::vector<uint8_t> navi = Read(Param("NaviParams.qvd"));
  const std::vector<uint8_t> restrict = Read(Param("RestrictParams.qvd"));
  // The file is removed so that finding it again proves this save wrote it.
  std::filesystem::remove(Param("CustomParams.qvd"));
  // A setting changed in memory but not asked to be saved: had the custom flag written the
  // settings too, the comparison below would fail.
  Settings()[hs::kRoutePreference] = 8;
  flags_[0] = 42;
  tmq_hmi_SaveNaviParams(kHmiSaveCustom);
  const std::vector<uint8_t> custom = Read(Param("CustomParams.qvd"));
  ASSERT_EQ(custom.size(), kHeader + 1024u);
  EXPECT_EQ(custom[kHeader], 42);
  EXPECT_EQ(Read(Param("NaviParams.qvd")), navi);
  EXPECT_EQ(Read(Param("RestrictParams.qvd")), restrict);

  config_[1228] = 0;
  std::filesystem::remove(Param("CustomParams.qvd"));
  tmq_hmi_SaveNaviParams(kHmiSaveCustom);
  EXPECT_FALSE(Exists(Param("CustomParams.qvd"))) << "without the configuration's customer file";
}

namespace {

// Ways to spoil a good "NaviParams.qvd".
struct Damage {
  // Names the case in the failure messages.
  const char* what;
  void (*spoil)(std::vector<uint8_t>& f);
};
// Seven cases renew the digest, so the load must find the fault by looking at the kind, version,
// size or values. The changed byte keeps the old digest on purpose, and the 60-byte and empty
// files are cut without a new one.
const Damage kDamages[] = {
    {"version word B 6464", [](std::vector<uint8_t>& f) { wr_u32(f.data() + kUdHeaderVersionB, 6464), Redigest(f); }},
    {"another kind name", [](std::vector<uint8_t>& f) { f[kUdHeaderKindName] = 'X', Redigest(f); }},
    {"a changed byte under the digest", [](std::vector<uint8_t>& f) { f[kHeader + 3000] ^= 1; }},
    {"truncated inside the settings", [](std::vector<uint8_t>& f) { f.resize(kHeader + 3000), Redigest(f); }},
    {"truncated inside the header", [](std::vector<uint8_t>& f) { f.resize(60); }},
    {"view kind 3", [](std::vector<uint8_t>& f) { f[kHeader + hs::kViewKind] = 3, Redigest(f); }},
    {"2-D scale level 16", [](std::vector<uint8_t>& f) { f[kHeader + hs::kScale2d] = 16, Redigest(f); }},
    {"district 0", [](std::vector<uint8_t>& f) { wr_i32(f.data() + kHeader + hs::kDistrict, 0), Redigest(f); }},
    {"position north of the map grid",
     [](std::vector<uint8_t>& f) {
       wr_i32(f.data() + kHeader + body::kMapMode + hmi_mode::kY, 300000000), Redigest(f);
     }},
    {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }},
};

}  // namespace

TEST_F(ParamFiles, DamagedFileIsKeptAsideAndDefaultsWritten) {
  tmq_hmi_LoadNaviParams();
  Settings()[hs::kRoutePreference] = 16;
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  const std::vector<uint8_t> good = Read(Param("NaviParams.qvd"));
  for (const Damage& d : kDamages) {
    // Each case starts from the same good file, so the damages do not add up.
    std::vector<uint8_t> bad = good;
    d.spoil(bad);
    Write(Param("NaviParams.qvd"), bad);
    // Without this a file set aside in the round before could be taken for this round's.
    std::filesystem::remove(Param("NaviParams.qvd.bad"));
    NewRun();
    // The three values are kept apart: 16 is in the good file, 99 in memory, and 1 is the default.
    // Reading 1 therefore rules out both the damaged file and the old memory.
    Settings()[hs::kRoutePreference] = 99;
    EXPECT_EQ(tmq_hmi_LoadNaviParams(), 0) << d.what;
    EXPECT_EQ(Read(Param("NaviParams.qvd.bad")), bad) << d.what << ": the user's file kept aside";
    EXPECT_EQ(Settings()[hs::kRoutePreference], 1) << d.what << ": defaults";
    const std::vector<uint8_t> rewritten = Read(Param("NaviParams.qvd"));
    ASSERT_EQ(rewritten.size(), kHeader + 7484u) << d.what;
    EXPECT_EQ(rd_u32(rewritten.data() + kUdHeaderVersionB), 6484u) << d.what;
  }
}

TEST_F(ParamFiles, ChangedDataVersionResetsOnceWithoutSettingAside) {
  tmq_hmi_LoadNaviParams();
  Settings()[hs::kRoutePreference] = 16;
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  NewRun();
  // Set after the reset, which would clear it. The later NewRun does clear it, so the second load
  // is an ordinary one.
  tmq_hmi_Params().mapDataChanged = 1;
  tmq_hmi_LoadNaviParams();
  EXPECT_EQ(Settings()[hs::kRoutePreference], 1);
  EXPECT_FALSE(Exists(Param("NaviParams.qvd.bad")));
  NewRun();
  // Memory holds 2 before the load, so the 1 found afterwards was read from the file written by
  // the reset.
  Settings()[hs::kRoutePreference] = 2;
  tmq_hmi_LoadNaviParams();
  EXPECT_EQ(Settings()[hs::kRoutePreference], 1) << "the defaults written then are read now";
}

TEST_F(ParamFiles, StartupStyleCheck) {
  // With this value in the configuration the style is 3 whenever the file cannot give one.
  wr_u16(config_.data() + 1216, 0x8);
  EXPECT_EQ(tmq_hmi_CheckNaviParams(), 3) << "no file: configured style";
  tmq_hmi_LoadNaviParams();
  Settings()[hs::kUiStyle] = 1;
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  // Memory now says 4 and the file 1, so the answer shows which of them the check reads.
  Settings()[hs::kUiStyle] = 4;
  EXPECT_EQ(tmq_hmi_CheckNaviParams(), 1) << "from the intact file";
  std::vector<uint8_t> f = Read(Param("NaviParams.qvd"));
  // The digest is not renewed, so the file no longer matches it.
  f[kHeader + 100] ^= 0xFF;
  Write(Param("NaviParams.qvd"), f);
  EXPECT_EQ(tmq_hmi_CheckNaviParams(), 3) << "damaged file: configured style";
}

TEST_F(ParamFiles, NothingIsSavedBeforeTheWarningIsAccepted) {
  tmq_hmi_LoadNaviParams();
  const std::vector<uint8_t> before = Read(Param("NaviParams.qvd"));
  // In this state both ways to save are tried, the direct call and the timer with pending flags,
  // and neither may touch the file.
  Settings()[hs::kWarningState] = 2;
  Settings()[hs::kRoutePreference] = 8;
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  config_[hmi_cfg::kTimerPeriod] = 5;
  tmq_hmi_AddPendingFlags(kHmiSaveSettings | kHmiSaveMapMode);
  tmq_hmi_OnParamTimer("A1");
  EXPECT_EQ(Read(Param("NaviParams.qvd")), before);
  // The warning state is put back first, so that the lock alone is left to refuse the save.
  Settings()[hs::kWarningState] = 0;
  wr_u32(Settings() + hs::kSaveLock, 1);
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  EXPECT_EQ(Read(Param("NaviParams.qvd")), before) << "save lock";
}

TEST_F(ParamFiles, DeferredSaveWaitsForTheTicksAndLeavesB0Pages) {
  tmq_hmi_LoadNaviParams();
  config_[hmi_cfg::kTimerPeriod] = 2;
  Settings()[hs::kRoutePreference] = 8;
  // The call returns the flags that were pending before it: nothing the first time, then the
  // settings flag.
  EXPECT_EQ(tmq_hmi_AddPendingFlags(kHmiSaveSettings), 0u);
  EXPECT_EQ(tmq_hmi_AddPendingFlags(kHmiSavePoiOrder), kHmiSaveSettings);
  // Reads the file again at each call, so it shows what is stored and not what is in memory.
  auto stored = [&] { return Read(Param("NaviParams.qvd"))[kHeader + hs::kRoutePreference]; };
  tmq_hmi_OnParamTimer("A1");
  tmq_hmi_OnParamTimer("A1");
  EXPECT_EQ(stored(), 1) << "4 seconds: not yet";
  // The tick on a B0 page neither saves nor drops the pending flags. The next tick on A1 writes
  // them and leaves pending at 0.
  tmq_hmi_OnParamTimer("B02");
  EXPECT_EQ(stored(), 1) << "not on a B0 page";
  tmq_hmi_OnParamTimer("A1");
  EXPECT_EQ(stored(), 8);
  EXPECT_EQ(tmq_hmi_Params().pending, 0u);

  Settings()[hs::kRoutePreference] = 16;
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  tmq_hmi_SavePendingParams();
  EXPECT_EQ(stored(), 16) << "shutdown writes what is pending";
}

TEST_F(ParamFiles, FmSelectionsRoundTripAndRefuseABadCount) {
  tmq_hmi_LoadNaviParams();
  TmqHmiParams& p = tmq_hmi_Params();
  EXPECT_EQ(p.fmLoaded, 1) << "loaded even on a first start, so that this run's choices are kept";
  p.fm.count = 2;
  p.fm.entry[0] = {7, 8830};
  p.fm.entry[1] = {3, 10170};
  EXPECT_EQ(tmq_hmi_SaveFmSelections(), 0);
  std::vector<uint8_t> f = Read(Param("fmselections.qvd"));
  // The body is a four-byte count and 400 bytes for the list.
  ASSERT_EQ(f.size(), kHeader + 404u);
  NewRun();
  tmq_hmi_LoadNaviParams();
  EXPECT_EQ(tmq_hmi_Params().fm.count, 2u);
  EXPECT_EQ(tmq_hmi_Params().fm.entry[1].value, 10170u);

  wr_u32(f.data() + kHeader, 51);
  // With a fresh digest the count is the one thing wrong with the file.
  Redigest(f);
  Write(Param("fmselections.qvd"), f);
  NewRun();
  tmq_hmi_LoadFmSelections();
  EXPECT_EQ(tmq_hmi_Params().fm.count, 0u) << "a count beyond the list";
  EXPECT_EQ(Read(Param("fmselections.qvd.bad")), f);

  NewRun();
  // The reset clears the loaded mark. Were the save allowed now, the empty list of the new run
  // would replace the stored choices.
  EXPECT_NE(tmq_hmi_SaveFmSelections(), 0) << "no save before a load in the same run";
}

TEST_F(ParamFiles, RestrictionAndCustomerTablesSurviveDamage) {
  config_[1228] = 1;
  tmq_hmi_LoadNaviParams();
  TmqHmiParams& p = tmq_hmi_Params();
  p.restrictions[0] = 1;
  flags_[1] = 2;
  tmq_hmi_SaveRestrictParams();
  tmq_hmi_SaveCustomParams();
  for (const char* name : {"RestrictParams.qvd", "CustomParams.qvd"}) {
    std::vector<uint8_t> f = Read(Param(name));
    // Half the file is gone and the digest is left as it was.
    f.resize(f.size() / 2);
    Write(Param(name), f);
  }
  // Memory gets 9 where the files were saved with 1 and 2, so any byte taken from a damaged file
  // would be seen.
  p.restrictions[0] = 9;
  flags_[1] = 9;
  EXPECT_EQ(tmq_hmi_LoadRestrictParams(), -1);
  // The results differ: a damaged customer file still gives 0 while the restriction table gives
  // -1, though both files are set aside and both tables keep their content.
  EXPECT_EQ(tmq_hmi_LoadCustomParams(), 0);
  EXPECT_EQ(p.restrictions[0], 9) << "table unchanged";
  EXPECT_EQ(flags_[1], 9) << "block unchanged";
  EXPECT_TRUE(Exists(Param("RestrictParams.qvd.bad")));
  EXPECT_TRUE(Exists(Param("CustomParams.qvd.bad")));
  std::filesystem::remove(Param("CustomParams.qvd"));
  EXPECT_EQ(tmq_hmi_LoadCustomParams(), 0);
  EXPECT_EQ(Read(Param("CustomParams.qvd")).size(), kHeader + 1024u) << "a missing customer file is written";
}

TEST_F(ParamFiles, TheCustomerFileCarriesThePluginsFlagBlockAcrossARun) {
  config_[1228] = 1;
  tmq_hmi_LoadNaviParams();  // first start: the files are written
  flags_[3] = 1;
  flags_[7] = 1;
  // The last byte of the block, which shows that the whole 1024 bytes make the trip.
  flags_[1023] = 0x5A;
  tmq_hmi_SaveNaviParams(kHmiSaveCustom);
  const std::vector<uint8_t> file = Read(Param("CustomParams.qvd"));
  ASSERT_EQ(file.size(), kHeader + 1024u);
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + kUdHeaderKindName), "CustomParams");
  EXPECT_EQ(rd_u32(file.data() + kUdHeaderVersionA), 201306u);
  EXPECT_EQ(rd_u32(file.data() + kUdHeaderVersionB), 1u);
  EXPECT_TRUE(std::equal(flags_, flags_ + 1024, file.begin() + kHeader)) << "the body is the flag block";

  // The next run: the plug-in's new block is zero until the start-up loads it.
  NewRun();
  // NewRun leaves the flag block alone, so it is zeroed here. Otherwise the old bytes would pass
  // for loaded ones.
  std::fill(std::begin(flags_), std::end(flags_), 0);
  tmq_hmi_LoadNaviParams();
  EXPECT_EQ(flags_[3], 1);
  EXPECT_EQ(flags_[7], 1);
  EXPECT_EQ(flags_[1023], 0x5A);

  // Without the plug-in's state there is no block to load or save.
  ctx_->pluginState = nullptr;
  // With a plug-in state a load would write a missing customer file, so its absence afterwards
  // shows that both calls gave up before writing.
  std::filesystem::remove(Param("CustomParams.qvd"));
  EXPECT_EQ(tmq_hmi_SaveCustomParams(), -1);
  EXPECT_EQ(tmq_hmi_LoadCustomParams(), -1);
  EXPECT_FALSE(Exists(Param("CustomParams.qvd")));
  // The second way to have no block: the state is there but its flags pointer is null.
  plugin_.flags = nullptr;
  ctx_->pluginState = &plugin_;
  EXPECT_EQ(tmq_hmi_SaveCustomParams(), -1) << "a state without a flag block";
}

TEST_F(ParamFiles, QueryHistoryIsClearedWhenDamaged) {
  tmq_hmi_LoadNaviParams();
  TmqHmiParams& p = tmq_hmi_Params();
  // The last byte of the 14464-byte history, so a body stored too short would be noticed.
  p.queryHistory[14463] = 3;
  tmq_hmi_SaveQueryHistory();
  p.queryHistory[14463] = 0;
  EXPECT_EQ(tmq_hmi_LoadQueryHistory(), 0);
  EXPECT_EQ(p.queryHistory[14463], 3);
  std::vector<uint8_t> f = Read(Param("QueryHistory.qvd"));
  f[kHeader + 10] ^= 1;
  Write(Param("QueryHistory.qvd"), f);
  EXPECT_EQ(tmq_hmi_LoadQueryHistory(), -1);
  // A damaged history is emptied, unlike the restriction and customer tables, which keep what is
  // in memory.
  EXPECT_EQ(p.queryHistory[14463], 0) << "cleared";
  EXPECT_EQ(Read(Param("QueryHistory.qvd.bad")), f);
  EXPECT_EQ(Read(Param("QueryHistory.qvd")).size(), kHeader + 14464u) << "written anew";
}

TEST_F(ParamFiles, UpdateTipIsFourRawBytes) {
  TmqHmiParams& p = tmq_hmi_Params();
  p.updateTip = 0x01020304;
  EXPECT_EQ(tmq_hmi_LoadUpdateTip(), 1);
  // The file is the bare number, lowest byte first, without the header and digest of the other
  // files.
  EXPECT_EQ(Read(Param("updatetip.qvd")), (std::vector<uint8_t>{4, 3, 2, 1})) << "missing: written";
  Write(Param("updatetip.qvd"), {9, 0, 0, 0});
  tmq_hmi_LoadUpdateTip();
  EXPECT_EQ(p.updateTip, 9u);
  // There is no digest to fail, so the length of three bytes is what gives the damage away. The
  // value in memory stays at 9 and a file of four bytes is written again.
  Write(Param("updatetip.qvd"), {1, 2, 3});
  tmq_hmi_LoadUpdateTip();
  EXPECT_EQ(p.updateTip, 9u);
  EXPECT_EQ(Read(Param("updatetip.qvd.bad")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Read(Param("updatetip.qvd")).size(), 4u);
}
