// Damaged data sets: compiled data sets (the synthetic town with its road
// network, Monaco when the reference data is present) cut short, with flipped
// and random bytes, with index fields set to extreme values and with units that
// inflate cleanly to garbage, opened in map-file and partition form and read
// through every reader of the data engine. Every call answers 0 or one of its
// statuses, every pointer a fetched cell holds lies inside a block it holds,
// every record handed out lies whole inside its block, and every hold is given
// back. The damage is drawn from fixed seeds, so a failure repeats exactly.
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/feature_query.h"
#include "dal/road_network/border_crossing.h"
#include "dal/base/grid.h"
#include "dal/road_network/link_records.h"
#include "dal/data_path/map_headers.h"
#include "dal/base/memory_pool.h"
#include "dal/data_path/public_entries.h"
#include "dal/road_network/road_chain.h"
#include "dal/table_store/table_store.h"
#include "dal/table_store/update_tables.h"
#include "engine_test_util.h"
#include "table_test_util.h"
#include "formats/scramble.h"
#include "support/cell_block_format.h"
#include "support/map_format_fields.h"
#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/osm_reader.h"
#include "mapc/road_network.h"

using engine_test::Engine;

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;
using Cells = std::map<mapc::CellKey, mapc::CellBlocks>;

// Each test adds its own small number to this seed, so the draws of one test do not shift when
// another test changes.
constexpr uint32_t kSeed = 20261217;

// ---- the data sets ----

struct DataSet {
  std::string version;
  // The raw blocks before packing. The unit tests damage a copy of them and assemble it again, and
  // drive takes its cell ids from here.
  Cells cells;
  Files files;  // map-file form
  // Left, lower, right and upper limit of the cells up to level 2. drive passes it to the listings
  // as their rectangle.
  int32_t extent[4] = {0, 0, 0, 0};
};

// Packs cells into a complete set of files held in memory. A failure is recorded without ending
// the test, so the caller has to look at the result and stop by itself.
bool assemble(const Cells& cells, const std::string& version, Files& files) {
  mapc::WriteOptions opt;
  opt.version = version;
  opt.compression_level = 1;
  std::string err;
  files.clear();
  if (!mapc::assemble_dataset(cells, opt, files, err)) {
    ADD_FAILURE() << err;
    return false;
  }
  return true;
}

// The compiler's pipeline with the road network, keeping the cell blocks.
bool compile(const mapc::MapModel& model, DataSet& ds) {
  ds.version = model.version;
  mapc::BuildLimits limits;
  // The dense cells must be known before the cells are built, because the limits decide how
  // build_cells places them.
  auto dense = mapc::network_dense_cells(model);
  limits.dense_cells.insert(dense.begin(), dense.end());
  mapc::BuildStats bs;
  mapc::NetworkStats ns;
  std::string err;
  // The road network is added to the cells built just before, so the order is fixed, and a failed
  // first step skips the second.
  if (!mapc::build_cells(model, ds.cells, bs, err, {}, limits) ||
      !mapc::build_road_network(model, ds.cells, ns, err, &bs)) {
    ADD_FAILURE() << err;
    return false;
  }
  bool first = true;
  for (const auto& [k, b] : ds.cells) {
    if (k.level > 2) continue;  // the coarse levels cover far more than the map
    mapc::CellRect r = mapc::cell_rect(k.level, k.col, k.row);
    // The extent starts as the first rectangle. Starting from the zeros in the struct would
    // stretch it to the coordinate origin.
    if (first) ds.extent[0] = r.x0, ds.extent[1] = r.y0, ds.extent[2] = r.x1, ds.extent[3] = r.y1;
    ds.extent[0] = std::min(ds.extent[0], r.x0), ds.extent[1] = std::min(ds.extent[1], r.y0);
    ds.extent[2] = std::max(ds.extent[2], r.x1), ds.extent[3] = std::max(ds.extent[3], r.y1);
    first = false;
  }
  return assemble(ds.cells, ds.version, ds.files);
}

// Built once on first use and then shared, so tests must damage copies only. If the compile stops
// before the files are assembled, the map stays empty, which is what the tests look for at their
// start.
const DataSet& town() {
  static DataSet ds = [] {
    DataSet d;
    compile(mapc::make_synthetic_town(1), d);
    return d;
  }();
  return ds;
}

// Declared here because the tight heap test uses it well before its definition near the end.
const DataSet& monaco();

// Puts the files into a clean folder.
void install(const std::string& dir, const Files& files) {
  // The folder is emptied first, so a pool dump or an update table from the previous run cannot
  // reach the next one.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : files) engine_test::write_file(dir + "/" + name, bytes);
}

// After a sub-file was damaged: its size and check value in the main header,
// the header check block, so that the damage reaches the readers behind the
// open's checks.
void reseal(Files& files) {
  // A main file that is absent or shorter than 3072 bytes is left as it is: there is no whole
  // header and check block to bring up to date.
  auto it = files.find(mapc::kMainFileName);
  if (it == files.end() || it->second.size() < 3072) return;
  std::vector<uint8_t>& h = it->second;
  namespace mh = test_fields::map_header;
  namespace se = test_fields::subfile_entry;
  int n = rd_u16(h.data() + mh::kSubfileCount);
  // The sub-file count may itself be damaged, so the loop is also held inside the header's size.
  for (int i = 0; i < n && mh::kSubfiles + se::kSize * (i + 1) <= mh::kSize; ++i) {
    uint8_t* e = h.data() + mh::kSubfiles + se::kSize * i;
    // One byte longer than the stored name and zeroed, so a name that fills its whole field still
    // ends in a zero.
    char name[se::kNameSize + 1] = {};
    std::memcpy(name, e + se::kName, se::kNameSize);
    auto sub = files.find(name);
    if (sub == files.end()) continue;
    // The check value and the length are taken from the damaged bytes, so reseal has to run after
    // the damage.
    wr_u16(e + se::kCheck, mapc::file_check_value(sub->second, static_cast<int64_t>(sub->second.size())));
    wr_u32(e + se::kLength, static_cast<uint32_t>(sub->second.size()));
  }
  // The check block covers the header, so it is computed only after the entries above were
  // rewritten. The other way round it would describe the old header.
  std::vector<uint8_t> check(1024, 0);
  tmq_fmt_header_checks(h.data(), check.data());
  std::vector<uint8_t> stored = mapc::pack_unit(check, static_cast<int8_t>(h[mh::kScrambleType]), 9);
  // Guards the copy below, since the packed checks must fit into 1024 bytes. The assertion leaves
  // only this function and the caller goes on.
  ASSERT_LE(stored.size(), 1024u);
  wr_u32(h.data() + mh::kCheckBlockSize, static_cast<uint32_t>(stored.size()));
  std::memcpy(h.data() + mh::kSize, stored.data(), stored.size());
}

// Places of the index fields of a sub-file, found the way the engine finds
// them: the level entries of its header, the level tables, the grid tables of
// the coarse cells and the cell tables they point at.
struct Field {
  size_t at;
  // A width of 1 occurs as well, for the slots field of an entry; set_field then writes a single
  // byte.
  int width;  // 2 or 4
};

// Follows the offsets stored in an undamaged file from the header down to the cell tables and
// notes where each field lies. Tables that do not fit into the file are not entered. A file under
// 256 bytes has no fields.
std::vector<Field> index_fields(const std::vector<uint8_t>& f) {
  // Grid and level entries: key, origin, columns, rows, slots, data offset and size.
  namespace ge = test_fields::grid_entry;
  namespace lh = test_fields::level_header;
  constexpr size_t kEntry = ge::kSize;
  std::vector<Field> out;
  if (f.size() < 256) return out;
  // Reads the offset and size from an entry. An entry past the end, an offset of zero or a table
  // that runs out of the file all give {0, 0}, so callers need to test the offset only.
  auto table_at = [&](size_t at) -> std::pair<size_t, size_t> {
    if (at + kEntry > f.size()) return {0, 0};
    size_t off = rd_u32(f.data() + at + ge::kTableOffset), size = rd_u32(f.data() + at + ge::kTableSize);
    if (off == 0 || off + size > f.size()) return {0, 0};
    return {off, size};
  };
  auto entry_fields = [&](size_t e) {
    out.push_back({e + ge::kColumns, 2}), out.push_back({e + ge::kRows, 2}), out.push_back({e + ge::kSlots, 1});
    out.push_back({e + ge::kTableOffset, 4}), out.push_back({e + ge::kTableSize, 4});
  };
  // Takes the first four words and the last two. From 24 bytes on the two ends do not overlap: the
  // head covers bytes 0 to 15 and the tail starts at 16.
  auto cell_table_fields = [&](size_t off, size_t size) {
    out.push_back({off, 4}), out.push_back({off + 4, 4}), out.push_back({off + 8, 4}), out.push_back({off + 12, 4});
    if (size >= 24) out.push_back({off + size - 8, 4}), out.push_back({off + size - 4, 4});
  };
  out.push_back({lh::kCount, 4});
  uint32_t levels = rd_u32(f.data() + lh::kCount);
  // The count comes from the file, so no more than seven entries are followed whatever it says.
  for (uint32_t i = 0; i < levels && i < 7; ++i) {
    size_t le = lh::kEntries + lh::kEntrySize * i;
    out.push_back({le + lh::kLevel, 2}), out.push_back({le + lh::kGridEntries, 2});
    out.push_back({le + lh::kTableOffset, 4}), out.push_back({le + lh::kTableSize, 4});
    size_t off = rd_u32(f.data() + le + lh::kTableOffset), size = rd_u32(f.data() + le + lh::kTableSize);
    int level = rd_i16(f.data() + le + lh::kLevel);
    // The table is skipped, but the fields that place it are already in the list and can still be
    // damaged.
    if (off + size > f.size()) continue;
    for (size_t e = off; e + kEntry <= off + size; e += kEntry) {
      entry_fields(e);
      auto [goff, gsize] = table_at(e);
      if (goff == 0) continue;
      // Level 2 has one more step: its entries lead to grid tables, whose entries lead to the cell
      // tables. At other levels an entry leads to the cell table directly.
      if (level == 2) {
        // A coarse entry: its grid table of grid-key entries.
        for (size_t g = goff; g + kEntry <= goff + gsize; g += kEntry) {
          auto [coff, csize] = table_at(g);
          if (coff == 0) continue;
          entry_fields(g);
          cell_table_fields(coff, csize);
        }
      } else {
        cell_table_fields(goff, gsize);
      }
    }
  }
  // The helpers above add fields without looking at the file's end, so whatever does not fit is
  // dropped here. set_field relies on this and does not test again.
  std::vector<Field> kept;
  for (const Field& fd : out)
    if (fd.at + static_cast<size_t>(fd.width) <= f.size()) kept.push_back(fd);
  return kept;
}

