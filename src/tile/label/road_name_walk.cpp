// Road names and road-number shields of the label set: the walk over the road
// records of the view's cells that picks the labelled ones and hands their
// points, name and number to the road-label placement.
#include <algorithm>
#include <vector>

#include "dal/base.h"
#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/feature_records.h"
#include "tile/label/label_set.h"

namespace {

// A cell whose group count lies outside 1 to 3000 is skipped as a whole by LabelCell.
constexpr int kMaxGroups = 3000;
constexpr int kNetworkSubKind = 23;
constexpr int16_t kRoadGroupKind = 5, kNetworkGroupKind = 17;
constexpr int32_t kLabelClassBase = 1000000;
constexpr int kNameChars = 127;  // the longest name the data carry
constexpr int kAttrChars = 255;
constexpr int32_t kNumberBytes = 38;  // the road number's longest text
constexpr uint32_t kFormMask = 0xFu;  // flags bits 0-3: road form, labelled below 3
constexpr int kUnlabelledShift = 12;  // flags bits 12-15: 1 not labelled
// Ends the walk over all cells from inside LabelCell. CollectRoadNames turns it into 0, so a full
// list or an abort does not reach the caller as an error.
constexpr int kStopWalk = 1;

void Error(const TmqLabelSet* set, int code, int line) {
  if (set->hooks.error != nullptr) set->hooks.error(set->hooks.host, code, line);
}

bool Aborted(const TmqLabelSet* set) { return set->hooks.aborted != nullptr && set->hooks.aborted(set->hooks.host); }

}  // namespace

void tmq_tile_label_RoadNumber(const TmqDalCell* cell, ByteSpan rec, int groupKind, char16_t out[kLabelTextUnits]) {
  out[0] = 0;
  // Groups of kind 17 hold a 32-bit pool offset where a negative value means no text. The others
  // hold a 16-bit offset where 0xFFFF means none, so both are brought to -1 here.
  const int64_t at =
      groupKind == kNetworkGroupKind
          ? rec.i32(road_record::kAttrOffset17, -1)
          : (rec.u16(road_record::kAttrOffset, 0xFFFF) == 0xFFFF ? -1 : rec.u16(road_record::kAttrOffset));
  if (at < 0) return;
  char16_t attr[kAttrChars + 1];
  if (tmq_tile_CopyPoolText(cell, at, attr, kAttrChars) <= 0) return;
  int32_t bytes = 0;
  const char16_t* value = tmq_dal_find_bracket_value(attr, "RouteNo=", &bytes);
  if (value == nullptr) return;
  // The length comes in bytes and a UTF-16 unit takes two, so 8 bytes give 4 units. The clamp to
  // 38 allows at most 19 units plus the terminator, and a zero unit ends the copy sooner.
  const int units = static_cast<int>(std::clamp<int32_t>(bytes, 0, kNumberBytes) / 2);
  int n = 0;
  for (; n < units && value[n] != 0; ++n) out[n] = value[n];
  out[n] = 0;
}

