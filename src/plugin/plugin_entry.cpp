// The plug-in's exports, its state block, its table of operations and what it
// does at the start-up and shutdown stages.
#include <cstring>
#include <new>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/engine_creation.h"
#include "core/port_api.h"
#include "core/shell.h"
#include "core/startup.h"
#include "core/startup_links.h"
#include "platform/export.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/card_watch.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/dead_reckoning/ins_input.h"
#include "plugin/gps_input.h"
#include "plugin/head_unit.h"
#include "plugin/page_creation.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_hooks.h"
#include "plugin/plugin_variant.h"
#include "plugin/position_sender.h"
#include "plugin/request_intake.h"
#include "plugin/voice_output.h"

namespace {

constexpr int kEntryHandledNot = 2;
constexpr int kInitKeepCalling = 1;
constexpr uint32_t kCreateSensorQueue = 0x200000;
constexpr int kStageCreateParams = 6;
constexpr int kStageWindow = 8;
constexpr int kStageCoreReady = 18;
constexpr int kStageHostInput = 20;
constexpr int kStageStop = 21;
constexpr int kPageManagerStartOp = 35;
constexpr int16_t kHostInputPauseMs = 5;
constexpr int16_t kHostStrokeWaitMs = 500;
constexpr int kServiceSlotPageCreated = 61;
constexpr int kHostSlotWndProcResult = 15;
constexpr int kCfgZoomInKey = 1504;
constexpr int kCfgZoomOutKey = 1506;
constexpr int kHostMapScaleLevel = 29;
constexpr int kHostMapMaxScaleLevel = 30;
constexpr int32_t kVoiceModeDigits = 4;
constexpr uint32_t kVolumeCap = 65535;
constexpr uint32_t kMsgDeviceChange = 537;
constexpr double kKnotKmh = 1.852;

const char kInterfaceVersion[] = "201406";

TmqFreeFn g_free = nullptr;  // the allocator's release the state block came from

size_t align_up(size_t n, size_t a) { return (n + a - 1) / a * a; }

TmqHostApp* host_app() { return static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP)); }

int host_map_call(int slot) {
  TmqHostApp* host = host_app();
  TmqFn* table = host && host->getMapTable ? host->getMapTable() : nullptr;
  return table && table[slot] ? reinterpret_cast<int (*)()>(table[slot])() : 0;
}

const char* get_build_stamp() { return tmq_plugin_Variant().buildStamp; }
const char* get_interface_version() { return kInterfaceVersion; }

void page_manager_call(int op, int argument) {
  auto* pm = static_cast<TmqPageManagerOps*>(tmq_plugin_GetInterface(TMQ_ID_PAGE_MANAGER));
  if (pm && pm->op[op]) reinterpret_cast<int (*)(int)>(pm->op[op])(argument);
}

// Some head units want a shorter input pause and a longer stroke wait.
void set_host_input_params() {
  TmqHostApp* host = host_app();
  if (!host || !host->getInputParams || !host->setInputParams) return;
  TmqInputParams params{};
  if (!host->getInputParams(&params)) return;
  params.pauseMs = kHostInputPauseMs;
  params.strokeWaitMs = kHostStrokeWaitMs;
  host->setInputParams(&params);
}

void on_start();
void on_stop();

