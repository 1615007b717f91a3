// The extra POI index ("extrapoi.qvd", a POI file of the province form) as
// the POI module reads it besides opening and searching it by keyword
// (district_data.h, keyword_search.h): its keyword results, and the POIs of a
// class range around a point or inside a polygon, read straight from its
// blocks' name parts.
#pragma once

#include <cstdint>

#include "poi/search_types.h"

struct TmqMapPoint;

// Keyword result `index` of the extra index, of source kind 6 (its block in
// the handle). 0; 205 no extra index open; 210 a bad index or no output.
int tmq_poi_GetExtraResult(int32_t index, TmqPoiResult* out);

// The POIs of the classes first..last (both included) of the open extra
// index within `radius` metres of the point (`polygon` null) or inside the
// polygon of `points` points, whose names contain `text` when it is given
// (UTF-16, no folding). Appended to out (room entries) as results of source
// kind 6 with their straight-line distance from `point` in the score word;
// the number appended. 0 without an extra index.
int32_t tmq_poi_ExtraFindInArea(int32_t first_class, int32_t last_class, const TmqMapPoint* point, int32_t radius,
                                const TmqMapPoint* polygon, int32_t points, const char16_t* text, TmqPoiResult* out,
                                int32_t room);
