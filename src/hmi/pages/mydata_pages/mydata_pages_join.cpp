// The my-data pages joined to the engine: their entries of the all-pages
// table and the services over the stores' tables, the map view, the route
// options and the HMI records.
#include <cstring>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/context.h"
#include "core/shell.h"
#include "hmi/closures/closure_data.h"
#include "hmi/events/page_refresh.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/mydata_pages/mydata_kit.h"
#include "hmi/pages/system_pages/text_codec.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/plan_flow.h"
#include "hmi/routes/route_plan_record.h"
#include "hml/picture.h"
#include "loc/module.h"
#include "poi/module.h"
#include "rp/options.h"
#include "tile/module.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/pages.h"
#include "userdata/addressbook.h"
#include "util/geodesy.h"
#include "util/zcode.h"

void tmq_hmi_JoinAddressBookMenus();
void tmq_hmi_JoinAddressEntryPages();
void tmq_hmi_JoinAddressDataPages();
void tmq_hmi_JoinSatellitePage();
void tmq_hmi_JoinTrackPages();
void tmq_hmi_JoinHiddenSettingsPage();

namespace {

// The map pages' "save in the address book": the entry is prepared (a map
// point without a name takes its place description), refused when the book
// already holds it, and added and written on commit.
TmqAddressEntry g_pendingEntry{};
constexpr int32_t kDescribeRadii = (20 << 16) | 500;
int32_t prepare_address_entry(const int32_t* point, const char16_t* name) {
  g_pendingEntry = TmqAddressEntry{};
  int32_t at[2] = {};
  char16_t own[kAddrNameUnits] = {};
  if (point != nullptr) {
    at[0] = point[0], at[1] = point[1];
  } else {
    tmq_hc_map_GetCenter(kBrowseCentreByMode, at);
  }
  if (name == nullptr || name[0] == 0) {
    const TmqMapPoint p{at[0], at[1]};
    tmq_poi_DescribePosition(&p, kDescribeRadii, own, kAddrNameUnits, 0);
    own[kAddrNameUnits - 1] = 0;
    name = own;
  }
  g_pendingEntry.x = at[0];
  g_pendingEntry.y = at[1];
  g_pendingEntry.ref = -1;
  for (int i = 0; i + 1 < kAddrNameUnits && name[i] != 0; ++i) g_pendingEntry.name[i] = name[i];
  return tmq_ud_addr_FindByNameAndPosition(g_pendingEntry.name, at) >= 0 ? 1 : 0;
}
void commit_address_entry() {
  if (tmq_ud_addr_AddEntry(&g_pendingEntry) == 0) tmq_ud_addr_Save();
}

// "Start navigation" of an address-book entry: the entry becomes the
// destination as a point chosen on the map pages does, and the route is planned.
int32_t plan_to(int32_t x, int32_t y, const char16_t* name) {
  TmqPlanPoint point{};
  point.x = x;
  point.y = y;
  tmq_hmi_SetPlanPointName(&point, name, kPlanPointNameChars - 1);
  tmq_ui_PlanRouteFromResult(&point, point.name);
  return 0;
}

int32_t vehicle(int32_t* x, int32_t* y) {
  int32_t p[2] = {};
  if (tmq_hc_map_GetCenter(0, p) != 0) return -1;
  *x = p[0];
  *y = p[1];
  return 0;
}
// The compass direction of the second point seen from the first: 1 east,
// 2 south, 3 west, 4 north, 5 south-east, 6 north-east, 7 north-west,
// 8 south-west, each a sector of 45 degrees; 0 for the same point.
int32_t direction(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  if (dx == 0 && dy == 0) return 0;
  // Sectors counter-clockwise from east.
  static const int32_t kSectors[8] = {1, 6, 4, 7, 3, 8, 2, 5};
  double angle = __builtin_atan2(dy, dx) * 180.0 / 3.14159265358979323846;
  if (angle < 0) angle += 360;
  return kSectors[static_cast<int>((angle + 22.5) / 45.0) % 8];
}
void zcode(int32_t x, int32_t y, char out[10]) {
  out[0] = 0;
  tmq_zcode_FromPlace(x, y, out);
  out[9] = 0;
}
void play_prompt(int32_t code) { tmq_ui_PlayPromptById(code, 0); }
void speak(const char16_t* text) {
  char utf8[128];
  sys_text::ToUtf8(text, utf8, sizeof utf8);
  tmq_ui_PlayPromptText(utf8, 0);
}
void route_options(uint32_t* word, uint16_t* distance) {
  TmqRouteOptions o{};
  tmq_hc_rp_GetOptions(&o);
  *word = o.optFlags;
  *distance = static_cast<uint16_t>(o.reminderRadius);
}
void set_route_options(uint32_t word, uint16_t distance) {
  TmqRouteOptions o{};
  tmq_hc_rp_GetOptions(&o);
  o.optFlags = word;
  o.reminderRadius = static_cast<int16_t>(distance);
  tmq_hc_rp_SetOptions(&o);
}
void save_params(uint32_t part) { tmq_hmi_SaveNaviParams(part); }
void add_pending(uint32_t bits) { tmq_hmi_AddPendingFlags(bits); }
int32_t browse_mode() { return tmq_hc_map_GetBrowseMode(); }
void set_browse_mode(int32_t m) { tmq_hc_map_SetBrowseMode(m); }
int32_t view_kind() { return tmq_hc_map_GetViewKind(); }
void set_view_kind(int32_t k) { tmq_hc_map_SetViewKind(k); }
int32_t scale_level() { return tmq_hc_map_GetScaleLevel(); }
void set_scale_level(int32_t l) { tmq_hc_map_SetScaleLevel(l); }
int32_t centre(int32_t type, int32_t out[2]) { return tmq_hc_map_GetCenter(type, out); }
void set_centre(int32_t type, const int32_t at[2]) { tmq_hc_map_SetCenter(type, at); }
int32_t fit_scale(const int32_t rect[4], int32_t w, int32_t h) { return tmq_hc_map_FitScaleLevel(rect, w, h); }
void set_home_page(const char* name) {
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_SetHomePageName(m, name);
}
void export_closures() { tmq_hmi_DeleteTrexIndex(tmq_ui_HmiConfig()); }
void set_option2(int32_t type, intptr_t value) { tmq_hc_SetOption2(type, value); }

// Drawing on the screen window: pictures by image number, filled
// rectangles, numbers centred in an area.
constexpr int kScreenWindow = -1023;
constexpr uint32_t kCentred = 3;
// A control's picture id: the drawing service scales it to the picture service's.
void draw_image(int32_t x, int32_t y, uint32_t image) { tmq_ui_DrawImage(nullptr, x, y, image, kScreenWindow); }
// The page's colours are text colours without an alpha byte: they fill opaque.
void fill_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  const int32_t area[4] = {left, top, right, bottom};
  if (colour < 0x1000000u) colour |= 0xFF000000u;
  tmq_ui_FillWindowArea(area, 0, colour, colour, kScreenWindow);
}
void draw_number(const char16_t* text, const TmqUiRect* r, uint32_t colour, int32_t height) {
  const TmqRect16 box{r->x, r->y, static_cast<int16_t>(r->x + r->width - 1), static_cast<int16_t>(r->y + r->height - 1)};
  tmq_ui_DrawTextWide(kScreenWindow, text, &box, colour, 0, height, kCentred);
}

