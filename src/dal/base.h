// The data engine's base as other folders use it: cells and grid, data files,
// records, the door to files, text and geometry, the cell block layout.
#pragma once

// The grid of map cells.
#include "dal/base/grid.h"

// The engine lock, low-level file routines, verification of map-set headers and data files.
#include "dal/base/data_files.h"

// Small routines shared by the data engine and its readers.
#include "dal/base/records.h"

// The data engine's one door to files.
#include "dal/base/file_access.h"

// Text routines of the data engine.
#include "dal/base/text.h"

// The data engine's tests on map coordinates, used by the road-network readers and searches.
#include "dal/base/geometry.h"

// Field layout of a cell block as it lies in memory after loading and inflation.
#include "dal/base/cell_block_layout.h"
