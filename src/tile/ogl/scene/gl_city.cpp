#include "tile/ogl/scene/gl_city.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "dal/status.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/core/gl_textures.h"
#include "tile/ogl/geometry/vec3.h"
#include "tile/ogl/layers/layer_passes.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/model/colour_batch.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/model/model_pack.h"
#include "tile/ogl/road_models/road_model_entries.h"
#include "tile/ogl/road_models/vehicle_placement.h"
#include "tile/ogl/scene/gl_road_model_route.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/renderer.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr const char* kSource = "tmq_gl_Render3DCity";
constexpr int32_t kLineFull = 48, kLineLongName = 66;
constexpr uint32_t kLequal = 0x0203;
// Models farther than this from the scene's origin (metres) are left out.
constexpr double kMaxShift = 30000.0;
constexpr int32_t kWallTexture = 1;  // the texture id of the walls; the roofs' is 2
// Texture ids of a tree model's trunk and crown, and their colours.
constexpr int32_t kTrunkTexture = 3, kCrownTexture = 4;
constexpr uint8_t kTrunkColour[4] = {122, 88, 56, 255}, kCrownColour[4] = {74, 138, 66, 255};

void RecordError(void* context, int32_t code, int32_t line, const char* function, const char* file) {
  tmq_gl_SetError(static_cast<TmqGlState*>(context), code, line, function, file);
}

// Buildings come untextured: an empty reference, drawn in the model colours.
int NoTexture(void*, int32_t, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef* ref) {
  *ref = TmqGlTexRef{};
  return 0;
}

bool Overlap(const TmqGlCityModelRecord& r, const TmqViewMapRect& m) {
  return r.minX <= m.maxX && m.minX <= r.maxX && r.minY <= m.maxY && m.minY <= r.maxY;
}

// The drawable model moved by (dx, dy) metres, entry by entry: the roofs in
// roof colour 0, the walls in wall colours 1 and 2 by the way they face,
// opaque, into the frame's colour batch. A building under the GL light
// (`building` and the lighting option 1) is drawn at once, after the batch,
// all its walls in wall colour 1, each face shaded by the light through its
// normal. Positions go to GL as floats (the batch or, lit, the scratch holds
// them). True when the model was drawn lit.
bool DrawPacked(TmqGlContext* c, TmqGlColourBatch* batch, const uint8_t* m, double dx, double dy, bool building,
                std::vector<float>& scratch) {
  TmqGlState* s = c->state;
  const int32_t vertices = tmq_gl_ModelVertexCount(m);
  const uint8_t* area = m + rd_u32(m + kDrawVertexArea);
  const bool lit = building && tmq_gl_SceneModelLit(s, m);
  uint16_t base = 0;
  float* at = nullptr;
  if (lit) {
    tmq_gl_FlushColourBatch(c, batch);
    scratch.resize(3 * static_cast<size_t>(std::max(vertices, 0)));
    at = scratch.data();
  } else {
    at = tmq_gl_BatchVertices(c, batch, vertices, &base);
  }
  if (at == nullptr || vertices < 1) return false;
  for (int32_t i = 0; i < vertices; ++i) {
    const uint8_t* v = area + kVertexSize * i;
    at[3 * i] = static_cast<float>(rd_i32(v + kVertexX) * (1.0 / 65536.0) + dx);
    at[3 * i + 1] = static_cast<float>(rd_i32(v + kVertexY) * (1.0 / 65536.0) + dy);
    at[3 * i + 2] = static_cast<float>(rd_i32(v + kVertexZ) * (1.0 / 65536.0));
  }
  if (lit) {
    tmq_gl_SetPositionArray(c, gl_enum::kFloat, static_cast<int32_t>(3 * sizeof(float)), scratch.data());
    tmq_gl_BeginSceneModelLighting(c, m);
  }
  const uint8_t* entries = m + rd_u32(m + kDrawEntryArea);
  const uint8_t* indices = m + rd_u32(m + kDrawIndexArea);
  auto draw = [&](const uint8_t colour[4], int32_t count, const uint8_t* list) {
    if (!lit) {
      tmq_gl_BatchTriangles(batch, colour, list, count, base, vertices);
      return;
    }
    const uint8_t opaque[4] = {colour[0], colour[1], colour[2], 255};
    tmq_gl_SetDrawColour(c, opaque);
    gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), count, gl::Enum(c, gl_enum::kUnsignedShort), list);
  };
  for (int32_t e = 0; e < tmq_gl_ModelEntryCount(m); ++e) {
    const uint8_t* entry = entries + kEntrySize * e;
    const int32_t count = rd_u16(entry + kEntryIndexCount);
    if (count == 0) continue;
    const uint8_t* list = indices + static_cast<size_t>(rd_u16(entry + kEntryFirstTriangle)) * 6;
    const int32_t texture = rd_i32(entry + kEntryCacheId);
    if (texture == kTrunkTexture || texture == kCrownTexture) {
      draw(texture == kTrunkTexture ? kTrunkColour : kCrownColour, count, list);
      continue;
    }
    if (texture != kWallTexture || lit) {
      draw(s->buildingColours[texture == kWallTexture ? 1 : 0], count, list);
      continue;
    }
    // Walls facing the light (from the south-west) in wall colour 1, the
    // others in the darker colour 2.
    for (int32_t t = 0; t + 2 < count; t += 3) {
      const uint8_t* triangle = list + 2 * static_cast<size_t>(t);
      const uint16_t first = rd_u16(triangle);
      if (first >= vertices) continue;
      const uint8_t* v = area + kVertexSize * first;
      const double facing = -0.6 * rd_i32(v + kVertexNormalX) - 0.8 * rd_i32(v + kVertexNormalY);
      draw(s->buildingColours[facing > 0 ? 1 : 2], 3, triangle);
    }
  }
  if (lit) {
    tmq_gl_EndSceneModelLighting(c);
    tmq_gl_ResetPositionArray(c);
  }
  return lit;
}

