// The extra data set: the update folders ("nvdd_NN") registered beside the data
// set, each a partition-form package with its own "NAVISTS.QVD", partition
// list and partition files, or a map-file set (a "NAVIMAP.QVD" with its
// sub-files and named files, no partition list). One folder is current at a
// time; its partition index, open files and unit tables live in the
// update-folder record, which is taken from the data-engine heap at
// registration and given back when the registration is replaced or the data
// set closes. A map-file folder's file objects are laid out when it becomes
// current and given back when it stops being so.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"
#include "dal/data_path/partition_set.h"

inline constexpr int kTmqExtraFolderMax = 8;
inline constexpr int kTmqExtraRecordMax = 512;

struct TmqDalExtraFolder {
  char name[256];         // ends with the separator
  char header_text[32];   // bytes 192..223 of its "NAVIMAP.QVD", zero when absent
  int32_t record_count;
  int32_t first_record;   // index of its first record in the record's list
  int8_t scramble;        // descrambling type of its own package header, -1 none
  uint8_t has_index;      // its "NAVISTS.QVD" was found at registration
  uint8_t map_only;       // its map file came without a partition list (no records)
  // Cells lately found without a directory in the folder's index, so that
  // misses do not make it current again and again.
  int32_t absent[16];
  int32_t absent_next;
};

// The file objects of the current map-file folder, by kind as the data set's own.
struct TmqDalExtraMapFiles {
  uint8_t header[2048];  // its "NAVIMAP.QVD" header
  TmqDalFileObject objects[kTmqDalMaxFileObjects];
  int32_t count;
  int8_t by_kind[64];  // object of a kind, -1 none
};

// The update-folder record.
struct TmqDalExtraSet {
  int32_t folder_count;
  int32_t map_only_folders;  // registered folders with a map file but no partition list
  TmqDalExtraFolder folders[kTmqExtraFolderMax];
  int32_t record_total;
  uint8_t* records;  // record_total x 260 bytes, as the folders' "NAVIPKG.QVD" store them, found flags set
  TmqDalPartitionIndex* index;  // partition index of the current folder
  int32_t current;   // current folder, -1 none
  TmqFile* navists;  // the current folder's "NAVISTS.QVD"
  TmqDalOpenPartition files[8];
  TmqDalSetTable tables[8];
  TmqDalExtraMapFiles* map_files;  // the current folder's, when it is a map-file folder
  int64_t switches;  // folder changes, for diagnostics
  void* block;       // the heap block holding all of it
};

// Scans the update folders beside base and replaces the registration: 0, 208
// when the record does not fit the heap, 212 when the engine is busy. A null
// base only drops the registration.
int tmq_dal_register_extra_set(TmqDalWork* work, const char* base, int* count);
// Closes the current folder's files and tables and gives the record back.
void tmq_dal_close_update_folders(TmqDalWork* work);
// Folders to ask for a unit (those with an index), the current one first: their count.
int tmq_dal_extra_order(const TmqDalWork* work, int order[kTmqExtraFolderMax]);
// Whether a folder was lately found to hold nothing for the cell; noting it.
bool tmq_dal_extra_known_absent(const TmqDalWork* work, int folder, int32_t cell_id);
void tmq_dal_extra_note_absent(TmqDalWork* work, int folder, int32_t cell_id);
// Makes a folder current (switching closes the previous folder's index file,
// partition files and tables and opens the new folder's index) and describes
// it as a partition set: 0, or 205 when there is no such folder.
int tmq_dal_extra_select(TmqDalWork* work, int folder, TmqDalPartitionSet* set);
// Makes a map-file folder current: its map header read and its sub-files and
// named files opened as file objects. 0; 205 when it is no such folder or its
// map file cannot be read; 208 when the objects do not fit the heap.
int tmq_dal_extra_select_map(TmqDalWork* work, int folder);
// The current map-file folder's file object of a layer; null when none.
TmqDalFileObject* tmq_dal_extra_layer_file(TmqDalWork* work, int32_t layer);
