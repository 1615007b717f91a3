// Wave-out playback of speech-thread mode: two buffers of 16384 bytes on the
// platform's wave-out device, kept queued by a playback thread that takes the
// device's messages in its own message queue; the writer (the speech thread)
// fills one buffer while the device plays the other.
#include <cstring>

#include "core/engine_creation.h"
#include "platform/audio.h"
#include "platform/message.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

constexpr uint32_t kThreadStartWait = 5000;  // ms for the playback thread's queue to exist
constexpr uint32_t kThreadEndWait = 5000;    // ms for it to end at close

TmqSpeechState* speech() { return tmq_voice_GetSpeechState(); }

// The device's messages go to the playback thread's queue, as a device opened
// for a callback thread delivers them.
void device_callback(plat::WaveOut, uint32_t message, uintptr_t user, plat::WaveHeader* header) {
  auto* w = reinterpret_cast<TmqWaveOut*>(user);
  const uint32_t thread = w != nullptr ? w->postThreadId.load() : 0;
  if (thread != 0) plat::PostThreadMessage(thread, message, 0, reinterpret_cast<plat::LPARAM>(header));
}

// A filled buffer leaves the writer and goes to the device.
void write_header(TmqWaveOut* w, plat::WaveHeader* h) {
  std::lock_guard<std::mutex> lock(w->bufferLock);
  w->withWriter = nullptr;
  if (w->device != nullptr) plat::wave_out_write(w->device, h);
}

uint32_t playback_thread(void* argument) {
  auto* w = static_cast<TmqWaveOut*>(argument);
  plat::MSG m;
  plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_NOREMOVE);  // makes the queue
  plat::set_event(w->threadReady);
  while (plat::GetMessage(&m, nullptr, 0, 0) != 0) {
    if (m.message == plat::kWomOpen) {
      if (tmq_voice_WaitFilled() != 0) break;
      write_header(w, &w->header1);
      tmq_voice_HandOverBuffer(w->second);
      if (tmq_voice_WaitFilled() != 0) break;
      write_header(w, &w->header2);
    } else if (m.message == plat::kWomDone) {
      auto* h = reinterpret_cast<plat::WaveHeader*>(m.lParam);
      if (h == nullptr || h->data == nullptr) break;
      tmq_voice_HandOverBuffer(static_cast<uint8_t*>(const_cast<void*>(h->data)));
      if (tmq_voice_WaitFilled() != 0) break;
      write_header(w, h);
    } else if (m.message == plat::kWomClose) {
      break;
    }
  }
  return 0;
}

void fill_header(plat::WaveHeader* h, uint8_t* data) {
  std::memset(h, 0, sizeof *h);
  h->data = data;
  h->buffer_length = TMQ_WAVE_BUFFER_SIZE;
  h->loops = 1;
}

}  // namespace

TmqWaveOut* tmq_voice_GetWaveOut() {
  TmqSpeechBlock* b = tmq_voice_SpeechBlock();
  return b != nullptr ? &b->wave : nullptr;
}

void tmq_voice_HandOverBuffer(uint8_t* buffer) {
  TmqSpeechState* s = speech();
  TmqWaveOut* w = tmq_voice_GetWaveOut();
  if (s == nullptr || w == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(w->bufferLock);
    if (buffer != nullptr) std::memset(buffer, 0, static_cast<size_t>(s->bufferSize > 0 ? s->bufferSize : 0));
    w->withWriter = buffer;
    s->fill = 0;
    s->current.store(buffer);
  }
  if (s->handOver != nullptr) plat::set_event(s->handOver);
}

void tmq_voice_SignalFilled() {
  TmqSpeechState* s = speech();
  if (s != nullptr && s->filled != nullptr) plat::set_event(s->filled);
}

int tmq_voice_WaitFilled() {
  TmqSpeechState* s = speech();
  if (s == nullptr) return 1;
  const uint32_t r = plat::wait(s->filled, plat::kInfinite);
  if ((s->stateWord.load() & TMQ_SPEECH_STATE_MASK) == TMQ_SPEECH_QUIT) return -1;
  return r == plat::kWaitObject0 ? 0 : 1;
}

int tmq_voice_WaveOpen(int raisePriority) {
  TmqWaveOut* w = tmq_voice_GetWaveOut();
  TmqSpeechState* s = speech();
  if (w == nullptr || s == nullptr || w->device != nullptr) return -1;
  plat::WaveFormat format{1, 1, 16000, 32000, 2, 16, 0};
  w->bufferSize = TMQ_WAVE_BUFFER_SIZE;
  s->bufferSize = TMQ_WAVE_BUFFER_SIZE;
  if (w->thread == nullptr) {
    w->threadReady = plat::create_event(true, false);
    w->thread = plat::create_thread(playback_thread, w, &w->threadId);
    if (w->thread != nullptr) {
      w->postThreadId.store(w->threadId);
      if (raisePriority) plat::set_thread_priority(w->thread, plat::kPriorityAboveNormal);
      plat::wait(w->threadReady, kThreadStartWait);
    }
    if (w->threadReady != nullptr) plat::close_handle(w->threadReady);
    w->threadReady = nullptr;
  }
  plat::WaveOut device = nullptr;
  if (plat::wave_out_open(&device, 0, &format, device_callback, reinterpret_cast<uintptr_t>(w)) != plat::kMmNoError)
    return -1;
  w->block = static_cast<uint8_t*>(tmq_hc_Alloc(2 * static_cast<size_t>(TMQ_WAVE_BUFFER_SIZE)));
  if (w->block == nullptr) {
    plat::wave_out_close(device);
    return -1;
  }
  std::memset(w->block, 0, 2 * static_cast<size_t>(TMQ_WAVE_BUFFER_SIZE));
  w->second = w->block + TMQ_WAVE_BUFFER_SIZE;
  fill_header(&w->header1, w->block);
  fill_header(&w->header2, w->second);
  plat::wave_out_prepare_header(device, &w->header1);
  plat::wave_out_prepare_header(device, &w->header2);
  w->device = device;
  tmq_voice_HandOverBuffer(w->block);
  return 0;
}

