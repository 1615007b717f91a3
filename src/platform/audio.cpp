// Audio: wave-out devices with a worker thread each, played through one of three
// back-ends (none, WAV-file sink, SDL2), and in-memory WAV playback on top.
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "plat_internal.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "util/byte_io.h"

namespace plat {
namespace {

// Plays caller-owned buffers on wave-out devices and, on top of them, one in-memory WAV sound at a
// time. wave_out_write queues a header; the device's worker thread copies its samples, applies the
// volume, passes them to the chosen back-end and marks the header done. Headers must be prepared
// before writing and stay alive until done, and a device closes only when its lists are empty. The
// registry, guarded by g_audio_mutex, tells live handles from closed ones, while each device's own
// mutex guards its lists and flags. play_sound drives the same calls under g_sound_mutex.
enum class Backend { kNone, kWav, kSdl };

// One volume for all devices, full on both channels at the start. The worker reads it for each
// buffer, so a change is heard from the next buffer taken up.
std::atomic<uint32_t> g_volume{0xFFFFFFFFu};
std::mutex g_audio_mutex;  // back-end choice, WAV numbering, device registry
std::string g_wav_dir;
// 0 means that the folder has not been scanned yet.
uint32_t g_next_wav = 0;
bool g_sdl_ready = false;
std::set<WaveOutDevice*>& devices() {
  // Allocated once and not freed, so the registry stays usable while static objects are being
  // destroyed at exit.
  static auto* s = new std::set<WaveOutDevice*>();
  return *s;
}

// The back-end is read from the configuration at every open, so a change of
// setting applies to the next session.
Backend backend_locked() {
  std::string kind = config_value("audio", "none");
  if (kind == "wav") {
    std::string dir = config_value("audio.wav_dir");
    if (dir.empty()) dir = runtime_dir() + "/audio";
    // A new folder has its own numbering, so the count goes back to 0 and forces a fresh scan.
    if (dir != g_wav_dir) {
      g_wav_dir = dir;
      g_next_wav = 0;
    }
    create_directories(g_wav_dir.c_str());
    return Backend::kWav;
  }
  return kind == "sdl" ? Backend::kSdl : Backend::kNone;
}

// Next free "sound-NNNN.wav" number in the sink folder (continues after files of
// earlier runs instead of overwriting them).
uint32_t next_wav_number_locked() {
  // The folder is scanned once, after that the number just counts up. With sound-0003.wav and
  // sound-0007.wav present the result is 8; an empty folder gives 1.
  if (g_next_wav == 0) {
    g_next_wav = 1;
    if (DIR* d = opendir(g_wav_dir.c_str())) {
      while (dirent* e = readdir(d)) {
        unsigned n = 0;
        char tail[8] = {};
        if (std::sscanf(e->d_name, "sound-%u.%3s", &n, tail) == 2 && std::strcmp(tail, "wav") == 0 && n >= g_next_wav)
          g_next_wav = n + 1;
      }
      closedir(d);
    }
  }
  return g_next_wav++;
}

// Accepts PCM with 1 or 2 channels of 8 or 16 bits. The block size must match: 2 channels of 16
// bits need 4. This also rules out a block size of 0, by which wave_out_write divides.
bool format_ok(const WaveFormat* f) {
  if (f == nullptr || f->format_tag != 1) return false;
  if (f->channels != 1 && f->channels != 2) return false;
  if (f->bits_per_sample != 8 && f->bits_per_sample != 16) return false;
  if (f->samples_per_sec < 1000 || f->samples_per_sec > 192000) return false;
  return f->block_align == f->channels * f->bits_per_sample / 8;
}

// Scales samples by the device volume (left in the low half, right in the high).
void apply_volume(const WaveFormat& f, uint32_t volume, std::vector<uint8_t>* pcm) {
  if (volume == 0xFFFFFFFFu) return;
  const uint32_t vol[2] = {volume & 0xFFFF, volume >> 16};
  const size_t frame = f.block_align;
  for (size_t pos = 0; pos + frame <= pcm->size(); pos += frame) {
    for (uint16_t ch = 0; ch < f.channels; ++ch) {
      // A mono sound takes the left volume.
      uint32_t v = vol[f.channels == 2 ? ch : 0];
      if (f.bits_per_sample == 16) {
        uint8_t* p = pcm->data() + pos + ch * 2;
        int32_t s = rd_i16(p);
        // Widened to a signed 64-bit product because int32_t times uint32_t would be unsigned and
        // spoil negative samples. At volume 0x8000, sample 1000 becomes 500.
        s = static_cast<int32_t>(static_cast<int64_t>(s) * v / 0xFFFF);
        wr_i16(p, static_cast<int16_t>(s));
      } else {
        uint8_t* p = pcm->data() + pos + ch;
        // 8-bit samples are unsigned around 128, so they are scaled as a distance from it: 200 is
        // 72 above, at volume 0x8000 that becomes 36, and 164 is stored.
        int32_t s = static_cast<int32_t>(*p) - 128;
        s = static_cast<int32_t>(static_cast<int64_t>(s) * v / 0xFFFF);
        *p = static_cast<uint8_t>(s + 128);
      }
    }
  }
}

}  // namespace

// The fields above the mutex are set before the worker starts, apart from wav_fd and wav_bytes,
// which belong to the worker until it is joined. The lists and flags below it are changed only
// with the mutex held.
struct WaveOutDevice {
  WaveFormat format{};
  WaveOutCallback callback = nullptr;
  uintptr_t user = 0;
  Handle done_event = nullptr;
  Backend backend = Backend::kNone;
  SDL_AudioDeviceID sdl = 0;
  std::string wav_path;           // WAV sink: file of this session
  int wav_fd = -1;                // WAV sink: file of this session, once it has sound
  uint64_t wav_bytes = 0;         // samples written to it

