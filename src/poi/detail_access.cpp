// Results of the POI index for the POI module: the code of a found posting and
// the result record of a detail-file record named by its code.
#include "poi/detail_access.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dal/base.h"
#include "poi/keyword_search.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_index.h"
#include "util/inflate.h"
#include "util/text_fold.h"

namespace L = poi_layout;

namespace {

constexpr int32_t kMaxDetailFiles = 49;
constexpr uint32_t kSourceDetailFiles = 7;
constexpr int kNameBytes = 62;
// Bytes of a record's data the character check reads (64 code units).
constexpr int64_t kRecordNameBytes = 128;

// The block of the detail file loaded last.
struct LoadedBlock {
  int32_t file = 0;
  int32_t number = -1;
  TmqPoiBlockEntry entry;
  std::vector<uint8_t> bytes;
};
LoadedBlock g_block;

// The group entry g of the current detail file, and a group's block entry k.
bool group_at(const TmqPoiWorkArea* wa, const TmqPoiDetailHeader& h, int32_t g, TmqPoiGroupEntry* out) {
  uint8_t raw[L::detail::kGroupSize];
  const int64_t at = int64_t{h.group_table} + int64_t{g} * L::detail::kGroupSize;
  return tmq_dal_read_at(raw, wa->file, at, sizeof raw) == 1 &&
         tmq_poi_ReadGroupEntry(ByteSpan(raw, sizeof raw), 0, out);
}
bool block_entry_at(const TmqPoiWorkArea* wa, const TmqPoiGroupEntry& ge, int32_t k, TmqPoiBlockEntry* out) {
  uint8_t raw[L::detail::kBlockSize];
  const int64_t at = int64_t{ge.entries} + int64_t{k} * L::detail::kBlockSize;
  return tmq_dal_read_at(raw, wa->file, at, sizeof raw) == 1 &&
         tmq_poi_ReadBlockEntry(ByteSpan(raw, sizeof raw), 0, out);
}

bool detail_header(const TmqPoiWorkArea* wa, TmqPoiDetailHeader* h) {
  return tmq_poi_ReadDetailHeader(ByteSpan(wa->header, sizeof wa->header), h) && h->group_count >= 0;
}

// The group and block entries of the detail file being scanned, read once at
// the scan's start: finding every block from the start of the tables made a
// scan quadratic in the file's blocks. Groups and block entries that follow
// one that does not read are left out, as a lookup stops there too; so are
// entries beyond the file's room for them: a sound file holds each entry once,
// and a damaged one whose groups all name one long table read it per group.
struct DetailTables {
  bool valid = false;
  std::vector<TmqPoiGroupEntry> groups;
  std::vector<std::vector<TmqPoiBlockEntry>> blocks;  // of each group
  // Every block number an entry holds, in order, and the entry a lookup of it
  // finds (nullptr: none), worked out once for the scan.
  std::vector<int32_t> listed;
  std::vector<const TmqPoiBlockEntry*> found;
};
DetailTables g_tables;

// The indexes 0 .. n-1 not yet taken, the next one from any index found in
// near-constant time: ranges of damaged groups may overlap without bound.
class Untaken {
 public:
  explicit Untaken(size_t n) : next_(n + 1) {
    for (size_t i = 0; i <= n; ++i) next_[i] = i;
  }
  // The first index from i on not taken; n when none is left.
  size_t From(size_t i) {
    while (next_[i] != i) {
      next_[i] = next_[next_[i]];
      i = next_[i];
    }
    return i;
  }
  void Take(size_t i) { next_[i] = i + 1; }

