// The system pages joined to the engine: their entries of the all-pages
// table, the message boxes' host pages, and the services over the HMI
// commands, the route and map modules and the HMI records.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base_api.h"
#include "core/module_hooks.h"
#include "core/port_api.h"
#include "core/shell.h"
#include "core/startup.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/position_event.h"
#include "hmi/lifecycle/hmi_lifecycle.h"
#include "hmi/map_view/demo_routes.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/system_pages/page_kit.h"
#include "hmi/params/param_files.h"
#include "hmi/reminders/reminder_dates.h"
#include "hmi/reminders/update_reminder.h"
#include "hmi/routes/route_commands.h"
#include "hmi/services/one_key.h"
#include "hmi/settings/settings_fields.h"
#include "platform/config.h"
#include "platform/module.h"
#include "plugin/plugin_state.h"
#include "poi/module.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"
#include "util/md5.h"
#include "util/zcode.h"

namespace {

constexpr uint32_t kWmClose = 16;
constexpr uint32_t kWrapText = 16;  // text flag: wrap when wider than the area

// ---- the HMI records ----
// Settings and configuration fields the pages share with the rest of the HMI.
bool g_pulled = false;  // the state holds the records' fields

void pull_records() {
  TmqSysPagesState& s = tmq_hmi_SysPagesState();
  g_pulled = true;
  if (const uint8_t* c = tmq_ui_HmiConfig()) {
    s.warningSkippable = c[hmi_cfg::kWarningSwitch];
    s.resumeRouteFlag = c[hmi_cfg::kRouteResume];
    s.keyFocus = c[hmi_cfg::kButtonImages] == 1 ? 1 : 0;
    s.thematicFeature = c[hmi_cfg::kThematicData];
    const ByteSpan config(c, hmi_cfg::kRecordSize);
    s.largeScreen = config.u16(hmi_cfg::kScreenWidth) == 1024 && config.u16(hmi_cfg::kScreenHeight) == 600 ? 1 : 0;
    // The menu offers the add-on category's search page whenever the category is on.
    s.shopSearch = config.u16(hmi_cfg::kExtraConfigArea);
  }
  if (const uint8_t* set = tmq_hmi_Settings()) {
    s.warningAgain = set[hmi_set::kWarningShown];
    s.startCounter = set[hmi_set::kStartCounter];
    s.dataCheck = set[hmi_set::kStartupState];
    s.resourceSet = set[hmi_set::kResourceSet];
    s.routePreference = set[hmi_settings::kRoutePreference];
    const ByteSpan record(set, hmi_settings::kSize);
    s.backupDate = tmq_hmi_MakePackedDate(static_cast<uint16_t>(record.i16(hmi_settings::kBackupYear)),
                                          set[hmi_settings::kBackupMonth], set[hmi_settings::kBackupDay]);
    s.upgradeDue = set[hmi_settings::kUpgradeDue];
    s.backupDue = set[hmi_settings::kBackupDue];
    s.backupCounter = set[hmi_settings::kBackupCounter];
    // The installed data's date (yyyymmdd) gives the reminder its months.
    const uint32_t dataDate = record.u32(hmi_set::kDataDate);
    s.dataYear = static_cast<int32_t>(dataDate / 10000);
    s.dataMonth = static_cast<int32_t>(dataDate / 100 % 100);
    s.searchDistrict = ByteSpan(set, hmi_settings::kSize).i32(hmi_settings::kDistrict);
  }
  if (const TmqSharedInput* input = tmq_ui_SharedServices()->input; input != nullptr && input->keyword != nullptr) {
    const int32_t n = input->capacity < 31 ? input->capacity : 31;
    int32_t k = 0;
    for (; k < n && input->keyword[k] != 0; ++k) s.keyword[k] = input->keyword[k];
    s.keyword[k] = 0;
  }
  if (TmqPortApi* port = tmq_sys_Port(); port != nullptr && port->localTime != nullptr) {
    TmqSystemTime now{};
    port->localTime(&now);
    s.currentDate = tmq_hmi_MakePackedDate(now.year, now.month, now.day);
  }
  {
    using namespace hmi_update_info;
    const uint8_t* r = tmq_hmi_UpdateInfo().record;
    const ByteSpan info(r, kSize);
    if (info.i16(kReminderYear) != -1)
      s.upgradeDate = tmq_hmi_MakePackedDate(static_cast<uint16_t>(info.i16(kReminderYear)), r[kReminderMonth],
                                             r[kReminderDay]);
    s.upgradeCounter = static_cast<int8_t>(r[kReminderCounter]);
  }
  if (const TmqHmiVersionRecord* v = tmq_hmi_Version()) {
    s.patchCount = static_cast<int8_t>(v->patchCount);
    std::memcpy(s.mapVersion, v->dataVersion, 7);
    std::memcpy(s.secondVersion, v->patchVersion, 7);
    s.closureCount = v->closureCount;
    s.cameraCount = static_cast<uint32_t>(v->cameraCount);
    s.cameraSizeKb = static_cast<uint32_t>(v->cameraSize);
    s.dataSizeKb = v->totalKb;
  }
}

void save_settings() {
  const TmqSysPagesState& s = tmq_hmi_SysPagesState();
  // Only fields read from the record go back into it.
  if (uint8_t* set = g_pulled ? tmq_hmi_Settings() : nullptr) {
    set[hmi_set::kWarningShown] = s.warningAgain;
    set[hmi_set::kStartCounter] = s.startCounter;
    wr_i16(set + hmi_settings::kBackupYear, static_cast<int16_t>(tmq_hmi_PackedYear(s.backupDate)));
    set[hmi_settings::kBackupMonth] = static_cast<uint8_t>(tmq_hmi_PackedMonth(s.backupDate));
    set[hmi_settings::kBackupDay] = static_cast<uint8_t>(tmq_hmi_PackedDay(s.backupDate));
    set[hmi_settings::kUpgradeDue] = s.upgradeDue;
    set[hmi_settings::kBackupDue] = s.backupDue;
    set[hmi_settings::kBackupCounter] = s.backupCounter;
  }
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
}

// ---- pages ----
// The engine's own navigation opens a page with its seven handlers and no
// page-name getter, so the page manager names it after its layout ("D2").
int32_t open_page(const char* name) {
  TmqPageDescriptor d{};
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  // Opened without the entry's page-name getter, the page takes its layout's name.
  if (tmq_hmi_PageTableDescriptor(table, name, &d)) {
    d.GetPageName = nullptr;
    return tmq_hmi_OpenPage(&d);
  }
  if (std::strcmp(name, "M012") == 0) return tmq_hmi_OpenPage(tmq_hmi_M012_Descriptor());
  const TmqPageDescriptor* fixed = tmq_hmi_PageDescriptor(name);
  return fixed != nullptr && tmq_hmi_OpenPage(fixed) ? 1 : 0;
}

// The external commands name their pages by a descriptor of the layout
// alone: a page with an entry of the all-pages table opens with the entry's
// handlers, and the help layer through its own opening.
int open_commanded_page(const TmqPageDescriptor* descriptor) {
  if (descriptor == nullptr || descriptor->GetLayoutName == nullptr) return 0;
  char name[sizeof(TmqUiItem::name)];
  std::snprintf(name, sizeof name, "%s", descriptor->GetLayoutName());
  if (char* dot = std::strchr(name, '.')) *dot = 0;
  if (std::strcmp(name, "H1") == 0) {
    tmq_hmi_OpenHelpLayer();
    return 1;
  }
  TmqPageDescriptor d{};
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  if (tmq_hmi_PageTableDescriptor(table, name, &d)) {
    d.GetPageName = nullptr;
    return tmq_hmi_OpenPage(&d);
  }
  return tmq_hmi_OpenPage(descriptor);
}

void close_program() {
  TmqPortApi* port = tmq_sys_Port();
  if (port != nullptr && port->sendMessage != nullptr) port->sendMessage(tmq_sys_GetMainWindow(), kWmClose, 0, 0);
}

void set_transition(int32_t kind) { tmq_hmi_SetPageTransition(kind); }
void play_transition() { tmq_hmi_PlayPageTransition(); }
const char16_t* load_string(int32_t n) { return tmq_hmi_LoadString(n); }
void save_update_tip() { tmq_hmi_SaveUpdateTip(); }

// ---- route and map ----
int32_t route_held() { return tmq_hc_rp_GetRouteStatus(); }
int32_t route_key() { return static_cast<int32_t>(tmq_hc_rp_GetRouteKey()); }
void suspend_route(int32_t option) { tmq_hc_rp_SwitchRouteKind(static_cast<uint32_t>(option)); }
int32_t map_centre(TmqSysPlace* out) {
  int32_t p[2] = {};
  if (tmq_hc_map_GetCenter(2, p) != 0) return -1;
  out->x = p[0];
  out->y = p[1];
  return 0;
}
int32_t scale_level() { return tmq_hc_map_GetScaleLevel(); }
int32_t vehicle_centre(int32_t* x, int32_t* y) {
  int32_t p[2] = {};
  if (tmq_hc_map_GetCenter(0, p) != 0) return 0;
  *x = p[0];
  *y = p[1];
  return 1;
}
void set_vehicle_centre(int32_t x, int32_t y) {
  const int32_t p[2] = {x, y};
  tmq_hc_map_SetCenter(0, p);
}
int32_t plan_between(const TmqSysPlace* start, const TmqSysPlace* destination) {
  TmqPlanPoint a{}, b{};
  a.x = start->x, a.y = start->y, b.x = destination->x, b.y = destination->y;
  return tmq_hmi_PlanBetweenPoints(&a, start->name, &b, destination->name);
}
void place_of(const TmqPlanPoint& p, TmqSysPlace* out) {
  out->x = p.x;
  out->y = p.y;
  static_assert(kPlanPointNameChars < sizeof(out->name) / sizeof(out->name[0]), "the place holds a plan name");
  std::memcpy(out->name, p.name, sizeof p.name);
  out->name[kPlanPointNameChars] = 0;
}
// The route as its share link names it: the planning points, the avoided
// roads and the request's mode and option.
int32_t route_share(TmqSysRouteShare* out) {
  TmqPlanPoint p{};
  if (tmq_hc_rp_CopyStart(&p) == 0) place_of(p, &out->start);
  if (tmq_hc_rp_CopyDestination(&p) == 0) place_of(p, &out->destination);
  const int16_t vias = tmq_hc_rp_GetWaypointCount();
  out->viaCount = 0;
  for (int16_t i = 0; i < vias && out->viaCount < 4; ++i)
    if (tmq_hc_rp_CopyWaypoint(i, &p) == 0) place_of(p, &out->via[out->viaCount++]);
  TmqRoadPair roads[32];
  int32_t count = 32;
  out->avoidedCount = 0;
  if (tmq_hc_rp_GetAvoidRoadIds(roads, &count) == 0)
    for (int32_t i = 0; i < count && i < 32; ++i) out->avoidedRoads[out->avoidedCount++] = roads[i].roadId;
  uint32_t type = 0, option = 0;
  tmq_hc_rp_GetRequestKind(&type, &option, nullptr, nullptr);
  out->routeMode = static_cast<int32_t>(type);
  out->routeOption = static_cast<int32_t>(option);
  return 0;
}
// The route before a demonstration drive (only one the module holds, when asked).
int32_t keep_route(int32_t onlyHeld) {
  if (onlyHeld != 0 && tmq_hc_rp_GetRouteStatus() <= 0) return 0;
  return tmq_hc_rp_SavePreviousRoute() == 0 ? 1 : 0;
}
void restore_route() { tmq_hc_rp_RestorePreviousRoute(); }

int32_t has_3d() {
  const TmqHmiGlRecord* gl = tmq_hmi_Gl();
  return gl != nullptr && gl->active != 0 ? 1 : 0;
}
// The 3-D building view of a landmark: the plug-in's building hook, the
// navigation state and the browse centre on the landmark.
void show_building(int32_t button, int32_t city, int32_t x, int32_t y) {
  TmqDemoServices& demo = tmq_hmi_DemoServices();
  const int32_t position[2] = {x, y};
  if (demo.buildingHook != nullptr) demo.buildingHook(button, city, tmq_hmi_DemoPageState().threeDArea, position);
  tmq_hc_map_SetNaviState(1);
  tmq_hc_map_SetCenter(1, position);
}

int32_t start_demo_route(const char* button) { return tmq_hmi_StartDemoRoute(button); }
void select_map_tips(uint32_t mask) { tmq_hmi_SelectMapTips(mask); }
void switch_resource_set(int32_t set) {
  TmqResourceSetRequest request{set, 1, 0, 0};
  tmq_hmi_SwitchResourceSet(&request);
}
void draw_bitmap(int32_t x, int32_t y, int32_t side, const uint16_t* pixels) {
  tmq_ui_BlitBitmap565(x, y, side, side, pixels, kSysScreenWindow);
}

// ---- the main window's timers, through the map-page services ----
int32_t start_timer(uintptr_t id, uint32_t ms, void (*proc)()) {
  TmqMapViewServices& m = tmq_hmi_MapViewServices();
  return m.setTimer != nullptr ? m.setTimer(static_cast<int>(id), static_cast<int>(ms), proc) : 0;
}
void kill_timer(uintptr_t id) {
  TmqMapViewServices& m = tmq_hmi_MapViewServices();
  if (m.killTimer != nullptr) m.killTimer(static_cast<int>(id));
}
int32_t task_finished() {
  const int32_t* status = tmq_ui_PageWord(TMQ_UI_TASK_STATUS_WORD);
  return status == nullptr || *status != TMQ_UI_TASK_RUNNING ? 1 : 0;
}
void redraw_top() { tmq_hmi_RedrawTopPage(); }

// ---- share links and versions ----
int32_t zcode_of(int32_t x, int32_t y, char* out) {
  tmq_zcode_FromPlace(x, y, out);
  return 0;
}
// Roads within 20 m, places within 500 m.
constexpr int32_t kDescribeRadii = 20 * 65536 + 500;
void describe_position(const TmqSysPlace* place, char16_t* out, int32_t capacity) {
  const TmqMapPoint point{place->x, place->y};
  out[0] = 0;
  if (tmq_poi_DescribePosition(&point, kDescribeRadii, out, capacity, 0) < 0 && capacity > 0) out[0] = 0;
}
int32_t engine_version() {
  uint32_t version = 0;
  return tmq_hc_GetSystemInfo(0, &version) == 0 ? static_cast<int32_t>(version) : 0;
}
// The description of a ".ver" file of the data folder, from its second line.
int32_t read_description(const char* file, char16_t* out, int32_t capacity) {
  char path[512];
  const uint8_t* c = tmq_ui_HmiConfig();
  char root[hmi_cfg::kRootSize + 1] = {};
  if (c != nullptr) std::memcpy(root, c + hmi_cfg::kDataRoot, hmi_cfg::kRootSize);
  if (std::snprintf(path, sizeof path, "%s\\%s", root, file) >= static_cast<int>(sizeof path)) return 0;
  const int32_t n = tmq_hmi_ReadTextAfterHeader(path, out, capacity);
  return n > 0 ? n : 0;
}
// The upgrade channel: the second text of the start-up texts' entry 2.
const char16_t* upgrade_channel() {
  const char16_t* text = tmq_hmi_StartupText(2, 1);
  return text != nullptr ? text : u"";
}

// A help bubble beside its widget: the first bubble style of the help
// configuration for the widget's quarter of the screen with room for the
// text; its picture there, the text in its text area. A text that fits no
// style draws nothing.
int32_t draw_help_bubble(TmqUiHandle bubble, TmqUiHandle owner) {
  const auto* help = static_cast<const TmqHmiPagesB*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGES_B));
  if (help == nullptr || bubble == nullptr || owner == nullptr) return 1;
  auto* t = reinterpret_cast<TmqTextElementOps*>(bubble);
  char16_t text[256] = {};
  t->GetText(bubble, text, sizeof text);
  uint8_t style[4] = {};
  t->GetTextStyle(bubble, style);
  const int32_t font = style[2] != 0 ? style[2] : 20;
  TmqRect16 measured{0, 0, 0, 0};
  if (text[0] == 0 || tmq_ui_MeasureText(text, font, &measured) != 0) return 1;
  TmqUiRect o{};
  owner->GetBounds(owner, &o);
  const int32_t target[4] = {o.x, o.y, o.x + o.width, o.y + o.height};
  const ByteSpan config(tmq_ui_HmiConfig(), hmi_cfg::kRecordSize);
  const int32_t width = config.u16(hmi_cfg::kScreenWidth, 800), height = config.u16(hmi_cfg::kScreenHeight, 480);
  int32_t area[4] = {};
  const int32_t picture = tmq_hmi_PlaceHelpTip(measured.right - measured.left + 1, measured.bottom - measured.top + 1,
                                               font, target, help->help, help->helpCount, width, height, area);
  for (int i = 0; picture != 0 && i < help->helpCount && i < TMQ_HELP_TIPS; ++i) {
    const TmqHelpTip& tip = help->help[i];
    if (tip.id != picture) continue;
    const TmqUiRect placed{static_cast<int16_t>(area[0] - tip.x), static_cast<int16_t>(area[1] - tip.y), tip.w, tip.h};
    tmq_ui_DrawImage(bubble, placed.x, placed.y, static_cast<uint32_t>(picture) * 100, kSysScreenWindow);
    bubble->SetBounds(bubble, &placed);
    const TmqRect16 box{static_cast<int16_t>(area[0]), static_cast<int16_t>(area[1]), static_cast<int16_t>(area[2]),
                        static_cast<int16_t>(area[3])};
    tmq_ui_DrawTextWide(kSysScreenWindow, text, &box, 0, 0, font, kWrapText);
    break;
  }
  return 1;
}