struct Frame {
  TmqGlContext* c;
  TmqGlState* s;
  TmqGlCity* city;
  const TmqTileView* v;
  double originX, originY;
  TmqGlModelPackContext pack;
  std::vector<float> positions;
  int32_t heightSeen[kGlCityHeightsCounted];
  int32_t heightCount;
  bool begun = false;
  // The tree model packed last (its cell and id), drawn again for each point of it.
  const uint8_t* treeSource = nullptr;
  bool treePacked = false;
  // The cell being read, and the fetched landmark model of the record being drawn.
  int32_t cellId = 0;
  ByteSpan landmark{};
  bool landmarkHeld = false;
  TmqGlCityModelHooks hooks{};
  // The 3-D city set's buildings drawn in this frame (a building listed by
  // several cells is drawn once).
  std::vector<int32_t> setSeen{};
  // The vehicle is placed on the road models: the road models alone are
  // drawn, and they all stand.
  bool placed = false;
  // The layer class of the model group being read (10: the road models).
  int32_t group = -1;
};

void Begin(Frame& f) {
  if (f.begun) return;
  TmqGlContext* c = f.c;
  // Depth on, no texture, no culling: the walls of either turn show.
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::DepthFunc(c, gl::Enum(c, kLequal));
  gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
  gl::Disable(c, gl::Enum(c, gl_enum::kCullFace));
  if (tmq_gl_IsEs2(c))
    gl::Uniform1i(c, f.s->shader.useTexture, 0);
  else
    gl::Disable(c, gl::Enum(c, gl_enum::kTexture2D));
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
  f.begun = true;
}

// A stored model packed into the city's model buffer (false, and the buffer
// emptied, when it cannot be read or packed).
bool PackModel(Frame& f, ByteSpan source) {
  TmqGlSourceModel src;
  if (tmq_gl_ReadSourceModel(source, &src) != 0) return false;
  TmqGlTexRef refs[kTmqModelMaxEntries] = {};
  int32_t entries = 0;
  if (tmq_gl_PackNModelData(&f.pack, &src, refs, &entries) != 0) {
    tmq_gl_ResetModelData(&f.city->buffer);
    return false;
  }
  return true;
}

}  // namespace

namespace {

// A model's screen box: a GL window's through its GL matrices, a software
// window's from its view-plane box. False when the box says nothing of the
// window (a corner behind the camera, nothing before the far line).
bool ModelScreenBox(const TmqGlState* s, const TmqGlFootprint& f, const int32_t* plane, int16_t box[4]) {
  if (s->display.renderKind != 0) return tmq_gl_BuildingScreenBoxGL(s, &f, box);
  return tmq_gl_BuildingScreenBoxPerspective(s, plane, 0.0f, box);
}

}  // namespace

