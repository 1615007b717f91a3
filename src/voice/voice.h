// Voice prompts: the voice-prompt queue module and its interface table
// (registry id 14), the prompt player, the voice package "VOICEWAVE.VPK" and
// phrase resolution, the text-to-speech wrapper, and in speech-thread mode
// the speech queue with its speech thread and wave-out playback.
#pragma once

#include <cstdint>

#include "rp/prompt_priority.h"
#include "voice/voice_types.h"

struct TmqCore;
struct TmqCreateParams;
struct TmqHcVoiceApi;

// ---- status codes ----
enum : int {
  TMQ_VOICE_OUT_OF_MEMORY = 3,
  TMQ_VOICE_BAD_ARGUMENT = 22,
  TMQ_VOICE_HELD = 31,
  TMQ_VOICE_NOT_READY = 33,
  TMQ_VOICE_SEEK_FAILED = 35,
  TMQ_VOICE_NO_PHRASE = 37,
  TMQ_VOICE_MUTED_STATUS = 55,
  TMQ_VOICE_REFUSED = 58,
  TMQ_VOICE_TOO_SOON = 59,
  TMQ_VOICE_NO_PHRASES_LEFT = 73,
  TMQ_VOICE_NOT_OPENABLE = 201,
  TMQ_VOICE_NOT_READ = 202,
  TMQ_VOICE_NO_ROUTE = 1002,
};

// ---- what voice uses of route planning and guidance ----
// Filled with the system's own operations where they exist; tests and the
// modules that land later replace them. A null entry means the service is
// absent.
struct TmqVoiceNeighbours {
  int (*routePresent)();          // the route record's presence count is not 0
  uint32_t (*routeOptionWord)();  // word 0 of the route options record
  void (*lockRoute)();            // the route-record lock
  void (*unlockRoute)();
  // The prompt of the next guidance object in repeat form: the number of codes
  // written (at most capacity), 0 when there is none.
  int (*buildObjectPrompt)(int repeat, int capacity, TmqPhraseCode* codes, int* slot);
  // Remaining distance to the destination in metres; 0 when known.
  int (*remainingDistance)(int32_t* metres);
  // The names-ahead phrase list: 0 and the count, -1 when there is none.
  int (*aheadNamesPhrase)(TmqPhraseCode* codes, int* countInOut);
  void (*cancelRoutePrompts)(int flag);
  void (*rearmRoutePrompt)();
  int (*repeatTrafficPrompt)(TmqPhraseItem* items, int16_t* countInOut);
};
TmqVoiceNeighbours* tmq_voice_Neighbours();
// Puts the system's own operations back (tests).
void tmq_voice_ResetNeighbours();

// ---- the prompt priority table (route following keeps it) ----
// Priority entry bits.
enum : uint32_t {
  TMQ_PRIO_KIND_MASK = 0x1F,
  TMQ_PRIO_CHIME_SHIFT = 5,
  TMQ_PRIO_CHIME_MASK = 3u << 5,
  TMQ_PRIO_CHIME_KIND_SHIFT = 7,
  TMQ_PRIO_NO_START_BELOW = 1u << 12,
  TMQ_PRIO_NO_QUEUE_BELOW = 1u << 13,
  TMQ_PRIO_SPEAK_ONCE = 1u << 14,
  TMQ_PRIO_SPOKEN = 1u << 15,
};

// ---- voice package and phrase resolution ----
enum : int32_t { TMQ_KIND_CLIP = 0, TMQ_KIND_TEXT = 1, TMQ_KIND_LOCATE = 2 };
TmqVoicePackage* tmq_voice_GetPackage();
int tmq_voice_OpenPackage(int16_t setId);
void tmq_voice_ClosePackage();
void tmq_voice_GetPhraseKind(TmqVoicePackage* package, int32_t phrase, int32_t* kindInOut);
int tmq_voice_GetPhrase(void* buffer, int32_t* sizeInOut, const void** textOut, int32_t phrase, int32_t* kindInOut);
int32_t tmq_voice_ReadClip(uint8_t* buffer, int32_t size, int32_t phrase);
// The built-in text of a phrase id (234, 320..366), null when it has none.
const char16_t* tmq_voice_BuiltInText(int32_t phrase);
// Texts of the ids from 3001 on: 0 with the text in the buffer, -1 otherwise.
int tmq_voice_GetExtraPhrase(char16_t* buffer, int32_t* capacityInOut, int32_t phrase);
// Number phrases of a distance; the number of codes written (0 when they do not fit).
int tmq_voice_NumberPhrase(uint16_t mode, int32_t distance, int tenths, TmqPhraseCode* codes, int capacity);

// ---- text-to-speech wrapper ----
TmqTtsState* tmq_voice_GetTtsState();
int tmq_voice_TtsInit(const char* pathBlock, uint16_t folderLength, int voiceType, TmqVoiceSettings* settings);
int tmq_voice_TtsCreate(int voiceType);
void tmq_voice_TtsDestroy();
int tmq_voice_SynthToBuffer(const char16_t* text, uint8_t* buffer, int32_t* sizeInOut);
int tmq_voice_TtsSpeak(const char16_t* text);
void tmq_voice_TtsStop();
int tmq_voice_SetTtsOption(intptr_t value);
int tmq_voice_GetTtsOption();
int tmq_voice_SetTtsParam(uint32_t id, intptr_t value);
int tmq_voice_GetTtsParam(uint32_t id, intptr_t* value);
int32_t tmq_voice_TtsReadFile(void* file, void* destination, uint32_t offset, uint32_t size);
int32_t tmq_voice_TtsReadMemory(void* image, void* destination, uint32_t offset, uint32_t size);
int32_t tmq_voice_TtsCollectOutput(void* ignored, uint32_t formatCode, const void* data, uint32_t length);
int32_t tmq_voice_TtsStreamOutput(void* ignored, uint32_t formatCode, const void* data, uint32_t length);
// Writes the 44-byte WAV header of `sampleBytes` bytes in the given output format.
void tmq_voice_BuildWavHeader(uint8_t* header, uint32_t sampleBytes, uint16_t formatCode);

