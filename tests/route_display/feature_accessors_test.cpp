// Name, attribute text and road number of the record under a cell cursor: a
// block of one road record and its text pool.
#include "tile/route/feature_accessors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dal/data_path/work_area.h"
#include "dal/data_path/work_area_setup.h"
#include "tile/draw/feature_records.h"
#include "util/byte_io.h"

namespace {

// Byte positions of the two 32-bit pool offsets in a record whose kind is not 5. Kind 5 keeps
// 16-bit offsets at the road_record positions instead.
constexpr int kNetworkNameOffset = 20;
constexpr int kNetworkAttrOffset = 24;

// One record of `kind` at the block start, the pool behind it holding the
// name and the attribute text.
struct RecordBlock {
  // The cell holds raw pointers into this vector, so it must not grow after construction, and a
  // copied RecordBlock would still point at the source's bytes.
  std::vector<uint8_t> bytes;
  TmqDalCell cell{};
  int32_t nameAt = 0, attrAt = 0;
  RecordBlock(int16_t kind, const std::u16string& name, const std::u16string& attr) : bytes(32) {
    const size_t pool = bytes.size();
    auto put = [&](const std::u16string& s) {
      // Offsets count from the pool's start, not the block's: for "x" then "y" the name is at 0
      // and the attribute text at 4, after one unit and its terminator.
      const auto at = static_cast<int32_t>(bytes.size() - pool);
      for (char16_t c : s) {
        // UTF-16 units are stored low byte first.
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
      }
      bytes.push_back(0);
      bytes.push_back(0);
      return at;
    };
    nameAt = put(name);
    attrAt = put(attr);
    if (kind == 5) {
      wr_u16(&bytes[road_record::kNameOffset], static_cast<uint16_t>(nameAt));
      wr_u16(&bytes[road_record::kAttrOffset], static_cast<uint16_t>(attrAt));
    } else {
      wr_u32(&bytes[kNetworkNameOffset], static_cast<uint32_t>(nameAt));
      wr_u32(&bytes[kNetworkAttrOffset], static_cast<uint32_t>(attrAt));
    }
    // Pointers are taken only now because the push_back calls above may have moved the storage.
    cell.data = bytes.data();
    cell.size = static_cast<int32_t>(bytes.size());
    cell.text = bytes.data() + pool;
    cell.group.type = kind;
    cell.group.count = 1;
    cell.group.index = 0;
    cell.group.record = bytes.data();
  }
  // 32 is the record's length. With "x" and "y" the pool is 8 bytes.
  int32_t PoolSize() const { return cell.size - 32; }
};

TEST(FeatureAccessors, NameAndAttributeTextOfBothKinds) {
  for (int16_t kind : {int16_t{5}, int16_t{17}}) {
    RecordBlock b(kind, u"Tai Po Road", u"RouteNo=[9]");
    const char16_t* name = tmq_tile_GetFeatureName(&b.cell);
    ASSERT_NE(name, nullptr) << kind;
    EXPECT_EQ(std::u16string(name), u"Tai Po Road");
    ASSERT_NE(tmq_tile_GetFeatureAttrText(&b.cell), nullptr);
    EXPECT_EQ(std::u16string(tmq_tile_GetFeatureAttrText(&b.cell)), u"RouteNo=[9]");
  }
  RecordBlock none(5, u"x", u"y");
  // In a kind-5 record 0xFFFF marks an absent text, which the accessors report as null.
  wr_u16(&none.bytes[road_record::kNameOffset], 0xFFFF);
  wr_u16(&none.bytes[road_record::kAttrOffset], 0xFFFF);
  EXPECT_EQ(tmq_tile_GetFeatureName(&none.cell), nullptr);
  EXPECT_EQ(tmq_tile_GetFeatureAttrText(&none.cell), nullptr);
  // A kind-17 offset at the pool's end lies outside it.
  RecordBlock outside(17, u"x", u"y");
  // The pool is 8 bytes here, so offset 8 is the first one past it.
  wr_u32(&outside.bytes[kNetworkNameOffset], static_cast<uint32_t>(outside.PoolSize()));
  EXPECT_EQ(tmq_tile_GetFeatureName(&outside.cell), nullptr);
  // A kind that is neither 5 nor 17 has no name, even though the block holds one.
  RecordBlock other(4, u"x", u"y");
  EXPECT_EQ(tmq_tile_GetFeatureName(&other.cell), nullptr);
}

TEST(FeatureAccessors, RoadNumberIntoTheBuffer) {
  struct Case {
    std::u16string attr;
    // Buffer size in bytes, not units: 4 bytes hold two units, and since the last stays 0 only "A"
    // of "A1" fits.
    int32_t size;
    int32_t result;
    std::u16string value;
    int32_t bytes;
  };
  const Case cases[] = {
      {u"Lanes=2RouteNo=[A1]", 16, 0, u"A1", 4},
      {u"RouteNo=[A1]", 4, 0, u"A", 2},  // the last unit of the buffer stays
                                         // 0
      {u"RouteNo=A1", 16, 205, u"", 0},
      {u"RouteNo=[]", 16, 205, u"", 0},
      {u"Name=[x]", 16, 205, u"", 0},
      {u"RouteNo=[A1]", 0, 210, u"", 0},
  };
  for (const Case& c : cases) {
    RecordBlock b(5, u"Road", c.attr);
    char16_t buffer[8];
    // The filler shows whether the call wrote to the buffer; with size 0 it must survive.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    int32_t size = c.size;
    EXPECT_EQ(tmq_tile_GetFeatureRouteNo(&b.cell, buffer, &size), c.result)
        << std::string(c.attr.begin(), c.attr.end());
    EXPECT_EQ(size, c.bytes);
    if (c.size > 0) {
      EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(c.bytes / 2)), c.value);
    }
    if (c.size == 0) {
      EXPECT_EQ(buffer[0], u'#');
    }
  }
}

}  // namespace

