// The road-event table "DEVEVADE" and the small queries about the data set as a
// whole: its form, map kind, road file, district coverage, single online
// requests and the download table with its service.
#pragma once

#include <cstdint>

#include "dal/engine.h"
#include "dal/records.h"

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
int tmq_dal_get_tr_record_entry(const uint8_t* data, int entry_count, int i, int32_t entry[4]);
// Layer-42 unit from the road-event table (a table-row unit); 205 when the table is closed.
int tmq_dal_load_trex_unit(TmqDalWork* work, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out);
