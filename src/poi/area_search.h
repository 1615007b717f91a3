// Area searches over the map's POI layer: which POI classes occur inside a
// polygon or within a radius of a point, and which POIs (of chosen classes,
// optionally with a matching name) lie there, in cell order or nearest first.
//
// Compiled sets carry the map's POIs in layer 1 of the area file, one group
// of type 4 per class; each record is {class code, u, v, name bytes, two
// spare bytes, UTF-16 name}. Results are of source kind 0: the handle is the
// cell id and the kind word the record's offset in the cell times 16.
#pragma once

#include <cstdint>

#include "poi/search_types.h"
#include "util/byte_io.h"
#include "util/geo_types.h"

inline constexpr int32_t kTmqPoiMapLayer = 1;
inline constexpr int16_t kTmqPoiMapGroupType = 4;
inline constexpr int32_t kTmqPoiAreaMaxCells = 384;
inline constexpr int32_t kTmqPoiAreaMaxRadius = 29000;

// A POI record of the map layer, its position still in the cell's units;
// false when the record does not lie whole in the block.
inline constexpr int32_t kTmqPoiMapRecClass = 0, kTmqPoiMapRecU = 4, kTmqPoiMapRecV = 6, kTmqPoiMapRecNameBytes = 8,
                         kTmqPoiMapRecName = 12;
inline constexpr int kTmqPoiMapNameChars = 32;
struct TmqPoiMapRecord {
  uint32_t class_code = 0;
  uint16_t u = 0, v = 0;
  char16_t name[kTmqPoiMapNameChars] = {};  // cut to 31 units
};
bool tmq_poi_ReadMapRecord(ByteSpan block, int64_t at, TmqPoiMapRecord* out);

// Name tests of the POI searches: 1 the pinyin initials of the name hold the
// (upper-case letter) text, 2 the name holds the text; null text: any name.
inline constexpr int kTmqPoiTextInitials = 1, kTmqPoiTextWide = 2;

// count: in the room, out the codes found (sorted, each once). 0; 1 no cells
// or more than the cell list holds; 205 no map data; 208 no memory or the
// output is full; 210 a radius above the limit.
int tmq_poi_ListClassesInPolygon(int32_t point_count, const TmqMapPoint* points, int32_t* count, int32_t* codes);
int tmq_poi_ListClassesNearPoint(int32_t x, int32_t y, int32_t radius, int32_t* count, int32_t* codes);
// count: in the room, out the results. Class codes null or a count of 0:
// every class ("All" forms).
int tmq_poi_FindInPolygon(int32_t point_count, const TmqMapPoint* points, int32_t class_count, const int32_t* classes,
                          const char16_t* text, int text_kind, int32_t* count, TmqPoiResult* out);
int tmq_poi_FindInPolygonAll(int32_t point_count, const TmqMapPoint* points, const char16_t* text, int text_kind,
                             int32_t* count, TmqPoiResult* out);
// Nearest first: the results sorted by distance (in the score word), the
// nearest kept when the array is full (then 0, not 208).
int tmq_poi_FindNearPoint(int32_t x, int32_t y, int32_t radius, int32_t class_count, const int32_t* classes,
                          const char16_t* text, int text_kind, int nearest_first, int32_t* count, TmqPoiResult* out);
int tmq_poi_FindNearPointAll(int32_t x, int32_t y, int32_t radius, const char16_t* text, int text_kind,
                             int nearest_first, int32_t* count, TmqPoiResult* out);
// The texts of a result of the map layer (source kind 0: the cell in its
// handle, the record's offset in the cell in its kind word / 16): the
// record's stored name, whole (the result holds 31 units of it), its
// terminator and padding, copied to `out` when given (room bytes), their
// byte length in *size. 0; the data engine's code when the cell does not
// load; -1 when the offset is no POI record of the cell or the texts do not
// fit.
int tmq_poi_CellRecordTexts(const TmqPoiResult* result, uint8_t* out, int32_t room, int32_t* size);

// The place of a score in results sorted by score: an equal score met by the
// halving search, else the place after every score not greater.
int32_t tmq_poi_FindResultPlace(int32_t value, const TmqPoiResult* results, int32_t count);
