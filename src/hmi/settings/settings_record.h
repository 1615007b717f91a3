// The settings record that all pages share: its defaults, the range test of a
// loaded record, and what a reset and an apply hand to the engine modules.
//
// The modules are reached through TmqHmiSettingsServices, one word per
// operation the reset and the apply use; a word left null is skipped, so the
// record works before every module is joined.
#pragma once

#include <cstdint>

#include "hmi/settings/settings_fields.h"

struct TmqHmiSettingsServices {
  // Map view (registry id of the map module).
  int (*getModeWords)(TmqHmiMapMode* out);               // slot 2
  int (*setModeWords)(const TmqHmiMapMode* mode);        // slot 3
  int (*usesDataSetPosition)();                          // slot 17: 1 when the data set's default position rules
  int (*dataSetPosition)(int32_t* x, int32_t* y);        // the active map set's default position
  int (*setPosition)(int type, int32_t x, int32_t y);    // slot 55: 0 vehicle, 1 browse centre
  int (*getPosition)(int type, int32_t* x, int32_t* y);  // slot 57
  int (*setStartName)(int32_t x, int32_t y, const char16_t* name);  // slots 0 and 1: the map state's start
  int (*setMapPoiClasses)(const uint32_t* ids, int32_t count);      // slot 46
  int (*setDayNight)(int mode);                                     // slot 20: 1 day, 2 night, 0 automatic
  int (*setViewKind)(int kind);                                     // slot 13
  int (*setScaleLevel)(int level);                                  // slot 31
  // Route planning.
  int (*setRouteOptions)(int userCameras);  // slots 7 and 8: bit 21 of word 0, bit 8 of word 4
  int (*applyRouteOptionSet)(int set);
  // POI module.
  int (*setPoiDisplayMode)(int mode);           // slot 7
  int (*setPoiDistrict)(int32_t code);          // slot 9
  int (*resetPoiClassOrder)();                  // slots 2 and 3 with a null list
  int (*regionMissing)(int32_t code);           // 1 when no data covers the district
  int32_t (*districtAt)(int32_t x, int32_t y);  // slots 29 and 27: level-2 code at a point
  // Voice module.
  int (*setDialect)(int dialect);                       // slot 10
  int (*setSpeechParameter)(int parameter, int value);  // slot 32
  int (*setMute)(int mute);                             // slot 28
  int (*getVolume)();                                   // slot 13
  int (*setVolume)(int volume);                         // slot 12
  // HMI side.
  int (*clearQueryHistory)();
  int (*raiseResourceReload)();
  int (*limitHostOptions)();  // host option mask to 31
};

// The services the reset and the apply use (process-wide; all null at first).
TmqHmiSettingsServices& tmq_hmi_SettingsServices();
void tmq_hmi_ResetSettingsServices();

// The default UI style of a configuration: the lowest set bit among bits 0..4
// of its style word, 0 when none.
int tmq_hmi_DefaultStyle(const uint8_t* config);
// The default volume of a configuration's range and percentage.
int tmq_hmi_DefaultVolume(const uint8_t* config);
// The default 3-D detail of a configuration's GL level.
int tmq_hmi_DefaultDetail3d(const uint8_t* config);

// Writes the defaults of every field that has one into the record; fields
// without a default keep their bytes. threeDAvailable is the availability of
// the 3-D configuration record.
void tmq_hmi_FillDefaultSettings(uint8_t* settings, const uint8_t* config, int threeDAvailable);
// The default map mode record from the current one.
TmqHmiMapMode tmq_hmi_DefaultMapMode(const TmqHmiMapMode& current, const uint8_t* config);

// Whether a loaded record and its mode record lie inside the accepted ranges.
bool tmq_hmi_SettingsInRange(const uint8_t* settings, const TmqHmiMapMode& mode);

// Fills the record and the mode record with defaults and applies them; 0.
// A configured start position is cleared from the configuration when the
// data set's default position rules.
// Selector non-zero re-centres vehicle and browse centre on the start
// position, 0 moves only the browse centre onto the vehicle, -1 also clears
// the query history.
int tmq_hmi_ResetSettingsRecord(uint8_t* settings, TmqHmiMapMode* mode, uint8_t* config, int selector,
                                int threeDAvailable);
// Pushes the record into the modules; the mode record's navigation state 2
// (simulation) comes back as 0. Returns 0.
int tmq_hmi_ApplySettings(uint8_t* settings, TmqHmiMapMode* mode, const uint8_t* config);