// The head-unit plug-in's table of operations (HMI block 12), null without one.
constexpr int kPluginBuildStamp = 0, kPluginInterfaceVersion = 1, kPluginStartGps = 7, kPluginStopGps = 8;
TmqModuleHooks::PluginOperation plugin_operation(int slot) {
  const void* state = tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PLUGIN_STATE);
  auto operation = tmq_hc_Hooks()->pluginOperation;
  return state != nullptr && operation != nullptr ? operation(state, slot) : nullptr;
}
// The plug-in's mode word, 0 without its state.
int32_t plugin_mode() {
  const auto* state =
      static_cast<const TmqPluginState*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PLUGIN_STATE));
  return state != nullptr ? state->mode : 0;
}
void start_gps() {
  if (auto op = plugin_operation(kPluginStartGps)) op();
}
void stop_gps() {
  if (auto op = plugin_operation(kPluginStopGps)) op();
}
// The plug-in's version texts: slot 0 its build stamp, slot 1 its interface version.
const char* plugin_version(int32_t slot) {
  auto op = plugin_operation(slot == 0 ? kPluginBuildStamp : kPluginInterfaceVersion);
  return op != nullptr ? reinterpret_cast<const char* (*)()>(op)() : "";
}
// The program's safety code: the first eight decimal digits of the digest of
// the engine library and the scheme plug-in, the digest's bytes written as
// decimal numbers one after the other. Computed once; 0 while either library
// cannot be read.
constexpr int kSafetyDigits = 8;
bool digest_file(const std::string& path, TmqMd5Context* md5) {
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t chunk[16384];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) tmq_util_Md5Update(md5, chunk, static_cast<uint32_t>(n));
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}
int32_t safety_code(char* out, int32_t capacity) {
  static char code[kSafetyDigits + 1] = {};
  if (out == nullptr || capacity <= kSafetyDigits) return 0;
  if (code[0] == 0) {
    const auto plugin = plugin_operation(kPluginBuildStamp);
    if (plugin == nullptr) return 0;
    TmqMd5Context md5;
    tmq_util_Md5Init(&md5);
    if (!digest_file(plat::module_path_of_address(reinterpret_cast<const void*>(&safety_code)), &md5) ||
        !digest_file(plat::module_path_of_address(reinterpret_cast<const void*>(plugin)), &md5))
      return 0;
    uint8_t digest[16];
    tmq_util_Md5Final(digest, &md5);
    std::string digits;
    for (uint8_t b : digest) digits += std::to_string(b);
    std::memcpy(code, digits.data(), kSafetyDigits);
  }
  std::memcpy(out, code, kSafetyDigits + 1);
  return 1;
}