int tmq_voice_WaveClose() {
  TmqWaveOut* w = tmq_voice_GetWaveOut();
  if (w == nullptr) return -1;
  // The playback thread ends first (woken from its wait for a filled buffer,
  // or by the close message), so that it never writes a header to a device
  // that is being closed or a buffer that is freed.
  if (w->thread != nullptr) {
    tmq_voice_SignalFilled();
    plat::PostThreadMessage(w->threadId, plat::kWomClose, 0, 0);
    while (plat::wait(w->thread, kThreadEndWait) != plat::kWaitObject0) {
      tmq_voice_SignalFilled();
      plat::PostThreadMessage(w->threadId, plat::kWomClose, 0, 0);
    }
    plat::close_handle(w->thread);
    w->thread = nullptr;
    w->postThreadId.store(0);
    w->threadId = 0;
  }
  if (w->device == nullptr) return -1;
  plat::wave_out_reset(w->device);
  plat::wave_out_unprepare_header(w->device, &w->header1);
  plat::wave_out_unprepare_header(w->device, &w->header2);
  plat::wave_out_close(w->device);
  w->device = nullptr;
  if (TmqSpeechState* s = speech(); s != nullptr && (s->current.load() == w->block || s->current.load() == w->second))
    s->current.store(nullptr);
  tmq_hc_Free(w->block);
  w->block = nullptr;
  w->second = nullptr;
  return 0;
}

int tmq_voice_WaveWrite(const void* data, int32_t length) {
  TmqSpeechState* s = speech();
  if (s == nullptr) return -1;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (;;) {
    if (s->stateWord.load() & TMQ_SPEECH_WAIT_BUFFER) {
      plat::wait(s->handOver, plat::kInfinite);
      s->stateWord.fetch_and(~TMQ_SPEECH_WAIT_BUFFER);
    }
    uint8_t* current = s->current.load();
    if ((s->stateWord.load() & TMQ_SPEECH_STATE_MASK) != TMQ_SPEECH_PLAYING || current == nullptr) return -1;
    if (bytes == nullptr && length == 0) {
      s->fill = 0;
      s->stateWord.fetch_or(TMQ_SPEECH_WAIT_BUFFER);
      plat::set_event(s->filled);
      return 0;
    }
    if (bytes == nullptr || length < 0) return -1;
    if (s->fill + length < s->bufferSize) {
      std::memcpy(current + s->fill, bytes, static_cast<size_t>(length));
      s->fill += length;
      return 0;
    }
    const int32_t part = s->bufferSize - s->fill;
    std::memcpy(current + s->fill, bytes, static_cast<size_t>(part));
    s->fill = 0;
    s->stateWord.fetch_or(TMQ_SPEECH_WAIT_BUFFER);
    plat::set_event(s->filled);
    bytes += part;
    length -= part;
    if (length == 0) return 0;
  }
}

int tmq_voice_ClearWaveBuffers() {
  TmqWaveOut* w = tmq_voice_GetWaveOut();
  if (w == nullptr) return -1;
  if (w->device != nullptr) {
    // Both buffers become silence: the one with the writer, and the one queued
    // on the device, through the device (it may be reading it).
    std::lock_guard<std::mutex> lock(w->bufferLock);
    if (w->withWriter != nullptr) std::memset(w->withWriter, 0, static_cast<size_t>(TMQ_WAVE_BUFFER_SIZE));
    plat::wave_out_silence(w->device);
  } else if (TmqSpeechState* s = speech()) {
    s->current.store(nullptr);
    if (s->handOver != nullptr) plat::set_event(s->handOver);
  }
  return 1;
}

uint32_t tmq_voice_GetWaveVolume() {
  TmqWaveOut* w = tmq_voice_GetWaveOut();
  if (w == nullptr || w->device == nullptr) return 0;
  uint32_t v = 0;
  if (plat::wave_out_get_volume(w->device, &v) != plat::kMmNoError) return 0;
  return v & 0xFFFFu;
}

int tmq_voice_SetWaveVolume(uint32_t volume) {
  TmqWaveOut* w = tmq_voice_GetWaveOut();
  if (w == nullptr || w->device == nullptr) return -1;
  return plat::wave_out_set_volume(w->device, (volume & 0xFFFFu) * 0x10001u) == plat::kMmNoError ? 0 : -1;
}
