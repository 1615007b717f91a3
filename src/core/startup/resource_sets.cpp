// Loading and switching the display resource sets.
#include "core/startup/resource_sets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/startup/colour_table.h"
#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "hml/picture.h"
#include "platform/file.h"

namespace {

// One row for each set: the default file names, and the prefixes that go before the scheme name
// when files are named after the scheme.
struct Names {
  const char* layer;
  const char* layerPrefix;
  const char* library;
  const char* libraryPrefix;
};
// The row number is the set number, shared with layerIds, libraryIds and the request's index, so
// rows cannot be reordered alone. FileName also singles out row 5.
constexpr Names kNames[TMQ_RESOURCE_SETS] = {
    {"NaviLayer.lay", "LAYER", "QuelvardNaviMain.dll", "MAIN"},
    {"NaviLayer1.lay", "LAYER1", "QuelvardNaviMain1.dll", "MAIN1"},
    {"NaviLayer2.lay", "LAYER2", "QuelvardNaviMain2.dll", "MAIN2"},
    {"NaviLayer3.lay", "LAYER3", "QuelvardNaviMain3.dll", "MAIN3"},
    {"NaviLayer4.lay", "LAYER4", "QuelvardNaviMain4.dll", "MAIN4"},
    {"HelpLayer.lay", "HELPLAYER", "HelpMain.dll", "HELPMAIN"},
};

// Borrowed from the caller of SetSwitchMarker, so it must outlive its use here; null means no
// marker.
uint32_t* g_marker = nullptr;

// Stops at the first zero byte or after size bytes, so a field that fills its whole space needs no
// terminator.
std::string Text(int offset, int size) {
  std::string t;
  for (int i = 0; i < size; ++i) {
    const char c = static_cast<char>(tmq_sys_ConfigByte(offset + i));
    if (c == '\0') break;
    t += c;
  }
  return t;
}
std::string Root() { return Text(TMQ_CFG_PROGRAM_ROOT, 128); }
std::string Scheme() { return Text(TMQ_CFG_SCHEME, 32); }
bool SchemeNaming() {
  return tmq_sys_ConfigByte(TMQ_CFG_RES_SCHEME_NAMING) == 1 && tmq_sys_ConfigByte(TMQ_CFG_SCHEME_PLUGIN) != 0;
}

// The file's name: the default, or the prefix and the scheme name.
std::string FileName(const char* defaultName, const char* prefix, int index, const char* extension) {
  const uint8_t naming = tmq_sys_ConfigByte(TMQ_CFG_RES_SCHEME_NAMING);
  // Naming 1 covers all sets but needs the plug-in byte as well; naming 2 covers only set 5. With
  // scheme ABC, naming 2 turns set 5 into HELPLAYERABC.lay while set 1 stays NaviLayer1.lay.
  const bool scheme = (naming == 1 && tmq_sys_ConfigByte(TMQ_CFG_SCHEME_PLUGIN) != 0) || (naming == 2 && index == 5);
  return scheme ? std::string(prefix) + Scheme() + extension : std::string(defaultName);
}

int Path(const std::string& name, char* out, int32_t capacity) {
  const int n = std::snprintf(out, static_cast<size_t>(capacity), "%s%s%s%s%s", Root().c_str(), "\\", "NaviResFile",
                              "\\", name.c_str());
  // snprintf returns the full length wanted, so a result equal to the capacity already lost its
  // last character. Such a path is emptied and refused rather than used cut short.
  if (n < 0 || n >= capacity) {
    if (capacity > 0) out[0] = '\0';
    return -1;
  }
  return 0;
}

TmqFn PmSlot(void* pageManager, int slot) {
  return pageManager ? static_cast<TmqPageManagerOps*>(pageManager)->op[slot] : nullptr;
}

}  // namespace

void tmq_hmi_ResetResourceIds(TmqHmiResourceIds* ids) {
  if (ids == nullptr) return;
  // Empty is -1 because 0 is a real id: the first library gets it.
  for (int i = 0; i < TMQ_RESOURCE_SETS; ++i) ids->layerIds[i] = ids->libraryIds[i] = -1;
}

// For example, layer true and index 1 under default naming give NaviResFile\NaviLayer1.lay below
// the program root.
int tmq_hmi_ResourcePath(bool layer, int index, char* out, int32_t capacity) {
  if (out == nullptr || index < 0 || index >= TMQ_RESOURCE_SETS) return -1;
  const Names& n = kNames[index];
  return Path(
      layer ? FileName(n.layer, n.layerPrefix, index, ".lay") : FileName(n.library, n.libraryPrefix, index, ".dll"),
      out, capacity);
}

