/*
 * Serialises a toll table into one byte buffer: zeroed space for the head and the class entries
 * comes first, then the rule record of each class is appended behind it. write_table gets a record
 * from write_rule, stores its start and length in the class entry and only then appends it, so
 * offsets count from the start of the block. Numbers are stored little-endian, and bytes that no
 * field covers stay zero. The optional overrides change just the stored field, never the bytes
 * laid out.
 */
#include "support/toll_fixture.h"

#include <cstddef>

namespace toll_fixture {
namespace {

// Keeps the low 16 bits, low byte first, so -1 becomes FF FF. The buffer must already reach at +
// 2, as nothing here grows it.
void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  b[at] = static_cast<uint8_t>(u), b[at + 1] = static_cast<uint8_t>(u >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Field places of a class entry, a rule head, a stair, an overload record and
// the band an overload rule and each of its split stages start with.
namespace cls {
constexpr size_t kId = 0, kVehicleType = 4, kTruck = 6, kSeatLo = 12, kSeatHi = 14, kWeightLo = 16, kWeightHi = 20;
constexpr size_t kAxleLo = 24, kAxleHi = 26, kRuleOffset = 40, kRuleSize = 44;
}  // namespace cls
namespace rule {
constexpr size_t kId1 = 0, kId2 = 4, kType = 8, kRounding = 9, kDiscount = 10, kWeightType = 11;
constexpr size_t kMaster = 12, kToll = 16, kPrice = 20, kMinToll = 24, kMinWeight = 28, kMiles = 32;
constexpr size_t kStairCount = 36, kRecCount = 38, kOverloadCount = 40;
}  // namespace rule
namespace stair {
constexpr size_t kLoPrice = 0, kHiPrice = 4, kLoWeight = 8, kHiWeight = 10, kFreeTon = 14;
}  // namespace stair
namespace overload_rec {
constexpr size_t kAxles = 0, kWeight = 4;
}  // namespace overload_rec
namespace band {
// kSplitCount belongs to the head of an overload rule only. A split stage is 16 bytes long, so the
// same place in a stage would be the first byte of the next one.
constexpr size_t kLoPrice = 0, kHiPrice = 4, kLoPct = 8, kHiPct = 10, kAddUp = 13, kSplitCount = 16;
}  // namespace band

void put_band(std::vector<uint8_t>& b, size_t at, int32_t lo, int32_t hi, int16_t lo_pct, int16_t hi_pct,
              int8_t add_up) {
  put32(b, at + band::kLoPrice, lo);
  put32(b, at + band::kHiPrice, hi);
  put16(b, at + band::kLoPct, lo_pct);
  put16(b, at + band::kHiPct, hi_pct);
  b[at + band::kAddUp] = static_cast<uint8_t>(add_up);
}

std::vector<uint8_t> write_rule(const Rule& r) {
  // Sized from the vectors, not from the overriding counts: one stair, two records and one
  // overload rule give 44 + 16 + 16 + 152 = 228 bytes, whatever counts are written.
  const size_t size = kRuleHeadSize + kStairSize * r.stairs.size() + kOverloadRecSize * r.recs.size() +
                      kOverloadRuleSize * r.overloads.size();
  std::vector<uint8_t> b(size, 0);
  put32(b, rule::kId1, r.id1);
  put32(b, rule::kId2, r.id2);
  b[rule::kType] = static_cast<uint8_t>(r.type);
  b[rule::kRounding] = static_cast<uint8_t>(r.rounding);
  b[rule::kDiscount] = static_cast<uint8_t>(r.discount);
  b[rule::kWeightType] = static_cast<uint8_t>(r.weight_type);
  put32(b, rule::kMaster, r.master);
  put32(b, rule::kToll, r.toll);
  put32(b, rule::kPrice, r.price);
  put32(b, rule::kMinToll, r.min_toll);
  put32(b, rule::kMinWeight, r.min_weight);
  put32(b, rule::kMiles, r.miles);
  put16(b, rule::kStairCount, r.stair_count.value_or(static_cast<int16_t>(r.stairs.size())));
  put16(b, rule::kRecCount, r.rec_count.value_or(static_cast<int16_t>(r.recs.size())));
  put16(b, rule::kOverloadCount, r.overload_count.value_or(static_cast<int16_t>(r.overloads.size())));
  size_t at = kRuleHeadSize;
  for (const Stair& s : r.stairs) {
    put32(b, at + stair::kLoPrice, s.lo_price);
    put32(b, at + stair::kHiPrice, s.hi_price);
    put16(b, at + stair::kLoWeight, s.lo_weight);
    put16(b, at + stair::kHiWeight, s.hi_weight);
    put16(b, at + stair::kFreeTon, s.free_ton);
    at += kStairSize;
  }
  for (const OverloadRec& o : r.recs) {
    put32(b, at + overload_rec::kAxles, o.axles);
    put32(b, at + overload_rec::kWeight, o.weight);
    at += kOverloadRecSize;
  }
  for (const OverloadRule& o : r.overloads) {
    put_band(b, at, o.lo_price, o.hi_price, o.lo_pct, o.hi_pct, o.add_up);
    put16(b, at + band::kSplitCount, o.num_splits);
    // All eight stages are written whatever num_splits says. From byte 24 they take 8 * 16 bytes
    // and end at 152, where the next rule starts.
    for (size_t k = 0; k < o.splits.size(); ++k) {
      const Split& s = o.splits[k];
      put_band(b, at + kSplitStagesAt + kSplitSize * k, s.lo_price, s.hi_price, s.lo_pct, s.hi_pct, s.add_up);
    }
    at += kOverloadRuleSize;
  }
  return b;
}

}  // namespace

std::vector<uint8_t> write_table(const Table& t) {
  const size_t n = t.classes.size();
  std::vector<uint8_t> b(kHeadSize + kClassSize * n, 0);
  put16(b, kClassCountAt, t.class_count.value_or(static_cast<int16_t>(n)));
  for (size_t i = 0; i < n; ++i) {
    const Class& c = t.classes[i];
    std::vector<uint8_t> rule = write_rule(c.rule);
    const size_t e = kHeadSize + kClassSize * i;
    put32(b, e + cls::kId, c.id);
    put16(b, e + cls::kVehicleType, c.vehicle_type);
    put16(b, e + cls::kTruck, c.truck);
    put16(b, e + cls::kSeatLo, c.seat_lo);
    put16(b, e + cls::kSeatHi, c.seat_hi);
    put32(b, e + cls::kWeightLo, c.weight_lo);
    put32(b, e + cls::kWeightHi, c.weight_hi);
    put16(b, e + cls::kAxleLo, c.axle_lo);
    put16(b, e + cls::kAxleHi, c.axle_hi);
    // The buffer's size before the append below is where this rule will start: with two classes
    // the first gets 12 + 2 * 48 = 108. Reading it after the insert would point past the rule.
    put32(b, e + cls::kRuleOffset, c.rule_offset.value_or(static_cast<int32_t>(b.size())));
    put32(b, e + cls::kRuleSize, c.rule_size.value_or(static_cast<int32_t>(rule.size())));
    b.insert(b.end(), rule.begin(), rule.end());
  }
  return b;
}

}  // namespace toll_fixture
