// Readers of the per-link side tables, the "TRPOLYCY" policy table, the
// record-group id of a kind-2 record and the filtered nearest-link search.
#include "dal/road_network/link_side_tables.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/geometry.h"
#include "dal/data_path/held_cell.h"
#include "dal/road_events/road_event_layout.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/near_roads.h"
#include "dal/table_store/table_store.h"
#include "util/geodesy.h"

namespace {

// Record of a per-link side table (request kinds 47 and 48), 28 bytes.
namespace side_rec {
constexpr int kSize = kTmqKind47RecordSize;
constexpr int kValue = 4;        // int32 value; kind 48: first toll id
constexpr int kLink = 8;         // int16 link number
constexpr int kChainCount = 11;  // int8 entries in the link's chain (kind 47)
constexpr int kNext = 12;        // int32 next record of the chain (kind 47)
constexpr int kPointX = 16;      // uint16 cell-relative x (kind 47)
constexpr int kPointY = 18;      // uint16 cell-relative y (kind 47)
constexpr int kSecond = 12;      // int32 second toll id (kind 48)
constexpr int kThird = 16;       // int32 third toll id (kind 48)

int32_t value(const uint8_t* r) { return rd_i32(r + kValue); }
int16_t link(const uint8_t* r) { return rd_i16(r + kLink); }
int8_t chain_count(const uint8_t* r) { return static_cast<int8_t>(r[kChainCount]); }
int32_t next(const uint8_t* r) { return rd_i32(r + kNext); }
uint16_t point_x(const uint8_t* r) { return rd_u16(r + kPointX); }
uint16_t point_y(const uint8_t* r) { return rd_u16(r + kPointY); }
int32_t second(const uint8_t* r) { return rd_i32(r + kSecond); }
int32_t third(const uint8_t* r) { return rd_i32(r + kThird); }
}  // namespace side_rec

// The records of group 0 of a kind-47/48 cell and its link table.
struct SideTable {
  const uint8_t* first = nullptr;
  int32_t n = 0;
  // Record v (1-based), or null when v lies outside 1..n.
  const uint8_t* record(int32_t v) const {
    return v >= 1 && v <= n ? first + static_cast<int64_t>(v - 1) * side_rec::kSize : nullptr;
  }
};

// Finds a link's record in a fetched kind-47/48 cell: the record the table
// names when it carries the link number, else the first record that does.
// 0 with *rec; 210 link outside 1..link count; 1 no record; 211 the table
// names a record beyond the group; 204 the group or table outside the block.
int find_side_record(TmqDalCell* c, int link, SideTable* t, const uint8_t** rec) {
  *rec = nullptr;
  if (c->data == nullptr || link < 1 || link > c->item_count) return kTmqDalBadArgument;
  if (tmq_dal_select_group(0, c) != 0) return kTmqDalInvalidRecord;
  const int32_t n = c->group.count;
  const int64_t start = c->group.first;
  if (n < 0 || start <= 0 || start > c->size) return kTmqDalInvalidRecord;
  const int64_t table = start + static_cast<int64_t>(n) * side_rec::kSize;
  if (table + 4 * (static_cast<int64_t>(link) + 1) > c->size) return kTmqDalInvalidRecord;
  t->first = c->data + start;
  t->n = n;
  const int32_t v = rd_i32(c->data + table + 4 * static_cast<int64_t>(link));
  if (v < 1) return kTmqDalNotFound;
  if (v > n) return kTmqDalBadData;
  const uint8_t* r = t->record(v);
  if (side_rec::link(r) != link) {
    r = nullptr;
    for (int32_t k = 1; k <= n && r == nullptr; ++k)
      if (side_rec::link(t->record(k)) == link) r = t->record(k);
    if (r == nullptr) return kTmqDalNotFound;
  }
  *rec = r;
  return 0;
}

// ---- "TRPOLYCY" ----

// The open policy table. It belongs to the data set it was opened for: a
// lookup for another work area or another folder closes it and looks afresh.
struct PolicyTable {
  TmqDalWork* work = nullptr;
  // The folder, subfolder and separator the path was made of: a lookup makes
  // the path again only when one of them changed (lookups come once per link).
  std::string folder, sub, separator;
  std::string path;
  uint8_t opens = 0;   // the open was tried (it is never tried twice)
  void* area = nullptr;  // the table's work area (absent: no table files)
  TmqCdtTable* table = nullptr;
};
PolicyTable g_policy;

void close_policy() {
  if (g_policy.table != nullptr) tmq_cdt_close(g_policy.table);
  ::operator delete(g_policy.area, std::align_val_t{8});
  g_policy = PolicyTable{};
}

}  // namespace