 private:
  std::vector<size_t> next_;
};

size_t listed_from(int32_t number) {
  return static_cast<size_t>(std::lower_bound(g_tables.listed.begin(), g_tables.listed.end(), number) -
                             g_tables.listed.begin());
}

// A lookup takes the first group whose range holds the number and the first
// of that group's entries with it: each listed number is given to the first
// group that holds it, then its entry is looked for in that group alone.
void find_entries() {
  std::vector<int32_t>& listed = g_tables.listed;
  listed.clear();
  for (const std::vector<TmqPoiBlockEntry>& entries : g_tables.blocks)
    for (const TmqPoiBlockEntry& be : entries) listed.push_back(be.number);
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  std::vector<size_t> owner(listed.size(), g_tables.groups.size());
  Untaken unowned(listed.size());
  for (size_t g = 0; g < g_tables.groups.size(); ++g) {
    const TmqPoiGroupEntry& ge = g_tables.groups[g];
    for (size_t i = unowned.From(listed_from(ge.first_block)); i < listed.size() && listed[i] <= ge.last_block;
         i = unowned.From(i + 1)) {
      owner[i] = g;
      unowned.Take(i);
    }
  }
  g_tables.found.assign(listed.size(), nullptr);
  for (size_t g = 0; g < g_tables.groups.size(); ++g)
    for (const TmqPoiBlockEntry& be : g_tables.blocks[g]) {
      const size_t i = listed_from(be.number);
      if (owner[i] == g && g_tables.found[i] == nullptr) g_tables.found[i] = &be;
    }
}

// Reads the entries of a table in one read: those that read whole, up to
// `most`.
template <typename Entry, typename ReadEntry>
void read_table(TmqFile* file, int64_t at, int64_t most, int entry_size, ReadEntry read_entry,
                std::vector<uint8_t>* raw, std::vector<Entry>* out) {
  raw->resize(static_cast<size_t>(std::max<int64_t>(most, 0)) * static_cast<size_t>(entry_size));
  const int64_t got = raw->empty() ? 0 : tmq_file_read_at(file, at, raw->data(), std::ssize(*raw));
  const ByteSpan table(raw->data(), static_cast<size_t>(std::max<int64_t>(got, 0)));
  Entry e;
  for (int64_t k = 0; read_entry(table, k * entry_size, &e); ++k) out->push_back(e);
}

void read_tables(const TmqPoiWorkArea* wa, const TmqPoiDetailHeader& h) {
  g_tables.groups.clear();
  g_tables.blocks.clear();
  const int64_t file_size = std::max<int64_t>(0, tmq_file_size(wa->file));
  std::vector<uint8_t> raw;
  read_table(wa->file, h.group_table, std::min<int64_t>(h.group_count, file_size / L::detail::kGroupSize),
             L::detail::kGroupSize, tmq_poi_ReadGroupEntry, &raw, &g_tables.groups);
  int64_t room = file_size / L::detail::kBlockSize;
  for (const TmqPoiGroupEntry& ge : g_tables.groups) {
    std::vector<TmqPoiBlockEntry>& entries = g_tables.blocks.emplace_back();
    read_table(wa->file, ge.entries, std::min<int64_t>(ge.blocks, room), L::detail::kBlockSize, tmq_poi_ReadBlockEntry,
               &raw, &entries);
    room -= std::ssize(entries);
  }
  find_entries();
  g_tables.valid = true;
}

// Reads and unpacks the block that `be` describes as the loaded block.
int unpack_block(TmqPoiWorkArea* wa, const TmqPoiBlockEntry& be, int32_t number) {
  if (be.unpacked == 0 || be.unpacked > L::detail::kMaxUnpacked || be.stored == 0 ||
      be.stored > L::detail::kMaxUnpacked) {
    return kTmqPoiNotFound;
  }
  std::vector<uint8_t> stored(be.stored);
  if (tmq_dal_read_at(stored.data(), wa->file, be.offset, static_cast<int32_t>(be.stored)) != 1)
    return kTmqPoiNotFound;
  g_block.bytes.assign(be.unpacked, 0);
  if (be.stored == be.unpacked) {
    g_block.bytes = std::move(stored);
  } else {
    int32_t got = static_cast<int32_t>(be.unpacked);
    if (tmq_util_InflateWhole(g_block.bytes.data(), &got, stored.data(), static_cast<int32_t>(be.stored)) != Z_OK)
      return kTmqPoiNotFound;
    g_block.bytes.resize(got);
  }
  g_block.file = wa->current_file;
  g_block.number = number;
  g_block.entry = be;
  return 0;
}

// Finds and unpacks the numbered block of the current detail file: in the
// first group whose range holds the number (a block missing there is not
// looked for further on).
int load_block(TmqPoiWorkArea* wa, int32_t number) {
  if (g_block.file == wa->current_file && g_block.number == number) return 0;
  g_block.number = -1;
  if (g_tables.valid) {
    const size_t i = listed_from(number);
    if (i == g_tables.listed.size() || g_tables.listed[i] != number || g_tables.found[i] == nullptr)
      return kTmqPoiNotFound;
    return unpack_block(wa, *g_tables.found[i], number);
  }
  TmqPoiDetailHeader h;
  if (!detail_header(wa, &h)) return kTmqPoiNotFound;
  for (int32_t g = 0; g < h.group_count; ++g) {
    TmqPoiGroupEntry ge;
    if (!group_at(wa, h, g, &ge)) return kTmqPoiNotFound;
    if (number < ge.first_block || number > ge.last_block) continue;
    for (int16_t k = 0; k < ge.blocks; ++k) {
      TmqPoiBlockEntry be;
      if (!block_entry_at(wa, ge, k, &be)) return kTmqPoiNotFound;
      if (be.number == number) return unpack_block(wa, be, number);
    }
    return kTmqPoiNotFound;
  }
  return kTmqPoiNotFound;
}

// The scan of the detail files: its entries with their scores, their order by
// score, and the query they answer.
struct ScanEntry {
  TmqPoiPosting posting;
  int32_t score = 0;
};
struct Scan {
  std::vector<ScanEntry> entries;
  std::vector<int32_t> order;
  TmqPoiQuery query;
  bool valid = false;
  int32_t ran_through = 0;
};
Scan g_scan;

// The district rule of the index: the code itself, a whole province, a
// thousands group in province 85, a whole city.
bool district_wanted(int32_t d, const TmqPoiQuery& q) {
  const int n = tmq_poi_QueryDistrictCount(q);
  if (n == 0) return true;
  const int32_t* codes = tmq_poi_QueryDistricts(q);
  for (int i = 0; i < n; ++i) {
    const int32_t w = codes[i];
    if (d == w) return true;
    if (w % 10000 == 0 && d / 10000 == w / 10000) return true;
    const bool thousands = w % 1000 == 0 && w / 10000 == 85;
    if (thousands && d / 1000 == w / 1000) return true;
    if (!thousands && w % 100 == 0 && d / 100 == w / 100) return true;
  }
  return false;
}

bool class_wanted(uint32_t code, const TmqPoiQuery& q) {
  const int n = tmq_poi_QueryClassCount(q);
  if (n == 0) return true;
  const int32_t* classes = tmq_poi_QueryClasses(q);
  return std::find(classes, classes + n, static_cast<int32_t>(code)) != classes + n;
}

// Whether a record answers the query; its match position when it does.
bool record_matches(const TmqPoiRecordDesc& d, const TmqPoiRecordData& data, const TmqPoiQuery& q,
                    const TmqPoiSearchParams& params, int32_t* position) {
  *position = 0;
  if (!class_wanted(d.class_code, q)) return false;
  const int length = tmq_poi_QueryLength(q);
  if (length == 0) return true;
  int32_t score = -1, direct = 0;
  if (tmq_poi_QueryKind(q) == 1) {
    // The letter area: one letter per character for each reading, the slots
    // of one name's width after one another.
    char letters[256] = {};
    const size_t n = std::min<size_t>(data.letters.size, sizeof letters - 1);
    if (n > 0) std::memcpy(letters, data.letters.data, n);
    if (!tmq_poi_MatchName(1, letters, q.text, &params, nullptr, nullptr, &score, &direct)) return false;
    const int32_t width = d.name_length / 2;
    *position = width > 0 ? (score >> 8) % width : 0;
    return true;
  }
  char16_t name[64];
  tmq_poi_CopyWide(data.name, name, 64);
  if (tmq_poi_MatchName(2, name, q.text, &params, nullptr, nullptr, &score, &direct)) {
    *position = score >> 8;
    return true;
  }
  if (data.items[2].size == 0) return false;
  // The alias name.
  char16_t alias[64];
  tmq_poi_CopyWide(data.items[2], alias, 64);
  if (!tmq_poi_MatchName(2, alias, q.text, &params, nullptr, nullptr, &score, &direct)) return false;
  *position = score >> 8;
  return true;
}

// Scans the current detail file; false when the scan is full.
bool scan_file(TmqPoiWorkArea* wa, const TmqPoiQuery& q) {
  g_block.number = -1;
  TmqPoiDetailHeader h;
  if (!detail_header(wa, &h)) return true;
  read_tables(wa, h);
  // The tables hold for this file only: lookups after the scan read the file,
  // and the tables' memory goes with the scan.
  struct Forget {
    ~Forget() { g_tables = DetailTables{}; }
  } forget;
  // Only a number some block entry holds can load: a group's range is walked
  // through those, in order, as a damaged range may span the whole int. A
  // block is scanned once, in the first wanted group that reaches it, where
  // damaged groups' ranges overlap.
  const std::vector<int32_t>& listed = g_tables.listed;
  Untaken unscanned(listed.size());
  for (const TmqPoiGroupEntry& ge : g_tables.groups) {
    if (!district_wanted(ge.district, q)) continue;
    bool group_ended = false;
    for (size_t i = unscanned.From(listed_from(ge.first_block));
         i < listed.size() && listed[i] <= ge.last_block && !group_ended; i = unscanned.From(i + 1)) {
      unscanned.Take(i);
      const int32_t number = listed[i];
      if (load_block(wa, number) != 0) continue;
      const ByteSpan b(g_block.bytes.data(), g_block.bytes.size());
      for (int r = 0; r < g_block.entry.records; ++r) {
        TmqPoiRecordDesc d;
        TmqPoiRecordData data;
        if (!tmq_poi_ReadRecordDesc(b, r, &d)) break;
        if (d.kind == L::detail::kKindGroupEnd) {
          group_ended = true;
          break;
        }
        int32_t position = 0;
        if (!tmq_poi_ReadRecordData(b, d, &data) || !record_matches(d, data, q, wa->params, &position)) continue;
        if (static_cast<int32_t>(g_scan.entries.size()) >= kTmqPoiLetterSearchLimit) return false;
        ScanEntry e;
        e.posting.file = static_cast<uint8_t>(wa->current_file);
        e.posting.block = static_cast<uint16_t>(number);
        e.posting.record = static_cast<uint8_t>(r);
        e.score = position * 256 + static_cast<uint8_t>(d.name_length);
        g_scan.entries.push_back(e);
      }
    }
  }
  return true;
}

}  // namespace

