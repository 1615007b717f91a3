// A link's restriction records judged for the vehicle and today's date, and
// the filtering and merging of the route's restriction items.
#include <string>

#include "userdata/restriction/restrict_notices.h"

namespace {

// Decides which restriction items still matter for this vehicle and date, then thins out repeats
// along the same road. FilterItems loads the link records of each vehicle item and lets
// EvaluateLink turn them into result bits, which in turn keep, add or remove the item's kind bits.
// EvaluateLink builds on the small judges for vehicle class, dates, half hours and threshold,
// which read packed bit fields and keep no state. MergeRuns comes after filtering, because it
// compares the final kind bits.
constexpr uint32_t kKindMask = 0x7;
constexpr int kHalfHours = 48;
constexpr int kFirstWordHalfHours = 16;
constexpr int kFirstWordShift = 16;
constexpr int kYearBase = 2000;
constexpr uint32_t kAlwaysBit = 1u << 16;
constexpr uint32_t kEveryDayBits = (1u << 23) | (1u << 24);
constexpr int kSundayBit = 25;
constexpr int32_t kRunGapMetres = 1000;
constexpr int kNameUnits = 40;
constexpr char16_t kJunctionName[] = u"岔路口";

constexpr uint32_t kClassA = 0x8000000, kClassB = 0x4000000, kClassC = 0x2000000;

uint32_t kind_of(const TmqRnRecord& r) { return r.word[0] & kKindMask; }
uint32_t field(uint32_t word, int shift, int bits) { return (word >> shift) & ((1u << bits) - 1u); }

struct GroupParts {
  const TmqRnRecord* kind1 = nullptr;
  const TmqRnRecord* kind4 = nullptr;
  bool timeHolds = false;
};

}  // namespace

// The tests run from the low bits up and the first that decides wins, so bit 2 exempts the vehicle
// whatever higher bits say. Bits 4 to 6 cover widening sets of classes: 0x40 bans class B, while
// 0x10 does not. Any bit above 6 bans every class that gets that far.
bool tmq_ud_rn_VehicleBanned(const TmqRnRecord& r, uint32_t vehicleClass) {
  const uint32_t w = r.word[1];
  if ((w & 0x3u) != 0) return true;
  if ((w & 0x4u) != 0) return false;
  if ((w & 0x8u) != 0) return true;
  if ((w & 0x10u) != 0 && vehicleClass == kClassA) return true;
  if ((w & 0x20u) != 0 && (vehicleClass == kClassA || vehicleClass == kClassB)) return true;
  if ((w & 0x40u) != 0 && (vehicleClass == kClassA || vehicleClass == kClassB || vehicleClass == kClassC)) return true;
  return (w & ~0x7Fu) != 0;
}

// Both end dates count as inside. The always bit yields 1, not 2, so EvaluateLink does not take it
// as a time that holds.
int tmq_ud_rn_DateInForce(const TmqRnRecord& r, const TmqRnDate& today) {
  const uint32_t w0 = r.word[0], w1 = r.word[1];
  if ((w0 & kAlwaysBit) != 0) return 1;
  const int firstYear = static_cast<int>(field(w1, 0, 7)) + kYearBase;
  const int firstMonth = static_cast<int>(field(w1, 7, 4));
  const int firstDay = static_cast<int>(field(w1, 11, 5));
  const int lastYear = static_cast<int>(field(w1, 16, 7)) + kYearBase;
  const int lastMonth = static_cast<int>(field(w1, 23, 4));
  const int lastDay = static_cast<int>(field(w1, 27, 5));
  const int y = today.year, m = today.month, d = today.day;
  if (y < firstYear || y > lastYear) return 0;
  // Months matter only in the first and last year, and days only in the boundary months, so a
  // period may cross New Year: 2023-11-10 to 2024-02-05 includes 2023-12-01.
  if (y == firstYear && m < firstMonth) return 0;
  if (y == lastYear && m > lastMonth) return 0;
  if (y == firstYear && m == firstMonth && d < firstDay) return 0;
  if (y == lastYear && m == lastMonth && d > lastDay) return 0;
  if ((w0 & kEveryDayBits) != 0) return 2;
  // Sunday is bit 25 and Saturday bit 31. The range test keeps the shift within the word.
  if (today.weekday >= 0 && today.weekday < 7 && (w0 & (1u << (kSundayBit + today.weekday))) != 0) return 2;
  return 1;
}

// Half hours 0-15 sit in bits 16-31 of word 0 and 16-47 in word 1, so number 17 is bit 1 of word
// 1. Numbers out of range count as not flagged.
bool tmq_ud_rn_HalfHourFlagged(const TmqRnRecord& r, int h) {
  if (h < 0 || h >= kHalfHours) return false;
  if (h < kFirstWordHalfHours) return (r.word[0] >> (kFirstWordShift + h) & 1u) != 0;
  return (r.word[1] >> (h - kFirstWordHalfHours) & 1u) != 0;
}

int tmq_ud_rn_HalfHourFlags(const TmqRnRecord& r) {
  int n = 0;
  for (int h = 0; h < kHalfHours; ++h) n += tmq_ud_rn_HalfHourFlagged(r, h) ? 1 : 0;
  return n;
}

int tmq_ud_rn_ThresholdApplies(const TmqRnRecord& r, int16_t vehicleValue) {
  const uint32_t limit = r.word[1] >> 16;  // the uint16 at byte 6
  if (limit == 0 || limit == 100) return -1;
  // The vehicle value is scaled by 100 to the limit's unit: against a limit of 150, a value of 2
  // applies (200) and 1 does not (100). The product of an int16 fits in 32 bits.
  return static_cast<int32_t>(vehicleValue) * 100 >= static_cast<int32_t>(limit) ? 1 : 0;
}

