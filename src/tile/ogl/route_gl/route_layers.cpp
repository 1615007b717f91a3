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
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/road_models/vehicle_placement.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/style_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/renderer.h"
#include "tile/route/route_walker.h"
#include "tile/style/style_lookup.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"
#include "util/polyline.h"

namespace {

constexpr int kPixelRgba = 4;
constexpr int32_t kDefaultTextureWidth = 60;
constexpr int kStackTexels = 64;  // 256 bytes
constexpr uint32_t kFlagsAboveBit11 = ~0xFFFu;
constexpr uint32_t kAlphaMask = 0x00FFFFFFu;
constexpr int32_t kMarkWidth = 10, kMarkShortLength = 5;
constexpr int32_t kMarkWideFrom = 10;                     // marks at least this wide are twice as long
constexpr int32_t kMarkA = 0, kMarkB = 1024, kMarkC = 0;  // the further values of the host's mark call
constexpr uint32_t kIn3D = kRouteRunReport | kRouteSegmentEndFlag;
constexpr uint8_t kPointList = kGlLineFloat2, kLinkRange = kGlLineFloat3;

int Selector(const TmqGlRouteLayers* l) { return static_cast<int>((l->displayFlags >> 4) & 7u); }
int MarkMode(const TmqGlRouteLayers* l) { return static_cast<int>((l->displayFlags >> 12) & 3u); }
int32_t TextureWidth(const TmqGlRouteLayers* l) {
  const int32_t w = static_cast<int32_t>((l->displayFlags3 >> 2) & 0x7FFFu);
  return w == 0 ? kDefaultTextureWidth : w;
}

uint32_t Opaque(uint32_t colour) { return colour <= 0xFFFFFFu ? colour | 0xFF000000u : colour; }

// Window record 0 lent as a cleared 32-bit surface over w x h texels; given back on leaving.
class WindowLoan {
 public:
  WindowLoan(TmqTileRenderer* r, uint32_t* texels, int32_t w, int32_t h) : r_(r) {
    if (r_ == nullptr || texels == nullptr || w <= 0 || h <= 0) return;
    saved_ = r_->windows[0];
    TmqMapWindow& win = r_->windows[0];
    win.flags = kWindowInUse | (saved_.flags & (3u << kWindowRenderKindShift)) | 4u << kWindowPixelTypeShift |
                4u << kWindowBytesPerPixelShift;
    win.width = static_cast<uint16_t>(w), win.height = static_cast<uint16_t>(h);
    win.stride = w * kPixelRgba;
    win.rowFlipDepth = 0;
    win.clip = {0, 0, w - 1, h - 1};
    win.drawClip = win.clip;
    win.drawWidth = w, win.drawHeight = h;
    win.pixelBuffer = win.firstBuffer = reinterpret_cast<uint8_t*>(texels);
    win.lastRow = nullptr;
    lent_ = true;
  }
  ~WindowLoan() {
    if (lent_) r_->windows[0] = saved_;
  }
  WindowLoan(const WindowLoan&) = delete;
  WindowLoan& operator=(const WindowLoan&) = delete;
  TmqMapWindow* Window() { return lent_ ? &r_->windows[0] : nullptr; }

