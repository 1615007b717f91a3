// Styled route ranges: the caller's style records matched to the ranges of
// shape links whose route catalogue records carry their road key, sorted by
// range and installed for the route drawers; their read-back with length and
// start distance; and the cell-list lookup of a route link's cell.
#include <algorithm>
#include <cstring>

#include "core/routes.h"
#include "dal/base.h"
#include "tile/route/route.h"
#include "tile/route/route_walker.h"
#include "util/sort.h"

namespace {

// Bits 0 to 16 and bit 31 of a style go through to the caller. Bits 17 to 30 are cleared because
// the read-back puts the touch flag in bit 17 and the length in bits 18 to 30.
constexpr uint32_t kStylePassMask = 0x1FFFFu | (1u << 31);
constexpr uint32_t kStyleTouchesNext = 1u << 17;
constexpr int kStyleLengthShift = 18;
constexpr uint32_t kStyleLengthMask = 0x1FFF;

// This just detaches the records; their memory belongs to the caller's block and is not freed
// here.
void Remove(TmqRouteDisplay* d) {
  d->styles = nullptr;
  d->styleCount = 0;
}

// A record without a range carries kStyleNoRange, the highest 16-bit value, so it sorts behind all
// matched ones.
int CompareFirst(const void* a, const void* b) {
  const uint16_t x = static_cast<const TmqRouteSegmentStyle*>(a)->first;
  const uint16_t y = static_cast<const TmqRouteSegmentStyle*>(b)->first;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Keys are unsigned: compared as such, keys half the range apart stay in order.
TmqRouteSegmentStyle* FindKey(TmqRouteSegmentStyle* records, int32_t count, uint32_t key) {
  // The records must be in ascending key order. Rebuild therefore finishes all its lookups before
  // it sorts them by range.
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (key == records[mid].key) return &records[mid];
    if (key < records[mid].key)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

// The records of the block that lie inside the given size at the stride, or
// -1 when the header's offset or stride leaves no room for any.
int32_t RecordsThatFit(const TmqRouteStyleBlock* block, int32_t blockSize, int32_t stride) {
  // A part of a record at the end is not counted: 200 bytes with offset 40 and stride 24 hold 160
  // / 24 = 6 records. The result can be 0 when the offset lies close to the end.
  if (stride < 16 || block->offset < static_cast<int32_t>(sizeof(TmqRouteStyleBlock)) || block->offset >= blockSize)
    return -1;
  return (blockSize - block->offset) / stride;
}

// Works in place on the caller's block: it packs the records, fills their ranges, reorders them
// and lowers the count. It returns nonzero on failure, and the caller then removes the styles.
int32_t Rebuild(TmqRouteDisplay* d, int32_t blockSize, TmqRouteStyleBlock* block) {
  const int32_t fit = RecordsThatFit(block, blockSize, block->stride);
  if (d->shapes == nullptr || d->shapes->built == 0 || block->count < 1 || fit < 0) return -1;
  // Never more records than the given size holds, whatever the header declares.
  if (block->size > blockSize || block->count > fit) block->count = std::min(block->count, fit);
  if (block->count < 1) return -1;
  auto* base = reinterpret_cast<uint8_t*>(block) + block->offset;
  auto* records = reinterpret_cast<TmqRouteSegmentStyle*>(base);
  for (int32_t i = 0; i < block->count; ++i) {
    // Wider records are packed to 16 bytes from the front. The target never lies ahead of its
    // source, so records still to be moved are intact; source and target can overlap, as with
    // stride 24 and i = 1, hence memmove.
    if (block->stride > 16) std::memmove(base + 16 * i, base + static_cast<size_t>(block->stride) * i, 16);
    // Ranges left in the block by the caller or an earlier run are wiped, as the count of matches
    // relies on this mark.
    records[i].first = kStyleNoRange;
    records[i].last = 0;
  }
  const int32_t n = static_cast<int32_t>(d->shapes->recordCount);
  int32_t matched = 0;
  // Neighbouring shape links with the same key form one group. Keys A A B B B give the ranges 0 to
  // 1 and 2 to 4, both ends included.
  for (int32_t i = 0; i < n;) {
    uint32_t key = 0;
    int32_t rc = d->catalog(i, nullptr, &key);
    if (rc != 0) return rc;
    int32_t j = i + 1;
    for (; j < n; ++j) {
      uint32_t next = 0;
      rc = d->catalog(j, nullptr, &next);
      if (rc != 0) return rc;
      if (next != key) break;
    }
    if (TmqRouteSegmentStyle* r = FindKey(records, block->count, key)) {
      // A key met again in a later group moves its record's range there; the
      // record is counted once, so no unmatched record ends up installed.
      if (r->first == kStyleNoRange) ++matched;
      r->first = static_cast<uint16_t>(i);
      r->last = static_cast<uint16_t>(j - 1);
    }
    i = j;
  }
  // Sorting brings the matched records to the front, so cutting the count to matched drops exactly
  // those without a range. No match at all is still a success, with a count of 0.
  tmq_util_Sort(records, static_cast<size_t>(block->count), sizeof(TmqRouteSegmentStyle), CompareFirst);
  block->count = matched;
  d->styles = records;
  d->styleCount = matched;
  return 0;
}

}  // namespace

// A null block or a size of 16 or less removes the styles. Otherwise the display keeps a pointer
// into the block, so the block must stay alive and in place until the styles are replaced or
// removed.
int32_t tmq_tile_SetRouteSegmentStyles(TmqRouteDisplay* d, int rebuild, int32_t blockSize, TmqRouteStyleBlock* block) {
  if (d == nullptr) return -1;
  if (blockSize <= 16 || block == nullptr) {
    Remove(d);
    return 0;
  }
  if (!rebuild) {
    // The records are read at 16 bytes each: the installed count stops at the end of the given size.
    const int32_t fit = RecordsThatFit(block, blockSize, static_cast<int32_t>(sizeof(TmqRouteSegmentStyle)));
    if (fit < 0 || block->count < 0) {
      Remove(d);
      return -1;
    }
    // Without a rebuild, the records are used as they stand: they must already carry their ranges
    // and lie 16 bytes apart, whatever stride the header gives.
    d->styles = reinterpret_cast<TmqRouteSegmentStyle*>(reinterpret_cast<uint8_t*>(block) + block->offset);
    d->styleCount = std::min(block->count, fit);
    return 0;
  }
  tmq_tile_RouteLock(d);
  // The old styles go first and a partial result is removed as well, so a failed rebuild leaves
  // none installed.
  Remove(d);
  const int32_t rc = d->catalog != nullptr ? Rebuild(d, blockSize, block) : -1;
  if (rc != 0) Remove(d);
  tmq_tile_RouteUnlock(d);
  return rc;
}

int32_t tmq_tile_GetRouteSegmentStyleCount(TmqRouteDisplay* d) {
  if (d == nullptr) return 0;
  tmq_tile_RouteLock(d);
  const int32_t n = d->styleCount;
  tmq_tile_RouteUnlock(d);
  return n;
}

// Returns -2 when no styles are installed and -7 for an index out of range. Without a work area or
// a range, the call still succeeds, with start -1 and length 0.
int32_t tmq_tile_GetRouteSegmentStyle(TmqRouteDisplay* d, int32_t index, int32_t* startDistance,
                                      TmqRouteStyleInfo* info, void* area) {
  if (d == nullptr || d->styles == nullptr || d->styleCount < 1) return -2;
  if (index < 0 || index >= d->styleCount) return -7;
  tmq_tile_RouteLock(d);
  const TmqRouteSegmentStyle& r = d->styles[index];
  int32_t start = -1, length = 0;
  if (r.first != kStyleNoRange && area != nullptr) {
    TmqRouteShapeReader rd;
    if (tmq_tile_BindShapeReader(d, &rd, 0, area, false) == 0) {
      TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(area);
      TmqRouteDistanceCache* window = tmq_tile_GetRouteDistanceCache(area);
      // The distance is taken at the end of a shape link, so a range starts where the link before
      // it ends. For links 3 to 5, with link 2 ending at 400 and link 5 at 1000, the start is 400
      // and the length 600.
      start = r.first > 0 ? tmq_tile_CalcRouteDistance(&rd, cuts, window, r.first - 1) : 0;
      const int32_t end = tmq_tile_CalcRouteDistance(&rd, cuts, window, r.last);
      length = start >= 0 && end >= start ? end - start : 0;
    }
  }
  if (startDistance) *startDistance = start;
  if (info) {
    uint32_t word = r.style & kStylePassMask;
    // The flag looks just at the following record, so it relies on the list being sorted by range.
    if (index + 1 < d->styleCount && d->styles[index + 1].first == r.last + 1) word |= kStyleTouchesNext;
    // The field has 13 bits, so lengths up to 8191 read back whole.
    word |= (static_cast<uint32_t>(length) & kStyleLengthMask) << kStyleLengthShift;
    info->key = r.key;
    info->word = word;
  }
  tmq_tile_RouteUnlock(d);
  return 0;
}

// The stretches must come in route order, because s moves forward and never back. The output is
// emptied first, so it holds nothing after a failure.
int32_t tmq_tile_StyleRouteStretches(TmqRouteDisplay* d, const TmqRouteStretch* stretches, int32_t count, void* area,
                                     std::vector<TmqRouteSegmentStyle>* out) {
  if (out != nullptr) out->clear();
  if (d == nullptr || d->shapes == nullptr || static_cast<int8_t>(d->shapes->built) < 1 || area == nullptr ||
      out == nullptr)
    return -1;
  if (stretches == nullptr || count < 1) return 0;
  TmqRouteShapeReader rd;
  if (tmq_tile_BindShapeReader(d, &rd, 0, area, false) != 0) return -1;
  TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(area);
  TmqRouteDistanceCache* window = tmq_tile_GetRouteDistanceCache(area);
  // Range ends are 16-bit shape-link numbers, 0xFFFF meaning none.
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(d->shapes->recordCount), kStyleNoRange);
  int32_t before = 0, s = 0;
  for (int32_t k = 0; k < n && s < count; ++k) {
    const int32_t end = tmq_tile_CalcRouteDistance(&rd, cuts, window, k);
    // An unknown distance ends the walk; the records made so far are kept and the result is still
    // 0.
    if (end < 0) break;
    // A link takes the kind of the stretch that holds its middle. A link from 100 to 300 has its
    // middle at 200, so a stretch ending at 150 is passed and one from 150 to 400 is used.
    const int64_t middle = (int64_t{before} + end) / 2;
    before = end;
    while (s < count && stretches[s].end <= middle) ++s;
    // A stretch includes its start but not its end. A middle in a gap between stretches gets no
    // record, which also breaks the run of links.
    if (s == count || middle < stretches[s].start) continue;
    const uint32_t kind = stretches[s].kind & 0xF;
    const auto link = static_cast<uint16_t>(k);
    // The link extends the last record when it follows directly with the same kind, so one record
    // can cover several stretches.
    if (!out->empty() && out->back().last + 1 == k && (out->back().style & 0xF) == kind)
      out->back().last = link;
    else
      out->push_back(TmqRouteSegmentStyle{0, link, link, 0, kind});
  }
  return 0;
}

// Gives the low four bits of the first record whose range holds the link, or -1. Both range ends
// count as inside, and the list need not be sorted.
int32_t tmq_tile_RouteStyleOfShapeLink(const TmqRouteDisplay* d, int32_t shapeLink) {
  if (d == nullptr || d->styles == nullptr) return -1;
  for (int32_t i = 0; i < d->styleCount; ++i) {
    const TmqRouteSegmentStyle& r = d->styles[i];
    if (r.first != kStyleNoRange && shapeLink >= r.first && shapeLink <= r.last)
      return static_cast<int32_t>(r.style & 0xF);
  }
  return -1;
}

// The result is the position plus one, so that 0 can mean not found.
int32_t tmq_tile_FindLinkInList(int32_t linkCell, const int32_t* cells, int32_t count) {
  if (cells == nullptr) return 0;
  const int linkLevel = tmq_dal_get_cell_level(linkCell);
  for (int32_t p = 0; p < count; ++p) {
    if (cells[p] == linkCell) return p + 1;
    const int level = tmq_dal_get_cell_level(cells[p]);
    // Two different cells of the same level cannot contain each other, and a cell without a valid
    // level cannot be mapped.
    if (level < 0 || linkLevel < 0 || level == linkLevel) continue;
    int32_t mapped = 0;
    // The cell with the lower level number is mapped to the other's level, and the two match when
    // the result is the other cell.
    if (level > linkLevel) {
      tmq_hc_CellAtLevel(level, linkCell, &mapped);
      if (mapped == cells[p]) return p + 1;
    } else {
      tmq_hc_CellAtLevel(linkLevel, cells[p], &mapped);
      if (mapped == linkCell) return p + 1;
    }
  }
  return 0;
}

int32_t tmq_tile_FindRouteLink(int32_t linkCell, const int32_t* cells, int32_t count) {
  return tmq_tile_FindLinkInList(linkCell, cells, count);
}

// The first rule that applies wins: passed links in their own style, then the single-layer style,
// then the state of the installed styles, then the plain route style.
int32_t tmq_tile_GetRouteLinkStyle(const TmqRouteDisplay* d, int32_t link, int32_t vehicleLink, bool singleLayer,
                                   bool plannedRoute) {
  constexpr uint32_t kPassedInOwnStyle = 2;
  constexpr int32_t kPassedStyle = 10050, kPassedSingleStyle = 10098, kSingleStyle = 10006;
  constexpr int32_t kPlannedStyle = 10001, kOtherStyle = 10007;
  constexpr int kFirstStateSlot = 2, kStateSlots = 5;
  constexpr int32_t kPlannedStateBase = 11025, kOtherStateBase = 11015;
  if (d != nullptr && d->PassedMode() == kPassedInOwnStyle && link < vehicleLink)
    return singleLayer ? kPassedSingleStyle : kPassedStyle;
  if (singleLayer) return kSingleStyle;
  const int32_t state = tmq_tile_RouteStyleOfShapeLink(d, link);
  if (state >= 0) {
    if (state < kStateSlots) {
      const TmqRouteStyleDesc* desc = tmq_tile_FindRouteStyleDesc(plannedRoute ? kPlannedStyle : kOtherStyle);
      // States 0 to 4 use slots 2 to 6 of the description. State 3 on a planned route gives
      // slots[5], or 11025 + 3 = 11028 when there is no description; state 7 on another route
      // gives 11015 + 7 = 11022.
      if (desc != nullptr) return desc->slots[kFirstStateSlot + state];
    }
    return state + (plannedRoute ? kPlannedStateBase : kOtherStateBase);
  }
  return plannedRoute ? kPlannedStyle : kOtherStyle;
}
