/*
 * Draws prepared layer records with OpenGL, one pass per call: ground, borders, fills or late
 * fills, for one level or for all. tmq_gl_DrawLayerBatches sets the stencil, blend and depth
 * state, then walks the records; a wanted record that is not ready gets a build request instead of
 * a draw. For a ready one it shifts the model, binds the vertex buffer and hands over to the
 * drawing function of the pass. Textures are made on first use through the scene's operations and
 * kept in the record, and use stamps follow a shared clock. GL state is put back after each layer
 * and again at the end.
 */
#include "tile/ogl/scene/layer_drawer.h"

#include <cstring>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

// Stencil functions and operations of the passes.
constexpr uint32_t kEqual = 0x0202, kGreater = 0x0204, kGequal = 0x0206;
constexpr uint32_t kKeep = 0x1E00, kReplace = 0x1E01, kIncr = 0x1E02, kZero = 0;
constexpr uint32_t kAlways = 0x0207;
constexpr uint32_t kUnsignedInt = 0x1405;
constexpr uint32_t kStencilMask = 127;
constexpr int32_t kGroundStencil = 0;
constexpr int32_t kLateStencil = 2;
constexpr int32_t kAllLevelsStencil = 23;
constexpr int32_t kLevelStencilBase = 3;

constexpr uint32_t kPerspectiveView = 2;
constexpr int32_t kGroundRuleClass = 30000;
constexpr uint32_t kGroundVariant = 0x50000;
constexpr uint32_t kAreaVariant = 0x20000;
constexpr uint32_t kFillVariant = 0x40000;
constexpr uint32_t kBorderVariant = 0x60000;
constexpr uint32_t kWithBorderVariant = 0x80000;
constexpr uint32_t kPlusVariant = 0x100000;
constexpr uint32_t kFrameStateMask = 0x1Fu << kFrameStateShift;
constexpr int32_t kShadeBase = 1320;  // plain colours are shaded by kind x 20 - this
constexpr int32_t kShadeStep = 20;
constexpr int32_t kVertexStride = sizeof(TmqGlVertex);
constexpr uintptr_t kTexCoordOffset = 12;

// What the draws of one call share. It is filled once per call and handed down by const reference;
// the pointers are borrowed.
struct Pass {
  TmqEngine* engine;
  TmqTileRenderer* renderer;
  TmqGlContext* c;
  TmqGlState* s;
  const TmqGlSceneOps* ops;
  int kind;
  int level;
  int32_t filter;
};

// Zero lets every class through, a positive filter only that class, a negative one all but that
// class: with -12, class 12 is skipped and class 13 is drawn.
bool PassesFilter(uint16_t cls, int32_t filter) {
  if (filter > 0) return cls == filter;
  if (filter < 0) return cls != -filter;
  return true;
}

bool OfLevel(const TmqGlLayerBatch& b, int level) { return level == kGlAllLevels || b.level == level; }

uint32_t Wrap(bool repeat) { return repeat ? gl_enum::kRepeat : gl_enum::kClampToEdge; }

void BindTexture(const Pass& p, TmqGlImageSlot* t, uint32_t wrapS, uint32_t wrapT) {
  tmq_gl_BindTextureOrColour(p.c, t->texture.name, gl_enum::kLinearMipmapLinear, wrapS, wrapT, 1.0f);
  // Textures are image-cache slots: with the scene attached they take the
  // cache's use clock, which its eviction compares.
  TmqGlSceneParts* parts = tmq_gl_SceneOf(p.engine);
  tmq_gl_StampTexture(t, parts != nullptr ? &parts->useClock : &p.renderer->glScene.drawClock);
}

