// Stand-in for the engine data catalogue, the route-shape item parser and the
// modules' option and reset handling until those modules are built: start-up
// steps succeed, options answer "not ready", resets have nothing to reset.
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

int ok(TmqContext*) { return 0; }
int option(int, intptr_t) { return 33; }
void nothing() {}
void nothing1(int) {}
void no_features(const int32_t*) {}
int no_record(const uint8_t*) { return 33; }
int parse(const void*, int, int*, void*) { return 0; }
// A renderer or route planning that is not linked: nothing is drawn or planned.
int not_ready(uint32_t) { return 33; }
int not_ready2(uint32_t, intptr_t) { return 33; }
int not_ready2_value(intptr_t) { return 33; }
uint32_t* flag_word() { return nullptr; }
void suspend() {}
void received(intptr_t) {}
void route_reset(int) {}

}  // namespace

void tmq_cat_FillCoreHooks(TmqModuleHooks* h) {
  h->catalogueStart = ok;
  h->moduleOption = option;
  h->storesFreeMapItems = nothing;
  h->poiReset = nothing1;
  h->locReset = nothing1;
  h->avoidedRoadsReset = nothing1;
  h->routeFacadeReset = nothing;
  h->rendererListFeatures = no_features;
  h->locSetRecord = no_record;
  h->parseItems = parse;
  h->rendererMarkDirty = not_ready;
  h->rendererSetParam = not_ready2;
  h->displayFlagWord = flag_word;
  h->rendererSuspendDraw = suspend;
  h->routeReceivedData = received;
  h->routeReset = route_reset;
}

const TmqProc* tmq_cat_StandIns(size_t* count) {
  static const TmqProc kStandIns[] = {
      tmq_AsProc(ok),        tmq_AsProc(option),     tmq_AsProc(nothing),          tmq_AsProc(nothing1),
      tmq_AsProc(no_features), tmq_AsProc(no_record), tmq_AsProc(parse),           tmq_AsProc(not_ready),
      tmq_AsProc(not_ready2), tmq_AsProc(not_ready2_value), tmq_AsProc(flag_word), tmq_AsProc(suspend),
      tmq_AsProc(received),  tmq_AsProc(route_reset),
  };
  if (count != nullptr) *count = sizeof kStandIns / sizeof kStandIns[0];
  return kStandIns;
}
