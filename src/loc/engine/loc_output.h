// The per-fix output record: the reported position, its road, heading, a packed
// status word (matching state, match kind, reroute request), the speed, the distance
// off the route and the sensor calibration in integer form. The record is stored
// whole in the location parameter file and copied between subsystems, so its layout
// is fixed and pinned here.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqLocOutput {
  int32_t x;                 // reported position, map units
  int32_t y;
  int16_t linkId;            // -1: no road
  int16_t linkHigh;          // 0 (the road advance stores the upper link word here)
  int32_t cellId;
  int16_t roadClass;
  int16_t heading;           // degrees
  uint32_t status;           // kOut* bits
  int32_t matchFresh;
  int32_t speed;             // metres per hour
  int32_t lastDrTime;
  int16_t segment;           // shape segment index on the link
  int16_t reserved;
  int32_t kindStartX;        // where the current off-route stretch began
  int32_t kindStartY;
  int32_t kindStartLink;
  int32_t kindStartSegment;
  int32_t kindStartCell;
  int32_t toLastGrpDistance;  // map units accumulated off the route
  int32_t odoUnitsPerPulse;   // x 1000
  int32_t odoMetresPerPulse;  // x 1000
  int32_t gyroZero;           // x 100
  int32_t gyroScale;          // x 100
  int32_t lastWord;
};
static_assert(sizeof(TmqLocOutput) == 84);
static_assert(offsetof(TmqLocOutput, linkId) == 8 && offsetof(TmqLocOutput, cellId) == 12);
static_assert(offsetof(TmqLocOutput, heading) == 18 && offsetof(TmqLocOutput, status) == 20);
static_assert(offsetof(TmqLocOutput, speed) == 28 && offsetof(TmqLocOutput, segment) == 36);
static_assert(offsetof(TmqLocOutput, kindStartX) == 40 && offsetof(TmqLocOutput, toLastGrpDistance) == 60);
static_assert(offsetof(TmqLocOutput, odoUnitsPerPulse) == 64 && offsetof(TmqLocOutput, lastWord) == 80);

// Status word.
inline constexpr uint32_t kOutSingleSegmentRoute = 1u << 8;
inline constexpr int kOutHoldShift = 19;
inline constexpr uint32_t kOutHoldMask = 0xFu << kOutHoldShift;
inline constexpr uint32_t kOutReroute = 1u << 23;
inline constexpr int kOutKindShift = 24;
inline constexpr uint32_t kOutKindMask = 0x7u << kOutKindShift;
inline constexpr int kOutStateShift = 27;
inline constexpr uint32_t kOutStateMask = 0x3u << kOutStateShift;
inline constexpr uint32_t kOutAlongLink = 1u << 29;
inline constexpr uint32_t kOutLinkOk = 1u << 30;
inline constexpr uint32_t kOutLevel2Along = 1u << 31;

struct TmqLocState;

// Builds the record of this step into the output target and the last output.
void tmq_loc_GetLocateOutput(TmqLocState* s);
// Post-processing of a built record (gyro heading hold); 0.
int tmq_loc_RefineOutput(TmqLocState* s, TmqLocOutput* record);
void tmq_loc_SaveLastOutput(TmqLocState* s, const TmqLocOutput* record);
