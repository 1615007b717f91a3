#include "plugin/voice_output.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/startup.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_records.h"
#include "plugin/request_intake.h"
#include "util/byte_io.h"
#include "voice/voice_types.h"

namespace {

constexpr int kVoiceSetHostCallbacks = 26;
constexpr int kVoiceGetHostCallbacks = 27;
constexpr int32_t kModeSoftware = 3;
constexpr int32_t kModeDevices = 4;
constexpr int32_t kKindPrompt = 0;
constexpr double kPromptGain = 2.4;
constexpr int kPcm16 = 2;
constexpr uint8_t kEndWatcher = 1;
constexpr uint8_t kEndTimer = 2;
constexpr uintptr_t kEndTimerId = 3013;
constexpr uint32_t kEndTimerSlackMs = 500;
constexpr uint32_t kTimerExtraMs = 400;  // the timer's own allowance when no extra duration is set
constexpr uint32_t kPaddingBlock = 10240;
constexpr uint32_t kPaddingRoom = 52;
constexpr uint32_t kWatchStepMs = 100;
constexpr uint32_t kWatchStopMs = 1000;

// The WAV image the engine hands over: a 44-byte RIFF header and the samples.
namespace wav {
constexpr int kRiffSize = 4;
constexpr int kFormat = 20;  // the 16-byte format block
constexpr int kFormatSize = 16;
constexpr int kSampleRate = 24;
constexpr int kDataSize = 40;
constexpr int kHeaderSize = 44;
}  // namespace wav

// The plug-in's wave-out devices: A for prompts, B for sounds in voice mode 4.
struct WaveDevice {
  std::mutex lock;
  plat::WaveOut device = nullptr;
  plat::WaveHeader header{};
  uint8_t* samples = nullptr;
};
WaveDevice g_deviceA, g_deviceB;
// Guards the prompt's duration, start tick and watcher state and the software
// volume, which the engine's speech thread and its other threads share.
std::mutex g_prompt;
// The voice lock of the configuration: playback and the end watcher one at a time.
std::recursive_mutex g_voiceLock;
// The end watcher and its stop request.
plat::Handle g_watcher = nullptr;
std::atomic<bool> g_watcherStop{false};
std::atomic<bool> g_watcherRuns{false};  // read by the engine's threads, g_watcher only by the UI thread

const uint8_t* config() { return tmq_plugin_Config(); }
uint8_t cfg_u8(int at) { return tmq_plugin_ConfigU8(config(), at); }
uint16_t cfg_u16(int at) { return tmq_plugin_ConfigU16(config(), at); }
int32_t cfg_i32(int at) { return tmq_plugin_ConfigI32(config(), at); }

// Holds the voice lock when the configuration asks for it.
class VoiceLock {
 public:
  VoiceLock() : held_(cfg_u8(plugin_cfg::kVoiceLock) != 0) {
    if (held_) g_voiceLock.lock();
  }
  ~VoiceLock() {
    if (held_) g_voiceLock.unlock();
  }
  VoiceLock(const VoiceLock&) = delete;
  VoiceLock& operator=(const VoiceLock&) = delete;

 private:
  bool held_;
};

// A GBK path text of the configuration (at most 128 bytes, terminated here).
std::string cfg_path(int at) {
  const uint8_t* c = config();
  if (!c) return {};
  char text[plugin_cfg::kDataRootSize + 1] = {};
  std::memcpy(text, c + at, plugin_cfg::kDataRootSize);
  return text;
}

TmqHostApp* host_app() { return static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP)); }
plat::HWND main_window() {
  TmqHostApp* host = host_app();
  return host && host->getMainWindow ? static_cast<plat::HWND>(host->getMainWindow()) : nullptr;
}

int32_t voice_mode() { return tmq_plugin_ConfigI32(tmq_plugin_Config(), plugin_cfg::kVoiceMode); }

TmqPluginVoice* voice() {
  TmqPluginState* s = tmq_plugin_State();
  return s ? s->voice : nullptr;
}

bool software_volume(const TmqPluginVoice* v) {
  const int32_t mode = voice_mode();
  return v && (mode == kModeSoftware || mode == kModeDevices) && v->softwareVolumeOff == 0;
}

