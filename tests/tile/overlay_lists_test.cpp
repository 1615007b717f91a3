// The missing-data request list (tile keys first, one entry per key, commits that
// tell a changed list from an unchanged one, batched sending) and the label hit
// list (oldest hit first, capacity honoured, a buffer without room refused).
#include <gtest/gtest.h>

#include <vector>

#include "tile/overlay/label_hits.h"
#include "tile/overlay/request_list.h"

namespace {

// Only id and kind vary between the test keys; the three remaining fields stay 0, so a repeated id
// and kind gives an identical key.
TmqFeatureKey Key(int32_t id, uint8_t kind) { return TmqFeatureKey{id, kind, 0, 0, 0}; }

// Record of what the sender callbacks receive: the size of each key batch in call order, and one
// (value, id) pair per held block.
struct Sent {
  std::vector<int> batches;
  std::vector<std::pair<int32_t, int32_t>> held;
};

TEST(RequestList, TileKeysFirstNewestFirstAndNoDuplicates) {
  TmqRequestList* list = nullptr;
  ASSERT_EQ(tmq_tile_AllocRequestList(&list), 0);
  TmqRequestList* same = list;
  // Allocating through a pointer that already holds a list succeeds and keeps that list.
  ASSERT_EQ(tmq_tile_AllocRequestList(&list), 0);
  EXPECT_EQ(list, same);
  const TmqFeatureKey block = Key(5, kRequestKindBlock), tileA = Key(7, kRequestKindTile),
                      tileB = Key(8, kRequestKindTile16);
  EXPECT_EQ(tmq_tile_AddRequestKey(&block, list, 44), 1);
  EXPECT_EQ(tmq_tile_AddRequestKey(&tileA, list, -1), 1);
  EXPECT_EQ(tmq_tile_AddRequestKey(&tileB, list, -1), 1);
  EXPECT_EQ(tmq_tile_AddRequestKey(&tileA, list, -1), 0);
  ASSERT_EQ(list->count, 3);
  // The block went in first, yet each tile key is placed ahead of it: 5, then 7 5, then 8 7 5. The
  // repeated 7 returns 0 and moves nothing.
  EXPECT_EQ(list->keys[0].id, 8);
  EXPECT_EQ(list->keys[1].id, 7);
  EXPECT_EQ(list->keys[2].id, 5);
  EXPECT_EQ(list->values[2], 44);
  // The 201st distinct key is refused.
  for (int32_t i = 0; i < 197; ++i) {
    // These 197 ids join the 3 keys already held, which fills the list to exactly 200.
    const TmqFeatureKey k = Key(100 + i, 9);
    ASSERT_EQ(tmq_tile_AddRequestKey(&k, list, -1), 1);
  }
  const TmqFeatureKey extra = Key(999, 9);
  EXPECT_EQ(tmq_tile_AddRequestKey(&extra, list, -1), 0);
  EXPECT_EQ(list->count, kRequestListCapacity);
  tmq_tile_FreeRequestList(&list);
  EXPECT_EQ(list, nullptr);
}

TEST(RequestList, CommitTellsAChangedListAndEmptiesIt) {
  TmqRequestList* list = nullptr;
  ASSERT_EQ(tmq_tile_AllocRequestList(&list), 0);
  const TmqFeatureKey a = Key(1, 9), b = Key(2, 9);
  // Frame 0 is compared with an empty sent list and reports a change; frame 1 commits the same two
  // keys and reports none. The pending list is emptied either way.
  for (int frame = 0; frame < 2; ++frame) {
    tmq_tile_AddRequestKey(&a, list, -1);
    tmq_tile_AddRequestKey(&b, list, -1);
    EXPECT_EQ(tmq_tile_CommitRequestKeys(list), frame == 0 ? 1 : 0) << frame;
    EXPECT_EQ(list->count, 0);
  }
  tmq_tile_AddRequestKey(&b, list, -1);
  EXPECT_EQ(tmq_tile_CommitRequestKeys(list), 1);
  EXPECT_EQ(list->sentCount, 1);
  tmq_tile_FreeRequestList(&list);
}

TEST(RequestList, SendingBatchesTileKeysByFour) {
  TmqRequestList* list = nullptr;
  ASSERT_EQ(tmq_tile_AllocRequestList(&list), 0);
  Sent sent;
  TmqRequestSender sender;
  sender.user = &sent;
  // The callbacks capture nothing and reach the record through the user pointer, so sent must
  // outlive the sends.
  sender.requestKeys = [](void* user, const TmqFeatureKey*, int count) {
    static_cast<Sent*>(user)->batches.push_back(count);
    return 0;
  };
  sender.holdBlock = [](void* user, int32_t value, int32_t id) {
    static_cast<Sent*>(user)->held.push_back({value, id});
    // Differs from the 0 of requestKeys, so the status checked below shows which callback's result
    // is returned.
    return 7;
  };
  EXPECT_EQ(tmq_tile_SendRequestKeys(list, &sender), -1);
  for (int32_t i = 0; i < 7; ++i) {
    const TmqFeatureKey k = Key(i, kRequestKindTile);
    tmq_tile_AddRequestKey(&k, list, -1);
  }
  const TmqFeatureKey block = Key(70, kRequestKindBlock), other = Key(80, 9);
  tmq_tile_AddRequestKey(&block, list, 12);
  tmq_tile_AddRequestKey(&other, list, -1);
  EXPECT_EQ(tmq_tile_SendRequestKeys(list, &sender), 0);  // the last request's status
  // Seven tile keys split into 4 and 3, and one further key goes alone. The block takes no place
  // in a batch, as it goes through holdBlock.
  EXPECT_EQ(sent.batches, std::vector<int>({4, 3, 1}));
  ASSERT_EQ(sent.held.size(), 1u);
  EXPECT_EQ(sent.held[0], std::make_pair(12, 70));
  tmq_tile_FreeRequestList(&list);
}

TmqLabelHit Hit(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b) {
  TmqLabelHit h{};
  h.id = id;
  h.left = l;
  h.top = t;
  h.right = r;
  h.bottom = b;
  return h;
}

TEST(LabelHits, OverlappingLabelsOldestFirstAndCapacity) {
  TmqLabelHitList list;
  int32_t cap = 4;
  EXPECT_EQ(tmq_tile_HitTestPoiIcons(&list, 0, 0, nullptr, &cap), -1);
  ASSERT_EQ(tmq_tile_AllocLabelHits(&list, true), 0);
  EXPECT_EQ(list.glLabelArea, list.block + kLabelHitGlAreaOffset);
  EXPECT_EQ(tmq_tile_HitTestPoiIcons(&list, 0, 0, nullptr, &cap), -1);  // empty
  tmq_tile_AddLabelHit(&list, Hit(1, 0, 0, 10, 10));
  tmq_tile_AddLabelHit(&list, Hit(2, 20, 20, 30, 30));
  tmq_tile_AddLabelHit(&list, Hit(3, 5, 5, 25, 25));
  TmqLabelHit out[4] = {};
  cap = 4;
  // The capacity is read as the room in out and overwritten with the number of hits, so it is set
  // again before each call. Point (10,10) is the corner of label 1, lies inside label 3 and misses
  // label 2, which starts at 20.
  ASSERT_EQ(tmq_tile_HitTestPoiIcons(&list, 10, 10, out, &cap), 0);  // bounds inclusive
  ASSERT_EQ(cap, 2);
  EXPECT_EQ(out[0].id, 1);
  EXPECT_EQ(out[1].id, 3);
  cap = 1;
  ASSERT_EQ(tmq_tile_HitTestPoiIcons(&list, 10, 10, out, &cap), 0);
  EXPECT_EQ(cap, 1);
  EXPECT_EQ(out[0].id, 1);
  cap = 0;
  // A null buffer with capacity 0 asks for the count: (25,25) is inside label 2 and on the corner
  // of label 3.
  EXPECT_EQ(tmq_tile_HitTestPoiIcons(&list, 25, 25, nullptr, &cap), 0);  // counting only
  EXPECT_EQ(cap, 2);
  EXPECT_EQ(tmq_tile_FreeLabelHits(&list), 0);
  EXPECT_EQ(list.hitCount, 0);
  // The GL area points into the list's block, so it must not outlive it.
  EXPECT_EQ(list.glLabelArea, nullptr);
}

TEST(LabelHits, ABufferWithoutRoomIsRefusedAndTheListStopsAt1024) {
  TmqLabelHitList list;
  ASSERT_EQ(tmq_tile_AllocLabelHits(&list, false), 0);
  for (int32_t i = 0; i < kLabelHitCapacity; ++i) ASSERT_EQ(tmq_tile_AddLabelHit(&list, Hit(i, 0, 0, 5, 5)), 1);
  EXPECT_EQ(tmq_tile_AddLabelHit(&list, Hit(9999, 0, 0, 5, 5)), 0);
  TmqLabelHit one[1] = {};
  // With a real buffer, a capacity of 0 is an error, not a counting call, and the caller's value
  // is left as it was.
  for (int32_t bad : {0, -1, -100}) {
    int32_t cap = bad;
    EXPECT_EQ(tmq_tile_HitTestPoiIcons(&list, 1, 1, one, &cap), -2) << bad;
    EXPECT_EQ(cap, bad);
  }
  EXPECT_EQ(tmq_tile_HitTestPoiIcons(&list, 1, 1, one, nullptr), -2);
  // The missing capacity decides the result even when the list is null too.
  EXPECT_EQ(tmq_tile_HitTestPoiIcons(nullptr, 1, 1, one, nullptr), -2);
  tmq_tile_FreeLabelHits(&list);
}

}  // namespace
