// The image cache of the GL map and the drawing of images at screen rectangles.
#include "tile/ogl/texture/image_cache.h"

#include <cmath>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"

namespace {

constexpr const char* kSourceFile = "tmq_tile_oglapi";
constexpr const char* kFunctionText = "undefine __FUNCTION__";
constexpr int32_t kPixelTypeLine = 811;
constexpr int32_t kModeTurned = -1;
constexpr int32_t kModeScaled = -2;
constexpr float kRadians = 0.0174532924f;
constexpr uint16_t kQuadIndices[6] = {0, 3, 2, 0, 2, 1};  // counter-clockwise: culling keeps it

// The stamp word holds two things: the image kind in its low bits and the use stamp above them. A
// change to one has to carry the other over.
uint32_t StampOf(const TmqGlImageSlot& s) { return s.stamp >> kGlImageStampShift; }
uint32_t KindOf(const TmqGlImageSlot& s) { return s.stamp & kGlImageKindMask; }

bool OnKeepList(uint32_t id, const uint32_t* keep, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (keep[i] == id) return true;
  return false;
}

// A textured quad through four corners (GL coordinates, y up: top-left,
// top-right, bottom-right, bottom-left) showing the image's iw x ih texels.
int DrawQuad(TmqGlContext* c, const float corners[4][2], const TmqGlTexture& t, int32_t iw, int32_t ih) {
  const int64_t tw = tmq_gl_TextureWidth(t.sizeWord), th = tmq_gl_TextureHeight(t.sizeWord);
  if (iw <= 0 || ih <= 0 || tw == 0 || th == 0 || t.name == 0) return TMQ_GL_OUT_OF_RANGE;
  // Texture coordinates are 16.16 fixed point, 65536 being the full texture. An image 48 texels
  // wide in a 64-texel texture gives 49152, or 0.75, so the padding beyond the image stays out of
  // the quad. The product is taken in 64 bits because it passes the 32-bit range from 32768 texels
  // on.
  const int32_t s1 = static_cast<int32_t>(int64_t{iw} * 65536 / tw),
                t1 = static_cast<int32_t>(int64_t{ih} * 65536 / th);
  const TmqGlVertex v[4] = {{corners[0][0], corners[0][1], 0, 0, 0},
                            {corners[1][0], corners[1][1], 0, s1, 0},
                            {corners[2][0], corners[2][1], 0, s1, t1},
                            {corners[3][0], corners[3][1], 0, 0, t1}};
  tmq_gl_SetVertexArrays(c, sizeof(TmqGlVertex), &v[0].x, &v[0].s);
  gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), 6, gl::Enum(c, gl_enum::kUnsignedShort), kQuadIndices);
  // The arrays point into the local vertices, so they must be reset before this function returns.
  tmq_gl_ResetVertexArrays(c);
  return TMQ_GL_OK;
}

// Turns the corners about (cx, cy) by `degrees` counter-clockwise (y up).
void Turn(float corners[4][2], float cx, float cy, float degrees) {
  const float a = degrees * kRadians, cs = std::cos(a), sn = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i][0] - cx, dy = corners[i][1] - cy;
    corners[i][0] = cx + dx * cs - dy * sn;
    corners[i][1] = cy + dx * sn + dy * cs;
  }
}

// Fills the corners in the order DrawQuad expects; top is the larger y, since GL's y axis points
// up.
void Box(float corners[4][2], float left, float top, float right, float bottom) {
  corners[0][0] = left, corners[0][1] = top;
  corners[1][0] = right, corners[1][1] = top;
  corners[2][0] = right, corners[2][1] = bottom;
  corners[3][0] = left, corners[3][1] = bottom;
}

}  // namespace

void tmq_gl_StampImageSlot(TmqGlSceneParts* scene, TmqGlImageSlot* slot) {
  if (scene == nullptr || slot == nullptr) return;
  // The clock moves on only when the slot already carries its value, so slots used in the same
  // round share a stamp. With the clock at 7, slots A and B both get 7; using A again raises the
  // clock to 8 and leaves B the older one.
  if (StampOf(*slot) == (scene->useClock & 0x0FFFFFFFu)) ++scene->useClock;
  slot->stamp = KindOf(*slot) | (scene->useClock << kGlImageStampShift);
}

