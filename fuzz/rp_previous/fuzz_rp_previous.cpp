// The previous-route file: its bytes read back into a kept-route record. The
// body checksum is set by the target so that the fuzzer reaches the point and
// snapshot checks behind it.
#include <zlib.h>

#include <vector>

#include "core/engine_creation.h"
#include "rp/module/previous_route.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace previous_form;
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  if (size >= static_cast<size_t>(kHeadSize)) {
    uint8_t* b = bytes.data();
    const uint32_t body = std::min<uint32_t>(rd_u32(b + kBodySize), static_cast<uint32_t>(size - kHeadSize));
    wr_u32(b + kBodyCrc, static_cast<uint32_t>(::crc32(0L, b + kHeadSize, body)));
  }
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  params.countG = 20;
  params.countH = 20;
  params.countI = 74;
  TmqHcRpState state;
  tmq_hc_rp_InitState(&state, &params);
  tmq_hc_rp_SetState(&state);
  TmqPreviousRoute record;
  tmq_hc_rp_DecodePrevious(bytes.data(), static_cast<int64_t>(bytes.size()), &record);
  tmq_hc_rp_SetState(nullptr);
  return 0;
}
