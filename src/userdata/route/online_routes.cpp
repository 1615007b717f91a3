// The online-route files' names and their registration with the catalogue.
#include "userdata/route/online_routes.h"

#include <string>

#include "core/routes.h"
#include "platform/file.h"
#include "userdata/file/ud_file.h"

namespace {

constexpr const char* kNames[2][5] = {
    {"OnlineRoute1", "OnlineRoute2", "OnlineRoute3", "OnlineRoute4", "OnlineRoute5"},
    {"BK_OnlineRoute1", "BK_OnlineRoute2", "BK_OnlineRoute3", "BK_OnlineRoute4", "BK_OnlineRoute5"}};

}  // namespace

const char* tmq_ud_rp_OnlineRouteName(int32_t index, int backup) {
  if (index < 1 || index > 5) return "";
  return kNames[backup != 0 ? 1 : 0][index - 1];
}

int32_t tmq_ud_rp_OpenOnlineRoutes(const char* folder, size_t folderLength, int backup) {
  int32_t result = -1;
  for (int32_t index = 1; index <= 5; ++index) {
    char path[kUdPathCapacity];
    if (!tmq_ud_JoinPath(path, folder, folderLength, tmq_ud_rp_OnlineRouteName(index, backup))) {
      result = -1;
      continue;
    }
    // The catalogue may open through the platform table, which takes host paths.
    result = tmq_hc_CatalogSetEntry(index, plat::to_host_path(path).c_str());
  }
  return result;
}
