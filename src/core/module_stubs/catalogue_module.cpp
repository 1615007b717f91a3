// Stand-in for the engine data catalogue, the route-shape item parser and the
// modules' option and reset handling until those modules are built: start-up
// steps succeed, options answer "not ready".
#include "core/module_hooks.h"

namespace {

int ok(TmqContext*) { return 0; }
int option(int, intptr_t) { return 33; }
void reset(uint32_t, intptr_t) {}
int parse(const void*, int, int*, void*) { return 0; }

}  // namespace

void tmq_cat_FillCoreHooks(TmqModuleHooks* h) {
  h->catalogueStart = ok;
  h->moduleOption = option;
  h->moduleOption2 = option;
  h->resetModules = reset;
  h->parseItems = parse;
}
