/*
 * Hands out records of the separately opened extra index in two independent ways. One takes an
 * index into the context's ranked results and completes the stored item if it is still blank; the
 * other walks classes, their blocks and the name records in them, testing area and then text. Both
 * work on the one extra context of the engine state, so it must be open first, and both convert
 * items through the same helper.
 */
#include "poi/extra_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "poi/poi_files.h"
#include "poi/province_scan.h"
#include "poi/search_engine.h"
#include "util/geodesy.h"
#include "util/polyline.h"

namespace {

void to_result(const TmqPoiResultItem& it, TmqPoiResult* out) { tmq_poi_ResultOfItem(it, kTmqPoiSourceExtra, out); }

size_t wide_length(const char16_t* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // namespace

int tmq_poi_GetExtraResult(int32_t index, TmqPoiResult* out) {
  if (out == nullptr) return kTmqPoiBadArgument;
  *out = TmqPoiResult{};
  TmqPoiSearchContext* c = tmq_poi_State()->extra;
  if (c == nullptr || c->file == nullptr) return kTmqPoiNoData;
  const int ranked = tmq_poi_RankedIndex(c, index);
  if (ranked < 0) return ranked == -1 ? kTmqPoiBadArgument : kTmqPoiWrongState;
  TmqPoiResultItem& it = c->results[ranked];
  // Class 0 with x 0 marks an item not read yet. Its position gives both arguments: 0x05001203
  // yields 0x0012 = 18 from bits 8 to 23, and 5 from bit 24 up. Filling goes through the
  // reference, so the context's own item is updated.
  if (it.class_code == 0 && it.x == 0) {
    const int rc = tmq_poi_FillResultItem(c, static_cast<int32_t>((it.position >> 8) & 0xFFFF),
                                          static_cast<int32_t>(it.position >> 24), &it);
    if (rc != 0) return rc;
  }
  to_result(it, out);
  return 0;
}

// Answers the number of entries written to `out`, in the order found rather than by distance,
// stopping at `room`. Class bounds are inclusive; null or empty text accepts every name.
int32_t tmq_poi_ExtraFindInArea(int32_t first_class, int32_t last_class, const TmqMapPoint* point, int32_t radius,
                                const TmqMapPoint* polygon, int32_t points, const char16_t* text, TmqPoiResult* out,
                                int32_t room) {
  TmqPoiSearchContext* c = tmq_poi_State()->extra;
  if (c == nullptr || c->file == nullptr || point == nullptr || out == nullptr || room <= 0) return 0;
  if (polygon == nullptr && radius < 0) return 0;
  if (polygon != nullptr && points < 3) return 0;
  const std::u16string_view wanted =
      text != nullptr ? std::u16string_view(text, wide_length(text)) : std::u16string_view();
  int32_t n = 0;
  TmqPoiClassEntry e;
  // A block is read once, and no more blocks are stepped over than the table
  // holds, whatever blocks a damaged file's class entries name.
  TmqPoiBlockVisits visits(c);
  for (int32_t i = 0; n < room && !visits.Spent() && tmq_poi_ClassAt(c, i, &e); ++i) {
    if (e.superseded != 0 || static_cast<int64_t>(e.class_code) < first_class ||
        static_cast<int64_t>(e.class_code) > last_class)
      continue;
    for (int32_t j = 0; n < room && !visits.Spent() && j < e.blocks; ++j) {
      if (!visits.Take(e, j)) continue;
      TmqPoiNameBlock names;
      if (!tmq_poi_OpenNameBlock(c, e, j, &names)) continue;
      TmqPoiNameRecord r;
      while (n < room && tmq_poi_NextNameRecord(&names, &r)) {
        const int32_t d = tmq_geo_MapDistanceInt(point->x, point->y, r.x, r.y);
        // A polygon replaces the radius test altogether, yet the point is still required because
        // the distance to it becomes the score.
        if (polygon != nullptr ? tmq_geo_PointInPolygon(r.x, r.y, points, polygon) == 0 : d > radius) continue;
        TmqPoiResultItem it;
        tmq_poi_ItemFromName(c, r, e, &it);
        if (!wanted.empty() &&
            std::u16string_view(it.name16, wide_length(it.name16)).find(wanted) == std::u16string_view::npos)
          continue;
        it.score = d;
        to_result(it, &out[n++]);
      }
    }
  }
  return n;
}