bool tmq_gl_TiltedModelVisible(const TmqGlState* s, const TmqGlCityModelRecord& r, int32_t layerClass) {
  constexpr uint8_t kPerspective = 2;
  if (s == nullptr || s->display.projectionKind != kPerspective || layerClass == kTmqRoadModelClass)
    return true;
  const TmqGlControlValues& c = s->control;
  const bool cut = c.bottomCutRow >= 0;
  const TmqTileView* v = s->currentView;
  const bool software = s->display.renderKind == 0;
  if (software && v == nullptr) return true;
  int32_t plane[4] = {};
  const TmqGlFootprint f{r.minX, r.maxX, r.minY, r.maxY};
  if (software && tmq_gl_BuildingMapBox(s, &f, plane) != 0) return true;
  if (c.classRowCount > 0) {
    const int32_t cx = static_cast<int32_t>((int64_t{r.minX} + r.maxX) / 2);
    const int32_t cy = static_cast<int32_t>((int64_t{r.minY} + r.maxY) / 2);
    const TmqGlFootprint centre{cx, cx, cy, cy};
    int32_t centrePlane[4] = {};
    int16_t at[4] = {};
    if ((!software || tmq_gl_BuildingMapBox(s, &centre, centrePlane) == 0) &&
        ModelScreenBox(s, centre, centrePlane, at)) {
      for (int32_t i = 0; i < std::min<int32_t>(c.classRowCount, kGlClassRows); ++i) {
        if (c.classRows[i].row <= at[1]) continue;
        if (r.buildingClass > c.classRows[i].highestClass) return false;
        break;
      }
    }
  }
  if (software) {
    int32_t px = 0, py = 0;
    tmq_tile_MapToViewPlane(v, r.maxX, r.minY, &px, &py);
    if (cut && py <= v->nearCutRow) return false;
    const TmqViewMapRect& b = v->planeBounds;
    if (plane[0] > b.maxX || plane[2] < b.minX || plane[1] > b.maxY || plane[3] < b.minY) return false;
  }
  int16_t box[4] = {};
  // A building reaching below the cut row stands before the camera, over the
  // ground around the vehicle: it is left out (a corner behind the camera
  // reaches below any row).
  if (!ModelScreenBox(s, f, plane, box)) return !cut;
  if (cut && box[3] > c.bottomCutRow) return false;
  return tmq_gl_BuildingBoxMeetsWindow(box, s->display.clip);
}

namespace {

// One model record of a cell: drawn (true) or passed over.
bool DrawRecord(Frame& f, ByteSpan source, const TmqGlCityModelRecord& r) {
  if (r.source != kTmqSourceCellTable || r.modelId < 1 || !Overlap(r, f.v->mapRect)) return false;
  if (!tmq_gl_TiltedModelVisible(f.s, r, f.group)) return false;
  if (!PackModel(f, source)) return false;
  double ax = 0, ay = 0;
  tmq_tile_DegToWebMercator(r.anchorX / kTmqUnitsPerDegree, r.anchorY / kTmqUnitsPerDegree, &ax, &ay);
  const double dx = ax - f.originX, dy = ay - f.originY;
  const bool near = std::fabs(dx) < kMaxShift && std::fabs(dy) < kMaxShift;
  uint8_t* m = f.city->buffer.current;
  if (near) {
    tmq_gl_AddBuildRect(f.s, f.city, &r, m);
    if (DrawPacked(f.c, &f.city->batch, m, dx, dy, true, f.positions)) ++f.city->litDrawn;
    const int32_t metres = static_cast<int32_t>(std::lround(rd_i32(m + kDrawHeight) * kTmqFixedToFloat));
    if (f.heightCount < kGlCityHeightsCounted &&
        std::find(f.heightSeen, f.heightSeen + f.heightCount, metres) == f.heightSeen + f.heightCount)
      f.heightSeen[f.heightCount++] = metres;
  }
  tmq_gl_ResetModelData(&f.city->buffer);
  return near;
}

// One tree point: the cell's tree model packed once and drawn at each of its
// points in the view.
bool DrawTree(Frame& f, ByteSpan source, int32_t x, int32_t y) {
  const TmqViewMapRect& m = f.v->mapRect;
  if (x < m.minX || x > m.maxX || y < m.minY || y > m.maxY || source.data == nullptr) return false;
  if (source.data != f.treeSource) {
    tmq_gl_ResetModelData(&f.city->buffer);
    f.treeSource = source.data;
    f.treePacked = PackModel(f, source);
  }
  if (!f.treePacked) return false;
  double ax = 0, ay = 0;
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &ax, &ay);
  const double dx = ax - f.originX, dy = ay - f.originY;
  if (std::fabs(dx) >= kMaxShift || std::fabs(dy) >= kMaxShift) return false;
  Begin(f);
  (void)DrawPacked(f.c, &f.city->batch, f.city->buffer.current, dx, dy, false, f.positions);
  return true;
}