// `first` counts indices, while GL takes a byte offset into the bound element buffer: first 6
// becomes byte 24. The vertex arrays must already be set.
void DrawList(const Pass& p, uint32_t buffer, int32_t count, int32_t first) {
  gl::BindBuffer(p.c, gl::Enum(p.c, gl_enum::kElementArrayBuffer), buffer);
  gl::DrawElements(p.c, gl::Enum(p.c, gl_enum::kTriangles), count, gl::Enum(p.c, kUnsignedInt),
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
}

// The plain colour of a style whose first 16-bit field is a colour index,
// shaded for kind bit 6; texturing off.
void PlainColour(const Pass& p, const TmqGlLayerBatch& b) {
  // The index stays -1 for a batch without a style. The copy reads the field without assuming the
  // alignment or type of the style record.
  int16_t index = -1;
  if (b.style != nullptr) std::memcpy(&index, b.style, sizeof(index));
  const uint32_t colour = tmq_tile_GetColour(index, p.renderer->style);
  int32_t ch[4] = {static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                   static_cast<int32_t>((colour >> 16) & 0xFF), static_cast<int32_t>(colour >> 24)};
  // The shade wraps round instead of clamping, and alpha is left alone. Kind 70 adds 70 x 20 -
  // 1320 = 80, so a channel of 200 becomes 280 and ends as 24. The added 256 keeps a negative
  // remainder in range: kind 64 adds -40, and 30 becomes 246.
  if ((b.kind & kGlBatchPlainColour) != 0)
    for (int i = 0; i < 3; ++i) ch[i] = ((ch[i] + b.kind * kShadeStep - kShadeBase) % 256 + 256) % 256;
  if (tmq_gl_IsEs2(p.c)) {
    gl::Uniform1i(p.c, p.s->shader.useTexture, 0);
    gl::Uniform4f(p.c, p.s->shader.color, ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f, ch[3] / 255.0f);
  } else {
    gl::Disable(p.c, gl::Enum(p.c, gl_enum::kTexture2D));
    // Fixed-function colours are 16.16 fixed point, so 255 maps to 65536, which is 1.0.
    gl::Color4x(p.c, ch[0] * 65536 / 255, ch[1] * 65536 / 255, ch[2] * 65536 / 255, ch[3] * 65536 / 255);
  }
}

// GL compares the reference with the stored value, so kGreater passes where the reference is above
// what the pixel holds. Without the stencil entry points the pass draws unstencilled.
void SetStencil(const Pass& p) {
  if (!gl::HasStencilFunc(p.c) || !gl::HasStencilOp(p.c)) return;
  TmqGlContext* c = p.c;
  gl::Enable(c, gl::Enum(c, gl_enum::kStencilTest));
  uint32_t func = kGreater, pass = kKeep;
  int32_t ref = 0;
  if (p.kind == kGlDrawGround) {
    // Ground passes only where the stencil is 0 and raises it to 1, so overlapping ground
    // triangles blend once per pixel.
    func = kEqual, ref = kGroundStencil, pass = kIncr;
  } else if (p.kind == kGlDrawFillLate) {
    // A drawn pixel is set to 2, and 2 is not greater than 2, so later triangles of this pass
    // cannot blend over it again.
    ref = kLateStencil, pass = kReplace;
  } else if (p.level == kGlAllLevels) {
    func = kGequal, ref = kAllLevelsStencil;
  } else {
    // Ten levels share one reference: levels 0 to 9 give 13, level 37 gives 16 and level 90 gives
    // 22, just below the 23 used for all levels.
    ref = (p.level + 100) / 10 + kLevelStencilBase;
    pass = p.kind == kGlDrawFill ? kZero : kKeep;
  }
  gl::StencilFunc(c, gl::Enum(c, func), ref, kStencilMask);
  gl::StencilOp(c, gl::Enum(c, kKeep), gl::Enum(c, kKeep), gl::Enum(c, pass));
}

void Translate(const Pass& p, const TmqGlLayer& l, bool restore) {
  if (restore) {
    tmq_gl_PopModelShift(p.c);
    return;
  }
  double vx = 0, vy = 0;
  tmq_gl_SceneOrigin(p.s, &vx, &vy);
  // Subtracting in double before narrowing keeps the precision: Web Mercator coordinates reach
  // about 20 million metres, where neighbouring floats lie 2 metres apart, while the difference is
  // small near the view centre.
  const float shift[3] = {static_cast<float>(l.originX - vx), static_cast<float>(l.originY - vy), 0.0f};
  tmq_gl_PushModelShift(p.c, shift);
}

uint32_t GroupVariant(const TmqGlLayer& l) { return l.Group() == kGlGroupPlus ? kPlusVariant : 0; }

// The texture is kept in the layer once made. A failure is not remembered, so the rule is looked
// up again on the next ground draw.
TmqGlImageSlot* GroundTexture(const Pass& p, TmqGlLayer& l) {
  if (l.groundTexture != nullptr || p.ops == nullptr || p.ops->styleTexture == nullptr) return l.groundTexture;
  const TmqDrawRule* rule = tmq_tile_FindFeatureRule(p.renderer->style, 0, kGroundRuleClass, 0, 1);
  // The rule found must carry exactly the ground class and a style number that is not negative;
  // otherwise the layer gets no ground.
  if (rule == nullptr || rule->classValue != static_cast<uint32_t>(kGroundRuleClass) || rule->lineStyle < 0)
    return nullptr;
  l.groundTexture = p.ops->styleTexture(p.engine, p.renderer, rule, rule->lineStyle, kGroundVariant | GroupVariant(l));
  return l.groundTexture;
}

void DrawGround(const Pass& p, TmqGlLayer& l) {
  // The range is tested before dividing because integer division rounds towards zero: level -5
  // would otherwise land in group 0. Level 37 uses group 3.
  if (p.level < 0 || p.level >= 10 * kGlLevelGroups) return;
  const int g = p.level / 10;
  if (l.levelGroupCount[g] == 0) return;
  TmqGlImageSlot* t = GroundTexture(p, l);
  if (t == nullptr) return;
  BindTexture(p, t, gl_enum::kClampToEdge, gl_enum::kClampToEdge);
  DrawList(p, l.groundBuffer, static_cast<int32_t>(l.levelGroupCount[g]), static_cast<int32_t>(l.levelGroupStart[g]));
}

void DrawBorders(const Pass& p, TmqGlLayer& l) {
  for (int i = 0; i < l.BatchCount(); ++i) {
    TmqGlLayerBatch& b = l.batches[i];
    if (!OfLevel(b, p.level) || !PassesFilter(b.featureClass, p.filter)) continue;
    const bool border = b.borderCount > 0 && b.borderBuffer != 0;
    // A split that is not negative marks where the tail of the fill list begins, and that tail is
    // drawn with the border texture. With 600 indices and a split at 480, 120 indices are drawn
    // from index 480.
    const bool bodies = b.capSplit >= 0 && b.capSplit != b.fillCount && b.fillBuffer != 0;
    if (!border && !bodies) continue;
    if (b.borderTexture == nullptr && p.ops != nullptr && p.ops->styleTexture != nullptr)
      b.borderTexture =
          p.ops->styleTexture(p.engine, p.renderer, b.style, b.featureClass, b.kind + kBorderVariant + GroupVariant(l));
    if (b.borderTexture == nullptr) return;
    BindTexture(p, b.borderTexture, Wrap((b.kind & kGlBatchRepeatS) != 0), Wrap((b.kind & kGlBatchRepeatT) != 0));
    if (border) DrawList(p, b.borderBuffer, b.borderCount, 0);
    if (bodies) DrawList(p, b.fillBuffer, b.fillCount - b.capSplit, b.capSplit);
  }
}

// The fill texture of a batch (made on first use), or false when it needs one
// that cannot be made; plain colours bind no texture.
bool BindFill(const Pass& p, TmqGlLayer& l, TmqGlLayerBatch& b) {
  const bool repeatS = (b.kind & kGlBatchRepeatS) != 0, repeatT = (b.kind & kGlBatchRepeatT) != 0;
  const bool area = (b.kind & kGlBatchArea) != 0;
  // An area that repeats in neither direction is filled with its plain colour as well, even
  // without the plain-colour bit.
  if ((b.kind & kGlBatchPlainColour) != 0 || (area && !repeatS && !repeatT)) {
    PlainColour(p, b);
    return true;
  }
  uint32_t wrapS = Wrap(repeatS), wrapT = Wrap(repeatT);
  if (b.fillTexture == nullptr && p.ops != nullptr) {
    const uint32_t group = GroupVariant(l);
    if (area) {
      if (p.ops->areaTexture != nullptr)
        b.fillTexture =
            p.ops->areaTexture(p.engine, p.renderer, b.style, b.featureClass, b.kind + kAreaVariant + group);
    } else if ((b.kind & kGlBatchPointQuad) != 0) {
      if (p.ops->symbolTexture != nullptr)
        b.fillTexture = p.ops->symbolTexture(p.engine, p.renderer, b.style, b.kind + kFillVariant + group);
    } else if (p.ops->styleTexture != nullptr) {
      // The variant is added above the kind so that one number tells the texture maker both: kind
      // 1 with a split gives 0xC0001, and 0x1C0001 in a plus-group layer.
      const uint32_t border = b.capSplit >= 0 ? kWithBorderVariant : 0;
      b.fillTexture =
          p.ops->styleTexture(p.engine, p.renderer, b.style, b.featureClass, b.kind + kFillVariant + border + group);
    }
  }
  if (b.fillTexture == nullptr) return false;
  // Point quads repeat in both directions whatever their kind bits say; the area bit takes
  // precedence over the point-quad bit.
  if ((b.kind & kGlBatchPointQuad) != 0 && !area) wrapS = wrapT = gl_enum::kRepeat;
  BindTexture(p, b.fillTexture, wrapS, wrapT);
  return true;
}

void DrawFills(const Pass& p, TmqGlLayer& l) {
  const bool late = p.kind == kGlDrawFillLate;
  for (int i = 0; i < l.BatchCount(); ++i) {
    TmqGlLayerBatch& b = l.batches[i];
    if (b.fillCount <= 0 || b.fillBuffer == 0 || !OfLevel(b, p.level) || !PassesFilter(b.featureClass, p.filter))
      continue;
    // The second-kind bit divides the batches between the normal and the late fill pass, so
    // neither pass draws the other's.
    if (((b.kind & kGlBatchSecondKind) != 0) != late) continue;
    // Leaving the loop rather than the function still lets the layer be stamped as used.
    if (!BindFill(p, l, b)) break;
    DrawList(p, b.fillBuffer, b.fillCount, 0);
  }
  tmq_gl_StampUse(&l.drawnStamp, &p.renderer->glScene.drawClock);
}

// Reached on every draw call while the layer is wanted but not ready, so one layer can ask
// repeatedly. For roads and areas the frame-state field of the tile context is also set to 1, its
// other bits untouched.
void RequestBuild(const Pass& p, TmqGlLayer& l) {
  const uint32_t group = l.Group();
  TmqTileContext* tile = p.renderer->context;
  if ((group == kGlGroupRoads || group == kGlGroupAreas) && tile != nullptr)
    tile->state = (tile->state & ~kFrameStateMask) | (1u << kFrameStateShift);
  if (p.ops != nullptr && p.ops->requestBuild != nullptr) p.ops->requestBuild(p.engine, &l, group);
}

}  // namespace

