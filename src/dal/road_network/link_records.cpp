// Link records and link references: table access of fetched road cells, the
// link reader and the small list operations every road-network reader uses.
#include "dal/road_network/link_records.h"

#include <algorithm>
#include <cstring>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/held_cell.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/road_records.h"
#include "dal/base/text.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "util/polyline.h"

namespace {

// Must equal the size of TmqLinkInfo::name, because name_bytes_kept bounds the copy into that
// array by this constant.
constexpr int kNameField = 40;
// The name is UTF-16: the field keeps room for a 16-bit terminator.
constexpr int kNameTextMax = kNameField - 2;

// Bytes of a stored name of `len` bytes that fit the name field with its
// terminator, cut at a character boundary (whole code units, no lone high
// surrogate at the end).
int name_bytes_kept(const uint8_t* s, int len) {
  // Clearing bit 0 keeps whole 16-bit units: a length of 39 is capped to 38, and a length of 5
  // becomes 4.
  int n = std::min(len, kNameTextMax) & ~1;
  if (n >= 2) {
    // Joins the last kept unit low byte first. A high surrogate there has lost its partner to the
    // cut, so dropping 2 more bytes (38 becomes 36) keeps the text valid UTF-16.
    const uint16_t last = static_cast<uint16_t>(s[n - 2] | (s[n - 1] << 8));
    if (last >= 0xD800 && last <= 0xDBFF) n -= 2;
  }
  return n;
}

// Entry `index` of `width` bytes of a table inside [block, block + size), or
// null when it does not lie wholly inside.
const uint8_t* entry_at(const uint8_t* block, int32_t size, const uint8_t* table, int64_t index, int width) {
  // The index is 64-bit, so index * width cannot overflow before the span check sees it. A null
  // table or block also gives null, which lets callers pass tables that the cell kind does not
  // have.
  return index < 0 ? nullptr : tmq_dal_span_in(block, size, table, index * width, width);
}

}  // namespace

// ---- link references ----

int tmq_dal_add_link_ref(int32_t capacity, TmqLinkRef* list, int32_t* count, int32_t cell_id, int32_t link,
                         int32_t direction, int32_t level) {
  // A missing list or counter gives the same 0 as a full list.
  if (list == nullptr || count == nullptr) return 0;
  if (*count < 0) *count = 0;
  if (*count >= capacity) return 0;
  TmqLinkRef& r = list[*count];
  // The three fields are masked before packing so that an oversized value cannot spill into its
  // neighbour. Link 5, direction 1, level 3 gives 0x5 | 0x10000 | 0x180000 = 0x190005.
  r.code = (static_cast<uint32_t>(link) & 0xFFFFu) | ((static_cast<uint32_t>(direction) & 7u) << 16) |
           (((static_cast<uint32_t>(level) & 0xFFu) << 19) & kTmqLinkRefLevelMask);
  r.cell_id = cell_id;
  ++*count;
  return 1;
}

// Travelling a route backwards needs both steps: the order of the links is turned round, and each
// link is then driven the other way.
void tmq_dal_reverse_link_refs(TmqLinkRef* list, int32_t count) {
  if (list == nullptr || count <= 0) return;
  std::reverse(list, list + count);
  for (int32_t i = 0; i < count; ++i) {
    // Any non-zero code counts as "against the link" and becomes 0, so codes above 1 do not
    // survive two reversals: 2 becomes 0, then 1.
    const uint32_t dir = (list[i].code & kTmqLinkRefDirectionMask) != 0 ? 0u : 1u;
    list[i].code = (list[i].code & ~kTmqLinkRefDirectionMask) | (dir << 16);
  }
}

void tmq_dal_reverse_points(TmqMapPoint* points, int32_t count) {
  if (points == nullptr || count <= 1) return;
  std::reverse(points, points + count);
}

// ---- table access ----

