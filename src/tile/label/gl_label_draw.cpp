// Drawing the POI names, shields and road names of the GL map's label set, and
// the hit test over the drawn POI names (see gl_label_draw.h).
#include "tile/label/gl_label_draw.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hml/porting.h"
#include "tile/blit/glyph_rows.h"
#include "tile/label/gl_newer_labels.h"
#include "tile/label/label_text.h"
#include "tile/style/style_lookup.h"

namespace {

constexpr int kRenderKindGl = 2;

// Only the low byte of `look` is opacity. Other bits carry their own meaning, such as bit 25,
// which RenderShield reads, so FadeStep rewrites that byte alone.
uint32_t Opacity(uint32_t look) { return look & 0xFFu; }

// The borders belong to the boxes: one ending at x = 10 and one starting at x = 10 overlap.
// Expects left <= right and top <= bottom in both.
bool Overlap(const int32_t a[4], const int32_t b[4]) {
  return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}

bool OnScreen(const TmqTileView* v, const int32_t r[4]) {
  const int32_t s[4] = {v->screenRect.left, v->screenRect.top, v->screenRect.right, v->screenRect.bottom};
  return Overlap(r, s);
}

void Error(const TmqGlLabelDraw* d, int code, int line) {
  if (d->set->hooks.error != nullptr) d->set->hooks.error(d->set->hooks.host, code, line);
}

// A size code goes through the host's font table; without that hook every code gives 16 pixels.
int32_t FontPixels(const TmqGlLabelDraw* d, int sizeCode) {
  const TmqLabelSet* s = d->set;
  return s->hooks.fontSize != nullptr ? s->hooks.fontSize(s->hooks.host, sizeCode) : 16;
}

// Without the hook the data counts as the older kind: POI names then stay on one line and road
// names come from the `road` list.
bool NewerData(const TmqGlLabelDraw* d) {
  return d->set->hooks.newerData != nullptr && d->set->hooks.newerData(d->set->hooks.host);
}

bool Aborted(const TmqGlLabelDraw* d) {
  return d->set->hooks.aborted != nullptr && d->set->hooks.aborted(d->set->hooks.host);
}

// Textures are built only while the options allow it, the host has not asked to
// stop and the frame's time budget lasts.
bool MayBuildTexture(const TmqGlLabelDraw* d) {
  // An absent `frameTimeElapsed` means no time limit. The answer can change from one label to the
  // next within a pass, so callers ask again for each label.
  if ((d->set->labelOptions & kLabelBuildTextures) == 0 || Aborted(d)) return false;
  return d->gl->frameTimeElapsed == nullptr || d->gl->frameTimeElapsed(d->gl->gl) == 0;
}

int StyleKind(const TmqTileLabel& it) { return static_cast<int>((it.state >> label_state::kStyleShift) & 0xF); }
int SizeCode(const TmqTileLabel& it) { return static_cast<int>((it.state >> label_state::kFontShift) & 0x3F); }

// The clip's right and bottom are inclusive, hence the - 1. It must be set again before each text
// because the scratch window changes size from label to label.
void AimText(TmqGlLabelDraw* d, TmqMapWindow* window) {
  if (d->text == nullptr) return;
  d->text->window = window;
  d->text->textClip = TmqWindowRect{0, 0, window->width - 1, window->height - 1};
}

int DrawText(TmqGlLabelDraw* d, TmqMapWindow* window, int kind, int32_t x, int32_t y, const char16_t* text,
             uint32_t colour, uint32_t frame, int32_t size) {
  // A missing text target is a failure, not an empty drawing: the callers pass -2 on, and the
  // label's list stops there with its texture not marked as built.
  if (d->text == nullptr) return -2;
  AimText(d, window);
  return tmq_tile_DrawStyledText(d->text, kind, x, y, text, colour, frame, frame, size);
}

enum class ListKind { kPoi, kShield, kRoad };

// A road number the host has no shield pictures for, on a plain plate as the
// software frame draws it: the plate one pixel inside the label's box, the
// number centred on it in the label's font when that fits the plate with a
// pixel to spare above and below, else as tall as the plate allows (the
// nearest size the unit's own fonts have, when they draw the glyphs).
int PlainShield(TmqGlLabelDraw* d, const TmqTileLabel* it, TmqMapWindow* window) {
  constexpr uint32_t kPlateRed = 0x1E, kPlateGreen = 0x6E, kPlateBlue = 0x2F, kNumberColour = 0xFFFFFF;
  if (window->pixelBuffer == nullptr) return 0;
  const int32_t w = std::min<int32_t>(it->width, window->width), h = std::min<int32_t>(it->height, window->height);
  // Both loops start at 1, so row 0 and column 0 are not painted and keep what the window held,
  // which is transparent after a reset.
  for (int32_t y = 1; y < h; ++y)
    for (int32_t x = 1; x < w; ++x)
      tmq_tile_PutGlyphPixel32Argb(window->pixelBuffer + static_cast<size_t>(y) * window->stride + 4 * x, kPlateRed,
                                   kPlateGreen, kPlateBlue, 255);
  int32_t size = FontPixels(d, SizeCode(*it));
  // With h = 20 a 19-pixel font exceeds 18 and becomes 16; with h = 10 the floor of 8 applies.
  if (size <= 0 || size > h - 2) size = std::max(8, h - 4);
  const TmqGlyphRenderFn render = d->text != nullptr ? d->text->renderGlyphs : nullptr;
  if (render == nullptr || render == tmq_port_RenderTextGlyphs) {
    // The size the built-in renderer will really use has to be known before centring, or the
    // number would be placed by a width it does not have. A served size of 0 or one too tall for
    // the plate is ignored.
    const int32_t served = tmq_port_ServedTextSize(size);
    if (served > 0 && served <= h - 2) size = served;
  }
  // Display width counts half-size units: 4 units at 16 pixels are 32 pixels.
  const int32_t tw = size * tmq_tile_TextDisplayWidth(it->text) / 2;
  return DrawText(d, window, 0, (w - tw) / 2, (h - size) / 2, it->text, kNumberColour, 0, size);
}

// Looks only at the visible state of earlier entries, not at whether they were drawn in this pass,
// so the first visible entry of a text holds it. The cost grows with the square of the list
// length.
bool SameTextEarlier(const std::vector<TmqTileLabel>& list, int index) {
  for (int k = 0; k < index; ++k)
    if (label_state::visible(list[k].state) != 0 && tmq_tile_CompareText(list[k].text, list[index].text) == 0)
      return true;
  return false;
}

// Shared loop of the three flat lists. A label passes the filters, gets its texture if it has none
// yet, then takes one fade step and is drawn. Skipped labels leave rc at 0; a failed rendering,
// upload or quad ends the list.
int DrawList(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch, ListKind kind) {
  if (d == nullptr || d->set == nullptr || d->gl == nullptr || v == nullptr || scratch == nullptr) return 0;
  TmqLabelSet* s = d->set;
  std::vector<TmqTileLabel>& list = kind == ListKind::kPoi ? s->poi : (kind == ListKind::kShield ? s->shield : s->road);
  const int count =
      std::min<int>(kind == ListKind::kPoi ? s->poiCount : (kind == ListKind::kShield ? s->shieldCount : s->roadCount),
                    static_cast<int>(list.size()));
  // Each reset overwrites the scratch window's size, so the full size is kept here, both for the
  // capacity test and to put back at the end.
  const uint16_t width = scratch->width, height = scratch->height;
  const int32_t stride = scratch->stride;
  const int64_t capacity = int64_t{width} * height;
  int rc = 0;
  for (int i = 0; i < count && rc == 0; ++i) {
    TmqTileLabel& it = list[static_cast<size_t>(i)];
    if (label_state::visible(it.state) == 0) continue;
    // Only the area has to fit, not each side, because a reset packs the rows tightly: a 300 x 20
    // label (6000 pixels) fits a 128 x 64 scratch (8192). A label too large is reported and
    // skipped, and the others go on.
    if (capacity < int64_t{it.width} * it.height) {
      Error(d, kLabelScratchTooSmall, __LINE__);
      continue;
    }
    if (kind == ListKind::kShield && SameTextEarlier(list, i)) continue;
    if (kind == ListKind::kRoad &&
        (SameTextEarlier(list, i) || tmq_tile_label_FindDrawnOverlap(s, kLabelTypeRoad, i, it.rect) >= 0))
      continue;
    // POI names and shields off the screen are dropped before any texture work; road names are
    // exempt from this test.
    if (!OnScreen(v, it.rect) && kind != ListKind::kRoad) continue;
    if ((it.state & label_state::kTextureMask) != label_state::kTextureBuilt) {
      if (!MayBuildTexture(d)) continue;  // keeps its place; built in a later frame
      // RenderPoiName and RenderRoadName reset the window themselves, but RenderShield does not,
      // so without this call a shield would be drawn over the previous label's pixels.
      tmq_tile_ResetScratchWindow(scratch, it.width, it.height);
      if (kind == ListKind::kPoi) {
        rc = tmq_tile_label_RenderPoiName(d, scratch, NewerData(d), &it);
      } else if (kind == ListKind::kShield) {
        rc = tmq_tile_label_RenderShield(d, &it, 0, 0, scratch);
      } else {
        rc = tmq_tile_label_RenderRoadName(d, &it, scratch);
      }
      // The upload reuses the label's texture name when it has one, so a label whose built mark
      // was taken away refreshes its old texture instead of creating a second.
      if (rc == 0) rc = tmq_tile_UploadWindowTexture(d, scratch, TmqGlTextureHandle{&it.texSize, &it.texName});
      if (rc != 0) {
        Error(d, rc, __LINE__);
        break;
      }
      // Set only after the upload succeeded; after a failure the label stays unbuilt and is
      // rendered again in a later pass.
      it.state = (it.state & ~label_state::kTextureMask) | label_state::kTextureBuilt;
    }
    rc = tmq_tile_label_DrawQuadFading(d, it.rect, it.width, it.height, &it);
    if (rc != 0) break;
    // The fade step has already raised the opacity, so a label starting at 0 is fading for five
    // draws (50, 100, 150, 200, 250) and becomes drawn at the sixth (255).
    it.state = (it.state & ~label_state::kVisibleMask) |
               (Opacity(it.look) == 255 ? label_state::kDrawn : label_state::kFading);
  }
  // The breaks above come through here too. Without this the next list would take the last label's
  // size for the scratch capacity and reject larger labels.
  scratch->width = width, scratch->height = height, scratch->stride = stride;
  return rc;
}

// Two lines of a POI name: the text before the break (p - 1 units) and from p on.
void SplitLines(const char16_t* text, int p, char16_t* first, char16_t* second) {
  // The unit at p - 1 goes to neither line: for p = 3 the first line is units 0 and 1, the second
  // starts at unit 3. With p = 0 the first line is empty and the second is the whole text.
  const int n = std::clamp(p - 1, 0, kLabelTextUnits - 1);
  std::copy(text, text + n, first);
  first[n] = 0;
  int k = 0;
  for (int i = std::clamp(p, 0, kLabelTextUnits); i < kLabelTextUnits && text[i] != 0; ++i) second[k++] = text[i];
  second[k] = 0;
}

// One fade-in step of a label: its opacity grows by 50 (to 255 above 205), and the
// pass is asked to draw again.
uint32_t FadeStep(TmqLabelSet* s, TmqTileLabel* it) {
  uint32_t op = Opacity(it->look);
  if (op < 255) {
    // The jump above 205 keeps the sum inside the byte: 205 gives exactly 255, and 206 would give
    // 256 and spill into the next bits of `look`.
    op = op > 205 ? 255 : op + 50;
    s->statusFlags &= ~kLabelStatusSettled;
    // A pass already in the drawing state or later falls back to collected; earlier states are
    // left alone. At full opacity nothing in the set is touched, which lets the pass settle.
    if ((s->passFlags & kLabelPassStateMask) >= kLabelStateDrawing)
      s->passFlags = (s->passFlags & ~kLabelPassStateMask) | kLabelStateCollected;
    it->look = (it->look & ~0xFFu) | op;
  }
  return op;
}

int DrawQuad(const TmqGlLabelDraw* d, const int32_t r[4], int32_t width, int32_t height, uint32_t opacity,
             uint32_t sizeWord, uint32_t name) {
  const TmqLabelSet* s = d->set;
  if (d->gl->drawTileQuadBlended == nullptr) return kLabelNoGl;
  // Label boxes count y downwards, the quad upwards. On a screen 800 high, top 100 and bottom 140
  // become 660 and 700, the bottom edge first.
  const TmqGlQuad q{static_cast<float>(r[0]), static_cast<float>(r[2]), static_cast<float>(s->screenHeight - r[3]),
                    static_cast<float>(s->screenHeight - r[1])};
  // `width` and `height` are the pixels the label uses; the texture's own size travels in
  // `sizeWord` and can be larger, since Upload keeps a texture that is big enough.
  return d->gl->drawTileQuadBlended(d->gl->gl, &q, 0.0f, 0, 0, width, height, static_cast<int>(opacity),
                                    (s->statusFlags & kLabelStatusTurned) != 0, sizeWord, name);
}

}  // namespace