int tmq_hmi_LoadLayerFile(void* pageManager, const uint8_t*, TmqHmiResourceIds* ids, const char* defaultName,
                          const char* prefix, int index) {
  if (ids == nullptr || index < 0 || index >= TMQ_RESOURCE_SETS) return -1;
  char path[512];
  // Cleared before anything can fail, so a failed reload does not leave the id of an earlier
  // layout.
  ids->layerIds[index] = -1;
  if (Path(FileName(defaultName, prefix, index, ".lay"), path, sizeof(path)) != 0) return -1;
  auto load = reinterpret_cast<TmqPmLoadLayoutFn>(PmSlot(pageManager, TMQ_PM_LOAD_LAYOUT));
  if (load == nullptr) {
    // The layouts are read by the page manager's layout loader.
    tmq_sys_Log("layer layout %s: %s", path,
                plat::file_exists(path) ? "present, but no page manager can load layouts" : "absent");
    return -1;
  }
  const int id = load(path);
  // Any negative answer is stored as -1, the one value that the checks for a loaded set look for.
  ids->layerIds[index] = static_cast<int16_t>(id < 0 ? -1 : id);
  return ids->layerIds[index];
}

int tmq_hmi_LoadLayerLayouts(void* pageManager, const uint8_t* configuration, TmqHmiResourceIds* ids) {
  if (ids == nullptr) return 10;
  for (int i = 0; i < TMQ_RESOURCE_SETS; ++i)
    tmq_hmi_LoadLayerFile(pageManager, configuration, ids, kNames[i].layer, kNames[i].layerPrefix, i);
  // Runs before the ids are counted, so layouts that the plug-in enters in the table count too.
  if (auto hook = reinterpret_cast<int (*)(void*, void*, const uint8_t*)>(tmq_sys_PluginHook(TMQ_HOOK_LAYERS_LOADED)))
    hook(pageManager, ids, configuration);
  // One loaded layout is enough for success; 10 means that none was loaded.
  for (int16_t id : ids->layerIds)
    if (id != -1) return 0;
  return 10;
}

int tmq_hmi_LoadResourceDll(const uint8_t*, TmqHmiResourceIds* ids, const char* defaultName, const char* prefix,
                            int index) {
  if (ids == nullptr || index < 0 || index >= TMQ_RESOURCE_SETS) return -1;
  char path[512];
  ids->libraryIds[index] = -1;
  if (Path(FileName(defaultName, prefix, index, ".dll"), path, sizeof(path)) != 0) return -1;
  // Adds a package to the picture service, which LoadMainResources starts with the first library,
  // so that has to come first.
  const int32_t id = tmq_pic_OpenAnotherPackage(path);
  ids->libraryIds[index] = static_cast<int16_t>(id < 0 ? -1 : id);
  if (id < 0) tmq_sys_Log("resource library %s: absent or unreadable (%d)", path, id);
  return ids->libraryIds[index];
}

int tmq_hmi_LoadMainResources(TmqHmiResourceIds* ids, const uint8_t* configuration) {
  if (ids == nullptr) return 10;
  char path[512];
  ids->libraryIds[0] = -1;
  // The first library starts the picture service.
  std::string first;
  // With scheme ABC the first library is MAINABC.dll in NaviResFile; otherwise it is the default
  // of row 0.
  if (SchemeNaming()) {
    char name[256];
    std::snprintf(name, sizeof(name), "%s%s%s%sMAIN%s.dll", Root().c_str(), "\\", "NaviResFile", "\\",
                  Scheme().c_str());
    first = name;
  } else if (Path(kNames[0].library, path, sizeof(path)) == 0) {
    first = path;
  }
  // Without a picture area the first library is skipped and its id stays -1, but the other sets
  // are still tried.
  if (ids->pictureArea == nullptr) tmq_sys_Log("resource library %s: no picture area to load it into", first.c_str());
  if (!first.empty() && ids->pictureArea != nullptr) {
    const int32_t r =
        tmq_pic_Init(tmq_sys_ConfigWord16(TMQ_CFG_SCREEN_SIZE), tmq_sys_ConfigWord16(TMQ_CFG_SCREEN_SIZE + 2),
                     first.c_str(), ids->pictureArea, ids->pictureAreaSize, ids->largeBuffer, ids->largeCapacity);
    // Init answers 0 for success rather than an id, and the package it opens takes id 0.
    ids->libraryIds[0] = static_cast<int16_t>(r == 0 ? 0 : -1);
    if (r != 0) tmq_sys_Log("resource library %s: absent or unreadable (%d)", first.c_str(), r);
  }
  // Starts at 1 because set 0 was opened by the service start above.
  for (int i = 1; i < TMQ_RESOURCE_SETS; ++i)
    tmq_hmi_LoadResourceDll(configuration, ids, kNames[i].library, kNames[i].libraryPrefix, i);
  if (auto hook = reinterpret_cast<int (*)(void*, const uint8_t*)>(tmq_sys_PluginHook(TMQ_HOOK_RESOURCES_LOADED)))
    hook(ids, configuration);
  for (int16_t id : ids->libraryIds)
    if (id != -1) return 0;
  return 10;
}

