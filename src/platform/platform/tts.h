// Text-to-speech kit: a small speech engine over eSpeak NG with the calling
// contract of the unit's vendor kit. One engine instance reads its resource
// descriptors through their read callbacks, takes parameters by id, and
// synthesises UTF-16 text on the calling thread, handing 16 kHz 16-bit mono
// PCM to the output callback piece by piece. A synthesis can be stopped from
// another thread. eSpeak NG is one engine per process: instances share it and
// their syntheses run one at a time.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace plat {

// Reads `size` bytes at `offset` of a resource into `destination`; non-zero
// when it succeeded.
using TtsReadFn = int32_t (*)(void* handle, void* destination, uint32_t offset, uint32_t size);

// A resource descriptor (nine words: handle, read callback, two kit words, a
// cache and its data, three cache figures). The kit uses the handle and the
// read callback; it keeps its own state in the two kit words.
struct TtsResource {
  void* handle;
  TtsReadFn read;
  uintptr_t kitWord[2];
  void* cache;
  void* cacheData;
  uint32_t cacheFigures[3];
};

// The resource record the kit reads at the start of every resource: "QTTS",
// the kind (1 base resource, 2 speaker), the eSpeak NG voice name (ASCII,
// zero-terminated in 32 bytes) and a base pitch 0..100 (0: the voice's own).
inline constexpr uint32_t kTtsResourceSize = 44;
inline constexpr uint32_t kTtsResourceMagic = 0x53545451;  // "QTTS"
enum : uint32_t {
  kTtsResMagic = 0,
  kTtsResKind = 4,
  kTtsResVoice = 8,
  kTtsResVoiceLength = 32,
  kTtsResPitch = 40,
};
enum : uint32_t { kTtsKindBase = 1, kTtsKindSpeaker = 2 };

// Parameter ids the kit acts on; every other id is stored and read back.
enum : uint32_t {
  kTtsParamCodePage = 257,  // 1200: UTF-16 input (the only one accepted)
  kTtsParamOutput = 1025,   // output callback (TtsOutputFn)
  kTtsParamSpeaker = 1280,  // speaker id: sets the pitch of the voice
  kTtsParamSpeed = 1282,    // signed 16-bit, 0 normal
  kTtsParamVolume = 1284,   // 0..32767
};

// Output callback: (user, format code, PCM bytes, length). The format code's
// low byte is the sample rate in kHz, its high byte 2 for 16-bit samples.
// A non-zero answer ends the synthesis.
using TtsOutputFn = int32_t (*)(void* user, uint32_t formatCode, const void* data, uint32_t length);
inline constexpr uint32_t kTtsFormat16k16 = 0x210;

// Statuses (low 16 bits).
enum : uint32_t {
  kTtsOk = 0,
  kTtsErrInvalidHandle = 0x8002,
  kTtsErrInvalidParam = 0x8003,
  kTtsErrResource = 0x8004,
  kTtsErrSynth = 0x8005,
  kTtsStopped = 0x0010,
};

struct TtsEngine;
using TtsInstance = TtsEngine*;

// Creates an instance: writes it to *out, or null when the resources cannot be
// read or the speech engine cannot start. heap/heapSize are the caller's work
// memory (not needed by this kit); reserved and flags are 0.
PLAT_API uint32_t tts_Create(TtsInstance* out, void* heap, uint32_t heapSize, void* reserved, TtsResource* resources,
                             uint32_t count, uint32_t flags);
PLAT_API uint32_t tts_SetParam(TtsInstance instance, uint32_t id, intptr_t value);
PLAT_API uint32_t tts_GetParam(TtsInstance instance, uint32_t id, intptr_t* value);
// Synthesises a zero-terminated UTF-16 text (length -1) or `length` units.
PLAT_API uint32_t tts_SynthText(TtsInstance instance, const char16_t* text, int32_t length);
// Ends a running synthesis of the instance early (any thread).
PLAT_API uint32_t tts_Stop(TtsInstance instance);
PLAT_API uint32_t tts_Exit(TtsInstance instance);

}  // namespace plat
