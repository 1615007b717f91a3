// Routes of the data catalogue.
#include "rp/module/catalog_routes.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/routes.h"
#include "rp/module/avoid_items.h"
#include "rp/module/route_kinds.h"
#include "rp/record/stored_route.h"
#include "userdata/userdata.h"

namespace {

TmqHcRpState* g_bound = nullptr;

int32_t load_into_store(const TmqStoredRouteImage* image) {
  return g_bound != nullptr ? tmq_rp_LoadStoredRoute(&g_bound->store, image) : -1;
}
int32_t mark_segment(int32_t segment, int32_t state) {
  return g_bound != nullptr ? tmq_rp_MarkSegmentState(&g_bound->store, segment, state) : -1;
}

}  // namespace

void tmq_hc_rp_BindCatalog(TmqHcRpState* s) {
  g_bound = s;
  const TmqStoredRouteOps ops{load_into_store, mark_segment};
  tmq_hc_SetStoredRouteOps(&ops);
}

void tmq_hc_rp_UnbindCatalog(TmqHcRpState* s) {
  if (g_bound != s) return;
  tmq_hc_SetStoredRouteOps(nullptr);
  g_bound = nullptr;
}

int32_t tmq_hc_rp_LoadCatalogRoute(TmqHcRpState* s, const TmqRouteRequest& request, bool with_styles) {
  if (s == nullptr) return kRpmNoHmiState;
  const uint32_t key =
      tmq_hc_rp_CatalogKey(request.preferenceFlags, request.option1, request.vehicle.kind, (s->avoidKind >> 6) & 3);
  // The planner takes the module's own request along with the route.
  if (&request == &s->request) tmq_hc_rp_PushPlanSettings(s);
  return tmq_hc_rp_LoadCatalogKey(s, key, with_styles);
}

int32_t tmq_hc_rp_LoadCatalogKey(TmqHcRpState* s, uint32_t key, bool with_styles) {
  if (s == nullptr) return kRpmNoHmiState;
  if (const int32_t r = tmq_hc_LoadStoredRoute(key); r != 0) return r;
  TmqTrafficOverlay& o = s->traffic;
  tmq_hc_rp_CancelTrafficQuery(&o);
  if (!with_styles) return 0;
  // The style block goes into the reply buffer the renderer has (a buffer of
  // its own when the engine keeps none for online traffic).
  std::vector<uint8_t> own;
  const uint8_t* block = nullptr;
  int32_t length = 0;
  {
    std::lock_guard<std::mutex> held(o.lock);
    std::vector<uint8_t>& buffer = o.replies[o.inUse].empty() ? own : o.replies[o.inUse];
    buffer.resize(static_cast<size_t>(kTrafficBufferSize));
    length = tmq_hc_ReadCatalogBlock(key, kTrafficBufferSize, buffer.data());
    if (length < 0 || length > kTrafficBufferSize) length = 0;
    if (&buffer != &own) o.replyLength[o.inUse] = length;
    block = length > 0 ? buffer.data() : nullptr;
  }
  if (o.styles != nullptr) o.styles(block, length);
  return 0;
}

int32_t tmq_hc_rp_ReloadCatalogRoute(TmqHcRpState* s, const TmqRouteRequest& request) {
  return tmq_hc_rp_LoadCatalogRoute(s, request, true);
}

int32_t tmq_hc_rp_GetDataFileName(const TmqRouteRequest& request, uint32_t kind, char out[32]) {
  out[0] = 0;
  const uint32_t key = tmq_hc_rp_CatalogKey(request.preferenceFlags, request.option1, request.vehicle.kind, kind);
  char path[128];
  if (tmq_hc_FormatDataFileName(static_cast<int32_t>(key & 0xFF), (key >> 29) & 1, (key >> 30) & 1,
                                static_cast<int>((key >> 8) & 3), path, sizeof path) != 0)
    return -1;
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  const char* name = std::max(slash, back);
  name = name != nullptr ? name + 1 : path;
  if (std::strlen(name) >= 32) return -1;
  std::strcpy(out, name);
  return 0;
}

int32_t tmq_hc_rp_BackupDataFile(TmqHcRpState* s, bool backup) {
  if (backup && tmq_hc_rp_GetDataFileName(s->request, (s->avoidKind >> 6) & 3, s->dataFileName) != 0) return -1;
  if (s->dataFileName[0] == 0) return -1;
  return tmq_ud_BackupOrRestore(s->dataFileName, kUdBackupRoutePlanning, backup ? 1 : 0);
}
