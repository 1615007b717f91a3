// Byte positions of the settings record TmqHmiSettings (6464 bytes, stored
// byte for byte as the first part of "NaviParams.qvd", so its layout is a file
// format), and the 20-byte map mode record stored behind it.
#pragma once

#include <cstdint>

#include "core/shell.h"

namespace hmi_settings {

inline constexpr int kSize = hmi_set::kSize;

inline constexpr int kRouteCalcMode = 0;                // u8: 0 four routes, 1 ask, 2 plan at once
inline constexpr int kRoutePreference = 1;              // u8: 1, 2, 8, 16
inline constexpr int kDirectGuidance = 2;               // u8
inline constexpr int kByte3 = 3;                        // u8
inline constexpr int kAskSearchRange = 4;               // u8
inline constexpr int kByte5 = 5;                        // u8
inline constexpr int kPoiDisplayMode = 6;               // u8
inline constexpr int kRouteOptionSet = 7;               // u8: 1..3
inline constexpr int kTrackRecording = 8;               // u8
inline constexpr int kUiStyle = hmi_set::kResourceSet;  // u8: 0..4
inline constexpr int kDialect = 10;                     // u8
inline constexpr int kMute = 11;                        // u8
inline constexpr int kVolume = 12;                      // i16
inline constexpr int kByte14 = 14;                      // u8
inline constexpr int kOverspeedWarnings = 15;           // 3 x u8
inline constexpr int kHighwayLimit = 18;                // i16 km/h
inline constexpr int kExpresswayLimit = 20;             // i16
inline constexpr int kOrdinaryLimit = 22;               // i16
inline constexpr int kPoiClasses = 24;                  // 500 x u32
inline constexpr int kPoiClassCapacity = 500;
inline constexpr int kPoiClassCount = 2024;                       // i32
inline constexpr int kDistrict = 2028;                            // i32, 10000..10000000
inline constexpr int kTransitions = hmi_set::kTransitionEffects;  // u8
inline constexpr int kStartupNotice = hmi_set::kWarningShown;     // u8
inline constexpr int kScale2d = 2034;                             // u8: 0..15
inline constexpr int kScale3d = 2035;                             // u8: 0..4
inline constexpr int kViewKind = 2036;                            // u8: 0..2
inline constexpr int kBookReminder = 2037;                        // u8
inline constexpr int kBookReminderDistance = 2038;                // i16 metres
inline constexpr int kDistrict2 = 2040;                           // i32
inline constexpr int kFmNoPanel = 2044;                           // u8
inline constexpr int kFmAutoTune = 2045;                          // u8
inline constexpr int kDayChoice = 2046;                           // u8: 1 day, 0 night
inline constexpr int kDayNightMode = 2047;                        // u8: 0..4
inline constexpr int kTipCounters = 2048;                         // 32 x u8
inline constexpr int kTipCounterCount = 32;
inline constexpr int kTargetPoint = 2104;  // 48 bytes
inline constexpr int kTargetPointSize = 48;
inline constexpr int kBackupCounter = 2152;  // u8: new dates counted on or after the backup date
inline constexpr int kUpgradeDue = 2153;     // u8: 1 when the update reminder is due
inline constexpr int kByte2154 = 2154;
inline constexpr int kBackupDue = 2155;                       // u8: 1 when the backup prompt is due
inline constexpr int kBackupYear = 2156;                      // i16
inline constexpr int kBackupMonth = kBackupYear + 2;          // u8
inline constexpr int kBackupDay = kBackupYear + 3;            // u8
// The date the reminders' day counters last counted.
inline constexpr int kReminderYear = 2160;                    // i16, 0 none yet
inline constexpr int kReminderMonth = 2162;                   // u8
inline constexpr int kReminderDay = 2163;                     // u8
inline constexpr int kWarningState = hmi_set::kStartupState;  // u8: 1 show, 2 shown not accepted, 0 accepted
inline constexpr int kTravelReached = 2165;                   // u8
inline constexpr int kTravelSteps = 2166;                     // i16
inline constexpr int kTravelSum = 2168;                       // i32
inline constexpr int kUserCameraPrompts = 2172;               // u8
inline constexpr int kDetail3d = 2173;                        // u8: 0..3
inline constexpr int kKeyboardLayout = 2174;                  // u8
inline constexpr int kAvoidRoadsWord = 6180;  // i16: cleared when the avoided roads are handed over
inline constexpr int kByte6184 = 6184;
inline constexpr int kMapMoving = 6185;   // u8: 0 dragging, 1 long press
inline constexpr int kBytes6188 = 6188;   // 4 x u8
inline constexpr int kStopPoint = 6196;   // 2 x i32 of the reserved bytes: where the vehicle stopped (0, 0 none)
// Of the reserved bytes too: the start point chosen from a result (2 x i32,
// 0, 0 none), which a resumed route starts from when the vehicle is near it,
// and the resumed-guidance byte (1 after a resumed route was planned again).
inline constexpr int kStoredStart = 6204;
inline constexpr int kResumedGuidance = 6212;  // u8
inline constexpr int kSaveLock = 6220;    // u32: non-zero suppresses every write
inline constexpr int kPlanPoints = 6256;  // 16 x i32

// Value ranges the load accepts.
inline constexpr int kScale2dMax = 15;
inline constexpr int kScale3dMax = 4;
inline constexpr int kViewKindMax = 2;
inline constexpr int32_t kDistrictMin = 10000;
inline constexpr int32_t kDistrictMax = 10000000;
// The service area (map units of 1/3600000 degree): longitude 60..156 east,
// latitude 1.33..65.33 north.
inline constexpr int32_t kAreaXMin = 216000000;
inline constexpr int32_t kAreaXMax = 561600000;
inline constexpr int32_t kAreaYMin = 4800000;
inline constexpr int32_t kAreaYMax = 235200000;

}  // namespace hmi_settings

// The map mode record: the map view's mode words with the vehicle position.
struct TmqHmiMapMode {
  uint32_t word1;  // bits 0..1 navigation state, day and night starts, bits 30..31 from the configuration
  uint32_t word2;  // route view, scales, heading (bits 11..19), auto-zoom
  uint32_t word3;
  int32_t x;
  int32_t y;
};
static_assert(sizeof(TmqHmiMapMode) == 20, "the map mode record is stored as 20 bytes");

namespace hmi_mode {
inline constexpr int kWord1 = 0;
inline constexpr int kWord2 = 4;
inline constexpr int kWord3 = 8;
inline constexpr int kX = 12;
inline constexpr int kY = 16;
inline constexpr int kSize = 20;
inline constexpr uint32_t kNavStateMask = 0x3;
inline constexpr uint32_t kNavSimulation = 2;
inline constexpr uint32_t kDayNightStarts = 0x00980700;  // day at 7:00, night at 19:00
inline constexpr int kConfigBitsShift = 30;
inline constexpr uint32_t kDefaultWord2 = 0x18100085;
inline constexpr int kHeadingShift = 11;
inline constexpr uint32_t kHeadingMask = 0x1FFu << kHeadingShift;
}  // namespace hmi_mode