// While the scratch window is borrowed it shares the pixel buffer of `window`, so rendering labels
// overwrites that window's pixels. Everything is checked before window 0 is changed; a null answer
// leaves it as it was.
TmqMapWindow* tmq_tile_label_BeginScratch(TmqTileRenderer* r, int window) {
  constexpr int kScratchWindow = 0, kScratchBytes = 4, kLargestScratchFont = 64, kScratchChars = 20;
  constexpr int kFontShift = 9;  // viewWord bits 9-15: the second label font code
  // Window 0 itself cannot lend its buffer to the scratch window it becomes.
  if (r == nullptr || window <= kScratchWindow || window >= kMapWindowCount) return nullptr;
  const TmqMapWindow& current = r->windows[window];
  const int sizeCode = static_cast<int>((r->viewWord >> kFontShift) & 0x7Fu);
  // A 20-pixel font gives s = 24; with a margin of 5, h = 29 and w = 480, which round up to 512 x
  // 32, or 65536 bytes. At the cap of 64 the largest sides are 2048 and 256, so they fit the
  // 16-bit fields.
  const int32_t s = std::min(tmq_tile_GetFontSize(r->style, sizeCode) + 4, kLargestScratchFont);
  const int32_t h = s + (r->labelMargin & 0x7F);
  // The margin can reach 127, so for a tiny font the height can exceed 20 characters; the width is
  // then raised to match it.
  const int32_t w = std::max(kScratchChars * s, h);
  auto pow2 = [](int32_t v) {
    int32_t p = 1;
    while (p < v) p <<= 1;
    return p;
  };
  const int64_t width = pow2(w), height = pow2(h);
  // The stride may be negative, so its magnitude is used. The product is taken in 64 bits.
  if (current.pixelBuffer == nullptr || s <= 0 ||
      int64_t{current.height} * std::abs(current.stride) < width * height * kScratchBytes)
    return nullptr;
  TmqMapWindow& sw = r->windows[kScratchWindow];
  sw.windowIndex = kScratchWindow;
  // The flags are replaced as a whole, so nothing of window 0's earlier pixel format remains.
  sw.flags = kWindowInUse | kWindowArgb | (4u << kWindowPixelTypeShift) |
             (static_cast<uint32_t>(kScratchBytes) << kWindowBytesPerPixelShift);
  sw.width = static_cast<uint16_t>(width), sw.height = static_cast<uint16_t>(height);
  sw.drawWidth = sw.width, sw.drawHeight = sw.height;
  sw.stride = static_cast<int32_t>(width) * kScratchBytes;
  sw.pixelBuffer = current.pixelBuffer;
  sw.clip = TmqWindowRect{0, 0, sw.width - 1, sw.height - 1};
  sw.drawClip = sw.clip;
  return &sw;
}

