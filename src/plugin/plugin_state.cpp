// Reading the plug-in state block for the engine.
#include "plugin/plugin_state.h"

#include "core/module_hooks.h"

// The bounds test comes before the array read, so slot 9 or -1 gives null instead of memory
// outside the table.
TmqPluginFn tmq_plugin_StateOperation(const void* state, int slot) {
  const auto* s = static_cast<const TmqPluginState*>(state);
  if (s == nullptr || s->table == nullptr || slot < 0 || slot >= TMQ_PLUGIN_OP_COUNT) return nullptr;
  return s->table->op[slot];
}

// The address lies inside the voice record, so it is valid only while that record lives.
uint32_t* tmq_plugin_StateVolume(void* state) {
  auto* s = static_cast<TmqPluginState*>(state);
  return s != nullptr && s->voice != nullptr ? &s->voice->volume : nullptr;
}

void tmq_plugin_FillCoreHooks(TmqModuleHooks* hooks) {
  hooks->pluginOperation = &tmq_plugin_StateOperation;
  hooks->pluginVolume = &tmq_plugin_StateVolume;
}
