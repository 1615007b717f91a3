// An itinerary file (kind 1, "DetourItinerary.qvd"). Input: a capacity byte
// (1-16), then the file. The kind is selected and loaded (a damaged file is
// kept aside); every record is read with room for a few points and numbers,
// in place with the size the store asks for; the bytes are merged as an image
// from the service; a record is added and the kind reloaded: what was written
// reads back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ud_fuzz.h"
#include "userdata/itinerary/itinerary_store.h"

namespace {

void ReadAll() {
  const int32_t n = tmq_ud_it_GetCount();
  for (int32_t i = 0; i < n; ++i) {
    TmqItineraryPoint l[3];
    uint8_t data[16];
    l[0].data = data;
    l[0].length = sizeof data;
    uint16_t nums[3];
    TmqItinerary r;
    r.list1 = r.list2 = r.list3 = l;
    r.count1 = r.count2 = 3;
    r.word4 = 3u << kItineraryList3Shift;
    r.numbers1 = r.numbers2 = nums;
    r.length1 = r.length2 = 3;
    tmq_ud_it_Get(i, &r);
    if (r.count1 > 3 || r.length2 > 3 || l[0].length > 16) std::abort();
    const int32_t need = tmq_ud_it_GetRecordBufferSize(i);
    if (need > 0) {
      std::vector<uint8_t> buffer(static_cast<size_t>(need));
      TmqItinerary* in = nullptr;
      if (tmq_ud_it_GetInPlace(i, &in, buffer.data(), need) == 0 && in == nullptr) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 17)) return 0;
  const std::string dir = udfuzz::UserFolder("itineraries");
  if (!fuzz::WriteFile(dir + "/" + tmq_ud_it_FileName(1), data + 1, size - 1)) return 0;
  int16_t caps[kItineraryKinds] = {};
  caps[1] = static_cast<int16_t>((data[0] & 15) + 1);
  tmq_ud_it_Setup(caps);
  tmq_ud_it_SelectKind(1);
  ReadAll();
  tmq_ud_it_ImportMerge(data + 1, static_cast<int32_t>(size - 1));
  ReadAll();
  TmqItinerary added;
  added.name[0] = u'n';
  const int32_t before = tmq_ud_it_GetCount();
  if (tmq_ud_it_Add(&added) == 0) {
    tmq_ud_it_Reload();
    if (tmq_ud_it_GetCount() != before + 1) std::abort();
  }
  tmq_ud_it_Release();
  return 0;
}