// Only the in-use bit is cleared; the size, the other flags and the pointer to the borrowed buffer
// stay in window 0 until it is set up again.
void tmq_tile_label_EndScratch(TmqMapWindow* scratch) {
  if (scratch != nullptr) scratch->flags &= ~kWindowInUse;
}

// Does not check that the buffer holds width x height pixels of 4 bytes; callers must have
// compared that with the full scratch size first. Negative sizes become 0, which gives an empty
// clip and clears nothing.
void tmq_tile_ResetScratchWindow(TmqMapWindow* w, int32_t width, int32_t height) {
  w->width = static_cast<uint16_t>(std::max(width, 0));
  w->height = static_cast<uint16_t>(std::max(height, 0));
  w->stride = w->width * 4;
  w->drawWidth = w->width, w->drawHeight = w->height;
  w->clip = TmqWindowRect{0, 0, w->width - 1, w->height - 1};
  w->drawClip = w->clip;
  // Zeroed ARGB pixels have alpha 0, so whatever a label does not paint stays transparent in its
  // texture.
  if (w->pixelBuffer != nullptr) std::memset(w->pixelBuffer, 0, static_cast<size_t>(w->stride) * w->height);
}

int tmq_tile_UploadWindowTexture(const TmqGlLabelDraw* d, const TmqMapWindow* w, TmqGlTextureHandle h) {
  if (d == nullptr || d->gl == nullptr || h.name == nullptr || h.sizeWord == nullptr) return kLabelNoGl;
  const TmqGlLabelOps& gl = *d->gl;
  const int type = w->PixelType();
  // A texture name of 0 means none exists yet; the create call receives the handle together with
  // the pixels.
  if (*h.name == 0)
    return gl.createTileTexture != nullptr
               ? gl.createTileTexture(gl.gl, type, w->width, w->height, h, w->pixelBuffer, w->stride)
               : kLabelNoGl;
  // The size word holds the width in bits 4-17 and the height in bits 18-31: 128 x 32 is (32 <<
  // 18) | (128 << 4) = 8390656.
  const int32_t texW = static_cast<int32_t>((*h.sizeWord >> 4) & 0x3FFF);
  const int32_t texH = static_cast<int32_t>(*h.sizeWord >> 18);
  // One side too small is enough to grow the texture. Growing only makes room; the pixels still go
  // in through the update below, so a failure here must return first.
  if (texW < w->width || texH < w->height) {
    if (gl.ensureLabelTexture == nullptr) return kLabelNoGl;
    const int rc = gl.ensureLabelTexture(gl.gl, w->width, w->height, h);
    if (rc != 0) return rc;
  }
  return gl.updateTileTexture != nullptr
             ? gl.updateTileTexture(gl.gl, type, 0, 0, w->width, w->height, h, w->pixelBuffer, w->stride)
             : kLabelNoGl;
}