 private:
  TmqTileRenderer* r_;
  TmqMapWindow saved_;
  bool lent_ = false;
};

// A chevron towards increasing x: a bar of `w` texels along the middle row and
// two diagonal strokes meeting at its end, `m` the wanted stroke length.
void WriteChevron(uint32_t* t, int32_t tw, int32_t rows, int32_t w, int32_t m, uint32_t colour) {
  int32_t q = rows / 2 < m + 2 ? rows / 2 - 2 : m;
  if (((q ^ rows) & 1) != 0) --q;  // of the rows' parity, so that the strokes meet on the middle rows
  if (tw < 2) return;
  tmq_gl_DrawChevron(t, tw, rows, w >= tw ? tw - 1 : w, q, colour);
}

// Direction marks into the profile texels: the host's mark, the class's mark
// picture, or the chevron in the mark class's colour.
void DrawDirectionMarks(TmqEngine* engine, TmqTileRenderer* r, const TmqGlRouteLayers* l, int32_t cls, uint32_t* texels,
                        int32_t tw, int32_t rows) {
  uint32_t colour = 0xFFFFFFFFu;
  int32_t w = 0;
  const TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  const TmqGlStyleSettings* st = scene != nullptr ? scene->style : nullptr;
  if (st == nullptr || st->arrowStyle == nullptr || st->arrowStyle(st->host, kGlRouteMarkClass, &colour, &w) != 0) {
    const TmqFillStyle* fs = r->style != nullptr ? tmq_tile_FindClassStyle(r->style, kGlRouteMarkClass) : nullptr;
    colour = fs != nullptr ? Opaque(tmq_tile_GetColour(fs->colour, r->style)) : 0xFFFFFFFFu;
    w = 0;
  }
  int32_t m = 2 * w;
  if (w < kMarkWideFrom) w = kMarkWidth, m = kMarkShortLength;
  WindowLoan loan(r, texels, tw, rows);
  const int32_t cx = (tw - 1) / 2, cy = (rows - 1) / 2;
  const TmqGlRouteHost& h = l->host;
  if (h.directionMark != nullptr && loan.Window() != nullptr &&
      h.directionMark(h.host, w, m, cx, cy, kMarkA, kMarkB, kMarkC) == 0)
    return;
  if (r->hooks.drawMapSymbol != nullptr && loan.Window() != nullptr) {
    TmqMapSymbolRequest request{};
    request.flags = kSymbolDirectionArrow;
    request.window = 0;
    request.x = cx, request.y = cy;
    request.symbolId = cls;
    request.colour = colour;
    if (r->hooks.drawMapSymbol(r->hooks.host, &request) > 0) return;
  }
  WriteChevron(texels, tw, rows, w, m, colour);
}

// The texture of the layer into its cache slot, or into a texture of its own without one.
void CreateLayerTexture(TmqEngine* engine, TmqGlRouteLayer& r, int32_t w, int32_t h, const uint32_t* texels) {
  uint32_t* sizeWord = r.slot != nullptr ? &r.slot->texture.sizeWord : &r.ownSizeWord;
  uint32_t* name = r.slot != nullptr ? &r.slot->texture.name : &r.ownName;
  tmq_gl_CreateTileTexture(engine, kPixelRgba, w, h, TmqGlTileTexture{sizeWord, name}, texels);
}

// The host's route-line picture of the class as the layer's texture: true when
// the layer has it (cached or drawn now), false to generate the profile.
bool HostPicture(TmqEngine* engine, TmqGlRouteLayers* l, int32_t cls, TmqGlRouteLayer& r) {
  const TmqGlRouteHost& h = l->host;
  int32_t wi = 0, hi = 0;
  uint32_t key = 0;
  if (h.routeImage == nullptr || h.routeImage(h.host, cls, l->scaled ? 1 : 0, nullptr, &wi, &hi, &key) <= 0)
    return false;
  const int64_t side = l->scratchSide;
  if (wi <= 0 || hi <= 0 || int64_t{wi} * (hi + 2) > side * side) return false;
  const int32_t rows = hi + 2;
  r.imageKey = key;
  r.slot = tmq_gl_SelectImageSlotEx(engine, key, kGlImagePattern, nullptr, 0);
  if (r.slot == nullptr) {
    TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
    r.slot = scene != nullptr ? scene->images.current : nullptr;
    std::vector<uint32_t> texels(static_cast<size_t>(wi) * rows, 0);
    bool drawn = false;
    {
      // The picture fills the rows between the two edge rows.
      WindowLoan loan(l->renderer, texels.data() + wi, wi, hi);
      drawn =
          loan.Window() != nullptr && h.routeImage(h.host, cls, l->scaled ? 1 : 0, loan.Window(), &wi, &hi, &key) > 0;
    }
    if (!drawn) {
      if (scene != nullptr) tmq_gl_ClearImageSlot(engine);
      r = TmqGlRouteLayer{};
      return false;
    }
    // Edge rows: copies of their neighbours, transparent, so the line's border is smoothed.
    for (int32_t x = 0; x < wi; ++x) {
      texels[x] = texels[static_cast<size_t>(wi) + x] & kAlphaMask;
      texels[static_cast<size_t>(rows - 1) * wi + x] = texels[static_cast<size_t>(rows - 2) * wi + x] & kAlphaMask;
    }
    CreateLayerTexture(engine, r, wi, rows, texels.data());
  }
  r.usedWidth = wi, r.usedHeight = rows;
  return true;
}

// Scene position of a map point: degrees, spherical-Mercator metres, less the view's origin.
void ToScene(const TmqGlRouteLayers* l, int32_t x, int32_t y, float* out) {
  double mx = 0, my = 0;
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &mx, &my);
  out[0] = static_cast<float>(mx - l->originX);
  out[1] = static_cast<float>(my - l->originY);
}

