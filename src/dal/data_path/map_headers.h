// Map headers of a data folder and its parts, update folders beside the data
// set, the text store of "NaviDBuf", the client value and the named table.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

int tmq_dal_count_map_parts(const char* folder);
int tmq_dal_read_map_header(const char* folder, int part, char* name, int size);
// The same through a read window kept in the caller's record (at least
// kTmqMapPartsRecordMin bytes): the count opens the file and keeps the header;
// the header of the last part (count - 1) closes it again.
inline constexpr int32_t kTmqMapPartsRecordMin = 4096;
int tmq_dal_read_map_parts(void* record, int32_t record_size, const char* folder);
int tmq_dal_read_map_header_ex(void* record, const char* folder, int part, char* name, int size);
int tmq_dal_register_update_folders(const char* base, int* count);
int tmq_dal_get_update_folder(int index, char* buffer, int size);
int tmq_dal_open_named_table(const char* name, int read_only);
int tmq_dal_close_named_table();
int tmq_dal_clean_dbuf();
int tmq_dal_drop_kind8_blocks();
int tmq_dal_dbuf_import(const char* name, const char* text);
int tmq_dal_dbuf_lookup_text(const char* name, char* buffer, int size);
int tmq_dal_set_client_id(int32_t value);