// The step comes before the drawing, so a new label shows at 50 in its first frame, not at 0. Call
// it once per label and frame, or the label fades in faster.
int tmq_tile_label_DrawQuadFading(TmqGlLabelDraw* d, const int32_t r[4], int32_t width, int32_t height,
                                  TmqTileLabel* it) {
  const uint32_t op = FadeStep(d->set, it);
  if (d->gl == nullptr) return kLabelNoGl;
  return DrawQuad(d, r, width, height, op, it->texSize, it->texName);
}

int tmq_tile_label_DrawPoiNames(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  return DrawList(d, v, scratch, ListKind::kPoi);
}

// Bits 2-3 of `displayFlags` turn shields on; with both clear the list is left untouched and the
// answer is 0.
int tmq_tile_label_DrawShields(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  if (d == nullptr || d->set == nullptr || d->set->shieldCount == 0 || ((d->set->displayFlags >> 2) & 3u) == 0)
    return 0;
  return DrawList(d, v, scratch, ListKind::kShield);
}

int tmq_tile_label_DrawRoadNames(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  return DrawList(d, v, scratch, ListKind::kRoad);
}

// Bits 0-1 of `displayFlags` turn line labels on. The host's data kind then picks one of the two
// layouts; they are never drawn together in one call.
int tmq_tile_label_DrawLineLabels(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  if (d == nullptr || d->set == nullptr || (d->set->displayFlags & 3u) == 0) return 0;
  if (NewerData(d)) {
    if (d->gl != nullptr && d->gl->begin3DProjection != nullptr) d->gl->begin3DProjection(d->gl->gl);
    return tmq_tile_newlabel_Draw(d, v, scratch);
  }
  return tmq_tile_label_DrawRoadNames(d, v, scratch);
}

