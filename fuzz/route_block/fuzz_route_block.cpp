// Route files: the route block (the route part of the route parameters file)
// and the export buffer of multi-route files. The first input byte selects the
// form: even, a route block read from memory and from a file; odd, an export
// buffer imported with the segment count of the second byte. What is read is
// written back and read again.
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "hml/porting.h"
#include "route_store.h"
#include "rp/record/route_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TmqRouteStore& store = fuzz::FreshRouteStore(3);
  const uint8_t form = data[0];
  if ((form & 1) == 0) {
    const uint8_t* block = data + 1;
    const int64_t n = static_cast<int64_t>(size - 1);
    if (tmq_rp_ReadRoute(&store, nullptr, -1, block, n, nullptr) == kRpOk) {
      std::vector<uint8_t> out(static_cast<size_t>(tmq_rp_GetRouteBlockSize(&store)));
      tmq_rp_WriteRoute(&store, nullptr, out.data(), static_cast<int64_t>(out.size()), nullptr);
      tmq_rp_ReadRoute(&store, nullptr, 0, out.data(), static_cast<int64_t>(out.size()), nullptr);
    }
    const std::string path = fuzz::FreshDir("routeblock") + "/RpParams.qvd";
    if (!fuzz::WriteFile(path, block, static_cast<size_t>(n))) return 0;
    if (void* f = tmq_port_FileOpenSized(path.c_str(), 1, nullptr)) {
      tmq_rp_LoadRouteBlock(&store, f);
      tmq_port_FileClose2(f);
    }
    return 0;
  }
  if (size < 2) return 0;
  TmqRoute head;
  head.segmentCount = static_cast<int16_t>(data[1]);
  const uint8_t* buf = data + 2;
  const int64_t n = static_cast<int64_t>(size - 2);
  tmq_rp_BindRouteBuffer(&head, buf, n);
  if (tmq_rp_ImportRoute(&store, &head, buf, n) == kRpOk) {
    std::vector<uint8_t> out(static_cast<size_t>(tmq_rp_ExportSize(store.head.segmentCount, store.linksUsed)));
    TmqRoute again;
    tmq_rp_ExportRoute(&store, &again, out.data(), static_cast<int64_t>(out.size()));
  }
  return 0;
}
