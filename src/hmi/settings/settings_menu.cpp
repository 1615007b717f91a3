// The settings menu and option tables: shipped rows, start-up trim, the state
// and value text of each row and the writes of a changed row.
#include "hmi/settings/settings_menu.h"

#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/config_fields.h"
#include "hmi/settings/settings_record.h"
#include "util/byte_io.h"
#include "util/textconv.h"

namespace {

namespace hs = hmi_settings;
namespace dn = hmi_daynight;

// One shipped row of the settings menu. The itemId, not the position in the table, ties a row to
// its case in item_value and tmq_hmi_M7_ApplyItem, because trimming shifts positions.
struct ItemRow {
  uint8_t group, kind, itemId;
  const char16_t* name;
  const char* page;  // editing page, null for none
};
// The rows of a group stand next to each other, and trimming keeps their order, so
// tmq_hmi_FirstGroupRow plus tmq_hmi_M7_CountGroupRows describes a group as one run. A new row
// belongs inside its group's run.
const ItemRow kItems[kSettingsMenuItems] = {
    {3, 0, 0, u"菜单动画效果", nullptr},
    {3, 2, 1, u"昼夜模式", "M71"},
    {3, 2, 2, u"兴趣点设置", "M70"},
    {3, 2, 3, u"界面风格", "M71"},
    {3, 2, 4, u"键盘布局", "M71"},
    {3, 2, 5, u"3D详细度", "M71"},
    {3, 2, 6, u"移图模式", "M71"},
    {4, 2, 7, u"音量", "M73"},
    {4, 2, 8, u"方言", "M71"},
    {4, 2, 9, u"地址簿提示", "M71"},
    {4, 0, 10, u"自定义电子眼提示", nullptr},
    {4, 2, 11, u"超速提示", "M71"},
    {5, 2, 12, u"默认路径计算方式", "M71"},
    {5, 0, 13, u"路径计算后不弹出行程概览，直接导航", nullptr},
    {5, 0, 14, u"周边搜索前不弹出搜索范围选择", nullptr},
    {5, 0, 15, u"开机特别提示", nullptr},
    {6, 2, 16, u"删除用户数据", nullptr},
    {6, 2, 17, u"初始化所有设置", nullptr},
};

// One shipped choice under a menu row: itemId names the ItemRow it belongs to. The value is only
// the starting text; option_value clears it and writes the current one.
struct OptionRow {
  uint8_t optionId, itemId, kind;
  const char16_t* name;
  const char16_t* value;
};
// Within an item the stored setting is the optionId minus the item's first id, so ids must stay
// consecutive even where the display order differs. The dialect rows show 20 before 19, yet 19
// still stores 1 and 20 stores 2.
const OptionRow kOptions[kSettingsOptions] = {
    {0, 1, 1, u"白天", nullptr},
    {1, 1, 1, u"黑夜", nullptr},
    {2, 1, 1, u"自动（通过大灯控制）", nullptr},
    {3, 1, 1, u"自动（根据时区切换）", nullptr},
    {4, 1, 3, u"自动（设置白天时间）", u"07:30-09:30"},
    {5, 3, 1, u"墨黑", nullptr},
    {6, 3, 1, u"宝蓝", nullptr},
    {7, 3, 1, u"蓝版", nullptr},
    {8, 3, 1, u"春尚", nullptr},
    {9, 3, 1, u"玄铁", nullptr},
    {10, 4, 1, u"ABCDEF", nullptr},
    {11, 4, 1, u"QWERTY", nullptr},
    {12, 5, 1, u"低", nullptr},
    {13, 5, 1, u"中", nullptr},
    {14, 5, 1, u"高", nullptr},
    {15, 5, 1, u"最高", nullptr},
    {16, 6, 1, u"拖拽移图", nullptr},
    {17, 6, 1, u"长按移图", nullptr},
    {18, 8, 1, u"标准普通话", nullptr},
    {20, 8, 1, u"台湾普通话", nullptr},
    {19, 8, 1, u"四川话", nullptr},
    {21, 8, 1, u"粤语", nullptr},
    {22, 9, 0, u"地址簿提示", nullptr},
    {23, 9, 1, u"    100m", nullptr},
    {24, 9, 1, u"    200m", nullptr},
    {25, 9, 1, u"    300m", nullptr},
    {26, 9, 1, u"    500m", nullptr},
    {27, 11, 2, u"高速公路", u"未设置"},
    {28, 11, 2, u"快速道路", u"未设置"},
    {29, 11, 2, u"一般道路", u"未设置"},
    {30, 12, 1, u"同时计算并显示四条路径", nullptr},
    {31, 12, 1, u"选择选路方式后再计算路径", nullptr},
    {32, 12, 3, u"不弹出选路方式，使用：", nullptr},
};

// Bits of the route options' flag word.
constexpr uint32_t kOptUserCameras = 1u << 21;
constexpr uint32_t kOptBookPrompt = 1u << 22;

TmqSettingsMenuServices g_services{};
TmqSettingsModel g_model{};
uint8_t g_ownSettings[hs::kSize];
TmqHmiMapMode g_ownMode{};
// Built-in records that back the model until a service or tmq_hmi_SetSettingsModelRecord supplies
// others, so the pointers below are never null and the row code needs no null check.
uint8_t* g_settings = g_ownSettings;
TmqHmiMapMode* g_mode = &g_ownMode;

// Looked up again at the start of an operation rather than cached, since the settings service may
// hand out a different buffer later.
uint8_t* rec() { return tmq_hmi_SettingsModelRecord(); }

// The buffer is zeroed first, so a null text gives an empty string and a shorter text leaves no
// bytes of the previous one behind it.
void gbk(const char16_t* text, char* out, int capacity) {
  std::memset(out, 0, static_cast<size_t>(capacity));
  if (text != nullptr) tmq_port_WcsToGbk(text, out, capacity);
}

using TableHook = int (*)(void* state, void* table);
using RowHook = int (*)(void* state, void* table, int32_t row);

void* hmi_state() { return g_services.hmiState != nullptr ? g_services.hmiState() : nullptr; }

// Runs hook n over a whole table. The cast trusts the number: what the service returns for n must
// really have the TableHook signature. A missing service or hook is skipped, and the hook's result
// is ignored.
void table_hook(int n, void* table) {
  if (g_services.hook == nullptr) return;
  if (auto h = reinterpret_cast<TableHook>(g_services.hook(n))) h(hmi_state(), table);
}
// As table_hook, but the hook also learns which row changed. It gets the start of the table, not a
// pointer to the row.
void row_hook(int n, void* table, int32_t row) {
  if (g_services.hook == nullptr) return;
  if (auto h = reinterpret_cast<RowHook>(g_services.hook(n))) h(hmi_state(), table, row);
}

void pending() {
  if (g_services.markPending != nullptr) g_services.markPending();
}

const uint8_t* config() { return g_services.config != nullptr ? g_services.config() : nullptr; }

// The options are cleared before the call. Callers write back only after true, so a failed read
// can't overwrite the live route options with zeros.
bool read_options(TmqRouteOptions* o) {
  *o = TmqRouteOptions{};
  return g_services.getRouteOptions != nullptr && g_services.getRouteOptions(o) == 0;
}
void write_options(const TmqRouteOptions& o) {
  if (g_services.setRouteOptions != nullptr) g_services.setRouteOptions(&o);
}

// Starts from the model's own mode record and lets the service overwrite it with the live words.
// Without such a service the record alone counts as a successful read.
bool read_mode(TmqHmiMapMode* m) {
  *m = *tmq_hmi_SettingsModelMode();
  TmqHmiSettingsServices& s = tmq_hmi_SettingsServices();
  return s.getModeWords == nullptr || s.getModeWords(m) == 0;
}
// Keeps the model's record and the live mode words in step; tmq_hmi_SettingsWriteModeWords by
// itself leaves the record untouched.
void write_mode(const TmqHmiMapMode& m) {
  *tmq_hmi_SettingsModelMode() = m;
  tmq_hmi_SettingsWriteModeWords(m);
}

// Compacts the table in place and keeps the order of the remaining rows. Slots past the new count
// still hold old rows, so readers must stop at the count.
template <typename Row>
void remove_rows(Row* rows, uint8_t* count, bool (*remove)(const Row&, const TmqSettingsFeatures&),
                 const TmqSettingsFeatures& f) {
  int i = 0;
  while (i < *count) {
    if (remove(rows[i], f)) {
      // The next row slides into slot i, so i stays put and that row is tested too. Advancing here
      // would skip the second of two neighbouring rows that both have to go.
      std::memmove(&rows[i], &rows[i + 1], sizeof(Row) * static_cast<size_t>(*count - i - 1));
      --*count;
    } else {
      ++i;
    }
  }
}

// An entry of -1 stands for a style that isn't installed.
int installed_styles(const TmqSettingsFeatures& f) {
  int n = 0;
  for (int32_t e : f.styleEntries) n += e != -1 ? 1 : 0;
  return n;
}

// The volume as the menu shows it, in per cent of the configured range.
int volume_percent(int volume) {
  const uint8_t* c = config();
  const int minimum = c != nullptr ? rd_u16(c + hmi_conf::kVolumeMinimum) : 0;
  const int maximum = c != nullptr ? rd_u16(c + hmi_conf::kVolumeMaximum) : 0;
  const int range = maximum - minimum;
  // Small non-zero volumes show as 1, so that only silence reads as 0. With a range of 0 to 1000,
  // volume 7 would come out as 7 * 100 / 1000 = 0 but returns 1 here, while 500 goes on to give
  // 50.
  if (volume != 0 && range / 100 >= volume) return 1;
  // A configuration without a range shows 0 rather than dividing by it.
  if (range <= 0) return 0;
  return (volume - minimum) * 100 / range;
}

// Refreshes one menu row from the settings record. On/off rows receive a state, the others a text;
// a row without a case keeps its state and ends up with an empty value.
void item_value(TmqSettingsMenuItem& row) {
  const uint8_t* s = rec();
  std::memset(row.value, 0, sizeof row.value);
  const char16_t* text = nullptr;
  switch (row.itemId) {
    case 0:
      row.state = s[hs::kTransitions];
      break;
    case 1: {
      static const char16_t* const kModes[] = {u"白天", u"黑夜", u"自动（通过大灯控制）", u"自动（根据时区切换）",
                                               u"自动（自定义时间段）"};
      const uint8_t m = s[hs::kDayNightMode];
      // The range check guards the array index: a stored byte outside the list leaves the value
      // blank.
      text = m < 5 ? kModes[m] : nullptr;
      break;
    }
    case 2: {
      // The categories are counted between a switch to access mode 2 and the switch back to 1. An
      // early exit added in between would leave mode 2 in force.
      if (g_services.poiAccessMode != nullptr) g_services.poiAccessMode(2);
      const int32_t n = g_services.poiCategoryCount != nullptr ? g_services.poiCategoryCount() : 0;
      int32_t shown = 0;
      for (int32_t i = 0; i < n; ++i)
        shown += g_services.poiCategoryShown != nullptr && g_services.poiCategoryShown(i) != 0 ? 1 : 0;
      if (g_services.poiAccessMode != nullptr) g_services.poiAccessMode(1);
      // Zero is tested first, so an empty category list, where shown and n are both 0, reads as
      // not set rather than as everything set.
      text = shown == 0 ? u"未设置" : shown == n ? u"全部设置" : u"部分设置";
      break;
    }
    case 3: {
      static const char16_t* const kStyles[] = {u"墨黑", u"宝蓝", u"蓝版", u"绿版", u"玄铁"};
      const uint8_t st = s[hs::kUiStyle];
      text = st < 5 ? kStyles[st] : nullptr;
      break;
    }
    case 4:
      text = s[hs::kKeyboardLayout] == 1 ? u"QWERTY" : s[hs::kKeyboardLayout] == 0 ? u"ABCDEF" : nullptr;
      break;
    case 5: {
      static const char16_t* const kDetail[] = {u"低", u"中", u"高", u"最高"};
      text = s[hs::kDetail3d] < 4 ? kDetail[s[hs::kDetail3d]] : nullptr;
      break;
    }
    case 6:
      text = s[hs::kMapMoving] == 1 ? u"长按移图" : s[hs::kMapMoving] == 0 ? u"拖拽移图" : nullptr;
      break;
    case 7:
      if (s[hs::kMute] != 0) {
        text = u"静音";
      } else {
        // Digits are plain ASCII and go straight into the value. The return skips the GBK
        // conversion at the end, which handles only the fixed texts.
        std::snprintf(row.value, sizeof row.value, "%d", volume_percent(rd_i16(s + hs::kVolume)));
        return;
      }
      break;
    case 8: {
      const uint8_t d = s[hs::kDialect];
      // Unlike the other lists, an unknown dialect byte falls back to the standard one, so this
      // row is never blank.
      text = d == 1 ? u"四川话" : d == 2 ? u"台湾普通话" : d == 3 ? u"粤语" : u"标准普通话";
      break;
    }
    case 9:
      if (s[hs::kBookReminder] != 0) {
        std::snprintf(row.value, sizeof row.value, "%dm", rd_i16(s + hs::kBookReminderDistance));
        return;
      }
      text = u"未设置";
      break;
    case 10:
      row.state = s[hs::kUserCameraPrompts];
      break;
    case 13:
      row.state = s[hs::kDirectGuidance];
      break;
    case 14:
      // The row is worded as "don't ask", while the record stores "ask", so the two are inverted.
      // tmq_hmi_M7_ApplyItem inverts in the same way, and both must change together.
      row.state = s[hs::kAskSearchRange] != 0 ? 0 : 1;
      break;
    case 15:
      row.state = s[hs::kStartupNotice];
      break;
    default:
      break;
  }
  if (text != nullptr) gbk(text, row.value, sizeof row.value);
}

// Refreshes one option row from the settings record. A radio row is on when its optionId equals
// the stored byte plus the item's first id: style byte 2 turns on option 7, since 2 + 5 = 7.
void option_value(TmqSettingOption& row) {
  const uint8_t* s = rec();
  std::memset(row.value, 0, sizeof row.value);
  const int id = row.optionId;
  auto select = [&row](bool on) { row.state = on ? 1 : 0; };
  switch (row.itemId) {
    case 1:
      select(id == s[hs::kDayNightMode]);
      if (id == 4) {
        TmqHmiMapMode m{};
        // The switching times live in the mode words, not in the settings record. Day starting at
        // 7:00 and night at 19:00 show as "07:00-19:00", whether or not this mode is the chosen
        // one.
        read_mode(&m);
        std::snprintf(row.value, sizeof row.value, "%02d:%02d-%02d:%02d",
                      static_cast<int>(dn::Field(m.word1, dn::kDayHourShift, dn::kHourBits)),
                      static_cast<int>(dn::Field(m.word1, dn::kDayMinuteShift, dn::kMinuteBits)),
                      static_cast<int>(dn::Field(m.word1, dn::kNightHourShift, dn::kHourBits)),
                      static_cast<int>(dn::Field(m.word1, dn::kNightMinuteShift, dn::kMinuteBits)));
      }
      break;
    case 3:
      select(id == s[hs::kUiStyle] + 5);
      break;
    case 4:
      select(id == s[hs::kKeyboardLayout] + 10);
      break;
    case 5:
      select(id == s[hs::kDetail3d] + 12);
      break;
    case 6:
      select(id == s[hs::kMapMoving] + 16);
      break;
    case 8:
      select(id == s[hs::kDialect] + 18);
      break;
    case 9:
      if (id == 22) {
        // This row is the reminder's on/off switch and takes the stored byte as it is; the four
        // distance rows after it are the radio choices.
        row.state = s[hs::kBookReminder];
      } else if (id >= 23 && id <= 26) {
        static const int kMetres[] = {100, 200, 300, 500};
        select(rd_i16(s + hs::kBookReminderDistance) == kMetres[id - 23]);
      }
      break;
    case 11:
      if (id >= 27 && id <= 29) {
        // The three road classes lie side by side in the record, a one-byte switch and a two-byte
        // limit for each. Option 28 gives k = 1, hence the switch at byte 16 and the limit at byte
        // 20.
        const int k = id - 27;
        if (s[hs::kOverspeedWarnings + k] != 0)
          std::snprintf(row.value, sizeof row.value, "%dkm/h", rd_i16(s + hs::kHighwayLimit + 2 * k));
        else
          gbk(u"未设置", row.value, sizeof row.value);
      }
      break;
    case 12:
      if (id >= 30 && id <= 32) select(s[hs::kRouteCalcMode] == id - 30);
      // Relies on the selection made just above. The preferred route type is named only while this
      // mode is chosen; otherwise the value stays empty from the clearing at the top.
      if (id == 32 && row.state == 1)
        gbk(tmq_hmi_SettingsPreferenceName(s[hs::kRoutePreference]), row.value, sizeof row.value);
      break;
    default:
      break;
  }
}

// Decides which menu rows the device can't use. The style row goes when exactly one style is
// installed, because there is nothing to choose between.
bool menu_row_removed(const TmqSettingsMenuItem& r, const TmqSettingsFeatures& f) {
  switch (r.itemId) {
    case 0:
    case 5:
      return f.level3d < 2;
    case 3:
      return installed_styles(f) == 1;
    case 15:
      return f.startupWarning == 0;
    case 6:
      return f.mapMoveChoice == 0;
    default:
      return false;
  }
}

bool option_row_removed(const TmqSettingOption& r, const TmqSettingsFeatures& f) {
  if (r.optionId == 2) return f.headlight == 0;
  // Style options 5 to 9 map to style entries 0 to 4, so option 7 is dropped when entry 2 is -1.
  if (r.optionId >= 5 && r.optionId <= 9) return f.styleEntries[r.optionId - 5] == -1;
  if (r.optionId == 30) return f.fourRoutes == 0;
  return false;
}

}  // namespace