bool tmq_dal_road_cell(const TmqDalCell* c, TmqRoadCell* out) {
  // The output is cleared before anything can fail, so after a false return every count is 0 and
  // every table null. Callers may therefore ignore the result: the entry readers then refuse every
  // number.
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  if (c == nullptr || c->data == nullptr) return false;
  // The view copies no table data. It keeps pointers to the cell and into its blocks, so it must
  // not be used after the cell is gone.
  out->cell = c;
  // The road records, their points and texts in the cell's main block.
  const auto road_part = [c, out] {
    out->road_block = c->data;
    out->road_size = c->size;
    out->records = c->items;
    out->points = c->points;
    out->text = c->text;
  };
  // The kind decides which block is the cell's main one: the road records for kinds 6 and 12, the
  // network for kind 4. Kind 6 carries the network as its second block and the topology as its
  // third.
  switch (c->kind) {
    case 6:
      out->net_block = c->second_data;
      out->net_size = c->second_size;
      road_part();
      out->topo_block = c->third_data;
      out->topo_size = c->third_size;
      out->topology = c->topology_table;
      out->extras = c->extra_table;
      break;
    case 4:
      out->net_block = c->data;
      out->net_size = c->size;
      break;
    // Kind 12 has road records only. It returns before the network fields are set, so node,
    // node-link and turn-pair counts stay 0 and those readers find nothing.
    case 12:
      road_part();
      out->link_count = c->item_count;
      return true;
    default:
      return false;
  }
  out->link_count = c->item_count;
  out->node_count = c->ext_counts[0];
  out->node_link_count = c->ext_counts[1];
  for (int side = 0; side < 4; ++side) {
    out->neighbour_cell[side] = c->ext_values[side];
    out->side_listed[side] = c->ext_bytes[side] != 0;
    out->side_base[side] = c->ext_values2[side];
  }
  out->network = c->first_table;
  out->nodes = c->second_table;
  out->node_links = c->third_table;
  out->border_nodes = c->value_table;
  out->border_links = c->last_table;
  out->turn_pairs = c->fourth_table;
  // A negative stored count is treated as no turn pairs.
  out->turn_pair_count = c->ext_counts[2] > 0 ? c->ext_counts[2] : 0;
  return true;
}

const uint8_t* tmq_dal_road_record(const TmqRoadCell* rc, int32_t link) {
  // The number is limited by the cell's link count even for the group search below, so a record
  // numbered above that count is not found.
  if (rc == nullptr || link < 1 || link > rc->link_count) return nullptr;
  // Records are numbered from 1: record `link` is taken when it names that
  // link; otherwise the road records of the block's record groups (group
  // code 5) are searched.
  const uint8_t* direct = entry_at(rc->road_block, rc->road_size, rc->records, link - 1, road_rec::kSize);
  if (direct != nullptr && road_rec::link(direct) == link) return direct;
  const uint8_t* b = rc->road_block;
  // The header must lie in the block before the group count and group table offset are read from
  // it.
  if (b == nullptr || rc->road_size < cell_block::kHeaderSize) return nullptr;
  const int groups = cell_block::group_count(b);
  const int32_t table = cell_block::group_table(b);
  for (int g = 0; g < groups; ++g) {
    // Group table and record offsets count from the start of the block, not from the record table.
    // The 64-bit sums keep large stored values from wrapping before the span check.
    const int64_t at = static_cast<int64_t>(table) + static_cast<int64_t>(g) * group_entry::kShortSize;
    const uint8_t* e = table > 0 ? tmq_dal_span_in(b, rc->road_size, b, at, group_entry::kShortSize) : nullptr;
    // An entry outside the block ends the whole search, since later entries lie further out still.
    if (e == nullptr) break;
    if (group_entry::type(e) != group_entry::kRoadRecords) continue;
    const int32_t count = group_entry::count(e), first = group_entry::first_record(e);
    if (first <= 0) continue;
    for (int32_t i = 0; i < count; ++i) {
      const int64_t at = static_cast<int64_t>(first) + static_cast<int64_t>(i) * road_rec::kSize;
      const uint8_t* r = tmq_dal_span_in(b, rc->road_size, b, at, road_rec::kSize);
      // Leaves only this group; the following groups are still searched.
      if (r == nullptr) break;
      if (road_rec::link(r) == link) return r;
    }
  }
  return nullptr;
}

const uint8_t* tmq_dal_link_net(const TmqRoadCell* rc, int32_t link) {
  if (rc == nullptr || link < 1 || link > rc->link_count) return nullptr;
  // Kinds without a network block have a null block and table here, so the result is null, not a
  // read.
  return entry_at(rc->net_block, rc->net_size, rc->network, link, net_entry::kSize);
}