int tmq_hmi_LoadPictureResources() {
  const std::string root = Root();
  const uint16_t dayNight = tmq_sys_ConfigWord16(TMQ_CFG_DAYNIGHT_WORD);
  // Either of the two masked bits moves the file into NaviResFile: a word of 0x08 looks there, a
  // word of 0 looks in the program root itself.
  const std::string folder = root + ((dayNight & 0x18) ? "\\NaviResFile" : "");
  const std::string path = SchemeNaming() ? folder + "\\PIC" + Scheme() + ".dll" : folder + "\\quelvardpicsymbol.dll";
  return tmq_pic_OpenCodedPackage(path.c_str());
}

int tmq_hmi_LoadStyleResources(int set) {
  const std::string root = Root();
  // Set 0 has no number in its file names. Set 2 gives quelvardnavirender2.dll, or RENDER2ABC.dll
  // with scheme ABC.
  const std::string setText = set == 0 ? std::string() : std::to_string(set);
  std::string render, symbol;
  if (SchemeNaming()) {
    render = root + "\\RENDER" + setText + Scheme() + ".dll";
    symbol = root + "\\SYMBOL" + setText + Scheme() + ".dll";
  } else {
    render = root + "\\quelvardnavirender" + setText + ".dll";
    symbol = root + "\\quelvardnavisymbol" + setText + ".dll";
  }
  // A set without its style files keeps the styles the map view has: its
  // loader would put the built-in defaults in their place.
  if (!plat::file_exists(symbol.c_str()) || !plat::file_exists(render.c_str())) {
    tmq_sys_Log("style files %s, %s: absent; the map keeps its styles", symbol.c_str(), render.c_str());
    return -1;
  }
  TmqHostApp* app = tmq_sys_HostApp();
  if (app == nullptr || app->mapTable[TMQ_MAPW_LOAD_STYLES] == nullptr) {
    tmq_sys_Log("style files %s, %s: no map view to load them", symbol.c_str(), render.c_str());
    return -1;
  }
  // The map view takes the symbol file first and the render file second; both are plain strings,
  // so a swap would compile.
  return reinterpret_cast<int (*)(const char*, const char*)>(app->mapTable[TMQ_MAPW_LOAD_STYLES])(symbol.c_str(),
                                                                                                  render.c_str());
}

// Answers -1 if the page manager cannot be asked, 0 if the layout or the picture is missing, and 1
// if both are found. The picture is looked up only after the layout is found.
int tmq_hmi_CheckUiResources(void* pageManager) {
  constexpr int kMainPackage = 0;
  constexpr int32_t kCheckPicture = 5729000;
  auto has = reinterpret_cast<TmqPmHasLayoutFn>(PmSlot(pageManager, TMQ_PM_HAS_LAYOUT));
  if (has == nullptr) return -1;
  if (!has(kMainPackage, "D04.lay", nullptr)) return 0;
  TmqPicDescriptor picture{};
  return tmq_pic_GetPicture(kCheckPicture, nullptr, 0, &picture) == 0 ? 1 : 0;
}

void tmq_hmi_SetSwitchMarker(uint32_t* marker) { g_marker = marker; }

int tmq_hmi_SwitchResourceSetOf(void* pageManager, TmqHmiResourceIds* ids, TmqResourceSetRequest* request) {
  // Set before the request is checked, so a refused switch also leaves its mark.
  if (g_marker) *g_marker = 1;
  if (request == nullptr || ids == nullptr || request->index < 0 || request->index >= TMQ_RESOURCE_SETS) return 1;
  if (auto hook = reinterpret_cast<int (*)(TmqResourceSetRequest*)>(tmq_sys_PluginHook(TMQ_HOOK_SWITCH_SET)))
    hook(request);
  // The hook receives the request itself and may change the index, so it is checked again before
  // it is used on the id arrays.
  if (request->index < 0 || request->index >= TMQ_RESOURCE_SETS) return 1;
  // The id is passed on even if it is -1 for a set that was not loaded.
  tmq_pic_SelectPackage(ids->libraryIds[request->index]);
  if (auto select = reinterpret_cast<TmqPmSelectLayerFn>(PmSlot(pageManager, TMQ_PM_SELECT_LAYER)))
    select(ids->layerIds[request->index]);
  // The results of both loaders are ignored: a set without its own styles or colours still counts
  // as switched.
  if (request->withStyles) {
    tmq_hmi_LoadStyleResources(request->index);
    tmq_hmi_LoadColourTable(request->index);
  }
  return 0;
}