// The share service's host of the links the share dialogs draw as QR codes:
// the setting "share.host" (NAVI_SHARE_HOST), read at the join.
constexpr const char* kDefaultShareHost = "share.varnoth.example";
std::string g_shareHost;

// The closure index of the data set, opened again after the update (and the
// closures taken in counted, so that the next start does not load them again).
void reopen_closure_index() { tmq_hmi_OnClosureDataTaken(); }

// The help layer's version labels: the map data version and the engine's
// version number; labels of other names are left alone.
void fill_version_label(TmqUiHandle label) {
  const TmqUiItem* item = label != nullptr ? tmq_ui_Item(label) : nullptr;
  const TmqHmiVersionRecord* v = tmq_hmi_Version();
  if (item == nullptr || v == nullptr) return;
  char name[sizeof item->name + 1] = {};
  std::memcpy(name, item->name, sizeof item->name);
  char16_t text[64] = {};
  if (std::strcmp(name, "lblCurrentVersion") == 0 || std::strcmp(name, "lblDataVersion") == 0) {
    char version[8] = {};
    std::memcpy(version, v->dataVersion, 7);
    sys_page::Format(text, 64, "地图数据[%s]", version);
  } else if (std::strcmp(name, "lblVersionNumber") == 0) {
    sys_page::Format(text, 64, "内核版本：%u", static_cast<unsigned>(TMQ_ENGINE_VERSION_DATE));
  } else {
    return;
  }
  shared_ui::SetText(label, text);
}

