// The mounts file of the device manager's volume notices: parsed from memory,
// and read from its place for the list of present volumes.
#include <string>

#include "fuzz_util.h"
#include "platform/config.h"
#include "platform/device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  plat::device_parse_mounts(reinterpret_cast<const char*>(data), size);
  const std::string dir = fuzz::FreshDir("mounts");
  if (!fuzz::WriteFile(dir + "/mounts", data, size)) return 0;
  plat::set_config_value("mounts.file", (dir + "/mounts").c_str());
  plat::device_present_volumes();
  return 0;
}
