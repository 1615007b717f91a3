// The start-up driver: the stage protocol between the head-unit plug-in and the
// engine's life-cycle party, the single-instance rule, the host record, the main
// window, core and engine creation, the message loop and the shutdown.
#include "core/startup/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/census.h"
#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/main_window.h"
#include "platform/config.h"
#include "platform/instance.h"
#include "platform/memory.h"
#include "platform/window.h"

namespace {

char g_engineName[32] = "V5D003G004";

constexpr int kStagePluginTable = -2013;

// ---- single instance and the shared section ----

std::mutex g_instanceMutex;
plat::InstanceLock* g_instanceLock = nullptr;
bool g_otherInstance = false;
plat::Handle g_sharedMapping = nullptr;
TmqSharedSection* g_shared = nullptr;
TmqSharedSection g_localShared;

void FillDefaultNames(TmqSharedSection* s) {
  std::memset(s, 0, sizeof(*s));
  static const char16_t kClass[] = u"QUELVARD_NAVIGATION";
  static const char16_t kTitle[] = u"Varnoth";
  std::memcpy(s->className, kClass, sizeof(kClass));
  std::memcpy(s->title, kTitle, sizeof(kTitle));
}

// The section lives in a named mapping that every process of the user running
// this engine build in the same runtime folder shares; it disappears with the
// last process that maps it.
std::string SharedSectionName() {
  std::string dir = plat::runtime_dir();
  uint32_t hash = 2166136261u;
  for (unsigned char ch : dir) hash = (hash ^ ch) * 16777619u;
  char name[96];
  std::snprintf(name, sizeof(name), "%s.Shared.%08x", g_engineName, hash);
  return name;
}

}  // namespace

const char* tmq_sys_EngineName() { return g_engineName; }

void tmq_sys_SetEngineName(const char* name) {
  if (!name || !name[0]) return;
  std::snprintf(g_engineName, sizeof(g_engineName), "%s", name);
}

TmqSharedSection* tmq_sys_SharedSection() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_shared) return g_shared;
  bool existed = false;
  g_sharedMapping = plat::create_shared_mapping(SharedSectionName().c_str(), sizeof(TmqSharedSection),
                                                &existed);
  void* view = g_sharedMapping ? plat::map_view(g_sharedMapping) : nullptr;
  if (view) {
    g_shared = static_cast<TmqSharedSection*>(view);
    // A fresh mapping is zero-filled: give it the default names.
    if (!existed || g_shared->className[0] == 0) FillDefaultNames(g_shared);
  } else {
    FillDefaultNames(&g_localShared);
    g_shared = &g_localShared;
  }
  return g_shared;
}

int tmq_sys_IncrementInstanceCount() {
  TmqSharedSection* s = tmq_sys_SharedSection();
  __atomic_add_fetch(&s->instanceCount, 1, __ATOMIC_SEQ_CST);
  // The count that decides is the lock file: a crashed instance releases it, so
  // it never blocks the next start the way a raised counter would.
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_instanceLock && !g_otherInstance) {
    g_instanceLock = plat::acquire_instance_lock(g_engineName);
    if (!g_instanceLock) g_otherInstance = true;
  }
  return g_instanceLock ? 1 : 2;
}

void tmq_sys_ResetInstanceForTests() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_instanceLock) plat::release_instance_lock(g_instanceLock);
  g_instanceLock = nullptr;
  g_otherInstance = false;
  if (g_shared && g_shared != &g_localShared) plat::unmap_view(g_shared);
  if (g_sharedMapping) plat::close_handle(g_sharedMapping);
  g_sharedMapping = nullptr;
  g_shared = nullptr;
}

