/*
 * Notices when the storage card goes away and then either lets navigation go on, if the card is
 * back in time, or saves and ends the process. A decimal setting word selects the mode: a
 * permanent watcher thread, a short evaluation thread per device-change message, or direct
 * handling of the message. These paths record the loss in the plugin work block's cardLostCount
 * and then enter tmq_plugin_HandleCardLoss, which lets one handling run at a time. The threads use
 * the work block and the wake event, so the watch must be switched off, which waits for both
 * threads, before the block is freed.
 */
#include "plugin/card_watch.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "platform/block_device.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_variant.h"
#include "plugin/shell_exit.h"
#include "util/byte_io.h"

namespace {

const char kCardVolume[] = "\\StorageCard\\Vol:";
const char kSdmmcVolume[] = "\\SDMMC\\Vol:";
const char16_t kEndOfNavigation[] = u"ZMT_NAVI_END";
const char16_t kRemovedTextCn[] = u"存储卡被弹出,导航系统将关闭。";
const char16_t kRemovedCaptionCn[] = u"提示";
const char16_t kRemovedTextEn[] = u"Card Removed!";
const char16_t kRemovedCaptionEn[] = u"INFO";

// This value of the whole setting word switches off both the watcher thread and the device-change
// handling.
constexpr int32_t kWatchOff = -1;
constexpr int32_t kDelayedCheckFrom = 10000;
constexpr int kShellSdmmc = 11;
constexpr int kShellNoReprobe = 12;
constexpr uintptr_t kDeviceArrival = 0x8000;
constexpr uintptr_t kDeviceRemoveComplete = 0x8004;

// Notification queues: five messages of a device record each.
constexpr uint32_t kQueueMessages = 5;
constexpr uint32_t kQueueMessageBytes = 160;
// Mode 1: wake-ups (each at most kArmWakeMs) and records read per wake-up.
constexpr int kArmWakeups = 3;
constexpr int kArmReadsPerWake = 3;
constexpr uint32_t kArmWakeMs = 1000;
constexpr uint32_t kStopWaitMs = 1000;

constexpr uint32_t kRecheckBaseMs = 1000;
constexpr uint32_t kBackSettleMs = 10;
constexpr uint32_t kExitSettleMs = 10;
constexpr int kEndRetriesRecheck = 10;

// The head unit's shells' own messages (wParam 0, lParam 0).
constexpr uint32_t kShellMsgA = 2161;
constexpr uint32_t kShellMsgB = 2156;
constexpr uint32_t kShellMsgC = 2168;
// What some shells need before the process ends.
constexpr uint32_t kShellWaitShortMs = 2000;   // shells 16 to 19
constexpr uint32_t kShellWaitMiddleMs = 3000;  // shells 20 to 24
constexpr uint32_t kShellWaitLongMs = 6000;    // shell 26
constexpr uint32_t kShellWait27Ms = 3500;
constexpr uint32_t kAfterBoxMs = 1000;         // shells 18, 22, 23
constexpr uint32_t kAfterBox24Ms = 2000;

constexpr int kSimSlotPause = 7;     // (1 pause, 0 resume)
constexpr int kSimSlotIsPaused = 8;  // () -> 1 paused
constexpr int kHostMapNaviState = 10;
constexpr int kNaviSimulation = 2;

std::atomic<bool> g_busy{false};               // a loss handling runs
std::atomic<plat::Handle> g_watcher{nullptr};  // modes 2 and 3
// Kept after the thread has ended; the next device change or the stop of the watch closes it.
plat::Handle g_evaluation = nullptr;           // mode 1, one device-change message at a time
plat::Handle g_wake = nullptr;                 // manual event: the card watch is being stopped

// The decimal places hold separate settings: 152031 means shell 15, mode 2, hundreds 0, tens 3 and
// units 1. The tens and hundreds control the second look at the card, the units how the program
// ends.
int32_t setting_word() { return tmq_plugin_ConfigI32(tmq_plugin_Config(), plugin_cfg::kSettingWord); }
// For the word -1 the mode place comes out as 0, like a valid mode, so callers compare the word
// with kWatchOff as well.
int digit(int32_t word, int32_t place) { return static_cast<int>((word / place) % 10); }

bool shell_has_card_volume(int shellCode) { return shellCode == 1 || (shellCode >= 35 && shellCode <= 40); }

TmqHostApp* host_app() { return static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP)); }

