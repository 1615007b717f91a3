// The map data engine: what the folder offers to the rest of the system.
//
// grid.h          cells of eight levels, both cell-id numberings, grid keys
// geometry.h      distances, box and segment tests on map coordinates
// dal_state.h     the data-engine state these services read
// data_files.h    engine lock, file routines, header checks, data-file names
// level_index.h   level index of a map file, which cell holds the detail
// text.h          UTF-16 and byte-string routines, name matching
// records.h       request kinds, feature keys, flag words, small helpers
// part_table.h    "NAVIPART.QVD" and the outside cell provider
// block_cache.h   block cache upkeep and kind-18 key blocks
// table_store.h   the ".CDX"/".CDT" tables
// update_tables.h "NVRANGE", "NVCELL" and the "NV%c_%d" update tables
// model_index.h   the 3-D model index "NAVI3DI.QVD"
// memory_pool.h   the engine's memory pool and its dump
// unit_tables.h   read window, unit tables, key-value table
// file_access.h   the one door to files
// engine.h        the work area, opening a data set, cell fetch and release,
//                 listing, records, the data path every map reader uses
// public_entries.h header and version texts, switches, availability
// feature_query.h blocks named by a feature key, from cache, files or online
// data_service.h  feature keys, the received-block table, received units
// map_headers.h   map headers, update folders, the text store, named tables
// road_events.h   "DEVEVADE" and queries about the data set as a whole
// pictures.h      pictures by id
// picture_files.h the picture file "NAVIIMG" and the data set's picture records
// extra_dataset.h update folders beside the data set read as an extra data set
// partition_set.h one set of partition files (the data set's or a folder's)
// link_records.h  link references, link records and node readers of road cells
// border_crossing.h how a road continues in the neighbouring cell
// road_chain.h    all links of one road, across cells
// cell_preparation.h record sizes, cell preparation and sub-layer callbacks
// near_roads.h    nearest road, link and point-record searches
// road_records.h  road shapes, names, numbers, lanes and notices
// link_polylines.h shapes of link lists and the corridor outline around them
// link_side_tables.h road-event texts and items, road policies, kind-47/48 tables
// cross_roads.h   named roads reachable ahead of a link
// district_db.h   the district database: records, names, lookups
// district_queries.h districts at a point, in a rectangle, near a point
// tolls.h         toll tables and the toll of a stretch for a vehicle
// extra_poi.h     add-on POI tables and their searches
// trex_build.h    building "DEVEVADE" from an input file of dated road events
// held_cell.h     a fetched cell given back when it goes out of scope
// aux_tables.h    "NAVIPRON" and "NAVICOOR" lookups
// pron_text.h     the pronunciation text of a key
// unit_sources.h  the layer-43 and 3-D model tables the unit cache reads
#pragma once

#include "dal/aux_tables.h"
#include "dal/block_cache.h"
#include "dal/border_crossing.h"
#include "dal/cell_preparation.h"
#include "dal/cross_roads.h"
#include "dal/dal_state.h"
#include "dal/data_files.h"
#include "dal/data_service.h"
#include "dal/district_db.h"
#include "dal/district_queries.h"
#include "dal/engine.h"
#include "dal/extra_dataset.h"
#include "dal/extra_poi.h"
#include "dal/feature_query.h"
#include "dal/file_access.h"
#include "dal/geometry.h"
#include "dal/grid.h"
#include "dal/held_cell.h"
#include "dal/level_index.h"
#include "dal/link_polylines.h"
#include "dal/link_records.h"
#include "dal/link_side_tables.h"
#include "dal/map_headers.h"
#include "dal/memory_pool.h"
#include "dal/model_index.h"
#include "dal/near_roads.h"
#include "dal/part_table.h"
#include "dal/partition_set.h"
#include "dal/picture_files.h"
#include "dal/pictures.h"
#include "dal/pron_text.h"
#include "dal/public_entries.h"
#include "dal/records.h"
#include "dal/road_chain.h"
#include "dal/road_events.h"
#include "dal/road_records.h"
#include "dal/table_store.h"
#include "dal/text.h"
#include "dal/tolls.h"
#include "dal/trex_build.h"
#include "dal/unit_sources.h"
#include "dal/unit_tables.h"
#include "dal/update_tables.h"