// Each label is two quads: a frame, whose texture is shared by all labels of the same template,
// and its own text. Frame textures are kept in the set by template index, text textures in the
// label.
int tmq_tile_label_DrawBuildingLabels(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  if (d == nullptr || d->set == nullptr || d->gl == nullptr || v == nullptr || scratch == nullptr) return 0;
  TmqLabelSet* s = d->set;
  const TmqGlLabelHostHooks& h = d->host;
  int32_t sign[4] = {};
  const bool signShown = h.activeRouteSign != nullptr && h.activeRouteSign(h.host, sign);
  if (!signShown && d->gl->begin2DProjection != nullptr) d->gl->begin2DProjection(d->gl->gl);
  // DrawQuad reads this flag for every quad and it is cleared after the loop. Leave the loop with
  // break, not return, or later lists would be drawn as turned and the scratch size would stay
  // changed.
  s->statusFlags |= kLabelStatusTurned;
  const size_t frames = static_cast<size_t>(std::max(s->frameCount, 0));
  // Resizing keeps the textures already made; new entries are 0, which stands for no texture yet.
  s->frameTextures.resize(frames, 0);
  s->frameTextureSizes.resize(frames, 0);
  const uint16_t width = scratch->width, height = scratch->height;
  const int32_t stride = scratch->stride;
  const int64_t capacity = int64_t{width} * height;
  const int count = std::min<int>(s->buildingCount, static_cast<int>(s->building.size()));
  int rc = 0;
  for (int i = 0; i < count && rc == 0; ++i) {
    TmqTileLabel& it = s->building[static_cast<size_t>(i)];
    // The template must lie inside the set's frame table, because its distance from the table's
    // start becomes the index into the texture lists.
    const TmqLabelFrame* frame = it.frameTemplate;
    if (label_state::visible(it.state) == 0 || frame == nullptr || s->frames == nullptr || frame < s->frames ||
        frame >= s->frames + s->frameCount)
      continue;
    // Frame and text are rendered into the scratch window one after the other, so each must fit
    // alone, not both together.
    if (capacity < int64_t{frame->width} * frame->height || capacity < int64_t{it.width} * it.height) continue;
    if (h.buildingPoiShown != nullptr && !h.buildingPoiShown(h.host, it.anchor)) continue;
    // While a route sign is shown, labels touching its box give way to it.
    if ((signShown && Overlap(it.rect, sign)) || !OnScreen(v, it.rect)) continue;
    const size_t f = static_cast<size_t>(frame - s->frames);
    // A label whose texture cannot be built in this frame asks for the next one.
    const bool mayBuild = MayBuildTexture(d);
    const bool textBuilt = (it.state & label_state::kTextureMask) == label_state::kTextureBuilt;
    // Running out of budget only holds back labels that still need a texture; those with both
    // textures ready are drawn and go on fading.
    if (!mayBuild && (s->frameTextures[f] == 0 || !textBuilt)) {
      s->statusFlags &= ~kLabelStatusSettled;
      continue;
    }
    // The first label of a template pays for its frame texture, and later ones with the same
    // template find it here.
    if (s->frameTextures[f] == 0) {
      tmq_tile_ResetScratchWindow(scratch, frame->width, frame->height);
      if (h.drawMapSymbol != nullptr) h.drawMapSymbol(h.host, frame->imageId, 0, 0, scratch);
      rc = tmq_tile_UploadWindowTexture(d, scratch, TmqGlTextureHandle{&s->frameTextureSizes[f], &s->frameTextures[f]});
      if (rc != 0) {
        Error(d, rc, __LINE__);
        break;
      }
    }
    if (!textBuilt) {
      tmq_tile_ResetScratchWindow(scratch, it.width, it.height);
      rc = DrawText(d, scratch, StyleKind(it), 2, 2, it.text, it.textColour, it.frameColour,
                    FontPixels(d, SizeCode(it)));
      if (rc == 0) rc = tmq_tile_UploadWindowTexture(d, scratch, TmqGlTextureHandle{&it.texSize, &it.texName});
      if (rc != 0) {
        Error(d, rc, __LINE__);
        break;
      }
      it.state = (it.state & ~label_state::kTextureMask) | label_state::kTextureBuilt;
    }
    // One step serves both quads. Calling DrawQuadFading for each would raise the opacity twice
    // per frame and show the text stronger than its frame.
    const uint32_t op = FadeStep(s, &it);
    rc = DrawQuad(d, it.rect, frame->width, frame->height, op, s->frameTextureSizes[f], s->frameTextures[f]);
    // The text goes second so that it lies over the frame.
    if (rc == 0) rc = DrawQuad(d, it.textRect, it.width, it.height, op, it.texSize, it.texName);
    if (rc != 0) break;
    it.state = (it.state & ~label_state::kVisibleMask) | (op == 255 ? label_state::kDrawn : label_state::kFading);
  }
  scratch->width = width, scratch->height = height, scratch->stride = stride;
  s->statusFlags &= ~kLabelStatusTurned;
  return rc;
}

int tmq_tile_label_DrawAll(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  if (scratch == nullptr) return kLabelNoScratch;
  int rc = tmq_tile_label_DrawPoiNames(d, v, scratch);
  if (rc == 0) rc = tmq_tile_label_DrawShields(d, v, scratch);
  if (rc == 0) rc = tmq_tile_label_DrawLineLabels(d, v, scratch);
  // With a null draw context the steps above answer 0, so it has to be ruled out before the host
  // hooks are read.
  if (rc != 0 || d == nullptr) return rc;
  int32_t sign[4] = {};
  const TmqGlLabelHostHooks& h = d->host;
  // The signs go between the line labels and the building labels, which then skip any place the
  // active sign covers.
  if (h.drawRouteSigns != nullptr && h.activeRouteSign != nullptr && h.activeRouteSign(h.host, sign))
    h.drawRouteSigns(h.host, v);
  return tmq_tile_label_DrawBuildingLabels(d, v, scratch);
}

int tmq_tile_label_DrawPoiPass(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  if (scratch == nullptr) return kLabelNoScratch;
  return tmq_tile_label_DrawPoiNames(d, v, scratch);
}

int tmq_tile_label_DrawLinePass(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  if (scratch == nullptr) return kLabelNoScratch;
  // Building labels come first in this pass, while DrawAll draws them last, over the others.
  int rc = tmq_tile_label_DrawBuildingLabels(d, v, scratch);
  if (rc == 0) rc = tmq_tile_label_DrawShields(d, v, scratch);
  if (rc == 0) rc = tmq_tile_label_DrawLineLabels(d, v, scratch);
  return rc;
}

