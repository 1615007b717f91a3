// The drawing facade over a real renderer: windows created by the renderer,
// the map module attached to it, and a core block in the global context with
// the facade's table installed and a core lock and drawing lock that record
// the order they are taken in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/label_pass.h"
#include "tile/label/styled_text.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "tile/style/style_tables.h"
#include "ui/draw/gfx.h"

namespace uitest {

// The locks of the fixture's core: their handles are these words.
inline int g_coreLockWord = 0, g_drawLockWord = 0;
inline std::string g_lockTrace;  // "C" core entered, "c" left, "D" / "d" the drawing lock
inline int g_coreDepth = 0, g_drawDepth = 0;

inline void EnterLock(TmqLock lock) {
  if (lock == reinterpret_cast<TmqLock>(&g_coreLockWord)) g_lockTrace += 'C', ++g_coreDepth;
  if (lock == reinterpret_cast<TmqLock>(&g_drawLockWord)) g_lockTrace += 'D', ++g_drawDepth;
}
inline void LeaveLock(TmqLock lock) {
  if (lock == reinterpret_cast<TmqLock>(&g_coreLockWord)) g_lockTrace += 'c', --g_coreDepth;
  if (lock == reinterpret_cast<TmqLock>(&g_drawLockWord)) g_lockTrace += 'd', --g_drawDepth;
}

// Every glyph solid: each character covers its whole advance (all bits set
// below 20 pixels, full coverage from 20).
inline uint8_t* SolidGlyphs(const char16_t* text, int32_t s, int32_t capacity, uint8_t* buffer) {
  int64_t at = 0;
  for (const char16_t* c = text; *c != 0; ++c) {
    const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
    const int64_t bytes = static_cast<int64_t>(s < 20 ? (adv + 7) / 8 : adv) * s;
    if (at + bytes > capacity) break;
    std::fill(buffer + at, buffer + at + bytes, 0xFF);
    at += bytes;
  }
  return buffer;
}

class DrawFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 100, kHeight = 80;

  void SetUp() override {
    tmq_hc_ResetContextForTests();
    renderer_ = std::make_unique<TmqTileRenderer>();
    renderer_->screenWidth = kWidth;
    renderer_->screenHeight = kHeight;
    renderer_->mainWindow = renderer_->linkedWindow = 1;
    ASSERT_EQ(tmq_tile_InitDefaults(renderer_.get()), 0);
    core_ = std::make_unique<TmqCore>();
    core_->flags = TMQ_CORE_CREATION_ENDED | 16;
    core_->screenRect = TmqRect16{0, 0, kWidth - 1, kHeight - 1};
    core_->clipRect = core_->screenRect;
    core_->extraRenderWindow = -1;
    state_ = std::make_unique<TmqHcState>();
    state_->coreLock = reinterpret_cast<TmqLock>(&g_coreLockWord);
    core_->state = state_.get();
    core_->portApi.enterLock = EnterLock;
    core_->portApi.leaveLock = LeaveLock;
    core_->portApi.alloc = [](size_t n) -> void* { return std::malloc(n); };
    core_->portApi.free = [](void* p) { std::free(p); };
    tmq_gfx_InstallApi(&core_->gfxApi, 1);
    tmq_hc_GetContext()->core = core_.get();
    tmq_hc_map_Attach(core_.get(), renderer_.get(), 0);
    g_lockTrace.clear();
    g_coreDepth = g_drawDepth = 0;
  }

  void TearDown() override {
    if (renderer_->style == textTables_.get()) {
      tmq_tile_FreeMapDrawing(renderer_.get());
      renderer_->style = nullptr;
    }
    EXPECT_EQ(g_coreDepth, 0) << "every core lock is left again: " << g_lockTrace;
    EXPECT_EQ(g_drawDepth, 0) << "every drawing lock is left again: " << g_lockTrace;
    tmq_hc_map_Detach();
    tmq_tile_CloseAllWindows(renderer_.get());
    tmq_tile_FreeRenderer(renderer_.get());
    tmq_hc_ResetContextForTests();
  }

  // A renderer window of pixel type 2 (RGB565), 3 or 4 with the given creation
  // flags over the given memory (null: the renderer's own), cleared to 0.
  int MakeWindow(int pixelType, int width = kWidth, int height = kHeight, uint32_t flags = 5,
                 uint8_t* buffer = nullptr) {
    const int w = tmq_tile_CreateWindow(renderer_.get(), width, height, pixelType, flags, buffer);
    EXPECT_GT(w, 0);
    TmqMapWindowInfo info{};
    if (w > 0 && tmq_tile_GetWindowInfo(renderer_.get(), w, &info) == 0)
      std::fill(info.pixels, info.pixels + size_t(info.stride) * info.height, uint8_t{0});
    return w;
  }
  // Clears every window pixel to 0.
  void ClearWindow(int window = 1) {
    const TmqMapWindowInfo i = Info(window);
    std::fill(i.pixels, i.pixels + size_t(i.stride) * i.height, uint8_t{0});
  }
  // The renderer draws text with style tables and solid glyphs.
  void UseRendererText() {
    renderer_->style = textTables_.get();
    ASSERT_EQ(tmq_tile_InitMapDrawing(renderer_.get()), 0);
    tmq_tile_SetLabelGlyphRenderer(renderer_.get(), SolidGlyphs);
  }
  void UseDrawLock() { core_->drawLock = reinterpret_cast<TmqLock>(&g_drawLockWord); }

  TmqMapWindowInfo Info(int window) {
    TmqMapWindowInfo info{};
    EXPECT_EQ(tmq_tile_GetWindowInfo(renderer_.get(), window, &info), 0);
    return info;
  }
  uint8_t* At(int window, int x, int y) {
    const TmqMapWindowInfo i = Info(window);
    return i.pixels + size_t(y) * i.stride + size_t(x) * i.bytesPerPixel;
  }
  uint16_t Get16(int window, int x, int y) {
    const uint8_t* p = At(window, x, y);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  uint32_t Get32(int window, int x, int y) {
    const uint8_t* p = At(window, x, y);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  bool Drawn(int window, int x, int y) {
    const TmqMapWindowInfo i = Info(window);
    const uint8_t* p = At(window, x, y);
    for (int k = 0; k < i.bytesPerPixel; ++k)
      if (p[k] != 0) return true;
    return false;
  }
  // The drawn columns of a row between from and to, as first and last (-1, -1 when none).
  std::pair<int, int> DrawnColumns(int window, int y, int from = 0, int to = kWidth - 1) {
    int first = -1, last = -1;
    for (int x = from; x <= to; ++x)
      if (Drawn(window, x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
  void SetClip(int16_t l, int16_t t, int16_t r, int16_t b) {
    const TmqRect16 a{l, t, r, b};
    ASSERT_EQ(tmq_ui_SetClipRects(&a, 1), 0);
  }

  std::unique_ptr<TmqTileRenderer> renderer_;
  std::unique_ptr<TmqCore> core_;
  std::unique_ptr<TmqHcState> state_;
  std::unique_ptr<TmqStyleTables> textTables_ = std::make_unique<TmqStyleTables>();
};

}  // namespace uitest
