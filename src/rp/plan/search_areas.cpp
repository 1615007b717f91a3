// Search areas and the entry points of the upper network levels.
#include "rp/plan/search_areas.h"

#include <algorithm>

#include "dal/data_path.h"
#include "dal/road_network.h"
#include "rp/search/routing_cell.h"
#include "rp/search/search_run.h"
#include "rp/search/search_storage.h"
#include "util/clamped_int.h"
#include "util/geometry.h"

namespace {

constexpr int32_t kMaxListedCells = 128;
// Taken off the sort key of class 0 links so that they win over nearer ones: at distance 200000
// such a link gets key 50000 and goes before another class at 60000. Keys can therefore be
// negative.
constexpr int64_t kClassZeroBonus = 150000;

// A half width of 0 marks an entry as unused, so such a type is not found.
TmqRpAreaEntry* find(TmqRpAreaTable* t, uint32_t type) {
  for (auto& e : t->entries)
    if (e.halfWidth != 0 && e.type == type) return &e;
  return nullptr;
}

const TmqRpAreaEntry* find(const TmqRpAreaTable* t, uint32_t type) {
  return find(const_cast<TmqRpAreaTable*>(t), type);
}

// The sums are made in 64 bits and clamped, so an area near the coordinate limits is cut off there
// and does not wrap round.
TmqRpRect around(int32_t x, int32_t y, int64_t hw, int64_t hh) {
  return TmqRpRect{tmq_util_Clamp32(x - hw), tmq_util_Clamp32(y - hh), tmq_util_Clamp32(x + hw), tmq_util_Clamp32(y + hh)};
}

// Data held by the level-2 network blocks over a rectangle (0 when unknown).
int64_t data_size(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  int32_t total = 0, count = 0;
  // A failed query gives 0, which the margin functions treat like sparse data.
  if (tmq_dal_list_cells_ex(2, tmq_util_Clamp32(x0), tmq_util_Clamp32(y0), tmq_util_Clamp32(x1), tmq_util_Clamp32(y1), &total, &count) != 0) return 0;
  return total;
}

// Margins of the types sized by the data around: halves by shifting.
void data_margins_both(int64_t size, int32_t memory_class, int64_t a, int64_t b, int64_t* mx, int64_t* my) {
  // Outside memory class 2 the factor falls as the data grows: 2.5 below 200000, 1.5 below
  // 1048576, then 1. A half width of 450000 gives 1125000, 675000 or 450000.
  const bool small = memory_class == 2;
  if (size <= 49999) {
    *mx = small ? a + (a >> 1) : (a >> 1) + 2 * a, *my = small ? b + (b >> 1) : (b >> 1) + 2 * b;
  } else if (size < 200000) {
    *mx = small ? 2 * a : (a >> 1) + 2 * a, *my = small ? 2 * b : (b >> 1) + 2 * b;
  } else if (size < 1048576) {
    *mx = small ? a : a + (a >> 1), *my = small ? b : b + (b >> 1);
  } else {
    *mx = a, *my = b;
  }
}

void data_margins_one(int64_t size, int32_t memory_class, int64_t a, int64_t b, int64_t* mx, int64_t* my) {
  // Here the factors are 2, 1.5 and 1, and memory class 2 never gets the doubling: 450000 over
  // sparse data becomes 900000, or 675000 in class 2.
  if (size > 499999) {
    *mx = a, *my = b;
  } else if (size >= 50000 || memory_class == 2) {
    *mx = a + (a >> 1), *my = b + (b >> 1);
  } else {
    *mx = 2 * a, *my = 2 * b;
  }
}

// Whether the link end may be driven forward out of its start node.
bool forward_ok(const TmqRpCell& cell, const TmqRpLinkEnd& end, TmqRpLink* link) {
  // Also fills the link for the caller, which needs its class for the key. The link is read before
  // its direction is judged.
  return tmq_rp_CellLink(cell, end.link, link) && tmq_rp_DirectionAllowed(true, end, *link);
}

// The candidates of one loaded cell. Returns how many were listed.
int32_t collect_in_cell(const TmqRpCell& cell, bool near_destination, int32_t rx, int32_t ry, const TmqRpRect& area,
                        TmqRpEntryList* list) {
  int32_t found = 0;
  for (int32_t n = 1; n <= cell.rc.node_count; ++n) {
    TmqNodeRec rec;
    if (!tmq_rp_CellNode(cell, n, &rec)) continue;
    const bool inside = tmq_rp_InRect(area, rec.x, rec.y);
    // Wanted are links that cross the area's edge in driving direction: outwards at the origin,
    // inwards at the destination. So the start node must lie inside at the origin and outside at
    // the destination, and the end node the other way round.
    if (inside == near_destination) continue;
    const int32_t first = tmq_node_first_link(rec), count = tmq_node_link_count(rec);
    for (int32_t k = 0; k < count; ++k) {
      TmqRpLinkEnd end;
      TmqRpLink link;
      TmqNodeRec to;
      if (!tmq_rp_CellLinkEnd(cell, first + k, &end) || !forward_ok(cell, end, &link)) continue;
      if (!tmq_rp_CellNode(cell, end.endNode, &to)) continue;
      if (tmq_rp_InRect(area, to.x, to.y) != near_destination) continue;
      // In both cases the entry point is the crossing link's node inside the area.
      const TmqNodeRec& at = near_destination ? to : rec;
      const int32_t node = near_destination ? end.endNode : n;
      if (tmq_rp_IsListed(*list, at.x, at.y, end.own)) continue;
      // The distance runs to the opposite end of the route, so points lying towards it come first.
      int64_t key = tmq_geo_Distance(at.x, at.y, rx, ry);
      if (tmq_rp_LinkClass(link) == 0) key -= kClassZeroBonus;
      TmqRpEntryPoint* e = tmq_rp_InsertByKey(list, key);
      // The list is full and holds nothing worse than this key.
      if (e == nullptr) continue;
      *e = TmqRpEntryPoint{key, cell.id, 0, at.x, at.y, node, end.own, end.link, 0};
      ++found;
    }
  }
  return found;
}

}  // namespace

