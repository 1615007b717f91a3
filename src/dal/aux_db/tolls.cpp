// Toll tables and the toll amount of one tolled stretch.
#include "dal/aux_db/tolls.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "util/byte_io.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/feature_query.h"
#include "dal/base/file_access.h"

namespace {

// Toll table head: the class entries follow it.
namespace toll_table {
constexpr int kClassCount = 8;  // int16
// The count is signed and comes from the data, so TollTable::class_count turns a negative one into
// 0 and cuts a large one to the entries that fit.
int16_t class_count(const uint8_t* t) { return rd_i16(t + kClassCount); }
}  // namespace toll_table

// Vehicle class entry (kTmqTollClassSize bytes).
namespace toll_class {
constexpr int kId = 0;           // int32 VehicleClassID
constexpr int kVehicleType = 4;  // int16
constexpr int kIfTruck = 6;      // int16, 0 passenger vehicle, 1 truck
constexpr int kSeatLow = 12;     // int16
constexpr int kSeatHigh = 14;    // int16
// Class weights are in tonnes, while the weights callers pass are compared as kilograms. Bounds
// are therefore multiplied by 1000 before a vehicle is matched.
constexpr int kWeightLow = 16;   // int32 tonnes
constexpr int kWeightHigh = 20;  // int32 tonnes
constexpr int kAxleLow = 24;     // int16
constexpr int kAxleHigh = 26;    // int16
constexpr int kRule = 40;        // int32 offset of the rule from the table start
constexpr int kRuleSize = 44;    // int32 bytes of the rule record

int32_t id(const uint8_t* e) { return rd_i32(e + kId); }
int16_t vehicle_type(const uint8_t* e) { return rd_i16(e + kVehicleType); }
int16_t if_truck(const uint8_t* e) { return rd_i16(e + kIfTruck); }
int16_t seat_low(const uint8_t* e) { return rd_i16(e + kSeatLow); }
int16_t seat_high(const uint8_t* e) { return rd_i16(e + kSeatHigh); }
int32_t weight_low(const uint8_t* e) { return rd_i32(e + kWeightLow); }
int32_t weight_high(const uint8_t* e) { return rd_i32(e + kWeightHigh); }
int16_t axle_low(const uint8_t* e) { return rd_i16(e + kAxleLow); }
int16_t axle_high(const uint8_t* e) { return rd_i16(e + kAxleHigh); }
// Relative to the start of the table, not to the entry. The value is unchecked here; go through
// TollTable::rule, which tests it against the block.
int32_t rule(const uint8_t* e) { return rd_i32(e + kRule); }
// tmq_dal_calc_toll holds the rule's stairs, overload records and overload rules against this size
// as well as against the end of the block.
int32_t rule_size(const uint8_t* e) { return rd_i32(e + kRuleSize); }
}  // namespace toll_class

// Toll rule head (kTmqTollRuleHead bytes); the stairs, overload records and
// overload rules follow it.
namespace toll_rule {
constexpr int kId1 = 0;          // int32
constexpr int kId2 = 4;          // int32
constexpr int kType = 8;         // int8 TollRuleType
constexpr int kRounding = 9;     // int8
constexpr int kDiscount = 10;    // int8 DiscountRate
constexpr int kWeightType = 11;  // int8
constexpr int kMaster = 12;      // int32 MasterChargingStdID
constexpr int kToll = 16;        // int32
constexpr int kPrice = 20;       // int32 per kilometre
constexpr int kMinToll = 24;     // int32
constexpr int kMinWeight = 28;   // int32
constexpr int kMiles = 32;       // int32 metres
constexpr int kStairs = 36;      // int16 NumTollStairs
constexpr int kRecs = 38;        // int16 NumOverloadRecs
constexpr int kOverloads = 40;   // int16 NumOverloadTollStairs

int32_t master(const uint8_t* r) { return rd_i32(r + kMaster); }
// The cast keeps the sign: a stored byte of 0xFF reads as -1, not 255.
int8_t discount(const uint8_t* r) { return static_cast<int8_t>(r[kDiscount]); }
// Both counts can come out negative from bad data; callers test them before using them to step
// over the arrays.
int16_t stairs(const uint8_t* r) { return rd_i16(r + kStairs); }
int16_t recs(const uint8_t* r) { return rd_i16(r + kRecs); }
}  // namespace toll_rule

// Toll stair (kTmqTollStairSize bytes).
namespace toll_stair {
constexpr int kLowPrice = 0;     // int32
constexpr int kHighPrice = 4;    // int32
// Stair weights are tonnes too, so a stair of 10~40 spans 30000 kg of vehicle weight.
constexpr int kLowWeight = 8;    // int16 tonnes
constexpr int kHighWeight = 10;  // int16 tonnes
constexpr int kFreeTon = 14;     // int16

int32_t low_price(const uint8_t* s) { return rd_i32(s + kLowPrice); }
int32_t high_price(const uint8_t* s) { return rd_i32(s + kHighPrice); }
int16_t low_weight(const uint8_t* s) { return rd_i16(s + kLowWeight); }
int16_t high_weight(const uint8_t* s) { return rd_i16(s + kHighWeight); }
int16_t free_ton(const uint8_t* s) { return rd_i16(s + kFreeTon); }
}  // namespace toll_stair

// Overload record (kTmqOverloadRecSize bytes).
namespace overload_rec {
constexpr int kAxles = 0;   // int32
constexpr int kWeight = 4;  // int32 permitted total weight in tonnes
int32_t axles(const uint8_t* r) { return rd_i32(r + kAxles); }
int32_t weight(const uint8_t* r) { return rd_i32(r + kWeight); }
}  // namespace overload_rec

// Overload rule (kTmqOverloadRuleSize bytes) and its split stages
// (kTmqOverloadSplitSize bytes), which start with the same band.
namespace overload_rule {
constexpr int kLowPrice = 0;   // int32
constexpr int kHighPrice = 4;  // int32
constexpr int kLowPct = 8;     // int16
constexpr int kHighPct = 10;   // int16
constexpr int kAddUp = 13;     // int8
constexpr int kSplits = 16;    // int16 NumSplitRules (rule only)
// Offset of the first split stage from the start of its rule; stage k lies k *
// kTmqOverloadSplitSize bytes further on.
constexpr int kSplitStages = 24;

// Works on a rule and on a split stage alike, as both keep this byte at the same offset. The
// calculation only traces it.
int8_t add_up(const uint8_t* o) { return static_cast<int8_t>(o[kAddUp]); }
// For a rule only; a split stage has no such count.
int16_t splits(const uint8_t* o) { return rd_i16(o + kSplits); }
}  // namespace overload_rule

// The fetched toll table of one toll id, given back when it goes.
class TollTable {
 public:
  // Queries the table by its toll id. A failed query and a block too short for the table head both
  // leave data_ null, so callers must see ok() return true before they use any other accessor.
  explicit TollTable(int32_t toll_id) {
    TmqFeatureKey key{};
    tmq_dal_make_toll_key(toll_id, &key);
    if (tmq_dal_query(&key, &cell_, nullptr, 0) == 0) {
      // Set apart from data_ because a cell that is too short to read was still handed out by the
      // query and must be given back.
      held_ = true;
      if (cell_.data != nullptr && cell_.size >= kTmqTollTableHead) {
        data_ = cell_.data;
        size_ = cell_.size;
      }
    }
  }
  ~TollTable() {
    if (held_) tmq_dal_free_cell(&cell_);
  }
  // A copy would hold the same cell, and both destructors would give it back.
  TollTable(const TollTable&) = delete;
  TollTable& operator=(const TollTable&) = delete;

