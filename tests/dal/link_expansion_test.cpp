// Link expansion across levels. The map compiler writes no levels 3 to 5, so
// the coarse cells are expansion tables written by the fixture writer
// (support/expansion_fixture.h); the level-1 chains under a level-2 link are
// hand-built road cells (one level-2 link drawn over three level-1 links).
#include "dal/road_network/link_expansion.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "dal/data_path/cell_listing.h"
#include "dal/road_network/border_crossing.h"
#include "dal/road_network/expansion_cache.h"
#include "engine_test_util.h"
#include "road_data_util.h"
#include "road_fixture.h"
#include "support/expansion_fixture.h"
#include "support/road_cell_builder.h"

namespace {

namespace ef = expansion_fixture;

using Ref = std::tuple<int32_t, int, int, int>;  // cell, link, direction, level code

std::vector<Ref> refs_of(const TmqLinkRef* list, int32_t n) {
  std::vector<Ref> v;
  for (int32_t i = 0; i < n; ++i)
    v.push_back(
        {list[i].cell_id, tmq_link_ref_link(list[i]), tmq_link_ref_direction(list[i]), tmq_link_ref_level(list[i])});
  return v;
}

// A point in Monaco and the cells of levels 2 to 5 over it: the level-5 link
// 1 runs over level-4 links 1 and 2 (the second driven against), each over
// level-3 links, each over level-2 links.
//
//   level 5  C5:1 = C4:1 along, C4:2 against
//   level 4  C4:1 = C3:1 along, C3:2 against      C4:2 = C3:3 along
//            C4:3 = C3:1 along, D3:1 along (D3 another level-3 cell)
//   level 3  C3:1 = C2:1, C2:2      C3:2 = C2:3, C2:4 against      C3:3 = C2:5, C2:6
struct Expansion : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  int32_t c2 = 0, c3 = 0, d3 = 0, c4 = 0, c5 = 0;
  road_fixture::Blocks blocks;

  void SetUp() override {
    const int32_t x = 407700000, y = 83100000;
    c2 = tmq_dal_cell_id_at(2, x, y, nullptr);
    c3 = tmq_dal_cell_id_at(3, x, y, nullptr);
    c4 = tmq_dal_cell_id_at(4, x, y, nullptr);
    c5 = tmq_dal_cell_id_at(5, x, y, nullptr);
    // Another level-3 cell of the same level-4 cell, beside c3.
    int32_t x0, y0, x1, y1, l4x0, l4y0, l4x1, l4y1;
    ASSERT_EQ(tmq_dal_cell_rect(c3, &x0, &y0, &x1, &y1), 3);
    ASSERT_EQ(tmq_dal_cell_rect(c4, &l4x0, &l4y0, &l4x1, &l4y1), 4);
    d3 = tmq_dal_cell_id_at(3, x1 + 10 < l4x1 ? x1 + 10 : x0 - 10, y, nullptr);
    ASSERT_NE(d3, c3);
    ASSERT_EQ(tmq_dal_cell_at_level(4, d3), c4) << "both level-3 cells under one level-4 cell";
    blocks[{c5, ef::kLayer}] = ef::table_block({{{{1, 0, c4}, {2, 1, c4}}}});
    blocks[{c4, ef::kLayer}] =
        ef::table_block({{{{1, 0, c3}, {2, 1, c3}}}, {{{3, 0, c3}}}, {{{1, 0, c3}, {1, 0, d3}}}});
    blocks[{c3, ef::kLayer}] =
        ef::table_block({{{{1, 0, c2}, {2, 0, c2}}}, {{{3, 0, c2}, {4, 1, c2}}}, {{{5, 0, c2}, {6, 0, c2}}}});
    blocks[{d3, ef::kLayer}] = ef::table_block({{{{7, 0, c2}}}});
    // The level-2 road cell: links 1 and 2 lie under level-4 links 1 and 2.
    road_fixture::Cell road;
    road_data::place_cell(road, 2, x, y);
    const int16_t a = road.add_node(x, y), b = road.add_node(x + 100, y), c = road.add_node(x + 200, y);
    road.add_link(a, b, 1, 0, 0).level4 = 1;
    road.add_link(b, c, 1, 0, 0).level4 = 2;
    for (auto& [layer, bytes] : road_fixture::build_blocks(road)) blocks[{road.id, layer}] = bytes;
    road_fixture::install_blocks(blocks);
  }
  void TearDown() override { road_fixture::remove(); }
};