bool voice_off() {
  const uint8_t* flags = tmq_plugin_Flags();
  return flags && (flags[kFlagVoiceOff] != 0 || flags[kFlagVoiceOff + 1] != 0);
}

void close_device_locked(WaveDevice& d) {
  if (!d.device) return;
  plat::wave_out_reset(d.device);
  plat::wave_out_unprepare_header(d.device, &d.header);
  plat::wave_out_close(d.device);
  d.device = nullptr;
  delete[] d.samples;
  d.samples = nullptr;
}

// Plays the samples on device A; the device keeps its own copy of them, since
// the engine reuses its image buffer for the next prompt.
void play_on_device(WaveDevice& d, const uint8_t* format, const uint8_t* samples, uint32_t size, uint32_t volume,
                    bool setVolume) {
  std::lock_guard<std::mutex> hold(d.lock);
  close_device_locked(d);
  const ByteSpan f(format, wav::kFormatSize);
  plat::WaveFormat wf{};
  wf.format_tag = f.u16(0);
  wf.channels = f.u16(2);
  wf.samples_per_sec = f.u32(4);
  wf.avg_bytes_per_sec = f.u32(8);
  wf.block_align = f.u16(12);
  wf.bits_per_sample = f.u16(14);
  if (plat::wave_out_open(&d.device, 0, &wf, nullptr, 0) != plat::kMmNoError) {
    d.device = nullptr;
    return;
  }
  if (setVolume) plat::wave_out_set_volume(d.device, volume);
  d.samples = new uint8_t[size];
  std::memcpy(d.samples, samples, size);
  d.header = plat::WaveHeader{};
  d.header.data = d.samples;
  d.header.buffer_length = size;
  plat::wave_out_prepare_header(d.device, &d.header);
  plat::wave_out_write(d.device, &d.header);
}

// The volume of voice mode 4: the software volume, lifted above the floor.
uint32_t device_volume(const TmqPluginVoice* v, uint32_t volume) {
  if (v->volumeFloor == 0) return volume;
  const uint32_t right = volume >> 16;
  if (right == 0) return volume;
  double w = right / v->floorFactor + v->volumeFloor;
  if (w > 65535.0) w = 65535.0;
  const uint32_t level = static_cast<uint32_t>(w);
  return level | (level << 16);
}

// Voice mode 3: every sample times (left volume x 32 / 8191) / 256.
void scale_by_software_volume(uint8_t* samples, uint32_t size, uint32_t volume) {
  const int32_t factor = static_cast<int32_t>((volume & 0xFFFF) * 32 / 8191);
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    int32_t s = static_cast<int16_t>(rd_u16(samples + i));
    s = (s * factor) >> 8;
    if (s > 32767) s = 32767;
    if (s < -32768) s = -32768;
    wr_i16(samples + i, static_cast<int16_t>(s));
  }
}

// The window of the start and end notices: the configured class, else the
// configured title; without a name or such a window, every window.
plat::HWND notice_target() {
  const uint8_t* c = config();
  if (!c) return plat::HWND_BROADCAST;
  char16_t name[plugin_cfg::kVoiceNoticeWindowChars + 1] = {};
  for (int i = 0; i < plugin_cfg::kVoiceNoticeWindowChars; ++i)
    name[i] = static_cast<char16_t>(rd_u16(c + plugin_cfg::kVoiceNoticeWindow + 2 * i));
  if (name[0] == 0) return plat::HWND_BROADCAST;
  if (plat::HWND w = plat::FindWindow(name, nullptr)) return w;
  if (plat::HWND w = plat::FindWindow(nullptr, name)) return w;
  return plat::HWND_BROADCAST;
}

