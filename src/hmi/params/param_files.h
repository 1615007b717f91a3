// The HMI's parameter files in "NaviParamsFile" under the parameter root: the
// settings with the map mode record and the POI class order
// ("NaviParams.qvd"), the plug-in's customer block, the restriction table, the query
// history, the FM selections and the update-tip word; the deferred saving of
// the settings.
//
// Every file is written through the user-data layer, which replaces it safely
// (a copy beside it, fsync, rename). A file found damaged at load is kept
// aside as "<name>.bad" before defaults are written over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/settings/settings_fields.h"

inline constexpr const char* kHmiParamFolder = "NaviParamsFile";
inline constexpr const char* kHmiAddrBookFolder = "AddrBook";
inline constexpr const char* kHmiNaviParamsFile = "NaviParams.qvd";
inline constexpr const char* kHmiCustomParamsFile = "CustomParams.qvd";
inline constexpr const char* kHmiRestrictParamsFile = "RestrictParams.qvd";
inline constexpr const char* kHmiQueryHistoryFile = "QueryHistory.qvd";
inline constexpr const char* kHmiFmSelectionsFile = "fmselections.qvd";
inline constexpr const char* kHmiUpdateTipFile = "updatetip.qvd";

// Kind names of their headers.
inline constexpr const char* kHmiNaviParamsKind = "NaviParams";
inline constexpr const char* kHmiCustomParamsKind = "CustomParams";
inline constexpr const char* kHmiRestrictParamsKind = "RestrictParams";
inline constexpr const char* kHmiQueryHistoryKind = "QueryHistory";
inline constexpr const char* kHmiFmSelectionsKind = "fmselections";

inline constexpr uint32_t kHmiParamVersionA = 201306;
inline constexpr uint32_t kHmiNaviParamsVersionB = 6484;
inline constexpr uint32_t kHmiRestrictVersionB = 6484;
inline constexpr uint32_t kHmiOneVersionB = 1;  // customer block, query history, FM selections

// "NaviParams.qvd" body.
namespace hmi_params_body {
inline constexpr int kSettings = 0;
inline constexpr int kMapMode = hmi_settings::kSize;          // 6464
inline constexpr int kPoiOrder = kMapMode + hmi_mode::kSize;  // 6484
inline constexpr int kPoiOrderSize = 1000;
inline constexpr int kSize = kPoiOrder + kPoiOrderSize;  // 7484
}  // namespace hmi_params_body

inline constexpr int kHmiCustomBlockSize = 1024;
inline constexpr int kHmiRestrictTableSize = 10000;
inline constexpr int kHmiQueryHistorySize = 14464;

// "fmselections.qvd" body: a count, then key and value pairs, most recent first.
inline constexpr int kHmiFmEntries = 50;
namespace hmi_fm_body {
inline constexpr int kCount = 0;
inline constexpr int kEntries = 4;
inline constexpr int kEntrySize = 8;
inline constexpr int kKey = 0;
inline constexpr int kValue = 4;
inline constexpr int kSize = kEntries + kHmiFmEntries * kEntrySize;  // 404
}  // namespace hmi_fm_body
struct TmqFmSelections {
  uint32_t count;
  struct {
    uint32_t key;
    uint32_t value;
  } entry[kHmiFmEntries];
};

// Save flags of tmq_hmi_SaveNaviParams (the pending word holds the same bits).
enum : uint32_t {
  kHmiSaveSettings = 1,      // settings record; then "RestrictParams.qvd"
  kHmiSavePoiOrder = 2,      // POI class order list
  kHmiSaveQueryHistory = 4,  // "QueryHistory.qvd"
  kHmiSaveMapMode = 8,       // positioning parameters, map mode record with the vehicle position
  kHmiSaveCustom = 16,       // "CustomParams.qvd" (only with the configuration's customer file)
  kHmiSaveDefaults = kHmiSaveSettings | kHmiSavePoiOrder | kHmiSaveMapMode,  // 11
};

// Results of the customer and restriction files.
enum : int {
  kHmiParamsOk = 0,
  kHmiParamsFailed = -1,
  kHmiParamsNoFile = 34,  // neither opened nor created
};