bool tmq_dal_link_topo(const TmqRoadCell* rc, int32_t link, TmqLinkTopo* out) {
  if (rc == nullptr || link < 1 || link > rc->link_count) return false;
  const uint8_t* p = entry_at(rc->topo_block, rc->topo_size, rc->topology, link, topo_rec::kSize);
  if (p == nullptr) return false;
  // With a null out the call only tests whether the entry exists; the node, node-link and
  // turn-pair readers work the same way.
  if (out != nullptr) {
    out->start_node = topo_rec::start_node(p);
    out->end_node = topo_rec::end_node(p);
    out->start_heading = topo_rec::start_heading(p);
    out->end_heading = topo_rec::end_heading(p);
    out->level2_id = topo_rec::level2_id(p);
    out->extra_index = topo_rec::extra_index(p);
    out->level4_id = topo_rec::level4_id(p);
    out->level5_id = topo_rec::level5_id(p);
    out->flags = topo_rec::flags(p);
    out->start_value = topo_rec::start_value(p);
    out->end_value = topo_rec::end_value(p);
    out->road_id = topo_rec::road_id(p);
  }
  return true;
}

bool tmq_dal_node_rec(const TmqRoadCell* rc, int32_t node, TmqNodeRec* out) {
  if (rc == nullptr || node < 1 || node > rc->node_count) return false;
  const uint8_t* p = entry_at(rc->net_block, rc->net_size, rc->nodes, node, node_rec::kSize);
  if (p == nullptr) return false;
  if (out != nullptr) {
    out->x = node_rec::x(p);
    out->y = node_rec::y(p);
    out->flags = node_rec::flags(p);
    out->links = node_rec::links(p);
  }
  return true;
}

bool tmq_dal_turn_pair(const TmqRoadCell* rc, int32_t index, int16_t* before, int16_t* after) {
  if (rc == nullptr || index < 1 || index > rc->turn_pair_count) return false;
  const uint8_t* p = entry_at(rc->net_block, rc->net_size, rc->turn_pairs, index, turn_pair::kSize);
  if (p == nullptr) return false;
  if (before != nullptr) *before = turn_pair::before(p);
  if (after != nullptr) *after = turn_pair::after(p);
  return true;
}

bool tmq_dal_turn_forbidden(const TmqRoadCell* rc, const TmqNodeRec& via, int32_t before, int32_t after) {
  const int count = tmq_node_pair_count(via);
  const int32_t first = tmq_node_first_pair(via);
  // The node's pairs are consecutive in the table: first pair 10 with a count of 3 reads pairs 10,
  // 11 and 12. The first unreadable pair ends the search as "not forbidden".
  for (int k = 0; k < count; ++k) {
    int16_t b = 0, a = 0;
    if (!tmq_dal_turn_pair(rc, first + k, &b, &a)) return false;
    if (b == before && a == after) return true;
  }
  return false;
}

bool tmq_dal_node_link(const TmqRoadCell* rc, int32_t index, TmqNodeLink* out) {
  if (rc == nullptr || index < 1 || index > rc->node_link_count) return false;
  const uint8_t* p = entry_at(rc->net_block, rc->net_size, rc->node_links, index, node_link_entry::kSize);
  if (p == nullptr) return false;
  if (out != nullptr) {
    out->other_node = node_link_entry::other_node(p);
    // One word holds both values: bit 0 is the orientation, bits 1-15 the owning node. The word 13
    // means orientation 1 and owner 6.
    const uint16_t w = node_link_entry::owner_word(p);
    out->orientation = static_cast<uint8_t>(w & 1);
    out->owner_node = static_cast<uint16_t>(w >> 1);
    out->link = node_link_entry::link(p);
  }
  return true;
}

const uint8_t* tmq_dal_link_extra_entry(const TmqRoadCell* rc, int32_t link, int32_t* entry_size) {
  if (entry_size) *entry_size = 0;
  TmqLinkTopo t;
  // An extra index of 0 or less means the link has no extra entry.
  if (!tmq_dal_link_topo(rc, link, &t) || t.extra_index <= 0) return nullptr;
  // The size is also the table stride, so the flag must be known before the entry is located:
  // index 3 lies at byte 48 with 16-byte entries and at byte 72 with 24-byte ones.
  const int size = (t.flags & topo_rec::kLongExtras) ? link_extra::kLongSize : link_extra::kShortSize;
  const uint8_t* p = entry_at(rc->topo_block, rc->topo_size, rc->extras, t.extra_index, size);
  if (p != nullptr && entry_size) *entry_size = size;
  return p;
}