  std::mutex mutex;
  std::condition_variable cv;
  std::deque<WaveHeader*> queue;  // written, not yet handed to the back-end
  // Each header is kept with its byte count, from which the worker works out how much of it SDL
  // still holds.
  std::deque<std::pair<WaveHeader*, uint32_t>> in_flight;  // SDL: queued in the device
  bool paused = false;
  bool stopping = false;
  bool reset_requested = false;
  int completing = 0;  // buffers taken off the lists, not yet marked done
  std::thread worker;

  void mark_done(WaveHeader* h) {
    // The flags change before the callback and the event, so a callback can already write the same
    // header again. Both run on the worker thread without the device mutex. The callback must not
    // reset or close its own device, since those calls wait for this thread.
    __atomic_store_n(&h->flags, (h->flags & ~kWaveHeaderInQueue) | kWaveHeaderDone, __ATOMIC_SEQ_CST);
    if (callback != nullptr) callback(this, kWomDone, user, h);
    if (done_event != nullptr) set_event(done_event);
  }

  bool idle() {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.empty() && in_flight.empty() && completing == 0;
  }

  // Hands finished buffers back outside the lock (the callback may write more). They
  // count as pending until marked done, so the device is not idle in between.
  void finish(std::unique_lock<std::mutex>& lock, const std::vector<WaveHeader*>& headers) {
    // Counted while the lock is still held. The headers must already be off the lists, because
    // other threads can write or reset as soon as it is released.
    completing += static_cast<int>(headers.size());
    lock.unlock();
    for (WaveHeader* h : headers) mark_done(h);
    lock.lock();
    completing -= static_cast<int>(headers.size());
    cv.notify_all();
  }