namespace {

// The block sub-kind checks over a data set whose tables and availability
// flags are set by hand.
TEST(MapDataKinds, NewerSubKindsNeedTheirTablesOrNoMainTable) {
  tmq_dal_set_current(nullptr);
  EXPECT_EQ(tmq_tile_MapDataReady(), 22);  // no data set: the newer kinds
  EXPECT_EQ(tmq_tile_MapDataReady4(), 21);
  EXPECT_EQ(tmq_tile_MapDataReady3(), 23);
  auto w = std::make_unique<TmqDalWork>();
  w->open_flag.store(true);
  TmqFile* const kOpen = reinterpret_cast<TmqFile*>(w.get());  // any non-null handle
  // Tables accumulate: each call adds one entry and none is removed, so every step below also sees
  // the earlier tables.
  auto open = [&](uint8_t kind) {
    w->objects[w->object_count].kind = kind;
    w->objects[w->object_count].handle = kOpen;
    ++w->object_count;
  };
  for (int i = 0; i < 7; ++i) w->availability[i] = 1;
  tmq_dal_set_current(w.get());
  EXPECT_EQ(tmq_tile_MapDataReady(), 22);  // no table at all
  open(3);
  open(9);
  const struct {
    uint8_t kind;
    int32_t points, areas, layers;
  } steps[] = {{0, 1, 0, 2}, {23, 22, 0, 2}, {41, 22, 21, 2}, {24, 22, 21, 23}};
  for (const auto& s : steps) {
    if (s.kind != 0) open(s.kind);
    EXPECT_EQ(tmq_tile_MapDataReady(), s.points) << int{s.kind};
    EXPECT_EQ(tmq_tile_MapDataReady4(), s.areas) << int{s.kind};
    EXPECT_EQ(tmq_tile_MapDataReady3(), s.layers) << int{s.kind};
  }
  w->availability[3] = 0;  // the layer blocks are not flagged available
  EXPECT_EQ(tmq_tile_MapDataReady3(), 2);
  // A nonzero entry forces the older kind, so points drop from 22 to 1, while the zero second
  // entry leaves areas at 21.
  const uint8_t overrides[3] = {1, 0, 0};
  tmq_tile_SetMapDataOverrides(overrides);
  EXPECT_EQ(tmq_tile_MapDataReady(), 1);
  EXPECT_EQ(tmq_tile_MapDataReady4(), 21);
  // Overrides persist between calls until null clears them.
  tmq_tile_SetMapDataOverrides(nullptr);
  EXPECT_EQ(tmq_tile_MapDataReady(), 22);
  // The current data set is a raw pointer to w, so it is reset before w is destroyed.
  tmq_dal_set_current(nullptr);
}

}  // namespace
