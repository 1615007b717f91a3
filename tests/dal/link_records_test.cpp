// Link references and the link-record readers: list operations table-driven;
// the readers on hand-built road cells served through the outside cell
// provider (edge cases the compiled data sets do not show), and on compiled
// data sets in road_chain_test.cpp.
#include "dal/road_network/link_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dal/road_network/border_crossing.h"
#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/cell_fetch.h"
#include "engine_test_util.h"
#include "road_data_util.h"
#include "road_fixture.h"

namespace {

// Builds the expected packed word: link in bits 0-15, direction from bit 16, level from bit 19,
// top in bits 29-31. ref(1, 5, 2, 10, 7) gives code 0xE0150001. Only the link is masked here, so a
// direction above 7 would spill into the level bits; callers must pass fields that fit.
TmqLinkRef ref(uint32_t link, uint32_t dir, uint32_t level, int32_t cell, uint32_t top = 0) {
  return TmqLinkRef{(link & 0xFFFF) | (dir << 16) | (level << 19) | (top << 29), cell};
}

// ---- list operations ----

TEST(LinkRefs, AddWritesFieldsThroughTheirMasks) {
  // The rows feed values wider than their fields, so a missing mask would leak into the
  // neighbouring field: direction 9 is binary 1001 and keeps 001, which is 1. The -1 row has every
  // bit set, so each masked field comes out as its own maximum, 7 and 0xFF.
  struct Case {
    int32_t link, direction, level;
    uint16_t want_link;
    int want_dir, want_level;
  } cases[] = {
      {1, 0, 1, 1, 0, 1},
      {0x12345, 9, 0x1FF, 0x2345, 1, 0xFF},  // link to 16 bits, direction to 3, level to 8
      {65535, 7, 5, 65535, 7, 5},
      {7, -1, -1, 7, 7, 0xFF},
  };
  for (const Case& c : cases) {
    TmqLinkRef list[1] = {};
    int32_t count = 0;
    EXPECT_EQ(tmq_dal_add_link_ref(1, list, &count, 4242, c.link, c.direction, c.level), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(tmq_link_ref_link(list[0]), c.want_link);
    EXPECT_EQ(tmq_link_ref_direction(list[0]), c.want_dir);
    EXPECT_EQ(tmq_link_ref_level(list[0]), c.want_level);
    // An unmasked level of -1 shifted to bit 19 would also set bits 29-31, so this holds only if
    // the level is masked before it is packed.
    EXPECT_EQ(list[0].code >> 29, 0u);
    EXPECT_EQ(list[0].cell_id, 4242);
  }
}

// The count is both input and output. A count at or above the capacity is refused and left as it
// is, even when it is already too large (4 of 3). A negative count is taken as an empty list, so
// -5 writes slot 0 and comes back as 1.
TEST(LinkRefs, AddStopsAtTheCapacity) {
  struct Case {
    int32_t capacity, count_in;
    int want_rc;
    int32_t want_count;
  } cases[] = {
      {3, 0, 1, 1}, {3, 2, 1, 3}, {3, 3, 0, 3}, {3, 4, 0, 4}, {0, 0, 0, 0}, {-1, 0, 0, 0}, {3, -5, 1, 1},
  };
  for (const Case& c : cases) {
    TmqLinkRef list[4];
    // A recognisable filler in all four slots, one more than the largest capacity used, makes a
    // write to a wrong slot or past the capacity visible.
    for (auto& r : list) r = ref(99, 1, 2, 77);
    const std::vector<TmqLinkRef> before(list, list + 4);
    int32_t count = c.count_in;
    EXPECT_EQ(tmq_dal_add_link_ref(c.capacity, list, &count, 5, 6, 0, 1), c.want_rc) << c.capacity << " " << c.count_in;
    EXPECT_EQ(count, c.want_count);
    for (int i = 0; i < 4; ++i) {
      // On success the new entry sits at the returned count minus one: for capacity 3 and count 2
      // that is slot 2, for count -5 it is slot 0. Other slots must stay byte for byte the same.
      const bool written = c.want_rc == 1 && i == c.want_count - 1;
      if (written) {
        EXPECT_EQ(list[i].cell_id, 5);
        EXPECT_EQ(tmq_link_ref_link(list[i]), 6);
      } else {
        EXPECT_EQ(std::memcmp(&list[i], &before[static_cast<size_t>(i)], sizeof(TmqLinkRef)), 0) << i;
      }
    }
  }
  int32_t count = 0;
  EXPECT_EQ(tmq_dal_add_link_ref(3, nullptr, &count, 5, 6, 0, 1), 0);
}

// Reversing a route means walking its links in the opposite order and each one the other way, so
// the order and the directions change together. Direction 0 becomes 1 and any other code becomes
// 0.
TEST(LinkRefs, ReverseFlipsEveryDirectionAndKeepsOtherBits) {
  struct Case {
    std::vector<TmqLinkRef> in, want;
  } cases[] = {
      {{}, {}},
      {{ref(1, 0, 2, 10)}, {ref(1, 1, 2, 10)}},                 // one element: only the direction
      {{ref(1, 5, 2, 10, 7)}, {ref(1, 0, 2, 10, 7)}},           // non-zero code -> 0, bits 29-31 kept
      {{ref(1, 0, 1, 10), ref(2, 1, 2, 11), ref(3, 0, 3, 12)},  // odd list: the middle flips too
       {ref(3, 1, 3, 12), ref(2, 0, 2, 11), ref(1, 1, 1, 10)}},
      {{ref(1, 1, 1, 10), ref(2, 1, 1, 10)}, {ref(2, 0, 1, 10), ref(1, 0, 1, 10)}},
  };
  for (const Case& c : cases) {
    std::vector<TmqLinkRef> v = c.in;
    tmq_dal_reverse_link_refs(v.data(), static_cast<int32_t>(v.size()));
    ASSERT_EQ(v.size(), c.want.size());
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].code, c.want[i].code) << i;
      EXPECT_EQ(v[i].cell_id, c.want[i].cell_id) << i;
    }
  }
  // Twice restores a list whose codes are 0 and 1.
  std::vector<TmqLinkRef> v = {ref(1, 0, 1, 10), ref(2, 1, 2, 11), ref(3, 0, 1, 12), ref(4, 1, 2, 13)};
  const std::vector<TmqLinkRef> orig = v;
  // The round trip is exact only for codes 0 and 1: a code 5 would turn into 0 and then into 1,
  // losing its first value.
  tmq_dal_reverse_link_refs(v.data(), 4);
  tmq_dal_reverse_link_refs(v.data(), 4);
  EXPECT_EQ(std::memcmp(v.data(), orig.data(), 4 * sizeof(TmqLinkRef)), 0);
  tmq_dal_reverse_link_refs(nullptr, 3);  // no list: nothing happens
}