// ---- readers ----

int tmq_dal_read_link(int32_t link, int32_t cell_id, TmqLinkInfo* info, int name_flag, TmqMapPoint* points,
                      int32_t* point_count) {
  if (info) std::memset(info, 0, sizeof *info);
  // The capacity is taken before the count is cleared. Both outputs are reset ahead of the fetch,
  // so an early return leaves zeros and no points.
  const int32_t capacity = point_count != nullptr ? *point_count : 0;
  if (point_count) *point_count = 0;
  TmqDalHeldCell f;
  int rc = f.get(cell_id, 6);
  if (rc != 0) return rc;
  TmqRoadCell r;
  // r points into f, so both must stay in the same scope.
  tmq_dal_road_cell(&f.cell, &r);
  if (link < 1 || link > r.link_count) return -1;
  const uint8_t* rec = tmq_dal_road_record(&r, link);
  if (rec == nullptr) return -1;
  // A missing topology record is not an error: the fields stay 0, and node number 0 is refused
  // further down.
  TmqLinkTopo topo{};
  tmq_dal_link_topo(&r, link, &topo);
  const uint32_t rflags = road_rec::flags(rec);
  const int name_len = road_rec::name_length(rec);
  const int record_points = road_rec::point_count(rec);
  const uint16_t name_off = road_rec::name_offset(rec);

  if (info && name_flag && r.text != nullptr && name_off != road_rec::kNoText && name_len != 0) {
    // A stored length of up to 40 bytes is checked against the block in full; for a longer name
    // only the 38 bytes that can be used must lie inside it. The terminator comes from the
    // clearing of info at the top.
    const int stored = name_len <= kNameField ? name_len : kNameTextMax;
    if (const uint8_t* s = tmq_dal_span_in(r.road_block, r.road_size, r.text, name_off, stored))
      std::memcpy(info->name, s, name_bytes_kept(s, stored));
  }

  int32_t written = 0;
  if (points != nullptr && point_count != nullptr) {
    const int32_t first = road_rec::first_point(rec);
    // Stops at the caller's capacity or at the first point outside the block. Either way the call
    // still succeeds and reports the points written.
    for (int32_t i = 0; i < record_points && written < capacity; ++i) {
      const uint8_t* p =
          entry_at(r.road_block, r.road_size, r.points, static_cast<int64_t>(first) + i, shape_point::kSize);
      if (p == nullptr) break;
      tmq_dal_decode_point(&f.cell, shape_point::x(p), shape_point::y(p), &points[written].x, &points[written].y);
      ++written;
    }
    *point_count = written;
    // Consecutive links meet exactly at their nodes.
    TmqNodeRec a, b;
    // Both nodes must be readable before either end is replaced; otherwise the shape keeps its own
    // decoded ends.
    if (written > 0 && tmq_dal_node_rec(&r, topo.start_node, &a) && tmq_dal_node_rec(&r, topo.end_node, &b)) {
      points[0] = {a.x, a.y};
      points[written - 1] = {b.x, b.y};
    }
  }

  if (info) {
    info->cell_id = cell_id;
    info->link = static_cast<int16_t>(link);
    info->level2_id = topo.level2_id;
    info->level4_id = topo.level4_id;
    info->level5_id = topo.level5_id;
    info->start_node = topo.start_node;
    info->end_node = topo.end_node;
    // Without a points buffer this is the record's own count, so a caller can ask for the size
    // first and read the shape in a second call.
    info->point_count = static_cast<int16_t>(points != nullptr && point_count != nullptr ? written : record_points);
    // The length comes from the record even when no name was asked for or copied, so a non-zero
    // length does not prove that info->name is filled.
    const uint32_t shown_len = static_cast<uint32_t>(std::min(name_len, 38));
    // Record flags 0x1005, topology flags 2 and a 10-byte name give 0x005 | 0x2000 | 0x0A000000 |
    // 0x80000000 = 0x8A002005.
    info->attr_a = (rflags & 0xFFFu) | ((topo.flags & 0xFu) << 12) | (shown_len << 24) | (((rflags >> 12) & 1u) << 31);
    // Start value 3 and end value 5 give 0x0503. The network bits are added above them only when
    // the link's network entry can be read.
    uint32_t b = static_cast<uint32_t>(topo.start_value) | (static_cast<uint32_t>(topo.end_value) << 8);
    if (const uint8_t* net = tmq_dal_link_net(&r, link)) {
      b |= (net_entry::word0(net) & 7u) << 16;
      // The top four bits of the word are one value, not separate flags: 2 sets bit 19, 3 sets bit
      // 20, anything else sets neither.
      const uint32_t v = (net_entry::word2(net) >> 12) & 0xF;
      if (v == 2) b |= 1u << 19;
      if (v == 3) b |= 1u << 20;
    }
    info->attr_b = b;
    info->road_id = topo.road_id;
    if (const uint8_t* net = tmq_dal_link_net(&r, road_rec::link(rec))) info->length = net_entry::length(net);
    // The box corners are stored like shape points, relative to the cell, and need the same
    // decoding.
    tmq_dal_decode_point(&f.cell, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &info->box.xmin, &info->box.ymin);
    tmq_dal_decode_point(&f.cell, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &info->box.xmax, &info->box.ymax);
    // Only the caller's pointer is stored; the info does not own the points and is valid for them
    // no longer than that buffer.
    info->points = points;
  }
  return 0;
}

