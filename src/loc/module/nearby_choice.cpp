// The nearby-road choice after a fired re-plan test.
#include "loc/module/nearby_choice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/context.h"
#include "core/core_block.h"
#include "core/routes.h"
#include "loc/engine/loc_resets.h"
#include "loc/module/loc_module.h"
#include "loc/module/update_hooks.h"
#include "platform/sync.h"
#include "util/strings.h"

namespace {

constexpr uint8_t kKindParallelMain = 6;
constexpr uint8_t kLevelOwnClass = 3;
// Turns metres per hour into km/h: 54000 becomes 54.
constexpr double kMphToKmh = 1.0 / 1000.0;

bool parallel_side(uint8_t kind) { return kind == 1 || kind == 2; }

// Road ids are left out on purpose of the comparison: two entries with equal kind, flag, level and
// name count as one road even when road and second differ.
bool differs(const TmqHcNearbyRoad& a, const TmqHcNearbyRoad& b) {
  return a.kind != b.kind || a.flag != b.flag || a.level != b.level || tmq_util_WcsCmp(a.name, b.name) != 0;
}

int code_of_kind(uint8_t kind) {
  if (kind == kKindParallelMain) return kNearbyParallelMain;
  if (parallel_side(kind)) return kNearbyParallelSide;
  return kNearbyNoChoice;
}

// Emptying the list makes a later tmq_hc_loc_SwitchRoad answer kNearbyTooFew instead of acting on
// an old pair.
int none(TmqHcNearbyChoice* c) {
  c->count = 0;
  return kNearbyNoChoice;
}

// A road of the positioning core's answer as the choice keeps it: the road word
// carries the cell, the second word the link (low half) and the list index.
TmqHcNearbyRoad from_answer(const TmqLocNearbyRoad& r) {
  TmqHcNearbyRoad e = {};
  e.road = static_cast<uint32_t>(r.cell);
  // The uint16_t casts keep a negative half from spreading its sign: link -1 with list index 2
  // gives 0x0002FFFF.
  e.second = static_cast<uint16_t>(r.link) | (static_cast<uint32_t>(static_cast<uint16_t>(r.list_index)) << 16);
  std::copy(std::begin(r.name), std::end(r.name), e.name);
  e.flag = r.dir_bits;
  e.kind = r.link_kind;
  e.third = r.attr2;
  e.level = r.road_class;
  return e;
}

// Undoes from_answer for tmq_loc_Reset; the int16_t casts turn a low half of 0xFFFF back into link
// -1.
TmqLocNearbyRoad to_answer(const TmqHcNearbyRoad& e) {
  TmqLocNearbyRoad r = {};
  r.cell = static_cast<int32_t>(e.road);
  r.link = static_cast<int16_t>(e.second & 0xFFFF);
  r.list_index = static_cast<int16_t>(e.second >> 16);
  std::copy(e.name, e.name + 20, r.name);
  r.dir_bits = e.flag;
  r.link_kind = e.kind;
  r.attr2 = e.third;
  r.road_class = e.level;
  return r;
}

void gather_from_positioning(TmqHcLocState* L) {
  TmqHcNearbyChoice& c = L->nearby;
  TmqLocNearbyRoads answer = {};
  // Without a positioning handle n is 0, so the list stays empty and the pick reports no choice.
  const int n = L->positioning != nullptr ? tmq_loc_GetNearbyRoads(L->positioning, &answer, 0, 0, 0) : 0;
  c.count = 0;
  for (int i = 0; i < n && i < kNearbyChoiceMax; ++i) {
    c.roads[i] = from_answer(answer.roads[i]);
    c.roads[i].index = static_cast<int16_t>(i);
    c.count = static_cast<int16_t>(i + 1);
  }
}

void gather_from_host(TmqHcLocState* L, void* core) {
  TmqHcNearbyChoice& c = L->nearby;
  // Must come before the request: the answer may arrive before the wait begins, and clearing the
  // event later would lose its signal.
  plat::reset_event(c.event);
  const TmqGpsFix& f = L->input.lastFix;
  TmqNearbyRequest req = {};
  req.x = f.x;
  req.y = f.y;
  // Turns an angle counted anticlockwise from east into a compass bearing: 0 gives 90, 90 gives 0,
  // 180 gives 270.
  req.bearing = std::abs(450 - f.course) % 360;
  req.speed = static_cast<int32_t>(L->outputBuffer.speed * kMphToKmh);
  req.utcTime = f.utcTime;
  c.request(&req, tmq_hc_loc_OnNearbyRoads, core, &c.requestId);
  plat::wait(c.event, c.waitMs);
  // An answer with a non-zero id that comes after the time-out no longer matches, so it cannot
  // change the list during the pick.
  c.requestId = 0;
}

}  // namespace

