// The planned route in GL-drawn map windows (see route_layers.h).
#include "tile/ogl/route_gl/route_layers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/renderer.h"
#include "tile/route/route_walker.h"
#include "tile/style/style_lookup.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

namespace {

constexpr double kUnitsPerDegree = 3600000.0;
constexpr int kPixelRgba = 4;
constexpr int32_t kDefaultTextureWidth = 60;
constexpr int kStackTexels = 64;  // 256 bytes
constexpr uint32_t kFlagsAboveBit11 = ~0xFFFu;

int Selector(const TmqGlRouteLayers* l) { return static_cast<int>((l->displayFlags >> 4) & 7u); }
int MarkMode(const TmqGlRouteLayers* l) { return static_cast<int>((l->displayFlags >> 12) & 3u); }
int32_t TextureWidth(const TmqGlRouteLayers* l) {
  const int32_t w = static_cast<int32_t>((l->displayFlags3 >> 2) & 0x7FFFu);
  return w == 0 ? kDefaultTextureWidth : w;
}

// The rule of exactly this class in the view's style group, else in group 0.
const TmqDrawRule* RuleOf(const TmqStyleTables* t, const TmqTileView* v, int32_t cls) {
  const uint32_t c = static_cast<uint32_t>(cls);
  const TmqDrawRule* r =
      tmq_tile_FindFeatureRule(t, v != nullptr ? v->ruleRow16 : 0, c, v != nullptr ? v->scaleStep : 0, kStyleKindLineC);
  if (r == nullptr || r->classValue != c) r = tmq_tile_FindFeatureRule(t, 0, c, 0, kStyleKindLine);
  return r != nullptr && r->classValue == c ? r : nullptr;
}

uint32_t Opaque(uint32_t colour) { return colour <= 0xFFFFFFu ? colour | 0xFF000000u : colour; }

// Scene position of a map point: degrees, spherical-Mercator metres, less the view's origin.
void ToScene(const TmqGlRouteLayers* l, const TmqShapePoint& p, float* out) {
  double x = 0, y = 0;
  tmq_tile_DegToWebMercator(p.x / kUnitsPerDegree, p.y / kUnitsPerDegree, &x, &y);
  out[0] = static_cast<float>(x - l->originX);
  out[1] = static_cast<float>(y - l->originY);
}

// Meshes scene points with a layer's texture and metrics.
int Mesh(TmqEngine* engine, TmqGlRouteLayers* l, int layer, const std::vector<float>& xy, bool newStrip) {
  const int32_t n = static_cast<int32_t>(xy.size() / 2);
  if (n < 2) return 0;
  TmqGlRouteLayer& r = l->layers[layer];
  TmqGlTexture texture{r.SizeWord(), r.Name()};
  TmqGlLineStyle style;
  style.imageHeight = static_cast<float>(r.usedHeight);
  style.textureHeight = static_cast<float>(r.textureHeight);
  style.imageWidth = static_cast<float>(r.usedWidth);
  style.textureWidth = static_cast<float>(r.textureWidth);
  style.lineWidth = r.metricLine;
  return tmq_gl_BuildLineMesh(engine, tmq_gl_ContextOf(engine), xy.data(), nullptr, n, nullptr, nullptr, &texture,
                              &style, static_cast<uint8_t>(MarkMode(l)), kGlLineFloat2, newStrip ? 1 : 0, 1);
}

// The route walker's run callback.
int OnRun(TmqRouteDisplay*, void* context, TmqShapePoint* run, int32_t count, int32_t passed, int32_t* scratch,
          int32_t capacity, const TmqRouteSegmentStyle* style) {
  auto* l = static_cast<TmqGlRouteLayers*>(context);
  return tmq_tile_OnRouteLinkGl(l->engine, l, run, count, passed, scratch, capacity, style);
}

}  // namespace

uint32_t TmqGlRouteLayer::Name() const { return slot != nullptr ? slot->texture.name : ownName; }
uint32_t TmqGlRouteLayer::SizeWord() const { return slot != nullptr ? slot->texture.sizeWord : ownSizeWord; }

