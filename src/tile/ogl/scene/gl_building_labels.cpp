#include "tile/ogl/scene/gl_building_labels.h"

#include <algorithm>
#include <string>

#include "platform/config.h"
#include "platform/script.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr uint32_t kPictureAcross = 9u << 6;  // symbol kind 9: a picture drawn across a box
constexpr int kLentWindow = 0;
constexpr float kSmallestRowScale = 0.5f, kLargestRowScale = 1.5f;

TmqGlMapLabels* Host(void* host) { return static_cast<TmqGlMapLabels*>(host); }

// A map point at a height through the GL camera of the frame; false when it
// lies before the near or past the far distance.
bool ProjectHeight(void* host, const TmqTileView* v, int32_t x, int32_t y, int32_t height, int32_t* sx, int32_t* sy) {
  const TmqGlMapLabels* l = Host(host);
  const TmqGlState* s = tmq_gl_StateOf(l->engine);
  if (s == nullptr) return false;
  double mx = 0, my = 0, ox = 0, oy = 0;
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &mx, &my);
  tmq_gl_SceneOrigin(s, &ox, &oy);
  int16_t px = 0, py = 0;
  if (tmq_gl_ProjectWithRowScale(l->renderer, s, v, mx - ox, my - oy, height, &px, &py, nullptr) != TMQ_GL_VIEW_OK)
    return false;
  *sx = px, *sy = py;
  return true;
}

// The row scale of a label's row, kept to a readable size: near the bottom
// rows the ground's scale grows without bound (a name thousands of pixels
// wide), and near the horizon a name would shrink to a few pixels.
float RowScale(void*, const TmqTileView* v, int32_t row, int32_t horizon) {
  const float k = tmq_gl_RowScale(row, horizon, v->cameraDistance, v->focalLength, v->pitch);
  return std::clamp(k, kSmallestRowScale, kLargestRowScale);
}

// A plate's picture drawn into the label scratch: the renderer's window 0 is
// lent out over the scratch's pixels while the map symbol drawer draws it.
void DrawPlate(void* host, int32_t imageId, int32_t x, int32_t y, TmqMapWindow* scratch) {
  TmqTileRenderer* r = Host(host)->renderer;
  if (r == nullptr || r->hooks.drawMapSymbol == nullptr || scratch == nullptr || imageId <= 0) return;
  const TmqMapWindow saved = r->windows[kLentWindow];
  TmqMapWindow& lent = r->windows[kLentWindow];
  lent = *scratch;
  lent.flags |= kWindowInUse | 4u << kWindowBytesPerPixelShift;
  lent.windowIndex = kLentWindow;
  lent.firstBuffer = scratch->pixelBuffer;
  lent.rowFlipDepth = 0;
  lent.view = saved.view;
  TmqMapSymbolRequest request{};
  request.flags = kPictureAcross;
  request.window = kLentWindow;
  request.x = x, request.y = y;
  request.symbolId = imageId;
  request.width = static_cast<int16_t>(scratch->width);
  request.height = static_cast<int16_t>(scratch->height);
  r->hooks.drawMapSymbol(r->hooks.host, &request);
  r->windows[kLentWindow] = saved;
}

// A label's anchor is still among the building POIs the city kept this frame.
bool PoiShown(void* host, const int32_t anchor[2]) {
  const TmqGlMapScene* scene = tmq_gl_MapSceneOf(Host(host)->engine);
  if (scene == nullptr || scene->buildings.city == nullptr) return false;
  const TmqGlCity& city = *scene->buildings.city;
  for (int i = 0; i < city.poiCount; ++i)
    if (city.pois[i].x == anchor[0] && city.pois[i].y == anchor[1]) return true;
  return false;
}

}  // namespace

void tmq_gl_InstallBuildingLabels(TmqGlMapLabels* l) {
  TmqLabelSetHooks& h = l->set.hooks;
  h.projectHeight = &ProjectHeight;
  h.rowScale = &RowScale;
  l->draw.host.host = l;
  l->draw.host.drawMapSymbol = &DrawPlate;
  l->draw.host.buildingPoiShown = &PoiShown;
  if (plat::config_value("config.gl_building_labels") == "1" && l->renderer != nullptr)
    l->renderer->display.optionWord |= kGlBuildingLabelsOn;
  tmq_gl_FillBuildingFrames(l);
}

void tmq_gl_FillBuildingFrames(TmqGlMapLabels* l) {
  const TmqStyleTables* t = l->renderer != nullptr ? l->renderer->style : nullptr;
  if (!l->frames.empty() || t == nullptr) return;
  for (int i = 0; i < t->frameCount && i < kStyleFrameCapacity; ++i) {
    const TmqShieldFrame& f = t->frames[i];
    if (f.Kind() != kGlBuildingPlateKind) continue;
    TmqLabelFrame plate;
    plate.imageId = f.image;
    plate.width = f.width, plate.height = f.height;
    plate.word0 = f.flags, plate.word1 = f.size;
    l->frames.push_back(plate);
  }
  l->set.frames = l->frames.empty() ? nullptr : l->frames.data();
  l->set.frameCount = static_cast<int>(l->frames.size());
}

bool tmq_gl_BuildingLabelsOn(const TmqGlMapLabels* l) {
  return l->renderer != nullptr && (l->renderer->display.optionWord & kGlBuildingLabelsOn) != 0;
}

void tmq_gl_JournalBuildingLabels(TmqGlMapLabels* l) {
  if (!plat::journal_active()) return;
  const TmqLabelSet& s = l->set;
  int drawn = 0, framed = 0;
  std::string names, at;
  for (int i = 0; i < s.buildingCount; ++i) {
    const TmqTileLabel& it = s.building[static_cast<size_t>(i)];
    const uint32_t seen = label_state::visible(it.state);
    if (seen != label_state::kFading && seen != label_state::kDrawn) continue;
    ++drawn;
    const size_t f = it.frameTemplate != nullptr ? static_cast<size_t>(it.frameTemplate - s.frames) : s.frameTextures.size();
    if (f < s.frameTextures.size() && s.frameTextures[f] != 0) ++framed;
    if (drawn > 8) continue;
    at += (at.empty() ? "[" : ",[") + std::to_string(it.rect[0]) + "," + std::to_string(it.rect[1]) + "," +
          std::to_string(it.rect[2]) + "," + std::to_string(it.rect[3]) + "]";
    names += names.empty() ? "\"" : ",\"";
    for (int k = 0; k < kLabelTextUnits && it.text[k] != 0; ++k) {
      const char16_t c = it.text[k];
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') names += static_cast<char>(c);
    }
    names += '"';
  }
  const int now[3] = {s.buildingCount, drawn, framed};
  if (now[0] == l->journalled[0] && now[1] == l->journalled[1] && now[2] == l->journalled[2]) return;
  for (int k = 0; k < 3; ++k) l->journalled[k] = now[k];
  plat::journal_event("building_labels", "\"kept\":" + std::to_string(now[0]) + ",\"drawn\":" + std::to_string(now[1]) +
                                             ",\"framed\":" + std::to_string(now[2]) + ",\"frames\":" +
                                             std::to_string(s.frameCount) + ",\"names\":[" + names + "],\"at\":[" + at + "]");
}