// One pass does both jobs: it looks for the image and, in case that fails, keeps track of the slot
// to evict. On a null answer the caller fills the current slot's texture.
TmqGlImageSlot* tmq_gl_SelectImageSlotEx(TmqEngine* engine, uint32_t id, uint32_t kind, const uint32_t* keep,
                                         int32_t keepCount) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene == nullptr) return nullptr;
  TmqGlImageCache& cache = scene->images;
  cache.current = nullptr;
  kind &= kGlImageKindMask;
  // The candidate starts as the first slot that is not kept (slot 0 when all are).
  TmqGlImageSlot* candidate = &cache.slots[0];
  bool candidateKept = true;
  for (int i = 0; i < cache.count; ++i) {
    TmqGlImageSlot& s = cache.slots[i];
    const bool kept = keep != nullptr && KindOf(s) == kind && OnKeepList(s.id, keep, keepCount);
    // The first slot not kept replaces a kept candidate whatever its age; after that only a
    // strictly older one does, so equal stamps favour the lower position. The keep list protects
    // slots of the requested kind only.
    if (!kept && (candidateKept || StampOf(s) < StampOf(*candidate))) candidate = &s, candidateKept = false;
    if (s.id == id && KindOf(s) == kind) {
      cache.current = &s;
      // A slot can be known by id and still have no texture, after an eviction or a failed upload.
      // It becomes current again, and null tells the caller to fill it.
      return s.texture.name != 0 ? &s : nullptr;
    }
  }
  TmqGlImageSlot* slot = nullptr;
  if (cache.count < kGlImageSlots) {
    slot = &cache.slots[cache.count++];
    *slot = TmqGlImageSlot{};
  } else {
    // Eviction must come before the slot gets its new id, or mesh items still pointing at it would
    // draw the new image in place of their own.
    tmq_gl_EvictImageSlot(engine, candidate);
    slot = candidate;
  }
  slot->id = id;
  // The use stamp starts at 0, so until tmq_gl_StampImageSlot runs the new slot ranks among the
  // oldest and may be the next one evicted.
  slot->stamp = kind;
  cache.current = slot;
  return nullptr;
}

TmqGlImageSlot* tmq_gl_SelectImageSlot(TmqEngine* engine, uint32_t id, uint32_t kind) {
  return tmq_gl_SelectImageSlotEx(engine, id, kind, nullptr, 0);
}

void tmq_gl_ClearImageSlot(TmqEngine* engine) {
  if (TmqGlSceneParts* scene = tmq_gl_SceneOf(engine)) scene->images.current = nullptr;
}

void tmq_gl_EvictImageSlot(TmqEngine* engine, TmqGlImageSlot* slot) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (c == nullptr || scene == nullptr || slot == nullptr) return;
  // The references go before the texture does, so that no mesh item of an owned group is left with
  // a slot whose texture is deleted.
  if (scene->groups != nullptr)
    for (TmqGlMeshGroup& g : scene->groups->groups) {
      if (g.owner == 0) continue;
      for (TmqGlMeshItem& item : g.items)
        if (item.slot == slot) item.slot = nullptr;
    }
  if (scene->services.unlinkImageSlot != nullptr) scene->services.unlinkImageSlot(scene->services.scene, slot);
  if (slot->texture.name != 0) tmq_gl_DeleteTexture(c, &slot->texture.name);
  // Name 0 is the mark for "no texture" that select and draw test. The slot keeps its id and its
  // place in the array.
  slot->texture.name = 0;
}

void tmq_gl_FinishImageUse(TmqEngine* engine, TmqGlTexture* temporary, int clear) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (c == nullptr) return;
  // Without a current slot no cache entry owns the texture, so the temporary one has to be deleted
  // here or it would leak.
  if (scene == nullptr || scene->images.current == nullptr) {
    if (temporary != nullptr && temporary->name != 0) tmq_gl_DeleteTexture(c, &temporary->name);
    return;
  }
  tmq_gl_StampImageSlot(scene, scene->images.current);
  if (clear != 0) scene->images.current = nullptr;
}

