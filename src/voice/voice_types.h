// Records of the voice output chain: phrase codes and items, host callbacks,
// the voice package state, the text-to-speech wrapper state, the speech and
// wave-out states and the voice-prompt module state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/engine_creation.h"
#include "platform/audio.h"
#include "platform/handle.h"
#include "platform/tts.h"
#include "core/voice_settings.h"

// ---- phrase codes and items ----

// Modes of a phrase code.
enum : uint16_t {
  TMQ_PHRASE_CLIP = 0,      // a phrase id played as its recorded clip
  TMQ_PHRASE_TEXT = 1,      // a text item, or a phrase id spoken through its text
  TMQ_PHRASE_ANY = 0xFC00,  // a phrase id without a preference of its own
};
// Item kinds of a phrase code.
enum : uint8_t { TMQ_ITEM_PHRASE_ID = 0, TMQ_ITEM_TEXT = 1 };

struct TmqPhraseCode {
  uint16_t mode;
  uint8_t itemKind;
  uint8_t optional;
  intptr_t value;  // phrase id, or a pointer to a zero-terminated UTF-16 text; -1 empty
};

// The form in which phrase lists cross the interface table and host hooks.
struct TmqPhraseItem {
  int32_t textFlag;  // 1: value points to a UTF-16 text
  intptr_t value;
};

inline constexpr int TMQ_VOICE_MAX_CODES = 32;

// Phrase ids the voice module composes or resolves specially.
enum : int32_t {
  TMQ_PHRASE_CHIME = 3,
  TMQ_PHRASE_DIGIT0 = 248,
  TMQ_PHRASE_TEN = 258,
  TMQ_PHRASE_HUNDRED = 259,
  TMQ_PHRASE_THOUSAND = 260,
  TMQ_PHRASE_POINT = 261,
  TMQ_PHRASE_METRES = 262,
  TMQ_PHRASE_KILOMETRES = 263,
  TMQ_PHRASE_TWO_COUNTING = 264,
  TMQ_PHRASE_YOU_ENTER = 324,
  TMQ_PHRASE_REMAINING = 339,
};

// ---- host callbacks (slots 14 to 25 of the voice table) ----

using TmqVoiceNoticeFn = void (*)();
using TmqVoiceSetVolumeFn = int (*)(uint16_t volume);
using TmqVoiceGetVolumeFn = uint32_t (*)();
using TmqVoicePlayWaveFn = int (*)(uint8_t* image, int32_t capacity, int32_t chime);
using TmqVoiceBusyFn = int (*)();
// (phrase id or -1, text, destination, in/out capacity in characters): non-zero
// when it wrote the destination and left its length in the in/out value.
using TmqVoiceRewriteTextFn = int (*)(int32_t phrase, const char16_t* text, char16_t* destination,
                                      int32_t* capacityInOut);
using TmqVoiceTakePromptFn = int (*)(TmqPhraseItem* items, int32_t count, int32_t zero, uint8_t** lastUsed,
                                     uint8_t* bufferA, uint8_t* bufferB, int32_t capacity);
using TmqVoiceRewritePhrasesFn = int (*)(TmqPhraseItem* items, int16_t* countInOut, int32_t capacity, int32_t kind);

struct TmqVoiceHostCallbacks {
  TmqVoiceNoticeFn voiceStart;              // 14
  TmqVoiceNoticeFn voiceEnd;                // 15
  TmqVoiceSetVolumeFn setVolume;            // 16
  TmqVoiceGetVolumeFn getVolume;            // 17
  TmqVoicePlayWaveFn playWave;              // 18
  TmqVoiceBusyFn isBusy;                    // 19
  TmqVoiceRewriteTextFn rewriteText;        // 20
  TmqVoiceTakePromptFn takePrompt;          // 21
  TmqVoiceRewritePhrasesFn rewritePhrases;  // 22
  void* reserved[3];                        // 23-25
};
inline constexpr int TMQ_VOICE_HOST_SLOT0 = 14;
inline constexpr int TMQ_VOICE_HOST_SLOTS = 12;
static_assert(sizeof(TmqVoiceHostCallbacks) == TMQ_VOICE_HOST_SLOTS * sizeof(void*));

// ---- voice package ----

struct TmqVoicePackage {
  uint8_t* phrases;  // phrase records of the selected set (76 bytes each), owned
  int32_t phraseCount;
  void* file;  // "VOICEWAVE.VPK", kept open and shared with the speech thread
  // Texts are delivered from here: built-in and extra texts, and record texts,
  // which may fill all 32 characters of their field without a terminator.
  char16_t text[33];
};

// ---- text-to-speech wrapper ----

using TmqTtsResource = plat::TtsResource;

