// The HMI's services over the user-data stores, the districts and the
// settings that the browse, my-data, settings and system pages reach.
#include "hmi/services/user_data_joins.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "dal/aux_db.h"
#include "hmi/commands/place_actions.h"
#include "hmi/input/keyword_history.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/settings/settings_record.h"
#include "hmi/thematic/thematic_data.h"
#include "platform/message.h"
#include "poi/module.h"
#include "rp/module.h"
#include "rp/options.h"
#include "tile/module.h"
#include "ui/shared.h"
#include "userdata/addressbook.h"
#include "userdata/avoid.h"
#include "userdata/camera.h"
#include "userdata/track.h"
#include "userdata/userdata.h"
#include "util/byte_io.h"

namespace {

// ---- the avoided road on the avoid confirmation map ----

constexpr uint32_t kSwitchAvoidedRoads = 1u << 9;  // display switches C: the avoided roads drawn

// The road the route list has just put last on the avoided-road list gets
// the store's mark (or loses it), and the map's avoided-road switch follows.
int32_t show_avoided_road(int32_t on) {
  const int32_t count = tmq_ud_avoid_GetCount();
  if (count > 0) {
    uint8_t entry[kAvoidEntrySize] = {};
    if (tmq_ud_avoid_GetEntry(count - 1, entry) == 0) {
      const uint32_t flags = rd_u32(entry + avoid_entry::kFlags);
      wr_u32(entry + avoid_entry::kFlags, on != 0 ? flags | kAvoidMarked : flags & ~kAvoidMarked);
      tmq_ud_avoid_ChangeEntry(count - 1, entry);
    }
  }
  TmqHcMapDisplayParams d{};
  if (tmq_hc_map_GetDisplayParams(&d) != 0) return -1;
  d.switchesC = on != 0 ? d.switchesC | kSwitchAvoidedRoads : d.switchesC & ~kSwitchAvoidedRoads;
  const int r = tmq_hc_map_SetDisplayParams(&d);
  tmq_hc_map_RequestRedrawAll(1, 1);
  // The window's redraw request (message base + 3; 1 draws the map first)
  // shows the map with the road and the page on top, also when the page was
  // opened over a page without a map.
  constexpr uint32_t kRedrawMessage = 3;
  TmqHostApp* h = tmq_sys_HostApp();
  const auto window = static_cast<plat::HWND>(tmq_sys_GetMainWindow());
  if (on != 0 && h != nullptr && window != nullptr) plat::PostMessage(window, h->messageBase + kRedrawMessage, 1, 0);
  return r;
}

// ---- places and districts ----

// Roads within 20 m, places within 500 m; roads within 65535 m, POIs within 50 m.
constexpr int32_t kPlaceRadii = 20 * 65536 + 500;
constexpr int32_t kPointRadii = 0x32FFFF;
constexpr int32_t kDistrictRadius = 100;

void copy_text(const char16_t* from, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return;
  int32_t n = 0;
  for (; from != nullptr && n < capacity - 1 && from[n] != 0; ++n) out[n] = from[n];
  out[n] = 0;
}

// The district whose outline holds the point, else the nearest one within
// the radius (metres, 1 to 1000); 0 for none.
int32_t district_code_at(int32_t x, int32_t y, int32_t radius) {
  int32_t code = 0;
  if (tmq_dal_get_district_at_point(x, y, &code) == 0 && code > 0) return code;
  TmqDistrictNear near[1] = {};
  int32_t count = 1;
  if (radius >= 1 && radius <= 1000 && tmq_dal_find_districts_near(x, y, radius, near, &count) == 0 && count > 0)
    return near[0].code;
  return 0;
}

bool district_name(int32_t code, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return false;
  out[0] = 0;
  TmqDistrictInfo info{};
  int32_t words[4] = {};
  if (code <= 0 || tmq_poi_GetDistrictInfo(code, &info, words) != 0) return false;
  copy_text(info.text, out, capacity);
  return out[0] != 0;
}

// The POI module's description of a position, else the district's name.
void describe_point(int32_t x, int32_t y, int32_t radii, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return;
  out[0] = 0;
  const TmqMapPoint p{x, y};
  tmq_poi_DescribePosition(&p, radii, out, capacity, 0);
  out[capacity - 1] = 0;
  if (out[0] == 0) district_name(district_code_at(x, y, kDistrictRadius), out, capacity);
}

void district_name_at(int32_t x, int32_t y, int32_t radius, char16_t* out, int32_t capacity) {
  district_name(district_code_at(x, y, radius), out, capacity);
}

// The name of the nearest POI within the radius (map units); 1 when one is
// there, else 0 with an empty text.
int32_t nearest_poi_name(int32_t x, int32_t y, int32_t radius, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  constexpr int32_t kNameUnits = 32;
  char16_t name[kNameUnits] = {};
  const TmqMapPoint p{x, y};
  if (tmq_poi_NearestPoiWithin(&p, radius, name, kNameUnits, nullptr) < 0) return 0;
  name[kNameUnits - 1] = 0;
  copy_text(name, out, capacity);
  return out[0] != 0 ? 1 : 0;
}

// The district path from the province down, each level's name, the front
// cut to ".." when the whole does not fit.
void place_path(int32_t district, char16_t* out, int32_t units) {
  if (out == nullptr || units <= 0) return;
  out[0] = 0;
  constexpr int kLevels = 3;
  std::u16string names[kLevels];
  int n = 0;
  for (int32_t code = district; code > 0 && n < kLevels;) {
    TmqDistrictInfo info{};
    int32_t words[4] = {};
    if (tmq_poi_GetDistrictInfo(code, &info, words) != 0) break;
    names[n++] = info.text;
    if (info.parent == code) break;
    code = info.parent;
  }
  std::u16string path;
  for (int i = 0; i < n; ++i) {
    const std::u16string longer = names[i] + path;
    if (static_cast<int32_t>(longer.size()) >= units) {
      path = u".." + path;
      break;
    }
    path = longer;
  }
  if (static_cast<int32_t>(path.size()) >= units) path.resize(static_cast<size_t>(units - 1));
  copy_text(path.c_str(), out, units);
}

// A region's map data is missing when the data set's region table lacks
// the region (Hong Kong and Macau by thousands, others by ten thousands);
// without a region table nothing is missing.
int32_t region_missing(int32_t code) {
  const int32_t thousands = code / 1000;
  const int32_t region = thousands == 852 || thousands == 853 ? thousands * 1000 : code / 10000 * 10000;
  int32_t capacity = 0;
  return tmq_hc_LookupIdTable(region, nullptr, &capacity) == 0 ? 1 : 0;
}

void province_name(int32_t region, char16_t* out, int32_t capacity) {
  char16_t name[32] = {};
  if (!district_name(region, name, 32)) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return;
  }
  tmq_hmi_ShortProvinceName(name, out, capacity);
}

