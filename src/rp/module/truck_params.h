// The vehicle record of the request and the truck parameters derived for the
// online route service (slots 69 and 110).
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"

// The derived truck parameters: four bytes of the caller's parameters, two
// sizes in metres x 10 and three weights in kilograms. The weights are 32-bit:
// (x - 91) x 1000 for x above 100 exceeds a 16-bit value from x = 124.
struct TmqTruckParams {
  uint8_t head[4] = {};
  int16_t size1 = 0, size2 = 0;
  int32_t weightA = 0, weightB = 0, weightC = 0;
};

// The weight of a coded value: (x - 1) x 100 up to 100, else (x - 91) x 1000;
// 0 when negative.
int32_t tmq_hc_rp_TruckWeight(int32_t coded);
// Derives the parameters from the vehicle record (four int16) and the
// caller's parameter bytes (at least 10).
TmqTruckParams tmq_hc_rp_DeriveTruckParams(const int16_t record[4], const uint8_t* params);

int32_t tmq_hc_rp_SetAltVehicle(const TmqRouteVehicleProfile* record);                         // slot 69
int32_t tmq_hc_rp_SetTruckParams(const TmqRouteVehicleProfile* record, const uint8_t* params);  // slot 110
int32_t tmq_hc_rp_GetTruckParams(TmqTruckParams* out);