  void run() {
    // The lock is held throughout the loop except in finish and while waiting. Each step that
    // releases it goes back to the top, so the flags and lists are looked at afresh.
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (reset_requested) {
        // Everything written is given back as done, unplayed.
        std::vector<WaveHeader*> back;
        // The buffers inside SDL were written before those in the queue, so this order returns
        // them as they were written.
        for (auto& f : in_flight) back.push_back(f.first);
        for (WaveHeader* h : queue) back.push_back(h);
        in_flight.clear();
        queue.clear();
        if (sdl != 0) SDL_ClearQueuedAudio(sdl);
        finish(lock, back);
        // The reset returns only now: the headers may be freed once it has.
        reset_requested = false;
        cv.notify_all();
        continue;
      }
      if (backend == Backend::kSdl && !in_flight.empty()) {
        // Buffers whose bytes have left the device's queue are done.
        uint32_t queued = SDL_GetQueuedAudioSize(sdl);
        uint64_t total = 0;
        for (auto& f : in_flight) total += f.second;
        std::vector<WaveHeader*> finished;
        // The first buffer is done when the bytes behind it alone cover what is still queued. With
        // two buffers of 4096 bytes and 4000 queued, 8192 - 4096 = 4096 is enough and the first is
        // done; with 5000 queued it is not.
        while (!in_flight.empty() && total - in_flight.front().second >= queued) {
          total -= in_flight.front().second;
          finished.push_back(in_flight.front().first);
          in_flight.pop_front();
        }
        if (!finished.empty()) {
          finish(lock, finished);
          continue;
        }
      }
      // At most two buffers lie in SDL: one can play while the next is ready, and the rest stay in
      // the queue. The other back-ends take one buffer at a time and return it at once, without
      // keeping to playing time.
      if (!paused && !queue.empty() && (backend != Backend::kSdl || in_flight.size() < 2)) {
        WaveHeader* h = queue.front();
        queue.pop_front();
        // A copy, so the volume does not alter the caller's samples.
        std::vector<uint8_t> pcm(static_cast<const uint8_t*>(h->data),
                                 static_cast<const uint8_t*>(h->data) + h->buffer_length);
        apply_volume(format, g_volume.load(), &pcm);
        if (backend == Backend::kSdl) {
          SDL_QueueAudio(sdl, pcm.data(), static_cast<uint32_t>(pcm.size()));
          in_flight.emplace_back(h, static_cast<uint32_t>(pcm.size()));
          continue;
        }
        if (backend == Backend::kWav) append_wav(pcm);
        finish(lock, {h});
        continue;
      }
      // Reached only when no buffer could be moved, so everything written has been returned before
      // the thread ends.
      if (stopping && queue.empty() && in_flight.empty()) return;
      if (backend == Backend::kSdl && !in_flight.empty()) {
        // Nothing signals this thread when SDL has used up a buffer, so it looks again every 5 ms.
        // Otherwise it sleeps until a call notifies it.
        cv.wait_for(lock, std::chrono::milliseconds(5));
      } else {
        cv.wait(lock);
      }
    }
  }