// The value is cut to the width of the field. In two bytes both -1 and 0x7FFFFFFF become 0xFFFF,
// and 0x8000 written to one byte becomes 0.
void set_field(std::vector<uint8_t>& f, const Field& fd, int64_t value) {
  if (fd.width == 1) f[fd.at] = static_cast<uint8_t>(value);
  else if (fd.width == 2) wr_u16(f.data() + fd.at, static_cast<uint16_t>(value));
  else wr_u32(f.data() + fd.at, static_cast<uint32_t>(value));
}

// Extreme values of a field in a file of the given size.
std::vector<int64_t> extremes(size_t file_size) {
  // The file size and the size plus one try comparisons against the end, 0x7FFF and 0x8000 the
  // sign change of a 16-bit field, and the rest the limits of a 32-bit one.
  return {0, -1, 0x7FFFFFFF, static_cast<int64_t>(file_size), static_cast<int64_t>(file_size) + 1, INT32_MIN, 0x7FFF,
          0x8000};
}

// ---- driving the readers ----

const std::set<int> kStatuses = {0,   kTmqDalNotFound, kTmqDalReadFailed, kTmqDalCheckFailed, kTmqDalInvalidRecord,
                                 kTmqDalNoData, kTmqDalBadFormat, kTmqDalNoMemory, kTmqDalInflateFailed,
                                 kTmqDalBadArgument, kTmqDalBadData, kTmqDalPartMissing, kTmqDalLayerAbsent};
// drive fetches each cell it visits once for each of these kinds, including kinds the data set has
// no blocks for.
const int kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20,
                      21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 47, 48};

// The block the record-size callback may read in (the walk sets it).
const uint8_t* g_block_end = nullptr;

// Record sizes as the drawing readers give them: roads 24 bytes, areas and
// lines a count, a box and their points.
int32_t record_size(int32_t kind, int32_t group_type, const uint8_t* record) {
  if ((kind == 2 || kind == 5 || kind == 6 || kind == 12) && group_type == 5) return 24;
  // The count is read only if its four bytes lie before the block's end. Outside a walk
  // g_block_end is null, the comparison fails and the answer is 0.
  if (kind == 0 && (group_type == 1 || group_type == 2) && record != nullptr && record + 4 <= g_block_end) {
    uint32_t n = rd_u32(record);
    // A damaged count above 100000 gets no size, which keeps 12 + 4 * n inside 32 bits. The
    // largest size given is 400012.
    return n > 100000 ? 0 : static_cast<int32_t>(12 + 4 * n);
  }
  return 0;
}

// The size of the record the cell stands on, for the end check in walk. The callback is asked
// first, then the block's layer byte decides. Zero means unknown, and then only the record's start
// is checked. The cell must have data.
int32_t step_of(const TmqDalCell& c) {
  int32_t n = record_size(c.kind, c.group.type, c.group.record);
  if (n > 0) return n;
  const int layer = c.data[cell_block::kLayer];
  if (c.kind == 32 || layer == 43) return 32;
  if (layer == 47 || layer == 48) return 28;
  return 0;
}

// The description and the counters of one run of drive. The text goes into each failure message,
// so a failing damage can be told from the others.
struct Pass {
  explicit Pass(std::string w, int64_t h = 6 << 20) : what(std::move(w)), heap(h) {}
  std::string what;  // the damage, for the messages
  int64_t heap;      // the engine's heap: small ones make the cache evict and compact
  size_t calls = 0, fetched = 0, records = 0, links = 0;
  std::map<int, size_t> statuses;
};

// Totals of a test: how far the damaged runs got.
struct Totals {
  // reaching counts the runs that fetched at least one cell with data. It tells how often the
  // damage left something for the block readers to work on.
  size_t runs = 0, reaching = 0, fetched = 0, records = 0, links = 0;
  int64_t unit_reads = 0;
  std::map<int, size_t> statuses;
  // The object is global, so the line is printed when the program ends. Nothing is printed if no
  // run was completed.
  ~Totals() {
    if (runs == 0) return;
    std::string st;
    for (const auto& [rc, n] : statuses) st += " " + std::to_string(rc) + ":" + std::to_string(n);
    std::printf("%zu runs, %zu fetched cells (%zu runs), %zu records, %zu links, %lld unit reads; statuses%s\n", runs,
                fetched, reaching, records, links, static_cast<long long>(unit_reads), st.c_str());
  }
} g_totals;

// A length of 0 accepts a pointer exactly at the block's end, as for an empty table. A negative
// length, which a reversed start and end would give, is refused.
bool in_block(const TmqDalBlock* b, const uint8_t* p, int64_t n) {
  return b != nullptr && p >= b->data && n >= 0 && p + n <= b->data + b->length;
}

// Every pointer of a fetched cell lies in one of the blocks it holds.
void check_cell(TmqDalWork* w, const TmqDalCell& c, const Pass& run) {
  // Works in two steps: the blocks the cell claims to hold must be live cache entries with a use
  // count, and then its pointers are measured against those blocks only. A pointer into some other
  // cached block therefore fails.
  std::vector<const TmqDalBlock*> held;
  for (const TmqDalBlock* b : {c.held[0], c.held[1], c.held[2], c.held47}) {
    if (b == nullptr) continue;
    ASSERT_TRUE(b >= w->cache.entries && b < w->cache.entries + w->cache.count) << run.what;
    ASSERT_GE(b->ref_count, 1) << run.what;
    ASSERT_EQ(b->is_fragment, 0) << run.what;
    held.push_back(b);
  }
  // Null passes, because a cell does not have every table; a pointer that is set must fit into a
  // single held block together with its length.
  auto inside = [&](const uint8_t* p, int64_t n) {
    if (p == nullptr) return true;
    for (const TmqDalBlock* b : held)
      if (in_block(b, p, n)) return true;
    return false;
  };
  // Where a length is known the whole span is checked. For the tables listed with 0 only the start
  // is checked here, and reads beyond it are left to the fence.
  const struct {
    const char* name;
    const uint8_t* p;
    int64_t n;
  } spans[] = {{"data", c.data, c.size},
               {"second", c.second_data, c.second_size},
               {"third", c.third_data, c.third_size},
               {"sub47", c.sub47_data, c.sub47_size},
               {"points", c.points, 0},
               {"text", c.text, 0},
               {"items", c.items, 0},
               {"first_table", c.first_table, 0},
               {"second_table", c.second_table, 0},
               {"third_table", c.third_table, 0},
               {"fourth_table", c.fourth_table, 0},
               {"value_table", c.value_table, 0},
               {"last_table", c.last_table, 0},
               {"fixed_table", c.fixed_table, 0},
               {"fixed_end", c.fixed_end, 0},
               {"kind9_table", c.kind9_table, 0},
               {"kind9_tail", c.kind9_tail, 0},
               {"kind17_table", c.kind17_table, 0},
               {"node_table", c.node_table, 0},
               {"node_links", c.node_links, 0},
               {"topology_table", c.topology_table, 0},
               {"extra_table", c.extra_table, 0},
               {"sub39", c.sub39_start, c.sub39_end - c.sub39_start},
               {"sub42", c.sub42_start, c.sub42_end - c.sub42_start},
               {"sub47t", c.sub47_start, c.sub47_end - c.sub47_start}};
  for (const auto& s : spans)
    EXPECT_TRUE(inside(s.p, s.n)) << run.what << ": cell " << c.cell_id << " kind " << c.kind << " " << s.name;
}

// While the readers that only look at a fetched cell run, the engine's heap
// outside the blocks the cell holds is poisoned: a read past a block's end
// (beyond its last 8-byte granule) is caught by the address checker.
class Fence {
 public:
  // Poisons the heap from the first pool entry to the end of the area and then opens the held
  // blocks again. No call that allocates, loads or moves blocks may run while a fence exists,
  // because it would touch poisoned memory.
  Fence(TmqDalWork* w, const TmqDalCell& c) {
    TmqDalPool* p = w->state.pool;
    if (p == nullptr || p->count < 1) return;
    lo_ = p->entries[0].start;
    hi_ = p->area + p->area_size;
    // Without a usable range nothing is poisoned, and the same test in the destructor keeps it
    // from lifting anything.
    if (lo_ == nullptr || lo_ >= hi_) return;
    ASAN_POISON_MEMORY_REGION(lo_, static_cast<size_t>(hi_ - lo_));
    for (const TmqDalBlock* b : {c.held[0], c.held[1], c.held[2], c.held47})
      if (b != nullptr && b->length > 0) ASAN_UNPOISON_MEMORY_REGION(b->data, static_cast<size_t>(b->length));
  }
  // Lifts the poison from the whole range, not only from what was closed, so that the next fetch
  // can write anywhere in the heap.
  ~Fence() {
    if (lo_ != nullptr && lo_ < hi_) ASAN_UNPOISON_MEMORY_REGION(lo_, static_cast<size_t>(hi_ - lo_));
  }
  // A copy would lift the poison in its destructor while the first fence is still meant to stand.
  Fence(const Fence&) = delete;
  Fence& operator=(const Fence&) = delete;

 private:
  uint8_t* lo_ = nullptr;
  uint8_t* hi_ = nullptr;
};