// Points carry no direction, so only their order changes; with an odd count the middle point stays
// where it is.
TEST(LinkRefs, ReversePoints) {
  struct Case {
    std::vector<TmqMapPoint> in, want;
  } cases[] = {
      {{}, {}},
      {{{1, 2}}, {{1, 2}}},
      {{{1, 2}, {3, 4}, {5, 6}}, {{5, 6}, {3, 4}, {1, 2}}},
      {{{1, 2}, {3, 4}}, {{3, 4}, {1, 2}}},
  };
  for (const Case& c : cases) {
    std::vector<TmqMapPoint> v = c.in;
    tmq_dal_reverse_points(v.data(), static_cast<int32_t>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].x, c.want[i].x);
      EXPECT_EQ(v[i].y, c.want[i].y);
    }
  }
}

// ---- readers on hand-built cells ----

struct LinkReaders : ::testing::Test {
  // The cells come from the installed fixture, not from this directory. As a member, the engine
  // exists before SetUp installs anything and outlives TearDown, which removes the cells.
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a, b;
  void SetUp() override {
    // Tests install a but not b, so b's id serves as a valid neighbour id and as a cell that
    // cannot be loaded.
    road_data::side_by_side(a, b);
  }
  void TearDown() override { road_fixture::remove(); }
};

// Consecutive values make every byte differ from the next, so a shifted or wrongly cut copy fails
// the comparison.
std::vector<uint8_t> bytes_of(int n, uint8_t first) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
  return v;
}

