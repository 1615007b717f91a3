// The multi-route file "MultiRoutes.qvd": header check, request identifier,
// slot bounds and digests, every taken route bound and imported into a route
// store. A set taken back is written again and must read back the same.
#include <cstdlib>
#include <cstring>
#include <string>

#include "route_store.h"
#include "rp/record/route_record.h"
#include "ud_fuzz.h"
#include "userdata/route/multi_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * kMultiRouteSlot + kMultiRouteHeaderLength) return 0;
  const std::string dir = udfuzz::UserFolder("multiroutes");
  if (!fuzz::WriteFile(dir + "/" + kMultiRouteFileName, data, size)) return 0;
  static TmqHcRpState* rp = [] {
    auto* s = new TmqHcRpState;
    TmqCreateParams params;
    tmq_hc_InitCreateParams(&params);
    tmq_hc_rp_InitState(s, &params);
    return s;
  }();
  rp->schemes.assign(kSchemeCount, TmqMultiRouteItem{});
  const uint32_t id = tmq_ud_mr_PeekRequestId();
  const int32_t taken = tmq_ud_mr_LoadSet(rp, id);
  if (taken == 0) return 0;
  TmqRouteStore& store = fuzz::FreshRouteStore(2);
  for (int32_t k = 0; k < taken; ++k) {
    const TmqMultiRouteItem& r = rp->schemes[size_t(k)];
    tmq_rp_ImportRoute(&store, &r.route, r.buffer.data(), static_cast<int64_t>(r.buffer.size()));
  }
  std::vector<TmqMultiRouteItem> before(rp->schemes.begin(), rp->schemes.begin() + taken);
  if (tmq_ud_mr_SaveSet(rp, id, taken) != 0) return 0;
  rp->schemes.assign(kSchemeCount, TmqMultiRouteItem{});
  if (tmq_ud_mr_LoadSet(rp, id) != taken) std::abort();
  for (int32_t k = 0; k < taken; ++k)
    if (rp->schemes[size_t(k)].buffer != before[size_t(k)].buffer) std::abort();
  return 0;
}