// The readers of a road cell's tables, entry by entry.
void walk_road_cell(const TmqDalCell& c, Pass& run) {
  // The results are not looked at: the aim is to make each reader touch its tables while the fence
  // is up, so that a read outside the block is reported.
  TmqRoadCell rc;
  if (!tmq_dal_road_cell(&c, &rc)) return;
  // The counts come from damaged blocks. Clamping turns negative ones into 0 and keeps huge ones
  // from making the run endless.
  const int links = std::clamp(rc.link_count, 0, 400), nodes = std::clamp(rc.node_count, 0, 400);
  // Runs one step beyond the range at both ends: with 3 links the indices are -1 to 3, so -1 and 3
  // try the readers' own limits.
  for (int32_t link = -1; link <= links; ++link) {
    tmq_dal_road_record(&rc, link);
    tmq_dal_link_net(&rc, link);
    TmqLinkTopo topo;
    tmq_dal_link_topo(&rc, link, &topo);
    int32_t size = 0;
    tmq_dal_link_extra_entry(&rc, link, &size);
    int16_t v1, v2;
    tmq_dal_get_link_extra(&c, link, &v1, &v2);
    tmq_dal_get_link_extra_text(&c, link);
    ++run.links;
  }
  for (int32_t node = -1; node <= nodes; ++node) {
    TmqNodeRec n;
    tmq_dal_node_rec(&rc, node, &n);
  }
  for (int32_t i = -1; i <= std::clamp(rc.node_link_count, 0, 800); ++i) {
    TmqNodeLink nl;
    tmq_dal_node_link(&rc, i, &nl);
  }
}

// Walks every group and record; each record lies whole in the block; road
// records' points decode.
void walk(TmqDalCell& c, Pass& run) {
  if (c.data == nullptr) return;
  const uint8_t* end = c.data + c.size;
  // Has to be set before a group is selected, since the record-size callback uses it to decide
  // whether it may read a count.
  g_block_end = end;
  int groups = 0;
  tmq_dal_get_group_count(c.data, &groups);
  // A damaged header can announce any number of groups, so at most 2000 are tried.
  for (int g = 0; g < std::min(groups, 2000); ++g) {
    int rc = tmq_dal_select_group(g, &c);
    // A damaged group entry may be refused with one of these two statuses. The walk then goes on
    // with the next group.
    ASSERT_TRUE(rc == 0 || rc == kTmqDalBadArgument || rc == kTmqDalNoData) << run.what << " select " << rc;
    if (rc != 0) continue;
    // Stops a walk that would not end. A count of 3 allows 5 records, the sixth fails, and a
    // negative count is taken as 0.
    int64_t limit = std::max<int64_t>(c.group.count, 0) + 2;
    int64_t n = 0;
    for (const uint8_t* r = tmq_dal_next_record(&c); r != nullptr; r = tmq_dal_next_record(&c)) {
      ASSERT_LE(++n, limit) << run.what << ": the records of a group do not end";
      ++run.records;
      // Called for the current record only for the reads they make; their results are not compared
      // with anything.
      tmq_dal_get_plus_block_part1(&c);
      tmq_dal_get_plus_block_part2(&c);
      ASSERT_TRUE(r >= c.data && r < end) << run.what << ": record outside cell " << c.cell_id << " kind " << c.kind;
      int32_t step = step_of(c);
      // With an unknown size the step is 0, and this asks no more than the check above.
      EXPECT_LE(r + step, end) << run.what << ": record of " << step << " bytes runs past cell " << c.cell_id
                               << " kind " << c.kind << " group " << g;
      constexpr int32_t kRoad = cell_block::kRoadRecordSize;
      if (step == kRoad && r + kRoad <= end && c.points != nullptr) {
        int16_t count = rd_i16(r + cell_block::kRoadPointCount);
        int32_t first = rd_i32(r + cell_block::kRoadFirstPoint);
        // The index and count are added in 64 bits, because a damaged first point near 0x7FFFFFFF
        // would overflow 32. Points that do not lie whole in the block are not read.
        if (count > 0 && first >= 0 && c.points + 4 * (static_cast<int64_t>(first) + count) <= end)
          for (int k = 0; k < count; ++k) {
            const uint8_t* p = c.points + 4 * (static_cast<int64_t>(first) + k);
            int32_t x, y;
            tmq_dal_decode_point(&c, rd_u16(p), rd_u16(p + 2), &x, &y);
          }
      }
    }
  }
  // Decodes both ends of the code range and a pair between them for any cell with data, even if
  // none of its records led to a point.
  for (auto uv : {std::pair<uint16_t, uint16_t>{0, 0}, {0xFFFF, 0xFFFF}, {0x8000, 0x1234}}) {
    int32_t x, y;
    tmq_dal_decode_point(&c, uv.first, uv.second, &x, &y);
  }
  g_block_end = nullptr;
}

// Run after each step, so that a hold left behind is reported next to the call that left it. The
// assertions leave only this function, which is why callers look at HasFatalFailure afterwards.
void expect_unheld(TmqDalWork* w, const Pass& run, const char* after) {
  for (int i = 0; i < w->cache.count; ++i)
    ASSERT_EQ(w->cache.entries[i].ref_count, 0)
        << run.what << ": block " << w->cache.entries[i].cell_id << "/" << w->cache.entries[i].layer << " after "
        << after;
  ASSERT_TRUE(tmq_dal_cache_consistent(&w->cache)) << run.what << " after " << after;
}

// Counts the answer by status and fails, without stopping the run, if it is not one of the
// engine's known statuses.
void note(Pass& run, int rc, const char* call) {
  ++run.calls;
  ++run.statuses[rc];
  EXPECT_TRUE(kStatuses.count(rc)) << run.what << ": " << call << " answered " << rc;
}

// Nothing of the engine's heap stays taken once the cache is dropped and the
// data set closed: no error path keeps what it took.
void expect_heap_given_back(TmqDalWork* w, const Pass& run) {
  // The pool pointer is fetched before the files are closed, and the blocks are dropped before the
  // entries are examined, since cached blocks take heap as well.
  TmqDalPool* pool = w->state.pool;
  EXPECT_EQ(tmq_dal_drop_all_blocks(), 0) << run.what;
  tmq_dal_close_files();
  if (pool == nullptr) return;
  for (int i = 0; i < pool->count; ++i) {
    // State 1 marks an entry that is still taken. The message names its size and the function id
    // stored with it.
    EXPECT_NE(pool->entries[i].state, 1) << run.what << ": " << pool->entries[i].size << " bytes of heap kept by "
                                         << pool->entries[i].func_id;
  }
}

