// The status export to the partner application on the head unit: the
// 180-byte status record (message 14), the GPS time (15), the district name
// (16), the road notice (17), and the 5 MB named shared memory
// "DOZEV20140918" with its seven sections, announced by message 19.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char16_t* kHmiStatusMemoryName = u"DOZEV20140918";
inline constexpr uint32_t kHmiStatusMemorySize = 0x500000;

// Message codes (wParam of WM_COPYDATA).
inline constexpr uint32_t kHmiStatusRecordMessage = 14;
inline constexpr uint32_t kHmiGpsTimeMessage = 15;
inline constexpr uint32_t kHmiDistrictMessage = 16;
inline constexpr uint32_t kHmiNoticeMessage = 17;
inline constexpr uint32_t kHmiImageShareMessage = 19;

// The status record TmqStatusRecord.
namespace hmi_status {
inline constexpr size_t kTurn = 0;
inline constexpr size_t kNextDistance = 4;
inline constexpr size_t kRemainingDistance = 8;
inline constexpr size_t kTotalDistance = 12;
inline constexpr size_t kRemainingTime = 16;
inline constexpr size_t kTotalTime = 20;
inline constexpr size_t kRoadName = 24;  // UTF-16, 32 units
inline constexpr size_t kNextRoad = 88;  // UTF-16, 32 units
inline constexpr size_t kNameUnits = 32;
inline constexpr size_t kRoadClass = 152;
inline constexpr size_t kSpeed = 156;
inline constexpr size_t kOverspeed = 160;
inline constexpr size_t kHeading = 164;
inline constexpr size_t kGuideCodeA = 168;
inline constexpr size_t kGuideCodeB = 172;
inline constexpr size_t kUnfilled = 176;
inline constexpr size_t kSize = 180;
}  // namespace hmi_status

// The notice record TmqNoticeRecord.
namespace hmi_notice {
inline constexpr size_t kKind = 0;        // u16
inline constexpr size_t kSpeedLimit = 2;  // u16
inline constexpr size_t kDistance = 4;    // i32
inline constexpr size_t kSize = 8;
}  // namespace hmi_notice

inline constexpr size_t kHmiGpsTimeBytes = 64;
inline constexpr size_t kHmiDistrictBytes = 180;
inline constexpr int kHmiDistrictUnits = 64;
inline constexpr size_t kHmiAnnouncementBytes = 72;

// Fields of the guidance state's word 0 and word 1 the export reads.
namespace hmi_guide {
inline constexpr int kCodeAShift = 0;
inline constexpr int kCodeBShift = 7;
inline constexpr uint32_t kCodeMask = 0x7F;
inline constexpr int kJunctionKindShift = 14;
inline constexpr uint32_t kJunctionKindMask = 0x3F;
inline constexpr int kTurnShift = 26;
inline constexpr uint32_t kTurnMask = 0x3F;
inline constexpr int kLaneCountShift = 19;
inline constexpr uint32_t kLaneCountMask = 0x1F;
inline constexpr int kLaneCodes = 16;
}  // namespace hmi_guide

// Fields of the position record's status word.
namespace hmi_position {
inline constexpr int kRoadClassShift = 4;
inline constexpr uint32_t kRoadClassMask = 0xF;
inline constexpr int kHeadingShift = 8;
inline constexpr uint32_t kHeadingMask = 0x1FF;
}  // namespace hmi_position

inline constexpr int kHmiJunctionObjectsMax = 8;

// What one status cycle or shared-memory refresh reads from guidance,
// positioning, the map view and the settings.
struct TmqHmiStatusInputs {
  int hasRoute;
  uint32_t guideWord0;
  uint32_t guideWord1;
  int32_t nextDistance;
  int32_t remainingDistance;
  int32_t totalDistance;
  int32_t remainingTime;
  int32_t totalTime;
  char16_t roadName[32];  // the vehicle's road; empty when the map has no point information
  char16_t nextRoad[32];  // the first junction object's name
  uint32_t positionStatus;
  double positionSpeed;  // km/h, above 0 while moving
  int32_t gpsSpeed;      // knots x 3600
  uint8_t fixFlags;      // low 3 bits non-zero: a fix with time
  uint16_t gpsTime[6];   // year, month, day, hour, minute, second
  int32_t districtCode;
  char16_t districtPath[kHmiDistrictUnits + 1];
  uint8_t lanes[hmi_guide::kLaneCodes];
  int junctionCount;
  struct {
    uint32_t flags;  // bits 3-5 the facility kind
    char16_t name[32];
    char16_t secondName[32];
    int32_t distance;
  } junctions[kHmiJunctionObjectsMax];
  int matchFlag;
  int facilityLayerVisible;
  uint32_t noticeFlags;  // low 3 bits 1: a notice is active
  uint16_t noticeKind;
  uint16_t noticeSpeedLimit;
  int32_t noticeDistance;
  int16_t overspeed[3];  // settings: class 2, class 3, other classes
};

struct TmqHmiStatusServices {
  int (*startupComplete)();  // default: the command services' gate
  int (*currentPageName)(char* buffer, int size);
  int (*collect)(TmqHmiStatusInputs* out);  // null: nothing known
  // Sends a message to the target window; 0 without a target.
  int (*send)(uint32_t code, const uint8_t* bytes, uint32_t size);
  int (*statusHook)(const uint8_t* record);            // plug-in hook 2; 0 suppresses message 14
  int (*noticeHook)(const TmqHmiStatusInputs* state);  // plug-in hook 53; 0 suppresses message 17
  void (*screenSize)(int* width, int* height);
  // The 16-bit pixels of a surface, its row length and row count; null when none.
  const uint16_t* (*surfacePixels)(int surface, int* rowLength, int* rows);
};
TmqHmiStatusServices& tmq_hmi_StatusServices();
void tmq_hmi_ResetStatusServices();
// Forgets the kept district, notice flag, tick counter and share header, and
// closes the mapping.
void tmq_hmi_ResetStatusExport();

// The status record into out (hmi_status::kSize bytes); unknown values are -1
// for message 14 and 0 for the shared memory, whose road class and heading are
// filled with or without a route.
void tmq_hmi_BuildStatusRecord(const TmqHmiStatusInputs& in, bool forShare, uint8_t* out);
int32_t tmq_hmi_StatusSpeed(int32_t knotsTimes3600);
int32_t tmq_hmi_StatusHeading(uint32_t positionStatus);

// A NUL-terminated text into units 16-bit little-endian slots, always
// terminated, zero behind the terminator (null: all zero).
void tmq_hmi_PutUtf16(uint8_t* out, const char16_t* text, size_t units);

// Sends one message to the target window once start-up is complete; 0 not sent.
int tmq_hmi_SendStatusMessage(uint32_t code, const uint8_t* bytes, uint32_t size);

// One status cycle on the map pages: messages 15, 16 and 14. 1 ran, 0 gated.
int tmq_hmi_CollectStatus();
int tmq_hmi_SendStatusRecord(const uint8_t* record);
int tmq_hmi_SendGpsTime(const uint16_t time[6]);
int tmq_hmi_SendDistrictName(const char16_t* path);
// Message 17 while a notice is active, once zeroed when it ends.
int tmq_hmi_SendNotice(const TmqHmiStatusInputs& state);

// Whether this timer message runs a status cycle: export mode byte (504) and
// tick weight (483); counter is the kept tick counter.
bool tmq_hmi_StatusCycleDue(int exportMode, int tickWeight, int* counter);