// The postponed upgrade reminder goes into the update information's reminder
// part and its file, so that the next start finds it.
void save_update_info() {
  const TmqSysPagesState& s = tmq_hmi_SysPagesState();
  tmq_hmi_SaveUpgradeReminder(s.upgradeDate, s.upgradeCounter);
}

int32_t request_kind() { return tmq_hmi_OneKeyState().kind; }
int32_t progress_value() { return tmq_hmi_OneKeyState().progress; }
void clear_progress() { tmq_hmi_OneKeyState().progress = 0; }

}  // namespace

int tmq_hmi_SaveUpgradeReminder(uint32_t date, int8_t counter) {
  using namespace hmi_update_info;
  uint8_t* r = tmq_hmi_UpdateInfo().record;
  wr_i16(r + kReminderYear, static_cast<int16_t>(tmq_hmi_PackedYear(date)));
  r[kReminderMonth] = static_cast<uint8_t>(tmq_hmi_PackedMonth(date));
  r[kReminderDay] = static_cast<uint8_t>(tmq_hmi_PackedDay(date));
  r[kReminderCounter] = static_cast<uint8_t>(counter);
  return tmq_hmi_SaveUpdateInfo(&tmq_hmi_UpdateInfo());
}

namespace {
// Accepting the start-up warning: the run state's bytes the map page reads.
void enter_map(uint8_t startupByte, uint8_t routeResume) {
  TmqHmiRuntimeRecord* rt = tmq_hmi_Runtime();
  if (rt == nullptr) return;
  rt->firstPage = startupByte;
  if (routeResume != 0) rt->resumeRequest = 1;
}
}  // namespace

