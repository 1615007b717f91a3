/*
 * Gathers the keys of missing data without duplicates, tells whether the set changed since the
 * last commit, and sends them to a caller's sender or the data engine. Adding keeps tile keys
 * ahead of all others, and sending relies on that split to batch the tiles. Committing sets the
 * count to zero, and sending returns -1 on a zero count, so a list can be sent only while its
 * count still stands.
 */
#include "tile/overlay/request_list.h"

#include <cstring>
#include <new>

#include "dal/data_path.h"

namespace {

bool IsTileKey(const TmqFeatureKey& k) { return k.kind == kRequestKindTile || k.kind == kRequestKindTile16; }

bool SameKey(const TmqFeatureKey& a, const TmqFeatureKey& b) {
  return a.id == b.id && a.kind == b.kind && a.p5 == b.p5 && a.p6 == b.p6 && a.p7 == b.p7;
}

int Request(const TmqRequestSender* s, const TmqFeatureKey* keys, int count) {
  if (s != nullptr && s->requestKeys != nullptr) return s->requestKeys(s->user, keys, count);
  return tmq_dal_request_online_keys(keys, count, nullptr, 1);
}

}  // namespace

int tmq_tile_AllocRequestList(TmqRequestList** list) {
  if (list == nullptr) return -4;
  if (*list != nullptr) return 0;
  auto* l = new (std::nothrow) TmqRequestList;
  if (l == nullptr) return -4;
  // Plain new leaves both counts indeterminate; zeroing them makes a new list empty and equal to
  // its empty committed copy.
  std::memset(l, 0, sizeof(*l));
  *list = l;
  return 0;
}

void tmq_tile_FreeRequestList(TmqRequestList** list) {
  if (list == nullptr) return;
  delete *list;
  *list = nullptr;
}

int tmq_tile_AddRequestKey(const TmqFeatureKey* key, TmqRequestList* list, int32_t value) {
  if (key == nullptr || list == nullptr) return 0;
  if (list->count < 0 || list->count > kRequestListCapacity) list->count = 0;
  for (int32_t i = list->count - 1; i >= 0; --i) {
    // The first entry wins: a repeated key leaves the stored value as it was.
    if (SameKey(list->keys[i], *key)) return 0;
  }
  if (list->count >= kRequestListCapacity) return 0;
  // Tile keys go in at the front, so the latest tile comes first. The capacity check above leaves
  // room for the shift by one.
  if (IsTileKey(*key)) {
    std::memmove(&list->keys[1], &list->keys[0], sizeof(TmqFeatureKey) * list->count);
    std::memmove(&list->values[1], &list->values[0], sizeof(int32_t) * list->count);
    list->keys[0] = *key;
    list->values[0] = value;
  } else {
    list->keys[list->count] = *key;
    list->values[list->count] = value;
  }
  ++list->count;
  return 1;
}

int tmq_tile_CommitRequestKeys(TmqRequestList* list) {
  if (list == nullptr) return 0;
  const int32_t n = list->count < 0 ? 0 : list->count > kRequestListCapacity ? kRequestListCapacity : list->count;
  // The comparison is by position and ignores the values: the same keys in another order count as
  // a change.
  bool same = n == list->sentCount;
  for (int32_t i = 0; same && i < n; ++i) same = SameKey(list->keys[i], list->sentKeys[i]);
  list->count = 0;
  if (same) return 0;
  std::memcpy(list->sentKeys, list->keys, sizeof(TmqFeatureKey) * n);
  list->sentCount = n;
  return 1;
}

int tmq_tile_SendRequestKeys(const TmqRequestList* list, const TmqRequestSender* sender) {
  if (list == nullptr || list->count <= 0) return -1;
  const int32_t n = list->count > kRequestListCapacity ? kRequestListCapacity : list->count;
  int status = -1;
  int32_t tiles = 0;
  while (tiles < n && IsTileKey(list->keys[tiles])) ++tiles;
  // Ten tile keys go out as batches of 4, 4 and 2.
  for (int32_t i = 0; i < tiles; i += kRequestBatch) {
    const int batch = tiles - i < kRequestBatch ? tiles - i : kRequestBatch;
    status = Request(sender, &list->keys[i], batch);
  }
  for (int32_t i = tiles; i < n; ++i) {
    const TmqFeatureKey& k = list->keys[i];
    if (k.kind == kRequestKindBlock && list->values[i] > 0) {
      if (sender != nullptr && sender->holdBlock != nullptr) status = sender->holdBlock(sender->user, list->values[i], k.id);
    } else {
      status = Request(sender, &k, 1);
    }
  }
  return status;
}
