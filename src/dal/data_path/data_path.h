// The data path every map reader goes through: the work area, opening a data
// set, finding and caching units, and fetching, listing and querying cells.
//
//   work_area.h        the work area and the cell descriptor (shared types)
//   work_area_setup.h  initialisation, the path table, the heap, closing, the log
//   data_set_open.h    opening a data set: package headers, level table,
//                      partition list, subfiles
//   unit_index.h       where a cell's unit lies (update overlays, level index)
//   partition_index.h  the partition index and files of the partition form
//   partition_set.h    lookups shared by the data set and the extra data set
//   level_index.h      the level index of a map file
//   unit_cache.h       the cached block of a (cell, layer) pair, loading, holds
//   block_cache.h      the block table, eviction, compaction
//   unit_sources.h     unit sources held as tables (layer 43, 3-D models)
//   cell_fetch.h       fetching and releasing cells, decoding their points
//   held_cell.h        a fetched cell given back at the end of its scope
//   cell_listing.h     cell geometry, cells in a rectangle, the record iterator
//   feature_query.h    blocks named by a feature key, the online data service
//   data_service.h     feature keys, the received-block table "NaviDBuf"
//   map_headers.h      map headers of a data folder and its parts
//   part_table.h       the part table and the outside cell provider
//   extra_dataset.h    the registered update folders
//   model_index.h      the 3-D model index
//   public_entries.h   header and version texts, switches, availability
#pragma once

#include "dal/data_path/block_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/extra_dataset.h"
#include "dal/data_path/feature_query.h"
#include "dal/data_path/held_cell.h"
#include "dal/data_path/level_index.h"
#include "dal/data_path/map_headers.h"
#include "dal/data_path/model_index.h"
#include "dal/data_path/part_table.h"
#include "dal/data_path/partition_index.h"
#include "dal/data_path/partition_set.h"
#include "dal/data_path/public_entries.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/unit_sources.h"
#include "dal/data_path/work_area.h"
#include "dal/data_path/work_area_setup.h"
