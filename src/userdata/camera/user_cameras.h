// The user-camera store: speed cameras and other alert points the driver adds
// by hand, in the order they were added (a full list drops its oldest), and
// the driving check that picks the camera ahead once per fix. Kept in
// "CustomCamera.qvd" of the user-data folder; reached through
// TmqUserCameraApi (registry id 9).
#pragma once

#include <cstddef>
#include <cstdint>

#include "userdata/store/store_framework.h"

struct TmqCreateParams;
struct TmqUserCameraApi;

// ---- one camera: the same layout in memory, in the file and in images ----
inline constexpr int kUserCameraNameUnits = 32;
namespace user_camera {
inline constexpr size_t kKind = 0;
inline constexpr size_t kX = 4;
inline constexpr size_t kY = 8;
inline constexpr size_t kReserved = 12;  // 8 bytes, stored unchanged
inline constexpr size_t kSpeedLimit = 20;
inline constexpr size_t kAlertState = 24;
inline constexpr size_t kName = 28;
inline constexpr size_t kFlags = 92;
inline constexpr size_t kRecordId = 96;
inline constexpr size_t kModified = 100;
inline constexpr size_t kChangeStamp = 116;
inline constexpr size_t kSize = 120;
inline constexpr size_t kSizeV0 = 116;      // version 1/0: no change number
inline constexpr size_t kSettable = 96;     // what a caller changes: up to the flags
inline constexpr size_t kListed = 100;      // what a caller reads: up to the identifier
inline constexpr size_t kOldSize = 100;     // the older file forms
inline constexpr size_t kOldDistance = 96;  // their word whose low 13 bits are the alert distance
}  // namespace user_camera

// Flags: bits 0-12 the alert distance in metres, 13 changed since the last
// export, 14 passed (no further notice until re-armed).
inline constexpr uint32_t kUserCameraDistanceMask = 0x1FFFu;
inline constexpr uint32_t kUserCameraChanged = 1u << 13;
inline constexpr uint32_t kUserCameraPassed = 1u << 14;
inline constexpr uint32_t kUserCameraDefaultDistance = 500;
inline constexpr int kUserCameraAlertShift = 16;  // the distance first chosen at, in the alert state

struct TmqUserCamera {
  int32_t kind;
  int32_t x, y;
  uint8_t reserved[8];
  int32_t speedLimit;
  uint32_t alertState;
  char16_t name[kUserCameraNameUnits];
  uint32_t flags;
  uint32_t recordId;
  uint8_t modified[kUdTimeTextSize];
  uint32_t changeStamp;
};
static_assert(sizeof(TmqUserCamera) == user_camera::kSize, "TmqUserCamera is one file record");

// Decodes a record of `size` bytes (120, or 116 for version 1/0 with change
// number 1; the name terminated within its field); encodes 120 bytes.
void tmq_ud_cam_DecodeRecord(const uint8_t* bytes, size_t size, TmqUserCamera* out);
void tmq_ud_cam_EncodeRecord(const TmqUserCamera& camera, uint8_t* out);

// ---- the file "CustomCamera.qvd" ----
inline constexpr const char* kUserCameraFileName = "CustomCamera.qvd";
inline constexpr size_t kUserCameraHeaderLength = 156;
inline constexpr size_t kUserCameraIdSection = 100;      // a framework section (ud_section)
inline constexpr size_t kUserCameraCameraSection = 128;  // a framework section
inline constexpr uint32_t kUserCameraIdOffset = 156;
inline uint32_t tmq_ud_cam_CameraOffset(int capacity) {
  return kUserCameraIdOffset + 4u * static_cast<uint32_t>(capacity);
}

// ---- the store state ----
struct TmqUserCameraState {
  int16_t count = 0;
  int16_t capacity = 0;
  TmqUdDirtyRange dirty;  // first == capacity: all cameras
  bool headerPending = false;
  bool idsDirty = false;
  int16_t lastChosen = -1;
  TmqUdDeletedIds deletions;
  TmqUserCamera* cameras = nullptr;
  TmqUdStoreSync sync;
};
TmqUserCameraState* tmq_ud_cam_GetState();
// With a null block: capacity x 124 bytes (0 when the creation parameters'
// capacity is 0 or less). With a zeroed block of that size: lays it out.
uint32_t tmq_ud_cam_SetupList(TmqUserCameraState* state, void* block, const TmqCreateParams* params);
void tmq_ud_cam_Release(TmqUserCameraState* state);

