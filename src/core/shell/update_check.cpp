// Data update comparison, map-part check and the settings-menu filter.
#include <cstdio>
#include <cstring>

#include "core/shell/shell.h"
#include "core/startup/startup.h"
#include "util/byte_io.h"

namespace {

constexpr int kItems = 18;
constexpr int kOptions = 33;

// Item rows {group, kind, reserved, number, name}; option rows {item, kind,
// reserved, number, name}. Their pages' descriptors come with the pages.
struct MenuRow {
  uint8_t group;
  uint8_t kind;
  uint8_t reserved;
  uint8_t number;
  const char* name;
};

const MenuRow kItemRows[kItems] = {
    {0, 0, 0, 0, "菜单动画效果"}, {0, 0, 0, 1, "昼夜模式"},     {0, 0, 0, 2, "兴趣点设置"},
    {0, 0, 0, 3, "界面风格"},     {0, 0, 0, 4, "键盘布局"},     {0, 0, 0, 5, "3D详细度"},
    {0, 0, 0, 6, "移图模式"},     {0, 0, 0, 7, "音量"},         {0, 0, 0, 8, "方言"},
    {0, 0, 0, 9, "地址簿提示"},   {0, 0, 0, 10, "自定义电子眼提示"}, {0, 0, 0, 11, "超速提示"},
    {0, 0, 0, 12, "默认路径计算方式"}, {0, 0, 0, 13, "路径计算后不弹出行程概览，直接导航"},
    {0, 0, 0, 14, "周边搜索前不弹出搜索范围选择"}, {0, 0, 0, 15, "开机特别提示"},
    {0, 0, 0, 16, "删除用户数据"}, {0, 0, 0, 17, "初始化所有设置"},
};
const MenuRow kOptionRows[kOptions] = {
    {1, 0, 0, 0, "白天"}, {1, 0, 0, 1, "黑夜"}, {1, 0, 0, 2, "自动（通过大灯控制）"},
    {1, 0, 0, 3, "自动（根据时区切换）"}, {1, 0, 0, 4, "自动（设置白天时间）"},
    {3, 0, 0, 5, "墨黑"}, {3, 0, 0, 6, "宝蓝"}, {3, 0, 0, 7, "蓝版"}, {3, 0, 0, 8, "春尚"}, {3, 0, 0, 9, "玄铁"},
    {4, 0, 0, 10, "ABCDEF"}, {4, 0, 0, 11, "QWERTY"},
    {5, 0, 0, 12, "低"}, {5, 0, 0, 13, "中"}, {5, 0, 0, 14, "高"}, {5, 0, 0, 15, "最高"},
    {6, 0, 0, 16, "拖拽移图"}, {6, 0, 0, 17, "长按移图"},
    {8, 0, 0, 18, "标准普通话"}, {8, 0, 0, 20, "台湾普通话"}, {8, 0, 0, 19, "四川话"}, {8, 0, 0, 21, "粤语"},
    {9, 0, 0, 22, "地址簿提示"}, {9, 0, 0, 23, "    100m"}, {9, 0, 0, 24, "    200m"}, {9, 0, 0, 25, "    300m"},
    {9, 0, 0, 26, "    500m"},
    {11, 0, 0, 27, "高速公路"}, {11, 0, 0, 28, "快速道路"}, {11, 0, 0, 29, "一般道路"},
    {12, 0, 0, 30, "同时计算并显示四条路径"}, {12, 0, 0, 31, "选择选路方式后再计算路径"},
    {12, 0, 0, 32, " 不弹出选路方式，使用："},
};

// The tables the pages read, filtered in place at start-up.
MenuRow g_items[kItems];
int g_itemCount = 0;
MenuRow g_options[kOptions];
int g_optionCount = 0;

bool LibraryLoaded(int n) {
  TmqHmiResourceRecord* r = tmq_hmi_Resources();
  return r && n >= 0 && n < TMQ_RESOURCE_SETS && r->sets.libraryIds[n] != -1;
}

template <typename Remove>
int Filter(MenuRow* rows, int count, Remove remove) {
  int i = 0;
  while (i < count) {
    if (remove(rows[i])) {
      std::memmove(&rows[i], &rows[i + 1], sizeof(MenuRow) * static_cast<size_t>(count - i - 1));
      --count;
    } else {
      ++i;
    }
  }
  return count;
}

bool SameVersion(const char* a, const char* b) { return tmq_hmi_CompareVersion(a, b, 7) == 0; }

}  // namespace

void tmq_hmi_FilterSettingsOptions() {
  std::memcpy(g_options, kOptionRows, sizeof(g_options));
  g_optionCount = Filter(g_options, kOptions, [](const MenuRow& r) {
    if (r.number == 2) return tmq_hmi_CfgU8(hmi_cfg::kHeadlight) == 0;
    if (r.number >= 5 && r.number <= 9) return !LibraryLoaded(r.number - 5);
    if (r.number == 30) return tmq_hmi_CfgU8(hmi_cfg::kMultiRoute) == 0;
    return false;
  });
  if (TmqHmiPageWide* p = tmq_hmi_PageWide()) {
    p->menuOptions = g_options;
    p->menuOptionCount = g_optionCount;
  }
}