namespace {

bool Shown(uint32_t state) {
  const uint32_t v = label_state::visible(state);
  return v == label_state::kDrawn || v == label_state::kFading;
}

// The count kept in the set and the vector's size can differ; the smaller one bounds the loop.
void AddShown(const std::vector<TmqTileLabel>& list, int count, std::vector<std::array<int32_t, 4>>* boxes) {
  for (int i = 0; i < count && i < static_cast<int>(list.size()); ++i) {
    const TmqTileLabel& it = list[static_cast<size_t>(i)];
    if (Shown(it.state)) boxes->push_back({it.rect[0], it.rect[1], it.rect[2], it.rect[3]});
  }
}

}  // namespace

// Reads the states and opacities the last drawing left behind, so it belongs after the drawing
// pass. `boxes` is emptied even when there is no set or view.
void tmq_tile_label_ShownBoxes(const TmqGlLabelDraw* d, const TmqTileView* v, std::vector<std::array<int32_t, 4>>* boxes,
                               int32_t* roadChars) {
  boxes->clear();
  if (roadChars != nullptr) *roadChars = 0;
  const TmqLabelSet* s = d != nullptr ? d->set : nullptr;
  if (s == nullptr || v == nullptr) return;
  AddShown(s->poi, s->poiCount, boxes);
  AddShown(s->shield, s->shieldCount, boxes);
  AddShown(s->road, s->roadCount, boxes);
  AddShown(s->building, s->buildingCount, boxes);
  for (int i = 0; i < s->lineCount && i < static_cast<int>(s->lines.size()); ++i) {
    const TmqRoadNameLabel& it = s->lines[static_cast<size_t>(i)];
    if (!Shown(it.state)) continue;
    for (int k = 0; k < std::min(it.CharCount(), kRoadNameChars); ++k) {
      std::array<int32_t, 4> b{};
      // A character laid on the ground counts where it showed: nothing of it
      // where a building in front hid it.
      if (it.depthSeen) {
        std::copy(it.seenRects[k], it.seenRects[k] + 4, b.begin());
        // Left greater than right marks a character of which nothing was seen.
        if (b[0] > b[2]) continue;
      } else {
        tmq_tile_newlabel_CharBox(d, v, it, k, b.data());
      }
      boxes->push_back(b);
      // Counted only along with a pushed box, so the character boxes begin at boxes->size() -
      // *roadChars.
      if (roadChars != nullptr) ++*roadChars;
    }
  }
}

// Composes the shield from left to right: left cap, one image per character, right cap, each
// placed at the summed widths before it. The flat path starts at (x, y); the GL path starts at the
// window's left top corner and does not read them.
int tmq_tile_label_RenderShield(TmqGlLabelDraw* d, const TmqTileLabel* it, int32_t x, int32_t y, TmqMapWindow* window) {
  const TmqGlLabelHostHooks& h = d->host;
  // The second style needs both its bit and a host that has more than one set; otherwise the first
  // set is used.
  const bool second = (it->look & (1u << 25)) != 0 && h.shieldSetCount > 1;
  const int family = it->text[0] == u'S' || it->text[0] == u's' ? 0 : 1;
  if (d->set->viewTilt == 0 || d->windowRenderKind != kRenderKindGl) {
    const TmqShieldCaps& caps = h.caps[second ? 1 : 0][family];
    // Only when both cap images are missing is the plain plate drawn; one cap is enough for the
    // picture path.
    if (caps.leftId == 0 && caps.rightId == 0) return PlainShield(d, it, window);
    if (h.drawIcon != nullptr) h.drawIcon(h.host, caps.leftId, x, y, window);
    x += caps.leftWidth;
    for (int i = 0; i < kShieldTextUnits && it->text[i] != 0; ++i) {
      int32_t id = 0, w = 0;
      // A character without an image is skipped and takes no width, so the next one closes the
      // gap. With a left cap of 6 and three glyphs of 8, the right cap lands at x + 30.
      if (h.shieldGlyph == nullptr || !h.shieldGlyph(h.host, it->text[i], false, &id, &w)) continue;
      if (h.drawIcon != nullptr) h.drawIcon(h.host, id, x, y, window);
      x += w;
    }
    if (h.drawIcon != nullptr) h.drawIcon(h.host, caps.rightId, x, y, window);
    return 0;
  }
  const int index = second ? h.glShieldSetting : 0;
  if (h.glShields == nullptr || index < 0 || index >= h.glShieldCount) return 0;
  const TmqGlShieldImages& g = h.glShields[index];
  int32_t px = 0;
  if (h.drawMapSymbol != nullptr) h.drawMapSymbol(h.host, g.leftId, px, 0, window);
  px += g.leftWidth;
  for (int i = 0; i < kShieldTextUnits && it->text[i] != 0; ++i) {
    int32_t id = 0, w = 0;
    if (h.shieldGlyph == nullptr || !h.shieldGlyph(h.host, it->text[i], true, &id, &w)) continue;
    if (h.drawMapSymbol != nullptr) h.drawMapSymbol(h.host, id, px, 0, window);
    px += w;
  }
  if (h.drawMapSymbol != nullptr) {
    h.drawMapSymbol(h.host, g.rightId, px, 0, window);
    // The mark is centred on the bottom edge: in a 60 x 30 label a 10 x 6 mark goes to (25, 24).
    h.drawMapSymbol(h.host, g.markId, (it->width - g.markWidth) / 2, it->height - g.markHeight, window);
  }
  return 0;
}