int tmq_hc_loc_PickNearbyPair(TmqHcNearbyChoice* c) {
  c->first = c->second = -1;
  if (c->count < 2) return none(c);
  int code = kNearbyNoChoice;
  // List order beats class order: a level 3 road with a non-zero flag at index 0 sets
  // kNearbyLevel3 even if index 1 has kind 6. Within one entry, kind is tested first, then flag,
  // then level.
  for (int i = 0; i < c->count && code == kNearbyNoChoice; ++i) {
    const TmqHcNearbyRoad& e = c->roads[i];
    if (e.kind == kKindParallelMain) {
      code = kNearbyParallelMain;
    } else if (parallel_side(e.kind)) {
      code = kNearbyParallelSide;
    } else if (e.flag == 0) {
      code = kNearbyFlag0;
    } else if (e.level == kLevelOwnClass) {
      code = kNearbyLevel3;
    }
    if (code != kNearbyNoChoice) c->first = static_cast<int16_t>(i);
  }
  if (code == kNearbyNoChoice) return none(c);
  const TmqHcNearbyRoad& a = c->roads[c->first];
  for (int i = 0; i < c->count && c->second < 0; ++i) {
    if (i == c->first || !differs(a, c->roads[i])) continue;
    const uint8_t k = c->roads[i].kind;
    // A parallel pair needs one road of each side. With kinds 1, 2, 6 the first is index 0, index
    // 1 is passed over and the second is index 2. The other codes take the first entry that
    // differs.
    if (code == kNearbyParallelMain && !parallel_side(k)) continue;
    if (code == kNearbyParallelSide && k != kKindParallelMain) continue;
    c->second = static_cast<int16_t>(i);
  }
  if (c->second < 0) return none(c);
  if (code == kNearbyParallelSide || code == kNearbyParallelMain) {
    // A named road goes ahead of an unnamed one. The code describes the first road, so it follows
    // the swap: an unnamed kind 6 and a named kind 1 turn kNearbyParallelMain into
    // kNearbyParallelSide.
    if (c->roads[c->first].name[0] == 0 && c->roads[c->second].name[0] != 0) {
      std::swap(c->first, c->second);
      code = code_of_kind(c->roads[c->first].kind);
      if (code == kNearbyNoChoice) return none(c);
    }
  }
  return code;
}

// In the host's mode this blocks the caller for up to waitMs, and needs both the request function
// and the event to be set up beforehand.
int tmq_hc_loc_ChooseNearbyRoad(void* core) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return kNearbyNoChoice;
  TmqHcNearbyChoice& c = L->nearby;
  if (tmq_hc_GetCatalogMode() == 0) {
    gather_from_positioning(L);
  } else {
    if (c.event == nullptr || c.request == nullptr) return none(&c);
    gather_from_host(L, core);
  }
  return tmq_hc_loc_PickNearbyPair(&c);
}

intptr_t tmq_hc_loc_OnNearbyRoads(int32_t phase, void*, const void* roads, int32_t stride, int32_t count,
                                  int32_t request_id) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return 0;
  TmqHcNearbyChoice& c = L->nearby;
  if (request_id != c.requestId) return request_id;
  if (roads != nullptr && c.waitMs > 0 && c.request != nullptr) {
    if (c.event == nullptr) return 0;
    // A longer host record is accepted and only its first 80 bytes are copied; a shorter one would
    // be read past its end.
    if (phase == 0 && stride >= static_cast<int32_t>(sizeof(TmqHcNearbyRoad))) {
      const int32_t n = std::clamp<int32_t>(count, 0, kNearbyChoiceMax);
      const auto* bytes = static_cast<const uint8_t*>(roads);
      for (int32_t i = 0; i < n; ++i) {
        std::memcpy(&c.roads[i], bytes + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof(TmqHcNearbyRoad));
        // Ends the name within its array whatever the host sent, as differs compares it as a
        // string.
        c.roads[i].name[31] = 0;
        c.roads[i].index = static_cast<int16_t>(i);
      }
      c.count = static_cast<int16_t>(n);
    }
  }
  // Only the closing call without roads wakes gather_from_host; delivering roads does not.
  if (c.event != nullptr && roads == nullptr) return plat::set_event(c.event) ? 1 : 0;
  return reinterpret_cast<intptr_t>(c.event);
}

int tmq_hc_loc_SwitchRoad(void*, int take_first, int online) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || L->nearby.count < 2) return kNearbyTooFew;
  TmqHcNearbyChoice& c = L->nearby;
  const int16_t pick = take_first ? c.first : c.second;
  if (pick >= 0 && pick < c.count) {
    const TmqHcNearbyRoad& e = c.roads[pick];
    if (online) {
      const TmqLocUpdateHooks& h = tmq_hc_loc_GetUpdateHooks();
      if (h.online_switch_road != nullptr) h.online_switch_road(h.ctx, e.road, e.second);
    } else if (L->positioning != nullptr) {
      const TmqLocNearbyRoad r = to_answer(e);
      tmq_loc_Reset(L->positioning, 1, &r, &L->matched.output);
    }
  }
  // A choice serves once: the next call returns kNearbyTooFew until roads are gathered again.
  c.count = 0;
  return 0;
}

void tmq_hc_loc_SetNearbyRoadService(TmqNearbyRequestFn request) {
  if (TmqHcLocState* L = tmq_hc_loc_GetState()) L->nearby.request = request;
}

void tmq_hc_loc_SetNearbyRoadWait(uint32_t wait_ms) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return;
  L->nearby.waitMs = wait_ms;
  // Created once and kept, so later calls change only the time-out. With a time-out of 0 the
  // callback stores no roads.
  if (L->nearby.event == nullptr) L->nearby.event = plat::create_event(true, false);
}
