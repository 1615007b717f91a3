// Road-style, symbol and POI-icon textures of the GL map.
#include "tile/ogl/texture/style_textures.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/render/windows.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"

namespace {

// Turns map styles, map symbols and POI icons into RGBA textures held in image cache slots. Each
// preparer hashes its description, asks the cache for that key and returns a hit at once; on a
// miss it paints texels in memory and uploads them into the scene's current slot. Painting by the
// 2-D drawers goes through window record 0 of the renderer, which is borrowed for the duration, so
// nothing else may rely on that window meanwhile. Road styles are first reduced to a few numbers
// (texels along and across, casing rows, dash run, colours), then filled row by row. A null result
// means that no texture is available.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kClearAlpha = 0x00FFFFFFu;
constexpr int kPixelRgba = 4;
constexpr int kStyleKindLines = 5;
constexpr int16_t kDotted = 1, kPattern = 5, kImagePattern = 6, kDoubleColour = 20;
constexpr uint32_t kSymbolRequest = 0x600;
constexpr uint32_t kPatternRequest = 0x5C0;
constexpr uint32_t kArrowRequest = 0x441;
constexpr uint32_t kArrowClass = 20003, kSecondArrowClass = 20004;
constexpr int32_t kArrowSize = 10;
constexpr int32_t kArrowRepeat = 120, kDefaultArrowSpacing = 60;
// Both bits must be set for a line to count as double; one alone leaves it single.
constexpr uint32_t kDoubleLineFlags = (1u << 17) | (1u << 18);
constexpr int32_t kLargestSide = 4096;

// A colour whose top byte is zero is taken as having no alpha given and becomes opaque: 0x00123456
// gives 0xFF123456, while 0x80123456 keeps its 0x80.
uint32_t WithAlpha(uint32_t c) { return c < 0x1000000u ? c | kOpaque : c; }
int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }
// Zero and negative sizes are raised to 1 first, so the result is at least 1.
int32_t NextPow2(int32_t v) { return static_cast<int32_t>(tmq_gl_NextPow2(static_cast<uint32_t>(std::max(v, 1)))); }
// A size of 18 rounds up to 32 and gives 16. A size of 1 gives 0, which is why the callers take a
// maximum with 4 or 8.
int32_t HalfNextPow2(int32_t v) { return NextPow2(v) / 2; }
bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Passing an earlier result as the seed continues that checksum, so two separate records can be
// hashed into one key.
uint32_t Crc(const void* data, size_t bytes, uint32_t crc = 0) {
  return static_cast<uint32_t>(crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(bytes)));
}

// Window record 0 lent out as a cleared 32-bit surface over the texels, given back on leaving.
class ScratchSurface {
 public:
  // Without a renderer or with an empty size the window is left untouched and Lent() stays false;
  // callers test it before they draw.
  ScratchSurface(TmqTileRenderer* r, int32_t w, int32_t h) : r_(r), texels_(static_cast<size_t>(w) * h, 0) {
    if (r_ == nullptr || w <= 0 || h <= 0) return;
    // The whole record is copied before any field changes, because the destructor restores it by
    // plain assignment.
    saved_ = r_->windows[0];
    TmqMapWindow& win = r_->windows[0];
    // Only the render kind survives from the borrowed window; pixel type and bytes per pixel are
    // set to match the 32-bit texels.
    win.flags = kWindowInUse | (saved_.flags & (3u << kWindowRenderKindShift)) | 4u << kWindowPixelTypeShift |
                4u << kWindowBytesPerPixelShift;
    win.width = static_cast<uint16_t>(w);
    win.height = static_cast<uint16_t>(h);
    win.stride = w * 4;
    win.rowFlipDepth = 0;
    // Clip bounds are inclusive, hence the last column w - 1 and the last row h - 1.
    win.clip = {0, 0, w - 1, h - 1};
    win.drawClip = win.clip;
    win.drawWidth = w, win.drawHeight = h;
    win.pixelBuffer = win.firstBuffer = reinterpret_cast<uint8_t*>(texels_.data());
    win.lastRow = nullptr;
    tmq_tile_ClearWindow(r_, 0, 0);
    lent_ = true;
  }
  // The test keeps an unfilled saved_ from overwriting window 0 when nothing was lent.
  ~ScratchSurface() {
    if (lent_) r_->windows[0] = saved_;
  }
  // A copy would put the window back a second time, and its window would still point at the first
  // object's texels.
  ScratchSurface(const ScratchSurface&) = delete;
  ScratchSurface& operator=(const ScratchSurface&) = delete;
  bool Lent() const { return lent_; }
  // Narrows drawing to the rows top to bottom, both included; the columns stay as they were.
  void Clip(int32_t top, int32_t bottom) {
    if (lent_)
      r_->windows[0].clip.top = top, r_->windows[0].clip.bottom = bottom, r_->windows[0].drawClip = r_->windows[0].clip;
  }
  uint32_t* Texels() { return texels_.data(); }