// ---- the POI classes of the display list: the POI module's class records ----
using ClassCount = int32_t (*)(int32_t, const char16_t*, int);
using ClassAt = int (*)(int32_t, int32_t, int32_t, TmqDistrictInfo*);
using ClassInfo = int (*)(int32_t, int32_t, TmqDistrictInfo*);
constexpr int kClassCountSlot = 33, kClassAtSlot = 44, kClassInfoSlot = 46;
template <typename F>
F poi_slot(int slot) {
  TmqHcPoiApi* api = tmq_hc_Module<TmqHcPoiApi>(TMQ_ID_POI);
  return api != nullptr ? reinterpret_cast<F>(api->slot[slot]) : nullptr;
}
int32_t poi_class_level(uint32_t classId) {
  const ClassInfo info = poi_slot<ClassInfo>(kClassInfoSlot);
  TmqDistrictInfo record{};
  if (info == nullptr || info(0, static_cast<int32_t>(classId), &record) != 0) return 0;
  return record.level;
}
int32_t poi_sub_classes(uint32_t classId, uint32_t* out, int32_t capacity) {
  const ClassCount count = poi_slot<ClassCount>(kClassCountSlot);
  const ClassAt at = poi_slot<ClassAt>(kClassAtSlot);
  if (count == nullptr || at == nullptr || out == nullptr) return 0;
  const int32_t n = std::min(count(static_cast<int32_t>(classId), nullptr, 0), capacity);
  int32_t written = 0;
  for (int32_t i = 0; i < n; ++i) {
    TmqDistrictInfo record{};
    if (at(0, 0, i, &record) == 0) out[written++] = static_cast<uint32_t>(record.code);
  }
  return written;
}