namespace {

namespace st = hmi_settings;
namespace ui = hmi_update_info;

// The reminders' dates and day counters as the settings and the update
// information keep them.
TmqReminderDays stored_reminder_days(const uint8_t* set, const uint8_t* info) {
  const ByteSpan record(set, st::kSize);
  const ByteSpan update(info, ui::kSize);
  TmqReminderDays d{};
  if (record.i16(st::kReminderYear) > 0)
    d.lastDate = tmq_hmi_MakePackedDate(static_cast<uint16_t>(record.i16(st::kReminderYear)), set[st::kReminderMonth],
                                        set[st::kReminderDay]);
  d.upgradeDate = tmq_hmi_MakePackedDate(static_cast<uint16_t>(update.i16(ui::kReminderYear)), info[ui::kReminderMonth],
                                         info[ui::kReminderDay]);
  d.upgradeCounter = static_cast<int8_t>(info[ui::kReminderCounter]);
  d.upgradeDue = set[st::kUpgradeDue];
  d.backupDate = tmq_hmi_MakePackedDate(static_cast<uint16_t>(record.i16(st::kBackupYear)), set[st::kBackupMonth],
                                        set[st::kBackupDay]);
  d.backupCounter = set[st::kBackupCounter];
  d.backupDue = set[st::kBackupDue];
  return d;
}

// The map page shows the reminder that is due, once a run.
void show_reminder_days(const TmqReminderDays& d) {
  TmqMapScreenNotices& n = tmq_hmi_MapScreenNotices();
  n.monthsSinceUpdate = d.upgradeCounter;
  n.reminderWanted = d.upgradeDue;
  n.backupCounter = d.backupCounter;
  n.backupWanted = d.backupDue;
  TmqSysPagesState& s = tmq_hmi_SysPagesState();
  s.upgradeDue = d.upgradeDue;
  s.backupDue = d.backupDue;
  s.backupCounter = d.backupCounter;
  s.upgradeCounter = d.upgradeCounter;
}

}  // namespace

