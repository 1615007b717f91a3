// The data set's partition index and partition files (partition form): where a
// unit lies, the open partition files, the partition tables and update tables.
// The lookups shared with the extra data set's folders are in partition_set.h.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

// Where a unit lies in the partition files; 0 or a status.
struct TmqDalUnitPlace {
  int32_t partition;
  int64_t offset;
  int32_t stored;
  int32_t unpacked;
};
int tmq_dal_find_unit_in_index(TmqDalWork* work, int32_t cell_id, int32_t layer, TmqDalUnitPlace* place);
TmqFile* tmq_dal_open_partition_file(TmqDalWork* work, int32_t partition, int type);
// Whether the partition index lists road data for the cell (1), so that a unit
// that failed to load is reported absent for this cell (217) and not looked for further.
int tmq_dal_has_subcell_data(TmqDalWork* work, int32_t cell_id, int32_t layer);
// A table of a partition ("P%dR", "P%dU" or "P%dT" by type 6, 7, 8), opened for
// reading and writing when needed: slot 0..7, or -1.
int tmq_dal_open_partition_table(TmqDalWork* work, int32_t partition, int type);
// The partition's own update table, opened when needed: slot 0..7, or -1.
int tmq_dal_open_partition_update(TmqDalWork* work, int32_t partition);
int32_t tmq_dal_find_unit_in_partition_update(TmqDalWork* work, int32_t partition, int32_t cell_id, int32_t layer);
// Sets up the partition index region and reads its level header from "NAVISTS.QVD".
bool tmq_dal_partition_index_setup(TmqDalWork* work);
int tmq_dal_partition_has_file(const TmqDalWork* work, int record_index, int32_t partition, int second);