int32_t tmq_poi_ScanPoiFiles(const TmqPoiQuery& query) {
  TmqPoiWorkArea* wa = tmq_poi_IndexState()->work;
  if (wa == nullptr) return kTmqPoiIndexNoWorkArea;
  if (g_scan.valid && std::memcmp(&g_scan.query, &query, sizeof query) == 0)
    return static_cast<int32_t>(g_scan.entries.size());
  g_scan.entries.clear();
  g_scan.order.clear();
  g_scan.query = query;
  g_scan.valid = true;
  g_scan.ran_through = 1;
  const int32_t files = std::min(wa->file_count, kMaxDetailFiles);
  for (int32_t file = 1; file <= files; ++file) {
    if (tmq_poi_LoadPoiFile(file) != 0 || wa->file == nullptr) continue;
    if (!scan_file(wa, query)) {
      g_scan.ran_through = 0;
      break;
    }
  }
  g_scan.order.resize(g_scan.entries.size());
  for (size_t i = 0; i < g_scan.order.size(); ++i) g_scan.order[i] = static_cast<int32_t>(i);
  std::stable_sort(g_scan.order.begin(), g_scan.order.end(),
                   [](int32_t a, int32_t b) { return g_scan.entries[a].score < g_scan.entries[b].score; });
  wa->result_count = static_cast<int32_t>(g_scan.entries.size());
  return wa->result_count;
}

