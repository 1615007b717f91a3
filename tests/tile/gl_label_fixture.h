// A label set drawn through the recording GL: a 32-bit scratch window, styled
// text with solid glyphs (every glyph pixel set, so the text's box shows in the
// uploaded pixels), and host hooks that record what they are asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_gl.h"
#include "tile/label/gl_label_draw.h"
#include "tile/label/gl_newer_labels.h"

namespace gl_label_fixture {

struct Host {
  std::vector<int> errors;
  std::vector<std::vector<int32_t>> drawn;  // {kind, image or class, x, y}: 0 icon, 1 symbol, 2 POI class
  bool aborted = false;
  bool newer = false;
  int hostTextCalls = 0;
  int routeSigns = 0;
};

inline Host* H(void* h) { return static_cast<Host*>(h); }

inline uint8_t* SolidGlyphs(const char16_t* text, int32_t size, int32_t capacity, uint8_t* buffer) {
  const int64_t n = tmq_tile_GlyphBytes(text, size);
  if (n > capacity) return nullptr;
  std::fill(buffer, buffer + n, uint8_t{0xFF});
  return buffer;
}

struct Fixture : ::testing::Test {
  test_support::RecordingGl gl;
  Host host;
  TmqLabelSet set;
  TmqTileView view;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(256 * 64 * 4);
  std::vector<uint8_t> glyphs = std::vector<uint8_t>(64 * 1024);
  TmqMapWindow scratch;
  TmqTextTarget text;
  TmqGlLabelDraw d;

  void SetUp() override {
    tmq_tile_label_InitSet(&set, 128);
    set.hooks.host = &host;
    set.hooks.fontSize = [](void*, int) { return int32_t{16}; };
    set.hooks.error = [](void* h, int code, int) { H(h)->errors.push_back(code); };
    set.hooks.aborted = [](void* h) { return H(h)->aborted; };
    set.hooks.newerData = [](void* h) { return H(h)->newer; };
    set.hooks.project = [](void*, const TmqTileView*, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
      *sx = x, *sy = y, *f = 1;
      return true;
    };
    set.labelOptions = kLabelBuildTextures;
    set.screenHeight = 480;
    set.displayFlags = 0x5;  // road names and road-number shields on
    view.mapRect = {0, 0, 100000, 100000};
    view.screenRect = {0, 0, 799, 479};
    scratch.flags = 4u << kWindowPixelTypeShift;
    scratch.width = 256, scratch.height = 64, scratch.stride = 256 * 4;
    scratch.pixelBuffer = pixels.data();
    text.glyphBuffer = glyphs.data();
    text.glyphBufferSize = static_cast<int32_t>(glyphs.size());
    text.renderGlyphs = SolidGlyphs;
    d.set = &set;
    d.gl = gl.ops();
    d.text = &text;
    d.host.host = &host;
    d.host.drawIcon = [](void* h, int32_t id, int32_t x, int32_t y, TmqMapWindow*) {
      H(h)->drawn.push_back({0, id, x, y});
    };
    d.host.drawMapSymbol = [](void* h, int32_t id, int32_t x, int32_t y, TmqMapWindow*) {
      H(h)->drawn.push_back({1, id, x, y});
    };
    d.host.filterPoiClass = [](void* h, int32_t cls, int32_t x, int32_t y, TmqMapWindow*) {
      H(h)->drawn.push_back({2, cls, x, y});
      return 1;
    };
  }

  static TmqTileLabel Label(const std::u16string& name, int32_t x0, int32_t y0, int32_t w, int32_t h,
                            uint32_t opacity = 255) {
    TmqTileLabel it{};
    it.state = label_state::kCollected | label_state::kTextureNew | (3u << label_state::kArrangeShift);
    it.look = opacity;
    it.width = static_cast<int16_t>(w), it.height = static_cast<int16_t>(h);
    it.rect[0] = x0, it.rect[1] = y0, it.rect[2] = x0 + w, it.rect[3] = y0 + h;
    it.anchor[0] = x0 + w / 2, it.anchor[1] = y0 + h / 2;
    it.textColour = 0xFF0000FFu;
    std::copy(name.begin(), name.end(), it.text);
    return it;
  }
  void AddPoi(const TmqTileLabel& it) { set.poi[static_cast<size_t>(set.poiCount++)] = it; }
  void AddShield(const TmqTileLabel& it) { set.shield[static_cast<size_t>(set.shieldCount++)] = it; }
  void AddRoad(const TmqTileLabel& it) { set.road[static_cast<size_t>(set.roadCount++)] = it; }
  uint32_t PassState() const { return set.passFlags & kLabelPassStateMask; }
  std::vector<int> QuadOpacities() const {
    std::vector<int> out;
    for (const auto& c : gl.Of("quad")) out.push_back(c.opacity);
    return out;
  }
};

// The box of lit pixels of an upload, or {-1, ...} when none is lit.
struct Box {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
inline Box LitBox(const test_support::GlCall& upload) {
  Box b;
  for (int y = 0; y < upload.height; ++y)
    for (int x = 0; x < upload.width; ++x)
      if (upload.pixels[static_cast<size_t>((y * upload.width + x) * 4 + 3)] != 0) {
        if (b.x0 < 0 || x < b.x0) b.x0 = x;
        if (b.y0 < 0 || y < b.y0) b.y0 = y;
        b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
      }
  return b;
}

}  // namespace gl_label_fixture
