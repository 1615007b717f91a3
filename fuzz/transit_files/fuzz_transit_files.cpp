// The public-transit files. Input: a bundle (fuzz_util.h) of "ptdata.qvd" and
// the city files its directory names. Opened through the transit context;
// every city selected in turn and, for each, every record, list, id lookup
// and name of its tables read (at most 64 of each), and its timetable asked.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/port_api.h"
#include "fuzz_util.h"
#include "memory_port_files.h"
#include "poi/transit/bus_context.h"
#include "poi/transit/bus_journey.h"
#include "poi/transit/bus_queries.h"
#include "poi/transit/bus_timetable.h"

namespace {

// Builds the engine on the first call and hands the same context to every later input. A failure
// here aborts instead of returning, since no input has been read yet and nothing in it could be
// the cause.
TmqContext* Engine() {
  static TmqContext* ctx = [] {
    tmq_hc_ResetContextForTests();
    TmqContext* c = tmq_hc_GetContext();
    if (tmq_hc_InitCore(c, 0, nullptr) != 0) std::abort();
    // The port table lives in the core, so it is filled after the core is initialised and before
    // the engine is created from it.
    fuzz::MemoryPortFiles::Install(&c->core->portApi);
    TmqCreateParams params;
    tmq_hc_InitCreateParams(&params);
    params.createFlags |= TMQ_CF_TRANSIT;
    if (tmq_hc_CreateEngine(c, c->core, &params) != 0) std::abort();
    return c;
  }();
  return ctx;
}

// The queries and a journey over the first stops and lines.
void Query(int32_t stops) {
  static TmqBusLineDetail detail;
  static TmqBusPlan plans[kBusMaxPlans];
  static TmqBusStopInfo near[100];
  TmqBusLineItem lines[16];
  TmqBusPlatformInfo platforms[16];
  TmqBusPoint points[256];
  // Ids stay 0 when the city has fewer than two stops; the line path below is then asked for with
  // those zeros.
  int32_t ids[2] = {0, 0};
  for (int32_t i = 0; i < std::min(stops, 2); ++i) {
    tmq_bus_GetStopId(i, &ids[i]);
    tmq_bus_GetStopLines(ids[i], lines, 16);
  }
  for (int32_t l = 0; l < std::min<int32_t>(tmq_bus_Context()->block.lineCount, 4); ++l) {
    int32_t id = 0;
    if (tmq_bus_GetLineId(l, &id) != 0) continue;
    int16_t count = 0;
    tmq_bus_GetLineDetail(id, &detail);
    tmq_bus_GetLinePlatforms(id, platforms, 16, &count);
    // 16 is the capacity passed in, so a larger count would claim platforms beyond the array.
    if (count > 16) std::abort();
    if (tmq_bus_GetLinePathBetween(id, ids[0], ids[1], points, 256) > 256) std::abort();
  }
  int32_t x = 0, y = 0;
  if (tmq_bus_GetStopPosition(0, &x, &y) == 0 && tmq_bus_FindStopsNear(x, y, 5000, nullptr, near, 100, 0) > 100)
    std::abort();
  tmq_bus_FindLinesByName(u"1", lines, 16);
  TmqBusStopItem named[16];
  tmq_bus_FindStopsByName(u"a", named, 16);
  // A journey needs an origin and a destination, taken from the first two stops.
  if (stops < 2) return;
  TmqBusPlanRequest q{};
  q.originIds[0] = ids[0];
  q.destinationIds[0] = ids[1];
  q.originCount = q.destinationCount = 1;
  q.originX = q.destinationX = x;
  q.originY = q.destinationY = y;
  q.noStartTime = 1;
  int16_t count = 0;
  tmq_bus_PlanJourney(&q, plans, &count);
  // count also bounds the loop that times the plans, so it has to fit the array before that loop
  // indexes it.
  if (count > kBusMaxPlans) std::abort();
  // The timetable: calendars, rides between the first platforms, the plans timed.
  if (!tmq_bus_HasTimetable()) return;
  // Each calendar index is asked about a different day: index 0 about the first, index 3 about the
  // third day after it.
  for (int32_t c = 0; c < 4; ++c) tmq_bus_ServiceRunsOn(c, 20240603 + c);
  TmqBusRide ride{};
  for (int32_t l = 0; l < std::min<int32_t>(tmq_bus_Context()->block.lineCount, 4); ++l) {
    int32_t id = 0, a = 0, b = 0;
    if (tmq_bus_GetLineId(l, &id) != 0 || tmq_bus_GetPlatformId(0, &a) != 0 || tmq_bus_GetPlatformId(1, &b) != 0)
      continue;
    tmq_bus_NextRide(id, a, b, 20240603, 0, &ride);
  }
  for (int16_t k = 0; k < count; ++k) {
    TmqBusTimedPlan timed{};
    tmq_bus_TimePlan(&plans[k], 20240603, 480, &timed);
  }
}

// Reads the tables of whichever city the shared transit context holds at the moment, so a city
// must be opened or selected first. Loops are capped separately from the table counts, and the
// journey queries come last, reusing the capped stop count.
void ReadCity(TmqEngine* engine) {
  const int32_t stops = std::min(tmq_bus_GetStopCount(engine), 64);
  const TmqBusCityBlock& k = tmq_bus_Context()->block;
  uint8_t name[100];
  int32_t index = 0;
  for (int32_t i = 0; i < stops; ++i) {
    TmqBusStopRecord s{};
    if (tmq_bus_ReadStop(i, &s) != 0) continue;
    // A stop that reads successfully must have both counts in range: 0 to 8 linked stops and 0 to
    // 32 platforms.
    if (s.linkedCount < 0 || s.linkedCount > 8 || s.platformCount < 0 || s.platformCount > 32) std::abort();
    tmq_bus_FindStopIndex(s.id, &index);
    tmq_bus_ReadStopName(i, name, sizeof name);
    int16_t kind = 0;
    tmq_bus_GetStopKind(i, &kind);
  }
  for (int32_t i = 0; i < std::min<int32_t>(k.platformCount, 64); ++i) {
    TmqBusPlatformRecord p{};
    if (tmq_bus_ReadPlatform(i, &p) != 0) continue;
    if (p.lineCount > 128) std::abort();
    // A negative count is raised to 0 before the cast; cast directly, -1 would become an enormous
    // size and the allocation would throw.
    std::vector<uint16_t> lines(static_cast<size_t>(std::max<int16_t>(p.lineCount, 0)));
    if (p.lineCount > 0) tmq_bus_ReadIndexList(p.lineList, lines.data(), p.lineCount);
    tmq_bus_FindPlatformIndex(p.id, &index);
    tmq_bus_ReadPlatformName(i, name, sizeof name);
  }
  for (int32_t l = 0; l < std::min<int32_t>(k.lineCount, 64); ++l) {
    int32_t id = 0, first = 0, last = 0, count = 0, stopRefs = 0;
    if (tmq_bus_GetLineId(l, &id) == 0) tmq_bus_FindLineIndex(id, &index);
    tmq_bus_GetServiceHours(l, &first, &last);
    tmq_bus_ReadLineName(l, name, sizeof name);
    TmqBusSegmentRef segs[64];
    TmqBusStopRef refs[64];
    if (tmq_bus_GetLineSegmentRefs(l, segs, 64, &count, &stopRefs) == 0)
      for (int32_t s = 0; s < count; ++s) {
        TmqBusPoint pts[128];
        // Starting at 0 lets a failed read pass the check below, which then judges only what the
        // call wrote.
        int32_t n = 0;
        tmq_bus_GetSegmentPoints(segs[s].segment, pts, 128, &n);
        if (n > 128) std::abort();
      }
    // Clears the segment count left from the call above, so the check after the next call does not
    // see it.
    count = 0;
    tmq_bus_GetLineStopRefs(l, refs, 64, &count);
    if (count > 64) std::abort();
  }
  TmqBusAreaRecord area{};
  tmq_bus_ReadArea(0, &area);
  for (int32_t i = 0; i < std::min<int32_t>(k.placeCount, 16); ++i) {
    TmqBusPlaceRecord place{};
    tmq_bus_ReadPlace(i, &place);
  }
  char16_t city[20];
  tmq_bus_GetCityName(city);
  Query(stops);
}

}  // namespace

