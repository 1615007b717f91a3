// The road-event table "DEVEVADE" and the small queries about the data set as a
// whole: its form, map kind, road file, district coverage, single online
// requests and the download table with its service.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dal/data_path/work_area.h"
#include "dal/base/records.h"

int tmq_dal_is_open();
int tmq_dal_open_trex();
int tmq_dal_close_trex();
// Whether a road-event table built for one data version serves another.
bool tmq_dal_trex_version_matches(const char* table_version, const char* data_version);
int tmq_dal_get_map_kind();
int tmq_dal_has_map_file();
int tmq_dal_covers_district(int32_t code);
int tmq_dal_always_zero();
int tmq_dal_request_online_data(const TmqFeatureKey* key);
int tmq_dal_open_dbuf_cb(TmqDalDataService* service);

// A link's road-event record (layer 39), as handed to the HMI and the plug-in:
// byte-exact, 8216 bytes.
inline constexpr int kTmqTrDataMax = 8192;
struct TmqTrRecord {
  int16_t index;          // the link number, from 1
  int16_t data_size;      // 1..8192 when data was copied, else 0
  uint8_t data[kTmqTrDataMax];  // from byte 32 on, 16-byte entries
  int32_t cell_id;        // the cell the record comes from
  uint8_t entry_count;    // 16-byte entries in the data
  uint8_t entry32_count;  // 32-byte entries behind them
  uint8_t item_count;     // 32-byte items behind those
  uint8_t extended;       // 1 when the record's last word is above 0
  int32_t value;
  int16_t values[4];
};
static_assert(sizeof(TmqTrRecord) == 8216);
static_assert(offsetof(TmqTrRecord, cell_id) == 8196 && offsetof(TmqTrRecord, entry_count) == 8200 &&
              offsetof(TmqTrRecord, extended) == 8203 && offsetof(TmqTrRecord, value) == 8204 &&
              offsetof(TmqTrRecord, values) == 8208);

// Layout of a road-event cell (request kind 28, layer 39), read only here:
// record group 0 holds n records of 32 bytes, record v (from 1) at
// 32 x (v - 1) behind the group's first record; right behind the n records an
// int32 table with one element per link number k (0 .. the cell's link count,
// element 0 unused) at 4 x k, holding the number v of the link's record (v < 1:
// none). The group table lies right behind the extended header, so its first
// entry is also the sub-layer directory (count at +8, records at +16).
// A record: +0 int16 link number, +2 uint8 16-byte entry count, +3 uint8
// 32-byte entry count, +4 uint8 item count, +8 int32 value, +12 4 x int16
// values, +24 int32 offset of the data from the block start, +28 int16 data
// size, +30 int16 last word.
inline constexpr int kTmqTrRecordSize = 32;
// Finds the record of a link in a fetched kind-28 cell: the record the table
// names when it carries the link number, else the first record that does.
// 0 with *record set; 210 link outside 1..link count; 1 no record; 211 the
// table names a record beyond the group; 204 group or table outside the block.
int tmq_dal_find_tr_record(TmqDalCell* cell, int link, const uint8_t** record);
// The road-event record of a link: 0, 210, 1, 211, 204 (the record's data
// lies outside the block) or the fetch's status. The record is cleared first.
int tmq_dal_get_tr_record(int32_t cell_id, int index, TmqTrRecord* record);
// The four words of 16-byte entry i: 0, or 210 (i outside 0 .. entry count - 1)
// with the entry zeroed.
int tmq_dal_get_tr_record_entry(const TmqTrRecord* record, int i, int32_t entry[4]);
// Layer-42 unit from the road-event table (a table-row unit); 205 when the table is closed.
int tmq_dal_load_trex_unit(TmqDalWork* work, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out);
