/*
 * Reads the administrative tree of districts from two sources with the same layout, a district
 * file and an image held in memory, and answers lookups and searches on them. A district code goes
 * through a binary search in the code index to a record number, and the fixed-size record read
 * there is turned into a TmqDistrictInfo. The functions that take a TmqDistrictDb work on that
 * object without locking. The engine-level calls at the end share one static Binding, which opens
 * the sources on first use, starts afresh when the engine changes and is guarded by a mutex.
 */
#include "dal/aux_db/district_db.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/base/file_access.h"
#include "dal/base/text.h"
#include "util/maptext.h"
#include "dal/aux_db/district_layout.h"

namespace {

constexpr int kRec = kTmqDistrictRecordSize;

// Package-header fields naming the district file and the district image.
constexpr int kDistrictFileId = 2000;  // int32 sub-file id
constexpr int kImageId = 2016;         // int32 sub-file id
constexpr int kImageOffset = 2020;     // int32 offset in that sub-file

// The fields are taken over unchecked. load_table, set_index and TmqDistrictSource::read test the
// ranges before they use them.
bool parse_header(const uint8_t* h, TmqDistrictHeader* out) {
  using namespace district_hdr;
  out->record_offset = rd_i32(h + kRecordTable);
  out->record_count = rd_i16(h + kRecordCount);
  out->record_size = rd_i16(h + kRecordSize);
  out->index_offset = rd_i32(h + kIndexOffset);
  out->index_size = rd_i32(h + kIndexSize);
  out->box_offset = rd_i32(h + kBoxOffset);
  out->box_size = rd_i32(h + kBoxSize);
  return true;
}

// Comparing with size - n instead of adding offset and n keeps large values from overflowing. For
// a size of 100 and n of 16, offset 84 passes and 85 fails.
bool range_inside(int64_t offset, int64_t n, int64_t size) { return offset >= 0 && n >= 0 && offset <= size - n; }

// Loads a table of the source into memory when it lies inside it; empty when not.
std::vector<uint8_t> load_table(const TmqDistrictSource& src, int32_t offset, int32_t size, int64_t budget) {
  // A table over the budget is not an error: the result is empty, and for the code index this
  // means that entries are read from the source one at a time.
  if (size <= 0 || size > budget || !range_inside(offset, size, src.size)) return {};
  std::vector<uint8_t> out(static_cast<size_t>(size));
  if (!src.read(offset, out.data(), size)) return {};
  return out;
}

// Sets how many index entries may be searched. mem may be null; otherwise it is borrowed and must
// live as long as the source uses it.
void set_index(TmqDistrictSource* src, const uint8_t* mem) {
  const TmqDistrictHeader& h = src->header;
  int64_t entries = h.index_size > 0 ? h.index_size / district_index::kSize : 0;
  // The index never counts more entries than there are records. If the entries would reach past
  // the end of the source the count becomes 0, and each code lookup then ends as not found.
  entries = std::min<int64_t>(entries, src->record_count());
  if (!range_inside(h.index_offset, entries * district_index::kSize, src->size)) entries = 0;
  src->index_entries = static_cast<int32_t>(entries);
  src->index = mem;
}

// Fetches one entry, from memory when the index is loaded, else with a small read of its own. The
// caller keeps i below index_entries.
bool index_entry(const TmqDistrictSource* src, int32_t i, int32_t* code, int32_t* record) {
  uint8_t e[district_index::kSize];
  if (src->index != nullptr)
    std::memcpy(e, src->index + static_cast<size_t>(i) * district_index::kSize, sizeof e);
  else if (!src->read(static_cast<int64_t>(src->header.index_offset) + static_cast<int64_t>(i) * district_index::kSize,
                      e, sizeof e))
    return false;
  *code = rd_i32(e + district_index::kCode);
  *record = rd_i32(e + district_index::kRecord);
  return true;
}

// The pairs (0, 0) and (-1, -1) stand for a missing point. A single 0 does not: (0, 5) counts as a
// point.
bool has_point(const uint8_t* r) {
  int32_t x = district_rec::ref_x(r), y = district_rec::ref_y(r);
  return !((x == 0 && y == 0) || (x == -1 && y == -1));
}

// The text a name search compares: the UTF-16 name for mode 2, else the
// outside search text or the inline one, always terminated inside buffer.
const void* match_text(const TmqDistrictSource* src, const uint8_t* r, int mode, char16_t name[33], char bytes[256]) {
  if (mode == 2) {
    for (int i = 0; i < district_rec::kNameUnits; ++i) name[i] = district_rec::name_unit(r, i);
    name[district_rec::kNameUnits] = 0;
    return name;
  }
  bytes[0] = 0;
  if (district_rec::outside_text(r)) {
    int32_t off = district_rec::outside_offset(r), len = district_rec::outside_length(r);
    if (off > 0 && len > 0) {
      // At most 255 bytes are taken, which leaves the last byte of the buffer for the terminator.
      // A failed read leaves an empty text, not a partly filled one.
      int32_t n = std::min(len, 255);
      if (src->read(off, bytes, n)) bytes[n] = 0;
      else bytes[0] = 0;
    }
  } else {
    // Inline text starts at an offset from the name field. The copy stops at the end of the record
    // too, because the text may run up to it without a terminator.
    int32_t at = district_rec::kName + district_rec::inline_text(r);
    int k = 0;
    for (; at + k < kRec && k < 255 && r[at + k] != 0; ++k) bytes[k] = static_cast<char>(r[at + k]);
    bytes[k] = 0;
  }
  return bytes;
}

// A null query and one that starts with a terminator are the same: both accept every text in
// tmq_dal_district_match_name.
bool query_empty(int mode, const void* query) {
  if (query == nullptr) return true;
  return mode == 2 ? static_cast<const char16_t*>(query)[0] == 0 : static_cast<const char*>(query)[0] == 0;
}

// Output list of a search: appended, or sorted by score when ranking.
struct Output {
  // The caller's array. It may be null when capacity is 0, as add then writes nothing.
  TmqDistrictInfo* infos;
  int32_t capacity;
  int32_t count = 0;
  bool sorted;