void tmq_rp_ResetAreaTable(TmqRpAreaTable* table, int32_t factor, int32_t memory_class) {
  if (table == nullptr) return;
  *table = TmqRpAreaTable{};
  // The types with the largest fixed sizes apart from type 2 are halved in memory class 2.
  const int64_t big_b = memory_class == 2 ? 3600000 : 7200000, big_c = memory_class == 2 ? 2400000 : 4800000;
  const struct {
    uint32_t type;
    int64_t w, h;
  } rows[] = {{7, 168750, 112500}, {8, 168750, 112500}, {3, 450000, 450000},
              {4, 450000, 450000}, {5, big_b, big_c},   {6, big_b, big_c},
              {0, 450000, 450000}, {1, big_b + (big_b >> 1), big_c + (big_c >> 1)},
              {2, 57600000, 38400000}, {9, 168750, 168750}};
  int i = 0;
  // The factor counts sixteenths: 16 keeps the sizes and 24 turns 450000 into 675000. Slots follow
  // the order of the rows, not the type numbers, so entries must be looked up by type.
  for (const auto& r : rows) table->entries[i++] = {r.type, tmq_util_Clamp32((r.w * factor) >> 4), tmq_util_Clamp32((r.h * factor) >> 4)};
}

int32_t tmq_rp_SetArea(TmqRpAreaTable* table, uint32_t type, int32_t half_width, int32_t half_height) {
  TmqRpAreaEntry* e = table != nullptr ? find(table, type) : nullptr;
  if (e == nullptr) return 0;
  // Setting a half width of 0 retires the entry: later calls for this type find nothing.
  e->halfWidth = half_width, e->halfHeight = half_height;
  return 1;
}

int32_t tmq_rp_GetArea(const TmqRpAreaTable* table, uint32_t type, int32_t* half_width, int32_t* half_height) {
  const TmqRpAreaEntry* e = table != nullptr ? find(table, type) : nullptr;
  if (e == nullptr) return 0;
  if (half_width != nullptr) *half_width = e->halfWidth;
  if (half_height != nullptr) *half_height = e->halfHeight;
  return 1;
}

int32_t tmq_rp_AreaWidening(bool wide, uint32_t type, uint32_t option2, int32_t widening) {
  // Types above 2 get 2 whatever the caller asks. Types 0 to 2 keep the caller's value unless the
  // wide flag or bit 0 of the option is set.
  if (wide || (option2 & 1) || type > 2) return 2;
  return widening;
}

