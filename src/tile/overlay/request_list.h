// The missing-data request list: keys of cells, tiles and blocks a drawing pass
// found missing, collected once per frame, committed when they differ from the
// last committed list, and handed to the data service.
#pragma once

#include <cstdint>

#include "dal/base.h"

inline constexpr int32_t kRequestListCapacity = 200;
inline constexpr uint8_t kRequestKindBlock = 3;
inline constexpr uint8_t kRequestKindTile = 6;
inline constexpr uint8_t kRequestKindTile16 = 16;
inline constexpr int32_t kRequestBatch = 4;

struct TmqRequestList {
  TmqFeatureKey keys[kRequestListCapacity];
  int32_t values[kRequestListCapacity];
  int32_t count;
  TmqFeatureKey sentKeys[kRequestListCapacity];
  int32_t sentCount;
};

// How the keys reach the data engine (null members: the engine's own calls).
struct TmqRequestSender {
  // Asks the online data service for `count` keys.
  int (*requestKeys)(void* user, const TmqFeatureKey* keys, int count) = nullptr;
  // Holds and at once gives back block (value, id) so that the engine loads it: 0 or an error.
  int (*holdBlock)(void* user, int32_t value, int32_t id) = nullptr;
  void* user = nullptr;
};

// 0, or -4 when out of memory; a list that exists is kept.
int tmq_tile_AllocRequestList(TmqRequestList** list);
void tmq_tile_FreeRequestList(TmqRequestList** list);
// 1 when added; 0 when already listed or the list is full.
int tmq_tile_AddRequestKey(const TmqFeatureKey* key, TmqRequestList* list, int32_t value);
// 1 when the list differs from the last committed one (and is remembered); 0 when
// it is the same. The list is empty afterwards in both cases.
int tmq_tile_CommitRequestKeys(TmqRequestList* list);
// The status of the last request, or -1 for an empty list.
int tmq_tile_SendRequestKeys(const TmqRequestList* list, const TmqRequestSender* sender);