int tmq_dal_get_node_links(int32_t cell_id, int32_t link, TmqNodeRec* start, TmqNodeRec* end) {
  if (start) std::memset(start, 0, sizeof *start);
  if (end) std::memset(end, 0, sizeof *end);
  TmqDalHeldCell f;
  int rc = f.get(cell_id, 4);
  if (rc != 0) return rc;
  TmqRoadCell r;
  tmq_dal_road_cell(&f.cell, &r);
  // No table leads from a link to its nodes in a kind-4 cell, so the node-link entries are
  // searched from entry 1 and the first that names the link decides.
  for (int32_t i = 1; i <= r.node_link_count; ++i) {
    TmqNodeLink e;
    if (!tmq_dal_node_link(&r, i, &e)) break;
    if (e.link != link || link <= 0) continue;
    // Orientation 1 means the link runs towards the owning node: owner 7, other node 9 gives start
    // 9 and end 7.
    const int32_t first = e.orientation == 0 ? e.owner_node : e.other_node;
    const int32_t second = e.orientation == 0 ? e.other_node : e.owner_node;
    TmqNodeRec a{}, b{};
    // A node that cannot be read comes back as an all-zero record, while the call still returns 0.
    tmq_dal_node_rec(&r, first, &a);
    tmq_dal_node_rec(&r, second, &b);
    if (start) *start = a;
    if (end) *end = b;
    return 0;
  }
  return -1;
}

int32_t tmq_dal_get_link_road_id(int32_t cell_id, int32_t link) {
  TmqDalHeldCell f;
  if (f.get(cell_id, 6) != 0) return -1;
  TmqRoadCell r;
  tmq_dal_road_cell(&f.cell, &r);
  TmqLinkTopo t;
  // An unreadable topology entry gives -1 as well.
  return tmq_dal_link_topo(&r, link, &t) ? t.road_id : -1;
}

int tmq_dal_get_road_class(int32_t cell_id, int32_t record) {
  TmqDalHeldCell f;
  // Kind 12 is enough here because the class lies in the road record itself; 1 stands in for every
  // failure, so callers cannot tell it from a real class 1.
  if (f.get(cell_id, 12) != 0) return 1;
  TmqRoadCell r;
  tmq_dal_road_cell(&f.cell, &r);
  const uint8_t* rec = tmq_dal_road_record(&r, record);
  return rec != nullptr ? road_rec::road_class(rec) : 1;
}