  void add(const uint8_t* r, const TmqDistrictSource* src, int32_t score) {
    TmqDistrictInfo info;
    tmq_district_record_to_info(r, src, &info);
    info.score = score;
    if (!sorted) {
      if (count < capacity) tmq_district_copy_info(&info, &infos[count++]);
      return;
    }
    // Ranking keeps the entries with the lowest scores. With capacity 3 and scores 65, 66, 68, a
    // new 67 gets position 2 and replaces the 68, while a new 70 gets position 3 and is dropped.
    int at = tmq_dal_district_insert_position(infos, count, score);
    if (at >= capacity) return;
    int last = count < capacity ? count : capacity - 1;
    // Entries move from the back so that none is overwritten before it has been moved.
    // tmq_district_copy_info is needed because display points into the entry's own text.
    for (int i = last; i > at; --i) tmq_district_copy_info(&infos[i - 1], &infos[i]);
    tmq_district_copy_info(&info, &infos[at]);
    if (count < capacity) ++count;
  }
  // A ranking search is never full, since a later record may still have a lower score than one in
  // the list.
  bool full() const { return !sorted && count >= capacity; }
};

// Matches the record's text; the position when it matches.
bool record_matches(const TmqDistrictSource* src, const uint8_t* r, const void* query, int mode, int32_t* position) {
  char16_t name[33];
  char bytes[256];
  const void* text = match_text(src, r, mode, name, bytes);
  int found = 0;
  *position = 0;
  // The matcher writes the position only on a match, which is why it is zeroed beforehand.
  tmq_dal_district_match_name(mode, text, query, 0, position, &found);
  return found != 0;
}

}  // namespace

// The one way to the bytes of a source, in memory or in a file. It reads the whole range or fails,
// and a read of 0 bytes inside the source succeeds without touching either.
bool TmqDistrictSource::read(int64_t offset, void* out, int64_t n) const {
  if (out == nullptr || !range_inside(offset, n, size)) return false;
  if (n == 0) return true;
  if (data != nullptr) {
    std::memcpy(out, data + offset, static_cast<size_t>(n));
    return true;
  }
  if (file == nullptr || n > INT32_MAX) return false;
  return tmq_dal_read_at(out, file, offset, static_cast<int32_t>(n)) == 1;
}

TmqDistrictDb::~TmqDistrictDb() { tmq_district_db_reset(this); }

void tmq_district_db_reset(TmqDistrictDb* db) {
  if (db == nullptr) return;
  // Only an owned file is closed; a sub-file borrowed from the engine stays open. This has to come
  // before the source is cleared, which drops the handle.
  if (db->owns_file && db->file.file != nullptr) tmq_file_close(db->file.file);
  db->file = TmqDistrictSource{};
  db->owns_file = false;
  db->boxes.clear();
  db->index_mem.clear();
  db->image_data.clear();
  db->image = TmqDistrictSource{};
  db->cache_count = 0;
  db->near.count = 0;
  db->near.points_used = 0;
}

// Takes over file as the district file. With owns set, a file whose header cannot be read is
// closed here, so the caller must not close it again after a failure.
int tmq_district_db_attach(TmqDistrictDb* db, TmqFile* file, bool owns) {
  if (db == nullptr) return kTmqDalBadArgument;
  if (file == nullptr) return kTmqDalNoData;
  // Attaching the file that is already attached must not close it, hence the comparison.
  if (db->owns_file && db->file.file != nullptr && db->file.file != file) tmq_file_close(db->file.file);
  db->file = TmqDistrictSource{};
  db->owns_file = false;
  TmqDistrictSource src;
  src.file = file;
  src.size = tmq_file_size(file);
  uint8_t h[kTmqDistrictHeaderSize];
  if (src.size < kTmqDistrictHeaderSize || !src.read(0, h, sizeof h)) {
    if (owns) tmq_file_close(file);
    return kTmqDalNoData;
  }
  parse_header(h, &src.header);
  db->file = src;
  db->owns_file = owns;
  // The cached infos came from the previous file.
  db->cache_count = 0;
  // Box table first, then the code index directly after it (room rounded up to 4).
  int64_t box_room = src.header.box_size > 0 ? (static_cast<int64_t>(src.header.box_size) + 3) / 4 * 4 : 0;
  db->boxes = load_table(src, src.header.box_offset, src.header.box_size, kTmqDistrictMemoryBudget);
  db->index_mem = load_table(src, src.header.index_offset, src.header.index_size, kTmqDistrictMemoryBudget - box_room);
  set_index(&db->file, db->index_mem.empty() ? nullptr : db->index_mem.data());
  return 0;
}

