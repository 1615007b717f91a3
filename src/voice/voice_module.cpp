// The voice-prompt module's state, start-up and shutdown, settings, voice
// type, volume, mute, host callbacks and hold counter, and the services of its
// neighbours.
#include <cstring>
#include <new>

#include "core/context.h"
#include "core/core_block.h"
#include "core/os_services.h"
#include "core/port_api.h"
#include "guide/route_distances.h"
#include "rp/module.h"
#include "voice/object_phrases.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

// The queue record outlives engine creation and destruction: it is one static object that Init and
// Shutdown reset in place. The accessors below decide who may see it. GetState needs a core with
// its HMI-core state and ModuleState needs just a core, while the hold counter and the type
// helpers touch it directly and so work before either exists.
TmqVoiceQueue g_queue{};
// Points into the speech area behind the chime once place_speech_block has run. A non-null value
// is also how Shutdown knows that there is a thread to stop and a block to destroy.
TmqSpeechBlock* g_speech = nullptr;
TmqVoiceNeighbours g_neighbours{};

constexpr uint32_t kCreateRaisedSpeech = 0x2000;  // creation flag: raised priority of the speech thread
// Layout of the single owned block: the chime at 0, pcmA at 114688 and pcmB at 524288. Each PCM
// area spans 409600 bytes (524288 - 114688, and 933888 - 524288), of which 393216 are announced as
// capacity, so 16384 bytes stay spare behind each. Change the four values together.
constexpr int32_t kOwnedRenderBlock = 933888;
constexpr int32_t kOwnedPcmA = 114688;
constexpr int32_t kOwnedPcmB = 524288;
constexpr int32_t kOwnedPcmCapacity = 393216;

int route_present() {
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  return store != nullptr && store->valid != 0 ? 1 : 0;
}
// Does nothing when the HMI-core state, the lock or the port's lock function is missing.
// unlock_route tests the matching conditions again, so the state and its lock must not change
// between the two calls.
void lock_route() {
  TmqCore* core = tmq_voice_ReadyCore();
  if (core != nullptr && core->state->routeLock1 != nullptr && core->portApi.enterLock != nullptr)
    core->portApi.enterLock(core->state->routeLock1);
}
void unlock_route() {
  TmqCore* core = tmq_voice_ReadyCore();
  if (core != nullptr && core->state->routeLock1 != nullptr && core->portApi.leaveLock != nullptr)
    core->portApi.leaveLock(core->state->routeLock1);
}

// The guidance objects' prompts, through the voice record of the guidance
// that runs.
int build_object_prompt(int repeat, int capacity, TmqPhraseCode* codes, int* slot) {
  return tmq_voice_BuildPrompt(tmq_voice_PromptGuide(), codes, capacity, repeat, slot);
}
// Word 0 of route following's options record.
uint32_t route_option_word() { return tmq_hc_rp_GetOptionsRecord().optFlags; }
// What is left of the route to the destination, from guidance's own figures.
int remaining_distance(int32_t* metres) {
  int32_t d = -1, t = -1;
  if (metres == nullptr || tmq_gd_GetDestDistTime(&d, &t) != 0 || d < 0) return -1;
  *metres = d;
  return 0;
}
// countInOut carries the capacity of codes on entry and the number of codes written on return. It
// keeps its old value when nothing was built.
int ahead_names_phrase(TmqPhraseCode* codes, int* countInOut) {
  if (countInOut == nullptr) return -1;
  const int n = tmq_voice_BuildAheadNamesPhrase(tmq_voice_PromptGuide(), *countInOut, codes);
  if (n <= 0) return -1;
  *countInOut = n;
  return 0;
}

TmqVoiceNeighbours own_neighbours() {
  TmqVoiceNeighbours n{};
  n.routePresent = route_present;
  n.routeOptionWord = route_option_word;
  n.remainingDistance = remaining_distance;
  n.lockRoute = lock_route;
  n.unlockRoute = unlock_route;
  n.buildObjectPrompt = build_object_prompt;
  n.aheadNamesPhrase = ahead_names_phrase;
  return n;
}

// The speech output's volume operations in the host's callback form.
int set_wave_volume(uint16_t volume) { return tmq_voice_SetWaveVolume(volume); }
uint32_t get_wave_volume() { return tmq_voice_GetWaveVolume(); }

bool speech_thread_mode(const TmqCore* core) { return core != nullptr && (core->flags & TMQ_CORE_PRESET_ALLOWED) != 0; }