std::string tmq_dal_trpolicy_path(const TmqDalWork* w) {
  const char* folder = w->paths.second_root != nullptr ? w->paths.second_root : w->paths.root;
  if (folder == nullptr || folder[0] == 0) return "TRPOLYCY";
  const char* sub = w->state.subfolder != nullptr ? w->state.subfolder : "";
  // The root may end with its separator and the subfolder begin with one:
  // they are joined by one, as the file layer resolves a path without doubled
  // separators by its quicker look.
  const std::string joined = std::string(folder) + w->paths.separator + sub + "TRPOLYCY";
  std::string path;
  path.reserve(joined.size());
  for (const char c : joined) {
    const bool sep = c == '/' || c == '\\';
    if (sep && !path.empty() && (path.back() == '/' || path.back() == '\\')) continue;
    path += c;
  }
  return path;
}

// ---- road-event text and items ----

int tmq_dal_get_tr_data(int32_t cell_id, int link, void* buffer, int32_t* size) {
  // Without a size the buffer's room is unknown: nothing is copied into it.
  int32_t b = 0;
  if (size != nullptr) {
    b = *size;
    *size = 0;
    if (buffer != nullptr) {
      if (b < 1 || b > kTmqTrTextMax) return kTmqDalBadArgument;
      std::memset(buffer, 0, static_cast<size_t>(b));
    }
  }
  TmqDalHeldCell h;
  int rc = h.get(cell_id, 28);
  if (rc != 0) return rc;
  const uint8_t* r = nullptr;
  rc = tmq_dal_find_tr_record(&h.cell, link, &r);
  if (rc != 0) return rc;
  const int32_t offset = tr_rec::data(r);
  const int32_t length = std::max<int32_t>(tr_rec::data_size(r), 0);
  // A text the block does not hold is refused, never read.
  if (length > 0 && (offset <= 0 || static_cast<int64_t>(offset) + length > h.cell.size)) return kTmqDalInvalidRecord;
  if (length > 0 && buffer != nullptr && b > 0) {
    const int32_t n = length < b ? length : b - 2;
    if (n > 0) std::memcpy(buffer, h.cell.data + offset, static_cast<size_t>(n));
  }
  if (size != nullptr) *size = length;
  return 0;
}

int tmq_dal_get_tr_item(const TmqTrRecord* record, int i, TmqTrItem* item) {
  if (item != nullptr) std::memset(item, 0, sizeof *item);
  if (record == nullptr || item == nullptr || i < 0 || i >= record->item_count) return -1;
  // S, the data's own size, bounded by the bytes the record holds.
  const int64_t s =
      std::min<int64_t>(tr_data::size(record->data), std::clamp<int64_t>(record->data_size, 0, kTmqTrDataMax));
  const int64_t m = record->item_count;
  const int64_t t = tr_data::kEntries + tr_data::kEntrySize * int64_t{record->entry_count} +
                    tr_data::kEntry32Size * int64_t{record->entry32_count};
  const int64_t at = t + tr_item::kSize * int64_t{i};
  if (at + tr_item::kSize > s) return kTmqDalInvalidRecord;
  const uint8_t* it = record->data + at;
  const int32_t count = tr_item::unit_count(it);
  const int32_t units_at = tr_item::units(it);
  const int64_t room = std::max<int64_t>(s - (t + tr_item::kSize * m), 0) / tr_item::kUnitSize;
  const int32_t delivered = count <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>({count, 8, room}));
  if (delivered > 0) {
    if (units_at < 0 || int64_t{units_at} + tr_item::kUnitSize * int64_t{delivered} > s) return kTmqDalInvalidRecord;
    std::memcpy(item->units, record->data + units_at, tr_item::kUnitSize * static_cast<size_t>(delivered));
  }
  item->unit_count = static_cast<int8_t>(delivered);
  item->type = tr_item::type(it);
  if (item->type == 0) {
    item->value_a = tr_data::value_a(record->data);
    item->value_d = tr_item::value_d(it);
    item->value_c = tr_item::value_c(it);
    item->value_b = tr_data::value_b(record->data);
    item->value_e = tr_item::value_e(it);
  }
  return 0;
}