// Each source field gets a distinct value so that a mix-up between fields shows in the result.
// Each link is filled in completely before the next add_link, so no returned reference is used
// after the list of links has grown.
TEST_F(LinkReaders, ReadLinkFillsTheRecordFromAllThreeBlocks) {
  const int16_t n1 = a.add_node(a.x0 + 100, a.y0 + 200);
  const int16_t n2 = a.add_node(a.x0 + 5000, a.y0 + 900);
  const int16_t n3 = a.add_node(a.x0 + 9000, a.y0 + 900);
  road_fixture::Link& l = a.add_link(n1, n2, 31337, 100, 200);
  // The first and last stored points deliberately differ from the node positions. The reader must
  // replace them by the nodes in the point list, while the box still spans the stored values, from
  // (10, 20) to (40000, 50000).
  l.points = {{10, 20}, {300, 400}, {9000, 100}, {20000, 30000}, {40000, 50000}};
  l.flags = 0xABC | (1u << 12) | (3u << 13);
  l.name = bytes_of(40, 'A');
  l.net[0] = 5 | (9u << 17);
  // The length starts at bit 5 and must stop below bit 24, otherwise the 50 stored there would be
  // added to the expected 1234.
  l.net[1] = (1234u << 5) | (50u << 24);
  l.net[2] = 3u << 12;
  l.topo_flags = 0x9;
  l.start_value = 200, l.end_value = 7;
  l.level2 = 11, l.level4 = 12, l.level5 = 13;
  road_fixture::Link& l2 = a.add_link(n2, n3, 31337, 0, 0);
  l2.name = bytes_of(42, 'a');  // longer than the field: 38 bytes
  l2.net[2] = 2u << 12;
  road_fixture::Link& l3 = a.add_link(n3, n1, 5, 0, 0);
  l3.name = bytes_of(10, '0');
  l3.name_absent = true;  // offset 0xFFFF, length byte 10
  l3.name_length = 10;
  road_fixture::install({a});

  TmqLinkInfo info;
  TmqMapPoint pts[8];
  // On input n is the buffer's capacity, on return the number of points written, so it has to be
  // set again before every call that passes it.
  int32_t n = 8;
  ASSERT_EQ(tmq_dal_read_link(1, a.id, &info, 1, pts, &n), 0);
  EXPECT_EQ(info.cell_id, a.id);
  EXPECT_EQ(info.link, 1);
  EXPECT_EQ(info.start_node, n1);
  EXPECT_EQ(info.end_node, n2);
  EXPECT_EQ(info.level2_id, 11);
  EXPECT_EQ(info.level4_id, 12);
  EXPECT_EQ(info.level5_id, 13);
  EXPECT_EQ(info.road_id, 31337);
  EXPECT_EQ(info.length, 1234);
  EXPECT_EQ(info.point_count, 5);
  // The word comes to 0xA6009ABC. The low 12 bits come from the record flags and bits 12-15 from
  // the topology flags; carrying over the record's own bits 12-14 as well would give 0xF there
  // instead of 9.
  EXPECT_EQ(info.attr_a, 0xABCu | (0x9u << 12) | (38u << 24) | (1u << 31));  // length capped at 38 in the word
  // The start value fills the low byte and the end value the next one, both unsigned here: 200 is
  // 0xC8 and 7 is 0x07, so the low half of the word is 0x07C8.
  EXPECT_EQ(info.attr_b, 200u | (7u << 8) | (5u << 16) | (1u << 20));
  // A 40-byte name keeps 38 bytes so the field always ends in a 16-bit terminator.
  EXPECT_EQ(std::memcmp(info.name, bytes_of(38, 'A').data(), 38), 0);
  EXPECT_EQ(info.name[38], 0);
  EXPECT_EQ(info.name[39], 0);
  // The record refers to the caller's buffer and holds no copy, so info.points is usable only as
  // long as pts lives.
  EXPECT_EQ(info.points, pts);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(pts[0].x, a.x0 + 100);  // the ends are the nodes' positions
  EXPECT_EQ(pts[0].y, a.y0 + 200);
  EXPECT_EQ(pts[4].x, a.x0 + 5000);
  EXPECT_EQ(pts[4].y, a.y0 + 900);
  TmqDalCell c;
  // The expected inner points are decoded through the cell itself, which keeps the test
  // independent of rounding in the coordinate scaling. The fetched cell must be released once the
  // comparisons are done.
  ASSERT_EQ(tmq_dal_get_cell(a.id, 6, &c), 0);
  int32_t x, y;
  tmq_dal_decode_point(&c, 9000, 100, &x, &y);
  EXPECT_EQ(pts[2].x, x);
  EXPECT_EQ(pts[2].y, y);
  tmq_dal_decode_point(&c, 10, 20, &x, &y);
  EXPECT_EQ(info.box.xmin, x);
  EXPECT_EQ(info.box.ymin, y);
  tmq_dal_decode_point(&c, 40000, 50000, &x, &y);
  EXPECT_EQ(info.box.xmax, x);
  EXPECT_EQ(info.box.ymax, y);
  tmq_dal_release_cell(&c);

  // A capacity below the point count: exactly the capacity, the last one the end node.
  n = 3;
  ASSERT_EQ(tmq_dal_read_link(1, a.id, &info, 0, pts, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(info.point_count, 3);
  EXPECT_EQ(pts[2].x, a.x0 + 5000);
  EXPECT_EQ(info.name[0], 0);  // no name asked for

  // The point buffer and its count may both be null when only the record is wanted.
  ASSERT_EQ(tmq_dal_read_link(2, a.id, &info, 1, nullptr, nullptr), 0);
  EXPECT_EQ(std::memcmp(info.name, bytes_of(38, 'a').data(), 38), 0);
  EXPECT_EQ(info.name[38], 0);
  EXPECT_EQ((info.attr_a >> 24) & 0x7F, 38u);
  EXPECT_EQ(info.attr_b, 1u << 19);
  EXPECT_EQ(info.point_count, 2);  // no points asked for: the record's count

  ASSERT_EQ(tmq_dal_read_link(3, a.id, &info, 1, nullptr, nullptr), 0);
  EXPECT_EQ(info.name[0], 0);  // name offset 0xFFFF: empty even with a length byte

  // Link numbers start at 1 and this cell has three, so 0 and 4 are the nearest bad values. A bad
  // link gives -1, a cell that cannot be loaded gives kTmqDalNoData, and the call with no record
  // and cell id 0 gives kTmqDalBadArgument.
  for (int32_t bad : {0, 4, -1}) EXPECT_EQ(tmq_dal_read_link(bad, a.id, &info, 1, nullptr, nullptr), -1) << bad;
  EXPECT_EQ(tmq_dal_read_link(1, b.id, &info, 1, nullptr, nullptr), kTmqDalNoData);  // no such cell
  EXPECT_EQ(tmq_dal_read_link(1, 0, nullptr, 0, nullptr, nullptr), kTmqDalBadArgument);
}

// The two outputs are the link's start and end nodes in the link's own direction, with absolute
// coordinates. Node 1 starts the first link and ends the second, so its link count is 2.
TEST_F(LinkReaders, NodeLinksAndRoadIds) {
  const int16_t n1 = a.add_node(a.x0 + 1, a.y0 + 1);
  const int16_t n2 = a.add_node(a.x0 + 2, a.y0 + 2);
  const int16_t n3 = a.add_node(a.x0 + 3, a.y0 + 3);
  a.add_link(n1, n2, 70, 0, 0);
  a.add_link(n3, n1, 71, 0, 0);  // its first node-link entry is at node 1, where it ends
  road_fixture::install({a});
  TmqNodeRec s, e;
  ASSERT_EQ(tmq_dal_get_node_links(a.id, 1, &s, &e), 0);
  EXPECT_EQ(s.x, a.x0 + 1);
  EXPECT_EQ(e.x, a.x0 + 2);
  EXPECT_EQ(tmq_node_number(s), 1);
  EXPECT_EQ(tmq_node_link_count(s), 2);
  ASSERT_EQ(tmq_dal_get_node_links(a.id, 2, &s, &e), 0);
  EXPECT_EQ(s.x, a.x0 + 3);
  EXPECT_EQ(e.x, a.x0 + 1);
  // A stale value is planted so that the failing call has to clear the output to pass.
  s.x = 99;
  EXPECT_EQ(tmq_dal_get_node_links(a.id, 3, &s, &e), -1);
  EXPECT_EQ(s.x, 0);  // cleared first
  EXPECT_EQ(tmq_dal_get_link_road_id(a.id, 1), 70);
  EXPECT_EQ(tmq_dal_get_link_road_id(a.id, 2), 71);
  EXPECT_EQ(tmq_dal_get_link_road_id(a.id, 3), -1);
  EXPECT_EQ(tmq_dal_get_link_road_id(a.id, 0), -1);
  EXPECT_EQ(tmq_dal_get_link_road_id(b.id, 1), -1);
}

TEST_F(LinkReaders, ExtraEntriesAndSideBytes) {
  // The three links cover an entry with text, an entry without text and no entry at all. The first
  // link's zeroed leading word is text offset 0, which is why its text begins with 'Q'.
  const int16_t n1 = a.add_node(a.x0 + 1, a.y0 + 1);
  const int16_t n2 = a.add_node(a.x0 + 2, a.y0 + 2);
  a.extra_text = {'Q', 0, 'R', 0};
  road_fixture::Link& l1 = a.add_link(n1, n2, 70, 0, 0);
  l1.topo_flags = 1u << 14;  // 24-byte extra entries
  l1.extra.assign(24, 0);
  wr_i16(l1.extra.data() + 4, -300);
  wr_i16(l1.extra.data() + 6, 400);
  wr_u32(l1.extra.data() + 8, 0x1A5);  // attribute 0xA5, flag bit 8
  // 0xF0 is 240 as an unsigned byte; the side-byte reader is expected to return 240 - 256 = -16.
  l1.start_value = 0xF0, l1.end_value = 0x10;
  road_fixture::Link& l2 = a.add_link(n2, n1, 71, 0, 0);
  l2.topo_flags = 1u << 14;
  l2.extra.assign(24, 0);
  wr_u32(l2.extra.data(), 0xFFFFFF00u);  // no text
  a.add_link(n1, n2, 72, 0, 0);          // no extra entry
  road_fixture::install({a});

  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(a.id, 6, &c), 0);
  int16_t v1, v2;
  EXPECT_EQ(tmq_dal_get_link_extra(&c, 1, &v1, &v2), 0);
  EXPECT_EQ(v1, -300);
  EXPECT_EQ(v2, 400);
  // A link without an entry and a link that does not exist give different codes: link 3 is valid
  // but has no data, link 4 is past the last link. The outputs are zeroed for the missing entry.
  EXPECT_EQ(tmq_dal_get_link_extra(&c, 3, &v1, &v2), kTmqDalNoData);
  EXPECT_EQ(v1, 0);
  EXPECT_EQ(tmq_dal_get_link_extra(&c, 4, &v1, &v2), kTmqDalBadArgument);
  const uint8_t* text = tmq_dal_get_link_extra_text(&c, 1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], 'Q');
  EXPECT_EQ(tmq_dal_get_link_extra_text(&c, 2), nullptr);
  EXPECT_EQ(tmq_dal_get_link_extra_text(&c, 3), nullptr);
  tmq_dal_release_cell(&c);

  int32_t s, e, f;
  tmq_dal_get_link_side_bytes(a.id, 1, &s, &e, &f);
  EXPECT_EQ(s, -16);  // sign-extended
  EXPECT_EQ(e, 16);
  EXPECT_EQ(f, 1);
  // This reader returns no status, so an unknown link can be recognised only by zeros. Or-ing the
  // three values gives 0 only if each of them is 0.
  tmq_dal_get_link_side_bytes(a.id, 9, &s, &e, &f);
  EXPECT_EQ(s | e | f, 0);
}

