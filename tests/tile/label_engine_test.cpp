// The label engine: scale bands, priorities, the cache, selection, candidates,
// the character layout along a path and the collection pass over label blocks
// written by the map compiler.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "label_fixture.h"
#include "util/byte_io.h"

using namespace label_fixture;

namespace {

std::unique_ptr<TmqLabelEngine> NewEngine() {
  auto e = std::make_unique<TmqLabelEngine>();
  EXPECT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
  return e;
}

TEST(LabelEngine, ScaleBandsSelectTheSpecifiedBit) {
  struct Case {
    int32_t scale;
    int bit;
  } cases[] = {{200, 0}, {201, 1}, {19109, 6}, {19110, 7}, {1000000000, 30}, {1000000001, 31}, {-1, 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(tmq_tile_IsLabelVisibleAtScale(1u << c.bit, c.scale), 1) << c.scale;
    EXPECT_EQ(tmq_tile_IsLabelVisibleAtScale(~(1u << c.bit), c.scale), 0) << c.scale;
  }
}

TEST(LabelEngine, PriorityFollowsTheClassList) {
  TmqLabelEngine e;
  const int32_t prefixes[] = {7, 123456, 1234};
  e.host.priorityList = prefixes;
  e.host.priorityCount = 3;
  EXPECT_EQ(tmq_tile_LabelPriority(&e, 12345678, 2), 1);  // six-digit prefix first
  const int32_t two[] = {12};
  e.host.priorityList = two;
  e.host.priorityCount = 1;
  EXPECT_EQ(tmq_tile_LabelPriority(&e, 12345678, 2), 0);
  const int32_t tails[] = {500, 1042, 2042};
  e.host.priorityList = tails;
  e.host.priorityCount = 3;
  EXPECT_EQ(tmq_tile_LabelPriority(&e, 42, 0), 1);
  std::vector<int32_t> fifty(50, 99999999);
  e.host.priorityList = fifty.data();
  e.host.priorityCount = 50;
  EXPECT_EQ(tmq_tile_LabelPriority(&e, 1234, 5), 55);
  e.host.priorityList = nullptr;
  e.host.priorityCount = 0;
  EXPECT_EQ(tmq_tile_LabelPriority(&e, 1234, 5), 5);
}

TEST(LabelCache, HashSamplesBytesFromTheEnd) {
  uint8_t key[64];
  for (int i = 0; i < 64; ++i) key[i] = static_cast<uint8_t>(i * 37 + 1);
  auto reference = [](const uint8_t* k, int len, int step) {
    uint32_t h = static_cast<uint32_t>(len);
    for (int l = len; l >= step; l -= step) h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(int8_t(k[l - 1]));
    return h;
  };
  EXPECT_EQ(tmq_tile_LabelCacheHash(key, 12), reference(key, 12, 1));
  EXPECT_EQ(tmq_tile_LabelCacheHash(key, 64), reference(key, 64, 3));
}

TEST(LabelCache, SetReplacesEvictsAndRefuses) {
  std::vector<uint64_t> mem(kLabelCacheBlockSize / 8);
  TmqLabelCache* c = tmq_tile_LabelCacheInit(reinterpret_cast<uint8_t*>(mem.data()), kLabelCacheBlockSize);
  ASSERT_NE(c, nullptr);
  uint8_t key[12] = {1, 2, 3};
  TmqLabelCacheRequest r{key, 12, nullptr, 20};
  uint8_t* first = tmq_tile_LabelCacheSet(c, &r);
  uint8_t* second = tmq_tile_LabelCacheSet(c, &r);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(tmq_tile_LabelCacheGet(c, &r), second);
  EXPECT_EQ(c->buckets[tmq_tile_LabelCacheBucket(key, 12)].count, 1);
  TmqLabelCacheRequest huge{key, 12, nullptr, 17000};
  EXPECT_EQ(tmq_tile_LabelCacheSet(c, &huge), nullptr);
  std::vector<uint64_t> small(64);
  TmqLabelCache* none = tmq_tile_LabelCacheInit(reinterpret_cast<uint8_t*>(small.data()), 512);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(reinterpret_cast<TmqLabelCache*>(small.data())->ready, 0);
}

// A key set again leaves its old node in the class list; recycling that node
// later must not take it out of a bucket chain a second time.
TEST(LabelCache, RecyclingAReplacedNodeKeepsTheChainsWhole) {
  std::vector<uint64_t> mem(kLabelCacheBlockSize / 8);
  TmqLabelCache* c = tmq_tile_LabelCacheInit(reinterpret_cast<uint8_t*>(mem.data()), kLabelCacheBlockSize);
  ASSERT_NE(c, nullptr);
  c->freeBytes = 0;  // only the 20 carved 1 KB nodes
  auto req = [](uint8_t* k) { return TmqLabelCacheRequest{k, 12, nullptr, 100}; };
  uint8_t a[12] = {9};
  TmqLabelCacheRequest ra = req(a);
  ASSERT_NE(tmq_tile_LabelCacheSet(c, &ra), nullptr);
  ASSERT_NE(tmq_tile_LabelCacheSet(c, &ra), nullptr);
  std::vector<std::array<uint8_t, 12>> keys(40);
  for (int i = 0; i < 40; ++i) {
    keys[i] = {};
    keys[i][0] = static_cast<uint8_t>(i + 20);
    keys[i][5] = static_cast<uint8_t>(i * 7);
    TmqLabelCacheRequest r = req(keys[i].data());
    ASSERT_NE(tmq_tile_LabelCacheSet(c, &r), nullptr);
  }
  // Every chain holds exactly what its count says, and the newest key is found.
  for (int b = 0; b < kLabelCacheBuckets; ++b) {
    int walked = 0;
    for (TmqLabelCacheNode* n = c->buckets[b].head; n; n = n->bucketNext) ++walked;
    EXPECT_EQ(walked, c->buckets[b].count) << b;
  }
  TmqLabelCacheRequest last = req(keys[39].data());
  EXPECT_NE(tmq_tile_LabelCacheGet(c, &last), nullptr);
}

// Two labels, one candidate each, overlapping: a selection fixture of groups and rectangles.
struct SelectionFixture {
  std::unique_ptr<TmqLabelEngine> e = NewEngine();
  void AddLabel(int kind, int index, int priority, TmqLabelRect rect, int position = 0) {
    TmqLabelItem& it = e->items[e->itemCount];
    std::memset(&it, 0, sizeof it);
    it.id = tmq_label_MakeId(kLabelOwnCell, kind, index);
    it.priority = static_cast<uint16_t>(priority);
    e->rects[e->rectCount] = rect;
    TmqLabelGroup g{};
    g.item = e->itemCount;
    g.firstRect = e->rectCount;
    g.Set(0, 1, position, priority);
    it.SetGroups(1, e->groupCount);
    // Link with every earlier group it overlaps.
    for (int h = 0; h < e->groupCount; ++h)
      if (tmq_tile_LabelGroupsOverlap(e.get(), &g, &e->groups[h])) {
        g.neighbours[g.NeighbourCount()] = static_cast<uint16_t>(h);
        g.SetNeighbourCount(g.NeighbourCount() + 1);
        TmqLabelGroup& o = e->groups[h];
        o.neighbours[o.NeighbourCount()] = e->groupCount;
        o.SetNeighbourCount(o.NeighbourCount() + 1);
      }
    e->groups[e->groupCount++] = g;
    ++e->rectCount;
    ++e->itemCount;
  }
};

TEST(LabelSelection, TheLessImportantOfTwoConflictingLabelsIsHidden) {
  struct Case {
    int p0, p1, hidden;
  } cases[] = {{3, 7, 1}, {7, 3, 0}, {5, 5, 1}};
  for (const Case& c : cases) {
    SelectionFixture f;
    f.AddLabel(kLabelKindLine, 0, c.p0, {0, 0, 20, 20});
    f.AddLabel(kLabelKindLine, 1, c.p1, {10, 10, 30, 30});
    ASSERT_EQ(tmq_tile_SelectLabels(f.e.get()), 0);
    EXPECT_EQ(f.e->items[c.hidden].Hidden(), true) << c.p0 << " " << c.p1;
    EXPECT_EQ(f.e->items[1 - c.hidden].Hidden(), false);
  }
}

TEST(LabelSelection, ResultHoldsThreePointsAndTwoLinesInFortyBytes) {
  SelectionFixture f;
  for (int i = 0; i < 3; ++i) f.AddLabel(kLabelKindPoint, i, 1, {int16_t(100 * i), 0, int16_t(100 * i + 20), 20}, 4);
  for (int i = 0; i < 2; ++i) f.AddLabel(kLabelKindLine, i, 1, {int16_t(100 * i), 200, int16_t(100 * i + 20), 220});
  f.e->cellId = 77;
  ASSERT_EQ(tmq_tile_SelectLabels(f.e.get()), 0);
  uint8_t key[kLabelCacheKeySize];
  tmq_tile_MakeLabelCacheKey(77, nullptr, key);
  TmqLabelCacheRequest r{key, kLabelCacheKeySize, nullptr, 0};
  ASSERT_NE(tmq_tile_LabelCacheGet(f.e->cache, &r), nullptr);
  TmqLabelCacheNode* node = f.e->cache->buckets[tmq_tile_LabelCacheBucket(key, 12)].head;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->valueLength, 40);
  ASSERT_EQ(tmq_tile_OpenLabelRefs(f.e.get(), 77, nullptr, kLabelKindPoint), 0);
  uint32_t entry;
  int points = 0;
  while (tmq_tile_NextLabelRef(f.e.get(), &entry) == 0) {
    EXPECT_EQ(tmq_label_EntryDisplayKind(entry), 4);  // the group's position
    ++points;
  }
  EXPECT_EQ(points, 3);
  ASSERT_EQ(tmq_tile_OpenLabelRefs(f.e.get(), 77, nullptr, kLabelKindShield), 0);
  EXPECT_EQ(tmq_tile_NextLabelRef(f.e.get(), &entry), -1);
}

// Characters along a path: a bend of 61 degrees between two path points makes
// the label unplaceable; 350 to 20 degrees is a bend of 30 and passes.
TEST(LabelLineChars, BendsAbove60DegreesFail) {
  const mapc::CellRect r = TestRect();
  struct Case {
    uint16_t d0, d1;
    int placed;
  } cases[] = {{0, 61, 0}, {0, 60, 1}, {350, 20, 1}, {20, 350, 1}};
  for (const Case& c : cases) {
    mapc::LabelBlockInput in = BlockOn(r);
    mapc::LabelEntry l;
    l.table = mapc::kLabelLine;
    l.text = u"ABC";
    // Points 500 units apart, the spacing below is 100: the walk runs.
    for (int i = 0; i < 3; ++i) l.path.push_back({static_cast<uint16_t>(1000 + 500 * i), 1000, i == 0 ? c.d0 : c.d1});
    in.labels.push_back(l);
    std::vector<uint8_t> block = mapc::write_label_block(in);
    TmqDalCell cell = CellOf(block);
    TmqLabelEngine e;
    e.flags = kLabelFlagNewer;
    TmqLabelRecord rec;
    ASSERT_NE(tmq_tile_GetLabelRecord(&e, &cell, 1, 0, &rec), nullptr);
    rec.textWord = (rec.textWord & 0x1FFFFF) | (1u << 22);  // a newer path label of 3 characters
    TmqLabelMapPoint pos[kLabelLineCharCapacity];
    int dirs[kLabelLineCharCapacity];
    EXPECT_EQ(tmq_tile_PlaceLineChars(&cell, &rec, pos, dirs, kLabelLineCharCapacity, 100), c.placed)
        << c.d0 << " -> " << c.d1;
  }
}

TEST(LabelLineChars, CloseFirstPointsPlaceEveryCharacterOnItsPoint) {
  const mapc::CellRect r = TestRect();
  mapc::LabelBlockInput in = BlockOn(r);
  mapc::LabelEntry l;
  l.table = mapc::kLabelLine;
  l.text = u"ABCD";
  for (int i = 0; i < 4; ++i) l.path.push_back({static_cast<uint16_t>(1000 + 10 * i), 1000, 0});
  in.labels.push_back(l);
  std::vector<uint8_t> block = mapc::write_label_block(in);
  TmqDalCell cell = CellOf(block);
  TmqLabelRecord rec;
  ASSERT_NE(tmq_tile_GetLabelRecord(nullptr, &cell, 1, 0, &rec), nullptr);
  rec.textWord = (rec.textWord & 0x1FFFFF) | (1u << 22);
  TmqLabelMapPoint pos[kLabelLineCharCapacity];
  ASSERT_EQ(tmq_tile_PlaceLineChars(&cell, &rec, pos, nullptr, kLabelLineCharCapacity, 1000000), 1);
  for (int i = 0; i < 4; ++i) {
    int32_t x, y;
    tmq_dal_decode_point(&cell, static_cast<uint16_t>(1000 + 10 * i), 1000, &x, &y);
    EXPECT_EQ(pos[i].x, x);
    EXPECT_EQ(pos[i].y, y);
  }
}

// Road names laid out by the map compiler: characters stand upright, so along a
// north-south road a Latin letter (half as wide as it is tall) takes a full pitch
// to keep clear of the next one; along an east-west road it takes half a pitch,
// and an ideograph a full pitch either way.
TEST(LabelCompiler, CharactersKeepClearOfEachOtherOnSteepAndFlatRoads) {
  const mapc::CellRect r = TestRect();
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(r.x0) + r.x1) / 2);
  const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(r.y0) + r.y1) / 2);
  mapc::MapModel model;
  mapc::Road ns, ew;
  ns.name = u"中Ab";
  ns.points = {{cx, r.y0 + 2000}, {cx + 10, r.y1 - 2000}};
  ew.name = u"Cd中";
  ew.points = {{r.x0 + 2000, cy + 5000}, {r.x1 - 2000, cy + 5000}};
  ns.display_class = ew.display_class = 20;
  model.roads = {ns, ew};
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  std::string error;
  ASSERT_TRUE(mapc::produce_label_layer(model, cells, error)) << error;
  const mapc::CellKey key{2, mapc::cell_column(2, cx), mapc::cell_row(2, cy)};
  ASSERT_EQ(cells.count(key), 1u);
  const std::vector<uint8_t>& block = cells[key].layers[mapc::kLayerLabels];
  TmqDalCell cell = CellOf(block);
  for (int i = 0; i < 2; ++i) {
    TmqLabelRecord rec;
    ASSERT_NE(tmq_tile_GetLabelRecord(nullptr, &cell, 1, i, &rec), nullptr);
    int32_t x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      uint16_t u = 0, v = 0;
      ASSERT_TRUE(tmq_tile_ReadPathPoint(&cell, rec.PathIndex() + k, &u, &v, nullptr));
      tmq_dal_decode_point(&cell, u, v, &x[k], &y[k]);
    }
    const bool steep = std::abs(y[2] - y[0]) > std::abs(x[2] - x[0]);
    // Distances between the centres of characters 0-1 and 1-2, in map units (a pitch is 1500).
    const double d01 = std::hypot(x[1] - x[0], y[1] - y[0]), d12 = std::hypot(x[2] - x[1], y[2] - y[1]);
    if (steep) {  // 中 A b
      EXPECT_NEAR(d01, 1500, 20);
      EXPECT_NEAR(d12, 1500, 20);
    } else {  // C d 中
      EXPECT_NEAR(d01, 750, 20);
      EXPECT_NEAR(d12, 1125, 20);
    }
  }
}

