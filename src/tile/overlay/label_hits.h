// The label hit list: the point labels the overlay layer drew, with their screen
// boxes, so that a tap on the map can tell which features it hit.
#pragma once

#include <cstdint>

inline constexpr int32_t kLabelHitCapacity = 1024;
inline constexpr int32_t kLabelHitNameChars = 64;
// Allocation when the tile map state exists: the hit items, then its GL label area.
inline constexpr int32_t kLabelHitBytesWithGl = 372736;
inline constexpr int32_t kLabelHitGlAreaOffset = 163840;

struct TmqLabelHit {
  int32_t id;
  int32_t id2;
  char16_t name[kLabelHitNameChars];
  int32_t mapX;
  int32_t mapY;
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(TmqLabelHit) == 160, "hit items are 160 bytes");

struct TmqLabelHitList {
  TmqLabelHit* items = nullptr;
  int16_t hitCount = 0;
  uint8_t* glLabelArea = nullptr;  // set when the list was made with the GL label area
  uint8_t* block = nullptr;
};

// -2 without a list; 0 when it exists or was made; 3 when memory is short.
int tmq_tile_AllocLabelHits(TmqLabelHitList* list, bool withGlArea);
int tmq_tile_FreeLabelHits(TmqLabelHitList* list);
// Appends a hit while the list holds fewer than 1024: 1 when added, else 0.
int tmq_tile_AddLabelHit(TmqLabelHitList* list, const TmqLabelHit& hit);
// Hits under screen point (x, y), oldest first. capacity is in/out; with items it
// must be at least 1. -2 for null arguments or a capacity below 1 with items; -1
// when there is no list or it is empty; else 0.
int tmq_tile_HitTestPoiIcons(const TmqLabelHitList* list, int32_t x, int32_t y, TmqLabelHit* items,
                             int32_t* capacity);