// For ASCII text only: each character becomes its byte followed by 0, the little-endian UTF-16
// form. No terminator is added.
std::vector<uint8_t> utf16(const char* s) {
  std::vector<uint8_t> v;
  for (; *s; ++s) v.push_back(static_cast<uint8_t>(*s)), v.push_back(0);
  return v;
}

TEST_F(LinkReaders, LinkAttributeFromTheExtraEntryOrTheBranchNumber) {
  // A level-1 cell with its own road data: the extra entry's attribute.
  const int16_t n1 = a.add_node(a.x0 + 1, a.y0 + 1), n2 = a.add_node(a.x0 + 2, a.y0 + 2);
  road_fixture::Link& wide = a.add_link(n1, n2, 70, 0, 0);
  wide.topo_flags = 1u << 14;
  wide.extra.assign(24, 0);
  wide.extra[8] = 0x5A, wide.extra[9] = 0x01;  // low byte is the attribute
  // The copy keeps the cell id and the nodes but drops the first link, so links added to it later
  // are numbered from 1 again. It is taken before the second link is added to a.
  road_fixture::Cell narrow_cell = a;
  narrow_cell.links.clear();
  a.add_link(n1, n2, 71, 0, 0);  // no extra entry
  // Its level-2 parent, standing for nothing of its own: the display road's text.
  road_fixture::Cell p;
  road_data::place_cell(p, 2, a.x0, a.y0);
  // With the records out of link order, using the link number as a record index would return
  // another link's text or class.
  p.shuffled_records = true;
  const int16_t m1 = p.add_node(p.x0 + 1, p.y0 + 1), m2 = p.add_node(p.x0 + 2, p.y0 + 2);
  p.add_link(m1, m2, 80, 0, 0).attr = utf16("RouteNo=[G4];BranchNo=[A12]");
  p.add_link(m1, m2, 81, 0, 0).attr = utf16("RouteNo=[S1]");
  // The class is expected to be 7, which is 0x7010 shifted right by 12. This link gets no
  // attribute text, which also makes it the no-text case.
  p.add_link(m1, m2, 82, 0, 0).flags = 0x7010;
  road_fixture::install({a, p});
  EXPECT_EQ(tmq_dal_get_link_attr(a.id, 1), 0x5A);
  EXPECT_EQ(tmq_dal_get_link_attr(a.id, 2), -1);
  EXPECT_EQ(tmq_dal_get_link_attr(p.id, 1), 12);  // digits only
  EXPECT_EQ(tmq_dal_get_link_attr(p.id, 2), -1);  // no such key
  EXPECT_EQ(tmq_dal_get_link_attr(p.id, 3), -1);  // no text
  EXPECT_EQ(tmq_dal_get_road_class(p.id, 3), 7);  // found through the record group
  // Link 4 does not exist in this cell; the class lookup then gives 1, unlike the attribute
  // lookup, which reports failure as -1.
  EXPECT_EQ(tmq_dal_get_road_class(p.id, 4), 1);
  EXPECT_EQ(tmq_dal_get_link_road_id(p.id, 2), 81);

  // The 16-byte form carries its attribute only with topology flag bit 15.
  road_fixture::Link& n16 = narrow_cell.add_link(n1, n2, 72, 0, 0);
  n16.extra.assign(16, 0);
  wr_u16(n16.extra.data() + 8, 0x1234);
  road_fixture::Link& f16 = narrow_cell.add_link(n1, n2, 73, 0, 0);
  f16.extra.assign(16, 0);
  wr_u16(f16.extra.data() + 8, 0x1234);
  f16.topo_flags = 1u << 15;
  // This cell has the same id as a, so the lookups by a.id below now have to see the new links:
  // link 1 gave 0x5A before and gives -1 here.
  road_fixture::install({narrow_cell});
  EXPECT_EQ(tmq_dal_get_link_attr(a.id, 1), -1);
  EXPECT_EQ(tmq_dal_get_link_attr(a.id, 2), 0x1234);
}

