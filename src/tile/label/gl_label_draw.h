// Drawing the labels of the GL map: each label is rendered once on the CPU into
// the label scratch window (32-bit), uploaded into its own texture, and then
// drawn every frame as a blended screen quad that fades in by 50 per frame.
// Duplicate shields and road names are skipped at draw time, road names give
// way to building labels and shields, and the POI list answers the hit test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tile/label/label_set.h"
#include "tile/label/styled_text.h"
#include "tile/ogl/gl_label_ops.h"

// Images a shield is composed of: a left cap, the glyph images of the number's
// characters and a right cap; GL labels also a bottom mark.
struct TmqShieldCaps {
  int32_t leftId = 0, leftWidth = 0, rightId = 0, rightWidth = 0;
};
struct TmqGlShieldImages {
  int32_t leftId = 0, leftWidth = 0, rightId = 0, rightWidth = 0;
  int32_t markId = 0, markWidth = 0, markHeight = 0;
};

// Metrics of a kind-3 label background variant (0 small, 1 large).
struct TmqLabelBackground {
  int32_t leftMargin = 0, rightMargin = 0, height = 0;
};

// Host drawing the label renderings use (all optional).
struct TmqGlLabelHostHooks {
  void* host = nullptr;
  // Shield caps by style set (0, 1) and family (0 "S"/"s" roads, 1 others); GL images by set index.
  TmqShieldCaps caps[2][2] = {};
  int shieldSetCount = 1;
  const TmqGlShieldImages* glShields = nullptr;
  int glShieldCount = 0;
  int glShieldSetting = 0;  // GL image set of the second shield style
  // Glyph image of a shield character (alt: the GL set): false when there is none.
  bool (*shieldGlyph)(void* host, char16_t c, bool alt, int32_t* imageId, int32_t* width) = nullptr;
  // An image drawn with its left top corner at (x, y): the icon request (flat) or the map symbol drawer (GL).
  void (*drawIcon)(void* host, int32_t imageId, int32_t x, int32_t y, TmqMapWindow* window) = nullptr;
  void (*drawMapSymbol)(void* host, int32_t imageId, int32_t x, int32_t y, TmqMapWindow* window) = nullptr;
  // The class's icon centred at (x, y): 1 when drawn.
  int (*filterPoiClass)(void* host, int32_t cls, int32_t x, int32_t y, TmqMapWindow* window) = nullptr;
  // Kind-3 backgrounds: metrics of a variant (false: none) and drawing around a text box.
  bool (*backgroundMetrics)(void* host, const void* style, int variant, TmqLabelBackground* out) = nullptr;
  void (*drawBackground)(void* host, const void* style, int variant, int32_t x, int32_t y, int32_t width,
                         int32_t fontSize, TmqMapWindow* window) = nullptr;
  // Road-name frames: the frame image of kind 1 for a text length drawn at (0, 0),
  // the shield-table frame for a text (null: none), the icon filter of flat views.
  void (*drawFrameImage)(void* host, int frameKind, int length, int32_t iconId, TmqMapWindow* window) = nullptr;
  const TmqLabelFrame* (*findShieldTemplate)(void* host, int frameKind, int32_t textWidth, int32_t fontSize,
                                             int length) = nullptr;
  void (*iconFilter)(void* host, int32_t iconId, TmqMapWindow* window) = nullptr;
  // Host text: one character at (x, y) with colours, halo and font code into a window; null: styled text.
  int (*drawText)(void* host, int32_t x, int32_t y, const char16_t* text, uint32_t colour, uint32_t frameColour,
                  int halo, int fontCode, int windowIndex) = nullptr;
  // The route signs drawn after the newer layout's arrangement.
  void (*drawRouteSigns)(void* host, const TmqTileView* view) = nullptr;
  // Building labels: whether a label's anchor is still among the building POIs of
  // the GL scene (null: every anchor is), and the screen frame of the route sign
  // shown, false when none is.
  bool (*buildingPoiShown)(void* host, const int32_t anchor[2]) = nullptr;
  bool (*activeRouteSign)(void* host, int32_t rect[4]) = nullptr;
};

// What the label drawers of one frame work with.
struct TmqGlLabelDraw {
  TmqLabelSet* set = nullptr;
  const TmqGlLabelOps* gl = nullptr;  // null: no GL, nothing is drawn
  TmqTextTarget* text = nullptr;      // the styled-text target; its window is the scratch window
  TmqGlLabelHostHooks host;
  int windowRenderKind = 0;
  int16_t viewRotation = 0;
  int32_t view3d = 0;
  float sizeFactorX = 1, sizeFactorY = 1;  // screen pixels per texture pixel of road-name characters
  double glOriginX = 0, glOriginY = 0;     // scene origin in spherical-Mercator metres
};