// Opens the folder and drives every reader over it: the cells the data set was
// written with and those the listings name, at most max_cells of them.
void drive(const std::string& dir, const DataSet& ds, Pass& run, size_t max_cells = 400) {
  Engine e(dir, run.heap);
  TmqDalWork* w = e.work;
  ASSERT_NE(w, nullptr);
  w->record_size[0] = record_size;
  w->wanted_sublayers = 0xB;
  // The result is ignored on purpose: a damaged set may fail to open, and the readers must still
  // answer with a status.
  tmq_dal_open_data_set(w);
  // The set joins the ids the data was written with and those the engine lists, without repeats.
  // Its order is fixed, so the same cells are visited when a run is repeated.
  std::set<int32_t> ids;
  for (const auto& [k, b] : ds.cells) ids.insert(static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row)));
  std::vector<int32_t> listed(2048);
  for (int level = 0; level < 8; ++level)
    for (int kind : {0, 1, 2, 5}) {
      int count = static_cast<int>(listed.size());
      int n = tmq_dal_list_cells(kind, level, ds.extent[0], ds.extent[1], ds.extent[2], ds.extent[3], &count,
                                 listed.data(), 1);
      // -1 is a valid answer, for a listing that finds nothing or refuses its arguments.
      ASSERT_GE(n, -1) << run.what;
      ASSERT_LE(count, static_cast<int>(listed.size())) << run.what;
      // Takes up to 64 ids from each listing. The values 0 and -1 are not kept as cells to visit.
      for (int i = 0; i < count && i < 64; ++i)
        if (listed[static_cast<size_t>(i)] != 0 && listed[static_cast<size_t>(i)] != -1)
          ids.insert(listed[static_cast<size_t>(i)]);
    }
  size_t done = 0;
  for (int32_t id : ids) {
    // Only the first max_cells ids in ascending order are visited, which bounds the time of the
    // many damaged runs.
    if (done++ >= max_cells) break;
    int flag = 0;
    tmq_dal_cell_has_data(id, &flag);
    for (int kind : kKinds) {
      TmqDalCell c;
      int rc = tmq_dal_get_cell(id, kind, &c);
      note(run, rc, "get_cell");
      if (rc == 0) {
        // A fetch can succeed without data, so only cells that have some are counted.
        run.fetched += c.data != nullptr;
        check_cell(w, c, run);
        {
          // The inner scope takes the fence down before the release below, which works on the
          // cache again.
          Fence fence(w, c);
          walk(c, run);
          if (kind == 4 || kind == 6) walk_road_cell(c, run);
        }
        // The assertions in walk and check_cell end only those functions. The cell is released
        // here so that its hold does not outlast the early return.
        if (::testing::Test::HasFatalFailure()) {
          tmq_dal_release_cell(&c);
          return;
        }
      }
      // Also runs after a failed fetch, so releasing a cell that got nothing must answer 0 too.
      EXPECT_EQ(tmq_dal_release_cell(&c), 0) << run.what;
      expect_unheld(w, run, "release");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Chain records of layer 47.
  done = 0;
  for (int32_t id : ids) {
    if (done++ >= 40) break;
    uint8_t record[28];
    // Entry and position start at -1, and they go on whether or not a record was found, so indices
    // outside the chain are part of the test.
    for (int entry = -1; entry < 6; ++entry)
      for (int position = -1; position < 4; ++position)
        note(run, tmq_dal_get_chain_record(id, entry, position, record), "get_chain_record");
    expect_unheld(w, run, "chain records");
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The road readers over the road cells: links, nodes, roads, borders.
  done = 0;
  std::vector<TmqMapPoint> points(4096);
  std::vector<TmqLinkRef> refs(2048);
  for (int32_t id : ids) {
    TmqDalCell c;
    int rc = tmq_dal_get_cell(id, 6, &c);
    // The damaged counts are clamped before they bound the loops below, to 48 links and 16 nodes.
    int links = rc == 0 ? std::clamp<int>(c.item_count, 0, 48) : 0;
    int nodes = rc == 0 ? std::clamp<int>(c.node_count, 0, 16) : 0;
    // Released before the readers start: they take the cell id and fetch for themselves, and
    // expect_unheld below would otherwise find this hold.
    tmq_dal_release_cell(&c);
    // A failed fetch does not use up one of the 16 places, because the counter is raised only when
    // rc is 0.
    if (rc != 0 || done++ >= 16) continue;
    run.links += static_cast<size_t>(links);
    for (int link = -1; link <= links; ++link) {
      TmqLinkInfo info;
      // The capacity goes in and the number of points comes back. It must not exceed the buffer,
      // whatever count the damaged record states.
      int32_t n = static_cast<int32_t>(points.size());
      tmq_dal_read_link(link, id, &info, 1, points.data(), &n);
      EXPECT_LE(n, static_cast<int32_t>(points.size())) << run.what;
      TmqNodeRec a, b;
      tmq_dal_get_node_links(id, link, &a, &b);
      int32_t road = tmq_dal_get_link_road_id(id, link);
      tmq_dal_get_road_class(id, link);
      tmq_dal_get_link_attr(id, link);
      int32_t v1, v2, flag;
      tmq_dal_get_link_side_bytes(id, link, &v1, &v2, &flag);
      tmq_dal_interpolate_link_value(nullptr, c.x0, c.y0, id, link);
      // Collecting a road can visit many cells, so it is done for every eighth link only and just
      // when the link has a road id.
      if (road >= 0 && link % 8 == 0) {
        int32_t count = static_cast<int32_t>(refs.size());
        tmq_dal_collect_road_links_in_box(id, road, refs.data(), &count, 0);
        EXPECT_LE(count, static_cast<int32_t>(refs.size())) << run.what;
        tmq_dal_collect_road_links(id, road, refs.data(), static_cast<int32_t>(refs.size()));
      }
      expect_unheld(w, run, "a road reader");
      if (::testing::Test::HasFatalFailure()) return;
    }
    for (int side = 0; side < 4; ++side)
      for (int node = 0; node <= nodes; ++node) {
        int32_t cell = -1, other = -1;
        tmq_dal_get_border_link(id, side, node, &cell, &other);
      }
    expect_unheld(w, run, "the border links");
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Feature queries of kinds 6, 7 and 17 for some of the cells.
  done = 0;
  for (int32_t id : ids) {
    if (done++ >= 24) break;
    // One key for each of the kinds 6, 7 and 17. The key of kind 7 is built by the engine's own
    // helper, the other two are filled in here.
    TmqFeatureKey keys[3];
    keys[0] = TmqFeatureKey{id, 6, 0, 0, 0};
    tmq_dal_make_key7(id, 2, &keys[1]);
    keys[2] = TmqFeatureKey{id, 17, 0, '1', 0};
    for (const TmqFeatureKey& k : keys) {
      TmqDalCell c;
      int rc = tmq_dal_query(&k, &c, nullptr, 0);
      // These two answers are legitimate for a query but are not in kStatuses, so they are noted
      // as 0.
      note(run, rc == kTmqDalRequested || rc == kTmqDalServiceRefused ? 0 : rc, "query");
      if (rc == 0) tmq_dal_free_cell(&c);
      expect_unheld(w, run, "query");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Map headers, plain and through a read window.
  int parts = tmq_dal_count_map_parts(dir.c_str());
  EXPECT_GE(parts, -1) << run.what;
  char name[64];
  // Starts at -1 and includes the count itself, so the parts just outside the valid range are
  // asked for as well. At most 41 is the last part tried would need a larger bound; 40 is the
  // limit.
  for (int part = -1; part <= std::min(parts, 40); ++part) {
    int rc = tmq_dal_read_map_header(dir.c_str(), part, name, sizeof name);
    note(run, rc, "read_map_header");
  }
  std::vector<uint8_t> record(kTmqMapPartsRecordMin);
  int wparts = tmq_dal_read_map_parts(record.data(), kTmqMapPartsRecordMin, dir.c_str());
  for (int part = 0; part < std::min(wparts, 40); ++part) {
    int rc = tmq_dal_read_map_header_ex(record.data(), dir.c_str(), part, name, sizeof name);
    note(run, rc, "read_map_header_ex");
  }
  // Only runs that got this far are added; a run that returned early after a fatal failure does
  // not appear in the totals.
  ++g_totals.runs;
  g_totals.reaching += run.fetched > 0;
  g_totals.fetched += run.fetched;
  g_totals.records += run.records;
  g_totals.links += run.links;
  g_totals.unit_reads += w->unit_reads;
  for (const auto& [rc, n] : run.statuses) g_totals.statuses[rc] += n;
  // The pool dump.
  int rc = tmq_dal_dump_cell_pool((dir + "/pool.txt").c_str(), [](const char*) {});
  note(run, rc, "dump_cell_pool");
  if (rc == 0) {
    // Searching backwards from position 0 tests whether the dump begins with this text.
    std::vector<uint8_t> dump = engine_test::read_file(dir + "/pool.txt");
    EXPECT_EQ(std::string(dump.begin(), dump.end()).rfind("[CellUnit_DEBUG]PoolSize:", 0), 0u) << run.what;
  }
  expect_unheld(w, run, "the end");
  // Must come last, since it drops the cached blocks and closes the data files.
  expect_heap_given_back(w, run);
}

std::string run_dir(const std::string& tag) { return engine_test::fresh_dir("corrupt_" + tag); }

// The undamaged set reads cleanly: the baseline the damaged runs are set against.
void expect_baseline(const std::string& dir, const DataSet& ds) {
  // The lower limits show that the undamaged set offers enough cells and records for the damaged
  // runs to mean something.
  Pass run{"undamaged"};
  drive(dir, ds, run);
  EXPECT_GT(run.fetched, 50u);
  EXPECT_GT(run.records, 100u);
}

// Damages one file of the map-file form (a copy) and drives the readers.
template <typename Damage>
void damaged_run(const std::string& dir, const DataSet& ds, const std::string& file, bool seal, const std::string& what,
                 Damage damage) {
  // Works on a copy of the files, since the data set is shared between tests. The order is damage,
  // reseal, install, drive: resealing first would leave the old check values in the header.
  Files files = ds.files;
  auto it = files.find(file);
  if (it == files.end()) return;
  damage(it->second);
  if (seal) reseal(files);
  install(dir, files);
  Pass run{file + " " + what + (seal ? " (resealed)" : "")};
  drive(dir, ds, run, 120);
}

std::vector<std::string> file_names(const DataSet& ds) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : ds.files) out.push_back(name);
  return out;
}

// True for every file except the main header file and the version file. Only for these does
// changing the size and check value in the main header make sense.
bool is_subfile(const std::string& name) {
  return name != mapc::kMainFileName && name != mapc::kVersionFileName;
}

// Truncation offsets of a file: header, its ends, the index tables it lists
// and a few drawn ones.
std::vector<size_t> cut_points(const std::vector<uint8_t>& f, std::mt19937& rng) {
  // The set sorts the offsets and removes repeats. Besides fixed places it takes a quarter, a half
  // and the last bytes of the file.
  std::set<size_t> at = {0, 1, 4, 16, 255, 256, 257, 1024, 2047, 2048, 2049, 2100, 3072, f.size() / 4, f.size() / 2,
                         f.size() - 1, f.size() - 4};
  std::vector<Field> fields = index_fields(f);
  // Draws up to six index fields and takes the word there as an offset. The file is then cut where
  // that word points and 7 bytes further, in the middle of what lies there. Rounding down to 4
  // starts the read on a word, so 386 reads at 384.
  for (int k = 0; k < 6 && !fields.empty(); ++k) {
    size_t fi = rng() % fields.size();
    uint32_t off = rd_u32(f.data() + (fields[fi].at & ~size_t{3}));
    if (off < f.size()) at.insert(off), at.insert(off + 7);
  }
  for (int k = 0; k < 3; ++k) at.insert(rng() % f.size());
  std::vector<size_t> out;
  // An offset at or past the end would not shorten the file, so it is dropped.
  for (size_t a : at)
    if (a < f.size()) out.push_back(a);
  return out;
}

}  // namespace

TEST(EngineCorruption, UndamagedTownReadsCleanly) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("base");
  install(dir, ds.files);
  expect_baseline(dir, ds);
}

TEST(EngineCorruption, TruncatedFiles) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("cut");
  std::mt19937 rng(kSeed);
  for (const std::string& name : file_names(ds)) {
    for (size_t at : cut_points(ds.files.at(name), rng)) {
      for (bool seal : {false, true}) {
        // Sub-files are cut twice, with the old header entry and with a matching one. The other
        // files have no entry to bring up to date, so they are cut once.
        if (seal && !is_subfile(name)) continue;
        damaged_run(dir, ds, name, seal, "cut at " + std::to_string(at), [&](std::vector<uint8_t>& f) { f.resize(at); });
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(EngineCorruption, FlippedAndRandomBytes) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("flip");
  std::mt19937 rng(kSeed + 1);
  std::vector<std::string> names = file_names(ds);
  for (int i = 0; i < 90; ++i) {
    const std::string& name = names[rng() % names.size()];
    const std::vector<uint8_t>& f = ds.files.at(name);
    // Half of the positions in the headers and index tables, half anywhere.
    size_t at;
    if (rng() % 2) {
      std::vector<Field> fields = index_fields(f);
      // Within this half, about every second draw hits an index field or one of the three bytes
      // after its start; the rest fall into the first 2304 bytes.
      at = !fields.empty() && rng() % 2 ? fields[rng() % fields.size()].at + rng() % 4 : rng() % std::min<size_t>(f.size(), 2304);
    } else {
      at = rng() % f.size();
    }
    // A field close to the end plus an offset of up to 3 can pass the last byte, so the position
    // is pulled back.
    at = std::min(at, f.size() - 1);
    int mode = static_cast<int>(rng() % 3);
    uint8_t value = static_cast<uint8_t>(rng());
    int bit = static_cast<int>(rng() % 8);
    bool seal = is_subfile(name) && rng() % 2;
    std::string what = (mode == 0 ? "bit " + std::to_string(bit) + " flipped at "
                                  : mode == 1 ? "byte " + std::to_string(value) + " at " : "8 random bytes at ") +
                       std::to_string(at);
    // All random values are drawn before the damage function exists, so the function itself draws
    // nothing and the message above matches what it applies.
    uint32_t fill = static_cast<uint32_t>(rng());
    damaged_run(dir, ds, name, seal, what, [&](std::vector<uint8_t>& b) {
      // Mode 0 flips one bit and mode 1 sets one byte. Mode 2 writes up to 8 bytes: the four bytes
      // of fill twice, each xored with k * 37 so that the two halves differ.
      if (mode == 0) b[at] ^= static_cast<uint8_t>(1 << bit);
      else if (mode == 1) b[at] = value;
      else
        for (size_t k = 0; k < 8 && at + k < b.size(); ++k) b[at + k] = static_cast<uint8_t>(fill >> (k % 4 * 8)) ^ static_cast<uint8_t>(k * 37);
    });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(EngineCorruption, IndexFieldsAtExtremes) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("fields");
  std::mt19937 rng(kSeed + 2);
  for (const std::string& name : file_names(ds)) {
    if (!is_subfile(name)) continue;
    const std::vector<uint8_t>& f = ds.files.at(name);
    std::vector<Field> fields = index_fields(f);
    // Shuffling before the cut to 24 makes the kept fields a random sample of the whole index, not
    // just the first ones found.
    std::shuffle(fields.begin(), fields.end(), rng);
    if (fields.size() > 24) fields.resize(24);
    for (const Field& fd : fields) {
      std::vector<int64_t> values = extremes(f.size());
      for (int k = 0; k < 2; ++k) {
        int64_t v = values[rng() % values.size()];
        // Resealed in each case, so that the value reaches the index readers and is not stopped by
        // the size and check value.
        damaged_run(dir, ds, name, true, std::to_string(fd.width) + "-byte field at " + std::to_string(fd.at) + " = " + std::to_string(v),
                    [&](std::vector<uint8_t>& b) { set_field(b, fd, v); });
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  // The main header: sub-file count, entries, the type table, the check block
  // and update list places.
  const std::vector<uint8_t>& h = ds.files.at(mapc::kMainFileName);
  std::vector<Field> fields = {{366, 2}, {384, 2}, {384 + 8, 4}, {384 + 32, 2}, {384 + 32 + 8, 4}, {1920, 4},
                               {1924, 4}, {1928, 4}, {1932, 4}, {2036, 4}, {2040, 4}, {2044, 4}};
  for (const Field& fd : fields)
    for (int64_t v : extremes(h.size())) {
      // Fields from 2036 on are not resealed, since reseal itself writes the size of the check
      // block into the header and the new block behind it.
      damaged_run(dir, ds, mapc::kMainFileName, fd.at < 2036, "field at " + std::to_string(fd.at) + " = " + std::to_string(v),
                  [&](std::vector<uint8_t>& b) { set_field(b, fd, v); });
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// Units that inflate cleanly to damaged blocks: the blocks are damaged before
// the writer packs them, so the damage reaches the block readers.
namespace {

// A named change to one raw block. The functions work in place and must cope with a block of any
// length, including an empty one.
struct BlockDamage {
  std::string what;
  std::function<void(std::vector<uint8_t>&, std::mt19937&)> apply;
};

std::vector<BlockDamage> block_damages() {
  std::vector<BlockDamage> out;
  const int32_t values[] = {0, -1, 0x7FFFFFFF, INT32_MIN, 52, 71, 72};
  for (int at : {cell_block::kItemTable, cell_block::kPointArray, cell_block::kTextArea})
    for (int32_t v : values)
      out.push_back({"word " + std::to_string(at) + " = " + std::to_string(v), [at, v](std::vector<uint8_t>& b, std::mt19937&) {
                       // A block too short for the word is left as it is, so this damage can pass
                       // over small blocks.
                       if (b.size() >= static_cast<size_t>(at) + 4) wr_i32(b.data() + at, v);
                     }});
  for (int at : {cell_block::kGroupCount, cell_block::kItemCount, cell_block::kGroupTable})
    for (int v : {0, -1, 0x7FFF, 1000})
      out.push_back({"short " + std::to_string(at) + " = " + std::to_string(v), [at, v](std::vector<uint8_t>& b, std::mt19937&) {
                       if (b.size() >= static_cast<size_t>(at) + 2) wr_i16(b.data() + at, static_cast<int16_t>(v));
                     }});
  out.push_back({"size word = 1 and group table at the end", [](std::vector<uint8_t>& b, std::mt19937&) {
                   // Writes only the group table offset, 4 bytes before the block's end, so that
                   // not even one entry fits behind it. The field is a signed 16-bit one, hence
                   // the cap at 0x7FFF. A block of 100 bytes gets 96.
                   if (b.size() >= cell_block::kHeaderSize)
                     wr_i16(b.data() + cell_block::kGroupTable, static_cast<int16_t>(std::min<size_t>(b.size() - 4, 0x7FFF)));
                 }});
  out.push_back({"extended flag set on a short header", [](std::vector<uint8_t>& b, std::mt19937&) {
                   if (b.size() >= cell_block::kHeaderSize) b[cell_block::kExtended] = 1;
                 }});
  out.push_back({"extended flag cleared", [](std::vector<uint8_t>& b, std::mt19937&) {
                   if (b.size() >= cell_block::kHeaderSize) b[cell_block::kExtended] = 0;
                 }});
  for (int32_t v : {-1, 0x7FFFFFFF, 60000, 100})
    out.push_back({"extended words = " + std::to_string(v), [v](std::vector<uint8_t>& b, std::mt19937& rng) {
                     constexpr size_t kEnd = cell_block::kExtendedAt + cell_block::kExtendedSize;
                     if (b.size() < kEnd) return;
                     // Each word of the extended header is hit with an even chance, so sound and
                     // damaged words stand side by side.
                     for (size_t at = cell_block::kExtendedAt; at + 4 <= kEnd; at += 4)
                       if (rng() % 2) wr_i32(b.data() + at, v);
                   }});
  for (int32_t v : {-1, 0x7FFFFFFF, 30000, 0})
    out.push_back({"group entries = " + std::to_string(v), [v](std::vector<uint8_t>& b, std::mt19937& rng) {
                     namespace cb = cell_block;
                     if (b.size() < cb::kHeaderSize) return;
                     // The table's place is read from the block, and the loop below stops at the
                     // first entry that does not lie whole inside it.
                     int64_t table = rd_i16(b.data() + cb::kGroupTable);
                     int groups = rd_i16(b.data() + cb::kGroupCount);
                     constexpr int64_t kEntry = cb::kGroupEntrySize;
                     for (int g = 0; g < groups; ++g) {
                       int64_t e = table + kEntry * g;
                       if (e < 0 || e + kEntry > static_cast<int64_t>(b.size())) break;
                       // the record count, the value or the first record
                       int field = cb::kGroupRecords + 4 * static_cast<int>(rng() % 3);
                       // One of three neighbouring words is drawn for each entry, so the groups of
                       // one block can be damaged in different ways.
                       wr_i32(b.data() + e + field, v);
                     }
                   }});
  for (size_t n : {0, 1, 40, 51, 52, 72, 73, 100, 127, 128, 140})
    out.push_back({"cut to " + std::to_string(n), [n](std::vector<uint8_t>& b, std::mt19937&) {
                     // Only ever shortens: a block that is already small enough keeps its size.
                     if (b.size() > n) b.resize(n);
                   }});
  out.push_back({"cut in half", [](std::vector<uint8_t>& b, std::mt19937&) { b.resize(b.size() / 2); }});
  out.push_back({"random bytes", [](std::vector<uint8_t>& b, std::mt19937& rng) {
                   for (int k = 0; k < 24 && !b.empty(); ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
                 }});
  out.push_back({"random header bytes", [](std::vector<uint8_t>& b, std::mt19937& rng) {
                   // Only the first 128 bytes are hit, and blocks shorter than that are left
                   // alone.
                   for (int k = 0; k < 12 && b.size() >= 128; ++k) b[rng() % 128] = static_cast<uint8_t>(rng());
                 }});
  return out;
}

// Applies one damage to a block of each cell (layers drawn per cell).
Cells damage_blocks(const Cells& cells, const BlockDamage& d, std::mt19937& rng) {
  // The cells are copied, so the shared data set keeps its sound blocks.
  Cells out = cells;
  for (auto& [k, b] : out) {
    std::vector<int> layers;
    for (auto& [layer, raw] : b.layers)
      if (!raw.empty()) layers.push_back(layer);
    if (layers.empty()) continue;
    // Most cells get one block damaged, some all of theirs.
    if (rng() % 4 == 0) {
      // About one cell in four comes here and has the same kind of damage applied to each of its
      // non-empty layers.
      for (int layer : layers) d.apply(b.layers[layer], rng);
    } else {
      d.apply(b.layers[layers[rng() % layers.size()]], rng);
    }
    for (auto& [layer, raw] : b.layers)
      if (raw.empty()) raw.push_back(0);  // an empty block is no unit; keep a one-byte one
  }
  return out;
}

// Applies every step-th damage, packs the whole data set again and drives it. Since the files are
// written after the damage, their sizes and check values match, and the damage shows only once a
// unit is inflated. drive still gets the undamaged set, for its cell ids.
void garbage_units(const DataSet& ds, const std::string& tag, uint32_t seed, size_t step, int64_t heap = 6 << 20) {
  std::string dir = run_dir(tag);
  std::mt19937 rng(seed);
  std::vector<BlockDamage> damages = block_damages();
  for (size_t i = 0; i < damages.size(); i += step) {
    Cells cells = damage_blocks(ds.cells, damages[i], rng);
    Files files;
    ASSERT_TRUE(assemble(cells, ds.version, files));
    install(dir, files);
    Pass run{"units: " + damages[i].what, heap};
    drive(dir, ds, run, 120);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

// Takes the damages with even index; the test ending in B takes the odd ones, so together they
// cover the list.
TEST(EngineCorruption, UnitsInflatingToGarbageA) { garbage_units(town(), "units_a", kSeed + 3, 2); }

// Monaco's units in the smallest heap the engine lays out, so that the cache
// keeps evicting and compacting between damaged blocks.
TEST(EngineCorruption, UnitsInflatingToGarbageInATightHeap) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  const DataSet& ds = monaco();
  ASSERT_FALSE(ds.files.empty());
  // The regions the open carves come out of the block too: measure them, then
  // ask for a heap of 640 KB.
  std::string dir = run_dir("units_tight_probe");
  install(dir, ds.files);
  int64_t regions = 0;
  {
    Engine e(dir, kTmqDalMinHeap);
    tmq_dal_open_data_set(e.work);
    ASSERT_NE(e.work->state.pool, nullptr);
    // Whatever the area holds beyond the heap that was asked for belongs to the regions carved by
    // the open.
    regions = e.work->state.pool->area_size - kTmqDalMinHeap;
  }
  // With regions of 100000 bytes, 655360 - 100000 = 555360 are asked for, and the area comes to
  // 640 KB again.
  garbage_units(ds, "units_tight", kSeed + 8, 3, (640 << 10) - regions);
}

TEST(EngineCorruption, UnitsInflatingToGarbageB) {
  // The other half of the damages, with other draws.
  const DataSet& ds = town();
  std::string dir = run_dir("units_b");
  std::mt19937 rng(kSeed + 4);
  std::vector<BlockDamage> damages = block_damages();
  // Starts at 1 and steps by 2, which gives the damages the first of the two tests leaves out.
  for (size_t i = 1; i < damages.size(); i += 2) {
    Cells cells = damage_blocks(ds.cells, damages[i], rng);
    Files files;
    ASSERT_TRUE(assemble(cells, ds.version, files));
    install(dir, files);
    Pass run{"units: " + damages[i].what};
    drive(dir, ds, run, 120);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A unit that failed to load answers the same status to later requests
// without a look through the sources, until the data set is opened again: the
// unit file is cut after the open, so that a unit behind the cut fails, and
// then written back whole in place.
TEST(EngineCorruption, AFailedUnitIsLookedForAgainOnlyAfterTheSetIsOpenedAgain) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("failed_unit");
  install(dir, ds.files);
  // The largest file is taken as the one holding most of the unit data, so that half of it is
  // likely to cut off some units.
  auto units = std::max_element(ds.files.begin(), ds.files.end(),
                                [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  const std::string path = dir + "/" + units->first;
  int32_t cell = 0, layer = 0;
  int failed = 0;
  {
    Engine e(dir, 6 << 20);
    tmq_dal_open_data_set(e.work);
    std::filesystem::resize_file(path, units->second.size() / 2);
    for (auto it = ds.cells.begin(); it != ds.cells.end() && failed == 0; ++it)
      for (const auto& [l, raw] : it->second.layers) {
        // Layers from 25 on are not used for the search.
        if (l >= 25) continue;
        const int32_t id = static_cast<int32_t>(mapc::cell_id(it->first.level, it->first.col, it->first.row));
        TmqDalBlock* b = nullptr;
        int rc = tmq_dal_load_unit(e.work, id, l, &b);
        if (rc == 0) tmq_dal_give_back(e.work, id, l);
        // A unit the data set does not have is no failed load, so the search goes on.
        if (rc == 0 || rc == kTmqDalNoData) continue;
        // Remembers the first failure. The outer loop ends as soon as failed is no longer 0.
        cell = id, layer = l, failed = rc;
        break;
      }
    ASSERT_NE(failed, 0) << "no unit lies behind the cut";
    {
      // Opened for reading and writing without truncation, so the bytes go back into the same file
      // and a handle that is still open sees them too.
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.write(reinterpret_cast<const char*>(units->second.data()), static_cast<std::streamsize>(units->second.size()));
      ASSERT_TRUE(f.good());
    }
    TmqDalBlock* b = nullptr;
    // The file is whole again, yet the old status must come back and no block with it.
    EXPECT_EQ(tmq_dal_load_unit(e.work, cell, layer, &b), failed) << "cell " << cell << " layer " << layer;
    EXPECT_EQ(b, nullptr);
  }
  // A new engine opens the set afresh, and the same unit must now load. This shows that the
  // earlier refusal came from memory and not from the file.
  Engine e(dir, 6 << 20);
  tmq_dal_open_data_set(e.work);
  TmqDalBlock* b = nullptr;
  ASSERT_EQ(tmq_dal_load_unit(e.work, cell, layer, &b), 0) << "cell " << cell << " layer " << layer;
  EXPECT_EQ(b->cell_id, cell);
  tmq_dal_give_back(e.work, cell, layer);
}

// A record is handed out only when it lies whole in its block: a road block
// cut inside its first or second record of a group.
TEST(EngineCorruption, RecordsRunningPastTheBlockEndAreNotHandedOut) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  // Points into the shared data set, which lives as long as the program, so it stays valid after
  // the search.
  const mapc::CellKey* key = nullptr;
  int32_t first = 0;
  for (const auto& [k, b] : ds.cells) {
    auto it = b.layers.find(2);
    if (it == b.layers.end() || it->second.size() < 200) continue;
    const std::vector<uint8_t>& raw = it->second;
    namespace cb = cell_block;
    int64_t table = rd_i16(raw.data() + cb::kGroupTable);
    if (rd_i16(raw.data() + cb::kGroupCount) < 1 || table + static_cast<int64_t>(cb::kGroupEntrySize) > static_cast<int64_t>(raw.size()))
      continue;
    // The first group must be of code 5, whose records are 24 bytes, and must have two of them, or
    // the second cut would have nothing to split.
    if (rd_i16(raw.data() + table + cb::kGroupCode) != 5 || rd_i32(raw.data() + table + cb::kGroupRecords) < 2) continue;
    first = rd_i32(raw.data() + table + cb::kGroupFirst);
    // Both records have to lie whole in the undamaged block, so that the cuts below are what
    // removes them.
    if (first > 72 && first + 48 < static_cast<int32_t>(raw.size())) {
      key = &k;
      break;
    }
  }
  ASSERT_NE(key, nullptr);
  const int32_t id = static_cast<int32_t>(mapc::cell_id(key->level, key->col, key->row));
  std::string dir = run_dir("records");
  // Cut 10 bytes into the first record: none; 10 bytes into the second: one.
  for (int whole : {0, 1}) {
    Cells cells = ds.cells;
    // With first at 200 the block is cut to 210 or 234 bytes. The first cut splits record 0; the
    // second leaves bytes 200 to 223 whole and splits record 1.
    cells[*key].layers[2].resize(static_cast<size_t>(first + 24 * whole + 10));
    Files files;
    ASSERT_TRUE(assemble(cells, ds.version, files));
    install(dir, files);
    Engine e(dir, 4 << 20);
    e.work->record_size[0] = record_size;
    TmqDalCell c;
    ASSERT_EQ(tmq_dal_get_cell(id, 2, &c), 0);
    ASSERT_EQ(tmq_dal_select_group(0, &c), 0);
    int n = 0;
    for (const uint8_t* r = tmq_dal_next_record(&c); r != nullptr; r = tmq_dal_next_record(&c)) {
      EXPECT_LE(r + 24, c.data + c.size);
      ++n;
    }
    EXPECT_EQ(n, whole);
    EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  }
}

// ---- update tables ----

namespace {

// The buffer starts at the largest size the stream can need and is then cut to the size zlib
// reports. A failure gives an empty vector.
std::vector<uint8_t> deflate(const std::vector<uint8_t>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(n);
  if (compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  out.resize(n);
  return out;
}

// How the rows of an update table are damaged: the stored bytes and the
// unpacked size given for them (nullopt: the column left empty).
struct RowDamage {
  // The stored bytes and the stated size come from two separate functions, so a row can have sound
  // bytes with a false size or the other way round.
  std::string what;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, std::mt19937&)> data;
  std::function<int64_t(const std::vector<uint8_t>& raw)> unpacked;  // < INT64_MIN + 1: not set
};

constexpr int64_t kNotSet = INT64_MIN;

std::vector<RowDamage> row_damages() {
  // These two are the sound pair. Most of the damages below keep one of them and replace the
  // other.
  auto packed = [](const std::vector<uint8_t>& raw, std::mt19937&) { return deflate(raw); };
  auto size = [](const std::vector<uint8_t>& raw) { return static_cast<int64_t>(raw.size()); };
  std::vector<RowDamage> out = {{"sound packed rows", packed, size}};
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{0x7FFFFFFF}, int64_t{1}, int64_t{72}})
    out.push_back({"unpacked size " + std::to_string(v), packed, [v](const std::vector<uint8_t>&) { return v; }});
  out.push_back({"unpacked size one short", packed, [](const std::vector<uint8_t>& raw) { return static_cast<int64_t>(raw.size()) - 1; }});
  out.push_back({"unpacked size half", packed, [](const std::vector<uint8_t>& raw) { return static_cast<int64_t>(raw.size()) / 2; }});
  out.push_back({"unpacked size far too large", packed, [](const std::vector<uint8_t>& raw) { return static_cast<int64_t>(raw.size()) + 4000000; }});
  out.push_back({"unpacked size left empty", packed, [](const std::vector<uint8_t>&) { return kNotSet; }});
  out.push_back({"packed stream cut in half",
                 [](const std::vector<uint8_t>& raw, std::mt19937&) {
                   std::vector<uint8_t> p = deflate(raw);
                   p.resize(p.size() / 2);
                   return p;
                 },
                 size});
  out.push_back({"random bytes",
                 [](const std::vector<uint8_t>& raw, std::mt19937& rng) {
                   // At least five bytes are made, even from an empty block.
                   std::vector<uint8_t> p(raw.size() / 3 + 5);
                   for (auto& b : p) b = static_cast<uint8_t>(rng());
                   return p;
                 },
                 size});
  // A single stored byte with a stated size of 1, so both lengths agree although 0x78 is only the
  // usual first byte of a zlib stream.
  out.push_back({"one byte", [](const std::vector<uint8_t>&, std::mt19937&) { return std::vector<uint8_t>{0x78}; },
                 [](const std::vector<uint8_t>&) { return int64_t{1}; }});
  out.push_back({"plain block cut to 40 bytes",
                 [](const std::vector<uint8_t>& raw, std::mt19937&) {
                   // The block is stored unpacked, and the stated size is cut by the same rule, so
                   // that the two agree.
                   return std::vector<uint8_t>(raw.begin(), raw.begin() + std::min<size_t>(40, raw.size()));
                 },
                 [](const std::vector<uint8_t>& raw) { return static_cast<int64_t>(std::min<size_t>(40, raw.size())); }});
  out.push_back({"plain block with random header bytes",
                 [](const std::vector<uint8_t>& raw, std::mt19937& rng) {
                   std::vector<uint8_t> p = raw;
                   for (int k = 0; k < 16 && p.size() >= 128; ++k) p[rng() % 128] = static_cast<uint8_t>(rng());
                   return p;
                 },
                 size});
  return out;
}

}  // namespace

// The newest update table ('C', number 0) of the data set's version in the
// "PATCHES" folder, rows {cell, layer} with stored data and unpacked size.
struct PatchTable {
  dal_test::WorkArea wa{tmq_cdt_get_work_size(1000, 20, 8)};
  bool ok = false;
  // Creates the table file under the name the engine's own function builds for the folder and
  // version, so that the engine looks for exactly this file. ok tells whether that worked and has
  // to be tested before the first put.
  PatchTable(const std::string& dir, const char* version) {
    std::filesystem::create_directories(dir + "/PATCHES");
    char name[512];
    tmq_dal_make_patch_table_name(dir.c_str(), '/', version, 0, 'C', name, sizeof name, "", 1);
    const std::string full = name;
    std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                      dal_test::column(0, 4, "UnzipSize")};
    // The full name is split after its last slash, because the table takes its folder and its file
    // name apart.
    auto p = dal_test::params(full.substr(0, full.rfind('/') + 1), full.substr(full.rfind('/') + 1), 1000, cols, 8);
    ok = tmq_cdt_create_named(&p, wa.data(), wa.size) == 0;
  }
  // Empty data leaves column 1 unset, kNotSet the unpacked size.
  void put(int32_t cell, int32_t layer, const std::vector<uint8_t>& data, int64_t unpacked) {
    // The key is the cell id followed by the layer, four bytes each. Putting the same pair again
    // finds the existing row.
    uint8_t key[8];
    wr_i32(key, cell);
    wr_i32(key + 4, layer);
    // This makes the row current, and the two column calls below write to it. An assertion that
    // fails here ends only put, so callers look at HasFatalFailure.
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), key), nullptr);
    if (!data.empty()) {
      ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, data.data(), static_cast<int32_t>(data.size())), 0);
    }
    if (unpacked != kNotSet) {
      int32_t n = static_cast<int32_t>(unpacked);
      ASSERT_EQ(tmq_cdt_set_column(wa.table(), 2, &n, 4), 4);
    }
  }
  // Has to be called before an engine opens the folder, so that the finished table is on disk.
  bool close() { return tmq_cdt_close(wa.table()) == 0; }
};

// Units served from an update table beside the map files: rows whose stored
// bytes or unpacked size are damaged.
TEST(EngineCorruption, UpdateTableRowsDamaged) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("updates");
  std::mt19937 rng(kSeed + 9);
  char version[32] = {};
  // At most 31 bytes are copied into 32 zeroed ones, so the version text ends in a zero.
  std::memcpy(version, ds.version.data(), std::min<size_t>(31, ds.version.size()));
  for (const RowDamage& d : row_damages()) {
    // Installing again for each damage also removes the PATCHES folder with the table of the one
    // before.
    install(dir, ds.files);
    PatchTable table(dir, version);
    ASSERT_TRUE(table.ok);
    size_t rows = 0;
    for (const auto& [k, b] : ds.cells) {
      // The limit is tested once per cell, so the layers of the last cell can take the rows past
      // 60.
      if (k.level > 2 || rows >= 60) continue;
      for (const auto& [layer, raw] : b.layers) {
        if (raw.empty()) continue;
        table.put(static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row)), layer, d.data(raw, rng),
                  d.unpacked(raw));
        if (::testing::Test::HasFatalFailure()) return;
        ++rows;
      }
    }
    ASSERT_TRUE(table.close());
    Pass run{"update rows: " + d.what};
    drive(dir, ds, run, 120);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A unit of an update table whose row states another unpacked size than the
// unit has is refused with 209; the stated size met, it is served.
TEST(EngineCorruption, UpdateRowsUnpackingToAnotherSizeThanStatedAreRefused) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  char version[32] = {};
  std::memcpy(version, ds.version.data(), std::min<size_t>(31, ds.version.size()));
  // A block of 500 bytes is stated as 500, 499 and 501; only the first may be served.
  const struct {
    const char* what;
    int64_t off;
    int rc;
  } cases[] = {{"stated size met", 0, 0}, {"stated one byte short", -1, 209}, {"stated one byte long", 1, 209}};
  for (const auto& c : cases) {
    std::string dir = run_dir("update_sizes");
    install(dir, ds.files);
    PatchTable table(dir, version);
    ASSERT_TRUE(table.ok);
    std::vector<std::pair<int32_t, int32_t>> units;
    for (const auto& [k, b] : ds.cells) {
      if (k.level > 2 || units.size() >= 8) continue;
      for (const auto& [layer, raw] : b.layers) {
        // Blocks under 16 bytes are left out of this test.
        if (raw.size() < 16) continue;
        int32_t cell = static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row));
        table.put(cell, layer, deflate(raw), static_cast<int64_t>(raw.size()) + c.off);
        units.emplace_back(cell, layer);
      }
    }
    ASSERT_TRUE(table.close());
    ASSERT_FALSE(units.empty());
    Engine e(dir, 8 << 20);
    tmq_dal_open_data_set(e.work);
    for (const auto& [cell, layer] : units) {
      TmqDalBlock* b = nullptr;
      EXPECT_EQ(tmq_dal_load_unit(e.work, cell, layer, &b), c.rc) << c.what << " cell " << cell << " layer " << layer;
      if (b != nullptr) tmq_dal_give_back(e.work, cell, layer);
      if (c.rc != 0) {
        // A refused unit must not stay behind in the cache, where a later request could find it.
        EXPECT_EQ(tmq_dal_find_block(&e.work->cache, cell, layer), nullptr) << c.what;
      }
    }
    EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache)) << c.what;
  }
}

