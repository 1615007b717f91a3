// Picture files "NAVIIMG%s.QVD" and the picture records of partitioned data
// sets: the picture directory of the data set, the choice of the picture set
// for the junction-picture size, reading one picture into a TmqPictureInfo, and
// the picture file's own caches (read windows and three small lookup caches).
//
// Picture file: 24-byte entries; entry 0 is the head (scramble key at +16),
// entry i (i >= 1) describes picture index i. Every offset and length taken
// from a file is checked against the file's length before anything is read.
//
// The picture-file operations share the reader state of the data set and run
// on one thread (the UI thread); the picture records of partition tables are
// read under the engine lock, so those operations must be called without it.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"
#include "dal/aux_db/pictures.h"
#include "dal/table_store/unit_tables.h"

struct TmqFile;

inline constexpr int32_t kTmqOnlinePictureBase = 500000000;
inline constexpr int32_t kTmqPictureRecordLimit = 110101000;
inline constexpr int kTmqPictureEntrySize = 24;
inline constexpr int kTmqPictureDirectoryOffset = 64;
inline constexpr int kTmqPictureDirectorySize = 40;
inline constexpr int kTmqPictureViewRecordSize = 20;
inline constexpr int kTmqPictureSubEntrySize = 12;
inline constexpr int kTmqPictureMaxKinds = 8;
inline constexpr int kTmqPictureMaxSubEntries = 16;
inline constexpr int kTmqPictureCacheEntries = 64;
inline constexpr int32_t kTmqPictureWindowSize = 8192;
inline constexpr int kTmqPictureWindows = 6;
inline constexpr int32_t kTmqPictureDefaultDisplay = 120;
inline constexpr int32_t kTmqPictureUnsetColour = 0xFF0000;
// The picture table of a partition is its table of type 6 ("P%dR").
inline constexpr int kTmqPictureTableType = 6;

// The picture directory: 40 bytes at offset 64 of its container.
struct TmqPictureDirectory {
  int32_t set_table;
  int32_t set_count;
  int32_t kind_table;
  int32_t kind_count;
  int32_t view_table;
  int32_t name_table;
};

// Read windows of the reader: 0 the picture file; 1..5 the package file.
enum TmqPictureWindow : int {
  kTmqPictureWindowFile = 0,
  kTmqPictureWindowViews = 1,
  kTmqPictureWindowSubEntries = 2,
  kTmqPictureWindowPairs = 3,
  kTmqPictureWindowNames = 4,
  kTmqPictureWindowTexts = 5,
};

struct TmqPicturePosition {
  int32_t picture;
  int16_t kind;
  int16_t selector;
  int32_t index;
};

// The picture reader state of the open data set, taken from the data-engine
// heap when first needed and given back by tmq_dal_close_picture_reader.
struct TmqDalPictureFile {
  int32_t set_id;  // -1: none selected
  uint8_t s_file;  // the "S" variant was opened
  uint8_t key_known;  // the picture head row was looked up for record_key
  TmqFile* file;      // the picture file, null when none is open
  int64_t file_length;
  TmqFile* package;   // the data set's main package file (holds the directory)
  int64_t package_length;
  uint32_t scramble_key;  // of the picture file
  uint32_t record_key;    // of the picture records (from the picture head row)
  TmqPictureDirectory directory;
  int32_t kind_ids[kTmqPictureMaxKinds];
  int32_t kind_count;
  int32_t display_default;
  uint8_t view_head[kTmqPictureViewRecordSize];  // view record 1: the table's size at +12
  uint8_t view_head_valid;

  TmqDalReadWindow windows[kTmqPictureWindows];
  uint8_t window_bytes[kTmqPictureWindows][kTmqPictureWindowSize];

  // Newest first; the oldest falls out when a 65th entry comes in.
  TmqPicturePosition positions[kTmqPictureCacheEntries];
  int32_t position_count;
  uint8_t views[kTmqPictureCacheEntries][kTmqPictureViewRecordSize];
  int32_t view_count;

  // Statistics for tests.
  int64_t position_hits;
  int64_t view_hits;
  int64_t view_reads;  // view records read from the package file
};

// The reader state (allocated on first use), or null without a work area or memory.
TmqDalPictureFile* tmq_dal_picture_state(TmqDalWork* work);
// Whether a picture file is open.
int tmq_dal_picture_file_is_open(const TmqDalWork* work);
// Closes the picture and package files and gives the reader state back to the heap.
void tmq_dal_close_picture_reader(TmqDalWork* work);

// Chooses the picture set of the junction-picture size (0, 0: the first set)
// and opens its picture file: 0, 205, 208, 210.
int tmq_dal_init_picture_reader(int32_t width, int32_t height);
// "NAVIIMG%s.QVD" or, with the flag, "NAVIIMG%sS.QVD" (set id, at least two
// digits): 0, or 208 when the buffer cannot hold the name.
int tmq_dal_picture_file_name_of_set(int32_t set_id, char* buffer, int size, int s_flag);
// Length of the picture head blob (-1 when there is none); the blob, its row's
// scramble key and display default are taken when the buffer holds it.
int32_t tmq_dal_read_picture_head(TmqDalWork* work, uint8_t* buffer, int32_t size);
// Entry of a picture index: 0, 205 no picture, 210 index out of range; 0 and
// an all-zero entry when no picture file is open.
int tmq_dal_get_picture_entry(int32_t index, uint8_t entry[kTmqPictureEntrySize]);
// Entry made from a partition's picture row (base table first for ids below
// the online range, the partition's first for online ids): 0 or 205.
int tmq_dal_find_part_picture(TmqDalWork* work, int32_t partition, int32_t picture, int kind, int selector,
                              uint8_t entry[kTmqPictureEntrySize]);
// Picture row of a partition's picture table (-1 the base table): 0, 205, 208, 209, 210.
int tmq_dal_read_picture_record(TmqDalWork* work, int32_t partition, int32_t picture, int selector, int kind,
                                TmqPictureInfo* info);
// Picture of the picture file, inflated when stored compressed: 0, 205, 208, 209, 210.
int tmq_dal_read_picture_data(TmqDalWork* work, int32_t index, TmqPictureInfo* info);
// Stored bytes of a picture index, descrambled but not inflated: 0, 202, 205, 208, 210.
int tmq_dal_read_picture_raw(int32_t index, TmqPictureInfo* info);
// Picture by id through the view table: 0, 205, 208, 209, 213.
int tmq_dal_load_picture(int32_t picture, int kind, int selector, TmqPictureInfo* info);
// As tmq_dal_load_picture with the stored bytes left packed; 213 when partitioned.
int tmq_dal_load_picture_record(int32_t picture, int kind, int selector, TmqPictureInfo* info);
void tmq_dal_descramble_picture(uint32_t key, uint8_t* bytes, int32_t length);
// Reads `size` bytes at `offset` of the data set's package file (the picture
// directory's container) through read window `window`: true when they lie
// inside the file and were read.
bool tmq_dal_read_picture_package(TmqDalWork* work, int window, int64_t offset, int32_t size, void* out);
// Sets the info's picture fields to their unset values (buffer and room stay).
void tmq_dal_clear_picture_info(TmqPictureInfo* info);