  bool ok() const { return data_ != nullptr; }
  // Pointers from here, entry, find_class and rule point into the cell and end with this object.
  const uint8_t* data() const { return data_; }
  int64_t size() const { return size_; }
  // Class entries that lie whole inside the block.
  int class_count() const {
    int n = toll_table::class_count(data_);
    if (n <= 0) return 0;
    // The constructor guarantees size_ is at least the head, so the room cannot be negative.
    // Dividing by the entry size drops an entry cut off by the end of the block.
    int64_t room = (size_ - kTmqTollTableHead) / kTmqTollClassSize;
    return static_cast<int>(n < room ? n : room);
  }
  // Does not check i; it must lie in 0 to class_count() - 1.
  const uint8_t* entry(int i) const { return data_ + kTmqTollTableHead + int64_t{i} * kTmqTollClassSize; }
  // The first entry with the class id, or null.
  const uint8_t* find_class(int32_t class_id) const {
    // The bound is taken once from class_count, which keeps each id read inside the block even
    // when the stored count is too large.
    for (int i = 0, n = class_count(); i < n; ++i)
      if (toll_class::id(entry(i)) == class_id) return entry(i);
    return nullptr;
  }
  // The rule head of a class entry when its 44 bytes lie inside the block.
  const uint8_t* rule(const uint8_t* e) const {
    // Held as 64 bits so that adding the head size to a large offset cannot overflow. Only the
    // head is proven to be inside; whoever reads the arrays behind it must test them with
    // room_after.
    int64_t off = toll_class::rule(e);
    if (off < 0 || off + kTmqTollRuleHead > size_) return nullptr;
    return data_ + off;
  }
  // Bytes of the block from the rule on.
  int64_t room_after(const uint8_t* at) const { return size_ - (at - data_); }

