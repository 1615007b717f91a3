// The grid-form camera table: the records of the grid cells around the
// vehicle kept in memory, the camera ahead on the vehicle's way chosen each
// fix and announced once, and the loaded cameras drawn on the map.
#pragma once

#include <cstdint>

#include "voice/camera/camera_format.h"
#include "voice/camera/camera_types.h"

struct TmqFile;
struct TmqNoticeSources;

inline constexpr int32_t kCameraBufferRecords = 10000;
inline constexpr int32_t kCameraCandidateRoom = 50;
inline constexpr int32_t kCameraCandidateLimit = 49;
inline constexpr int32_t kCameraEdgeMargin = 30000;  // map units from a cell edge that load a neighbour
inline constexpr int32_t kCameraMaxReadFailures = 3;

// Results of the table's own operations.
inline constexpr int kCameraNoState = 33;
inline constexpr int kCameraFileNotOpened = 201;
inline constexpr int kCameraNotGridForm = 203;

// A neighbour cell of the loaded set: records held, its column and row, and
// whether the vehicle is near enough to need it.
struct TmqCameraNeighbour {
  int32_t count = 0;
  int32_t column = -2, row = -2;
  int32_t needed = 0;
};

struct TmqCameraTableState {
  TmqNoticeSources* sources = nullptr;
  TmqFile* file = nullptr;
  int32_t loadedCount = 0;
  int32_t signature = 0, newSignature = 0;
  int32_t fill = 0;  // index of the next free record
  TmqCameraRecord records[kCameraBufferRecords];
  TmqCameraRecord candidates[kCameraCandidateRoom];
  int32_t candidateCount = 0;
  int32_t column = -1, row = -1;
  int32_t cellX0 = 0, cellY0 = 0, cellX1 = 0, cellY1 = 0;
  int32_t centreCount = 0;
  TmqCameraNeighbour xNeighbour, yNeighbour, corner;
  int32_t toleranceMode = 1;
  int32_t readFailures = 0;
  uint32_t lastAnnouncedId = 0xFFFFFFFFu;
  TmqCameraRecord current, previous;
  int32_t lastAnnouncedX = 0, lastAnnouncedY = 0;
  int32_t shownDistance = 0;
  int32_t headingSelector = 0;
  uint8_t header[camera_file::kHeaderSize] = {};
  TmqCameraRecord lookAhead;
  bool haveLookAhead = false;
  // The data root the file was opened under, for reopening.
  char dataRoot[128] = {};
};

// The grid-form state of the running engine, or null.
TmqCameraTableState* tmq_voice_GetCameraTable();

// Clears the state and takes the open file and its header (start-up): 0.
// Without a header the file is opened again under the state's data root and
// its header checked: 201 when it does not open or is short, 203 when it is
// not in grid form, else 0.
int tmq_voice_InitCameraTable(TmqCameraTableState* state, TmqNoticeSources* sources, TmqFile* file,
                              const uint8_t* header);
void tmq_voice_ResetCameraTable(TmqCameraTableState* state);
void tmq_voice_CloseCameraFile(TmqCameraTableState* state);

// Loads the records of the cell that holds (x, y) at the fill position: the
// number stored, 0 outside the grid, for an empty cell or a short read, -1 on
// a read error of the index or the cell block.
int32_t tmq_voice_LoadCameraCell(TmqCameraTableState* state, int32_t x, int32_t y);

// Keeps the records of the vehicle's cell and the neighbours it is near in
// the buffer and chooses the candidates: their count, -1 after more than
// three failed reads in a row (the file is then closed). `changed` is set
// when the buffer was reloaded.
int32_t tmq_voice_LoadCamerasAround(TmqCameraTableState* state, const TmqCameraFix& fix,
                                    const TmqCameraServices& services, bool* changed);

// Whether a record's heading lies within 35 degrees of the vehicle's bearing.
bool tmq_voice_CameraHeadingMatches(const TmqCameraTableState& state, const TmqCameraRecord& record,
                                    const TmqCameraFix& fix);

// Whether the vehicle lies in the rectangle around a camera's approach
// segment (its bounding box grown by 1100 units across its shorter extent).
bool tmq_voice_InCameraApproach(const TmqCameraRecord& record, int32_t x, int32_t y);

// One route link ahead of the vehicle: its cell, link index, level code (1,
// 2, 4 or 5) and the metres it adds (on the vehicle's own link, from the
// matched point onwards).
struct TmqCameraRouteLink {
  int32_t cellId = 0, linkIndex = 0, levelCode = 0, length = 0;
};
// The base links of the road a camera lies on, one per level code 1, 2, 4, 5.
struct TmqCameraLinkSegment {
  bool valid = false;
  int32_t cellIds[4] = {}, links[4] = {};
};
// Marks (second word 1) the candidates whose road is a route link within
// `reach` metres ahead; `segments` has one entry per candidate.
void tmq_voice_MarkCamerasOnRoute(TmqCameraRecord* candidates, int32_t count, const TmqCameraLinkSegment* segments,
                                  const TmqCameraRouteLink* ahead, int32_t aheadCount, int32_t reach);

// The per-fix step of the grid form: 0 with `noticeOut` filled (and
// `phraseCount` entries to speak, 0 when nothing new is to be said), else -1.
int tmq_voice_UpdateTableCameras(TmqCameraTableState* state, const TmqCameraFix& fix, const TmqCameraServices& services,
                                 TmqCameraNotice* noticeOut, const uint32_t* options, TmqCameraPhrase* phrases,
                                 int32_t capacity, int32_t* phraseCount);

// Hands each loaded camera inside `mapRect` (x0, y0, x1, y1) other than the
// current one to `draw` with its screen point.
using TmqCameraDrawFn = void (*)(void* tag, const TmqCameraNotice& notice, int32_t sx, int32_t sy);
using TmqCameraProjectFn = int (*)(void* tag, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
void tmq_voice_DrawTableCameras(const TmqCameraTableState* state, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                                const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                                int32_t margin, void* tag);