int tmq_gl_DrawImage(TmqEngine* engine, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t iw,
                     int32_t ih, int32_t type, int32_t mode, const void* bitmap) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  TmqGlState* s = c->state;
  TmqGlSceneParts* scene = s->scene;
  TmqGlImageSlot* slot = scene != nullptr ? scene->images.current : nullptr;
  // Every exit from here on goes through this, so a selected slot serves one draw and cannot leak
  // into the next. Only the return for a missing context above leaves it current.
  auto done = [&](int result) {
    if (scene != nullptr) scene->images.current = nullptr;
    return result;
  };
  if (type != 2 && type != 3 && type != 4 && type != -1) {
    if (engine->rendererRecord != nullptr)
      tmq_tile_SetError(static_cast<TmqTileRenderer*>(engine->rendererRecord), TMQ_GL_OUT_OF_RANGE, kPixelTypeLine,
                        kFunctionText, kSourceFile);
    return done(TMQ_GL_OUT_OF_RANGE);
  }
  TmqGlTexture temporary;
  // Uploading through this pointer fills the slot itself, which makes the image resident; without
  // a slot the texture lives for this one draw.
  TmqGlTexture* texture = slot != nullptr ? &slot->texture : &temporary;
  if (slot == nullptr || slot->texture.name == 0) {
    if (bitmap == nullptr || bitmap == static_cast<const void*>(slot)) return done(TMQ_GL_OUT_OF_RANGE);
    const int result = tmq_gl_CreateTileTexture(engine, type, iw, ih, {&texture->sizeWord, &texture->name}, bitmap);
    if (result != 0) return done(result);
    if (texture->name == 0) return done(TMQ_GL_CREATE_FAILED);
  }
  const int32_t vh = s->viewport.height, sh = s->surfaceHeight;
  const bool overlay = scene != nullptr && (scene->camera.word & kGlOverlayCamera) != 0;
  bool scissor = false;
  // A plain draw of part of an image still draws the whole quad, shifted by (sx, sy), and lets the
  // scissor cut it to the rectangle. Scissor rows count from the bottom: viewport height 600, y
  // 100 and h 50 give 450.
  if ((w != iw || h != ih) && mode == 0 && gl::HasScissor(c)) {
    gl::Enable(c, gl::Enum(c, gl_enum::kScissorTest));
    gl::Scissor(c, x, vh - y - h, w, h);
    scissor = true;
  } else if (mode == kModeTurned) {
    mode = scene != nullptr ? scene->camera.rotation : 0;
  }
  const float scaleX = scene != nullptr ? scene->camera.scale[0] : 1.0f;
  const float scaleY = scene != nullptr ? scene->camera.scale[1] : 1.0f;
  // The image centre on the screen, y down. Doubling the offset first keeps the sum whole until
  // the one division: x 100, sx 10 and iw 33 give 213 / 2 = 106.
  const int32_t cx = (iw + 2 * (x - sx)) / 2, cy = (ih + 2 * (y - sy)) / 2;
  float corners[4][2];
  bool smooth = overlay || mode == kModeScaled || mode > 0;
  if (overlay) {
    float gx = 0, gy = 0;
    if (scene->services.screenToGround != nullptr)
      scene->services.screenToGround(c, static_cast<float>(cx), static_cast<float>(cy), &gx, &gy);
    // An overlay is laid out in world units round the ground point under the image centre, so the
    // pixel size is converted and halved.
    const float hx = iw * s->display.worldUnitsPerPixel[0] * scaleX * 0.5f;
    const float hy = ih * s->display.worldUnitsPerPixel[1] * scaleY * 0.5f;
    Box(corners, gx - hx, gy + hy, gx + hx, gy - hy);
    if (mode > 0) Turn(corners, gx, gy, static_cast<float>(-mode));
  } else if (mode == kModeScaled || mode > 0) {
    const int32_t halfW = (mode == kModeScaled ? static_cast<int32_t>(iw * scaleX) : iw) >> 1;
    const int32_t halfH = (mode == kModeScaled ? static_cast<int32_t>(ih * scaleY) : ih) >> 1;
    const float left = static_cast<float>(cx - halfW), right = left + iw * scaleX;
    const float top = static_cast<float>(sh - cy + halfH), bottom = top - ih * scaleY;
    Box(corners, left, top, right, bottom);
    if (mode > 0) Turn(corners, static_cast<float>(cx), static_cast<float>(sh - cy), static_cast<float>(mode));
  } else {
    // Screen y is flipped against the surface height: height 480, y 20 and sy 0 put the top at
    // 460, and a 32-pixel image ends at 428.
    const float left = static_cast<float>(x - sx), top = static_cast<float>(sh - y + sy);
    Box(corners, left, top, left + iw, top - ih);
  }
  // Depth test and blending stay as set here after the draw; only the scissor test is switched
  // back off.
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  if ((texture->sizeWord & 0xFu) == 4) {
    gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
    gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  } else {
    gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
  }
  const uint32_t clamp = gl_enum::kClampToEdge;
  // Turned, scaled and overlay images are filtered because their texels no longer fall on pixels;
  // plain ones use the nearest texel and stay sharp.
  tmq_gl_BindTextureOrColour(c, texture->name, smooth ? gl_enum::kLinearMipmapLinear : gl_enum::kNearest, clamp, clamp,
                             1.0f);
  const int result = DrawQuad(c, corners, *texture, iw, ih);
  // Only a successful draw renews the slot's stamp. A temporary texture is deleted on success and
  // on failure alike.
  if (result == 0) {
    if (slot != nullptr)
      tmq_gl_StampImageSlot(scene, slot);
    else
      tmq_gl_DeleteTexture(c, &temporary.name);
  } else if (slot == nullptr && temporary.name != 0) {
    tmq_gl_DeleteTexture(c, &temporary.name);
  }
  if (scissor) gl::Disable(c, gl::Enum(c, gl_enum::kScissorTest));
  return done(result);
}