// The name a label record of a compiled block holds for the text.
std::u16string CopiedLabelName(const std::u16string& text) {
  mapc::LabelBlockInput in = BlockOn(TestRect());
  mapc::LabelEntry e;
  e.text = text;
  in.labels.push_back(e);
  std::vector<uint8_t> block = mapc::write_label_block(in);
  TmqDalCell cell = CellOf(block);
  TmqLabelRecord rec;
  if (tmq_tile_GetLabelRecord(nullptr, &cell, 0, 0, &rec) == nullptr) return u"(no record)";
  char16_t name[20];
  return tmq_tile_CopyLabelName(&cell, &rec, name);
}

TEST(LabelRecords, DamagedIndicesAndTextsAreRefused) {
  const mapc::CellRect r = TestRect();
  mapc::LabelBlockInput in = BlockOn(r);
  mapc::LabelEntry p;
  p.text = u"AB\nCD";
  in.labels.push_back(p);
  std::vector<uint8_t> block = mapc::write_label_block(in);
  TmqDalCell cell = CellOf(block);
  TmqLabelRecord rec;
  ASSERT_NE(tmq_tile_GetLabelRecord(nullptr, &cell, 0, 0, &rec), nullptr);
  char16_t name[20];
  EXPECT_EQ(std::u16string(tmq_tile_CopyLabelName(&cell, &rec, name)), u"ABCD");
  EXPECT_EQ(tmq_tile_GetLabelRecord(nullptr, &cell, 0, 1, &rec), nullptr);  // past the table
  EXPECT_EQ(tmq_tile_GetLabelRecord(nullptr, &cell, 0, 4095, &rec), nullptr);
  EXPECT_EQ(tmq_tile_GetLabelRecord(nullptr, &cell, 3, 0, &rec), nullptr);
  rec.textWord = 0xFFFF | (19u << 16);  // a text offset far past the string pool
  EXPECT_EQ(std::u16string(tmq_tile_CopyLabelName(&cell, &rec, name)), u"");
  // A text running to the end of the pool stops there.
  int have = 0;
  const int units = static_cast<int>((cell.data + cell.size - cell.text) / 2);
  EXPECT_NE(tmq_tile_LabelText(&cell, units - 1, 40, &have), nullptr);
  EXPECT_EQ(have, 1);
  // A classic block whose marker is 0 or positive gives no record.
  std::vector<uint8_t> zero = block;
  wr_i32(zero.data() + label_block::kMarker, 0);
  TmqDalCell zc = CellOf(zero);
  EXPECT_EQ(tmq_tile_GetLabelRecord(nullptr, &zc, 0, 0, &rec), nullptr);
  // A name of 25 characters copies its first 19.
  EXPECT_EQ(CopiedLabelName(u"ABCDEFGHIJKLMNOPQRSTUVWXY"), u"ABCDEFGHIJKLMNOPQRS");
}