// Names are cut between UTF-16 characters and always end in a 16-bit 0.
TEST_F(LinkReaders, LinkNamesEndInATerminatorAtACharacterBoundary) {
  auto units = [](std::vector<uint16_t> u) {
    std::vector<uint8_t> v;
    for (uint16_t c : u) v.push_back(c & 0xFF), v.push_back(c >> 8);
    return v;
  };
  std::vector<uint16_t> eighteen(18, u'x');
  // 18 characters take 36 bytes and the pair another 4. Cutting at 38 bytes would keep the high
  // surrogate alone, which is not valid UTF-16, so the cut moves back to 36.
  std::vector<uint16_t> with_pair = eighteen;  // a surrogate pair straddles the 38-byte limit
  with_pair.insert(with_pair.end(), {0xD83D, 0xDE97});
  std::vector<uint16_t> twenty(20, u'y');
  struct Case {
    std::vector<uint8_t> stored;
    int kept;  // bytes of text the field keeps
  } cases[] = {
      {units(twenty), 38},       // 40 bytes: the last character gives way to the terminator
      {units(with_pair), 36},    // the pair is not split: both halves go
      {units({u'a', u'b'}), 4},  // short names whole
  };
  // The stored name is now 5 bytes long, and 4 of them are kept.
  cases[2].stored.push_back('c');  // an odd byte count: the half character is dropped
  const int16_t n1 = a.add_node(a.x0 + 100, a.y0 + 100), n2 = a.add_node(a.x0 + 200, a.y0 + 100);
  for (const Case& c : cases) a.add_link(n1, n2, 70, 0, 0).name = c.stored;
  road_fixture::install({a});
  for (int i = 0; i < 3; ++i) {
    TmqLinkInfo info;
    ASSERT_EQ(tmq_dal_read_link(i + 1, a.id, &info, 1, nullptr, nullptr), 0);
    EXPECT_EQ(std::memcmp(info.name, cases[i].stored.data(), cases[i].kept), 0) << i;
    // Checking up to the end of the 40-byte field covers the terminator and also shows that
    // nothing of the dropped characters is left behind it.
    for (int b = cases[i].kept; b < 40; ++b) EXPECT_EQ(info.name[b], 0) << i << " byte " << b;
  }
}

