// Guidance start-up, shutdown and parameters.
#include "guide/guide_params.h"

#include <cstring>
#include <new>

#include "dal/data_path.h"
#include "guide/facility_list.h"

namespace {

// Filled by tmq_gd_Init and handed out by tmq_gd_RoadNetCallbacks only while g_installed is set.
TmqRoadNetCallbacks g_callbacks{};
bool g_installed = false;

// Bit of the flag word: parameters 100-109 from bit 8, 200-204 from bit 18.
constexpr int kFlag100 = 8;
// Layout of the flag word: bits 0-6 hold parameter 0, bit 7 parameter 5, bits 8-17 parameters
// 100-109, bits 18-22 parameters 200-204, bit 23 parameter 3, bit 24 parameter 400 and bits 25-27
// parameter 420. A new flag must not overlap these.
constexpr int kFlag200 = 18;
constexpr int kFlagP5 = 7;
constexpr int kFlagP3 = 23;
constexpr int kFlagP400 = 24;
constexpr int kFlagP420 = 25;
// Bit of the second word: parameters 422-428 from bit 8.
constexpr int kSecond422 = 8;

void set_bit(uint32_t& w, int bit, bool on) { w = on ? (w | (1u << bit)) : (w & ~(1u << bit)); }

TmqGuideWork* work_of(TmqGuideEngine* e) { return e != nullptr ? e->work : nullptr; }

}  // namespace

// Values are masked or narrowed to their field, not range-checked; -1 means no work area or an
// unknown id, and then nothing has changed.
int tmq_gd_SetParam(TmqGuideEngine* engine, int32_t id, intptr_t value) {
  TmqGuideWork* w = work_of(engine);
  if (w == nullptr) return -1;
  TmqGuideParams& p = w->params;
  if (id == 0) {
    // Seven bits are kept, so 100 is stored as it is while 200 would become 72.
    p.flags = (p.flags & ~0x7Fu) | (static_cast<uint32_t>(value) & 0x7F);
  } else if (id == 1) {
    // A value of 1 is stored as 2 and also reads back as 2.
    p.param1 = static_cast<uint8_t>(value == 1 ? 2 : value);
  } else if (id == 2) {
    p.param2 = static_cast<uint8_t>(value);
  } else if (id == 3) {
    // Switches differ in what turns them on: parameters 3, 100-109 and 400 need exactly 1, 200-204
    // take any nonzero value, and 5 and 422-428 look at the lowest bit. A value of 2 thus clears
    // 100, sets 200 and clears 422.
    set_bit(p.flags, kFlagP3, value == 1);
  } else if (id == 4) {
    // Zero or a negative value leaves the old look-ahead in place, yet the call still returns 0.
    if (value > 0) p.lookAhead = static_cast<int32_t>(value);
  } else if (id == 5) {
    set_bit(p.flags, kFlagP5, (value & 1) != 0);
  } else if (id >= 100 && id <= 109) {
    set_bit(p.flags, kFlag100 + (id - 100), value == 1);
  } else if (id >= 200 && id <= 204) {
    set_bit(p.flags, kFlag200 + (id - 200), value != 0);
  } else if (id >= 300 && id <= 307) {
    w->hostWords[id - 300] = value;
  } else if (id == 400) {
    set_bit(p.flags, kFlagP400, value == 1);
  } else if (id == 420) {
    p.flags = (p.flags & ~(7u << kFlagP420)) | ((static_cast<uint32_t>(value) & 7) << kFlagP420);
  } else if (id == 421) {
    p.second = (p.second & ~0xFFu) | (static_cast<uint32_t>(value) & 0xFF);
  } else if (id >= 422 && id <= 428) {
    // Parameter 428 lands in bit 14, above the eight bits of parameter 421.
    set_bit(p.second, kSecond422 + (id - 422), (value & 1) != 0);
  } else {
    return -1;
  }
  return 0;
}