bool DataMissing(int status) { return status == kTmqDalRequested || status == kTmqDalServiceRefused; }

bool AdmitGroup(void* context, int32_t word) {
  auto& f = *static_cast<Frame*>(context);
  f.group = word;
  if (f.placed && word != kTmqRoadModelClass) return false;
  return !tmq_gl_IsIdExcluded(f.s, word);
}

bool VisitModel(void* context, const TmqGlCityModelRecord& r, ByteSpan source) {
  auto& f = *static_cast<Frame*>(context);
  if (f.treeSource != nullptr) {
    tmq_gl_ResetModelData(&f.city->buffer);
    f.treeSource = nullptr;
  }
  Begin(f);
  if (DrawRecord(f, source, r)) ++f.city->modelsDrawn;
  return true;
}

// A fetched landmark model is seen when its box meets the view and it lies
// near enough to the scene's origin.
bool LandmarkVisible(void* context, const TmqGlCityModelRecord* r, int32_t word) {
  auto& f = *static_cast<Frame*>(context);
  if (f.placed && word == kTmqRoadModelClass) return true;
  if (!Overlap(*r, f.v->mapRect)) return false;
  double ax = 0, ay = 0;
  tmq_tile_DegToWebMercator(r->anchorX / kTmqUnitsPerDegree, r->anchorY / kTmqUnitsPerDegree, &ax, &ay);
  return std::fabs(ax - f.originX) < kMaxShift && std::fabs(ay - f.originY) < kMaxShift;
}

// The landmark's model from the block of the cell being read.
int HoldLandmark(void* context, int32_t sourceKind, int32_t, int32_t, ByteSpan* bytes) {
  auto& f = *static_cast<Frame*>(context);
  if (sourceKind != kTmqSourceLandmark || f.landmark.data == nullptr) return kTmqDalNoData;
  *bytes = f.landmark;
  f.landmarkHeld = true;
  return 0;
}

void GiveBackLandmark(void*, int32_t, int32_t, int32_t) {}  // it lies in the cell, given back with it

bool VisitLandmark(void* context, const TmqGlCityModelRecord& r, int32_t word, ByteSpan model) {
  auto& f = *static_cast<Frame*>(context);
  if (f.treeSource != nullptr) {
    tmq_gl_ResetModelData(&f.city->buffer);
    f.treeSource = nullptr;
  }
  Begin(f);
  // The landmark is drawn at once, after what the batch holds.
  tmq_gl_FlushColourBatch(f.c, &f.city->batch);
  f.landmark = model;
  f.landmarkHeld = false;
  const int rc = tmq_gl_DrawModelInLayer(f.c, &f.hooks, f.cellId, &r, word);
  if (f.landmarkHeld) {
    if (rc == 0 && tmq_gl_CheckDrawableModel(model) == 0 && model.i32(kDrawId) == r.modelId)
      ++f.city->fetchedDrawn;
    // The model's textures and blending are not the city's.
    f.begun = false;
    Begin(f);
  }
  f.landmark = ByteSpan();
  return true;
}

