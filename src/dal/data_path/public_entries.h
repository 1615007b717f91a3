// The data engine's small public entries: header and version texts, update
// tables, sub-file checks, switches, availability, dropping cached blocks and
// the cell-pool dump.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dal/data_path/work_area.h"

int tmq_dal_get_map_header(const char** text);
int tmq_dal_get_header_pair(int32_t* a, int32_t* b);
// The map-form code sum of the open data set: the sum over the package header
// of the first map set with a folder (map set 1 for a single folder); 0 when
// no data set is open. The core installs it as the map-code sum source.
uint32_t tmq_dal_map_code_sum();
int tmq_dal_get_version_text(char out[32]);
int tmq_dal_get_update_count();
// Counting from the newest (0): its number, and "%c%d" in the buffer; 0 for a bad index.
int tmq_dal_get_update_name(int index, char* buffer, int size);
int tmq_dal_find_subfile(const uint8_t* header, int32_t id);
int tmq_dal_check_file(int32_t id, int set);
void tmq_dal_set_update_flags(uint8_t cd, uint8_t ab, uint8_t ef);
int tmq_dal_set_lock_callbacks(void* user, TmqDalOutsideLockFn lock, TmqDalOutsideLockFn unlock);
int tmq_dal_is_data_available(int category);
int tmq_dal_get_scale_variant();
int32_t tmq_dal_lookup_cell_unit(int32_t cell, int32_t layer);
// Drops a cached block: 0 (also when not cached); 213 when a cell still holds
// it, in which case it goes when its last holder gives it back.
int tmq_dal_drop_block(TmqDalWork* work, int32_t cell, int32_t layer);
void tmq_dal_drop_if_marked(TmqDalWork* work, TmqDalBlock* block);
int tmq_dal_drop_all_blocks();
// Drops, under the work's lock and last first, the whole blocks `which` picks,
// then compacts the heap when `compact`; the last drop's status (0 without a work).
int tmq_dal_drop_blocks_where(bool (*which)(const TmqDalBlock& block), bool compact);
int tmq_dal_drop_cell_blocks(int32_t cell, int32_t kind);
std::string tmq_dal_cell_pool_text(TmqDalWork* work, const std::function<void(const char*)>& per_line);
int tmq_dal_dump_cell_pool(const char* path, const std::function<void(const char*)>& per_line);