// Takes the bytes over by move. The source then points into image_data, so that vector must not
// change while the image is in use.
int tmq_district_db_attach_image(TmqDistrictDb* db, std::vector<uint8_t> bytes) {
  if (db == nullptr) return kTmqDalBadArgument;
  db->image = TmqDistrictSource{};
  db->image_data = std::move(bytes);
  if (db->image_data.size() < static_cast<size_t>(kTmqDistrictHeaderSize)) {
    db->image_data.clear();
    return kTmqDalNoData;
  }
  db->image.data = db->image_data.data();
  db->image.size = static_cast<int64_t>(db->image_data.size());
  parse_header(db->image.data, &db->image.header);
  // The first step settles, with the range check, how many entries lie inside the image. Only when
  // some do is the index pointer formed from the offset.
  set_index(&db->image, nullptr);
  if (db->image.index_entries > 0) db->image.index = db->image.data + db->image.header.index_offset;
  return 0;
}

// Binary search over the half-open range from lo to hi, which needs the index sorted by ascending
// code. index is written only on success.
int tmq_district_find_record(const TmqDistrictSource* src, int32_t code, int32_t* index) {
  if (src == nullptr || !src->present()) return kTmqDalNoData;
  int32_t lo = 0, hi = src->index_entries;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2, c, r;
    if (!index_entry(src, mid, &c, &r)) return kTmqDalReadFailed;
    if (c == code) {
      // An entry can name a record that does not exist. This is reported as bad data, apart from a
      // code that is simply absent.
      if (r < 0 || r >= src->record_count()) return kTmqDalBadData;
      *index = r;
      return 0;
    }
    if (c < code) lo = mid + 1;
    else hi = mid;
  }
  return kTmqDalNotFound;
}

int tmq_district_record_at(const TmqDistrictSource* src, int32_t index, uint8_t record[kRec]) {
  if (src == nullptr || !src->present()) return kTmqDalNoData;
  // The field offsets used on a record hold for this one record size, so a source with another
  // size is refused.
  if (src->header.record_size != kRec) return kTmqDalBadData;
  if (index < 0 || index >= src->record_count()) return kTmqDalNotFound;
  int64_t at = static_cast<int64_t>(src->header.record_offset) + static_cast<int64_t>(index) * kRec;
  return src->read(at, record, kRec) ? 0 : kTmqDalBadData;
}

int tmq_district_read_record(const TmqDistrictSource* src, int32_t code, uint8_t record[kRec]) {
  int32_t index = 0;
  int rc = tmq_district_find_record(src, code, &index);
  return rc != 0 ? rc : tmq_district_record_at(src, index, record);
}

// Fills info with the name at the start of text and, if the source has one, the display text
// behind it. With a null src, as for the image, display stays null.
void tmq_district_record_to_info(const uint8_t* r, const TmqDistrictSource* src, TmqDistrictInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->code = district_rec::code(r);
  info->parent = district_rec::parent(r);
  info->level = district_rec::level(r);
  info->child_count = district_rec::child_count(r);
  char16_t name[33];
  for (int i = 0; i < district_rec::kNameUnits; ++i) name[i] = district_rec::name_unit(r, i);
  name[district_rec::kNameUnits] = 0;
  int32_t copied = tmq_dal_wcs_copy(name, info->text, kTmqDistrictTextBytes);
  // copied counts bytes without the terminator. For copied = 6 the name size is 8 and the display
  // text starts at byte 8, which is text + 4.
  info->name_size = static_cast<int16_t>(copied > 0 ? copied + 2 : 0);
  int32_t length = district_rec::display_length(r);
  int32_t off = district_rec::outside_offset(r), outside = district_rec::outside_length(r);
  int32_t start = copied + 2;
  // The display text lies in the source directly behind the outside search text. One that does not
  // fit behind the name is left out as a whole, not cut.
  if (length > 0 && src != nullptr && src->present() && off > 0 && outside >= 0 &&
      start + length <= kTmqDistrictTextBytes) {
    uint8_t bytes[kTmqDistrictTextBytes];
    if (src->read(static_cast<int64_t>(off) + outside, bytes, length)) {
      char16_t* d = info->text + start / 2;
      for (int i = 0; i + 1 < length; i += 2) d[i / 2] = static_cast<char16_t>(rd_u16(bytes + i));
      info->display = d;
      info->display_length = static_cast<int16_t>(length);
    }
  }
}

void tmq_district_copy_info(const TmqDistrictInfo* from, TmqDistrictInfo* to) {
  if (from == to) return;
  std::memcpy(to, from, sizeof *to);
  // A plain copy would leave display pointing into the source entry, whose text the cache and the
  // ranked list overwrite later. The same distance is applied to the new text instead.
  if (from->display != nullptr) to->display = to->text + (from->display - from->text);
}

