// The HMI background task: one thread below normal priority that loads the
// closure data (page D71) or runs the post-start route step, joined by the UI
// thread through its event. The HMI busy counter of the run state counts it
// while it runs.
#include <atomic>

#include "core/api_tables.h"
#include "core/port_api.h"
#include "core/shell.h"
#include "ui/pages/page_support.h"

namespace {

constexpr int kPriorityBelowNormal = 2;  // the platform table's level for "below normal"
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
constexpr int kLocSlotRawInput = 9;
constexpr int kRpSlotRouteKey = 20;
constexpr int kRpSlotSwitchRouteKind = 23;

// The event and thread handles are pointers, wider than the 32-bit words of
// block 4 that would hold them on the unit, so the task keeps them here.
struct TaskHandles {
  TmqHandle event = nullptr;
  TmqHandle thread = nullptr;
};
TaskHandles g_task;
TmqUiClosureLoadFn g_closureLoader = nullptr;

TmqPortApi* port() { return tmq_hc_Module<TmqPortApi>(TMQ_ID_PORT); }

int32_t* busy_counter() {
  auto** state = static_cast<void**>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_STATE));
  auto* run = state != nullptr ? static_cast<uint8_t*>(state[TMQ_HMI_ENTRY_PAGE_10]) : nullptr;
  return run != nullptr ? reinterpret_cast<int32_t*>(run + TMQ_HMI_RUN_BUSY_COUNTER) : nullptr;
}

void add_busy(int32_t delta) {
  if (int32_t* c = busy_counter()) std::atomic_ref<int32_t>(*c).fetch_add(delta);
}

void set_word(int index, int32_t value) {
  if (int32_t* w = tmq_ui_PageWord(index)) std::atomic_ref<int32_t>(*w).store(value);
}

// After start-up: when positioning has no valid input yet, the route module
// switches to the kind of its current route.
void post_start_route_step() {
  auto* loc = tmq_hc_Module<TmqHcLocApi>(TMQ_ID_LOC);
  if (loc == nullptr || loc->slot[kLocSlotRawInput] == nullptr) return;
  int16_t valid = 0;
  using RawInputFn = int (*)(int16_t*, int16_t*, void*, void*, void*, void*);
  reinterpret_cast<RawInputFn>(loc->slot[kLocSlotRawInput])(nullptr, &valid, nullptr, nullptr, nullptr, nullptr);
  if (valid != 0) return;
  auto* rp = tmq_hc_Module<TmqHcRpApi>(TMQ_ID_HC_RP);
  if (rp == nullptr || rp->slot[kRpSlotRouteKey] == nullptr || rp->slot[kRpSlotSwitchRouteKind] == nullptr) return;
  const uint32_t key = reinterpret_cast<uint32_t (*)()>(rp->slot[kRpSlotRouteKey])();
  reinterpret_cast<int32_t (*)(uint32_t)>(rp->slot[kRpSlotSwitchRouteKind])(key);
}

uint32_t task_main(void* parameter) {
  const uintptr_t argument = reinterpret_cast<uintptr_t>(parameter);
  if (argument != 0) {
    if (g_closureLoader != nullptr) g_closureLoader(tmq_ui_DataBlock(TMQ_HMI_BLOCK_STATE), tmq_ui_HmiConfig());
    set_word(TMQ_UI_TASK_STATUS_WORD, 0);
  } else {
    post_start_route_step();
  }
  add_busy(-1);
  TmqPortApi* p = port();
  if (p != nullptr && p->setEvent != nullptr && g_task.event != nullptr) p->setEvent(g_task.event);
  return 0;
}

}  // namespace

void tmq_ui_SetClosureLoader(TmqUiClosureLoadFn fn) { g_closureLoader = fn; }

int32_t tmq_ui_GetBusyCount() {
  int32_t* c = busy_counter();
  return c != nullptr ? std::atomic_ref<int32_t>(*c).load() : 0;
}

void* tmq_ui_StartBackgroundTask(uintptr_t argument) {
  TmqPortApi* p = port();
  if (p == nullptr || p->createEvent == nullptr || p->createThread == nullptr) return nullptr;
  add_busy(1);
  g_task.event = p->createEvent(1, 0);
  if (g_task.event != nullptr && p->resetEvent != nullptr) p->resetEvent(g_task.event);
  set_word(TMQ_UI_TASK_ARGUMENT_WORD, static_cast<int32_t>(argument));
  set_word(TMQ_UI_TASK_STATUS_WORD, TMQ_UI_TASK_RUNNING);
  g_task.thread = p->createThread(task_main, reinterpret_cast<void*>(argument));
  if (g_task.thread == nullptr) {
    // No thread: nothing runs, so nothing is counted or waited for.
    add_busy(-1);
    if (g_task.event != nullptr && p->closeEvent != nullptr) p->closeEvent(g_task.event);
    g_task.event = nullptr;
    return nullptr;
  }
  if (p->setThreadPriority != nullptr) p->setThreadPriority(g_task.thread, kPriorityBelowNormal);
  return g_task.thread;
}

void tmq_ui_JoinBackgroundTask() {
  TmqPortApi* p = port();
  if (p == nullptr) return;
  if (g_task.event != nullptr) {
    if (p->wait != nullptr) p->wait(g_task.event, kWaitForever);
    if (p->closeEvent != nullptr) p->closeEvent(g_task.event);
  }
  if (g_task.thread != nullptr && p->closeThread != nullptr) p->closeThread(g_task.thread);
  g_task = TaskHandles{};
}
