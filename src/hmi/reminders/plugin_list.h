// The extra point list "NAVIPLUGIN.QVD" in the data root: per district a list
// of extra points that a map page shows. Read only; the district of the map
// centre is loaded, at most 200 records of it.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr const char* kHmiPluginListFile = "NAVIPLUGIN.QVD";

namespace hmi_plugin_file {
inline constexpr int kHeaderSize = 76;
inline constexpr int kMagic = 44;      // u32
inline constexpr int kEntries = 56;    // u32, directory entries
inline constexpr int kDirectory = 60;  // u32, file offset of the directory
inline constexpr uint32_t kMagicValue = 0x0BFE3CB5;
}  // namespace hmi_plugin_file

namespace hmi_plugin_entry {
inline constexpr int kSize = 16;
inline constexpr int kDistrict = 0;  // i32
inline constexpr int kCount = 8;     // i32
inline constexpr int kRecords = 12;  // u32, file offset of the first record
}  // namespace hmi_plugin_entry

namespace hmi_plugin_record {
inline constexpr int kSize = 132;
inline constexpr int kName = 72;  // 20 UTF-16 characters
inline constexpr int kNameChars = 20;
inline constexpr int kLocation = 112;  // 10 UTF-16 characters
inline constexpr int kLocationChars = 10;
}  // namespace hmi_plugin_record

inline constexpr int kHmiPluginMaxRecords = 200;
inline constexpr int kHmiPluginRecordArea = 1650 * 16;  // 26400: the records of one district
inline constexpr int kHmiPluginPositionSize = 9600;     // 200 x {x, y, name}
inline constexpr int kHmiPluginPositionEntry = 48;
inline constexpr int kHmiPluginExtraSize = 48000;  // handed to the page that shows the list
inline constexpr int kHmiPluginStateSize = 1648;

// What the list asks of the map, the POI module and the plug-in; a null
// word answers 0 (or -1 for a district).
struct TmqPluginListServices {
  // Plug-in slot 75: 0 when it wrote the file name to use into name (64 bytes).
  int (*fileName)(char* name);
  // Map slot 57 type 2: the map centre.
  int (*mapCenter)(int32_t* x, int32_t* y);
  // POI slot 29 (radius 100): the district code at a point.
  int32_t (*districtAt)(int32_t x, int32_t y);
  // POI slot 27: the code at level 1.
  int32_t (*levelOne)(int32_t code);
  // Base slot 0: the point of a location code (GBK).
  int (*locationToPoint)(const char* code, int32_t* x, int32_t* y);
};
TmqPluginListServices& tmq_hmi_PluginListServices();

struct TmqPluginListState {
  std::vector<uint8_t> header;  // the file's header once read
  std::vector<uint8_t> buffer;  // records, directory, position table, extra area
  uint8_t* directory;
  uint8_t* records;
  uint8_t* positions;  // null unless the configuration asks for them
  uint8_t* extra;      // null unless the configuration asks for it
  int32_t entries;
  int32_t recordCount;     // records of the loaded district
  int32_t loadedDistrict;  // -1 none
  int32_t second;
  uint8_t directoryRead;
  char path[300];
};
TmqPluginListState& tmq_hmi_PluginListState();

// Start-up stage 19 / stage 22.
void tmq_hmi_LoadPluginList();
void tmq_hmi_FreePluginList();
// 1 when the district is already loaded, 0 after loading, -1 for a list
// without data or an unknown district.
int tmq_hmi_LoadPluginListDistrict(TmqPluginListState* state, int mode);
int32_t tmq_hmi_GetPluginListDistrict(int mode);
int tmq_hmi_PluginListStateSize();