int32_t tmq_dal_get_link_attr(int32_t cell_id, int32_t link) {
  int own = 0;
  // Once the cell reports data of its own, only the extra entry counts: a missing entry gives -1
  // and the attribute text is not tried.
  if (tmq_dal_cell_has_data(cell_id, &own) == 0 && own) {
    TmqDalHeldCell f;
    if (f.get(cell_id, 6) != 0) return -1;
    TmqRoadCell r;
    tmq_dal_road_cell(&f.cell, &r);
    TmqLinkTopo t;
    int32_t size = 0;
    const uint8_t* e = tmq_dal_link_extra_entry(&r, link, &size);
    // The topology is read again for its flags, which say whether a short entry carries the
    // attribute; a long entry always supplies one.
    if (e == nullptr || !tmq_dal_link_topo(&r, link, &t)) return -1;
    if (size == link_extra::kLongSize) return link_extra::long_attr(e);
    return (t.flags & topo_rec::kExtraAttr) ? link_extra::short_attr(e) : -1;
  }
  // The branch number of the display road's attribute text.
  TmqDalHeldCell f;
  if (f.get(cell_id, 12) != 0) return -1;
  TmqRoadCell r;
  tmq_dal_road_cell(&f.cell, &r);
  const uint8_t* rec = tmq_dal_road_record(&r, link);
  if (rec == nullptr || r.text == nullptr) return -1;
  const uint16_t off = road_rec::attr_offset(rec);
  if (off == road_rec::kNoText) return -1;
  // Room for 255 units and the terminator; longer text is cut there.
  char16_t text[256];
  int n = 0;
  for (; n < 255; ++n) {
    // Each unit is checked on its own, so text without a terminator ends at the edge of the block.
    const uint8_t* p = tmq_dal_span_in(r.road_block, r.road_size, r.text, off + 2 * n, 2);
    if (p == nullptr || rd_u16(p) == 0) break;
    text[n] = static_cast<char16_t>(rd_u16(p));
  }
  text[n] = 0;
  return tmq_dal_parse_branch_no(text);
}

int tmq_dal_get_link_extra(const TmqDalCell* cell, int32_t link, int16_t* value1, int16_t* value2) {
  if (value1) *value1 = 0;
  if (value2) *value2 = 0;
  TmqRoadCell r;
  // Works on a cell the caller already holds, without a fetch. A link number out of range is a bad
  // argument; a valid link without a readable entry is "no data", as is any link of a kind-4 or
  // kind-12 cell, which has no extra table.
  if (!tmq_dal_road_cell(cell, &r) || link < 1 || link > r.link_count) return kTmqDalBadArgument;
  const uint8_t* e = tmq_dal_link_extra_entry(&r, link, nullptr);
  if (e == nullptr) return kTmqDalNoData;
  if (value1) *value1 = link_extra::value1(e);
  if (value2) *value2 = link_extra::value2(e);
  return 0;
}

const uint8_t* tmq_dal_get_link_extra_text(const TmqDalCell* cell, int32_t link) {
  TmqRoadCell r;
  // The result points into the cell's display block and is not a copy, so it is usable only while
  // the caller keeps the cell. A kind-4 cell has no text and gives null.
  if (!tmq_dal_road_cell(cell, &r)) return nullptr;
  const uint8_t* e = tmq_dal_link_extra_entry(&r, link, nullptr);
  if (e == nullptr || r.text == nullptr) return nullptr;
  const uint32_t off = link_extra::text_offset(e);
  if (off == link_extra::kNoText) return nullptr;
  // The text must start inside the display block; it is terminated there.
  return tmq_dal_span_in(r.road_block, r.road_size, r.text, off, 2);
}

void tmq_dal_get_link_side_bytes(int32_t cell_id, int32_t link, int32_t* start_value, int32_t* end_value,
                                 int32_t* flag) {
  // Cleared first because the function returns no status: a caller sees zeros both for a failure
  // and for stored zeros.
  if (start_value) *start_value = 0;
  if (end_value) *end_value = 0;
  if (flag) *flag = 0;
  TmqDalHeldCell f;
  if (f.get(cell_id, 6) != 0) return;
  TmqRoadCell r;
  tmq_dal_road_cell(&f.cell, &r);
  TmqLinkTopo t;
  if (!tmq_dal_link_topo(&r, link, &t)) return;
  // The bytes are held unsigned, so the cast restores the sign: 0xFE comes out as -2.
  if (start_value) *start_value = static_cast<int8_t>(t.start_value);
  if (end_value) *end_value = static_cast<int8_t>(t.end_value);
  int32_t size = 0;
  const uint8_t* e = tmq_dal_link_extra_entry(&r, link, &size);
  // The flag exists only in long entries. Start and end values are already set by now and stay
  // valid when there is no extra entry.
  if (e != nullptr && size == link_extra::kLongSize && flag) *flag = link_extra::long_flag(e);
}

