// The matcher's link reader over the link list and records of a stored route.
#include "loc/match/catalog_links.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "core/routes.h"
#include "dal/base.h"
#include "loc/geometry/cell_cover.h"
#include "util/geometry.h"

namespace {

// Catalogue record flag word.
constexpr uint32_t kFlagKindMask = 0x7;
// The fields of the flag word adjoin: k in bits 0-2, form in 3-6, travel in 7-8, the walk bit at
// 9, length in 10-28. Bit 29 is not read here.
constexpr int kFlagFormShift = 3;    // 4 bits
constexpr int kFlagTravelShift = 7;  // 2 bits
constexpr int kFlagWalkBit = 9;
constexpr int kFlagLengthShift = 10;
constexpr uint32_t kFlagLengthMask = 0x7FFFF;  // 19 bits
constexpr int kFlagBit30 = 30;
constexpr int kFlagBit31 = 31;
// The record's point word carries the 4-bit link attribute in bits 26-29.
constexpr int kPointWordAttrShift = 26;

// Route link list entries: the link index in the low 16 bits of word 1, the
// orientation in bits 16-18, the cell in the third word.
constexpr uint32_t kEntryLinkMask = 0xFFFF;
// The reader takes a non-zero orientation of whatever value as reversed, so the three bits act as
// one flag.
constexpr int kEntryOrientShift = 16;
constexpr uint32_t kEntryOrientMask = 0x7;
// Entries whose bits 29-31 hold 2 are not roads of the route.
constexpr int kEntrySkipShift = 29;
constexpr uint32_t kEntrySkipValue = 2;

// attr bit positions of the reader's record.
constexpr int kAttrTravelShift = 4;
// Bits of attr: form 0-3, travel 4-5, walk 6, attribute 8-11, class from 12 up; bit 7 stays zero.
constexpr int kAttrWalkShift = 6;
constexpr int kAttrAttributeShift = 8;
constexpr int kAttrClassShift = 12;

uint32_t Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

}  // namespace

// The tests run in order of priority, so an earlier bit hides the later ones: k 1 with bits 9 and
// 30 both set gives 0, and with bits 30 and 31 set gives 5.
int tmq_loc_CatalogRoadKind(int k, int b9, int b30, int b31) {
  if (b9 != 0) return 0;
  if (b30 != 0) return 5;
  if (b31 != 0) return 3;
  if (k == 0) return 0;
  if (k == 1) return 3;
  return 7;
}

