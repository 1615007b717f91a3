// Vehicle and time restrictions of links: dimension limits, vehicle-match
// items and date windows, read from records built field by field.
#include "rp/search/link_restrictions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// A truck record with its four limits and nothing else.
std::vector<uint8_t> truck(int16_t l1, int16_t l2, int16_t l3, int16_t l4) {
  std::vector<uint8_t> r(truck_record::kSize, 0);
  const int16_t limits[4] = {l1, l2, l3, l4};
  for (int k = 0; k < 4; ++k) wr_i16(&r[truck_record::kLimits + 2 * k], limits[k]);
  return r;
}

using Bytes = std::vector<uint8_t>;

// A sub-layer block of `lead` bytes followed by one record's data, and the
// record (link 1) pointing at it: the items, `special` 32-byte special
// entries, then the condition groups with their units behind them.
struct TruckBlock {
  Bytes block, record;
  TruckBlock(const std::vector<Bytes>& items, const std::vector<std::vector<Bytes>>& groups, uint8_t special = 0,
             size_t lead = 8) {
    Bytes data(truck_data::kItems, 0);
    for (const Bytes& i : items) data.insert(data.end(), i.begin(), i.end());
    data.resize(data.size() + special * static_cast<size_t>(truck_data::kSpecialSize), 0);
    const size_t groups_at = data.size();
    data.resize(data.size() + groups.size() * static_cast<size_t>(truck_data::kGroupSize), 0);
    for (size_t g = 0; g < groups.size(); ++g) {
      const size_t at = groups_at + g * static_cast<size_t>(truck_data::kGroupSize);
      wr_i16(&data[at + truck_data::kGroupUnitCount], static_cast<int16_t>(groups[g].size()));
      wr_i32(&data[at + truck_data::kGroupUnits], static_cast<int32_t>(data.size()));
      for (const Bytes& u : groups[g]) data.insert(data.end(), u.begin(), u.end());
    }
    block.assign(lead, 0xEE);
    block.insert(block.end(), data.begin(), data.end());
    record = truck(0, 0, 0, 0);
    wr_i16(&record[truck_record::kLink], 1);
    record[truck_record::kItemCount] = static_cast<uint8_t>(items.size());
    record[truck_record::kSpecialCount] = special;
    record[truck_record::kGroupCount] = static_cast<uint8_t>(groups.size());
    wr_i32(&record[truck_record::kData], static_cast<int32_t>(lead));
    wr_i16(&record[truck_record::kDataSize], static_cast<int16_t>(data.size()));
  }
  int32_t restricted(const TmqRpVehicleValues& v, const TmqRpDate& date = {}, uint32_t options = 0) const {
    return tmq_rp_TruckRestricted(ByteSpan(record.data(), record.size()), ByteSpan(block.data(), block.size()), 3, v,
                                  options, date);
  }
};

std::vector<uint8_t> item(uint32_t kind, uint32_t word1, uint32_t word2 = 0) {
  std::vector<uint8_t> i(restriction_item::kSize, 0);
  wr_u32(&i[restriction_item::kKindWord], kind);
  wr_u32(&i[restriction_item::kWord1], word1);
  wr_u32(&i[restriction_item::kWord2], word2);
  return i;
}

// Window from (y0, m0, d0) to (y1, m1, d1), years as full years.
uint32_t window(int y0, int m0, int d0, int y1, int m1, int d1) {
  return static_cast<uint32_t>((y0 - 2000) | m0 << 7 | d0 << 11 | (y1 - 2000) << 16 | m1 << 23) |
         static_cast<uint32_t>(d1) << 27;
}