// The icon is drawn first because the text's place depends on whether the host really drew it. The
// text then follows on one line or two, over its background if it has one.
int tmq_tile_label_RenderPoiName(TmqGlLabelDraw* d, TmqMapWindow* scratch, bool newerData, const TmqTileLabel* it) {
  tmq_tile_ResetScratchWindow(scratch, it->width, it->height);
  const TmqGlLabelHostHooks& h = d->host;
  const int arrange = static_cast<int>((it->state >> label_state::kArrangeShift) & 7);
  // The icon bits hold its size in pixels, 0 to 63.
  const int32_t c = static_cast<int32_t>((it->state >> label_state::kIconShift) & 0x3F), sHalf = c / 2;
  const int32_t width = it->width, height = it->height;
  const bool twoLines = newerData && it->secondLineStart >= 0;
  const int32_t f = FontPixels(d, SizeCode(*it));
  const int32_t font = twoLines ? 2 * f : f;
  int32_t cls = it->code;
  // Shortens the class for the icon request only: 1234567 becomes 12345, 123456 becomes 1234 and
  // 12345 becomes 1234. Codes of up to four digits, or from 10000000 up, pass unchanged, as do all
  // codes when the icon size is 0.
  if (c != 0 && cls < 10000000) {
    if (cls > 99999) {
      cls /= 100;
    } else if (cls > 9999) {
      cls /= 10;
    }
  }
  // Icon centre and text origin by arrangement.
  bool hasIcon = true;
  // (ix, iy) is the icon centre, (tx, ty) the text origin beside a drawn icon, and (ox, oy) the
  // origin when the icon did not appear.
  int32_t ix = 0, iy = 0, tx = 0, ty = 0, ox = 0, oy = 0;
  switch (arrange) {
    case 0:
    case 5:
      ix = width / 2, iy = sHalf, tx = 0, ty = c + 1, ox = 0, oy = (height - c) / 2;
      break;
    case 1:
      // The c % 2 makes up for the halved size rounding down: for a height of 40 and c = 15 the
      // centre is 32, and 7 pixels further is row 39, the last one.
      ix = width / 2, iy = height - sHalf - c % 2, tx = 0, ty = 0, ox = (width - c) / 2, oy = (height - c) / 2;
      break;
    case 2:
      ix = width - sHalf - c % 2, iy = height / 2, tx = 0, ty = height / 2 - font / 2;
      ox = (width - c) / 2, oy = height / 2 - font / 2;
      break;
    case 4:
      ix = sHalf, iy = height / 2, tx = c + 1, ty = height / 2 - font / 2;
      ox = (width - c) / 2, oy = height / 2 - font / 2;
      break;
    default:
      hasIcon = false;
      break;
  }
  bool drawn = false;
  if (hasIcon && h.filterPoiClass != nullptr) drawn = h.filterPoiClass(h.host, cls, ix, iy, scratch) == 1;
  int32_t x = drawn ? tx : ox, y = drawn ? ty : oy;
  if (!hasIcon) x = 0, y = 0;
  // Without its icon the text keeps inside the item: the centred origin would
  // put a text as wide as its room half past the item's edge, where it is cut.
  if (hasIcon && !drawn) {
    const bool beside = arrange == 2 || arrange == 4, overOrUnder = arrange == 1 || arrange == 5;
    // Beside an icon of 16 in an 80-pixel item the centred origin is 32, but the text has only 64
    // pixels of room, so x is held to 16 and the text ends at the edge.
    x = std::clamp(x, 0, beside ? c : 0);
    y = std::clamp(y, 0, std::max(0, overOrUnder ? c : height - font));
  }
  if (arrange == 0) return 0;  // the icon alone
  const int kind = StyleKind(*it);
  TmqLabelBackground bg{};
  if (!twoLines) {
    if (kind == 3 && h.backgroundMetrics != nullptr && h.backgroundMetrics(h.host, it->style, 0, &bg)) {
      if (h.drawBackground != nullptr) h.drawBackground(h.host, it->style, 0, x, y, width, f, scratch);
      // Moves the text inside the background just drawn: past the left margin and centred in its
      // height, so 22 high with a 16-pixel font moves it down by 3.
      x += bg.leftMargin, y += (bg.height - f) / 2;
    }
    return DrawText(d, scratch, kind, x, y, it->text, it->textColour, it->frameColour, f);
  }
  char16_t line1[kLabelTextUnits] = {}, line2[kLabelTextUnits] = {};
  SplitLines(it->text, it->secondLineStart, line1, line2);
  // Extra pixels by style kind: added between the two lines and taken off both sides when a line
  // is centred.
  const int32_t m = kind == 2 || kind == 4 ? 1 : (kind == 5 ? 2 : 0);
  const bool narrow = arrange == 0 || arrange == 2 || arrange == 4 || arrange == 6 || arrange == 7;
  const int32_t avail = width - (narrow ? c : 0), dw = it->secondLineWidth;
  int32_t x1 = x, x2 = x;
  // The sign of the second-line width tells which line is centred, its magnitude that line's
  // width: -40 with 100 available and m = 1 moves the first line by (100 - 2 - 40) / 2 = 29. At 0
  // both lines start at x.
  if (dw < 0) x1 = x + (avail - 2 * m + dw) / 2;
  if (dw > 0) x2 = x + (avail - 2 * m - dw) / 2;
  int32_t y1 = y, y2 = y + f + m;
  if (kind == 3 && h.backgroundMetrics != nullptr) {
    TmqLabelBackground small{}, large{};
    if (h.backgroundMetrics(h.host, it->style, 0, &small)) {
      // The background takes the line's origin before the margins are added below; in the other
      // order it would be shifted along with the text.
      if (h.drawBackground != nullptr)
        h.drawBackground(h.host, it->style, 0, x1, y1, width - small.leftMargin - small.rightMargin, f, scratch);
      x1 += small.leftMargin, y1 += (small.height - f) / 2;
    }
    // The second line asks for variant 1 on its own, so either line can go without a background
    // when the host has no metrics for it.
    if (h.backgroundMetrics(h.host, it->style, 1, &large)) {
      if (h.drawBackground != nullptr)
        h.drawBackground(h.host, it->style, 1, x2, y2, width - large.leftMargin - large.rightMargin, f, scratch);
      x2 += large.leftMargin, y2 += (large.height - f) / 2;
    }
  }
  const int rc = DrawText(d, scratch, kind, x1, y1, line1, it->textColour, it->frameColour, f);
  if (rc != 0) return rc;
  return DrawText(d, scratch, kind, x2, y2, line2, it->textColour, it->frameColour, f);
}

