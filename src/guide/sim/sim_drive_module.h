// The simulated-drive module (registry id 4, TmqSimDriveApi): settings and
// options of the drive, start and stop with the real position and the map
// modes saved and put back, steps paced by a thread of its own or by the
// core's worker, speed rows and pausing by browsing the map. The vehicle
// itself is moved by guidance's engine half (guide/sim_drive.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/port_api.h"

struct TmqSimDriveApi;
struct TmqModuleHooks;

inline constexpr int kSimRows = 8;

// Copied whole by slots 0 and 1.
struct TmqSimDriveSettings {
  int16_t speeds[kSimRows];         // km/h of each row
  int16_t stepDistances[kSimRows];  // metres moved per step
  int16_t intervals[kSimRows];      // milliseconds between steps
  int16_t rowCount;                 // rows in use
  int16_t startRow;                 // row applied at start (with the option)
};
static_assert(sizeof(TmqSimDriveSettings) == 52);

struct TmqSimDriveState {
  TmqSimDriveSettings settings;
  int32_t savedX, savedY;
  uint32_t savedCell;
  // Bits 0-15 matched link, 16-24 heading, 25-26 map navi state, 27-28 map
  // browse mode.
  uint32_t savedWord;
  TmqHandle thread;
  TmqHandle event;
  // Bits 0-14 interval (ms), 15 active, 16 arrival pause due, 17-30 end pause
  // (ms), 31 repeat at the end.
  // The pacing thread reads the state and flag words while the UI thread or the
  // worker changes them.
  std::atomic<uint32_t> stateWord;
  // Bit 0 reset speed at start, 1 map update after each step, 2 settings
  // initialised, 3-7 speed index, 8 running, 9-10 phase, 11-13 thread
  // priority level.
  std::atomic<uint32_t> flagWord;
  int8_t savedNavMode;  // positioning's navigation mode before the drive
};

// Results of the slots.
inline constexpr int kSimOk = 0;
inline constexpr int kSimBadArgument = 22;
inline constexpr int kSimThreadFailed = 31;
inline constexpr int kSimNoCoreState = 33;
inline constexpr int kSimAlreadyRunning = 52;
inline constexpr int kSimEngineCodeBase = 1000;

// Phases (flag word bits 9-10).
inline constexpr int kSimPhaseStarted = 0;
inline constexpr int kSimPhaseFirstStep = 1;
inline constexpr int kSimPhaseDriving = 2;
inline constexpr int kSimPhaseEnd = 3;

// Slots 0-11.
int tmq_hc_gd_SimGetSettings(TmqSimDriveSettings* out);
int tmq_hc_gd_SimSetSettings(const TmqSimDriveSettings* in);
int tmq_hc_gd_SimGetOptions(uint32_t* out);
int tmq_hc_gd_SimSetOptions(uint32_t options);
int tmq_hc_gd_SimBegin();
int tmq_hc_gd_SimEnd();
int tmq_hc_gd_SimOnStepMessage();
int tmq_hc_gd_SimSetBrowse(int flag);
int tmq_hc_gd_SimIsPaused();
int tmq_hc_gd_SimSpeedUp();
int tmq_hc_gd_SimSpeedDown();
int tmq_hc_gd_SimGetSpeedIndex(int32_t* count, int32_t* index);

// Module-internal steps, for the core's worker task and the tests.
TmqSimDriveState* tmq_hc_gd_SimGetState();
int tmq_hc_gd_SimStart();
int tmq_hc_gd_SimStop();
// One paced step: the next interval in ms, -1 when the drive does not step.
int tmq_hc_gd_SimStep();
int tmq_hc_gd_SimStepAndUpdate();
int tmq_hc_gd_SimSwitchBrowse(int flag);
int tmq_hc_gd_SimIsActive();
uint32_t tmq_hc_gd_SimThread(void* parameter);
// Forgets the drive's state (engine destruction and tests).
void tmq_hc_gd_SimReset();

void tmq_hc_gd_InstallSimDriveApi(TmqSimDriveApi* table, int flag);
// The core's worker task 12, its running test and the stop at destruction.
void tmq_sim_FillCoreHooks(TmqModuleHooks* hooks);
