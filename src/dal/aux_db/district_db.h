// The district database: the administrative tree of a map set (provinces,
// cities, counties and below) with codes, names, parent links, child ranges and
// outline polygons, read from the data set's district file and, when present,
// the in-memory district image. Lookups by code, level, name and parent.
//
// Two layers: the TmqDistrictDb object works on a district file handle and an
// image it is given (used directly by tests and tools); the tmq_dal_* operations
// bind one such object to the current data engine, opening the district file on
// first use.
#pragma once

#include <cstdint>
#include <vector>

struct TmqFile;
struct TmqDalWork;

inline constexpr int kTmqDistrictHeaderSize = 52;
inline constexpr int kTmqDistrictRecordSize = 124;
inline constexpr int kTmqDistrictBoxSize = 28;
inline constexpr int kTmqDistrictCacheSize = 8;
inline constexpr int kTmqDistrictTextBytes = 64;
// Ceiling of the box table and code index kept in memory; larger ones are read
// from the file entry by entry.
inline constexpr int64_t kTmqDistrictMemoryBudget = 4 << 20;

// Selectors of the scanning searches.
inline constexpr int32_t kTmqDistrictProvinces = -1;
inline constexpr int32_t kTmqDistrictAll = -2;
inline constexpr int32_t kTmqDistrictLeaves = -3;

// The district handed to callers.
struct TmqDistrictInfo {
  int32_t code;
  int16_t level;
  int16_t child_count;
  int32_t parent;
  char16_t text[kTmqDistrictTextBytes / 2];  // the name with its terminator, then the display text
  int32_t score;                             // set by sorted searches
  const char16_t* display;                   // display text inside text, null when none
  int16_t name_size;                         // bytes of the name with its terminator, 0 for an empty name
  int16_t display_length;                    // bytes of the display text
};

struct TmqDistrictHeader {
  int32_t record_offset;
  int16_t record_count;
  int16_t record_size;
  int32_t index_offset;
  int32_t index_size;
  int32_t box_offset;
  int32_t box_size;
};

// A district file or image: every read is checked against the bytes present.
struct TmqDistrictSource {
  TmqFile* file = nullptr;        // file form
  const uint8_t* data = nullptr;  // image form
  int64_t size = 0;
  TmqDistrictHeader header{};
  const uint8_t* index = nullptr;  // code index in memory, or null (read from the source)
  int32_t index_entries = 0;

  bool present() const { return file != nullptr || data != nullptr; }
  bool read(int64_t offset, void* out, int64_t n) const;
  int32_t record_count() const { return header.record_count > 0 ? header.record_count : 0; }
};

// One entry of the box table.
struct TmqDistrictBox {
  int32_t code;
  int32_t min_x, min_y, max_x, max_y;
  int32_t polygon_offset;
  int32_t polygon_size;
};

// A district of the range query, with the names of its province and city.
struct TmqDistrictNear {
  int32_t code;
  int32_t level;
  int32_t parent;
  int32_t part_state;  // 2 no part table, 1 in a listed part, 0 not
  int32_t ref_x, ref_y;
  int32_t distance;  // metres from the point to the outline
  int32_t inside;    // 1 when the district contains the point
  int32_t min_x, min_y, max_x, max_y;
  int32_t first_point;  // in the point store
  int32_t point_count;
  int32_t query_x, query_y;  // the query that brought the district into the store
  char16_t text[32];
  char16_t province_text[32];
  int32_t province;
  char16_t city_text[32];
  int32_t city;
};
static_assert(sizeof(TmqDistrictNear) == 66 * 4);

inline constexpr int kTmqDistrictNearEntries = 8;
inline constexpr int kTmqDistrictNearPoints = 4096;

// Districts met by earlier range queries: entries, the ring counts of each
// outline and a point store shared by them (an outline that does not fit is
// kept without points).
struct TmqDistrictNearStore {
  int32_t count = 0;
  TmqDistrictNear entries[kTmqDistrictNearEntries];
  int32_t ring_count[kTmqDistrictNearEntries] = {};
  int32_t ring_points[kTmqDistrictNearEntries][16] = {};
  int32_t points_used = 0;
  std::vector<int32_t> points;  // x, y pairs; kTmqDistrictNearPoints pairs once used
};

struct TmqDistrictDb {
  TmqDistrictSource file;
  bool owns_file = false;
  std::vector<uint8_t> boxes;       // box table in memory (empty: read from the file)
  std::vector<uint8_t> index_mem;   // code index in memory
  std::vector<uint8_t> image_data;  // district image
  TmqDistrictSource image;

  TmqDistrictInfo cache[kTmqDistrictCacheSize];
  int32_t cache_count = 0;

  // Part list of the data set (null: none) and the installed-province masks.
  const int32_t* part_ids = nullptr;
  int32_t part_count = 0;
  uint32_t province_mask[2] = {0, 0};
  bool updates_open = false;  // an update table or partition file is open

