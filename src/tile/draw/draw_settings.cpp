// The renderer's drawing settings record and its shared defaults.
#include "tile/draw/draw_settings.h"

#include <algorithm>
#include <new>

#include "tile/draw/label_pass.h"
#include "tile/render/renderer_setup.h"
#include "tile/style/style_tables.h"

namespace {
// Shared by all renderers that have no settings record, so it stays const.
const TmqMapDrawSettings kDefaults{};
}  // namespace

// The reference points either into the renderer's record or at the shared defaults, so one into
// the record must not be kept past tmq_tile_FreeMapDrawing.
const TmqMapDrawSettings& tmq_tile_DrawSettings(const TmqTileRenderer* renderer) {
  return renderer != nullptr && renderer->mapDraw != nullptr ? *renderer->mapDraw : kDefaults;
}

int tmq_tile_InitMapDrawing(TmqTileRenderer* renderer) {
  if (renderer == nullptr) return kRenderBadValue;
  // A second call leaves the existing record alone, so hooks and flags already set survive.
  if (renderer->mapDraw != nullptr) return 0;
  renderer->mapDraw = new (std::nothrow) TmqMapDrawSettings();
  // These two passes get built-in functions; the other pass pointers stay null and are therefore
  // skipped.
  if (renderer->mapDraw != nullptr) renderer->mapDraw->placedLabelPass = tmq_tile_DrawPlacedLabels;
  if (renderer->mapDraw != nullptr) renderer->mapDraw->labelPass = tmq_tile_DrawTiltedMapLabels;
  return renderer->mapDraw != nullptr ? 0 : kRenderNoMemory;
}

void tmq_tile_FreeMapDrawing(TmqTileRenderer* renderer) {
  if (renderer == nullptr) return;
  // Must run before the delete, because the labels pointer lives in the record.
  tmq_tile_FreeMapLabels(renderer);
  delete renderer->mapDraw;
  // Later lookups fall back to the defaults, and a repeated free deletes null.
  renderer->mapDraw = nullptr;
}

bool tmq_tile_DrawCancelled(const TmqTileRenderer* renderer) {
  return renderer != nullptr && renderer->mapDraw != nullptr &&
         renderer->mapDraw->cancelFlag.load(std::memory_order_relaxed) != 0;
}

void tmq_tile_UseStyleScaleSteps(TmqTileRenderer* renderer) {
  if (renderer == nullptr || renderer->style == nullptr) return;
  const TmqStyleTables& t = *renderer->style;
  // The renderer's stores hold kScaleStepCapacity entries, so further style steps are dropped.
  const int n2 = std::min<int>(t.scale2dCount, kScaleStepCapacity);
  const int n3 = std::min<int>(t.scale3dCount, kScaleStepCapacity);
  std::copy(t.scales2d, t.scales2d + n2, renderer->scaleSteps2dStore);
  std::copy(t.scales3d, t.scales3d + n3, renderer->scaleSteps3dStore);
  renderer->scaleSteps2d = renderer->scaleSteps2dStore;
  renderer->scaleSteps3d = renderer->scaleSteps3dStore;
  renderer->scaleSteps2dCount = static_cast<int16_t>(n2);
  renderer->scaleSteps3dCount = static_cast<int16_t>(n3);
}
