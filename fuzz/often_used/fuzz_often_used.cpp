// The frequently-used-places file ("OffenUsedParams.qvd"). Input: a capacity
// byte (1-16), then the file. The store loads it (a damaged file is kept
// aside), every place is read, the bytes are taken as a file image and
// merged as an image from the service; a place is set and the store
// reloaded: what was written reads back.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ud_fuzz.h"
#include "userdata/often/often_used.h"

namespace {

void ReadAll() {
  const int32_t n = tmq_ud_often_GetCount();
  uint8_t place[kOftenUsedCallerSize];
  for (int32_t i = 0; i < n; ++i)
    if (tmq_ud_often_GetItem(i, place) != 0) std::abort();
  const int32_t set = tmq_ud_often_BuildView();
  if (set < 0 || set > n) std::abort();
  for (int32_t i = 0; i < set; ++i)
    if (tmq_ud_often_GetItem(i, place) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 17)) return 0;
  const std::string dir = udfuzz::UserFolder("often_used");
  if (!fuzz::WriteFile(dir + "/" + kOftenUsedFileName, data + 1, size - 1)) return 0;
  const int16_t capacity = static_cast<int16_t>((data[0] & 15) + 1);
  tmq_ud_often_Setup(capacity);
  tmq_ud_often_Load();
  ReadAll();
  tmq_ud_often_LoadFromBuffer(data + 1, static_cast<int32_t>(size - 1));
  tmq_ud_often_ImportMerge(data + 1, static_cast<int32_t>(size - 1));
  ReadAll();
  // ReadAll ends with the view of the set places built, and an index goes into
  // the view while it exists; the count drops it, so index 0 is slot 0 (home),
  // the slot read back below.
  tmq_ud_often_GetCount();
  uint8_t place[kOftenUsedCallerSize] = {};
  place[often_item::kName] = 'n';
  place[often_item::kX] = 1;
  if (tmq_ud_often_SetItem(0, place) != 0 || tmq_ud_often_WriteFile() != 0) std::abort();
  tmq_ud_often_Setup(capacity);
  tmq_ud_often_Load();
  uint8_t back[kOftenUsedCallerSize];
  if (tmq_ud_often_GetItem(0, back) != 0 || std::memcmp(back, place, often_item::kFlags) != 0) std::abort();
  tmq_ud_often_Release();
  return 0;
}