intptr_t on_task(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!tmq_plugin_GetInterface(TMQ_ID_PAGE_MANAGER)) return 0;
  // A step sent by a thread being stopped: the engine may be shutting down.
  if (message == kMsgPositionStep && tmq_plugin_JoiningThreads()) return 0;
  TmqPluginWork* work = tmq_plugin_Work();
  if (work && work->cardLostCount > 0) {
    if (TmqHostApp* host = host_app(); host && host->setWndProcResult) host->setWndProcResult(0);
    return 0;
  }
  const uint8_t* config = tmq_plugin_Config();
  uint8_t* flags = tmq_plugin_Flags();
  if (message == plat::WM_KEYDOWN && flags) {
    const uint16_t in = tmq_plugin_ConfigU16(config, kCfgZoomInKey);
    const uint16_t out = tmq_plugin_ConfigU16(config, kCfgZoomOutKey);
    if (wParam == in || wParam == out) {
      const int level = host_map_call(kHostMapScaleLevel);
      const int highest = host_map_call(kHostMapMaxScaleLevel);
      if ((wParam == in && level <= 1) || (wParam == out && level >= highest - 1)) flags[kFlagZoom] = 1;
    }
  }
  if (tmq_plugin_OnWindowMessage(window, message, wParam, lParam) != 0) return 0;
  switch (message) {
    case plat::WM_DESTROY:
      plat::PostQuitMessage(0);
      return 1;
    case plat::WM_PAINT:
      if (flags) flags[kFlagForeground] = 1;
      return 1;
    case plat::WM_CLOSE:
      if (tmq_plugin_Variant().deadReckoning) tmq_plugin_StopDr();
      return tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolEnable) != 0 &&
                     tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolCode) % 10 == 1
                 ? 0
                 : 1;
    case kMsgDeviceChange:
      tmq_plugin_OnDeviceChange(wParam, lParam);
      return 0;
    case plat::WM_COPYDATA:
      return tmq_plugin_TakeRequest(wParam, lParam) ? 0 : 1;
    case kMsgRequestHandOver:
      tmq_plugin_HandOverRequest();
      return 0;
    default:
      return 1;
  }
}

// The per-fix step's message: the dead-reckoning bookkeeping (display copy,
// pulse-fault watch, locator saves) with the GPS speed of the shared position.
intptr_t on_timer_task(TmqWnd, uint32_t message, uintptr_t, intptr_t) {
  if (message != kMsgPositionStep || !tmq_plugin_Variant().deadReckoning) return 1;
  double kmh = 0;
  if (TmqPluginReceiver* r = tmq_plugin_Receiver(); r && r->position) {
    TmqGpsFix fix;
    std::memcpy(&fix, r->position->payload, sizeof fix);
    kmh = fix.speed / 3600.0 * kKnotKmh;
  }
  tmq_plugin_OnDrPosition(kmh);
  return 1;
}

void on_start() {
  if (uint8_t* flags = tmq_plugin_Flags()) {
    flags[kFlagVoiceOff] = 0;
    flags[kFlagVoiceOff + 1] = 0;
  }
  // The position lock exists before the GPS side's threads first reach for it.
  tmq_plugin_InitSharedMessages();
  const TmqPluginVariant& variant = tmq_plugin_Variant();
  if (variant.topmost == TmqTopmostStore::kFlagByte5) {
    if (uint8_t* flags = tmq_plugin_Flags()) flags[kFlagTopmost] = 1;
  }
  if (variant.dayNightFromRegistry) tmq_plugin_ApplyDayNight();
  if (variant.muteFromRegistry) tmq_plugin_ApplyMute();
  if (variant.pageOp35AtStart) page_manager_call(kPageManagerStartOp, 0);
  if (tmq_plugin_SenderMode(tmq_plugin_Config())) tmq_plugin_StartSendThread();
  tmq_plugin_StartGps();
  if (variant.deadReckoning) tmq_plugin_StartDr();
  tmq_plugin_StartVoiceWatcher();
}

void on_stop() {
  tmq_plugin_StopVoiceWatcher();
  tmq_plugin_StopGps();
  const int32_t mode = tmq_plugin_ConfigI32(tmq_plugin_Config(), plugin_cfg::kVoiceMode);
  if (mode == 3 || mode == kVoiceModeDigits) tmq_plugin_VoiceReset();
}

void fill_table(TmqPluginTable* t) {
  t->op[TMQ_PLUGIN_OP_BUILD_STAMP] = reinterpret_cast<TmqPluginFn>(&get_build_stamp);
  t->op[TMQ_PLUGIN_OP_INTERFACE_VERSION] = reinterpret_cast<TmqPluginFn>(&get_interface_version);
  t->op[TMQ_PLUGIN_OP_PROGRESS] = nullptr;
  t->op[TMQ_PLUGIN_OP_START] = &on_start;
  t->op[TMQ_PLUGIN_OP_STOP] = &on_stop;
  t->op[TMQ_PLUGIN_OP_RESTART] = &tmq_plugin_Restart;
  // The engine calls it as int (int, table).
  t->op[TMQ_PLUGIN_OP_CHECK_CARD] = reinterpret_cast<TmqPluginFn>(&tmq_plugin_CheckCardOperation);
  t->op[TMQ_PLUGIN_OP_START_GPS] = &tmq_plugin_StartGps;
  t->op[TMQ_PLUGIN_OP_STOP_GPS] = &tmq_plugin_StopGps;
}