int32_t tmq_dal_interpolate_link_value(void* /*unused*/, int32_t x, int32_t y, int32_t cell_id, int32_t link) {
  constexpr int kMaxPoints = 256;
  int has = 0;
  if (link <= 0 || tmq_dal_cell_has_data(cell_id, &has) != 0 || !has) return -1;
  // The road records and the topology lie in the road cell (kind 6); the
  // network cell (kind 4) carries neither.
  TmqMapPoint shape[kMaxPoints];
  int32_t n = 0;
  int32_t a = 0, b = 0;
  {
    TmqDalHeldCell f;
    if (f.get(cell_id, 6) != 0) return -1;
    TmqRoadCell r;
    tmq_dal_road_cell(&f.cell, &r);
    TmqLinkTopo t;
    const uint8_t* rec = tmq_dal_road_record(&r, link);
    if (rec == nullptr || !tmq_dal_link_topo(&r, link, &t)) return -1;
    const int32_t count = road_rec::point_count(rec);
    // A shape with too many points is refused, not shortened, because the result depends on the
    // whole length of the link. An unreadable point below fails for the same reason.
    if (count < 1 || count > kMaxPoints) return -1;
    a = t.start_value;
    b = t.end_value;
    // Equal ends need no geometry, so this answer is given even for a point outside the link's
    // box.
    if (a == b) return a;
    int32_t x0, y0, x1, y1;
    tmq_dal_decode_point(&f.cell, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &x0, &y0);
    tmq_dal_decode_point(&f.cell, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &x1, &y1);
    // Points outside the link's bounding box are refused; the nearest-point search would otherwise
    // find a place on the link for any point, however far away.
    if (x < x0 || x > x1 || y < y0 || y > y1) return -1;
    const int32_t first = road_rec::first_point(rec);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* p =
          entry_at(r.road_block, r.road_size, r.points, static_cast<int64_t>(first) + i, shape_point::kSize);
      if (p == nullptr) return -1;
      tmq_dal_decode_point(&f.cell, shape_point::x(p), shape_point::y(p), &shape[n].x, &shape[n].y);
      ++n;
    }
  }
  const TmqMapPoint at{x, y};
  TmqMapPoint foot{};
  int32_t segment = -1;
  // At least two points are needed for a segment, and the segment index must leave room for the
  // segment + 1 end point.
  if (n < 2 || tmq_geo_NearestOnPolyline(n, shape, &at, &foot, &segment) < 0 || segment < 0 || segment >= n - 1)
    return -1;
  // Integer square root, rounded down, found one binary digit at a time without floating point.
  // For 25 the steps at bit 16, 4 and 1 leave r at 16, 8 and 5.
  auto len = [](int64_t dx, int64_t dy) {
    uint64_t v = static_cast<uint64_t>(dx * dx + dy * dy), r = 0, bit = uint64_t{1} << 62;
    while (bit > v) bit >>= 2;
    while (bit != 0) {
      if (v >= r + bit) {
        v -= r + bit;
        r = (r >> 1) + bit;
      } else {
        r >>= 1;
      }
      bit >>= 2;
    }
    return static_cast<int64_t>(r);
  };
  int64_t total = 0, done = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const int64_t l =
        len(static_cast<int64_t>(shape[i + 1].x) - shape[i].x, static_cast<int64_t>(shape[i + 1].y) - shape[i].y);
    // Segments before the one holding the foot count in full; the part of that segment up to the
    // foot is added after the loop.
    if (i < segment) done += l;
    total += l;
  }
  done += len(static_cast<int64_t>(foot.x) - shape[segment].x, static_cast<int64_t>(foot.y) - shape[segment].y);
  // All points coincide, so there is no length to divide by and the start value is used.
  if (total <= 0) return a;
  const int64_t d = b - a;
  // Half of total is added with the sign of the difference, so both directions round to the
  // nearest value. With total 300 and done 100, 10 to 20 gives 10 + 1150 / 300 = 13, and 20 to 10
  // gives 20 - 1150 / 300 = 17.
  return static_cast<int32_t>(a + (b >= a ? (d * done + total / 2) / total : (d * done - total / 2) / total));
}
