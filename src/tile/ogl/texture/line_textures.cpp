// Line-profile and strip textures of the GL map.
#include "tile/ogl/texture/line_textures.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "tile/ogl/core/gl_memory.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/mesh/mesh_groups.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/tile_textures.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kAlphaLimit = 0x1000000u;
constexpr int32_t kSmallestSide = 4;
constexpr int32_t kLargestSide = 32;
constexpr int32_t kStackTexels = 64;
constexpr float kCapStep = 2.0f;
constexpr int kPixelRgba = 4;

// A colour with an empty alpha byte counts as opaque: 0x00FF8040 becomes 0xFFFF8040, while
// 0x80FF8040 keeps its alpha. A fully transparent colour therefore cannot be asked for.
uint32_t WithAlpha(uint32_t colour) { return colour < kAlphaLimit ? colour | kOpaque : colour; }
// Keeps the colour and drops only the alpha, so a filtered edge fades out without a dark fringe.
uint32_t Transparent(uint32_t colour) { return colour & 0x00FFFFFFu; }

void FillRow(uint32_t* texels, int32_t row, int32_t length, uint32_t colour) {
  std::fill(texels + static_cast<size_t>(row) * length, texels + static_cast<size_t>(row + 1) * length, colour);
}

uint32_t Crc(const uint32_t* words, int count) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(words), static_cast<uInt>(count * 4)));
}

// The current slot's texture, or the caller's as a temporary one; null when neither.
TmqGlTexture* TargetTexture(TmqGlSceneParts* scene, TmqGlTexture* caller) {
  // The current slot wins over the caller's texture, so whether a slot was selected beforehand
  // decides if the result is cached.
  if (scene != nullptr && scene->images.current != nullptr) return &scene->images.current->texture;
  return caller;
}

void SetStyle(TmqGlLineStyle* style, const TmqGlTexture& t, float imageWidth, float imageHeight, float lineWidth) {
  if (style == nullptr) return;
  style->imageHeight = imageHeight;
  style->imageWidth = imageWidth;
  style->textureHeight = static_cast<float>(tmq_gl_TextureHeight(t.sizeWord));
  style->textureWidth = static_cast<float>(tmq_gl_TextureWidth(t.sizeWord));
  style->lineWidth = lineWidth;
  style->capStep = kCapStep;
}

// The next draw item of the mesh group being built, for the current slot.
TmqGlMeshItem* OpenItem(TmqEngine* engine, TmqGlSceneParts* scene) {
  if (scene == nullptr || scene->currentGroup == nullptr || scene->images.current == nullptr) return nullptr;
  TmqGlMeshItem* item = tmq_gl_NextMeshItem(engine, scene);
  if (item == nullptr) return nullptr;
  item->slot = scene->images.current;
  item->indexCount = 0;
  // The offset is in bytes and the indices are 16-bit: a group that already holds 300 indices
  // starts this item at byte 600.
  item->indexOffset = scene->currentGroup->indexCount * 2u;
  return item;
}

}  // namespace

int32_t tmq_gl_FillLineProfile(uint32_t fill, uint32_t border, int32_t w, int32_t d, int32_t e, uint32_t* texels) {
  w = std::max(w, 0), d = std::max(d, 0);
  const int32_t c = w + 2 * d;
  // With e zero the profile is a square whose side is the next power of two, held to 4 to 32;
  // otherwise it has exactly c rows of e texels.
  const int32_t rows = e == 0 ? std::clamp(static_cast<int32_t>(tmq_gl_NextPow2(static_cast<uint32_t>(std::max(c, 1)))),
                                           kSmallestSide, kLargestSide)
                              : c;
  // Without a buffer only the row count is answered, which lets a caller size the buffer with a
  // first call.
  if (texels == nullptr || rows <= 0) return rows;
  const int32_t length = e == 0 ? rows : e;
  fill = WithAlpha(fill), border = WithAlpha(border);
  // The border is rescaled to the enlarged row count, rounded and never lost. With w 4 and d 3, c
  // is 10 and rows 16, so 3 / 10 of 16 is 4.8 and d becomes 5: five border rows on each side, six
  // of fill between.
  if (d >= 1 && rows != c) d = std::max(1, static_cast<int32_t>((2.0 * d / c * rows + 1.0) * 0.5));
  // Borders may meet in the middle but not overlap.
  d = std::min(d, rows / 2);
  // The outermost rows are transparent in the colour next to them, which softens the line's sides;
  // they count as part of the border.
  const uint32_t edge = Transparent(d >= 1 ? border : fill);
  FillRow(texels, 0, length, edge);
  for (int32_t row = 1; row < rows - 1; ++row) FillRow(texels, row, length, row < d || row >= rows - d ? border : fill);
  if (rows > 1) FillRow(texels, rows - 1, length, edge);
  return rows;
}

