// Access to the engine through the context, and the shared helpers.
#include "plugin/plugin_access.h"

#include <atomic>
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/shell.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "util/byte_io.h"

namespace {

TmqContext* g_context = nullptr;
constexpr uint32_t kPauseStepMs = 50;

ByteSpan config_span(const uint8_t* config) { return ByteSpan(config, config ? plugin_cfg::kRecordSize : 0); }

}  // namespace

void tmq_plugin_SetContext(TmqContext* context) { g_context = context; }
TmqContext* tmq_plugin_GetContext() { return g_context; }

void* tmq_plugin_GetInterface(int id) {
  TmqContext* c = g_context;
  return c && c->getModule ? c->getModule(c, static_cast<uint32_t>(id)) : nullptr;
}

void* tmq_plugin_GetBlock(int number) {
  TmqContext* c = g_context;
  if (!c) return nullptr;
  if (number == TMQ_HMI_BLOCK_PLUGIN_STATE) return c->pluginState;
  return c->hmiBlocks && c->hmiBlocks->accessor ? c->hmiBlocks->accessor(c, number) : nullptr;
}

TmqPortApi* tmq_plugin_PortApi() { return static_cast<TmqPortApi*>(tmq_plugin_GetInterface(TMQ_ID_PORT)); }
TmqHcLocApi* tmq_plugin_LocApi() { return static_cast<TmqHcLocApi*>(tmq_plugin_GetInterface(TMQ_ID_LOC)); }

TmqPluginState* tmq_plugin_State() {
  return static_cast<TmqPluginState*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_PLUGIN_STATE));
}
TmqPluginReceiver* tmq_plugin_Receiver() {
  TmqPluginState* s = tmq_plugin_State();
  return s ? static_cast<TmqPluginReceiver*>(s->receiver) : nullptr;
}
TmqPluginWork* tmq_plugin_Work() {
  TmqPluginState* s = tmq_plugin_State();
  return s ? static_cast<TmqPluginWork*>(s->work) : nullptr;
}
uint8_t* tmq_plugin_Flags() {
  TmqPluginState* s = tmq_plugin_State();
  return s ? s->flags : nullptr;
}

int tmq_plugin_SaveNaviParams(uint32_t parts) {
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_SERVICES));
  TmqFn save = services ? services->slot[kServiceSlotSaveNaviParams] : nullptr;
  return save ? reinterpret_cast<int (*)(uint32_t)>(save)(parts) : -1;
}

uint8_t tmq_plugin_ConfigU8(const uint8_t* config, int at) { return config_span(config).u8(at); }
uint16_t tmq_plugin_ConfigU16(const uint8_t* config, int at) { return config_span(config).u16(at); }
int32_t tmq_plugin_ConfigI32(const uint8_t* config, int at) { return config_span(config).i32(at); }
std::string tmq_plugin_ConfigText(const uint8_t* config, int at, int size) {
  ByteSpan field = config_span(config).sub(at, size);
  size_t n = 0;
  while (n < field.size && field.data[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field.data), n);
}
uint8_t* tmq_plugin_StateEntry(int entry, void* state) {
  auto* entries = static_cast<void**>(state != nullptr ? state : tmq_plugin_GetBlock(TMQ_HMI_BLOCK_STATE));
  return entries ? static_cast<uint8_t*>(entries[entry]) : nullptr;
}

const uint8_t* tmq_plugin_Settings() { return tmq_plugin_StateEntry(0); }

bool tmq_plugin_MapPageUp() {
  const uint8_t* run = tmq_plugin_StateEntry(TMQ_HMI_ENTRY_PAGE_10);
  return run && run[TMQ_HMI_RUN_STARTUP_STATE] == TMQ_HMI_RUN_MAP_ENTERED;
}

const uint8_t* tmq_plugin_Config() { return static_cast<const uint8_t*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_CONFIG)); }

int tmq_plugin_GetPositionSource() {
  const int32_t word = tmq_plugin_ConfigI32(tmq_plugin_Config(), plugin_cfg::kSettingWord);
  return static_cast<int>((static_cast<uint32_t>(word) / 1000) % 10);
}

bool tmq_plugin_SenderMode(const uint8_t* config) {
  const uint8_t flags = tmq_plugin_ConfigU8(config, plugin_cfg::kProtocolFlags);
  return flags % 10 == 1 && (flags / 10) % 10 != 1;
}

bool tmq_plugin_ParserHandsOver(const uint8_t* config) {
  const uint8_t flags = tmq_plugin_ConfigU8(config, plugin_cfg::kProtocolFlags);
  return flags % 10 == 0 || (flags / 10) % 10 == 1;
}

const char* tmq_plugin_Log(const char* format, ...) { return format; }

bool tmq_plugin_TakeLock(TmqPluginHandle lock, uint32_t ms) {
  TmqPortApi* port = tmq_plugin_PortApi();
  return lock && port && port->wait && port->wait(lock, ms) == 0;
}

void tmq_plugin_ReleaseLock(TmqPluginHandle lock) {
  TmqPortApi* port = tmq_plugin_PortApi();
  if (lock && port && port->setEvent) port->setEvent(lock);
}

bool tmq_plugin_Pause(uint32_t ms) {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  while (ms > 0) {
    if (r && r->stop.load()) return false;
    const uint32_t step = ms < kPauseStepMs ? ms : kPauseStepMs;
    plat::sleep_ms(step);
    ms -= step;
  }
  return !(r && r->stop.load());
}

namespace {
constexpr uint32_t kJoinSliceMs = 10;
std::atomic<int> g_joining{0};
}  // namespace

void tmq_plugin_JoinThread(plat::Handle& thread) {
  if (!thread) return;
  g_joining.fetch_add(1);
  while (plat::wait(thread, kJoinSliceMs) == plat::kWaitTimeout) {
    plat::MSG unused;
    plat::PeekMessage(&unused, nullptr, 0, 0, plat::PM_NOREMOVE);
  }
  g_joining.fetch_sub(1);
  plat::close_handle(thread);
  thread = nullptr;
}

bool tmq_plugin_JoiningThreads() { return g_joining.load() > 0; }
