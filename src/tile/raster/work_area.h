// The drawing work area of a thread: two cell lists, the screen points of a feature,
// the clip points and the span table behind them, in one reference-counted block
// allocated on first use and freed when the last holder lets go.
#pragma once

#include <cstdint>

struct TmqTileRenderer;

inline constexpr int32_t kWorkCellCount = 200;
inline constexpr int32_t kWorkScreenPoints = 6006;
inline constexpr int32_t kWorkClipBytes = 48416;
inline constexpr int32_t kWorkSpanOffset = 4004;  // span table entries follow the first clip bytes
inline constexpr int32_t kWorkFixedBytes = 2 * kWorkCellCount * 4 + kWorkScreenPoints * 8;  // 49648

struct TmqDrawWorkArea {
  int32_t refCount = 0;
  int32_t* cellList = nullptr;
  int32_t* cellList2 = nullptr;
  int32_t* screenPoints = nullptr;  // (x, y) pairs
  int32_t* clipPoints = nullptr;
  uint8_t* clipCursor = nullptr;
  int16_t spanFirst = 0;
  int16_t spanLast = 0;
  uint8_t* clipTail = nullptr;
  int32_t clipBytes = 0;
  uint8_t* block = nullptr;
};

// 1 when the window's work area holds its block (allocated now or before); -1 when
// memory stayed exhausted after four retries (the count is then left as it was).
int tmq_tile_AcquireWorkArea(TmqTileRenderer* renderer, int windowIndex);
void tmq_tile_ReleaseWorkArea(TmqTileRenderer* renderer, int windowIndex);
