// The square models of the GL map: the square records of the model layer's
// cells that cover the view take slots (the least recently used slot out of
// view is given to a new square) and their model files are loaded into buffer
// objects. The loaded ground models in view are drawn flat on the ground
// before the map layers, marking the stencil where they cover the screen
// (while a route is present, each only with a route square block for the
// route on its road surfaces); the 3-D models (landmarks) stand in the tilted
// city, their names over their tops. The road structures' squares belong to
// the 3-D city: they are shown in tilted views only.
#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/layers/layer_passes.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/route_gl/route_square_blocks.h"
#include "tile/ogl/scene/gl_city.h"
#include "tile/ogl/scene/gl_route_step.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/textconv.h"

namespace {

constexpr uint32_t kAlways = 0x0207, kKeep = 0x1E00, kReplace = 0x1E01;
constexpr int32_t kStencilMask = 127;
// The origin of a slot in spherical-mercator metres (a projection-mode bit set).
constexpr uint32_t kMercatorOrigin = 1u << 16;
constexpr float kGroundColour[4] = {0.4f, 0.4f, 0.4f, 0.50196f};
constexpr uint32_t kSubKindRoadStructure = 3;

struct Loader {
  TmqGlContext* c;
  TmqGlCity* city;
  const TmqTileView* v;
  TmqSquareModelGlOps ops;
  std::vector<uint8_t> copy;
};

uint32_t CreateBuffer(void* context, bool indices, const uint8_t* data, uint32_t size) {
  auto* c = static_cast<TmqGlContext*>(context);
  const uint32_t target = gl::Enum(c, indices ? gl_enum::kElementArrayBuffer : gl_enum::kArrayBuffer);
  uint32_t id = 0;
  gl::GenBuffers(c, 1, &id);
  if (id == 0) return 0;
  gl::BindBuffer(c, target, id);
  gl::BufferData(c, target, static_cast<int32_t>(size), data, gl::Enum(c, gl_enum::kStaticDraw));
  gl::BindBuffer(c, target, 0);
  return id;
}
// The ground models carry no textures: a textured sub-mesh is drawn in
// building colour 0.
uint32_t CreateTexture(void*, int32_t, int32_t, int32_t, const uint8_t*, uint32_t) { return 0; }
void DeleteBuffer(void* context, uint32_t name) {
  auto* c = static_cast<TmqGlContext*>(context);
  gl::DeleteBuffers(c, 1, &name);
}
void DeleteTexture(void* context, uint32_t name) { tmq_gl_DeleteTexture(static_cast<TmqGlContext*>(context), &name); }

bool AdmitGroup(void* context, int32_t word) {
  return !tmq_gl_IsIdExcluded(static_cast<Loader*>(context)->c->state, word);
}

// A square record of the view: its slot (taken when it has none), loaded
// from its file once.
bool VisitSquare(void* context, const TmqSquareGroup& group, const TmqSquareRecord& square, ByteSpan file) {
  auto& l = *static_cast<Loader*>(context);
  if (group.passKind != kTmqSquarePassGround && group.passKind != kTmqSquarePassModels) return true;
  if ((square.subKindWord & 0xF) == kSubKindRoadStructure && l.v->Kind() != kViewKindPerspective) return true;
  const TmqViewMapRect& m = l.v->mapRect;
  if (square.x0 > m.maxX || m.minX > square.x1 || square.y0 > m.maxY || m.minY > square.y1) return true;
  const TmqSquareView view{kMercatorOrigin, 1, 1};
  int32_t taken = -1;
  if (tmq_gl_AddSquareModel(l.city->squares, &group, &square, &view, &l.ops, &taken) != 0 || taken < 0) return true;
  TmqSquareModelSlot& s = l.city->squares[taken];
  s.flags |= kTmqSquareVisible;
  if ((s.flags & kTmqSquareLoaded) == 0) {
    // The loader re-projects the vertices in place: a copy of the file.
    if (file.data != nullptr && file.size > 0) {
      l.copy.assign(file.data, file.data + file.size);
      (void)tmq_gl_LoadSquareModel(l.copy.data(), static_cast<int32_t>(l.copy.size()), &s, 1, &l.ops);
    }
    s.flags |= kTmqSquareLoaded;  // a model that failed to load is not tried again
  }
  return true;
}

// The name of a 3-D model over its top, kept with the city's building names.
void KeepName(const TmqGlState* s, TmqGlCity* city, const TmqSquareModelSlot& slot, double originX, double originY) {
  if (slot.name[0] == 0 || city->poiCount >= kGlBuildingPois) return;
  char16_t wide[kTmqSquareNameLength + 1] = {};
  for (int i = 0; i < kTmqSquareNameLength && slot.name[i] != 0; ++i) wide[i] = static_cast<char16_t>(slot.name[i]);
  TmqGlBuildingPoi& p = city->pois[city->poiCount];
  p = TmqGlBuildingPoi{};
  tmq_port_WcsToUtf8N(wide, kGlBuildingNameBytes, p.name);
  const TmqMapPoint centre = tmq_gl_SquareLabelPoint(&slot);
  p.x = centre.x, p.y = centre.y;
  p.buildingClass = static_cast<uint8_t>(tmq_gl_SquareSubKind(slot.flags));
  p.height = slot.labelHeight;
  int16_t sx = 0, sy = 0;
  const float w = tmq_gl_ProjectToScreen(s, static_cast<float>(slot.originX - originX),
                                         static_cast<float>(slot.originY - originY), p.height, &sx, &sy);
  p.onScreen = w > 0;
  p.screenX = sx, p.screenY = sy;
  ++city->poiCount;
}

// The route square blocks of the ground models while a route is present (null: none).
struct RouteSquares {
  TmqGlRouteBlocks* blocks = nullptr;
  int32_t scale = 0;
};

void Draw(TmqGlContext* c, TmqGlCity* city, double originX, double originY, int32_t pass,
          const RouteSquares& route = {}) {
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  const uint32_t arrayBuffer = gl::Enum(c, gl_enum::kArrayBuffer),
                 elementBuffer = gl::Enum(c, gl_enum::kElementArrayBuffer);
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::Disable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  if (es2)
    gl::Uniform1i(c, s->shader.useTexture, 0);
  else
    gl::Disable(c, gl::Enum(c, gl_enum::kTexture2D));
  for (TmqSquareModelSlot& slot : city->squares) {
    if (slot.key == 0 || (slot.flags & kTmqSquareVisible) == 0) continue;
    if (tmq_gl_SquarePassKind(slot.flags) != pass || slot.vertexBuffer == 0 || slot.indexBuffer == 0) continue;
    // A ground model is drawn only with a block for the route on it.
    if (route.blocks != nullptr &&
        tmq_gl_AcquireRouteSquareBlock(c, route.blocks, slot, route.scale) == kGlRouteBlockNone)
      continue;
    const float t[3] = {static_cast<float>(slot.originX - originX), static_cast<float>(slot.originY - originY), 0};
    tmq_gl_PushModelShift(c, t);
    gl::BindBuffer(c, arrayBuffer, slot.vertexBuffer);
    gl::BindBuffer(c, elementBuffer, slot.indexBuffer);
    // Positions only: the ground models are untextured.
    tmq_gl_SetPositionArray(c, gl_enum::kFixed, tmq_gl_SquareStride(slot.flags), nullptr);
    for (int32_t k = 0; k < tmq_gl_SquareSubMeshCount(slot.flags); ++k) {
      const TmqSquareSubMesh& sub = slot.subMeshes[k];
      float colour[4];
      if ((sub.packed & kTmqSquareStyleColoured) != 0) {
        std::memcpy(colour, kGroundColour, sizeof colour);
      } else {
        for (int i = 0; i < 4; ++i) colour[i] = s->buildingColours[0][i] / 255.0f;
      }
      const uint8_t bytes[4] = {static_cast<uint8_t>(colour[0] * 255), static_cast<uint8_t>(colour[1] * 255),
                                static_cast<uint8_t>(colour[2] * 255), static_cast<uint8_t>(colour[3] * 255)};
      tmq_gl_SetDrawColour(c, bytes);
      const int32_t triangles = static_cast<int32_t>(sub.packed & 0x7FFF);
      const auto* first = reinterpret_cast<const void*>(static_cast<uintptr_t>(6u * (sub.packed >> 16)));
      gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), 3 * triangles, gl::Enum(c, gl_enum::kUnsignedShort),
                       first);
    }
    tmq_gl_ResetPositionArray(c);
    gl::BindBuffer(c, arrayBuffer, 0);
    gl::BindBuffer(c, elementBuffer, 0);
    tmq_gl_PopModelShift(c);
    tmq_gl_StampSquareModel(&slot, &city->squareUse);
    if (pass == kTmqSquarePassGround) {
      ++city->squaresDrawn;
    } else {
      ++city->landmarksDrawn;
      KeepName(s, city, slot, originX, originY);
    }
  }
  gl::Enable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
}