  // The sink file is written as the session plays, its header kept complete after
  // every buffer, so it can be read at any time, also while the device stays open.
  void append_wav(const std::vector<uint8_t>& pcm) {
    if (pcm.empty()) return;
    // Opened at the first buffer with samples, so a session without sound leaves no file, though
    // its number is used up.
    if (wav_fd < 0) {
      wav_fd = ::open(wav_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (wav_fd < 0) return;
      wav_bytes = 0;
    }
    // The RIFF size field is 32 bits and counts 36 header bytes besides the samples. Later buffers
    // that do not fit are left out, but still come back as done.
    if (wav_bytes + pcm.size() > 0xFFFFFFFFull - 36) return;  // the format's limit
    std::vector<uint8_t> header;
    ByteWriter w(&header);
    w.bytes("RIFF", 4);
    // 36 is the 44-byte header without the 8 bytes of the RIFF tag and this size field.
    w.u32(static_cast<uint32_t>(36 + wav_bytes + pcm.size()));
    w.bytes("WAVEfmt ", 8);
    w.u32(16);
    w.u16(format.format_tag);
    w.u16(format.channels);
    w.u32(format.samples_per_sec);
    w.u32(format.samples_per_sec * format.block_align);
    w.u16(format.block_align);
    w.u16(format.bits_per_sample);
    w.bytes("data", 4);
    w.u32(static_cast<uint32_t>(wav_bytes + pcm.size()));
    // Samples go in before the header that counts them. After a short write the old header still
    // fits the file, and the next buffer starts at the same offset.
    if (pwrite(wav_fd, pcm.data(), pcm.size(), static_cast<off_t>(44 + wav_bytes)) !=
        static_cast<ssize_t>(pcm.size()))
      return;
    wav_bytes += pcm.size();
    ssize_t ignored = pwrite(wav_fd, header.data(), header.size(), 0);
    (void)ignored;
  }

  void close_wav() {
    if (wav_fd >= 0) ::close(wav_fd);
    wav_fd = -1;
  }
};

namespace {

bool open_sdl(WaveOutDevice* d) {
  {
    std::lock_guard<std::mutex> lock(g_audio_mutex);
    // SDL's audio part is started once for the process and shared by later opens; after a failure
    // the next open tries again.
    if (!g_sdl_ready) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "platform: no audio device (%s); sound is discarded\n", SDL_GetError());
        return false;
      }
      g_sdl_ready = true;
    }
  }
  SDL_AudioSpec want{}, have{};
  want.freq = static_cast<int>(d->format.samples_per_sec);
  want.format = d->format.bits_per_sample == 16 ? AUDIO_S16LSB : AUDIO_U8;
  want.channels = static_cast<Uint8>(d->format.channels);
  want.samples = 1024;
  // Allowing no changes makes SDL convert from the requested format itself, so have needs no
  // check. No callback is set, which is what lets the worker use SDL_QueueAudio.
  d->sdl = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->sdl == 0) {
    std::fprintf(stderr, "platform: audio device refused the format (%s); sound is discarded\n", SDL_GetError());
    return false;
  }
  // SDL opens devices paused; without this the queue would not drain.
  SDL_PauseAudioDevice(d->sdl, 0);
  return true;
}

// Looks the pointer up without following it, so a closed handle can be tested. The lock ends at
// the return, so the result holds only while no other thread closes the device.
WaveOutDevice* live_device(WaveOut device) {
  std::lock_guard<std::mutex> lock(g_audio_mutex);
  return devices().count(device) != 0 ? device : nullptr;
}

}  // namespace

uint32_t wave_out_get_num_devs() { return 1; }

uint32_t wave_out_open(WaveOut* out, uint32_t device_id, const WaveFormat* format, WaveOutCallback callback,
                       uintptr_t user, Handle done_event) {
  if (out == nullptr) return kMmInvalidParameter;
  *out = nullptr;
  if (device_id != 0 && device_id != 0xFFFFFFFFu) return kMmBadDeviceId;
  if (!format_ok(format)) return kWaveBadFormat;
  auto* d = new WaveOutDevice();
  d->format = *format;
  d->callback = callback;
  d->user = user;
  if (done_event != nullptr) {
    // The device keeps its own handle, closed in wave_out_close, so the caller may close the
    // original.
    d->done_event = duplicate_handle(done_event);
    if (d->done_event == nullptr) {
      delete d;
      return kMmInvalidParameter;
    }
  }
  {
    std::lock_guard<std::mutex> lock(g_audio_mutex);
    d->backend = backend_locked();
    if (d->backend == Backend::kWav) {
      char name[32];
      std::snprintf(name, sizeof name, "/sound-%04u.wav", next_wav_number_locked());
      d->wav_path = g_wav_dir + name;
    }
  }
  // Done outside the block above because open_sdl takes g_audio_mutex itself. If SDL refuses, the
  // open still succeeds and buffers are discarded but returned as done.
  if (d->backend == Backend::kSdl && !open_sdl(d)) d->backend = Backend::kNone;
  d->worker = std::thread([d] { d->run(); });
  {
    std::lock_guard<std::mutex> lock(g_audio_mutex);
    devices().insert(d);
  }
  *out = d;
  // Called on the opening thread, after the handle is stored in out and before the function
  // returns.
  if (callback != nullptr) callback(d, kWomOpen, user, nullptr);
  return kMmNoError;
}

