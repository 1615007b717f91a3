// What the speech queue and wave-out playback use of the rest of the voice
// module and the core, for the ThreadSanitizer program that builds only them
// and the platform layer: a speech block, clips located in a file, files and
// memory of the C library.
#include "speech_tsan_support.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace tsan_support {
TmqSpeechBlock* g_block = nullptr;
FILE* g_package = nullptr;
std::map<int32_t, int32_t> g_clips;
}  // namespace tsan_support

using namespace tsan_support;

TmqSpeechBlock* tmq_voice_SpeechBlock() { return g_block; }
int tmq_voice_TtsSpeak(const char16_t*) { return -1; }
void tmq_voice_TtsStop() {}
int tmq_voice_VoiceType() { return 0; }
TmqVoiceHostCallbacks* tmq_hc_voice_HostCallbacks() { return nullptr; }
TmqVoiceNeighbours* tmq_voice_Neighbours() {
  static TmqVoiceNeighbours n{};
  return &n;
}
int32_t tmq_hc_voice_PrepareSpeechText(char16_t*, int32_t length, int32_t, int, int) { return length * 2; }
int tmq_voice_GetPhrase(void* buffer, int32_t*, const void** textOut, int32_t phrase, int32_t* kind) {
  auto it = g_clips.find(phrase);
  if (it == g_clips.end() || kind == nullptr || *kind != TMQ_KIND_LOCATE) return TMQ_VOICE_NO_PHRASE;
  *static_cast<int32_t*>(buffer) = it->second;
  *textOut = g_package;
  return 0;
}
int tmq_port_FileSeek(void* file, int32_t offset, int origin) {
  return std::fseek(static_cast<FILE*>(file), offset, origin == 2 ? SEEK_END : SEEK_SET);
}
size_t tmq_port_FileRead(void* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
void* tmq_hc_Alloc(size_t size) { return std::malloc(size); }
void tmq_hc_Free(void* block) { std::free(block); }
