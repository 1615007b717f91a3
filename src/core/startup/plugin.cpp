// Plug-in binding: the head-unit plug-in and the optional outside plug-in, both
// loaded through the platform's module loader from the program folder only.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "platform/module.h"
#include "platform/window.h"

namespace {

plat::Module g_schemePlugin = nullptr;  // the loaded head-unit plug-in

struct EntryNames {
  const char* init;
  const char* uninit;
  const char* onCreateMode;
  const char* onInitTask;
};

constexpr EntryNames kSchemeNames{"tmq_plugin_Init", "tmq_plugin_Uninit", "tmq_plugin_OnCreateMode",
                                  "tmq_plugin_OnInitTask"};
constexpr EntryNames kOutsideNames{"tmq_plugIn_Init", "tmq_plugIn_Uninit", "tmq_plugIn_OnCreateMode",
                                   "tmq_plugIn_OnInitTask"};

// Resolves all four entry points; a library that lacks one is refused as a whole
// (a null entry would be called by the driver), and the table stays unchanged.
bool Bind(plat::Module m, const EntryNames& names, const char* file, TmqPluginEntry* out) {
  void* init = plat::get_proc_address(m, names.init);
  void* uninit = plat::get_proc_address(m, names.uninit);
  void* create = plat::get_proc_address(m, names.onCreateMode);
  void* task = plat::get_proc_address(m, names.onInitTask);
  const char* missing = !init ? names.init : !uninit ? names.uninit : !create ? names.onCreateMode
                        : !task ? names.onInitTask : nullptr;
  if (missing) {
    tmq_sys_Log("plug-in %s lacks the entry point %s; it is not used", plat::library_file_name(file).c_str(),
                missing);
    return false;
  }
  out->init = reinterpret_cast<TmqPluginInitFn>(init);
  out->uninit = reinterpret_cast<TmqPluginUninitFn>(uninit);
  out->onCreateMode = reinterpret_cast<TmqPluginCreateModeFn>(create);
  out->onInitTask = reinterpret_cast<TmqPluginInitTaskFn>(task);
  return true;
}

// The machine-scheme name of the configuration (byte 164, up to 32 bytes, kept
// only when it is a plain name).
std::string ConfiguredScheme() {
  std::string scheme;
  for (int i = 0; i < 32; ++i) {
    char ch = static_cast<char>(tmq_sys_ConfigByte(164 + i));
    if (!ch) break;
    bool plain = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                 ch == '_' || ch == '-';
    if (!plain) return "";
    scheme += ch;
  }
  return scheme;
}

}  // namespace

int tmq_sys_GetScreenDigit() {
  return plat::GetSystemMetrics(plat::SM_CXSCREEN) == 800 &&
                 plat::GetSystemMetrics(plat::SM_CYSCREEN) == 480
             ? 5
             : 1;
}

int tmq_sys_GetModuleBaseName(char16_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::u16string name = plat::module_file_name16(nullptr);
  size_t n = name.size() < static_cast<size_t>(capacity - 1) ? name.size() : capacity - 1;
  std::memcpy(buffer, name.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  size_t slash = name.find_last_of(u"\\/");
  size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return 0;
  if (dot < n) buffer[dot] = 0;
  return static_cast<int>(name.size());
}

const char* tmq_sys_SchemePluginName(const char* scheme, int screenDigit, char* out, int capacity) {
  if (!out || capacity <= 0) return out;
  out[0] = 0;
  if (scheme && scheme[0]) {
    std::snprintf(out, capacity, "V%d%sSCH.DLL", screenDigit, scheme);
    return out;
  }
  // The program's own name less its folder and extension. A program file without
  // an extension (the rule on Linux) is taken whole.
  std::string full = plat::utf16_to_utf8(plat::module_file_name16(nullptr));
  size_t slash = full.find_last_of("\\/");
  std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  if (base.empty()) return out;
  std::snprintf(out, capacity, "%sSCH.DLL", base.c_str());
  return out;
}

int tmq_sys_LoadSchemePlugin(const char*, TmqPluginEntry* entries) {
  if (!entries) return 0;
  char name[300];
  // Configuration byte 1261 names the plug-in after the machine scheme.
  const bool schemeNamed = tmq_sys_ConfigByte(1261) != 0;
  std::string scheme = schemeNamed ? ConfiguredScheme() : std::string();
  if (schemeNamed && scheme.empty()) {
    tmq_sys_Log("plug-in: the configured machine scheme is not a plain name; no plug-in loaded");
    return 0;
  }
  tmq_sys_SchemePluginName(schemeNamed ? scheme.c_str() : nullptr, tmq_sys_GetScreenDigit(), name,
                           sizeof(name));
  if (!name[0]) return 0;
  // Loaded by file name only, so that nothing outside the program folder is
  // ever bound.
  plat::Module m = plat::load_module(name);
  if (!m) {
    tmq_sys_Log("plug-in %s not found in the program folder; running without it",
                plat::library_file_name(name).c_str());
    return 0;
  }
  TmqPluginEntry bound{};
  if (!Bind(m, kSchemeNames, name, &bound)) {
    plat::free_module(m);
    return 0;
  }
  *entries = bound;
  g_schemePlugin = m;
  tmq_sys_Log("plug-in %s loaded", plat::library_file_name(name).c_str());
  return 1;
}

void tmq_sys_UnloadSchemePlugin() {
  if (g_schemePlugin) plat::free_module(g_schemePlugin);
  g_schemePlugin = nullptr;
}

void* tmq_sys_LoadNaviPlugin(TmqPluginEntry* entries) {
  plat::Module m = plat::load_module("NaviPlugin.dll");
  if (!m) return nullptr;
  TmqPluginEntry bound{};
  if (!entries || !Bind(m, kOutsideNames, "NaviPlugin.dll", &bound)) {
    plat::free_module(m);
    return nullptr;
  }
  *entries = bound;
  tmq_sys_Log("outside plug-in %s loaded; its entries replace the plug-in's",
              plat::library_file_name("NaviPlugin.dll").c_str());
  return m;
}

void tmq_sys_FreeLibrary(void* handle) {
  if (handle) plat::free_module(static_cast<plat::Module>(handle));
}