// A label holds 19 units of its name: long names of Sha Tin keep their
// first 19 characters, and no cut splits a character of two units.
TEST(LabelRecords, LongNamesAreCutOnWholeCharacters) {
  const struct {
    std::u16string name, kept;
  } cases[] = {
      {u"尤德夫人體智測驗中心及學童牙醫診所 Pamela Youde Child Assessment and School Dental Clinic",
       u"尤德夫人體智測驗中心及學童牙醫診所 P"},
      {u"東鐵綫 East Rail Line (落馬洲 Lok Ma Chau → 紅磡 Hung Hom (經馬場 via Racecourse))",
       u"東鐵綫 East Rail Line "},
      {u"城門河第一海濱公園 Shing Mun River Promenade Garden No.1", u"城門河第一海濱公園 Shing Mun"},
      {u"沙田 Sha Tin", u"沙田 Sha Tin"},
      {u"ABCDEFGHIJKLMNOPQR\U000282E2", u"ABCDEFGHIJKLMNOPQR"},
      {u"ABCDEFGHIJKLMNOPQ\U000282E2Z", u"ABCDEFGHIJKLMNOPQ\U000282E2"},
  };
  for (const auto& c : cases) {
    char16_t copy[20];
    tmq_tile_CopyText(c.name.c_str(), copy, 19);
    EXPECT_EQ(std::u16string(copy), c.kept);
    EXPECT_EQ(CopiedLabelName(c.name), c.kept);
  }
}

