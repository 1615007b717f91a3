// Link shape and rectangle match for guidance and drawing.
#include "dal/road_network/route_link_services.h"

#include <algorithm>

#include "dal/data_path/held_cell.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_network/link_layout.h"
#include "dal/status.h"

namespace {

bool boxes_overlap(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0, int32_t by0, int32_t bx1,
                   int32_t by1) {
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

}  // namespace

int tmq_dal_get_link_shape(int32_t link, int32_t cell_id, int32_t kind, TmqMapPoint* points, int32_t* point_count,
                           int16_t* start_value, int16_t* end_value, int32_t box[4], uint16_t* road_class,
                           int32_t* length, int32_t* extra_flag) {
  const int32_t capacity = points != nullptr && point_count != nullptr ? std::max(*point_count, 0) : 0;
  if (point_count) *point_count = 0;
  if (start_value) *start_value = 0;
  if (end_value) *end_value = 0;
  if (road_class) *road_class = 0;
  if (length) *length = 0;
  if (extra_flag) *extra_flag = 0;
  if (box) std::fill(box, box + 4, 0);
  if (kind != 6 && kind != 12) return kTmqDalBadArgument;
  TmqDalHeldCell f;
  int rc = f.get(cell_id, kind);
  if (rc != 0) return rc;
  TmqRoadCell r;
  if (!tmq_dal_road_cell(&f.cell, &r) || r.records == nullptr || link < 1 || link > r.link_count) return -1;
  const uint8_t* rec = tmq_dal_road_record(&r, link);
  if (rec == nullptr) return -1;
  // Every point must lie in the block before it is decoded.
  const int32_t n = std::min<int32_t>(road_rec::point_count(rec), capacity);
  const uint8_t* pts =
      n > 0 ? tmq_dal_span_in(r.road_block, r.road_size, r.points,
                              int64_t{road_rec::first_point(rec)} * shape_point::kSize, int64_t{n} * shape_point::kSize)
            : nullptr;
  for (int32_t i = 0; pts != nullptr && i < n; ++i) {
    const uint8_t* p = pts + int64_t{i} * shape_point::kSize;
    tmq_dal_decode_point(&f.cell, shape_point::x(p), shape_point::y(p), &points[i].x, &points[i].y);
  }
  if (point_count && pts != nullptr) *point_count = n;
  if (box) {
    tmq_dal_decode_point(&f.cell, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &box[0], &box[1]);
    tmq_dal_decode_point(&f.cell, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &box[2], &box[3]);
  }
  if (road_class) *road_class = static_cast<uint16_t>((road_rec::flags(rec) >> 12) & 0xF);
  f.release();
  if (kind == 6 && (start_value || end_value || extra_flag)) {
    int32_t sv = 0, ev = 0, flag = 0;
    tmq_dal_get_link_side_bytes(cell_id, link, &sv, &ev, &flag);
    if (start_value) *start_value = static_cast<int16_t>(sv);
    if (end_value) *end_value = static_cast<int16_t>(ev);
    if (extra_flag) *extra_flag = flag;
  }
  if (length) {
    TmqDalHeldCell road;
    TmqRoadCell rr;
    if (road.get(cell_id, 6) == 0 && tmq_dal_road_cell(&road.cell, &rr))
      if (const uint8_t* net = tmq_dal_link_net(&rr, link))
        *length = static_cast<int32_t>((net_entry::word(net, 1) & 0xFFFFFF) >> 5);
  }
  return 0;
}

int tmq_dal_match_links_in_rect(int32_t cell_id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const TmqLinkRef* refs,
                                int16_t ref_count, TmqRectMatch* results, int16_t* result_count) {
  if (result_count) *result_count = 0;
  TmqDalHeldCell f;
  const int rc = f.get(cell_id, 6);
  if (rc != 0) return rc;
  TmqRoadCell r;
  if (!tmq_dal_road_cell(&f.cell, &r) || r.topology == nullptr) return -1;
  if (refs == nullptr || results == nullptr || ref_count <= 0) return 0;
  const int32_t containing[3] = {tmq_dal_cell_at_level(2, cell_id), tmq_dal_cell_at_level(4, cell_id),
                                 tmq_dal_cell_at_level(5, cell_id)};
  int16_t n = 0;
  for (int32_t link = 1; link <= r.link_count; ++link) {
    const uint8_t* rec = tmq_dal_road_record(&r, link);
    TmqLinkTopo t;
    if (rec == nullptr || !tmq_dal_link_topo(&r, link, &t)) continue;
    int32_t bx0, by0, bx1, by1;
    tmq_dal_decode_point(&f.cell, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &bx0, &by0);
    tmq_dal_decode_point(&f.cell, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &bx1, &by1);
    if (!boxes_overlap(bx0, by0, bx1, by1, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)))
      continue;
    int16_t found = -1;
    for (int16_t j = 0; j < ref_count && found < 0; ++j) {
      const int32_t l = tmq_link_ref_link(refs[j]), c = refs[j].cell_id;
      switch (tmq_link_ref_level(refs[j])) {
        case 1:
          found = l == link && c == cell_id ? j : -1;
          break;
        case 2:
          found = l == t.level2_id && c == containing[0] ? j : -1;
          break;
        case 4:
          found = l == t.level4_id && c == containing[1] ? j : -1;
          break;
        case 5:
          found = l == t.level5_id && c == containing[2] ? j : -1;
          break;
        default:
          break;
      }
    }
    if (found < 0) continue;
    TmqRectMatch* end = results + n;
    TmqRectMatch* at =
        std::lower_bound(results, end, found, [](const TmqRectMatch& m, int16_t v) { return m.ref_index < v; });
    if (at != end && at->ref_index == found) continue;  // the first record stays
    std::move_backward(at, end, end + 1);
    *at = TmqRectMatch{static_cast<int16_t>(link), found};
    ++n;
  }
  if (result_count) *result_count = n;
  return 0;
}
