// The module services of the map pages and their join to the engine's
// modules, the all-pages table and the map's page overlays.
#include "hmi/pages/map_pages/map_page_services.h"

#include <chrono>
#include <iterator>
#include <thread>

#include "core/shell.h"
#include "core/startup.h"
#include "guide/sim.h"
#include "hmi/events/page_refresh.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/map_pages/building_showcase.h"
#include "hmi/pages/map_pages/gesture_page.h"
#include "hmi/pages/map_pages/map_markers.h"
#include "hmi/pages/map_pages/sim_drive_pages.h"
#include "hmi/pages/map_pages/track_page.h"
#include "hmi/pages/map_screen.h"
#include "hmi/reminders/plugin_list.h"
#include "hmi/routes/home_office.h"
#include "hmi/routes/route_actions.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/track.h"
#include "util/textconv.h"
#include "voice/voice.h"

namespace {

// Null words until tmq_hmi_JoinMapPages fills them; pages reach them through map_pages::ask and
// call, which turn a null word into a zero answer or no action.
TmqMapPagesServices g_services{};
TmqMapPagesConfig g_config{};

// Rotation of the second mode word, bits 11-19; bits 30-31 of the first.
constexpr int kRotationShift = 11;
// Nine bits hold 0 to 511, enough for 0 to 359 degrees; the shifted mask is 0xFF800.
constexpr uint32_t kRotationMask = 0x1FFu << kRotationShift;
constexpr int kModeBitsShift = 30;
// The 3u keeps the shift into bit 31 in unsigned arithmetic and gives 0xC0000000.
constexpr uint32_t kModeBitsMask = 3u << kModeBitsShift;
constexpr int kNaviSimulation = 2;
constexpr int kPromptNow = -2;
// Plug-in hooks of the gesture page and the markers.
constexpr int32_t kHookGesture = 66, kHookGesturePicture = 72, kHookOverlay = 7, kHookMarker = 52;

// Looked up at each use and not kept, so map view services that are filled or replaced after the
// join still take effect here.
TmqMapViewServices& V() { return tmq_hmi_MapViewServices(); }

// Both words are fetched afresh on each call, so the setters below change one field of the current
// words and write the rest back as it stands.
TmqHcMapModeWords mode_words() {
  TmqHcMapModeWords w{};
  tmq_hc_map_GetModeWords(&w);
  return w;
}
// A heading of 90 sits in the word as 0x2D000; masking and shifting down by 11 gives 90 again.
int32_t rotation() { return static_cast<int32_t>((mode_words().mode2 & kRotationMask) >> kRotationShift); }
// Read, replace the field, write back. The second mask keeps the degrees from spilling into
// neighbouring bits, but nothing wraps them at 360: 360 reads back as 360, so callers pass 0 to
// 359.
void set_rotation(int32_t degrees) {
  TmqHcMapModeWords w = mode_words();
  w.mode2 = (w.mode2 & ~kRotationMask) | ((static_cast<uint32_t>(degrees) << kRotationShift) & kRotationMask);
  tmq_hc_map_SetModeWords(&w);
}
uint32_t mode_bits() { return (mode_words().mode1 & kModeBitsMask) >> kModeBitsShift; }
// Works like set_rotation on the other word: just the low two bits of the argument survive, so 5
// is stored as 1, and bits 0-29 of the word stay unchanged.
void set_mode_bits(uint32_t bits) {
  TmqHcMapModeWords w = mode_words();
  w.mode1 = (w.mode1 & ~kModeBitsMask) | ((bits << kModeBitsShift) & kModeBitsMask);
  tmq_hc_map_SetModeWords(&w);
}

int32_t view_kind() { return tmq_hc_map_GetViewKind(); }
void set_view_kind(int32_t kind) { tmq_hc_map_SetViewKind(kind); }
int32_t scale_level() { return tmq_hc_map_GetScaleLevel(); }
int32_t last_scale_level() { return tmq_hc_map_GetMaxScaleLevel(); }
void set_scale_level(int32_t level) { tmq_hc_map_SetScaleLevel(level); }
void zoom_in() { tmq_hc_map_PrevScaleLevel(); }
void zoom_out() { tmq_hc_map_NextScaleLevel(); }
// Without a map view service the answer is day, not the zero that a null word would give.
int32_t is_day() { return V().isDay != nullptr ? V().isDay() : 1; }
void set_browse_mode(int32_t mode) { tmq_hc_map_SetBrowseMode(mode); }
// Answers exactly 1 or 0, since the drive pages test the answer against 1 before they stop a drive
// or stay open.
int32_t in_simulation() { return tmq_hc_map_GetNaviState() == kNaviSimulation ? 1 : 0; }
int32_t junction_view_on() { return tmq_hc_map_GetRouteViewFlag(); }
void set_junction_view(int32_t on) { tmq_hc_map_SetRouteViewFlag(on); }
// The point comes from the map screen's services, not from the map view's. The -1 without a reader
// lets callers tell "no point" from a filled record, which answers 0.
int32_t point_info(TmqMapPointInfo* out) {
  const auto f = tmq_hmi_MapScreenServices().pointInfo;
  return f != nullptr ? f(out) : -1;
}
int32_t view_rect(int32_t out[4]) { return V().viewRect != nullptr ? V().viewRect(out) : -1; }
// On the -1 path out is left untouched, so a caller must test the answer before it uses the screen
// point.
int32_t map_to_screen(const int32_t map[2], int32_t out[2]) {
  return V().mapToScreen != nullptr ? V().mapToScreen(map, out) : -1;
}

void sim_start() { tmq_hc_gd_SimBegin(); }
void sim_stop() { tmq_hc_gd_SimEnd(); }
void sim_pause(int32_t paused) { tmq_hc_gd_SimSetBrowse(paused); }
int32_t sim_paused() { return tmq_hc_gd_SimIsPaused(); }
void sim_faster() { tmq_hc_gd_SimSpeedUp(); }
void sim_slower() { tmq_hc_gd_SimSpeedDown(); }
// Reduces the position in the speed table to its two ends and the middle. With five speeds, index
// 0 gives -1, 1 to 3 give 0 and 4 gives 1. A failed query or a table of one speed counts as
// slowest.
int32_t sim_speed_index() {
  int32_t count = 0, index = 0;
  if (tmq_hc_gd_SimGetSpeedIndex(&count, &index) != 0 || count <= 1) return -1;
  return index <= 0 ? -1 : (index >= count - 1 ? 1 : 0);
}

int32_t volume() { return static_cast<int32_t>(tmq_hc_voice_GetVolume()); }
// A negative volume becomes 0 first, because the cast would turn -1 into 4294967295. No upper
// limit is applied here.
void set_volume(int32_t v) { tmq_hc_voice_SetVolume(static_cast<uint32_t>(v < 0 ? 0 : v)); }
void unmute() { tmq_hc_voice_SetMute(0); }
// The resource text is UTF-16 and the prompt player takes GBK, at up to two bytes a character: 256
// bytes hold 127 such characters and the terminator. A text number without a text says nothing.
void speak(int32_t textNumber) {
  const char16_t* text = tmq_hmi_LoadString(textNumber);
  if (text == nullptr) return;
  char gbk[256] = {};
  tmq_port_WcsToGbk(text, gbk, static_cast<int32_t>(sizeof gbk));
  tmq_ui_PlayPromptText(gbk, kPromptNow);
}
void repeat_prompt() { tmq_hc_voice_RepeatGuidance(); }

// The place that is read is thrown away; the answer is just whether reading it succeeded.
int32_t place_set(int32_t which) {
  TmqPlanPoint place{};
  return tmq_hmi_ReadOftenUsedPlace(which, &place) ? 1 : 0;
}
int32_t route_kind() { return static_cast<int32_t>(tmq_hc_rp_GetRouteKey()); }
// An end is written only when its copy succeeds, so callers preset both arrays to a value they can
// recognise. The record is cleared between the two copies so that nothing of the start carries
// over.
void route_ends(int32_t start[2], int32_t destination[2]) {
  TmqPlanPoint p{};
  if (tmq_hc_rp_CopyStart(&p) == 0) start[0] = p.x, start[1] = p.y;
  p = TmqPlanPoint{};
  if (tmq_hc_rp_CopyDestination(&p) == 0) destination[0] = p.x, destination[1] = p.y;
}
void show_busy_text(int32_t textNumber) {
  if (const auto f = tmq_hmi_RouteServices().busyText) f(textNumber);
}
void go_home() { tmq_hmi_GoHome(tmq_ui_GetPageManager()); }
void go_office() { tmq_hmi_GoOffice(tmq_ui_GetPageManager()); }
void plan_return_trip() { tmq_hmi_PlanReturnTrip(); }
void end_track_display() { tmq_ud_track_ClearSelection(); }
// Getter and setter use the same settings byte, so a page can save the mode, set its own and put
// the old one back on leaving, as the demonstration drive does.
uint8_t route_mode() { return shared_ui::Setting(shared_set::kSceneMode); }
void set_route_mode(uint8_t mode) { shared_ui::SetSetting(shared_set::kSceneMode, mode); }
int32_t open(const char* name) {
  const auto f = tmq_hmi_MapScreenServices().openPage;
  return f != nullptr ? f(name) : 0;
}
void open_nearby(int32_t askRange) { open(askRange != 0 ? "N1" : "N"); }
void open_route_detail() { open("R2"); }

// Fetches the plug-in's function by number and calls it as type Fn. Nothing checks that type
// against the plug-in, so the signature given at each use has to match the hook exactly. An absent
// hook answers 1, which means "not handled", and the caller goes on with its own work.
template <typename Fn, typename... A>
int32_t hook(int32_t number, A... a) {
  const Fn f = shared_ui::Hook<Fn>(number);
  return f != nullptr ? f(a...) : 1;
}
int32_t gesture_hook(int32_t kind) { return hook<int32_t (*)(int32_t)>(kHookGesture, kind); }
int32_t gesture_picture_hook(int32_t kind) { return hook<int32_t (*)(int32_t)>(kHookGesturePicture, kind); }
int32_t overlay_hook(const int32_t screen[4]) {
  return hook<int32_t (*)(const int32_t*, int32_t)>(kHookOverlay, screen, int32_t{kHmiSurfaceMain});
}
int32_t marker_hook(int32_t x, int32_t y, const TmqMapMarker* marker, int32_t noIcon) {
  return hook<int32_t (*)(int32_t, int32_t, const TmqMapMarker*, int32_t, int32_t)>(kHookMarker, x, y, marker, noIcon,
                                                                                    int32_t{kHmiSurfaceMain});
}

int32_t picture_size(int32_t picture, int32_t* w, int32_t* h) {
  return V().pictureSize != nullptr ? V().pictureSize(picture, w, h) : -1;
}
// The clip is set for this one picture and lifted again with null; left in place it would cut
// later drawing on the main surface. Without a clip service the picture is drawn uncut.
void draw_picture(int32_t picture, int32_t x, int32_t y, const int32_t clip[4]) {
  if (V().drawPicture == nullptr) return;
  if (V().setClip != nullptr) V().setClip(clip, kHmiSurfaceMain);
  V().drawPicture(picture, x, y, kHmiSurfaceMain);
  if (V().setClip != nullptr) V().setClip(nullptr, kHmiSurfaceMain);
}
// Without a measuring service: half the size for ASCII, the full size otherwise.
int32_t text_width(const char16_t* text, int32_t size) {
  // For size 24, two ASCII characters and one Chinese character give 12 + 12 + 24 = 48. A null or
  // empty text gives 0.
  int32_t w = 0;
  for (const char16_t* c = text; c != nullptr && *c != 0; ++c) w += *c < 128 ? size / 2 : size;
  return w;
}
// The label is converted to GBK in 64 bytes, which is 31 double-byte characters and the
// terminator, so it suits short labels and not running text.
void draw_text(const char16_t* text, const int32_t box[4], int32_t size, int32_t day) {
  if (V().drawText == nullptr) return;
  char gbk[64] = {};
  tmq_port_WcsToGbk(text, gbk, static_cast<int32_t>(sizeof gbk));
  // The saved label styles of day and night: dark text by day, light at night.
  constexpr uint32_t kDayColour = 0xFF000000u, kNightColour = 0xFFFFFFFFu;
  constexpr int32_t kCentred = 1;
  V().drawText(gbk, box, TmqMapTextStyle{day ? kDayColour : kNightColour, size, kCentred}, kHmiSurfaceMain);
}
// Blocks the calling thread for the whole time.
void sleep_ms(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The overlay entry over the whole map area, before the overlays of the
// pages that joined the map's page overlays earlier.
void (*g_laterOverlays)(int surface) = nullptr;
// The markers are drawn first, so overlays that joined earlier paint over them.
void page_overlays(int surface) {
  int32_t area[4] = {};
  tmq_hmi_MapArea(area);
  tmq_hmi_DrawMapMarkers(area);
  if (g_laterOverlays != nullptr) g_laterOverlays(surface);
}

// These four fill the slots of the page table below for which a page has no handler of its own, so
// that every slot holds a function.
int32_t no_command(TmqUiHandle) { return 0; }
int32_t no_input(TmqUiHandle, const TmqUiEvent*) { return 0; }
int32_t no_draw(TmqUiHandle) { return 0; }
void no_after_draw(TmqUiHandle) {}

}  // namespace

TmqMapPagesServices& tmq_hmi_MapPagesServices() { return g_services; }
TmqMapPagesConfig& tmq_hmi_MapPagesConfig() { return g_config; }
// Clears the words, the configured values and the marker hooks, but leaves the page overlay chain
// and the page table joined. A later join fills the words again and finds its overlay still in
// place.
void tmq_hmi_ResetMapPagesServices() {
  g_services = TmqMapPagesServices{};
  g_config = TmqMapPagesConfig{};
  tmq_hmi_MarkerHooks() = TmqMarkerHooks{};
}

// Fills the words one by one; a word not assigned here keeps what it held. May run more than once,
// because the overlay chain below is guarded against joining itself.
void tmq_hmi_JoinMapPages() {
  TmqMapPagesServices& s = g_services;
  s.viewKind = view_kind;
  s.setViewKind = set_view_kind;
  s.scaleLevel = scale_level;
  s.lastScaleLevel = last_scale_level;
  s.setScaleLevel = set_scale_level;
  s.zoomIn = zoom_in;
  s.zoomOut = zoom_out;
  s.isDay = is_day;
  s.setBrowseMode = set_browse_mode;
  s.rotation = rotation;
  s.setRotation = set_rotation;
  s.modeBits = mode_bits;
  s.setModeBits = set_mode_bits;
  s.inSimulation = in_simulation;
  s.junctionViewOn = junction_view_on;
  s.setJunctionView = set_junction_view;
  s.pointInfo = point_info;
  // Module functions whose signature already fits, such as this one, tmq_ui_PlayClickPrompt and
  // tmq_sys_FlushMouseMessages, are joined without a wrapper.
  s.refreshGuideCopy = tmq_hmi_RefreshGuideCopy;
  s.viewRect = view_rect;
  s.mapToScreen = map_to_screen;
  s.simStart = sim_start;
  s.simStop = sim_stop;
  s.simPause = sim_pause;
  s.simPaused = sim_paused;
  s.simFaster = sim_faster;
  s.simSlower = sim_slower;
  s.simSpeedIndex = sim_speed_index;
  s.volume = volume;
  s.setVolume = set_volume;
  s.unmute = unmute;
  s.speak = speak;
  s.click = tmq_ui_PlayClickPrompt;
  s.repeatPrompt = repeat_prompt;
  s.placeSet = place_set;
  s.routeKind = route_kind;
  s.routeEnds = route_ends;
  s.showBusyText = show_busy_text;
  s.goHome = go_home;
  s.goOffice = go_office;
  s.planReturnTrip = plan_return_trip;
  s.endTrackDisplay = end_track_display;
  s.routeMode = route_mode;
  s.setRouteMode = set_route_mode;
  s.openNearby = open_nearby;
  s.openRouteDetail = open_route_detail;
  s.gestureHook = gesture_hook;
  s.gesturePictureHook = gesture_picture_hook;
  s.pictureSize = picture_size;
  s.drawPicture = draw_picture;
  s.textWidth = text_width;
  s.drawText = draw_text;
  s.sleepMs = sleep_ms;
  s.flushMouse = tmq_sys_FlushMouseMessages;
  TmqMarkerHooks& h = tmq_hmi_MarkerHooks();
  h.overlay = overlay_hook;
  h.marker = marker_hook;
  h.loadDistrict = [] { return static_cast<int32_t>(tmq_hmi_LoadPluginListDistrict(&tmq_hmi_PluginListState(), 1)); };
  // Without this test a second join would store page_overlays as its own successor, and the next
  // drawing would call itself without end.
  if (V().pageOverlays != page_overlays) {
    g_laterOverlays = V().pageOverlays;
    V().pageOverlays = page_overlays;
  }

  // Rows are filled by position: layout name, start, command, activation, input, before drawing,
  // after drawing, exit, and the layout name once more. A handler in the wrong slot of the same
  // signature would still compile.
  const TmqPageEntry pages[] = {
      {tmq_hmi_A0_GetLayoutName, tmq_hmi_A0_OnInit, no_command, tmq_hmi_A0_OnActivate, no_input,
       tmq_hmi_A0_OnBeforeDraw, no_after_draw, tmq_hmi_A0_OnExit, tmq_hmi_A0_GetLayoutName},
      {tmq_hmi_A2_GetLayoutName, tmq_hmi_A2_OnInit, tmq_hmi_A2_OnCommand, tmq_hmi_A2_OnActivate, tmq_hmi_A2_OnInput,
       tmq_hmi_A2_OnBeforeDraw, tmq_hmi_A2_OnAfterDraw, tmq_hmi_A2_OnExit, tmq_hmi_A2_GetLayoutName},
      {tmq_hmi_A5_GetLayoutName, tmq_hmi_A5_OnInit, tmq_hmi_A5_OnCommand, tmq_hmi_A5_OnActivate, tmq_hmi_A5_OnInput,
       tmq_hmi_A5_OnBeforeDraw, tmq_hmi_A5_OnAfterDraw, tmq_hmi_A5_OnExit, tmq_hmi_A5_GetLayoutName},
      {tmq_hmi_A6_GetLayoutName, tmq_hmi_A6_OnInit, tmq_hmi_A6_OnCommand, tmq_hmi_A6_OnActivate, tmq_hmi_A6_OnInput,
       tmq_hmi_A6_OnBeforeDraw, tmq_hmi_A6_OnAfterDraw, tmq_hmi_A6_OnExit, tmq_hmi_A6_GetLayoutName},
      {tmq_hmi_B0_GetLayoutName, tmq_hmi_B0_OnInit, no_command, tmq_hmi_B0_OnActivate, tmq_hmi_B0_OnInput, no_draw,
       no_after_draw, tmq_hmi_B0_OnExit, tmq_hmi_B0_GetLayoutName},
  };
  // The n-th number belongs to the n-th row above, so the two lists must change together. The
  // numbers are 0, 2, 3, 4 and 5; entry 1 is left alone.
  const int entries[] = {TMQ_A0_PAGE_ENTRY, TMQ_A2_PAGE_ENTRY, TMQ_A5_PAGE_ENTRY, TMQ_A6_PAGE_ENTRY, TMQ_B0_PAGE_ENTRY};
  for (size_t i = 0; i < std::size(entries); ++i) tmq_ui_SetPageHandlers(entries[i], &pages[i]);
}