// Blocks of the layers the compiler does not write (sub-layers 39 and 42,
// chains 47 and 48, parts 43 and the small layers), served from an update
// table: a real block header relabelled, then damaged bodies and fields.
TEST(EngineCorruption, OtherLayerBlocksDamaged) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("layers");
  std::mt19937 rng(kSeed + 11);
  char version[32] = {};
  std::memcpy(version, ds.version.data(), std::min<size_t>(31, ds.version.size()));
  std::vector<BlockDamage> damages = block_damages();
  for (int round = 0; round < 12; ++round) {
    install(dir, ds.files);
    PatchTable table(dir, version);
    ASSERT_TRUE(table.ok);
    const BlockDamage& d = damages[rng() % damages.size()];
    size_t cells = 0;
    for (const auto& [k, b] : ds.cells) {
      auto road = b.layers.find(2);
      // The counter comes last in the condition, so only level 2 cells with a large enough road
      // block use up the eight places.
      if (k.level != 2 || road == b.layers.end() || road->second.size() < 200 || cells++ >= 8) continue;
      for (int layer : {3, 39, 42, 43, 47, 48, 7, 8, 18, 20, 22, 30, 38, 40, 41}) {
        // The first 128 bytes of a real road block serve as the header, so the place and scale
        // fields are plausible and only the layer byte and what follows are changed.
        std::vector<uint8_t> block(road->second.begin(), road->second.begin() + 128);
        block[cell_block::kLayer] = static_cast<uint8_t>(layer);
        block[cell_block::kExtended] = static_cast<uint8_t>(rng() % 2);
        // A directory of sub-layer entries or a group table, then random records.
        size_t body = 20 + 28 * (rng() % 12);
        // The body is 20 to 328 random bytes. The minimum matters: with the directory at 128, the
        // word at offset 16 ends exactly at byte 148, the smallest size the block can have.
        for (size_t i = 0; i < body; ++i) block.push_back(static_cast<uint8_t>(rng()));
        int32_t dir_at = block[45] ? 128 : 52;
        wr_i32(block.data() + dir_at + 8, static_cast<int32_t>(rng() % 16));
        // Gives an offset from 148 to 211, which may lie in the body or, for a short one, at or
        // past the block's end.
        wr_i32(block.data() + dir_at + 16, static_cast<int32_t>(148 + rng() % 64));
        wr_i16(block.data() + 40, static_cast<int16_t>(rng() % 3));
        wr_i16(block.data() + 42, static_cast<int16_t>(rng() % 8));
        wr_i16(block.data() + 46, static_cast<int16_t>(dir_at));
        // Half of the blocks get a damage from the common list on top of the random body. It may
        // empty the block, hence the check after it.
        if (rng() % 2) d.apply(block, rng);
        if (block.empty()) block.push_back(0);
        // The stated size equals the stored one, which is how a block is put into the table
        // unpacked.
        table.put(static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row)), layer, block,
                  static_cast<int64_t>(block.size()));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    ASSERT_TRUE(table.close());
    Pass run{"other layers, round " + std::to_string(round) + ": " + d.what};
    drive(dir, ds, run, 60);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Feature queries over damaged rows: the quad-key tile table (kinds 6 and 17)
// and the received-block table (kinds 3, 7 and 16).
TEST(EngineCorruption, FeatureQueryRowsDamaged) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("query");
  install(dir, ds.files);
  std::mt19937 rng(kSeed + 10);
  auto garbage = [&](size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
  };
  std::vector<int32_t> ids;
  for (const auto& [k, b] : ds.cells)
    if (ids.size() < 12) ids.push_back(static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row)));
  // The tile table: size word, then the data.
  {
    // The inner scope finishes and closes the table before the engine below is created and opens
    // the folder.
    std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(0, 4, "Size"),
                                      dal_test::column(6, 8, "Data")};
    auto p = dal_test::params(dir + "/", "P-1T", 200, cols, 8);
    dal_test::WorkArea wa(tmq_cdt_get_work_size(200, 20, 8));
    ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
    const int32_t heads[] = {0, -1, 0x7FFFFFFF, 1, 8};
    for (size_t i = 0; i < ids.size(); ++i) {
      std::vector<uint8_t> data = garbage(1 + rng() % 300);
      // Rows with an odd index state the true size of their data; the others get one of five fixed
      // values that has nothing to do with it.
      int32_t head = i % 2 ? static_cast<int32_t>(data.size()) : heads[rng() % 5];
      for (int kind : {6, 17}) {
        uint8_t key[8] = {};
        wr_i32(key, ids[i]);
        key[4] = static_cast<uint8_t>(kind);
        // For kind 17 the key holds '1' in byte 5 and leaves byte 4 zero, in place of the kind
        // number used for kind 6.
        if (kind == 17) key[4] = 0, key[5] = '1';
        ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), key), nullptr);
        ASSERT_EQ(tmq_cdt_set_column(wa.table(), 1, &head, 4), 4);
        // Every third row has a size but no data column at all.
        if (i % 3 != 2) {
          ASSERT_GT(tmq_cdt_set_column(wa.table(), 2, data.data(), static_cast<int32_t>(data.size())), 0);
        }
      }
    }
    ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  }
  Engine e(dir, 6 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(tmq_dal_open_dbuf(w, dir.c_str()), 0);
  Pass run{"feature query rows"};
  // Received blocks: garbage, a stream that inflates to garbage, four bytes.
  const int scramble = static_cast<int8_t>(w->state.header[0][322]);
  std::vector<TmqFeatureKey> keys;
  for (size_t i = 0; i < ids.size(); ++i) {
    TmqFeatureKey k3, k7, k16{ids[i], 16, 0, 0, 0};
    tmq_dal_make_key3(ids[i], &k3);
    tmq_dal_make_key7(ids[i], 2, &k7);
    // Three sorts take turns: garbage packed properly, plain garbage that is no packed unit, and
    // four fixed bytes.
    std::vector<uint8_t> data = i % 3 == 0   ? mapc::pack_unit(garbage(500), scramble, 6)
                                : i % 3 == 1 ? garbage(1 + rng() % 200)
                                             : std::vector<uint8_t>{1, 2, 3, 4};
    for (const TmqFeatureKey& k : {k3, k7, k16}) {
      ASSERT_EQ(tmq_dal_store_key_block(&k, data.data(), static_cast<int32_t>(data.size())), 0);
      keys.push_back(k);
    }
    keys.push_back(TmqFeatureKey{ids[i], 6, 0, 0, 0});
    keys.push_back(TmqFeatureKey{ids[i], 17, 0, 0, 0});
  }
  for (int pass = 0; pass < 2; ++pass)  // the second pass finds what the first cached
    for (const TmqFeatureKey& k : keys) {
      TmqDalCell c;
      int rc = tmq_dal_query(&k, &c, nullptr, 0);
      note(run, rc == kTmqDalRequested || rc == kTmqDalServiceRefused ? 0 : rc, "query");
      if (rc == 0) {
        // A successful query must rest on a cached block that is held for the caller, and the
        // cell's data must lie inside that block.
        const TmqDalBlock* b = tmq_dal_find_block(&w->cache, c.cell_id, c.kind);
        ASSERT_NE(b, nullptr) << "kind " << int{k.kind};
        EXPECT_GE(b->ref_count, 1);
        EXPECT_TRUE(in_block(b, c.data, c.size)) << "kind " << int{k.kind};
        tmq_dal_free_cell(&c);
      }
      expect_unheld(w, run, "a query");
      if (::testing::Test::HasFatalFailure()) break;
    }
  tmq_dal_reset_dbuf(w);
  EXPECT_GT(run.statuses[0], 0u);
  // This test does not go through drive, so it adds its run to the totals itself.
  ++g_totals.runs;
  for (const auto& [rc, n] : run.statuses) g_totals.statuses[rc] += n;
}