uint32_t wave_out_prepare_header(WaveOut device, WaveHeader* header) {
  if (live_device(device) == nullptr) return kMmInvalidHandle;
  if (header == nullptr || (header->data == nullptr && header->buffer_length > 0)) return kMmInvalidParameter;
  header->flags = (header->flags & ~kWaveHeaderDone) | kWaveHeaderPrepared;
  return kMmNoError;
}

uint32_t wave_out_unprepare_header(WaveOut device, WaveHeader* header) {
  if (live_device(device) == nullptr) return kMmInvalidHandle;
  if (header == nullptr) return kMmInvalidParameter;
  // A header still owned by the worker cannot be released; reset the device or wait for the done
  // flag first.
  if (__atomic_load_n(&header->flags, __ATOMIC_SEQ_CST) & kWaveHeaderInQueue) return kWaveStillPlaying;
  header->flags &= ~kWaveHeaderPrepared;
  return kMmNoError;
}

uint32_t wave_out_write(WaveOut device, WaveHeader* header) {
  WaveOutDevice* d = live_device(device);
  if (d == nullptr) return kMmInvalidHandle;
  if (header == nullptr) return kMmInvalidParameter;
  if ((header->flags & kWaveHeaderPrepared) == 0) return kWaveUnprepared;
  if (header->flags & kWaveHeaderInQueue) return kWaveStillPlaying;
  // Whole frames only: a trailing partial frame is not played.
  header->buffer_length -= header->buffer_length % d->format.block_align;
  // Set before the header enters the queue. Afterwards the worker may finish it at once, and a
  // late store here would wipe out the done flag.
  header->flags = (header->flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
  std::lock_guard<std::mutex> lock(d->mutex);
  d->queue.push_back(header);
  d->cv.notify_all();
  return kMmNoError;
}

uint32_t wave_out_silence(WaveOut device) {
  WaveOutDevice* d = live_device(device);
  if (d == nullptr) return kMmInvalidHandle;
  // The worker copies samples under the same mutex, so no buffer is changed halfway through its
  // copy. Buffers already handed to the back-end are not reached.
  std::lock_guard<std::mutex> lock(d->mutex);
  for (WaveHeader* h : d->queue)
    if (h->data != nullptr) std::memset(const_cast<void*>(h->data), 0, h->buffer_length);
  return kMmNoError;
}

uint32_t wave_out_reset(WaveOut device) {
  WaveOutDevice* d = live_device(device);
  if (d == nullptr) return kMmInvalidHandle;
  std::unique_lock<std::mutex> lock(d->mutex);
  // The worker does the clearing, so the lists keep a single consumer and buffers return through
  // the usual callback and event. The caller therefore has to be on another thread than the
  // worker.
  d->reset_requested = true;
  d->paused = false;
  d->cv.notify_all();
  // Returns once every buffer has been given back.
  d->cv.wait(lock, [d] { return !d->reset_requested; });
  return kMmNoError;
}

uint32_t wave_out_pause(WaveOut device) {
  WaveOutDevice* d = live_device(device);
  if (d == nullptr) return kMmInvalidHandle;
  std::lock_guard<std::mutex> lock(d->mutex);
  // The worker takes no more buffers, and the SDL device is halted too, since up to two buffers
  // are already inside it.
  d->paused = true;
  if (d->sdl != 0) SDL_PauseAudioDevice(d->sdl, 1);
  return kMmNoError;
}

uint32_t wave_out_restart(WaveOut device) {
  WaveOutDevice* d = live_device(device);
  if (d == nullptr) return kMmInvalidHandle;
  std::lock_guard<std::mutex> lock(d->mutex);
  d->paused = false;
  if (d->sdl != 0) SDL_PauseAudioDevice(d->sdl, 0);
  // With nothing in flight the worker waits without a time limit, so it has to be woken to see
  // that the pause is over.
  d->cv.notify_all();
  return kMmNoError;
}

uint32_t wave_out_close(WaveOut device) {
  WaveOutDevice* d = live_device(device);
  if (d == nullptr) return kMmInvalidHandle;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Pending buffers refuse the close and leave the device open; call wave_out_reset first to get
    // them back.
    if (!d->queue.empty() || !d->in_flight.empty()) return kWaveStillPlaying;
    d->stopping = true;
    d->cv.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(g_audio_mutex);
    // Taken out of the registry before the device is destroyed, so new calls get an invalid handle
    // and audio_wait_idle cannot meet a deleted device.
    devices().erase(d);
  }
  // The mutex is free by now, as the worker needs it to leave. SDL and the WAV file are closed
  // only after the join because the worker uses both.
  d->worker.join();
  if (d->sdl != 0) SDL_CloseAudioDevice(d->sdl);
  d->close_wav();
  if (d->callback != nullptr) d->callback(d, kWomClose, d->user, nullptr);
  if (d->done_event != nullptr) close_handle(d->done_event);
  delete d;
  return kMmNoError;
}

