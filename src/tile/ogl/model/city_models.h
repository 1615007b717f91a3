// The models of one 3-D city frame: the model records of the map cells, the
// check of a drawable model that comes from the map data, the over-pass records
// of the road models of class 10, and the drawing of one model record (buildings
// packed from their source model, landmarks drawn as stored).
#pragma once

#include <cstdint>

#include "platform/gl.h"
#include "tile/ogl/model/model_pack.h"
#include "util/byte_io.h"

struct TmqGlState;

// Model record of a record group of kind 20.
inline constexpr int64_t kCityModelId = 0;
inline constexpr int64_t kCityModelAnchor = 4;  // x, y
inline constexpr int64_t kCityModelAnchorX = kCityModelAnchor;
inline constexpr int64_t kCityModelAnchorY = kCityModelAnchor + 4;
inline constexpr int64_t kCityModelBox = 12;    // min x, max x, min y, max y
inline constexpr int64_t kCityModelMinX = kCityModelBox;
inline constexpr int64_t kCityModelMaxX = kCityModelBox + 4;
inline constexpr int64_t kCityModelMinY = kCityModelBox + 8;
inline constexpr int64_t kCityModelMaxY = kCityModelBox + 12;
inline constexpr int64_t kCityModelClass = 28;
inline constexpr int64_t kCityModelSource = 31;  // bits 0-1
inline constexpr int64_t kCityModelRecordSize = 32;
// Over-pass record.
inline constexpr int64_t kOverPassKind = 0;
inline constexpr int64_t kOverPassLayerClass = 2;
inline constexpr int64_t kOverPassWords = 4;  // words 1-6 of the model record
inline constexpr int64_t kOverPassCell = 28;
inline constexpr int64_t kOverPassModel = 32;
inline constexpr uint8_t kTmqOverPassKind = 2;
// Layer class of the road models that carry the planned route.
inline constexpr int32_t kTmqRoadModelClass = 10;
// Source kinds of a model record.
inline constexpr int32_t kTmqSourceCellTable = 0;
inline constexpr int32_t kTmqSourceLandmark = 2;
// Sources 1 and 3: a source model of the 3-D city set, its 3-D block of kind 1.
inline constexpr int32_t kTmqSourceSetModel = 1, kTmqSourceSetModelToo = 3;
inline constexpr int kTmqSourceModelBlockKind = 1;

struct TmqGlCityModelRecord {
  int32_t modelId = 0, anchorX = 0, anchorY = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  int32_t buildingClass = 0, source = 0;
};
// A record of kCityModelRecordSize bytes: true and the fields, false when shorter.
bool tmq_gl_ReadCityModelRecord(ByteSpan bytes, TmqGlCityModelRecord* record);

// Whether a drawable model from the map data may be drawn: header, entries,
// indices and vertices inside its bytes, every entry's triangles inside the
// index list and every index naming a vertex. 0 or -10.
int tmq_gl_CheckDrawableModel(ByteSpan model);

// Records a landmark of the road-model class seen in this frame (once a model id):
// 0, or -7 with 20 records already.
int tmq_gl_SaveOverPassInfo(TmqGlContext* context, int32_t layerClass, int32_t sourceKind, int32_t cellId,
                            const TmqGlCityModelRecord* record);
// The over-pass record of this frame kept for the model id, or null.
const uint8_t* tmq_gl_FindOverPass(const TmqGlState* state, int32_t modelId);
// The per-frame counters of the city back to 0.
void tmq_gl_ResetCityFrame(TmqGlContext* context);

// What drawing one model record needs of the map data and the view.
struct TmqGlCityModelHooks {
  void* context = nullptr;
  // Whether the model may be seen (the view's visibility tests); null: always.
  bool (*visible)(void* context, const TmqGlCityModelRecord* record, int32_t layerClass) = nullptr;
  // A building's source model (kinds 0, 1, 3) or a landmark block (kind 2):
  // 0 and its bytes, 1 not there yet (skipped), or a data-engine code.
  int (*hold)(void* context, int32_t sourceKind, int32_t cellId, int32_t modelId, ByteSpan* bytes) = nullptr;
  void (*giveBack)(void* context, int32_t sourceKind, int32_t cellId, int32_t modelId) = nullptr;
  TmqGlModelPackContext* pack = nullptr;  // buffer, parameters and texture sources of buildings
};

// Draws one model record of a cell: 0 (also for models not seen, already drawn
// in this frame or not there yet), or the failure of the over-pass record,
// the source model, its packing or its textures.
int tmq_gl_DrawModelInLayer(TmqGlContext* context, const TmqGlCityModelHooks* hooks, int32_t cellId,
                            const TmqGlCityModelRecord* record, int32_t layerClass);