 private:
  TmqTileRenderer* r_;
  TmqMapWindow saved_;
  std::vector<uint32_t> texels_;
  bool lent_ = false;
};

// Returns the drawer's own result, or 0 when there is no renderer or no drawer. Callers that need
// to know whether something was drawn test for a value above 0.
int DrawSymbol(TmqTileRenderer* r, uint32_t kind, int32_t id, int32_t x, int32_t y, uint32_t colour,
               int32_t parameter) {
  if (r == nullptr || r->hooks.drawMapSymbol == nullptr) return 0;
  TmqMapSymbolRequest request{};
  request.flags = kind;
  request.window = 0;
  request.x = x, request.y = y;
  request.symbolId = id;
  request.colour = colour;
  request.spare = static_cast<int16_t>(parameter);
  return r->hooks.drawMapSymbol(r->hooks.host, &request);
}

// Uploads the texels into the current slot and hands the slot back.
TmqGlImageSlot* Upload(TmqEngine* engine, TmqGlSceneParts* scene, const uint32_t* texels, int32_t w, int32_t h) {
  TmqGlImageSlot* slot = scene->images.current;
  if (slot == nullptr) return nullptr;
  tmq_gl_CreateTileTexture(engine, kPixelRgba, w, h, {&slot->texture.sizeWord, &slot->texture.name}, texels);
  return slot->texture.name != 0 ? slot : nullptr;
}

// The first record with the id wins; an empty table gives null.
const TmqGlPattern* FindPattern(const TmqGlStyleSettings& s, int32_t id) {
  for (int32_t i = 0; i < s.patternCount; ++i)
    if (s.patterns[i].id == id) return &s.patterns[i];
  return nullptr;
}

// When the host supplies lineStyle its answer is final: a failure there does not fall back to the
// renderer's tables.
bool LineStyle(const TmqGlStyleSettings& s, const TmqTileRenderer* r, int32_t index, TmqGlStyleInfo* out) {
  if (s.lineStyle != nullptr) return s.lineStyle(s.host, index, out) == 0;
  const TmqLineStyle* style = r != nullptr ? tmq_tile_GetLineStyle(r->style, kStyleKindLines, index) : nullptr;
  if (style == nullptr) return false;
  *out = TmqGlStyleInfo{style->colour, style->width, style->PatternKind(), static_cast<int16_t>(style->spare)};
  return true;
}

// Opaque white stands in when there is no renderer to hold a colour table.
uint32_t Colour(const TmqTileRenderer* r, int32_t index) {
  return r != nullptr ? tmq_tile_GetColour(index, r->style) : 0xFFFFFFFFu;
}