TEST_F(Expansion, ExpansionTableReferencesAndTheirCodes) {
  TmqLinkRef r[8];
  int32_t n = -1;
  ASSERT_EQ(tmq_dal_get_expansion_refs(c3, 2, r, 8, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{c2, 3, 0, 0}, {c2, 4, 1, 0}}));  // level code left unset
  struct Case {
    int32_t link, capacity;
    int status;
  } cases[] = {{0, 8, kTmqDalBadArgument},
               {4, 8, kTmqDalBadArgument},
               {1, 0, kTmqDalBadArgument},
               {1, 1, kTmqDalNoMemory},
               {1, 2, 0}};
  for (const Case& c : cases) {
    n = -1;
    EXPECT_EQ(tmq_dal_get_expansion_refs(c3, c.link, r, c.capacity, &n), c.status) << c.link << "/" << c.capacity;
    EXPECT_EQ(n, c.status == 0 ? 2 : 0);
  }
  // A link without an expansion: 0 references.
  blocks[{c3, ef::kLayer}] = ef::table_block({{}, {{{3, 0, c2}}}});
  road_fixture::install_blocks(blocks);
  n = -1;
  EXPECT_EQ(tmq_dal_get_expansion_refs(c3, 1, r, 8, &n), 0);
  EXPECT_EQ(n, 0);
  // No kind-7 cell: the fetch status.
  EXPECT_NE(tmq_dal_get_expansion_refs(c2, 1, r, 8, &n), 0);
  road_data::expect_nothing_held(engine.work);
}

// Positions and counts from the map data are checked against the block before use.
TEST_F(Expansion, PositionsAndCountsOutsideTheBlockAreRefused) {
  const int32_t big = 0x7FFFFFF0;
  struct Case {
    const char* what;
    ef::Link link;
    int32_t item_count;
  } cases[] = {
      {"count past the end", {{{1, 0, c2}}, 3, ef::Link{}.first_override}, -1},
      {"first position past the end", {{{1, 0, c2}}, ef::Link{}.count_override, 50}, -1},
      {"huge first position", {{{1, 0, c2}}, ef::Link{}.count_override, big}, -1},
      {"huge count", {{{1, 0, c2}}, big, ef::Link{}.first_override}, -1},
      {"link count larger than the heads", {{{1, 0, c2}}}, 5000},
  };
  for (const Case& c : cases) {
    blocks[{c3, ef::kLayer}] = ef::table_block({c.link}, 0, 0, 0, 0, c.item_count);
    road_fixture::install_blocks(blocks);
    TmqLinkRef r[4];
    int32_t n = -1;
    const int rc = tmq_dal_get_expansion_refs(c3, 1, r, c.link.count_override == big ? big : 4, &n);
    EXPECT_TRUE(rc == kTmqDalBadData || rc == kTmqDalNoMemory) << c.what << ": " << rc;
    EXPECT_EQ(n, 0) << c.what;
  }
  // A block cut inside the heads.
  std::vector<uint8_t> cut = ef::table_block({{{{1, 0, c2}}}, {{{2, 0, c2}}}});
  cut.resize(cut.size() - 30);
  blocks[{c3, ef::kLayer}] = cut;
  road_fixture::install_blocks(blocks);
  TmqLinkRef r[4];
  int32_t n = -1;
  EXPECT_EQ(tmq_dal_get_expansion_refs(c3, 2, r, 4, &n), kTmqDalBadData);
}

TEST_F(Expansion, ReversedReferencesExpandBackwardsAtEveryLevel) {
  TmqLinkRef r[16];
  int32_t n = 0;
  // Level 4 through level 3: C3:2 is driven against, so its level-2 links come reversed.
  ASSERT_EQ(tmq_dal_expand_level4_link(c4, 1, r, 16, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{c2, 1, 0, 2}, {c2, 2, 0, 2}, {c2, 4, 0, 2}, {c2, 3, 1, 2}}));
  // Level 5: C4:2 against, its level-2 links reversed in order and direction.
  ASSERT_EQ(tmq_dal_expand_level5_link(c5, 1, r, 16, &n), 0);
  EXPECT_EQ(
      refs_of(r, n),
      (std::vector<Ref>{{c2, 1, 0, 2}, {c2, 2, 0, 2}, {c2, 4, 0, 2}, {c2, 3, 1, 2}, {c2, 6, 1, 2}, {c2, 5, 1, 2}}));
  // The capacity cuts the list.
  ASSERT_EQ(tmq_dal_expand_level5_link(c5, 1, r, 3, &n), 0);
  EXPECT_EQ(n, 3);
  // Wrong levels.
  EXPECT_EQ(tmq_dal_expand_level4_link(c5, 1, r, 16, &n), -1);
  EXPECT_EQ(tmq_dal_expand_level5_link(c4, 1, r, 16, &n), -1);
  // One level down, with the level code of the level below.
  ASSERT_EQ(tmq_dal_expand_link(c4, 1, r, 16, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{c3, 1, 0, 3}, {c3, 2, 1, 3}}));
  // Base links: the link itself at level 2, the level-2 links above.
  ASSERT_EQ(tmq_dal_get_base_links(c4, 2, r, 16, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{c2, 5, 0, 2}, {c2, 6, 0, 2}}));
  ASSERT_EQ(tmq_dal_get_base_links(c2, 9, r, 16, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{c2, 9, 0, 2}}));
  EXPECT_EQ(tmq_dal_get_base_links(c3, 1, r, 16, &n), -1);
  road_data::expect_nothing_held(engine.work);
}

