// Vehicle record and truck parameters.
#include "rp/module/truck_params.h"

#include <cstring>

#include "rp/module/avoid_items.h"
#include "util/byte_io.h"

namespace {

// Turns coded vehicle sizes and weights into plain numbers and keeps the last derived set here for
// later reads. Setting the parameters derives them first and then puts the vehicle record into the
// route request and hands it to the planner. That second step needs a module state with schemes,
// and its status is what the caller gets.
TmqTruckParams g_truck;

int16_t size_of(int16_t v) {
  // The division truncates toward zero: 41 gives 4, and 0 gives 0.
  const int32_t s = (v - 1) / 10;
  return static_cast<int16_t>(s < 0 ? 0 : s);
}

}  // namespace

int32_t tmq_hc_rp_TruckWeight(int32_t x) {
  // The two scales meet at the switch: 100 gives 9900 and 101 gives 10000.
  const int32_t w = x <= 100 ? (x - 1) * 100 : (x - 91) * 1000;
  return w < 0 ? 0 : w;
}

TmqTruckParams tmq_hc_rp_DeriveTruckParams(const int16_t record[4], const uint8_t* params) {
  TmqTruckParams t;
  std::memcpy(t.head, params, sizeof t.head);
  t.size1 = size_of(record[0]);
  t.size2 = size_of(record[1]);
  t.weightA = tmq_hc_rp_TruckWeight(record[2]);
  // The parameter record's two weight codes (16-bit).
  constexpr int kWeightCodeB = 8, kWeightCodeC = 6;
  t.weightB = tmq_hc_rp_TruckWeight(rd_u16(params + kWeightCodeB));
  t.weightC = tmq_hc_rp_TruckWeight(rd_u16(params + kWeightCodeC));
  return t;
}

int32_t tmq_hc_rp_SetAltVehicle(const TmqRouteVehicleProfile* record) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->schemes.empty()) return -1;
  s->request.vehicle = record != nullptr ? *record : TmqRouteVehicleProfile{};
  tmq_hc_rp_HandVehicleToPlanner(s);
  return 0;
}

int32_t tmq_hc_rp_SetTruckParams(const TmqRouteVehicleProfile* record, const uint8_t* params) {
  // With either argument null the earlier parameters stay, yet the vehicle call still follows; a
  // null record resets the request's vehicle.
  if (record != nullptr && params != nullptr) g_truck = tmq_hc_rp_DeriveTruckParams(record->dims, params);
  return tmq_hc_rp_SetAltVehicle(record);
}

int32_t tmq_hc_rp_GetTruckParams(TmqTruckParams* out) {
  if (out == nullptr) return kRpmBadArgument;
  *out = g_truck;
  return 0;
}
