// The data path every map reader goes through, as other folders use it: the
// work area and its set-up, cell fetch and listing, the data service, feature
// queries, opening a data set and the model index.
#pragma once

// Fetching and releasing cells.
#include "dal/data_path/cell_fetch.h"

// Cell geometry, the listing of cells in a rectangle, the record-group iterator of a fetched cell.
#include "dal/data_path/cell_listing.h"

// Setting up and closing the data engine's work area.
#include "dal/data_path/work_area_setup.h"

// The data engine's work area and the cell descriptor, the types every part of the data path shares.
#include "dal/data_path/work_area.h"

// The auxiliary data-file service.
#include "dal/data_path/data_service.h"

// The feature query.
#include "dal/data_path/feature_query.h"

// The data engine's small public entries.
#include "dal/data_path/public_entries.h"

// The data path every map reader goes through.
#include "dal/data_path/data_path.h"

// A fetched cell that is given back when it goes out of scope.
#include "dal/data_path/held_cell.h"

// Opening a map data set (single folder or several map sets).
#include "dal/data_path/data_set_open.h"

// The 3-D model index "NAVI3DI.QVD".
#include "dal/data_path/model_index.h"

// Where a cell's unit of a layer lies.
#include "dal/data_path/unit_index.h"

// The part table "NAVIPART.QVD": the parts a data set carries, each with a data area.
#include "dal/data_path/part_table.h"

// The start-up's check of a map data set.
#include "dal/data_path/map_set_check.h"

// Map headers of a data folder and its parts, update folders beside the data set, the text store.
#include "dal/data_path/map_headers.h"

// A read scope.
#include "dal/data_path/cell_scope.h"