// ---- speech queue and speech thread ----
int32_t tmq_voice_GetSpeechBlockSize();
TmqSpeechState* tmq_voice_GetSpeechState();
void tmq_voice_StartSpeechThread(int raisePriority);
int tmq_voice_BuildSpeechQueue(const TmqPhraseCode* codes, int count, int textMode);
void tmq_voice_StopSpeech(uint32_t newState);
int tmq_voice_IsSpeaking();
void tmq_voice_StopSpeechThread();
void tmq_voice_StreamClip(TmqSpeechState* state, void* file, int32_t offset);

// ---- wave-out playback ----
TmqWaveOut* tmq_voice_GetWaveOut();
int tmq_voice_WaveOpen(int raisePriority);
int tmq_voice_WaveClose();
int tmq_voice_WaveWrite(const void* data, int32_t length);
int tmq_voice_ClearWaveBuffers();
uint32_t tmq_voice_GetWaveVolume();
int tmq_voice_SetWaveVolume(uint32_t volume);
void tmq_voice_HandOverBuffer(uint8_t* buffer);
void tmq_voice_SignalFilled();
int tmq_voice_WaitFilled();

// ---- voice-prompt queue module ----
TmqVoiceQueue* tmq_hc_voice_GetState();
TmqVoiceHostCallbacks* tmq_hc_voice_HostCallbacks();  // the table's slots 14 to 25
int tmq_hc_voice_IsTextMode();
int tmq_hc_voice_IsSpeechThreadMode();
intptr_t tmq_hc_voice_ResolvePhrase(int32_t phrase);
const char16_t* tmq_hc_voice_GetPhraseText(int32_t phrase);
int tmq_hc_voice_GetPhraseData(int32_t phrase, void* buffer, int32_t* sizeInOut);
void tmq_hc_voice_Hold();
void tmq_hc_voice_Release();
int tmq_hc_voice_CheckPriority(TmqVoiceQueue* state, int kind, int sameKind);
int tmq_hc_voice_CanPlay(int kind, int sameKind);
int tmq_hc_voice_Enqueue(const TmqPhraseCode* codes, int count, int kind);
int tmq_hc_voice_EnqueueOwned(const TmqPhraseCode* codes, int count, int kind, int16_t* owner);
int tmq_hc_voice_PlayPhrases(const TmqPhraseItem* items, int count, int kind);
int tmq_hc_voice_RepeatGuidance();
int tmq_hc_voice_SpeakKind14();
int tmq_hc_voice_SpeakByType(TmqPhraseItem* items, int16_t* countInOut, int type);
void tmq_hc_voice_ClearRouteText();
void tmq_hc_voice_SilenceRoutePrompt();
int tmq_hc_voice_GetSettings(TmqVoiceSettings* out);
int tmq_hc_voice_SetSettings(const TmqVoiceSettings* settings);
int tmq_hc_voice_SetVoiceType(int type);
int tmq_hc_voice_GetVoiceType();
int tmq_hc_voice_SetVolume(uint32_t volume);
uint32_t tmq_hc_voice_GetVolume();
int tmq_hc_voice_SetMute(int on);
int tmq_hc_voice_IsMuted();
int tmq_hc_voice_SetHostCallbacks(const TmqVoiceHostCallbacks* record);
int tmq_hc_voice_GetHostCallbacks(TmqVoiceHostCallbacks* out);
int tmq_hc_voice_Init(TmqVoiceQueue* state, const TmqCreateParams* params);
void tmq_hc_voice_Shutdown(TmqVoiceQueue* state);
void tmq_hc_voice_CodesToItems(const TmqPhraseCode* codes, TmqPhraseItem* items, int count);
void tmq_hc_voice_ItemsToCodes(TmqVoiceQueue* state, const TmqPhraseItem* items, TmqPhraseCode* codes, int count);
// Metre form of a distance below 1000 into codes; the number written.
int tmq_hc_voice_MetrePhrase(int32_t distance, TmqPhraseCode* codes, int capacity);
void tmq_hc_voice_InstallApi(TmqHcVoiceApi* table, int flag);

// ---- prompt player ----
int tmq_hc_voice_Play();
int tmq_hc_voice_IsPlaying();
int tmq_hc_voice_PlayPcm(TmqCore* core, TmqVoiceQueue* state, uint8_t* image);
int tmq_hc_voice_PlayChime(TmqCore* core, TmqVoiceQueue* state, uint8_t* chime);
int32_t tmq_hc_voice_PrepareSpeechText(char16_t* text, int32_t length, int32_t capacity, int formerNames,
                                       int voiceType);
void tmq_hc_voice_AppendWav(TmqVoiceQueue* state, uint8_t* image, int32_t* pieceInOut, int32_t* imageSizeInOut);
void tmq_hc_voice_PadLeadingSilence(uint8_t* image, int32_t capacity, uint32_t kilobytes);
void tmq_hc_voice_PadTrailingSilence(uint8_t* image, int32_t capacity, uint32_t kilobytes);
uint32_t tmq_hc_voice_GetPlayTime(TmqVoiceQueue* state, uint32_t sampleBytes, uint32_t sampleRate);
int tmq_hc_voice_OnEndTimer(TmqWnd window, uint32_t message, uintptr_t id, uint32_t time);
