// The GL label blocks the GL map scene hands to the newer label layout. Input:
// the number of road-name records (byte 0, low 4 bits) and of shield records
// (byte 1, low 4 bits), their 32-bit offsets, then the block's data. The block is
// collected twice into one label set (the second pass meets the labels of the
// first), with a flat view and a tilted one.
#include <cstring>
#include <vector>

#include "tile/label/gl_label_blocks.h"
#include "util/byte_io.h"

namespace {

int ProjectRect(void*, float x, float y, float z, float w, float h, int32_t box[4]) {
  box[0] = static_cast<int32_t>(x - w / 2), box[1] = static_cast<int32_t>(y - h / 2);
  box[2] = static_cast<int32_t>(x + w / 2), box[3] = static_cast<int32_t>(y + h / 2);
  return z < 0 ? -1 : 0;
}
void ProjectPoint(void*, double x, double y, double z, int32_t* sx, int32_t* sy, float* f) {
  *sx = static_cast<int32_t>(x), *sy = static_cast<int32_t>(y), *f = z < 0 ? -1.0f : 1.0f;
}
bool Style(void*, const TmqTileView*, int32_t cls, TmqLabelSetRoadStyle* s) {
  *s = TmqLabelSetRoadStyle{cls & 3, 16, 0, 0xFFFFFF, 0x202020};
  return true;
}
int ShieldLayout(void*, const char16_t* text, int* w, int* h) {
  int n = 0;
  while (n < 20 && text[n] != 0) ++n;
  *w = 8 * n + 8, *h = 18;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const int roads = data[0] & 0xF, shields = data[1] & 0xF;
  ByteReader in(data + 2, size - 2);
  std::vector<uint32_t> roadOffsets, shieldOffsets;
  for (int i = 0; i < roads; ++i) roadOffsets.push_back(in.u32());
  for (int i = 0; i < shields; ++i) shieldOffsets.push_back(in.u32());
  if (!in.ok()) return 0;
  std::vector<uint8_t> bytes(in.here(), in.here() + in.remaining());
  TmqGlLabelBlock block;
  block.data = bytes.data();
  block.dataSize = static_cast<int64_t>(bytes.size());
  block.flags = 1u | 2u | static_cast<uint32_t>(roads) << 4 | static_cast<uint32_t>(shields) << 18;
  block.roadOffsets = roadOffsets.data();
  block.shieldOffsets = shieldOffsets.data();

  TmqGlLabelOps ops;
  ops.projectLabelRect = ProjectRect;
  ops.projectPointScaled = ProjectPoint;
  TmqLabelSet set;
  tmq_tile_label_InitSet(&set, 128);
  set.hooks.labelStyle = Style;
  set.hooks.shieldLayout = ShieldLayout;
  set.displayFlags = 0x5;
  TmqGlLabelDraw d;
  d.set = &set;
  d.gl = &ops;
  TmqTileView view;
  view.mapRect = {0, 0, 100000, 100000};
  view.screenRect = {0, 0, 799, 479};
  tmq_tile_newlabel_CollectGlBlocks(&d, &view, &block, 1);
  d.view3d = 1, d.windowRenderKind = 2;
  tmq_tile_newlabel_CollectGlBlocks(&d, &view, &block, 1);
  return 0;
}
