// The HMI's parameter files: a selector byte (bits 0-2 the file: settings,
// customer block, restriction table, query history, FM selections, update
// tip; bit 6: no settings file beside another file, so that the load writes
// the defaults as at a first start; bit 7: the target sets the file's digest),
// then the file. Loaded as at start-up (a damaged file is kept aside), the
// file's part saved back, and loaded again: nothing the layer leaves is set
// aside then, and settings in range come back unchanged.
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The file's load, after the settings' as at start-up when `after_settings`.
void Load(int which, bool after_settings) {
  if (which != 0 && after_settings) tmq_hmi_LoadNaviParams();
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

// The settings file the start-up writes on an empty card, made once.
const std::vector<uint8_t>& DefaultSettingsFile(std::vector<uint8_t>& config) {
  static const std::vector<uint8_t> file = [&config] {
    const std::string root = udfuzz::UserFolder("hmiparams_defaults");
    std::filesystem::create_directories(root + "/NaviParamsFile");
    Setup(root, config);
    tmq_hmi_LoadNaviParams();
    std::ifstream in(root + "/NaviParamsFile/" + kHmiNaviParamsFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) std::abort();
    tmq_ud_ResetFileSlots();
    return bytes;
  }();
  return file;
}

// The part of the parameters the file holds, saved.
void Save(int which) {
  switch (which) {
    case 0:
      tmq_hmi_SaveNaviParams(kHmiSaveDefaults);  // the restriction table after the settings
      break;
    case 1:
      tmq_hmi_SaveNaviParams(kHmiSaveCustom);
      break;
    case 2:
      tmq_hmi_SaveRestrictParams();
      break;
    case 3:
      tmq_hmi_SaveNaviParams(kHmiSaveQueryHistory);
      break;
    case 4:
      tmq_hmi_SaveFmSelections();
      break;
    default:
      tmq_hmi_SaveUpdateTip();
      break;
  }
}

// True when a file of the folder was set aside as damaged.
bool AnySetAside(const std::string& folder) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().find(".bad") != std::string::npos) return true;
  return false;
}

void RemoveSetAside(const std::string& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> bad;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().find(".bad") != std::string::npos) bad.push_back(e.path());
  for (const auto& p : bad) std::filesystem::remove(p, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 32768) return 0;
  const int which = (data[0] & 7) % 6;
  const bool alone = (data[0] & 0x40) != 0;
  static std::vector<uint8_t> config = [] {
    std::vector<uint8_t> c(hmi_cfg::kRecordSize, 0);
    c[1228] = 1;
    return c;
  }();
  const std::vector<uint8_t>& defaults = DefaultSettingsFile(config);
  const std::string root = udfuzz::UserFolder("hmiparams");
  const std::string folder = root + "/NaviParamsFile";
  std::vector<uint8_t> file(data + 1, data + size);
  if ((data[0] & 0x80) && file.size() >= kUdFileHeaderSize) {
    wr_u32(file.data() + kUdFileHeaderCovered, static_cast<uint32_t>(file.size() - kUdFileHeaderDigestFrom));
    tmq_util_Md5(file.data() + kUdFileHeaderDigestFrom, static_cast<int32_t>(file.size() - kUdFileHeaderDigestFrom),
                 file.data());
  }
  std::filesystem::create_directories(folder);
  if (!fuzz::WriteFile(folder + "/" + kFiles[which], file)) return 0;
  if (which != 0 && !alone && !fuzz::WriteFile(folder + "/" + kHmiNaviParamsFile, defaults)) return 0;
  Setup(root, config);
  Load(which, true);
  Save(which);
  const std::vector<uint8_t> settings(tmq_hmi_Params().settings, tmq_hmi_Params().settings + hmi_settings::kSize);
  const TmqHmiMapMode mode = tmq_hmi_Params().mode;
  // What was saved loads again without being set aside.
  Setup(root, config);
  RemoveSetAside(folder);
  Load(which, false);
  if (AnySetAside(folder)) std::abort();
  if (which == 0 && tmq_hmi_SettingsInRange(settings.data(), mode) &&
      !std::equal(settings.begin(), settings.end(), tmq_hmi_Params().settings))
    std::abort();
  tmq_ud_ResetFileSlots();
  return 0;
}
