// Opening a map data set (single folder or several map sets): the package
// headers, the level table, the partition list and the subfiles through which
// units are read.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

void tmq_dal_open_data_set(TmqDalWork* work);
void tmq_dal_build_level_table(TmqDalLevelStep table[8]);
int tmq_dal_open_partitions(TmqDalWork* work, uint8_t* records, int32_t capacity, int32_t* size_out);
TmqFile* tmq_dal_open_subfile(TmqDalWork* work, int set, int32_t id, int32_t* length_out);
int tmq_dal_read_subfile_header(const uint8_t entry[8], TmqFile* file, uint8_t header_out[256]);
// The files of a single-folder set that the open finds by their own names
// rather than through the map file's directory, one by one; null past the last.
const char* tmq_dal_named_file(int index);