TmqSettingsMenuServices& tmq_hmi_SettingsMenuServices() { return g_services; }

// Sends the words to one receiver only: the menu's own service if it is joined, else the general
// settings service. With neither, nothing happens.
void tmq_hmi_SettingsWriteModeWords(const TmqHmiMapMode& mode) {
  if (g_services.setModeWords != nullptr) {
    g_services.setModeWords(&mode);
    return;
  }
  TmqHmiSettingsServices& s = tmq_hmi_SettingsServices();
  if (s.setModeWords != nullptr) s.setModeWords(&mode);
}
TmqSettingsModel& tmq_hmi_SettingsModel() { return g_model; }

// Returns the model to its start state and also drops the joined services and any supplied
// records, so they have to be joined and set again afterwards. References returned earlier stay
// valid, as the objects are static.
void tmq_hmi_ResetSettingsModel() {
  g_model = TmqSettingsModel{};
  g_services = TmqSettingsMenuServices{};
  std::memset(g_ownSettings, 0, sizeof g_ownSettings);
  g_ownMode = TmqHmiMapMode{};
  g_settings = g_ownSettings;
  g_mode = &g_ownMode;
}

// The settings service comes first, then the record set by tmq_hmi_SetSettingsModelRecord, then
// the built-in one. A service that returns null falls through to the next.
uint8_t* tmq_hmi_SettingsModelRecord() {
  uint8_t* s = g_services.settings != nullptr ? g_services.settings() : nullptr;
  return s != nullptr ? s : g_settings;
}
TmqHmiMapMode* tmq_hmi_SettingsModelMode() {
  TmqHmiMapMode* m = g_services.mode != nullptr ? g_services.mode() : nullptr;
  return m != nullptr ? m : g_mode;
}
// Keeps the pointers without copying, so the buffers must outlive their use here. Either argument
// may be null on its own and then selects the built-in record.
void tmq_hmi_SetSettingsModelRecord(uint8_t* settings, TmqHmiMapMode* mode) {
  g_settings = settings != nullptr ? settings : g_ownSettings;
  g_mode = mode != nullptr ? mode : &g_ownMode;
}