// The collection pass over a compiled block: nearby POIs that list each other.
struct PassFixture {
  mapc::CellRect r = TestRect();
  MemorySource memory;
  std::unique_ptr<TmqLabelEngine> e = NewEngine();
  TmqTileView view = ViewOn(r, 10000, 10);
  PassFixture() { e->source = memory.Source(); }
  mapc::LabelEntry Poi(int64_t dx, int64_t dy, const std::u16string& text, int fallback) {
    mapc::LabelEntry p;
    p.u = U(r, (int64_t(r.x0) + r.x1) / 2 + dx);
    p.v = V(r, (int64_t(r.y0) + r.y1) / 2 + dy);
    p.text = text;
    p.class_code = 5000;
    p.fallback = fallback;
    return p;
  }
  std::vector<uint32_t> Entries(int kind) {
    std::vector<uint32_t> out;
    if (tmq_tile_OpenLabelRefs(e.get(), kCellId, &view, kind) != 0) return out;
    uint32_t v;
    while (tmq_tile_NextLabelRef(e.get(), &v) == 0) out.push_back(v);
    return out;
  }
};

TEST(LabelPass, NeighbouringPoisDoNotOverlap) {
  PassFixture f;
  mapc::LabelBlockInput in = BlockOn(f.r);
  in.labels.push_back(f.Poi(0, 0, u"Alpha", 1));
  in.labels.push_back(f.Poi(30, 0, u"Bravo", 2));     // 3 px to the right: every placement collides
  in.labels.push_back(f.Poi(5000, 5000, u"Far", 3));  // far away, no neighbours
  in.labels[0].refs = {mapc::own_label_id(mapc::kLabelPoint, 1)};
  in.labels[1].refs = {mapc::own_label_id(mapc::kLabelPoint, 0)};
  f.memory.blocks[kCellId] = mapc::write_label_block(in);
  ASSERT_EQ(tmq_tile_CacheCellLabels(f.e.get(), &f.view, kCellId), 0);
  std::vector<uint32_t> shown = f.Entries(kLabelKindPoint);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(tmq_label_EntryIndex(shown[0]), 0);  // the more important one stays
  EXPECT_EQ(tmq_label_EntryIndex(shown[1]), 2);
  EXPECT_EQ(tmq_label_EntryDisplayKind(shown[1]), 5);  // first position of the classic list: below
  // A second call is a cache hit: the cell is not loaded again.
  ASSERT_EQ(tmq_tile_CacheCellLabels(f.e.get(), &f.view, kCellId), 0);
  EXPECT_EQ(f.memory.loads[kCellId], 1);
}