// Plain records are judged one by one, while a group's records are combined into at most one
// result bit. The current hour is not consulted; only the presence of flagged half hours counts.
uint32_t tmq_ud_rn_EvaluateLink(const TmqRnLinkRecords& records, const TmqRnVehicle& vehicle, const TmqRnDate& today) {
  uint32_t result = 0;
  for (const TmqRnRecord& r : records.plain) {
    if (kind_of(r) == 1 && tmq_ud_rn_VehicleBanned(r, vehicle.vehicleClass)) result |= kRnEvalVehicle;
    if (kind_of(r) == 3 && tmq_ud_rn_HalfHourFlags(r) > 0) result |= kRnEvalTime;
  }
  for (const TmqRnGroup& g : records.groups) {
    GroupParts parts;
    for (const TmqRnRecord& r : g.subs) {
      switch (kind_of(r)) {
        case 1:
          parts.kind1 = &r;
          break;
        case 2:
          parts.timeHolds |= tmq_ud_rn_DateInForce(r, today) == 2;
          break;
        case 3: {
          const int n = tmq_ud_rn_HalfHourFlags(r);
          // All 48 half hours flagged means no limit to certain times, so a full set does not
          // count here, unlike for plain records.
          parts.timeHolds |= n >= 1 && n <= kHalfHours - 1;
          break;
        }
        case 4:
          parts.kind4 = &r;
          break;
        default:
          break;
      }
    }
    const bool belowThreshold =
        parts.kind4 != nullptr && tmq_ud_rn_ThresholdApplies(*parts.kind4, vehicle.thresholdValue) == 0;
    // A threshold record alone decides the exemption when present; the vehicle record is asked
    // only without one. A threshold result of -1 does not exempt.
    const bool exempt = parts.kind4 != nullptr
                            ? belowThreshold
                            : parts.kind1 != nullptr && !tmq_ud_rn_VehicleBanned(*parts.kind1, vehicle.vehicleClass);
    // The first matching branch settles the group, so an exempt group whose time holds adds
    // nothing, not even the vehicle bit.
    if (parts.timeHolds) {
      if (!exempt) result |= kRnEvalTime;
    } else if (g.hasConditions) {
      if (!exempt) result |= kRnEvalConditional;
    } else if (parts.kind1 != nullptr && tmq_ud_rn_VehicleBanned(*parts.kind1, vehicle.vehicleClass) &&
               !belowThreshold) {
      result |= kRnEvalVehicle;
    }
  }
  return result;
}

void tmq_ud_rn_FilterItems(std::vector<TmqRestrictionNotice>& items, const TmqRnVehicle& vehicle,
                           const TmqRnDate& today) {
  const TmqRestrictNoticeServices* svc = tmq_ud_rn_Services();
  // Walks backwards so that erasing an item does not move those still to be visited.
  for (size_t i = items.size(); i-- > 0;) {
    TmqRestrictionNotice& n = items[i];
    if (n.kinds == kRnExtractMarker) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    n.kinds &= ~kRnExtractMarker;
    if ((n.kinds & kRnVehicle) != 0) {
      TmqRnLinkRecords records;
      // Stays 0 when the link's records cannot be had, which removes both the vehicle and the
      // conditional bit below.
      uint32_t eval = 0;
      if (svc->linkRecords != nullptr && svc->linkRecords(n.cellId, tmq_ud_rn_LinkIndex(n.linkWord), &records))
        eval = tmq_ud_rn_EvaluateLink(records, vehicle, today);
      if ((eval & kRnEvalConditional) == 0) n.kinds &= ~kRnConditional;
      if ((eval & kRnEvalTime) != 0) n.kinds |= kRnTime;
      if ((eval & kRnEvalVehicle) == 0) n.kinds &= ~kRnVehicle;
    }
    // An item with kinds 0x20000008 and no result bits ends at 0 and goes; with the time bit
    // alone, 0x8 becomes 0x20 and stays.
    if (n.kinds == 0) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Expects items in route order and keeps that order. All runs so far are searched, so items of two
// roads may alternate and still join their own runs.
void tmq_ud_rn_MergeRuns(std::vector<TmqRestrictionNotice>& items) {
  const TmqRestrictNoticeServices* svc = tmq_ud_rn_Services();
  struct Run {
    std::u16string name;
    TmqRestrictionNotice last;
  };
  std::vector<Run> runs;
  std::vector<TmqRestrictionNotice> kept;
  for (const TmqRestrictionNotice& n : items) {
    char16_t name[kNameUnits + 1] = {};
    if (svc->linkName == nullptr || !svc->linkName(n.cellId, tmq_ud_rn_LinkIndex(n.linkWord), name, kNameUnits + 1) ||
        name[0] == 0)
      std::u16string(kJunctionName).copy(name, kNameUnits);
    bool joined = false;
    for (Run& run : runs) {
      const TmqRestrictionNotice& p = run.last;
      // No-pass items are never merged, so each stays a notice of its own.
      if (run.name != name || p.kinds != n.kinds || (n.kinds & kRnNoPass) != 0) continue;
      if (n.sequence == p.sequence + 1 || n.distance - p.distance <= kRunGapMetres) {
        // The gap is measured from the run's latest item, not its first, so a run can grow long:
        // items at 0, 900 and 1800 metres leave only the one at 0.
        run.last = n;
        joined = true;
        break;
      }
    }
    if (joined) continue;
    runs.push_back({name, n});
    kept.push_back(n);
  }
  items.swap(kept);
}