// The whole texture drawn from an image pattern.
TmqGlImageSlot* ImagePattern(TmqEngine* engine, TmqTileRenderer* r, TmqGlSceneParts* scene, const TmqGlStyleSettings& s,
                             const TmqGlStyleInfo& style, int32_t symbolId, uint32_t request) {
  // Only sides that are powers of two up to 4096 are accepted; otherwise no slot is looked up at
  // all.
  const TmqGlPattern* p = FindPattern(s, style.patternId);
  if (p == nullptr || !PowerOfTwo(p->width) || !PowerOfTwo(p->height) || p->width > kLargestSide ||
      p->height > kLargestSide)
    return nullptr;
  if (TmqGlImageSlot* slot = tmq_gl_SelectImageSlot(engine, Crc(p, sizeof(*p)), kGlImageStyle)) return slot;
  ScratchSurface scratch(r, p->width, p->height);
  if (!scratch.Lent()) return nullptr;
  DrawSymbol(r, kPatternRequest, p->imageId, 0, 0, 0, symbolId);
  uint32_t* t = scratch.Texels();
  // The first and last rows lose their alpha but keep their colour, so filtering across the edge
  // fades out without mixing in a foreign colour.
  if ((request & (kGlStylePlain | kGlStyleKeepPatternAlpha)) == 0)
    for (int32_t x = 0; x < p->width; ++x) {
      t[x] &= kClearAlpha;
      t[static_cast<size_t>(p->height - 1) * p->width + x] &= kClearAlpha;
    }
  return Upload(engine, scene, t, p->width, p->height);
}

// An arrow towards increasing s, written into the texels when no drawer drew one.
void WriteArrow(uint32_t* t, int32_t w, int32_t h, int32_t casingRows, int32_t a, uint32_t colour) {
  // The arrow must fit the row, and its strokes must fit between the casing rows.
  if (a >= w) a = w - 1;
  int32_t half = a + casingRows + 2 < h ? a / 2 : (h - casingRows - 2) / 2;
  // Lowers the stroke count by one unless that would make its parity differ from that of h. With h
  // = 16 a half of 5 becomes 4; with h = 8 a half of 2 stays 2.
  half = half - 1 + (((h ^ (half - 1)) & 1) != 0 ? 1 : 0);
  if (half < 1 || a < 1) return;
  tmq_gl_DrawChevron(t, w, h, a, half, colour);
}

}  // namespace