int tmq_sys_ActivateRunningInstance(TmqWindowInfo*) {
  TmqSharedSection* s = tmq_sys_SharedSection();
  plat::HWND w = plat::FindWindow(s->className, s->title);
  if (!w) {
    tmq_sys_Log("start-up: no running instance window found");
    return -1;
  }
  plat::SetForegroundWindow(reinterpret_cast<plat::HWND>(reinterpret_cast<uintptr_t>(w) | 1));
  plat::ShowWindow(w, plat::SW_SHOW);
  tmq_sys_Log("start-up: another instance runs; brought its window to the front");
  return 0;
}

void tmq_sys_GetScreenSize(int16_t* width, int16_t* height) {
  if (width) *width = static_cast<int16_t>(plat::GetSystemMetrics(plat::SM_CXSCREEN));
  if (height) *height = static_cast<int16_t>(plat::GetSystemMetrics(plat::SM_CYSCREEN));
}

// A unit that keeps its user data in the catalogue mode (synchronisation
// headers and the itinerary kinds) says so by the setting config.itineraries:
// the capacities of the six itinerary kinds, comma-separated (kind 0 takes the
// saved routes' file over). Any capacity above 0 turns the mode on; a value
// that is not six numbers of 0 to 1000 leaves the mode off.
void tmq_sys_ApplyItinerarySetting(TmqCreateParams* params) {
  if (params == nullptr) return;
  const std::string value = plat::config_value("config.itineraries");
  if (value.empty()) return;
  constexpr int kKinds = 6;
  constexpr long kMaxCapacity = 1000;
  int16_t capacity[kKinds] = {};
  const char* p = value.c_str();
  bool any = false;
  for (int k = 0; k < kKinds; ++k) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p || v < 0 || v > kMaxCapacity || *end != (k + 1 < kKinds ? ',' : '\0')) {
      tmq_sys_Log("start-up: config.itineraries \"%s\" is not six capacities; the catalogue mode stays off",
                  value.c_str());
      return;
    }
    capacity[k] = static_cast<int16_t>(v);
    any = any || v > 0;
    p = end + 1;
  }
  if (!any) return;
  std::memcpy(params->itineraryCapacity, capacity, sizeof capacity);
  params->createFlags |= TMQ_CF_CATALOG_MODE;
}

// ---- plug-in stubs ----

int tmq_sys_PluginStubInit(TmqContext*) { return 2; }
int tmq_sys_PluginStubUninit(TmqContext*) { return 2; }
int tmq_sys_PluginStubCreateMode(int, void*) { return 2; }
int tmq_sys_PluginStubInitTask(int, TmqContext*, void*) { return 2; }

// ---- forwarders handed to engine creation ----

int tmq_sys_ForwardCoreStage(int step, TmqContext* context, void* argument) {
  TmqHostApp* h = context ? context->hostApp : nullptr;
  if (!h) return -1;
  if (step < 0 || step > 6) return 1;
  const int stage = 13 + step;
  int engine = h->lifeCycle ? h->lifeCycle(stage, context, argument) : 1;
  tmq_sys_Log("stage %d: engine answers %d", stage, engine);
  if (engine == -1) return -1;
  if (h->plugin.onInitTask) {
    int plugin = h->plugin.onInitTask(stage, context, argument);
    tmq_sys_Log("stage %d: plug-in answers %d", stage, plugin);
    return plugin;
  }
  return engine;
}

void tmq_sys_ForwardProgress(int step, TmqContext* context, void* argument) {
  TmqHostApp* h = context ? context->hostApp : nullptr;
  if (!h || !h->progress) return;
  h->progress(step, context, step == 0 ? static_cast<void*>(h->windowInfo) : argument);
}

// ---- shutdown ----

