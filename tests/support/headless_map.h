// A headless map view for tests: one 800 x 480 RGB565 renderer window (number 1,
// the main and the linked window), a core marked as created, and the map-view
// module attached to both and started at a home point with the junction zoom
// off. The frame drawer, position source and neighbours are the test's.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/windows.h"

namespace testmap {

inline constexpr int32_t kWidth = 800, kHeight = 480;
inline constexpr int kWindow = 1;

struct HeadlessMapView {
  std::unique_ptr<TmqTileRenderer> renderer;
  std::unique_ptr<TmqCore> core;
  TmqHcMapState* state = nullptr;

  // Use under ASSERT_NO_FATAL_FAILURE.
  void Start(int32_t homeX, int32_t homeY, TmqHcMapFrameDrawer drawer, TmqHcMapPositionSource source,
             const TmqHcMapNeighbours* neighbours = nullptr) {
    renderer = std::make_unique<TmqTileRenderer>();
    renderer->screenWidth = kWidth;
    renderer->screenHeight = kHeight;
    renderer->mainWindow = kWindow;
    renderer->linkedWindow = kWindow;
    ASSERT_EQ(tmq_tile_InitDefaults(renderer.get()), 0);
    ASSERT_EQ(tmq_tile_CreateWindow(renderer.get(), kWidth, kHeight, 2, 5, nullptr), kWindow);
    core = std::make_unique<TmqCore>();
    core->flags = TMQ_CORE_CREATION_ENDED;
    core->screenRect = TmqRect16{0, 0, kWidth - 1, kHeight - 1};
    tmq_hc_map_SetFrameDrawer(drawer);
    tmq_hc_map_SetPositionSource(source);
    if (neighbours) tmq_hc_map_SetNeighbours(neighbours);
    tmq_hc_map_Attach(core.get(), renderer.get(), 0);
    state = tmq_hc_map_GetState();
    state->homeX = homeX;
    state->homeY = homeY;
    ASSERT_EQ(tmq_hc_map_InitRenderDefaults(state, kWidth, kHeight), 0);
    ASSERT_EQ(tmq_hc_map_StartModule(state), 0);
    state->mode2 &= ~(3u << 28);  // no junction zoom unless a test asks for it
  }

  void Stop() {
    tmq_hc_map_Detach();
    tmq_hc_map_SetFrameDrawer(nullptr);
    tmq_hc_map_SetPositionSource(nullptr);
    tmq_hc_map_SetNeighbours(nullptr);
    if (renderer) {
      tmq_tile_CloseAllWindows(renderer.get());
      tmq_tile_FreeRenderer(renderer.get());
    }
    state = nullptr;
  }
};

}  // namespace testmap