void tmq_hmi_FilterSettingsMenu() {
  std::memcpy(g_items, kItemRows, sizeof(g_items));
  int loaded = 0;
  for (int n = 0; n < 5; ++n) loaded += LibraryLoaded(n) ? 1 : 0;
  g_itemCount = Filter(g_items, kItems, [loaded](const MenuRow& r) {
    switch (r.number) {
      case 0: case 5: return tmq_hmi_CfgU8(hmi_cfg::kGlLevel) < 2;
      case 3: return loaded == 1;
      case 15: return tmq_hmi_CfgU8(hmi_cfg::kWarningSwitch) == 0;
      case 6: return tmq_hmi_CfgU8(hmi_cfg::kMapDragging) == 0;
      default: return false;
    }
  });
  if (TmqHmiPageWide* p = tmq_hmi_PageWide()) {
    p->menuItems = g_items;
    p->menuItemCount = g_itemCount;
  }
  tmq_hmi_FilterSettingsOptions();
  using MenuHook = int (*)(void**, const uint8_t*);
  if (auto hook = reinterpret_cast<MenuHook>(tmq_hmi_Hook(43))) hook(tmq_hmi_State(), tmq_hmi_Config());
}

int tmq_hmi_SettingsItemCount() { return g_itemCount; }
int tmq_hmi_SettingsItemNumber(int row) { return row >= 0 && row < g_itemCount ? g_items[row].number : -1; }
int tmq_hmi_SettingsOptionCount() { return g_optionCount; }
int tmq_hmi_SettingsOptionNumber(int row) { return row >= 0 && row < g_optionCount ? g_options[row].number : -1; }

int tmq_hmi_CheckMapParts(int count, TmqMapPartReadFn read) {
  if (!read) return 0;
  for (int i = 0; i < count; ++i) {
    char name[64] = {};
    if (read(i, name) == 203) return 12;
    name[63] = 0;
    if (std::strncmp(name, "poi", 3) == 0 || std::strncmp(name, "POI", 3) == 0 || std::strncmp(name, "rdcrs", 5) == 0)
      i += 9;  // the parts of one group come together
  }
  return 0;
}

void tmq_hmi_CompareDataVersions() {
  TmqHmiVersionRecord* v = tmq_hmi_Version();
  uint8_t* s = tmq_hmi_Settings();
  if (!v || !s) return;
  int code = v->updateCode;
  int units = 0, tens = 0, hundreds = 0;
  // Cameras.
  if (v->cameraVersion == 0) {
    units = 1;
    wr_i32(s + hmi_set::kLastCameraVersion, v->keptCameraVersion);
  } else if (v->cameraVersion != rd_i32(s + hmi_set::kLastCameraVersion)) {
    units = 2;
    s[hmi_set::kCameraFlag] = 0;
  }
  s[hmi_set::kReminder1] = s[hmi_set::kReminder2] = 0;
  char* lastClosure = reinterpret_cast<char*>(s + hmi_set::kLastClosureVersion);
  char* lastPatch = reinterpret_cast<char*>(s + hmi_set::kLastPatchVersion);
  // Road closures.
  if (v->closureCount != 0 && v->closureVersion[0]) {
    const bool differsData = !SameVersion(v->closureVersion, v->dataVersion);
    if (differsData && !SameVersion(v->closureVersion, lastClosure)) {
      std::memcpy(lastClosure, v->closureVersion, TMQ_VERSION_TEXT);
      hundreds = 1;
      v->closureCount = -1;
      s[hmi_set::kReminder1] = s[hmi_set::kReminder2] = 0;
    } else if (differsData) {
      v->closureCount = -1;
    } else if (v->closureCount != rd_i32(s + hmi_set::kLastClosureCount)) {
      hundreds = 2;
      s[hmi_set::kClosureFlagA] = s[hmi_set::kClosureFlagB] = 0;
      s[hmi_set::kReminder1] = s[hmi_set::kReminder2] = 0;
    }
  }
  // Patches.
  if (v->patchCount != 0 && v->patchVersion[0]) {
    const bool differsData = !SameVersion(v->patchVersion, v->dataVersion);
    if (differsData && !SameVersion(v->patchVersion, lastPatch)) {
      std::memcpy(lastPatch, v->patchVersion, TMQ_VERSION_TEXT);
      tens = 1;
      v->patchCount = 255;
      s[hmi_set::kReminder1] = s[hmi_set::kReminder2] = 0;
    } else if (differsData) {
      v->patchCount = 255;
    } else if (v->patchCount != s[hmi_set::kLastPatchCount]) {
      tens = 2;
      s[hmi_set::kPatchFlag] = 0;
      s[hmi_set::kReminder1] = s[hmi_set::kReminder2] = 0;
    }
  }
  code += hundreds * 100 + tens * 10 + units;
  v->updateCode = static_cast<uint8_t>(code);
  if (units == 2) wr_i32(s + hmi_set::kLastCameraVersion, v->cameraVersion);
  if (hundreds == 2) std::memcpy(lastClosure, v->dataVersion, TMQ_VERSION_TEXT - 1);
  if (tens == 2) std::memcpy(lastPatch, v->dataVersion, TMQ_VERSION_TEXT - 1);
  if (units == 1 || tens == 1 || hundreds == 1 || units == 2 || tens == 2 || hundreds == 2)
    tmq_sys_Log("data update comparison: update code %u", v->updateCode);
  // The data version text shows the patch level and the region.
  char* text = v->dataVersion;
  const size_t used = strnlen(text, sizeof(v->dataVersion));
  if (v->patchCount > 0 && v->patchCount != 255 && SameVersion(v->patchVersion, v->dataVersion))
    std::snprintf(text + used, sizeof(v->dataVersion) - used, "(SP%d)", v->patchCount);
  if (v->districtCode) {
    const size_t now = strnlen(text, sizeof(v->dataVersion));
    char region[sizeof(v->regionName) + 1] = {};
    std::memcpy(region, v->regionName, sizeof(v->regionName));
    std::snprintf(text + now, sizeof(v->dataVersion) - now, "(%s)", region);
  }
}
