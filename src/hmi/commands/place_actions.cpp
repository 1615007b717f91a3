// Often-used places and history points for the replies; home and office.
#include "hmi/commands/place_actions.h"

#include <cstring>

#include "hmi/commands/replies.h"
#include "rp/module.h"
#include "tile/module.h"
#include "userdata/history.h"
#include "userdata/often.h"
#include "util/byte_io.h"

namespace {

// Starts with null words, so type 96 tests each one before calling it.
TmqHmiPlaceServices g_services{};

// Copies up to the NUL, the end of the source or one unit short of the target, and then
// terminates. With 5 units and room for 4, three are copied and the NUL goes to index 3.
void copy_units(const uint8_t* from, int fromUnits, char16_t* to, int toUnits) {
  if (to == nullptr || toUnits <= 0) return;
  int i = 0;
  for (; i < fromUnits && i + 1 < toUnits; ++i) {
    to[i] = static_cast<char16_t>(rd_u16(from + 2 * i));
    if (to[i] == 0) break;
  }
  to[i < toUnits ? i : toUnits - 1] = 0;
}

int often_count() { return tmq_ud_often_GetCount(); }
// An item the store refuses and a slot flagged as unset both give 0, and the name is then left as
// it was.
int often_name(int item, char16_t* name, int capacity) {
  uint8_t rec[kOftenUsedCallerSize];
  if (tmq_ud_often_GetItem(item, rec) != 0) return 0;
  if (rd_u32(rec + often_item::kFlags) & often_item::kUnset) return 0;
  copy_units(rec + often_item::kName, kOftenUsedTextUnits, name, capacity);
  return 1;
}
int history_count() { return tmq_ud_hispos_GetCount(); }
int history_name(int index, char16_t* name, int capacity) {
  uint8_t rec[his_pos_item::kSize] = {};
  // The store takes a 16-bit index. The range is tested before the cast, so that a large index
  // cannot wrap round to another point.
  if (index < 0 || index > INT16_MAX || tmq_ud_hispos_GetItem(static_cast<int16_t>(index), rec) != 0) return 0;
  copy_units(rec + his_pos_item::kName, kHisPosNameUnits, name, capacity);
  return 1;
}

// The position is the centre of map 0. Both outputs are written even when the call fails, so the
// caller must look at the result, where 0 means success.
int vehicle_position(int32_t* x, int32_t* y) {
  int32_t point[2] = {};
  const int r = tmq_hc_map_GetCenter(0, point);
  *x = point[0];
  *y = point[1];
  return r;
}
// Needs a route status above 0 and a destination that is set. The name is cut to units - 1
// characters and always terminated, so units must be at least 1.
int route_destination(int32_t* x, int32_t* y, char16_t* name, int units) {
  if (tmq_hc_rp_GetRouteStatus() <= 0) return -1;
  TmqPlanPoint p;
  if (tmq_hc_rp_CopyDestination(&p) != 0 || !tmq_hc_rp_PointSet(p)) return -1;
  *x = p.x;
  *y = p.y;
  int i = 0;
  for (; i + 1 < units && i < kPlanPointNameChars && p.name[i]; ++i) name[i] = p.name[i];
  name[i] = 0;
  return 0;
}

}  // namespace

TmqHmiPlaceServices& tmq_hmi_PlaceServices() { return g_services; }

// The upper part of the selector picks the item and the lowest bit the source: 3 is item 1
// (office) from the route. Position and name are gathered before the store is touched, so a
// missing source leaves the old place as it was.
int tmq_hmi_ExtSetHomeOffice(int selector) {
  if (selector < 0 || selector > 3) return 0;
  const int item = selector / 2;
  const bool fromRoute = (selector & 1) != 0;
  int32_t x = 0, y = 0;
  char16_t name[kOftenUsedTextUnits] = {};
  if (fromRoute) {
    if (!g_services.routeDestination || g_services.routeDestination(&x, &y, name, kOftenUsedTextUnits) != 0) return 0;
  } else {
    if (!g_services.vehiclePosition || g_services.vehiclePosition(&x, &y) != 0) return 0;
    // The description is optional. Without it the place is stored with an empty name.
    if (g_services.describePlace) g_services.describePlace(x, y, name, kOftenUsedTextUnits);
  }
  uint8_t rec[kOftenUsedCallerSize];
  // The present record is read first so that the fields not set here keep their values.
  if (tmq_ud_often_GetItem(item, rec) != 0) return 0;
  wr_i32(rec + often_item::kX, x);
  wr_i32(rec + often_item::kY, y);
  std::memset(rec + often_item::kName, 0, 2 * kOftenUsedTextUnits);
  for (int i = 0; i + 1 < kOftenUsedTextUnits && name[i]; ++i) wr_u16(rec + often_item::kName + 2 * i, name[i]);
  // While this flag stands, often_name treats the slot as empty.
  wr_u32(rec + often_item::kFlags, rd_u32(rec + often_item::kFlags) & ~often_item::kUnset);
  if (tmq_ud_often_SetItem(item, rec) != 0) return 0;
  tmq_ud_often_WriteFile();
  if (g_services.eventHook) g_services.eventHook(2, 2);
  return 1;
}

// describePlace and eventHook are not set here and keep what they had. After
// tmq_hmi_ResetReplyServices this must run again, since the reset clears the store words.
void tmq_hmi_JoinPlaceStores() {
  TmqHmiReplyServices& r = tmq_hmi_ReplyServices();
  r.oftenUsedCount = often_count;
  r.oftenUsedName = often_name;
  r.historyCount = history_count;
  r.historyName = history_name;
  g_services.vehiclePosition = vehicle_position;
  g_services.routeDestination = route_destination;
}