void tmq_sys_Shutdown(int mode, void* outsidePlugin) {
  if (mode == 1) {
    if (outsidePlugin) tmq_sys_FreeLibrary(outsidePlugin);
    return;
  }
  TmqContext* c = tmq_hc_GetContext();
  if (!c) return;
  TmqPortApi* port = static_cast<TmqPortApi*>(tmq_hc_GetModule(c, TMQ_ID_PORT));
  TmqHostApp* h = c->hostApp;
  TmqLifeCycleFn life = nullptr;
  TmqWindowInfo* info = nullptr;
  TmqPluginEntry plugin{};
  if (h) {
    life = h->lifeCycle;
    info = h->windowInfo;
    plugin = h->plugin;
  }
  if (mode == 0 && h) {
    tmq_sys_Log("shutdown: stage 21");
    if (life) life(21, c, info);
    if (plugin.onInitTask) plugin.onInitTask(21, c, info);
  }
  if (c->pageManager) {
    TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
    if (pm && pm->op[TMQ_PM_RELEASE]) reinterpret_cast<TmqPmReleaseFn>(pm->op[TMQ_PM_RELEASE])();
    if (port && port->free) port->free(c->pageManager);
    c->pageManager = nullptr;
  }
  if (h) {
    if (port && port->free) port->free(h);
    c->hostApp = nullptr;
  }
  tmq_hc_Destroy(c);
  if (plugin.uninit) plugin.uninit(c);
  if (life) {
    tmq_sys_Log("shutdown: stage 22");
    life(22, c, info);
  }
  tmq_hc_ReleaseCore(c);
  if (info && info->classAtom) {
    // After an abort the window may still exist; the class goes with it.
    if (info->window && plat::IsWindow(static_cast<plat::HWND>(info->window)))
      plat::DestroyWindow(static_cast<plat::HWND>(info->window));
    plat::UnregisterClass(info->className, info->instance);
    info->classAtom = 0;
  }
  tmq_sys_Log("shutdown: done");
}

// ---- the driver ----

namespace {

struct Driver {
  TmqContext* c;
  TmqLifeCycleFn life;
  TmqPluginEntry* entry;

  int Engine(int stage, void* arg) {
    int r = life ? life(stage, c, arg) : 1;
    tmq_sys_Log("stage %d: engine answers %d", stage, r);
    return r;
  }
  int Plugin(int stage, void* arg) {
    // A table entry is never null here: the binding refuses plug-ins that lack
    // an entry point, so the stubs stay in place.
    int r = entry->onInitTask(stage, c, arg);
    tmq_sys_Log("stage %d: plug-in answers %d", stage, r);
    return r;
  }
  // Plug-in first; 1 from it skips the engine. True when the start-up goes on.
  bool PluginFirst(int stage, void* arg) {
    int p = Plugin(stage, arg);
    if (p == -1) return false;
    if (p == 1) return true;
    return Engine(stage, arg) != -1;
  }
  bool EngineFirst(int stage, void* arg) {
    if (Engine(stage, arg) == -1) return false;
    return Plugin(stage, arg) != -1;
  }
};

}  // namespace

