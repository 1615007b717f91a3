// Route data files of the stored-route catalogue: the input is the file
// "trip_<f>_<g>[_<form>].qvd"; the first byte picks the selector's switches
// and form, the rest is the file. The route is loaded into a route store and
// the shape buffer, every item's description, points and name are read, and
// the data blocks asked for by size and read.
#include <cstring>
#include <string>
#include <vector>

#include "core/routes/routes.h"
#include "fuzz_util.h"
#include "route_store.h"
#include "rp/record/stored_route.h"

namespace {

TmqRouteStore* g_store = nullptr;
int32_t Load(const TmqStoredRouteImage* im) { return tmq_rp_LoadStoredRoute(g_store, im); }
int32_t Mark(int32_t segment, int32_t state) { return tmq_rp_MarkSegmentState(g_store, segment, state); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t selector = 5u | (static_cast<uint32_t>(data[0] & 3) << kTmqSelFormShift) |
                            ((data[0] & 4) ? kTmqSelSwitchF : 0) | ((data[0] & 8) ? kTmqSelSwitchG : 0);
  const std::string dir = fuzz::FreshDir("routefile");
  const std::string stem = dir + "/trip";
  char name[300];
  TmqRouteStore& store = fuzz::FreshRouteStore(data[0] >> 6);
  g_store = &store;
  if (tmq_hc_CatalogCreateSized(data[0] >> 6, 0) != 0) return 0;
  TmqStoredRouteOps ops{Load, Mark};
  tmq_hc_SetStoredRouteOps(&ops);
  tmq_hc_CatalogSetEntry(5, stem.c_str());
  if (tmq_hc_FormatSelectorFileName(static_cast<int32_t>(selector), name, sizeof(name)) == 0 &&
      fuzz::WriteFile(name, data + 1, size - 1)) {
    if (tmq_hc_LoadStoredRoute(selector) == 0) {
      TmqShapeLinkEntry* links = nullptr;
      TmqMapPoint* points = nullptr;
      TmqShapeRecord* records = nullptr;
      const int32_t nl = tmq_hc_GetShapePoint(&links, nullptr);
      const int32_t np = tmq_hc_GetShapePoints(&points, nullptr);
      const int32_t nr = tmq_hc_GetShapeBuffer(&records, nullptr);
      volatile int64_t sum = 0;
      for (int32_t i = 0; i < nl; ++i) sum = sum + links[i].firstPoint + links[i].recordCount;
      for (int32_t i = 0; i < np; ++i) sum = sum + points[i].x;
      for (int32_t i = 0; i < nr; ++i) sum = sum + records[i].linkRef;
      for (int32_t s = 0; s < 4; ++s) tmq_hc_GetSegmentShapeSize(s, nullptr), tmq_hc_MarkSegmentState(s);
      for (int32_t i = 0; i < 70000 && i <= nr; ++i) {
        TmqCatalogItem desc;
        char16_t text[40];
        TmqMapPoint pts[64];
        int32_t cap = 64;
        if (tmq_hc_ReadCatalogRecord(i, nullptr, &desc, text, 40, pts, &cap) != 0) break;
      }
    }
    std::vector<uint8_t> block(4096);
    for (uint32_t type : {64u, 128u, 512u, 1024u}) {
      const int32_t n = tmq_hc_ReadCatalogItem(type, 0, nullptr);
      if (n > 0 && n <= 4096) tmq_hc_ReadCatalogItem(type, n, block.data());
      tmq_hc_ReadCatalogBlock64(selector, type, 4096, block.data());
    }
  }
  tmq_hc_CatalogDestroy(nullptr);
  tmq_hc_SetStoredRouteOps(nullptr);
  g_store = nullptr;
  return 0;
}
