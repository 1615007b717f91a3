// Camera notices: the record of the camera sources, opening "CAMERA.QVD" in
// the form it is in, start-up and shutdown, resets and options, the per-fix
// dispatch to the active source, the filter and priority of camera kinds and
// the spoken camera notice (kind phrase, limit phrase, current speed and the
// over-speed warning).
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/camera/camera_table.h"
#include "voice/camera/camera_types.h"

struct TmqCameraTableState;
struct TmqRouteCameraState;
struct TmqZoneSourceState;

inline constexpr int32_t kCameraKindCount = 14;
inline constexpr int32_t kCameraKindPhraseBase = 272;
inline constexpr int32_t kNoticeTextLength = 128;

// The camera sources of the engine.
struct TmqNoticeSources {
  const int32_t* kindPriority = nullptr;  // 14 values, null: the built-in table
  int32_t optionWord = 0;
  TmqRouteCameraState* routeCameras = nullptr;  // with the creation flag 0x4000000
  TmqCameraTableState* cameraTable = nullptr;
  TmqZoneSourceState* zoneSource = nullptr;
  char16_t noticeText[kNoticeTextLength] = {};
  char dataRoot[128] = {};
  void* (*alloc)(std::size_t) = nullptr;
  void (*free)(void*) = nullptr;
};

enum class TmqCameraForm { kNone, kGrid, kZone };

// The form of a camera file from its header (at least 116 bytes, else none).
TmqCameraForm tmq_voice_CameraFormOf(const uint8_t* header, std::size_t size);

TmqNoticeSources* tmq_voice_GetNoticeSources();

// Creation flag that keeps the route camera list.
inline constexpr uint32_t kCreateRouteCameraList = 0x4000000;

// Start-up: opens the camera table under the data root and, with the
// creation flag, creates the route camera list (the state blocks are taken
// with `alloc`). Shutdown releases them with `free`.
void tmq_voice_InitCameraNotices(const char* dataRoot, void* (*alloc)(std::size_t), void (*free)(void*),
                                 uint32_t creationFlags = 0);
void tmq_voice_OpenCameraTable(const char* dataRoot, void* (*alloc)(std::size_t), void (*free)(void*));
void tmq_voice_ShutdownCameraNotices(void (*free)(void*));
void tmq_voice_ResetCameraSources();

// Option type 2: the kind priority table (14 values or null) and the option word.
struct TmqCameraOptions {
  const int32_t* kindPriority;
  int32_t optionWord;
};
int tmq_voice_SetCameraOptions(const void* core, const TmqCameraOptions* options);
// Priority of kindA minus that of kindB (positive: kindB is more important);
// 0 when either lies outside 1..14.
int32_t tmq_voice_CompareCameraKinds(const int32_t* table, int32_t kindA, int32_t kindB);
// 1 when a camera of the notice's kind and limit is announced on the vehicle's
// road, 0 when not, -1 when its kind is excluded without `allKinds`.
int tmq_voice_FilterCameraKind(const TmqCameraNotice* notice, const TmqCameraFix& fix, const TmqCameraServices& svc,
                               int32_t* classCache, int32_t* attrCache, int16_t allKinds);

// The limit phrase of a speed limit in km/h, -1 for none.
int32_t tmq_voice_LimitPhrase(int32_t limit);
// Composes the spoken notice into `phrases` and the sources' notice text: the
// number of entries (0, 1 or 2). `speed` in metres per hour.
int32_t tmq_voice_BuildCameraNotice(const TmqCameraNotice* notice, TmqCameraPhrase* phrases, int32_t capacity,
                                    int32_t distance, int32_t speed, int truck, const TmqCameraServices& svc);
int32_t tmq_voice_BuildTruckCameraNotice(TmqCameraNotice* notice, TmqCameraPhrase* phrases, int32_t capacity,
                                         int32_t distance, int32_t speed, const TmqCameraServices& svc);

// The per-fix camera step for route following: 0 with `noticeOut` holding a
// camera to show (`phraseCount` entries to speak), else -1.
int tmq_voice_UpdateCameraNotices(const TmqCameraFix& fix, const TmqCameraServices& svc, TmqCameraNotice* noticeOut,
                                  const uint32_t* options, TmqCameraPhrase* phrases, int32_t capacity,
                                  int32_t* phraseCount);

// The map view's camera drawing: in catalogue mode the route list, else the
// zone form's items, else the grid form's loaded cameras.
void tmq_voice_DrawCameras(const TmqCameraServices& svc, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                           const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy, int32_t margin,
                           void* tag);

// The data version of the camera table: 0 with `*out` set, 1 without a table.
int tmq_voice_GetCameraDataVersion(uint32_t* out);
// Base-interface slots 59 and 58: closing and reopening the grid-form file.
int tmq_voice_CloseCameraTable();
int tmq_voice_ReopenCameraTable();

// Spoken words of a number (unit mode 0 none, 1 metres/kilometres, 2 no unit
// and no "两") into `out` (capacity in characters, terminated): the length.
int32_t tmq_voice_NumberToWords(int32_t value, char16_t* out, int32_t capacity, int unitMode);
