// The serial reader thread and the GPS side's start and stop.
#include "plugin/gps_input.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/startup.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "platform/serial.h"
#include "platform/thread.h"
#include "plugin/plugin_access.h"
#include "plugin/position_sender.h"
#include "plugin/sentence_parser.h"

namespace {

constexpr int kLocSlotResetNmea = 1;
constexpr int kEmptyTries = 100;
constexpr uint32_t kEmptyPauseMs = 50;
constexpr uint32_t kReopenPauseMs = 5000;
constexpr uint32_t kSilentPortPauseMs = 3000;
constexpr uint32_t kEventWaitMs = 100;      // the receive-event wait of read methods 0 and 2
constexpr uint32_t kBlockTimeoutMs = 1000;  // the read time-out of methods 1 and 3
constexpr uint32_t kLockWaitMs = 1000;
constexpr int kPositionSourceOnRequest = 3;

enum ReadMethod { kReadEvent, kReadLine, kReadBlock, kReadNothing };

plat::Handle g_reader = nullptr;
FILE* g_rawLog = nullptr;  // touched by the reader thread only

// The units digit of the configured number picks the method and the tens digit is left to
// tmq_plugin_OpenGpsPort: 13 gives 13 % 10 = 3, a block read, while 14 gives 4, no reading.
ReadMethod read_method(const uint8_t* config) {
  switch (tmq_plugin_ConfigU8(config, plugin_cfg::kPortDigits) % 10) {
    case 0:
    case 2:
      return kReadEvent;
    case 1:
      return kReadLine;
    case 3:
      return kReadBlock;
    default:
      return kReadNothing;
  }
}

uint32_t baud_of(const uint8_t* config) {
  const uint32_t baud = static_cast<uint32_t>(tmq_plugin_ConfigI32(config, plugin_cfg::kBaudRate));
  return baud == 0 ? kDefaultGpsBaud : baud;
}

bool stopping(const TmqPluginReceiver* r) { return r->stop.load() != 0; }

// The raw log: every byte read, appended to a time-stamped file of the data root.
void raw_log_write(const void* data, size_t size) {
  if (g_rawLog && size > 0) {
    std::fwrite(data, 1, size, g_rawLog);
    std::fflush(g_rawLog);
  }
}

// Runs at the top of each reader pass, so a switch between serial and raw-log mode takes effect
// without a restart. Raw-log mode opens the file once, serial mode closes it, and another mode
// leaves it as it is.
void raw_log_follow_mode(const uint8_t* config) {
  const uint8_t mode = tmq_plugin_ConfigU8(config, plugin_cfg::kGpsInputMode);
  if (mode == kGpsInputRawLog && !g_rawLog) {
    plat::SystemTime t{};
    plat::get_system_time(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    const std::string root = tmq_plugin_ConfigText(config, plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize);
    const std::string path = root + "\\" + stamp + ".log";
    g_rawLog = plat::file_open(path.c_str(), "ab");
  } else if (mode == kGpsInputSerial && g_rawLog) {
    std::fflush(g_rawLog);
    std::fclose(g_rawLog);
    g_rawLog = nullptr;
  }
}

void raw_log_close() {
  if (!g_rawLog) return;
  std::fflush(g_rawLog);
  std::fclose(g_rawLog);
  g_rawLog = nullptr;
}

// One read from the port, copied into the raw log in mode 2.
int32_t read_logged(plat::SerialPort* port, uint8_t* buffer, size_t size, const uint8_t* config,
                    const TmqPluginReceiver* r) {
  const int32_t n = plat::serial_read(port, buffer, size);
  if (n > 0 && tmq_plugin_ConfigU8(config, plugin_cfg::kGpsInputMode) == kGpsInputRawLog && !stopping(r))
    raw_log_write(buffer, static_cast<size_t>(n));
  return n;
}

// Methods 0, 2 and 3: up to capacity - carry - 1 bytes after the carry; -1 after
// 100 empty tries (or at once when the GPS side is stopping).
int32_t read_block(plat::SerialPort* port, TmqPluginReceiver* r, int carry, const uint8_t* config) {
  if (!port) return -1;
  const int capacity = r->capacity;
  // The zeros after the carry end the text for the cutting, which stops at a zero byte. The read
  // takes one byte less than the room, so the last one stays zero: with a capacity of 1024 and a
  // carry of 30, at most 993 bytes land at offset 30.
  std::memset(r->data + carry, 0, static_cast<size_t>(capacity - carry));
  for (int tries = 0; tries < kEmptyTries; ++tries) {
    if (stopping(r)) return 0;
    const int32_t n = read_logged(port, r->data + carry, static_cast<size_t>(capacity - carry - 1), config, r);
    if (n > 0) return n;
    if (n < 0) return -1;
    // If each read runs to its time-out, a silent port is given up after about 100 * (100 + 50) ms
    // = 15 s with methods 0 and 2, and after 105 s with the 1000 ms time-out of method 3.
    tmq_plugin_Pause(kEmptyPauseMs);
  }
  return -1;
}

// Method 1: single bytes up to a newline or capacity - 1 bytes.
int32_t read_line(plat::SerialPort* port, TmqPluginReceiver* r, const uint8_t* config) {
  if (!port) return -1;
  const int capacity = r->capacity;
  std::memset(r->data, 0, static_cast<size_t>(capacity));
  int32_t count = 0;
  int empty = 0;
  while (count < capacity - 1) {
    if (stopping(r)) return count;
    const int32_t n = read_logged(port, r->data + count, 1, config, r);
    // An error in mid-line still hands over the bytes collected so far, as silence does below; -1
    // is kept for a line without a single byte.
    if (n < 0) return count > 0 ? count : -1;
    if (n == 0) {
      if (++empty >= kEmptyTries) return count > 0 ? count : -1;
      tmq_plugin_Pause(kEmptyPauseMs);
      continue;
    }
    if (r->data[count++] == '\n') break;
  }
  return count;
}

void close_port(TmqPluginReceiver* r) {
  // The reader thread and tmq_plugin_StopGps both come here. The exchange gives the port to just
  // one of them, so it cannot be closed twice.
  if (plat::SerialPort* port = r->port.exchange(nullptr)) plat::serial_close(port);
}

uint32_t reader_thread(void*) {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  if (!r) return 0;
  TmqPluginFeed feed = tmq_plugin_Feed();
  const uint8_t* config = feed.config;
  close_port(r);
  bool reopen = true;
  int carry = 0;
  while (!stopping(r)) {
    raw_log_follow_mode(config);
    if (reopen) {
      close_port(r);
      plat::SerialPort* port = tmq_plugin_OpenGpsPort(config);
      if (!port) {
        static constexpr char kFailed[] = "Com Open Failed\r\n";
        if (tmq_plugin_ConfigU8(config, plugin_cfg::kGpsInputMode) == kGpsInputRawLog)
          raw_log_write(kFailed, sizeof kFailed - 1);
        tmq_plugin_Pause(kReopenPauseMs);
        continue;
      }
      r->port.store(port);
      reopen = false;
      // Bytes left over from the old connection must not be joined to the first ones of the new.
      carry = 0;
      if (tmq_plugin_ConfigU8(config, plugin_cfg::kGpsInputMode) == kGpsInputRawLog) {
        char line[48];
        const int n = std::snprintf(line, sizeof line, "Com Open Succeed %d\r\n",
                                    tmq_plugin_ConfigI32(config, plugin_cfg::kBaudRate));
        raw_log_write(line, static_cast<size_t>(n));
      }
    }
    plat::SerialPort* port = r->port.load();
    const ReadMethod method = read_method(config);
    int32_t n = 0;
    if (method == kReadLine) {
      n = read_line(port, r, config);
    } else if (method != kReadNothing) {
      n = read_block(port, r, carry, config);
    }
    // No data, a read error, a stop and a method that reads nothing all end here, and the port is
    // opened anew in the next pass unless the loop ends first. A stop skips the pause only with
    // the on-request position source.
    if (n < 1) {
      if (!(tmq_plugin_GetPositionSource() == kPositionSourceOnRequest && stopping(r)))
        tmq_plugin_Pause(kSilentPortPauseMs);
      reopen = true;
      continue;
    }
    if (method == kReadLine) {
      // The whole read is one sentence.
      char sentence[kSentenceBufferSize];
      size_t len = static_cast<size_t>(n) < sizeof sentence - 1 ? static_cast<size_t>(n) : sizeof sentence - 1;
      std::memcpy(sentence, r->data, len);
      sentence[len] = 0;
      tmq_plugin_FeedSentence(&feed, sentence, static_cast<int>(len));
      continue;
    }
    const size_t size = static_cast<size_t>(carry) + static_cast<size_t>(n);
    carry = tmq_plugin_CutSentences(r->data, size, static_cast<size_t>(r->capacity), tmq_plugin_FeedSentence, &feed);
    // Method 3 treats each read as complete, so an unfinished end is given up; read_block then
    // clears the ring from offset 0.
    if (method == kReadBlock) carry = 0;
  }
  close_port(r);
  raw_log_close();
  return 0;
}

}  // namespace

TmqPluginFeed tmq_plugin_Feed() {
  TmqPluginFeed f;
  f.receiver = tmq_plugin_Receiver();
  f.work = tmq_plugin_Work();
  f.config = tmq_plugin_Config();
  f.loc = tmq_plugin_LocApi();
  f.base = static_cast<TmqHcBaseApi*>(tmq_plugin_GetInterface(TMQ_ID_BASE));
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  f.window = host && host->getMainWindow ? host->getMainWindow() : nullptr;
  f.senderMode = tmq_plugin_SenderMode(f.config);
  return f;
}

// Has the TmqSentenceSink signature so that tmq_plugin_CutSentences can call it directly. The lock
// is held over the whole parse, so a new way out after taking it must release it too.
void tmq_plugin_FeedSentence(void* feed, const char* sentence, int length) {
  auto* f = static_cast<TmqPluginFeed*>(feed);
  if (f->senderMode) {
    if (!f->work || !tmq_plugin_TakeLock(f->work->positionLock, kLockWaitMs)) return;
    tmq_plugin_ParseSentence(sentence, length, f->loc, f->receiver, f->base, f->window, f->config);
    tmq_plugin_ReleaseLock(f->work->positionLock);
    return;
  }
  tmq_plugin_ParseSentence(sentence, length, f->loc, f->receiver, f->base, f->window, f->config);
}

plat::SerialPort* tmq_plugin_OpenGpsPort(const uint8_t* config) {
  std::string name = tmq_plugin_ConfigText(config, plugin_cfg::kPortName, plugin_cfg::kPortNameSize);
  // No port in the configuration record: the unit's GPS port setting, as the
  // location module reads it when no plug-in does.
  if (name.empty()) name = plat::config_value("gps.port", kDefaultGpsPort);
  if (name.empty()) name = kDefaultGpsPort;
  plat::SerialPort* port = plat::serial_open(name.c_str(), baud_of(config));
  if (!port) return nullptr;
  const ReadMethod method = read_method(config);
  // Methods 0 and 2 wait a tenth of a second for bytes, the others a full second. This is set once
  // per open, so a method changed later keeps the old time-out until the port is reopened.
  plat::serial_set_read_timeout(port, method == kReadEvent ? kEventWaitMs : kBlockTimeoutMs);
  // A tens digit other than 0 asks for the reset sentence: 13 / 10 = 1 sends it, 3 / 10 = 0 does
  // not, and 103 gives 10 % 10 = 0, so the hundreds do not count.
  if ((tmq_plugin_ConfigU8(config, plugin_cfg::kPortDigits) / 10) % 10 != 0) {
    plat::serial_write(port, reinterpret_cast<const uint8_t*>(kSirfResetSentence), sizeof kSirfResetSentence - 1);
  }
  return port;
}

int tmq_plugin_SplitSentence(const uint8_t* ring, size_t size, size_t* pos, char* out, bool* ended) {
  *ended = false;
  out[0] = 0;
  size_t start = *pos;
  if (start >= size) return 0;
  // A cut falls at a zero, a newline or the '$' of a next sentence. A '$' at the start itself does
  // not count; otherwise a sentence beginning with one would have length 0 and end the cutting.
  size_t i = start;
  while (i < size && ring[i] != 0 && ring[i] != '\n' && !(ring[i] == '$' && i > start)) ++i;
  size_t length = i - start;
  const bool newline = i < size && ring[i] == '\n';
  const bool nextDollar = i < size && ring[i] == '$';
  // 254 characters, an added newline and the zero fill the 256 bytes. The answered length is not
  // shortened with the copy, which is how the caller recognizes a sentence that was too long.
  const size_t copy = length < kSentenceBufferSize - 2 ? length : kSentenceBufferSize - 2;
  std::memcpy(out, ring + start, copy);
  if (newline) {
    out[copy] = '\n';
    out[copy + 1] = 0;
    *pos = i + 1;
    *ended = true;
    return static_cast<int>(length);
  }
  *pos = nextDollar ? i : size;
  if (nextDollar) {
    out[copy] = '\n';
    out[copy + 1] = 0;
    return static_cast<int>(length + 1);
  }
  out[copy] = 0;
  return static_cast<int>(length);
}

int tmq_plugin_CutSentences(uint8_t* ring, size_t size, size_t capacity, TmqSentenceSink sink, void* context) {
  if (size >= capacity) size = capacity - 1;
  size_t pos = 0;
  char sentence[kSentenceBufferSize];
  for (;;) {
    bool ended = false;
    const int length = tmq_plugin_SplitSentence(ring, size, &pos, sentence, &ended);
    if (length <= 0) return 0;
    if (!ended) {
      if (length < kSentenceBufferSize - 1) {
        // The unfinished sentence becomes the carry at the ring's start; the
        // rest of this read is dropped.
        std::memset(ring, 0, capacity);
        // The sentence is a copy outside the ring, so it survives the clearing above. For "$A\n$B"
        // the first cut is handed on and the second, "$B", is put at the start with 2 answered, so
        // the next block read goes in at offset 2.
        std::memcpy(ring, sentence, static_cast<size_t>(length));
        return length;
      }
      continue;  // too long to be a sentence: dropped
    }
    if (length >= kSentenceBufferSize - 1) continue;
    // The text ends in its newline, but length does not count it: "$A\n" comes with 2.
    sink(context, sentence, length);
  }
}

void tmq_plugin_StartGps() {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  if (!r) return;
  auto* loc = tmq_plugin_LocApi();
  // The location module works on a copy of the fix, and the result is written back into the
  // payload bytes. This precedes the thread's start, as the parser is given the same receiver.
  if (r->position && loc && loc->slot[kLocSlotResetNmea]) {
    TmqGpsFix fix;
    std::memcpy(&fix, r->position->payload, sizeof fix);
    reinterpret_cast<int (*)(TmqGpsFix*)>(loc->slot[kLocSlotResetNmea])(&fix);
    std::memcpy(r->position->payload, &fix, sizeof fix);
  }
  // Cleared before a thread is created; a thread that found it still set would end at its first
  // test.
  r->stop.store(0);
  // Replay or serial is decided here only, so changing between them needs a stop and a start.
  if (tmq_plugin_ConfigU8(tmq_plugin_Config(), plugin_cfg::kGpsInputMode) == kGpsInputReplay) {
    tmq_plugin_StartLogReplay();
  } else if (!g_reader) {
    g_reader = plat::create_thread(reader_thread, reinterpret_cast<void*>(uintptr_t{1}));
  }
}

void tmq_plugin_StopGps() {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  // Set before any waiting: both threads leave their loops on this word, and the waits below rely
  // on that.
  if (r) r->stop.store(1);
  tmq_plugin_StopLogReplay();
  // The reader's reads and pauses all end soon after the stop word is set, so
  // the thread is waited for rather than killed in the middle of a parse.
  tmq_plugin_JoinThread(g_reader);
  if (r) close_port(r);
}

void tmq_plugin_Restart() {
  tmq_plugin_StopGps();
  tmq_plugin_StartGps();
}

bool tmq_plugin_GpsReaderRunning() { return g_reader != nullptr; }
