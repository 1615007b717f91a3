// Plus-block records of a map cell (layer code '+') through the GL plus-block
// dispatcher into a layer record: the record header, part 1 with its points
// and part 2 with the widths, heading and sub-classes, for areas, roads and
// point objects. Input: byte 0 the group kind (area, road, point by its value
// modulo 3), byte 1 the feature class, byte 2 the layer block in KiB, then a
// 16-bit length and the record, a 16-bit length and part 1, and part 2. The
// record's part offsets are set to where the parts lie. Roads go on through
// the line builder (their end cut, points and lane data) into the lane
// markings of their part 2's marking entries, the first of which has a rule.
#include <cstdint>
#include <memory>
#include <vector>

#include "dal/base/cell_block_layout.h"
#include "dal/data_path/work_area.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/layer_build.h"
#include "tile/ogl/scene/line_builder.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/scene/plus_roads.h"
#include "tile/ogl/scene/plus_block_builders.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/ogl/texture/style_textures.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

constexpr int kPlusLayer = 43;
constexpr int kPart1Offset = 16;
constexpr int kPart2Offset = 20;
constexpr int kRecordCode = 12;
constexpr int kHeaderBytes = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 16)) return 0;
  static const int kKinds[3] = {kGlPlusArea, kGlPlusRoad, kGlPlusPoint};
  const int kind = kKinds[data[0] % 3];
  const int32_t cls = data[1] % 16;
  ByteReader in(data + 3, size - 3);
  const ByteSpan record = in.span(in.u16());
  const ByteSpan part1 = in.span(in.u16());
  const ByteSpan part2 = in.span(in.remaining());
  if (!in.ok() || record.size < kHeaderBytes) return 0;

  std::vector<uint8_t> block(cell_block::kHeaderSize, 0);
  block[cell_block::kLayer] = kPlusLayer;
  const size_t rec = block.size();
  block.insert(block.end(), record.data, record.data + record.size);
  wr_u32(block.data() + rec + kPart1Offset, static_cast<uint32_t>(block.size()));
  block.insert(block.end(), part1.data, part1.data + part1.size);
  wr_u32(block.data() + rec + kPart2Offset, static_cast<uint32_t>(block.size()));
  block.insert(block.end(), part2.data, part2.data + part2.size);

  // Styles for the key of the feature, so that every builder is reached.
  static auto* tables = new TmqStyleTables();
  static auto* renderer = new TmqTileRenderer();
  static auto* scratch = new TmqGlWindowScratch();
  static std::vector<uint32_t> store(8192);
  renderer->style = tables;
  scratch->outlineStore = reinterpret_cast<uint8_t*>(store.data());
  scratch->outlineStoreSize = static_cast<int32_t>(store.size() * 4);
  const uint32_t key =
      tmq_gl_PlusStyleKey(cls, rd_u32(block.data() + rec + kRecordCode), part2.data, static_cast<int64_t>(part2.size));
  tables->classStyles[0] = {key, 0, 0};
  tables->classStyleCount = 1;
  tables->classes[0].classValue = key;
  tables->classCount = 1;
  tables->rules[0] = {key, 0, 1, -1, 0, 0};
  tables->lineStyles[1] = {1, 2, 0, 0};
  // The rule of the first marking entry's key.
  const ByteSpan p2(part2.data, part2.size);
  const int64_t mark = kGlPlusEntries + static_cast<int64_t>(tmq_gl_PlusLaneEntries(p2)) * kGlPlusEntryBytes;
  tables->rules[1] = {tmq_gl_LaneMarkingKey(p2.u32(mark), p2.u32(mark + 4)), 0, 1, -1, 0, 0};
  tables->ruleCount = 2;
  static const TmqGlSceneOps ops = {nullptr, nullptr, nullptr, nullptr, nullptr, &tmq_gl_LineFeatureOfQuery};
  renderer->glScene.ops = &ops;
  static TmqTileView view{};
  view.flags = kViewMetricWidths;
  view.metresPerPixelX = view.metresPerPixelY = 0.5;
  renderer->windows[0].view = &view;
  static TmqGlStyleSource sources[2];
  static TmqGlFeatureBuilders builders;
  builders.line = &tmq_gl_BuildLineFeature;
  builders.ruleSources = sources;
  builders.ruleSourceCount = 2;

  const uint32_t blockBytes = (static_cast<uint32_t>(data[2]) + 1) * 1024;
  std::vector<uint32_t> pool(blockBytes / 4);
  std::vector<TmqGlLayerBatch> batches(kGlPlusBatches);
  TmqGlLayer layer{};
  layer.batches = batches.data();
  layer.SetBatchCapacity(kGlPlusBatches);
  layer.SetGroup(kGlGroupPlus);
  layer.state |= kGlLayerStencil;
  layer.poolBlock = reinterpret_cast<uint8_t*>(pool.data());
  layer.poolSize = blockBytes;
  layer.vertices = reinterpret_cast<TmqGlVertex*>(pool.data());
  layer.resolutionX = layer.resolutionY = 0.5;
  batches[0].fillList = batches[0].borderList = pool.data() + pool.size();
  uint32_t used = 0;
  int32_t endCapacity = 0, endCount = 0, styleIndex = 0;
  TmqGlBuildContext context{&used, &layer, &endCapacity, &endCount, &styleIndex};
  context.scratch = scratch;
  TmqTileFeatureQuery visit;
  visit.userData = &context;
  TmqGlLayerVisit walk;
  walk.build = &context;
  walk.renderer = renderer;
  walk.view = &view;
  walk.builders = &builders;
  context.visit = &walk;

  TmqDalCell cursor{};
  cursor.data = block.data();
  cursor.size = static_cast<int32_t>(block.size());
  cursor.x_step = cursor.y_step = 36;
  cursor.x1 = cursor.y1 = 0xFFFF * 36;
  cursor.group.type = static_cast<int16_t>(kind);
  cursor.group.word = cls;
  cursor.group.record = block.data() + rec;
  for (int i = 0; i < 2; ++i) tmq_gl_BuildPlusFeature(&visit, renderer, &cursor);

  if (used > blockBytes) __builtin_trap();
  for (int b = 0; b < layer.BatchCount(); ++b)
    for (int32_t i = 0; i < batches[b].fillCount; ++i)
      if (batches[b].fillList[i] >= static_cast<uint32_t>(layer.vertexCount)) __builtin_trap();
  return 0;
}