void tmq_poi_SplitCode(TmqPoiCode code, int32_t* file, int32_t* block, int32_t* record) {
  if (file != nullptr) *file = static_cast<int32_t>(code >> 24);
  if (block != nullptr) *block = static_cast<int32_t>((code >> 8) & 0xFFFF);
  if (record != nullptr) *record = static_cast<int32_t>(code & 0xFF);
}

TmqPoiCode tmq_poi_GetIndexResultCode(int32_t rank) {
  TmqPoiPosting p;
  const int32_t mode = tmq_poi_IndexState()->mode;
  if (mode == kTmqPoiIndexScanLetters || mode == kTmqPoiIndexScanChars) {
    if (rank < 0 || rank >= static_cast<int32_t>(g_scan.order.size())) return 0;
    return tmq_poi_PostingCode(g_scan.entries[g_scan.order[rank]].posting);
  }
  if (mode != kTmqPoiIndexLetters && mode != kTmqPoiIndexChars) return 0;
  return tmq_poi_IndexResult(rank, &p) ? tmq_poi_PostingCode(p) : 0;
}

int tmq_poi_GetPoiByCode(TmqPoiCode code, TmqPoiResult* out) {
  if (out == nullptr) return kTmqPoiBadArgument;
  *out = TmqPoiResult{};
  if (code == 0 || code == 0xFFFFFFFFu) return kTmqPoiBadArgument;
  int32_t file = 0, block = 0, record = 0;
  tmq_poi_SplitCode(code, &file, &block, &record);
  if (file < 1 || file > kMaxDetailFiles) return kTmqPoiBadArgument;
  if (tmq_poi_LoadPoiFile(file) != 0) return kTmqPoiBadArgument;
  TmqPoiWorkArea* wa = tmq_poi_IndexState()->work;
  if (wa == nullptr || wa->file == nullptr) return kTmqPoiBadArgument;
  if (load_block(wa, block) != 0) return kTmqPoiNotFound;
  const ByteSpan b(g_block.bytes.data(), g_block.bytes.size());
  TmqPoiRecordDesc d;
  TmqPoiRecordData data;
  if (record >= g_block.entry.records || !tmq_poi_ReadRecordDesc(b, record, &d) || !tmq_poi_ReadRecordData(b, d, &data))
    return kTmqPoiNotFound;
  out->class_code = d.class_code;
  out->x = out->x2 = d.x;
  out->y = out->y2 = d.y;
  out->district = d.district;
  out->handle = block;
  out->kind = static_cast<uint32_t>(record) * 16 + kSourceDetailFiles;
  out->copy = static_cast<uint32_t>(file) * 4 | static_cast<uint32_t>(d.kind) << 24;
  char16_t name[kNameBytes / 2 + 1] = {};
  tmq_poi_CopyWide(data.name, name, kNameBytes / 2 + 1);
  std::memcpy(out->name, name, sizeof name < sizeof out->name ? sizeof name : sizeof out->name);
  if (data.child_count > 0) out->flag |= kTmqPoiMemberFlag;
  if (data.has_entry_point) {
    out->x2 = data.entry_x;
    out->y2 = data.entry_y;
  }
  return 0;
}

