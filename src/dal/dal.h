// The map data engine: what the folder offers to the rest of the system. Each
// room has a header that lists what it offers; this one includes them all.
//
// status.h                      the engine's status codes, each once
// base/base.h                   cells and grid keys, map-coordinate geometry, text
//                               routines, request kinds and flag words, the memory
//                               pool, the one door to files, the engine lock
// table_store/tables.h          the ".CDX"/".CDT" tables, unit tables and read
//                               windows, the "NVRANGE"/"NVCELL"/"NV%c_%d" update
//                               tables
// data_path/data_path.h         the work area, opening a data set (map-file,
//                               partition and package-store form), the unit index
//                               and cache, cell fetch and listing, block cache,
//                               level index, map headers, feature queries, received
//                               blocks, update folders, the 3-D model index
// road_network/road_network.h   link and node records, border crossing, road chains,
//                               cell preparation, nearest-road searches, road
//                               records, link polylines, side tables, cross roads
// road_events/road_events.h     the road-event table "DEVEVADE": its readers and its
//                               build
// aux_db/aux_db.h               district database and queries, tolls, extra POIs,
//                               pictures and picture files, "NAVIPRON"/"NAVICOOR"
//                               lookups
#pragma once

#include "dal/status.h"
#include "dal/base/base.h"
#include "dal/table_store/tables.h"
#include "dal/data_path/data_path.h"
#include "dal/road_network/road_network.h"
#include "dal/road_events/road_events.h"
#include "dal/aux_db/aux_db.h"
