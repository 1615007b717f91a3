// The area records of a map cell as the GL area builder reads them, and the
// outline steps that follow on the points read: cleaning, turning, cutting at
// crossings and triangulation into a layer record. Input: byte 0 the record
// kind (plain, floor, plus-block area by its value modulo 3), byte 1 the size
// of the layer block in KiB, then for plus-block areas a 16-bit length of the
// record followed by the record and its part 1; otherwise the record.
#include <cstdint>
#include <memory>
#include <vector>

#include "tile/ogl/scene/area_builder.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/line_records.h"
#include "tile/ogl/scene/window_scratch.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  static const int kKinds[3] = {kGlAreaRecordPlain, kGlAreaRecordFloor, kGlAreaRecordPlus};
  const int kind = kKinds[data[0] % 3];
  ByteReader in(data + 2, size - 2);
  ByteSpan record, part1;
  if (kind == kGlAreaRecordPlus) {
    const uint16_t length = in.u16();
    record = in.span(length);
    part1 = in.span(in.remaining());
  } else {
    record = in.span(in.remaining());
  }
  if (!in.ok()) return 0;
  const std::vector<uint8_t> recordCopy(record.data, record.data + record.size);
  const std::vector<uint8_t> partCopy(part1.data, part1.data + part1.size);
  TmqGlAreaRecord a;
  if (tmq_gl_ReadAreaRecord(kind, ByteSpan(recordCopy.data(), recordCopy.size()),
                            ByteSpan(partCopy.data(), partCopy.size()), &a) != 0)
    return 0;

  // The points as metres, cleaned as the builder appends them and closed.
  auto scratch = std::make_unique<TmqGlWindowScratch>();
  int32_t n = 0;
  const size_t stride = kind == kGlAreaRecordPlus ? kGlPlusPointBytes : kGlCellPointBytes;
  for (int32_t i = 0; i < a.count; ++i) {
    const uint8_t* q = a.points + static_cast<size_t>(i) * stride;
    TmqGlFloatPoint p;
    if (kind == kGlAreaRecordPlus) {
      p = {static_cast<float>(rd_i32(q)) / 64, static_cast<float>(rd_i32(q + 4)) / 64,
           static_cast<float>(tmq_gl_PlusPointLevel(q))};
    } else {
      p = {static_cast<float>(rd_u16(q)), static_cast<float>(rd_u16(q + 2)), 0.0f};
    }
    n = tmq_gl_AppendOutlinePoint(scratch->points, n, p);
  }
  if (n >= 3) n = tmq_gl_AppendOutlinePoint(scratch->points, n, scratch->points[0]);

  const uint32_t blockBytes = (static_cast<uint32_t>(data[1]) + 1) * 1024;
  std::vector<uint32_t> block(blockBytes / 4);
  TmqGlLayerBatch batches[2] = {};
  TmqGlLayer layer{};
  layer.batches = batches;
  layer.SetBatchCapacity(2);
  layer.SetGroup(kind == kGlAreaRecordPlus ? kGlGroupPlus : kGlGroupAreas);
  layer.state |= kGlLayerStencil;
  layer.poolBlock = reinterpret_cast<uint8_t*>(block.data());
  layer.poolSize = blockBytes;
  layer.vertices = reinterpret_cast<TmqGlVertex*>(block.data());
  batches[0].fillList = batches[0].borderList = block.data() + block.size();
  const int batch = tmq_gl_AddLayerBatch(&layer, nullptr, 3, 20, kGlTexturedAreaBatchKind, 0);
  uint32_t used = 0;
  const float origin[2] = {0, 0};
  const TmqGlAreaTarget target{&layer, &used, batch, 20, origin, 8.0f, 4.0f};
  tmq_gl_FillAreaOutline(&target, scratch->points, n, scratch->cutRing);
  // Every index the outline added names a vertex of the record.
  uint32_t bad = 0;
  for (int32_t i = 0; i < batches[0].fillCount; ++i)
    bad += batches[0].fillList[i] >= static_cast<uint32_t>(layer.vertexCount);
  for (int32_t i = 0; i < layer.groundCount; ++i)
    bad += layer.groundList[i] >= static_cast<uint32_t>(layer.vertexCount);
  if (bad != 0 || used > blockBytes) __builtin_trap();
  return 0;
}