namespace {

// The descriptor of a result filled by tmq_poi_GetPoiByCode, with its block loaded.
bool find_record(const TmqPoiResult* r, TmqPoiRecordDesc* d) {
  if (r == nullptr || (r->kind & 0xF) != kSourceDetailFiles) return false;
  const int32_t file = static_cast<int32_t>((r->copy & 0xFF) >> 2), record = static_cast<int32_t>(r->kind >> 4);
  if (file < 1 || file > kMaxDetailFiles || tmq_poi_LoadPoiFile(file) != 0) return false;
  TmqPoiWorkArea* wa = tmq_poi_IndexState()->work;
  if (wa == nullptr || wa->file == nullptr || load_block(wa, r->handle) != 0) return false;
  return record < g_block.entry.records &&
         tmq_poi_ReadRecordDesc(ByteSpan(g_block.bytes.data(), g_block.bytes.size()), record, d);
}

}  // namespace

int32_t tmq_poi_GetPoiDetailSize(const TmqPoiResult* result) {
  TmqPoiRecordDesc d;
  if (!find_record(result, &d) || d.data_length < 0) return -1;
  return (d.data_length + 3) & ~3;
}

int tmq_poi_GetPoiDetail(const TmqPoiResult* result, TmqPoiDetailEntry* e, uint8_t* buffer, int32_t size) {
  if (e == nullptr) return kTmqPoiBadArgument;
  TmqPoiCode* const members = e->members;
  const int32_t capacity = e->member_capacity;
  *e = TmqPoiDetailEntry{};
  e->members = members;
  e->member_capacity = capacity;
  TmqPoiRecordDesc d;
  if (buffer == nullptr || !find_record(result, &d) || d.data_length < 0 || d.data_length > size)
    return kTmqPoiNotFound;
  const ByteSpan block(g_block.bytes.data(), g_block.bytes.size());
  const ByteSpan data = block.sub(d.data_offset, d.data_length);
  if (data.data == nullptr && d.data_length > 0) return kTmqPoiNotFound;
  if (d.data_length > 0) std::memcpy(buffer, data.data, static_cast<size_t>(d.data_length));
  // The copy read as a block of its own with the record at its start.
  TmqPoiRecordDesc local = d;
  local.data_offset = 0;
  TmqPoiRecordData parts;
  const ByteSpan copy(buffer, static_cast<size_t>(d.data_length));
  if (!tmq_poi_ReadRecordData(copy, local, &parts)) return kTmqPoiNotFound;
  e->name = buffer;
  e->name_length = static_cast<uint8_t>(parts.name.size);
  if (parts.text_a.size > 0) {
    e->narrow = parts.text_a.data;
    e->narrow_length = static_cast<uint8_t>(parts.text_a.size);
  }
  if (parts.text_b.size > 0) {
    e->text_b = parts.text_b.data;
    e->text_b_length = static_cast<uint8_t>(parts.text_b.size);
  }
  if (parts.text_c.size > 0) {
    e->wide = parts.text_c.data;
    e->wide_length = static_cast<uint8_t>(parts.text_c.size);
  }
  e->value = d.value;
  e->flag = (d.flags & 0x40) ? 0x80 : 0;
  if (!parts.has_extension) return 0;
  auto item = [&](int i) { return parts.items[i].size > 0 ? parts.items[i].data : nullptr; };
  e->item1 = item(0);
  e->item1_length = static_cast<int16_t>(parts.items[0].size);
  e->item2 = item(1);
  e->item3 = item(2);
  e->item4 = item(3);
  e->item4_length = static_cast<uint8_t>(parts.items[3].size);
  e->member_count = parts.child_count;
  for (int32_t i = 0; i < parts.child_count && i < e->member_capacity && e->members != nullptr; ++i) {
    TmqPoiPosting p;
    if (tmq_poi_ReadPosting(parts.children, int64_t{i} * L::posting::kSize, &p)) e->members[i] = tmq_poi_PostingCode(p);
  }
  return 0;
}

