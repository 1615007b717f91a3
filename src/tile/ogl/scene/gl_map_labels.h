// The labels of the GL map: the label set the frame's label steps collect into
// and draw from, kept across frames with the textures of its labels. The
// set's styles come from the renderer's style tables and its placements from
// the renderer's label engine; each label is rendered once with the
// renderer's label glyphs into a scratch surface of its own, uploaded, and
// drawn every frame as a quad through the GL core's label operations.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/label/gl_label_draw.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_set.h"
#include "tile/label/styled_text.h"
#include "tile/ogl/scene/gl_map_squares.h"
#include "tile/renderer.h"

struct TmqEngine;

inline constexpr int kGlMapLabelCapacity = 512;

struct TmqGlMapLabels {
  TmqGlMapLabels() = default;
  TmqGlMapLabels(const TmqGlMapLabels&) = delete;
  TmqGlMapLabels& operator=(const TmqGlMapLabels&) = delete;
  ~TmqGlMapLabels();
  TmqEngine* engine = nullptr;
  TmqTileRenderer* renderer = nullptr;
  TmqLabelEngine placement;  // the labels' placement per cell, of the GL map's own
  bool placementReady = false;
  TmqLabelSet set;
  TmqGlLabelDraw draw;
  TmqTextTarget text;
  TmqMapWindow scratch;  // a 32-bit surface that holds one label at a time
  std::vector<uint8_t> scratchPixels;
  std::vector<uint8_t> glyphs;
  // A building name's screen point (its top, as the frame drew it) that the
  // label projection answers while the name is added.
  bool pinned = false;
  int32_t pinnedX = 0, pinnedY = 0;
  TmqGlMapSquares squares;  // the data the frame asks for the view
  // The building labels' frame templates (the style's building plates) and
  // what a scripted run last heard of the labels (kept, drawn, framed).
  std::vector<TmqLabelFrame> frames;
  int journalled[3] = {-1, -1, -1};
  // The camera the kept labels were placed for: scale, rotation, pitch (0
  // for a flat view) and whether the view is tilted.
  struct Camera {
    int32_t scale = 0;
    int16_t rotation = 0, pitch = 0;
    bool perspective = false;
  } camera;
};

// The labels of the engine's GL map scene, made on first use; null without a scene.
TmqGlMapLabels* tmq_gl_MapLabelsOf(TmqEngine* engine);
// Releases the textures of every label (the GL context is still there).
void tmq_gl_ReleaseMapLabels(TmqGlMapLabels* labels);

// The frame's label steps (hooks of the frame driver):
// the label pass of a moved view: the kept labels are tested again;
int tmq_gl_MapLabelPass(TmqEngine* engine);
// collection: the kept labels laid out again for the view, new ones collected
// from the view's cells; the frame step moves to "collected". 0 or the
// collection's error;
int tmq_gl_CollectMapLabels(TmqEngine* engine);
// drawing: every list (POI names and shields over the screen, road names
// through the scene camera), the POI names alone, or the line labels. While
// a label still fades in the step stays at "collected", so that the next
// frame draws it again. 0 or the first failure of a list.
int tmq_gl_DrawMapLabels(TmqEngine* engine);
int tmq_gl_DrawMapPoiLabels(TmqEngine* engine);
int tmq_gl_DrawMapLineLabels(TmqEngine* engine);