int tmq_tile_BuildRouteLayerTexture(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlRouteLayers* l, int32_t cls,
                                    int layer) {
  if (engine == nullptr || renderer == nullptr || l == nullptr || layer < 0 || layer >= kGlRouteLayerCount)
    return kGlRouteNoRule;
  const TmqStyleTables* t = renderer->style;
  const TmqDrawRule* rule = t != nullptr ? RuleOf(t, l->view, cls) : nullptr;
  if (rule == nullptr) return kGlRouteNoRule;
  TmqGlRouteLayer& r = l->layers[layer];
  // Fill and casing from the rule's first and second line styles.
  const TmqLineStyle* fill = tmq_tile_GetLineStyle(t, kStyleKindLineC, rule->lineStyle);
  const TmqLineStyle* casing =
      rule->outlineStyle >= 0 ? tmq_tile_GetLineStyle(t, kStyleKindLineC, rule->outlineStyle) : nullptr;
  if (fill == nullptr) return kGlRouteNoRule;
  const float k = l->scaled ? l->displayFactor : 1.0f;
  const uint32_t fillColour = Opaque(tmq_tile_GetColour(fill->colour, t));
  uint32_t casingColour = 0;
  int32_t border = 0, width = fill->width;
  if (casing != nullptr) {
    casingColour = Opaque(tmq_tile_GetColour(casing->colour, t));
    border = static_cast<int32_t>(static_cast<float>((casing->width - fill->width + 1) / 2 + 1) * k);
    if (border == 0) width = fill->width + 1;
  } else {
    width = fill->width + 1;
  }
  width = std::max(static_cast<int32_t>(static_cast<float>(width) * k), 1);
  // Generated profile, cached under the rule's index and the display-flag bits above bit 11.
  const uint32_t ruleIndex = static_cast<uint32_t>(rule - t->rules);
  r.imageKey = ruleIndex | (l->displayFlags & kFlagsAboveBit11);
  const int32_t tw = TextureWidth(l);
  const int32_t rows = tmq_gl_FillLineProfile(fillColour, casingColour, width, border, tw, nullptr);
  r.slot = tmq_gl_SelectImageSlotEx(engine, r.imageKey, kGlImageLineProfile, nullptr, 0);
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  TmqGlImageSlot* current = scene != nullptr ? scene->images.current : nullptr;
  if (r.slot == nullptr) {
    r.slot = current;  // the slot chosen for the key, still without a texture (none without a scene)
    std::vector<uint32_t> heap;
    uint32_t local[kStackTexels];
    uint32_t* texels = local;
    if (int64_t{tw} * rows > kStackTexels) {
      heap.resize(static_cast<size_t>(tw) * std::max(rows, 1));
      if (heap.empty()) return kGlRouteNoMemory;
      texels = heap.data();
    }
    tmq_gl_FillLineProfile(fillColour, casingColour, width, border, tw, texels);
    uint32_t* sizeWord = r.slot != nullptr ? &r.slot->texture.sizeWord : &r.ownSizeWord;
    uint32_t* name = r.slot != nullptr ? &r.slot->texture.name : &r.ownName;
    tmq_gl_CreateTileTexture(engine, kPixelRgba, tw, rows, TmqGlTileTexture{sizeWord, name}, texels);
  }
  if (scene != nullptr) tmq_gl_ClearImageSlot(engine);
  if (r.Name() == 0) return kGlRouteNoTexture;
  r.usedWidth = tw, r.usedHeight = rows;
  r.textureWidth = tmq_gl_TextureWidth(r.SizeWord());
  r.textureHeight = tmq_gl_TextureHeight(r.SizeWord());
  r.metricWidth = static_cast<float>(r.textureWidth * l->metresPerPixelX);
  r.metricHeight = static_cast<float>(r.textureHeight * l->metresPerPixelY);
  r.metricLine = static_cast<float>((width + 2 * border) * l->metresPerPixelX);
  r.twiceX = static_cast<float>(2 * l->metresPerPixelX);
  if (scene != nullptr && r.slot != nullptr) tmq_gl_StampImageSlot(scene, r.slot);
  return 0;
}