std::string wave_out_wav_file(WaveOut device) {
  // The path is set at the open and never changes while the device lives.
  WaveOutDevice* d = live_device(device);
  return d != nullptr ? d->wav_path : std::string();
}

uint32_t wave_out_get_volume(WaveOut device, uint32_t* volume) {
  // A null device is accepted, because the volume belongs to the process; a device that is given
  // is only checked for being open.
  if (device != nullptr && live_device(device) == nullptr) return kMmInvalidHandle;
  if (volume == nullptr) return kMmInvalidParameter;
  *volume = g_volume.load();
  return kMmNoError;
}

uint32_t wave_out_set_volume(WaveOut device, uint32_t volume) {
  if (device != nullptr && live_device(device) == nullptr) return kMmInvalidHandle;
  g_volume = volume;
  return kMmNoError;
}

// ---- in-memory sounds -----------------------------------------------------

namespace {

// The header points into samples and the worker holds a pointer to the header, so this object must
// stay in place until its device is closed.
struct Sound {
  WaveOut device = nullptr;
  WaveHeader header{};
  std::vector<uint8_t> samples;
};

std::mutex g_sound_mutex;  // serialises play_sound calls
Sound* g_sound = nullptr;
std::string g_sound_wav;  // the sink file of the sound started last

// RIFF WAVE layout: a 12-byte file header, then chunks of an 8-byte header
// (tag, body size) and a body padded to even length; "fmt " holds at least 16 bytes.
constexpr size_t kRiffHeaderSize = 12, kChunkHeaderSize = 8, kChunkSize = 4, kFormatBodySize = 16;

// Reads the format and the samples of a RIFF WAVE image, checking every chunk
// against the bytes present.
bool parse_wav(const uint8_t* p, size_t size, WaveFormat* format, const uint8_t** data, size_t* length) {
  const ByteSpan image(p, size);
  if (!image.has(0, kRiffHeaderSize) || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return false;
  bool have_format = false;
  size_t pos = kRiffHeaderSize;
  while (image.has(static_cast<int64_t>(pos), kChunkHeaderSize)) {
    const uint8_t* chunk = p + pos;
    uint32_t chunk_size = image.u32(static_cast<int64_t>(pos + kChunkSize));
    size_t body = pos + kChunkHeaderSize;
    // The loop test has shown that the 8 header bytes are present, so this cannot go below 0.
    size_t present = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunk_size < kFormatBodySize || present < kFormatBodySize) return false;
      ByteReader f(p + body, kFormatBodySize);
      format->format_tag = f.u16();
      format->channels = f.u16();
      format->samples_per_sec = f.u32();
      format->avg_bytes_per_sec = f.u32();
      format->block_align = f.u16();
      format->bits_per_sample = f.u16();
      format->extra_size = 0;
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come before the samples; an image with the two the other way round is
      // refused.
      if (!have_format) return false;
      *data = p + body;
      *length = std::min<size_t>(chunk_size, present);
      return true;
    }
    if (chunk_size > present) return false;
    // A body of 5 bytes at offset 20 ends at 25, and the pad byte puts the next chunk at 26. A
    // format chunk longer than 16 bytes is stepped over by its full size here.
    pos = body + chunk_size + (chunk_size & 1);
  }
  return false;
}