// Finds the link's entry in the route list and uses its position i twice: as the number of the
// catalogue record to read and as the source of the synthetic node numbers.
int tmq_loc_ReadCatalogLink(int32_t cell, int16_t link, TmqLocLinkInfo* info, int with_name, TmqMapPoint* points,
                            int32_t* count) {
  // The capacity is saved before *count is zeroed, so an early return leaves 0 there.
  int32_t capacity = 0;
  if (count != nullptr) {
    capacity = *count;
    *count = 0;
  }
  // Cleared ahead of the checks, so a failed call leaves zeros in the info and not what the caller
  // had there.
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  TmqShapeRecord* entries = nullptr;
  const int32_t n = tmq_hc_GetShapeBuffer(&entries, nullptr);
  if (entries == nullptr) return kLocCatNoRoute;
  if (n <= 0) return kLocCatEmptyRoute;
  if (link == -1 || cell == -1) return kLocCatNoLink;
  if (tmq_hc_GetCatalogMode() == 0) return kLocCatModeOff;
  int32_t i = 0;
  // The link is compared as 16 unsigned bits: -2 has to match 0xFFFE, and without the cast it
  // would widen to 0xFFFFFFFE and match nothing. A link that the route holds twice resolves to its
  // first entry.
  while (i < n && !((entries[i].word1 & kEntryLinkMask) == static_cast<uint16_t>(link) &&
                    static_cast<int32_t>(entries[i].linkRef) == cell))
    ++i;
  if (i == n) return kLocCatNotOnRoute;
  const bool reversed = ((entries[i].word1 >> kEntryOrientShift) & kEntryOrientMask) != 0;

  // The shape always comes along: its ends are the link's end points, which the
  // relation and end tests compare between consecutive route links.
  TmqMapPoint local[kLocShapeMax];
  // The caller's buffer is used only when points and count are both given; otherwise the shape
  // goes to the local buffer, and info->points stays null because that buffer ends with the call.
  const bool decode = points != nullptr && count != nullptr;
  TmqMapPoint* buf = decode ? points : local;
  int32_t got = decode ? capacity : kLocShapeMax;
  if (got < 0) got = 0;
  TmqCatalogItem rec{};
  // 19 characters and the terminator: the name field and its two tail bytes.
  char16_t name[(kLocNameBytes + 2) / 2] = {};
  // The record reader gets the name's room in 16-bit characters, not in bytes.
  const bool want_name = with_name != 0 && info != nullptr;
  const int32_t rc = tmq_hc_ReadCatalogRecord(i, nullptr, &rec, want_name ? name : nullptr,
                                              want_name ? static_cast<int32_t>(std::size(name)) : 0, buf, &got);
  // The catalogue's own status goes out unchanged, with *count still 0 and the info still zeroed.
  if (rc != 0) return rc;
  if (decode) *count = got;
  if (info == nullptr) return 0;

  const uint32_t f = rec.flags;
  info->cell = cell;
  info->link = link;
  // Entry 3 gets start -3 and end -4, or start -4 and end -3 when reversed. Entry 4 then has -4 as
  // well, which is how two route neighbours meet in one node number.
  info->startNode = static_cast<int16_t>(reversed ? -(i + 1) : -i);
  info->endNode = static_cast<int16_t>(reversed ? -i : -(i + 1));
  info->roadKind = static_cast<int16_t>(f & kFlagKindMask);
  info->length = static_cast<int32_t>((f >> kFlagLengthShift) & kFlagLengthMask);
  info->roadId = static_cast<int32_t>(rec.nameBytes);
  // roadKind above keeps the raw three bits k, while the class in attr is the mapped value, so the
  // two may differ for one record.
  const uint32_t kind = static_cast<uint32_t>(
      tmq_loc_CatalogRoadKind(static_cast<int>(f & kFlagKindMask), static_cast<int>(Bit(f, kFlagWalkBit)),
                              static_cast<int>(Bit(f, kFlagBit30)), static_cast<int>(Bit(f, kFlagBit31))));
  // Form 4, travel 1, no walk bit, attribute 0 and class 7 give 4 + 0x10 + 0x7000 = 0x7014.
  info->attr = ((f >> kFlagFormShift) & 0xF) | (((f >> kFlagTravelShift) & 3) << kAttrTravelShift) |
               (Bit(f, kFlagWalkBit) << kAttrWalkShift) |
               (((rec.pointWord >> kPointWordAttrShift) & 0xF) << kAttrAttributeShift) | (kind << kAttrClassShift);
  // Without points both ends keep the zeros of the memset, so pointCount has to be looked at
  // before start and end are used.
  if (got > 0) {
    info->start = buf[0];
    info->end = buf[got - 1];
  }
  info->pointCount = static_cast<int16_t>(got);
  info->points = decode ? points : nullptr;
  if (want_name) {
    // The bytes are written low byte first whatever the host's order: 0x4E2D becomes 2D, 4E.
    for (int c = 0; c < kLocNameBytes / 2; ++c) {
      info->name[2 * c] = static_cast<uint8_t>(name[c] & 0xFF);
      info->name[2 * c + 1] = static_cast<uint8_t>(name[c] >> 8);
    }
  }
  // nameTail stays zero: the 16-bit name always ends within the record.
  return 0;
}

// Stops at the first entry of the cell that has the node. The references carry the whole word 1,
// orientation bits included, unlike those of the box search.
int tmq_loc_CatalogConnectedLinks(int32_t cell, int16_t node, int32_t capacity, int32_t* count, TmqLinkRef* refs) {
  *count = 0;
  if (tmq_hc_GetCatalogMode() == 0) return 5;
  TmqShapeRecord* entries = nullptr;
  const int32_t n = tmq_hc_GetShapeBuffer(&entries, nullptr);
  if (entries == nullptr) return 3;
  if (n <= 0) return 4;
  for (int32_t i = 0; i < n; ++i) {
    const TmqShapeRecord& e = entries[i];
    if (((e.word1 >> kEntrySkipShift) & 7) == kEntrySkipValue || static_cast<int32_t>(e.linkRef) != cell) continue;
    // The nodes the reader gives the entry: -i and -(i + 1), swapped when reversed.
    const bool reversed = ((e.word1 >> kEntryOrientShift) & kEntryOrientMask) != 0;
    // Entry 0 has node 0 as its first node, since -0 is 0.
    const int32_t start = reversed ? -(i + 1) : -i, end = reversed ? -i : -(i + 1);
    if (node != start && node != end) continue;
    // Node -i is shared with the entry before, -(i + 1) with the one after.
    const int32_t other = node == -i ? i - 1 : i + 1;
    int32_t out = 0;
    // The matched entry goes first, so a capacity of 1 yields it without its neighbour.
    if (out < capacity) refs[out++] = TmqLinkRef{e.word1, static_cast<int32_t>(e.linkRef)};
    if (other >= 0 && other < n && out < capacity)
      refs[out++] = TmqLinkRef{entries[other].word1, static_cast<int32_t>(entries[other].linkRef)};
    *count = out;
    break;
  }
  return 2;
}

