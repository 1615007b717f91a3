// The handwriting recogniser's pen input (the input is the point array):
// bytes 0-1 the class mask, 2-3 the options, byte 4 bit 0 set: no end mark
// (the array is cut at 1000 pairs), then the (x, y) pairs as 16-bit little
// endian values. The result must be the context's block, hold at most ten
// codes and no code 0. Byte 4 bit 1 set: the context has a learned table made
// of the rest of the bytes instead (one context per input: the class match of
// each recognition is most of the time an input takes).
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "hwr/hwr.h"
#include "util/byte_io.h"

namespace {
constexpr int kPairs = hwr::kMaxInputPairs;

const uint16_t* Check(void* context, uint16_t mask, uint16_t options, const int16_t* points) {
  const uint16_t* r = tmq_hwr_Recognize(context, mask, options, points);
  if (r == nullptr) std::abort();
  if (r[0] > hwr::kCandidateLimit) std::abort();
  for (int i = 0; i < r[0]; ++i)
    if (r[1 + i] == 0) std::abort();
  return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteSpan in{data, size};
  if (!in.has(0, 5)) return 0;
  const uint16_t mask = in.u16(0), options = in.u16(2);
  const bool open = (in.u8(4) & 1) != 0;
  // Exactly as many pairs as the recogniser may read.
  std::vector<int16_t> points(2 * kPairs, open ? 0 : hwr::kInputEnd);
  const size_t pairs = std::min<size_t>((size - 5) / 4, kPairs);
  for (size_t i = 0; i < pairs; ++i) {
    points[2 * i] = static_cast<int16_t>(in.u16(static_cast<int64_t>(5 + 4 * i)));
    points[2 * i + 1] = static_cast<int16_t>(in.u16(static_cast<int64_t>(7 + 4 * i)));
  }
  static std::vector<uint8_t> context(tmq_hwr_GetContextSize());
  std::fill(context.begin(), context.end(), 0);
  if ((in.u8(4) & 2) == 0) {
    if (tmq_hwr_Open(context.data(), nullptr) != 0) std::abort();
    // Again after a character: the context keeps the ideograph it recognised,
    // and only that differs from the first call (a first answer that is no
    // ideograph leaves the context as it was, and the call would repeat itself).
    const uint16_t* first = Check(context.data(), mask, options, points.data());
    if (first[0] > 0 && (first[hwr::kResultClassAt] & hwr::kHanMain) != 0)
      Check(context.data(), mask, options, points.data());
  } else {
    // The same input against a learned table built from the input bytes.
    static std::vector<uint8_t> table(63620, 0);
    std::fill(table.begin(), table.end(), 0);
    std::memcpy(table.data(), "AI90GB", 6);
    const size_t copy = std::min(table.size() - 6, size - 5);
    std::memcpy(table.data() + 6, data + 5, copy);
    tmq_hwr_Open(context.data(), table.data());
    Check(context.data(), mask, options, points.data());
  }
  tmq_hwr_Close(context.data());
  return 0;
}