// The latest positioning input: valid flag, time, satellite block and fix.
int32_t gps(TmqMyDataGps* out) {
  TmqHcLocState* loc = tmq_hc_loc_GetState();
  if (loc == nullptr) return -1;
  int16_t satellites = 0, valid = 0;
  plat::SystemTime time{};
  TmqSatBlock block{};
  TmqGpsFix fix{};
  if (tmq_hc_loc_GetRawInput(&loc->input, &satellites, &valid, &time, &block, &fix, nullptr) != 0) return -1;
  static_assert(sizeof block == sizeof out->satellites, "the page reads the whole satellite block");
  std::memcpy(out->satellites, &block, sizeof block);
  const uint16_t t[8] = {time.year, time.month, time.day_of_week, time.day,
                         time.hour, time.minute, time.second, time.milliseconds};
  std::memcpy(out->time, t, sizeof t);
  out->valid = valid;
  out->speed = fix.speed;
  return 0;
}

// An image's size from the picture service (picture = image x 100).
int32_t image_size(uint32_t image, int32_t* width, int32_t* height) {
  TmqPictureApi* pictures = tmq_pic_GetService();
  if (pictures == nullptr || pictures->ops.get_picture == nullptr) return -1;
  TmqPicDescriptor d{};
  int32_t index = 0;
  if (pictures->ops.get_picture(static_cast<int32_t>(image * 100), &index, 0, &d) != 0) return -1;
  *width = d.width;
  *height = d.height;
  return 0;
}
// The width of a text in the label's font.
int32_t text_width(TmqUiHandle label, const char16_t* text) {
  if (label == nullptr || text == nullptr || text[0] == 0) return 0;
  uint8_t style[4] = {};
  reinterpret_cast<TmqTextElementOps*>(label)->GetTextStyle(label, style);
  TmqRect16 r{0, 0, 0, 0};
  if (tmq_ui_MeasureText(text, style[2] != 0 ? style[2] : 20, &r) != 0) return 0;
  return r.right - r.left + 1;
}