int32_t tmq_rp_SearchArea(const TmqRpAreaTable* table, int32_t memory_class, bool for_loop, uint32_t type, int32_t ox,
                          int32_t oy, int32_t dx, int32_t dy, TmqRpRect* out) {
  const TmqRpAreaEntry* e = table != nullptr ? find(table, type) : nullptr;
  if (e == nullptr || out == nullptr) return 0;
  const int64_t a = e->halfWidth, b = e->halfHeight;
  // Types 0, 1, 2 and 9 extend the box spanned by both ends. With ends at x 1000000 and 1400000
  // and a half width of 168750, type 9 runs from 831250 to 1568750.
  const int64_t lox = std::min(ox, dx), hix = std::max(ox, dx), loy = std::min(oy, dy), hiy = std::max(oy, dy);
  switch (type) {
    case 0: {
      // The data is measured with the table's own half sizes; the result then decides how far the
      // area really reaches.
      const int64_t size = data_size(lox - a + 1, loy - b + 1, hix + a - 1, hiy + b - 1);
      int64_t mx = 0, my = 0;
      data_margins_both(size, memory_class, a, b, &mx, &my);
      *out = TmqRpRect{tmq_util_Clamp32(lox - mx), tmq_util_Clamp32(loy - my), tmq_util_Clamp32(hix + mx), tmq_util_Clamp32(hiy + my)};
      break;
    }
    case 1: case 2: case 9:
      *out = TmqRpRect{tmq_util_Clamp32(lox - a), tmq_util_Clamp32(loy - b), tmq_util_Clamp32(hix + a), tmq_util_Clamp32(hiy + b)};
      break;
    case 3: case 4: {
      // Type 3 lies around the origin, type 4 around the destination. A margin of 675000 becomes
      // 843750 for the loop and 674999 otherwise.
      const int32_t cx = type == 3 ? ox : dx, cy = type == 3 ? oy : dy;
      const int64_t size = data_size(int64_t{cx} - a, int64_t{cy} - b, int64_t{cx} + a, int64_t{cy} + b);
      int64_t mx = 0, my = 0;
      data_margins_one(size, memory_class, a, b, &mx, &my);
      *out = for_loop ? around(cx, cy, mx + mx / 4, my + my / 4) : around(cx, cy, mx - 1, my - 1);
      break;
    }
    case 5: case 6: {
      // As for types 3 and 4, but the size does not depend on the data and the loop adds only an
      // eighth: 7200000 becomes 8100000.
      const int32_t cx = type == 5 ? ox : dx, cy = type == 5 ? oy : dy;
      *out = for_loop ? around(cx, cy, a + a / 8, b + b / 8) : around(cx, cy, a - 1, b - 1);
      break;
    }
    case 7: *out = around(ox, oy, a, b); break;
    case 8: *out = around(dx, dy, a, b); break;
    default: return 0;
  }
  return 1;
}

