#include "plugin/card_watch.h"

#include <cstdio>

#include "platform/file.h"
#include "plugin/plugin_access.h"

namespace {

const char kCardVolume[] = "\\StorageCard\\Vol:";

bool shell_has_card_volume(int shellCode) { return shellCode == 1 || (shellCode >= 35 && shellCode <= 40); }

int32_t setting_word() { return tmq_plugin_ConfigI32(tmq_plugin_Config(), plugin_cfg::kSettingWord); }

}  // namespace

int tmq_plugin_GetCardWatchMode() { return (setting_word() / 1000) % 10; }

int tmq_plugin_GetShellCode() { return (setting_word() / 10000) % 100; }

int tmq_plugin_FileExists(const std::string& pattern) {
  if (pattern.empty()) return 0;
  plat::FindData data;
  plat::FindState* find = plat::find_first(pattern.c_str(), &data);
  if (!find) return 0;
  plat::find_close(find);
  return 1;
}

int tmq_plugin_CheckCard(int shellCode) {
  if (shell_has_card_volume(shellCode)) {
    FILE* volume = plat::file_open(kCardVolume, "rb");
    if (!volume) return 0;
    std::fclose(volume);
  }
  const std::string root = tmq_plugin_ConfigText(tmq_plugin_Config(), plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize);
  return tmq_plugin_FileExists(root + "\\*.*");
}

int tmq_plugin_CheckCardOperation(int, void*) { return tmq_plugin_CheckCard(tmq_plugin_GetShellCode()); }
