// Toll tables read through the feature query: blocks written by the toll
// fixture writer are put into the engine's block cache under their kind-17
// key, and every operation gives the block back before it returns.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dal/data_path/block_cache.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/data_set_open.h"
#include "dal/base/records.h"
#include "dal/aux_db/tolls.h"
#include "engine_test_util.h"
#include "support/toll_fixture.h"

namespace tf = toll_fixture;
using engine_test::Engine;

namespace {

// A toll calculation's status and amount, kept apart.
struct Toll {
  int status;
  int32_t amount;
  bool operator==(const Toll&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Toll& t) {
  return o << "{status " << t.status << ", amount " << t.amount << "}";
}
Toll ok(int32_t amount) { return {0, amount}; }
Toll failed(int status) { return {status, 0}; }
Toll calc(int32_t id, int32_t cls, int32_t distance, int32_t weight, int32_t limit, int32_t* base, int32_t* over,
          const char* trace = nullptr) {
  Toll t{-99, -99};
  t.status = tmq_dal_calc_toll(id, cls, distance, weight, limit, trace, &t.amount, base, over);
  return t;
}
Toll calc_simple(int32_t id, int32_t cls, int32_t distance, int32_t weight, int32_t limit) {
  Toll t{-99, -99};
  t.status = tmq_dal_calc_toll_simple(id, cls, distance, weight, limit, &t.amount);
  return t;
}

struct Tolls {
  std::string dir;
  Engine e;
  Tolls() : dir(engine_test::fresh_dir("tolls")), e(dir, 8 << 20) { tmq_dal_open_data_set(e.work); }