namespace {

// The route's link list: its entries and their number (0 with *entries null when
// there is no route record).
int32_t RouteEntries(TmqShapeRecord** entries) {
  *entries = nullptr;
  const int32_t n = tmq_hc_GetShapeBuffer(entries, nullptr);
  // A negative number is folded to 0. Callers tell a missing route from an empty one by testing
  // the entries pointer, not the number.
  return *entries != nullptr && n > 0 ? n : 0;
}

bool IsEntry(const TmqShapeRecord& e, int32_t cell, int16_t link) {
  return (e.word1 & kEntryLinkMask) == static_cast<uint16_t>(link) && static_cast<int32_t>(e.linkRef) == cell;
}

// Shapes of route links count as near the box when their bounds, widened by this
// many map units, meet it.
constexpr int32_t kShapeBoxMargin = 300;
// Capacity of each of the two cell lists in BoxSearch.
constexpr int kBoxCellsPerLevel = 16;

enum class BoxRead { kRecord, kReader };

// Filters the route entries in two stages: the entry's cell must be in the cover of the box, and
// only then is its record read and the bounds of its shape tested.
int BoxSearch(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count, TmqLinkRef* refs, BoxRead how) {
  *count = 0;
  TmqShapeRecord* entries = nullptr;
  const int32_t n = RouteEntries(&entries);
  if (entries == nullptr) return kLocCatNoRoute;
  if (n <= 0) return kLocCatEmptyRoute;
  if (how == BoxRead::kRecord && tmq_hc_GetCatalogMode() == 0) return kLocCatBoxModeOff;
  // Computed in 64 bits because x + r can pass the 32-bit range: 2147483600 + 100 is clamped to
  // 2147483647 instead of wrapping to a negative number.
  const int64_t x0 = static_cast<int64_t>(x) - r, x1 = static_cast<int64_t>(x) + r;
  const int64_t y0 = static_cast<int64_t>(y) - r, y1 = static_cast<int64_t>(y) + r;
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  int32_t first[kBoxCellsPerLevel], second[kBoxCellsPerLevel];
  int32_t nf = kBoxCellsPerLevel, ns = kBoxCellsPerLevel;
  // The cell listing takes both x limits and then both y limits, while TmqMapRect below is filled
  // corner by corner. Each count goes in as capacity and comes back as the number of cells.
  tmq_loc_ListCellsInRect(clamp(x0), clamp(x1), clamp(y0), clamp(y1), 1, first, &nf);
  tmq_loc_ListCellsInRect(clamp(x0), clamp(x1), clamp(y0), clamp(y1), 2, second, &ns);
  if (nf <= 0 || ns <= 0) return kLocCatBoxNoCells;
  const TmqMapRect box{clamp(x0), clamp(y0), clamp(x1), clamp(y1)};
  int result = 0;
  TmqMapPoint pts[kLocShapeMax];
  for (int32_t i = 0; i < n && *count < capacity; ++i) {
    const TmqShapeRecord& e = entries[i];
    const auto cell = static_cast<int32_t>(e.linkRef);
    // Level 1 cells are looked up in the first list, cells of other levels in the second.
    const bool top = tmq_dal_get_cell_level(cell) == 1;
    const int32_t* list = top ? first : second;
    const int32_t k = top ? nf : ns;
    bool covered = false;
    for (int32_t c = 0; c < k && !covered; ++c) covered = list[c] == cell;
    if (!covered) continue;
    // Set again for each entry, since the read replaces the capacity with the number of points.
    int32_t got = kLocShapeMax;
    int travel = 0;
    if (how == BoxRead::kRecord) {
      TmqCatalogItem rec{};
      const int32_t rc = tmq_hc_ReadCatalogRecord(i, nullptr, &rec, nullptr, 0, pts, &got);
      // Each entry that is read overwrites the result, so a failure followed by a good read ends
      // as 0.
      result = rc;
      if (rc != 0) continue;
      travel = static_cast<int>((rec.flags >> kFlagTravelShift) & 3);
    } else {
      TmqLocLinkInfo info;
      const int rc = tmq_loc_ReadLinkShape(cell, static_cast<int16_t>(e.word1 & kEntryLinkMask), &info, 0, pts, &got);
      result = rc;
      if (rc != 0) continue;
      travel = static_cast<int>((info.attr >> kAttrTravelShift) & 3);
    }
    if (got <= 0) continue;
    // Seeded from the first point and not from zeros, which would stretch the bounds to the map
    // origin.
    TmqMapRect bounds{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int32_t p = 1; p < got; ++p) {
      bounds.xmin = std::min(bounds.xmin, pts[p].x), bounds.xmax = std::max(bounds.xmax, pts[p].x);
      bounds.ymin = std::min(bounds.ymin, pts[p].y), bounds.ymax = std::max(bounds.ymax, pts[p].y);
    }
    const TmqMapRect wide{clamp(static_cast<int64_t>(bounds.xmin) - kShapeBoxMargin),
                          clamp(static_cast<int64_t>(bounds.ymin) - kShapeBoxMargin),
                          clamp(static_cast<int64_t>(bounds.xmax) + kShapeBoxMargin),
                          clamp(static_cast<int64_t>(bounds.ymax) + kShapeBoxMargin)};
    if (tmq_geo_RectsOverlap(&wide, &box) == 0) continue;
    // Only the link index is kept from word 1, so bits 16-18 are clear. Link 5 with travel 2 gives
    // 0x100005.
    TmqLinkRef ref{e.word1 & kEntryLinkMask, cell};
    ref.code |= static_cast<uint32_t>(travel & 3) << 19;
    refs[(*count)++] = ref;
  }
  return result;
}

}  // namespace

