/*
 * Searches a table of extra POIs held in a keyed store and serves the hits by index. Opening
 * splits one caller-owned buffer into a header, the work areas of the main and name tables, and a
 * result area. A search walks the main table once, filters rows by district, category and name,
 * and keeps just the key and score of each hit. The getters then find the row again by that key
 * and hold it as the current result. Walk and getters share one text buffer, so text pointers
 * handed out last only until another row is loaded or another search runs.
 */
#include "dal/aux_db/extra_poi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "dal/base/file_access.h"
#include "dal/base/text.h"
#include "util/byte_io.h"
#include "util/maptext.h"
#include "util/textconv.h"

namespace {

// Length of the key column in both tables, and also the stride of the key array in the result
// area.
constexpr int32_t kKeyBytes = 12;
constexpr int32_t kPatternCut = 64;
constexpr int32_t kShortText = 32;  // 31 characters and a terminator
constexpr int32_t kWideNameCap = 256;

// BaseAttr offsets.
constexpr int kHidden = 0;
// The value 1 means the row's text fields are narrow (GBK) strings; for other values the wide
// search reads the name as UTF-16.
constexpr int kTextKind = 6;
constexpr int kCategory = 12;
constexpr int kDistrict = 16;
constexpr int kPosX = 20;
constexpr int kPosY = 24;
// UTF-16 name used by the wide search when the row's text gives none. It may run up to kValue,
// which serves as its end bound.
constexpr int kFallbackName = 36;
constexpr int kValue = 152;

// The fields text of a row: a zero byte, the descriptor count, then from
// kFieldDescriptors 8-byte descriptors {int8 type, 3 bytes, int32 offset of the
// field in the text}.
constexpr int kFieldsMarker = 0;
constexpr int kFieldCount = 1;
constexpr int kFieldDescriptors = 8;
constexpr int kFieldDescriptorSize = 8;
constexpr int kFieldType = 0;
constexpr int kFieldOffset = 4;

// Columns of the main table.
constexpr int kColBase = 1;
// These indexes must equal the positions in the cols array that create_table fills for the main
// table.
constexpr int kColUser = 3;

// Rounds up to a multiple of 8 (13 gives 16, 16 stays 16), so whatever is placed after a block of
// this size keeps its alignment.
int32_t round8(int64_t n) { return static_cast<int32_t>((n + 7) / 8 * 8); }

int32_t header_bytes() { return round8(sizeof(TmqExtraPoiSearch)); }

// Sizing and creation both take the capacity from here, so the work area computed beforehand fits
// the table that is then created.
int32_t capacity_of(const TmqExtraPoiTableDesc* d) { return std::max(d->capacity, kTmqExtraPoiMinCapacity); }

bool has_name_table(const TmqExtraPoiTableDesc* d) { return (d->flags & kTmqExtraPoiHasNameTable) != 0; }

// The main path (folder, separator, table name) and the name table's path.
bool build_paths(const TmqExtraPoiTableDesc* d, char* main, char* names, size_t size) {
  // The lengths are bounded because the fields may lack a terminator. A folder that fills its
  // field completely is refused, while a name may fill its own.
  size_t flen = strnlen(d->folder, sizeof d->folder);
  size_t nlen = strnlen(d->name, sizeof d->name);
  if (flen >= sizeof d->folder || nlen == 0) return false;
  // The separator follows the folder's own style: one containing a backslash gets a backslash, any
  // other gets a slash. "maps" becomes "maps/", and "maps/" stays as it is.
  const char* sep = std::memchr(d->folder, '\\', flen) != nullptr ? "\\" : "/";
  if (flen > 0 && d->folder[flen - 1] == sep[0]) sep = "";  // already ends with it
  int a = std::snprintf(main, size, "%.*s%s%.*s", static_cast<int>(flen), d->folder, sep, static_cast<int>(nlen), d->name);
  int b = std::snprintf(names, size, "%sNM", main);
  // Room for the ".CDX" / ".CDT" suffix the store adds.
  return a > 0 && b > 0 && static_cast<size_t>(b) + 4 < size;
}

// Sets a file found unreadable aside before a new table takes its name.
void keep_aside(const char* base) {
  // A table consists of two files, so both are moved. One that is not there is skipped, which
  // makes this a no-op for a table that never existed.
  for (const char* ext : {".CDX", ".CDT"}) {
    char p[300], bad[310];
    std::snprintf(p, sizeof p, "%s%s", base, ext);
    if (!tmq_file_exists(p)) continue;
    std::snprintf(bad, sizeof bad, "%s.bad", p);
    std::rename(p, bad);
  }
}

int create_table(const TmqExtraPoiTableDesc* d, bool names, void* area, int32_t size) {
  // The key is the first column of either layout, hence offset 0 and kKeyBytes. The layouts differ
  // in row size, column count and sort direction.
  TmqCdtColumn cols[4];
  TmqCdtCreateParams p;
  p.capacity = capacity_of(d);
  p.key_offset = 0;
  p.key_length = kKeyBytes;
  p.compare_mode = 1;
  p.overwrite = 1;
  size_t flen = strnlen(d->folder, sizeof d->folder);
  const char* sep = std::memchr(d->folder, '\\', flen) != nullptr ? "\\" : "/";
  if (flen > 0 && d->folder[flen - 1] == sep[0]) sep = "";
  std::snprintf(p.folder, sizeof p.folder, "%.*s%s", static_cast<int>(flen), d->folder, sep);
  std::snprintf(p.name, sizeof p.name, "%.*s%s", static_cast<int>(strnlen(d->name, sizeof d->name)), d->name,
                names ? "NM" : "");
  if (names) {
    cols[0].type = 9, cols[0].width = 12, std::strcpy(cols[0].name, "TelNo KEY(12)");
    cols[1].type = 9, cols[1].width = 12, std::strcpy(cols[1].name, "Tmq3rdKey");
    p.row_size = kTmqExtraPoiNameRowSize;
    p.column_count = 2;
    p.descending = 0;
  } else {
    cols[0].type = 9, cols[0].width = 12, std::strcpy(cols[0].name, "KEY(12 bytes)");
    cols[1].type = 9, cols[1].width = kTmqExtraPoiBaseAttrBytes, std::strcpy(cols[1].name, "BaseAttr");
    cols[2].type = 6, cols[2].width = 8, std::strcpy(cols[2].name, "Coords");
    cols[3].type = 6, cols[3].width = 8, std::strcpy(cols[3].name, "UserAttr");
    p.row_size = kTmqExtraPoiRowSize;
    p.column_count = 4;
    p.descending = 1;
  }
  p.columns = cols;
  return tmq_cdt_create_named(&p, area, size);
}

// Sizes, and with room opens or creates, the two tables. *names_open tells
// whether the name table is open behind the main table.
int32_t open_tables(const TmqExtraPoiTableDesc* d, void* area, int32_t size, int32_t* name_size, bool* names_open) {
  // Returns -1 on refusal, 0 once the tables are open, and otherwise the bytes needed. A failed
  // open or create also returns that total, so a caller that supplied room may take only 0 as
  // success.
  if (name_size) *name_size = 0;
  if (names_open) *names_open = false;
  if (d == nullptr) return -1;
  char main[300], names[300];
  if (!build_paths(d, main, names, 256)) return -1;
  const bool ro = d->read_only != 0;
  const bool want_names = has_name_table(d);
  int32_t main_ws = tmq_cdt_exists(main);
  if (main_ws >= 0) {
    if (main_ws > kTmqExtraPoiMaxWorkSize) return -1;
    if (main_ws < static_cast<int32_t>(sizeof(TmqCdtTable))) return -1;  // corrupt header
    // The name table's area starts right after this one, so the rounding keeps it aligned.
    int32_t main_room = round8(main_ws);
    int32_t nm = 0;
    if (want_names) {
      int32_t n = tmq_cdt_exists(names);
      // A name table with an implausible size counts as absent: nm stays 0 and the main table is
      // opened alone.
      if (n >= static_cast<int32_t>(sizeof(TmqCdtTable)) && n <= kTmqExtraPoiMaxWorkSize) nm = round8(n);
    }
    if (name_size) *name_size = nm;
    int32_t total = main_room + nm;
    // Sizing calls end here without opening anything. name_size is already set, so the caller can
    // split the total into its two parts.
    if (area == nullptr || size < total) return total;
    auto* base = static_cast<uint8_t*>(area);
    if (tmq_cdt_open(main, base, main_ws, ro ? 1 : 0) != 0) return total;
    // The search never reads the name table: a name table that fails to open is left out.
    if (nm > 0 && tmq_cdt_open(names, base + main_room, nm, ro ? 1 : 0) == 0 && names_open) *names_open = true;
    return 0;
  }
  // From here on the main table is created, which a read-only descriptor rules out.
  if (ro) return -1;
  const int32_t cap = capacity_of(d);
  int32_t main_room = round8(tmq_cdt_get_work_size(cap, kTmqExtraPoiRowSize, kKeyBytes));
  int32_t nm = want_names ? round8(tmq_cdt_get_work_size(cap, kTmqExtraPoiNameRowSize, kKeyBytes)) : 0;
  if (name_size) *name_size = nm;
  int32_t total = main_room + nm;
  if (area == nullptr || size < total) return total;
  auto* base = static_cast<uint8_t*>(area);
  // Must come before create_table, which sets overwrite and would replace whatever still lies
  // under this name.
  keep_aside(main);
  if (want_names) {
    // A name table that is still present is opened rather than replaced, even though the main
    // table is new.
    int rc = tmq_cdt_exists(names) >= 0 ? tmq_cdt_open(names, base + main_room, nm, 0)
                                        : create_table(d, true, base + main_room, nm);
    if (rc == 0 && names_open) *names_open = true;
  }
  if (create_table(d, false, base, main_room) != 0) {
    if (names_open == nullptr || *names_open) tmq_cdt_close(tmq_cdt_handle(base + main_room));
    if (names_open) *names_open = false;
    return total;
  }
  return 0;
}

// A failed open leaves keys null and closing clears main, so searches and getters refuse in both
// states.
bool valid(const TmqExtraPoiSearch* s) { return s != nullptr && s->main != nullptr && s->keys != nullptr; }

// Reads the current row's UserAttr text into the text buffer (terminated by two
// zero bytes); its length, -1 when it does not fit, 0 when there is none.
int32_t read_user_text(TmqExtraPoiSearch* s) {
  // Callers test for a length above 0, so text that is too long is handled like a row without
  // text.
  int32_t n = tmq_cdt_get_column_size(s->main, kColUser);
  if (n <= 0) {
    s->text[0] = s->text[1] = 0;
    return 0;
  }
  // Two bytes stay reserved for the terminator, so that a UTF-16 field at the end of the text is
  // closed as well as a narrow one.
  if (n > s->text_capacity - 2) {
    s->text[0] = s->text[1] = 0;
    return -1;
  }
  int32_t got = tmq_cdt_get_column(s->main, kColUser, s->text, n);
  if (got < 0) got = 0;
  s->text[got] = s->text[got + 1] = 0;
  return got;
}

// The UTF-16 text at byte offset off of the BaseAttr (bounded), copied.
void base_wide(const uint8_t* base, int off, int end, char16_t* out, int32_t cap) {
  // Stops at a zero unit, at end or at cap. For the fallback name, bytes 36 to 152 give at most 58
  // units, so a missing terminator cannot pull in the value behind it.
  int32_t n = 0;
  for (int p = off; p + 1 < end && n < cap - 1; p += 2) {
    char16_t c = static_cast<char16_t>(rd_u16(base + p));
    if (c == 0) break;
    out[n++] = c;
  }
  out[n] = 0;
}

// UTF-16 text stored at text + (no alignment assumed), copied up to its terminator.
void text_wide(const char* text, const char* end, char16_t* out, int32_t cap) {
  int32_t n = 0;
  for (const char* p = text; p + 1 < end && n < cap - 1; p += 2) {
    char16_t c = static_cast<char16_t>(rd_u16(reinterpret_cast<const uint8_t*>(p)));
    if (c == 0) break;
    out[n++] = c;
  }
  out[n] = 0;
}

// Only the upper end needs a limit, since the sums passed in are not negative.
int32_t clamp_score(int64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

template <typename C>
size_t len_of(const C* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The result's row loaded: text, BaseAttr copy, current index.
int load_result(TmqExtraPoiSearch* s, int32_t i) {
  if (!valid(s) || i < 0 || i >= s->count) return kTmqExtraPoiRefused;
  // Several getters called for the same result cost one lookup; the text and attributes are still
  // in place.
  if (s->current == i) return 0;
  // Cleared before the buffers are overwritten, so a load that fails halfway is not taken for a
  // loaded result next time.
  s->current = -1;
  const uint8_t* key = s->keys + static_cast<size_t>(i) * kKeyBytes;
  // Finding the key also makes its row the store's current one, which the column reads below
  // depend on.
  if (tmq_cdt_find_key(s->main, key) == nullptr) return kTmqExtraPoiRefused;
  std::memset(s->base_attr, 0, sizeof s->base_attr);
  if (tmq_cdt_get_column(s->main, kColBase, s->base_attr, kTmqExtraPoiBaseAttrBytes) < 0) return kTmqExtraPoiRefused;
  s->text_length = read_user_text(s);
  s->current = i;
  return 0;
}

int32_t run_search(TmqExtraPoiSearch* s, const void* query, bool wide, int32_t code_count, const int32_t* codes,
                   int32_t id_count, const int32_t* ids) {
  if (!valid(s)) return 0;
  // Earlier results are dropped first. The return value is the number of hits, in table order
  // rather than by score, and 0 also stands for an unusable search or a failed rewind.
  s->count = 0;
  s->current = -1;
  static const char kEmpty[2] = {0, 0};
  // Wide queries are cut to 31 characters. Both forms are prepared once here, since the row's
  // district decides which one is compared.
  char16_t q_plain[kShortText] = {};
  char16_t q_mapped[kShortText] = {};
  if (wide) {
    tmq_dal_wcs_copy_n(q_plain, query ? static_cast<const char16_t*>(query) : u"", kShortText);
    std::memcpy(q_mapped, q_plain, sizeof q_plain);
    tmq_util_MapWideChars2(q_mapped);
  }
  const char* q8 = query ? static_cast<const char*>(query) : kEmpty;
  if (tmq_cdt_rewind(s->main) != 0) return 0;
  uint8_t base[kTmqExtraPoiBaseAttrBytes];
  char16_t wname[kWideNameCap];
  // The walk ends with the table or as soon as the result list is full; later rows are then not
  // looked at, even if they would score better.
  for (uint8_t* row = tmq_cdt_next_row(s->main); row != nullptr && s->count < s->capacity;
       row = tmq_cdt_next_row(s->main)) {
    uint8_t key[kKeyBytes];
    // Cleared for each row so that a column shorter than the buffer leaves zeros and not the
    // previous row's values.
    std::memset(base, 0, sizeof base);
    // Without a complete key the row could not be found again by load_result.
    if (tmq_cdt_get_column(s->main, 0, key, kKeyBytes) != kKeyBytes) continue;
    if (tmq_cdt_get_column(s->main, kColBase, base, kTmqExtraPoiBaseAttrBytes) < 0) continue;
    if (base[kHidden] != 0) continue;
    int special = 0;
    if (!tmq_dal_extra_poi_district_match(rd_i32(base + kCategory), rd_i32(base + kDistrict), code_count, codes,
                                          id_count, ids, &special))
      continue;
    int32_t n = read_user_text(s);
    s->text_length = n;
    const char* name = nullptr;
    if (n > 0) tmq_dal_extra_poi_fields(s->text, n, &name, nullptr, nullptr, nullptr, nullptr);
    int32_t score = -1;
    int exact = 0;
    int matched;
    if (!wide) {
      // The narrow search has no fallback name, so a row without a name field is passed over even
      // when the query is empty.
      if (name == nullptr) continue;
      matched = tmq_dal_extra_poi_match(1, name, q8, 0, &score, &exact);
    } else {
      if (name == nullptr) {
        base_wide(base, kFallbackName, kValue, wname, kWideNameCap);
      } else if (rd_i16(base + kTextKind) == 1) {
        tmq_port_GbkToWcs(name, wname, kWideNameCap);
      } else {
        text_wide(name, s->text + n, wname, kWideNameCap);
      }
      // In special districts the name is mapped too (option bit 1), so both sides are compared in
      // the same form.
      matched = tmq_dal_extra_poi_match(2, wname, special ? q_mapped : q_plain, special ? 1 : 0, &score, &exact);
    }
    if (!matched) continue;
    // With an empty query the score is -1, and each row that passed the filters above is listed
    // until the list is full.
    s->scores[s->count] = score;
    std::memcpy(s->keys + static_cast<size_t>(s->count) * kKeyBytes, key, kKeyBytes);
    ++s->count;
  }
  // The walk used the text buffer: no result is loaded.
  s->current = -1;
  s->text_length = 0;
  return s->count;
}

}  // namespace

int32_t tmq_dal_extra_poi_tables(const TmqExtraPoiTableDesc* desc, void* work_area, int32_t work_size,
                                 int32_t* name_table_size) {
  return open_tables(desc, work_area, work_size, name_table_size, nullptr);
}

int32_t tmq_dal_extra_poi_work_size(const TmqExtraPoiTableDesc* desc) {
  // Passing no area makes this a pure size calculation; no file is opened or created.
  int32_t nm = 0;
  int32_t tables = open_tables(desc, nullptr, 0, &nm, nullptr);
  if (tables < 0) return tables;
  // The same three parts that tmq_dal_extra_poi_open adds up, so a buffer of this size is large
  // enough while the tables stay unchanged.
  return tables + kTmqExtraPoiResultBytes + header_bytes();
}

int tmq_dal_extra_poi_open(const TmqExtraPoiTableDesc* desc, void* buffer, int32_t size) {
  if (desc == nullptr || buffer == nullptr || size <= 0) return kTmqExtraPoiRefused;
  // The tables' work areas must be 8-byte aligned; so must the buffer.
  if (reinterpret_cast<uintptr_t>(buffer) % 8 != 0) return kTmqExtraPoiRefused;
  auto* b = static_cast<uint8_t*>(buffer);
  std::memset(b, 0, static_cast<size_t>(size));
  const int32_t head = header_bytes();
  int32_t nm = 0;
  // The first pass only sizes the tables, because the layout depends on it: header, main table,
  // name table, results.
  int32_t tables = open_tables(desc, nullptr, 0, &nm, nullptr);
  // Summed in 64 bits, so large table sizes cannot wrap around and pass the check.
  if (tables < 0 || static_cast<int64_t>(head) + tables + kTmqExtraPoiResultBytes > size) return kTmqExtraPoiRefused;
  auto* s = new (b) TmqExtraPoiSearch{};
  s->buffer = b;
  s->size = size;
  s->main_size = tables - nm;
  s->names_size = nm;
  // The result area holds the keys (12 bytes each), the scores (4 each), then the text. For n
  // slots, scores start at 12n and text at 16n. Both head and tables are multiples of 8, which
  // keeps the scores aligned.
  uint8_t* results = b + head + tables;
  s->capacity = kTmqExtraPoiMaxResults;
  s->keys = results;
  s->scores = reinterpret_cast<int32_t*>(results + kTmqExtraPoiMaxResults * kKeyBytes);
  s->text = reinterpret_cast<char*>(results + kTmqExtraPoiMaxResults * (kKeyBytes + 4));
  s->text_capacity = kTmqExtraPoiTextBytes;
  s->count = 0;
  s->current = -1;
  bool names_open = false;
  int32_t nm2 = 0;
  // Exactly the sized room is passed. If the tables have grown since the first pass, the call
  // returns a total instead of 0 and the open is refused.
  int32_t opened = open_tables(desc, b + head, tables, &nm2, &names_open);
  if (opened != 0 || nm2 != nm) {
    if (opened == 0) tmq_cdt_close(tmq_cdt_handle(b + head));
    if (names_open) tmq_cdt_close(tmq_cdt_handle(b + head + (tables - nm)));
    s->keys = nullptr;
    return kTmqExtraPoiRefused;
  }
  s->main = tmq_cdt_handle(b + head);
  s->names = names_open ? tmq_cdt_handle(b + head + (tables - nm)) : nullptr;
  // The table carries its own description, which must agree with the requested name in the first
  // 16 characters; a file that merely lies under the right path is refused.
  char stored[40] = {};
  char wanted[17] = {};
  std::memcpy(wanted, desc->name, strnlen(desc->name, sizeof desc->name));
  if (tmq_cdt_get_description(s->main, stored, sizeof stored) != 0 || std::strncmp(stored, wanted, 16) != 0) {
    tmq_dal_close_extra_poi(s);
    s->keys = nullptr;
    return kTmqExtraPoiRefused;
  }
  return 0;
}

// May be called repeatedly, since the handles are cleared once closed. The buffer stays with the
// caller, and the zero count makes later getter calls refuse.
int tmq_dal_close_extra_poi(TmqExtraPoiSearch* search) {
  if (search == nullptr) return 0;
  if (search->main != nullptr) tmq_cdt_close(search->main);
  if (search->names != nullptr) tmq_cdt_close(search->names);
  search->main = nullptr;
  search->names = nullptr;
  search->current = -1;
  search->count = 0;
  return 0;
}

// Takes a narrow query and accepts only names that contain it as a substring.
int32_t tmq_dal_extra_poi_search_name(TmqExtraPoiSearch* search, const char* query, int32_t code_count,
                                      const int32_t* codes, int32_t id_count, const int32_t* ids) {
  return run_search(search, query, false, code_count, codes, id_count, ids);
}

// Takes a UTF-16 query; names that do not contain it whole can still match as a subsequence, with
// a score from tmq_dal_wcs_subsequence_score.
int32_t tmq_dal_extra_poi_search_text(TmqExtraPoiSearch* search, const char16_t* query, int32_t code_count,
                                      const int32_t* codes, int32_t id_count, const int32_t* ids) {
  return run_search(search, query, true, code_count, codes, id_count, ids);
}

int tmq_dal_extra_poi_get_result(TmqExtraPoiSearch* search, int32_t i, int32_t* x, int32_t* y, const char** name,
                                 int32_t* score) {
  // Outputs are cleared first, so a refused call leaves zeros and null rather than old values.
  if (x) *x = 0;
  if (y) *y = 0;
  if (name) *name = nullptr;
  if (score) *score = 0;
  if (load_result(search, i) != 0) return kTmqExtraPoiRefused;
  const uint8_t* b = search->base_attr;
  // The name goes out as a narrow string, so rows whose text is of another kind are refused. A row
  // without text still yields position and score, with a null name.
  if (search->text_length > 0 && rd_i16(b + kTextKind) != 1) return kTmqExtraPoiRefused;
  if (x) *x = rd_i32(b + kPosX);
  if (y) *y = rd_i32(b + kPosY);
  if (score) *score = search->scores[i];
  if (name && search->text_length > 0)
    tmq_dal_extra_poi_fields(search->text, search->text_length, name, nullptr, nullptr, nullptr, nullptr);
  return 0;
}

int32_t tmq_dal_extra_poi_get_value(TmqExtraPoiSearch* search, int32_t i) {
  // The text kind is not tested here, because no text is handed out.
  if (load_result(search, i) != 0) return -1;
  return rd_i32(search->base_attr + kValue);
}

int tmq_dal_extra_poi_get_names(TmqExtraPoiSearch* search, int32_t i, int32_t* category, int32_t* district,
                                const char** text6, const char** text5) {
  if (category) *category = 0;
  if (district) *district = 0;
  if (text6) *text6 = nullptr;
  if (text5) *text5 = nullptr;
  if (load_result(search, i) != 0) return kTmqExtraPoiRefused;
  const uint8_t* b = search->base_attr;
  if (search->text_length > 0 && rd_i16(b + kTextKind) != 1) return kTmqExtraPoiRefused;
  if (category) *category = rd_i32(b + kCategory);
  if (district) *district = rd_i32(b + kDistrict);
  // tmq_dal_extra_poi_fields takes text5 before text6, the reverse of this function's own
  // parameters, so the swapped order in the call is needed.
  if (search->text_length > 0)
    tmq_dal_extra_poi_fields(search->text, search->text_length, nullptr, nullptr, text5, text6, nullptr);
  return 0;
}

// The capacity includes the terminator: with 32, at most 31 characters are copied. A null source
// gives an empty string, and without room nothing is written. Returns the characters copied.
int32_t tmq_dal_wcs_copy_n(char16_t* dst, const char16_t* src, int32_t capacity) {
  if (dst == nullptr || capacity <= 0) return 0;
  int32_t n = 0;
  if (src != nullptr)
    while (n < capacity - 1 && src[n] != 0) {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = 0;
  return n;
}

int32_t tmq_dal_wcs_kmp(const char16_t* text, const char16_t* pattern) {
  return tmq_dal_find_cut(text, pattern, kPatternCut);
}

int32_t tmq_dal_str_kmp(const char* text, const char* pattern) { return tmq_dal_find_cut(text, pattern, kPatternCut); }

// Matches the query's characters in order, each at its first occurrence after the previous one;
// early and adjacent hits give lower scores. For the name "abcd", query "ab" sums 2 + 2 = 4 and
// scores 4 + 4 * 256 = 1028. Query "ac" sums 2 + (6 - 1 + 100) = 107 and scores 27396.
int tmq_dal_wcs_subsequence_score(const char16_t* name, const char16_t* query, int32_t* score) {
  if (score) *score = kTmqExtraPoiNoMatchScore;
  if (name == nullptr || query == nullptr) return 0;
  const int64_t len = static_cast<int64_t>(len_of(name));
  int64_t sum = 0;
  int64_t prev = 0;  // 1-based position of the previous match, 0 before the first
  for (size_t k = 0; query[k] != 0; ++k) {
    int64_t j = 0;
    for (int64_t p = prev; p < len; ++p)
      if (name[p] == query[k]) {
        j = p + 1;
        break;
      }
    // One character not found rejects the name, and the score keeps the no-match value set at the
    // top.
    if (j == 0) return 0;
    if (k == 0) sum = 2 * j;
    else if (j == prev + 1) sum += j;
    else sum += 2 * j - prev + 100;
    prev = j;
  }
  // The position sum weighs 256 times the name length, so length mainly separates names with equal
  // sums. An empty query matches with the length alone.
  if (score) *score = clamp_score(len + sum * 256);
  return 1;
}

// Returns the length of the field up to a tab or the end; next becomes null after the last field.
// "ab\tcd" gives 2, with next at "cd".
int32_t tmq_dal_next_field(const char* text, const char** next) {
  if (next) *next = nullptr;
  if (text == nullptr) return 0;
  int32_t n = 0;
  while (text[n] != 0 && text[n] != '\t') ++n;
  if (next && text[n] == '\t') *next = text + n + 1;
  return n;
}

// Outputs point into text and are not copies, so they live as long as the buffer. If a type occurs
// twice, the later usable descriptor wins.
int tmq_dal_extra_poi_fields(const char* text, int32_t length, const char** name, const char** text2,
                             const char** text5, const char** text6, const char** text7) {
  for (const char** o : {name, text2, text5, text6, text7})
    if (o) *o = nullptr;
  if (text == nullptr || length <= 0 || text[kFieldsMarker] != 0) return kTmqExtraPoiRefused;
  if (length < kFieldCount + 1) return 0;
  // The count is a signed byte: 128 and above read as negative and mean no fields, which is not an
  // error.
  const int count = static_cast<int8_t>(text[kFieldCount]);
  if (count <= 0) return 0;
  const auto* u = reinterpret_cast<const uint8_t*>(text);
  bool found = false;
  for (int k = 0; k < count; ++k) {
    // Descriptor k = 2 starts at 8 + 2 * 8 = 24, so the text must hold at least 32 bytes for it to
    // be read.
    int64_t at = kFieldDescriptors + static_cast<int64_t>(k) * kFieldDescriptorSize;
    if (at + kFieldDescriptorSize > length) break;  // descriptors end with the text
    int type = static_cast<int8_t>(u[at + kFieldType]);
    int32_t off = rd_i32(u + at + kFieldOffset);
    // An offset outside the text is skipped on its own; the remaining descriptors are still used.
    if (off <= 0 || off >= length) continue;
    const char** out = nullptr;
    switch (type) {
      case 1: out = name; break;
      case 2: out = text2; break;
      case 5: out = text5; break;
      case 6: out = text6; break;
      case 7: out = text7; break;
      default: continue;
    }
    // Set even if the caller did not ask for this field, so the result tells whether the text has
    // any usable field of a known type.
    found = true;
    if (out) *out = text + off;
  }
  return found ? 0 : kTmqExtraPoiRefused;
}

int tmq_dal_extra_poi_district_match(int32_t category, int32_t district, int32_t code_count, const int32_t* codes,
                                     int32_t id_count, const int32_t* ids, int* special) {
  // Districts 850000 to 859999 are special. The flag is reported even when the filters below
  // reject the row.
  const bool sp = district / 10000 == 85;
  if (special) *special = sp ? 1 : 0;
  // The ids are compared with the category and the codes with the district. Both filters must
  // pass, and an empty or null list lets everything through.
  if (id_count > 0 && ids != nullptr) {
    bool hit = false;
    for (int32_t i = 0; i < id_count && !hit; ++i) hit = ids[i] == category;
    if (!hit) return 0;
  }
  if (code_count <= 0 || codes == nullptr) return 1;
  for (int32_t i = 0; i < code_count; ++i) {
    const int32_t c = codes[i];
    if (!sp) {
      if (c == district) return 1;
      // A code ending in zeros covers a whole group: 440000 matches 440305 by its first two
      // digits, and 440300 matches it by its first four.
      if (c % 10000 == 0 && c / 10000 == district / 10000) return 1;
      if (c % 100 == 0 && c / 100 == district / 100) return 1;
    } else {
      // Special districts group by three digits instead of two, so 850000 matches 850123 but not
      // 851200.
      if (c % 1000 == 0 && c / 1000 == district / 1000) return 1;
      if (c % 100 == 0 && c / 100 == district / 100) return 1;
      if (c == district) return 1;
    }
  }
  return 0;
}

// Type 1 compares narrow strings and type 2 UTF-16; other types never match. An empty or null
// query matches with score -1 and exact 0.
int tmq_dal_extra_poi_match(int type, const void* name, const void* query, int options, int32_t* score, int* exact) {
  if (score) *score = -1;
  if (exact) *exact = 0;
  if (name == nullptr) return 0;
  if (type == 1) {
    const char* q = static_cast<const char*>(query);
    if (q == nullptr || q[0] == 0) return 1;
    const char* n = static_cast<const char*>(name);
    int32_t p = tmq_dal_str_kmp(n, q);
    if (p < 0) return 0;
    // Folding the position by the first field's length plus its tab scores a hit in the second
    // field by its offset there. In "abc\tdef", query "e" is at 5; l1 is 4, 5 % 4 is 1, and the
    // score is 4 + 256 = 260.
    const int64_t l1 = static_cast<int64_t>(tmq_dal_next_field(n, nullptr)) + 1;
    if (score) *score = clamp_score(l1 + (p % l1) * 256);
    if (exact) *exact = 1;
    return 1;
  }
  if (type != 2) return 0;
  const char16_t* q = static_cast<const char16_t*>(query);
  if (q == nullptr || q[0] == 0) return 1;
  const char16_t* n = static_cast<const char16_t*>(name);
  char16_t mapped[kShortText];
  // The name is mapped in a copy cut to 31 characters, so later text neither matches nor adds to
  // the length. The caller must have mapped the query already, as run_search does.
  if (options & 1) {
    tmq_dal_wcs_copy_n(mapped, n, kShortText);
    tmq_util_MapWideChars2(mapped);
    n = mapped;
  }
  int32_t p = tmq_dal_wcs_kmp(n, q);
  if (p >= 0) {
    // A name of 6 characters with the query at position 2 scores 6 + 2 * 256 = 518, so an earlier
    // position outweighs a shorter name unless lengths differ by 256 or more.
    if (score) *score = clamp_score(static_cast<int64_t>(len_of(n)) + static_cast<int64_t>(p) * 256);
    if (exact) *exact = 1;
    return 1;
  }
  // Only reached when the query is not contained as a whole; exact stays 0 to mark the looser
  // match.
  int32_t s = kTmqExtraPoiNoMatchScore;
  int ok = tmq_dal_wcs_subsequence_score(n, q, &s);
  if (score) *score = s;
  return ok;
}