int tmq_tile_OnRouteLinkGl(TmqEngine* engine, TmqGlRouteLayers* l, const TmqShapePoint* points, int32_t count,
                           int32_t split, int32_t* /*vertexBuffer*/, int32_t capacity,
                           const TmqRouteSegmentStyle* segmentStyle) {
  if (l == nullptr || points == nullptr || count < 1 || capacity < count) return 0;
  const bool newStrip = !(l->hasLast && points[0].x == l->last.x && points[0].y == l->last.y);
  // Thinning: points closer than k scene units in both x and y to the last kept one are dropped.
  const double k = std::trunc((l->view != nullptr ? l->view->scale : 0) / std::max(l->sceneMetres, 1e-9) * 0.25 + 1);
  const double dx = k * l->metresPerPixelX, dy = k * l->metresPerPixelY;
  auto thin = [&](int32_t from, int32_t to, std::vector<float>* out) {
    float kept[2] = {0, 0};
    for (int32_t i = from; i < to; ++i) {
      float p[2];
      ToScene(l, points[i], p);
      const bool ends = i == from || i == to - 1;
      if (!ends && std::fabs(p[0] - kept[0]) < dx && std::fabs(p[1] - kept[1]) < dy) continue;
      out->push_back(p[0]), out->push_back(p[1]);
      kept[0] = p[0], kept[1] = p[1];
    }
  };
  int32_t start = 0;
  int rc = 0;
  if (Selector(l) != 0 && split >= 2 && l->layers[1].Name() != 0) {
    std::vector<float> driven;
    thin(0, std::min(split, count), &driven);
    rc = Mesh(engine, l, 1, driven, newStrip);
    if (rc != 0) return rc;
    start = split - 1;
  }
  l->hasLast = true;
  l->last = points[count - 1];
  if (count - start < 2) return 0;
  int layer = 0;
  if (segmentStyle != nullptr) {
    const int kind = static_cast<int>(segmentStyle->style & 0xF) + 2;
    if (kind < kGlRouteLayerCount && l->layers[kind].Name() != 0) layer = kind;
  }
  std::vector<float> rest;
  thin(start, count, &rest);
  return Mesh(engine, l, layer, rest, newStrip && start == 0);
}

int tmq_tile_DrawRouteByHooks(TmqGlRouteLayers* l, TmqRouteDisplay* display, const TmqTileView* view, int window,
                              int32_t styleId, int32_t /*secondId*/, const void* /*linkList*/, int32_t /*linkCount*/) {
  if (l == nullptr || l->engine == nullptr || l->renderer == nullptr || display == nullptr) return kGlRouteNoLayer0;
  TmqTileRenderer* r = l->renderer;
  if (view == nullptr && window >= 0 && window < kMapWindowCount) view = r->windows[window].view;
  l->view = view;
  l->hasLast = false;
  const TmqRouteStyleDesc* desc = tmq_tile_FindRouteStyleDesc(styleId);
  const bool styled = display->styles != nullptr && display->styleCount > 0;
  // A texture of a layer's own (no image cache to keep it) lasts one drawing.
  tmq_tile_ReleaseRouteLayers(l);
  for (int i = 0; i < kGlRouteLayerCount; ++i) {
    l->layers[i] = TmqGlRouteLayer{};
    int32_t cls = -1;
    if (desc == nullptr) {
      cls = i == 0 ? styleId : -1;
    } else if (i == 0 || (i == 1 && Selector(l) == 2) || (i >= 2 && styled)) {
      cls = desc->slots[i];
    }
    if (cls >= 0) tmq_tile_BuildRouteLayerTexture(l->engine, r, l, cls, i);
  }
  if (l->layers[0].Name() == 0) return kGlRouteNoLayer0;
  TmqGlContext* c = tmq_gl_ContextOf(l->engine);
  const TmqGlState* s = tmq_gl_StateOf(l->engine);
  const bool scissor = l->bottomMargin > 0 && c != nullptr && s != nullptr && gl::HasScissor(c);
  if (scissor) {
    gl::Enable(c, gl::Enum(c, gl_enum::kScissorTest));
    // GL counts rows from the bottom of the screen: the band of the margin there stays free.
    gl::Scissor(c, 0, l->bottomMargin, s->surfaceWidth, s->surfaceHeight - l->bottomMargin);
  }
  const TmqMapRect area =
      view != nullptr ? TmqMapRect{view->mapRect.minX, view->mapRect.minY, view->mapRect.maxX, view->mapRect.maxY}
                      : TmqMapRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  const int rc = tmq_tile_RenderRoute(display, &area, OnRun, l, styled ? kRouteSplitByStyle : 0);
  if (c != nullptr) gl::Disable(c, gl::Enum(c, gl_enum::kScissorTest));
  return rc;
}

void tmq_tile_ReleaseRouteLayers(TmqGlRouteLayers* l) {
  if (l == nullptr || l->engine == nullptr) return;
  for (TmqGlRouteLayer& r : l->layers)
    if (r.ownName != 0) tmq_gl_ReleaseTexture(l->engine, TmqGlTileTexture{&r.ownSizeWord, &r.ownName});
}

int tmq_tile_DrawRouteLayers(TmqGlRouteLayers* l, TmqRouteDisplay* display, bool singleLayer) {
  if (display == nullptr || display->route == nullptr || display->route->segmentCount < 1) return 0;
  return tmq_tile_DrawRouteByHooks(l, display, nullptr, 1, singleLayer ? kGlRouteStyleSingle : kGlRouteStyle, 0,
                                   nullptr, 0);
}
