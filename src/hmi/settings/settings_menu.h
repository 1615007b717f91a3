// The settings menu as data: the menu rows of page M7 (18 items in four
// groups) and the option rows of the value lists of page M71 (33 rows), the
// start-up trim to the machine's features, the state and value text each row
// shows from the settings record, and what a changed row writes back.
//
// Names and value texts are GBK, as the rows are handed to the plug-in's
// hooks; the pages convert them for display. The engine modules are reached
// through TmqSettingsMenuServices; a null word is skipped.
#pragma once

#include <cstdint>

#include "hmi/settings/settings_fields.h"
#include "rp/options.h"
#include "ui/pages.h"

inline constexpr int kSettingsMenuItems = 18;
inline constexpr int kSettingsOptions = 33;
inline constexpr int kSettingsNameBytes = 40;
inline constexpr int kSettingsItemValueBytes = 32;
inline constexpr int kSettingsOptionValueBytes = 96;

// Row kinds of both tables.
enum : uint8_t {
  kSettingsCheck = 0,
  kSettingsRadio = 1,
  kSettingsOpens = 2,
  kSettingsRadioOpens = 3,
};
// Groups (tabs of M7).
enum : uint8_t {
  kSettingsGroupDisplay = 3,
  kSettingsGroupVoice = 4,
  kSettingsGroupGuide = 5,
  kSettingsGroupInitialise = 6,
};

struct TmqSettingsMenuItem {
  uint8_t group;
  uint8_t kind;
  uint8_t state;
  uint8_t itemId;
  char name[kSettingsNameBytes];
  char value[kSettingsItemValueBytes];
  TmqPageDescriptor page;  // all zero without an editing page
};

struct TmqSettingOption {
  uint8_t itemId;
  uint8_t kind;
  uint8_t state;
  uint8_t optionId;
  char name[kSettingsNameBytes];
  char value[kSettingsOptionValueBytes];
};

// The two tables with their counts and the pages' cursors (the fields of the
// HMI input state the settings pages use).
struct TmqSettingsModel {
  TmqSettingsMenuItem items[kSettingsMenuItems];
  TmqSettingOption options[kSettingsOptions];
  uint8_t itemCount, optionCount;
  int16_t group;        // the tab M7 shows
  int16_t firstItem;    // the first menu row of that group
  int16_t currentItem;  // the item whose values M71 lists
  int16_t firstOption;  // the first option row of that item
  uint8_t installed;    // the tables are trimmed and in place
};

// What the trim reads of the machine.
struct TmqSettingsFeatures {
  int32_t level3d;
  int32_t styleEntries[5];  // -1 for a style the resources lack
  uint8_t startupWarning, mapMoveChoice, headlight, fourRoutes;
};

struct TmqSettingsMenuServices {
  // Editing page of a menu row, by page name ("M71", "M70", "M73").
  int32_t (*describePage)(const char* name, TmqPageDescriptor* out);  // 1 filled
  // POI display categories of the map view, with the POI access mode around.
  int32_t (*poiCategoryCount)();
  int32_t (*poiCategoryShown)(int32_t index);
  void (*poiAccessMode)(int32_t mode);
  // Route planning's options record.
  int32_t (*getRouteOptions)(TmqRouteOptions* out);
  int32_t (*setRouteOptions)(const TmqRouteOptions* options);
  // The command state's head-unit light byte.
  int32_t (*lightState)();
  void (*setLightState)(int32_t state);
  void (*stopDayNightTimer)();
  void (*switchResourceSet)(int32_t style);
  void (*setStyleChanged)();  // the run block's style-changed flag
  // The host's first input parameter.
  void (*setInputParameter)(int32_t value);
  void (*markPending)();  // tmq_hmi_AddPendingFlags(1)
  // Plug-in hook n (43..48), or null.
  void* (*hook)(int32_t n);
  void* (*hmiState)();
  const uint8_t* (*config)();
  // The settings record and the map mode record in use (else the model's own).
  uint8_t* (*settings)();
  TmqHmiMapMode* (*mode)();
  // The map view's mode words written back (else through the settings services).
  int (*setModeWords)(const TmqHmiMapMode* mode);
};
TmqSettingsMenuServices& tmq_hmi_SettingsMenuServices();

// The process's model; the settings record it reads and writes (the
// services' record when they name one, else the one set here).
// Writes the mode words through the services above or the settings services.
void tmq_hmi_SettingsWriteModeWords(const TmqHmiMapMode& mode);
TmqSettingsModel& tmq_hmi_SettingsModel();
void tmq_hmi_ResetSettingsModel();
uint8_t* tmq_hmi_SettingsModelRecord();
TmqHmiMapMode* tmq_hmi_SettingsModelMode();
void tmq_hmi_SetSettingsModelRecord(uint8_t* settings, TmqHmiMapMode* mode);

// The features from a configuration record and the resource sets' library ids
// (null: none installed).
TmqSettingsFeatures tmq_hmi_SettingsFeatures(const uint8_t* config, const int32_t* libraryIds);

// Installs the shipped tables, removes the rows of absent features and hands
// the tables to hook 43.
void tmq_hmi_TrimSettingsMenu(TmqSettingsModel* model, const TmqSettingsFeatures& features);

void tmq_hmi_M7_FillValues(TmqSettingsModel* model);
void tmq_hmi_M7_ApplyItem(TmqSettingsModel* model, int32_t row);
void tmq_hmi_M71_FillValues(TmqSettingsModel* model);
void tmq_hmi_M71_ApplyOption(TmqSettingsModel* model, int32_t row);

// Radio groups: the row's state 1 and every other radio row of its item
// (options) or group (menu) cleared, from the first row of the current item
// or group to the end of the table.
void tmq_hmi_SelectOptionRow(TmqSettingsModel* model, int32_t row);
void tmq_hmi_SelectMenuRow(TmqSettingsModel* model, int32_t row);

// Rows of the current group / item, and the first row of a group or item
// (-1 when none).
int32_t tmq_hmi_M7_CountGroupRows(const TmqSettingsModel* model);
int32_t tmq_hmi_M71_CountRows(const TmqSettingsModel* model);
int32_t tmq_hmi_FirstGroupRow(const TmqSettingsModel* model, int32_t group);
int32_t tmq_hmi_FirstOptionRow(const TmqSettingsModel* model, int32_t item);

// The name of a route preference (1, 2, 8, 16; others read as 1), UTF-16.
const char16_t* tmq_hmi_SettingsPreferenceName(int32_t preference);

// The mode words' bit fields of the day period.
namespace hmi_daynight {
inline constexpr int kKindShift = 6;
inline constexpr uint32_t kKindMask = 3u << kKindShift;
inline constexpr int kDayHourShift = 8, kDayMinuteShift = 13, kNightHourShift = 19, kNightMinuteShift = 24;
inline constexpr uint32_t kHourBits = 0x1F, kMinuteBits = 0x3F;
inline constexpr uint32_t kTimesMask = 0x3FFFFF00u;
inline uint32_t Field(uint32_t word, int shift, uint32_t bits) { return (word >> shift) & bits; }
}  // namespace hmi_daynight
