// The settings pages joined to the engine: their entries of the all-pages
// table, the settings model over the parameter files' settings record and the
// services over the map view, route planning, voice and the HMI records.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/shell.h"
#include "core/startup.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/page_access.h"
#include "hmi/map_view/day_night.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/settings_pages/settings_kit.h"
#include "hmi/params/param_files.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_record.h"
#include "poi/module.h"
#include "rp/module.h"
#include "rp/options.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/addressbook.h"
#include "userdata/camera.h"
#include "userdata/history.h"
#include "userdata/often.h"
#include "userdata/route.h"
#include "userdata/track.h"
#include "util/byte_io.h"
#include "voice/voice.h"

namespace {

using namespace sys_page;

// Returns 1 with the descriptor filled, or 0 when the page table's data block is absent or the
// name is not in it. tmq_hmi_RefreshSettingsPage does not come through here; openPage does.
int32_t describe_page(const char* name, TmqPageDescriptor* out) {
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  if (table == nullptr || !tmq_hmi_PageTableDescriptor(table, name, out)) return 0;
  // The descriptor goes out without its page-name callback, whatever the table held; the other
  // fields stay as the lookup filled them.
  out->GetPageName = nullptr;
  return 1;
}

int32_t get_options(TmqRouteOptions* o) { return tmq_hc_rp_GetOptions(o); }
int32_t set_options(const TmqRouteOptions* o) { return tmq_hc_rp_SetOptions(o); }

// The braces fill the engine's struct by position, so the order word1, word2, word3, x, y has to
// follow the declaration of TmqHcMapModeWords. The engine's result is passed through unchanged.
int set_mode_words(const TmqHmiMapMode* m) {
  TmqHcMapModeWords w{m->word1, m->word2, m->word3, m->x, m->y};
  return tmq_hc_map_SetModeWords(&w);
}

// The map's POI display categories come from the POI module's current class
// table (the access mode chooses it): each class with its name, which the
// category record keeps after its class id and state word.
constexpr int kCategoryNameAt = 0;  // in the record's rest: the name, UTF-16
// The 32 units include the closing zero, so a name keeps at most 31 units; the assertion checks
// that these 64 bytes fit the record's rest.
constexpr int32_t kCategoryNameUnits = 32;
static_assert(kCategoryNameAt + 2 * kCategoryNameUnits <= static_cast<int>(sizeof(TmqPoiDisplayCategory::rest)));

// The source function handed to the map in join_services. It returns the number of classes listed,
// and 0 for a null or empty output array. A negative count from the POI module skips the loop and
// is returned as it is.
int fill_map_poi_categories(TmqPoiDisplayCategory* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  std::vector<TmqDistrictInfo> classes(static_cast<size_t>(capacity));
  const int32_t n = tmq_poi_ListDisplayClasses(classes.data(), capacity);
  for (int32_t i = 0; i < n; ++i) {
    TmqPoiDisplayCategory& c = out[i];
    // The record is cleared first because the name loop writes no terminator: it stops before a
    // zero or after 31 units, and the cleared bytes behind the name end it.
    c = TmqPoiDisplayCategory{};
    c.classId = classes[static_cast<size_t>(i)].code;
    c.state = -1;
    const char16_t* name = classes[static_cast<size_t>(i)].text;
    for (int32_t k = 0; k + 1 < kCategoryNameUnits && name[k] != 0; ++k)
      wr_u16(c.rest + kCategoryNameAt + 2 * k, name[k]);
  }
  return n;
}

// The counterpart of the name loop in fill_map_poi_categories. It copies until a zero, the 31-unit
// limit or the room in the output, and then terminates: with units = 8, at most 7 units are copied
// and the zero lands in out[7] at the latest. units must be at least 1, as the zero is written
// even when nothing is copied.
void category_name(const TmqPoiDisplayCategory& c, char16_t* out, int32_t units) {
  const ByteSpan rest(c.rest, sizeof c.rest);
  int32_t k = 0;
  for (; k + 1 < units && k + 1 < kCategoryNameUnits; ++k) {
    const char16_t unit = rest.u16(kCategoryNameAt + 2 * k);
    if (unit == 0) break;
    out[k] = unit;
  }
  out[k] = 0;
}

// The map's getter returns 0 for success, so an index it refuses reads as not shown.
int32_t poi_shown(int32_t index) {
  TmqPoiDisplayCategory c{};
  int32_t shown = 0;
  return tmq_hc_map_GetPoiCategory(index, &c, &shown) == 0 ? shown : 0;
}

// Returns 0 with the class id, shown flag and name filled in, or -1 with the output left
// untouched. The name is cut to the size of the receiving array.
int32_t poi_category(int32_t index, TmqSetPoiCategory* out) {
  TmqPoiDisplayCategory c{};
  int32_t shown = 0;
  if (tmq_hc_map_GetPoiCategory(index, &c, &shown) != 0) return -1;
  out->classId = c.classId;
  out->shown = shown;
  category_name(c, out->name, static_cast<int32_t>(std::size(out->name)));
  return 0;
}

// Goes through a signed buffer because the map lists class ids as int32_t while the settings pages
// hold them unsigned. capacity must not exceed kPoiClassCapacity, the size of that buffer. A
// failed call gives an empty list.
int32_t list_shown(uint32_t* classes, int32_t capacity) {
  int32_t ids[hmi_settings::kPoiClassCapacity] = {};
  // The count works both ways: it goes in as the room available and comes back as the number of
  // shown classes. The clamp below keeps the copy within the caller's array if more are reported
  // than fit.
  int32_t count = capacity;
  if (tmq_hc_map_ListShownPoiCategories(ids, &count, nullptr) != 0) return 0;
  if (count > capacity) count = capacity;
  for (int32_t i = 0; i < count; ++i) classes[i] = static_cast<uint32_t>(ids[i]);
  return count;
}

void set_shown(const uint32_t* classes, int32_t count) {
  int32_t ids[hmi_settings::kPoiClassCapacity];
  for (int32_t i = 0; i < count && i < hmi_settings::kPoiClassCapacity; ++i) ids[i] = static_cast<int32_t>(classes[i]);
  tmq_hc_map_SetShownPoiClasses(ids, count);
}

// Counts the library ids other than -1 among the first five sets, or fewer if TMQ_RESOURCE_SETS is
// smaller. Ids 0, 3, -1, -1, -1 give 2, since 0 is a valid id; without a resource record the count
// is 0.
int32_t installed_styles() {
  const TmqHmiResourceRecord* r = tmq_hmi_Resources();
  int32_t n = 0;
  if (r != nullptr)
    for (int i = 0; i < TMQ_RESOURCE_SETS && i < 5; ++i) n += r->sets.libraryIds[i] != -1 ? 1 : 0;
  return n;
}

// The track being recorded loses its recording mark and is handed back to the
// store as finished, so that a reset leaves no recording open.
void close_recording_track() {
  TmqHisTrackInfo info{};
  // A nonzero result means there is no track information to work on, so nothing is changed or
  // finished.
  if (tmq_ud_track_GetInfo(-1, &info) != 0) return;
  // Only the recording bit is cleared; the rest of the word, which also carries a count, must
  // survive. The changed information is stored before the track is finished under its name.
  info.flagsAndCount &= ~static_cast<uint32_t>(kHisTrackRecording);
  tmq_ud_track_SetInfo(-1, &info);
  tmq_ud_track_FinishTrack(info.name);
}

// The tables are trimmed once, from the configuration and the installed
// styles, the first time a settings page needs them.
void ensure_model() {
  TmqSettingsModel& m = tmq_hmi_SettingsModel();
  // Later calls end here, so both page inits can call this function without trimming the tables
  // again.
  if (m.installed) return;
  TmqHmiParams& p = tmq_hmi_Params();
  // The slots start as -1, the mark for no library, so a missing resource record or a smaller
  // number of sets reads as styles that are not installed.
  int32_t ids[5] = {-1, -1, -1, -1, -1};
  if (const TmqHmiResourceRecord* r = tmq_hmi_Resources())
    for (int i = 0; i < 5 && i < TMQ_RESOURCE_SETS; ++i) ids[i] = r->sets.libraryIds[i];
  tmq_hmi_TrimSettingsMenu(&m, tmq_hmi_SettingsFeatures(p.config, ids));
  // Comes after the trim, so that code reading the menu through the page-wide data gets the same
  // tables and counts as the model.
  if (TmqHmiPageWide* w = tmq_hmi_PageWide()) {
    w->menuItems = m.items;
    w->menuItemCount = m.itemCount;
    w->menuOptions = m.options;
    w->menuOptionCount = m.optionCount;
  }
}

// M7 and M71 are entered in the page table with these wrappers instead of their own init
// functions, so the menu tables are ready before either page reads them, whichever is opened
// first.
void m7_init(TmqUiHandle page) {
  ensure_model();
  tmq_hmi_M7_OnInit(page);
}
void m71_init(TmqUiHandle page) {
  ensure_model();
  tmq_hmi_M71_OnInit(page);
}

// The map move mode's input flags become the host's first input parameter.
void set_input_parameter(int32_t flags) {
  TmqInputParams p{};
  // Unlike the map and track getters above, this one returns 0 when nothing was read. Writing
  // after that would replace the other input parameters with zeros, so the change is dropped;
  // otherwise they are read and written back around the new flags.
  if (tmq_sys_GetInputParams(&p) == 0) return;
  p.flags = static_cast<uint32_t>(flags);
  tmq_sys_SetInputParams(&p);
}

// Fills the function tables through which the settings pages, the command code and the shared map
// pages reach the engine. The lambdas capture nothing: each looks up the parameters, state or page
// manager when it is called, so it works on the current ones and not on those present at joining.
void join_services() {
  TmqSettingsMenuServices& ms = tmq_hmi_SettingsMenuServices();
  ms.setInputParameter = set_input_parameter;
  ms.setStyleChanged = [] { tmq_hmi_SettingsPagesState().styleChanged = 1; };
  tmq_hmi_CommandServices().refreshSettingsPage = tmq_hmi_RefreshSettingsPage;
  ms.describePage = describe_page;
  // Asking for the count rebuilds the category list. Indices given to poiCategoryShown refer to
  // that list, so an index kept from before a rebuild may name another category.
  ms.poiCategoryCount = [] { return static_cast<int32_t>(tmq_hc_map_RebuildPoiCategoryList()); };
  ms.poiCategoryShown = poi_shown;
  // The POI module's access mode is its current class table: 2 the nearby
  // pages' table while categories and class orders are read, 1 afterwards.
  ms.poiAccessMode = [](int32_t mode) { tmq_hmi_SelectPoiCategoryTable(mode); };
  tmq_hc_map_SetPoiSource(fill_map_poi_categories);
  ms.getRouteOptions = get_options;
  ms.setRouteOptions = set_options;
  ms.lightState = [] { return static_cast<int32_t>(tmq_hmi_Params().dayNightState); };
  ms.switchResourceSet = [](int32_t style) {
    // The request is zeroed first, so fields other than the index and withStyles go out as zero.
    TmqResourceSetRequest request{};
    request.index = style;
    request.withStyles = 1;
    tmq_hmi_SwitchResourceSet(&request);
  };
  ms.markPending = [] { tmq_hmi_AddPendingFlags(kHmiSaveSettings); };
  // The hook and the HMI state leave here as untyped pointers; the code that calls these services
  // has to know the real type behind each.
  ms.hook = [](int32_t n) { return reinterpret_cast<void*>(tmq_hmi_Hook(n)); };
  ms.hmiState = [] { return static_cast<void*>(tmq_hmi_State()); };
  ms.config = [] { return static_cast<const uint8_t*>(tmq_hmi_Params().config); };
  ms.settings = [] { return tmq_hmi_Params().settings; };
  // Hands out the address of the live mode, not a copy, so a write through it changes the HMI
  // parameters directly.
  ms.mode = [] { return &tmq_hmi_Params().mode; };
  ms.setModeWords = set_mode_words;
  ms.stopDayNightTimer = tmq_hmi_StopDayNightTimer;

  TmqSettingsPagesServices& s = tmq_hmi_SettingsPagesServices();
  s.loadString = [](int32_t n) { return tmq_hmi_LoadString(n); };
  // The map view the settings pages show and restore.
  s.browseMode = [] { return static_cast<int32_t>(tmq_hc_map_GetBrowseMode()); };
  s.setBrowseMode = [](int32_t mode) { tmq_hc_map_SetBrowseMode(mode); };
  // Either output may be null when only one coordinate is wanted. The pair starts at zero, so the
  // outputs are defined even if the map fills in nothing.
  s.centre = [](int32_t type, int32_t* x, int32_t* y) {
    int32_t p[2] = {};
    tmq_hc_map_GetCenter(type, p);
    if (x != nullptr) *x = p[0];
    if (y != nullptr) *y = p[1];
  };
  s.setCentre = [](int32_t type, int32_t x, int32_t y) {
    const int32_t p[2] = {x, y};
    tmq_hc_map_SetCenter(type, p);
  };
  s.scaleLevel = [] { return static_cast<int32_t>(tmq_hc_map_GetScaleLevel()); };
  s.setScaleLevel = [](int32_t level) { tmq_hc_map_SetScaleLevel(level); };
  s.viewKind = [] { return static_cast<int32_t>(tmq_hc_map_GetViewKind()); };
  s.setViewKind = [](int32_t kind) { tmq_hc_map_SetViewKind(kind); };
  s.saveParams = [](uint32_t parts) { tmq_hmi_SaveNaviParams(parts); };
  s.resetSettings = [] {
    TmqHmiParams& p = tmq_hmi_Params();
    // The mode goes in by address beside the settings record, so one reset can bring both back,
    // with the configuration and the 3D availability as its inputs.
    tmq_hmi_ResetSettingsRecord(p.settings, &p.mode, p.config, 1, p.threeDAvailable);
  };
  s.installedStyles = installed_styles;
  s.redrawMapAll = [] { tmq_hc_map_RequestRedrawAll(1, 1); };
  s.rebuildPoiCategories = [] { return static_cast<int32_t>(tmq_hc_map_RebuildPoiCategoryList()); };
  s.poiCategory = poi_category;
  s.setPoiCategoryState = [](int32_t i, int32_t st) { tmq_hc_map_SetPoiCategoryState(i, st); };
  s.listShownPoiClasses = list_shown;
  s.setShownPoiClasses = set_shown;
  s.setMute = [](int32_t on) { tmq_hc_voice_SetMute(on); };
  // The cast turns a negative volume into a very large one, so callers must pass zero or more.
  s.setVolume = [](int32_t v) { tmq_hc_voice_SetVolume(static_cast<uint32_t>(v)); };
  s.avoidCount = [] { return tmq_ud_avoid_GetCount(); };
  s.avoidEntry = [](int32_t i, uint8_t* e) { return tmq_ud_avoid_GetEntry(i, e); };
  // Deleting and saving are separate services, so several entries can be removed before the list
  // is saved once.
  s.avoidDelete = [](int32_t i) { tmq_ud_avoid_Delete(i); };
  s.avoidSave = [] { tmq_ud_avoid_Save(); };
  s.routeExit = tmq_ud_avoid_GetRouteExit;
  s.setRouteExit = tmq_ud_avoid_SetRouteExit;
  s.rebuildExits = [] { tmq_ud_avoid_RebuildExits(); };
  s.pendRouteExits = [] { tmq_ud_avoid_Reset(1); };
  s.discardPendingRoads = [] { tmq_ud_avoid_DiscardPending(); };
  s.clearRecalcFlag = [] { tmq_hmi_ClearRecalcFlag(); };
  // The deletion of all user data, store by store.
  s.clearOftenUsed = [] {
    // Runs from the last entry down because the count is read only once and a deletion can shift
    // the entries behind it. With three entries it deletes 2, 1, 0; counting up could step over
    // entries that have moved down. The file is written once, after the loop.
    for (int32_t i = tmq_ud_often_GetCount() - 1; i >= 0; --i) tmq_ud_often_Delete(i);
    tmq_ud_often_WriteFile();
  };
  s.clearHistoryPositions = [] {
    // In place of an index, -1 stands for the whole store, here and in the address book, track,
    // camera and route deletions below. Each of the first four is followed by its store's save.
    tmq_ud_hispos_Delete(-1);
    tmq_ud_hispos_Save();
  };
  s.clearAddressBook = [] {
    tmq_ud_addr_DeleteEntry(-1);
    tmq_ud_addr_Save();
  };
  s.clearHistoryTracks = [] {
    tmq_ud_track_Delete(-1);
    tmq_ud_track_Save();
  };
  s.clearUserCameras = [] {
    tmq_ud_cam_Delete(-1);
    tmq_ud_cam_Save();
  };
  s.clearTrackTable = [] {
    TmqMyDataState& my = tmq_hmi_MyDataState();
    my.currentTrack = 255;
    // The count is read back from the track store and not set to zero, so this step belongs after
    // clearHistoryTracks; called earlier, it would keep the old number.
    my.trackCount = static_cast<int16_t>(tmq_ud_track_GetCount());
  };
  // The saved routes, and the route kept for the way back with its file.
  s.clearRouteFiles = [] {
    tmq_ud_rs_Delete(-1);
    tmq_hc_rp_ResetPrevious();
  };
  // The steps of the reset that reach route planning and the track being recorded.
  s.clearRoutePoints = [] { tmq_hc_rp_ClearPlanPoints(255); };
  // The number handed out is the planner's route status. The M75 dialog uses it only as a test for
  // a route: above zero, it plans again.
  s.routePointCount = [] { return static_cast<int32_t>(tmq_hc_rp_GetRouteStatus()); };
  s.cancelRoute = [] { tmq_hc_rp_DiscardRoute(); };
  s.saveRouteParams = [] { tmq_hc_rp_SaveParams(); };
  s.closeRecordingTrack = close_recording_track;
  s.broadcastState = [](int32_t e) { tmq_sys_BroadcastState(e); };
  s.refreshDayNight = [] { return static_cast<int32_t>(tmq_hc_map_RefreshDayNight()); };
  s.camCount = [] { return static_cast<int32_t>(tmq_ud_cam_GetCount()); };
  s.camGet = [](int32_t i, TmqUserCamera* out) { return static_cast<int32_t>(tmq_ud_cam_GetItem(i, out)); };
  s.camUpdate = [](int32_t i, const TmqUserCamera* p) { return static_cast<int32_t>(tmq_ud_cam_SetItem(i, p)); };
  s.camAdd = [](const TmqUserCamera* p) { tmq_ud_cam_Add(p); };
  s.camDelete = [](int32_t i) { tmq_ud_cam_Delete(i); };
  s.camSave = [] { tmq_ud_cam_Save(); };
  s.camFindByName = [](const char16_t* name) { return static_cast<int32_t>(tmq_ud_cam_FindByName(name, -1)); };
  s.camFindByPosition = [](int32_t x, int32_t y) {
    TmqUserCameraPoint p{x, y};
    return static_cast<int32_t>(tmq_ud_cam_FindNear(&p, -1));
  };
  // Returns 0 when the page is not in the page table; otherwise the result is that of opening its
  // descriptor.
  s.openPage = [](const char* name) {
    TmqPageDescriptor d{};
    return describe_page(name, &d) == 1 ? set_page::OpenDescriptor(d) : 0;
  };
  s.backToPage = [](const char* name) {
    if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_BackToPage(m, name);
  };
  s.handleKeyboardKey = [](TmqUiHandle w) { return tmq_ui_HandleKeyboardKey(IdOf(w)); };
  s.planRoute = [](int32_t kind, int32_t flags, int32_t preference) {
    return static_cast<int32_t>(tmq_hmi_PlanRoute(kind, flags, preference, nullptr, nullptr));
  };

  // The map pages' "alert point here" button stores its point in the user-camera store.
  TmqSharedServices* shared = tmq_ui_SharedServices();
  // The shared map pages use the same camera store as the services above, so a point added on the
  // map also appears in the alert point pages' list. A null point or camera gives -1, like a
  // search without a match.
  shared->cameraFindNear = [](const TmqSharedPoint* p) -> int32_t {
    if (p == nullptr) return -1;
    const TmqUserCameraPoint at{p->x, p->y};
    return tmq_ud_cam_FindNear(&at, -1);
  };
  shared->cameraAdd = [](const void* camera) -> int32_t { return camera != nullptr ? tmq_ud_cam_Add(camera) : -1; };
  shared->cameraWrite = [] { tmq_ud_cam_Save(); };
}

}  // namespace

