// The record groups of a cell block of the 3-D city's model layer, read
// record by record: the building model records (kind 20, each naming its
// source model in the cell's model table), the tree points (kind 21, each
// record a tree model of the table and its points) and the square models
// (kind 22, a square record and the model file it names in the block); the
// records of fetched landmark models (kind 20, source kind 2) with the
// drawable model the block's landmark table gives for their id.
#pragma once

#include <cstdint>

#include "tile/ogl/model/city_models.h"
#include "tile/ogl/model/square_models.h"
#include "util/byte_io.h"

struct TmqDalCell;

inline constexpr int16_t kCityGroupModels = 20, kCityGroupTrees = 21, kCityGroupSquares = 22;
// The word of a model block that holds the offset of its model table, and
// the size of a table entry.
inline constexpr int64_t kCityModelTableWord = 68;
inline constexpr int64_t kCityModelEntrySize = 44;
// The landmark table of a model block: its entry count (16 bits) and offset,
// entries of model id, offset and size of the drawable model.
inline constexpr int64_t kCityLandmarkCountWord = 60, kCityLandmarkTableWord = 64;
inline constexpr int64_t kCityLandmarkEntryId = 0, kCityLandmarkEntryOffset = 4, kCityLandmarkEntrySize = 8,
                         kCityLandmarkEntryBytes = 12;
// Tree record: model id, point count, 4 bytes not read, then the points.
inline constexpr int64_t kCityTreeModel = 0, kCityTreeCount = 4, kCityTreePoints = 12;
inline constexpr int64_t kCityTreePointSize = 12;  // x, y, 4 bytes not read
// Square record.
inline constexpr int64_t kCitySquareId = 0, kCitySquareLon = 4, kCitySquareLat = 8, kCitySquareX0 = 12,
                         kCitySquareX1 = 16, kCitySquareY0 = 20, kCitySquareY1 = 24, kCitySquareKind = 28,
                         kCitySquareFile = 32, kCitySquareFileSize = 36, kCitySquareRecordSize = 44;

struct TmqGlCityCellVisitor {
  void* context = nullptr;
  // Whether the group of this class word is read (null: every group).
  bool (*admit)(void* context, int32_t groupWord) = nullptr;
  // A building model record and the source model its id names (an empty
  // span when the id names none); false ends the walk.
  bool (*model)(void* context, const TmqGlCityModelRecord& record, ByteSpan source) = nullptr;
  // A record of a fetched landmark model, the class word of its group and
  // the model (an empty span when the block's table does not hold it).
  bool (*landmark)(void* context, const TmqGlCityModelRecord& record, int32_t groupWord, ByteSpan model) = nullptr;
  // One tree point, its tree model (as for buildings) and the group's class.
  bool (*tree)(void* context, int32_t modelId, int32_t x, int32_t y, int32_t groupWord, ByteSpan source) = nullptr;
  // A square record with its data group and its model file (an empty span
  // when the record names bytes outside the block).
  bool (*square)(void* context, const TmqSquareGroup& group, const TmqSquareRecord& square, ByteSpan file) = nullptr;
};

// The source model that model id (from 1) names in the block's model table:
// its bytes to the block's end, or an empty span.
ByteSpan tmq_gl_CityModelSource(ByteSpan block, int32_t modelId);
// The drawable landmark model of that id in the block's landmark table, or
// an empty span (no table, no such id, or bytes outside the block).
ByteSpan tmq_gl_CityLandmarkModel(ByteSpan block, int32_t modelId);
// Walks the groups of the cell in order. The count of records visited, or
// -1 when a visitor ended the walk.
int32_t tmq_gl_ReadCityCell(TmqDalCell* cell, const TmqGlCityCellVisitor* visitor);