TEST_F(Expansion, MappingToTheLevelOfATargetCell) {
  TmqLinkRef r[16];
  EXPECT_EQ(tmq_dal_map_link_to_level(c5, c4, 1, r, 16), 0);  // a higher target level
  ASSERT_EQ(tmq_dal_map_link_to_level(c4, c4, 3, r, 16), 1);  // its own level
  EXPECT_EQ(refs_of(r, 1), (std::vector<Ref>{{c4, 3, 0, 4}}));
  ASSERT_EQ(tmq_dal_map_link_to_level(c2, c4, 1, r, 16), 4);
  EXPECT_EQ(refs_of(r, 4), (std::vector<Ref>{{c2, 1, 0, 2}, {c2, 2, 0, 2}, {c2, 4, 0, 2}, {c2, 3, 1, 2}}));
  // Level-3 references outside the target's level-3 cell are dropped.
  ASSERT_EQ(tmq_dal_map_link_to_level(c2, c4, 3, r, 16), 2);
  EXPECT_EQ(refs_of(r, 2), (std::vector<Ref>{{c2, 1, 0, 2}, {c2, 2, 0, 2}}));
  // One level down nothing is dropped yet: both level-3 references.
  ASSERT_EQ(tmq_dal_map_link_to_level(d3, c4, 3, r, 16), 2);
  EXPECT_EQ(refs_of(r, 2), (std::vector<Ref>{{c3, 1, 0, 3}, {d3, 1, 0, 3}}));
  EXPECT_EQ(tmq_dal_map_link_to_level(c2, c4, 1, r, 3), 3);  // the caller's capacity
}

std::vector<Ref> entry_refs(const TmqExpansionCache& cache, const TmqExpansionEntry* e) {
  int32_t n = 0;
  const TmqLinkRef* r = tmq_dal_expansion_refs(&cache, e, &n);
  return refs_of(r, n);
}

TEST_F(Expansion, CacheEntriesByLevel) {
  auto cache = std::make_unique<TmqExpansionCache>();
  tmq_dal_reset_expansion_cache(cache.get());
  const TmqExpansionEntry* e = nullptr;
  // Level 2: the link itself, complete.
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c2, 9, 1, 0, 0, &e), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(tmq_expansion_complete(*e));
  EXPECT_EQ(entry_refs(*cache, e), (std::vector<Ref>{{c2, 9, 0, 2}}));
  // Level 4: its level-2 links.
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c4, 1, 1, 0, 0, &e), 0);
  EXPECT_EQ(tmq_expansion_level(*e), 4);
  EXPECT_EQ(entry_refs(*cache, e), (std::vector<Ref>{{c2, 1, 0, 2}, {c2, 2, 0, 2}, {c2, 4, 0, 2}, {c2, 3, 1, 2}}));
  EXPECT_EQ(tmq_expansion_refs_used(*cache), 5);
  // Asked again: the same entry, nothing read or added.
  const TmqExpansionEntry* again = nullptr;
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c4, 1, 1, 0, 0, &again), 0);
  EXPECT_EQ(again, e);
  EXPECT_EQ(tmq_expansion_entry_count(*cache), 2);
  // Level 3 has no entry.
  EXPECT_EQ(tmq_dal_get_link_expansion(cache.get(), c3, 1, 1, 0, 0, &e), -1);
  EXPECT_EQ(e, nullptr);
  // A current link that cannot be read.
  EXPECT_NE(tmq_dal_get_link_expansion(cache.get(), c4, 1, 0, c2, 99, &e), 0);
}

