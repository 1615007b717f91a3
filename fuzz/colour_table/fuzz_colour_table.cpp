// The display colour table file: deciphered into tables of several sizes from
// memory, and loaded from its folder through the host file functions.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/startup/colour_table.h"
#include "core/startup/links.h"
#include "fuzz_util.h"

namespace {
uint8_t g_config[1648];
const uint8_t* Config() { return g_config; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint32_t table[256];
  for (int32_t capacity : {0, 1, 16, 256}) tmq_hmi_DecodeColourTable(data, size, table, capacity);
  const std::string dir = fuzz::FreshDir("colours");
  mkdir((dir + "/NaviResFile").c_str(), 0700);
  if (!fuzz::WriteFile(dir + "/NaviResFile/NaviColor.dll", data, size)) return 0;
  std::memset(g_config, 0, sizeof(g_config));
  std::memcpy(g_config + TMQ_CFG_PROGRAM_ROOT, dir.c_str(), std::min<size_t>(dir.size(), 127));
  tmq_sys_StartupLinks()->config = &Config;
  tmq_hmi_SetColourTable(table, 64);
  tmq_hmi_LoadColourTable(0);
  tmq_hmi_SetColourTable(nullptr, 0);
  return 0;
}