plat::HWND main_window() {
  TmqHostApp* host = host_app();
  return static_cast<plat::HWND>(host && host->getMainWindow ? host->getMainWindow() : nullptr);
}

int navi_state() {
  TmqHostApp* host = host_app();
  TmqFn* map = host && host->getMapTable ? host->getMapTable() : nullptr;
  // Gives 0 if the host, its map table or the entry is missing, which callers treat as "not
  // simulating".
  return map && map[kHostMapNaviState] ? reinterpret_cast<int (*)()>(map[kHostMapNaviState])() : 0;
}

TmqFn sim_slot(int slot) {
  auto* sim = static_cast<TmqSimDriveApi*>(tmq_plugin_GetInterface(TMQ_ID_SIMDRIVE));
  return sim ? reinterpret_cast<TmqFn>(sim->slot[slot]) : nullptr;
}
bool sim_paused() {
  TmqFn f = sim_slot(kSimSlotIsPaused);
  return f && reinterpret_cast<int (*)()>(f)() == 1;
}
void sim_pause(int pause) {
  if (TmqFn f = sim_slot(kSimSlotPause)) reinterpret_cast<int (*)(int)>(f)(pause);
}

// The lost count goes down by one, never below 0.
void lower_lost(TmqPluginWork* work) {
  int32_t v = work->cardLostCount.load();
  // A failed exchange reloads v, so the test for 0 runs on the fresh value and a count changed by
  // another thread is not overwritten.
  while (v > 0 && !work->cardLostCount.compare_exchange_weak(v, v - 1)) {
  }
}

// The card came back: navigation goes on, a simulated drive paused by the loss too.
void undo_loss(TmqPluginWork* work) {
  plat::sleep_ms(kBackSettleMs);
  work->cardLostCount.store(0);
  // State 1 means that the loss found the simulated drive running and paused it, so it is resumed.
  // State 2 means it was paused already, and it stays paused.
  if (work->demoState.load() == 1 && navi_state() == kNaviSimulation) sim_pause(0);
  work->demoState.store(0);
}

int removed_box(plat::HWND owner, bool chinese) {
  return plat::MessageBox(owner, chinese ? kRemovedTextCn : kRemovedTextEn,
                          chinese ? kRemovedCaptionCn : kRemovedCaptionEn, plat::MB_OK);
}

// A device record: its name and whether it says attached; false when damaged.
bool read_record(const uint8_t* data, uint32_t size, std::string* name, bool* attached) {
  namespace D = plat::device_detail;
  const ByteSpan record(data, size);
  const uint32_t nameBytes = record.u32(D::kNameBytesAt);
  // The length comes from the record itself, so it is checked against the bytes received before
  // the name is read. Names are 16-bit units, so an odd length marks a damaged record.
  if (!record.has(D::kNameAt, nameBytes) || nameBytes % 2 != 0) return false;
  *attached = record.u32(D::kAttachedAt) != 0;
  name->clear();
  for (uint32_t at = 0; at < nameBytes; at += 2) {
    const uint16_t c = record.u16(D::kNameAt + at);
    if (c == 0) break;
    // Folded to upper case so that "dsk1:" equals the "DSK1:" of tmq_plugin_CardDeviceName; a
    // character outside ASCII becomes '?'.
    name->push_back(c < 0x80 ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) : '?');
  }
  return true;
}

