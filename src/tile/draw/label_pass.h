// Labels of a map window's software frame: the label engine places the road
// names, road-number shields and POI names of every cell the view shows (cached
// per cell and view), and this pass draws the placed labels into the window as
// styled text. The pass keeps the list of what it drew (text, screen boxes and
// character positions) for hit tests and checks.
#pragma once

#include <cstdint>

#include "tile/label/label_engine.h"
#include "tile/label/styled_text.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"

struct TmqTileView;

// What one drawn label occupies on the screen.
struct TmqDrawnLabel {
  int kind = 0;  // 0 POI name, 1 road name, 2 road-number shield
  int32_t classCode = 0;
  int32_t cellId = 0;
  int32_t box[4] = {};     // left, top, right, bottom (inclusive) of the whole label
  int32_t anchor[2] = {};  // POI names and shields: the screen point they stand for
  char16_t text[128] = {};  // the whole name as its record holds it (a point label keeps its line feed)
  int charCount = 0;     // road names: one screen and map position per character
  int32_t charSize = 0;  // road names: character size in pixels
  int32_t charX[40] = {}, charY[40] = {};
  int32_t mapX[40] = {}, mapY[40] = {};
};

// The frame's label pass (the settings' placed-label hook): 0, or the error of
// the cell listing. Draws nothing while the display flags switch labels off
// (label-flag bits 0-1 zero).
int tmq_tile_DrawPlacedLabels(TmqTileRenderer* renderer, TmqTileView* view, int window);
// The screen boxes (left, top, right, bottom, inclusive) the host's opaque
// controls cover over the map: the label pass places no label on them, as a
// name under a button could not be read. The list replaces the one before; a
// count of 0 clears it. Boxes beyond the pass's capacity are left out. True
// when the list changed (the labels of the frame drawn before are then stale).
bool tmq_tile_SetLabelKeepOut(TmqTileRenderer* renderer, const int32_t (*boxes)[4], int count);
// The frame's label step for tilted (perspective) views, which have no placed-label
// pass: the labels the engine places for the view turned flat, each drawn at its
// projected point; names whose characters close up with distance are left out.
// 0 for other views.
int tmq_tile_DrawTiltedMapLabels(TmqTileRenderer* renderer, TmqTileView* view, int window);
// The background plate of a point label whose text style has frame kind 3: the
// small or (for text taller than the small caps) large plate of the style's icon
// record around a text box of textWidth x height at (x, y), as three pieces
// through the host's map-symbol drawing. 1 when drawn; 0 for other styles, a
// missing icon record or no symbol drawing.
int tmq_tile_DrawLabelPlate(TmqTileRenderer* renderer, const TmqTextStyle* style, int32_t x, int32_t y,
                            int32_t textWidth, int32_t height, int window);
// Styled text into map window `window` of the renderer, clipped to the window's
// clip, with the size code's font size and the label glyph buffer; the frame colour
// is the halo colour too. 0, or -2 for a bad window or a renderer without styles.
int tmq_tile_DrawStyledTextInWindow(TmqTileRenderer* renderer, int kind, int32_t x, int32_t y, const char16_t* text,
                                    uint32_t colour, uint32_t frameColour, uint32_t ignored, int sizeCode, int window);
// The same at a pixel size (the UI's texts, whose sizes are pixels, not the
// style's size codes); a size without a loaded font is drawn with the nearest
// one that has a font (tmq_port_ServedTextSize).
int tmq_tile_DrawTextAtPixelsInWindow(TmqTileRenderer* renderer, int kind, int32_t x, int32_t y, const char16_t* text,
                                      uint32_t colour, uint32_t frameColour, int32_t pixels, int window);
// One label text in a text style: the colour of the style's colour index; effects
// 1, 2 and 5 draw an outline in the colour of the style's outline index, effects
// above 5 draw in colour 0 without one. The styled text's answer.
int tmq_tile_DrawLabelText(TmqTileRenderer* renderer, const TmqTextStyle* style, int32_t x, int32_t y,
                           const char16_t* text, int window);
// With `leave` the pass draws POI names only: the frame draws its road names
// and shields from the renderer's label lists (a frame whose map GL drew).
void tmq_tile_LeaveRoadLabelsToDynaText(TmqTileRenderer* renderer, bool leave);
// Frees the pass's engine and lists (with the drawing settings).
void tmq_tile_FreeMapLabels(TmqTileRenderer* renderer);
// The glyph renderer of label text; null: the porting layer's fonts.
void tmq_tile_SetLabelGlyphRenderer(TmqTileRenderer* renderer, TmqGlyphRenderFn render);
// The glyph renderer set for label text, or null.
TmqGlyphRenderFn tmq_tile_LabelGlyphRenderer(const TmqTileRenderer* renderer);
// The pass's label engine, made on first use; null without memory or settings.
TmqLabelEngine* tmq_tile_MapLabelEngine(TmqTileRenderer* renderer);
// The labels the last pass drew, in drawing order.
const TmqDrawnLabel* tmq_tile_DrawnLabels(const TmqTileRenderer* renderer, int* count);