// Missing input means missing equipment: without library ids no style counts as installed, and
// without a configuration the switches stay 0, which trims the rows depending on them.
TmqSettingsFeatures tmq_hmi_SettingsFeatures(const uint8_t* c, const int32_t* libraryIds) {
  TmqSettingsFeatures f{};
  for (int i = 0; i < 5; ++i) f.styleEntries[i] = libraryIds != nullptr ? libraryIds[i] : -1;
  if (c == nullptr) return f;
  f.level3d = c[hmi_cfg::kGlLevel];
  f.startupWarning = c[hmi_cfg::kWarningSwitch];
  f.mapMoveChoice = c[hmi_cfg::kMapDragging];
  f.headlight = c[hmi_cfg::kHeadlight];
  f.fourRoutes = c[hmi_cfg::kMultiRoute];
  return f;
}

// Rebuilds both tables from the shipped rows before trimming. Removal is destructive, so a row
// dropped for one feature set can only come back through this rebuild. States are reset as well,
// so the two fill functions have to run before the rows are shown.
void tmq_hmi_TrimSettingsMenu(TmqSettingsModel* m, const TmqSettingsFeatures& f) {
  for (int i = 0; i < kSettingsMenuItems; ++i) {
    TmqSettingsMenuItem& r = m->items[i];
    r = TmqSettingsMenuItem{};
    r.group = kItems[i].group;
    r.kind = kItems[i].kind;
    r.itemId = kItems[i].itemId;
    gbk(kItems[i].name, r.name, sizeof r.name);
    if (kItems[i].page != nullptr && g_services.describePage != nullptr)
      if (g_services.describePage(kItems[i].page, &r.page) != 1) r.page = TmqPageDescriptor{};
  }
  for (int i = 0; i < kSettingsOptions; ++i) {
    TmqSettingOption& r = m->options[i];
    r = TmqSettingOption{};
    r.itemId = kOptions[i].itemId;
    r.kind = kOptions[i].kind;
    r.optionId = kOptions[i].optionId;
    gbk(kOptions[i].name, r.name, sizeof r.name);
    gbk(kOptions[i].value, r.value, sizeof r.value);
  }
  m->itemCount = kSettingsMenuItems;
  remove_rows(m->items, &m->itemCount, menu_row_removed, f);
  m->optionCount = kSettingsOptions;
  remove_rows(m->options, &m->optionCount, option_row_removed, f);
  m->installed = 1;
  using TrimHook = int (*)(void* state, const uint8_t* config);
  // Runs after both trims, so the hook finds the final counts. It receives the configuration,
  // which may be null, in place of a table.
  if (g_services.hook != nullptr)
    if (auto h = reinterpret_cast<TrimHook>(g_services.hook(43))) h(hmi_state(), config());
}