// The records waiting now: true when one of them says a device is detached.
bool drain_for_detach(plat::Handle queue) {
  bool detached = false;
  uint8_t buffer[kQueueMessageBytes];
  uint32_t n = 0;
  // Reads with no waiting until the queue is empty, so several records from one removal lead to
  // one handling. The device name is not compared: any detached block device counts.
  while (plat::msg_queue_read(queue, buffer, sizeof buffer, &n, 0)) {
    std::string name;
    bool attached = true;
    if (read_record(buffer, n, &name, &attached) && !attached) detached = true;
  }
  return detached;
}

// The word is 0 while the watcher may run, 1 once a stop is asked and 2 when the thread is about
// to return.
bool stop_asked(const TmqPluginWork* work) { return work->watcherStop.load() != 0; }

uint32_t watcher_main(void*) {
  TmqPluginWork* work = tmq_plugin_Work();
  if (!work) return 0;
  plat::Handle queue = plat::msg_queue_create(kQueueMessages, kQueueMessageBytes);
  plat::Handle request = queue ? plat::request_device_notifications(plat::kBlockDriverClass, queue, true) : nullptr;
  work->watcherQueue.store(queue);
  const plat::Handle waits[2] = {queue, g_wake};
  for (;;) {
    // Without a queue the thread cannot see a removal; it then waits only to be stopped.
    if (queue) {
      plat::wait_any(waits, 2, plat::kInfinite);
    } else {
      plat::wait(g_wake, plat::kInfinite);
    }
    const bool detached = queue && drain_for_detach(queue);
    // Tested before the loss is handled, so a stop that comes together with a removal wins and no
    // exit is started.
    if (stop_asked(work)) break;
    if (detached) {
      plat::Handle self = g_watcher.load();
      plat::set_thread_priority(self, plat::kPriorityHighest);
      // Set to 1, not counted up: one return of the card is enough to clear the loss.
      work->cardLostCount.store(1);
      tmq_plugin_HandleCardLoss();
      plat::set_thread_priority(self, plat::kPriorityNormal);
    }
  }
  if (request) plat::stop_device_notifications(request);
  // The queue is withdrawn from the work block before its handle is closed, and the subscription
  // that feeds it ends first.
  work->watcherQueue.store(nullptr);
  if (queue) plat::close_handle(queue);
  work->watcherStop.store(2);
  return 0;
}

uint32_t evaluation_main(void*) {
  tmq_plugin_ArmCardNotifications();
  return 0;
}

bool still_running(plat::Handle thread) {
  uint32_t code = 0;
  return thread && plat::get_thread_exit_code(thread, &code) && code == plat::kStillActive;
}

// Waits for a thread of the watch to end, then lets its handle go. The
// threads use the state block, which is freed right after; a handle is never
// closed while its thread runs.
void join(plat::Handle thread) {
  if (!thread) return;
  // The first wait's time-out does not give up on the thread; it only leads to a wait without
  // limit.
  if (plat::wait(thread, kStopWaitMs) != plat::kWaitObject0) plat::wait(thread, plat::kInfinite);
  plat::close_handle(thread);
}

// The process ends without its close: the settings the driver changed last,
// which the engine saves only a few seconds later, are written first.
void save_before_the_end() { tmq_plugin_SaveNaviParams(kSaveAllParamParts); }

void ensure_wake_event() {
  // The event is manual, so one set wakes both the watcher and an evaluation and stays set until
  // it is reset. It has to be reset before a new thread starts to wait on it.
  if (!g_wake) g_wake = plat::create_event(true, false);
}

}  // namespace

int tmq_plugin_GetCardWatchMode() { return digit(setting_word(), 1000); }

int tmq_plugin_GetShellCode() { return (setting_word() / 10000) % 100; }

int tmq_plugin_FileExists(const std::string& pattern) {
  if (pattern.empty()) return 0;
  plat::FindData data;
  plat::FindState* find = plat::find_first(pattern.c_str(), &data);
  if (!find) return 0;
  plat::find_close(find);
  return 1;
}