TEST(LabelPass, ReferencesAreCappedAt36AndNeighbourCellsLoadOnce) {
  PassFixture f;
  mapc::LabelBlockInput in = BlockOn(f.r);
  in.labels.push_back(f.Poi(0, 0, u"Hub", 1));
  for (int k = 0; k < 40; ++k) in.labels[0].refs.push_back(tmq_label_MakeId(2, kLabelKindPoint, k % 2));
  in.labels.push_back(f.Poi(800, 0, u"Next", 1));
  in.labels[1].refs.push_back(tmq_label_MakeId(2, kLabelKindPoint, 0));
  f.memory.blocks[kCellId] = mapc::write_label_block(in);
  mapc::LabelBlockInput east = BlockOn(f.r);
  east.labels.push_back(f.Poi(-20000, 0, u"E0", 1));
  east.labels.push_back(f.Poi(-21000, 0, u"E1", 1));
  f.memory.blocks[kCellId + 1 + 2] = mapc::write_label_block(east);
  tmq_tile_BeginLabelPass(f.e.get(), kCellId);
  ASSERT_EQ(tmq_tile_CollectCellLabels(f.e.get(), &f.view, kCellId), 0);
  EXPECT_EQ(f.e->items[0].RefCount(), 36);
  EXPECT_EQ(f.e->refCount, 2);  // two distinct labels of the eastern cell
  EXPECT_EQ(f.memory.loads[kCellId + 3], 1);
  std::vector<uint32_t> short_refs(40);
  std::vector<uint8_t> raw(80);
  for (int k = 0; k < 40; ++k) wr_u16(raw.data() + 2 * k, static_cast<uint16_t>((1 << 12) | k));
  tmq_tile_ExpandShortRefs(raw.data(), short_refs.data(), 36);
  EXPECT_EQ(short_refs[35], tmq_label_MakeId(kLabelOwnCell, kLabelKindLine, 35));
}

