// Road notices along the drive: on each full run of route following the
// objects ahead, the camera sources and the user cameras are asked in the
// order of the route options for the notice ahead; its spoken notice is
// queued, its point is placed on the route, its fields go into the guidance
// state, and the notice pairs follow it (pair 0 this fix's notice, pair 1 the
// previous one while it is still ahead, pair 2 the section driven through).
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"
#include "voice/camera.h"
#include "voice/objects_ahead.h"
#include "voice/voice_types.h"

// The phrase capacity of one notice check.
inline constexpr int32_t kNoticePhraseCapacity = 32;
// Prompt kinds of a notice: the first source asked, the second, the user cameras.
inline constexpr int32_t kNoticeKindFirst = 5;
inline constexpr int32_t kNoticeKindSecond = 6;
inline constexpr int32_t kNoticeKindUserCamera = 7;
// Notice points are placed on the route within this many metres.
inline constexpr int32_t kNoticeProjectMetres = 100;

// The user cameras' driving check (the user data installs it): 0 with the
// camera ahead as a camera notice and `count` phrase codes to speak
// (capacity in), else -1.
using TmqUserCameraCheck = int (*)(TmqCameraNotice* notice, TmqPhraseCode* codes, int32_t* count);
void tmq_hc_rp_SetUserCameraCheck(TmqUserCameraCheck check);

// The notice step of a full run, after the route's own prompts. `previousCount`
// is the notice count before the run cleared it; `vehicleX`/`vehicleY` the
// matched position; `routePresent` whether a complete route is followed.
void tmq_hc_rp_RunNoticeChecks(TmqHcFollowState* s, int32_t previousCount, int32_t vehicleX, int32_t vehicleY,
                               bool routePresent);

// The 20-byte summary of a camera notice (source 1).
TmqNoticeSummary tmq_hc_rp_CameraSummary(const TmqCameraNotice& notice);
// The summary of an object ahead (source 2): its type, the 16-bit type mark,
// the distance limit as its range and the distance ahead.
TmqNoticeSummary tmq_hc_rp_ObjectSummary(const TmqNoticeHit& notice);
// Pair bookkeeping for a new object notice, given the notice count of the
// last run: 0 when pair 1 holds a notice still ahead, -1 when not.
int32_t tmq_hc_rp_TrackObjectNotice(TmqHcFollowState* s, const TmqNoticeHit& notice, int32_t previousCount,
                                    int32_t vehicleX, int32_t vehicleY);

// The vehicle of this fix for the objects ahead, and their services on the
// route being followed.
TmqAheadFix tmq_hc_rp_AheadFix(const TmqHcFollowState* s, bool routePresent);
TmqAheadServices tmq_hc_rp_AheadServices();
// The map view's drawing of the objects ahead and the cameras (`project`
// turns map points into screen points; `tag` goes to all three callbacks).
void tmq_hc_rp_DrawRoadNotices(TmqAheadDrawFn drawObject, TmqCameraDrawFn drawCamera, TmqAheadProjectFn project,
                               const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                               int32_t margin, void* tag);
// The same into a map module window with its notice symbols (the map
// module's road-notice drawing).
void tmq_hc_rp_DrawRoadNoticesInWindow(int window, const int32_t mapRect[4], const int32_t screenRect[4]);

// Pair bookkeeping for a new camera notice, given the notice count of the last
// run: 0 when pair 1 holds a notice still ahead, -1 when not.
int32_t tmq_hc_rp_TrackCameraNotice(TmqHcFollowState* s, const TmqCameraNotice& notice, int32_t previousCount,
                                    int32_t vehicleX, int32_t vehicleY);
// Recomputes the distance of a camera pair from the vehicle: 0 when the vehicle
// is still on the camera's approach (the distance is written into the summary's
// noticeValue3 and the record's distance word), -1 when not.
// An object pair is valid while the driven distance lies within its range
// before its route position.
int32_t tmq_hc_rp_UpdateNoticeDistance(TmqNoticeSummary* summary, uint8_t* record, int32_t vehicleX, int32_t vehicleY,
                                       int32_t driven = 0);
// Keeps pair 2, the speed-check section being driven through, for a new camera
// notice: 0 while the vehicle is inside the section, -1 (pair 2 cleared) when not.
int32_t tmq_hc_rp_UpdateSectionNotice(TmqHcFollowState* s, const TmqCameraNotice& notice, int32_t vehicleX,
                                      int32_t vehicleY);

// A pair's record read as an object notice.
TmqNoticeHit tmq_hc_rp_ObjectRecord(const uint8_t* record);
// A pair's record (kNoticeRecordBytes) read as a camera notice.
TmqCameraNotice tmq_hc_rp_CameraRecord(const uint8_t* record);
// The camera record of a pair, decoded; false for an empty or object pair.
bool tmq_hc_rp_CameraRecordOf(const TmqHcFollowState& s, int32_t pair, TmqCameraNotice* out);

// Route following ends: the notices stop watching the route for changes.
void tmq_hc_rp_StopNoticeWatch();
// Forgets the roads found for the cameras (a new engine, a new data set).
void tmq_hc_rp_ForgetCameraRoads();
// A route loaded from the catalogue: its list of objects ahead and, when the
// engine keeps a route camera list, its cameras and interval sections.
void tmq_hc_rp_LoadCatalogueRouteNotices();