int tmq_tile_label_RenderRoadName(TmqGlLabelDraw* d, const TmqTileLabel* it, TmqMapWindow* scratch) {
  tmq_tile_ResetScratchWindow(scratch, it->width, it->height);
  const TmqGlLabelHostHooks& h = d->host;
  const int32_t s = FontPixels(d, SizeCode(*it));
  const int32_t tw = s * tmq_tile_TextDisplayWidth(it->text) / 2;
  const int length = tmq_tile_TextLength(it->text);
  const int kind = StyleKind(*it);
  const int32_t width = it->width, height = it->height;
  // Centred by default.
  int32_t x = (width - tw) / 2, y = s < height ? (height - s) / 2 : 0;
  // Without a marker the name is bare centred text. With one, a tilted view puts a frame image
  // under it, and a flat view calls the icon filter for style kind 3 only.
  const uint32_t marker = (it->state >> label_state::kIconShift) & 0x3F;
  if (marker != 0) {
    if (d->set->viewTilt != 0) {
      if (h.drawFrameImage != nullptr) h.drawFrameImage(h.host, 1, length, it->iconId, scratch);
      const TmqLabelFrame* fr =
          h.findShieldTemplate != nullptr ? h.findShieldTemplate(h.host, 1, tw, s, length) : nullptr;
      if (fr != nullptr) {
        // b is twice the centre line of the text. Without bit 4, a height of 40 and a text top of
        // 6 give 34, so a 16-pixel font starts at (34 - 16) / 2 = 9. With the bit, the text area's
        // top and bottom are summed and adjusted by the difference in height between label and
        // template.
        const int32_t b =
            (fr->word0 & 0x10u) != 0 ? fr->TextY() + fr->TextHeight() + height - fr->height : height - fr->TextY();
        x = (width - tw) / 2, y = (b - s) / 2;
      } else {
        // With no template the text is centred in the label's screen box instead of its texture
        // size.
        const int32_t rw = it->rect[2] - it->rect[0], rh = it->rect[3] - it->rect[1];
        x = (rw - tw) / 2, y = s < rh ? (rh - s) / 2 : 0;
      }
    } else if (kind == 3 && h.iconFilter != nullptr) {
      h.iconFilter(h.host, it->iconId, scratch);
    }
  }
  return DrawText(d, scratch, kind, x, y, it->text, it->textColour, it->frameColour, s);  // the drawer records errors
}

// The first matching label in list order wins, even if a later one covers it too. On -1 the answer
// is left as it was.
int tmq_tile_FindLabelAtPoint(const TmqLabelSet* set, const int32_t p[2], TmqPoiLabelHit* answer) {
  if (set == nullptr || p == nullptr || answer == nullptr) return -1;
  const int count = std::min<int>(set->poiCount, static_cast<int>(set->poi.size()));
  for (int i = 0; i < count; ++i) {
    const TmqTileLabel& it = set->poi[static_cast<size_t>(i)];
    // Works on the visible value as a number: only states from 8 up can be hit.
    if (label_state::visible(it.state) < 8) continue;
    if (p[0] < it.rect[0] || p[0] > it.rect[2] || p[1] < it.rect[1] || p[1] > it.rect[3]) continue;
    *answer = TmqPoiLabelHit{};
    answer->x = it.anchor[0], answer->y = it.anchor[1];
    answer->iconId = it.iconId;
    answer->cls = it.code;
    const int arrange = static_cast<int>((it.state >> label_state::kArrangeShift) & 7);
    const int sl = it.secondLineStart;
    // Joins the two lines as they were drawn, so the unit at the break is missing from the name as
    // well; the copy stops one unit short of the array to leave room for the terminator.
    if (arrange != 0 && sl >= 0) {
      char16_t a[kLabelTextUnits] = {}, b[kLabelTextUnits] = {};
      SplitLines(it.text, sl, a, b);
      int k = 0;
      for (int j = 0; a[j] != 0 && k < kLabelTextUnits - 1; ++j) answer->name[k++] = a[j];
      for (int j = 0; b[j] != 0 && k < kLabelTextUnits - 1; ++j) answer->name[k++] = b[j];
    } else if (arrange == 0 && tmq_tile_FindWideChar(it.text, 10) != nullptr) {
      // For an icon-only label the name comes out on one line, with its line feeds (10) left out.
      int k = 0;
      for (int j = 0; j < kLabelTextUnits && it.text[j] != 0; ++j)
        if (it.text[j] != 10) answer->name[k++] = it.text[j];
    } else {
      std::copy(it.text, it.text + kLabelTextUnits, answer->name);
    }
    // Terminates the name in every branch, which matters most for the plain copy above, since a
    // text filling the whole array brings no zero of its own.
    answer->name[kLabelTextUnits - 1] = 0;
    return 0;
  }
  return -1;
}