// A label whose groups are refused (5000 groups reached) must not point at the
// groups it never filed.
TEST(LabelCandidates, RefusedGroupsLeaveTheItemHiddenWithoutGroups) {
  PassFixture f;
  mapc::LabelBlockInput in = BlockOn(f.r);
  in.labels.push_back(f.Poi(0, 0, u"Alpha", 1));
  f.memory.blocks[kCellId] = mapc::write_label_block(in);
  TmqDalCell cell = CellOf(f.memory.blocks[kCellId]);
  f.e->view = &f.view;
  f.e->itemCount = 1;
  std::memset(&f.e->items[0], 0, sizeof(TmqLabelItem));
  f.e->items[0].id = tmq_label_MakeId(kLabelOwnCell, kLabelKindPoint, 0);
  f.e->items[0].SetDisplayKind(7);
  f.e->groupCount = kLabelMaxGroups - 2;
  EXPECT_EQ(tmq_tile_BuildPointCandidates(f.e.get(), &cell, 0), 0);
  EXPECT_TRUE(f.e->items[0].Hidden());
  EXPECT_EQ(f.e->items[0].GroupCount(), 0);
  EXPECT_EQ(f.e->groupCount, kLabelMaxGroups - 2);
  ASSERT_EQ(tmq_tile_SelectLabels(f.e.get()), 0);  // the selection reads no group out of range
}