// A building of the 3-D city set: its source model held from the data engine
// (the 3-D block of kind 1 of its id) while it is packed and drawn as the
// map's own buildings are.
bool VisitSetModel(void* context, const TmqGlCityModelRecord& r, ByteSpan) {
  auto& f = *static_cast<Frame*>(context);
  if ((r.source != kTmqSourceSetModel && r.source != kTmqSourceSetModelToo) || r.modelId < 1 ||
      !Overlap(r, f.v->mapRect))
    return true;
  if (std::find(f.setSeen.begin(), f.setSeen.end(), r.modelId) != f.setSeen.end()) return true;
  f.setSeen.push_back(r.modelId);
  TmqDalBlockRef ref{};
  if (tmq_dal_get_3d_block(r.modelId, kTmqSourceModelBlockKind, 0, &ref) != 0 || ref.data == nullptr) return true;
  ++f.city->setHeld;
  Begin(f);
  TmqGlCityModelRecord own = r;
  own.source = kTmqSourceCellTable;  // packed and drawn as a model of the cell's own table
  if (DrawRecord(f, ByteSpan(ref.data, static_cast<size_t>(std::max(ref.size, 0))), own)) {
    ++f.city->setDrawn;
    ++f.city->modelsDrawn;
  }
  tmq_dal_put_3d_block(&ref, 0);
  return true;
}

bool VisitTree(void* context, int32_t, int32_t x, int32_t y, int32_t, ByteSpan source) {
  auto& f = *static_cast<Frame*>(context);
  if (DrawTree(f, source, x, y)) ++f.city->treesDrawn;
  return true;
}

}  // namespace

int tmq_gl_AddBuildPoi(const TmqGlState* s, TmqGlCity* city, int16_t value, const TmqGlCityModelRecord* r,
                       const uint8_t* model) {
  auto* state = const_cast<TmqGlState*>(s);
  if (city->poiCount >= kGlBuildingPois) {
    tmq_gl_SetError(state, TMQ_GL_FULL, kLineFull, __func__, kSource);
    return TMQ_GL_FULL;
  }
  const uint32_t word = rd_u32(model + kDrawName);
  const int32_t length = static_cast<int32_t>((word >> 1) & 63u);
  if (length == 0) return 0;
  const int32_t x = static_cast<int32_t>((int64_t{r->minX} + r->maxX) >> 1);
  const int32_t y = static_cast<int32_t>((int64_t{r->minY} + r->maxY) >> 1);
  const int32_t* rect = s->display.visibleRect;
  if (x < rect[0] || x > rect[2] || y < rect[1] || y > rect[3]) return 0;
  if (length >= kGlBuildingNameBytes) {
    tmq_gl_SetError(state, TMQ_GL_FULL, kLineLongName, __func__, kSource);
    return TMQ_GL_FULL;
  }
  const float height = static_cast<float>(rd_i32(model + kDrawHeight)) * kTmqFixedToFloat;
  // A software window labels a building only when its box on the screen
  // reaches below the label row limit.
  if (s->display.renderKind == 0 && s->currentView != nullptr) {
    const TmqGlFootprint f{r->minX, r->maxX, r->minY, r->maxY};
    int16_t box[4] = {};
    tmq_gl_BuildingScreenBox2D(s, &f, height, box);
    if (s->control.labelRowLimit >= box[3]) return 0;
  }
  TmqGlBuildingPoi& p = city->pois[city->poiCount];
  p = TmqGlBuildingPoi{};
  p.buildingClass = static_cast<uint8_t>(r->buildingClass);
  p.value = value;
  p.modelClass = static_cast<int16_t>(rd_u16(model + kDrawClass));
  p.x = x, p.y = y;
  p.height = height;
  std::memcpy(p.name, model + (word >> 7), static_cast<size_t>(length));
  // Its top on the screen through the frame's matrices.
  double cx = 0, cy = 0, ox = 0, oy = 0;
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &cx, &cy);
  tmq_gl_SceneOrigin(s, &ox, &oy);
  int16_t sx = 0, sy = 0;
  const float w =
      tmq_gl_ProjectToScreen(s, static_cast<float>(cx - ox), static_cast<float>(cy - oy), p.height, &sx, &sy);
  p.onScreen = w > 0;
  p.screenX = sx, p.screenY = sy;
  ++city->poiCount;
  return 0;
}

int tmq_gl_AddBuildRect(const TmqGlState* s, TmqGlCity* city, const TmqGlCityModelRecord* r, const uint8_t* model) {
  const int rings = std::clamp<int>(s->control.ringCount, 0, kGlDetailRings);
  for (int i = 0; i < rings; ++i) {
    const int32_t limit = static_cast<int32_t>(s->control.rings[i] & 0x3Fu);
    const int32_t* d = s->display.detailRects[i];
    if (limit < r->buildingClass) continue;
    if (r->anchorX < d[0] || r->anchorX > d[2] || r->anchorY < d[1] || r->anchorY > d[3]) continue;
    return tmq_gl_AddBuildPoi(s, city, -1, r, model);
  }
  return 0;
}

