// Public transit: the module's context inside the engine, the opening of the
// data file "ptdata.qvd" and of the selected city's file, and the reading
// primitives every transit query uses. Records are read from the city file
// when asked for (one seek and one read each); only the header, the selected
// city's directory entry and block, and two position arrays of its stops are
// held. Every query first checks that a city is selected (-2 when not).
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqEngine;

inline constexpr int kBusNotReady = -2;
inline constexpr int kBusBadList = -5;  // a null output, or a list longer than its room

struct TmqBusCityEntry {
  int32_t id;
  int32_t blockBase;
  char16_t name[20];
  char fileName[32];
};
// The selected city's block: counts, table offsets (from the block base) and strides.
struct TmqBusCityBlock {
  uint16_t lineCount, stopCount, platformCount, placeCount, hoursCount;
  int32_t segmentCount;
  int32_t lines, lineAttrs, segmentRefs, segments, stops, stopNames, platforms, platformNames, lineNames, shapes,
      indexLists, stopRefs, areas, places, hours, stopIds, platformIds, lineIds;
  int32_t timetable;  // the timetable's header, 0 without one
  int16_t stopSize, platformSize, lineSize, lineAttrSize, segmentSize, areaSize, placeSize, hoursSize;
};
struct TmqBusPosition {
  int32_t key;
  int16_t stop;
};
// Lives zero-filled in the engine's allocation when the engine was created
// with the transit flag.
struct TmqBusContext {
  char dataFolder[256];
  uint8_t selected;
  int8_t hostOrder;
  int16_t cityIndex;
  TmqBusCityEntry city;
  TmqBusCityBlock block;
  int32_t cityCount;
  int32_t directoryOffset;
  void* dataFile;
  void* cityFile;
  TmqBusPosition* byX;  // one per stop, ascending coordinate
  TmqBusPosition* byY;
};

// ---- records as handed to the queries ----
struct TmqBusCity {
  int32_t id;
  char16_t name[20];
};
struct TmqBusStopRecord {
  int32_t id;
  int16_t kind;
  int8_t linkedCount;
  int8_t platformCount;
  uint16_t linked[8];
  uint16_t platforms[32];
  int32_t x, y;
};
struct TmqBusPlatformRecord {
  int32_t id;
  uint16_t stop;
  int16_t lineCount;
  int32_t value1, value2;
  int32_t lineList;  // byte offset in the index-list pool
};
struct TmqBusLineAttr {
  uint8_t bytes[24];  // handed out whole
  uint16_t kind;
  int16_t hours;
};
struct TmqBusSegmentRecord {
  uint16_t firstStop, secondStop;
  uint8_t haltsFirst, haltsSecond;
  uint16_t pointCount;
  int32_t pointOffset;
};
struct TmqBusSegmentRef {
  int32_t segment;
  int16_t direction;
  int16_t reserved;
};
struct TmqBusStopRef {
  uint16_t stop;
  uint16_t platform;
  uint16_t inService;
  int16_t ordinal;
  int32_t distance;
};
struct TmqBusPoint {
  int32_t x, y;
};
struct TmqBusAreaRecord {
  int16_t value;
  uint8_t text[32];
  int32_t values[4];
};
struct TmqBusPlaceRecord {
  int16_t area;
  int16_t index;
  char16_t name[64];
  int16_t values[4];
  uint8_t text1[32];
  uint8_t text2[128];
  uint8_t text3[32];
};

// The engine's context, or null without the transit flag.
TmqBusContext* tmq_bus_Context();
uint32_t tmq_bus_GetContextSize();

int tmq_bus_SetDataFolder(const char* text, int32_t length);
int tmq_bus_Open(TmqEngine* engine);
int tmq_bus_OpenData(TmqEngine* engine);
int tmq_bus_SelectCity(int32_t index);
// At engine shutdown: the data files closed and the position tables freed
// whether or not a city was selected.
void tmq_bus_ReleaseAll(TmqEngine* engine);
void tmq_bus_Close(TmqEngine* engine);
int32_t tmq_bus_GetCityCount(TmqEngine* engine);
int tmq_bus_GetCity(TmqEngine* engine, int32_t index, TmqBusCity* out);
int tmq_bus_GetCityName(char16_t* out);
int32_t tmq_bus_GetStopCount(TmqEngine* engine);
// 1 while a city is selected.
bool tmq_bus_Ready();

// ---- reading primitives: -2 not ready, -1 a bad index or a failed read ----
int tmq_bus_ReadInt16(int16_t* out);
int tmq_bus_ReadInt32(int32_t* out);
int tmq_bus_ReadStop(int32_t index, TmqBusStopRecord* out);
int tmq_bus_ReadPlatform(int32_t index, TmqBusPlatformRecord* out);
int tmq_bus_ReadLineAttr(int32_t index, TmqBusLineAttr* out);
int tmq_bus_ReadSegment(int32_t index, TmqBusSegmentRecord* out);
int tmq_bus_GetStopId(int32_t index, int32_t* id);
int tmq_bus_GetPlatformId(int32_t index, int32_t* id);
int tmq_bus_GetLineId(int32_t index, int32_t* id);
int tmq_bus_GetStopPosition(int32_t index, int32_t* x, int32_t* y);
int tmq_bus_GetStopKind(int32_t index, int16_t* kind);
// First and last minute of service of line `index`.
int tmq_bus_GetServiceHours(int32_t index, int32_t* first, int32_t* last);
int tmq_bus_ReadArea(int32_t index, TmqBusAreaRecord* out);
// `length` bytes at `offset` from the selected city's block base: 0, -2 not
// ready, -1 for an offset outside the file or a short read.
int tmq_bus_ReadBlockBytes(int64_t offset, uint8_t* out, size_t length);
int tmq_bus_ReadPlace(int32_t index, TmqBusPlaceRecord* out);
// Lists: -5 for a null output, a capacity below 1 or a longer list.
int tmq_bus_GetLineSegmentRefs(int32_t line, TmqBusSegmentRef* out, int32_t capacity, int32_t* count,
                               int32_t* stopRefOffset);
int tmq_bus_GetLineStopRefs(int32_t line, TmqBusStopRef* out, int32_t capacity, int32_t* count);
int tmq_bus_ReadIndexList(int32_t byteOffset, uint16_t* out, int32_t count);
int tmq_bus_GetSegmentPoints(int32_t segment, TmqBusPoint* out, int32_t capacity, int32_t* count);
// Id to record index: 0 and the index, or -1 when the id is absent.
int tmq_bus_FindStopIndex(int32_t id, int32_t* index);
int tmq_bus_FindPlatformIndex(int32_t id, int32_t* index);
int tmq_bus_FindLineIndex(int32_t id, int32_t* index);
// The name (at most 78 bytes of it) and two zero bytes behind it.
int tmq_bus_ReadStopName(int32_t index, uint8_t* buffer, int32_t size);
int tmq_bus_ReadPlatformName(int32_t index, uint8_t* buffer, int32_t size);
int tmq_bus_ReadLineName(int32_t index, uint8_t* buffer, int32_t size);
