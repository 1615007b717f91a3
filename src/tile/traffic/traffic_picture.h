// The graphic traffic picture: a schematic picture of a city's main roads from
// the online traffic service, its road sections painted in the colours of their
// traffic state, or (picture mode) one picture of a set; and the hit test that
// finds the picture area under a tap. The service's blocks are read by name
// through the bounds-checked reader: every count, offset and record size is
// checked against its block.
#pragma once

#include <cstdint>

#include "tile/traffic/traffic_settings.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

// Block sub-kinds.
inline constexpr int kPictureList = 1;
inline constexpr int kPictureTiles = 2;
inline constexpr int kPictureKeep3 = 3;
inline constexpr int kPictureSections = 4;
inline constexpr int kPictureLinks = 6;
inline constexpr int kPictureKeep7 = 7;
inline constexpr int kPictureStates = 8;
inline constexpr int kPictureSet = 9;
inline constexpr int kPictureAreas = 10;

inline constexpr int32_t kPictureBufferBytes = 0x200000;
inline constexpr int32_t kPictureAreaMaxPoints = 2001;
inline constexpr int32_t kPictureRoadStateScale = 1194;
inline constexpr int32_t kPictureRoadStateClass = 20008;  // background class of the road-state picture
inline constexpr int32_t kPictureSetClass = 20009;        // background class in picture mode
inline constexpr int kPictureDrawable = 2;  // picture type the decoder reads
inline constexpr int kPictureNotDrawable = 247;
inline constexpr int kPictureBadBlock = 204;
inline constexpr int kPicturePending = -202;
inline constexpr int kPictureUnreachable = -203;

// Where the picture blocks come from (the data engine's kind-18 keys) and the host's
// hooks. query returns 0 with the block, or a data-engine status.
struct TmqTrafficPictureHost {
  int (*query)(void* user, int32_t source, int32_t param, int subKind, const uint8_t** data, int32_t* size) = nullptr;
  void (*release)(void* user, const uint8_t* data) = nullptr;
  int (*pictureDecoder)(void* user, const uint8_t* data, int32_t size, uint8_t* buffer, int32_t bufferBytes,
                        int32_t width, int32_t height, int32_t* format) = nullptr;
  void* user = nullptr;
};

struct TmqTrafficPictureState {
  const uint8_t* blocks[4] = {};  // sub-kinds 1, 7, 6 and 3 of the open source
  int32_t sizes[4] = {};
  int32_t source = 0;
  int32_t param = 0;
  uint8_t* buffer = nullptr;  // the 2 MB image buffer while a source is open
  TmqTrafficPictureHost host;
};

using TmqPictureResultHook = int (*)(int subKind, const uint8_t* data, int32_t size, const uint8_t** dataField);
using TmqPictureReleaseHook = void (*)(int32_t source);

int tmq_tile_OpenTrafficPicture(TmqTrafficPictureState* picture, int32_t source, int32_t param,
                                TmqPictureResultHook resultHook, TmqPictureReleaseHook releaseHook);
int tmq_tile_CloseTrafficPicture(TmqTrafficPictureState* picture, TmqPictureReleaseHook releaseHook);
// The drawing rule of a traffic state value, or null.
const TmqDrawRule* tmq_tile_FindTrafficPictureStyle(const TmqTileRenderer* renderer, const TmqTrafficSettings* traffic,
                                                    int32_t param, int32_t state);
// Draws into a software window. offsetX/offsetY: the picture pixel at the screen
// centre (-1, -1: the picture's centre). selector -1 the road-state picture, >= 0
// the picture record of that id. The window's background is filled first with the
// class style 20008 (road states) or 20009 (picture mode); the road-state picture
// prepares the window for centre (0, 0) at scale 1194 and fills its sections in
// edge mode. 0, 247, 204, -202, -203 or a data-engine status.
int tmq_tile_DrawTrafficPicture(TmqTileRenderer* renderer, const TmqTrafficSettings* traffic,
                                TmqTrafficPictureState* picture, TmqTileView* view, int32_t offsetX, int32_t offsetY,
                                const TmqWindowRect* screenRect, int32_t centreX, int32_t centreY, int32_t selector,
                                uint32_t* maxStamp, int window);

struct TmqPictureHit {
  int32_t id = 0;
  char16_t name[65] = {};
  int32_t valueA = 0;
  int32_t valueB = 0;
};
// The picture area under a tapped screen point: 0 (id 0 when nothing was hit), -7, 204, -202 or -203.
int tmq_tile_HitTestTrafficPicture(TmqTrafficPictureState* picture, int32_t centreX, int32_t centreY, int32_t pointX,
                                   int32_t pointY, TmqPictureHit* result);

// Checked table of a picture block: count records of `recordSize` bytes from `offset`.
struct TmqPictureTable {
  ByteSpan block;
  int32_t count = 0;  // records that lie inside the block
  int32_t offset = 0;
  int32_t recordSize = 0;
  int64_t At(int32_t i) const { return offset + static_cast<int64_t>(i) * recordSize; }
};
// Reads the table header of a block at the given field places; false when the
// header is short or the record size is below minRecord.
bool tmq_tile_ReadPictureTable(ByteSpan block, int32_t countAt, int32_t offsetAt, int32_t sizeAt, int32_t minRecord,
                               TmqPictureTable* out);