TEST(LabelText, HelpersFollowTheirExamples) {
  EXPECT_EQ(tmq_tile_CompareText(u"AB", u"ABC"), -1);
  EXPECT_EQ(tmq_tile_CompareText(nullptr, nullptr), -1);
  EXPECT_EQ(tmq_tile_TextDisplayWidth(u"沙田A"), 5);
  char16_t buf[16] = u"abcdef";
  tmq_tile_AppendTextN(buf, 16, u"XYZ", 8);
  EXPECT_EQ(std::u16string(buf), u"abcdeXYZ");
  TmqLabelPoint a, b;
  tmq_tile_OffsetSegment(2, 0, 0, 0, 10, &a, &b);
  EXPECT_EQ(a.x, -2);
  EXPECT_EQ(b.x, -2);
  EXPECT_EQ(tmq_tile_SegmentsCross(0, 0, 10, 10, 0, 10, 10, 0), 1);
  EXPECT_EQ(tmq_tile_SegmentsCross(0, 0, 10, 0, 0, 5, 10, 5), 0);
  EXPECT_EQ(tmq_tile_SegmentsCross(0, 0, 1, 1, 5, 5, 6, 4), 0);
}

}  // namespace

namespace {

// The greedy choice keeps its open groups in a heap with counts kept up to date;
// without its work area it counts them again every round, as the choice is
// defined. Both must choose the same on crowded random neighbourhoods.
TEST(LabelSelection, KeptCountsChooseAsCountingEveryRound) {
  uint32_t seed = 2024;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 40; ++round) {
    auto kept = NewEngine(), counted = NewEngine();
    counted->selectionWork.reset();
    const int items = 20 + static_cast<int>(next(300));
    std::vector<TmqLabelGroup> groups;
    std::vector<TmqLabelItem> list(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) {
      TmqLabelItem& it = list[static_cast<size_t>(i)];
      std::memset(&it, 0, sizeof it);
      it.id = tmq_label_MakeId(kLabelOwnCell, static_cast<int>(next(3)), i);
      const int n = 1 + static_cast<int>(next(4));
      it.SetGroups(n, static_cast<int>(groups.size()));
      if (next(10) == 0) it.SetHidden(true);
      for (int k = 0; k < n; ++k) {
        TmqLabelGroup g;
        std::memset(&g, 0, sizeof g);
        g.item = static_cast<uint16_t>(i);
        g.Set(0, 0, static_cast<int>(next(8)), static_cast<int>(next(6)));
        groups.push_back(g);
      }
    }
    const int G = static_cast<int>(groups.size());
    for (TmqLabelGroup& g : groups) {
      const int n = static_cast<int>(next(kLabelNeighbours + 1));
      for (int k = 0; k < n; ++k) g.neighbours[k] = static_cast<uint16_t>(next(static_cast<uint32_t>(G)));
      g.SetNeighbourCount(n);
    }
    for (TmqLabelEngine* e : {kept.get(), counted.get()}) {
      tmq_tile_BeginLabelPass(e, kCellId + round);
      std::copy(groups.begin(), groups.end(), e->groups);
      std::copy(list.begin(), list.end(), e->items);
      e->groupCount = static_cast<uint16_t>(G);
      e->itemCount = static_cast<uint16_t>(items);
      ASSERT_EQ(tmq_tile_SelectLabels(e), 0);
    }
    for (int i = 0; i < items; ++i)
      ASSERT_EQ(kept->items[i].state, counted->items[i].state) << "round " << round << " item " << i;
  }
}

}  // namespace