// The start (kind 1) or end (kind 0) notice to the head unit: the registered
// "NAVI_VOICE_START"/"NAVI_VOICE_END", or the configured message with the
// engine's window and the kind's parameter.
void post_notice(TmqPluginVoice* v, int kind) {
  {
    // The speech thread sends the start, the end watcher or the timer the end.
    std::lock_guard<std::mutex> hold(g_prompt);
    v->lastNotice = static_cast<uint8_t>(kind);
  }
  const uint32_t message = static_cast<uint32_t>(cfg_i32(plugin_cfg::kVoiceNoticeMessage));
  const int32_t parameter = cfg_i32(kind == 1 ? plugin_cfg::kVoiceNoticeStart : plugin_cfg::kVoiceNoticeEnd);
  const plat::HWND target = notice_target();
  if (message == 0 && parameter == 0) {
    uint32_t id = 0;
    {
      std::lock_guard<std::mutex> hold(g_prompt);
      uint32_t& kept = kind == 1 ? v->startMessage : v->endMessage;
      if (kept == 0) kept = plat::RegisterWindowMessage(kind == 1 ? u"NAVI_VOICE_START" : u"NAVI_VOICE_END");
      id = kept;
    }
    if (id != 0) plat::PostMessage(target, id, 0, 0);
    return;
  }
  plat::PostMessage(target, message, reinterpret_cast<uintptr_t>(main_window()), parameter);
}

const uint8_t* patch_table(int32_t* count) {
  const TmqPluginWork* w = tmq_plugin_Work();
  *count = w && w->patchTable ? w->patchCount : 0;
  if (*count > kPatchEntries) *count = kPatchEntries;
  return w ? w->patchTable : nullptr;
}

// A half of a patch entry: a terminated UTF-16 text of at most 63 characters.
std::u16string patch_half(const uint8_t* entry, int half) {
  const ByteSpan span(entry + half * kPatchHalfSize, kPatchHalfSize);
  std::u16string text;
  for (int64_t i = 0; i + 1 < kPatchHalfSize; i += 2) {
    const char16_t c = span.u16(i);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Silence of the padding option added in front of and/or behind the samples
// in place: k blocks of 10,240 bytes, one block fewer at a time while the
// image would not fit its buffer. The header's sizes grow with it.
uint32_t pad_samples(uint8_t* image, int32_t capacity, uint32_t size, bool before, bool after) {
  const int32_t padding = cfg_i32(plugin_cfg::kVoicePadding);
  int64_t blocks = padding / 10;
  for (int side = 0; side < 2; ++side) {
    if (!(side == 0 ? before : after)) continue;
    int64_t k = blocks;
    while (k > 0 && int64_t{size} + k * kPaddingBlock + kPaddingRoom >= capacity) --k;
    if (k <= 0) continue;
    const uint32_t add = static_cast<uint32_t>(k) * kPaddingBlock;
    uint8_t* samples = image + wav::kHeaderSize;
    if (side == 0) {
      std::memmove(samples + add, samples, size);
      std::memset(samples, 0, add);
    } else {
      std::memset(samples + size, 0, add);
    }
    size += add;
  }
  wr_u32(image + wav::kDataSize, size);
  wr_u32(image + wav::kRiffSize, size + wav::kHeaderSize - 8);
  return size;
}

// "empty.wav" of the resource folder, played to its end.
void play_silence_file() {
  const std::string path = cfg_path(plugin_cfg::kProgramRoot) + "\\" + "empty.wav";
  FILE* f = plat::file_open(path.c_str(), "rb");
  if (!f) return;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t n;
  constexpr size_t kMost = 4u << 20;  // a second of silence is a few tens of kilobytes
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < kMost) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  if (bytes.size() > wav::kHeaderSize) plat::play_sound(bytes.data(), bytes.size(), plat::kSoundSync);
}

// The whole image to "<data root>\VOICE_TEST\<time>.wav".
void dump_image(const uint8_t* image, uint32_t bytes) {
  const std::string folder = cfg_path(plugin_cfg::kDataRoot) + "\\" + "VOICE_TEST";
  plat::create_directory(folder.c_str());
  plat::SystemTime t{};
  plat::get_local_time(&t);
  char name[48];
  std::snprintf(name, sizeof name, "%04u%02u%02u%02u%02u%02u%03u", t.year, t.month, t.day, t.hour, t.minute, t.second,
                t.milliseconds);
  const std::string path = folder + "\\" + name + ".wav";
  if (FILE* f = plat::file_open(path.c_str(), "w+b")) {
    std::fwrite(image, 1, bytes, f);
    std::fclose(f);
  }
}

// A prompt has ended: the end notice after its delay, the devices closed when
// configured, the playing flag cleared.
void finish_prompt(TmqPluginVoice* v, bool delayed) {
  const uint16_t delay = cfg_u16(plugin_cfg::kVoiceDelayEnd);
  if (delayed && delay != 0) plat::sleep_ms(delay);
  post_notice(v, 0);
  if (cfg_u8(plugin_cfg::kVoiceCloseAfter) != 0) tmq_plugin_VoiceReset();
  std::lock_guard<std::mutex> hold(g_prompt);
  v->playing = 0;
}

// Whether the prompt being played has lasted its duration; when so, it is
// marked ended (watcher state 0) and the caller finishes it.
bool prompt_elapsed(TmqPluginVoice* v) {
  std::lock_guard<std::mutex> hold(g_prompt);
  if (v->watcherState != 1 || plat::tick_count() - v->startTick < v->duration) return false;
  v->watcherState = 0;
  return true;
}

uint32_t watcher_main(void*) {
  while (!g_watcherStop.load()) {
    if (TmqPluginVoice* v = voice()) {
      VoiceLock lock;
      if (prompt_elapsed(v)) finish_prompt(v, true);
    }
    plat::sleep_ms(kWatchStepMs);
  }
  if (TmqPluginVoice* v = voice()) {
    std::lock_guard<std::mutex> hold(g_prompt);
    v->watcherState = 2;
  }
  return 0;
}

}  // namespace