// ---- partition form ----

namespace {

// Builds the map files in the folder, has them turned into partition form there and reads the
// result back. The returned files can then be damaged in memory and installed again and again.
Files partition_files(const DataSet& ds, const Cells& cells, const std::string& dir) {
  engine_test::Town t;
  t.dir = dir;
  t.cells = cells;
  // The main map file stays (its header), the map files of the units go.
  Files map_form;
  if (!assemble(cells, ds.version, map_form)) return {};
  install(dir, map_form);
  engine_test::write_partition_form(t, mapc::kDefaultScrambleType, ds.version);
  Files files;
  // Only the files directly in the folder are read, not those of subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = engine_test::read_file(entry.path().string());
  return files;
}

}  // namespace

TEST(EngineCorruption, PartitionFormDamaged) {
  const DataSet& ds = town();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("part");
  Files base = partition_files(ds, ds.cells, dir);
  // Without these three files the set would not be in partition form and the damage below would
  // test something else.
  ASSERT_TRUE(base.count("NAVISTS.QVD") && base.count("P1M.QVD") && base.count("NAVIPKG.QVD"));
  {
    install(dir, base);
    Pass run{"partition form undamaged"};
    drive(dir, ds, run);
    EXPECT_GT(run.fetched, 50u);
    EXPECT_GT(run.records, 100u);
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::mt19937 rng(kSeed + 5);
  for (const auto& [name, bytes] : base) {
    // Other files of the folder are installed unchanged in each run.
    if (name.find(".QVD") == std::string::npos) continue;
    std::set<size_t> cuts = {0, 3, 259, 260, 2048, 2052, 2100, 2304, bytes.size() / 3, bytes.size() - 1};
    for (int k = 0; k < 3; ++k) cuts.insert(rng() % bytes.size());
    for (size_t at : cuts) {
      if (at >= bytes.size()) continue;
      Files files = base;
      files[name].resize(at);
      install(dir, files);
      Pass run{"partition " + name + " cut at " + std::to_string(at)};
      drive(dir, ds, run, 120);
      if (::testing::Test::HasFatalFailure()) return;
    }
    for (int k = 0; k < 14; ++k) {
      Files files = base;
      std::vector<uint8_t>& f = files[name];
      // For NAVISTS.QVD every second draw falls behind byte 2048; the remaining draws, and those
      // for other files, fall anywhere.
      size_t at = name == "NAVISTS.QVD" && k % 2 ? 2048 + rng() % std::max<size_t>(1, f.size() - 2048) : rng() % f.size();
      // Rounded down to a multiple of 4, so that a whole stored word is replaced and not parts of
      // two.
      at = std::min(at, f.size() - 1) & ~size_t{3};
      std::vector<int64_t> values = extremes(f.size());
      int64_t v = values[rng() % values.size()];
      std::string what;
      if (k % 3 == 0) {
        f[at] ^= static_cast<uint8_t>(1 << (rng() % 8));
        what = "bit flipped at " + std::to_string(at);
      } else if (at + 4 <= f.size()) {
        // Written only where four bytes are left before the end of the file.
        wr_u32(f.data() + at, static_cast<uint32_t>(v));
        what = "word at " + std::to_string(at) + " = " + std::to_string(v);
      }
      install(dir, files);
      Pass run{"partition " + name + " " + what};
      drive(dir, ds, run, 120);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Garbage units in partition form.
  std::vector<BlockDamage> damages = block_damages();
  // Every fourth damage is used here, since each one packs the set and converts it to partition
  // form again.
  for (size_t i = 0; i < damages.size(); i += 4) {
    Cells cells = damage_blocks(ds.cells, damages[i], rng);
    Files files = partition_files(ds, cells, dir);
    install(dir, files);
    Pass run{"partition units: " + damages[i].what};
    drive(dir, ds, run, 120);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// ---- Monaco ----

namespace {

// Made once, and a failed read is kept as an empty set. Tests therefore check for the shared data
// before their first call.
const DataSet& monaco() {
  static DataSet ds = [] {
    DataSet d;
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, st, err)) {
      ADD_FAILURE() << err;
      return d;
    }
    compile(model, d);
    return d;
  }();
  return ds;
}

}  // namespace

TEST(EngineCorruption, MonacoDamaged) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  const DataSet& ds = monaco();
  ASSERT_FALSE(ds.files.empty());
  std::string dir = run_dir("monaco");
  install(dir, ds.files);
  // Runs before any damage, so that a problem with the reference data is not taken for a result of
  // the damage.
  expect_baseline(dir, ds);
  if (::testing::Test::HasFatalFailure()) return;
  std::mt19937 rng(kSeed + 6);
  for (const std::string& name : file_names(ds)) {
    const std::vector<uint8_t>& f = ds.files.at(name);
    std::vector<size_t> cuts = cut_points(f, rng);
    std::shuffle(cuts.begin(), cuts.end(), rng);
    // Five cuts are drawn per file, a sample of the places the town test goes through completely.
    if (cuts.size() > 5) cuts.resize(5);
    for (size_t at : cuts) {
      damaged_run(dir, ds, name, is_subfile(name), "cut at " + std::to_string(at), [&](std::vector<uint8_t>& b) { b.resize(at); });
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (!is_subfile(name)) continue;
    std::vector<Field> fields = index_fields(f);
    std::shuffle(fields.begin(), fields.end(), rng);
    // Up to six fields per sub-file, each set to one drawn extreme value.
    for (size_t k = 0; k < std::min<size_t>(fields.size(), 6); ++k) {
      std::vector<int64_t> values = extremes(f.size());
      int64_t v = values[rng() % values.size()];
      damaged_run(dir, ds, name, true, "field at " + std::to_string(fields[k].at) + " = " + std::to_string(v),
                  [&](std::vector<uint8_t>& b) { set_field(b, fields[k], v); });
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Takes every fifth block damage, in the default heap; the tight heap test covers this map under
  // memory pressure.
  garbage_units(ds, "monaco_units", kSeed + 7, 5);
}

#endif
