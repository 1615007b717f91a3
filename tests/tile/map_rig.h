// The map module over a renderer with one software map window of 32-bit pixels
// and a core that has ended its creation, as the start-up leaves them. A test
// fills the module's seams between Create and Start; Release empties them again.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"

struct MapRig {
  std::unique_ptr<TmqTileRenderer> renderer;
  std::unique_ptr<TmqCore> core;
  TmqHcMapState* state = nullptr;

  // The renderer with window 1 (main and linked window) of the given pixel type
  // and the core's screen.
  void Create(int width, int height, int pixelType = 4) {
    renderer = std::make_unique<TmqTileRenderer>();
    renderer->screenWidth = width;
    renderer->screenHeight = height;
    renderer->mainWindow = renderer->linkedWindow = 1;
    ASSERT_EQ(tmq_tile_InitDefaults(renderer.get()), 0);
    ASSERT_EQ(tmq_tile_CreateWindow(renderer.get(), width, height, pixelType, 5, nullptr), 1);
    core = std::make_unique<TmqCore>();
    core->flags = TMQ_CORE_CREATION_ENDED;
    core->screenRect = TmqRect16{0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)};
  }
  // Attaches the module (with its home at *home when given) and sets its render
  // defaults for the screen; the module is not started.
  void Attach(const TmqMapPoint* home = nullptr) {
    tmq_hc_map_Attach(core.get(), renderer.get(), 0);
    state = tmq_hc_map_GetState();
    ASSERT_NE(state, nullptr);
    if (home != nullptr) state->homeX = home->x, state->homeY = home->y;
    ASSERT_EQ(tmq_hc_map_InitRenderDefaults(state, renderer->screenWidth, renderer->screenHeight), 0);
  }
  // Attaches the module with its home at (x, y) and starts it.
  void Start(int32_t homeX, int32_t homeY) {
    const TmqMapPoint home{homeX, homeY};
    Attach(&home);
    ASSERT_EQ(tmq_hc_map_StartModule(state), 0);
  }
  void Release() {
    tmq_hc_map_Detach();
    tmq_hc_map_SetFrameDrawer(nullptr);
    tmq_hc_map_SetPositionSource(nullptr);
    tmq_hc_map_SetNeighbours(nullptr);
    tmq_hc_map_SetUserData(nullptr);
    tmq_hc_map_SetTextDrawer(nullptr);
    tmq_hc_map_SetPictureService(nullptr);
    tmq_hc_map_SetSymbolSet(nullptr);
    if (renderer) {
      tmq_tile_CloseAllWindows(renderer.get());
      tmq_tile_FreeRenderer(renderer.get());
    }
  }
};