int tmq_sys_Run(const TmqLaunchRecord* launch, TmqContext* context, int flags,
                TmqProgressFn progress, TmqLifeCycleFn lifeCycle) {
  TmqHostServices services{};
  TmqWindowInfo info{};
  TmqCreateParams params{};
  TmqPluginEntry entry{&tmq_sys_PluginStubInit, &tmq_sys_PluginStubUninit,
                       &tmq_sys_PluginStubCreateMode, &tmq_sys_PluginStubInitTask};
  static const TmqLaunchRecord kEmptyLaunch{};
  if (!launch) launch = &kEmptyLaunch;
  info.instance = launch->instance;
  info.launcherValue = launch->launcherValue;
  info.callback = launch->callback;
  info.launcherBlock = launch->launcherBlock;
  info.window = nullptr;

  TmqContext* c = context;
  Driver d{c, lifeCycle, &entry};
  void* outside = nullptr;

  auto exitEarly = [&](const char* where) {
    tmq_sys_Log("start-up refused at %s", where);
    tmq_sys_Shutdown(1, outside);
    return TMQ_RUN_REFUSED;
  };
  auto fullAbort = [&](const char* where) {
    tmq_sys_Log("start-up aborted at %s", where);
    tmq_sys_Shutdown(-1, outside);
    tmq_sys_Shutdown(1, outside);
    return TMQ_RUN_REFUSED;
  };

  // The life-cycle party receives the entry table first.
  if (lifeCycle) d.Engine(kStagePluginTable, &entry);

  // Stages 0, 1, the instance test and 2.
  bool runStage1 = false;
  {
    int p = d.Plugin(0, &info);
    if (p == -1) return exitEarly("stage 0");
    if (p != 1) {
      int e = d.Engine(0, &info);
      if (e == -1) return exitEarly("stage 0");
      runStage1 = e == 1;
    }
  }
  if (runStage1) {
    int p = d.Plugin(1, &info);
    if (p == -1) return exitEarly("stage 1");
    if (p != 1 && d.Engine(1, &info) == -1) return exitEarly("stage 1");
    if (tmq_sys_IncrementInstanceCount() > 1) {
      p = d.Plugin(2, &info);
      if (p != 1 && p != -1 && d.Engine(2, &info) == 1) tmq_sys_ActivateRunningInstance(&info);
      tmq_sys_Log("start-up refused: another instance runs");
      tmq_sys_Shutdown(1, outside);
      return TMQ_RUN_OTHER_INSTANCE;
    }
  }

  // Stage 3: configuration; stage 4: the plug-ins.
  if (d.Engine(3, &info) == -1) return fullAbort("stage 3");
  {
    int e = d.Engine(4, &entry);
    if (e == -1) return exitEarly("stage 4");
    if (e == 1) outside = tmq_sys_LoadNaviPlugin(&entry);
  }

  // Stage 5 and the core.
  if (!d.EngineFirst(5, &services)) return fullAbort("stage 5");
  if (int r = tmq_hc_InitCore(c, flags, &services); r != 0) {
    tmq_sys_Log("start-up: core initialisation failed (%d)", r);
    return fullAbort("core initialisation");
  }

  tmq_hc_InitCreateParams(&params);
  int16_t sw = 0, sh = 0;
  tmq_sys_GetScreenSize(&sw, &sh);
  params.coordTransform = launch->coordTransform;
  params.presetBuffer1 = launch->presetBuffer1;
  params.presetBuffer2 = launch->presetBuffer2;
  params.presetLength = TMQ_PRESET_BUFFER_LENGTH;
  params.screenWidth = sw;
  params.screenHeight = sh;
  params.messageBase = TMQ_WM_USER;
  params.createFlags |= 0x180000u;
  tmq_sys_ApplyItinerarySetting(&params);

  if (!d.EngineFirst(6, &params)) return fullAbort("stage 6");
  const int16_t initResult = static_cast<int16_t>(entry.init(c));
  tmq_sys_Log("start-up: plug-in Init answers %d", initResult);
  if (initResult == -1) return fullAbort("plug-in Init");

  TmqPortApi* port = static_cast<TmqPortApi*>(tmq_hc_GetModule(c, TMQ_ID_PORT));
  if (!port || !port->alloc) return fullAbort("platform table");
  port->postMessage = &tmq_sys_PostMessage;
  port->sendMessage = &tmq_sys_SendMessage;
  port->peekMessage = &tmq_sys_PeekMessage;
  port->getMessage = &tmq_sys_GetMessage;

  // The host record.
  auto* host = static_cast<TmqHostApp*>(port->alloc(tmq_sys_GetHostAppSize()));
  if (!host) return fullAbort("host record");
  std::memset(static_cast<void*>(host), 0, tmq_sys_GetHostAppSize());
  c->hostApp = host;
  tmq_sys_InitHostApp();
  host->getHostBlock = &tmq_sys_GetHostBlock;

  if (!d.EngineFirst(7, nullptr)) return fullAbort("stage 7");

  if (initResult != 2) host->plugin = entry;
  host->progress = progress;
  host->lifeCycle = lifeCycle;
  host->windowInfo = &info;
  host->messageBase = TMQ_WM_USER;

  if (tmq_sys_CreateMainWindow(host, sw, sh) != 1) return fullAbort("window creation");
  tmq_sys_Log("start-up: main window %s", info.window ? "created" : "not created");

  params.mainWindow = info.window;
  params.notifyWindow = info.window;
  if (int r = tmq_hc_InitEngine(c, &params); r != 0) {
    tmq_sys_Log("start-up: engine instance failed (%d)", r);
    return fullAbort("engine instance");
  }

  if (!d.PluginFirst(11, &info)) return fullAbort("stage 11");

  // The page manager.
  TmqStartupLinks* links = tmq_sys_StartupLinks();
  size_t pmSize = links->pageManagerSize ? links->pageManagerSize() : 0;
  auto* pm = pmSize ? static_cast<TmqPageManager*>(port->alloc(pmSize)) : nullptr;
  if (!pm) return fullAbort("page manager allocation");
  std::memset(static_cast<void*>(pm), 0, pmSize);
  c->pageManager = pm;
  if (!links->initPageManager || links->initPageManager(pm) != 0)
    return fullAbort("page manager initialisation");

  if (!d.PluginFirst(12, pm)) return fullAbort("stage 12");

  TmqPageManagerOps* ops = tmq_sys_PageManagerOps();
  if (auto f = reinterpret_cast<TmqPmCompleteSetupFn>(ops->op[TMQ_PM_COMPLETE_SETUP])) {
    // The page manager completes its set-up on the layer layouts of stage 12.
    if (const int r = f(); r != 0) {
      tmq_sys_Log("start-up: the page manager cannot read its layouts (%d)", r);
      return fullAbort("page manager set-up");
    }
  }
  if (auto f = reinterpret_cast<TmqPmSetWindowFn>(ops->op[TMQ_PM_SET_WINDOW])) f(info.window);
  if (auto f = reinterpret_cast<TmqPmSetWindowIdFn>(ops->op[TMQ_PM_SET_WINDOW_ID])) f(-1023);
  if (auto f = reinterpret_cast<TmqPmSetContextFn>(ops->op[TMQ_PM_SET_CONTEXT])) f(c);
  if (auto f = reinterpret_cast<TmqPmSetCreateModeFn>(ops->op[TMQ_PM_SET_CREATE_MODE]))
    f(entry.onCreateMode);

  if (int r = tmq_hc_Create(c, &params, &tmq_sys_ForwardProgress, &tmq_sys_ForwardCoreStage); r != 0) {
    tmq_sys_Log("start-up: engine creation failed (%d)", r);
    return fullAbort("engine creation");
  }
  tmq_sys_CopyMapApiToHost();
  if (progress) progress(12, c, nullptr);

  if (!d.PluginFirst(20, host)) return fullAbort("stage 20");

  tmq_hc_InstallCensusProbe();
  tmq_sys_Log("start-up: complete; message loop runs");
  tmq_sys_RunMessageLoop(info.window);
  tmq_sys_Log("message loop ended");
  // In the blocked start-up state only an exit dialog ran: the start was refused.
  const bool blocked = links->startupState && links->startupState() == 2;
  if (blocked) tmq_sys_Log("start-up refused: only the exit dialog ran");
  tmq_sys_Shutdown(0, outside);
  tmq_sys_Shutdown(1, outside);
  return blocked ? TMQ_RUN_REFUSED : TMQ_RUN_DONE;
}

// ---- log ----

namespace {
std::mutex g_logMutex;
}

void tmq_sys_Log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::fprintf(stderr, "[%s] %s\n", g_engineName, line);
  std::string path = plat::config_value("log", "");
  if (!path.empty()) {
    if (FILE* f = std::fopen(path.c_str(), "a")) {
      std::fprintf(f, "%s\n", line);
      std::fclose(f);
    }
  }
}
