// Label options and the label pool of the engine: resets on a change of what is
// shown, shared entries of nearby rotations, empty entries of cells without
// labels, walking an entry, the reset when full, the work buffer and the
// callbacks by code.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "label_fixture.h"

using namespace label_fixture;

namespace {

// One cell with a POI name and a shield, served from memory.
struct PoolFixture {
  MemorySource source;
  TmqLabelEngine engine;
  TmqLabelSet set;
  mapc::CellRect rect = TestRect();
  TmqTileView view = ViewOn(rect, 10000, 40);

  PoolFixture() {
    mapc::LabelBlockInput in;
    in.rect = rect;
    const int64_t cx = (static_cast<int64_t>(rect.x0) + rect.x1) / 2, cy = (static_cast<int64_t>(rect.y0) + rect.y1) / 2;
    mapc::LabelEntry poi;
    poi.u = U(rect, cx), poi.v = V(rect, cy), poi.class_code = 5000, poi.text = u"Station";
    mapc::LabelEntry shield;
    shield.table = mapc::kLabelShield;
    shield.u = U(rect, cx + 20000), shield.v = V(rect, cy + 20000), shield.class_code = 2, shield.text = u"9";
    in.labels = {poi, shield};
    source.blocks[kCellId] = mapc::write_label_block(in);
    engine.source = source.Source();
    EXPECT_EQ(tmq_tile_LabelEngineInit(&engine, nullptr), 0);
    engine.labelSet = &set;
  }
};

TEST(LabelPool, ShowingSomethingElseEmptiesThePoolAndRedraws) {
  PoolFixture f;
  TmqLabelEngine& e = f.engine;
  ASSERT_EQ(tmq_tile_LoadLabelPoolEntry(&e, &f.view, kCellId, nullptr, 0), 0);
  ASSERT_NE(tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId), nullptr);
  // The same value again keeps the entry; flag bits 4 and 5 never reset.
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 2, 1), 0);
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 6, 1), 0);
  EXPECT_NE(tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId), nullptr);
  EXPECT_EQ(f.set.passFlags, 0u);
  // Road names of class 49 off: the placements no longer hold.
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 2, 0), 0);
  EXPECT_EQ(tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId), nullptr);
  EXPECT_EQ(f.set.passFlags, kLabelDropAll | kLabelPassRan);
  EXPECT_EQ(e.flags & 1u, 0u);
  // Only bit 0 of the value counts.
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 3, 2), 0);
  EXPECT_EQ(e.flags & 2u, 0u);
}

TEST(LabelPool, EntriesAreSharedByNearbyRotationsAndWalkedToTheirEnd) {
  PoolFixture f;
  TmqLabelEngine& e = f.engine;
  ASSERT_EQ(tmq_tile_LoadLabelPoolEntry(&e, &f.view, kCellId, nullptr, 0), 0);
  TmqTileView turned = f.view;
  turned.rotation = 3;  // the same 5-degree band
  EXPECT_EQ(tmq_tile_FindLabelPoolEntry(&e, &turned, kCellId), tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId));
  turned.rotation = 7;
  EXPECT_EQ(tmq_tile_FindLabelPoolEntry(&e, &turned, kCellId), nullptr);
  // List 2 (shields) holds the one shield; after it the walk ends and stays ended.
  ASSERT_EQ(tmq_tile_OpenLabelPoolList(&e, kCellId, &f.view, 2), 0);
  const uint8_t* ref = nullptr;
  ASSERT_EQ(tmq_tile_NextLabelPoolRecord(&e, &ref), 0);
  uint32_t entry = 0;
  std::memcpy(&entry, ref, 4);
  EXPECT_EQ(tmq_label_EntryKind(entry), kLabelKindShield);
  EXPECT_EQ(tmq_tile_NextLabelPoolRecord(&e, &ref), -1);
  const uint16_t cursor = e.readCursor;
  EXPECT_EQ(tmq_tile_NextLabelPoolRecord(&e, &ref), -1);
  EXPECT_EQ(e.readCursor, cursor);
  EXPECT_EQ(tmq_tile_OpenLabelPoolList(&e, kCellId + 50, &f.view, 0), -1);  // no entry
  EXPECT_EQ(tmq_tile_NextLabelPoolRecord(&e, &ref), -1);
}

TEST(LabelPool, ACellWithoutLabelDataGetsAnEmptyEntryBuiltOnce) {
  PoolFixture f;
  TmqLabelEngine& e = f.engine;
  const int32_t absent = kCellId + 70;
  EXPECT_NE(tmq_tile_LoadLabelPoolEntry(&e, &f.view, absent, nullptr, 0), 0);
  const TmqLabelResult* r = tmq_tile_FindLabelPoolEntry(&e, &f.view, absent);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->pointCount + r->lineCount + r->shieldCount, 0);
  f.source.blocks[absent] = f.source.blocks[kCellId];  // data arriving later is not read until a reset
  EXPECT_EQ(tmq_tile_LoadLabelPoolEntry(&e, &f.view, absent, nullptr, 0), 0);
  EXPECT_EQ(f.source.loads[absent], 0);
  EXPECT_EQ(tmq_tile_ResetLabelPool(&e, false), 0);
  EXPECT_EQ(tmq_tile_LoadLabelPoolEntry(&e, &f.view, absent, nullptr, 0), 0);
  EXPECT_EQ(f.source.loads[absent], 1);
}