// Drops points closer than the thinning distances in x and in y to the last
// kept one, keeping the first and the last (points of `stride` floats).
void Thin(const TmqGlRouteLayers* l, std::vector<float>* xy, size_t stride) {
  const double k = std::trunc((l->view != nullptr ? l->view->scale : 0) / std::max(l->sceneMetres, 1e-9) * 0.25 + 1);
  const double dx = k * l->metresPerPixelX, dy = k * l->metresPerPixelY;
  const size_t n = xy->size() / stride;
  if (n < 3) return;
  std::vector<float>& p = *xy;
  size_t kept = 0;
  for (size_t i = 1; i < n; ++i) {
    const float* q = &p[i * stride];
    const float* last = &p[kept * stride];
    if (i + 1 < n && std::fabs(q[0] - last[0]) < dx && std::fabs(q[1] - last[1]) < dy) continue;
    ++kept;
    std::copy(q, q + stride, &p[kept * stride]);
  }
  p.resize((kept + 1) * stride);
}

// Meshes scene points (pairs for point lists, triples for link ranges) with a layer's texture and metrics.
int Mesh(TmqEngine* engine, TmqGlRouteLayers* l, int layer, std::vector<float> pts, uint8_t kind, bool newStrip) {
  const size_t stride = kind == kLinkRange ? 3 : 2;
  Thin(l, &pts, stride);
  const int32_t n = static_cast<int32_t>(pts.size() / stride);
  if (n < 2) return 0;
  TmqGlRouteLayer& r = l->layers[layer];
  TmqGlTexture texture{r.SizeWord(), r.Name()};
  TmqGlLineStyle style;
  style.imageHeight = static_cast<float>(r.usedHeight);
  style.textureHeight = static_cast<float>(r.textureHeight);
  style.imageWidth = static_cast<float>(r.usedWidth);
  style.textureWidth = static_cast<float>(r.textureWidth);
  style.lineWidth = r.metricLine;
  return tmq_gl_BuildLineMesh(engine, tmq_gl_ContextOf(engine), pts.data(), nullptr, n, nullptr, nullptr, &texture,
                              &style, static_cast<uint8_t>(MarkMode(l)), kind, newStrip ? 1 : 0, 1);
}

// The points of one shape link of a range in travel order, from the vehicle on
// when it holds the vehicle, up to `end` when given: scene triples appended.
void AppendRangeLink(const TmqGlRouteLayers* l, int32_t e, const TmqMapPoint* end, std::vector<TmqShapePoint>& buf,
                     std::vector<float>* out) {
  int8_t sh = 0, eh = 0;
  int32_t n = tmq_tile_GetShapeLinkPoints(l->display, e, buf.data(), static_cast<int32_t>(buf.size()), 1, 1, &sh, &eh);
  if (n < 2) return;
  TmqShapePoint* p = buf.data();
  auto cut = [&](const TmqMapPoint& at, bool keepAfter) {
    TmqMapPoint foot{};
    int32_t after = -1;
    if (tmq_geo_NearestOnPolyline2(n, reinterpret_cast<const TmqMapPoint3*>(p), &at, &foot, &after) != 0 || after < 0)
      return;
    if (keepAfter) {
      p += after;
      n -= after;
      p[0] = TmqShapePoint{foot.x, foot.y, 0};
    } else {
      n = after + 2;
      p[n - 1] = TmqShapePoint{foot.x, foot.y, 0};
    }
  };
  if (e == l->vehicleLink) cut(TmqMapPoint{l->display->vehicle.x, l->display->vehicle.y}, true);
  if (end != nullptr) cut(*end, false);
  const float h0 = l->renderer != nullptr ? tmq_gl_LevelHeight(l->renderer, sh) : 0.0f;
  const float h1 = l->renderer != nullptr ? tmq_gl_LevelHeight(l->renderer, eh) : 0.0f;
  const size_t first = out->size();
  double total = 0;
  for (int32_t i = 0; i < n; ++i) {
    float q[2];
    ToScene(l, p[i].x, p[i].y, q);
    if (i > 0) total += std::hypot(q[0] - (*out)[out->size() - 3], q[1] - (*out)[out->size() - 2]);
    out->insert(out->end(), {q[0], q[1], static_cast<float>(total)});
  }
  // Heights run from the link's start level to its end level along its length.
  for (size_t i = first + 2; i < out->size(); i += 3)
    (*out)[i] = total > 0 ? static_cast<float>(h0 + (h1 - h0) * ((*out)[i] / total)) : h0;
}