// The pair is replaced together even if just one callback is missing, so that setting and reading
// the volume act on the same device. The record must not be null, which holds in Init because the
// core was checked there.
void use_wave_volume(TmqVoiceHostCallbacks* host) {
  if (host->setVolume == nullptr || host->getVolume == nullptr) {
    host->setVolume = set_wave_volume;
    host->getVolume = get_wave_volume;
  }
}

// Places the speech block behind the chime buffer, on its alignment.
void place_speech_block(TmqVoiceQueue* q) {
  q->speechArea = q->chime + TMQ_VOICE_CHIME_SIZE;
  const uintptr_t at = reinterpret_cast<uintptr_t>(q->speechArea);
  const uintptr_t aligned = (at + alignof(TmqSpeechBlock) - 1) & ~(uintptr_t{alignof(TmqSpeechBlock)} - 1);
  std::memset(q->speechArea, 0, static_cast<size_t>(tmq_voice_GetSpeechBlockSize()));
  g_speech = new (reinterpret_cast<void*>(aligned)) TmqSpeechBlock{};
}

}  // namespace

// The table is filled on first use and the same pointer is handed out from then on, so entries
// that a caller replaces stay replaced until tmq_voice_ResetNeighbours.
TmqVoiceNeighbours* tmq_voice_Neighbours() {
  static bool filled = false;
  if (!filled) {
    g_neighbours = own_neighbours();
    filled = true;
  }
  return &g_neighbours;
}
// Going through the accessor also marks the table as filled. Otherwise the first later call would
// overwrite entries replaced after this reset.
void tmq_voice_ResetNeighbours() { *tmq_voice_Neighbours() = own_neighbours(); }

TmqCore* tmq_voice_ReadyCore() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr && core->state != nullptr ? core : nullptr;
}
TmqVoiceQueue* tmq_voice_ModuleState() { return tmq_hc_GetCore() != nullptr ? &g_queue : nullptr; }
TmqVoiceQueue* tmq_hc_voice_GetState() { return tmq_voice_ReadyCore() != nullptr ? &g_queue : nullptr; }
TmqSpeechBlock* tmq_voice_SpeechBlock() { return g_speech; }
void tmq_voice_SetSpeechBlock(TmqSpeechBlock* block) { g_speech = block; }
int tmq_voice_VoiceType() { return static_cast<int>((g_queue.flags & TMQ_VOICE_TYPE_MASK) >> TMQ_VOICE_TYPE_SHIFT); }

// The callbacks have no storage of their own: the record is laid over consecutive slots of the
// core's voice interface table. Its field order must therefore match the slot order, and writing
// the record changes the table that the host sees.
TmqVoiceHostCallbacks* tmq_hc_voice_HostCallbacks() {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr) return nullptr;
  return reinterpret_cast<TmqVoiceHostCallbacks*>(&core->voiceApi.slot[TMQ_VOICE_HOST_SLOT0]);
}

int tmq_hc_voice_IsTextMode() { return (g_queue.flags & TMQ_VOICE_TEXT_MODE) != 0 ? 1 : 0; }
int tmq_hc_voice_IsSpeechThreadMode() { return speech_thread_mode(tmq_hc_GetCore()) ? 1 : 0; }

// Holds are counted, so nested holders each need their own release: after two holds and one
// release the queue is still held. A release without a hold leaves the counter at 0.
void tmq_hc_voice_Hold() { g_queue.hold = static_cast<uint16_t>(g_queue.hold + 1); }
void tmq_hc_voice_Release() {
  if (g_queue.hold > 0) --g_queue.hold;
}

int tmq_hc_voice_GetSettings(TmqVoiceSettings* out) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  // Until a type has been chosen, the first query selects text mode with type 0 and marks the type
  // as set, so later calls do not override a host's choice.
  if (!(q->flags & TMQ_VOICE_TYPE_SET))
    q->flags = (q->flags & ~(TMQ_VOICE_TEXT_MODE | TMQ_VOICE_TYPE_MASK)) | TMQ_VOICE_TEXT_MODE | TMQ_VOICE_TYPE_SET;
  if (!(q->flags & TMQ_VOICE_SETTINGS_SET)) {
    q->settings.speed = 0;
    q->settings.volume = 32767;
    q->settings.heapSize = 128000;
    q->settings.cacheHeaderSize = 1032;
    q->flags |= TMQ_VOICE_SETTINGS_SET;
  }
  // Tested only after the defaults are in place, because Init calls this with null just to have
  // them filled in.
  if (out == nullptr) return TMQ_VOICE_BAD_ARGUMENT;
  *out = q->settings;
  return 0;
}

