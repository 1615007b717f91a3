// The partition form of a data set: the cells' units in the partition files
// "P<n>M.QVD" and "P<n>N.QVD" (layers 2, 3, 5, 6, 7, 13, 16, 30, 33, 38
// and 39), found through the partition index in "NAVISTS.QVD" (level header,
// coarse and block tables, cell tables and cell directories; the level-1
// cells of a dense level-2 cell through its sub-cell directory) and listed in
// "NAVIPKG.QVD". The engine takes this form when "NAVIPKG.QVD" is there and
// reads no map files then.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"

namespace mapc {

inline constexpr const char* kPackageListFileName = "NAVIPKG.QVD";
// mapc --partition-form writes partition 1 with these files.
inline constexpr int32_t kCompiledPartition = 1;
inline constexpr const char* kCompiledPartitionFileNames[] = {"P1M.QVD", "P1N.QVD"};

// The partition files' names for partition `number`: "P<n>M.QVD", "P<n>N.QVD".
std::string partition_map_file_name(int32_t number);
std::string partition_road_file_name(int32_t number);

// Lays out the cells as partition `number` into `files` (file name -> bytes):
// the two partition files, the partition index "NAVISTS.QVD" (with the data
// version text the map file's header carries) and "NAVIPKG.QVD". Units are
// packed like those of the map files.
void write_partition_files(const std::map<CellKey, CellBlocks>& cells, int scramble_type, const std::string& version,
                           int32_t number, std::map<std::string, std::vector<uint8_t>>& files);

}  // namespace mapc
