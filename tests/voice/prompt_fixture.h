// Prompt events over a guidance work area whose ring holds a straight run of
// equal links: objects are placed at chosen distances and ring entries, so
// that each rule of the event list can be set up in a few lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "guide/guide.h"
#include "voice/prompt_events.h"

namespace prompttest {

using namespace prompt_event;

struct PromptRig {
  std::unique_ptr<TmqGuideWork> work = std::make_unique<TmqGuideWork>();
  TmqMatchedPos matched{};
  TmqRouteStore route;  // a planned route as far as the prompt rules ask
  TmqGuideEngine engine;
  TmqVoiceGuide vg;

  // `links` ring entries of `length` metres at `speed` km/h and road class 1.
  explicit PromptRig(int links = 40, int32_t length = 100, int32_t speed = 50) {
    engine.work = work.get();
    engine.matched = &matched;
    route.valid = 1;
    route.head.segmentCount = 1;
    engine.route = &route;
    TmqRouteRing& r = work->ring;
    r.head = r.first = r.end = r.entries;
    tmq_gd_ResetObjects(&work->objects);
    for (int i = 0; i < links; ++i) {
      TmqRouteRingEntry e{};
      e.w[0] = 1;
      ring_entry::put(e.w[1], 0, 16, static_cast<uint32_t>(i + 1));
      ring_entry::set_length(e, length);
      ring_entry::put(e.w[2], 22, 8, static_cast<uint32_t>(speed));
      ring_entry::put(e.w[3], 18, 3, 1);
      EXPECT_EQ(tmq_gd_RingPush(&r, &e), 0);
    }
    // Guidance's defaults: far point 2 km, waypoint window 75 m, side roads on.
    work->params.param1 = 2;
    work->params.param2 = 75;
    work->params.flags = 100u | (1u << 17);
    vg.guide = &engine;
    EXPECT_EQ(tmq_voice_InitPromptTables(&vg), 0);
    matched.output.linkId = 1;
    matched.output.cellId = 1;
  }

  TmqGuideObject& put(int slot, int type, int sub, int32_t distance, int32_t gap, int turn = 2, int16_t ring = 0) {
    TmqGuideObject& o = work->objects.slots[slot];
    tmq_gd_ClearObject(&o);
    o.common.type = static_cast<uint8_t>(type);
    guide_object::set_sub_kind(o.common, sub);
    o.common.direction = static_cast<uint8_t>(turn);
    o.common.distanceAhead = distance;
    o.common.gap = gap;
    o.common.maneuver = 1;
    o.common.valid = 1;
    o.fromRing = ring;
    o.toRing = static_cast<int16_t>(ring + 1);
    return o;
  }
  void speed(int kmh) { matched.output.speed = kmh * 1000; }
  void switch_param(int id, int value) { ASSERT_EQ(tmq_gd_SetParam(&engine, id, value), 0); }

  int count() const { return vg.eventCount; }
  const TmqPromptEvent& at(int i) const { return vg.events[i]; }
};

inline TmqPromptEvent event(int slot, int kind, int subKind, int32_t start, int32_t end, int level = 2) {
  TmqPromptEvent e{0, start, end};
  set_slot(e, slot);
  set_kind(e, kind);
  set_sub_kind(e, subKind);
  set_level(e, level);
  set_code(e, start / 100);
  return e;
}

}  // namespace prompttest