// ---- the stores behind the browse pages ----

// The address book's view again over all its entries (a result list shows
// the book as it is now).
void refresh_address_view() {
  TmqUdLockGuard lock;
  tmq_ud_addr_Search(-1, nullptr, 0, nullptr);
}

// The entry whose map icon holds the screen point: its first word, -1 none.
int32_t hit_address_icon(int16_t x, int16_t y) {
  const int32_t point[2] = {x, y};
  TmqAddressEntry entry{};
  TmqUdLockGuard lock;
  return tmq_ud_addr_HitTestMapItem(point, &entry, nullptr) >= 0 ? entry.x : -1;
}

int32_t read_track(int32_t track, TmqBrowseTrack* out) {
  if (out == nullptr || track < INT16_MIN || track > INT16_MAX) return -1;
  TmqUdLockGuard lock;
  TmqHisTrackInfo info{};
  if (tmq_ud_track_GetInfo(static_cast<int16_t>(track), &info) != 0) return -1;
  const int32_t count = std::min<int32_t>(tmq_ud_track_InfoCount(info), kBrowseTrackPoints);
  out->countAndFlags = (static_cast<uint32_t>(count) << 16) | tmq_ud_track_InfoFlags(info);
  for (int32_t i = 0; i < count && info.points != nullptr; ++i) {
    out->xy[2 * i] = info.points[i].x;
    out->xy[2 * i + 1] = info.points[i].y;
  }
  return 0;
}

constexpr uint32_t kTrackShownMark = 1u << 15;
void clear_track_mark(int32_t track) {
  if (track < INT16_MIN || track > INT16_MAX) return;
  {
    TmqUdLockGuard lock;
    TmqHisTrackInfo info{};
    if (tmq_ud_track_GetInfo(static_cast<int16_t>(track), &info) != 0) return;
    info.flagsAndCount &= ~kTrackShownMark;
    if (tmq_ud_track_SetInfo(static_cast<int16_t>(track), &info) != 0) return;
  }
  tmq_ud_track_Save();
}

// Opening the main menu while a map update is pending takes note of it once.
void note_update_reminder() {
  const TmqMapScreenNoticeServices& n = tmq_hmi_MapScreenNoticeServices();
  TmqMapScreenPage& page = tmq_hmi_MapScreenPage();
  const bool notice = n.updateNotice != nullptr && n.updateNotice() != 0;
  const bool word = n.updateWord != nullptr && n.updateWord() != 0;
  if (!notice && !(word && page.updateTipAcknowledged == 0)) return;
  page.updateTipAcknowledged = 1;
  if (n.saveUpdateTip != nullptr) n.saveUpdateTip();
}

// The position picker moves a stored entry or alert point to the chosen
// point (and gives an address entry the name that comes with it).
int32_t replace_address_entry(int32_t index, const TmqBrowseEditPoint& point) {
  TmqUdLockGuard lock;
  TmqAddressEntry entry{};
  if (tmq_ud_addr_GetViewEntry(index, &entry) != 0) return -1;
  entry.x = point.x;
  entry.y = point.y;
  if (point.name[0] != 0) copy_text(point.name, entry.name, kAddrNameUnits);
  return tmq_ud_addr_EditEntry(index, &entry) == 0 ? 0 : -1;
}
int32_t replace_camera(int32_t index, const TmqBrowseEditPoint& point) {
  TmqUdLockGuard lock;
  TmqUserCamera camera{};
  if (tmq_ud_cam_GetItem(index, &camera) != 0) return -1;
  camera.x = point.x;
  camera.y = point.y;
  return tmq_ud_cam_SetItem(index, &camera) == 0 ? 0 : -1;
}
void save_cameras() { tmq_ud_cam_Save(); }

