// The map data engine: what the folder offers to the rest of the system.
//
// base/          cells and grid keys, map geometry, text routines, request kinds and
//                flag words, the memory pool, the one door to files, the engine lock
// table_store/   the ".CDX"/".CDT" tables, unit tables and read windows, the
//                "NVRANGE"/"NVCELL"/"NV%c_%d" update tables
// data_path/     the work area, opening a data set (map-file, partition and
//                package-store form), the unit cache, cell fetch and listing, block
//                cache, level index, map headers, feature queries, received blocks,
//                update folders, the 3-D model index
// road_network/  link and node records, border crossing, road chains, cell
//                preparation, nearest-road searches, road records, link polylines,
//                side tables, cross roads
// road_events/   the road-event table "DEVEVADE": its readers and its build
// aux_db/        district database and queries, tolls, extra POIs, pictures and
//                picture files, "NAVIPRON"/"NAVICOOR" lookups
#pragma once

#include "dal/aux_db/aux_tables.h"
#include "dal/data_path/block_cache.h"
#include "dal/road_network/border_crossing.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/cross_roads.h"
#include "dal/base/dal_state.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_service.h"
#include "dal/aux_db/district_db.h"
#include "dal/aux_db/district_queries.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/partition_index.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/work_area.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/extra_dataset.h"
#include "dal/aux_db/extra_poi.h"
#include "dal/data_path/feature_query.h"
#include "dal/base/file_access.h"
#include "dal/base/geometry.h"
#include "dal/base/grid.h"
#include "dal/base/held_cell.h"
#include "dal/data_path/level_index.h"
#include "dal/road_network/link_polylines.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/link_side_tables.h"
#include "dal/data_path/map_headers.h"
#include "dal/base/memory_pool.h"
#include "dal/data_path/model_index.h"
#include "dal/road_network/near_roads.h"
#include "dal/data_path/part_table.h"
#include "dal/data_path/partition_set.h"
#include "dal/aux_db/picture_files.h"
#include "dal/aux_db/pictures.h"
#include "dal/aux_db/pron_text.h"
#include "dal/data_path/public_entries.h"
#include "dal/base/records.h"
#include "dal/road_network/road_chain.h"
#include "dal/road_events/road_event_table.h"
#include "dal/road_network/road_records.h"
#include "dal/table_store/table_store.h"
#include "dal/base/text.h"
#include "dal/aux_db/tolls.h"
#include "dal/road_events/road_event_table_build.h"
#include "dal/data_path/unit_sources.h"
#include "dal/table_store/unit_tables.h"
#include "dal/table_store/update_tables.h"