// ---- "TRPOLYCY" ----

int tmq_dal_lookup_trpolicy(int32_t policy_id, void* buffer, int32_t* size) {
  int32_t b = 0;
  if (size != nullptr) {
    b = *size;
    if (buffer != nullptr && (b < 1 || b > kTmqTrPolicyMax)) return kTmqDalBadArgument;
    *size = 0;
  }
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  const char* folder = w->paths.second_root != nullptr ? w->paths.second_root : w->paths.root;
  const char* sub = w->state.subfolder != nullptr ? w->state.subfolder : "";
  if (folder == nullptr) folder = "";
  if (g_policy.work != w || g_policy.folder != folder || g_policy.sub != sub ||
      g_policy.separator != w->paths.separator) {
    std::string path = tmq_dal_trpolicy_path(w);
    if (g_policy.work != w || g_policy.path != path) {
      close_policy();
      g_policy.work = w;
      g_policy.path = std::move(path);
    }
    g_policy.folder = folder;
    g_policy.sub = sub;
    g_policy.separator = w->paths.separator;
  }
  const std::string& path = g_policy.path;
  if (g_policy.opens == 0) {
    g_policy.opens = 1;  // whether or not the open succeeds, it is not tried again
    const int32_t work_size = tmq_cdt_exists(path.c_str());
    if (work_size > 0) {
      g_policy.area = ::operator new(static_cast<size_t>(work_size), std::align_val_t{8}, std::nothrow);
      if (g_policy.area != nullptr && tmq_cdt_open_ro(path.c_str(), g_policy.area, work_size) == 0)
        g_policy.table = tmq_cdt_handle(g_policy.area);
    }
  }
  if (g_policy.table == nullptr) return kTmqDalNoData;
  uint8_t key[4];
  wr_i32(key, policy_id);
  const uint8_t* row = tmq_cdt_find_key(g_policy.table, key);
  if (row == nullptr) return kTmqDalNoData;
  // The blob's length from its reference in the row, where the table's column
  // description places column 1.
  const int32_t length = tmq_cdt_get_column_size(g_policy.table, 1);
  if (length < 0) return kTmqDalInvalidRecord;
  if (size != nullptr) *size = length;
  if (buffer == nullptr) return 0;
  if (b < length) return kTmqDalNoMemory;
  if (length <= 0) return 0;
  const int32_t got = tmq_cdt_get_column(g_policy.table, 1, buffer, b);
  return got == length ? 0 : kTmqDalInvalidRecord;
}

void tmq_dal_close_trpolicy() { close_policy(); }

// ---- record groups, kind-47 chains, toll ids ----

int32_t tmq_dal_get_record_group_id(int32_t cell_id, int32_t record) {
  TmqDalHeldCell h;
  if (h.get(cell_id, 2) != 0) return -1;
  TmqDalCell* c = &h.cell;
  if (record < 1 || record > c->item_count) return -1;
  const int groups = c->data != nullptr && c->size >= cell_block::kHeaderSize ? cell_block::group_count(c->data) : 0;
  int64_t before = 0;
  for (int g = 0; g < groups; ++g) {
    if (tmq_dal_select_group(g, c) != 0) return -1;
    const int64_t n = std::max<int32_t>(c->group.count, 0);
    if (record <= before + n) return c->group.word;
    before += n;
  }
  return -1;
}

