// Toll tables: the vehicle classes of a toll id and the price of one tolled
// stretch for one vehicle (fixed tolls, prices per kilometre, minimum tolls,
// weight stairs for trucks and overload charges). Each call fetches the toll
// table block (feature kind 17) and gives it back before it returns.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte layout of the toll table block (all fields little-endian):
// table: +8 int16 class count, +12 48-byte class entries.
inline constexpr int kTmqTollTableHead = 12;
inline constexpr int kTmqTollClassSize = 48;
inline constexpr int kTmqTollRuleHead = 44;
inline constexpr int kTmqTollStairSize = 16;
inline constexpr int kTmqOverloadRecSize = 8;
inline constexpr int kTmqOverloadRuleSize = 152;
inline constexpr int kTmqOverloadSplitSize = 16;
inline constexpr int kTmqOverloadSplits = 8;

// Weight limit handed out when no overload record names the vehicle's axles (kg).
inline constexpr int32_t kTmqDefaultWeightLimit = 17000;

// The caller's vehicle: truck flag (1 = truck), seats, axles, weight in kg.
struct TmqTollVehicle {
  int8_t truck;
  int8_t seats;
  int8_t axles;
  int8_t reserved;
  int32_t weight;
};

// The rule head of a class, as tmq_dal_get_toll_rule copies it (nine words).
struct TmqTollRuleInfo {
  int8_t rule_type;
  int8_t rounding;
  int8_t discount_rate;
  int8_t weight_type;
  int32_t master_charging_std_id;
  int32_t toll;
  int32_t price;
  int32_t min_toll;
  int32_t minimum_weight;
  int32_t miles;
  int16_t num_toll_stairs;
  int16_t num_overload_recs;
  int16_t num_overload_toll_stairs;
};
static_assert(sizeof(TmqTollRuleInfo) == 36 && offsetof(TmqTollRuleInfo, miles) == 24 &&
              offsetof(TmqTollRuleInfo, num_toll_stairs) == 28);

// The first fitting class id with a positive id, or -1 (no table, no class).
// *weight_limit (may be null) is 17000, or for a truck the permitted weight of
// the class's overload record with the vehicle's axle count, in kg.
int32_t tmq_dal_find_vehicle_class(const TmqTollVehicle* vehicle, int32_t toll_id, int32_t* weight_limit);
// The class's charging standard id, or -1 (no table, class absent). After a
// fetch both outs (may be null) are -1 until the class is found.
int32_t tmq_dal_get_toll_entry(int32_t toll_id, int32_t class_id, int32_t* standard, int32_t* discount);
// The toll of one stretch into *amount_out; the status is apart from the
// amount, so a failure never reads as a price: 0; kTmqDalNoData no table for
// the toll id; kTmqDalNotFound the class is not in the table; kTmqDalBadData
// the class's rule record does not fit its block. Every given out (all may be
// null) starts at 0 and stays 0 on a failure.
int tmq_dal_calc_toll(int32_t toll_id, int32_t class_id, int32_t distance, int32_t weight, int32_t weight_limit,
                      const char* trace_path, int32_t* amount_out, int32_t* base_out, int32_t* overload_out);
int tmq_dal_calc_toll_simple(int32_t toll_id, int32_t class_id, int32_t distance, int32_t weight, int32_t weight_limit,
                             int32_t* amount_out);
// 1 with the class's rule head copied, or 0 (no table, class absent); the
// out is zeroed first.
int tmq_dal_get_toll_rule(int32_t toll_id, int32_t class_id, TmqTollRuleInfo* info);