// Looks a code up in the district file through a small cache of infos. Failed lookups are not
// cached, so they go to the file again.
int tmq_district_get(TmqDistrictDb* db, int32_t code, TmqDistrictInfo* info) {
  if (db == nullptr || info == nullptr) return kTmqDalBadArgument;
  if (!db->file.present()) return kTmqDalNoData;
  // A count beyond the array is treated as an empty cache.
  if (db->cache_count > kTmqDistrictCacheSize) db->cache_count = 0;
  for (int i = 0; i < db->cache_count; ++i)
    if (db->cache[i].code == code) {
      tmq_district_copy_info(&db->cache[i], info);
      return 0;
    }
  uint8_t r[kRec];
  int rc = tmq_district_read_record(&db->file, code, r);
  if (rc != 0) return rc;
  tmq_district_record_to_info(r, &db->file, info);
  // The newest entry goes to the front and the others move back by one; once the cache is full,
  // the oldest drops out. A hit does not reorder, so age counts from loading, not from last use.
  int n = std::min(db->cache_count, kTmqDistrictCacheSize - 1);
  for (int i = n; i > 0; --i) tmq_district_copy_info(&db->cache[i - 1], &db->cache[i]);
  tmq_district_copy_info(info, &db->cache[0]);
  db->cache_count = n + 1;
  return 0;
}

// The same lookup in the image, without the cache and without a display text.
int tmq_district_get_info(TmqDistrictDb* db, int32_t code, TmqDistrictInfo* info) {
  if (db == nullptr || info == nullptr) return kTmqDalBadArgument;
  if (!db->image.present()) return kTmqDalNoData;
  if (db->image.header.record_size != kRec) return kTmqDalBadData;
  uint8_t r[kRec];
  int rc = tmq_district_read_record(&db->image, code, r);
  if (rc != 0) return rc;
  tmq_district_record_to_info(r, nullptr, info);
  return 0;
}

// Gives the record's reference point as stored, including the pairs that has_point treats as
// missing. Either output may be null.
int tmq_district_get_pair(TmqDistrictDb* db, int32_t code, int32_t* x, int32_t* y) {
  if (db == nullptr) return kTmqDalBadArgument;
  uint8_t r[kRec];
  int rc = tmq_district_read_record(&db->file, code, r);
  if (rc != 0) return rc;
  if (x) *x = district_rec::ref_x(r);
  if (y) *y = district_rec::ref_y(r);
  return 0;
}

// Both walks stop after 256 steps: a parent chain of a damaged file may loop.
int tmq_district_at_level(TmqDistrictDb* db, int32_t code, int32_t level, int32_t* out) {
  int32_t result = -1;
  if (db != nullptr && level <= 254) {
    for (int step = 0; step < 256 && code > 0; ++step) {
      uint8_t r[kRec];
      // An unreadable parent ends the walk with -1, as does a code of 0 or less.
      if (tmq_district_read_record(&db->file, code, r) != 0) break;
      int32_t own = district_rec::level(r), parent = district_rec::parent(r);
      // Level 0 or less asks for the direct parent, whatever the district's own level is.
      if (level <= 0) {
        result = parent;
        break;
      }
      // A district at or above the wanted level is its own answer. For a level 3 district below
      // level 2 and level 1, asking for 3 or more returns the code itself.
      if (level >= own) {
        result = code;
        break;
      }
      // One level short, the parent is taken as the answer without reading its record. In the same
      // chain, asking for 1 climbs to the level 2 district and returns that one's parent.
      if (level == own - 1) {
        result = parent;
        break;
      }
      code = parent;
    }
  }
  if (out) *out = result;
  return result;
}

// Like tmq_district_at_level but on the image, and the result is a parent, not the code passed in.
int tmq_district_parent(TmqDistrictDb* db, int32_t code, int32_t level, int32_t* out) {
  int32_t result = -1;
  if (db != nullptr && level <= 254) {
    for (int step = 0; step < 256 && code > 0; ++step) {
      uint8_t r[kRec];
      if (tmq_district_read_record(&db->image, code, r) != 0) break;
      int32_t own = district_rec::level(r), parent = district_rec::parent(r);
      // For a level 3 district, asking for 2 or more gives its direct parent; asking for 1 climbs
      // once and gives the parent of the level 2 district.
      if (level >= own - 1) {
        result = parent;
        break;
      }
      code = parent;
    }
  }
  if (out) *out = result;
  return result;
}

// Tells whether a district belongs to one of the listed parts. Without a list, every district
// does.
int tmq_district_in_parts(const TmqDistrictDb* db, int32_t code) {
  if (db == nullptr || db->part_ids == nullptr || db->part_count <= 0) return 1;
  // Codes are compared by their leading digits. Code 440305 has p = 44 and c = 4403; codes
  // starting with 85 keep only three digits, so 853210 has c = 853.
  int32_t p = code / 10000, c = p == 85 ? code / 1000 : code / 100;
  int n = std::min(db->part_count, 33);
  for (int i = 0; i < n; ++i) {
    int32_t d = db->part_ids[i];
    if (d / 10000 == 85 && c == d / 1000) return 1;
    // A part ending in four zeros covers everything with its first two digits: 440000 accepts
    // 440305. Part 440300 fails this test but matches on the next line through c = 4403.
    if ((d / 100) % 100 == 0 && d % 100 <= 0 && p == d / 10000) return 1;
    if (c == d / 100) return 1;
  }
  return 0;
}

