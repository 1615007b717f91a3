// Public transit queries about the selected city: stops, platforms and lines
// by id, their names, the lines at a stop, a line's platforms, stops, shape
// and path between two of its stops, the stops near a point, and name
// searches for stops, lines and places. Counts are returned directly (0 on
// any failure); statuses are 0, -1 (bad id or index, failed read), -2 (no
// city selected) or -5 (null output, capacity below 1).
#pragma once

#include <cstdint>

#include "poi/transit/bus_context.h"

struct TmqBusPlatformInfo {
  int32_t id;
  int32_t value1, value2;
  int16_t kind;  // of the platform's stop
  char16_t name[32];
};
struct TmqBusStopInfo {
  int32_t id;
  int16_t kind;
  int8_t linkedCount;
  int8_t platformCount;
  int32_t linked[8];
  TmqBusPlatformInfo platforms[32];
  int32_t x, y;
  char16_t name[32];
};
inline constexpr int kBusDetailStops = 128;
inline constexpr int kBusDetailSegments = 2048;
struct TmqBusLineDetail {
  uint8_t attr[24];  // the line's attributes as stored
  int16_t stopCount;
  int16_t segmentCount;
  TmqBusStopInfo stops[kBusDetailStops];
  TmqBusSegmentRef segments[kBusDetailSegments];
};
struct TmqBusLineItem {
  int32_t id;
  int16_t kind;
  char16_t name[40];  // the last unit is always 0
};
struct TmqBusStopItem {
  int32_t id;
  int16_t kind;
  char16_t name[32];
};
struct TmqBusSegmentInfo {
  int32_t segment;
  int16_t haltsFirst, haltsSecond;
  int32_t firstStop, secondStop;  // stop indexes
};
struct TmqBusArea {
  int16_t index;
  int16_t value;
  uint8_t text[32];
  int32_t values[4];
};
struct TmqBusPlace {
  char16_t name[64];
  int16_t values[4];
  uint8_t text1[32];
  uint8_t text2[128];
  uint8_t text3[32];
};
struct TmqBusPlaceRef {
  int16_t area;
  int16_t place;
};
// One stop group found near a point: its stop index and metre distance.
struct TmqBusNearStop {
  int16_t stop;
  int32_t distance;
};

inline constexpr int kBusLinesPerStop = 512;
inline constexpr int kBusRefsPerLine = 128;
inline constexpr int kBusNearCandidates = 100;
inline constexpr int32_t kBusNearLimit = 30000;  // metres

int tmq_bus_GetStop(int32_t id, TmqBusStopInfo* out);
int tmq_bus_GetStopName(int32_t id, uint8_t* buffer, int32_t size);
int tmq_bus_GetPlatform(int32_t id, TmqBusPlatformInfo* out);
int tmq_bus_GetPlatformName(int32_t id, uint8_t* buffer, int32_t size);
int tmq_bus_GetLineName(int32_t id, uint8_t* buffer, int32_t size);
int tmq_bus_GetLineServiceHours(int32_t id, int16_t* first, int16_t* last);
int tmq_bus_GetSegment(int32_t index, TmqBusSegmentInfo* out);
int tmq_bus_GetLineDetail(int32_t id, TmqBusLineDetail* out);
int tmq_bus_GetLinePlatforms(int32_t id, TmqBusPlatformInfo* out, int32_t capacity, int16_t* count);
int16_t tmq_bus_GetPlatformLines(int32_t id, TmqBusLineItem* out, int32_t capacity);
int16_t tmq_bus_GetStopLines(int32_t id, TmqBusLineItem* out, int32_t capacity);
int16_t tmq_bus_GetSegmentShape(const TmqBusSegmentRef* ref, TmqBusPoint* out, int32_t capacity);
int16_t tmq_bus_GetLinePathBetween(int32_t line, int32_t from, int32_t to, TmqBusPoint* out, int32_t capacity);
int tmq_bus_GetArea(int16_t index, TmqBusArea* out);
int tmq_bus_GetPlace(const TmqBusPlaceRef* ref, TmqBusPlace* out);

// The information of stop `index` without names.
int tmq_bus_FillStopInfo(int32_t index, TmqBusStopInfo* out);
// The distinct line indexes of the stop's platforms (none when `kind` is set
// and differs from the stop's); the count, or a read status.
int tmq_bus_CollectStopLines(int32_t stop, int16_t kind, int16_t* out, int32_t capacity);

// The line indexes of platform `index`, at most 128.
int tmq_bus_GetPlatformLineIndexes(int32_t index, int16_t* out, int32_t* count);

// The stop groups nearest (x, y): a group is a stop passing the kind and text
// tests with its linked stops, entered under the last of them at its least
// distance. The radius grows by `step` (when non-zero) to the nearest
// group. The count, or -2, -5, -1.
int tmq_bus_CollectNearStops(int32_t x, int32_t y, int32_t radius, int32_t step, const char16_t* text, int16_t kind,
                             TmqBusNearStop* out, int32_t capacity);
// The metre distance of a map point from (x, y) at the scale of (x, y).
int tmq_bus_MetreDistance(int32_t x, int32_t y, int32_t px, int32_t py, int32_t* metres);
int16_t tmq_bus_FindStopsNear(int32_t x, int32_t y, int32_t radius, const char16_t* text, TmqBusStopInfo* out,
                              int16_t capacity, int16_t kind);

// Name matching over UTF-16 texts (zero-terminated).
int32_t tmq_bus_FindText(const char16_t* pattern, const char16_t* text, int32_t length, int32_t start);
int32_t tmq_bus_MatchMainName(const char16_t* pattern, const char16_t* name);
int32_t tmq_bus_ConvertNumerals(const char16_t* pattern, char16_t* out, int32_t capacity);
int32_t tmq_bus_HanToArabic(const char16_t* run, int32_t length, char16_t* out);
int32_t tmq_bus_ArabicToHan(const char16_t* run, int32_t length, char16_t* out);
int16_t tmq_bus_FindStopsByName(const char16_t* text, TmqBusStopItem* out, int32_t capacity);
int16_t tmq_bus_FindLinesByName(const char16_t* text, TmqBusLineItem* out, int32_t capacity);
int16_t tmq_bus_FindPlacesByName(const char16_t* text, TmqBusPlaceRef* out, int32_t capacity);
// A stored name into `units` UTF-16 units (the last one 0).
int tmq_bus_ReadNameUnits(int (*read)(int32_t, uint8_t*, int32_t), int32_t index, char16_t* out, int32_t units);