// The loader's pass over the cells of the view; whether a loaded slot of the
// pass is in view.
bool LoadSquares(TmqGlContext* c, TmqTileRenderer* r, TmqGlCity* city, const TmqTileView* v, int32_t pass) {
  // Every slot out of view until its square is met again.
  for (TmqSquareModelSlot& s : city->squares) s.flags &= ~kTmqSquareVisible;
  int32_t cells[kGlCellListCapacity];
  int32_t count = kGlCellListCapacity;
  if (tmq_tile_ListViewCells(r, kCellKindAreas, v, cells, &count) != 0) return false;
  Loader l{c, city, v, {c, &CreateBuffer, &CreateTexture, &DeleteBuffer, &DeleteTexture}, {}};
  TmqGlCityCellVisitor visitor;
  visitor.context = &l;
  visitor.admit = &AdmitGroup;
  visitor.square = &VisitSquare;
  for (int32_t i = 0; i < count; ++i) {
    TmqDalCell cell{};
    if (tmq_tile_OpenCellLayer(cells[i], kGlCityModelLayer, &cell) != 0) continue;
    tmq_gl_ReadCityCell(&cell, &visitor);
    tmq_dal_free_cell(&cell);
  }
  bool any = false;
  for (const TmqSquareModelSlot& s : city->squares)
    any = any || (s.key != 0 && (s.flags & kTmqSquareVisible) != 0 && s.vertexBuffer != 0 &&
                  tmq_gl_SquarePassKind(s.flags) == pass);
  return any;
}

}  // namespace