// A range of shape links: each link's points fetched again and collected; a
// link that no longer fits meshes what was collected and starts a new strip.
int MeshRange(TmqEngine* engine, TmqGlRouteLayers* l, int layer, const TmqShapePoint& runEnd, int32_t capacity) {
  const size_t room = static_cast<size_t>(capacity) * 8 / (3 * sizeof(float));
  std::vector<TmqShapePoint> buf(kRoutePointCapacity);
  std::vector<float> collected, link;
  if (l->vehicleLink > l->range.last) return 0;  // driven already
  int32_t first = l->range.first;
  if (l->vehicleLink >= first && l->vehicleLink <= l->range.last) first = l->vehicleLink;  // from the vehicle on
  const TmqMapPoint end{runEnd.x, runEnd.y};
  bool newStrip = true;
  for (int32_t e = first; e <= l->range.last; ++e) {
    link.clear();
    AppendRangeLink(l, e, e == l->range.last && l->range.endGiven ? &end : nullptr, buf, &link);
    if (link.size() < 6) continue;
    const bool joins = collected.size() >= 3 && collected[collected.size() - 3] == link[0] &&
                       collected[collected.size() - 2] == link[1];
    const size_t add = link.size() / 3 - (joins ? 1 : 0);
    if (collected.size() / 3 + add > room) {
      if (collected.size() >= 6)
        if (const int rc = Mesh(engine, l, layer, collected, kLinkRange, newStrip)) return rc;
      collected.clear();
      newStrip = true;
    }
    const bool skip = joins && !collected.empty();
    collected.insert(collected.end(), link.begin() + (skip ? 3 : 0), link.end());
  }
  return Mesh(engine, l, layer, collected, kLinkRange, newStrip);
}

// The walk's context: the run report the walker fills in 3-D comes first.
struct Walk {
  TmqRouteRunReport report;
  TmqGlRouteLayers* layers = nullptr;
  bool ranges = false;
};

// The route walker's run callback.
int OnRun(TmqRouteDisplay*, void* context, TmqShapePoint* run, int32_t count, int32_t passed, int32_t* scratch,
          int32_t capacity, const TmqRouteSegmentStyle* style) {
  auto* w = static_cast<Walk*>(context);
  TmqGlRouteLayers* l = w->layers;
  l->range = TmqGlRouteRange{};
  if (w->ranges && w->report.firstShapeLink >= 0)
    l->range = TmqGlRouteRange{w->report.firstShapeLink, w->report.lastShapeLink, w->report.segmentEnd != 0};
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
  const TmqDrawRule* rule = t != nullptr ? tmq_gl_RouteClassRule(t, l->view, cls) : nullptr;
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
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (!HostPicture(engine, l, cls, r)) {
    // Generated profile, cached under the rule's index and the display-flag bits above bit 11.
    const uint32_t ruleIndex = static_cast<uint32_t>(rule - t->rules);
    r.imageKey = ruleIndex | (l->displayFlags & kFlagsAboveBit11);
    const int32_t tw = TextureWidth(l);
    const int32_t rows = tmq_gl_FillLineProfile(fillColour, casingColour, width, border, tw, nullptr);
    r.slot = tmq_gl_SelectImageSlotEx(engine, r.imageKey, kGlImageLineProfile, nullptr, 0);
    if (r.slot == nullptr) {
      r.slot = scene != nullptr ? scene->images.current : nullptr;  // chosen for the key, still without a texture
      std::vector<uint32_t> heap;
      uint32_t local[kStackTexels];
      uint32_t* texels = local;
      if (int64_t{tw} * rows > kStackTexels) {
        heap.resize(static_cast<size_t>(tw) * std::max(rows, 1));
        if (heap.empty()) return kGlRouteNoMemory;
        texels = heap.data();
      }
      tmq_gl_FillLineProfile(fillColour, casingColour, width, border, tw, texels);
      if (MarkMode(l) != 0) DrawDirectionMarks(engine, renderer, l, cls, texels, tw, rows);
      CreateLayerTexture(engine, r, tw, rows, texels);
    }
    r.usedWidth = tw, r.usedHeight = rows;
  }
  if (scene != nullptr) tmq_gl_ClearImageSlot(engine);
  if (r.Name() == 0) return kGlRouteNoTexture;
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
  const bool ranged = l->range.first >= 0 && l->display != nullptr;
  const bool newStrip = !(l->hasLast && points[0].x == l->last.x && points[0].y == l->last.y);
  auto scene = [&](int32_t from, int32_t to) {
    std::vector<float> xy;
    xy.reserve(static_cast<size_t>(to - from) * 2);
    for (int32_t i = from; i < to; ++i) {
      float p[2];
      ToScene(l, points[i].x, points[i].y, p);
      xy.push_back(p[0]), xy.push_back(p[1]);
    }
    return xy;
  };
  int32_t start = 0;
  if (!ranged && Selector(l) != 0 && split >= 2 && l->layers[1].Name() != 0) {
    if (const int rc = Mesh(engine, l, 1, scene(0, std::min(split, count)), kPointList, newStrip)) return rc;
    start = split - 1;
  }
  l->hasLast = true;
  l->last = points[count - 1];
  if (!ranged && count - start < 2) return 0;
  int layer = 0;
  if (segmentStyle != nullptr) {
    const int kind = static_cast<int>(segmentStyle->style & 0xF) + 2;
    if (kind < kGlRouteLayerCount && l->layers[kind].Name() != 0) layer = kind;
  }
  if (ranged) return MeshRange(engine, l, layer, points[count - 1], capacity);
  return Mesh(engine, l, layer, scene(start, count), kPointList, newStrip && start == 0);
}

