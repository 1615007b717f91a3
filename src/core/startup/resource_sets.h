// Display resource sets: per set a layer layout for the page manager and a
// resource library of pictures ("NaviResFile" under the program root), the
// symbol picture file, the map style files, and the switch between sets.
// What is missing (a file, or the page manager's layout loader) leaves its id
// at -1 and is reported; a load fails only when all six are missing.
#pragma once

#include <cstdint>

inline constexpr int TMQ_RESOURCE_SETS = 6;
// Configuration fields of the naming (byte positions).
inline constexpr int TMQ_CFG_RES_SCHEME_NAMING = 215;  // 1 every file, 2 the help set only
inline constexpr int TMQ_CFG_DAYNIGHT_WORD = 1216;     // 16-bit: bits 3-4 timed day and night
inline constexpr int TMQ_CFG_SCREEN_SIZE = 0;          // 16-bit width, then height
// Page-manager slots of the layer layouts.
inline constexpr int TMQ_PM_LOAD_LAYOUT = 28;
inline constexpr int TMQ_PM_SELECT_LAYER = 30;
inline constexpr int TMQ_PM_HAS_LAYOUT = 31;
using TmqPmLoadLayoutFn = int (*)(const char* path);
// Whether UI package `package` holds the named layout and, when a control name
// is given, a control of that name in it (nonzero: it does).
using TmqPmHasLayoutFn = int (*)(int package, const char* name, const char* control);
using TmqPmSelectLayerFn = int (*)(int id);
// Plug-in hooks around the loads and the switch.
inline constexpr int TMQ_HOOK_LAYERS_LOADED = 34;
inline constexpr int TMQ_HOOK_RESOURCES_LOADED = 35;
inline constexpr int TMQ_HOOK_SWITCH_SET = 70;
// Word of the host record's map-view table that loads the style files.
inline constexpr int TMQ_MAPW_LOAD_STYLES = 7;

// The resource record of the HMI state.
struct TmqHmiResourceIds {
  int16_t layerIds[TMQ_RESOURCE_SETS];
  int16_t libraryIds[TMQ_RESOURCE_SETS];
  uint8_t* pictureArea;
  uint32_t pictureAreaSize;
  uint8_t* largeBuffer;  // the back buffer the picture service decodes large pictures into
  uint32_t largeCapacity;
};
void tmq_hmi_ResetResourceIds(TmqHmiResourceIds* ids);

// A set switch request.
struct TmqResourceSetRequest {
  int32_t index;
  int32_t withStyles;
  int32_t word2, word3;
};

// Full path of a resource file of the table (layer when `layer` is true,
// else library) for index 0..5; -1 when it does not fit.
int tmq_hmi_ResourcePath(bool layer, int index, char* out, int32_t capacity);

int tmq_hmi_LoadLayerFile(void* pageManager, const uint8_t* configuration, TmqHmiResourceIds* ids,
                          const char* defaultName, const char* prefix, int index);
int tmq_hmi_LoadLayerLayouts(void* pageManager, const uint8_t* configuration, TmqHmiResourceIds* ids);
int tmq_hmi_LoadResourceDll(const uint8_t* configuration, TmqHmiResourceIds* ids, const char* defaultName,
                            const char* prefix, int index);
int tmq_hmi_LoadMainResources(TmqHmiResourceIds* ids, const uint8_t* configuration);
int tmq_hmi_LoadPictureResources();
int tmq_hmi_LoadStyleResources(int set);
// The first page's resource check: the UI package holds the layout "D04.lay"
// and the picture service gives picture 5729000. 1 passed, 0 failed, -1 when
// there is no page manager that can tell (nothing is checked then).
int tmq_hmi_CheckUiResources(void* pageManager);
// The switch marker of HMI data block 4 the switch sets.
void tmq_hmi_SetSwitchMarker(uint32_t* marker);
// The set switch over given set ids and page manager; the HMI's own switch
// (the outside table's slot 4) hands it the HMI state's.
int tmq_hmi_SwitchResourceSetOf(void* pageManager, TmqHmiResourceIds* ids, TmqResourceSetRequest* request);