// The name and the road id have to belong to the same link even though the records are stored in
// another order: link 1 is "One" on road 70, link 2 is "Two" on road 71.
TEST_F(LinkReaders, RoadRecordsOutOfLinkOrderAreFoundInTheirGroup) {
  a.shuffled_records = true;
  const int16_t n1 = a.add_node(a.x0 + 100, a.y0 + 100), n2 = a.add_node(a.x0 + 200, a.y0 + 100);
  a.add_link(n1, n2, 70, 0, 0).name = utf16("One");
  a.add_link(n2, n1, 71, 0, 0).name = utf16("Two");
  road_fixture::install({a});
  TmqLinkInfo info;
  for (int link : {1, 2}) {
    ASSERT_EQ(tmq_dal_read_link(link, a.id, &info, 1, nullptr, nullptr), 0);
    EXPECT_EQ(info.name[0], link == 1 ? 'O' : 'T');
    EXPECT_EQ(info.road_id, 69 + link);
  }
}

TEST_F(LinkReaders, ValueAlongALinkIsInterpolated) {
  const int16_t n1 = a.add_node(a.x0, a.y0);
  const int16_t n2 = a.add_node(a.x1, a.y0);
  road_fixture::Link& l = a.add_link(n1, n2, 70, 0, 0);
  // The line spans the full width of the cell, so a fraction of the width is the same fraction of
  // the link: half way gives 0 + 100 / 2 = 50, a quarter gives 25. With equal end values the
  // position makes no difference.
  l.points = {{0, 0}, {0xFFFF, 0}};
  l.start_value = 0, l.end_value = 100;
  road_fixture::Link& same = a.add_link(n1, n2, 71, 0, 0);
  same.start_value = same.end_value = 42;
  road_fixture::install({a});
  const int32_t mid = a.x0 + (a.x1 - a.x0) / 2, quarter = a.x0 + (a.x1 - a.x0) / 4;
  EXPECT_EQ(tmq_dal_interpolate_link_value(nullptr, mid, a.y0, a.id, 1), 50);
  EXPECT_EQ(tmq_dal_interpolate_link_value(nullptr, quarter, a.y0, a.id, 1), 25);
  EXPECT_EQ(tmq_dal_interpolate_link_value(nullptr, mid, a.y0, a.id, 2), 42);
  EXPECT_EQ(tmq_dal_interpolate_link_value(nullptr, mid, a.y0 + 5000, a.id, 1), -1);  // outside the box
  EXPECT_EQ(tmq_dal_interpolate_link_value(nullptr, mid, a.y0, a.id, 3), -1);
  EXPECT_EQ(tmq_dal_interpolate_link_value(nullptr, mid, a.y0, a.id, 0), -1);
}