// Finds the place behind all scores that are less or equal, so equal scores keep the order in
// which they were added. In 65, 66, 66, 70 a new 66 gets position 3.
int tmq_dal_district_insert_position(const TmqDistrictInfo* infos, int32_t count, int32_t score) {
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (infos[mid].score <= score) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Compares one text with the query. Mode 1 searches bytes, mode 2 searches UTF-16, and mode 0
// takes the query as a set of first letters. Any other mode matches only an empty query. position
// is written only on a match, and its meaning depends on the mode.
int tmq_dal_district_match_name(int mode, const void* text, const void* query, int map_chars, int32_t* position,
                                int* found) {
  int ok = 0;
  int32_t pos = 0;
  if (query_empty(mode, query)) {
    ok = 1;
  } else if (text != nullptr) {
    if (mode == 1) {
      int32_t i = tmq_dal_str_find(static_cast<const char*>(text), static_cast<const char*>(query));
      if (i >= 0) ok = 1, pos = i;
    } else if (mode == 2) {
      char16_t copy[33] = {};
      const auto* t = static_cast<const char16_t*>(text);
      if (map_chars) {
        tmq_dal_wcs_copy(t, copy, kTmqDistrictTextBytes);
        tmq_util_MapWideChars2(copy);
        t = copy;
      }
      int32_t i = tmq_dal_wcs_find(t, static_cast<const char16_t*>(query));
      if (i >= 0) {
        int32_t chars = 0;
        while (t[chars] != 0) ++chars;
        // Packs both the place of the hit and the text length: a hit at index 2 in a text of 5
        // units gives 5 + 256 * 2 = 517. Earlier hits give lower values, then shorter texts.
        ok = 1, pos = chars + 256 * i;
      }
    } else if (mode == 0) {
      const auto* t = static_cast<const unsigned char*>(text);
      const char* q = static_cast<const char*>(query);
      for (size_t i = 0; t[i] != 0; ++i) {
        // A word starts the text or follows a single tab; what follows two tabs is not a word
        // start. In AB, tab, CD, tab, tab, EF the letters tested are A and C, but not E.
        bool word_start = i == 0 || (t[i - 1] == '\t' && (i < 2 || t[i - 2] != '\t'));
        if (!word_start || t[i] == '\t') continue;
        if (std::strchr(q, t[i]) != nullptr) {
          // The position is the value of the matching first letter, B giving 66, which makes a
          // ranked search come out in letter order.
          ok = 1, pos = t[i];
          break;
        }
      }
    }
  }
  if (found) *found = ok;
  if (position && ok) *position = pos;
  return ok;
}

// Delivers the display text, or the record's name when there is no display text or it cannot be
// read. The result counts bytes, not units.
int32_t tmq_dal_district_text(const TmqDistrictSource* src, const uint8_t* r, char16_t* buffer, int32_t size) {
  if (buffer == nullptr || size < 2 || r == nullptr) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size / 2) * 2);
  int32_t length = district_rec::display_length(r), off = district_rec::outside_offset(r);
  int32_t outside = district_rec::outside_length(r);
  if (length > 0 && src != nullptr && off > 0 && outside >= 0) {
    int32_t n = std::min(length, size - 2) & ~1;
    uint8_t bytes[256];
    if (src->read(static_cast<int64_t>(off) + outside, bytes, n)) {
      for (int i = 0; i < n; i += 2) buffer[i / 2] = static_cast<char16_t>(rd_u16(bytes + i));
      return n;
    }
  }
  char16_t name[33];
  for (int i = 0; i < district_rec::kNameUnits; ++i) name[i] = district_rec::name_unit(r, i);
  name[district_rec::kNameUnits] = 0;
  return tmq_dal_wcs_copy(name, buffer, size);
}

