// The dead-reckoning input threads. Each is asked to stop by its own flag and
// waited for: every pause and port read ends within a second.
#include "plugin/dead_reckoning/ins_input.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/startup.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/plugin_access.h"

namespace {

constexpr uint32_t kReadTimeoutMs = 500;
constexpr uint32_t kReplayLookMs = 300;
constexpr uint32_t kOpenRetryMs = 3000;
constexpr uint32_t kReadPauseMs = 5;
constexpr uint32_t kPollMs = 500;
constexpr uint32_t kHeartbeatMs = 1000;
constexpr uint32_t kHeartbeatTimeoutMs = 3500;
constexpr uint32_t kStepMs = 20;
constexpr int kReadBufferSize = 2048;
constexpr size_t kLogBufferSize = 6144;
constexpr size_t kLogFlushAt = 5120;

std::atomic<bool> g_insStop{false}, g_beatStop{false};
// Set with each stop flag (manual reset): a pause sleeps its whole time and
// wakes at once when its stop is asked, rather than looking at the flag every
// few milliseconds of an idle run.
plat::Handle g_insWake = nullptr, g_beatWake = nullptr;
plat::Handle g_reader = nullptr, g_poller = nullptr, g_beat = nullptr;
std::atomic<plat::SerialPort*> g_port{nullptr};
std::mutex g_portLock;  // opening and closing against the poll's writes
std::atomic<int32_t> g_fixTime{0};
std::atomic<uint32_t> g_beatPeriodMs{kHeartbeatMs};

std::mutex g_logLock;
std::FILE* g_log = nullptr;
std::string g_logBuffer;

// Sleeps ms, ended early by the stop; false once stop is set. Under a fake
// clock, whose sleeps advance it, the pause sleeps in short steps.
bool pause(const std::atomic<bool>& stop, plat::Handle wake, uint32_t ms) {
  if (wake != nullptr && !plat::fake_clock_installed()) {
    if (!stop.load()) plat::wait(wake, ms);
    return !stop.load();
  }
  for (uint32_t slept = 0; slept < ms; slept += kStepMs) {
    if (stop.load()) return false;
    plat::sleep_ms(ms - slept < kStepMs ? ms - slept : kStepMs);
  }
  return !stop.load();
}

uint8_t gps_mode() { return tmq_plugin_ConfigU8(tmq_plugin_Config(), plugin_cfg::kGpsInputMode); }

void close_port() {
  std::lock_guard<std::mutex> hold(g_portLock);
  if (plat::SerialPort* p = g_port.exchange(nullptr)) plat::serial_close(p);
}

void flush_log_locked() {
  if (g_log && !g_logBuffer.empty()) {
    std::fwrite(g_logBuffer.data(), 1, g_logBuffer.size(), g_log);
    std::fflush(g_log);
  }
  g_logBuffer.clear();
}

uint32_t reader_thread(void*) {
  uint8_t buffer[kReadBufferSize];
  int fill = 0;
  while (!g_insStop.load()) {
    if (gps_mode() == kGpsInputReplay) {
      pause(g_insStop, g_insWake, kReplayLookMs);
      continue;
    }
    if (!g_port.load()) {
      plat::SerialPort* p = tmq_plugin_OpenInsPort();
      if (!p) {
        pause(g_insStop, g_insWake, kOpenRetryMs);
        continue;
      }
      std::lock_guard<std::mutex> hold(g_portLock);
      g_port.store(p);
      fill = 0;
    }
    const int32_t n = plat::serial_read(g_port.load(), buffer + fill, static_cast<size_t>(kReadBufferSize - fill));
    if (n > 0) {
      fill += n;
      fill = tmq_plugin_TakeDrFrames(buffer, fill, tmq_plugin_InsSink(), gps_mode() == kGpsInputRawLog);
    }
    pause(g_insStop, g_insWake, kReadPauseMs);
  }
  close_port();
  return 0;
}

uint32_t poll_thread(void*) {
  while (pause(g_insStop, g_insWake, kPollMs)) {
    uint8_t poll[ins_frame::kPollSize];
    tmq_plugin_BuildInsPoll(tmq_plugin_DrDisplay().sensor_heading, poll);
    std::lock_guard<std::mutex> hold(g_portLock);
    if (plat::SerialPort* p = g_port.load()) tmq_plugin_WriteInsPort(p, poll, sizeof poll);
  }
  return 0;
}

uint32_t heartbeat_thread(void*) {
  while (pause(g_beatStop, g_beatWake, g_beatPeriodMs.load())) {
    if (gps_mode() == kGpsInputReplay) continue;
    auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
    void* window = host && host->getMainWindow ? host->getMainWindow() : nullptr;
    // The stop flag ends a send under way: the thread that stops the heartbeat
    // is the window's own thread, which takes no messages while it waits here.
    if (window)
      plat::SendMessageTimeoutUnless(static_cast<plat::HWND>(window), kMsgPositionStep, 0, 0, kHeartbeatTimeoutMs,
                                     g_beatStop, nullptr);
  }
  return 0;
}

// The wake event follows its stop flag; it is made once and kept.
void stop_wake(plat::Handle& wake, bool stopped) {
  if (wake == nullptr) wake = plat::create_event(true, false);
  if (wake == nullptr) return;
  if (stopped)
    plat::set_event(wake);
  else
    plat::reset_event(wake);
}

void join(plat::Handle& thread) {
  if (!thread) return;
  plat::wait(thread, plat::kInfinite);
  plat::close_handle(thread);
  thread = nullptr;
}

}  // namespace

