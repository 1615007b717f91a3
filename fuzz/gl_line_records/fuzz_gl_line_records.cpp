// The line records of a map cell as the GL line builder reads them. Input:
// byte 0 the record kind (plain, road, long plain, newer road by its low two
// bits), byte 1 the feature class, byte 2 the number of 4-byte cell points that
// follow, then the points and the record itself.
#include <cstdint>
#include <vector>

#include "tile/ogl/scene/line_records.h"
#include "util/byte_io.h"

namespace {

int Levels(void*, int32_t id, int8_t* start, int8_t* end) {
  *start = static_cast<int8_t>(id), *end = static_cast<int8_t>(id >> 8);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 16)) return 0;
  static const int kKinds[4] = {kGlLineRecordPlain, kGlLineRecordRoad, kGlLineRecordPlainLong, kGlLineRecordRoadNewer};
  const int kind = kKinds[data[0] & 3];
  const int32_t featureClass = data[1];
  ByteReader in(data + 3, size - 3);
  const std::vector<uint8_t> points = [&] {
    const ByteSpan s = in.span(static_cast<size_t>(data[2]) * kGlCellPointBytes);
    return std::vector<uint8_t>(s.data, s.data + s.size);
  }();
  if (!in.ok()) return 0;
  const std::vector<uint8_t> record(in.here(), in.here() + in.remaining());
  std::vector<uint8_t> reversed(static_cast<size_t>(kGlLineMaxPoints) * kGlCellPointBytes);
  TmqGlLineRecord r;
  const int32_t rc =
      tmq_gl_ReadLineRecord(kind, ByteSpan(record.data(), record.size()), ByteSpan(points.data(), points.size()),
                            featureClass, &Levels, nullptr, reversed.data(), static_cast<int32_t>(reversed.size()), &r);
  if (rc != 0) return 0;
  // Every point the record names must be readable.
  uint32_t sum = 0;
  for (int32_t i = 0; i < r.count; ++i) sum += rd_u32(r.points + static_cast<size_t>(i) * kGlCellPointBytes);
  return sum == 0xFFFFFFFFu ? 0 : 0;
}
