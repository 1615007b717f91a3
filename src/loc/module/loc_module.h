// The HMI core's location module: its state, the per-fix update that turns the
// positioning step's output into the engine's matched position, the position
// queries, the location parameter file of the running engine, the track upload, the
// interface table (registry id 3) and the module's life cycle inside the core.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "loc/engine/loc_output.h"
#include "loc/gps_records.h"
#include "loc/module/gps_reader.h"
#include "loc/module/loc_input.h"
#include "loc/module/nearby_choice.h"
#include "loc/module/sensor_replay.h"
#include "loc/module/track_points.h"

struct TmqLocState;
struct TmqLocMatcher;
struct TmqCreateParams;
struct TmqHcLocApi;

// Navigation modes of the matched position.
inline constexpr int8_t kNavModeUnset = -1;
inline constexpr int8_t kNavModeDriving = 0;
inline constexpr int8_t kNavModeWalking = 1;
inline constexpr int8_t kNavModeSimulated = 2;

// The engine's matched vehicle position: what guidance, drawing and the HMI read.
struct TmqMatchedPos {
  uint8_t creationFlags[3];
  uint8_t guideSelector;  // reset to 0 after the parameter file was read
  int8_t navMode;         // kNavMode*
  TmqLocOutput output;    // written by the per-fix update and the parameter loader
};

// Module flag bits beyond the input's (bits 1-8, loc_input.h).
inline constexpr uint32_t kLocFlagOnRoad = 1u << 0;
inline constexpr uint32_t kLocFlagFollowRoute = 1u << 9;
inline constexpr uint32_t kLocFlagReaccept = 1u << 10;
inline constexpr uint32_t kLocFlagAccepted = 1u << 11;
inline constexpr uint32_t kLocFlagTrafficStarted = 1u << 12;
inline constexpr uint32_t kLocFlagSuspended = 1u << 13;
inline constexpr uint32_t kLocFlagTrackOff = 1u << 14;

// Prompt-option word bits.
inline constexpr uint32_t kPromptSuspended = 1u << 0;
inline constexpr uint32_t kPromptCounting = 1u << 1;
inline constexpr uint32_t kPromptSavedOption = 1u << 2;
inline constexpr int kPromptCountShift = 3;
inline constexpr uint32_t kPromptCountMask = 0xFFFFFFu << kPromptCountShift;

// Results of the module.
inline constexpr int kLocResultBadArgument = 22;
inline constexpr int kLocResultNoState = 29;
inline constexpr int kLocResultNoHmiState = 33;
inline constexpr int kLocResultNothingNew = 43;
inline constexpr int kLocResultNotReady = 49;
inline constexpr int kLocResultSuspended = 73;
inline constexpr int kLocResultSeekFailed = 35;

// Where the module learned that positioning was handed a position outside its region.
inline constexpr int32_t kLocRegionStartOk = 0;
inline constexpr int32_t kLocRegionStartOutside = 1;

inline constexpr int kSpeedHistoryLength = 5;

