// Small shared operations of the result lists, the map pages and the
// guidance panels.
#include "hmi/pages/search_pages/place_utilities.h"

#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "platform/file.h"
#include "ui/pages.h"
#include "util/geometry.h"
#include "util/zcode.h"

namespace {

// Two points are the same place when they fall into one location-code cell.
// Outside the codes' area every point has the one out-of-range text: there
// only the same position is the same place.
bool same_code(const TmqSchemePoint& a, const TmqSchemePoint& b) {
  char ca[16] = {}, cb[16] = {};
  tmq_zcode_FromPlace(a.x, a.y, ca);
  tmq_zcode_FromPlace(b.x, b.y, cb);
  if (std::strcmp(ca, kTmqZcodeOutOfRange) == 0 || std::strcmp(cb, kTmqZcodeOutOfRange) == 0)
    return a.x == b.x && a.y == b.y;
  return std::strcmp(ca, cb) == 0;
}

bool same_name(const char16_t* a, const char16_t* b, int units) {
  for (int i = 0; i < units; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

bool same_list(const TmqSchemePoint* a, const TmqSchemePoint* b, uint16_t count) {
  if (count == 0) return true;
  if (a == nullptr || b == nullptr) return a == b;
  for (uint16_t i = 0; i < count; ++i)
    if (!same_code(a[i], b[i])) return false;
  return true;
}

}  // namespace

int32_t tmq_hmi_IsSamePlace(const TmqRouteScheme* a, const TmqRouteScheme* b, int32_t compareNames) {
  if (a == nullptr || b == nullptr) return 0;
  if ((a->flags & kSchemeKindMask) != (b->flags & kSchemeKindMask)) return 0;
  if (compareNames != 0 && !same_name(a->name, b->name, kSchemeNameChars)) return 0;
  if (!same_code(a->start, b->start) || !same_code(a->destination, b->destination)) return 0;
  if (a->count1 != b->count1 || a->count2 != b->count2) return 0;
  return same_list(a->list1, b->list1, a->count1) && same_list(a->list2, b->list2, a->count2) ? 1 : 0;
}

int32_t tmq_hmi_GetMapSurface() {
  const uint8_t* config = tmq_hmi_Params().config;
  if (config == nullptr || config[hmi_cfg::kExtraHmiBlock] == 0) return TMQ_HMI_MAIN_SURFACE;
  TmqPageManager* manager = tmq_ui_GetPageManager();
  return manager != nullptr ? tmq_ui_GetDrawWindowId(manager) : TMQ_HMI_MAIN_SURFACE;
}

uint32_t tmq_hmi_FileSizeKb(const char* path) {
  // A folder opens on the host but holds no bytes to read.
  if (path == nullptr || path[0] == 0 || plat::directory_exists(path)) return 0;
  FILE* file = plat::file_open(path, "rb");
  if (file == nullptr) return 0;
  const int64_t size = plat::file_size(file);
  std::fclose(file);
  return size > 0 ? static_cast<uint32_t>(size / 1024) : 0;
}

// The utilities' answer-true callback, under the name the pages install.
int32_t tmq_hmi_ReturnOne() { return tmq_util_ReturnOne(); }