namespace {

// The item builders of the newer layout on a block the map compiler writes in
// layout A: each fills the item at the count without counting it, with the id,
// display kind and priority of its table, and answers the class the filter tests.
TEST(LabelItemBuilders, NewerRecordsBecomeItemsOfTheirTable) {
  mapc::LabelBlockInput in = BlockOn(TestRect());
  in.layout = mapc::LabelLayout::kNewerA;
  mapc::LabelEntry point;
  point.text = u"Pier";
  point.class_code = 2201;
  point.display_kind = 5;
  point.fallback = 6;
  mapc::LabelEntry line;
  line.table = mapc::kLabelLine;
  line.text = u"AB";
  line.class_code = 30;
  line.class49 = true;
  line.path = {{1000, 1000, 0}, {1500, 1000, 0}};
  mapc::LabelEntry shield;
  shield.table = mapc::kLabelShield;
  shield.text = u"9";
  shield.class_code = 31;
  in.labels = {point, line, shield};
  const std::vector<uint8_t> block = mapc::write_label_block(in);
  ASSERT_FALSE(block.empty());
  TmqDalCell cell = CellOf(block);
  auto e = NewEngine();
  struct Case {
    int32_t (*build)(TmqLabelEngine*, const TmqDalCell*, uint32_t);
    int table;
    int32_t cls;
    int displayKind;
  } cases[] = {
      {tmq_tile_MakePointItemA, kLabelKindPoint, 2201, 5},
      {tmq_tile_MakeLineItemA, kLabelKindLine, 49, 3},  // a line marked with class 49
      {tmq_tile_MakeShieldItemA, kLabelKindShield, 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    e->itemCount = 2;
    e->items[2].state = 0xFFFFFFFFu;  // whatever the slot held before
    EXPECT_EQ(c.build(e.get(), &cell, label_header::make(0, 3, c.table)), c.cls);
    EXPECT_EQ(e->itemCount, 2);
    const TmqLabelItem& it = e->items[2];
    EXPECT_EQ(it.id, tmq_label_MakeId(kLabelOwnCell, c.table, 0));
    EXPECT_EQ(it.DisplayKind(), c.displayKind);
    EXPECT_EQ(it.RefCount(), 0);
    if (c.table == kLabelKindPoint) {
      EXPECT_EQ(it.priority, 6);  // the text word's fallback, no class list
    }
  }
  // A header naming an entry beyond its table, or a full item list, builds nothing.
  e->itemCount = 0;
  for (auto* build : {tmq_tile_MakePointItemA, tmq_tile_MakePointItemB, tmq_tile_MakeLineItemA, tmq_tile_MakeLineItemB,
                      tmq_tile_MakeShieldItemA, tmq_tile_MakeShieldItemB})
    EXPECT_EQ(build(e.get(), &cell, label_header::make(7, 0, kLabelKindPoint)), -1);
  e->itemCount = kLabelMaxItems;
  EXPECT_EQ(tmq_tile_MakePointItemA(e.get(), &cell, label_header::make(0, 0, kLabelKindPoint)), -1);
}

}  // namespace
