// Writer of toll table blocks (feature kind 17) for tests, laid out from the
// block format on its own: a 12-byte head, 48-byte class entries, and the
// rule records the classes point to (44-byte head, weight stairs, overload
// records, 152-byte overload rules with eight split stages).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace toll_fixture {

struct Stair {
  int32_t lo_price = 0, hi_price = 0;
  int16_t lo_weight = 0, hi_weight = 0;  // tonnes
  int16_t free_ton = 0;
};

struct OverloadRec {
  int32_t axles = 0;
  int32_t weight = 0;  // tonnes
};

struct Split {
  int32_t lo_price = 0, hi_price = 0;
  int16_t lo_pct = 0, hi_pct = 0;
  int8_t add_up = 0;
};

struct OverloadRule {
  int32_t lo_price = 0, hi_price = 0;
  int16_t lo_pct = 0, hi_pct = 0;
  int8_t add_up = 0;
  int16_t num_splits = 0;
  std::array<Split, 8> splits{};
};

struct Rule {
  int32_t id1 = 0, id2 = 0;
  int8_t type = 0, rounding = 0, discount = 0, weight_type = 0;
  int32_t master = 0, toll = 0, price = 0, min_toll = 0, min_weight = 0, miles = 0;
  std::vector<Stair> stairs;
  std::vector<OverloadRec> recs;
  std::vector<OverloadRule> overloads;
  // Written in place of the real counts (broken rules).
  std::optional<int16_t> stair_count, rec_count, overload_count;
};

struct Class {
  int32_t id = 0;
  int16_t vehicle_type = 0;
  int16_t truck = 0;
  int16_t seat_lo = 0, seat_hi = 0;
  int32_t weight_lo = 0, weight_hi = 0;  // tonnes
  int16_t axle_lo = 0, axle_hi = 0;
  Rule rule;
  // Written in place of the rule record's real place and size (broken entries).
  std::optional<int32_t> rule_offset, rule_size;
};

struct Table {
  std::vector<Class> classes;
  std::optional<int16_t> class_count;  // in place of the real count
};

// The layout the writer follows, for tests that cut or damage a table.
inline constexpr size_t kHeadSize = 12;      // class count at kClassCountAt
inline constexpr size_t kClassCountAt = 8;   // int16
inline constexpr size_t kClassSize = 48;     // a class entry
inline constexpr size_t kRuleHeadSize = 44;  // head of a rule record
inline constexpr size_t kStairSize = 16;
inline constexpr size_t kOverloadRecSize = 8;
inline constexpr size_t kOverloadRuleSize = 152;
inline constexpr size_t kSplitStagesAt = 24;  // the eight split stages of an overload rule
inline constexpr size_t kSplitSize = 16;

// The block bytes; rule records follow the class entries in class order.
std::vector<uint8_t> write_table(const Table& table);

}  // namespace toll_fixture