// Reads the stored form, so switches come back as 0 or 1 whatever value set them. For an unknown
// id `out` is not written.
int tmq_gd_GetParam(TmqGuideEngine* engine, int32_t id, intptr_t* out) {
  TmqGuideWork* w = work_of(engine);
  if (w == nullptr || out == nullptr) return -1;
  const TmqGuideParams& p = w->params;
  auto bit = [](uint32_t word, int b) -> intptr_t { return (word >> b) & 1; };
  if (id == 0) {
    *out = p.flags & 0x7F;
  } else if (id == 1) {
    *out = p.param1;
  } else if (id == 2) {
    *out = p.param2;
  } else if (id == 3) {
    *out = bit(p.flags, kFlagP3);
  } else if (id == 4) {
    *out = p.lookAhead;
  } else if (id == 5) {
    *out = bit(p.flags, kFlagP5);
  } else if (id >= 100 && id <= 109) {
    *out = bit(p.flags, kFlag100 + (id - 100));
  } else if (id >= 200 && id <= 204) {
    *out = bit(p.flags, kFlag200 + (id - 200));
  } else if (id >= 300 && id <= 302) {
    *out = w->hostWords[id - 300];
  } else if (id == 400) {
    *out = bit(p.flags, kFlagP400);
  } else if (id == 420) {
    *out = (p.flags >> kFlagP420) & 7;
  } else if (id == 421) {
    *out = p.second & 0xFF;
  } else if (id >= 422 && id <= 428) {
    *out = bit(p.second, kSecond422 + (id - 422));
  } else {
    return -1;
  }
  return 0;
}

// The pointer leads into the work area itself: writes through it bypass the masking in
// tmq_gd_SetParam, and the next tmq_gd_Init resets what it points to.
TmqGuideParams* tmq_gd_GetParamBlock(TmqGuideEngine* engine) {
  TmqGuideWork* w = work_of(engine);
  return w != nullptr ? &w->params : nullptr;
}

// Returns -1 without an engine, and 1 without a work area, with a negative via-point count or when
// memory runs out.
int tmq_gd_Init(TmqGuideEngine* engine) {
  if (engine == nullptr) return -1;
  TmqGuideWork* w = engine->work;
  if (w == nullptr || engine->maxViaPoints < 0) return 1;
  // A second start-up gives the first one's block back.
  if (w->segmentBlock != nullptr) tmq_dal_free(w->segmentBlock);
  // Both pointers are read from the work area before it is wiped, so on the first start-up it must
  // already be zeroed; stray bytes would be freed as blocks.
  if (w->facilities != nullptr) tmq_dal_free(w->facilities);
  std::memset(w, 0, sizeof *w);
  // One block: the distance table, the time table and the segment table.
  const int32_t segments = engine->maxViaPoints + 1;
  // Rounded to 8 bytes: the data heap places its next block right after it.
  const int32_t size = (segments * static_cast<int32_t>(2 * sizeof(int32_t) + sizeof(TmqGuideSegment)) + 7) & ~7;
  uint8_t* block = static_cast<uint8_t*>(tmq_dal_alloc(size));
  if (block == nullptr) return 1;
  std::memset(block, 0, static_cast<size_t>(size));
  w->segmentBlock = block;
  // With 5 segments the times start at byte 20 and the segment table at byte 40. The tables are
  // views into one block, so only segmentBlock is ever freed.
  w->segmentDistances = reinterpret_cast<int32_t*>(block);
  w->segmentTimes = w->segmentDistances + segments;
  w->ring.segments = reinterpret_cast<TmqGuideSegment*>(w->segmentTimes + segments);
  for (int32_t i = 0; i < segments; ++i) new (&w->ring.segments[i]) TmqGuideSegment{};
  // All positions on the first entry: the ring starts out empty.
  w->ring.head = w->ring.first = w->ring.end = w->ring.entries;
  // Needed after the memset, which leaves the slots with type 0 instead of the empty type 12.
  tmq_gd_ResetObjects(&w->objects);
  tmq_gd_InitSummary(&w->summary, &w->counts);
  // Parameters not listed here, such as 3, 5, 102 and 300-307, keep the 0 from the memset.
  static constexpr struct {
    int32_t id;
    intptr_t value;
  } kDefaults[] = {{0, 100}, {1, 2},   {2, 75},  {100, 1}, {101, 1}, {103, 1}, {104, 1}, {105, 1}, {106, 1}, {107, 1},
                   {108, 1}, {109, 1}, {200, 0}, {201, 0}, {202, 0}, {203, 0}, {204, 0}, {400, 1}, {420, 0}, {421, 60},
                   {422, 0}, {423, 0}, {424, 0}, {425, 0}, {426, 0}, {427, 0}, {428, 1}, {4, 6000}};
  // Goes through tmq_gd_SetParam so that the defaults are packed exactly like values set later.
  for (const auto& d : kDefaults) tmq_gd_SetParam(engine, d.id, d.value);
  g_callbacks = TmqRoadNetCallbacks{};
  g_callbacks.currentLink = tmq_dal_get_current_link;
  g_callbacks.linksAhead = tmq_dal_get_links_ahead;
  g_callbacks.shapeAhead = tmq_dal_get_shape_ahead;
  g_callbacks.linkShape = tmq_dal_get_link_shape;
  g_callbacks.linkRefs = tmq_dal_get_link_refs;
  g_callbacks.expandLink = tmq_dal_expand_link;
  g_callbacks.readLink = tmq_dal_read_link;
  g_callbacks.mapLinkToLevel = tmq_dal_map_link_to_level;
  g_callbacks.findLinkOnRoute = tmq_dal_find_link_on_route;
  g_callbacks.linkExpansion = tmq_dal_get_link_expansion;
  g_callbacks.matchLinksInRect = tmq_dal_match_links_in_rect;
  g_installed = true;
  // Without a matched position yet the mode is 0; the guidance module copies it again when it
  // takes up a new route.
  w->runMode = engine->matched != nullptr ? engine->matched->navMode : 0;
  w->flags2 &= ~kGuideArrived;
  return 0;
}