// M7 and M71 supply a function for their layout name, while M70 has a fixed one. The other pages
// are entered by the join functions of their own files, which keeps their handlers private to
// them.
void tmq_hmi_JoinSettingsPageHandlers() {
  JoinPage(kSetEntryM7,
           PageOf(tmq_hmi_M7_GetLayoutName, m7_init, tmq_hmi_M7_OnActivate, NoInput, NoDraw, PlayAfterDraw,
                  tmq_hmi_M7_OnExit, tmq_hmi_M7_GetLayoutName),
           tmq_hmi_M7_OnCommand);
  JoinPage(kSetEntryM71,
           PageOf(tmq_hmi_M71_GetLayoutName, m71_init, tmq_hmi_M71_OnActivate, NoInput, NoDraw, NoStep,
                  tmq_hmi_M71_OnExit, tmq_hmi_M71_GetLayoutName),
           tmq_hmi_M71_OnCommand);
  JoinPage(kSetEntryM70,
           NamedPage<"M70.lay">(tmq_hmi_M70_OnInit, Activate, NoInput, NoDraw, PlayAfterDraw, tmq_hmi_M70_OnExit),
           tmq_hmi_M70_OnCommand);
  tmq_hmi_JoinValueDialogs();
  tmq_hmi_JoinOverspeedPage();
  tmq_hmi_JoinTextInputPage();
  tmq_hmi_JoinAvoidedRoadsPage();
  tmq_hmi_JoinAvoidExitsPage();
  tmq_hmi_JoinAlertPointPages();
  tmq_hmi_JoinAlertOptionPages();
}