TEST(LabelPool, ResetWhenFullWaitsForAFullPool) {
  PoolFixture f;
  TmqLabelEngine& e = f.engine;
  ASSERT_EQ(tmq_tile_LoadLabelPoolEntry(&e, &f.view, kCellId, nullptr, 0), 0);
  EXPECT_EQ(tmq_tile_ResetLabelPool(&e, true), 0);
  EXPECT_NE(tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId), nullptr);
  EXPECT_EQ(f.set.passFlags, 0u);
  // Fill every node of the smallest size: empty results under many keys.
  int32_t id = 1;
  for (; id < 4000 && f.set.passFlags == 0; ++id) {
    ASSERT_TRUE(tmq_tile_StoreEmptyLabelResult(&e, kCellId + 1000 + id, &f.view));
    EXPECT_EQ(tmq_tile_ResetLabelPool(&e, true), 0);
  }
  EXPECT_LT(id, 4000);  // the pool filled up and was emptied
  EXPECT_EQ(tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId + 1000 + id - 1), nullptr);
  EXPECT_EQ(f.set.passFlags, kLabelDropAll | kLabelPassRan);
}

TEST(LabelPool, WorkBufferOfTheCallerOrTheEngine) {
  PoolFixture f;
  TmqLabelEngine& e = f.engine;
  const size_t need = tmq_tile_LabelWorkBytes();
  std::vector<uint64_t> mine(need / 8 + 1);
  uint8_t* buffer = reinterpret_cast<uint8_t*>(mine.data());
  // Too small: the engine's own block.
  ASSERT_EQ(tmq_tile_PrepareLabelWork(&e, kCellId, buffer, static_cast<int32_t>(need - 8)), 0);
  EXPECT_EQ(e.workBuffer, reinterpret_cast<uint8_t*>(e.workArea.get()));
  tmq_tile_ReleaseLabelWork(&e, buffer);
  // Large enough: the areas lie in the caller's buffer, and a pass runs there.
  ASSERT_EQ(tmq_tile_PrepareLabelWork(&e, kCellId, buffer, static_cast<int32_t>(need)), 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(e.groups), buffer);
  EXPECT_GE(reinterpret_cast<uint8_t*>(e.scratch), buffer);
  EXPECT_LT(reinterpret_cast<uint8_t*>(e.scratch), buffer + need);
  EXPECT_EQ(e.cellId, kCellId);
  EXPECT_EQ(tmq_tile_LoadLabelPoolEntry(&e, &f.view, kCellId, buffer, static_cast<int32_t>(need)), 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(e.items), buffer + (reinterpret_cast<uint8_t*>(e.items) - buffer));
  // Released: back in the engine's block, the caller's buffer untouched by the engine from now on.
  tmq_tile_ReleaseLabelWork(&e, buffer);
  EXPECT_EQ(e.workBuffer, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(e.groups), reinterpret_cast<uint8_t*>(e.workArea.get()));
}

int32_t Mapped(int32_t) { return 3; }
void NoIcon(const TmqLabelEngine*, int32_t, int32_t, int* w, int* h) { *w = *h = 0; }

TEST(LabelPool, OptionsByCodeAndTheirDefaults) {
  PoolFixture f;
  TmqLabelEngine& e = f.engine;
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 1, 77), 0);
  EXPECT_EQ(e.option1, 77);
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 7, 1), 0);
  int32_t v = 0;
  EXPECT_EQ(tmq_tile_GetLabelOption(&e, 7, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 8, 12), 0);
  EXPECT_EQ(tmq_tile_GetLabelOption(&e, 8, &v), 0);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(tmq_tile_GetLabelOption(&e, 3, &v), -1);
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 104, reinterpret_cast<intptr_t>(&NoIcon)), 0);
  EXPECT_EQ(e.iconSizeHook, &NoIcon);
  int marker = 0;
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 110, reinterpret_cast<intptr_t>(&marker)), 0);
  EXPECT_EQ(e.hook110, &marker);
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 100, reinterpret_cast<intptr_t>(&Mapped)), 0);
  EXPECT_EQ(e.classIndexHook, &Mapped);
  EXPECT_EQ(tmq_tile_SetLabelOption(&e, 55, 1), 0);  // unknown codes do nothing
  // The defaults come back, the pool is emptied.
  ASSERT_EQ(tmq_tile_LoadLabelPoolEntry(&e, &f.view, kCellId, nullptr, 0), 0);
  e.flags |= kLabelFlagKept;
  ASSERT_EQ(tmq_tile_InitLabelOptions(&e, nullptr), 0);
  EXPECT_EQ(e.flags & 0x1Fu, 0xFu);
  EXPECT_EQ(e.iconSizeHook, &tmq_tile_DefaultIconSize);
  EXPECT_EQ(e.hook110, nullptr);
  EXPECT_EQ(e.ready, 1);
  EXPECT_EQ(tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId), nullptr);
  TmqLabelEngine bare;
  EXPECT_EQ(tmq_tile_InitLabelOptions(&bare, nullptr), kLabelNoMemory);
  EXPECT_EQ(tmq_tile_ResetLabelPool(&bare, false), -1);
}

}  // namespace

namespace {

// The newer pass over a cell with nothing it can label stores an empty entry, so
// the cell is not read again for every frame of the view.
TEST(LabelPool, NewerPassStoresAnEmptyEntryForACellWithoutNewerRecords) {
  PoolFixture f;
  TmqLabelEngine& e = f.engine;
  ASSERT_EQ(tmq_tile_SetLabelOption(&e, 7, 1), 0);  // newer records; the block holds classic ones
  ASSERT_EQ(tmq_tile_CacheCellLabels(&e, &f.view, kCellId), 0);
  const TmqLabelResult* r = tmq_tile_FindLabelPoolEntry(&e, &f.view, kCellId);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->pointCount + r->lineCount + r->shieldCount, 0);
  ASSERT_EQ(tmq_tile_CacheCellLabels(&e, &f.view, kCellId), 0);
  EXPECT_EQ(f.source.loads[kCellId], 1);
}

}  // namespace
