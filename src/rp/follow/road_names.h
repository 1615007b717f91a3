// Road names of the guidance screen: which road, waypoint, destination, exit
// or service place follows each guidance object ahead, with the distances to
// it; the same entry for any object through the interface; and guidance's
// callback that merges a road number into a road name.
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"
#include "rp/follow/next_object.h"

struct TmqGuideEngine;
struct TmqGuideObject;

// Adds roadNames[roadNameCount] for the object: 0, or -1 with three entries
// already or for a road object without a ring reference (-1).
int32_t tmq_hc_rp_FillRoadNames(TmqGuideEngine* engine, const TmqFollowObjectHead& head, TmqGuideState* guide,
                                int32_t ringRef);
// Entry 0 for the next object (`index` its slot), given the view at the start
// of the fix and the distances remembered then. 0, or a guidance error.
int32_t tmq_hc_rp_FillNextRoadNumber(TmqGuideEngine* engine, const TmqFollowObjectHead& head, TmqGuideObject* active,
                                     uint32_t previousViewMode, int32_t index, int32_t previousDistance,
                                     int32_t previousShown, TmqGuideState* guide);
// Guidance callback 302: merges the link's road number into `name`. Always 1.
int tmq_hc_rp_MergeRoadNumber(uint32_t cell, int32_t link, char16_t* name, int32_t nameBytes);
// The text inside the first pair of parentheses of `sign` (nested pairs
// kept, commas written as semicolons) into `out`; empty without one.
void tmq_hc_rp_ParenthesisedPart(const char16_t* sign, char16_t* out, int32_t capacity);

// Slot 23: names of object 0. 0; 22 both outputs null; 63 capacity <= 0;
// 1000 + a guidance error.
int32_t tmq_hc_rp_GetObjectNames(char16_t* firstName, char16_t* secondName, int32_t capacity);
// Slot 24.
int32_t tmq_hc_rp_GetObjectCount();
// Slot 40: the name of the road being driven, at most `length` (and 64)
// units with the terminator. 0; 22 null text or length <= 0; -1 without
// guidance.
int32_t tmq_hc_rp_GetCurrentRoadName(char16_t* text, int32_t length);
// Slot 25: 0; 22 null entry; 63 index < 0; 37 index past the objects; 1000 +
// a guidance error.
int32_t tmq_hc_rp_GetObjectEntry(int32_t index, TmqRoadNameEntry* entry);
