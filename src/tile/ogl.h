// The renderer's GL side as the widget toolkit uses it: the GL core, the
// overlay shapes and the image cache. Kept apart from tile.h because it brings
// the GL API with it.
#pragma once

// The GL core.
#include "tile/ogl/core/gl_core.h"

// Overlay shapes of the UI and the 2-D map drawn through GL.
#include "tile/ogl/mesh/overlay_shapes.h"

// The image cache of the GL map.
#include "tile/ogl/texture/image_cache.h"

// Model textures, the host's user-texture source and its pictures.
#include "tile/ogl/model/model_textures.h"
#include "tile/ogl/texture/ui_textures.h"

// The GL start and release of an engine.
#include "tile/ogl/core/gl_start.h"

// The 3-D animations of UI pictures through GL.
#include "tile/ogl/ui/ui_model_animation.h"

// The vehicle placed on the 3-D road models and its placement parameters.
#include "tile/ogl/road_models/vehicle_placement.h"

// The host's drawing step of the GL map frame.
#include "tile/ogl/scene/frame_host_drawing.h"