// Searches the district file. count is the capacity of infos on entry and the number of entries on
// return, and it is valid even when an error is returned. A negative code scans the record list,
// any other code searches below that district.
int tmq_district_find(TmqDistrictDb* db, int32_t code, const void* query, int mode, int32_t filter, int32_t* count,
                      TmqDistrictInfo* infos) {
  if (db == nullptr || count == nullptr || (infos == nullptr && *count > 0)) return kTmqDalBadArgument;
  int32_t capacity = std::max(*count, 0);
  if (infos != nullptr && capacity > 0) std::memset(static_cast<void*>(infos), 0, sizeof(TmqDistrictInfo) * capacity);
  *count = 0;
  if (!db->file.present()) return kTmqDalNoData;
  const TmqDistrictSource* src = &db->file;
  if (src->header.record_size != kRec) return kTmqDalBadData;
  // Ranking by score applies only to a first-letter search with a non-empty query; other searches
  // keep the order in which records are visited.
  Output out{infos, capacity, 0, mode == 0 && !query_empty(mode, query)};
  // Applies to the scans for negative codes only. The branch for one district has its own tests,
  // where filter 100 means the whole subtree.
  auto passes_filter = [&](const uint8_t* r) {
    if (filter == 1) return has_point(r);
    if (filter >= 2 && filter <= 99) return district_rec::level(r) <= filter;
    if (filter >= 100) return district_rec::level(r) < 4;
    return true;
  };
  auto consider = [&](const uint8_t* r) {
    if (!tmq_district_in_parts(db, district_rec::code(r))) return;
    int32_t pos = 0;
    if (record_matches(src, r, query, mode, &pos)) out.add(r, src, pos);
  };
  int rc = 0;
  uint8_t r[kRec];
  if (code < 0) {
    // Codes below kTmqDistrictLeaves give an empty result without an error.
    if (code < kTmqDistrictLeaves) return 0;
    // The mask applies only while no updates are open, and a mask of all zeros means no
    // restriction.
    bool use_mask = code == kTmqDistrictProvinces && !db->updates_open &&
                    (db->province_mask[0] != 0 || db->province_mask[1] != 0);
    // Record 0 is the root of the tree; the districts follow it.
    for (int32_t i = 1, j = 0; i < src->record_count(); ++i) {
      // Tested before the next record is looked at, so a list that fills up with records still to
      // come reports kTmqDalNoMemory even if none of them would match.
      if (out.full()) {
        rc = kTmqDalNoMemory;
        break;
      }
      if ((rc = tmq_district_record_at(src, i, r)) != 0) break;
      if (code == kTmqDistrictProvinces) {
        // The first record of another level ends the scan, which relies on the level 1 records
        // standing together right behind the root.
        if (district_rec::level(r) != 1) break;
        // Bits are numbered by the order of the provinces in the file, counting those that are
        // masked out. The 34th has bit 33, which is bit 1 of the second word.
        int bit = j++;
        if (use_mask && (bit >= 64 || (db->province_mask[bit / 32] & (1u << (bit % 32))) == 0)) continue;
      }
      if (code == kTmqDistrictLeaves && district_rec::child_count(r) > 0) continue;
      if (!passes_filter(r)) continue;
      consider(r);
    }
  } else if ((rc = tmq_district_read_record(src, code, r)) == 0) {
    int32_t first = district_rec::first_child(r), children = district_rec::child_count(r);
    if (filter == 100) {
      // Breadth-first over the subtree; the work list holds at most record
      // count entries, which also ends the walk of a looping tree.
      std::vector<std::pair<int32_t, int32_t>> work;
      int32_t room = src->record_count();
      work.reserve(static_cast<size_t>(room));
      work.emplace_back(first, children);
      for (size_t w = 0; w < work.size() && rc == 0; ++w) {
        // The pair is copied, so that adding to the list in the loop leaves start and n untouched.
        auto [start, n] = work[w];
        for (int32_t k = 0; k < n; ++k) {
          uint8_t c[kRec];
          // An unreadable child ends only this group of siblings; the walk goes on with the next
          // entry and reports no error.
          if (tmq_district_record_at(src, start + k, c) != 0) break;
          // Queued before the point test, so that the children of a district without a point are
          // still visited.
          if (district_rec::child_count(c) > 0) {
            if (static_cast<int32_t>(work.size()) >= room) {
              rc = kTmqDalNoMemory;
              break;
            }
            work.emplace_back(district_rec::first_child(c), district_rec::child_count(c));
          }
          if (!has_point(c)) continue;
          if (out.full()) {
            rc = kTmqDalNoMemory;
            break;
          }
          consider(c);
        }
      }
    } else {
      // Only the direct children, which are stored one after another from first_child. An
      // unreadable one ends the list without an error.
      for (int32_t k = 0; k < children; ++k) {
        uint8_t c[kRec];
        if (tmq_district_record_at(src, first + k, c) != 0) break;
        if (filter == 1 && !has_point(c)) continue;
        if (filter >= 2 && filter <= 99 && district_rec::level(c) > filter) continue;
        if (filter > 100 && district_rec::level(c) > 3) continue;
        if (out.full()) {
          rc = kTmqDalNoMemory;
          break;
        }
        consider(c);
      }
    }
  }
  *count = out.count;
  return rc;
}

// Searches the image for names on one level. The results have no display text, and score holds the
// match position.
int tmq_district_find_by_name(TmqDistrictDb* db, int32_t level, const void* query, int mode, int32_t* count,
                              TmqDistrictInfo* infos) {
  if (db == nullptr || count == nullptr || (infos == nullptr && *count > 0)) return kTmqDalBadArgument;
  int32_t capacity = std::max(*count, 0);
  *count = 0;
  const TmqDistrictSource* src = &db->image;
  if (!src->present()) return kTmqDalNoData;
  if (src->header.record_size != kRec) return kTmqDalBadData;
  Output out{infos, capacity, 0, false};
  bool added = false;
  for (int32_t i = 0; i < src->record_count(); ++i) {
    uint8_t r[kRec];
    if (tmq_district_record_at(src, i, r) != 0) break;
    if (district_rec::level(r) != level) {
      // Once a hit has been added, the first record of another level ends the scan. This relies on
      // the records of a level being stored together.
      if (added) break;
      continue;
    }
    int32_t pos = 0;
    if (!record_matches(src, r, query, mode, &pos)) continue;
    // Unlike tmq_district_find, this is tested only when a further match turns up, so a list that
    // fits exactly returns 0.
    if (out.full()) {
      *count = out.count;
      return kTmqDalNoMemory;
    }
    out.add(r, nullptr, pos);
    added = true;
  }
  *count = out.count;
  return 0;
}

