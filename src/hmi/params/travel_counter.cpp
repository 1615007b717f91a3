// The travelled-distance counter.
#include "hmi/params/travel_counter.h"

#include <cstring>

#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "util/byte_io.h"

namespace {

namespace hs = hmi_settings;

TmqHmiTravelServices g_services{};
TmqHmiTravelSample g_sample{};

bool simulated_drive_page(const char* page) {
  return page != nullptr && (std::strcmp(page, "A5") == 0 || std::strcmp(page, "A6") == 0);
}

// Short steps add to the sum; the counter ends once the target is passed.
void count_step(uint8_t* s, int32_t x, int32_t y) {
  if (s[hs::kTravelReached] != 0) return;
  bool counted = false;
  if (g_sample.set && g_services.distance) {
    const double d = g_services.distance(g_sample.x, g_sample.y, x, y);
    if (d < kHmiTravelStepLimit) {
      wr_i32(s + hs::kTravelSum, rd_i32(s + hs::kTravelSum) + static_cast<int32_t>(d));
      wr_i16(s + hs::kTravelSteps, static_cast<int16_t>(rd_i16(s + hs::kTravelSteps) + 1));
      counted = true;
    }
  }
  g_sample = TmqHmiTravelSample{1, x, y};
  if (rd_i32(s + hs::kTravelSum) > kHmiTravelTarget) {
    s[hs::kTravelReached] = 1;
    s[hs::kTipCounters + kHmiTravelTipFirst] = kHmiTravelTipDue;
    s[hs::kTipCounters + kHmiTravelTipSecond] = kHmiTravelTipDue;
    tmq_hmi_SaveNaviParams(kHmiSaveSettings);
    return;
  }
  // Saved as the count reaches each hundred, not again while it stands there.
  const int16_t steps = rd_i16(s + hs::kTravelSteps);
  if (counted && steps != 0 && steps % kHmiTravelSaveEvery == 0) tmq_hmi_SaveNaviParams(kHmiSaveSettings);
}

// The stored vehicle position follows a large move after a while, or at once
// when forced.
void follow_vehicle(TmqHmiParams& p, int32_t x, int32_t y, int32_t fixWord, int force) {
  if (x == p.storedX || y == p.storedY) return;
  p.moveCounter += p.config ? p.config[hmi_cfg::kTimerPeriod] : 0;
  const double d = g_services.distance ? g_services.distance(x, y, p.storedX, p.storedY) : 0;
  const bool large = (d > kHmiTravelNearMove && fixWord < kHmiTravelFixWordLimit) || d > kHmiTravelFarMove;
  if ((large && p.moveCounter >= kHmiTravelMoveTicks) || force) {
    if (g_services.storeLocParams) g_services.storeLocParams();
    p.storedX = x;
    p.storedY = y;
    p.moveCounter = 0;
  }
  if (p.moveCounter > kHmiTravelCounterWrap) p.moveCounter = 0;
}

}  // namespace

TmqHmiTravelServices& tmq_hmi_TravelServices() { return g_services; }
TmqHmiTravelSample& tmq_hmi_TravelSample() { return g_sample; }
void tmq_hmi_ResetTravel() {
  g_services = TmqHmiTravelServices{};
  g_sample = TmqHmiTravelSample{};
}

void tmq_hmi_AccumulateTravel(const char* page, int force) {
  if (simulated_drive_page(page) || !g_services.fixValid || !g_services.fixValid()) return;
  int32_t x = 0, y = 0, fixWord = 0;
  if (!g_services.vehicle || !g_services.vehicle(&x, &y, &fixWord)) return;
  TmqHmiParams& p = tmq_hmi_Params();
  count_step(p.settings, x, y);
  follow_vehicle(p, x, y, fixWord, force);
}
