// The GL map scene of a renderer: the view record of the map window, the parts
// the GL core keeps for the scene, the style settings the core's texture
// makers read, and the layer record arrays the scene draws. Starting it fills
// the core's services the scene provides (ground conversion, triangulation,
// unlinking of evicted image slots), hangs the parts on the engine's GL state
// and gives the renderer the scene's operations, whose style textures are the
// GL core's.
#pragma once

#include <cstdint>

#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/scene/gl_layer.h"
#include "tile/ogl/scene/gl_scene_settings.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/ogl/texture/style_textures.h"

struct TmqEngine;
struct TmqTileRenderer;

inline constexpr int kGlSceneRecordArrays = 4;  // roads, areas, live roads, plus blocks

struct TmqGlMapScene {
  TmqGlSceneParts parts;
  TmqGlView view{};
  TmqGlStyleSettings style;
  // The layer record arrays whose texture references an evicted slot clears.
  TmqGlLayer* records[kGlSceneRecordArrays] = {};
  int32_t recordCounts[kGlSceneRecordArrays] = {};
};

// The scene's operations: the style textures of the GL core.
extern const TmqGlSceneOps kGlMapSceneOps;

// Fills the services, points the parts at the style settings, attaches the
// parts to the engine's GL state and sets the renderer's scene operations.
void tmq_gl_StartMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene);
// Detaches the parts when they are the engine's and drops the operations.
void tmq_gl_StopMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene);
