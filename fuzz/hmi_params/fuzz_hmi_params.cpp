// The HMI's parameter files: a selector byte (bits 0-2 the file: settings,
// customer block, restriction table, query history, FM selections, update
// tip; bit 7: the target sets the file's digest), then the file. Loaded as at
// start-up (a damaged file is kept aside), saved back, and loaded again: what
// the layer leaves must read back as intact, with the settings in range.
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "fuzz_util.h"
#include "hmi/hmi.h"
#include "ud_fuzz.h"
#include "userdata/file/ud_file_api.h"

namespace {

constexpr const char* kFiles[] = {kHmiNaviParamsFile,   kHmiCustomParamsFile, kHmiRestrictParamsFile,
                                  kHmiQueryHistoryFile, kHmiFmSelectionsFile, kHmiUpdateTipFile};

int32_t PoiOrder(uint8_t* out, int32_t capacity) {
  for (int32_t i = 0; out && i < capacity && i < 64; ++i) out[i] = static_cast<uint8_t>(i);
  return 64;
}
int SetPoiOrder(const uint8_t*, int32_t length) {
  if (length < 0 || length > hmi_params_body::kPoiOrderSize) std::abort();
  return 0;
}
int GetPosition(int, int32_t* x, int32_t* y) {
  *x = 414000000;
  *y = 80000000;
  return 0;
}

void Setup(const std::string& root, std::vector<uint8_t>& config) {
  tmq_ud_ResetFileSlots();
  tmq_hmi_ResetParams();
  tmq_hmi_ResetSettingsServices();
  tmq_hmi_SettingsServices().getPosition = GetPosition;
  TmqHmiParams& p = tmq_hmi_Params();
  std::strncpy(p.root, root.c_str(), sizeof p.root - 1);
  p.config = config.data();
  p.services.getPoiOrder = PoiOrder;
  p.services.setPoiOrder = SetPoiOrder;
}

void Load(int which) {
  if (which != 0) tmq_hmi_LoadNaviParams();
  switch (which) {
    case 0:
      tmq_hmi_CheckNaviParams(), tmq_hmi_LoadNaviParams();
      break;
    case 1:
      tmq_hmi_LoadCustomParams();
      break;
    case 2:
      tmq_hmi_LoadRestrictParams();
      break;
    case 3:
      tmq_hmi_LoadQueryHistory();
      break;
    case 4:
      tmq_hmi_LoadFmSelections();
      break;
    default:
      tmq_hmi_LoadUpdateTip();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 32768) return 0;
  const int which = (data[0] & 7) % 6;
  const std::string root = udfuzz::UserFolder("hmiparams");
  std::vector<uint8_t> file(data + 1, data + size);
  if ((data[0] & 0x80) && file.size() >= kUdFileHeaderSize) {
    wr_u32(file.data() + kUdFileHeaderCovered, static_cast<uint32_t>(file.size() - kUdFileHeaderDigestFrom));
    tmq_util_Md5(file.data() + kUdFileHeaderDigestFrom, static_cast<int32_t>(file.size() - kUdFileHeaderDigestFrom),
                 file.data());
  }
  std::filesystem::create_directories(root + "/NaviParamsFile");
  if (!fuzz::WriteFile(root + "/NaviParamsFile/" + kFiles[which], file)) return 0;
  std::vector<uint8_t> config(hmi_cfg::kRecordSize, 0);
  config[1228] = 1;
  Setup(root, config);
  Load(which);
  tmq_hmi_SaveNaviParams(kHmiSaveDefaults | kHmiSaveQueryHistory | kHmiSaveCustom);
  tmq_hmi_SaveFmSelections();
  tmq_hmi_SaveUpdateTip();
  const std::vector<uint8_t> settings(tmq_hmi_Params().settings, tmq_hmi_Params().settings + hmi_settings::kSize);
  const TmqHmiMapMode mode = tmq_hmi_Params().mode;
  // What was saved loads again without being set aside.
  Setup(root, config);
  std::filesystem::remove(root + "/NaviParamsFile/NaviParams.qvd.bad");
  tmq_hmi_LoadNaviParams();
  if (std::filesystem::exists(root + "/NaviParamsFile/NaviParams.qvd.bad")) std::abort();
  if (which == 0 && tmq_hmi_SettingsInRange(settings.data(), mode) &&
      !std::equal(settings.begin(), settings.end(), tmq_hmi_Params().settings))
    std::abort();
  tmq_ud_ResetFileSlots();
  return 0;
}