// Works in stages: normalise the request, read the line and casing styles, derive the texture's
// size and bands, look up the key, then paint and upload. Image patterns leave early through
// ImagePattern, which has its own key and size.
TmqGlImageSlot* tmq_gl_PrepareStyleTexture(TmqEngine* engine, TmqTileRenderer* r, const void* sourceRecord,
                                           int32_t symbolId, uint32_t request) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene == nullptr || sourceRecord == nullptr) return nullptr;
  static const TmqGlStyleSettings kDefaults{};
  const TmqGlStyleSettings& s = scene->style != nullptr ? *scene->style : kDefaults;
  // The casing mask covers two bits, so either the casing pattern bit or the clear casing bit asks
  // for a casing.
  const bool casing = (request & kGlStyleCasing) != 0, line = (request & kGlStyleLine) != 0;
  if (!casing && !line) return nullptr;
  // Arrows are kept only for a line without the casing pattern bit. The bit is dropped before the
  // key is made, so it cannot split otherwise equal textures.
  if ((request & kGlStyleArrows) != 0 && !(line && (request & kGlStyleCasingPattern) == 0)) request &= ~kGlStyleArrows;
  const auto* builtInEnd = s.builtIn + s.builtInCount;
  const auto* builtIn = static_cast<const TmqGlBuiltInLine*>(sourceRecord);
  // A built-in record is recognised by its address inside the table, not by its contents; a copy
  // of one would be read as a TmqGlStyleSource.
  const bool isBuiltIn = s.builtIn != nullptr && builtIn >= s.builtIn && builtIn < builtInEnd;
  // Both record types start with their flags word, so it can be read whichever type this is.
  const uint32_t flags = *static_cast<const uint32_t*>(sourceRecord);
  const auto* source = static_cast<const TmqGlStyleSource*>(sourceRecord);
  // Index of the line id within ids; the casing id follows it.
  const int pair = (request & kGlStyleFirstPair) != 0 ? 0 : 2;
  const bool fromFlags = (request & kGlStyleFromFlags) != 0;
  // Widths grow as mapScale falls: a referenceScale of 10000 with a mapScale of 5000 gives 2. A
  // zero mapScale leaves them unscaled.
  const double t = fromFlags && s.mapScale != 0 ? s.referenceScale / s.mapScale : 1.0;
  const float factor = s.widthFactor != nullptr ? s.widthFactor(s.host, flags) : 1.0f;
  // Applied to the outermost rows: they are made transparent unless the request is plain or uses
  // the line alpha.
  const uint32_t alphaMask = (request & (kGlStylePlain | kGlStyleLineAlpha)) != 0 ? 0xFFFFFFFFu : kClearAlpha;
  const double ds = s.displayScale;

  TmqGlStyleInfo lineStyle;
  bool haveLine = false;
  if (isBuiltIn) {
    lineStyle = TmqGlStyleInfo{builtIn->colour, builtIn->width, builtIn->kind, 0};
    haveLine = true;
  } else {
    // A missing line style is not an error yet, because an image pattern casing can be made
    // without it. The other paths test haveLine before they use lineStyle.
    haveLine = LineStyle(s, r, source->ids[pair], &lineStyle);
  }
  int32_t widthAlong = 4, height = 0, casingRows = 0, on = 0, lineWidth = 0, casingWidth = 0, C = 0, C2 = 0;
  uint32_t casingColour = 0, lineColour = 0;
  bool haveCasingColour = false, haveLineColour = false, dashed = false;
  if (casing) {
    TmqGlStyleInfo casingStyle;
    // Built-in records carry no casing id, so they cannot supply a casing.
    if (isBuiltIn || !LineStyle(s, r, source->ids[pair + 1], &casingStyle)) return nullptr;
    if (casingStyle.kind == kImagePattern && (request & kGlStyleCasingPattern) != 0)
      return ImagePattern(engine, r, scene, s, casingStyle, symbolId, request);
    if ((request & kGlStyleClearCasing) == 0) casingColour = Colour(r, casingStyle.colour), haveCasingColour = true;
    casingWidth = fromFlags ? Round(factor * t) + 8 : casingStyle.width;
    if (!haveLine) return nullptr;
    lineWidth = fromFlags ? Round(factor * t) + 8 : lineStyle.width;
    // The casing is at least 4 wider than the line. With factor * t = 6 both widths are 14 here
    // and C becomes 18; the line branch below then lowers lineWidth to 10.
    C = std::max(casingWidth, lineWidth + 4);
    C2 = std::max(1, Round(C * ds));
    height = (request & (kGlStyleLineAlpha | kGlStylePlain)) != 0 ? 8 : std::max(8, HalfNextPow2(C2));
  }
  const TmqGlPattern* pattern = nullptr;
  if (line) {
    if (!haveLine) return nullptr;
    const bool explicitWidth = lineStyle.width != 0;
    // A width stored in a built-in record wins over the width computed from the flags.
    lineWidth = fromFlags && !(isBuiltIn && explicitWidth) ? Round(factor * t) + 4 : lineStyle.width;
    lineColour = WithAlpha(Colour(r, lineStyle.colour)) | kOpaque;
    haveLineColour = true;
    // A line with the settings' alpha is a plain band: this branch comes first so that no dash,
    // dot or arrow spacing is applied to it.
    if ((request & kGlStyleLineAlpha) != 0 || ((request & kGlStylePlain) != 0 && lineStyle.kind != kImagePattern)) {
      lineColour = (lineColour & kClearAlpha) | static_cast<uint32_t>(s.lineAlpha) << 24;
    } else if (lineStyle.kind == kDotted) {
      // The period is eight widths rounded up to a power of two, with 60 percent of it drawn:
      // width 3 at display scale 1 gives 24, then 32 texels, 19 of them on.
      widthAlong = NextPow2(8 * Round(lineStyle.width * ds));
      on = static_cast<int32_t>(0.6 * widthAlong), dashed = true;
    } else if (lineStyle.kind == kPattern) {
      // The pattern record is used only with a clear casing; otherwise this kind is painted as a
      // solid line.
      if ((request & kGlStyleClearCasing) != 0) {
        pattern = FindPattern(s, lineStyle.patternId);
        if (pattern == nullptr) return nullptr;
        widthAlong = NextPow2(Round(pattern->width * ds));
        on = widthAlong, dashed = true;
      }
    } else if (lineStyle.kind == kImagePattern) {
      return ImagePattern(engine, r, scene, s, lineStyle, symbolId, request);
    } else if (lineStyle.kind == kDoubleColour) {
      // Half of the period takes the line colour and row() fills the other half with the casing
      // colour.
      widthAlong = NextPow2(10 * Round(lineStyle.width * ds));
      on = widthAlong / 2, dashed = true;
    } else if ((request & kGlStyleArrows) != 0) {
      const int32_t spacing = (request & kGlStyleSecondArrow) != 0
                                  ? (s.arrowSpacing != 0 ? s.arrowSpacing : kDefaultArrowSpacing)
                                  : kArrowRepeat;
      // One arrow is drawn per texture, so this width is the arrows' spacing: 120 becomes 128
      // texels and 60 becomes 64.
      widthAlong = NextPow2(spacing);
    } else if (fromFlags && !explicitWidth && s.dash != nullptr) {
      float period = 0, dashOn = 0;
      if (s.dash(s.host, flags, &period, &dashOn) != 0 && period > 0) {
        widthAlong = NextPow2(Round(period * t));
        // The dash keeps its share of the rounded width: 12 on in a period of 24 gives 16 of 32
        // texels. Without an on length the line stays solid.
        if (dashOn > 0) on = static_cast<int32_t>(dashOn / period * widthAlong), dashed = true;
      }
    }
    if (!casing) {
      height = (request & (kGlStyleLineAlpha | kGlStylePlain)) != 0
                   ? 4
                   : std::max(4, HalfNextPow2(Round(lineWidth * ((request & kGlStyleScaleHeight) != 0 ? ds : 1.0))));
      if ((request & kGlStyleArrows) != 0) height = std::max(height, 8);
    }
  }
  if (casing) {
    // The fill's share of the rows. With lineWidth 10, C and C2 18 and height 16 this is 10 * 16 /
    // 18 = 8 rows, leaving (16 - 8 - 2) / 2 = 3 casing rows on each side.
    uint32_t fillRows = C2 > 0 ? static_cast<uint32_t>((lineWidth + C2 - C) * height) / static_cast<uint32_t>(C2) : 0;
    // An even fill lets the remaining rows split equally between both sides.
    if ((fillRows & 1u) != 0) ++fillRows;
    casingRows = static_cast<int32_t>(fillRows) + 2 < height ? (height - static_cast<int32_t>(fillRows) - 2) / 2
                                                             : ((request & kGlStyleClearCasing) != 0 ? 1 : 2);
  }
  widthAlong = std::clamp(widthAlong, 1, kLargestSide);
  // At least two rows are needed, as the first and last rows are written separately.
  height = std::clamp(height, 2, kLargestSide);
  // A missing casing colour borrows the line's red, green and blue with zero alpha, so filtering
  // between the bands changes only the alpha.
  if (!haveCasingColour) casingColour = haveLineColour ? lineColour & kClearAlpha : 0;
  if (!haveLineColour) lineColour = casingColour;
  if ((request & kGlStyleClearCasing) != 0) casingColour = lineColour & kClearAlpha;

  // The key: the texture's description, with the pattern record for pattern styles.
  const bool doubleLine = fromFlags && (flags & kDoubleLineFlags) == kDoubleLineFlags && ((flags >> 4) & 0x3Fu) != 0;
  // The last word adds flag bits 1 to 6, which hold the two stroke codes that the double line
  // below reads.
  const uint32_t description[4] = {casingColour, lineColour, (request & 0xFFFFu) | static_cast<uint32_t>(height) << 16,
                                   static_cast<uint32_t>(casingRows) | (doubleLine ? ((flags >> 1) & 0x3Fu) << 16 : 0)};
  uint32_t key = Crc(description, sizeof(description));
  if (pattern != nullptr) key = Crc(pattern, sizeof(*pattern), key);
  if (TmqGlImageSlot* slot = tmq_gl_SelectImageSlot(engine, key, kGlImageStyle)) return slot;
  // A miss without a current slot leaves nowhere to put a texture, so painting is skipped.
  if (scene->images.current == nullptr) return nullptr;

  ScratchSurface scratch(r, widthAlong, height);
  std::vector<uint32_t> own;
  uint32_t* texels = scratch.Texels();
  // Rows can be painted without a renderer, so a plain buffer takes the place of the window's
  // surface.
  if (!scratch.Lent()) {
    own.assign(static_cast<size_t>(widthAlong) * height, 0);
    texels = own.data();
  }
  // The width may have been clamped after the dash length was derived, so the run is limited
  // again.
  const int32_t runOn = dashed && on > 0 ? std::min(on, widthAlong) : widthAlong;
  auto row = [&](int32_t y, uint32_t colour, int32_t length) {
    uint32_t* p = texels + static_cast<size_t>(y) * widthAlong;
    for (int32_t x = 0; x < widthAlong; ++x)
      p[x] = x < length ? colour : (lineStyle.kind == kDoubleColour ? casingColour : 0);
  };
  // Row 0 and row height - 1 are the outer edge, then come casingRows rows on each side, and the
  // fill lies between. A height of 16 with 3 casing rows puts the fill on rows 4 to 11.
  const int32_t fillFirst = 1 + casingRows, fillLast = height - 2 - casingRows;
  row(0, casingColour & alphaMask, runOn);
  row(height - 1, casingColour & alphaMask, runOn);
  for (int32_t y = 1; y < height - 1; ++y) row(y, y < fillFirst || y > fillLast ? casingColour : lineColour, runOn);
  // The factor is a divisor below, so values near zero keep the single fill.
  if (doubleLine && factor > 1e-7f) {
    const int32_t fillRows = fillLast - fillFirst + 1;
    // Thickness of each of the two strokes: 8 fill rows at factor 1 give 1.6, cut to 1 row at
    // either side with a gap of 6.
    const int32_t edge = static_cast<int32_t>(0.2f / factor * fillRows);
    // Code 2 draws the first 40 percent of the row; other codes draw it solid.
    auto edgeLength = [&](uint32_t code) {
      return code == 1 ? widthAlong : code == 2 ? static_cast<int32_t>(0.4 * widthAlong) : widthAlong;
    };
    for (int32_t y = fillFirst; y <= fillLast; ++y) {
      const int32_t k = y - fillFirst;
      if (k < edge)
        row(y, lineColour, edgeLength((flags >> 1) & 7u));
      else if (k >= fillRows - edge)
        row(y, lineColour, edgeLength((flags >> 4) & 7u));
      else
        row(y, 0, 0);
    }
  }
  if (pattern != nullptr) {
    // The mark is centred along the texture: 8 texels in a width of 32 cover columns 12 to 19.
    // Casing rows are skipped.
    const int32_t j = Round(pattern->centreWidth * ds);
    const uint32_t mark = WithAlpha(Colour(r, pattern->colour));
    for (int32_t y = 0; y < height; ++y) {
      if (y > 0 && y < height - 1 && (y < fillFirst || y > fillLast)) continue;
      const uint32_t c = y == 0 || y == height - 1 ? mark & alphaMask : mark;
      for (int32_t x = (widthAlong - j) / 2; x < (widthAlong - j) / 2 + j && x < widthAlong; ++x)
        if (x >= 0) texels[static_cast<size_t>(y) * widthAlong + x] = c;
    }
  }
  if ((request & kGlStyleArrows) != 0) {
    const uint32_t cls = (request & kGlStyleSecondArrow) != 0 ? kSecondArrowClass : kArrowClass;
    uint32_t arrowColour = 0xFFFFFFFFu;
    int32_t size = kArrowSize;
    // Colour and size are both set again when the hook fails, since it may have written to them.
    if (s.arrowStyle == nullptr || s.arrowStyle(s.host, cls, &arrowColour, &size) != 0) {
      const TmqFillStyle* style = r != nullptr ? tmq_tile_FindClassStyle(r->style, cls) : nullptr;
      arrowColour = style != nullptr ? WithAlpha(Colour(r, style->colour)) : 0xFFFFFFFFu;
      size = kArrowSize;
    }
    if (size < kArrowSize || size > widthAlong) size = kArrowSize;
    // Keeps the drawers on the fill rows so that an arrow cannot cover the casing.
    scratch.Clip(casingRows + 1, height - casingRows - 2);
    const int32_t cx = (widthAlong - 1) / 2, cy = (height - 1) / 2;
    // Three drawers are tried in turn: the host's for the second arrow, the map symbol drawer, and
    // finally the chevron, which needs no window.
    bool drawn = (request & kGlStyleSecondArrow) != 0 && s.drawArrow != nullptr && scratch.Lent() &&
                 s.drawArrow(s.host, cx, cy, size, widthAlong) == 0;
    if (!drawn && scratch.Lent()) drawn = DrawSymbol(r, kArrowRequest, symbolId, cx, cy, arrowColour, 0) > 0;
    if (!drawn) WriteArrow(texels, widthAlong, height, casingRows, size, arrowColour);
  }
  return Upload(engine, scene, texels, widthAlong, height);
}