void tmq_hmi_LoadReminderDays() {
  const uint8_t* set = tmq_hmi_Params().settings;
  if (set == nullptr) return;
  show_reminder_days(stored_reminder_days(set, tmq_hmi_UpdateInfo().record));
}

void tmq_hmi_CountReminderDate(int32_t yyyymmdd) {
  uint8_t* set = tmq_hmi_Params().settings;
  if (set == nullptr || yyyymmdd <= 0) return;
  TmqReminderDays d = stored_reminder_days(set, tmq_hmi_UpdateInfo().record);
  const int32_t dataYear = static_cast<int32_t>(ByteSpan(set, st::kSize).u32(hmi_set::kDataDate) / 10000);
  const int changed =
      tmq_hmi_CountReminderDay(&d, tmq_hmi_PackDate(nullptr, static_cast<uint32_t>(yyyymmdd)), dataYear);
  if (changed & 1) {
    wr_i16(set + st::kReminderYear, static_cast<int16_t>(tmq_hmi_PackedYear(d.lastDate)));
    set[st::kReminderMonth] = static_cast<uint8_t>(tmq_hmi_PackedMonth(d.lastDate));
    set[st::kReminderDay] = static_cast<uint8_t>(tmq_hmi_PackedDay(d.lastDate));
    set[st::kUpgradeDue] = d.upgradeDue;
    set[st::kBackupCounter] = d.backupCounter;
    set[st::kBackupDue] = d.backupDue;
    tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  }
  if (changed & 2) tmq_hmi_SaveUpgradeReminder(d.upgradeDate, d.upgradeCounter);
  show_reminder_days(d);
}