void stop_sound_locked() {
  if (g_sound == nullptr) return;
  // The order matters: the reset returns the buffer, without which the header could not be
  // unprepared nor the device closed. Only then may the samples be freed.
  wave_out_reset(g_sound->device);
  wave_out_unprepare_header(g_sound->device, &g_sound->header);
  wave_out_close(g_sound->device);
  delete g_sound;
  g_sound = nullptr;
}

}  // namespace

bool play_sound(const void* wav, size_t size, uint32_t flags) {
  std::lock_guard<std::mutex> lock(g_sound_mutex);
  stop_sound_locked();
  // A null image just stops the current sound. This comes before the clearing below, so the name
  // of its sink file can still be asked for.
  if (wav == nullptr) return true;
  g_sound_wav.clear();
  WaveFormat format{};
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!parse_wav(static_cast<const uint8_t*>(wav), size, &format, &data, &length) || !format_ok(&format) ||
      length > 0xFFFFFFFFu) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  auto* s = new Sound();
  // The parsed data points into the caller's image; the copy lets an asynchronous sound outlive
  // it.
  s->samples.assign(data, data + length);
  if (wave_out_open(&s->device, 0, &format, nullptr, 0) != kMmNoError) {
    delete s;
    return false;
  }
  g_sound_wav = s->device->wav_path;
  s->header.data = s->samples.data();
  s->header.buffer_length = static_cast<uint32_t>(s->samples.size());
  wave_out_prepare_header(s->device, &s->header);
  wave_out_write(s->device, &s->header);
  g_sound = s;
  if ((flags & kSoundAsync) == 0) {
    // No callback or event was given to the device, so the done flag is polled. g_sound_mutex
    // stays held, so other sound calls wait until a synchronous sound has ended.
    while (!(__atomic_load_n(&s->header.flags, __ATOMIC_SEQ_CST) & kWaveHeaderDone))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop_sound_locked();
  }
  return true;
}

std::string sound_wav_file() {
  std::lock_guard<std::mutex> lock(g_sound_mutex);
  return g_sound_wav;
}

bool sound_playing() {
  std::lock_guard<std::mutex> lock(g_sound_mutex);
  // An asynchronous sound that has ended stays in g_sound until the next play_sound or
  // audio_wait_idle, so the done flag decides.
  return g_sound != nullptr && !(__atomic_load_n(&g_sound->header.flags, __ATOMIC_SEQ_CST) & kWaveHeaderDone);
}

bool audio_wait_idle(uint32_t timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    bool idle = true;
    {
      std::lock_guard<std::mutex> lock(g_audio_mutex);
      // Takes each device's mutex inside g_audio_mutex; code holding a device mutex must therefore
      // not ask for g_audio_mutex.
      for (WaveOutDevice* d : devices()) idle = idle && d->idle();
    }
    // g_audio_mutex has been released by now. stop_sound_locked needs it, and play_sound takes
    // g_sound_mutex first, so holding both here in the opposite order could lock up.
    if (idle) {
      // An ended in-memory sound is closed, which also finishes its WAV file.
      std::lock_guard<std::mutex> lock(g_sound_mutex);
      if (g_sound != nullptr && (__atomic_load_n(&g_sound->header.flags, __ATOMIC_SEQ_CST) & kWaveHeaderDone))
        stop_sound_locked();
      return true;
    }
    // Tested after the check for idle, so a timeout of 0 still looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace plat
