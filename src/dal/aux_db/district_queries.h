// Spatial queries over the district outlines: the district containing a point
// and the districts of a level whose outlines meet a rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "util/geo_types.h"

inline constexpr int32_t kTmqDistrictMinPolygonBuffer = 20480;
inline constexpr int kTmqDistrictMaxRings = 16;

// An outline read from the district file: ring point counts and all points.
struct TmqDistrictOutline {
  int32_t ring_count = 0;
  int32_t ring_points[kTmqDistrictMaxRings] = {};
  std::vector<TmqMapPoint> points;
};

// Box table entry i (from memory or the file); false when outside the table.
bool tmq_district_box(const TmqDistrictDb* db, int32_t i, TmqDistrictBox* box);
int32_t tmq_district_box_count(const TmqDistrictDb* db);
// Reads and checks an outline: 0; 208 when larger than the polygon buffer;
// 211 when its block does not hold what it declares.
int tmq_district_read_outline(const TmqDistrictDb* db, const TmqDistrictBox& box, TmqDistrictOutline* outline);
// Ring 0 holds the point and no hole (ring of 4 points or more) does.
bool tmq_district_outline_contains(const TmqDistrictOutline& outline, int32_t x, int32_t y);

// 0 with the code of the containing district or -1; 205 without a district file;
// 208 (code -1) when an outline that may hold the point is larger than the polygon buffer.
int tmq_district_at_point(TmqDistrictDb* db, int32_t x, int32_t y, int32_t* code);
// count: capacity in, codes out (ascending, distinct); 0, 208 (list full or a
// polygon too large), 205, 210 (capacity below 1 or no output).
int tmq_district_in_rect(TmqDistrictDb* db, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, int32_t level,
                         int32_t* count, int32_t* codes);

// The data engine's operations (current engine; the point query holds the engine lock).
int tmq_dal_get_district_at_point(int32_t x, int32_t y, int32_t* code);
int tmq_dal_find_districts_in_rect(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, int32_t level,
                                   int32_t* count, int32_t* codes);

// Districts within range metres (1..1000) of the point: count holds the
// capacity on entry and the number of results on return. 0 when a containing
// district was found (result 0), 1 when none was, 205 without a district file,
// 208 when a polygon is too large, 210 for a range outside 1..1000 or missing
// outputs.
int tmq_district_near(TmqDistrictDb* db, int32_t x, int32_t y, int32_t range, TmqDistrictNear* results,
                      int32_t* count);
int tmq_dal_find_districts_near(int32_t x, int32_t y, int32_t range, TmqDistrictNear* results, int32_t* count);