// Holds no streams to close; it only tells a null engine from a real one.
int tmq_gd_CloseDataStreams(TmqGuideEngine* engine) { return engine != nullptr ? 0 : -1; }

int tmq_gd_Shutdown(TmqGuideEngine* engine) {
  if (engine == nullptr) return -1;
  TmqGuideWork* w = engine->work;
  if (w != nullptr && w->segmentBlock != nullptr) {
    tmq_dal_free(w->segmentBlock);
    // Cleared so that a second shutdown or a later start-up does not free the block again; the
    // table pointers go too, since they point into it.
    w->segmentBlock = nullptr;
    w->segmentDistances = w->segmentTimes = nullptr;
    w->ring.segments = nullptr;
    w->ring.segmentCount = 0;
  }
  tmq_gd_CloseDataStreams(engine);
  // The facility list is an allocation of its own, not part of the segment block.
  tmq_gd_FreeFacilityList(engine);
  g_installed = false;
  return 0;
}

namespace {
// The functions below take no engine and work on the registered one. Without it the queries answer
// 0 and the setters do nothing.
TmqGuideWork* current_work() { return work_of(tmq_gd_GetEngine()); }
}  // namespace

int tmq_gd_IsArrived() {
  const TmqGuideWork* w = current_work();
  return w != nullptr && (w->flags2 & kGuideArrived) ? 1 : 0;
}
// Changes its own bit only, so the resync request in the same word survives.
void tmq_gd_SetArrived(int on) {
  if (TmqGuideWork* w = current_work()) w->flags2 = on ? (w->flags2 | kGuideArrived) : (w->flags2 & ~kGuideArrived);
}
int tmq_gd_IsResyncRequested() {
  const TmqGuideWork* w = current_work();
  return w != nullptr && (w->flags2 & kGuideResync) ? 1 : 0;
}
void tmq_gd_SetResyncRequest(int on) {
  if (TmqGuideWork* w = current_work()) w->flags2 = on ? (w->flags2 | kGuideResync) : (w->flags2 & ~kGuideResync);
}

// Null before the first successful start-up and again after shutdown, so callers must check the
// result.
const TmqRoadNetCallbacks* tmq_gd_RoadNetCallbacks() { return g_installed ? &g_callbacks : nullptr; }
