// Service facilities ahead on the expressway the vehicle drives: a list built
// on request from the last guidance object on, each item with its name,
// position, distance and time from the vehicle, and the test whether such a
// facility lies ahead before the expressway ends.
#pragma once

#include <cstdint>

#include "guide/guide_objects.h"

struct TmqGuideEngine;

inline constexpr int kFacilityItemNameBytes = 256;

struct TmqFacilityItem {
  uint32_t head;          // object head word; sub-kind 0, bit 31 clear for facilities from the route
  int32_t x, y;           // map units
  int32_t timeAhead;      // tenths of a second from the vehicle
  int32_t distanceAhead;  // metres from the vehicle
  int32_t gap;            // 0 for facilities from the route
  char16_t name[kFacilityItemNameBytes / 2];
  uint16_t innerLength;
  uint16_t innerTime;
  int16_t fromRouteLink;  // route-link index within the segment
  int16_t toRouteLink;
  uint8_t segment;
  uint8_t inRing;  // the item's route link was found in the route-link ring
  uint8_t direction;
  uint8_t type;
};

// Frees the old list and builds up to `count` items: their number, or -1
// (no valid fix on a road, not on an expressway, no memory).
int32_t tmq_gd_BuildFacilityList(TmqGuideEngine* engine, int32_t ignored, int32_t count);
// Item `index` as an object head: 0, or -1.
int tmq_gd_GetFacility(TmqGuideEngine* engine, int32_t index, TmqGuideEntry* out);
int tmq_gd_FreeFacilityList(TmqGuideEngine* engine);
// The facility after `previous`: 0 found, -1 none.
int tmq_gd_NextFacility(TmqGuideEngine* engine, const TmqFacilityItem* previous, TmqFacilityItem* out);
// From the object stream: 0 found, 1 no further facility on this expressway,
// -1 the stream cannot be used.
int tmq_gd_ReadFacilityFromStream(TmqGuideEngine* engine, const TmqFacilityItem* previous, TmqFacilityItem* out);
// 0 when a facility lies ahead before the expressway ends, else -1.
int tmq_gd_HasFacilityAhead(TmqGuideEngine* engine);