int tmq_loc_FindCatalogLinksInBox(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count, TmqLinkRef* refs) {
  return BoxSearch(x, y, r, capacity, count, refs, BoxRead::kRecord);
}

int tmq_loc_CollectCatalogLinksInBox(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count,
                                     TmqLinkRef* refs) {
  return BoxSearch(x, y, r, capacity, count, refs, BoxRead::kReader);
}

// Takes the link before the cell, the other way round from tmq_loc_ReadCatalogLink.
int tmq_loc_CatalogAdjacentLinks(int16_t link, int32_t cell, int16_t which, TmqLinkRef* refs, int32_t* count,
                                 int16_t* self_end) {
  const int32_t capacity = *count;
  *count = 0;
  if (self_end != nullptr) *self_end = -1;
  TmqShapeRecord* entries = nullptr;
  const int32_t n = RouteEntries(&entries);
  if (entries == nullptr) return kLocCatNoRoute;
  if (n <= 0) return kLocCatEmptyRoute;
  if (tmq_hc_GetCatalogMode() == 0) return kLocCatBoxModeOff;
  int32_t i = 0;
  while (i < n && !IsEntry(entries[i], cell, link)) ++i;
  if (i == n) return 0;
  auto reversed = [&](int32_t at) { return ((entries[at].word1 >> kEntryOrientShift) & kEntryOrientMask) != 0; };
  // side: the entry's node the neighbour shares (0 its start, 1 its end).
  bool seen[2] = {false, false};
  auto add = [&](int32_t at, bool before) {
    if (*count >= capacity) return;
    TmqCatalogItem rec{};
    int32_t none = 0;
    // No point buffer is passed, as only the flags are needed. A record that fails adds no
    // reference and does not mark its side in seen.
    if (tmq_hc_ReadCatalogRecord(at, nullptr, &rec, nullptr, 0, nullptr, &none) != 0) return;
    // The entry before ends where this one starts, the one after starts where it
    // ends (in travel order); bit 16: the neighbour's end lies at the shared node.
    const bool neighbour_end = before ? !reversed(at) : reversed(at);
    TmqLinkRef ref{(entries[at].word1 & kEntryLinkMask) | (neighbour_end ? 1u << 16 : 0u),
                   static_cast<int32_t>(entries[at].linkRef)};
    ref.code |= ((rec.flags >> kFlagTravelShift) & 3) << 19;
    refs[(*count)++] = ref;
    // A forward link meets the entry before it at its start (0), a reversed link meets it at its
    // end (1); for the entry after it is the opposite.
    seen[before == reversed(i) ? 1 : 0] = true;
  };
  if ((which == 0 || which == -1) && i > 0) add(i - 1, true);
  if ((which == 1 || which == -1) && i + 1 < n) add(i + 1, false);
  // One side alone gives seen[1], which is 0 for the start and 1 for the end.
  if (self_end != nullptr && (seen[0] || seen[1])) *self_end = static_cast<int16_t>(seen[0] && seen[1] ? 2 : seen[1]);
  return 0;
}

// The second of the two links to turn up settles the order, so the first sighting of each counts:
// a list A, B, A gives 1.
int tmq_loc_CatalogLinkOrder(int32_t cell_a, int16_t link_a, int32_t cell_b, int16_t link_b) {
  if (tmq_hc_GetCatalogMode() == 0) return 0;
  TmqShapeRecord* entries = nullptr;
  const int32_t n = RouteEntries(&entries);
  bool seen_a = false, seen_b = false;
  for (int32_t i = 0; i < n; ++i) {
    const bool a = IsEntry(entries[i], cell_a, link_a), b = IsEntry(entries[i], cell_b, link_b);
    if (a && seen_b) return 2;
    // The test of a in the same step makes a link compared with itself give 1.
    if (b && (seen_a || a)) return 1;
    seen_a |= a;
    seen_b |= b;
  }
  return 0;
}