TEST(LinkRestrictions, DimensionLimits) {
  TmqRpVehicleValues v;
  v.value[0] = 3000, v.value[1] = 250, v.value[2] = 410, v.value[3] = 1200;  // weight, width, height, length x100
  const struct {
    const char* what;
    std::vector<uint8_t> record;
    int32_t road_class;
    bool stop;
    uint32_t options;
    int32_t code;
  } cases[] = {
      {"no limits", truck(0, 0, 0, 0), 3, false, 0, 0},
      {"height at the limit", truck(0, 0, 410, 0), 3, false, 0, 2},
      {"height under the limit", truck(0, 0, 420, 0), 3, false, 0, 0},
      {"every limit, all codes", truck(2000, 200, 400, 1000), 3, false, 0, 2 | 0x80 | 0x100 | 0x200},
      {"every limit, first only", truck(2000, 200, 400, 1000), 3, true, 0, 2},
      {"height skipped by the options of a minor road", truck(2000, 0, 400, 0), 3, true, 0x10001, 0x80},
      {"options of a main road do not skip on a minor one", truck(0, 0, 400, 0), 3, true, 0x20001, 2},
      {"main road: height skipped, rest stopped", truck(2000, 0, 400, 0), 1, true, 0x20001 | 0x20004, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tmq_rp_DimensionLimits(ByteSpan(c.record.data(), c.record.size()), c.road_class, c.stop, v, c.options),
              c.code)
        << c.what;
  TmqRpVehicleValues none;
  const std::vector<uint8_t> r = truck(2000, 200, 400, 1000);
  EXPECT_EQ(tmq_rp_DimensionLimits(ByteSpan(r.data(), r.size()), 3, false, none, 0), 0) << "a value of 0 never bars";
  EXPECT_EQ(tmq_rp_DimensionLimits(ByteSpan(r.data(), 8), 3, false, v, 0), 0) << "a cut record has no limits";
}

TEST(LinkRestrictions, VehicleMatchAndTruckItems) {
  TmqRpVehicleValues lorry;
  lorry.flags = 1u << 26, lorry.kind = 8;
  TmqRpVehicleValues car;
  const struct {
    const char* what;
    uint32_t word1;
    bool lorry, car;
  } cases[] = {
      {"every vehicle", 1, true, true},
      {"item bit 5 against vehicle flag 26", 1u << 5, true, false},
      {"item bit 4 against vehicle flag 27", 1u << 4, false, false},
      {"item bit 28 against kind bit 3", 1u << 28, true, false},
      {"item bit 29 against kind bit 2", 1u << 29, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_rp_VehicleMatch(c.word1, lorry), c.lorry) << c.what;
    EXPECT_EQ(tmq_rp_VehicleMatch(c.word1, car), c.car) << c.what;
  }
  // Items lie in the record's data from byte 32: a matching item bars with 8,
  // another kind never does.
  const TruckBlock items({item(restriction_item::kDateWindow, 1), item(1, 1u << 5)}, {});
  EXPECT_EQ(items.restricted(lorry), 8);
  EXPECT_EQ(items.restricted(car), 0);
  EXPECT_EQ(items.restricted(car, {}, 2), 1) << "options bit 1";
  // An item count reaching past the data reads no further.
  TruckBlock past({item(1, 1u << 5)}, {});
  past.record[truck_record::kItemCount] = 9;
  EXPECT_EQ(past.restricted(lorry), 8);
  // Data that leaves the block, or of no size, holds no items.
  for (int32_t offset : {-1, 1000}) {
    TruckBlock off({item(1, 1)}, {});
    wr_i32(&off.record[truck_record::kData], offset);
    EXPECT_EQ(off.restricted(lorry), 0) << offset;
  }
  TruckBlock empty({item(1, 1)}, {});
  wr_i16(&empty.record[truck_record::kDataSize], 0);
  EXPECT_EQ(empty.restricted(lorry), 0);
}

// A condition group bars the link when every unit holds: vehicle match,
// value limit against value 3 and the date inside the window.
TEST(LinkRestrictions, ConditionGroups) {
  TmqRpVehicleValues lorry;
  lorry.kind = 8, lorry.value[2] = 420;
  TmqRpVehicleValues car;
  const uint32_t summer = window(2026, 4, 1, 2026, 9, 30);
  const TmqRpDate june{2026, 6, 1}, december{2026, 12, 1};
  Bytes limit = item(restriction_item::kValueLimitKind, 0);
  wr_i16(&limit[restriction_item::kValueLimit], 400);
  const TruckBlock b({}, {{item(1, 1u << 28), item(restriction_item::kDateWindow, summer)}, {limit}}, 1);
  const struct {
    const char* what;
    TmqRpVehicleValues v;
    TmqRpDate date;
    int32_t code;
  } cases[] = {
      {"lorry in the window", lorry, june, kRpTruckGroupCode},
      {"car in the window", car, june, 0},
      {"lorry after the window, but over the value limit", lorry, december, kRpTruckGroupCode},
      {"lorry without a date, over the value limit", lorry, {}, kRpTruckGroupCode},
  };
  for (const auto& c : cases) EXPECT_EQ(b.restricted(c.v, c.date), c.code) << c.what;
  TmqRpVehicleValues low = lorry;
  low.value[2] = 390;
  EXPECT_EQ(b.restricted(low, december), 0) << "under the value limit, outside the window";
  EXPECT_EQ(b.restricted(low, june), kRpTruckGroupCode) << "the first group holds";
  // Units that leave the data, an unknown unit kind and an empty group bar nothing.
  TruckBlock cut({}, {{item(1, 1)}});
  wr_i16(&cut.block[cut.block.size() - restriction_item::kSize - truck_data::kGroupSize + truck_data::kGroupUnitCount],
         5);
  EXPECT_EQ(cut.restricted(lorry, june), 0);
  EXPECT_EQ(TruckBlock({}, {{item(3, 1)}}).restricted(lorry, june), 0);
  EXPECT_EQ(TruckBlock({}, {{}}).restricted(lorry, june), 0);
}

// The restriction entries of a record: those that hold for the vehicle (a
// vehicle match, or a condition group of the record by number) are kept in
// order with their link, count and kind; the others, and entries beyond the
// capacity or outside the data, are not.
TEST(LinkRestrictions, RestrictionEntries) {
  TmqRpVehicleValues lorry;
  lorry.kind = 8, lorry.value[2] = 420;
  TmqRpVehicleValues car;
  const uint32_t summer = window(2026, 4, 1, 2026, 9, 30);
  const TmqRpDate june{2026, 6, 1}, december{2026, 12, 1};
  TruckBlock b({item(1, 1u << 5)}, {{item(1, 1u << 28), item(restriction_item::kDateWindow, summer)}}, 4);
  const struct {
    uint32_t cell;
    uint16_t link;
    int16_t count;
    uint32_t kind, match;
    int16_t group;
  } written[] = {
      {7, 3, 2, truck_special::kMatch, 1u << 28, 0},  // lorries
      {7, 4, 0, truck_special::kGroup, 0, 0},         // lorries in summer
      {8, 5, 0, truck_special::kMatch, 1u << 29, 0},  // another vehicle kind
      {8, 6, 0, 3, 1u << 28, 0},                      // an unknown kind
  };
  for (size_t k = 0; k < std::size(written); ++k) {
    uint8_t* e = &b.block[8 + truck_data::kItems + restriction_item::kSize + k * truck_data::kSpecialSize];
    wr_u32(e + truck_special::kCell, written[k].cell);
    wr_u16(e + truck_special::kLink, written[k].link);
    wr_i16(e + truck_special::kCount, written[k].count);
    wr_u32(e + truck_special::kKind, written[k].kind);
    wr_u32(e + truck_special::kMatchBits, written[k].match);
    wr_i16(e + truck_special::kGroupNumber, written[k].group);
  }
  const auto collect = [&](const TmqRpVehicleValues& v, const TmqRpDate& date, int32_t capacity) {
    TmqRpRestrictionEntry out[kRpMaxRestrictionEntries];
    const int32_t n = tmq_rp_CollectSpecialEntries(ByteSpan(b.record.data(), b.record.size()),
                                                   ByteSpan(b.block.data(), b.block.size()), v, date, out, capacity);
    return std::vector<TmqRpRestrictionEntry>(out, out + n);
  };
  const std::vector<TmqRpRestrictionEntry> in_june = collect(lorry, june, kRpMaxRestrictionEntries);
  ASSERT_EQ(in_june.size(), 2u);
  EXPECT_EQ(in_june[0].cell, 7u);
  EXPECT_EQ(in_june[0].word, 3u | 2u << 16 | 1u << 30);
  EXPECT_EQ(in_june[1].word, 4u | 2u << 30);
  EXPECT_TRUE(tmq_rp_EntriesName(in_june.data(), 2, 7, 4));
  EXPECT_FALSE(tmq_rp_EntriesName(in_june.data(), 2, 8, 4));
  EXPECT_FALSE(tmq_rp_EntriesName(in_june.data(), 2, 7, 5));
  EXPECT_EQ(collect(lorry, december, kRpMaxRestrictionEntries).size(), 1u);
  EXPECT_EQ(collect(car, june, kRpMaxRestrictionEntries).size(), 0u);
  EXPECT_EQ(collect(lorry, june, 1).size(), 1u);
  // The entries do not bar the link they belong to (the car item does not
  // match a lorry; the summer group does, as a group).
  EXPECT_EQ(b.restricted(lorry, december), 0);
  // A count of entries that leaves the data reads those inside only.
  b.record[truck_record::kSpecialCount] = 40;
  b.record[truck_record::kGroupCount] = 0;
  EXPECT_LE(collect(lorry, june, kRpMaxRestrictionEntries).size(), 2u);
}

TEST(LinkRestrictions, TimeItems) {
  const uint32_t w = window(2026, 3, 1, 2026, 6, 30);
  const TmqRpDate before{2026, 2, 28}, first{2026, 3, 1}, inside{2026, 5, 15}, last{2026, 6, 30}, after{2026, 7, 1},
      none{};
  const struct {
    const char* what;
    uint32_t code;
    TmqRpDate date;
    bool flag, barred;
  } cases[] = {
      {"window: before", 7, before, true, false},
      {"window: first day", 7, first, true, true},
      {"window: inside", 7, inside, true, true},
      {"window: last day", 7, last, true, true},
      {"window: after", 7, after, true, false},
      {"window: time flag off", 7, inside, false, false},
      {"window: no date", 7, none, true, false},
      {"until the end: before the start", kRpTimeUntilEnd1, before, false, true},
      {"until the end: last day", kRpTimeUntilEnd2, last, false, false},
      {"until the end: after", kRpTimeUntilEnd1, after, true, false},
      {"until the end: no date always bars", kRpTimeUntilEnd1, none, false, true},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> i = item(restriction_item::kDateWindow, w, c.code);
    EXPECT_EQ(tmq_rp_TimeRestricted(ByteSpan(i.data(), i.size()), c.date, c.flag), c.barred) << c.what;
  }
  // A time record: its body's item 32 bytes in; sizes outside 1..8192 and
  // bodies leaving the block give no item.
  std::vector<uint8_t> block(8, 0);
  std::vector<uint8_t> body(time_record::kItemInBody, 0);
  const std::vector<uint8_t> i = item(restriction_item::kDateWindow, w, 7);
  body.insert(body.end(), i.begin(), i.end());
  block.insert(block.end(), body.begin(), body.end());
  auto record = [](int16_t size, int32_t offset) {
    std::vector<uint8_t> r(time_record::kSize, 0);
    wr_i16(&r[time_record::kBodySize], size);
    wr_i32(&r[time_record::kBodyOffset], offset);
    return r;
  };
  const ByteSpan b(block.data(), block.size());
  const std::vector<uint8_t> good = record(48, 8), zero = record(0, 8), beyond = record(48, 9),
                             negative = record(48, -8);
  EXPECT_EQ(tmq_rp_TimeItem(ByteSpan(good.data(), good.size()), b).u32(restriction_item::kWord1), w);
  // The road-event table's item slot leads with its link index; a small index
  // is not the body's size.
  std::vector<uint8_t> slot = good;
  wr_i16(&slot[time_record::kLink], 3);
  EXPECT_EQ(tmq_rp_TimeItem(ByteSpan(slot.data(), slot.size()), b).u32(restriction_item::kWord1), w);
  EXPECT_EQ(tmq_rp_TimeItem(ByteSpan(zero.data(), zero.size()), b).size, 0u);
  EXPECT_EQ(tmq_rp_TimeItem(ByteSpan(beyond.data(), beyond.size()), b).size, 0u);
  EXPECT_EQ(tmq_rp_TimeItem(ByteSpan(negative.data(), negative.size()), b).size, 0u);
}

}  // namespace
