// Results of the POI index for the POI module: the code of a found posting and
// the result record of a detail-file record named by its code.
#include "poi/detail_access.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dal/base.h"
#include "poi/detail_tables.h"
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
  std::vector<uint8_t> stored;  // the stored bytes last read, kept for the next block
};
LoadedBlock g_block;

bool detail_header(const TmqPoiWorkArea* wa, TmqPoiDetailHeader* h) {
  return tmq_poi_ReadDetailHeader(ByteSpan(wa->header, sizeof wa->header), h) && h->group_count >= 0;
}

// The tables of the loaded detail file, read by its first lookup or scan and
// kept until another file loads: a lookup then costs a search of the block
// numbers, where walking the groups read an entry at a time.
poi_detail::Tables g_tables;

// The loaded file's tables; nullptr when its header does not read.
const poi_detail::Tables* loaded_tables(const TmqPoiWorkArea* wa) {
  if (!g_tables.valid) {
    TmqPoiDetailHeader h;
    if (!detail_header(wa, &h)) return nullptr;
    poi_detail::ReadTables(wa->file, h, &g_tables);
  }
  return &g_tables;
}

using poi_detail::ListedFrom;
using poi_detail::Untaken;

// Reads and unpacks the block that `be` describes as the loaded block.
int unpack_block(TmqPoiWorkArea* wa, const TmqPoiBlockEntry& be, int32_t number) {
  if (be.unpacked == 0 || be.unpacked > L::detail::kMaxUnpacked || be.stored == 0 ||
      be.stored > L::detail::kMaxUnpacked) {
    return kTmqPoiNotFound;
  }
  std::vector<uint8_t>& stored = g_block.stored;
  stored.resize(be.stored);
  if (tmq_dal_read_at(stored.data(), wa->file, be.offset, static_cast<int32_t>(be.stored)) != 1)
    return kTmqPoiNotFound;
  if (be.stored == be.unpacked) {
    g_block.bytes.swap(stored);
  } else {
    g_block.bytes.resize(be.unpacked);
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
  const poi_detail::Tables* t = loaded_tables(wa);
  if (t == nullptr) return kTmqPoiNotFound;
  const size_t i = ListedFrom(*t, number);
  if (i == t->listed.size() || t->listed[i] != number || t->found[i] == nullptr) return kTmqPoiNotFound;
  return unpack_block(wa, *t->found[i], number);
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
  if (loaded_tables(wa) == nullptr) return true;
  // Only a number some block entry holds can load: a group's range is walked
  // through those, in order, as a damaged range may span the whole int. A
  // block is scanned once, in the first wanted group that reaches it, where
  // damaged groups' ranges overlap.
  const std::vector<int32_t>& listed = g_tables.listed;
  Untaken unscanned(listed.size());
  for (const TmqPoiGroupEntry& ge : g_tables.groups) {
    if (unscanned.From(0) == listed.size()) break;
    if (!district_wanted(ge.district, q)) continue;
    bool group_ended = false;
    for (size_t i = unscanned.From(ListedFrom(g_tables, ge.first_block));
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

void tmq_poi_ForgetDetailBlock() {
  g_block = LoadedBlock{};
  g_tables = poi_detail::Tables{};
}
void tmq_poi_ForgetScan() { g_scan = Scan{}; }
