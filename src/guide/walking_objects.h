// Guidance objects in walking mode: the same slots and ring as in driving,
// with pedestrian facilities (an overpass, an underpass or a crossing the
// route enters) as objects of their own and merging decided over the short
// distances of walking.
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

// The restart in walking mode: rebuilds the objects from the start. 0, or
// -1 without an engine or when an object's ring entry is missing.
int tmq_voice_ReloadGuideObjects(TmqGuideEngine* engine);
// The per-fix advance in walking mode by the entries popped and the metres
// and tenths of a second walked. 0, or -1 when a ring entry is missing.
int tmq_voice_AdvanceWalkObjects(TmqGuideEngine* engine, int32_t popCount, int32_t distance, int32_t time);
// The next object from the route ring into `object`: 0 when built, -1
// otherwise.
int tmq_voice_BuildNextWalkObject(TmqGuideEngine* engine, TmqGuideObject* object);
// The facility object (type 11) where the route leaves `entry` for the
// pedestrian facility `facility`: 0 when built, -1 otherwise. The caller
// sets its distance and time ahead.
int tmq_voice_BuildFacilityObject(TmqGuideEngine* engine, TmqRouteRingEntry* entry, TmqRouteRingEntry* facility,
                                  TmqGuideObject* object);
// -1 the new object absorbs the previous one, 1 the previous one absorbs
// the new one, 0 both stay.
int tmq_voice_WalkMergeTest(TmqGuideEngine* engine, const TmqGuideObject* newObject, const TmqGuideObject* previous);