// What the files ask of the modules; a null word is skipped.
struct TmqHmiParamServices {
  // POI module (access mode 2 around the call is the callee's): the class order
  // list, its length in bytes (it may exceed capacity); a null list restores
  // the default order. out may be null to ask only the length.
  int32_t (*getPoiOrder)(uint8_t* out, int32_t capacity);
  int (*setPoiOrder)(const uint8_t* list, int32_t length);
  // Positioning: store its parameters (slot 13), the current position with its
  // heading word (slot 12; 0 when known).
  int (*storeLocParams)();
  int (*currentPosition)(int32_t* x, int32_t* y, uint32_t* heading);
  // The reset of a damaged file: plan points, avoided roads, the route cancelled.
  int (*resetPlan)();
};

// The state the files read and write. One per process.
struct TmqHmiParams {
  char root[128];     // the parameter root
  uint8_t* config;    // configuration record (may be null)
  uint8_t* settings;  // the settings record (hmi_settings::kSize bytes)
  TmqHmiMapMode mode;
  int threeDAvailable;
  uint8_t mapDataChanged;    // the data set's version changed since the last run
  int32_t storedX, storedY;  // the run state's stored vehicle position
  int32_t moveCounter;
  uint8_t dayNightState;  // 1 day, 2 night (stored with the headlight configuration)
  uint8_t restrictions[kHmiRestrictTableSize];
  uint8_t queryHistory[kHmiQueryHistorySize];
  TmqFmSelections fm;
  uint8_t fmLoaded;
  uint32_t updateTip;
  uint32_t pending;
  uint32_t pendingTicks;
  TmqHmiParamServices services;
};

// The process's record; its settings point at the HMI state's record when the
// HMI data blocks exist, else at a record of its own.
TmqHmiParams& tmq_hmi_Params();
// Clears the record (tests): no root, own settings, nothing pending.
void tmq_hmi_ResetParams();

// root + "\NaviParamsFile\" + name into out; false when it does not fit.
bool tmq_hmi_ParamPath(char* out, size_t capacity, const char* root, const char* name);

int tmq_hmi_SaveNaviParams(uint32_t flags);
uint32_t tmq_hmi_AddPendingFlags(uint32_t bits);
// HMI timer tick: saves the pending parts once more than 4 ticks' worth of
// seconds have passed and the page is not a "B0" page.
void tmq_hmi_OnParamTimer(const char* pageName);
// Shutdown: saves what is pending.
void tmq_hmi_SavePendingParams();

// Start-up stage 11: settings byte 9 (UI style) from an intact file, else the
// configured default style. Answers the style.
int tmq_hmi_CheckNaviParams();
// Start-up stage 19: "NaviParams.qvd", then the customer, FM and restriction files.
int tmq_hmi_LoadNaviParams();
// Resets the settings (selector as tmq_hmi_ResetSettingsRecord) and stores
// the start position in the run state; 0.
int tmq_hmi_ResetSettings(int selector);

// "CustomParams.qvd" holds the head-unit plug-in's flag block (kHmiCustomBlockSize
// bytes behind the flags pointer of HMI data block 12), so the plug-in's flags
// survive a restart. Both answer 0, -1 without the plug-in's block, or
// kHmiParamsNoFile when the file can be neither opened nor created.
int tmq_hmi_SaveCustomParams();
int tmq_hmi_LoadCustomParams();
int tmq_hmi_SaveRestrictParams();
int tmq_hmi_LoadRestrictParams();
int tmq_hmi_SaveQueryHistory();
int tmq_hmi_LoadQueryHistory();
int tmq_hmi_LoadFmSelections();
int tmq_hmi_SaveFmSelections();
int tmq_hmi_LoadUpdateTip();
int tmq_hmi_SaveUpdateTip();

// The FM selections from a body of hmi_fm_body::kSize bytes; false when the
// count is beyond the list.
bool tmq_hmi_DecodeFmSelections(const uint8_t* body, TmqFmSelections* out);
void tmq_hmi_EncodeFmSelections(const TmqFmSelections& fm, uint8_t* body);
