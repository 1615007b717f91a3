// Shared access of the road-model drawings to the map data (through the
// source's hooks or the data engine) and to the route shape buffer, whose
// tables are checked against the buffer's length before use.
#pragma once

#include <cstdint>

#include "core/routes.h"
#include "tile/ogl/road_models/suggest_route.h"

namespace road_model_access {

inline constexpr int32_t kFineLevel = 1;
inline constexpr int32_t kParentLevel = 2;

int Hold(const TmqGlRoadModelSource* s, int32_t cell, TmqDalCell* out);
void Release(const TmqGlRoadModelSource* s, TmqDalCell* cell);
int LevelOf(const TmqGlRoadModelSource* s, int32_t cell);
int32_t CellAt(const TmqGlRoadModelSource* s, int32_t level, int32_t cell);
int32_t ListVisible(const TmqGlRoadModelSource* s, const TmqGlState* state, int32_t* cells, int32_t capacity);

struct ShapeTables {
  const TmqShapeLinkEntry* links = nullptr;
  int32_t linkCount = 0;
  const TmqShapeRecord* records = nullptr;
  int32_t recordCount = 0;
};
// The link table and record area of a built shape buffer: false when the
// buffer is not built or they pass its end.
bool ReadShapeTables(TmqShapeBufferHeader* b, ShapeTables* t);
// The shape records of a route link: false when they lie outside the record area.
bool RecordsOf(const ShapeTables& t, int32_t routeLink, int32_t* first, int32_t* count);
int32_t RecordLink(const TmqShapeRecord& r);
bool RecordForward(const TmqShapeRecord& r);
int32_t RecordDirection(const TmqShapeRecord& r);
int32_t RecordLevel(const TmqShapeRecord& r);
int32_t RecordCell(const TmqShapeRecord& r);
int32_t LinksBefore(const TmqRouteHolderView* route, int32_t segment);

// A held model of a shape link.
struct HeldModel {
  TmqDalCell cell{};
  TmqRoadModel model;
  bool held = false;
};
// The model of a shape link: from its own cell when that is of the finest
// level or, of the parent level, holds it; else from the first of `visible`
// finest cells inside it that has one.
bool FindModel(const TmqGlRoadModelSource* s, const int32_t* visible, int32_t visibleCount, int32_t cell,
               int32_t link, HeldModel* out);
void Give(const TmqGlRoadModelSource* s, HeldModel* m);
// The map point of a model point. The compiler lays a cell's models out in
// mercator metres (16.16) from the cell's centre, as the GL scene draws
// them; the way back goes through the mercator too (the ground metres of the
// latitude would put the point off by the secant of the latitude, some 8 %
// of its distance from the cell's centre at 22 degrees).
void ModelPointToMap(const TmqDalCell& cell, const TmqScenePoint& p, int32_t* x, int32_t* y);

}  // namespace road_model_access
