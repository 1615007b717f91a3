// The avoided-roads file "AvoidedRoads.qvd". Input: a capacity byte (1-16),
// then the file. The store loads it (a damaged one is kept aside); every
// entry and its link count are read; the first entry is deleted and the store
// saved and loaded again: it must read back what it wrote.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ud_fuzz.h"
#include "userdata/avoid/avoided_roads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 17)) return 0;
  const std::string dir = udfuzz::UserFolder("avoided");
  if (!fuzz::WriteFile(dir + "/" + kAvoidFileName, data + 1, size - 1)) return 0;
  tmq_ud_avoid_Setup(static_cast<int16_t>((data[0] & 15) + 1));
  if (tmq_ud_avoid_Load() == 0) {
    const int32_t n = tmq_ud_avoid_GetCount();
    for (int32_t i = 0; i < n; ++i) {
      uint8_t e[kAvoidEntrySize];
      int32_t links = 0;
      if (tmq_ud_avoid_GetEntry(i, e) != 0 || tmq_ud_avoid_GetEntryLinkCount(i, &links) != 0) std::abort();
    }
    if (n > 0) tmq_ud_avoid_Delete(0);
    const int32_t kept = tmq_ud_avoid_GetCount();
    if (tmq_ud_avoid_Save() == 0 && (tmq_ud_avoid_Load() != 0 || tmq_ud_avoid_GetCount() != kept)) std::abort();
  }
  tmq_ud_avoid_Release();
  return 0;
}
