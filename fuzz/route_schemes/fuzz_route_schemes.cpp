// The route-scheme file "RPRouteSchemeParams.qvd" and the older
// "RPParams.qvd" it imports. Input: a selector byte (bit 0: the bytes are the
// older file; bits 1-3: the store's capacity - 1), then the file.
//
// The store loads the file (a damaged one is kept aside, a foreign one left),
// every scheme is read with room for a few points, the bytes are merged as an
// export image, the store is exported and its image merged back, a scheme is
// added and the store reloaded: what it reads back must be what it wrote.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "fuzz_util.h"
#include "userdata/route/scheme_store.h"
#include "userdata/userdata.h"

namespace {

void* HostAlloc(size_t n) { return std::malloc(n ? n : 1); }
void HostFree(void* p) { std::free(p); }

TmqHcState* Core() {
  static TmqHcState* state = [] {
    TmqHostServices hs{};
    hs.alloc = HostAlloc;
    hs.free = HostFree;
    if (tmq_hc_InitCore(tmq_hc_GetContext(), 0, &hs) != 0) std::abort();
    auto* s = new TmqHcState{};
    tmq_hc_GetCore()->state = s;
    return s;
  }();
  return state;
}

void ReadAll() {
  const int32_t n = tmq_ud_rs_GetCount();
  for (int32_t i = 0; i < n; ++i) {
    TmqSchemePoint l1[3], l2[3];
    TmqRouteScheme s;
    s.list1 = l1;
    s.count1 = 3;
    s.list2 = l2;
    s.count2 = 3;
    if (tmq_ud_rs_Get(i, &s) != 0 || s.count1 > 3 || s.count2 > 3) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  TmqHcState* state = Core();
  const std::string dir = fuzz::FreshDir("schemes");
  std::strncpy(state->userDataFolder, dir.c_str(), TMQ_PATH_FIELD - 1);
  const bool older = (data[0] & 1) != 0;
  const int16_t capacity = static_cast<int16_t>(((data[0] >> 1) & 7) + 1);
  if (!fuzz::WriteFile(dir + "/" + (older ? kSchemeOldFileName : kSchemeFileName), data + 1, size - 1)) return 0;
  tmq_ud_rs_Setup(capacity);
  tmq_ud_rs_Load();
  ReadAll();
  tmq_ud_rs_FindByName(u"x");
  tmq_ud_rs_Merge(data + 1, static_cast<int32_t>(size - 1));
  ReadAll();
  std::vector<uint8_t> image(static_cast<size_t>(tmq_ud_rs_GetExportSize()));
  uint32_t crc = 0;
  if (tmq_ud_rs_Export(image.data(), static_cast<int32_t>(image.size()), &crc) == 0 &&
      tmq_ud_rs_Merge(image.data(), static_cast<int32_t>(image.size())) > 0 && tmq_ud_rs_GetCount() > 0)
    std::abort();  // the store's own image always merges
  TmqRouteScheme added;
  added.name[0] = u'n';
  const int32_t before = tmq_ud_rs_GetCount();
  if (tmq_ud_rs_Add(&added) == 0) {
    tmq_ud_rs_Load();
    const int32_t after = tmq_ud_rs_GetCount();
    if (after != (before < capacity ? before + 1 : capacity)) std::abort();  // what was written reads back
  }
  tmq_ud_rs_Release();
  return 0;
}