// Lists the direct children of a district from the image. A negative code other than
// kTmqDistrictProvinces starts from the complete record list.
int tmq_district_list_children(TmqDistrictDb* db, int32_t code, const void* query, int mode, int32_t filter,
                               int32_t* count, TmqDistrictInfo* infos) {
  if (code == kTmqDistrictProvinces) return tmq_district_find_by_name(db, 1, query, mode, count, infos);
  if (db == nullptr || count == nullptr || (infos == nullptr && *count > 0)) return kTmqDalBadArgument;
  int32_t capacity = std::max(*count, 0);
  *count = 0;
  const TmqDistrictSource* src = &db->image;
  if (!src->present()) return kTmqDalNoData;
  if (src->header.record_size != kRec) return kTmqDalBadData;
  int32_t first = 0, n = src->record_count();
  if (code >= 0) {
    uint8_t r[kRec];
    int rc = tmq_district_read_record(src, code, r);
    if (rc != 0) return rc;
    first = district_rec::first_child(r);
    // A negative child count is taken as no children.
    n = std::max<int32_t>(district_rec::child_count(r), 0);
  }
  Output out{infos, capacity, 0, false};
  for (int32_t k = 0; k < n; ++k) {
    uint8_t c[kRec];
    if (tmq_district_record_at(src, first + k, c) != 0) break;
    int32_t pos = 0;
    if (!record_matches(src, c, query, mode, &pos)) continue;
    // Filters 1 and 2 test exclusion marks in the record here, not the point or level that
    // tmq_district_find tests for the same numbers.
    if (filter == 1 && district_rec::exclude1(c) != 0) continue;
    if (filter == 2 && district_rec::exclude2(c) != 0) continue;
    if (code == kTmqDistrictLeaves && district_rec::child_count(c) > 0) continue;
    if (out.full()) {
      *count = out.count;
      return kTmqDalNoMemory;
    }
    out.add(c, nullptr, pos);
  }
  *count = out.count;
  return 0;
}

// ---- binding to the current data engine ----

namespace {

// The one district database shared by the engine-level calls. work is the engine it was opened
// for, and the mutex guards all the fields.
struct Binding {
  std::mutex mutex;
  TmqDalWork* work = nullptr;
  bool tried = false;
  TmqDistrictDb db;
};

Binding& binding() {
  static Binding b;
  return b;
}

// Opens the district file of the engine once: the sub-file of type 10 of the
// map set, else "NaviDistr3.QVD", else "NaviDistrict.QVD" in the data root.
void open_for(Binding& b, TmqDalWork* w) {
  // Another engine means other files, so everything opened for the previous one is dropped first.
  if (b.work != w) {
    tmq_district_db_reset(&b.db);
    b.work = w;
    b.tried = false;
  }
  if (b.tried || w == nullptr) return;
  // Set before the attempt, so that a failed open is not repeated on each call.
  // tmq_dal_district_close or a change of engine allows a new one.
  b.tried = true;
  tmq_dal_open_data_set(w);
  TmqFile* file = nullptr;
  bool owns = false;
  const uint8_t* header = nullptr;
  for (int set = 0; set < 4 && file == nullptr; ++set) {
    header = tmq_dal_get_set_header(&w->state, set);
    if (header == nullptr) continue;
    int32_t id = rd_i32(header + kDistrictFileId), length = 0;
    // The first set with a district sub-file wins. The handle is borrowed from the engine, so owns
    // stays false and a reset does not close it.
    if (id != 0) file = tmq_dal_open_subfile(w, set, id, &length);
    if (file != nullptr) {
      // The image: its own sub-file, read whole from its offset.
      int32_t image_id = rd_i32(header + kImageId), image_offset = rd_i32(header + kImageOffset), image_length = 0;
      TmqFile* img = image_id != 0 ? tmq_dal_open_subfile(w, set, image_id, &image_length) : nullptr;
      // The image is optional: if its size or offset is out of range or the read fails, the
      // district file is still attached and only the lookups on the image find no data.
      if (img != nullptr && image_length > 0 && image_offset >= 0 && image_length <= kTmqDistrictMemoryBudget * 4) {
        std::vector<uint8_t> bytes(static_cast<size_t>(image_length));
        if (tmq_dal_read_at(bytes.data(), img, image_offset, image_length) == 1)
          tmq_district_db_attach_image(&b.db, std::move(bytes));
      }
    }
  }
  for (const char* name : {"NaviDistr3.QVD", "NaviDistrict.QVD"}) {
    if (file != nullptr) break;
    file = tmq_dal_open_on_path(name, "rb", w->paths.root != nullptr ? w->paths.root : "", w->state.subfolder,
                                &w->state);
    // A file opened by name belongs to this database and is closed by the reset.
    owns = file != nullptr;
  }
  if (file != nullptr) tmq_district_db_attach(&b.db, file, owns);
  // The part list is borrowed from the engine's state, not copied.
  b.db.part_ids = w->state.part_ids;
  b.db.part_count = w->state.part_count;
}

// The caller must hold the mutex of b.
TmqDistrictDb* current_db(Binding& b) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return nullptr;
  open_for(b, w);
  // The part count and the update state can change while the database stays open, so they are
  // taken over on every call.
  b.db.part_count = w->state.part_count;
  b.db.updates_open = w->state.update_count > 0 || w->state.partition_files_open != 0;
  return &b.db;
}

