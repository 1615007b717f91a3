// What the renderer keeps for the GL map scene: the draw clock that stamps
// drawn layer records, the layer-scale word of the plus-block layers, the
// pixel factor and storey weights of the line widths and heights, and the
// option words the line builders read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int kGlStoreyWeights = 10;
inline constexpr float kGlDefaultStoreyWeight = 3.0f;  // metres per storey
// Layer-scale word: the scale in bits 9-28, flags in the top three bits; the
// plus-block layers exist while the word is above this.
inline constexpr int kGlLayerScaleShift = 9;
inline constexpr uint32_t kGlLayerScaleMask = 0xFFFFFu << kGlLayerScaleShift;
inline constexpr uint32_t kGlPlusLayersAbove = 0x1FFFFFFFu;
// Display flags: bits 12-13 the wide-route option. Option word: bits 16-17 the
// one-way option.
inline constexpr int kGlWideRouteShift = 12;
inline constexpr int kGlOneWayShift = 16;

struct TmqDalCell;
struct TmqEngine;
struct TmqGlLayer;
struct TmqGlRoadLabelSet;
struct TmqTileFeatureQuery;
struct TmqGlImageSlot;
struct TmqTileRenderer;

// What the scene needs of the GL core's style textures and of the tile
// workers: textures of drawing styles, area patterns and point symbols for a
// variant of flags (null when none can be made), the build request of a
// layer record that is not ready, and the line builder. Any entry may be absent.
struct TmqGlSceneOps {
  TmqGlImageSlot* (*styleTexture)(TmqEngine* engine, TmqTileRenderer* renderer, const void* style, int32_t styleOrClass,
                                  uint32_t flags);
  TmqGlImageSlot* (*areaTexture)(TmqEngine* engine, TmqTileRenderer* renderer, const void* classStyle,
                                 int32_t featureClass, uint32_t flags);
  TmqGlImageSlot* (*symbolTexture)(TmqEngine* engine, TmqTileRenderer* renderer, const void* entry, uint32_t flags);
  void (*requestBuild)(TmqEngine* engine, TmqGlLayer* record, uint32_t group);
  // Runs one posted layer build on a tile worker thread: 1 when it built one.
  int (*workerBuild)(TmqTileRenderer* renderer);
  // The line builder's per-record entry, which the area and plus-block
  // builders hand their line records to (absent: those lines are left out).
  int (*lineFeature)(TmqTileFeatureQuery* visit, TmqTileRenderer* renderer, TmqDalCell* cursor);
};

struct TmqGlSceneSettings {
  uint32_t drawClock = 0;  // advanced once per frame; drawn records take its value
  uint32_t layerScaleWord = 0;
  float pixelFactor = 1.0f;  // screen density over the style file's divisor
  float storeyWeights[kGlStoreyWeights] = {kGlDefaultStoreyWeight, kGlDefaultStoreyWeight, kGlDefaultStoreyWeight,
                                           kGlDefaultStoreyWeight, kGlDefaultStoreyWeight, kGlDefaultStoreyWeight,
                                           kGlDefaultStoreyWeight, kGlDefaultStoreyWeight, kGlDefaultStoreyWeight,
                                           kGlDefaultStoreyWeight};
  uint32_t displayFlags = 0;
  uint32_t optionWord = 0;
  const TmqGlSceneOps* ops = nullptr;
  // Software frames of the map windows take their map from GL: the 3-D layer
  // hook draws it and the picture is read back into the window.
  uint8_t composeMap = 0;
  // Set by a software frame whose map GL does not draw (id 10 excluded, no
  // exclusion test, or the 3-D layer failed).
  uint8_t glMapRefused = 0;
  // Set by the GL tile pass when its frame showed the view's whole map: every
  // mesh of the view built and drawn. Otherwise the software frame draws the view.
  uint8_t windowFrameWhole = 0;
  // Set when a GL picture was read back into the main map window: a view GL
  // then leaves to the software frame is drawn anew, whether or not its view
  // looks unchanged (the GL pass prepared it), rather than keep that picture.
  uint8_t windowHoldsGlPicture = 0;
  // Set while a frame's road drawing runs under a GL picture still to be read
  // back over the window: the roads offer their names but are not stroked,
  // since the picture covers every stroke.
  uint8_t roadStrokesCovered = 0;
  // The screen boxes (left, top, right, bottom) of the names the GL map's
  // labels last drew, which the symbols drawn over the read-back picture keep
  // off: the labels are placed without them, and a symbol over a name would
  // hide it.
  std::vector<std::array<int32_t, 4>> nameBoxes;
  int32_t roadNameBoxes = 0;  // the last of them, one a road name's character
  // The symbols of a pass over the read-back picture: while it runs they keep
  // off the names; the boxes of those drawn and the number left out.
  struct SymbolsOverPicture {
    bool running = false;
    std::vector<std::array<int32_t, 4>> drawn;
    int32_t keptOff = 0;
  } symbolsOverPicture;
  void* ownScene = nullptr;  // the scene the GL start made (a TmqGlMapScene), freed at GL teardown
  void* scene = nullptr;     // the started scene whose requests the tile workers build
  TmqGlRoadLabelSet* roadLabels = nullptr;  // the road-label cells of perspective views and their text arena

  int32_t LayerScale() const {
    return static_cast<int32_t>((layerScaleWord & kGlLayerScaleMask) >> kGlLayerScaleShift);
  }
  bool WideRoute() const { return ((displayFlags >> kGlWideRouteShift) & 3u) != 0; }
  bool OneWayMarks() const { return ((optionWord >> kGlOneWayShift) & 3u) != 0; }
};