void tmq_hmi_M7_FillValues(TmqSettingsModel* m) {
  for (int i = 0; i < m->itemCount; ++i) item_value(m->items[i]);
  // Called after the values are filled in, so a hook can still replace them.
  table_hook(44, m->items);
}

// Stores a row the user has just changed. The caller sets the new state in the row first; this
// function only carries it into the record and, where needed, into the route options.
void tmq_hmi_M7_ApplyItem(TmqSettingsModel* m, int32_t row) {
  if (row < 0 || row >= m->itemCount) return;
  uint8_t* s = rec();
  const TmqSettingsMenuItem& r = m->items[row];
  bool changed = true;
  switch (r.itemId) {
    case 0:
      s[hs::kTransitions] = r.state;
      break;
    case 10: {
      s[hs::kUserCameraPrompts] = r.state;
      TmqRouteOptions o{};
      // The prompt is held twice, in the record and as a bit of the route options. Reading before
      // writing preserves the other options; if the read fails, only the record changes.
      if (read_options(&o)) {
        o.optFlags = r.state != 0 ? o.optFlags | kOptUserCameras : o.optFlags & ~kOptUserCameras;
        write_options(o);
      }
      break;
    }
    case 13:
      s[hs::kDirectGuidance] = r.state;
      break;
    case 14:
      s[hs::kAskSearchRange] = r.state != 0 ? 0 : 1;
      break;
    case 15:
      s[hs::kStartupNotice] = r.state;
      break;
    default:
      // Other rows store nothing here and so mark nothing pending, but the row hook below still
      // hears of them.
      changed = false;
      break;
  }
  if (changed) pending();
  row_hook(45, m->items, row);
}

