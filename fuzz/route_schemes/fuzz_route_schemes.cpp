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

#include "ud_fuzz.h"
#include "userdata/route/scheme_store.h"
#include "userdata/userdata.h"

namespace {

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
  const std::string dir = udfuzz::UserFolder("schemes");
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