// Voice modes above 4 carry the software volume's floor and switch.
void apply_voice_mode(TmqPluginVoice* voice) {
  auto* config = static_cast<uint8_t*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_CONFIG));
  const int32_t mode = tmq_plugin_ConfigI32(config, plugin_cfg::kVoiceMode);
  if (!config || mode <= kVoiceModeDigits) return;
  if ((mode / 10) % 10 != 0) voice->softwareVolumeOff = 1;
  voice->volumeCap = kVolumeCap;
  voice->volumeFloor = static_cast<uint32_t>(mode * 10 - 40);
  voice->floorFactor = 65535.0 / (65535.0 - static_cast<double>(voice->volumeFloor));
  const int32_t four = kVoiceModeDigits;
  std::memcpy(config + plugin_cfg::kVoiceMode, &four, sizeof four);
}

}  // namespace

TmqPluginLayout tmq_plugin_Layout(int ringCapacity) {
  TmqPluginLayout l{};
  size_t at = sizeof(TmqPluginState);
  auto part = [&at](size_t size, size_t align) {
    at = align_up(at, align);
    const size_t start = at;
    at += size;
    return start;
  };
  l.receiver = part(sizeof(TmqPluginReceiver), alignof(TmqPluginReceiver));
  l.ring = part(static_cast<size_t>(ringCapacity), 1);
  l.satellites = part(sizeof(TmqSatBlock), alignof(TmqSatBlock));
  l.position = part(sizeof(TmqLocInput), alignof(TmqLocInput));
  l.table = part(sizeof(TmqPluginTable), alignof(TmqPluginTable));
  l.voice = part(sizeof(TmqPluginVoice), alignof(TmqPluginVoice));
  l.work = part(sizeof(TmqPluginWork), alignof(TmqPluginWork));
  l.page = part(kPluginPageBlockSize, alignof(void*));
  l.flags = part(kPluginFlagBytes, 1);
  l.size = align_up(at, alignof(std::max_align_t));
  return l;
}

NAVI_EXPORT int tmq_plugin_Init(TmqContext* context) {
  if (!context || !context->getModule) return kEntryHandledNot;
  auto* port = static_cast<TmqPortApi*>(context->getModule(context, TMQ_ID_PORT));
  tmq_plugin_SetContext(context);
  const uint8_t* config = tmq_plugin_Config();
  if (!port || !port->alloc || !port->free) return kEntryHandledNot;
  const int capacity = tmq_plugin_RingCapacity(tmq_plugin_ConfigU8(config, plugin_cfg::kPortDigits));
  const TmqPluginLayout l = tmq_plugin_Layout(capacity);
  auto* block = static_cast<uint8_t*>(port->alloc(l.size));
  // Without its state the plug-in stays out of the engine's way: answering 2
  // keeps the engine from calling it again.
  if (!block) return kEntryHandledNot;
  std::memset(block, 0, l.size);
  g_free = port->free;
  auto* state = new (block) TmqPluginState{};
  auto* receiver = new (block + l.receiver) TmqPluginReceiver{};
  auto* work = new (block + l.work) TmqPluginWork{};
  auto* table = new (block + l.table) TmqPluginTable{};
  auto* voice = new (block + l.voice) TmqPluginVoice{};
  state->work = work;
  state->receiver = receiver;
  state->voice = voice;
  state->table = table;
  state->page = block + l.page;
  state->flags = block + l.flags;
  state->mode = tmq_plugin_GetPositionSource();
  receiver->data = block + l.ring;
  receiver->capacity = static_cast<int16_t>(capacity);
  receiver->satellites = new (block + l.satellites) TmqSatBlock{};
  receiver->position = new (block + l.position) TmqLocInput{};
  context->pluginState = block;
  // The engine's parameter saves are open from the start: the first start's
  // defaults and the start-up's data versions are saved as they are made.
  tmq_plugin_SetDrFlag(1);
  fill_table(table);
  tmq_plugin_InstallHooks();
  tmq_plugin_RegisterVoiceCallbacks();
  tmq_plugin_InitSharedMessages();
  apply_voice_mode(voice);
  tmq_plugin_SetCardWatch(1);
  return kInitKeepCalling;
}