int tmq_gl_DrawCitySquares(TmqEngine* engine, TmqGlCity* city, const TmqTileView* v, int32_t stencilRef) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (c == nullptr || c->state == nullptr || r == nullptr || city == nullptr) return TMQ_GL_MISSING;
  city->squaresDrawn = 0;
  bool routeActive = false;
  RouteSquares route;
  route.blocks = tmq_gl_SceneRouteBlocks(engine, &routeActive);
  tmq_gl_ClearRouteSquareWants(route.blocks);
  if (!routeActive) route.blocks = nullptr;
  if (v == nullptr || !LoadSquares(c, r, city, v, kTmqSquarePassGround)) return 0;
  route.scale = v->scale;
  // Where the models cover the screen the stencil holds the reference, so
  // that the layers drawn after them can keep off.
  const bool stencil = stencilRef > 0 && gl::HasStencilFunc(c) && gl::HasStencilOp(c);
  if (stencil) {
    gl::Enable(c, gl::Enum(c, gl_enum::kStencilTest));
    gl::StencilFunc(c, gl::Enum(c, kAlways), stencilRef, kStencilMask);
    gl::StencilOp(c, gl::Enum(c, kKeep), gl::Enum(c, kKeep), gl::Enum(c, kReplace));
  }
  double ox = 0, oy = 0;
  tmq_gl_SceneOrigin(c->state, &ox, &oy);
  Draw(c, city, ox, oy, kTmqSquarePassGround, route);
  if (stencil) gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  return 0;
}

int tmq_gl_DrawCityLandmarks(TmqEngine* engine, TmqGlCity* city, const TmqTileView* v) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (c == nullptr || c->state == nullptr || r == nullptr || city == nullptr) return TMQ_GL_MISSING;
  city->landmarksDrawn = 0;
  if (v == nullptr || !LoadSquares(c, r, city, v, kTmqSquarePassModels)) return 0;
  double ox = 0, oy = 0;
  tmq_gl_SceneOrigin(c->state, &ox, &oy);
  Draw(c, city, ox, oy, kTmqSquarePassModels);
  return city->landmarksDrawn;
}

void tmq_gl_FreeCitySquares(TmqGlContext* c, TmqGlCity* city) {
  if (city == nullptr) return;
  if (c == nullptr) {
    for (TmqSquareModelSlot& s : city->squares) s = TmqSquareModelSlot{};
    return;
  }
  const TmqSquareModelGlOps ops{c, &CreateBuffer, &CreateTexture, &DeleteBuffer, &DeleteTexture};
  tmq_gl_FreeSquareModels(city->squares, &ops);
}
