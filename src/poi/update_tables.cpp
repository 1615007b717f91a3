/*
 * Finds the update tables of a data version, opens them into a search context and lets their rows
 * answer in place of the classes they replace. The listing is sorted by number and letter, and
 * lookups and scans go from the last open table to the first, so the highest number is asked
 * first. Marking flags the replaced classes and blocks in the context's own tables, after which
 * the row scan adds matches to the shared result list. Names and details are unpacked into the
 * same buffer that block loads use, so each load here must first drop what the context believes is
 * loaded there. Closing the tables ends the use of their handles.
 */
#include "poi/update_tables.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dal/base.h"
#include "poi/keyword_search.h"
#include "poi/poi_file_layout.h"
#include "poi/province_scan.h"
#include "util/inflate.h"
#include "util/pinyin.h"

namespace {

constexpr int kKeySize = 12;
constexpr int kColumnKey = 0, kColumnRecords = 1, kColumnNameSize = 4, kColumnNames = 5, kColumnDetailSize = 6,
              kColumnDetails = 7, kColumnExtraSize = 8, kColumnExtra = 9;

// Writes the three words lowest byte first whatever the machine's byte order, so area 0x01020304
// is stored as 04 03 02 01. read_key takes the words back from offsets 0, 4 and 8.
void put_key(uint8_t* key, uint32_t area, uint32_t class_code, uint32_t block) {
  const uint32_t words[3] = {area, class_code, block};
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) key[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
}

bool read_key(TmqCdtTable* t, uint32_t* area, uint32_t* class_code, uint32_t* block) {
  uint8_t key[kKeySize];
  if (tmq_cdt_get_column(t, kColumnKey, key, kKeySize) != kKeySize) return false;
  const ByteSpan s(key, kKeySize);
  *area = s.u32(0);
  *class_code = s.u32(4);
  *block = s.u32(8);
  return true;
}

// A column that does not yield exactly four bytes counts as 0, which read_part takes to mean a
// part stored plain.
int32_t column_int(TmqCdtTable* t, int column) {
  uint8_t v[4] = {};
  if (tmq_cdt_get_column(t, column, v, 4) != 4) return 0;
  return static_cast<int32_t>(ByteSpan(v, 4).u32(0));
}

// Reads a part of the current row (its unpacked size column, then the part)
// to dest (room bytes): plain, or unpacked from the room's tail. The
// unpacked length, or -1 when it does not fit or does not unpack.
int32_t read_part(TmqCdtTable* t, int size_column, int part_column, uint8_t* dest, int32_t room) {
  const int32_t stored = tmq_cdt_get_column_size(t, part_column);
  const int32_t unpacked = column_int(t, size_column);
  // An absent or empty part is 0, not a failure; callers that need the part test for <= 0.
  if (stored <= 0) return 0;
  if (unpacked <= 0 || unpacked == stored) {
    if (stored > room) return -1;
    return tmq_cdt_get_column(t, part_column, dest, stored) == stored ? stored : -1;
  }
  // The packed bytes and their unpacked form share the room, so both must fit at once: 300 stored
  // and 1000 unpacked need 1300 bytes. The sum is made in 64 bits because both numbers come from
  // the table.
  if (int64_t{stored} + unpacked > room) return -1;
  // The packed bytes go to the very end, which lets the output grow from the start without running
  // over input not yet read.
  uint8_t* tail = dest + (room - stored);
  if (tmq_cdt_get_column(t, part_column, tail, stored) != stored) return -1;
  // Goes in as the space before the packed bytes and comes back as the length produced, which is
  // what the caller gets, rather than the figure in the size column.
  int32_t got = room - stored;
  if (tmq_util_InflateWhole(dest, &got, tail, stored) != Z_OK) return -1;
  return got;
}

// Whether a row's record matches: its 8-bit text as the file's blocks match,
// and, for letters, the initials of its name. The letter index that finds
// the file's names by their initials knows nothing of the rows, so the rows
// answer initials here themselves.
bool match_row_record(TmqPoiSearchContext* c, const TmqPoiNameRecord& r, bool is8, const void* text, int32_t* score,
                      int32_t* direct) {
  size_t length = 0;
  if (tmq_poi_MatchNameRecord(c, r, is8, text, score, direct, &length)) return true;
  // Only 8-bit text can stand for initials, and only while the pinyin data is loaded.
  if (!is8 || text == nullptr || tmq_util_PinyinLoaded() == 0) return false;
  char16_t letters[64] = {};
  const char* narrow = static_cast<const char*>(text);
  // Takes at most 63 letters, so the zeroed array keeps its terminator. Small letters are raised:
  // "bjz" is looked up as "BJZ".
  for (int i = 0; i < 63 && narrow[i] != 0; ++i) {
    const char ch = narrow[i];
    letters[i] = static_cast<char16_t>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  }
  if (letters[0] == 0) return false;
  char16_t name[1025];
  tmq_poi_CopyWide(r.name, name, 1025);
  // The score is the place in the name where the initials begin: a hit at the third character
  // scores 2. It also counts as a direct match.
  const char16_t* hit = tmq_util_WcsFindPinyin(name, letters);
  if (hit == nullptr) return false;
  *score = static_cast<int32_t>(hit - name);
  *direct = 1;
  return true;
}

// Changes ASCII letters only; other bytes pass as they are.
std::string lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

}  // namespace