void tmq_plugin_ScalePcmVolume(uint8_t* samples, size_t length, int format, double gain) {
  if (format != kPcm16 || length == 0 || !samples || !(gain > 0)) return;
  for (size_t i = 0; i + 1 < length; i += 2) {
    double s = static_cast<int16_t>(rd_u16(samples + i)) * gain;
    if (s > 32767) s = 32767;
    if (s < -32768) s = -32768;
    wr_i16(samples + i, static_cast<int16_t>(s));
  }
}

int tmq_plugin_OnVoiceVolume(uint16_t volume) {
  TmqPluginVoice* v = voice();
  if (software_volume(v)) {
    std::lock_guard<std::mutex> hold(g_prompt);
    v->volume = voice_mode() == kModeDevices ? (uint32_t{volume} | (uint32_t{volume} << 16)) : volume;
    return 0;
  }
  plat::wave_out_set_volume(nullptr, uint32_t{volume} | (uint32_t{volume} << 16));
  return 0;
}

uint32_t tmq_plugin_GetVoiceVolume() {
  const TmqPluginVoice* v = voice();
  if (software_volume(v)) {
    std::lock_guard<std::mutex> hold(g_prompt);
    return v->volume & 0xFFFF;
  }
  uint32_t volume = 0;
  plat::wave_out_get_volume(nullptr, &volume);
  return volume & 0xFFFF;
}