int32_t tmq_dal_get_kind47_value(int32_t cell_id, int link) {
  TmqDalHeldCell h;
  if (h.get(cell_id, 47) != 0) return -1;
  SideTable t;
  const uint8_t* r = nullptr;
  if (find_side_record(&h.cell, link, &t, &r) != 0) return 0;
  return side_rec::chain_count(r);
}

int32_t tmq_dal_get_kind47_entry(int32_t cell_id, int link, int32_t c, int32_t* x, int32_t* y) {
  if (x != nullptr) *x = -1;
  if (y != nullptr) *y = -1;
  TmqDalHeldCell h;
  if (h.get(cell_id, 47) != 0) return -1;
  SideTable t;
  const uint8_t* r = nullptr;
  if (find_side_record(&h.cell, link, &t, &r) != 0) return -1;
  if (x != nullptr && y != nullptr) tmq_dal_decode_point(&h.cell, side_rec::point_x(r), side_rec::point_y(r), x, y);
  const int32_t count = side_rec::chain_count(r);
  if (c < 0 || c >= count) return -1;
  for (int32_t step = 0; step < c; ++step) {
    r = t.record(side_rec::next(r));  // a number of 0 or less, or beyond the group, ends the chain
    if (r == nullptr) return -1;
  }
  return side_rec::value(r);
}

int32_t tmq_dal_get_kind48_entry(int32_t cell_id, int link, int32_t* second, int32_t* third) {
  if (second != nullptr) *second = -1;
  if (third != nullptr) *third = -1;
  TmqDalHeldCell h;
  if (h.get(cell_id, 48) != 0) return -1;
  SideTable t;
  const uint8_t* r = nullptr;
  if (find_side_record(&h.cell, link, &t, &r) != 0) return -1;
  if (second != nullptr) *second = side_rec::second(r);
  if (third != nullptr) *third = side_rec::third(r);
  return side_rec::value(r);
}

int tmq_dal_uses_navird_s() {
  const TmqDalWork* w = tmq_dal_current();
  return w != nullptr && w->rdex_short ? 1 : 0;
}

// ---- filtered nearest link ----

namespace {

// The caller's filter and its two values, as a rule of the nearest-link search.
struct FilterContext {
  TmqLinkFilterFn filter;
  int32_t value_a, value_b;
};

int accept_filtered(const void* context, const uint8_t* net) {
  const auto* f = static_cast<const FilterContext*>(context);
  const TmqLinkNet entry{{net_entry::word0(net), net_entry::word1(net), net_entry::word2(net)}};
  return f->filter(f->value_a, f->value_b, &entry);
}

TmqNearLinkRule filtered_rule(const FilterContext* f) {
  return TmqNearLinkRule{true, false, f->filter != nullptr ? accept_filtered : nullptr, f};
}

}  // namespace

int tmq_dal_find_link_near_ex_once(int level, int32_t x, int32_t y, int32_t radius, int32_t value_a, int32_t value_b,
                                   TmqLinkFilterFn filter, int16_t* link, int32_t* cell, int* kind) {
  const FilterContext f{filter, value_a, value_b};
  const TmqNearLinkRule rule = filtered_rule(&f);
  return tmq_dal_find_link_near_by_rule_once(static_cast<int16_t>(level), x, y, radius, &rule, link, cell, kind);
}

int tmq_dal_find_link_near_ex(int level, int32_t x, int32_t y, int32_t d, int32_t value_a, int32_t value_b,
                              TmqLinkFilterFn filter, int16_t* link, int32_t* cell) {
  const FilterContext f{filter, value_a, value_b};
  const TmqNearLinkRule rule = filtered_rule(&f);
  return tmq_dal_find_link_near_by_rule(static_cast<int16_t>(level), x, y, d, &rule, link, cell);
}