void tmq_gl_SceneOrigin(const TmqGlState* s, double* x, double* y) {
  tmq_tile_DegToWebMercator(s->display.centreX / kTmqUnitsPerDegree, s->display.centreY / kTmqUnitsPerDegree, x, y);
}

// The clock advances only when the same record is used twice at one tick. With the clock at 7, a
// stamp of 5 becomes 7 and the clock stays; a stamp already at 7 moves both to 8, which leaves
// records not used since then older.
void tmq_gl_StampUse(uint32_t* stamp, uint32_t* counter) {
  if (*stamp == *counter) ++*counter;
  *stamp = *counter;
}

// The stamp shares its word with other data in the low bits, so it is shifted out, advanced and
// merged back with those bits kept.
void tmq_gl_StampTexture(TmqGlImageSlot* t, uint32_t* counter) {
  uint32_t stamp = t->stamp >> kGlImageStampShift;
  tmq_gl_StampUse(&stamp, counter);
  t->stamp = (t->stamp & ((1u << kGlImageStampShift) - 1)) | (stamp << kGlImageStampShift);
}

int tmq_gl_DrawLayerBatches(TmqEngine* engine, TmqGlLayer* layers, int32_t count, int drawKind, int level,
                            int32_t classFilter) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr || layers == nullptr || engine->rendererRecord == nullptr) return TMQ_GL_OK;
  // Ground and late fills are drawn in the perspective view only; other projections get borders
  // and normal fills. Skipping a pass counts as success.
  if (s->display.projectionKind != kPerspectiveView && drawKind != kGlDrawBorder && drawKind != kGlDrawFill)
    return TMQ_GL_OK;
  auto* renderer = static_cast<TmqTileRenderer*>(engine->rendererRecord);
  const Pass p{engine, renderer, c, s, renderer->glScene.ops, drawKind, level, classFilter};
  SetStencil(p);
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  // Every fragment passes the depth test, so overlap is settled by the stencil and the drawing
  // order.
  gl::DepthFunc(c, gl::Enum(c, kAlways));
  if (drawKind == kGlDrawFillLate) gl::Disable(c, gl::Enum(c, gl_enum::kCullFace));

  for (int32_t i = 0; i < count; ++i) {
    TmqGlLayer& l = layers[i];
    if (l.key == 0 || (l.state & kGlLayerWanted) == 0) continue;
    if ((l.state & kGlLayerReady) == 0) {
      RequestBuild(p, l);
      continue;
    }
    if (l.vertexBuffer == 0 || l.BatchCount() == 0 || l.batches == nullptr) continue;
    if (drawKind == kGlDrawGround && l.groundBuffer == 0) continue;
    if (level != kGlAllLevels && (level < l.lowestLevel || level > l.highestLevel)) continue;
    Translate(p, l, false);
    // The buffer has to be bound before the arrays are set, because the pointers given next are
    // byte offsets into it: 0 for positions, 12 for texture coordinates.
    gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), l.vertexBuffer);
    tmq_gl_SetVertexArrays(c, kVertexStride, nullptr, reinterpret_cast<const void*>(kTexCoordOffset));
    if (drawKind == kGlDrawGround)
      DrawGround(p, l);
    else if (drawKind == kGlDrawBorder)
      DrawBorders(p, l);
    else
      DrawFills(p, l);
    gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
    gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
    tmq_gl_ResetVertexArrays(c);
    // Pops the shift pushed above. The drawing functions may stop early but all return here, so
    // pushes and pops stay balanced.
    Translate(p, l, true);
  }

  // Undoes the culling change made for late fills before the loop; the two conditions must stay
  // the same.
  if (drawKind == kGlDrawFillLate) gl::Enable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  gl::DepthFunc(c, gl::Enum(c, gl_enum::kLequal));
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  return TMQ_GL_OK;
}
