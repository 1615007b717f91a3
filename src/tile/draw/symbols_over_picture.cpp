// The POIs' class symbols drawn over a GL picture read back into a map
// window. The GL labels were placed without them, so each symbol keeps off
// the names they drew (the boxes the GL label drawing left in the renderer).
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/script.h"
#include "tile/draw/draw.h"

namespace {

using Box = std::array<int32_t, 4>;

std::string BoxList(const std::vector<Box>& boxes) {
  std::string out = "[";
  for (const Box& b : boxes) {
    if (out.size() > 1) out += ",";
    out += "[" + std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + "," +
           std::to_string(b[3]) + "]";
  }
  return out + "]";
}

// The pixels of a top-down 16-bit window inside the name boxes that differ
// between two copies of it: the name pixels the symbols covered.
int32_t CoveredNamePixels(const TmqMapWindow& w, const std::vector<uint8_t>& before, const std::vector<Box>& names) {
  const int32_t width = w.width, height = w.height, stride = w.stride;
  int32_t changed = 0;
  std::vector<uint8_t> counted(static_cast<size_t>(width) * height, 0);
  for (const Box& b : names) {
    for (int32_t y = std::max(b[1], 0); y <= std::min(b[3], height - 1); ++y)
      for (int32_t x = std::max(b[0], 0); x <= std::min(b[2], width - 1); ++x) {
        const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 2;
        uint8_t& seen = counted[static_cast<size_t>(y) * width + x];
        if (seen != 0) continue;
        seen = 1;
        if (std::memcmp(before.data() + at, w.pixelBuffer + at, 2) != 0) ++changed;
      }
  }
  return changed;
}

}  // namespace

int tmq_tile_DrawSymbolsOverGlPicture(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (r == nullptr || v == nullptr || window < 0 || window >= kMapWindowCount) return -1;
  TmqMapWindow& w = r->windows[window];
  TmqGlSceneSettings::SymbolsOverPicture& pass = r->glScene.symbolsOverPicture;
  pass.drawn.clear();
  pass.keptOff = 0;
  // A scripted run measures what the symbols changed inside the names.
  const bool measure = plat::journal_active() && w.pixelBuffer != nullptr && w.stride >= 2 * w.width;
  std::vector<uint8_t> before;
  if (measure) before.assign(w.pixelBuffer, w.pixelBuffer + static_cast<size_t>(w.stride) * w.height);
  pass.running = true;
  const int rc = tmq_tile_DrawPointFeaturesClassic(r, v, window);
  pass.running = false;
  if (!measure) return rc;
  // Told whenever it changes, with the boxes, so that a run's check can test them on its snaps.
  static std::string last;
  std::string fields = std::string("\"view\":\"") + (v->Kind() == kViewKindPerspective ? "3d" : "flat") + "\"" +
                       ",\"rotation\":" + std::to_string(v->rotation) +
                       ",\"symbols\":" + std::to_string(pass.drawn.size()) +
                       ",\"kept_off\":" + std::to_string(pass.keptOff) +
                       ",\"covered_name_pixels\":" + std::to_string(CoveredNamePixels(w, before, r->glScene.nameBoxes)) +
                       ",\"names\":" + BoxList(r->glScene.nameBoxes) +
                       ",\"road_name_boxes\":" + std::to_string(r->glScene.roadNameBoxes) +
                       ",\"drawn\":" + BoxList(pass.drawn);
  if (fields == last) return rc;
  last = fields;
  plat::journal_event("gl_symbols", fields);
  return rc;
}
