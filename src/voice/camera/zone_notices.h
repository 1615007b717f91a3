// Notices of the zone-form camera table: each fix the items near the vehicle
// whose travel heading matches are gathered, those on the route (or, without
// a route, those whose approach the vehicle entered) kept, one notice chosen
// and its text composed for the voice queue. Also the services the other
// camera sources share: the geometric tests around an approach, the seconds
// between two times of day and the notice text.
#pragma once

#include <cstdint>

#include "voice/camera/camera_table.h"
#include "voice/camera/camera_types.h"
#include "voice/camera/zone_cells.h"

// Results of the per-fix step.
inline constexpr int kZoneNoticeChosen = 0;
inline constexpr int kZoneNoGpsFix = 5;
inline constexpr int kZoneNothingToShow = 6;

inline constexpr int32_t kZoneHeadingTolerance = 35;  // degrees
inline constexpr int32_t kZoneNearMetres = 600;
inline constexpr int32_t kZoneSamePlaceMetres = 100;
inline constexpr int32_t kZoneManyCandidates = 5;
inline constexpr int32_t kZoneRouteReach = 2000;
inline constexpr int32_t kZoneProjectRadius = 100;

TmqZoneSourceState* tmq_voice_GetZoneSource();
// 1 with the data version in `*out`; 0 when either is null.
int tmq_voice_GetZoneDataVersion(const TmqZoneSourceState* state, uint32_t* out);
// Sets the drive mode: the mode, 0 without a state.
int tmq_voice_SetZoneNoticeOption(int mode);
void tmq_voice_SetZoneLimitAllowance(TmqZoneSourceState* state, int32_t value);
// Clears the notice state; with `keepSection` a section being approached or
// followed stays.
void tmq_voice_ResetZoneNotice(int keepSection);

// The per-fix step: 0 with `notice` filled, 5 without a GPS fix outside dead
// reckoning and simulation, 6 with nothing to show or notices off.
// `phraseCount` is 1 when a new text is to be spoken.
int tmq_voice_UpdateZoneNotices(TmqZoneSourceState* state, const TmqCameraFix& fix, const TmqCameraServices& svc,
                                TmqCameraNotice* notice, const uint32_t* options, TmqCameraPhrase* phrases,
                                int32_t capacity, int32_t* phraseCount);

// 1 announce, 0 not, -1 excluded without `allKinds`. Unless `keep`, the
// answer is cached for the current item, which the item becomes.
int tmq_voice_FilterZoneKind(TmqZoneSourceState* state, const TmqZoneItem& item, const TmqCameraServices& svc, int keep,
                             int allKinds);
// The road checks of the zone kinds and the route sections: false when a
// notice of this kind and limit is not for the vehicle's road.
bool tmq_voice_ZoneRoadAllows(int32_t kind, int32_t limit, const TmqCameraFix& fix, const TmqCameraServices& svc);
// The priority of kind index `index` (kind - 1) from the sources' table or the built-in one.
int32_t tmq_voice_GetZoneKindPriority(const TmqZoneSourceState* state, int32_t index);

// The notice text of a slot into the state's text (speed in metres per hour): its length.
int32_t tmq_voice_BuildZoneNoticeText(TmqZoneSourceState* state, const TmqZoneNoticeSlot& slot, int32_t speed,
                                      const uint32_t* options);

// Seconds from the time of day b to a (both hhmmss, over midnight).
int32_t tmq_voice_SecondsBetween(int32_t a, int32_t b);

// Geometric tests around an item's approach segment (approach start to camera point).
int tmq_voice_PointInBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x, int32_t y);
int tmq_voice_InSegmentBox(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by);
int tmq_voice_InApproachBox(int32_t x, int32_t y, const TmqZoneItem& item);
int tmq_voice_NearApproach(int32_t x, int32_t y, const TmqZoneItem& item);
int tmq_voice_InSectionBox(int32_t x, int32_t y, const TmqZoneItem& item);
int tmq_voice_BetweenAlongAxis(int32_t x, int32_t y, const TmqZoneItem& item);
int tmq_voice_AlongSegment(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t distance);

// Whether the travel heading of an item lies within 35 degrees of a compass bearing.
bool tmq_voice_ZoneHeadingMatches(int32_t bearing, int32_t travelHeading);

// The section step, while the current item is a section: 1 followed, 2 out
// of reach, 0 nothing for it.
int tmq_voice_UpdateSection(TmqZoneSourceState* state, TmqZoneNoticeSlot* slot, const TmqCameraServices& svc,
                            const uint32_t* options);
void tmq_voice_ClearSectionExtras(TmqZoneSourceState* state);
// The distance from the vehicle to the section's shape points from the
// slot's cursor on: the first nearer than 100 m (the cursor stays on it), else
// the smallest (65,535 for none) with the cursor past the last.
int32_t tmq_voice_NearestShapePoint(TmqZoneSourceState* state, TmqZoneNoticeSlot* slot);

// Draws the loaded items (the current notice flagged as shown).
void tmq_voice_DrawZoneNotices(const TmqZoneSourceState* state, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                               const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                               int32_t margin, void* tag);
