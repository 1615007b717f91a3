// A set of partition files with its own partition index: the data set itself in
// partition form, or the current folder of the extra data set. The index, the
// open-file table and the unit tables belong to whoever owns the set; a set
// value only points at them, so the same lookups serve both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dal/data_path/partition_index.h"

struct TmqCdtTable;

// A partition's unit table of an update folder ("P%dU").
struct TmqDalSetTable {
  int32_t partition;  // 0: free
  uint32_t stamp;
  TmqCdtTable* table;
  void* area;  // heap area of the table
};

struct TmqDalPartitionSet {
  TmqFile* navists;
  const uint8_t* records;  // 260-byte partition records
  int32_t record_count;
  TmqDalPartitionIndex* index;
  TmqDalOpenPartition* files;  // 8 entries
  const char* folder;          // where the partition files lie
  const char* subfolder;       // text between folder and file name
  const TmqDalState* search;   // further folders to search, or null
  // Unit tables of an update folder (8 slots), or null for the data set,
  // whose partitions have update tables of their own.
  TmqDalSetTable* tables;
  int scramble;  // descrambling type of the set's units
};

// The data set's own partition set (partition form).
TmqDalPartitionSet tmq_dal_main_partition_set(TmqDalWork* work);

// Bytes of a partition index region.
size_t tmq_dal_partition_index_size();
// Lays out a partition index in a region and reads its level header from the
// set's "NAVISTS.QVD" (all zero when it cannot be read).
TmqDalPartitionIndex* tmq_dal_partition_index_init(void* region, TmqFile* navists);

int tmq_dal_set_find_unit(TmqDalWork* work, TmqDalPartitionSet* set, int32_t cell_id, int32_t layer,
                          TmqDalUnitPlace* place);
// Whether the set's index holds a directory for the cell (for a level-0/1
// cell, for its level-2 parent): 1, 0 when it has none, -1 when the index
// cannot tell (damaged or unreadable).
int tmq_dal_set_lists_cell(TmqDalWork* work, TmqDalPartitionSet* set, int32_t cell_id);
TmqFile* tmq_dal_set_open_file(TmqDalWork* work, TmqDalPartitionSet* set, int32_t partition, int type);
int tmq_dal_set_has_file(const TmqDalPartitionSet* set, int record_index, int32_t partition, int second);
int tmq_dal_set_has_subcell_data(TmqDalWork* work, TmqDalPartitionSet* set, int32_t cell_id, int32_t layer);
// The partition's table that comes before its files: the update table of a
// data-set partition, the unit table of an update-folder partition; null when none.
TmqCdtTable* tmq_dal_set_unit_table(TmqDalWork* work, TmqDalPartitionSet* set, int32_t partition);
// Closes the set's open files (the table slots are closed by their owner).
void tmq_dal_set_close_files(TmqDalPartitionSet* set);
