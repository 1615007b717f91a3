#include "plugin/request_intake.h"

#include <atomic>
#include <cstring>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/plugin_access.h"

namespace {

// The HMI state's run-state record (entry 10): its start-up state, and the
// count of running background tasks.
// The input and search record (entry 7): the byte the hand-over clears.
constexpr int kInputRecordRequestByte = 7;
constexpr int kEntryInput = 7;

static_assert(sizeof(TmqPluginRequest) <= sizeof(TmqPluginWork::request), "the request fits the work record");

TmqWnd main_window() {
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  return host && host->getMainWindow ? host->getMainWindow() : nullptr;
}

void post(uint32_t message) {
  TmqPortApi* port = tmq_plugin_PortApi();
  if (port && port->postMessage) port->postMessage(main_window(), message, 0, 0);
}

bool engine_ready() {
  uint8_t* run = tmq_plugin_StateEntry(TMQ_HMI_ENTRY_PAGE_10);
  if (!run || run[TMQ_HMI_RUN_STARTUP_STATE] != TMQ_HMI_RUN_MAP_ENTERED) return false;
  auto* count = reinterpret_cast<std::atomic<int32_t>*>(run + TMQ_HMI_RUN_BUSY_COUNTER);
  return count->load() == 0;
}

void on_request_timer(TmqWnd, uint32_t, uintptr_t, uint32_t) { post(kMsgRequestHandOver); }

}  // namespace

TmqRequestServices tmq_plugin_RequestServices() {
  TmqRequestServices s = tmq_plugin_RequestServicesOf(static_cast<TmqHcBaseApi*>(tmq_plugin_GetInterface(TMQ_ID_BASE)));
  // The POI module names the forms' points (its slot 4).
  constexpr int kPoiSlotPlaceName = 4;
  if (auto* poi = static_cast<TmqHcPoiApi*>(tmq_plugin_GetInterface(TMQ_ID_POI)))
    s.describePosition = reinterpret_cast<int32_t (*)(const int32_t*, int32_t, char16_t*, int32_t)>(
        poi->slot[kPoiSlotPlaceName]);
  return s;
}

TmqRequestServices tmq_plugin_RequestServicesOf(const TmqHcBaseApi* base) {
  TmqRequestServices s{};
  if (!base) return s;
  s.zcodeToPlace = reinterpret_cast<int (*)(const char*, int32_t*)>(base->codeToPosition);
  s.decodePluginCode = reinterpret_cast<int (*)(const char*, int32_t*)>(base->pluginCoordCode);
  s.gpsToMapCoord = base->gpsToMapCoord;
  s.gbkToUtf16 = base->gbkToUtf16;
  s.utf16ToGbk = base->utf16ToGbk;
  return s;
}

TmqPluginRequest* tmq_plugin_Request() {
  TmqPluginWork* work = tmq_plugin_Work();
  return work ? reinterpret_cast<TmqPluginRequest*>(work->request) : nullptr;
}

bool tmq_plugin_TakeRequest(uintptr_t wParam, intptr_t lParam) {
  const uint8_t* config = tmq_plugin_Config();
  TmqPluginWork* work = tmq_plugin_Work();
  const auto* data = reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam);
  const int code = static_cast<int16_t>(tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolCode));
  if (!work || !data || wParam == kCopyDataEngineCommand) return false;
  if (tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolEnable) == 0 || code == 0) return false;
  if (data->cbData > kRequestTextSize || (data->cbData > 0 && !data->lpData)) return false;
  std::memset(work->requestText, 0, sizeof work->requestText);
  if (data->cbData > 0) std::memcpy(work->requestText, data->lpData, data->cbData);
  if (work->requestText[0] == 0) return false;
  if (work->requestPending.load() == 1) return true;
  work->requestPending.store(1);
  // A request whose checksum does not match is a failed request, not an
  // empty one handed over as parsed.
  const int result = tmq_plugin_DispatchRequest(tmq_plugin_RequestServices(), code,
                                                reinterpret_cast<const uint8_t*>(work->requestText), data->cbData,
                                                tmq_plugin_Request(),
                                                TmqRequestStoredPoint{work->storedPoint[0], work->storedPoint[1],
                                                                      work->storedPreference});
  work->requestCode = result == kRequestBadChecksum ? kRequestFailed : result;
  post(kMsgRequestHandOver);
  return true;
}

void tmq_plugin_ArmRequestTimer() {
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!port || !port->setTimer || !port->killTimer) return;
  TmqWnd window = main_window();
  port->killTimer(window, 0, kRequestTimer);
  port->setTimer(window, kRequestTimer, kRequestRetryMs, &on_request_timer);
}

void tmq_plugin_HandOverRequest() {
  TmqPluginWork* work = tmq_plugin_Work();
  if (!work) return;
  if (!engine_ready()) {
    tmq_plugin_ArmRequestTimer();
    return;
  }
  if (uint8_t* input = tmq_plugin_StateEntry(kEntryInput)) input[kInputRecordRequestByte] = 0;
  TmqWnd window = main_window();
  if (work->requestCode == kRequestFailed) {
    post(kMsgRequestFailed);
  } else {
    plat::SetForegroundWindow(static_cast<plat::HWND>(window));
    post(kMsgRequestParsed);
  }
  TmqPortApi* port = tmq_plugin_PortApi();
  if (port && port->killTimer) port->killTimer(window, 0, kRequestTimer);
  const uint8_t* config = tmq_plugin_Config();
  plat::SetWindowPos(static_cast<plat::HWND>(window), plat::HWND_TOP, 0, 0,
                     tmq_plugin_ConfigU16(config, plugin_cfg::kScreenWidth),
                     tmq_plugin_ConfigU16(config, plugin_cfg::kScreenHeight), plat::SWP_SHOWWINDOW);
  // The engine keeps its own one-key flag; the intake's flag ends with the
  // hand-over so that the next request is taken.
  work->requestPending.store(0);
}