// The three request words are the key. The window is borrowed only on a miss, and a symbol that
// was not drawn is not uploaded.
TmqGlImageSlot* tmq_gl_PrepareSymbolTexture(TmqEngine* engine, TmqTileRenderer* r, const uint32_t request[3],
                                            int32_t symbolId) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene == nullptr || request == nullptr) return nullptr;
  TmqGlImageSlot* slot = tmq_gl_SelectImageSlot(engine, Crc(request, 3 * sizeof(uint32_t)), kGlImageSymbol);
  if (slot == nullptr && scene->images.current != nullptr) {
    // Nine bits each limit the sides to 511 texels.
    const int32_t w = static_cast<int32_t>(request[2] & 0x1FFu), h = static_cast<int32_t>((request[2] >> 9) & 0x1FFu);
    const int32_t parameter = static_cast<int32_t>(request[2] >> 18);
    ScratchSurface scratch(r, w, h);
    // The map's symbol drawer places a texture symbol by its top left corner.
    if (scratch.Lent() && DrawSymbol(r, kSymbolRequest, symbolId, 0, 0, 0, parameter) > 0)
      slot = Upload(engine, scene, scratch.Texels(), w, h);
  }
  // Cleared on hits and misses alike; Upload returns null until a slot is current again.
  scene->images.current = nullptr;
  return slot;
}

// The whole request is hashed, spare included, so requests that differ only there get separate
// textures.
TmqGlImageSlot* tmq_gl_PreparePoiIconTexture(TmqEngine* engine, TmqTileRenderer* r,
                                             const TmqGlPoiIconRequest* request) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene == nullptr || request == nullptr) return nullptr;
  TmqGlImageSlot* slot = tmq_gl_SelectImageSlot(engine, Crc(request, sizeof(*request)), kGlImageSymbol);
  if (slot != nullptr || scene->images.current == nullptr) return slot;
  const int32_t side = request->size;
  if (side < 1 || side > kLargestSide) return nullptr;
  ScratchSurface scratch(r, side, side);
  // The icon is placed by its centre. Here 0 means success, the reverse of DrawSymbol.
  if (!scratch.Lent() || tmq_tile_DrawPoiSymbol(r, 0, side / 2, side / 2, request->poiClass) != 0) return nullptr;
  return Upload(engine, scene, scratch.Texels(), side, side);
}