int tmq_plugin_CheckCard(int shellCode) {
  // These shells expose a volume that must answer first; the folder test alone decides for the
  // others.
  if (shell_has_card_volume(shellCode) && !plat::volume_probe(kCardVolume)) return 0;
  const std::string root = tmq_plugin_ConfigText(tmq_plugin_Config(), plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize);
  // The card counts as present when the data folder holds at least one entry, so an empty folder
  // reads as no card.
  return tmq_plugin_FileExists(root + "\\*.*");
}

int tmq_plugin_CheckCardOperation(int, void*) { return tmq_plugin_CheckCard(tmq_plugin_GetShellCode()); }

const char* tmq_plugin_CardDeviceName(int shellCode) {
  const bool first = shellCode == 25 || shellCode == 41 || shellCode == 42 || (shellCode >= 44 && shellCode <= 46);
  return first ? "DSK1:" : "DSK2:";
}

void tmq_plugin_SetCardWatch(int on) {
  TmqPluginWork* work = tmq_plugin_Work();
  if (on) {
    const int mode = tmq_plugin_GetCardWatchMode();
    // Only modes 2 and 3 use the permanent thread, and a second switch-on while it runs does
    // nothing.
    if (!work || setting_word() == kWatchOff || (mode != 2 && mode != 3) || g_watcher.load()) return;
    ensure_wake_event();
    if (!g_wake) return;
    // The event and the stop word are cleared before the thread exists. An event left set would
    // make its waits return at once, and an old stop word would end it.
    plat::reset_event(g_wake);
    work->watcherStop.store(0);
    g_watcher.store(plat::create_thread(&watcher_main, nullptr));
    return;
  }
  // The stop word and the wake event: the thread sees the one after the other
  // however its wait ends.
  if (work) work->watcherStop.store(1);
  if (g_wake) plat::set_event(g_wake);
  // Taking the handle out with an exchange means that it is joined once; with no thread, join
  // returns at once.
  join(g_watcher.exchange(nullptr));
  join(g_evaluation);
  g_evaluation = nullptr;
  // Closed only after both threads have ended, as they wait on it.
  if (g_wake) plat::close_handle(g_wake);
  g_wake = nullptr;
}

void tmq_plugin_OnDeviceChange(uintptr_t event, intptr_t) {
  TmqPluginWork* work = tmq_plugin_Work();
  const int mode = tmq_plugin_GetCardWatchMode();
  // Modes 2 and 3 learn of removals from their own thread, so the message is ignored there. A loss
  // already on record is not handled twice.
  if (!work || setting_word() == kWatchOff || work->cardLostCount.load() != 0 || mode == 2 || mode == 3) return;
  // On this shell the message is ignored while its card volume still answers.
  if (tmq_plugin_GetShellCode() == kShellSdmmc && plat::volume_probe(kSdmmcVolume)) return;
  if (mode == 1) {
    // One evaluation at a time; a finished one's handle may go.
    if (still_running(g_evaluation)) return;
    if (g_evaluation) plat::close_handle(g_evaluation);
    ensure_wake_event();
    if (g_wake) plat::reset_event(g_wake);
    // An evaluation can wait up to three seconds, so it runs on a thread of its own and the
    // message handler returns at once.
    g_evaluation = plat::create_thread(&evaluation_main, nullptr);
    return;
  }
  if (event == kDeviceArrival) {
    lower_lost(work);
  } else if (event == kDeviceRemoveComplete) {
    work->cardLostCount.fetch_add(1);
    tmq_plugin_HandleCardLoss();
  }
}

