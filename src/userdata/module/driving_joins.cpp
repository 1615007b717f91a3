// The user-data stores joined to the drive: the stores' neighbour records
// filled from the map, positioning, route planning and voice modules, the
// location update's track and reminder hooks, and the user cameras' driving
// check that route following asks after its other notice sources.
#include "userdata/module/driving_joins.h"

#include <algorithm>

#include "core/context.h"
#include "core/module_hooks.h"
#include "guide/guide_module.h"
#include "loc/module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "rp/options.h"
#include "tile/module.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/module/avoid_joins.h"
#include "userdata/module/restriction_joins.h"
#include "userdata/store/store_framework.h"
#include "userdata/track/his_track_store.h"
#include "voice/camera.h"
#include "voice/voice.h"

namespace {

// Route following starts with every camera, user-camera and reminder switch
// on and a reminder distance of 100 m.
constexpr int kUserCameraPromptKind = 7;
constexpr int kNoticeEntries = 32;
constexpr int kVehicleCentre = 2;  // the map module's centre type: the vehicle

// Set while joined and null otherwise; check_reminders hands it to the address book.
void* g_engine = nullptr;
// The load and release hooks that were in the table before the wrappers replaced them. Either may
// be null, so the wrappers test them before calling.
void (*g_storesLoad)(TmqContext*) = nullptr;
void (*g_storesRelease)(TmqContext*) = nullptr;

// The notice route following hands to the voice queue, as the camera
// notice builder fills it.
TmqCameraPhrase g_notice[kNoticeEntries];

// A store that exists but is not marked valid counts as no route.
bool route_loaded() {
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  return store != nullptr && store->valid != 0;
}

// ---- voice ----
int can_play(int kind, int sameKind) { return tmq_hc_voice_CanPlay(kind, sameKind); }
int camera_can_play(void*, int32_t kind, int32_t mode) { return tmq_hc_voice_CanPlay(kind, mode); }
int text_mode(void*) { return tmq_hc_voice_IsTextMode(); }
// Copies at most capacity - 1 units and always ends the text with a zero, returning the length
// without it. With capacity 4, a text of six units gives three units and the result 3. A missing
// text or no room gives -1 and leaves the buffer alone.
int phrase_text(void*, int32_t id, char16_t* buffer, int32_t capacity) {
  const char16_t* text = tmq_hc_voice_GetPhraseText(id);
  if (text == nullptr || capacity <= 0) return -1;
  int32_t n = 0;
  for (; n < capacity - 1 && text[n] != 0; ++n) buffer[n] = text[n];
  buffer[n] = 0;
  return n;
}
// The route module keeps no over-speed switch of its own yet: the notices
// speak the limit without the over-speed words.
uint32_t route_flags(void*) { return 0; }

TmqCameraServices camera_services() {
  TmqCameraServices svc = tmq_voice_DefaultCameraServices();
  svc.canPlay = camera_can_play;
  svc.isTextMode = text_mode;
  svc.phraseText = phrase_text;
  svc.routeFlags = route_flags;
  return svc;
}

// Both position pairs of the notice get the camera's own position. Only the low 16 bits of the
// distance are kept: 350 stays 350, while 70000 would become 4464.
TmqCameraNotice notice_of(const TmqUserCamera& camera, int32_t distance) {
  TmqCameraNotice n;
  n.kind = camera.kind;
  n.x = n.cameraX = camera.x;
  n.y = n.cameraY = camera.y;
  n.limit = camera.speedLimit;
  n.distanceWord = static_cast<uint32_t>(distance) & 0xFFFFu;
  return n;
}

// ---- the history tracks ----
void redraw_map() { tmq_hc_map_RequestRedrawAll(1, 0); }
// The hook is optional; without one the reset does nothing.
void reset_following() {
  if (const auto reset = tmq_hc_Hooks()->routeFollowingReset) reset();
}
void set_notice_options(int value) {
  tmq_voice_SetCameraNoticeOption(value);
  tmq_voice_SetZoneNoticeOption(value);
}
// Without a plan start the outputs keep their values, so a caller may read them only after true.
bool plan_start(int32_t* x, int32_t* y) {
  const TmqPlanPoint* p = tmq_hc_rp_GetPlanStart();
  if (p == nullptr) return false;
  *x = p->x, *y = p->y;
  return true;
}
bool gps_time(int* year, int* month, int* day, int* hour, int* minute, int* second) {
  const plat::SystemTime* t = tmq_hc_loc_GetGpsTime();
  if (t == nullptr) return false;
  *year = t->year, *month = t->month, *day = t->day;
  *hour = t->hour, *minute = t->minute, *second = t->second;
  return true;
}
// Wraps a single phrase id as a one-item prompt of the given kind.
void enqueue_code(uint16_t mode, uint16_t phrase, int kind) {
  const TmqPhraseCode code{mode, TMQ_ITEM_PHRASE_ID, 0, phrase};
  tmq_hc_voice_Enqueue(&code, 1, kind);
}

// ---- the user cameras ----
bool vehicle_on_map(int32_t* x, int32_t* y) {
  int32_t point[2] = {};
  // Zero is the map call's success value, the reverse of this function's own result.
  if (tmq_hc_map_GetCenter(kVehicleCentre, point) != 0) return false;
  *x = point[0], *y = point[1];
  return true;
}
int camera_allowed(const TmqUserCamera* copy, int allKinds) {
  if (copy == nullptr) return 0;
  TmqCameraFix fix;
  // The fix is read anew on each call, together with whether a route is loaded, because the filter
  // judges the camera against the present drive.
  tmq_voice_ReadCameraFix(&fix, route_loaded());
  // The caller gives no distance here, so the notice carries 0.
  const TmqCameraNotice n = notice_of(*copy, 0);
  return tmq_voice_FilterCameraKind(&n, fix, camera_services(), nullptr, nullptr, static_cast<int16_t>(allKinds));
}
int32_t build_notice(const TmqUserCamera* copy, int32_t count, int32_t distance, int32_t speed) {
  // Keeps g_notice + count inside the array. A negative count becomes 0, and a count of 32 or more
  // comes back unchanged with nothing written, as does any other count when there is no camera.
  if (copy == nullptr || count < 0 || count >= kNoticeEntries) return count < 0 ? 0 : count;
  const TmqCameraNotice n = notice_of(*copy, distance);
  // Appends behind the entries already there and returns the new total. With count at 30 the
  // builder is told it has room for 2 entries.
  return count + tmq_voice_BuildCameraNotice(&n, g_notice + count, kNoticeEntries - count, distance, speed, 0,
                                             camera_services());
}

// ---- the address-book reminders ----
int vehicle_position(void*, int32_t* x, int32_t* y) {
  // Reports 0 for success and -1 for no position, unlike vehicle_on_map, which answers true or
  // false and takes its point from the map.
  const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
  if (m == nullptr) return -1;
  *x = m->output.x, *y = m->output.y;
  return 0;
}
void reminder_options(void*, uint32_t* word, uint16_t* distance) {
  const TmqUdDrivingOptions o = tmq_ud_DrivingOptions();
  *word = o.flags;
  *distance = o.reminderMetres;
}
int enqueue_reminder(const TmqAddressReminderPhrase* phrases, int count, int kind) {
  if (phrases == nullptr || count <= 0) return 0;
  TmqPhraseCode codes[kNoticeEntries];
  // Phrases past the 32nd are dropped, so the copy below stays within codes.
  if (count > kNoticeEntries) count = kNoticeEntries;
  for (int i = 0; i < count; ++i)
    codes[i] = {phrases[i].mode, phrases[i].itemKind, phrases[i].optional, phrases[i].value};
  return tmq_hc_voice_Enqueue(codes, count, kind);
}
// Fills start x, y and then destination x, y. Without a valid route it returns 0 and writes
// nothing; with one it returns 1 even if an end is absent, and that end reads 0, 0.
int route_ends(void*, int32_t ends[4]) {
  if (!route_loaded()) return 0;
  const TmqPlanPoint* start = tmq_hc_rp_GetPlanStart();
  const TmqPlanPoint* destination = tmq_hc_rp_GetPlanDestination();
  ends[0] = start != nullptr ? start->x : 0;
  ends[1] = start != nullptr ? start->y : 0;
  ends[2] = destination != nullptr ? destination->x : 0;
  ends[3] = destination != nullptr ? destination->y : 0;
  return 1;
}

// ---- the location update's hooks ----
int32_t current_track(void*) { return tmq_ud_track_GetCurrentIndex(0); }
// Runs from the location update and passes on just the position; an update without output records
// nothing.
void record_track(void*, const TmqLocOutput* out) {
  if (out == nullptr) return;
  const TmqHisTrackPoint p{out->x, out->y};
  tmq_ud_track_Record(&p);
}
void check_off_track(void*, const TmqLocOutput* out) {
  if (out == nullptr) return;
  const TmqHisTrackPoint p{out->x, out->y};
  tmq_ud_track_CheckDeviation(&p);
}
void check_reminders(void*) { tmq_ud_addr_CheckReminders(g_engine); }

void install_update_hooks(bool on) {
  // The present hooks are read first and written back with four of them changed, so hooks set by
  // other modules survive both joining and parting.
  TmqLocUpdateHooks h = tmq_hc_loc_GetUpdateHooks();
  h.current_track = on ? current_track : nullptr;
  h.record_track = on ? record_track : nullptr;
  h.check_off_track = on ? check_off_track : nullptr;
  h.check_reminders = on ? check_reminders : nullptr;
  tmq_hc_loc_SetUpdateHooks(&h);
}

void per_fix() { tmq_ud_rn_FixStep(); }
void new_route() {
  {
    // The lock covers the alert reset only and is released before the restriction list is rebuilt.
    TmqUdLockGuard lock;
    tmq_ud_cam_ResetAlerts();
  }
  tmq_ud_rn_NewRouteStep();
}

// The stores load first, so the joins never lead the drive to stores that are still empty of their
// files' data.
void load_and_join(TmqContext* context) {
  if (g_storesLoad != nullptr) g_storesLoad(context);
  tmq_ud_JoinDriving(context);
}
// The reverse order of loading: the drive's hooks are taken out before the stores behind them are
// released.
void part_and_release(TmqContext* context) {
  tmq_ud_PartDriving();
  if (g_storesRelease != nullptr) g_storesRelease(context);
}

}  // namespace