  TmqDistrictNearStore near;

  TmqDistrictDb() = default;
  ~TmqDistrictDb();
  TmqDistrictDb(const TmqDistrictDb&) = delete;
  TmqDistrictDb& operator=(const TmqDistrictDb&) = delete;
};

// ---- the object layer ----
// Takes a district file (owned when owns is set): reads its header and, within
// the memory budget, its box table and code index. 0, or 205 when the file is
// missing or shorter than its header.
int tmq_district_db_attach(TmqDistrictDb* db, TmqFile* file, bool owns);
// Takes a district image (same header, record table and code index layout).
int tmq_district_db_attach_image(TmqDistrictDb* db, std::vector<uint8_t> bytes);
// Closes an owned file and drops everything loaded.
void tmq_district_db_reset(TmqDistrictDb* db);

// Record access: 0 with the 124-byte record; 1 not listed; 205 no source;
// 211 a record size other than 124 or a record outside the source.
int tmq_district_find_record(const TmqDistrictSource* src, int32_t code, int32_t* index);
int tmq_district_record_at(const TmqDistrictSource* src, int32_t index, uint8_t record[kTmqDistrictRecordSize]);
int tmq_district_read_record(const TmqDistrictSource* src, int32_t code, uint8_t record[kTmqDistrictRecordSize]);
// Record to info; the display text is read from src when it is given.
void tmq_district_record_to_info(const uint8_t* record, const TmqDistrictSource* src, TmqDistrictInfo* info);
// Copies an info and points its display text into the copy.
void tmq_district_copy_info(const TmqDistrictInfo* from, TmqDistrictInfo* to);

int tmq_district_get(TmqDistrictDb* db, int32_t code, TmqDistrictInfo* info);
int tmq_district_get_info(TmqDistrictDb* db, int32_t code, TmqDistrictInfo* info);
int tmq_district_get_pair(TmqDistrictDb* db, int32_t code, int32_t* x, int32_t* y);
int tmq_district_at_level(TmqDistrictDb* db, int32_t code, int32_t level, int32_t* out);
int tmq_district_parent(TmqDistrictDb* db, int32_t code, int32_t level, int32_t* out);
// query: char* for match modes 0 and 1, char16_t* for mode 2.
int tmq_district_find(TmqDistrictDb* db, int32_t code, const void* query, int mode, int32_t filter, int32_t* count,
                      TmqDistrictInfo* infos);
int tmq_district_find_by_name(TmqDistrictDb* db, int32_t level, const void* query, int mode, int32_t* count,
                              TmqDistrictInfo* infos);
int tmq_district_list_children(TmqDistrictDb* db, int32_t code, const void* query, int mode, int32_t filter,
                               int32_t* count, TmqDistrictInfo* infos);
int tmq_district_in_parts(const TmqDistrictDb* db, int32_t code);

// ---- shared helpers ----
// Matches a record's text against a query; 1 on a match with the position.
// map_chars: mode 2 maps the text through the second character-pair table first.
int tmq_dal_district_match_name(int mode, const void* text, const void* query, int map_chars, int32_t* position,
                                int* found);
// The display text of a record read from the file (at most size - 2 bytes, with
// a terminator), or its name; bytes written without the terminator.
int32_t tmq_dal_district_text(const TmqDistrictSource* src, const uint8_t* record, char16_t* buffer, int32_t size);
// Insert position of a score in an ascending list (after equal scores).
int tmq_dal_district_insert_position(const TmqDistrictInfo* infos, int32_t count, int32_t score);

// ---- the data engine's operations (current engine; the district file is
// opened on first use and a failed open is not retried) ----
int tmq_dal_open_district_file(TmqDalWork* work);
// The district object of the current engine, opened; null without an engine.
TmqDistrictDb* tmq_dal_district_db();
// Forgets the district file of the engine (call before its files close).
void tmq_dal_district_close();

int tmq_dal_get_district(int32_t code, TmqDistrictInfo* info);
int tmq_dal_get_district_info(int32_t code, TmqDistrictInfo* info);
int tmq_dal_get_district_pair(int32_t code, int32_t* x, int32_t* y);
int tmq_dal_get_district_at_level(int32_t code, int32_t level, int32_t* out);
int tmq_dal_get_district_parent(int32_t code, int32_t level, int32_t* out);
int tmq_dal_find_districts(int32_t code, const void* query, int mode, int32_t filter, int32_t* count,
                           TmqDistrictInfo* infos);
int tmq_dal_find_districts_by_name(int32_t level, const void* query, int mode, int32_t* count, TmqDistrictInfo* infos);
int tmq_dal_list_child_districts(int32_t code, const void* query, int mode, int32_t filter, int32_t* count,
                                 TmqDistrictInfo* infos);
int tmq_dal_district_in_parts(TmqDalWork* work, int32_t code);
int tmq_dal_read_district_record(TmqDalWork* work, int32_t code, uint8_t record[kTmqDistrictRecordSize]);
