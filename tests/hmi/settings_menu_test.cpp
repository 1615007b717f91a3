// The settings menu as data: the trim to the machine's features, the state and
// value text of the rows and what a changed row writes.
#include "hmi/settings/settings_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "hmi/config_fields.h"
#include "hmi/settings/settings_record.h"
#include "util/byte_io.h"
#include "util/textconv.h"

namespace {

namespace hs = hmi_settings;

// Runs the settings menu against one global World that plays the configuration, the settings
// record, the map mode, the route options and the modules. The fixture hands the model pointers
// into World and fills the service tables with lambdas that log into it. A test trims the menu
// first, then either fills the rows from the record or changes a row and applies it, and compares
// row texts, record bytes and logged calls. Rows are looked up by id because the trim shifts their
// positions.
struct World {
  std::vector<uint8_t> config = std::vector<uint8_t>(hmi_cfg::kRecordSize, 0);
  std::vector<uint8_t> settings = std::vector<uint8_t>(hs::kSize, 0);
  TmqHmiMapMode mode{};
  TmqRouteOptions options{};
  // lightSet starts at -1 so that a written 0 can be told from no write at all.
  int32_t light = 0, lightSet = -1, timerStops = 0, pending = 0, inputParameter = 0;
  std::vector<int32_t> styles, dialects;
  // Hook 43 is logged as 43, hooks 44 and 46 share the entry 4446, and hooks 45 and 47 log 1000
  // plus the row they were given.
  std::vector<int32_t> hooks;
  // Its size is also the category count, so an empty list means no categories.
  std::vector<int32_t> shown;  // POI categories' shown flags
  std::vector<int32_t> accessModes;
};
World g;

// Row texts are GBK bytes; they are widened here so that they can be compared with the UTF-16
// literals.
std::u16string Wide(const char* gbk) {
  char16_t out[128] = {};
  tmq_port_GbkToWcs(gbk, out, 128);
  return out;
}

class SettingsMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the model gets its pointers: assigning a new World replaces the vectors'
    // buffers, and earlier pointers into them would dangle.
    g = World{};
    tmq_hmi_ResetSettingsModel();
    tmq_hmi_ResetSettingsServices();
    tmq_hmi_FillDefaultSettings(g.settings.data(), g.config.data(), 0);
    // Holds the times 07:00 and 19:00: 7 from bit 8 and 19 from bit 19, with both minute fields 0.
    g.mode.word1 = 0x00980700;
    tmq_hmi_SetSettingsModelRecord(g.settings.data(), &g.mode);
    TmqSettingsMenuServices& s = tmq_hmi_SettingsMenuServices();
    s.config = [] { return static_cast<const uint8_t*>(g.config.data()); };
    s.getRouteOptions = [](TmqRouteOptions* o) { return *o = g.options, 0; };
    s.setRouteOptions = [](const TmqRouteOptions* o) { return g.options = *o, 0; };
    s.lightState = [] { return g.light; };
    s.setLightState = [](int32_t v) { g.lightSet = v; };
    s.stopDayNightTimer = [] { ++g.timerStops; };
    s.switchResourceSet = [](int32_t v) { g.styles.push_back(v); };
    s.markPending = [] { ++g.pending; };
    s.setInputParameter = [](int32_t v) { g.inputParameter = v; };
    s.poiCategoryCount = [] { return static_cast<int32_t>(g.shown.size()); };
    s.poiCategoryShown = [](int32_t i) { return g.shown[static_cast<size_t>(i)]; };
    s.poiAccessMode = [](int32_t m) { g.accessModes.push_back(m); };
    // The unary plus turns each lambda into a plain function pointer, which the cast needs. The
    // parameters for a number must match the type the caller casts back to, because a call through
    // another type is undefined.
    s.hook = [](int32_t n) -> void* {
      switch (n) {
        case 43:
          return reinterpret_cast<void*>(+[](void*, const uint8_t*) { return g.hooks.push_back(43), 0; });
        case 44:
        case 46:
          return reinterpret_cast<void*>(+[](void*, void*) { return g.hooks.push_back(4446), 0; });
        case 45:
        case 47:
          return reinterpret_cast<void*>(+[](void*, void*, int32_t r) { return g.hooks.push_back(1000 + r), 0; });
        default:
          return nullptr;
      }
    };
    TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
    sv.getModeWords = [](TmqHmiMapMode* m) { return *m = g.mode, 0; };
    sv.setModeWords = [](const TmqHmiMapMode* m) { return g.mode = *m, 0; };
    sv.setDialect = [](int d) { return g.dialects.push_back(d), 0; };
  }
  // The model and the service tables are global and refer to this test's data and lambdas, so both
  // are reset for whatever runs next.
  void TearDown() override {
    tmq_hmi_ResetSettingsModel();
    tmq_hmi_ResetSettingsServices();
  }
  TmqSettingsModel& M() { return tmq_hmi_SettingsModel(); }
  // The starting point from which cases switch single features off. A style entry of 0 or more is
  // present, -1 is absent.
  TmqSettingsFeatures AllFeatures() {
    TmqSettingsFeatures f{};
    f.level3d = 5;
    for (int i = 0; i < 5; ++i) f.styleEntries[i] = i;
    f.startupWarning = f.mapMoveChoice = f.headlight = f.fourRoutes = 1;
    return f;
  }
  std::vector<int> Items() {
    std::vector<int> v;
    for (int i = 0; i < M().itemCount; ++i) v.push_back(M().items[i].itemId);
    return v;
  }
  std::vector<int> Options(int item) {
    std::vector<int> v;
    for (int i = 0; i < M().optionCount; ++i)
      if (M().options[i].itemId == item) v.push_back(M().options[i].optionId);
    return v;
  }
  // Returns -1 when the trim has removed the row. ItemValue uses the result as an index unchecked,
  // so it may only be asked for rows that are still there.
  int ItemRow(int item) {
    for (int i = 0; i < M().itemCount; ++i)
      if (M().items[i].itemId == item) return i;
    return -1;
  }
  int OptionRow(int option) {
    for (int i = 0; i < M().optionCount; ++i)
      if (M().options[i].optionId == option) return i;
    return -1;
  }
  std::u16string ItemValue(int item) { return Wide(M().items[ItemRow(item)].value); }
  std::u16string OptionValue(int option) { return Wide(M().options[OptionRow(option)].value); }
  // Chooses an option row as M71 does: a radio row is selected, a check row flips.
  void Choose(int option) {
    const int row = OptionRow(option);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(row, 0) << option;
    M().currentItem = M().options[row].itemId;
    // The select and apply calls get just the model and a row, so the current item and its first
    // option row have to be in the model before them.
    M().firstOption = static_cast<int16_t>(tmq_hmi_FirstOptionRow(&M(), M().currentItem));
    // A check row is flipped before the apply, which writes the state it finds: a prompt that was
    // on is stored as 0.
    if (M().options[row].kind == kSettingsCheck)
      M().options[row].state ^= 1;
    else
      tmq_hmi_SelectOptionRow(&M(), row);
    tmq_hmi_M71_ApplyOption(&M(), row);
  }
};