int tmq_plugin_OnVoiceData(uint8_t* image, int32_t capacity, int32_t kind) {
  TmqPluginVoice* v = voice();
  if (!v || voice_off() || !image || capacity < wav::kHeaderSize) return 0;
  VoiceLock lock;
  // The data size is trusted only as far as the buffer reaches.
  const ByteSpan head(image, wav::kHeaderSize);
  uint32_t size = head.u32(wav::kDataSize);
  const uint32_t room = static_cast<uint32_t>(capacity - wav::kHeaderSize);
  if (size > room) size = room;
  const uint32_t rate = head.u32(wav::kSampleRate);
  if (rate == 0) return 0;
  if (cfg_u8(plugin_cfg::kVoiceTestDump) != 0) dump_image(image, size + wav::kHeaderSize);
  switch (cfg_i32(plugin_cfg::kVoicePadding) % 10) {
    case 1: play_silence_file(); break;
    case 2: size = pad_samples(image, capacity, size, true, false); break;
    case 3: size = pad_samples(image, capacity, size, false, true); break;
    case 4: size = pad_samples(image, capacity, size, true, true); break;
    default: break;
  }
  uint8_t* samples = image + wav::kHeaderSize;
  tmq_plugin_ScalePcmVolume(samples, size, kPcm16, kPromptGain);
  const int32_t mode = voice_mode();
  uint32_t volume = 0;
  {
    std::lock_guard<std::mutex> hold(g_prompt);
    volume = v->volume;
  }
  const uint8_t playback = cfg_u8(plugin_cfg::kVoicePlayback);
  if (kind == kKindPrompt) {
    const uint8_t endDetection = cfg_u8(plugin_cfg::kVoiceEndDetection);
    const uint16_t extra = cfg_u16(plugin_cfg::kVoiceExtra);
    uint64_t duration = uint64_t{size} * 500 / rate;
    if (duration == 0) return 0;
    if (extra != 0) duration += extra;
    else if (endDetection == kEndTimer) duration += kTimerExtraMs;
    {
      std::lock_guard<std::mutex> hold(g_prompt);
      if (cfg_u8(plugin_cfg::kVoicePlayingFlag) == 1) v->playing = 1;
      v->duration = static_cast<uint32_t>(duration);
      v->startTick = plat::tick_count();
    }
    post_notice(v, 1);
    {
      std::lock_guard<std::mutex> hold(g_prompt);
      v->watcherState = 1;
    }
    if (const plat::HWND window = endDetection == kEndTimer ? main_window() : nullptr) {
      plat::KillTimer(window, kEndTimerId);
      plat::SetTimer(window, kEndTimerId, static_cast<plat::UINT>(duration + kEndTimerSlackMs),
                     &tmq_plugin_OnPromptEndTimer);
    }
    if (const uint16_t delay = cfg_u16(plugin_cfg::kVoiceDelayBefore)) plat::sleep_ms(delay);
    if (mode == kModeSoftware && software_volume(v)) scale_by_software_volume(samples, size, volume);
    if (mode == kModeDevices) {
      play_on_device(g_deviceA, image + wav::kFormat, samples, size, device_volume(v, volume), true);
    } else if (playback == 1) {
      play_on_device(g_deviceA, image + wav::kFormat, samples, size, 0, false);
    } else {
      // The header's sizes follow the bytes that are really there.
      wr_u32(image + wav::kDataSize, size);
      wr_u32(image + wav::kRiffSize, size + wav::kHeaderSize - 8);
      plat::play_sound(image, size + wav::kHeaderSize, plat::kSoundAsync);
    }
    return 0;
  }
  if (mode == kModeDevices) {
    play_on_device(g_deviceB, image + wav::kFormat, samples, size, device_volume(v, volume), true);
  } else if (playback == 1) {
    if (mode == kModeSoftware && software_volume(v)) scale_by_software_volume(samples, size, volume);
    wr_u32(image + wav::kDataSize, size);
    wr_u32(image + wav::kRiffSize, size + wav::kHeaderSize - 8);
    plat::play_sound(image, size + wav::kHeaderSize, plat::kSoundAsync);
  } else {
    if (mode == kModeSoftware && software_volume(v)) scale_by_software_volume(samples, size, volume);
    play_on_device(g_deviceA, image + wav::kFormat, samples, size, 0, false);
  }
  return 0;
}

void tmq_plugin_OnPromptEndTimer(plat::HWND window, plat::UINT, uintptr_t, uint32_t) {
  if (TmqPluginVoice* v = voice(); v && prompt_elapsed(v)) finish_prompt(v, false);
  plat::KillTimer(window, kEndTimerId);
}

void tmq_plugin_StartVoiceWatcher() {
  const uint8_t* c = config();
  if (!c || g_watcher) return;
  const bool named = rd_u16(c + plugin_cfg::kVoiceNoticeWindow) != 0;
  if (cfg_u8(plugin_cfg::kVoiceEndDetection) != kEndWatcher && !named) return;
  g_watcherStop.store(false);
  g_watcher = plat::create_thread(&watcher_main, nullptr);
  g_watcherRuns.store(g_watcher != nullptr);
}

void tmq_plugin_PostPendingVoiceEnd() {
  TmqPluginVoice* v = voice();
  if (!v) return;
  bool started = false;
  {
    std::lock_guard<std::mutex> hold(g_prompt);
    started = v->lastNotice == 1;
  }
  if (started) post_notice(v, 0);
}