enum TmqUserCameraLoad : int {
  kUserCameraLoaded = 0,  // read as it stands
  kUserCameraNoStore,     // not set up
  kUserCameraCreated,     // no file: the empty store was written
  kUserCameraRewritten,   // version 1/0 widened and written anew
  kUserCameraConverted,   // an older file form taken over; the old file kept as ".bad"
  kUserCameraRefused,     // not a camera file: kept as ".bad", the empty store written
  kUserCameraDamaged,     // a section short or failing its digest: kept as ".bad", what checked written back
};
TmqUserCameraLoad tmq_ud_cam_Load();
// Takes over an older form of the file: 1 and the cameras taken, or 0.
int tmq_ud_cam_ImportOldFile(TmqUdFile* file, int* taken);
// 0 (also when nothing was pending), 33, 34, 35 or 201.
int tmq_ud_cam_WriteFile();
// -3 all cameras and the identifiers, -2 the header when nothing is pending,
// -1 clean, else `count` cameras from index `first`.
void tmq_ud_cam_MarkChanged(int first, int count);
void tmq_ud_cam_Empty();

// ---- operations (unlocked; the table's slots take the user-data lock) ----
struct TmqUserCameraPoint {
  int32_t x, y;
};
int tmq_ud_cam_FindNear(const TmqUserCameraPoint* point, int index);
int tmq_ud_cam_FindByName(const char16_t* name, int index);
int tmq_ud_cam_FindByNameNear(const TmqUserCameraPoint* point, const char16_t* name, int index);
int tmq_ud_cam_FindByRecordId(uint32_t id);
int tmq_ud_cam_Add(const void* camera);
int tmq_ud_cam_Delete(int index);
int tmq_ud_cam_GetCount();
int tmq_ud_cam_GetItem(int index, void* out);
int tmq_ud_cam_SetItem(int index, const void* in);
int tmq_ud_cam_Save();  // slot 7: resets the sync job, then writes
int tmq_ud_cam_Reset();
int tmq_ud_cam_Clear();

// ---- synchronisation ----
uint32_t tmq_ud_cam_GetSize(int flag);  // flag 1: capacity x 124 + 156; 0: the export size
int tmq_ud_cam_GetExportSize();
int tmq_ud_cam_GetSyncStamp(uint32_t* out);
int tmq_ud_cam_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size);
int tmq_ud_cam_SetSyncState(int success);
int tmq_ud_cam_ImportMerge(const void* data, int32_t length);
const TmqUdStoreOps* tmq_ud_cam_SyncOps();

// ---- the driving check ----
// The matched position of one fix, as route following hands it over.
struct TmqUserCameraFix {
  int32_t x, y;
  int32_t heading;     // degrees
  int32_t runMode;     // 2: GPS driving
  uint32_t stateWord;  // bits 27-28: the GPS state
  bool gpsFix;         // the location module reports a fix
  bool auxiliary;      // the location module's auxiliary flag
  int32_t speed;       // knots x 3600
};
// What the check uses of its neighbours; null entries are absent services.
struct TmqUserCameraNeighbours {
  // The vehicle's position on the map (for a camera added without a record).
  bool (*vehiclePosition)(int32_t* x, int32_t* y);
  // The place description at a position (nearest road or POI), at most `units` units.
  bool (*placeName)(int32_t x, int32_t y, char16_t* out, int units);
  // The voice module's camera filter: positive when the camera may be announced.
  int (*noticeAllowed)(const TmqUserCamera* copy, int allKinds);
  int (*canPlay)(int kind, int sameKind);
  // Fills the notice from the camera: the new count.
  int32_t (*buildNotice)(const TmqUserCamera* copy, int32_t count, int32_t distance, int32_t speed);
};
TmqUserCameraNeighbours* tmq_ud_cam_Neighbours();
void tmq_ud_cam_ResetNeighbours();
inline constexpr uint32_t kUserCameraOptionA = 0x80, kUserCameraOptionB = 0x200000, kUserCameraAllKinds = 0x40;
// 0 with `copy` holding the camera ahead (and `count` the notice count, 0
// when nothing is to be spoken), else -1.
int tmq_ud_cam_CheckNearby(const TmqUserCameraFix& fix, uint32_t options, TmqUserCamera* copy, int32_t* count);
// The camera ahead of a position: its index, -1 for none; `changed` tells
// whether it differs from the one chosen last.
int tmq_ud_cam_SelectAhead(int32_t x, int32_t y, TmqUserCamera* copy, bool* changed);
void tmq_ud_cam_ResetAlerts();

void tmq_ud_InstallUserCameraApi(TmqUserCameraApi* table);