void tmq_hmi_M71_FillValues(TmqSettingsModel* m) {
  for (int i = 0; i < m->optionCount; ++i) option_value(m->options[i]);
  table_hook(46, m->options);
}

// Stores the chosen option. Radio rows are stored by their optionId and not by their state; only
// the reminder switch, option 22, takes its value from the row's state.
void tmq_hmi_M71_ApplyOption(TmqSettingsModel* m, int32_t row) {
  if (row < 0 || row >= m->optionCount) return;
  uint8_t* s = rec();
  TmqSettingOption& r = m->options[row];
  const int id = r.optionId;
  bool changed = true;
  switch (r.itemId) {
    case 1: {
      if (id > 4) {
        changed = false;
        break;
      }
      s[hs::kDayNightMode] = static_cast<uint8_t>(id);
      TmqHmiMapMode mode{};
      read_mode(&mode);
      // Kind and day flag start from their current values because not all modes decide them: mode
      // 3 keeps both, and mode 4 sets the kind to 0 but keeps the day flag.
      uint32_t kind = (mode.word1 & dn::kKindMask) >> dn::kKindShift;
      uint8_t isDay = s[hs::kDayChoice];
      if (id == 0) {
        kind = 1, isDay = 1;
      } else if (id == 1) {
        kind = 2, isDay = 0;
      } else if (id == 2) {
        const int32_t light = g_services.lightState != nullptr ? g_services.lightState() : 0;
        // The low two bits of the light state become the kind directly, and only the value 1
        // counts as day. Without the service the state is 0, which gives kind 0 and night.
        kind = static_cast<uint32_t>(light) & 3u;
        isDay = (light & 3) == 1 ? 1 : 0;
      } else if (id == 4) {
        kind = 0;
      }
      mode.word1 = (mode.word1 & ~dn::kKindMask) | (kind << dn::kKindShift);
      s[hs::kDayChoice] = isDay;
      const uint8_t* c = config();
      if (c != nullptr && c[hmi_cfg::kHeadlight] != 0 && g_services.setLightState != nullptr)
        g_services.setLightState(isDay);
      // Mode 3 is the one mode that leaves the timer running; the others stop it.
      if (id != 3 && g_services.stopDayNightTimer != nullptr) g_services.stopDayNightTimer();
      write_mode(mode);
      break;
    }
    case 3:
      // Choosing the style already in use skips the resource switch. For a real change the order
      // is notice, record, switch, so the record already holds the new style when the resources
      // are switched.
      if (id >= 5 && id <= 9 && id - 5 != s[hs::kUiStyle]) {
        if (g_services.setStyleChanged != nullptr) g_services.setStyleChanged();
        s[hs::kUiStyle] = static_cast<uint8_t>(id - 5);
        if (g_services.switchResourceSet != nullptr) g_services.switchResourceSet(id - 5);
      }
      break;
    case 4:
      if (id == 10 || id == 11) s[hs::kKeyboardLayout] = static_cast<uint8_t>(id - 10);
      break;
    case 5:
      if (id >= 12 && id <= 15) s[hs::kDetail3d] = static_cast<uint8_t>(id - 12);
      break;
    case 6:
      if (id == 16 || id == 17) {
        s[hs::kMapMoving] = static_cast<uint8_t>(id - 16);
        // The input side has to follow the record: long press passes 15 and dragging passes 29.
        if (g_services.setInputParameter != nullptr) g_services.setInputParameter(id == 17 ? 15 : 29);
      }
      break;
    case 8:
      if (id >= 18 && id <= 21) {
        s[hs::kDialect] = static_cast<uint8_t>(id - 18);
        TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
        if (sv.setDialect != nullptr) sv.setDialect(id - 18);
        if (sv.setSpeechParameter != nullptr) sv.setSpeechParameter(770, 0);
      }
      break;
    case 9: {
      if (id == 22) {
        s[hs::kBookReminder] = r.state;
      } else if (id >= 23 && id <= 26) {
        static const int16_t kMetres[] = {100, 200, 300, 500};
        // Picking a distance doesn't turn the reminder on. Option 25 stores kMetres[2], 300
        // metres, and the switch keeps its value.
        wr_i16(s + hs::kBookReminderDistance, kMetres[id - 23]);
      }
      // Both the switch and the distance rows end here, so the route options receive the pair
      // together. The radius is passed on even while the prompt bit is cleared.
      TmqRouteOptions o{};
      if (read_options(&o)) {
        o.reminderRadius = rd_i16(s + hs::kBookReminderDistance);
        o.optFlags = s[hs::kBookReminder] != 0 ? o.optFlags | kOptBookPrompt : o.optFlags & ~kOptBookPrompt;
        write_options(o);
      }
      break;
    }
    case 12:
      if (id >= 30 && id <= 32) {
        s[hs::kRouteCalcMode] = static_cast<uint8_t>(id - 30);
        // The preference name belongs to option 32 alone, so choosing another mode blanks it at
        // once, without waiting for the next fill. The row is found by id because trimming option
        // 30 moves it up.
        if (id != 32)
          for (int i = 0; i < m->optionCount; ++i)
            if (m->options[i].optionId == 32) std::memset(m->options[i].value, 0, sizeof m->options[i].value);
      }
      break;
    default:
      changed = false;
      break;
  }
  if (changed) pending();
  row_hook(47, m->options, row);
}