void tmq_plugin_OnVoiceStart() {
  TmqPluginVoice* v = voice();
  if (!v || voice_off()) return;
  bool started = false;
  {
    std::lock_guard<std::mutex> hold(g_prompt);
    started = v->lastNotice == 1;
  }
  // The play-wave callback may have told the start of this prompt already.
  if (!started) post_notice(v, 1);
}

void tmq_plugin_OnVoiceEnd() {
  TmqPluginVoice* v = voice();
  if (!v) return;
  bool started = false;
  {
    std::lock_guard<std::mutex> hold(g_prompt);
    // A prompt the plug-in plays itself ends by its own end detection, which
    // counts the padding the engine does not know of.
    const bool own_end = g_watcherRuns.load() || cfg_u8(plugin_cfg::kVoiceEndDetection) == kEndTimer;
    if (v->watcherState == 1 && own_end) return;
    if (v->watcherState == 1) v->watcherState = 0;
    started = v->lastNotice == 1;
  }
  if (!started) return;
  post_notice(v, 0);
  std::lock_guard<std::mutex> hold(g_prompt);
  v->playing = 0;
}

void tmq_plugin_StopVoiceWatcher() {
  if (!g_watcher) return;
  g_watcherRuns.store(false);
  g_watcherStop.store(true);
  plat::wait(g_watcher, kWatchStopMs);
  plat::close_handle(g_watcher);
  g_watcher = nullptr;
}

int tmq_plugin_IsPromptPlaying() {
  const TmqPluginVoice* v = voice();
  if (!v) return 0;
  std::lock_guard<std::mutex> hold(g_prompt);
  if (cfg_u8(plugin_cfg::kVoicePlayingFlag) == 1) return v->playing != 0 ? 1 : 0;
  if (v->watcherState != 1 || v->startTick == 0) return 0;
  return plat::tick_count() - v->startTick < v->duration ? 1 : 0;
}

int tmq_plugin_ApplyTextPatch(const char16_t* text, char16_t* out, int32_t* lengthInOut) {
  if (!text || !out || !lengthInOut || *lengthInOut <= 0) return 0;
  int32_t count = 0;
  const uint8_t* table = patch_table(&count);
  if (!table) return 0;
  const std::u16string whole(text);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = table + static_cast<size_t>(i) * kPatchEntrySize;
    const std::u16string name = patch_half(entry, 0);
    if (name.empty()) continue;
    const size_t at = whole.find(name);
    if (at == std::u16string::npos) continue;
    const std::u16string result = whole.substr(0, at) + patch_half(entry, 1) + whole.substr(at + name.size());
    // A replacement that does not fit the caller's buffer leaves the text as it is.
    if (static_cast<int32_t>(result.size()) >= *lengthInOut) return 0;
    std::char_traits<char16_t>::copy(out, result.c_str(), result.size() + 1);
    *lengthInOut = static_cast<int32_t>(result.size());
    return 1;
  }
  return 0;
}

int tmq_plugin_SuppressPromptAfterZoom(TmqPhraseItem* items, int32_t count, int32_t, uint8_t**, uint8_t*, uint8_t*,
                                       int32_t) {
  constexpr intptr_t kPhraseAfterZoom = 1;
  uint8_t* flags = tmq_plugin_Flags();
  if (flags == nullptr) return 0;
  const bool zoomed = flags[kFlagZoom] != 0;
  flags[kFlagZoom] = 0;
  return zoomed && items != nullptr && count > 0 && items[0].value == kPhraseAfterZoom ? 1 : 0;
}

int tmq_plugin_RewritePromptText(int32_t, const char16_t* text, char16_t* out, int32_t* lengthInOut) {
  static const char16_t kTown[] = u"\u9F99\u5729\u9547";
  static const char16_t kSpoken[] = u"\u9F99\u5729[=xu1]\u9547";
  if (!text || !out || !lengthInOut) return 0;
  if (tmq_plugin_ApplyTextPatch(text, out, lengthInOut)) return 1;
  if (std::char_traits<char16_t>::compare(text, kTown, 4) != 0) return 0;
  const int32_t n = static_cast<int32_t>(std::char_traits<char16_t>::length(kSpoken));
  if (*lengthInOut <= n) return 0;
  std::char_traits<char16_t>::copy(out, kSpoken, n + 1);
  *lengthInOut = n;
  return 1;
}