// Waits for the card device's own record: attached means no loss, detached means a loss. If the
// queue cannot be created the loop does not run and nothing is treated as lost.
void tmq_plugin_ArmCardNotifications() {
  TmqPluginWork* work = tmq_plugin_Work();
  if (!work) return;
  const std::string device = tmq_plugin_CardDeviceName(tmq_plugin_GetShellCode());
  plat::Handle queue = plat::msg_queue_create(kQueueMessages, kQueueMessageBytes);
  plat::Handle request = queue ? plat::request_device_notifications(plat::kBlockDriverClass, queue, true) : nullptr;
  bool settled = false;  // the device's record came
  bool lost = false;
  const plat::Handle waits[2] = {queue, g_wake};
  for (int wake = 0; queue && !settled && wake < kArmWakeups; ++wake) {
    // Without a wake event only the queue is waited for; a stop is then noticed only when the
    // wake-ups run out.
    const uint32_t woke = g_wake ? plat::wait_any(waits, 2, kArmWakeMs) : plat::wait(queue, kArmWakeMs);
    // Leaves with lost still false, so stopping the watch never starts an exit.
    if (woke == plat::kWaitObject0 + 1) break;  // the watch is being stopped
    uint8_t buffer[kQueueMessageBytes];
    uint32_t n = 0;
    for (int i = 0; i < kArmReadsPerWake && plat::msg_queue_read(queue, buffer, sizeof buffer, &n, 0); ++i) {
      std::string name;
      bool attached = false;
      // Records of other devices and damaged ones are passed over, but each uses up one of the
      // three reads of this wake-up.
      if (!read_record(buffer, n, &name, &attached) || name != device) continue;
      settled = true;
      if (attached) {
        lower_lost(work);
      } else {
        lost = true;
      }
      break;
    }
    // Silence counts as a loss: if three wake-ups, about three seconds when no record comes, bring
    // nothing about the device, the card is taken as gone.
    if (wake == kArmWakeups - 1 && !settled) lost = true;
  }
  if (request) plat::stop_device_notifications(request);
  if (queue) plat::close_handle(queue);
  if (!lost) return;
  work->cardLostCount.store(1);
  tmq_plugin_HandleCardLoss();
}

void tmq_plugin_HandleCardLoss() {
  TmqPluginWork* work = tmq_plugin_Work();
  if (!work) return;
  // Stops a simulated drive while the loss is looked into, and notes in demoState whether it was
  // running (1) or already paused (2), for undo_loss to act on.
  if (tmq_plugin_MapPageUp()) {
    work->demoState.store(1);
    if (navi_state() == kNaviSimulation) {
      if (sim_paused()) {
        work->demoState.store(2);
      } else {
        sim_pause(1);
      }
    }
  }
  // One handling at a time: the test and the set are one step.
  if (g_busy.exchange(true)) return;
  const int32_t word = setting_word();
  const int shell = tmq_plugin_GetShellCode();
  // The word 52010 means shell 5 and takes the delayed check; 152010 means shell 15 and goes to
  // tmq_plugin_OnCardRemoved.
  if (word >= kDelayedCheckFrom && shell < kShellSdmmc) {
    tmq_plugin_CheckCardAfterDelay(shell);
  } else {
    tmq_plugin_OnCardRemoved();
  }
  // Reached when the handling returns, for example because the card came back; later losses can
  // then be handled.
  g_busy.store(false);
}

void tmq_plugin_CheckCardAfterDelay(int shellCode) {
  TmqPluginWork* work = tmq_plugin_Work();
  if (!work || work->cardLostCount.load() == 0) return;
  const int32_t word = setting_word();
  // The tens digit adds whole seconds to a base of one: digit 3 waits 1000 + 3 * 1000 = 4000 ms
  // before the card is looked for again.
  plat::sleep_ms(kRecheckBaseMs + kRecheckBaseMs * static_cast<uint32_t>(digit(word, 10)));
  if (tmq_plugin_CheckCard(shellCode)) {
    undo_loss(work);
    return;
  }
  if (digit(word, 1) == 1) removed_box(main_window(), true);
  // Has to come before the process is ended, because nothing after that call would save the
  // settings.
  save_before_the_end();
  tmq_plugin_EndOwnProcess(kEndRetriesRecheck);
}

