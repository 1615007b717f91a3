// The online route's restriction block the data catalogue hands over. Input:
// the block. The notices are loaded from it and every notice, its text and
// the range query are read back.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "userdata/restriction/restrict_notices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> memory(tmq_ud_rn_GetMemorySize());
  if (tmq_ud_rn_Init(memory.data()) != 0) std::abort();
  if (tmq_ud_rn_LoadOnlineBlock(data, size) == 0) {
    const int32_t n = tmq_ud_rn_GetCount();
    if (n < 0 || n > kRnRouteCapacity) std::abort();
    for (int32_t i = 0; i < n; ++i) {
      TmqRestrictionNotice notice;
      if (tmq_ud_rn_Get(i, &notice) != 0) std::abort();
      uint8_t text[512];
      int32_t length = sizeof text;
      if (tmq_ud_rn_GetText(i, text, &length) != 0 || length < 0 || length > static_cast<int32_t>(sizeof text))
        std::abort();
    }
    int32_t found = 0;
    if (tmq_ud_rn_FindInRange(INT32_MIN, INT32_MAX, nullptr, &found) != 0 || found != n) std::abort();
  }
  tmq_ud_rn_Destroy();
  return 0;
}