bool tmq_poi_RecordMatchesQuery(const TmqPoiQuery& q, const TmqPoiPosting& posting) {
  if (tmq_poi_LoadPoiFile(posting.file) != 0) return false;
  TmqPoiWorkArea* wa = tmq_poi_IndexState()->work;
  if (wa == nullptr || wa->file == nullptr) return false;
  const int length = tmq_poi_QueryLength(q) / 2;
  if (length == 0 && tmq_poi_QueryDistrictCount(q) == 0 && tmq_poi_QueryClassCount(q) == 0) return true;
  if (load_block(wa, posting.block) != 0) return false;
  const ByteSpan b(g_block.bytes.data(), g_block.bytes.size());
  TmqPoiRecordDesc d;
  if (posting.record >= g_block.entry.records || !tmq_poi_ReadRecordDesc(b, posting.record, &d)) return false;
  if (!district_wanted(d.district, q) || !class_wanted(d.class_code, q)) return false;
  // The name opens the record data: its first 64 code units hold the query's
  // (folded) characters in order, compared folded.
  const ByteSpan data = b.sub(d.data_offset, std::min<int64_t>(std::max<int16_t>(d.data_length, 0), kRecordNameBytes));
  const char16_t* text = tmq_poi_QueryWide(q);
  int found = 0;
  for (int64_t at = 0; found < length && data.has(at, 2); at += 2) {
    const char16_t unit = data.u16(at);
    if (unit == 0) break;
    if (tmq_util_FoldChar(unit) == tmq_util_FoldChar(text[found])) ++found;
  }
  return found >= 1 && found == length;
}

bool tmq_poi_RecordClassWanted(const TmqPoiQuery& q, const TmqPoiPosting& posting) {
  if (tmq_poi_QueryClassCount(q) == 0) return true;
  if (tmq_poi_LoadPoiFile(posting.file) != 0) return false;
  TmqPoiWorkArea* wa = tmq_poi_IndexState()->work;
  if (wa == nullptr || wa->file == nullptr || load_block(wa, posting.block) != 0) return false;
  const ByteSpan b(g_block.bytes.data(), g_block.bytes.size());
  TmqPoiRecordDesc d;
  if (posting.record >= g_block.entry.records || !tmq_poi_ReadRecordDesc(b, posting.record, &d)) return false;
  return class_wanted(d.class_code, q);
}

void tmq_poi_ForgetDetailBlock() { g_block = LoadedBlock{}; }
void tmq_poi_ForgetScan() { g_scan = Scan{}; }