TEST_F(LinkReaders, BorderNodesResolveThroughEitherTable) {
  const int16_t n1 = a.add_node(a.x0 + 10, a.y0 + 10);
  const int16_t n2 = a.add_node(a.x1, a.y0 + 10);
  const int16_t n3 = a.add_node(a.x0 + 10, a.y1);
  // Node numbers start at 1, so node n2 is found at index n2 - 1.
  a.nodes[static_cast<size_t>(n2 - 1)].border = true;
  a.nodes[static_cast<size_t>(n2 - 1)].side = 1;
  a.nodes[static_cast<size_t>(n2 - 1)].partner = 4;
  a.nodes[static_cast<size_t>(n3 - 1)].border = true;
  a.nodes[static_cast<size_t>(n3 - 1)].side = 2;
  a.nodes[static_cast<size_t>(n3 - 1)].partner = 9;  // ignored: side 2 goes through the border-link table
  a.add_link(n1, n2, 1, 0, 0);
  a.add_link(n1, n3, 1, 0, 0);
  a.neighbour[1] = b.id;
  // This neighbour id must not appear in the result: for side 2 both the cell and the node come
  // from the border-link entry, giving cell 987654 and node 7.
  a.neighbour[2] = 123456;
  a.side_flag[2] = 1;
  a.side_base[2] = -2;
  a.border_links = {{0, 0}, {7, 987654}, {0, 0}};  // node 3 + base -2 = entry 1
  road_fixture::install({a});
  struct Case {
    int side;
    int32_t node;
    int32_t want_cell, want_node;
  } cases[] = {
      {1, n2, b.id, 4}, {2, n3, 987654, 7}, {4, n2, -1, 0},  // no such side
      {-1, n2, -1, 0},  {1, 99, -1, 0},                      // node out of range
      {3, n1, -1, 0},                                        // side without neighbour
  };
  for (const Case& c : cases) {
    // Both outputs start at 5, so a lookup that leaves them untouched cannot pass for one that
    // resets them.
    int32_t cell = 5, node = 5;
    // The return value is 0 even when nothing is found; callers have to test for cell -1, which
    // comes with node 0.
    EXPECT_EQ(tmq_dal_get_border_link(a.id, c.side, c.node, &cell, &node), 0);
    EXPECT_EQ(cell, c.want_cell) << c.side << " " << c.node;
    EXPECT_EQ(node, c.want_node) << c.side << " " << c.node;
  }
  // An entry index beyond the table's block is refused, not read.
  a.side_base[2] = 30000;
  road_fixture::install({a});
  int32_t cell = 5, node = 5;
  EXPECT_EQ(tmq_dal_get_border_link(a.id, 2, n3, &cell, &node), 0);
  EXPECT_EQ(cell, -1);
  EXPECT_EQ(node, 0);
}