bool tmq_rp_InRect(const TmqRpRect& r, int32_t x, int32_t y) {
  // The edges belong to the area, so a node exactly on one counts as inside.
  return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

TmqRpEntryPoint* tmq_rp_InsertByKey(TmqRpEntryList* list, int64_t key) {
  if (list == nullptr || list->capacity <= 0) return nullptr;
  auto& v = list->entries;
  const bool full = static_cast<int32_t>(v.size()) >= list->capacity;
  // The list is kept sorted by rising key, so the last entry is the worst; when full, a new key
  // must beat it. With keys 10, 20, 30 and capacity 3, another 30 is refused and 15 pushes 30 out.
  if (full && key >= v.back().key) return nullptr;
  if (full) v.pop_back();
  // Equal keys go behind those already listed, so the earlier find keeps its place.
  auto at = std::upper_bound(v.begin(), v.end(), key, [](int64_t k, const TmqRpEntryPoint& e) { return k < e.key; });
  at = v.insert(at, TmqRpEntryPoint{});
  at->key = key;
  // The pointer holds only until the list changes again; the caller must fill the entry at once
  // and leave its key as it is.
  return &*at;
}

bool tmq_rp_IsListed(const TmqRpEntryList& list, int32_t x, int32_t y, int32_t own) {
  // The cell is not compared, so the same place met again from another cell is not listed twice.
  for (const auto& e : list.entries)
    if (e.x == x && e.y == y && e.own == own) return true;
  return false;
}

int32_t tmq_rp_CollectEntryPoints(TmqRpAreaTable* table, int32_t memory_class, int32_t level, uint32_t type,
                                  int32_t ox, int32_t oy, int32_t dx, int32_t dy, TmqRpEntryList* list) {
  if (list == nullptr || type < 3 || type > 6) return -1;
  TmqRpRect area;
  if (tmq_rp_SearchArea(table, memory_class, false, type, ox, oy, dx, dy, &area) == 0) return -1;
  list->entries.clear();
  const bool near_destination = type == 4 || type == 6;
  const int32_t rx = near_destination ? ox : dx, ry = near_destination ? oy : dy;
  // Areas of both ends that overlap are cut at the middle between the ends,
  // keeping a tenth of the area beyond it on the side of this end.
  const int64_t hw = (int64_t{area.x1} - area.x0) / 2, hh = (int64_t{area.y1} - area.y0) / 2;
  // Takes the other end's area to be as large as this one: they overlap when the ends are no
  // further apart than a full width and a full height.
  const bool overlap = std::abs(int64_t{ox} - dx) <= 2 * hw && std::abs(int64_t{oy} - dy) <= 2 * hh;
  if (overlap) {
    const bool along_x = std::abs(int64_t{ox} - dx) >= std::abs(int64_t{oy} - dy);
    const int64_t here = along_x ? (near_destination ? dx : ox) : (near_destination ? dy : oy);
    const int64_t there = along_x ? (near_destination ? ox : dx) : (near_destination ? oy : dy);
    // With this end at 0, the other at 600000 and an area from -450000 to 450000, the middle is
    // 300000 and a tenth is 90000, so the upper edge moves to 390000.
    const int64_t mid = (here + there) / 2, keep = (along_x ? 2 * hw : 2 * hh) / 10;
    int32_t& lo = along_x ? area.x0 : area.y0;
    int32_t& hi = along_x ? area.x1 : area.y1;
    if (there > here) hi = tmq_util_Clamp32(std::min<int64_t>(hi, mid + keep));
    else lo = tmq_util_Clamp32(std::max<int64_t>(lo, mid - keep));
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      // Each retry adds a quarter of the width and height on every side: 900000 becomes 1350000
      // wide.
      const int64_t gw = (int64_t{area.x1} - area.x0) / 4, gh = (int64_t{area.y1} - area.y0) / 4;
      area = TmqRpRect{tmq_util_Clamp32(area.x0 - gw), tmq_util_Clamp32(area.y0 - gh), tmq_util_Clamp32(area.x1 + gw), tmq_util_Clamp32(area.y1 + gh)};
      int32_t w = 0, h = 0;
      tmq_rp_GetArea(table, type, &w, &h);
      // The growth is written back to the table, so later lookups of this type start from the
      // larger size.
      tmq_rp_SetArea(table, type, tmq_util_Clamp32(w + gw), tmq_util_Clamp32(h + gh));
    }
    int32_t ids[kMaxListedCells];
    // Goes in as the room in the array and is set anew for each attempt, as the call replaces it
    // with the number listed.
    int count = kMaxListedCells;
    tmq_dal_list_cells_in_rect(4, level, area.x0, area.y0, area.x1, area.y1, &count, ids);
    // A level whose cells carry no network has no entry points at all.
    int32_t networks = 0;
    for (int i = 0; i < count; ++i) {
      TmqRpCell cell;
      if (ids[i] == 0 || ids[i] == -1 || tmq_rp_LoadRoutingCell(ids[i], 0, &cell) != 0) continue;
      ++networks;
      collect_in_cell(cell, near_destination, rx, ry, area, list);
      tmq_rp_ReleaseRoutingCell(&cell);
    }
    // Without a single loadable cell the search stops at once; widening is only tried where
    // networks exist but no link crosses the edge.
    if (networks == 0) return kRpEntryNotFound;
    if (!list->entries.empty()) break;
  }
  if (list->entries.empty()) return kRpNoEntryPoint;
  for (auto& e : list->entries) {
    e.cost = 0;
    // Entries at the destination also get the cell at their position on a lower level: 4 when
    // collected on level 5, otherwise 2.
    if (near_destination) tmq_dal_cell_id_at(level == 5 ? 4 : 2, e.x, e.y, &e.secondCellId);
  }
  return 0;
}
