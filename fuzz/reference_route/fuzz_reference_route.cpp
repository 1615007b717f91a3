// The reference-route file "ORouteParams.qvd": header and data-set check,
// section bounds, sizes and digests, the route's export against the record's
// area. A record taken back is written again and must read back the same.
#include <cstdlib>
#include <string>

#include "ud_fuzz.h"
#include "userdata/route/reference_route.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string dir = udfuzz::UserFolder("referenceroute");
  if (!fuzz::WriteFile(dir + "/" + kReferenceRouteFileName, data, size)) return 0;
  constexpr int32_t kEntries = 64, kPoints = 22;
  TmqReferenceRoute r;
  r.exportArea.assign(4096, 0);
  if (tmq_ud_or_LoadParams(&r, kEntries, kPoints) != 1) return 0;
  if (tmq_ud_or_SaveParams(r, static_cast<int32_t>(r.points.size())) != 0) return 0;
  TmqReferenceRoute back;
  back.exportArea.assign(4096, 0);
  if (tmq_ud_or_LoadParams(&back, kEntries, kPoints) != 1) std::abort();
  if (back.entries != r.entries || back.points != r.points || back.items != r.items || back.list1 != r.list1 ||
      back.list2 != r.list2 || back.request != r.request || back.block != r.block || back.distance != r.distance)
    std::abort();
  return 0;
}
