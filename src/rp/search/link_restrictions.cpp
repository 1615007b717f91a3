// Vehicle and time restrictions of links.
#include "rp/search/link_restrictions.h"

#include <algorithm>

namespace {

// Year, month and day sit in separate bit fields with the year highest, so comparing two keys as
// plain integers compares the dates. This holds while month and day each stay below 256.
int32_t date_key(int32_t year, int32_t month, int32_t day) { return year << 16 | month << 8 | day; }

// The low 16 bits hold the first day: 7 bits of years since 2000, 4 bits of month, 5 bits of day.
// For example 0x498F gives year 15, month 3, day 9, so 9 March 2015.
int32_t window_start(uint32_t w) {
  return date_key(2000 + static_cast<int32_t>(w & 0x7F), static_cast<int32_t>((w >> 7) & 0xF),
                  static_cast<int32_t>((w >> 11) & 0x1F));
}
// The last day has the same layout, 16 bits higher.
int32_t window_end(uint32_t w) {
  return date_key(2000 + static_cast<int32_t>((w >> 16) & 0x7F), static_cast<int32_t>((w >> 23) & 0xF),
                  static_cast<int32_t>((w >> 27) & 0x1F));
}

// Zero or a negative number on either side means there is nothing to compare, and a value equal to
// its limit already counts as reaching it.
bool reaches(int16_t value, int16_t limit) { return limit > 0 && value > 0 && value >= limit; }

}  // namespace

// With `stop_at_first` the result is the first code met, so the order of the tests decides it;
// otherwise the codes are combined. If values 0 and 3 both reach their limits, the result is 0x80
// in the first case and 0x280 in the second.
int32_t tmq_rp_DimensionLimits(const ByteSpan& record, int32_t road_class, bool stop_at_first,
                               const TmqRpVehicleValues& v, uint32_t options) {
  // Both bits of a mask must be set for it to count: bit 17 for road classes up to 2 or bit 16 for
  // the others, together with bit 0 (mask_a) or bit 2 (mask_b).
  const uint32_t mask_a = road_class <= 2 ? 0x20001u : 0x10001u, mask_b = road_class <= 2 ? 0x20004u : 0x10004u;
  auto limit = [&](int k) { return record.i16(truck_record::kLimits + 2 * k); };
  int32_t code = 0;
  if (!((options & mask_a) == mask_a && stop_at_first) && reaches(v.value[2], limit(2))) {
    code = 2;
    if (stop_at_first) return code;
  }
  // Here the code is still 0, since a reached limit 2 has returned above; the remaining three
  // limits are skipped.
  if ((options & mask_b) == mask_b && stop_at_first) return code;
  constexpr struct {
    int index;
    int32_t bit;
  } kOthers[] = {{0, 0x80}, {1, 0x100}, {3, 0x200}};
  for (const auto& o : kOthers) {
    if (!reaches(v.value[o.index], limit(o.index))) continue;
    code |= o.bit;
    if (stop_at_first) return code;
  }
  return code;
}

bool tmq_rp_VehicleMatch(uint32_t w, const TmqRpVehicleValues& v) {
  // Either of the two lowest bits matches every vehicle, whatever its flags and kind.
  if (w & 3) return true;
  // The two bit runs go in opposite directions: bit 4 of the word pairs with flag bit 27, bit 7
  // with flag bit 24. One shared pair is enough.
  for (int k = 0; k < 4; ++k)
    if (((w >> (4 + k)) & 1) && ((v.flags >> (27 - k)) & 1)) return true;
  return (((w >> 28) & 1) && ((v.kind >> 3) & 1)) || (((w >> 29) & 1) && ((v.kind >> 2) & 1));
}

bool tmq_rp_DateInWindow(uint32_t window, const TmqRpDate& d) {
  const int32_t key = date_key(d.year, d.month, d.day);
  return window_start(window) <= key && key <= window_end(window);
}