void tmq_gl_ClearCityFrame(TmqGlCity* city) {
  city->poiCount = 0;
  city->modelsDrawn = 0;
  city->treesDrawn = 0;
  city->landmarksDrawn = 0;
  city->fetchedDrawn = 0;
  city->setDrawn = city->setHeld = 0;
  city->litDrawn = 0;
  city->fromBuffers = 0;
  city->footprintsDrawn = 0;
  city->endedPlaced = false;
}

int tmq_gl_Render3DCity(TmqEngine* engine, TmqGlCity* city, int32_t window) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (c == nullptr || c->state == nullptr || r == nullptr || city == nullptr || window < 0 || window >= kMapWindowCount)
    return TMQ_GL_MISSING;
  const TmqTileView* v = r->windows[window].view;
  tmq_gl_ClearCityFrame(city);
  if (v == nullptr) return 0;
  tmq_gl_ResetCityFrame(c);
  // The 3-D square models first, so that their names lead the frame's POIs.
  (void)tmq_gl_DrawCityLandmarks(engine, city, v);
  int32_t cells[kGlCellListCapacity];
  int32_t count = kGlCellListCapacity;
  if (const int listed = tmq_tile_ListViewCells(r, kCellKindAreas, v, cells, &count); listed != 0) return -1;
  Frame f{c, c->state, city, v, 0, 0, {}, {}, {}, 0};
  f.placed = tmq_gl_Is3DActive(engine) != 0;
  city->endedPlaced = f.placed;
  tmq_gl_SceneOrigin(f.s, &f.originX, &f.originY);
  city->lighting = static_cast<int32_t>((f.s->control.options & kGlOptLightingMask) >> 4);
  f.pack.buffer = &city->buffer;
  f.pack.params = &city->params;
  f.pack.textures.mipMapped = &NoTexture;
  f.pack.errors = TmqGlModelErrorSink{f.s, &RecordError};
  TmqGlCityCellVisitor visitor;
  visitor.context = &f;
  visitor.admit = &AdmitGroup;
  visitor.model = &VisitModel;
  if (!f.placed) visitor.tree = &VisitTree;
  visitor.landmark = &VisitLandmark;
  f.hooks.context = &f;
  f.hooks.visible = &LandmarkVisible;
  f.hooks.hold = &HoldLandmark;
  f.hooks.giveBack = &GiveBackLandmark;
  f.hooks.pack = &f.pack;
  // Building source 1 in a window whose map GL composes: the footprints stand
  // as prisms (a footprint's failure is recorded and the frame goes on).
  const uint32_t source = (f.s->control.options & kGlOptBuildingSourceMask) >> 8;
  if (!f.placed && source == 1 && r->windows[window].RenderKind() == 0) {
    Begin(f);
    (void)tmq_gl_DrawCityFootprints(engine, f.s, cells, count, &city->footprintsDrawn);
  }
  // The building-model layer with building source 0, or for the road models
  // while the vehicle is placed on them.
  const int32_t ownLayerCells = f.placed || source == 0 ? count : 0;
  bool roadModels = false;
  for (int32_t i = 0; i < ownLayerCells; ++i) {
    TmqDalCell cell{};
    const int q = tmq_tile_OpenCellLayer(cells[i], kGlCityModelLayer, &cell);
    if (q != 0) {
      (void)DataMissing(q);
      continue;
    }
    const ByteSpan block(cell.data, static_cast<size_t>(std::max(cell.size, 0)));
    roadModels = roadModels || block.u16(kRoadModelBlockCount) > 0;
    f.cellId = cells[i];
    tmq_gl_ReadCityCell(&cell, &visitor);
    if (f.treeSource != nullptr) {
      tmq_gl_ResetModelData(&city->buffer);
      f.treeSource = nullptr;
    }
    tmq_dal_free_cell(&cell);
  }
  // While the vehicle is placed on the road models the pass ends with them:
  // the route layers draw the route over the placement's ranges.
  if (!f.placed) {
    // The buildings of the 3-D city set.
    TmqGlCityCellVisitor setVisitor;
    setVisitor.context = &f;
    setVisitor.admit = &AdmitGroup;
    setVisitor.model = &VisitSetModel;
    for (int32_t i = 0; i < count; ++i) {
      TmqDalCell cell{};
      if (tmq_tile_OpenCellLayer(cells[i], kGlCitySetLayer, &cell) != 0) continue;
      f.cellId = cells[i];
      tmq_gl_ReadCityCell(&cell, &setVisitor);
      tmq_dal_free_cell(&cell);
    }
    // The planned route lies on the road models: when a model of class 10 was
    // seen, and also where the cells drawn carry road models without one (the
    // road models of level-2 cells reach far beyond the few landmarks).
    if (roadModels || c->state->class10Visible != 0) {
      Begin(f);
      tmq_gl_FlushColourBatch(c, &city->batch);
      TmqGlRoadModelRouteCounts route;
      (void)tmq_gl_DrawSceneRouteOnRoadModels(engine, &route);
      tmq_gl_JournalRoadModelRoute(route);
    }
  }
  tmq_gl_FlushColourBatch(c, &city->batch);
  // Culling back on; the depth test stays on, so that what is drawn after the
  // city (the route layers) is hidden behind its buildings.
  if (f.begun) gl::Enable(c, gl::Enum(c, gl_enum::kCullFace));
  tmq_gl_ReleaseModelData(&city->buffer);
  // The GL caches' marks of this frame cleared and their entries aged for the next.
  tmq_gl_ClearTextureBindings(c);
  tmq_gl_ClearModelUse(c);
  tmq_gl_AgeVBOEntries(c);
  city->class10Seen = c->state->class10Visible != 0;
  city->overPasses = c->state->overPassCount;
  city->heights = f.heightCount;
  city->fromBuffers = c->state->modelsFromBuffers;
  return city->landmarksDrawn + city->fetchedDrawn + city->modelsDrawn + city->treesDrawn + city->footprintsDrawn;
}