TEST_F(LinkReaders, TruncatedTablesAreNotReadPastTheirBlock) {
  // Counts in the extended header that promise more entries than the block holds.
  for (int i = 0; i < 3; ++i) a.add_node(a.x0 + i, a.y0 + i);
  a.add_link(1, 2, 70, 0, 0);
  a.add_link(2, 3, 70, 0, 0);
  // The blocks are built directly instead of installed so that the counts can be falsified before
  // the cell is filled. The cell refers to this memory, so blocks must outlive every reader call
  // below; as it was not fetched, it is not released either.
  auto blocks = road_fixture::build_blocks(a);
  std::vector<uint8_t>& net = blocks[3];
  wr_i16(net.data() + 52 + 28, 30000);  // link count
  wr_i16(net.data() + 52 + 30, 30000);  // node count
  wr_i16(net.data() + 52 + 32, 30000);  // node-link count
  TmqDalCell c{};
  c.kind = 6;
  // Each pointer is paired with its block's real size, the limit that does not depend on the
  // falsified counts.
  const uint8_t* data[4] = {net.data(), blocks[2].data(), blocks[5].data(), nullptr};
  const int32_t size[4] = {static_cast<int32_t>(net.size()), static_cast<int32_t>(blocks[2].size()),
                           static_cast<int32_t>(blocks[5].size()), 0};
  tmq_dal_fill_cell_from_blocks(&c, 6, data, size);
  TmqRoadCell r;
  ASSERT_TRUE(tmq_dal_road_cell(&c, &r));
  // The promised count is taken over unchanged, so link_count alone is no valid bound for an
  // index; each reader has to compare its entry with the block size as well.
  EXPECT_EQ(r.link_count, 30000);
  TmqLinkTopo t;
  // Link 2 is the last one really written, so it must still be readable while link 3, allowed by
  // the count, is refused. Readers that return a pointer refuse with null, those that fill a
  // struct with false.
  EXPECT_TRUE(tmq_dal_link_topo(&r, 2, &t));
  EXPECT_FALSE(tmq_dal_link_topo(&r, 3, &t));
  EXPECT_EQ(tmq_dal_road_record(&r, 3), nullptr);
  EXPECT_EQ(tmq_dal_link_net(&r, 29999), nullptr);
  TmqNodeRec n;
  EXPECT_TRUE(tmq_dal_node_rec(&r, 3, &n));
  EXPECT_FALSE(tmq_dal_node_rec(&r, 2000, &n));
  TmqNodeLink e;
  EXPECT_FALSE(tmq_dal_node_link(&r, 29000, &e));
}

}  // namespace
