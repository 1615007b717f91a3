// The engine data catalogue's part of the module table, and the answers the
// table holds for every word no module fills with its own operation: the
// catalogue's start-up step creates the engine's stored-route catalogue and
// the route shape buffer, option queries no module carries out
// answer 33 (not ready), resets of modules without state have nothing to
// reset. The modules' fillers run after this one and replace what they have.
#include "core/module_hooks.h"

#include "core/context.h"
#include "core/routes/route_catalog.h"

namespace {

int start_catalogue(TmqContext* context) { return tmq_hc_CatalogCreate(context ? context->engine : nullptr); }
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
  h->catalogueStart = start_catalogue;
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

const TmqProc* tmq_cat_DefaultAnswers(size_t* count) {
  static const TmqProc kAnswers[] = {
      tmq_AsProc(option),     tmq_AsProc(nothing),          tmq_AsProc(nothing1),
      tmq_AsProc(no_features), tmq_AsProc(no_record), tmq_AsProc(parse),           tmq_AsProc(not_ready),
      tmq_AsProc(not_ready2), tmq_AsProc(not_ready2_value), tmq_AsProc(flag_word), tmq_AsProc(suspend),
      tmq_AsProc(received),  tmq_AsProc(route_reset),
  };
  if (count != nullptr) *count = sizeof kAnswers / sizeof kAnswers[0];
  return kAnswers;
}
