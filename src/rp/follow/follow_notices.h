// Road notices along the drive: on each full run of route following the
// camera check of the camera sources is asked for the camera or speed-check
// section ahead, its spoken notice is queued, its fields go into the guidance
// state, and the notice pairs follow it (pair 0 this fix's notice, pair 1 the
// previous one while it is still ahead, pair 2 the section driven through).
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"
#include "voice/camera/camera_types.h"

// The phrase capacity of one notice check.
inline constexpr int32_t kNoticePhraseCapacity = 32;
// Prompt kinds of a notice: the first source asked, the second.
inline constexpr int32_t kNoticeKindFirst = 5;
inline constexpr int32_t kNoticeKindSecond = 6;

// The notice step of a full run, after the route's own prompts. `previousCount`
// is the notice count before the run cleared it; `vehicleX`/`vehicleY` the
// matched position; `routePresent` whether a complete route is followed.
void tmq_hc_rp_RunNoticeChecks(TmqHcFollowState* s, int32_t previousCount, int32_t vehicleX, int32_t vehicleY,
                               bool routePresent);

// The 20-byte summary of a camera notice (source 1).
TmqNoticeSummary tmq_hc_rp_CameraSummary(const TmqCameraNotice& notice);

// Pair bookkeeping for a new camera notice, given the notice count of the last
// run: 0 when pair 1 holds a notice still ahead, -1 when not.
int32_t tmq_hc_rp_TrackCameraNotice(TmqHcFollowState* s, const TmqCameraNotice& notice, int32_t previousCount,
                                    int32_t vehicleX, int32_t vehicleY);
// Recomputes the distance of a camera pair from the vehicle: 0 when the vehicle
// is still on the camera's approach (the distance is written into the summary's
// noticeValue3 and the record's distance word), -1 when not.
int32_t tmq_hc_rp_UpdateNoticeDistance(TmqNoticeSummary* summary, uint8_t* record, int32_t vehicleX, int32_t vehicleY);
// Keeps pair 2, the speed-check section being driven through, for a new camera
// notice: 0 while the vehicle is inside the section, -1 (pair 2 cleared) when not.
int32_t tmq_hc_rp_UpdateSectionNotice(TmqHcFollowState* s, const TmqCameraNotice& notice, int32_t vehicleX,
                                      int32_t vehicleY);

// A pair's record (kNoticeRecordBytes) read as a camera notice.
TmqCameraNotice tmq_hc_rp_CameraRecord(const uint8_t* record);
// The camera record of a pair, decoded; false for an empty or object pair.
bool tmq_hc_rp_CameraRecordOf(const TmqHcFollowState& s, int32_t pair, TmqCameraNotice* out);

// Forgets the roads found for the cameras (a new engine, a new data set).
void tmq_hc_rp_ForgetCameraRoads();