// A result row into the address book: the browse pages' pending entry,
// added and saved; 0 added.
int32_t add_result_to_address_book(const TmqMapPoint* point, const char16_t* name) {
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  if (b.addToAddressBook == nullptr || point == nullptr) return -1;
  const int32_t at[2] = {point->x, point->y};
  const int32_t r = b.addToAddressBook(at, name);
  if (r == 0 && b.commitAddressEntry != nullptr) b.commitAddressEntry();
  return r;
}

// ---- the settings record's reset and apply ----
// Bit 21 of the flag word follows the user-camera prompts; bit 8 of the
// prompt word is set.
constexpr uint32_t kOptUserCameras = 1u << 21, kOptPromptBit8 = 1u << 8;
int set_route_options(int userCameras) {
  TmqRouteOptions o{};
  if (tmq_hc_rp_GetOptions(&o) != 0) return -1;
  o.optFlags = userCameras != 0 ? o.optFlags | kOptUserCameras : o.optFlags & ~kOptUserCameras;
  o.optPrompt |= kOptPromptBit8;
  return tmq_hc_rp_SetOptions(&o);
}

}  // namespace

void tmq_hmi_JoinUserDataServices() {
  TmqRoutePageServices& route = tmq_hmi_RoutePageServices();
  route.showAvoidedRoad = show_avoided_road;

  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  b.refreshAddressView = refresh_address_view;
  b.hitAddressIcon = hit_address_icon;
  b.readTrack = read_track;
  b.clearTrackMark = clear_track_mark;
  b.noteUpdateReminder = note_update_reminder;
  b.replaceAddressEntry = replace_address_entry;
  b.replaceCamera = replace_camera;
  b.saveCameras = save_cameras;

  tmq_hmi_ResultBrowseServices().addToAddressBook = add_result_to_address_book;
  tmq_hmi_MyDataServices().districtName = district_name_at;
  tmq_hmi_MyDataServices().nearestPoiName = nearest_poi_name;

  TmqSettingsPagesServices& sp = tmq_hmi_SettingsPagesServices();
  sp.poiClassLevel = poi_class_level;
  sp.poiSubClasses = poi_sub_classes;
  sp.killUiTimer = tmq_ui_KillUiTimer;
  sp.describePosition = [](int32_t x, int32_t y, char16_t* out, int32_t capacity) {
    describe_point(x, y, kPointRadii, out, capacity);
  };

  TmqSysPagesServices& sys = tmq_hmi_SysPagesServices();
  sys.districtOf = [](int32_t x, int32_t y, int32_t radius) { return district_code_at(x, y, radius); };
  sys.placePath = place_path;
  sys.regionMissing = region_missing;
  sys.provinceName = province_name;

  tmq_hmi_PlaceServices().describePlace = [](int32_t x, int32_t y, char16_t* name, int units) {
    describe_point(x, y, kPlaceRadii, name, units);
    return name != nullptr && units > 0 && name[0] != 0 ? 0 : -1;
  };

  TmqHmiSettingsServices& set = tmq_hmi_SettingsServices();
  set.setRouteOptions = set_route_options;
  // A reset whose default district has no map data takes the district of the
  // start position; a full reset also empties the keyword history.
  set.regionMissing = region_missing;
  // The thematic pages list only the districts of regions the map data holds.
  tmq_hmi_ThematicServices().regionMissing = region_missing;
  // The current-road label names a region whose map is not installed.
  tmq_hmi_PanelServices().regionMissing = [](uint32_t code) { return region_missing(static_cast<int32_t>(code)); };
  set.districtAt = [](int32_t x, int32_t y) { return district_code_at(x, y, kDistrictRadius); };
  set.clearQueryHistory = [] {
    tmq_hmi_ClearKeywordHistory();
    return 0;
  };

  // The alert points' place names, as the camera store names a point added without one.
  tmq_ud_cam_Neighbours()->placeName = [](int32_t x, int32_t y, char16_t* out, int units) {
    describe_point(x, y, kPlaceRadii, out, units);
    return out != nullptr && units > 0 && out[0] != 0;
  };
}
