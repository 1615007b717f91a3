// The guidance context, the expansion list of the current route and the text
// copies of the road-name code.
#include "guide/guide_work.h"

namespace {

TmqGuideEngine* g_engine = nullptr;

bool is_space(char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\u3000'; }
// Scripts whose characters stand alone: a cut between two of them ends a word.
bool stands_alone(char16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}
bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
// Characters a name does not end on after a cut.
bool trails(char16_t c) { return is_space(c) || c == u',' || c == u';' || c == u'-' || c == u'(' || c == u'/'; }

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

namespace {
// Copies src into dst's count characters up to its terminator, cutting it to
// fit; answers where the terminator went.
template <typename C>
C* copy_text(C* dst, const C* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) return dst + i;
  }
  dst[count - 1] = 0;
  return dst + count - 1;
}
}  // namespace

char* tmq_gd_CopyText8(char* dst, const char* src, int32_t size) { return copy_text(dst, src, size); }

char16_t* tmq_gd_CopyText16(char16_t* dst, const char16_t* src, int32_t count) { return copy_text(dst, src, count); }

char16_t* tmq_gd_CopyMapText(char16_t* dst, const char16_t* src, int32_t size) {
  return tmq_gd_CopyText16(dst, src, size / 2);
}

char16_t* tmq_gd_FitRoadName(char16_t* dst, const char16_t* src, int32_t count) {
  if (dst == nullptr || count <= 0) return dst;
  const int32_t room = count - 1;
  if (room == 0) return *dst = 0, dst;
  int32_t n = 0;
  while (src != nullptr && n < room && src[n] != 0) ++n;
  if (src == nullptr || src[n] == 0) {
    for (int32_t i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
    return dst + n;
  }
  // src[room] is the first unit left out: the cut falls inside a word when
  // it and the unit before it both join their neighbours.
  auto joins = [](char16_t c) { return !is_space(c) && !stands_alone(c); };
  int32_t keep = room;
  if (joins(src[room]) && joins(src[room - 1])) {
    // Back to the start of the broken word; a word that starts the name stays cut.
    int32_t k = room - 1;
    while (k > 0 && joins(src[k - 1])) --k;
    if (k > 0) keep = k;
  }
  if (keep == room && is_high_surrogate(src[keep - 1])) --keep;
  while (keep > 1 && trails(src[keep - 1])) --keep;
  for (int32_t i = 0; i < keep; ++i) dst[i] = src[i];
  dst[keep] = 0;
  return dst + keep;
}