int tmq_poi_ListUpdateTables(const char* root, char separator, const char* version, TmqPoiUpdateListing* out,
                             int room) {
  if (root == nullptr || out == nullptr || room <= 0) return 0;
  char prefix[40];
  tmq_dal_make_patch_name("", separator, version != nullptr ? version : "", 0, 'A', prefix, sizeof prefix, 1);
  // "<sep>PATCHES<sep><version>_00A": the name's stem is what follows the
  // second separator, less its number and letter.
  std::string stem = prefix;
  stem = stem.substr(stem.find_last_of(separator) + 1);
  // Drops the "00A" that the name was made with. For a version that gives "/PATCHES/V1_00A" the
  // stem is "v1_".
  stem = lower(stem.substr(0, stem.size() - 3));
  std::vector<TmqPoiUpdateListing> found;
  // Both spellings of the folder are searched. Where file names ignore case, the same table turns
  // up twice, and the check for known numbers and letters keeps the first.
  for (int upper = 1; upper >= 0; --upper) {
    char pattern[512];
    tmq_dal_make_patch_name(root, separator, version != nullptr ? version : "", 0, 'A', pattern, sizeof pattern,
                            upper);
    std::string p = pattern;
    p = p.substr(0, p.size() - 3) + "*.CDT";
    for (const std::string& name : tmq_file_list(p.c_str())) {
      const std::string n = lower(name);
      // <stem><digit><digit><letter>.cdt
      if (n.size() != stem.size() + 7 || n.compare(0, stem.size(), stem) != 0 ||
          n.compare(n.size() - 4, 4, ".cdt") != 0)
        continue;
      // With stem "v1_", the file "V1_07B.CDT" has 3 + 7 characters and gives number 7 and letter
      // B.
      const char d0 = n[stem.size()], d1 = n[stem.size() + 1], l = n[stem.size() + 2];
      if (d0 < '0' || d0 > '9' || d1 < '0' || d1 > '9' || l < 'a' || l > 'z') continue;
      TmqPoiUpdateListing e;
      e.number = static_cast<int8_t>((d0 - '0') * 10 + (d1 - '0'));
      e.letter = static_cast<char>(l - 'a' + 'A');
      // The name as listed, whatever its case: the table's path without its ending.
      std::string listed = std::string(pattern);
      listed = listed.substr(0, listed.find_last_of(separator) + 1) + name.substr(0, name.size() - 4);
      std::snprintf(e.path, sizeof e.path, "%s", listed.c_str());
      // Serves as the test that the table exists and as the size of the work area allocated for it
      // on opening.
      e.size = tmq_cdt_exists(e.path);
      const bool known = std::any_of(found.begin(), found.end(), [&](const TmqPoiUpdateListing& f) {
        return f.number == e.number && f.letter == e.letter;
      });
      if (e.size > 0 && !known) found.push_back(e);
    }
  }
  // This order decides precedence later, since the open tables are walked from the end. It also
  // comes before the cut to `room`, so the lowest numbers are the ones kept.
  std::sort(found.begin(), found.end(), [](const TmqPoiUpdateListing& a, const TmqPoiUpdateListing& b) {
    return a.number != b.number ? a.number < b.number : a.letter < b.letter;
  });
  const int n = std::min(room, static_cast<int>(found.size()));
  std::copy(found.begin(), found.begin() + n, out);
  return n;
}

// Tables that fail are skipped without leaving a gap, so a table's index in the context may differ
// from its index in the listing. At most 16 are open together.
int tmq_poi_OpenUpdateTables(TmqPoiSearchContext* c, const TmqPoiUpdateListing* listed, int count) {
  for (int i = 0; i < count && c->update_count < 16; ++i) {
    void* area = tmq_poi_Alloc(listed[i].size);
    if (area == nullptr) continue;
    if (tmq_cdt_open_ro(listed[i].path, area, listed[i].size) != 0) {
      tmq_poi_Free(area);
      continue;
    }
    auto& u = c->updates[c->update_count++];
    u.letter = listed[i].letter;
    u.number = listed[i].number;
    u.area = area;
    u.table = tmq_cdt_handle(area);
    // The total against which the scan reports its progress; a negative row count adds nothing.
    c->update_rows += std::max(0, tmq_cdt_get_row_count(u.table));
  }
  return c->update_count;
}

