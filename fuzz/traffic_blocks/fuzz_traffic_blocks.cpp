// Traffic blocks received from the online data service: a class block and one or
// two line blocks (current and older layouts, grouped older blocks, 16- and 32-bit
// points) drawn into a small RGB565 window. Input: a mode byte (bit 0 lines
// without class records, bit 1 some conditions hidden, bit 2 two line blocks),
// a 16-bit little-endian class-block length, the class block, then the line
// block(s) (split at the middle when there are two).
#include <cstdint>
#include <memory>
#include <vector>

#include "dal/data_path/data_path.h"
#include "tile/tile.h"
#include "util/byte_io.h"

namespace {

constexpr int kSide = 64;

struct Rig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqStyleTables> style = std::make_unique<TmqStyleTables>();
  std::vector<uint16_t> pixels = std::vector<uint16_t>(kSide * kSide);
  TmqTrafficSettings settings;
  TmqTileView view;

  Rig() {
    TmqTileRenderer* r = renderer.get();
    tmq_tile_BuildPenTables(r);
    r->style = style.get();
    for (int16_t i = 1; i <= 3; ++i) {
      style->dayColours[i] = 0x0000FFu << (8 * (i - 1));
      style->lineStyles[i] = TmqLineStyle{i, static_cast<int16_t>(i * 2), static_cast<int16_t>(i == 3 ? 1 : 0), 0};
      style->rules[style->ruleCount++] = TmqDrawRule{static_cast<uint32_t>(10010 + i), 0, i, -1, 0, 0};
    }
    style->rules[style->ruleCount++] = TmqDrawRule{tmq_tile_TrafficAnyZoomKey(2 | 4u << 7), 0, 2, 1, 0, 0};
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | 2u << kWindowPixelTypeShift;
    w.width = w.height = kSide;
    w.stride = kSide * 2;
    w.drawWidth = w.drawHeight = kSide;
    w.drawClip = {0, 0, kSide - 1, kSide - 1};
    w.pixelBuffer = reinterpret_cast<uint8_t*>(pixels.data());
    w.workArea = &r->workArea;
    view.centreX = view.centreY = kSide / 2;
    view.screenCentreX = view.screenCentreY = kSide / 2;
    view.scale = 5000;
    view.drawMapRect = {0, 0, kSide - 1, kSide - 1};
  }
};

void Decode16(uint32_t, uint16_t u, uint16_t v, int32_t* x, int32_t* y) {
  *x = u >> 10;
  *y = v >> 10;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  static Rig rig;
  const uint8_t mode = data[0];
  const size_t classBytes = rd_u16(data + 1);
  if (3 + classBytes > size) return 0;
  // Each block in an allocation of its own exact size, so that any read past it is seen.
  std::vector<uint8_t> classBlock(data + 3, data + 3 + classBytes);
  const uint8_t* lines = data + 3 + classBytes;
  const size_t lineBytes = size - 3 - classBytes;
  const size_t firstBytes = (mode & 4) != 0 ? lineBytes / 2 : lineBytes;
  std::vector<uint8_t> first(lines, lines + firstBytes);
  std::vector<uint8_t> second(lines + firstBytes, lines + lineBytes);

  tmq_tile_InitTrafficSettings(rig.renderer.get(), &rig.settings);
  tmq_tile_SetTrafficSetting(&rig.settings, kTrafficSetNoClassTable, mode & 1);
  tmq_tile_SetTrafficSetting(&rig.settings, kTrafficSetHidden, (mode & 2) != 0 ? 0x0F0 : 0);
  std::vector<TmqTrafficClass> classes(classBytes / kTrafficClassRecordSize + 1);
  TmqTrafficClassBlock cb;
  tmq_tile_ReadTrafficClassBlock(classBlock.data(), static_cast<int32_t>(classBlock.size()), classes.data(),
                                 static_cast<int32_t>(classes.size()), &cb);
  TmqTrafficContext ctx;
  ctx.renderer = rig.renderer.get();
  ctx.settings = &rig.settings;
  ctx.decodePoint16 = Decode16;
  const TmqTrafficBlockRef refs[2] = {{first.data(), static_cast<int32_t>(first.size())},
                                      {second.data(), static_cast<int32_t>(second.size())}};
  tmq_tile_DrawTrafficBlocks(&ctx, &rig.view, refs, (mode & 4) != 0 ? 2 : 1, cb.count > 0 ? cb.records : nullptr,
                             cb.count, 0);

  // The same blocks fed to a GL layer builder, served as the blocks of one cell.
  static const std::vector<uint8_t>* lineBlock;
  static const std::vector<uint8_t>* classPart;
  lineBlock = &first;
  classPart = &classBlock;
  ctx.query = [](const TmqFeatureKey* key, TmqDalCell* cell) {
    const bool isLine = key->p5 == kTrafficLineSubKind || key->p6 == kTrafficLineSubKind;
    const std::vector<uint8_t>& b = isLine ? *lineBlock : *classPart;
    if (b.empty()) return 205;
    cell->data = b.data();
    cell->size = static_cast<int32_t>(b.size());
    return 0;
  };
  ctx.release = [](TmqDalCell*) { return 0; };
  TmqTrafficGlBuilder builder;
  builder.takeRule = [](void*, const TmqDrawRule*, int32_t) { return 0; };
  builder.takePoints = [](void* user, const uint8_t* points, int32_t, int32_t, int32_t format, int32_t count) {
    // The run handed on lies inside the line block.
    const auto* b = static_cast<const std::vector<uint8_t>*>(user);
    const size_t bytes = static_cast<size_t>(count) * (format == 1 ? 4 : 8);
    if (points < b->data() || points + bytes > b->data() + b->size()) __builtin_trap();
    return 0;
  };
  builder.user = &first;
  int32_t cells[kWorkCellCount] = {1};
  int32_t stamp;
  tmq_tile_FeedTrafficGl(&ctx, &rig.view, cells, 1, 15, &builder, &stamp);
  return 0;
}