TmqInsSink tmq_plugin_InsSink() {
  TmqInsSink sink;
  sink.loc = tmq_plugin_LocApi();
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  sink.window = host && host->getMainWindow ? host->getMainWindow() : nullptr;
  sink.pulseFault = tmq_plugin_PulseFault();
  // Positioning keeps no parameter block with a pulse factor to copy: the
  // glitch test is off.
  sink.pulseFactor = 0;
  return sink;
}

int tmq_plugin_TakeDrFrames(uint8_t* buffer, int fill, const TmqInsSink& sink, bool log) {
  int at = 0;
  while (at < fill) {
    uint8_t frame[ins_frame::kSize];
    int length = 0;
    const int rest = tmq_plugin_FindDrSync(buffer + at, fill - at, frame, &length);
    if (rest < 0) return 0;  // no synchronisation pair: nothing worth keeping
    at = fill - rest;
    if (length < ins_frame::kSize) break;  // the rest of the frame comes with the next read
    const int result = tmq_plugin_FeedDrFrame(frame, length, false, sink, nullptr);
    if (result == kDrFramePushed) {
      if (log)
        tmq_plugin_InsLogWrite(frame, length);
      else
        tmq_plugin_CloseInsLog();
    }
    // A frame that fails its check began at a stray 0xFF pair: the search
    // resumes one byte on, so the real frame behind it is not lost.
    at += result == kDrFrameBadCheck ? 1 : ins_frame::kSize;
  }
  const int left = fill - at;
  if (left > 0 && at > 0) std::memmove(buffer, buffer + at, static_cast<size_t>(left));
  return left > 0 ? left : 0;
}

plat::SerialPort* tmq_plugin_OpenInsPort() {
  plat::SerialPort* p = plat::serial_open(kInsPortName, kInsBaud);
  if (p) plat::serial_set_read_timeout(p, kReadTimeoutMs);
  return p;
}

int32_t tmq_plugin_WriteInsPort(plat::SerialPort* port, const uint8_t* data, int length) {
  if (!port || !data || length <= 0) return -1;
  return plat::serial_write(port, data, static_cast<size_t>(length));
}

void tmq_plugin_StartIns() {
  if (g_reader) return;
  g_insStop.store(false);
  stop_wake(g_insWake, false);
  g_reader = plat::create_thread(reader_thread, nullptr);
  if (g_reader) plat::set_thread_priority(g_reader, plat::kPriorityAboveNormal);
  g_poller = plat::create_thread(poll_thread, nullptr);
}

void tmq_plugin_StopIns() {
  g_insStop.store(true);
  stop_wake(g_insWake, true);
  join(g_reader);
  join(g_poller);
  close_port();
  tmq_plugin_CloseInsLog();
}

bool tmq_plugin_InsRunning() { return g_reader != nullptr; }

void tmq_plugin_InsLogWrite(const uint8_t* frame, int length) {
  if (!frame || length <= 0) return;
  std::lock_guard<std::mutex> hold(g_logLock);
  if (!g_log) {
    const std::string root =
        tmq_plugin_ConfigText(tmq_plugin_Config(), plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize);
    plat::SystemTime t{};
    plat::get_system_time(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    const std::string folder = root + "\\LOG";
    if (!plat::directory_exists(folder.c_str())) plat::create_directories(folder.c_str());
    g_log = plat::file_open((folder + "\\INS" + stamp + ".txt").c_str(), "ab");
    if (!g_log) return;
    g_logBuffer.reserve(kLogBufferSize);
  }
  char line[96];
  int n = std::snprintf(line, sizeof line, "%d,", g_fixTime.load());
  for (int i = 0; i < length && n < static_cast<int>(sizeof line) - 4; ++i)
    n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), i + 1 < length ? "%02X," : "%02X", frame[i]);
  n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "\r\n");
  g_logBuffer.append(line, static_cast<size_t>(n));
  if (g_logBuffer.size() >= kLogFlushAt) flush_log_locked();
}

void tmq_plugin_CloseInsLog() {
  std::lock_guard<std::mutex> hold(g_logLock);
  flush_log_locked();
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
}

int32_t tmq_plugin_DrFixTime() { return g_fixTime.load(); }
void tmq_plugin_SetDrFixTime(int32_t time) { g_fixTime.store(time); }

void tmq_plugin_StartHeartbeat() {
  if (g_beat) return;
  g_beatStop.store(false);
  stop_wake(g_beatWake, false);
  g_beat = plat::create_thread(heartbeat_thread, nullptr);
}

void tmq_plugin_StopHeartbeat() {
  g_beatStop.store(true);
  stop_wake(g_beatWake, true);
  join(g_beat);
}

void tmq_plugin_SetHeartbeatPeriod(uint32_t ms) { g_beatPeriodMs.store(ms > 0 ? ms : kHeartbeatMs); }

bool tmq_plugin_HeartbeatRunning() { return g_beat != nullptr; }