struct TmqHcLocState {
  TmqLocInputState input;  // queues, latest input, flag word, location and time locks
  plat::SystemTime timeSnapshot = {};
  TmqLocOutput outputBuffer = {};  // filled by the positioning step
  TmqLocOutput spare = {};         // filled by the user-data stores
  uint32_t promptOption = 0;
  uint32_t routeOptions = 0;  // the route options word until route planning owns it
  // The route options' three speed limits (km/h): road class group 2, groups 3-4, others.
  uint16_t speedLimits[3] = {};
  double shownSpeed = 0;  // km/h
  int32_t speedSum = 0;
  int32_t speedCount = 0;
  int32_t speedHistory[kSpeedHistoryLength] = {-1, -1, -1, -1, -1};
  uint32_t speedTick = 0;
  uint32_t warningTick = 0;
  bool warned = false;  // a speed warning has been given (warningTick is its time)
  // The nearby-road choice after a fired re-plan test.
  TmqHcNearbyChoice nearby;
  // Track settings: interval and factor of ring B, then of ring A.
  int16_t ringBInterval = 0, ringBFactor = 0, ringAInterval = 0, ringAFactor = 0;
  TmqTrackRing ringA;
  TmqTrackRing ringB;
  bool ringARunning = false;
  bool ringBRunning = false;
  TmqTrackUploadFn upload = nullptr;
  TmqMatchedPos matched = {};
  TmqLocState* positioning = nullptr;  // the engine's positioning work area
  TmqLocMatcher* matcher = nullptr;    // the road matcher installed into it
  uint32_t createFlags = 0;
  std::string paramsPath;  // host path of "LocParams.qvd"; empty: no file
  // Positions outside the positioning region: how the start position fared and how
  // many fixes were reported, with the last one.
  int32_t startRegionStatus = kLocRegionStartOk;
  int32_t fixesOutsideRegion = 0;
  int32_t lastOutsideX = 0, lastOutsideY = 0;
  // The GPS reader of the receiver port, when one is configured.
  TmqGpsReader reader;
  bool readerRunning = false;
  // The dead-reckoning samples of a sensor replay file, when one is configured.
  TmqSensorPlayer sensorPlayer;
  // Without the location lock the per-fix update runs on the core worker.
  bool useWorker = false;
  // Called on the reader thread after each received fix has been handed to the
  // per-fix update (the replay tool prints what the module made of a log).
  void (*fixObserver)(void* context, const TmqGpsFix* fix, const TmqLocOutput* matched, int result) = nullptr;
  void* fixObserverContext = nullptr;
  std::atomic<int32_t> readerUpdates{0};  // per-fix updates run for reader fixes
};

// The module's state; null before initialisation and after shutdown.
TmqHcLocState* tmq_hc_loc_GetState();
TmqMatchedPos* tmq_hc_loc_GetMatchedPos();

// Life cycle. Init binds the positioning work area, reads the parameter file,
// creates the queues and the track rings: 0 or 48. params_path empty: no file.
int tmq_hc_loc_Init(TmqHcLocState* L, TmqLocState* positioning, uint32_t create_flags, const std::string& params_path);
// Stops the GPS reader (joining it) and the track senders before anything they
// touch is freed, writes the parameter file and destroys the queues.
void tmq_hc_loc_Uninit(TmqHcLocState* L);
// Makes L the module's state (null: none).
void tmq_hc_loc_SetState(TmqHcLocState* L);

// The location lock (recursive); both answer 0.
int tmq_hc_loc_Lock(TmqHcLocState* L);
int tmq_hc_loc_Unlock(TmqHcLocState* L);

// Starts the GPS reader on a port ("COM2:" or a host path); every fix it pushes
// runs one per-fix update. 0, or 201 when the port cannot be opened.
int tmq_hc_loc_StartGpsReader(TmqHcLocState* L, const char* port, uint32_t baud);
void tmq_hc_loc_StopGpsReader(TmqHcLocState* L);
// Plays a sensor replay file into the sensor queue (speed as for the player). 0; 48
// without a sensor queue; the parser's result for a bad file.
int tmq_hc_loc_StartSensorReplay(TmqHcLocState* L, const std::string& path, double speed);
void tmq_hc_loc_StopSensorReplay(TmqHcLocState* L);

// Per-fix update.
int tmq_hc_loc_Update(uint32_t* status);
int tmq_hc_loc_UpdateLocked(uint32_t* status);
// The journal fields of a fix taken by the update and the matched position after it.
std::string tmq_hc_loc_FixJournalFields(const TmqGpsFix& fix, const TmqLocOutput& matched);
int tmq_hc_loc_UpdateMatchFlag(int16_t value);
void tmq_hc_loc_RequestReaccept();
void tmq_hc_loc_SetNavigationMode(int8_t mode);
void tmq_hc_loc_SmoothSpeed(TmqHcLocState* L);
int tmq_hc_loc_PushSpeedHistory(TmqHcLocState* L, int32_t speed, uint32_t now);
// Speed warning: speed in km/h, -1 unknown, -2 take it from the fix and push it into
// the speed history first. 1 when a warning was queued.
int tmq_hc_loc_CheckSpeedWarning(TmqHcLocState* L, int32_t speed);
// The limit of the matched road's class group and its option bit; 0 without one.
int tmq_hc_loc_GetSpeedLimit(TmqHcLocState* L, int32_t* limit);
void tmq_hc_loc_CheckPromptOption(TmqHcLocState* L);
void tmq_hc_loc_ResumePromptOption(int counting);

