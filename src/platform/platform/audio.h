// Audio: wave-out style PCM playback and in-memory WAV playback.
//
// Back-ends (config.h, NAVI_AUDIO): "none" (buffers complete at once, nothing is
// heard), "wav" (each playback session is written as a numbered WAV file
// "<wav dir>/sound-NNNN.wav": one wave-out open…close or one play_sound call;
// buffers complete at once), "sdl" (SDL2 audio device; buffers complete when
// played). When the SDL device cannot be opened the layer falls back to "none".
// The back-end is read from the configuration at each open. A session's WAV file
// appears with its first buffer and is complete after every finished buffer.
// The device volume scales the samples in every back-end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/handle.h"

namespace plat {

// Result codes of the wave-out functions (head-unit numbering).
enum : uint32_t {
  kMmNoError = 0,
  kMmError = 1,
  kMmBadDeviceId = 2,
  kMmInvalidHandle = 5,
  kMmNoMemory = 7,
  kMmInvalidParameter = 11,
  kWaveBadFormat = 32,
  kWaveStillPlaying = 33,
  kWaveUnprepared = 34,
};

// The unit's wave format record (PCM only: format tag 1, 8 or 16 bits, 1 or 2
// channels).
struct WaveFormat {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t extra_size;
};

// Header flags.
enum : uint32_t {
  kWaveHeaderDone = 0x01,
  kWaveHeaderPrepared = 0x02,
  kWaveHeaderBeginLoop = 0x04,
  kWaveHeaderEndLoop = 0x08,
  kWaveHeaderInQueue = 0x10,
};

// One buffer handed to the device; must stay alive until it is done.
struct WaveHeader {
  const void* data;
  uint32_t buffer_length;
  uint32_t bytes_recorded;
  uintptr_t user;
  uint32_t flags;
  uint32_t loops;
  WaveHeader* next;
  uintptr_t reserved;
};

struct WaveOutDevice;
using WaveOut = WaveOutDevice*;

// Callback messages.
enum : uint32_t { kWomOpen = 0x3BB, kWomClose = 0x3BC, kWomDone = 0x3BD };
// Called from the device's own thread (kWomDone with the header done), and from
// the caller's thread for kWomOpen/kWomClose. It must not call wave_out_close.
using WaveOutCallback = void (*)(WaveOut device, uint32_t message, uintptr_t user, WaveHeader* header);

// Opens output device 0 (the only one; kMmBadDeviceId otherwise). callback and
// done_event (set after each finished buffer) are both optional.
PLAT_API uint32_t wave_out_open(WaveOut* out, uint32_t device_id, const WaveFormat* format,
                                WaveOutCallback callback, uintptr_t user, Handle done_event = nullptr);
PLAT_API uint32_t wave_out_prepare_header(WaveOut device, WaveHeader* header);
PLAT_API uint32_t wave_out_unprepare_header(WaveOut device, WaveHeader* header);  // kWaveStillPlaying while queued
// Queues a prepared buffer for playing (kWaveUnprepared when not prepared).
PLAT_API uint32_t wave_out_write(WaveOut device, WaveHeader* header);
// Zeroes the samples of every buffer written and not yet started, so that
// they play as silence (a buffer already playing plays on).
PLAT_API uint32_t wave_out_silence(WaveOut device);
// Stops playing and marks every queued buffer done.
PLAT_API uint32_t wave_out_reset(WaveOut device);
PLAT_API uint32_t wave_out_pause(WaveOut device);
PLAT_API uint32_t wave_out_restart(WaveOut device);
// kWaveStillPlaying while buffers are queued.
PLAT_API uint32_t wave_out_close(WaveOut device);
PLAT_API uint32_t wave_out_get_num_devs();

// Device volume: low 16 bits left channel, high 16 bits right channel, 0xFFFF is
// full. device may be null (device 0). The volume is kept for the process.
PLAT_API uint32_t wave_out_get_volume(WaveOut device, uint32_t* volume);
PLAT_API uint32_t wave_out_set_volume(WaveOut device, uint32_t volume);

// In-memory sound playback of a complete WAV image (RIFF "WAVE" with "fmt " and
// "data" chunks, PCM). size bounds every read of the image (a data chunk longer
// than the bytes present plays the bytes present); the samples are copied, so the
// image may be freed after the call. A new sound replaces a sound still playing;
// wav null stops it. With kSoundAsync the call returns at once, else after the
// sound. False for a malformed image or an unplayable format.
enum : uint32_t { kSoundSync = 0x0, kSoundAsync = 0x1 };
PLAT_API bool play_sound(const void* wav, size_t size, uint32_t flags);
// True while an in-memory sound plays.
PLAT_API bool sound_playing();

// The WAV sink's file of a playback session ("" when the session plays
// through another back-end or the device is not open), and that of the
// in-memory sound started last ("" when it did not go to the sink).
PLAT_API std::string wave_out_wav_file(WaveOut device);
PLAT_API std::string sound_wav_file();

// Waits until everything queued on every device and the in-memory sound are done
// (tests), then closes an ended in-memory sound. False on time-out.
PLAT_API bool audio_wait_idle(uint32_t timeout_ms);

}  // namespace plat