// With the all-links flag 0 a level-5 entry expands the current link's
// level-4 parent only, and is rebuilt for a current link under another parent.
TEST_F(Expansion, LevelFiveEntriesFollowTheCurrentLinksParent) {
  auto cache = std::make_unique<TmqExpansionCache>();
  tmq_dal_reset_expansion_cache(cache.get());
  const TmqExpansionEntry* e = nullptr;
  auto sub_refs = [&](const TmqExpansionEntry* entry, int i) {
    int32_t n = 0;
    const TmqExpansionSubEntry* s = tmq_dal_expansion_subs(cache.get(), entry, &n);
    if (i >= n) return std::vector<Ref>{{-1, -1, -1, -1}};
    const TmqLinkRef* r = tmq_dal_expansion_sub_refs(cache.get(), &s[i], &n);
    return refs_of(r, n);
  };
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c5, 1, 0, c2, 1, &e), 0);  // under C4:1
  EXPECT_FALSE(tmq_expansion_complete(*e));
  EXPECT_EQ(tmq_expansion_count(*e), 1);
  EXPECT_EQ(sub_refs(e, 0), (std::vector<Ref>{{c2, 1, 0, 2}, {c2, 2, 0, 2}, {c2, 4, 0, 2}, {c2, 3, 1, 2}}));
  EXPECT_EQ(sub_refs(e, 1), std::vector<Ref>{});
  // The same parent: the entry as it is.
  const TmqExpansionEntry* same = nullptr;
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c5, 1, 0, c2, 1, &same), 0);
  EXPECT_EQ(same, e);
  EXPECT_EQ(tmq_expansion_refs_used(*cache), 4);
  // Another parent (C4:2, driven against): rebuilt with that sub-entry.
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c5, 1, 0, c2, 2, &e), 0);
  EXPECT_EQ(tmq_expansion_entry_count(*cache), 1);
  EXPECT_EQ(sub_refs(e, 0), std::vector<Ref>{});
  EXPECT_EQ(sub_refs(e, 1), (std::vector<Ref>{{c2, 6, 1, 2}, {c2, 5, 1, 2}}));
  EXPECT_EQ(tmq_expansion_refs_used(*cache), 2);
  EXPECT_EQ(tmq_expansion_subs_used(*cache), 2);
  // All links: complete, every sub-entry expanded.
  ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c5, 1, 1, 0, 0, &e), 0);
  EXPECT_TRUE(tmq_expansion_complete(*e));
  EXPECT_EQ(entry_refs(*cache, e).size(), 6u);
}

TEST_F(Expansion, CacheEvictsTheOldestEntries) {
  auto cache = std::make_unique<TmqExpansionCache>();
  tmq_dal_reset_expansion_cache(cache.get());
  const TmqExpansionEntry* e = nullptr;
  // The 129th entry evicts the oldest.
  for (int link = 1; link <= 129; ++link) ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c2, link, 1, 0, 0, &e), 0);
  EXPECT_EQ(tmq_expansion_entry_count(*cache), 128);
  EXPECT_EQ(cache->entries[0].link, 2);
  EXPECT_EQ(cache->entries[127].link, 129);
  EXPECT_EQ(tmq_expansion_refs_used(*cache), 128);
  for (int k = 0; k < 128; ++k) ASSERT_EQ(cache->entries[k].first_ref, k) << k;  // spans moved down
  // Large level-4 entries (80 references each) need a leading run of old entries to go.
  tmq_dal_reset_expansion_cache(cache.get());
  std::vector<ef::Link> big(20);
  for (auto& l : big) l.refs.assign(40, ef::Ref{1, 0, c3});
  blocks[{c4, ef::kLayer}] = ef::table_block(big);
  road_fixture::install_blocks(blocks);
  for (int link = 1; link <= 13; ++link) {
    ASSERT_EQ(tmq_dal_get_link_expansion(cache.get(), c4, link, 1, 0, 0, &e), 0) << link;
    EXPECT_EQ(entry_refs(*cache, e).size(), 80u);
  }
  EXPECT_EQ(tmq_expansion_entry_count(*cache), 12);  // 13 x 80 > 1024: the first one left
  EXPECT_EQ(cache->entries[0].link, 2);
  EXPECT_EQ(tmq_expansion_refs_used(*cache), 960);
  EXPECT_EQ(cache->entries[11].first_ref, 880);
}

