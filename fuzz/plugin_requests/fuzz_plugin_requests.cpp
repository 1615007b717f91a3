// External navigation requests: the WM_COPYDATA payload through the dispatch
// (protocol code picked by the first byte) with the engine's own conversions,
// and the same bytes straight into every text form as GBK text.
#include <string>

#include "core/base_api.h"
#include "plugin/external_request.h"
#include "plugin/request_intake.h"

namespace {

TmqRequestServices Services() {
  static TmqHcBaseApi base{};
  static const bool installed = (tmq_hc_base_InstallApi(&base, 1), true);
  (void)installed;
  return tmq_plugin_RequestServicesOf(&base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  static const int kCodes[4] = {104, 100, 4, 111};
  const TmqRequestServices s = Services();
  TmqPluginRequest request{};
  tmq_plugin_DispatchRequest(s, kCodes[data[0] & 3], data + 1, size - 1, &request);
  const std::string text(reinterpret_cast<const char*>(data + 1),
                         size - 1 < kRequestTextSize ? size - 1 : kRequestTextSize);
  const std::string gbk = text.substr(0, text.find('\0'));
  for (auto form : {tmq_plugin_OnTncRequest, tmq_plugin_OnTnc002Request, tmq_plugin_OnTncPointsRequest,
                    tmq_plugin_OnQvdLocRequest, tmq_plugin_ActDestRequest}) {
    request = TmqPluginRequest{};
    form(s, &request, gbk);
  }
  tmq_plugin_NmeaChecksum(gbk.c_str(), gbk.size());
  return 0;
}
