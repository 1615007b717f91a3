// The guidance context, the expansion list of the current route and the text
// copies of the road-name code.
#include "guide/guide_work.h"

namespace {

TmqGuideEngine* g_engine = nullptr;

}  // namespace

void tmq_gd_SetEngine(TmqGuideEngine* engine) { g_engine = engine; }
TmqGuideEngine* tmq_gd_GetEngine() { return g_engine; }

int tmq_gd_GetWorkArea(TmqGuideEngine* engine, TmqGuideWork** out) {
  if (engine == nullptr) return 1;
  if (out != nullptr) *out = engine->work;
  return 0;
}

bool tmq_gd_HasRoute(const TmqGuideEngine* engine) {
  return engine != nullptr && engine->route != nullptr && engine->route->valid != 0 &&
         engine->route->head.segmentCount > 0;
}

bool tmq_gd_GetExpansion(TmqGuideExpansion* out) {
  *out = TmqGuideExpansion{};
  out->entryCount = tmq_hc_GetShapeBuffer(&out->entries, nullptr);
  if (out->entryCount <= 0 || out->entries == nullptr) return false;
  out->linkCount = tmq_hc_GetShapePoint(&out->links, nullptr);
  return out->linkCount > 0 && out->links != nullptr;
}

char* tmq_gd_CopyText8(char* dst, const char* src, int32_t size) {
  int32_t i = 0;
  for (; i < size; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) return dst + i;
  }
  dst[size - 1] = 0;
  return dst + size - 1;
}

char16_t* tmq_gd_CopyText16(char16_t* dst, const char16_t* src, int32_t count) {
  int32_t i = 0;
  for (; i < count; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) return dst + i;
  }
  dst[count - 1] = 0;
  return dst + count - 1;
}

char16_t* tmq_gd_CopyMapText(char16_t* dst, const char16_t* src, int32_t size) {
  return tmq_gd_CopyText16(dst, src, size / 2);
}