// labelOptions bit 13: label textures may be built in this frame.
inline constexpr uint32_t kLabelBuildTextures = 1u << 13;
// statusFlags bit 7: a turned character is drawn.
inline constexpr uint32_t kLabelStatusTurned = 1u << 7;
inline constexpr uint32_t kLabelStateDrawing = 48;
inline constexpr int kLabelScratchTooSmall = -1;
inline constexpr int kLabelNoGl = -3;

// The label scratch window: the renderer's window 0 borrowed as a 32-bit ARGB
// surface over the pixel buffer of window `window`, sized for one label of the
// renderer's second label font (its pixel size + 4, at most 64, and the label
// margin; 20 characters wide), each side a power of two. Null for a bad window
// or when that buffer is too small. EndScratch gives window 0 back.
TmqMapWindow* tmq_tile_label_BeginScratch(TmqTileRenderer* renderer, int window);
void tmq_tile_label_EndScratch(TmqMapWindow* scratch);
// Sizes the scratch window to width x height (32-bit rows, cleared).
void tmq_tile_ResetScratchWindow(TmqMapWindow* window, int32_t width, int32_t height);
// Puts a window's pixels into a label texture: created when it has none, made
// larger when it is smaller than the window, else refreshed. The GL call's answer.
int tmq_tile_UploadWindowTexture(const TmqGlLabelDraw* d, const TmqMapWindow* window, TmqGlTextureHandle handle);

int tmq_tile_label_DrawPoiNames(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
int tmq_tile_label_DrawShields(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
// Road names: the list's, or the newer layout's (3-D projection first) with the newer label data.
int tmq_tile_label_DrawLineLabels(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
int tmq_tile_label_DrawRoadNames(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
// Building labels of the perspective view: each frame template and each label's
// text rendered once into a texture (within the frame's budget), then the frame
// quad and the text quad drawn fading in, over the screen projection. 0, or the
// first failure of a texture upload or a quad.
int tmq_tile_label_DrawBuildingLabels(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
// The label steps of a GL frame over the scratch window: every list in drawing
// order (POI names, shields, road names, the host's route signs when one is shown,
// building labels), the POI names alone, or the line labels (building labels,
// shields, road names). kLabelNoScratch without a scratch window, else 0 or the
// first failure of a step (the steps after it are not drawn).
inline constexpr int kLabelNoScratch = -5;
int tmq_tile_label_DrawAll(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
int tmq_tile_label_DrawPoiPass(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
int tmq_tile_label_DrawLinePass(TmqGlLabelDraw* d, const TmqTileView* view, TmqMapWindow* scratch);
// The screen boxes (left, top, right, bottom) of the labels shown: drawn or
// fading in; a road name gives a box per character. The characters' boxes
// come last, `roadChars` of them.
void tmq_tile_label_ShownBoxes(const TmqGlLabelDraw* d, const TmqTileView* view,
                               std::vector<std::array<int32_t, 4>>* boxes, int32_t* roadChars = nullptr);
// Fades the item in one step and draws its quad; the quad drawer's answer.
int tmq_tile_label_DrawQuadFading(TmqGlLabelDraw* d, const int32_t rect[4], int32_t width, int32_t height,
                                  TmqTileLabel* item);
int tmq_tile_label_RenderShield(TmqGlLabelDraw* d, const TmqTileLabel* item, int32_t x, int32_t y,
                                TmqMapWindow* window);
int tmq_tile_label_RenderPoiName(TmqGlLabelDraw* d, TmqMapWindow* scratch, bool newerData, const TmqTileLabel* item);
int tmq_tile_label_RenderRoadName(TmqGlLabelDraw* d, const TmqTileLabel* item, TmqMapWindow* scratch);

// What the hit test answers about a POI label (apart from the overlay layer's TmqLabelHit).
struct TmqPoiLabelHit {
  int32_t x = 0, y = 0;
  int32_t iconId = 0;
  int32_t cls = 0;
  char16_t name[kLabelTextUnits] = {};
};
// 0 when a drawn POI label contains the point (borders included), else -1.
int tmq_tile_FindLabelAtPoint(const TmqLabelSet* set, const int32_t point[2], TmqPoiLabelHit* answer);
