// What the route-following driver puts into the guidance state on its
// guidance path: the distances and times left, the next guidance object with
// its lanes, the objects-ahead points, and the view the guidance screen shows
// for the next object (plain arrow, sub-entry list, junction picture of the
// map data or a built-in pattern picture).
#pragma once

#include <cstdint>

#include "guide/guide_objects.h"
#include "rp/follow/follow_state.h"

struct TmqGuideEngine;

// One object head of the driver's work buffer: guidance's head and the
// object's class byte (the head's direction code, a turn class for turns).
struct TmqFollowObjectHead {
  TmqGuideCommon common;
  uint8_t classByte;
};

// View modes.
namespace view_mode {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kArrow = 1;
inline constexpr uint32_t kSubEntries = 2;
inline constexpr uint32_t kMapPictureOwn = 3;  // map picture of pattern code 1
inline constexpr uint32_t kMapPicture = 4;
inline constexpr uint32_t kFirstPattern = 5;
inline constexpr uint32_t kLastPattern = 21;
}  // namespace view_mode

// The picture ids of the built-in pattern pictures.
inline constexpr int32_t kPatternPictureBase = 110100000;

// Distances and times: route totals fetched once per (re)start, then the
// destination and next waypoint left.
void tmq_hc_rp_FillRemaining(TmqGuideEngine* engine, TmqGuideState* guide);
// Copies the object heads, finds the first active object (nextIndex, -1 none)
// with its lanes and codes, and fills the ahead points. 0, or the error of a
// head copy.
int32_t tmq_hc_rp_FillNextObject(TmqGuideEngine* engine, TmqGuideState* guide, int16_t* nextIndex,
                                 TmqAheadPoints* aheadPoints, TmqFollowObjectHead* heads, int32_t count);
void tmq_hc_rp_AddAheadPoint(TmqGuideEngine* engine, const TmqFollowObjectHead& head, int32_t index,
                             TmqAheadPoints* aheadPoints);
// The view of an object by the object table, of a junction pattern by the
// pattern table (0 for other codes); both write the picture sets.
uint32_t tmq_hc_rp_ViewModeForObject(const TmqGuideCommon& head, uint32_t moduleFlags, TmqFollowPicture* view);
uint32_t tmq_hc_rp_ViewModeForPattern(int32_t code, TmqFollowPicture* view);
// 2 when the first sub-entry of object `index` is of type 8 and sub-kind 5,
// else 1.
uint32_t tmq_hc_rp_FillObjectSubEntries(TmqGuideEngine* engine, int32_t index);
// Chooses viewMode (and viewMode2) and the junction-picture key for the next
// object; `key` receives the key words set on this fix (-1 none). 0, or
// 1000 + a guidance error.
int32_t tmq_hc_rp_ChooseView(TmqGuideEngine* engine, TmqHcFollowState* state, const TmqFollowObjectHead* heads,
                             int32_t nextIndex, int32_t inRange, int32_t key[3]);
// 1 when a built-in view picture is ready for the current viewMode.
int32_t tmq_hc_rp_FillPointInfo(TmqGuideEngine* engine, TmqHcFollowState* state, int32_t key[3]);
// 1 when the picture in use and its arrow are present.
int32_t tmq_hc_rp_FillJunctionPicture(TmqHcFollowState* state, int32_t area);
// Guidance callback 304: the built-in picture and arrow of an object; 1 with
// a picture, 0 without.
int tmq_hc_rp_ChooseViewPicture(const TmqGuideObject* object, const TmqGuideCommon* head, int32_t* picture,
                                int32_t* arrow);
// Applies the view switches of the module flags to a chosen view mode.
uint32_t tmq_hc_rp_ApplyViewSwitches(uint32_t viewMode, uint32_t moduleFlags);
