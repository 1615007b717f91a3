// Restriction and route event counts along the held route.
#include "rp/module/route_events.h"

#include <algorithm>
#include <vector>

#include "core/routes.h"
#include "rp/module/avoid_items.h"
#include "rp/module/online_plan.h"
#include "rp/module/route_event_items.h"
#include "util/byte_io.h"

namespace {

// The alternate vehicle record has the form of the online request's.
TmqRpVehicle alternate_vehicle(const TmqHcRpState& s) {
  namespace f = online_request;
  // Decodes the raw record into the planner's form; the four dimensions are signed 16-bit values
  // two bytes apart.
  TmqRpVehicle v;
  for (int k = 0; k < 4; ++k) v.dims[k] = rd_i16(s.altVehicleRecord + f::kVehicleDims + 2 * k);
  v.flags = rd_u32(s.altVehicleRecord + f::kVehicleFlags);
  v.kind = rd_u16(s.altVehicleRecord + f::kVehicleKind);
  return v;
}

// The service's route: the event items the data catalogue holds for it, each
// counted by its first word. A route without an event block has none; 0, or
// -3 for a damaged block.
int32_t online_items(std::vector<TmqRpResultItem>* out) {
  TmqRouteEventItem* items = nullptr;
  int32_t count = 0;
  // The first call, without a buffer, only asks for the size. An answer of 0 or less counts as a
  // route without events, not as an error.
  const int32_t need = tmq_hc_rp_GetAllEventItems(0, nullptr, &items, &count, nullptr, 0);
  if (need <= 0) return 0;
  std::vector<uint8_t> buffer(static_cast<size_t>(need));
  const int32_t r = tmq_hc_rp_GetAllEventItems(0, nullptr, &items, &count, buffer.data(), need);
  if (r == kEventItemsDamaged || r == kEventItemsNoRoom) return kRouteEventUnreadable;
  if (r <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    TmqRpResultItem item;
    // The parsed items point into the local buffer, so the word is copied out before the buffer
    // goes away.
    item.marks = items[i].words[0];
    out->push_back(item);
  }
  return 0;
}

}  // namespace

int32_t tmq_hc_rp_CountRestrictions(TmqRpRestrictionCounts* out) {
  if (out == nullptr) return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  tmq_hc_rp_GuidanceLock();
  const int32_t r = tmq_rp_CountRouteRestrictions(&s->planner, out);
  tmq_hc_rp_GuidanceUnlock();
  return r;
}

int32_t tmq_hc_rp_TallyRouteEvents(const TmqRpResultItem* items, int32_t count, const std::vector<uint32_t>& kinds,
                                   int16_t out[kRouteEventKinds]) {
  std::fill(out, out + kRouteEventKinds, int16_t{0});
  // Kinds beyond the eighth have no counter and are ignored; counters without a kind stay 0.
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(kinds.size()), kRouteEventKinds);
  // The value n means that no kind has been found yet.
  int32_t first = n;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; k < n; ++k) {
      // An item counts under every kind it shares a bit with. Kinds {1, 2, 4} and items marked 2
      // and 6 give counts 0, 2, 1 and the answer 2, as the second kind is the first that occurs.
      if ((items[i].marks & kinds[k]) == 0) continue;
      ++out[k];
      first = std::min(first, k);
    }
  }
  return first < n ? first + 1 : 0;
}

int32_t tmq_hc_rp_ExtractResultAlt(uint32_t checks, TmqRpResultItem* items, int32_t capacity,
                                   TmqRpRestrictionCounts* counts) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (items == nullptr || capacity < 0) return kRpmBadArgument;
  if (s->store.valid == 0) return kRouteResultNoRoute;
  if (tmq_hc_GetCatalogMode() == 1) return kRouteResultCatalogue;
  tmq_hc_rp_GuidanceLock();
  const TmqRpVehicle alternate = alternate_vehicle(*s);
  // The alternate vehicle is set, used and replaced under one hold of the lock, so other work that
  // takes the lock does not meet it in the planner.
  tmq_rp_SetVehicle(&s->planner, &alternate);
  const int32_t n = tmq_rp_ExtractResult(&s->planner, checks, items, capacity, counts);
  // The planner's vehicle is rebuilt from the request, not saved and restored, so the request
  // decides what is in force afterwards. This runs even when the extraction failed.
  const TmqRpVehicle own = tmq_hc_rp_PlannerVehicle(s->request.vehicle);
  tmq_rp_SetVehicle(&s->planner, &own);
  tmq_hc_rp_GuidanceUnlock();
  return n;
}

int32_t tmq_hc_rp_CountRouteEvents(int16_t out[kRouteEventKinds]) {
  if (out == nullptr) return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (s->store.valid == 0) return kRouteEventNoRoute;
  if (s->typeBits.empty()) return kRouteEventNoKinds;
  // The union of all kinds lets a single walk of the route collect every link of interest; the
  // tally then sorts them by kind.
  uint32_t mask = 0;
  for (uint32_t kind : s->typeBits) mask |= kind;
  std::vector<TmqRpResultItem> items;
  if ((s->flags & kRpfOnline) == 0) {
    // The list is sized to the full capacity for the planner to write into, then cut to the number
    // written. A negative number must be caught before that cut.
    items.resize(kRouteEventItemCapacity);
    tmq_hc_rp_GuidanceLock();
    const TmqRpVehicle alternate = alternate_vehicle(*s);
    tmq_rp_SetVehicle(&s->planner, &alternate);
    const int32_t n = tmq_rp_ExtractResult(&s->planner, mask, items.data(), kRouteEventItemCapacity, nullptr);
    const TmqRpVehicle own = tmq_hc_rp_PlannerVehicle(s->request.vehicle);
    tmq_rp_SetVehicle(&s->planner, &own);
    tmq_hc_rp_GuidanceUnlock();
    if (n < 0) return kRouteEventUnreadable;
    items.resize(static_cast<size_t>(n));
  } else if (online_items(&items) != 0) {
    return kRouteEventUnreadable;
  }
  return tmq_hc_rp_TallyRouteEvents(items.data(), static_cast<int32_t>(items.size()), s->typeBits, out);
}