  static void split(int32_t toll_id, int32_t* id, uint32_t* code) {
    TmqFeatureKey key{};
    tmq_dal_make_toll_key(toll_id, &key);
    tmq_dal_split_feature_key(&key, id, code);
  }
  // The block as the cache holds a fetched kind-17 block.
  void put(int32_t toll_id, const std::vector<uint8_t>& bytes) {
    int32_t id;
    uint32_t code;
    split(toll_id, &id, &code);
    TmqDalBlockCache* c = &e.work->cache;
    TmqDalBlock* b = tmq_dal_alloc_block(c, id, static_cast<int32_t>(code), static_cast<int32_t>(bytes.size()));
    ASSERT_NE(b, nullptr);
    if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
    b->length = static_cast<int32_t>(bytes.size());
    b->flags = 0;
    tmq_dal_commit_block(c, b, tmq_dal_next_stamp(c));
    b->ref_count = 0;  // a loaded block is held by its loader until then
  }
  void put(int32_t toll_id, const tf::Table& t) { put(toll_id, tf::write_table(t)); }
  // Use count of the cached block; -1 when none is cached.
  int held(int32_t toll_id) {
    int32_t id;
    uint32_t code;
    split(toll_id, &id, &code);
    TmqDalBlock* b = tmq_dal_find_block(&e.work->cache, id, static_cast<int32_t>(code));
    return b == nullptr ? -1 : b->ref_count;
  }
};

tf::Class passenger(int32_t id, int16_t seat_lo, int16_t seat_hi, tf::Rule rule = {}) {
  tf::Class c;
  c.id = id, c.truck = 0, c.seat_lo = seat_lo, c.seat_hi = seat_hi, c.rule = rule;
  return c;
}

tf::Class truck(int32_t id, int32_t t_lo, int32_t t_hi, tf::Rule rule = {}) {
  tf::Class c;
  c.id = id, c.truck = 1, c.weight_lo = t_lo, c.weight_hi = t_hi, c.rule = rule;
  return c;
}

tf::Rule flat(int32_t toll, int32_t price, int32_t min_toll, int32_t miles = 0) {
  tf::Rule r;
  r.toll = toll, r.price = price, r.min_toll = min_toll, r.miles = miles;
  return r;
}

tf::Stair stair(int32_t lo_price, int32_t hi_price, int16_t lo_t, int16_t hi_t, int16_t free_ton = 0) {
  return tf::Stair{lo_price, hi_price, lo_t, hi_t, free_ton};
}

tf::OverloadRule band(int32_t lo_price, int32_t hi_price, int16_t lo_pct, int16_t hi_pct) {
  tf::OverloadRule o;
  o.lo_price = lo_price, o.hi_price = hi_price, o.lo_pct = lo_pct, o.hi_pct = hi_pct;
  return o;
}

// Stairs 0-10 t at 10 and 10 t-open at 20 (flat prices), minimum toll 5000 (not applied).
tf::Rule two_stairs() {
  tf::Rule r;
  r.min_toll = 5000;
  r.stairs = {stair(10, 0, 0, 10), stair(20, 0, 10, 0)};
  return r;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr int32_t kToll = 4711;

}  // namespace

TEST(Tolls, PassengerRulesPriceFixedPerKilometreAndMinimum) {
  Tolls s;
  tf::Table t;
  t.classes = {passenger(1, 1, 7, flat(500, 0, 0)),        passenger(2, 1, 7, flat(0, 1000, 0)),
               passenger(3, 1, 7, flat(0, 1000, 0, 2000)), passenger(4, 1, 7, flat(100, 100, 800)),
               passenger(5, 1, 7, flat(0, 999, 0)),        passenger(6, 1, 7, flat(-40, -3, 0))};
  // A rule type of 3 leaves the flat path even for a passenger class.
  tf::Rule typed = flat(100, 100, 800);
  typed.type = 3;
  t.classes.push_back(passenger(7, 1, 7, typed));
  s.put(kToll, t);
  struct Case {
    int32_t cls, distance, want;
  } cases[] = {
      {1, 0, 500},    {1, 1500, 500},   {1, 900000, 500},  // fixed
      {2, 1500, 1500}, {2, 0, 0},        {2, 1, 1},         // per km
      {3, 1500, 2000}, {3, 99999, 2000},                    // tolled distance of the rule wins
      {4, 2000, 800},  {4, 7000, 800},   {4, 7001, 800},  {4, 10000, 1100},  // raised to the minimum
      {5, 100, 99},                                         // 99.9 truncated
      {6, 5000, 0},                                         // negative toll and price count as none
      {7, 2000, 800},                                       // no stairs: flat with minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << " distance " << c.distance);
    int32_t base = 7, over = 7;
    EXPECT_EQ(calc(kToll, c.cls, c.distance, 1500, 0, &base, &over), ok(c.want));
    EXPECT_EQ(calc_simple(kToll, c.cls, c.distance, 1500, 0), ok(c.want));
    // The flat path writes no outs beyond their start.
    if (c.cls != 7) EXPECT_EQ(base, 0);
    else EXPECT_EQ(base, c.want);
    EXPECT_EQ(over, 0);
    EXPECT_EQ(s.held(kToll), 0);
  }
}

TEST(Tolls, OneStairChargesFreeTonsAndTheLimitWithoutMinimum) {
  Tolls s;
  tf::Rule r;
  r.min_toll = 5000;
  r.stairs = {stair(10, 0, 0, 0, 15)};
  tf::Rule unpriced;
  unpriced.stairs = {stair(0, 50, 0, 0)};
  tf::Table t;
  t.classes = {truck(1, 1, 0, r), truck(2, 1, 0, unpriced)};
  s.put(kToll, t);
  struct Case {
    int32_t cls, distance, weight, limit, want;
  } cases[] = {
      {1, 10000, 12000, 0, 1500},      // raised to 15 t
      {1, 10000, 12000, 14000, 1400},  // then lowered to the limit
      {1, 10000, 15000, 0, 1500},      // at the free weight
      {1, 10000, 20000, 0, 2000},      // above it
      {1, 10000, 20000, 25000, 2000},  // limit above the weight
      {1, 333, 15000, 0, 49},          // 49.95 truncated
      {2, 10000, 20000, 0, 0},         // no lower price: no base
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weight " << c.weight << " limit " << c.limit);
    int32_t base = 7;
    EXPECT_EQ(calc(kToll, c.cls, c.distance, c.weight, c.limit, &base, nullptr), ok(c.want));
    EXPECT_EQ(base, c.want);
  }
}

TEST(Tolls, SeveralStairsCutTheWeightIntoStages) {
  Tolls s;
  tf::Rule ranged;
  ranged.stairs = {stair(10, 20, 0, 10), stair(20, 0, 10, 0)};
  tf::Rule negative;
  negative.stairs = {stair(-1, 0, 0, 10), stair(1, 0, 10, 0)};
  tf::Rule closed;  // the last stair closed: weight above it is not charged
  closed.stairs = {stair(10, 0, 0, 10), stair(20, 0, 10, 20)};
  tf::Table t;
  t.classes = {truck(1, 1, 0, two_stairs()), truck(2, 1, 0, ranged), truck(3, 1, 0, negative),
               truck(4, 1, 0, closed)};
  s.put(kToll, t);
  struct Case {
    int32_t cls, distance, weight, limit, want;
  } cases[] = {
      {1, 1000, 25000, 0, 400},      // 10000 kg at 10, 15000 kg at 20; minimum ignored
      {1, 1000, 25000, 30000, 400},  // below the limit
      {1, 1000, 25000, 25000, 400},  // at the limit
      {1, 1000, 10000, 0, 100},      // exactly the first stair
      {1, 1000, 10001, 0, 100},      // 100.02
      {1, 2000, 5000, 0, 100},       // part of the first stair
      {1, 1000, 0, 0, 0},
      {2, 1000, 25000, 0, 500},      // first stair at its upper price 20
      {2, 1000, 5000, 0, 75},        // half the stair: price 15
      {3, 1000, 500, 0, 0},          // -0.5 truncated toward zero
      {4, 1000, 25000, 0, 300},      // 10000 kg at 10 and 10000 kg at 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << " weight " << c.weight << " limit " << c.limit);
    int32_t base = 7, over = 7;
    EXPECT_EQ(calc(kToll, c.cls, c.distance, c.weight, c.limit, &base, &over), ok(c.want));
    EXPECT_EQ(base, c.want);
    EXPECT_EQ(over, 0);
  }
}

TEST(Tolls, OverloadStagesChargeTheWeightAboveTheLimit) {
  Tolls s;
  tf::Rule bands = two_stairs();
  bands.overloads = {band(5, 0, 0, 10), band(8, 0, 10, 30), band(12, 0, 30, 0)};
  tf::Rule gap = two_stairs();  // nothing covers rates above 20 %
  gap.overloads = {band(5, 0, 0, 10), band(8, 0, 10, 20)};
  tf::Rule ranged = two_stairs();
  ranged.overloads = {band(5, 15, 0, 10)};
  tf::Rule split = two_stairs();
  tf::OverloadRule o = band(99, 0, 0, 0);
  o.num_splits = 1;
  o.splits[0] = tf::Split{4, 0, 0, 5, 1};
  o.splits[1] = tf::Split{9, 0, 5, 0, 0};
  o.splits[2] = tf::Split{1000, 0, 0, 0, 0};  // beyond the split count: unused
  split.overloads = {o};
  tf::Table t;
  t.classes = {truck(1, 1, 0, bands), truck(2, 1, 0, gap), truck(3, 1, 0, ranged), truck(4, 1, 0, split)};
  s.put(kToll, t);
  struct Case {
    int32_t cls, weight, limit, want, base, over;
  } cases[] = {
      // 25 %: 2000 kg at 5, 3000 kg at 8 = 34; base 400 less 5000 kg x 20 above the limit
      {1, 25000, 20000, 334, 300, 34},
      // 40 %: 2000 at 5, 4000 at 8, the open stage 2000 at 12 = 66; base 460 - 160
      {1, 28000, 20000, 366, 300, 66},
      // 5 %: one stage of 1000 kg at 5; base 320 - 20
      {1, 21000, 20000, 305, 300, 5},
      {1, 20000, 20000, 300, 300, 0},  // at the limit: none
      {1, 25000, 0, 400, 400, 0},      // no limit: none
      {2, 25000, 20000, 400, 400, 0},  // 25 % uncovered: no overload, no adjustment
      {2, 24000, 20000, 326, 300, 26},  // 20 %: 2000 kg at 5, 2000 kg at 8; base 380 - 80
      // 10 %: 2000 kg, price 5 + (2000 / 2000 x 0.001) x 10 = 5.01 -> 10.02; base 340 - 40
      {3, 22000, 20000, 310, 300, 10},
      // split stages: 1000 kg at 4, then the open stage 4000 kg at 9 = 40
      {4, 25000, 20000, 340, 300, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << " weight " << c.weight << " limit " << c.limit);
    int32_t base = 7, over = 7;
    EXPECT_EQ(calc(kToll, c.cls, 1000, c.weight, c.limit, &base, &over), ok(c.want));
    EXPECT_EQ(base, c.base);
    EXPECT_EQ(over, c.over);
    EXPECT_EQ(calc_simple(kToll, c.cls, 1000, c.weight, c.limit), ok(c.want));
  }
}

TEST(Tolls, VehicleClassIsTheFirstFittingEntryWithAPositiveId) {
  Tolls s;
  tf::Rule axles;
  axles.recs = {{2, 18}, {3, 25}, {3, 99}};
  tf::Table t;
  t.classes = {passenger(0, 1, 7),      // fits but has no id
               passenger(11, 1, 7),     // 1..7 seats
               passenger(12, 8, 0),     // 8 seats or more
               passenger(13, 0, 0),     // no bounds: never fits
               truck(-5, 0, 10),        // up to 10 t, negative id
               truck(21, 0, 10, axles), // up to 10 t
               truck(22, 10, 20),       // 10..20 t
               truck(23, 30, 0, axles)};  // 30 t or more
  s.put(kToll, t);
  struct Case {
    int8_t truck, seats, axles;
    int32_t weight, want, limit;
  } cases[] = {
      {0, 5, 2, 1500, 11, 17000},   {0, 1, 2, 1500, 11, 17000}, {0, 7, 2, 1500, 11, 17000},
      {0, 8, 2, 1500, 12, 17000},   {0, 60, 2, 1500, 12, 17000}, {0, 0, 2, 1500, -1, 17000},
      {1, 5, 2, 9000, 21, 18000},   // the axle record gives the limit
      {1, 5, 3, 10000, 21, 25000},  // the first record of the axle count wins
      {1, 5, 4, 10000, 21, 17000},  // no record for 4 axles
      {1, 5, 2, 10001, 22, 17000},  {1, 5, 2, 20000, 22, 17000}, {1, 5, 2, 20001, -1, 17000},
      {1, 5, 3, 30000, 23, 25000},  {1, 5, 2, 0, 21, 18000},
      {2, 5, 2, 9000, -1, 17000},   // neither flag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "truck " << int(c.truck) << " seats " << int(c.seats) << " weight " << c.weight);
    TmqTollVehicle v{c.truck, c.seats, c.axles, 0, c.weight};
    int32_t limit = 1;
    EXPECT_EQ(tmq_dal_find_vehicle_class(&v, kToll, &limit), c.want);
    EXPECT_EQ(limit, c.limit);
    EXPECT_EQ(tmq_dal_find_vehicle_class(&v, kToll, nullptr), c.want);
    EXPECT_EQ(s.held(kToll), 0);
  }
}

TEST(Tolls, EntryAndRuleOfAClass) {
  Tolls s;
  tf::Rule r = flat(300, 40, 700, 1200);
  r.id1 = 77, r.id2 = 3, r.type = 2, r.rounding = 1, r.discount = 15, r.weight_type = 2;
  r.master = 90210, r.min_weight = 3;
  r.stairs = {stair(1, 0, 0, 0)};
  r.recs = {{2, 18}};
  r.overloads = {band(5, 0, 0, 0), band(6, 0, 0, 0)};
  tf::Rule other = flat(1, 0, 0);
  other.master = 5, other.discount = -3;
  tf::Table t;
  t.classes = {passenger(8, 1, 7, r), passenger(8, 1, 7, other), passenger(9, 1, 7, other)};
  s.put(kToll, t);

  int32_t standard = 0, discount = 0;
  EXPECT_EQ(tmq_dal_get_toll_entry(kToll, 8, &standard, &discount), 90210);  // the first entry wins
  EXPECT_EQ(standard, 90210);
  EXPECT_EQ(discount, 15);
  EXPECT_EQ(tmq_dal_get_toll_entry(kToll, 9, &standard, &discount), 5);
  EXPECT_EQ(discount, -3);
  EXPECT_EQ(tmq_dal_get_toll_entry(kToll, 9, nullptr, nullptr), 5);
  EXPECT_EQ(tmq_dal_get_toll_entry(kToll, 10, &standard, &discount), -1);
  EXPECT_EQ(standard, -1);
  EXPECT_EQ(discount, -1);

  TmqTollRuleInfo info;
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(tmq_dal_get_toll_rule(kToll, 8, &info), 1);
  EXPECT_EQ(info.rule_type, 2);
  EXPECT_EQ(info.rounding, 1);
  EXPECT_EQ(info.discount_rate, 15);
  EXPECT_EQ(info.weight_type, 2);
  EXPECT_EQ(info.master_charging_std_id, 90210);
  EXPECT_EQ(info.toll, 300);
  EXPECT_EQ(info.price, 40);
  EXPECT_EQ(info.min_toll, 700);
  EXPECT_EQ(info.minimum_weight, 3);
  EXPECT_EQ(info.miles, 1200);
  EXPECT_EQ(info.num_toll_stairs, 1);
  EXPECT_EQ(info.num_overload_recs, 1);
  EXPECT_EQ(info.num_overload_toll_stairs, 2);
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(tmq_dal_get_toll_rule(kToll, 10, &info), 0);
  const TmqTollRuleInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  EXPECT_EQ(s.held(kToll), 0);
}

TEST(Tolls, UnknownTollIdsAndClassesGiveTheirCodes) {
  Tolls s;
  tf::Table t;
  t.classes = {passenger(1, 1, 7, flat(500, 0, 0))};
  s.put(kToll, t);
  int32_t base = 7, over = 7, standard = 7, discount = 7, limit = 0;
  TmqTollVehicle v{0, 4, 2, 0, 1500};
  // No table for the toll id.
  EXPECT_EQ(calc(kToll + 1, 1, 1000, 1500, 0, &base, &over), failed(kTmqDalNoData));
  EXPECT_EQ(base, 0);
  EXPECT_EQ(over, 0);
  EXPECT_EQ(calc_simple(kToll + 1, 1, 1000, 1500, 0), failed(kTmqDalNoData));
  EXPECT_EQ(tmq_dal_get_toll_entry(kToll + 1, 1, &standard, &discount), -1);
  EXPECT_EQ(standard, 7);  // untouched without a table
  EXPECT_EQ(tmq_dal_find_vehicle_class(&v, kToll + 1, &limit), -1);
  EXPECT_EQ(limit, 17000);
  TmqTollRuleInfo info{};
  EXPECT_EQ(tmq_dal_get_toll_rule(kToll + 1, 1, &info), 0);
  // A class that is not in the table.
  for (int32_t cls : {0, 2, -1, INT32_MAX}) {
    EXPECT_EQ(calc(kToll, cls, 1000, 1500, 0, &base, &over), failed(kTmqDalNotFound));
    EXPECT_EQ(tmq_dal_get_toll_entry(kToll, cls, nullptr, nullptr), -1);
    EXPECT_EQ(tmq_dal_get_toll_rule(kToll, cls, &info), 0);
  }
  EXPECT_EQ(calc_simple(kToll, 1, 1000, 1500, 0), ok(500));
  EXPECT_EQ(s.held(kToll), 0);
}

TEST(Tolls, BrokenTablesGiveTheDocumentedCodesWithoutReadingPastTheBlock) {
  Tolls s;
  tf::Rule over = two_stairs();
  over.overloads = {band(5, 0, 0, 0)};
  int32_t id = 100;
  auto check = [&](const std::vector<uint8_t>& bytes, Toll want, int32_t want_entry) {
    SCOPED_TRACE(testing::Message() << "toll " << id);
    s.put(id, bytes);
    int32_t base = 7, ov = 7;
    EXPECT_EQ(calc(id, 1, 1000, 25000, 20000, &base, &ov), want);
    if (want.status != 0) {
      EXPECT_EQ(base, 0);
      EXPECT_EQ(ov, 0);
    }
    EXPECT_EQ(tmq_dal_get_toll_entry(id, 1, nullptr, nullptr), want_entry);
    TmqTollVehicle v{1, 2, 2, 0, 25000};
    tmq_dal_find_vehicle_class(&v, id, nullptr);
    TmqTollRuleInfo info;
    tmq_dal_get_toll_rule(id, 1, &info);
    EXPECT_EQ(s.held(id), 0);
    ++id;
  };
  tf::Table good;
  good.classes = {truck(1, 1, 0, over)};
  good.classes[0].rule.master = 6;
  const std::vector<uint8_t> whole = tf::write_table(good);
  check(whole, ok(325), 6);  // 25 %: all 5000 kg in the open band at 5 = 25; base 400 - 100

  // Declared rule size one byte short of the overload rules.
  tf::Table t = good;
  t.classes[0].rule_size = static_cast<int32_t>(whole.size() - tf::kHeadSize - tf::kClassSize - 1);
  check(tf::write_table(t), failed(kTmqDalBadData), 6);
  // Counts that reach past the declared size, or are negative.
  t = good;
  t.classes[0].rule.overload_count = 3;
  check(tf::write_table(t), failed(kTmqDalBadData), 6);
  t = good;
  t.classes[0].rule.stair_count = -1;
  check(tf::write_table(t), failed(kTmqDalBadData), 6);
  // Declared size larger than the block: the arrays must lie in the block too.
  t = good;
  t.classes[0].rule.overload_count = 2;
  t.classes[0].rule_size = 100000;
  check(tf::write_table(t), failed(kTmqDalBadData), 6);
  // Rule record outside the block, or at a negative offset.
  t = good;
  t.classes[0].rule_offset = static_cast<int32_t>(whole.size());
  check(tf::write_table(t), failed(kTmqDalBadData), -1);
  t = good;
  t.classes[0].rule_offset = -8;
  check(tf::write_table(t), failed(kTmqDalBadData), -1);
  // A class count beyond the block: only whole entries are read.
  t = good;
  t.class_count = 3000;
  check(tf::write_table(t), ok(325), 6);
  // The block cut inside the class entry, inside the head, and empty.
  check(std::vector<uint8_t>(whole.begin(), whole.begin() + tf::kHeadSize + tf::kClassSize - 8),
        failed(kTmqDalNotFound), -1);
  check(std::vector<uint8_t>(whole.begin(), whole.begin() + tf::kHeadSize - 1), failed(kTmqDalNoData), -1);
  // Cut inside the rule: the entry's rule head is gone.
  const size_t rule_at = tf::kHeadSize + tf::kClassSize;
  check(std::vector<uint8_t>(whole.begin(), whole.begin() + rule_at + tf::kRuleHeadSize / 2), failed(kTmqDalBadData),
        -1);
  // Cut inside the overload rules.
  check(std::vector<uint8_t>(whole.begin(), whole.end() - 10), failed(kTmqDalBadData), 6);
  // A split count above the rule's eight stages reads only those.
  t = good;
  tf::OverloadRule o = band(0, 0, 0, 0);
  o.num_splits = 30000;
  for (auto& sp : o.splits) sp = tf::Split{1, 0, 0, 1, 0};
  t.classes[0].rule.overloads = {o};
  // Eight closed splits of 1 % (200 kg) at 1: 8 x 0.2 = 1.6; base 300.
  check(tf::write_table(t), ok(301), 6);
}

TEST(Tolls, TraceFileFollowsTheSteps) {
  Tolls s;
  tf::Rule r = two_stairs();
  r.id1 = 12, r.id2 = 34, r.miles = 1000;
  r.overloads = {band(5, 0, 0, 10), band(8, 0, 10, 30), band(12, 0, 30, 0)};
  tf::Table t;
  t.classes = {truck(1, 1, 0, r), passenger(2, 1, 7, flat(0, 1000, 0))};
  s.put(kToll, t);
  const std::string path = s.dir + "/toll.trace";
  EXPECT_EQ(calc(kToll, 1, 5000, 25000, 20000, nullptr, nullptr, path.c_str()), ok(334));
  const std::string trace = slurp(path);
  const char* lines[] = {
      "VehicleClassID 1 found! VehicleType:0,IfTruck:1,Seat:0~0,Weight:1~0,Axle:0~0\n",
      "tmq_dal_calc_toll_debug, Distance:5000, Weight:25000, WeightLimit:20000\n",
      "ID:12-34,Rounding:0,MinimumWeight:0,Miles:1000 [priority!]\n",
      "ID:12-34,Stage:1, Price:20~0,Weight:10~0,FreeTon:0\n",
      "Toll Result 2, dTollBase:400.000000\n",
      "-------OverloadRate:25, StairPos:1-------\n",
      "Stair:1, price:8~0, percent:10~30, AddUp:0\n",
      "Toll adjustment, dAdjust:-100.000000, dTollBaseOK:300.000000\n",
      "Toll Result 3, dTollOverload:34.000000\n",
      "Toll Result 4, iAmount:334\n",
  };
  size_t at = 0;
  for (const char* l : lines) {
    SCOPED_TRACE(l);
    size_t found = trace.find(l, at);
    ASSERT_NE(found, std::string::npos) << trace;
    at = found;
  }
  // A trace path that does not open leaves the calculation alone.
  EXPECT_EQ(calc(kToll, 1, 5000, 25000, 20000, nullptr, nullptr, s.dir.c_str()), ok(334));
  EXPECT_EQ(calc(kToll, 2, 1500, 0, 0, nullptr, nullptr, path.c_str()), ok(1500));
  EXPECT_NE(slurp(path).find("Toll Result 1, iAmount:1500\n"), std::string::npos);
  // No table: no trace file.
  const std::string none = s.dir + "/none.trace";
  EXPECT_EQ(calc(kToll + 1, 1, 5000, 25000, 20000, nullptr, nullptr, none.c_str()), failed(kTmqDalNoData));
  EXPECT_FALSE(std::ifstream(none).good());
  EXPECT_EQ(s.held(kToll), 0);
}