// The debug menu's record, filled once when the pages are joined.
TmqDebugOptions g_debugOptions{};
TmqDebugOptions* debug_options() { return &g_debugOptions; }
int32_t file_in_data_root(const char* name) {
  const uint8_t* c = tmq_ui_HmiConfig();
  if (c == nullptr) return 0;
  char root[hmi_cfg::kRootSize + 1] = {};
  std::memcpy(root, c + hmi_cfg::kDataRoot, hmi_cfg::kRootSize);
  return tmq_hmi_CheckFilePresent(root, name) == 1 ? 1 : 0;
}
// The plug-in's notification: word 3 of its state holds an object whose
// word 5 is a function taking the object.
void plugin_notify() {
  const auto* state = static_cast<void* const*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PLUGIN_STATE));
  if (state == nullptr || state[3] == nullptr) return;
  void* object = state[3];
  auto notify = reinterpret_cast<void (*)(void*)>(static_cast<void**>(object)[5]);
  if (notify != nullptr) notify(object);
}

}  // namespace

void tmq_hmi_JoinMyDataPages() {
  tmq_hmi_FillDebugOptions(&g_debugOptions);
  tmq_hmi_MyDataUseStores(tmq_hc_Module<TmqAddressBookApi>(TMQ_ID_ADDRESS_BOOK),
                          tmq_hc_Module<TmqHisTrackApi>(TMQ_ID_HIS_TRACK));
  TmqMyDataServices& s = tmq_hmi_MyDataServices();
  s.settings = tmq_hmi_Settings;
  s.config = tmq_ui_HmiConfig;
  s.vehicle = vehicle;
  s.distance = tmq_geo_MapDistance;
  s.direction = direction;
  s.zcode = zcode;
  s.playPrompt = play_prompt;
  s.speak = speak;
  s.routeOptions = route_options;
  s.setRouteOptions = set_route_options;
  s.saveParams = save_params;
  s.addPending = add_pending;
  s.browseMode = browse_mode;
  s.setBrowseMode = set_browse_mode;
  s.viewKind = view_kind;
  s.setViewKind = set_view_kind;
  s.scaleLevel = scale_level;
  s.setScaleLevel = set_scale_level;
  s.centre = centre;
  s.setCentre = set_centre;
  s.fitScale = fit_scale;
  s.setHomePage = set_home_page;
  s.exportClosures = export_closures;
  s.setOption2 = set_option2;
  s.gps = gps;
  s.imageSize = image_size;
  s.textWidth = text_width;
  s.debugOptions = debug_options;
  s.fileInDataRoot = file_in_data_root;
  s.pluginNotify = plugin_notify;
  s.drawImage = draw_image;
  s.fillRect = fill_rect;
  s.drawNumber = draw_number;
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  b.addToAddressBook = prepare_address_entry;
  b.commitAddressEntry = commit_address_entry;
  s.planTo = plan_to;
  tmq_hmi_JoinMyDataPageHandlers();
}

void tmq_hmi_JoinMyDataPageHandlers() {
  tmq_hmi_JoinAddressBookMenus();
  tmq_hmi_JoinAddressEntryPages();
  tmq_hmi_JoinAddressDataPages();
  tmq_hmi_JoinSatellitePage();
  tmq_hmi_JoinTrackPages();
  tmq_hmi_JoinHiddenSettingsPage();
}