NAVI_EXPORT int tmq_plugin_Uninit(TmqContext*) {
  tmq_plugin_SetCardWatch(0);
  TmqContext* context = tmq_plugin_GetContext();
  auto* block = context ? static_cast<uint8_t*>(context->pluginState) : nullptr;
  if (!block) return kEntryHandledNot;
  // No thread of the plug-in may outlive its state.
  tmq_plugin_StopIns();
  tmq_plugin_StopHeartbeat();
  tmq_plugin_StopGps();
  tmq_plugin_StopSendThread();
  tmq_plugin_StopVoiceWatcher();
  tmq_plugin_PostPendingVoiceEnd();
  tmq_plugin_VoiceReset();
  tmq_plugin_FreePatches();
  auto* state = reinterpret_cast<TmqPluginState*>(block);
  static_cast<TmqPluginWork*>(state->work)->~TmqPluginWork();
  static_cast<TmqPluginReceiver*>(state->receiver)->~TmqPluginReceiver();
  context->pluginState = nullptr;
  if (g_free) g_free(block);
  g_free = nullptr;
  return kEntryHandledNot;
}

NAVI_EXPORT int tmq_plugin_OnCreateMode(int mode, void* page) {
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_SERVICES));
  if (services && services->slot[kServiceSlotPageCreated])
    reinterpret_cast<int (*)(int, void*)>(services->slot[kServiceSlotPageCreated])(mode, page);
  tmq_plugin_HookNewPage();
  return kEntryHandledNot;
}

NAVI_EXPORT int tmq_plugin_OnInitTask(int stage, TmqContext*, void* argument) {
  switch (stage) {
    case kStageCreateParams:
      if (argument && tmq_plugin_Variant().sensorQueue)
        static_cast<TmqCreateParams*>(argument)->createFlags |= kCreateSensorQueue;
      break;
    case kStageWindow:
      if (argument) {
        auto* info = static_cast<TmqWindowInfo*>(argument);
        info->hook1 = &on_task;
        info->hook2 = &on_timer_task;
      }
      break;
    case kStageCoreReady: {
      if (tmq_plugin_Variant().foregroundAtCoreReady) {
        if (TmqHostApp* host = host_app(); host && host->getMainWindow) {
          if (TmqWnd window = host->getMainWindow()) plat::SetForegroundWindow(static_cast<plat::HWND>(window));
        }
      }
      // A destination the voice assistant left while the navigation was not running.
      const uint8_t* config = tmq_plugin_Config();
      if (tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolEnable) != 0 &&
          tmq_plugin_ConfigU16(config, plugin_cfg::kProtocolCode) != 0)
        tmq_plugin_SendPttDestination();
      tmq_plugin_LoadPatches();
      break;
    }
    case kStageHostInput:
      if (tmq_plugin_Variant().setHostInputParams) set_host_input_params();
      break;
    case kStageStop: {
      // The heartbeat reads the host record, which goes before Uninit.
      tmq_plugin_StopHeartbeat();
      TmqPluginWork* work = tmq_plugin_Work();
      TmqPortApi* port = tmq_plugin_PortApi();
      if (work && port && port->closeThread) {
        for (TmqPluginHandle& t : work->inertialThreads) {
          if (t) port->closeThread(t);
          t = nullptr;
        }
      }
      if (tmq_plugin_SenderMode(tmq_plugin_Config())) tmq_plugin_StopSendThread();
      break;
    }
    default:
      break;
  }
  return kEntryHandledNot;
}