// Position record of slot 12 (40 bytes).
struct TmqHcPosition {
  int32_t x, y, cellId;
  uint32_t linkId;
  int32_t lastWord;
  int32_t speedWord;
  uint32_t packed;  // kPos* fields
  uint32_t zero;
  double shownSpeed;  // km/h when GPS usable, else 0
};
static_assert(sizeof(TmqHcPosition) == 40);
inline constexpr uint32_t kPosDirection = 1u << 0;
inline constexpr int kPosMatchShift = 1;
inline constexpr int kPosLevelShift = 4;
inline constexpr int kPosHeadingShift = 8;
inline constexpr int kPosGpsStateShift = 17;
inline constexpr uint32_t kPosOnRoadGroup = 1u << 19;

// Queries.
int tmq_hc_loc_GetPosition(TmqHcPosition* record, int32_t* attribute);
int32_t tmq_hc_loc_GetRoadClass(const TmqMatchedPos* matched, int on_road, int32_t* attribute);
const plat::SystemTime* tmq_hc_loc_GetGpsTime();
int tmq_hc_loc_GetGpsDate(int32_t* year, int32_t* month, int32_t* day);
int32_t tmq_hc_loc_ComputeSpeed(TmqHcLocState* L);
int32_t tmq_hc_loc_GetSpeed(int caller_holds_lock);
const TmqGpsFix* tmq_hc_loc_GetLastGpsFix(int caller_holds_lock);
int tmq_hc_loc_HasGpsFix(int caller_holds_lock);
int tmq_hc_loc_IsGpsUsable(int caller_holds_lock);
int tmq_hc_loc_GetMatchFlag();
// The link the position is matched on: 0 with its cell, link number and whether the
// vehicle travels along the link's digitised direction (1) or against it (0); -1
// while the position is on no link.
int tmq_hc_loc_MatchedLink(int32_t* cell, int32_t* link, int* along_digitised);
// The map module's current-position record from the matched position: place,
// heading, link, road kind, match class and whether a fix is held. Before the
// first position (0, 0) the record is left as it is, so that the map stays where
// it opened; the map's own navi state is never touched.
void tmq_hc_loc_MapPosition(struct TmqHcMapPosition* position);
int tmq_hc_loc_GetAuxFlag();
TmqLocOutput* tmq_hc_loc_GetAux();
int tmq_hc_loc_SetInputMode(TmqHcLocState* L, int32_t mode);
int tmq_hc_loc_SetMatchMode(TmqHcLocState* L, int32_t match_class, int32_t gps_state);

// The parameter file of the running module. Save: 0, 33 without the state, 201, 34.
int tmq_hc_loc_SaveParams();
// Reads the file into the matched position and the positioning core; a damaged
// file is refused and the defaults stay.
void tmq_hc_loc_LoadParams(TmqHcLocState* L);

// Track upload.
void tmq_hc_loc_SetTrackUpload(TmqHcLocState* L, TmqTrackUploadFn upload);
// Option 9: ring B interval and factor, ring A interval and factor. 0, or 29 without the state.
int tmq_hc_loc_SetTrackSettings(const int16_t settings[4]);
void tmq_hc_loc_ConfigureTrackRings(TmqHcLocState* L);
int tmq_hc_loc_RecordFixPoint(TmqHcLocState* L, const TmqLocOutput* output);
int tmq_hc_loc_RecordTrackPoint(const TmqTrackPoint* point);
void tmq_hc_loc_StopTrackRings(TmqHcLocState* L);

// The interface table.
void tmq_hc_loc_InstallApi(TmqHcLocApi* table, int flag);