int tmq_plugin_LoadPatches() {
  TmqPluginWork* w = tmq_plugin_Work();
  const uint8_t* config = tmq_plugin_Config();
  if (!w || !config) return 0;
  char root[plugin_cfg::kDataRootSize + 1] = {};
  std::memcpy(root, config + plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize);
  const std::string path = std::string(root) + "\\" + "patches.ver";
  FILE* f = plat::file_open(path.c_str(), "rb");
  if (!f) return 0;
  // The table is a text file of a few lines; more than this is not read.
  constexpr size_t kFileMax = 64 * 1024;
  std::string text(kFileMax, '\0');
  text.resize(std::fread(text.data(), 1, kFileMax, f));
  std::fclose(f);
  if (!w->patchTable) w->patchTable = new uint8_t[kPatchTableSize]();
  std::memset(w->patchTable, 0, kPatchTableSize);
  // The engine's GBK conversion; without it the names cannot be read.
  const TmqRequestServices strings = tmq_plugin_RequestServices();
  if (!strings.gbkToUtf16) return 0;
  constexpr size_t kLineMax = 127;
  bool started = false;
  int32_t n = 0;
  size_t at = 0;
  while (at < text.size() && n < kPatchEntries) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineMax) line.resize(kLineMax);
    if (!started) {
      started = line == "######";
      continue;
    }
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    uint8_t* entry = w->patchTable + static_cast<size_t>(n) * kPatchEntrySize;
    // Each half takes 63 characters and the terminator; longer texts are cut.
    for (int half = 0; half < 2; ++half) {
      const std::string part = half == 0 ? line.substr(0, tab) : line.substr(tab + 1);
      char16_t wide[kPatchHalfSize / 2] = {};
      strings.gbkToUtf16(part.c_str(), wide, kPatchHalfSize / 2);
      wide[kPatchHalfSize / 2 - 1] = 0;
      for (int i = 0; i < kPatchHalfSize / 2; ++i) wr_u16(entry + half * kPatchHalfSize + 2 * i, wide[i]);
    }
    ++n;
  }
  w->patchCount = n;
  return n;
}

void tmq_plugin_FreePatches() {
  TmqPluginWork* w = tmq_plugin_Work();
  if (!w) return;
  delete[] w->patchTable;
  w->patchTable = nullptr;
  w->patchCount = 0;
}

void tmq_plugin_VoiceReset() {
  for (WaveDevice* d : {&g_deviceA, &g_deviceB}) {
    std::lock_guard<std::mutex> hold(d->lock);
    close_device_locked(*d);
  }
}

void tmq_plugin_RegisterVoiceCallbacks() {
  auto* table = static_cast<TmqHcVoiceApi*>(tmq_plugin_GetInterface(TMQ_ID_VOICE));
  if (!table || !table->slot[kVoiceGetHostCallbacks] || !table->slot[kVoiceSetHostCallbacks]) return;
  TmqVoiceHostCallbacks record{};
  reinterpret_cast<int (*)(TmqVoiceHostCallbacks*)>(table->slot[kVoiceGetHostCallbacks])(&record);
  record.voiceStart = &tmq_plugin_OnVoiceStart;
  record.voiceEnd = &tmq_plugin_OnVoiceEnd;
  record.setVolume = &tmq_plugin_OnVoiceVolume;
  record.getVolume = &tmq_plugin_GetVoiceVolume;
  record.playWave = &tmq_plugin_OnVoiceData;
  record.isBusy = &tmq_plugin_IsPromptPlaying;
  record.rewriteText = &tmq_plugin_RewritePromptText;
  record.takePrompt = &tmq_plugin_SuppressPromptAfterZoom;
  reinterpret_cast<int (*)(const TmqVoiceHostCallbacks*)>(table->slot[kVoiceSetHostCallbacks])(&record);
}