void tmq_hmi_JoinSystemPages() {
  tmq_hmi_EventServices().dateReminders = tmq_hmi_CountReminderDate;
  // While the closure data of an update is taken in (page D71), the GPS input
  // stands still; the page starts it again when the loading is done.
  tmq_hmi_MapScreenNoticeServices().closureHook = stop_gps;
  tmq_hmi_MapScreenNoticeServices().pluginMode = plugin_mode;
  TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
  s.pullRecords = pull_records;
  s.openPage = open_page;
  s.closeProgram = close_program;
  s.saveSettings = save_settings;
  s.saveUpdateTip = save_update_tip;
  s.saveUpdateInfo = save_update_info;
  s.setTransition = set_transition;
  s.playTransition = play_transition;
  s.loadString = load_string;
  s.routeHeld = route_held;
  s.routeOption = route_key;
  s.suspendRoute = suspend_route;
  s.enterMap = enter_map;
  s.mapCentre = map_centre;
  s.scaleLevel = scale_level;
  s.vehicleCentre = vehicle_centre;
  s.setVehicleCentre = set_vehicle_centre;
  s.planBetween = plan_between;
  s.routeShare = route_share;
  s.has3d = has_3d;
  s.showBuilding = show_building;
  s.keepRoute = keep_route;
  s.restoreRoute = restore_route;
  s.startDemoRoute = start_demo_route;
  s.selectMapTips = select_map_tips;
  s.hideMapTips = tmq_hmi_HideMapTips;
  s.stopMapTipTimers = tmq_hmi_StopMapTipTimers;
  s.switchResourceSet = switch_resource_set;
  s.drawBitmap = draw_bitmap;
  s.fillVersionLabel = fill_version_label;
  s.startTimer = start_timer;
  s.killTimer = kill_timer;
  s.taskFinished = task_finished;
  s.joinTask = tmq_ui_JoinBackgroundTask;
  s.redrawTop = redraw_top;
  s.zcodeOf = zcode_of;
  s.drawBubble = draw_help_bubble;
  s.readDescription = read_description;
  s.upgradeChannel = upgrade_channel;
  s.drawWarningPicture = tmq_hmi_DrawWarningBackground;
  s.describePosition = describe_position;
  s.engineVersion = engine_version;
  s.requestKind = request_kind;
  s.startGps = start_gps;
  s.stopGps = stop_gps;
  s.pluginVersion = plugin_version;
  s.safetyCode = safety_code;
  // A link without a host leads nowhere: an empty setting keeps the default.
  g_shareHost = plat::config_value("share.host", kDefaultShareHost);
  if (g_shareHost.empty()) g_shareHost = kDefaultShareHost;
  s.linkHost = g_shareHost.c_str();
  s.reopenClosureIndex = reopen_closure_index;
  s.progressValue = progress_value;
  s.clearProgress = clear_progress;
  tmq_hmi_CommandServices().openPage = open_commanded_page;
  tmq_hmi_JoinSystemPageHandlers();
}

void tmq_hmi_JoinSystemPageHandlers() {
  tmq_hmi_JoinStartupDialogs();
  tmq_hmi_JoinMessageBoxHosts();
  tmq_hmi_JoinMainMenus();
  tmq_hmi_JoinShareDialogs();
  tmq_hmi_JoinVersionPages();
  tmq_hmi_JoinReminderDialogs();
  tmq_hmi_JoinUpgradeDemoPages();
  tmq_hmi_JoinHelpLayer();
}