// The start of the window plays no part, and the end day itself no longer counts, whereas
// tmq_rp_DateInWindow includes it.
bool tmq_rp_DateBeforeEnd(uint32_t window, const TmqRpDate& d) {
  return date_key(d.year, d.month, d.day) < window_end(window);
}

ByteSpan tmq_rp_TruckData(const ByteSpan& record, const ByteSpan& block) {
  const int32_t size = record.i16(truck_record::kDataSize);
  if (size < 1 || size > truck_record::kDataMax) return {};
  const ByteSpan data = block.sub(record.i32(truck_record::kData), size);
  // A block that ends too early yields an empty span rather than a shortened one, so callers need
  // only test for size 0.
  return data.size == static_cast<size_t>(size) ? data : ByteSpan();
}

namespace {

// Whether one unit of a condition group holds for the vehicle on the date.
bool unit_holds(const ByteSpan& unit, const TmqRpVehicleValues& v, const TmqRpDate& date) {
  switch (unit.u32(restriction_item::kKindWord) & 7) {
    case restriction_item::kVehicleMatch:
      return tmq_rp_VehicleMatch(unit.u32(restriction_item::kWord1), v);
    case restriction_item::kValueLimitKind: {
      const int16_t limit = unit.i16(restriction_item::kValueLimit);
      return limit != 0 && v.value[2] >= limit;
    }
    case restriction_item::kDateWindow:
      // Without a valid date the unit fails, and with it the whole group.
      return date.valid() && tmq_rp_DateInWindow(unit.u32(restriction_item::kWord1), date);
    default:
      return false;
  }
}

// Whether condition group `g` of a truck record's data holds: all its units.
bool group_holds(const ByteSpan& record, const ByteSpan& data, int32_t g, const TmqRpVehicleValues& v,
                 const TmqRpDate& date) {
  // The groups follow the items and the special entries, so their start depends on both counts in
  // the record.
  const int64_t groups_at = truck_data::kItems + int64_t{record.u8(truck_record::kItemCount)} * restriction_item::kSize +
                            int64_t{record.u8(truck_record::kSpecialCount)} * truck_data::kSpecialSize;
  if (g < 0 || g >= record.u8(truck_record::kGroupCount)) return false;
  const ByteSpan group = data.sub(groups_at + int64_t{g} * truck_data::kGroupSize, truck_data::kGroupSize);
  if (group.size == 0) return false;
  const int32_t units = group.i16(truck_data::kGroupUnitCount);
  // A group without units must be turned away here, as the loop below would otherwise let it hold
  // for everyone.
  if (units <= 0) return false;
  // The offset of the units counts from the start of the data, not from the group.
  const ByteSpan all = data.sub(group.i32(truck_data::kGroupUnits), int64_t{units} * restriction_item::kSize);
  if (all.size == 0) return false;
  for (int32_t u = 0; u < units; ++u)
    if (!unit_holds(all.sub(int64_t{u} * restriction_item::kSize, restriction_item::kSize), v, date)) return false;
  return true;
}

}  // namespace