void tmq_poi_CloseUpdateTables(TmqPoiSearchContext* c) {
  for (int32_t i = c->update_count - 1; i >= 0; --i) {
    // The handle was obtained from the area, so the table is closed before the area is freed.
    tmq_cdt_close(c->updates[i].table);
    tmq_poi_Free(c->updates[i].area);
    c->updates[i] = TmqPoiSearchContext::UpdateTable{};
  }
  c->update_count = 0;
  c->update_rows = 0;
  c->update_loaded = false;
}

// An option that is off hides a table from the class lookup and the scan but leaves it open, so
// its index stays valid.
bool tmq_poi_UpdateTableOpen(const TmqPoiSearchContext* c, int32_t table) {
  if (table < 0 || table >= c->update_count) return false;
  switch (c->updates[table].letter) {
    case 'A': case 'B': return c->options[2] != 0;
    case 'C': case 'D': return c->options[1] != 0;
    case 'E': case 'F': return c->options[3] != 0;
    default: return true;
  }
}

int tmq_poi_FindClassInPatch(const TmqPoiSearchContext* c, uint32_t area, uint32_t class_code, int32_t* table) {
  uint8_t key[kKeySize];
  // A class is looked up by its block 0 row, so that row is what makes a class count as replaced.
  put_key(key, area, class_code, 0);
  for (int32_t i = c->update_count - 1; i >= 0; --i) {
    if (!tmq_poi_UpdateTableOpen(c, i)) continue;
    if (tmq_cdt_find_key(c->updates[i].table, key) != nullptr) {
      // Written only when a table is found; callers that just want the answer pass null.
      if (table != nullptr) *table = i;
      return 1;
    }
  }
  return 0;
}

void tmq_poi_MarkPatchedClasses(TmqPoiSearchContext* c) {
  if (c->update_count <= 0) return;
  namespace P = poi_layout::province;
  TmqPoiClassEntry e;
  for (int32_t i = 0; tmq_poi_ClassAt(c, i, &e); ++i) {
    if (!tmq_poi_FindClassInPatch(c, e.area, e.class_code, nullptr)) continue;
    c->classes[int64_t{i} * P::kClassSize + P::kClassSuperseded] = 1;
    for (int32_t j = 0; j < e.blocks; ++j) {
      const int64_t b = int64_t{e.first_block} + j;
      // The block numbers come from the class entry, so each is checked against the block count
      // before the flag is written. First block 10 with 3 blocks marks 10, 11 and 12.
      if (b >= 0 && b < c->head.block_count) c->blocks[b * P::kBlockSize + P::kBlockSuperseded] = 1;
    }
  }
}

