// The camera list that travels with a route loaded from a catalogue entry:
// its cameras placed by route position (catalogue item kind 64) and its
// interval speed-check sections (item kind 4096), the next camera ahead
// along the route and its notice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/camera/camera_table.h"
#include "voice/camera/camera_types.h"

struct TmqNoticeSources;

inline constexpr int32_t kRouteCameraRoom = 2048;
inline constexpr int32_t kRouteSectionRoom = 64;
inline constexpr int32_t kRoutePointRoom = 1024;
inline constexpr uint32_t kCatalogItemCameras = 64;
inline constexpr uint32_t kCatalogItemSections = 4096;

// Catalogue records of the route's cameras and sections.
namespace route_camera_record {
inline constexpr std::size_t kSize = 48;
inline constexpr std::size_t kRoutePosition = 0, kId = 12, kHeading = 20, kLimit = 24, kTruck = 27, kKind = 28;
inline constexpr std::size_t kApproachX = 32, kApproachY = 36, kCameraX = 40, kCameraY = 44;
}  // namespace route_camera_record
namespace route_section_record {
inline constexpr std::size_t kItemHead = 8;
inline constexpr std::size_t kSectionCount = 0, kPointCount = 4;
inline constexpr std::size_t kPointSize = 8, kPointX = 0, kPointY = 4;
inline constexpr std::size_t kSize = 56;
inline constexpr std::size_t kRoutePosition = 0, kId = 12, kPacked = 16, kLengthWord = 20;
inline constexpr std::size_t kApproachX = 24, kApproachY = 28, kStartX = 32, kStartY = 36, kEndX = 40, kEndY = 44;
inline constexpr std::size_t kShapeCount = 52, kShapeFirst = 54;
}  // namespace route_section_record

// Drive modes of the list.
inline constexpr uint8_t kDriveGps = 1, kDriveDeadReckoning = 2, kDriveSimulated = 3, kDriveTrackReplay = 4;

struct TmqRouteCamera {
  uint32_t routePosition = 0;  // metres from the route's start
  uint32_t id = 0;
  int16_t heading = 0;
  int32_t limit = 0, truckLimit = 0;  // km/h
  int32_t kind = 0;
  int32_t approachX = 0, approachY = 0, cameraX = 0, cameraY = 0;
};

struct TmqRouteSection {
  uint32_t routePosition = 0;
  uint32_t id = 0;
  int32_t heading = 0, limit = 0, kind = 0;
  int32_t statedLength = 0, truckLimit = 0;
  int32_t approachX = 0, approachY = 0, startX = 0, startY = 0, endX = 0, endY = 0;
  int16_t shapeCount = 0, shapeFirst = 0;
};

inline constexpr int32_t kRouteNearSections = 3;

struct TmqRouteCameraState {
  TmqNoticeSources* sources = nullptr;
  int32_t lastAnnounced = -1;       // record id
  int32_t lastApproachLength = -1;  // metres
  TmqRouteCamera cameras[kRouteCameraRoom];
  int32_t cameraCount = 0;
  TmqRouteSection sections[kRouteSectionRoom];
  int32_t sectionCount = 0;
  int32_t pointCount = 0;
  int32_t points[kRoutePointRoom][2] = {};
  uint32_t sectionState = 0;
  uint8_t driveMode = kDriveGps;
  uint8_t limitAllowance = 0;
  // Sections ahead that pass the interval filter, in route order.
  int16_t nearCount = 0;
  TmqRouteSection near[kRouteNearSections];
  // The last fix's driven distance and chosen camera, for drawing.
  int32_t lastDriven = 0;
  int32_t lastChoice = -1;
};

// Reads a route's item of the catalogue: the bytes read, negative on failure.
using TmqCatalogItemReader = int32_t (*)(uint32_t type, int32_t capacity, void* buffer);

// Decodes the cameras (kind 64) and the sections (kind 4096) of a route:
// false, leaving that list empty, when the item cannot be used.
bool tmq_voice_DecodeRouteCameras(TmqRouteCameraState* state, const uint8_t* bytes, std::size_t size);
bool tmq_voice_DecodeRouteSections(TmqRouteCameraState* state, const uint8_t* bytes, std::size_t size);
// Route loading: reads both items through `read` and resets the last announcement. 0.
int tmq_voice_LoadRouteCameras(TmqRouteCameraState* state, TmqCatalogItemReader read);

// The index of the camera to announce ahead of the driven distance, -1 for none.
int32_t tmq_voice_ChooseRouteCamera(const TmqRouteCameraState* state, int32_t driven, const TmqCameraFix& fix,
                                    const TmqCameraServices& svc, const uint32_t* options);
// The per-fix step of the list: 0 with `noticeOut` filled, 1 with nothing to show.
int tmq_voice_UpdateRouteCameras(TmqRouteCameraState* state, const TmqCameraFix& fix, const TmqCameraServices& svc,
                                 TmqCameraNotice* noticeOut, const uint32_t* options, TmqCameraPhrase* phrases,
                                 int32_t capacity, int32_t* phraseCount);

// Whether a section ahead is announced on the vehicle's road and in this
// drive mode; `candidateKind` is the kind of what is being followed.
bool tmq_voice_FilterIntervalSection(const TmqRouteCameraState* state, const TmqRouteSection& section,
                                     const TmqCameraFix& fix, const TmqCameraServices& svc, int allKinds,
                                     int32_t candidateKind);
// Lists into the state the sections beyond the driven distance, up to the
// first beyond its own approach, that pass the filter (three at most): the count.
int32_t tmq_voice_ListNearSections(TmqRouteCameraState* state, int32_t driven, const TmqCameraFix& fix,
                                   const TmqCameraServices& svc, const uint32_t* options, int32_t candidateKind);
// Draws the cameras whose point or approach start lies in `mapRect`; the one
// chosen at the last fix is flagged as shown, each with its distance ahead.
void tmq_voice_DrawRouteCameras(const TmqRouteCameraState* state, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                                const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                                int32_t margin, void* tag);

void tmq_voice_ResetRouteAnnouncement(TmqRouteCameraState* state);
void tmq_voice_ResetCameraNotice(int keepActive);
void tmq_voice_SetCameraNoticeOption(int mode);
