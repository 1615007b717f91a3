// Build of the road-event table "DEVEVADE" from an input file of 48-byte
// dated road-event records: pass 1 writes a layer-42 unit block per cell named
// in the file, pass 2 merges them into blocks of the coarser cells above.
//
// Input: a 128-byte header (int32 record count at 32), then the records:
//   +0 int32 cell id, +4 int32 link id, +8 int16 start year, +10 int8 month,
//   +11 int8 day, +12 int16 end year, +14 int8 month, +15 int8 day,
//   +16 int32 first value, +20 4 x int32 rectangle (unused), +36 int32 second
//   value, +40 8 bytes unused.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

inline constexpr int32_t kTmqTrexRecordSize = 48;
inline constexpr int32_t kTmqTrexHeaderSize = 128;
inline constexpr int32_t kTmqTrexBlockMax = 512000;
inline constexpr int32_t kTmqTrexUnitListMax = 8192;
inline constexpr int32_t kTmqTrexRefMax = 10240;
inline constexpr int32_t kTmqTrexCapacity = 1000000;
inline constexpr int32_t kTmqTrexStateSize = 1138932;
inline constexpr int32_t kTmqTrexLayer = 42;
// Years the 7-bit packed year holds; records dated outside are refused.
inline constexpr int32_t kTmqTrexFirstYear = 2000;
inline constexpr int32_t kTmqTrexLastYear = 2127;

// The link mapping of coarse cells, which the core provides: the link count
// of a coarse cell (< 0: no mapping) and the finer links that make up one of
// its links ({finer link number, finer cell id}: up to *count references, the
// number written in *count; result count + 1, 0 none, -1 failure). Without
// one installed both come from the coarse cell's kind-24 link mapping
// (tmq_dal_parse_item_list).
struct TmqTrexLinkMap {
  int32_t (*link_count)(int32_t cell_id);
  int (*item_list)(int32_t cell_id, int32_t link, int32_t* count, TmqLinkRef* refs);
};
void tmq_dal_trex_set_link_map(const TmqTrexLinkMap* map);

// Bytes of the work area of a build (aligned to 8 by the caller).
int32_t tmq_dal_trex_work_size();
// 1; 0 when the work area is missing or too small, the input cannot be opened
// or the table cannot be opened or created.
int tmq_dal_trex_open(void* work, int32_t size, const char* input_path);
// Opens folder + set name + "DEVEVADE" for reading and writing, creating it
// when absent: 0, or the table store's status.
int tmq_dal_trex_open_table(const char* folder, const char* set_name, void* table_work, int32_t size);
// 1, or 0 for no work area; closes the input and the table.
int tmq_dal_trex_close(void* work);
// The header's record count; -1 no work area, -2 no header read.
int32_t tmq_dal_trex_count(void* work);
// Pass 1, one record: the entry count of the current unit before the record,
// the record's unit in *unit. -1 when no record is left or it cannot be read
// (a short or truncated file), -1 for no work area. A unit whose records come
// back after another unit's continues its row (its earlier entries kept); a
// record with a start or end year outside 2000..2127 is refused and counted.
int32_t tmq_dal_trex_collect(void* work, int32_t* unit);
// Records refused so far for a year outside 2000..2127; -1 for no work area.
int32_t tmq_dal_trex_refused_years(void* work);
// With a list: the coarse cells to build, in build order (at most capacity),
// and their number; without: three times the number of written units.
int32_t tmq_dal_trex_list_units(void* work, int32_t capacity, int32_t* list);
// Pass 2, one coarse cell: its entry count plus one, or -1 when the cell has
// no link mapping (no row is written then).
int32_t tmq_dal_trex_build_unit(void* work, int32_t cell_id);

// Packs two dates: bits 0-6 start year - 2000 (mod 128), 7-10 month, 11-15
// day, 16-22 end year - 2000, 23-26 month, 27-31 day.
uint32_t tmq_dal_trex_pack_dates(int32_t y0, int32_t m0, int32_t d0, int32_t y1, int32_t m1, int32_t d1);
