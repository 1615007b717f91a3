#include "support/toll_fixture.h"

#include <cstddef>

namespace toll_fixture {
namespace {

void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  b[at] = static_cast<uint8_t>(u), b[at + 1] = static_cast<uint8_t>(u >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void put_band(std::vector<uint8_t>& b, size_t at, int32_t lo, int32_t hi, int16_t lo_pct, int16_t hi_pct,
              int8_t add_up) {
  put32(b, at, lo);
  put32(b, at + 4, hi);
  put16(b, at + 8, lo_pct);
  put16(b, at + 10, hi_pct);
  b[at + 13] = static_cast<uint8_t>(add_up);
}

std::vector<uint8_t> write_rule(const Rule& r) {
  const size_t size = 44 + 16 * r.stairs.size() + 8 * r.recs.size() + 152 * r.overloads.size();
  std::vector<uint8_t> b(size, 0);
  put32(b, 0, r.id1);
  put32(b, 4, r.id2);
  b[8] = static_cast<uint8_t>(r.type);
  b[9] = static_cast<uint8_t>(r.rounding);
  b[10] = static_cast<uint8_t>(r.discount);
  b[11] = static_cast<uint8_t>(r.weight_type);
  put32(b, 12, r.master);
  put32(b, 16, r.toll);
  put32(b, 20, r.price);
  put32(b, 24, r.min_toll);
  put32(b, 28, r.min_weight);
  put32(b, 32, r.miles);
  put16(b, 36, r.stair_count.value_or(static_cast<int16_t>(r.stairs.size())));
  put16(b, 38, r.rec_count.value_or(static_cast<int16_t>(r.recs.size())));
  put16(b, 40, r.overload_count.value_or(static_cast<int16_t>(r.overloads.size())));
  size_t at = 44;
  for (const Stair& s : r.stairs) {
    put32(b, at, s.lo_price);
    put32(b, at + 4, s.hi_price);
    put16(b, at + 8, s.lo_weight);
    put16(b, at + 10, s.hi_weight);
    put16(b, at + 14, s.free_ton);
    at += 16;
  }
  for (const OverloadRec& o : r.recs) {
    put32(b, at, o.axles);
    put32(b, at + 4, o.weight);
    at += 8;
  }
  for (const OverloadRule& o : r.overloads) {
    put_band(b, at, o.lo_price, o.hi_price, o.lo_pct, o.hi_pct, o.add_up);
    put16(b, at + 16, o.num_splits);
    for (size_t k = 0; k < o.splits.size(); ++k) {
      const Split& s = o.splits[k];
      put_band(b, at + 24 + 16 * k, s.lo_price, s.hi_price, s.lo_pct, s.hi_pct, s.add_up);
    }
    at += 152;
  }
  return b;
}

}  // namespace

std::vector<uint8_t> write_table(const Table& t) {
  const size_t n = t.classes.size();
  std::vector<uint8_t> b(12 + 48 * n, 0);
  put16(b, 8, t.class_count.value_or(static_cast<int16_t>(n)));
  for (size_t i = 0; i < n; ++i) {
    const Class& c = t.classes[i];
    std::vector<uint8_t> rule = write_rule(c.rule);
    const size_t e = 12 + 48 * i;
    put32(b, e, c.id);
    put16(b, e + 4, c.vehicle_type);
    put16(b, e + 6, c.truck);
    put16(b, e + 12, c.seat_lo);
    put16(b, e + 14, c.seat_hi);
    put32(b, e + 16, c.weight_lo);
    put32(b, e + 20, c.weight_hi);
    put16(b, e + 24, c.axle_lo);
    put16(b, e + 26, c.axle_hi);
    put32(b, e + 40, c.rule_offset.value_or(static_cast<int32_t>(b.size())));
    put32(b, e + 44, c.rule_size.value_or(static_cast<int32_t>(rule.size())));
    b.insert(b.end(), rule.begin(), rule.end());
  }
  return b;
}

}  // namespace toll_fixture