TmqUdDrivingOptions tmq_ud_DrivingOptions() {
  // Route following's options record (its start-up record while it is absent).
  const TmqRouteOptions o = tmq_hc_rp_GetOptionsRecord();
  return {o.optFlags, static_cast<uint16_t>(o.reminderRadius)};
}

// Gathers the vehicle's fix, lets the camera store look for a camera, then turns its answer into a
// notice and phrase codes. The count is set to 0 before anything can fail, so a caller that gets
// -1 also reads no codes. A null count pointer means capacity 0, and then codes is not touched.
int tmq_ud_CheckUserCameras(TmqCameraNotice* notice, TmqPhraseCode* codes, int32_t* countInOut) {
  const int32_t capacity = countInOut != nullptr ? *countInOut : 0;
  if (countInOut != nullptr) *countInOut = 0;
  const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
  if (m == nullptr || notice == nullptr) return -1;
  const TmqLocOutput& o = m->output;
  // The position, heading and status come from the matched output, while speed, GPS fix and
  // auxiliary flag are asked of positioning separately.
  TmqUserCameraFix fix{};
  fix.x = o.x, fix.y = o.y;
  fix.heading = o.heading;
  fix.runMode = m->navMode;
  fix.stateWord = o.status;
  fix.gpsFix = tmq_hc_loc_HasGpsFix(0) != 0;
  fix.auxiliary = tmq_hc_loc_GetAuxFlag() != 0;
  fix.speed = tmq_hc_loc_GetSpeed(0);
  TmqUserCamera copy{};
  int32_t count = 0;
  {
    // The check changes the cameras' alert states; a sync job may be merging them.
    TmqUdLockGuard lock;
    // The phrases do not come back through the arguments: build_notice, joined to the camera
    // store, writes them to g_notice, and count tells how many to read from there.
    if (tmq_ud_cam_CheckNearby(fix, tmq_ud_DrivingOptions().flags, &copy, &count) != 0) return -1;
  }
  // The camera's distance is the one the check found (the low half of its alert state).
  *notice = notice_of(copy, static_cast<int32_t>(copy.alertState & 0xFFFFu));
  // The smallest of the three limits wins: 12 phrases with room for 8 gives 8. A negative value
  // skips the loop and is reported as 0.
  const int32_t n = std::min({count, capacity, kNoticeEntries});
  for (int32_t i = 0; i < n; ++i) codes[i] = tmq_voice_PhraseCodeOf(g_notice[i]);
  if (countInOut != nullptr) *countInOut = n > 0 ? n : 0;
  return 0;
}