void tmq_gl_JournalCity(TmqGlCity* city) {
  if (city == nullptr || !plat::journal_active()) return;
  const int32_t now[kGlCityJournalled] = {city->modelsDrawn,  city->heights,      city->namesLabelled,
                                          city->treesDrawn,   city->squaresDrawn, city->landmarksDrawn,
                                          city->fetchedDrawn, city->overPasses,   city->setDrawn,
                                          city->setHeld,      city->endedPlaced ? 1 : 0, city->readiness,
                                          city->lighting,     city->litDrawn,     city->fromBuffers,
                                          city->footprintsDrawn};
  if (std::equal(now, now + kGlCityJournalled, city->journalled)) return;
  std::copy(now, now + kGlCityJournalled, city->journalled);
  std::string names;
  for (int i = 0; i < city->poiCount && i < 8; ++i) {
    names += (names.empty() ? "\"" : ",\"");
    for (const char* p = city->pois[i].name; *p != 0; ++p)
      if (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) names += *p;
    names += '"';
  }
  plat::journal_event("city_frame", "\"models\":" + std::to_string(now[0]) + ",\"heights\":" + std::to_string(now[1]) +
                                        ",\"names\":" + std::to_string(now[2]) + ",\"trees\":" + std::to_string(now[3]) +
                                        ",\"squares\":" + std::to_string(now[4]) +
                                        ",\"landmarks\":" + std::to_string(now[5]) +
                                        ",\"fetched\":" + std::to_string(now[6]) +
                                        ",\"class10\":" + (city->class10Seen ? "true" : "false") +
                                        ",\"overpasses\":" + std::to_string(now[7]) +
                                        ",\"set_drawn\":" + std::to_string(now[8]) +
                                        ",\"set_held\":" + std::to_string(now[9]) +
                                        ",\"placed\":" + (city->endedPlaced ? "true" : "false") +
                                        ",\"readiness\":" + std::to_string(now[11]) +
                                        ",\"lighting\":" + std::to_string(now[12]) +
                                        ",\"lit\":" + std::to_string(now[13]) +
                                        ",\"from_buffers\":" + std::to_string(now[14]) +
                                        ",\"footprints\":" + std::to_string(now[15]) +
                                        ",\"city\":" + (city->cityDrawn ? "true" : "false") + ",\"kept\":[" +
                                        names + "]");
}
