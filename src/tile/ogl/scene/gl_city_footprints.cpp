// The city pass's footprint step: with building source 1 in a window whose
// map GL composes into the software frame, the footprints of the listed cells
// stand as prisms drawn one at a time.
#include <cstdlib>
#include <memory>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/geometry/footprint_extrusion.h"
#include "tile/ogl/model/footprint_prisms.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/scene/gl_buildings.h"
#include "tile/ogl/scene/gl_city.h"
#include "tile/renderer.h"
#include "tile/route/feature_accessors.h"
#include "tile/view/view.h"

namespace {

constexpr int32_t kFootprintRoom = kTmqFootprintPoints + 4 * kMaxFeaturePoints;

struct Prisms {
  TmqGlContext* c;
  TmqGlPrismEnv env;
  const TmqDalCell* cell = nullptr;
  int32_t drawn = 0;
  uint8_t footprint[kFootprintRoom];
};

void DecodePoint(void* context, uint16_t u, uint16_t v, int32_t* x, int32_t* y) {
  tmq_dal_decode_point(static_cast<Prisms*>(context)->cell, u, v, x, y);
}

void MapRect(void* context, ByteSpan record, int32_t out[4]) {
  tmq_tile_TransformRect(static_cast<Prisms*>(context)->cell, record, kTmqFootprintBounds, out);
}

int OnFootprint(TmqTileFeatureQuery* query, TmqTileRenderer*, TmqDalCell* cell) {
  auto* p = static_cast<Prisms*>(query->userData);
  const int32_t size =
      tmq_gl_FootprintOfAreaRecord(tmq_tile_CurrentRecord(cell), kGlDefaultBuildingHeight, p->footprint, kFootprintRoom);
  if (size <= 0) return 0;
  p->cell = cell;
  const ByteSpan record(p->footprint, static_cast<size_t>(size));
  return tmq_gl_DrawFootprintPrism(p->c, &p->env, record);
}

// A footprint's scratch block is taken only when its prism is drawn.
void* TakeBlock(void* context, size_t size) {
  void* block = std::malloc(size);
  if (block != nullptr) ++static_cast<Prisms*>(context)->drawn;
  return block;
}

void GiveBlock(void*, void* block) { std::free(block); }

}  // namespace

int tmq_gl_DrawCityFootprints(TmqEngine* engine, TmqGlState* s, const int32_t* cells, int32_t count, int32_t* drawn) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (drawn != nullptr) *drawn = 0;
  if (c == nullptr || s == nullptr || r == nullptr || s->currentView == nullptr) return TMQ_GL_MISSING;
  const TmqTileView* v = s->currentView;
  if (tmq_gl_IsEs2(c))
    gl::Uniform1i(c, s->shader.useTexture, 0);
  else
    gl::Disable(c, gl::Enum(c, gl_enum::kTexture2D));
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
  auto prisms = std::make_unique<Prisms>();
  Prisms& p = *prisms;
  p.c = c;
  p.env.context = &p;
  p.env.decodePoint = &DecodePoint;
  p.env.mapRect = &MapRect;
  p.env.triangulate = &tmq_gl_TriangulateRoof;
  p.env.allocate = &TakeBlock;
  p.env.release = &GiveBlock;
  p.env.heightFactor = tmq_gl_FootprintHeightFactor(v);
  p.env.showFlagged = true;
  TmqTileFeatureQuery query = tmq_gl_BuildingAreaQuery(&p, v, &OnFootprint);
  // The prisms lie in scene coordinates: the camera's own matrices.
  const float noShift[3] = {0, 0, 0};
  tmq_gl_PushModelShift(c, noShift);
  // The footprints are the building areas of the area layer in use: the
  // newer area blocks (21) or the classic ones (0), which compiled data carry.
  const int rc = tmq_tile_QueryLayerFeatures(r, cells, count, tmq_tile_MapDataReady4(), &query, v);
  tmq_gl_PopModelShift(c);
  tmq_gl_ResetPositionArray(c);
  if (drawn != nullptr) *drawn = p.drawn;
  return rc;
}