namespace {

// Labels one road record of the current group: 0, kLabelListFull or another placement answer.
int LabelRecord(TmqLabelSet* set, const TmqTileView* v, const TmqDalCell* cell, int16_t kind, int32_t cls,
                const TmqLabelSetRoadStyle& style, std::vector<TmqMapPoint>& points) {
  const ByteSpan rec = tmq_tile_CurrentRecord(cell);
  if (!rec.has(0, kind == kNetworkGroupKind ? road_record::kSizeKind17 : road_record::kSizeKind5)) return 0;
  const uint32_t flags = rec.u32(road_record::kFlags);
  const int32_t count = rec.i16(road_record::kPointCount);
  // With flags 0x1002 the form is 2 but bits 12-15 hold 1, so the record is dropped. The upper
  // limit on the point count also keeps the decoding loop inside `points`, which has
  // kMaxFeaturePoints entries.
  if (((flags >> kUnlabelledShift) & 0xFu) == 1 || count < 2 || count > kMaxFeaturePoints || (flags & kFormMask) >= 3)
    return 0;
  int32_t box[4];
  tmq_tile_TransformRect(cell, rec, road_record::kBox, box);
  const TmqViewMapRect& m = v->mapRect;
  // Strict comparisons: a road whose box only touches the edge of the view is kept.
  if (box[2] < m.minX || box[0] > m.maxX || box[3] < m.minY || box[1] > m.maxY) return 0;
  const int64_t name =
      kind == kNetworkGroupKind
          ? rec.i32(road_record::kNameOffset, -1)
          : (rec.u16(road_record::kNameOffset, 0xFFFF) == 0xFFFF ? -1 : rec.u16(road_record::kNameOffset));
  // A record without a name ends here, before its number is read.
  if (name < 0) return 0;
  char16_t text[kNameChars + 1];
  if (tmq_tile_CopyPoolText(cell, name, text, kNameChars) <= 0) return 0;
  const uint8_t* pts = tmq_tile_PoolPoints(cell, rec.i32(road_record::kFirstPoint, -1), count);
  if (pts == nullptr) return 0;
  // A point is two 16-bit values, so point 3 starts at byte 12 with its second value at byte 14.
  for (int32_t i = 0; i < count; ++i)
    tmq_dal_decode_point(cell, rd_u16(pts + 4 * i), rd_u16(pts + 4 * i + 2), &points[static_cast<size_t>(i)].x,
                         &points[static_cast<size_t>(i)].y);
  char16_t number[kLabelTextUnits] = {};
  // The number stays empty unless bits 2-3 of the display flags hold exactly 1. The name is handed
  // on in either case.
  if (((set->displayFlags >> 2) & 3u) == 1) tmq_tile_label_RoadNumber(cell, rec, kind, number);
  return tmq_tile_label_PlaceRoadLabels(set, v, cls, points.data(), count, text, number, &style);
}

// The labelled groups of one opened cell: 0, kStopWalk, or a placement error.
int LabelCell(TmqLabelSet* set, const TmqTileView* v, TmqDalCell* cell, bool network,
              std::vector<TmqMapPoint>& points) {
  if (cell->group_count <= 0 || cell->group_count > kMaxGroups) return 0;
  const TmqLabelSetHooks& h = set->hooks;
  const int16_t wanted = network ? kNetworkGroupKind : kRoadGroupKind;
  for (int g = 0; g < cell->group_count; ++g) {
    // The group must be selected before its fields are read, since tmq_dal_select_group is what
    // makes it the cell's current one.
    if (tmq_dal_select_group(g, cell) != 0 || cell->group.count <= 0 || cell->group.type != wanted) continue;
    const int32_t cls = cell->group.word;
    // Network groups carry a 32-bit scale band, road groups a 16-bit zoom attribute that is judged
    // together with the class. A zero attribute hides the group in both.
    const bool visible =
        network ? cell->group.attrs32 != 0 &&
                      tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell->group.attrs32), v->scale) != 0
                : cell->group.attrs16 != 0 && tmq_tile_IsVisibleAtZoom(cell->group.attrs16, v->scale, cls) != 0;
    if (!visible || (h.roadClassShown != nullptr && !h.roadClassShown(h.host, wanted, cls))) continue;
    // The mapped class serves the style lookup only, so mapped class 12 asks for style 1000012.
    // Placement still receives the class as stored. Without a style hook no group is labelled.
    const int32_t mapped = h.mapClass != nullptr ? h.mapClass(h.host, cls) : cls;
    TmqLabelSetRoadStyle style;
    if (h.labelStyle == nullptr || !h.labelStyle(h.host, v, mapped + kLabelClassBase, &style)) continue;
    while (tmq_dal_next_record(cell) != nullptr) {
      const int r = LabelRecord(set, v, cell, wanted, cls, style, points);
      // The abort hook is asked after each record, so a long group can be left midway.
      if (r == kLabelListFull || Aborted(set)) return kStopWalk;
      if (r != 0) return r;
    }
  }
  return 0;
}

}  // namespace

int tmq_tile_label_CollectRoadNames(TmqLabelSet* set, const TmqTileView* v) {
  if (set == nullptr || v == nullptr) return 0;
  if ((set->displayFlags & 3u) == 0 && ((set->displayFlags >> 2) & 3u) == 0) return 0;
  const TmqLabelSetHooks& h = set->hooks;
  if (h.listRoadCells == nullptr || h.openRoadCell == nullptr) return 0;
  int32_t cells[kLabelMaxRoadCells];
  // `count` goes in as the room in `cells` and comes back as the number listed. It is clamped
  // afterwards because it bounds the reads from the array.
  int count = kLabelMaxRoadCells, subKind = 2;
  const int listed = h.listRoadCells(h.host, v, cells, &count, &subKind);
  if (listed != 0) {
    Error(set, listed, __LINE__);
    return listed;
  }
  count = std::clamp(count, 0, kLabelMaxRoadCells);
  // One buffer of the largest allowed size serves all records, which saves an allocation per road.
  std::vector<TmqMapPoint> points(static_cast<size_t>(kMaxFeaturePoints));
  for (int i = 0; i < count; ++i) {
    TmqDalCell cell{};
    if (h.openRoadCell(h.host, cells[i], subKind, &cell) != 0) continue;
    const int r = LabelCell(set, v, &cell, subKind == kNetworkSubKind, points);
    // The cell is closed before the result is looked at, so the early returns below leave no cell
    // open. A cell that failed to open is not closed.
    if (h.closeRoadCell != nullptr) h.closeRoadCell(h.host, &cell);
    if (r == kStopWalk) return 0;
    if (r != 0) return r;
  }
  return 0;
}