// Moves the radio mark within one item, in the table only; storing the choice is left to
// tmq_hmi_M71_ApplyOption. On/off rows of the same item, such as option 22, keep their state.
void tmq_hmi_SelectOptionRow(TmqSettingsModel* m, int32_t row) {
  if (row < 0 || row >= m->optionCount) return;
  const uint8_t item = m->options[row].itemId;
  // A negative first row, which is what tmq_hmi_FirstOptionRow returns for no match, means
  // searching from the top. Rows before a valid first row aren't cleared, so it must not lie past
  // the item's first option.
  const int from = m->firstOption >= 0 ? m->firstOption : 0;
  for (int i = from; i < m->optionCount; ++i) {
    TmqSettingOption& r = m->options[i];
    if (r.itemId == item && (r.kind == kSettingsRadio || r.kind == kSettingsRadioOpens)) r.state = 0;
  }
  m->options[row].state = 1;
}

// The same radio rule for the menu, with the group in place of the item. Rows of other kinds in
// the group are left alone.
void tmq_hmi_SelectMenuRow(TmqSettingsModel* m, int32_t row) {
  if (row < 0 || row >= m->itemCount) return;
  const uint8_t group = m->items[row].group;
  const int from = m->firstItem >= 0 ? m->firstItem : 0;
  for (int i = from; i < m->itemCount; ++i) {
    TmqSettingsMenuItem& r = m->items[i];
    if (r.group == group && (r.kind == kSettingsRadio || r.kind == kSettingsRadioOpens)) r.state = 0;
  }
  m->items[row].state = 1;
}