int tmq_hc_voice_SetSettings(const TmqVoiceSettings* settings) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  if (settings == nullptr) return TMQ_VOICE_BAD_ARGUMENT;
  q->flags |= TMQ_VOICE_SETTINGS_SET;
  q->settings = *settings;
  return 0;
}

int tmq_hc_voice_SetVoiceType(int type) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  // The synthesizer is asked first, with the type as given; if it refuses, the flags keep the
  // previous type.
  if (int r = tmq_voice_TtsCreate(type); r != 0) return r;
  // Folds any number into 0 to 7, negative ones included, since % keeps the sign in C++: 9 becomes
  // 1, and -1 becomes (-1 + 8) % 8 = 7.
  const uint32_t t = static_cast<uint32_t>(((type % 8) + 8) % 8);
  q->flags = (q->flags & ~TMQ_VOICE_TYPE_MASK) | (t << TMQ_VOICE_TYPE_SHIFT) | TMQ_VOICE_TYPE_SET;
  return 0;
}

int tmq_hc_voice_GetVoiceType() { return tmq_hc_voice_GetState() != nullptr ? tmq_voice_VoiceType() : 0; }

int tmq_hc_voice_SetVolume(uint32_t volume) {
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  // A host callback takes precedence over the port's wave volume and receives just the low 16
  // bits. GetVolume masks both sources to the same width.
  if (host != nullptr && host->setVolume != nullptr) return host->setVolume(static_cast<uint16_t>(volume));
  return tmq_port_SetWaveVolume(volume);
}

uint32_t tmq_hc_voice_GetVolume() {
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  if (host != nullptr && host->getVolume != nullptr) return host->getVolume() & 0xFFFFu;
  return tmq_port_GetWaveVolume() & 0xFFFFu;
}

int tmq_hc_voice_SetMute(int on) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  // Only the lowest bit of the argument counts: 1 and 3 mute, 0 and 2 unmute.
  q->flags = (on & 1) ? (q->flags | TMQ_VOICE_MUTED) : (q->flags & ~TMQ_VOICE_MUTED);
  return 0;
}

int tmq_hc_voice_IsMuted() {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return -1;
  return (q->flags & TMQ_VOICE_MUTED) != 0 ? 1 : 0;
}

// Copies the whole record, so a null entry removes the callback installed before. For the volume
// pair that brings back the port's own functions.
int tmq_hc_voice_SetHostCallbacks(const TmqVoiceHostCallbacks* record) {
  TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  if (record == nullptr) return TMQ_VOICE_BAD_ARGUMENT;
  if (host == nullptr) return TMQ_VOICE_NOT_READY;
  *host = *record;
  return 0;
}

int tmq_hc_voice_GetHostCallbacks(TmqVoiceHostCallbacks* out) {
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  if (out == nullptr) return TMQ_VOICE_BAD_ARGUMENT;
  if (host == nullptr) return TMQ_VOICE_NOT_READY;
  *out = *host;
  return 0;
}