void tmq_plugin_OnCardRemoved() {
  TmqPluginWork* work = tmq_plugin_Work();
  if (!work || work->cardLostCount.load() == 0) return;
  const int32_t word = setting_word();
  const int shell = tmq_plugin_GetShellCode();
  const int units = digit(word, 1);
  const int mode = digit(word, 1000);
  // This shell takes the short way out: no second look at the card, no broadcast and no message
  // box.
  if (shell == kShellSdmmc) {
    save_before_the_end();
    tmq_plugin_ExitToShell(shell);
    return;
  }
  const TmqPluginVariant& variant = tmq_plugin_Variant();
  // The card gets a second chance only if the tens or hundreds digit is set; with both at 0 the
  // loss is final at once.
  if (digit(word, 10) != 0 || digit(word, 100) != 0) {
    plat::sleep_ms(tmq_plugin_CardReprobePauseMs(variant, word));
    // Shell 12 sits through the pause too, but its card is not probed again, so it always goes on
    // to the ending.
    if (shell != kShellNoReprobe && tmq_plugin_CheckCard(shell)) {
      undo_loss(work);
      return;
    }
  }
  // From here on the loss is final: other windows are told first, then the position and the
  // settings are saved, before any path that can leave the process.
  tmq_plugin_Broadcast(plat::RegisterWindowMessage(kEndOfNavigation), 0, 0);
  if (tmq_plugin_SavesLocatorOnCardLoss(variant)) tmq_plugin_SaveDrLocator(false);
  save_before_the_end();
  switch (shell) {
    case 14:
      tmq_plugin_Broadcast(kShellMsgA, 0, 0);
      tmq_plugin_Broadcast(kShellMsgB, 0, 0);
      break;
    case 15:
      tmq_plugin_Broadcast(kShellMsgB, 0, 0);
      break;
    case 47:
      tmq_plugin_Broadcast(kShellMsgC, 0, 0);
      break;
    default:
      // The ranges do not overlap, so a shell gets at most one of these waits: shell 21 waits 3000
      // ms and shell 26 waits 6000 ms.
      if (shell >= 16 && shell <= 19) plat::sleep_ms(kShellWaitShortMs);
      if (shell >= 20 && shell <= 24) plat::sleep_ms(kShellWaitMiddleMs);
      if (shell == 26) plat::sleep_ms(kShellWaitLongMs);
      if (shell == 27) plat::sleep_ms(kShellWait27Ms);
      break;
  }
  const bool mapUp = tmq_plugin_MapPageUp();
  // Leaves without a message box. In modes 2 and 3 with no map page up, this comes before the
  // units digit, so even units 1 shows no box.
  if (units == 2 || ((mode == 2 || mode == 3) && !mapUp)) {
    if (mapUp) {
      tmq_plugin_KillTimers();
    } else {
      plat::sleep_ms(kExitSettleMs);
    }
    tmq_plugin_ExitToShell(shell);
    return;
  }
  // Units 1 shows the Chinese text over the foreground window and units 3 the English text over
  // the main window. With another digit that gets this far, such as 0 in mode 1, the function
  // returns and the process goes on.
  if (units == 1) {
    tmq_plugin_KillTimers();
    removed_box(plat::GetForegroundWindow(), true);
    // These shells get their extra wait after the box, on top of the one before it: shell 22 waits
    // 3000 ms, shows the box, then waits 1000 ms more.
    if (shell == 18 || shell == 22 || shell == 23) plat::sleep_ms(kAfterBoxMs);
    if (shell == 24) plat::sleep_ms(kAfterBox24Ms);
    tmq_plugin_ExitToShell(shell);
  } else if (units == 3) {
    tmq_plugin_KillTimers();
    removed_box(main_window(), false);
    tmq_plugin_ExitToShell(shell);
  }
}
