// The data engine's base: what every other room of the engine builds on.
//
//   dal_state.h    the engine state the grid, lock, file, level-index, part-table
//                  and update-table services read
//   data_files.h   the engine lock, low-level file routines, map-set header and
//                  data-file checks, the names of the data set's files
//   file_access.h  the one door to files
//   geometry.h     distance, box and turn tests on map coordinates
//   grid.h         the grid of map cells: levels, cell ids, grid keys, neighbours
//   memory_pool.h  the engine's heap inside its work area
//   records.h      request kinds, feature keys, record flag words, point decoding
//   text.h         UTF-16 record texts, byte strings, field lists, keyword matching
#pragma once

#include "dal/base/dal_state.h"
#include "dal/base/data_files.h"
#include "dal/base/file_access.h"
#include "dal/base/geometry.h"
#include "dal/base/grid.h"
#include "dal/base/memory_pool.h"
#include "dal/base/records.h"
#include "dal/base/text.h"