// Order matters here: save the host's choices, clear the queue, fill in defaults, place the
// buffers, start the speech thread, set up the synthesizer and finally open the package. The queue
// passed in should be the module's own, since the helpers called on the way work on that one.
int tmq_hc_voice_Init(TmqVoiceQueue* q, const TmqCreateParams* params) {
  TmqCore* core = tmq_voice_ReadyCore();
  if (q == nullptr || core == nullptr) return TMQ_VOICE_NOT_READY;
  const uint32_t flags = q->flags;
  const TmqVoiceSettings settings = q->settings;
  *q = TmqVoiceQueue{};
  // Settings and voice type a host set before start-up are kept.
  q->flags = flags & (TMQ_VOICE_SETTINGS_SET | TMQ_VOICE_TYPE_SET | TMQ_VOICE_TEXT_MODE | TMQ_VOICE_TYPE_MASK);
  q->settings = settings;
  g_speech = nullptr;
  // Called for its side effect only: it fills in settings or a voice type that the host left
  // unset. The bad-argument answer for the null pointer is expected and ignored.
  tmq_hc_voice_GetSettings(nullptr);
  const bool speech = speech_thread_mode(core);
  TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  auto* a = params != nullptr ? static_cast<uint8_t*>(params->presetBuffer1) : nullptr;
  auto* b = params != nullptr ? static_cast<uint8_t*>(params->presetBuffer2) : nullptr;
  // Read as a signed 32-bit number and then widened. A length of 0x80000000 or more turns negative
  // and fails the s > 0 test, and the sums below are done in 64 bits.
  const int64_t s = params != nullptr ? static_cast<int32_t>(params->presetLength) : 0;
  const size_t speech_block = TMQ_VOICE_CHIME_SIZE + static_cast<size_t>(tmq_voice_GetSpeechBlockSize());
  if (a != nullptr && b != nullptr && s > 0) {
    // Speech mode does not use the preset buffers: it allocates the chime and the speech area
    // itself. The owned flag stays clear on this path, so Shutdown relies on the speech block's
    // existence to free it.
    if (speech) {
      use_wave_volume(host);
      q->block = static_cast<uint8_t*>(tmq_hc_Alloc(speech_block));
      q->chime = q->block;
    } else if (b == a + s) {
      // A preset area too small for its buffers is not used: the player then
      // answers that it has no buffers instead of writing outside the area.
      if (s - 73728 > 0) {
        // Two adjoining preset buffers are treated as one area of 2 * s bytes. With s = 100000,
        // pcmB starts at a + 42656 and the chime at a + 85312, which leaves 114688 bytes to the
        // end. The capacity is 26272, so 16384 bytes stay spare behind each PCM area.
        q->pcmA = a;
        q->pcmB = a + s - 57344;
        q->chime = q->pcmB + s - 57344;
        q->pcmCapacity = static_cast<int32_t>(s - 73728);
      }
    } else if (s - 131072 > 0) {
      // With separate buffers the chime takes the tail of b, and both PCM areas get the capacity
      // that b has left, less a reserve: s = 200000 gives 68928.
      q->pcmA = a;
      q->pcmB = b;
      q->chime = b + s - TMQ_VOICE_CHIME_SIZE;
      q->pcmCapacity = static_cast<int32_t>(s - 131072);
    }
  } else if (speech) {
    use_wave_volume(host);
    q->block = static_cast<uint8_t*>(tmq_port_Alloc(speech_block));
    q->chime = q->block;
    if (q->block != nullptr) q->flags |= TMQ_VOICE_BUFFERS_OWNED;
  } else {
    q->block = static_cast<uint8_t*>(tmq_port_Alloc(kOwnedRenderBlock));
    if (q->block != nullptr) {
      q->chime = q->block;
      q->pcmA = q->block + kOwnedPcmA;
      q->pcmB = q->block + kOwnedPcmB;
      q->pcmCapacity = kOwnedPcmCapacity;
      q->flags |= TMQ_VOICE_BUFFERS_OWNED;
    }
  }
  // If the allocation failed, chime is null and no thread starts, and g_speech stays null. The
  // block must be in place before the thread is started.
  if (speech && q->chime != nullptr) {
    place_speech_block(q);
    tmq_voice_StartSpeechThread(params != nullptr && (params->createFlags & kCreateRaisedSpeech) != 0 ? 1 : 0);
  }
  TmqHcState* hc = core->state;
  tmq_voice_TtsInit(hc->programRoot, static_cast<uint16_t>(hc->pathLengths[0] & 0x3FF), tmq_voice_VoiceType(),
                    &q->settings);
  q->flags &= ~TMQ_VOICE_MUTED;
  // A missing or unusable package makes Init return an error although buffers, synthesizer and
  // perhaps the speech thread are already up, so Shutdown is still needed afterwards.
  return tmq_voice_OpenPackage(1);
}

void tmq_hc_voice_Shutdown(TmqVoiceQueue* q) {
  if (q == nullptr) return;
  TmqCore* core = tmq_hc_GetCore();
  // The speech thread streams clips through the package's file: it ends
  // before the file is closed.
  const bool speech = g_speech != nullptr;
  if (speech) tmq_voice_StopSpeechThread();
  tmq_voice_ClosePackage();
  if (speech) {
    // The object was built with placement new inside q->block, so its destructor is called by
    // hand, after the thread has stopped and before the memory goes.
    g_speech->~TmqSpeechBlock();
    g_speech = nullptr;
  }
  tmq_voice_TtsDestroy();
  if (q->endTimer != 0 && core != nullptr && core->portApi.killTimer != nullptr)
    core->portApi.killTimer(core->mainWindow, 0, TMQ_VOICE_END_TIMER_ID);
  if (q->chime != nullptr) {
    tmq_port_PlayWaveOnce(nullptr, 0);
    // A preset buffer belongs to the caller and leaves q->block null, so it is not freed here.
    if (q->block != nullptr && (speech || (q->flags & TMQ_VOICE_BUFFERS_OWNED))) tmq_hc_Free(q->block);
  }
  *q = TmqVoiceQueue{};
}
