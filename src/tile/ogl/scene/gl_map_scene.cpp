#include "tile/ogl/scene/gl_map_scene.h"

#include "platform/gl/gl_context.h"
#include "tile/ogl/geometry/float_point.h"
#include "tile/ogl/scene/triangulate.h"
#include "tile/renderer.h"

static_assert(sizeof(TmqGlFloatPoint) == 3 * sizeof(float), "triangulated vertices are three floats");

namespace {

int ScreenToGround(TmqGlContext* context, float sx, float sy, float* x, float* y) {
  return tmq_gl_ScreenToGround(context, sx, sy, x, y);
}

int TriangulatePolygon(const float* vertices, int32_t count, int32_t first, uint16_t* out, int32_t room,
                       int16_t* scratch, int32_t scratchSize) {
  if (first < 0 || first > UINT16_MAX) return TMQ_TRIANGULATE_FULL;
  return tmq_tile_TriangulatePolygon(reinterpret_cast<const TmqGlFloatPoint*>(vertices), count,
                                     static_cast<uint16_t>(first), out, room, scratch, scratchSize);
}

void Unlink(TmqGlImageSlot*& ref, const TmqGlImageSlot* slot) {
  if (ref == slot) ref = nullptr;
}

void UnlinkImageSlot(void* self, const TmqGlImageSlot* slot) {
  auto* scene = static_cast<TmqGlMapScene*>(self);
  if (scene == nullptr || slot == nullptr) return;
  for (int a = 0; a < kGlSceneRecordArrays; ++a) {
    if (scene->records[a] == nullptr) continue;
    for (int32_t i = 0; i < scene->recordCounts[a]; ++i) {
      TmqGlLayer& layer = scene->records[a][i];
      Unlink(layer.groundTexture, slot);
      if (layer.batches == nullptr) continue;
      for (int b = 0; b < layer.BatchCount(); ++b) {
        Unlink(layer.batches[b].borderTexture, slot);
        Unlink(layer.batches[b].fillTexture, slot);
      }
    }
  }
}

}  // namespace

const TmqGlSceneOps kGlMapSceneOps = {&tmq_gl_PrepareStyleTexture, nullptr, nullptr, nullptr, nullptr};

void tmq_gl_StartMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene) {
  if (scene == nullptr) return;
  TmqGlSceneServices& s = scene->parts.services;
  s.scene = scene;
  s.screenToGround = &ScreenToGround;
  s.triangulatePolygon = &TriangulatePolygon;
  s.unlinkImageSlot = &UnlinkImageSlot;
  scene->parts.style = &scene->style;
  tmq_gl_AttachScene(engine, &scene->parts);
  if (renderer != nullptr) renderer->glScene.ops = &kGlMapSceneOps;
}

void tmq_gl_StopMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene) {
  if (scene != nullptr && tmq_gl_SceneOf(engine) == &scene->parts) tmq_gl_AttachScene(engine, nullptr);
  if (renderer != nullptr && renderer->glScene.ops == &kGlMapSceneOps) renderer->glScene.ops = nullptr;
}