// Fills the stores' neighbour records and services first and installs the callbacks that use them
// afterwards, so a fix arriving through a callback finds its services in place.
void tmq_ud_JoinDriving(TmqContext* context) {
  g_engine = context != nullptr ? static_cast<void*>(context->engine) : nullptr;
  TmqHisTrackNeighbours* t = tmq_ud_track_Neighbours();
  t->requestRedraw = redraw_map;
  t->resetFollowing = reset_following;
  t->setNoticeOptions = set_notice_options;
  t->planStart = plan_start;
  t->gpsTime = gps_time;
  t->voiceCanPlay = can_play;
  t->voiceEnqueue = enqueue_code;

  TmqUserCameraNeighbours* c = tmq_ud_cam_Neighbours();
  c->vehiclePosition = vehicle_on_map;
  c->noticeAllowed = camera_allowed;
  c->canPlay = can_play;
  c->buildNotice = build_notice;

  const TmqAddressReminderServices reminders{vehicle_position, reminder_options, can_play, enqueue_reminder,
                                             route_ends};
  tmq_ud_addr_SetReminderServices(&reminders);

  // Must come before the follow steps are set, since per_fix and new_route both call into the
  // restriction notices, whose memory is laid out here.
  tmq_ud_rn_JoinDriving();
  install_update_hooks(true);
  const TmqRouteFollowSteps steps{per_fix, new_route};
  tmq_gd_SetFollowSteps(&steps);
  // Route following asks the user cameras after its other notice sources.
  tmq_hc_rp_SetUserCameraCheck(tmq_ud_CheckUserCameras);
  tmq_ud_JoinAvoidedRoads();
}

// Takes out the callbacks from route following and the location update first, then resets what
// they relied on. The restriction notices' memory and the engine pointer go last, when no
// installed step or hook uses them.
void tmq_ud_PartDriving() {
  tmq_ud_PartAvoidedRoads();
  tmq_hc_rp_SetUserCameraCheck(nullptr);
  tmq_gd_SetFollowSteps(nullptr);
  install_update_hooks(false);
  tmq_ud_addr_SetReminderServices(nullptr);
  tmq_ud_cam_ResetNeighbours();
  tmq_ud_track_ResetNeighbours();
  tmq_ud_rn_PartDriving();
  g_engine = nullptr;
}

// Saves the table's present load and release hooks and puts the wrappers in their place. Run it
// once per freshly filled table: a second run on the same table would save the wrappers as the
// hooks to call, and load_and_join would then call itself without end.
void tmq_ud_FillDrivingHooks(TmqModuleHooks* h) {
  g_storesLoad = h->storesLoad;
  g_storesRelease = h->storesRelease;
  h->storesLoad = load_and_join;
  h->storesRelease = part_and_release;
}