int32_t tmq_rp_CollectSpecialEntries(const ByteSpan& record, const ByteSpan& block, const TmqRpVehicleValues& v,
                                     const TmqRpDate& date, TmqRpRestrictionEntry* out, int32_t capacity) {
  const ByteSpan data = tmq_rp_TruckData(record, block);
  if (data.size == 0 || out == nullptr) return 0;
  const int64_t first = truck_data::kItems + int64_t{record.u8(truck_record::kItemCount)} * restriction_item::kSize;
  const int32_t specials = record.u8(truck_record::kSpecialCount);
  int32_t n = 0;
  for (int32_t k = 0; k < specials && n < capacity; ++k) {
    const ByteSpan e = data.sub(first + int64_t{k} * truck_data::kSpecialSize, truck_data::kSpecialSize);
    if (e.size == 0) break;
    const uint32_t kind = e.u32(truck_special::kKind);
    const bool holds = kind == truck_special::kMatch ? tmq_rp_VehicleMatch(e.u32(truck_special::kMatchBits), v)
                       : kind == truck_special::kGroup
                           ? group_holds(record, data, e.i16(truck_special::kGroupNumber), v, date)
                           : false;
    if (!holds) continue;
    // The count is held to 14 bits so that it fits between the link in the low 16 bits and the
    // kind in the top two. Link 5, count 3 and kind 1 pack to 0x40030005.
    const uint32_t count = static_cast<uint32_t>(std::clamp<int32_t>(e.i16(truck_special::kCount), 0, 0x3FFF));
    out[n++] = {e.u32(truck_special::kCell),
                (static_cast<uint32_t>(e.u16(truck_special::kLink)) & 0xFFFF) | count << 16 | kind << 30};
  }
  return n;
}

bool tmq_rp_EntriesName(const TmqRpRestrictionEntry* entries, int32_t count, uint32_t cell_id, int32_t link) {
  for (int32_t k = 0; k < count; ++k)
    if (entries[k].cell == cell_id && static_cast<int32_t>(entries[k].word & 0xFFFF) == link) return true;
  return false;
}

int32_t tmq_rp_TruckRestricted(const ByteSpan& record, const ByteSpan& block, int32_t road_class,
                               const TmqRpVehicleValues& v, uint32_t options, const TmqRpDate& date) {
  const int32_t code = tmq_rp_DimensionLimits(record, road_class, true, v, options);
  if (code != 0) return code;
  // This option settles the answer before the record's data is looked at, so it applies even to a
  // record that has none.
  if (options & 2) return 1;
  const ByteSpan data = tmq_rp_TruckData(record, block);
  if (data.size == 0) return 0;
  const int32_t items = record.u8(truck_record::kItemCount);
  for (int32_t k = 0; k < items; ++k) {
    const ByteSpan item = data.sub(truck_data::kItems + int64_t{k} * restriction_item::kSize, restriction_item::kSize);
    // Only the walk over the items ends here; the groups are still tested.
    if (item.size == 0) break;
    if ((item.u32(restriction_item::kKindWord) & 7) == restriction_item::kVehicleMatch &&
        tmq_rp_VehicleMatch(item.u32(restriction_item::kWord1), v))
      return 8;
  }
  const int32_t groups = record.u8(truck_record::kGroupCount);
  for (int32_t g = 0; g < groups; ++g)
    if (group_holds(record, data, g, v, date)) return kRpTruckGroupCode;
  return 0;
}

bool tmq_rp_TimeRestricted(const ByteSpan& item, const TmqRpDate& date, bool time_flag) {
  if (!item.has(0, restriction_item::kSize)) return false;
  const uint32_t window = item.u32(restriction_item::kWord1), code = item.u32(restriction_item::kWord2);
  // For these two codes `time_flag` is ignored and an invalid date counts as restricted; for all
  // others an invalid date means unrestricted.
  if (code == kRpTimeUntilEnd1 || code == kRpTimeUntilEnd2) return !date.valid() || tmq_rp_DateBeforeEnd(window, date);
  return date.valid() && time_flag && tmq_rp_DateInWindow(window, date);
}

ByteSpan tmq_rp_TimeItem(const ByteSpan& record, const ByteSpan& block) {
  const int32_t size = record.i16(time_record::kBodySize);
  if (size < 1 || size > 8192) return {};
  const ByteSpan body = block.sub(record.i32(time_record::kBodyOffset), size);
  const ByteSpan item = body.sub(time_record::kItemInBody, restriction_item::kSize);
  // Only a date window is passed on, because tmq_rp_TimeRestricted reads word 1 as one without
  // checking the kind.
  return (item.u32(restriction_item::kKindWord) & 7) == restriction_item::kDateWindow ? item : ByteSpan();
}