// Counts the rows left after trimming, so the result can be smaller than the shipped group and can
// be 0.
int32_t tmq_hmi_M7_CountGroupRows(const TmqSettingsModel* m) {
  int32_t n = 0;
  for (int i = 0; i < m->itemCount; ++i) n += m->items[i].group == m->group ? 1 : 0;
  return n;
}

int32_t tmq_hmi_M71_CountRows(const TmqSettingsModel* m) {
  int32_t n = 0;
  for (int i = 0; i < m->optionCount; ++i) n += m->options[i].itemId == m->currentItem ? 1 : 0;
  return n;
}

int32_t tmq_hmi_FirstGroupRow(const TmqSettingsModel* m, int32_t group) {
  for (int i = 0; i < m->itemCount; ++i)
    if (m->items[i].group == group) return i;
  return -1;
}

// Returns a position in the trimmed table, which is valid only until the next trim; -1 when the
// item has no options left.
int32_t tmq_hmi_FirstOptionRow(const TmqSettingsModel* m, int32_t item) {
  for (int i = 0; i < m->optionCount; ++i)
    if (m->options[i].itemId == item) return i;
  return -1;
}

// Preference 1 and unknown values share the default name, so the result is never null.
const char16_t* tmq_hmi_SettingsPreferenceName(int32_t preference) {
  switch (preference) {
    case 2:
      return u"高速优先";
    case 8:
      return u"距离优先";
    case 16:
      return u"少走高速";
    default:
      return u"推荐路径";
  }
}