// Runs one bundle from folder to closed context. The engine outlives the input while the transit
// context does not: it is opened, read city by city, closed and then reset, so the next input
// starts from an empty one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TmqContext* ctx = Engine();
  std::string dir;
  fuzz::WriteBundleInPlace("transit", data, size, &dir);
  if (tmq_bus_SetDataFolder(dir.c_str(), static_cast<int32_t>(dir.size())) != 0) return 0;
  if (tmq_bus_Open(ctx->engine) == 0) ReadCity(ctx->engine);
  // Starts at 1 because opening has already led to one city being read. With nine cities, 1, 2 and
  // 3 are selected; a city that cannot be selected is skipped.
  for (int32_t c = 1; c < std::min(tmq_bus_GetCityCount(ctx->engine), 4); ++c)
    if (tmq_bus_SelectCity(c) == 0) ReadCity(ctx->engine);
  // Everything back to closed, also a context left without a city.
  tmq_bus_Close(ctx->engine);
  // Handles and arrays still held after the close are released by hand. The files need a null
  // check, while free accepts null. The context is then overwritten, so no stale pointer is left
  // to be released again on the next input.
  TmqBusContext* b = tmq_bus_Context();
  if (b->dataFile != nullptr) tmq_port_FileClose(b->dataFile);
  if (b->cityFile != nullptr) tmq_port_FileClose(b->cityFile);
  std::free(b->byX);
  std::free(b->byY);
  *b = TmqBusContext{};
  // With both handles closed above, a file still open here was leaked by the transit code, so the
  // run aborts.
  if (fuzz::MemoryPortFiles::OpenCount() != 0) std::abort();
  return 0;
}