struct TmqTtsState {
  plat::TtsInstance instance;
  uint8_t* heap;
  const char* pathBlock;  // the program root folder; null while unbound
  uint16_t folderLength;
  uint16_t formatCode;
  int32_t collected;
  int32_t capacity;
  uint8_t* output;
  TmqTtsResource resources[3];
  uint8_t* speakerBuffer;
  int32_t speakerBufferSize;  // as loaded; 0 single-file mode
  TmqVoiceSettings* settings;
  int32_t outputMode;  // 1 stream into wave-out (speech-thread mode), 0 collect
};

// ---- speech output block: wave-out state, then speech state ----

inline constexpr int32_t TMQ_WAVE_BUFFER_SIZE = 16384;
inline constexpr int32_t TMQ_SPEECH_ITEM_AREA = 16384;

struct TmqWaveOut {
  plat::WaveOut device;
  uint8_t* block;  // both buffers, one after the other
  uint8_t* second;
  plat::WaveHeader header1;
  plat::WaveHeader header2;
  int32_t bufferSize;
  plat::Handle thread;
  uint32_t threadId;
  // The playback thread's id as the device's callback thread reads it: set
  // once the thread runs, cleared when it has ended.
  std::atomic<uint32_t> postThreadId{0};
  plat::Handle threadReady;  // set once the playback thread's message queue exists
  // Orders the zeroing of buffers by a new prompt against their hand-over and
  // writing by the playback thread; the buffer the writer holds.
  std::mutex bufferLock;
  uint8_t* withWriter;
};

enum : uint32_t {
  TMQ_SPEECH_NONE = 0,
  TMQ_SPEECH_PLAYING = 1,
  TMQ_SPEECH_STOPPED = 2,
  TMQ_SPEECH_QUIT = 3,
  TMQ_SPEECH_STATE_MASK = 0x7F,
  TMQ_SPEECH_WAIT_BUFFER = 0x80,
};

struct TmqSpeechItem {
  int32_t kind;   // 1 text, 2 clip
  int32_t value;  // text length in bytes, or the clip's offset in the package
  void* pointer;  // the text in the item area, or the package file
};

struct TmqSpeechState {
  std::atomic<uint8_t*> current;
  int32_t bufferSize;
  std::atomic<int32_t> fill;  // written by the speech thread and, at each hand-over, the playback thread
  plat::Handle filled, handOver, start, idle;
  plat::Handle thread;
  std::atomic<uint32_t> stateWord;
  alignas(8) uint8_t items[TMQ_SPEECH_ITEM_AREA];
  int32_t itemCount;
  TmqVoiceNoticeFn endCallback;  // as set when the thread started
};

struct TmqSpeechBlock {
  TmqWaveOut wave;
  TmqSpeechState speech;
};

// ---- voice-prompt module ----

enum : uint32_t {
  TMQ_VOICE_SETTINGS_SET = 1u << 0,
  TMQ_VOICE_TYPE_SET = 1u << 1,
  TMQ_VOICE_TEXT_MODE = 1u << 2,
  TMQ_VOICE_TYPE_SHIFT = 3,
  TMQ_VOICE_TYPE_MASK = 7u << 3,
  TMQ_VOICE_CHIME_PENDING = 1u << 6,
  TMQ_VOICE_CHIME_LOADED = 1u << 7,
  TMQ_VOICE_MUTED = 1u << 8,
  TMQ_VOICE_REPEAT_VALID = 1u << 9,
  TMQ_VOICE_BUFFERS_OWNED = 1u << 10,
};

inline constexpr int32_t TMQ_VOICE_CHIME_SIZE = 114688;
inline constexpr int32_t TMQ_VOICE_TEXT_AREA = 16384;
inline constexpr uintptr_t TMQ_VOICE_END_TIMER_ID = 75894;

struct TmqVoiceQueue {
  int16_t playingIndex;
  int16_t queuedIndex;
  uint16_t hold;
  int16_t queuedCount;
  TmqPhraseCode codes[TMQ_VOICE_MAX_CODES];
  int16_t* owner;  // first field of the owner record: its announced marker
  uint32_t flags;
  TmqLock outputLock;
  uint32_t endTick;
  uintptr_t endTimer;
  uint8_t* pcmA;
  uint8_t* pcmB;
  uint8_t* lastUsed;
  uint8_t* chime;
  int32_t pcmCapacity;
  uint8_t* speechArea;
  TmqVoiceSettings settings;
  uint32_t lastRepeatTick;
  TmqVoicePackage package;
  // Where the chime buffer's block came from (freed at shutdown when owned or
  // in speech-thread mode).
  uint8_t* block;
};
