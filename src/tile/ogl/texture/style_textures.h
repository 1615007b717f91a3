// Style textures of the GL map, generated on demand from the map style and kept
// in the image cache: road-style textures (casing, fill, dashes, direction
// arrows, patterns) and small textures of one map symbol or one POI icon.
// Symbols, icons and pattern images are drawn by the 2-D map drawing into
// window record 0, borrowed as a 32-bit surface over the texels (and given back
// afterwards).
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlImageSlot;
struct TmqTileRenderer;

// Request flags of the road-style texture.
inline constexpr uint32_t kGlStyleFirstPair = 0x1;
inline constexpr uint32_t kGlStyleKeepPatternAlpha = 0x4;
inline constexpr uint32_t kGlStyleArrows = 0x8;
inline constexpr uint32_t kGlStylePlain = 0x80;
inline constexpr uint32_t kGlStyleScaleHeight = 0x100;
inline constexpr uint32_t kGlStyleLineAlpha = 0x10000;
inline constexpr uint32_t kGlStyleCasingPattern = 0x20000;
inline constexpr uint32_t kGlStyleLine = 0x40000;
inline constexpr uint32_t kGlStyleClearCasing = 0x80000;
inline constexpr uint32_t kGlStyleCasing = 0xA0000;
inline constexpr uint32_t kGlStyleFromFlags = 0x100000;
inline constexpr uint32_t kGlStyleSecondArrow = 0x200000;

// The style source of a feature: its style flags and two pairs of style ids
// (line, casing): the first pair with kGlStyleFirstPair, the second otherwise.
struct TmqGlStyleSource {
  uint32_t flags = 0;
  int16_t ids[4] = {};
};
// A record of the built-in line table: it carries its line style itself.
struct TmqGlBuiltInLine {
  uint32_t flags = 0;
  int16_t colour = 0;
  int16_t width = 0;  // 0: not given
  uint8_t kind = 0;
};
// A pattern of the renderer's pattern table.
struct TmqGlPattern {
  int16_t id = 0;
  int16_t width = 0, height = 0;  // powers of two for image patterns
  int16_t colour = 0;             // colour index of the centre mark
  int16_t centreWidth = 0;
  int32_t imageId = 0;
};
// A line style: colour index, width, kind (1 dotted, 5 pattern, 6 image pattern, 20 double colour) and pattern id.
struct TmqGlStyleInfo {
  int16_t colour = -1;
  int16_t width = 0;
  int16_t kind = 0;
  int16_t patternId = 0;
};

// The renderer's style settings the texture preparers read (filled by the GL map scene).
struct TmqGlStyleSettings {
  void* host = nullptr;
  const TmqGlBuiltInLine* builtIn = nullptr;
  int32_t builtInCount = 0;
  const TmqGlPattern* patterns = nullptr;
  int32_t patternCount = 0;
  float displayScale = 1.0f;
  double referenceScale = 0;
  int32_t mapScale = 0;
  uint8_t lineAlpha = 0xFF;
  int32_t arrowSpacing = 0;  // pixels; 0: 60
  // Line styles by index (kind 5 references); null: the renderer's style tables.
  int (*lineStyle)(void* host, int32_t index, TmqGlStyleInfo* out) = nullptr;
  // Width factor and dash of the feature's style flags.
  float (*widthFactor)(void* host, uint32_t flags) = nullptr;
  int (*dash)(void* host, uint32_t flags, float* period, float* on) = nullptr;
  // Colour and size of an arrow class style; 0 when the class has one.
  int (*arrowStyle)(void* host, uint32_t cls, uint32_t* colour, int32_t* size) = nullptr;
  // The host's arrow drawer into window 0: 0 when it drew the arrow.
  int (*drawArrow)(void* host, int32_t cx, int32_t cy, int32_t size, int32_t width) = nullptr;
};

// The slot holding the road-style texture, or null.
TmqGlImageSlot* tmq_gl_PrepareStyleTexture(TmqEngine* engine, TmqTileRenderer* renderer, const void* source,
                                           int32_t symbolId, uint32_t request);
// Symbol request: three words; the third holds width (bits 0-8), height (9-17) and parameter (18-31).
TmqGlImageSlot* tmq_gl_PrepareSymbolTexture(TmqEngine* engine, TmqTileRenderer* renderer, const uint32_t request[3],
                                            int32_t symbolId);
struct TmqGlPoiIconRequest {
  int32_t poiClass = 0;
  int16_t size = 0;
  int16_t spare = 0;
};
TmqGlImageSlot* tmq_gl_PreparePoiIconTexture(TmqEngine* engine, TmqTileRenderer* renderer,
                                             const TmqGlPoiIconRequest* request);