int32_t tmq_poi_SearchUpdateTables(TmqPoiSearchContext* c, const TmqPoiQuery* q, bool is8, const void* text,
                                   int32_t resume_table, int32_t resume_row, int32_t resume_record) {
  const int32_t region = c->special_region != nullptr ? *c->special_region : 0;
  int32_t added = 0;
  for (int32_t t = c->update_count - 1; t >= 0; --t) {
    if (!tmq_poi_UpdateTableOpen(c, t)) continue;
    // Tables are scanned from the last down, so those above the resume table were finished in an
    // earlier call. A negative resume table starts afresh.
    if (resume_table >= 0 && t > resume_table) continue;
    TmqCdtTable* table = c->updates[t].table;
    if (tmq_cdt_rewind(table) != 0) continue;
    int32_t row = -1;
    while (tmq_cdt_next_row(table) != nullptr) {
      ++row;
      // Counts every row stepped over, including those skipped before the resume row.
      ++c->update_counter;
      if (c->params.on_progress) c->params.on_progress(c->update_counter, c->update_rows);
      if (tmq_poi_Cancelled(c)) {
        c->more = 0;
        return added;
      }
      const bool resumed_row = t == resume_table && row == resume_row;
      // Rows are numbered by walking from the start, so a resumed scan steps through the earlier
      // ones again without matching them.
      if (t == resume_table && row < resume_row) continue;
      uint32_t area = 0, class_code = 0, block = 0;
      if (!read_key(table, &area, &class_code, &block)) continue;
      if (!tmq_poi_MatchArea(static_cast<int32_t>(area), class_code, q, &c->params, region, c->caller != 0 ? 1 : 0))
        continue;
      // The name part goes where block name parts go: the loaded block is forgotten.
      c->loaded_block = -1;
      c->update_loaded = false;
      const int32_t size = read_part(table, kColumnNameSize, kColumnNames, c->buffer, c->buffer_size);
      if (size <= 0) continue;
      const ByteSpan part(c->buffer, static_cast<size_t>(size));
      const int32_t records = column_int(table, kColumnRecords);
      TmqPoiClassEntry e;
      e.area = area;
      e.class_code = class_code;
      int64_t at = 0;
      TmqPoiNameRecord r;
      for (int32_t k = 0; k < records && tmq_poi_ReadNameRecord(part, at, &r, &at); ++k) {
        if (tmq_poi_Cancelled(c)) {
          c->more = 0;
          return added;
        }
        // Skipped records are still read, because each read supplies the place of the next record.
        if (resumed_row && k < resume_record) continue;
        int32_t score = -1, direct = 0;
        if (!match_row_record(c, r, is8, text, &score, &direct)) continue;
        // Tested only after a match, so a full list stops at a record that really has to be
        // delivered. That record's own number is saved, and the next call begins with it.
        if (c->count >= c->capacity) {
          c->more = 0;
          c->resume_table = t;
          c->resume_row = row;
          c->resume_update_record = k;
          return added;
        }
        TmqPoiResultItem& it = c->results[c->count];
        tmq_poi_ItemFromName(c, r, e, &it);
        // Packs where the item came from: record in bits 24 to 31, block in bits 8 to 23, and
        // table * 4 + 1 in the low byte, where 16 tables reach at most 61. Table 2, block 5,
        // record 3 gives 0x03000509.
        it.position = (block & 0xFFFFu) << 8 | static_cast<uint32_t>(k & 0xFF) << 24 |
                      static_cast<uint32_t>(t * 4 + 1);
        it.score = score;
        if (c->params.ranking == 1) {
          c->order[c->count] = c->count;
          if (direct) it.name_word |= 1u;
        }
        ++c->count;
        ++added;
        if (direct) ++c->direct;
        if (c->params.on_result) c->params.on_result(c->count, 0);
      }
    }
  }
  // All tables were walked to their end, so there is no place left to resume from.
  c->resume_table = -1;
  return added;
}

bool tmq_poi_ClassSuperseded(int32_t area, uint32_t class_code) {
  const TmqPoiEngineState* st = tmq_poi_State();
  // Only the district context of open kind 1 is asked; without it no class counts as replaced.
  const TmqPoiSearchContext* c = st->open_kind == 1 ? st->district : nullptr;
  if (c == nullptr || c->update_count <= 0) return false;
  return tmq_poi_FindClassInPatch(c, static_cast<uint32_t>(area), class_code, nullptr) != 0;
}

int tmq_poi_LoadUpdateDetail(TmqPoiSearchContext* c, int32_t table, uint32_t area, uint32_t class_code,
                             uint32_t block) {
  if (table < 0 || table >= c->update_count) return 0;
  const uint32_t mark = static_cast<uint32_t>(table) << 30 | ((area << 18) & 0x3FFFFFFFu) |
                        ((class_code << 8) & 0x3FFFFu) | (block & 0xFFu);
  if (c->update_loaded && c->loaded_update == mark) return 1;
  // Everything about the former load is cleared before the buffer is touched, so a failure further
  // down leaves nothing marked as loaded.
  c->update_loaded = false;
  c->loaded_block = -1;
  c->records = nullptr;
  c->record_area = 0;
  c->extra = nullptr;
  c->extra_size = 0;
  TmqCdtTable* t = c->updates[table].table;
  uint8_t key[kKeySize];
  put_key(key, area, class_code, block);
  if (tmq_cdt_find_key(t, key) == nullptr) return 0;
  const int32_t size = read_part(t, kColumnDetailSize, kColumnDetails, c->buffer, c->buffer_size);
  if (size <= 0) return 0;
  c->records = c->buffer;
  // The extra part starts at the next multiple of 4: 1001 bytes of details put it at offset 1004.
  c->record_area = (size + 3) & ~3;
  const int32_t left = c->buffer_size - c->record_area;
  if (tmq_cdt_get_column_size(t, kColumnExtra) > 0) {
    const int32_t extra = left > 0 ? read_part(t, kColumnExtraSize, kColumnExtra, c->buffer + c->record_area, left) : -1;
    // Details without their extra part are not kept: the load fails as a whole.
    if (extra < 0) {
      c->records = nullptr;
      c->record_area = 0;
      return 0;
    }
    c->extra = c->buffer + c->record_area;
    c->extra_size = extra;
  }
  // Set last, once both parts are in the buffer, so that the shortcut above can rely on it.
  c->loaded_update = mark;
  c->update_loaded = true;
  return 1;
}
