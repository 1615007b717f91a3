// Online search at start-up: a run that asks for it (setting config.online
// 1, NAVI_CONFIG_ONLINE) gets the online service over the link to the local
// online server (setting online.socket, by default "online.sock" in the
// runtime folder), and the POI module starts with online search on.
#include <cstdlib>
#include <string>

#include "core/core_block.h"
#include "platform/config.h"
#include "poi/module/poi_module.h"
#include "poi/online_module.h"
#include "poi/online_service.h"

namespace {
constexpr uint32_t kDefaultTimeoutMs = 3000;
bool g_started = false;

uint32_t number(const char* key, uint32_t fallback) {
  const std::string v = plat::config_value(key);
  char* end = nullptr;
  const unsigned long n = std::strtoul(v.c_str(), &end, 10);
  return !v.empty() && end != v.c_str() && *end == '\0' && n > 0 && n <= 600000 ? static_cast<uint32_t>(n) : fallback;
}
}  // namespace

void tmq_poi_StartOnline() {
  if (plat::config_value("config.online") != "1") return;
  const std::string socket = plat::config_value("online.socket", "online.sock");
  // The core's online wait time-out (option 5) when the host gave one.
  const TmqCore* core = tmq_hc_GetCore();
  uint32_t wait = number("online.timeout_ms", kDefaultTimeoutMs);
  if (core != nullptr && core->state != nullptr && core->state->onlineWords[0] > 0)
    wait = static_cast<uint32_t>(core->state->onlineWords[0]);
  const TmqPoiOnlineService* service = tmq_poi_OpenOnlineLink(socket.c_str(), wait);
  if (service == nullptr) return;
  tmq_poi_SetOnlineService(service);
  tmq_poi_SetOnlineWaitTimeout(wait);
  TmqPoiSettings settings{};
  tmq_poi_GetSettings(&settings);
  settings.options |= kTmqPoiOptOnline;
  tmq_poi_SetSettings(&settings);
  g_started = true;
}

void tmq_poi_StopOnline() {
  if (!g_started) return;
  tmq_poi_SetOnlineService(nullptr);
  tmq_poi_CloseOnlineLink();
  g_started = false;
}