TEST_F(SettingsMenu, AFullyEquippedMachineKeepsEveryRowInTableOrder) {
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  EXPECT_EQ(M().itemCount, 18);
  EXPECT_EQ(M().optionCount, 33);
  // Table order, not id order: 20 stands before 19.
  EXPECT_EQ(Options(8), (std::vector<int>{18, 20, 19, 21}));
  EXPECT_EQ(Wide(M().items[13].name), u"路径计算后不弹出行程概览，直接导航");
  EXPECT_EQ(Wide(M().options[OptionRow(23)].name), u"    100m");
  EXPECT_EQ(Wide(M().options[OptionRow(32)].name), u"不弹出选路方式，使用：");
  // Still the table's own text. No fill has run yet, and the mode word would give 07:00-19:00.
  EXPECT_EQ(OptionValue(4), u"07:30-09:30");
  EXPECT_EQ(OptionValue(27), u"未设置");
  EXPECT_EQ(g.hooks, (std::vector<int32_t>{43}));
}

TEST_F(SettingsMenu, TheTrimRemovesTheRowsOfAbsentFeatures) {
  struct Case {
    const char* what;
    void (*change)(TmqSettingsFeatures&);
    std::vector<int> items;
    std::vector<int> style, dayNight, route;
  };
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  // Level 1 drops items 0 and 5, and a single style drops item 3 while its one option stays in the
  // option list. Missing headlights or four routes remove just an option, 2 or 30, and leave all
  // items.
  const Case cases[] = {
      {"3-D level 1", [](TmqSettingsFeatures& f) { f.level3d = 1; },
       {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {5, 6, 7, 8, 9}, {0, 1, 2, 3, 4}, {30, 31, 32}},
      {"one style", [](TmqSettingsFeatures& f) { f.styleEntries[1] = f.styleEntries[2] = f.styleEntries[3] =
                                                     f.styleEntries[4] = -1; },
       {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {5}, {0, 1, 2, 3, 4}, {30, 31, 32}},
      {"no style at all keeps the row, with an empty list",
       [](TmqSettingsFeatures& f) { for (int32_t& e : f.styleEntries) e = -1; }, all, {}, {0, 1, 2, 3, 4},
       {30, 31, 32}},
      {"no warning, no map-move choice", [](TmqSettingsFeatures& f) { f.startupWarning = f.mapMoveChoice = 0; },
       {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}, {5, 6, 7, 8, 9}, {0, 1, 2, 3, 4}, {30, 31, 32}},
      {"no headlights, no four routes", [](TmqSettingsFeatures& f) { f.headlight = f.fourRoutes = 0; }, all,
       {5, 6, 7, 8, 9}, {0, 1, 3, 4}, {31, 32}},
  };
  for (const Case& c : cases) {
    TmqSettingsFeatures f = AllFeatures();
    c.change(f);
    // The same model is trimmed again for each case, so the trim has to start from the full table
    // and not from the rows the previous case left.
    tmq_hmi_TrimSettingsMenu(&M(), f);
    EXPECT_EQ(Items(), c.items) << c.what;
    EXPECT_EQ(Options(3), c.style) << c.what;
    EXPECT_EQ(Options(1), c.dayNight) << c.what;
    EXPECT_EQ(Options(12), c.route) << c.what;
  }
}

TEST_F(SettingsMenu, TheFeaturesComeFromTheConfigurationAndTheStyleLibraries) {
  g.config[hmi_cfg::kGlLevel] = 4;
  g.config[hmi_cfg::kHeadlight] = 1;
  // -1 marks a library that was not found; the positions are kept, so entry 2 is still 9 after the
  // gap at entry 1.
  const int32_t ids[5] = {7, -1, 9, -1, -1};
  const TmqSettingsFeatures f = tmq_hmi_SettingsFeatures(g.config.data(), ids);
  EXPECT_EQ(f.level3d, 4);
  EXPECT_EQ(f.headlight, 1);
  EXPECT_EQ(f.fourRoutes, 0);
  EXPECT_EQ(f.styleEntries[1], -1);
  EXPECT_EQ(f.styleEntries[2], 9);
}

TEST_F(SettingsMenu, MenuRowsShowTheSettingsRecord) {
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  uint8_t* s = g.settings.data();
  wr_u16(g.config.data() + hmi_conf::kVolumeMinimum, 0);
  wr_u16(g.config.data() + hmi_conf::kVolumeMaximum, 20);
  // Volume 5 in a range of 0 to 20 is shown as 25 percent.
  wr_i16(s + hs::kVolume, 5);
  s[hs::kUiStyle] = 3;
  s[hs::kDayNightMode] = 4;
  s[hs::kDialect] = 9;
  s[hs::kAskSearchRange] = 1;
  s[hs::kBookReminder] = 1;
  wr_i16(s + hs::kBookReminderDistance, 300);
  // One hidden category among three reads as partly set. All shown reads as fully set, and an
  // empty list as not set.
  g.shown = {1, 0, 1};
  tmq_hmi_M7_FillValues(&M());
  EXPECT_EQ(ItemValue(1), u"自动（自定义时间段）");
  EXPECT_EQ(ItemValue(2), u"部分设置");
  // One fill switches the access mode to 2 and later to 1, and does so once.
  EXPECT_EQ(g.accessModes, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(ItemValue(3), u"绿版");  // while its option row reads "春尚"
  EXPECT_EQ(ItemValue(4), u"QWERTY");
  EXPECT_EQ(ItemValue(7), u"25");
  EXPECT_EQ(ItemValue(8), u"标准普通话");
  EXPECT_EQ(ItemValue(9), u"300m");
  EXPECT_EQ(ItemValue(11), u"");
  EXPECT_EQ(M().items[ItemRow(14)].state, 0);  // the inverse of the range prompt
  EXPECT_EQ(M().items[ItemRow(0)].state, 1);
  // Mute wins over the stored volume of 5, and the switched-off reminder wins over its stored 300
  // m.
  s[hs::kMute] = 1;
  s[hs::kBookReminder] = 0;
  g.shown = {1, 1, 1};
  tmq_hmi_M7_FillValues(&M());
  EXPECT_EQ(ItemValue(7), u"静音");
  EXPECT_EQ(ItemValue(9), u"未设置");
  EXPECT_EQ(ItemValue(2), u"全部设置");
  g.shown = {};
  tmq_hmi_M7_FillValues(&M());
  EXPECT_EQ(ItemValue(2), u"未设置");
  EXPECT_EQ(g.hooks.back(), 4446);
}

TEST_F(SettingsMenu, TheVolumePercentageSurvivesATinyOrEmptyRange) {
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  wr_u16(g.config.data() + hmi_conf::kVolumeMinimum, 0);
  wr_u16(g.config.data() + hmi_conf::kVolumeMaximum, 300);
  wr_i16(g.settings.data() + hs::kVolume, 2);
  tmq_hmi_M7_FillValues(&M());
  EXPECT_EQ(ItemValue(7), u"1");  // range / 100 = 3 is at least the volume
  // Now the minimum equals the maximum. A plain percentage would divide by zero here; the row has
  // to read 0.
  wr_u16(g.config.data() + hmi_conf::kVolumeMaximum, 0);
  wr_i16(g.settings.data() + hs::kVolume, 0);
  tmq_hmi_M7_FillValues(&M());
  EXPECT_EQ(ItemValue(7), u"0");
}

TEST_F(SettingsMenu, OptionRowsShowTheSettingsRecord) {
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  uint8_t* s = g.settings.data();
  // Day 06:30, night 18:45.
  g.mode.word1 = (6u << 8) | (30u << 13) | (18u << 19) | (45u << 24);
  s[hs::kDayNightMode] = 1;
  // The warnings are one byte per row: offset 1 belongs to option 28, so 27 and 29 keep their
  // speeds.
  s[hs::kOverspeedWarnings + 1] = 0;
  // Calculation mode 2 selects option 32, which then shows the stored preference as its value;
  // here 8 reads as distance first.
  s[hs::kRouteCalcMode] = 2;
  s[hs::kRoutePreference] = 8;
  s[hs::kDialect] = 2;
  tmq_hmi_M71_FillValues(&M());
  EXPECT_EQ(OptionValue(4), u"06:30-18:45");
  EXPECT_EQ(M().options[OptionRow(1)].state, 1);
  EXPECT_EQ(M().options[OptionRow(0)].state, 0);
  EXPECT_EQ(OptionValue(27), u"120km/h");
  EXPECT_EQ(OptionValue(28), u"未设置");
  EXPECT_EQ(OptionValue(29), u"60km/h");
  EXPECT_EQ(M().options[OptionRow(32)].state, 1);
  EXPECT_EQ(OptionValue(32), u"距离优先");
  EXPECT_EQ(M().options[OptionRow(20)].state, 1);  // Taiwanese Mandarin is dialect 2
  EXPECT_EQ(M().options[OptionRow(23)].state, 1);  // 100 m
  EXPECT_EQ(M().options[OptionRow(22)].state, 1);
}

TEST_F(SettingsMenu, ChoosingADayNightModeSetsTheMapsKindAndTheTimer) {
  g.config[hmi_cfg::kHeadlight] = 1;
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  uint8_t* s = g.settings.data();
  struct Case {
    int option;
    int32_t light;
    uint32_t kind;
    uint8_t isDay;
    int stops;
  };
  // Columns are option, headlight state, expected kind, day flag and timer stops. Option 2 follows
  // the headlights: state 1 gives day with kind 1, state 6 gives night with kind 2. Option 4 gives
  // kind 0.
  const Case cases[] = {{0, 0, 1, 1, 1}, {1, 0, 2, 0, 1}, {2, 1, 1, 1, 1}, {2, 6, 2, 0, 1}, {4, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    g.timerStops = 0;
    g.light = c.light;
    // Cleared for each case, so a 1 found afterwards was written by this choice.
    s[hs::kDayChoice] = 0;
    Choose(c.option);
    EXPECT_EQ(s[hs::kDayNightMode], c.option);
    // The kind is the two-bit field at bits 6 and 7 of the first mode word.
    EXPECT_EQ((g.mode.word1 >> 6) & 3u, c.kind) << c.option;
    EXPECT_EQ(s[hs::kDayChoice], c.isDay) << c.option;
    EXPECT_EQ(g.lightSet, c.isDay) << c.option;
    EXPECT_EQ(g.timerStops, c.stops) << c.option;
  }
  // Mode 3 keeps the kind and leaves the timer running.
  g.mode.word1 = (g.mode.word1 & ~0xC0u) | (2u << 6);
  g.timerStops = 0;
  Choose(3);
  EXPECT_EQ((g.mode.word1 >> 6) & 3u, 2u);
  EXPECT_EQ(g.timerStops, 0);
  EXPECT_EQ(M().options[OptionRow(3)].state, 1);
  EXPECT_EQ(M().options[OptionRow(2)].state, 0);
  EXPECT_GT(g.pending, 0);
}

TEST_F(SettingsMenu, ChoosingTheCurrentStyleSwitchesNoResources) {
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  // Style options start at id 5, so style 1 is option 6 and choosing it changes nothing. Option 9
  // is style 4 and does switch the resources.
  g.settings[hs::kUiStyle] = 1;
  Choose(6);
  EXPECT_TRUE(g.styles.empty());
  Choose(9);
  EXPECT_EQ(g.styles, (std::vector<int32_t>{4}));
  EXPECT_EQ(g.settings[hs::kUiStyle], 4);
}

TEST_F(SettingsMenu, OtherOptionsWriteTheRecordAndTheModules) {
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  uint8_t* s = g.settings.data();
  Choose(10);
  EXPECT_EQ(s[hs::kKeyboardLayout], 0);
  Choose(15);
  EXPECT_EQ(s[hs::kDetail3d], 3);
  // Option 17 stores move mode 1 and sends input flags 15; option 16 sends 29.
  Choose(17);
  EXPECT_EQ(s[hs::kMapMoving], 1);
  EXPECT_EQ(g.inputParameter, 15);
  Choose(16);
  EXPECT_EQ(g.inputParameter, 29);
  Choose(21);
  EXPECT_EQ(s[hs::kDialect], 3);
  EXPECT_EQ(g.dialects, (std::vector<int32_t>{3}));
  // The distance goes to two places, the record and the route options, and choosing it also leaves
  // the reminder bit 22 set.
  Choose(26);
  EXPECT_EQ(rd_i16(s + hs::kBookReminderDistance), 500);
  EXPECT_EQ(g.options.reminderRadius, 500);
  EXPECT_NE(g.options.optFlags & (1u << 22), 0u);
  // Loads row 22 with the record's state, which is on, so that the flip in Choose turns it off.
  tmq_hmi_M71_FillValues(&M());
  Choose(22);  // the prompt switch flips off
  EXPECT_EQ(s[hs::kBookReminder], 0);
  EXPECT_EQ(g.options.optFlags & (1u << 22), 0u);
  // Route mode: leaving "use the preference" clears its value text.
  s[hs::kRouteCalcMode] = 2;
  tmq_hmi_M71_FillValues(&M());
  EXPECT_EQ(OptionValue(32), u"推荐路径");
  Choose(31);
  EXPECT_EQ(s[hs::kRouteCalcMode], 1);
  EXPECT_EQ(OptionValue(32), u"");
  // The hook receives the row position after the trim, not the option id.
  EXPECT_EQ(g.hooks.back(), 1000 + OptionRow(31));
}

TEST_F(SettingsMenu, CheckRowsOfTheMenuWriteTheirFlags) {
  tmq_hmi_TrimSettingsMenu(&M(), AllFeatures());
  uint8_t* s = g.settings.data();
  struct Case {
    int item;
    int field;
    uint8_t state, expected;
  };
  // The stored byte equals the row's state except for item 14, which is worded as the inverse:
  // state 1 stores 0.
  const Case cases[] = {{0, hs::kTransitions, 0, 0}, {13, hs::kDirectGuidance, 1, 1},
                        {14, hs::kAskSearchRange, 1, 0}, {15, hs::kStartupNotice, 0, 0},
                        {10, hs::kUserCameraPrompts, 0, 0}};
  for (const Case& c : cases) {
    M().items[ItemRow(c.item)].state = c.state;
    // Zeroed for each row, so the check below proves exactly one mark per applied row.
    g.pending = 0;
    tmq_hmi_M7_ApplyItem(&M(), ItemRow(c.item));
    EXPECT_EQ(s[c.field], c.expected) << c.item;
    EXPECT_EQ(g.pending, 1) << c.item;
  }
  // Relies on the order of the cases: item 10 comes last with state 0, so bit 21 must be clear
  // here before the next lines set it again.
  EXPECT_EQ(g.options.optFlags & (1u << 21), 0u);
  M().items[ItemRow(10)].state = 1;
  tmq_hmi_M7_ApplyItem(&M(), ItemRow(10));
  EXPECT_NE(g.options.optFlags & (1u << 21), 0u);
  // Rows without a case change nothing but still reach the hook.
  g.pending = 0;
  tmq_hmi_M7_ApplyItem(&M(), ItemRow(7));
  EXPECT_EQ(g.pending, 0);
  EXPECT_EQ(g.hooks.back(), 1000 + ItemRow(7));
}

}  // namespace