// Returns 1 only if the named page is M7, M71 or M73, is the current page and could be activated
// again. An unknown or null name, or a page that is not on top, gives 0 and changes nothing.
int tmq_hmi_RefreshSettingsPage(const char* name) {
  static const struct {
    const char* name;
    int entry;
  } kPages[] = {{"M7", kSetEntryM7}, {"M71", kSetEntryM71}, {"M73", kSetEntryM73}};
  if (name == nullptr) return 0;
  for (const auto& page : kPages) {
    if (std::strcmp(page.name, name) != 0) continue;
    // The settings pages are named after their layout files ("M7.lay").
    char layout[16] = {};
    std::snprintf(layout, sizeof layout, "%s.lay", page.name);
    const char* const names[] = {page.name, layout};
    // Both spellings are offered, for example "M73" and "M73.lay", because the current page may be
    // known by either.
    if (tmq_hmi_IsCurrentPageOneOf(2, names) != 1) return 0;
    // The table is filled afresh to find the activation handler that was joined for this entry, so
    // the refresh runs the same code as a normal activation.
    TmqPageTable table{};
    tmq_ui_FillPageTableA(&table);
    const TmqPageEntry* e = tmq_ui_PageEntry(&table, page.entry);
    TmqUiHandle top = tmq_hmi_TopPage();
    if (e == nullptr || e->OnActivate == nullptr || top == nullptr) return 0;
    // Activation comes before the redraw, so that the redraw shows the values the page has just
    // loaded.
    e->OnActivate(top);
    tmq_hmi_RedrawTopPage();
    return 1;
  }
  return 0;
}

void tmq_hmi_JoinSettingsPages() {
  // Pages and services are joined in one call at startup level; a page opened before it would find
  // neither its handlers nor the service tables filled.
  tmq_hmi_JoinSettingsPageHandlers();
  join_services();
}