// Runs f under the lock. f must not call a function that takes the lock again, because std::mutex
// is not recursive.
template <typename F>
int with_db(F f) {
  Binding& b = binding();
  std::lock_guard<std::mutex> guard(b.mutex);
  TmqDistrictDb* db = current_db(b);
  if (db == nullptr) return kTmqDalNoData;
  return f(db);
}

}  // namespace

int tmq_dal_open_district_file(TmqDalWork* work) {
  Binding& b = binding();
  std::lock_guard<std::mutex> guard(b.mutex);
  if (work == nullptr) return kTmqDalBadArgument;
  open_for(b, work);
  return b.db.file.present() ? 0 : kTmqDalNoData;
}

TmqDistrictDb* tmq_dal_district_db() {
  Binding& b = binding();
  std::lock_guard<std::mutex> guard(b.mutex);
  return current_db(b);
}

void tmq_dal_district_close() {
  Binding& b = binding();
  std::lock_guard<std::mutex> guard(b.mutex);
  tmq_district_db_reset(&b.db);
  // Forgetting the engine matters as well: a new engine at the same address would otherwise pass
  // for the old one, and nothing would be opened.
  b.work = nullptr;
  b.tried = false;
}

int tmq_dal_get_district(int32_t code, TmqDistrictInfo* info) {
  return with_db([&](TmqDistrictDb* db) { return tmq_district_get(db, code, info); });
}
int tmq_dal_get_district_info(int32_t code, TmqDistrictInfo* info) {
  return with_db([&](TmqDistrictDb* db) { return tmq_district_get_info(db, code, info); });
}
int tmq_dal_get_district_pair(int32_t code, int32_t* x, int32_t* y) {
  return with_db([&](TmqDistrictDb* db) { return tmq_district_get_pair(db, code, x, y); });
}
int tmq_dal_get_district_at_level(int32_t code, int32_t level, int32_t* out) {
  if (out) *out = -1;
  if (level > 254) return -1;
  // The level goes through r because with_db returns kTmqDalNoData when no engine is current; r
  // then keeps its -1.
  int32_t r = -1;
  with_db([&](TmqDistrictDb* db) { return tmq_district_at_level(db, code, level, &r); });
  if (out) *out = r;
  return r;
}
int tmq_dal_get_district_parent(int32_t code, int32_t level, int32_t* out) {
  if (out) *out = -1;
  if (level > 254) return -1;
  int32_t r = -1;
  with_db([&](TmqDistrictDb* db) { return tmq_district_parent(db, code, level, &r); });
  if (out) *out = r;
  return r;
}
int tmq_dal_find_districts(int32_t code, const void* query, int mode, int32_t filter, int32_t* count,
                           TmqDistrictInfo* infos) {
  return with_db([&](TmqDistrictDb* db) { return tmq_district_find(db, code, query, mode, filter, count, infos); });
}
int tmq_dal_find_districts_by_name(int32_t level, const void* query, int mode, int32_t* count, TmqDistrictInfo* infos) {
  return with_db([&](TmqDistrictDb* db) { return tmq_district_find_by_name(db, level, query, mode, count, infos); });
}
int tmq_dal_list_child_districts(int32_t code, const void* query, int mode, int32_t filter, int32_t* count,
                                 TmqDistrictInfo* infos) {
  return with_db(
      [&](TmqDistrictDb* db) { return tmq_district_list_children(db, code, query, mode, filter, count, infos); });
}
int tmq_dal_district_in_parts(TmqDalWork* work, int32_t code) {
  if (work == nullptr || work->state.part_count <= 0) return 1;
  // The probe only carries the part list to the shared test. It has no file, so its destructor
  // closes nothing, and the binding and its lock are not involved.
  TmqDistrictDb probe;
  probe.part_ids = work->state.part_ids;
  probe.part_count = work->state.part_count;
  return tmq_district_in_parts(&probe, code);
}
int tmq_dal_read_district_record(TmqDalWork* work, int32_t code, uint8_t record[kTmqDistrictRecordSize]) {
  if (work == nullptr || record == nullptr) return kTmqDalBadArgument;
  Binding& b = binding();
  std::lock_guard<std::mutex> guard(b.mutex);
  // Opens for the engine passed in, not the current one. If the two differ, the binding switches
  // over and drops what was open.
  open_for(b, work);
  return tmq_district_read_record(&b.db.file, code, record);
}