// One level-2 link P-Q over three level-1 links of one level-1 cell:
//   P -1-> m1 -2-> m2 <-3- Q     (link 3 digitised from Q to m2)
// and a side road m1 -4-> s belonging to no level-2 link.
struct Chains : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell fine, coarse;
  int16_t p = 0, m1 = 0, m2 = 0, q = 0;

  void SetUp() override {
    road_data::place_cell(fine, 1, 407700000, 83100000);
    road_data::place_cell(coarse, 2, 407700000, 83100000);
    const int32_t w = fine.x1 - fine.x0, y = (fine.y0 + fine.y1) / 2;
    const int32_t xs[4] = {fine.x0 + w / 5, fine.x0 + 2 * w / 5, fine.x0 + 3 * w / 5, fine.x0 + 4 * w / 5};
    p = fine.add_node(xs[0], y), m1 = fine.add_node(xs[1], y), m2 = fine.add_node(xs[2], y);
    q = fine.add_node(xs[3], y);
    const int16_t s = fine.add_node(xs[1], y + 500);
    fine.add_link(p, m1, 1, 0, 0).level2 = 1;
    fine.add_link(m1, m2, 1, 0, 0).level2 = 1;
    fine.add_link(q, m2, 1, 0, 0).level2 = 1;
    fine.add_link(m1, s, 2, 0, 0).level2 = 2;
    const int16_t cp = coarse.add_node(xs[0], y), cq = coarse.add_node(xs[3], y);
    coarse.add_link(cp, cq, 1, 0, 0);
    coarse.links.back().flags = 0x20;  // level 2
    road_fixture::install({fine, coarse});
  }
  void TearDown() override { road_fixture::remove(); }
};

TEST_F(Chains, LevelOneLinksOfALevelTwoLink) {
  TmqLinkRef r[8];
  int16_t n = 0;
  ASSERT_EQ(tmq_dal_get_link_refs(coarse.id, 1, r, 8, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{fine.id, 1, 0, 1}, {fine.id, 2, 0, 1}, {fine.id, 3, 1, 1}}));
  ASSERT_EQ(tmq_dal_get_link_refs(coarse.id, 1, r, 2, &n), 0);
  EXPECT_EQ(n, 2);
  // A level-2 link with no level-1 link under it.
  coarse.add_link(2, 1, 1, 0, 0);
  road_fixture::install({fine, coarse});
  EXPECT_EQ(tmq_dal_get_link_refs(coarse.id, 2, r, 8, &n), -1);
  // Level 2 through the expansion entry point.
  int32_t m = 0;
  ASSERT_EQ(tmq_dal_expand_link(coarse.id, 1, r, 8, &m), 0);
  EXPECT_EQ(m, 3);
  road_data::expect_nothing_held(engine.work);
}

TEST_F(Chains, ChainOfTheLevelTwoLinkHoldingALevelOneLink) {
  TmqLinkRef r[8];
  int16_t n = 0;
  // Exactly one link before the given one: its direction is reversed like any run.
  ASSERT_EQ(tmq_dal_get_child_links(fine.id, 2, r, 8, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{fine.id, 1, 0, 1}, {fine.id, 2, 0, 1}, {fine.id, 3, 1, 1}}));
  ASSERT_EQ(tmq_dal_get_child_links(fine.id, 1, r, 8, &n), 0);
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{fine.id, 1, 0, 1}, {fine.id, 2, 0, 1}, {fine.id, 3, 1, 1}}));
  ASSERT_EQ(tmq_dal_get_child_links(fine.id, 2, r, 2, &n), 0);  // capacity 2: the one before, then itself
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{fine.id, 1, 0, 1}, {fine.id, 2, 0, 1}}));
  ASSERT_EQ(tmq_dal_get_child_links(coarse.id, 1, r, 8, &n), 0);  // a level-2 link is itself
  EXPECT_EQ(refs_of(r, n), (std::vector<Ref>{{coarse.id, 1, 0, 2}}));
  // The chain of link 2 starts at P, where link 1 starts; link 4 starts at m1.
  EXPECT_EQ(tmq_dal_links_connected(fine.id, 2, fine.id, 1), 1);
  EXPECT_EQ(tmq_dal_links_connected(fine.id, 2, fine.id, 4), 0);
  TmqCellRoadId pairs[8];
  ASSERT_EQ(tmq_dal_get_link_road_ids(coarse.id, 1, pairs, 8), 1);  // all three links on road 1
  EXPECT_EQ(pairs[0].road_id, 1);
  road_data::expect_nothing_held(engine.work);
}

}  // namespace