 private:
  TmqDalCell cell_{};
  bool held_ = false;
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

// Whole units toward zero, saturated at the int32 range.
int32_t trunc_amount(double v) {
  // NaN is the one value unequal to itself. It and the out-of-range values are sorted out first
  // because converting them to int32_t is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  // The cast drops the fraction: 1250.9 gives 1250 and -3.7 gives -3.
  return static_cast<int32_t>(v);
}

// Both bounds are inclusive, and a bound of 0 or less is open. With 2000 and 0, 2000 and above
// match; with 0 and 7, 7 and below match. With neither bound set nothing matches, so an entry
// without limits is never chosen.
bool in_bounds(int32_t value, int64_t lower, int64_t upper) {
  if (lower > 0 && upper > 0) return value >= lower && value <= upper;
  if (lower > 0) return value >= lower;
  if (upper > 0) return value <= upper;
  return false;
}

// The trace file of one calculation; every write is a no-op when it did not open.
class Trace {
 public:
  // A null path leaves file_ null, which turns tracing off.
  explicit Trace(const char* path) {
    if (path != nullptr) file_ = tmq_file_open(path, "w+bc");
  }
  ~Trace() {
    if (file_ != nullptr) tmq_file_close(file_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // The format is argument 2 because the hidden this pointer counts as argument 1; the attribute
  // lets the compiler check the values against it.
  __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
    if (file_ == nullptr) return;
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had. A longer line is cut to the 511
    // characters really in the buffer, since writing n bytes would read past it.
    if (n >= static_cast<int>(sizeof buf)) n = sizeof buf - 1;
    // The position moves on only after a complete write, so the next line starts over one that was
    // written short.
    if (tmq_file_write_at(file_, at_, buf, n) == n) at_ += n;
  }

 private:
  TmqFile* file_ = nullptr;
  int64_t at_ = 0;
};

// Decoded copy of a rule head, so the calculation need not go back to the raw bytes for these
// values. The arrays behind the head are still read from the block.
struct Rule {
  int32_t id1, id2;
  int8_t type, rounding, discount, weight_type;
  int32_t master, toll, price, min_toll, min_weight, miles;
  int16_t stairs, recs, overloads;
};

// Reads the whole head without a check; r must come from TollTable::rule.
Rule read_rule(const uint8_t* r) {
  Rule x{};
  using namespace toll_rule;
  x.id1 = rd_i32(r + kId1), x.id2 = rd_i32(r + kId2);
  x.type = static_cast<int8_t>(r[kType]), x.rounding = static_cast<int8_t>(r[kRounding]);
  x.discount = static_cast<int8_t>(r[kDiscount]), x.weight_type = static_cast<int8_t>(r[kWeightType]);
  x.master = rd_i32(r + kMaster), x.toll = rd_i32(r + kToll), x.price = rd_i32(r + kPrice);
  x.min_toll = rd_i32(r + kMinToll), x.min_weight = rd_i32(r + kMinWeight), x.miles = rd_i32(r + kMiles);
  x.stairs = rd_i16(r + kStairs), x.recs = rd_i16(r + kRecs), x.overloads = rd_i16(r + kOverloads);
  return x;
}

// Fixed toll plus the distance price, raised to the minimum toll.
double flat_base(const Rule& r, double km, Trace& trace, int step) {
  double base = r.toll > 0 ? r.toll : 0;
  if (r.price > 0) {
    base += km * r.price;
    if (step == 1) trace.line("Toll calculate 1, %f", base);
    else trace.line("Toll calculate 3, %f\n", base);
  }
  if (r.min_toll > 0 && base < r.min_toll) base = r.min_toll;
  return base;
}

// One overload stage (an overload rule or a split stage of one): its weight
// and price, following the percentage band over the caller's limit.
struct Band {
  int32_t lo_price, hi_price;
  int16_t lo_pct, hi_pct;
};

// Serves rules and split stages, whose first bytes have the same layout.
Band read_band(const uint8_t* p) {
  using namespace overload_rule;
  return Band{rd_i32(p + kLowPrice), rd_i32(p + kHighPrice), rd_i16(p + kLowPct), rd_i16(p + kHighPct)};
}

// Charges one slice of the excess weight and moves the running state on. moving is the weight
// covered so far and starts at the limit; remaining is the excess still to be charged. Stages must
// therefore be passed in ascending order with the same two counters. All weights are kilograms.
void overload_stage(const Band& b, int32_t weight, int32_t limit, double km, int64_t* moving, int64_t* remaining,
                    double* sum, Trace& trace, int calc_step, int stage) {
  int64_t stage_weight;
  double band = 0;
  if (b.hi_pct > 0) {
    // Percentages are of the limit, not of the vehicle's weight: a band 0~30 over a limit of 10000
    // is 3000 kg wide. The last stage reached is cut to what remains.
    band = (static_cast<double>(b.hi_pct) - b.lo_pct) * limit * 0.01;
    stage_weight = static_cast<int64_t>(band);
    if (stage_weight > *remaining) stage_weight = *remaining;
    *moving += stage_weight;
  } else {
    // An upper percentage of 0 or less means no upper end, so the stage takes everything above the
    // weight covered so far. At 15000 kg over a limit of 10000, after a band 0~30, that is 15000 -
    // 13000 = 2000.
    stage_weight = weight - *moving;
  }
  double price = b.lo_price;
  // An open-ended band has no width to spread a price range over: its lower price holds.
  if (b.hi_price > 0 && band > 0)
    price = b.lo_price + (static_cast<double>(stage_weight) / band * 0.001) * (double(b.hi_price) - b.lo_price);
  *sum += km * static_cast<double>(stage_weight) * price * 0.001;
  trace.line("Toll calculate %d, %f, stage:%d, price:%f, stair weight:%d\n", calc_step, *sum, stage, price,
             static_cast<int>(stage_weight));
  *remaining -= stage_weight;
}

}  // namespace

// Returns the id of the first entry that fits, or -1. The order of entries matters: bounds are
// inclusive, so a truck of 5000 kg fits both 2~5 and 5~10 tonnes and gets whichever comes first.
int32_t tmq_dal_find_vehicle_class(const TmqTollVehicle* vehicle, int32_t toll_id, int32_t* weight_limit) {
  // Set before anything can fail, so the caller has a usable limit even when no class, rule or
  // axle record is found.
  if (weight_limit != nullptr) *weight_limit = kTmqDefaultWeightLimit;
  if (vehicle == nullptr) return -1;
  TollTable t(toll_id);
  if (!t.ok()) return -1;
  for (int i = 0, n = t.class_count(); i < n; ++i) {
    const uint8_t* e = t.entry(i);
    int16_t if_truck = toll_class::if_truck(e);
    if (if_truck != vehicle->truck) continue;
    // Passenger vehicles are matched by seats, others by weight. The tonne bounds are scaled to
    // kilograms in 64 bits, as a large stored value times 1000 would overflow 32.
    bool fits = if_truck == 0 ? in_bounds(vehicle->seats, toll_class::seat_low(e), toll_class::seat_high(e))
                              : in_bounds(vehicle->weight, int64_t{toll_class::weight_low(e)} * 1000,
                                          int64_t{toll_class::weight_high(e)} * 1000);
    int32_t id = toll_class::id(e);
    if (!fits || id <= 0) continue;
    if (weight_limit != nullptr && vehicle->truck == 1) {
      // A rule outside the block costs only the specific limit; the class id is still returned
      // with the default one.
      if (const uint8_t* r = t.rule(e)) {
        int n_recs = toll_rule::recs(r), n_stairs = toll_rule::stairs(r);
        if (n_recs > 0 && n_stairs >= 0) {
          // The overload records start right behind the stairs, so the stair count is needed to
          // find them.
          const uint8_t* recs = r + kTmqTollRuleHead + int64_t{n_stairs} * kTmqTollStairSize;
          int64_t room = t.room_after(r) - kTmqTollRuleHead - int64_t{n_stairs} * kTmqTollStairSize;
          // The stored record count is not relied on alone; the loop also stops at the last record
          // that fits whole in the block.
          int64_t avail = room > 0 ? room / kTmqOverloadRecSize : 0;
          for (int64_t k = 0; k < n_recs && k < avail; ++k) {
            const uint8_t* rec = recs + k * kTmqOverloadRecSize;
            // The axle count must be equal, and the first such record wins. Its tonnes become
            // kilograms, 18 giving 18000, with trunc_amount saturating a value too large for
            // int32.
            if (overload_rec::axles(rec) == vehicle->axles) {
              *weight_limit = trunc_amount(static_cast<double>(overload_rec::weight(rec)) * 1000);
              break;
            }
          }
        }
      }
    }
    return id;
  }
  return -1;
}

// Returns the rule's master id, or -1 without a rule. When the table cannot be had the outputs are
// left as they were; from there on they hold -1 until a rule is found.
int32_t tmq_dal_get_toll_entry(int32_t toll_id, int32_t class_id, int32_t* standard, int32_t* discount) {
  TollTable t(toll_id);
  if (!t.ok()) return -1;
  if (standard != nullptr) *standard = -1;
  if (discount != nullptr) *discount = -1;
  const uint8_t* e = t.find_class(class_id);
  const uint8_t* r = e != nullptr ? t.rule(e) : nullptr;
  if (r == nullptr) return -1;
  int32_t master = toll_rule::master(r);
  if (discount != nullptr) *discount = toll_rule::discount(r);
  if (standard != nullptr) *standard = master;
  return master;
}

// Returns 1 when the class has a rule and 0 otherwise. The info is cleared first, so after a 0 it
// holds zeros; with a null info the call only tests for the rule.
int tmq_dal_get_toll_rule(int32_t toll_id, int32_t class_id, TmqTollRuleInfo* info) {
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  TollTable t(toll_id);
  if (!t.ok()) return 0;
  const uint8_t* e = t.find_class(class_id);
  const uint8_t* r = e != nullptr ? t.rule(e) : nullptr;
  if (r == nullptr) return 0;
  if (info != nullptr) {
    Rule x = read_rule(r);
    info->rule_type = x.type, info->rounding = x.rounding, info->discount_rate = x.discount;
    info->weight_type = x.weight_type, info->master_charging_std_id = x.master, info->toll = x.toll;
    info->price = x.price, info->min_toll = x.min_toll, info->minimum_weight = x.min_weight, info->miles = x.miles;
    info->num_toll_stairs = x.stairs, info->num_overload_recs = x.recs, info->num_overload_toll_stairs = x.overloads;
  }
  return 1;
}

int tmq_dal_calc_toll_simple(int32_t toll_id, int32_t class_id, int32_t distance, int32_t weight, int32_t weight_limit,
                             int32_t* amount) {
  return tmq_dal_calc_toll(toll_id, class_id, distance, weight, weight_limit, nullptr, amount, nullptr, nullptr);
}

// Computes a base toll from a flat rate, one stair or several stairs, then adds a charge for
// weight over the limit. Distance is in metres and weights in kilograms. The outputs are zeroed
// before the first return, so they read 0 after an error.
int tmq_dal_calc_toll(int32_t toll_id, int32_t class_id, int32_t distance, int32_t weight, int32_t weight_limit,
                      const char* trace_path, int32_t* amount_out, int32_t* base_out, int32_t* overload_out) {
  if (amount_out != nullptr) *amount_out = 0;
  if (base_out != nullptr) *base_out = 0;
  if (overload_out != nullptr) *overload_out = 0;
  TollTable t(toll_id);
  if (!t.ok()) return kTmqDalNoData;
  // Created only once the table is there, so a toll id without data opens no trace file.
  Trace trace(trace_path);
  const uint8_t* e = t.find_class(class_id);
  if (e == nullptr) return kTmqDalNotFound;
  int16_t if_truck = toll_class::if_truck(e);
  trace.line("VehicleClassID %d found! VehicleType:%d,IfTruck:%d,Seat:%d~%d,Weight:%d~%d,Axle:%d~%d\n",
             toll_class::id(e), toll_class::vehicle_type(e), if_truck, toll_class::seat_low(e),
             toll_class::seat_high(e), toll_class::weight_low(e), toll_class::weight_high(e), toll_class::axle_low(e),
             toll_class::axle_high(e));
  const uint8_t* rp = t.rule(e);
  // A rule head outside the block is a rule record that does not fit.
  if (rp == nullptr) return kTmqDalBadData;
  const int64_t declared = toll_class::rule_size(e);
  const Rule r = read_rule(rp);
  trace.line("tmq_dal_calc_toll_debug, Distance:%d, Weight:%d, WeightLimit:%d\n", distance, weight, weight_limit);
  trace.line("ID:%d-%d,TollRuleType:%d,WeightType:%d,Toll:%d,Price:%d,MinToll:%d\n", r.id1, r.id2, r.type,
             r.weight_type, r.toll, r.price, r.min_toll);
  trace.line("ID:%d-%d,NumTollStairs:%d,NumOverloadRecs:%d,NumOverloadTollStairs:%d,MasterChargingStdID:%d,"
             "DiscountRate:%d\n",
             r.id1, r.id2, r.stairs, r.recs, r.overloads, r.master, r.discount);
  trace.line(r.miles > 0 ? "ID:%d-%d,Rounding:%d,MinimumWeight:%d,Miles:%d [priority!]\n"
                         : "ID:%d-%d,Rounding:%d,MinimumWeight:%d,Miles:%d\n",
             r.id1, r.id2, r.rounding, r.min_weight, r.miles);
  // A positive length in the rule replaces the caller's distance. With distance 12500 the result
  // is 12.5 km, but a rule length of 20000 makes it 20 km whatever was passed.
  const double km = (r.miles > 0 ? r.miles : distance) * 0.001;

  // These rules need only the head, so they are settled before the arrays are checked. The result
  // goes to amount_out alone; the base and overload outputs keep their 0.
  if (r.type < 3 && if_truck == 0) {
    int32_t amount = trunc_amount(flat_base(r, km, trace, 1));
    trace.line("Toll Result 1, iAmount:%d\n", amount);
    if (amount_out != nullptr) *amount_out = amount;
    return 0;
  }

  // The arrays must end inside the declared rule size, and the rule inside the block.
  if (r.stairs < 0 || r.recs < 0 || r.overloads < 0) return kTmqDalBadData;
  // The three arrays follow the head without gaps, so each start depends on the counts before it.
  // Offsets are from the rule, in 64 bits. Nothing behind the head may be read until the end has
  // passed both tests below.
  const int64_t stairs_at = kTmqTollRuleHead;
  const int64_t recs_at = stairs_at + int64_t{r.stairs} * kTmqTollStairSize;
  const int64_t rules_at = recs_at + int64_t{r.recs} * kTmqOverloadRecSize;
  const int64_t end = rules_at + int64_t{r.overloads} * kTmqOverloadRuleSize;
  if (end > declared || end > t.room_after(rp)) return kTmqDalBadData;

  // adjust gathers what the base charged for weight above the limit, as a negative amount. It
  // stays 0 unless the rule has several stairs.
  double base = 0, adjust = 0;
  if (r.stairs == 0) {
    base = flat_base(r, km, trace, 3);
  } else if (r.stairs == 1) {
    const uint8_t* s = rp + stairs_at;
    int32_t lo_price = toll_stair::low_price(s), hi_price = toll_stair::high_price(s);
    int16_t free_ton = toll_stair::free_ton(s);
    trace.line("pBaseToll:%X, NumTollStairs:%d\n", static_cast<unsigned>((s - t.data())), r.stairs);
    trace.line("ID:%d-%d,Base Price:%d~%d,Weight:%d~%d,FreeTon:%d\n", r.id1, r.id2, lo_price, hi_price,
               toll_stair::low_weight(s), toll_stair::high_weight(s), free_ton);
    int64_t charged = weight;
    // The free tonnage acts as a least charged weight: with 10, a vehicle of 8000 kg pays for
    // 10000.
    if (free_ton > 0 && charged < int64_t{free_ton} * 1000) charged = int64_t{free_ton} * 1000;
    // Comes after the raise, so the limit has the last word. Weight above it is left to the
    // overload part; 55000 kg with a limit of 49000 is charged here as 49000.
    if (weight_limit > 0 && weight_limit < charged) charged = weight_limit;
    if (lo_price > 0) {
      base = km * lo_price * static_cast<double>(charged) * 0.001;
      trace.line("Toll calculate 2, %f\n", base);
    }
  } else {
    trace.line("pBaseToll:%X, NumTollStairs:%d\n", static_cast<unsigned>(stairs_at + (rp - t.data())), r.stairs);
    // Each stair takes its slice of the weight from the bottom up, and the loop ends when none is
    // left. A weight of 0 or less never enters it and gives a base of 0.
    int64_t remaining = weight, charged = 0;
    for (int i = 0; i < r.stairs && remaining > 0; ++i) {
      const uint8_t* s = rp + stairs_at + int64_t{i} * kTmqTollStairSize;
      int32_t lo_price = toll_stair::low_price(s), hi_price = toll_stair::high_price(s);
      int16_t lo_w = toll_stair::low_weight(s), hi_w = toll_stair::high_weight(s);
      trace.line("ID:%d-%d,Stage:%d, Price:%d~%d,Weight:%d~%d,FreeTon:%d\n", r.id1, r.id2, i, lo_price, hi_price, lo_w,
                 hi_w, toll_stair::free_ton(s));
      const int32_t width = hi_w - lo_w;
      int64_t stage = int64_t{width} * 1000;
      // An upper weight of 0 marks an open stair that takes all the rest. Its width is then
      // negative or 0, which also keeps it out of the price spread below and leaves it at its
      // lower price.
      if (remaining < stage || hi_w == 0) stage = remaining;
      // A closed stair without width is broken: it takes no weight.
      if (stage < 0) stage = 0;
      // Within a closed stair the price moves from low to high by the share of the width used. On
      // a stair 10~40 priced 80~40, a slice of 15000 kg gives 80 + 15/30 * -40 = 60.
      double price = lo_price;
      if (hi_price > 0 && width > 0)
        price = lo_price + (static_cast<double>(stage) * 0.001 / width) * (double(hi_price) - lo_price);
      base += km * static_cast<double>(stage) * price * 0.001;
      trace.line("Toll calculate 4, %f, stage:%d, price:%f, stair weight:%d\n", base, i, price,
                 static_cast<int>(stage));
      remaining -= stage;
      charged += stage;
      // Assigned, not summed: charged is a running total, so the last stair reached sets the whole
      // excess at its price. With 10 km, limit 10000, charged 15000 and price 80 this is -4000.
      if (charged > weight_limit) adjust = km * static_cast<double>(weight_limit - charged) * price * 0.001;
    }
    trace.line("Toll Result 2, dTollBase:%f\n", base);
  }
  // Stored now for vehicles within the limit, and written again if the overload part corrects the
  // base.
  if (base_out != nullptr) *base_out = trunc_amount(base);

  double overload = 0;
  // The test for a positive limit also guards the division by it below.
  if (weight_limit > 0 && weight > weight_limit && r.overloads > 0) {
    const int64_t over = int64_t{weight} - weight_limit;
    // Whole percent over the limit, rounded down: 15000 kg with a limit of 10000 gives 50.
    const int32_t rate = trunc_amount(static_cast<double>(over) * 100.0 / weight_limit);
    const uint8_t* rules = rp + rules_at;
    int pos = -1;
    for (int i = 0; i < r.overloads; ++i) {
      Band b = read_band(rules + int64_t{i} * kTmqOverloadRuleSize);
      // Both ends are inclusive and the first match wins, so a rate of 30 falls in 0~30 rather
      // than 30~60. An upper end of 0 or less is open. Without a match there is no overload charge
      // and the base stays uncorrected.
      if (b.lo_pct <= rate && (b.hi_pct <= 0 || b.hi_pct >= rate)) {
        pos = i;
        break;
      }
    }
    trace.line("-------OverloadRate:%d, StairPos:%d-------\n", rate, pos);
    if (pos >= 0) {
      int64_t moving = weight_limit, remaining = over;
      const uint8_t* matched = rules + int64_t{pos} * kTmqOverloadRuleSize;
      int splits = overload_rule::splits(matched);
      // Without split stages the excess climbs through the rules from the first up to the matched
      // one, each charging its own band. With them, only the stages inside the matched rule are
      // charged.
      if (splits <= 0) {
        for (int i = 0; i <= pos && remaining > 0; ++i) {
          const uint8_t* o = rules + int64_t{i} * kTmqOverloadRuleSize;
          Band b = read_band(o);
          trace.line("Stair:%d, price:%d~%d, percent:%d~%d, AddUp:%d\n", i, b.lo_price, b.hi_price, b.lo_pct, b.hi_pct,
                     overload_rule::add_up(o));
          overload_stage(b, weight, weight_limit, km, &moving, &remaining, &overload, trace, 5, i);
        }
      } else {
        trace.line("-------pOverloadRules[iStairPos].NumSplitRules:%d-------\n", splits);
        // A rule holds eight split stages.
        if (splits > kTmqOverloadSplits - 1) splits = kTmqOverloadSplits - 1;
        // The loop includes k == splits, which is why the count is capped at one below
        // kTmqOverloadSplits.
        for (int k = 0; k <= splits && remaining > 0; ++k) {
          const uint8_t* sp = matched + overload_rule::kSplitStages + int64_t{k} * kTmqOverloadSplitSize;
          Band b = read_band(sp);
          trace.line("Stair %d, Split stage:%d, price:%d~%d, percent:%d~%d, AddUp:%d\n", pos, k, b.lo_price, b.hi_price,
                     b.lo_pct, b.hi_pct, overload_rule::add_up(sp));
          overload_stage(b, weight, weight_limit, km, &moving, &remaining, &overload, trace, 6, k);
        }
      }
    }
    // Several stairs charge the full weight, excess included. Once the overload part has charged
    // that excess, its share is taken out of the base so it is not paid twice. A single stair was
    // already capped at the limit, and a flat base does not depend on weight.
    if (overload > 0 && adjust < 0) {
      base = adjust + base;
      trace.line("Toll adjustment, dAdjust:%f, dTollBaseOK:%f\n", adjust, base);
      if (base_out != nullptr) *base_out = trunc_amount(base);
    }
    if (overload_out != nullptr) *overload_out = trunc_amount(overload);
    trace.line("Toll Result 3, dTollOverload:%f\n", overload);
  }
  // The sum is cut once, from the unrounded parts, so it can exceed the two outputs added
  // together: 10.6 + 5.7 gives 16, while they show 10 and 5.
  int32_t amount = trunc_amount(overload + base);
  trace.line("Toll Result 4, iAmount:%d\n", amount);
  if (amount_out != nullptr) *amount_out = amount;
  return 0;
}
