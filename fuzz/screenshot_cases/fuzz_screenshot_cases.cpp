// The 3-D screenshot case list "3DCopyScreenCase\3DCopyScreen.xls": the input
// is the file. The run reads it as at a test start; every case it accepts must
// name pictures that stay inside the output folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "fuzz_util.h"
#include "hmi/hmi.h"

namespace {

int Centre(const char* code) {
  if (!code) std::abort();
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = fuzz::FreshDir("screenshot_cases");
  fuzz::WriteFile(dir + "/3DCopyScreenCase/3DCopyScreen.xls", data, size);
  static std::vector<uint8_t> config(hmi_cfg::kRecordSize, 0);
  std::snprintf(reinterpret_cast<char*>(config.data() + hmi_cfg::kDataRoot), 128, "%s", dir.c_str());
  tmq_hmi_ScreenshotCaseServices().centreOn = Centre;
  tmq_hmi_Run3DScreenshotCases(config.data());
  // Each line on its own as well.
  std::string line;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      TmqScreenshotCase c;
      if (tmq_hmi_ParseScreenshotCase(line, &c) &&
          (c.number.find_first_of("\\/:") != std::string::npos || c.number == ".." || c.number.empty()))
        std::abort();
      line.clear();
    } else {
      line.push_back(static_cast<char>(data[i]));
    }
  }
  return 0;
}