const TmqDrawRule* tmq_gl_RouteClassRule(const TmqStyleTables* t, const TmqTileView* v, int32_t cls) {
  const uint32_t c = static_cast<uint32_t>(cls);
  const TmqDrawRule* r =
      tmq_tile_FindFeatureRule(t, v != nullptr ? v->ruleRow16 : 0, c, v != nullptr ? v->scaleStep : 0, kStyleKindLineC);
  if (r == nullptr || r->classValue != c) r = tmq_tile_FindFeatureRule(t, 0, c, 0, kStyleKindLine);
  return r != nullptr && r->classValue == c ? r : nullptr;
}

int tmq_tile_DrawRouteByHooks(TmqGlRouteLayers* l, TmqRouteDisplay* display, const TmqTileView* view, int window,
                              int32_t styleId, int32_t /*secondId*/, const void* /*linkList*/, int32_t /*linkCount*/) {
  if (l == nullptr || l->engine == nullptr || l->renderer == nullptr || display == nullptr) return kGlRouteNoLayer0;
  TmqTileRenderer* r = l->renderer;
  if (view == nullptr && window >= 0 && window < kMapWindowCount) view = r->windows[window].view;
  l->view = view;
  l->display = display;
  l->hasLast = false;
  l->range = TmqGlRouteRange{};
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
  Walk walk;
  walk.layers = l;
  // The GL scene draws in 3-D while the vehicle is placed on the road models.
  walk.ranges = tmq_gl_Is3DActive(l->engine) != 0;
  l->vehicleLink = -1;
  if (walk.ranges && Selector(l) != 0 && display->vehicle.OnRoute())
    tmq_tile_LocateVehicleOnRoute(display, display->route, &l->vehicleLink, nullptr, nullptr, nullptr);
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
  const uint32_t mode = (styled ? kRouteSplitByStyle : 0) | (walk.ranges ? kIn3D : 0);
  const int rc = tmq_tile_RenderRoute(display, &area, OnRun, &walk, mode);
  if (c != nullptr) gl::Disable(c, gl::Enum(c, gl_enum::kScissorTest));
  l->range = TmqGlRouteRange{};
  return rc;
}

void tmq_tile_ReleaseRouteLayers(TmqGlRouteLayers* l) {
  if (l == nullptr || l->engine == nullptr) return;
  for (TmqGlRouteLayer& r : l->layers)
    if (r.ownName != 0) tmq_gl_ReleaseTexture(l->engine, TmqGlTileTexture{&r.ownSizeWord, &r.ownName});
}

int tmq_tile_DrawRouteLayers(TmqGlRouteLayers* l, TmqRouteDisplay* display, uint8_t positionState) {
  if (display == nullptr || display->route == nullptr || display->route->segmentCount < 1) return 0;
  if (l == nullptr) return kGlRouteNoLayer0;
  // The vehicle as the walker reads it, given back after the drawing.
  const TmqRouteVehicle saved = display->vehicle;
  if (display->route->segmentCount == 1 && (positionState & kGlRouteNoKeep) == 0 &&
      (l->displayFlags & kGlRouteKeepOnRoute) != 0) {
    if (saved.OnRoute()) {
      l->lastOnRoute = saved;
      l->hasLastOnRoute = true;
    } else if (l->hasLastOnRoute && l->lastOnRoute.OnRoute()) {
      display->vehicle = l->lastOnRoute;
    }
  }
  const int32_t style = (positionState & kGlRouteSingleLayer) != 0 ? kGlRouteStyleSingle : kGlRouteStyle;
  // The GL frame's current window: the renderer's active window may be the
  // tile window the raster tiles were last drawn in.
  const int32_t window = l->window >= 0 ? l->window : tmq_gl_RouteFrameWindow(l->engine);
  const int rc = tmq_tile_DrawRouteByHooks(l, display, nullptr, window, style, 0, nullptr, 0);
  display->vehicle = saved;
  return rc;
}