int tmq_gl_PrepareLineProfileTexture(TmqEngine* engine, uint32_t fill, uint32_t border, int32_t w, int32_t d,
                                     TmqGlTexture* texture, TmqGlLineStyle* style) {
  const int32_t e = d < 1 ? 0 : d + 1;
  // The drawn width exceeds w + 2d by two with a border and by one without: w 5 gives 9 for d 1
  // and 6 for d 0.
  if (style != nullptr) style->lineWidth = static_cast<float>(w + 2 * e + (e == 0 ? 1 : 0));
  const int32_t side = tmq_gl_FillLineProfile(fill, border, w, d, 0, nullptr);
  const uint32_t key[4] = {fill, border, static_cast<uint32_t>(e), static_cast<uint32_t>(w)};
  // The answer can be ignored because the select makes the slot current, and TargetTexture picks
  // it up from there. The select must therefore come first.
  tmq_gl_SelectImageSlot(engine, Crc(key, 4), kGlImageLineProfile);
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  TmqGlTexture* t = TargetTexture(scene, texture);
  if (t == nullptr) return kGlNoTexture;
  if (t->name == 0) {
    uint32_t local[kStackTexels];
    std::vector<uint32_t> heap;
    uint32_t* texels = local;
    // Sides 4 and 8 fit the 64 local texels; 16 and 32 go to the heap.
    if (side * side > kStackTexels) {
      heap.resize(static_cast<size_t>(side) * side);
      texels = heap.data();
    }
    tmq_gl_FillLineProfile(fill, border, w, d, 0, texels);
    tmq_gl_CreateTileTexture(engine, kPixelRgba, side, side, {&t->sizeWord, &t->name}, texels);
  }
  // The caller gets a copy of the handle only. The texture still belongs to the slot and goes when
  // the slot is evicted.
  if (texture != nullptr && texture != t) *texture = *t;
  SetStyle(style, *t, static_cast<float>(side), static_cast<float>(side), style != nullptr ? style->lineWidth : 0);
  if (TmqGlMeshItem* item = OpenItem(engine, scene)) {
    item->flags = kGlMeshItemProfile;
    item->fill = fill, item->border = border;
    item->lineWidth = static_cast<int16_t>(w), item->borderWidth = static_cast<int16_t>(d);
  }
  return t->name != 0 ? 0 : kGlNoTexture;
}

// Unlike the line profile this selects no slot itself: the caller selects one first, or the strip
// goes into the caller's own texture. A texture already present is reused and the strip's texels
// are not read.
int tmq_gl_PrepareStripTexture(TmqEngine* engine, const uint8_t* strip, int32_t width, int32_t height,
                               TmqGlTexture* texture, TmqGlLineStyle* style) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  TmqGlTexture* t = TargetTexture(scene, texture);
  if (t == nullptr) return kGlNoTexture;
  if (width < 1 || height < 1 || strip == nullptr) return TMQ_GL_OUT_OF_RANGE;
  if (t->name == 0) {
    const TmqGlTileTexture handle{&t->sizeWord, &t->name};
    // Created without texels and two rows taller than the strip, which then fills rows 1 to
    // height. A strip of 6 rows gives an image of 8.
    tmq_gl_CreateTileTexture(engine, kPixelRgba, width, height + 2, handle, nullptr);
    if (t->name != 0) {
      tmq_gl_UpdateTileTexture(engine, kPixelRgba, 0, 1, width, height, handle, strip);
      // The outer rows again, transparent (the caller's texels stay as they are).
      std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
      for (int side = 0; side < 2; ++side) {
        const uint8_t* source = strip + static_cast<size_t>(side == 0 ? 0 : height - 1) * width * 4;
        std::copy(source, source + row.size(), row.begin());
        // Every fourth byte is alpha. Clearing it in copies of the first and last strip rows gives
        // the line fading sides in its own colours.
        for (size_t i = 3; i < row.size(); i += 4) row[i] = 0;
        tmq_gl_UpdateTileTexture(engine, kPixelRgba, 0, side == 0 ? 0 : height + 1, width, -1, handle, row.data());
      }
    }
  }
  if (texture != nullptr && texture != t) *texture = *t;
  // The line width includes the two transparent rows, so the strip itself keeps its height on the
  // map.
  SetStyle(style, *t, static_cast<float>(width), static_cast<float>(height + 2), static_cast<float>(height + 2));
  if (TmqGlMeshItem* item = OpenItem(engine, scene)) {
    item->flags = 0;
    item->patternId = scene->lastPatternId;
    item->stripWidth = static_cast<int16_t>(width), item->stripHeight = static_cast<int16_t>(height);
  }
  return t->name != 0 ? 0 : kGlNoTexture;
}

void tmq_gl_DrawChevron(uint32_t* t, int32_t w, int32_t h, int32_t length, int32_t strokes, uint32_t colour) {
  if (t == nullptr || strokes < 1 || length < 1) return;
  // Thickness grows slowly with the stroke count: 2 to 4 strokes give 1, 5 gives 2, and the lower
  // bound covers 2, where the sum is 0.
  const int32_t thickness = std::max(1, strokes % 2 + strokes / 4);
  auto put = [&](int32_t x, int32_t y) {
    // Parts that fall outside the image are dropped, so a long shaft or tall arms cannot write
    // past the buffer.
    if (x >= 0 && x < w && y >= 0 && y < h) t[static_cast<size_t>(y) * w + x] = colour;
  };
  const int32_t cx = (w - 1) / 2, cy = (h - 1) / 2;
  const int32_t left = cx - length / 2, firstRow = cy - thickness / 2;
  for (int32_t y = firstRow; y < firstRow + thickness; ++y)
    for (int32_t x = left; x < left + length; ++x) put(x, y);
  // The arms start behind the tip and close in on the shaft by one row per column. For a 16 x 16
  // image, length 8 and 3 strokes, the shaft covers columns 3 to 10 of row 7; the arms run from
  // (7, 4) and (7, 10) to (9, 6) and (9, 8), and the shaft's end at (10, 7) forms the point.
  int32_t x = left + length - 1 - strokes, upper = firstRow - strokes, lower = firstRow + strokes;
  for (int32_t step = 0; step < strokes; ++step, ++x, ++upper, --lower)
    for (int32_t k = 0; k < thickness; ++k) put(x, upper + k), put(x, lower + k);
}
