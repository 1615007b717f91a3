// Text-to-speech kit over eSpeak NG (see platform/tts.h).
#include "platform/tts.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/config.h"

namespace plat {

namespace {

constexpr uint32_t kOutputRate = 16000;
// The one code page tts_SetParam accepts, since text arrives as char16_t.
constexpr intptr_t kCodePageUtf16 = 1200;

// Linear resampling from the engine's rate to 16 kHz, carried across the
// pieces of one synthesis.
class Resampler {
 public:
  // The step is the number of input samples per output sample: an engine rate of 22050 Hz gives
  // 22050 / 16000 = 1.378.
  explicit Resampler(double step) : step_(step) {}
  // Output samples lie at input positions 0, step, 2 * step and so on; each is interpolated once
  // the input sample at or after it has arrived. With a step of 1.378 the second output falls
  // between inputs 1 and 2, at fraction 0.378. Appends to out without clearing it.
  void feed(const short* in, int n, std::vector<int16_t>* out) {
    for (int i = 0; i < n; ++i) {
      const double index = static_cast<double>(base_ + i);
      const int cur = in[i];
      while (t_ <= index) {
        if (!have_prev_) {
          out->push_back(static_cast<int16_t>(cur));
        } else {
          // The loop left t_ beyond the previous index, so f is above 0 and at most 1, and prev_
          // and cur enclose the point.
          const double f = t_ - (index - 1.0);
          out->push_back(static_cast<int16_t>(prev_ + (cur - prev_) * f));
        }
        t_ += step_;
      }
      prev_ = cur;
      have_prev_ = true;
    }
    // Positions count from the start of the synthesis, not of the piece, so t_ and prev_ still fit
    // when the next piece arrives.
    base_ += n;
  }

 private:
  double step_;
  double t_ = 0;
  int64_t base_ = 0;
  int prev_ = 0;
  bool have_prev_ = false;
};

struct Engine {
  std::once_flag once;
  int sampleRate = -1;  // eSpeak NG's output rate; -1 when it failed to start
  std::mutex synth;     // one synthesis at a time (the engine is process-wide)
};
Engine& engine() {
  static Engine e;
  return e;
}

}  // namespace

struct TtsEngine {
  std::string voice;
  // A pitch of 0 means not set: tts_SynthText takes speakerPitch first, then basePitch, then 50.
  int basePitch = 0;
  int speakerPitch = 0;
  std::map<uint32_t, intptr_t> params;
  // Atomic because tts_Stop sets it without the synth lock, which a running synthesis holds to its
  // end.
  std::atomic<bool> stop{false};
  // State of the running synthesis (under the engine's synth lock).
  Resampler* resampler = nullptr;
  std::vector<int16_t> pcm;
  // Set when the output function returned non-zero; tts_SynthText then answers kTtsStopped, as for
  // a stop.
  bool refused = false;
};

namespace {

TtsEngine* g_current = nullptr;  // the instance synthesising (under the synth lock)

// Runs inside espeak_Synth with the synth lock held; returning 1 ends the synthesis, 0 asks for
// more. The output function is called from here, so it must not call back into functions that take
// that lock, such as tts_SetParam; tts_Stop takes none.
int synth_callback(short* wav, int count, espeak_EVENT*) {
  TtsEngine* e = g_current;
  if (e == nullptr) return 1;
  if (e->stop.load()) return 1;
  // eSpeak NG passes a null buffer to mark the end of the synthesis.
  if (wav == nullptr || count <= 0) return 0;
  e->pcm.clear();
  e->resampler->feed(wav, count, &e->pcm);
  // A very short piece may hold no output position; the resampler keeps its state for the next
  // one.
  if (e->pcm.empty()) return 0;
  auto it = e->params.find(kTtsParamOutput);
  auto out = it != e->params.end() ? reinterpret_cast<TtsOutputFn>(it->second) : nullptr;
  if (out == nullptr) return 0;
  // Little-endian samples as they lie in memory on this machine.
  if (out(e, kTtsFormat16k16, e->pcm.data(), static_cast<uint32_t>(e->pcm.size() * 2)) != 0) {
    e->refused = true;
    return 1;
  }
  // Read again, since tts_Stop may have been called while the output function ran.
  return e->stop.load() ? 1 : 0;
}

bool start_engine() {
  Engine& g = engine();
  // A failed start is final: the block is not run again, sampleRate stays -1 and later tts_Create
  // calls fail as well.
  std::call_once(g.once, [&g] {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate > 0) {
      espeak_SetSynthCallback(synth_callback);
      g.sampleRate = rate;
    }
  });
  return g.sampleRate > 0;
}

// Reads and checks the resource record of a descriptor.
bool read_resource(TtsResource* r, uint32_t kind, std::string* voice, int* pitch) {
  if (r == nullptr || r->read == nullptr) return false;
  uint8_t rec[kTtsResourceSize] = {};
  if (r->read(r->handle, rec, 0, kTtsResourceSize) == 0) return false;
  // Reads little-endian whatever the host's byte order: bytes 10 27 00 00 (hex) give 0x2710, or
  // 10000.
  auto u32 = [&rec](uint32_t at) {
    return static_cast<uint32_t>(rec[at] | (rec[at + 1] << 8) | (rec[at + 2] << 16) | (uint32_t{rec[at + 3]} << 24));
  };
  if (u32(kTtsResMagic) != kTtsResourceMagic || u32(kTtsResKind) != kind) return false;
  const char* name = reinterpret_cast<const char*>(rec + kTtsResVoice);
  const size_t len = strnlen(name, kTtsResVoiceLength);
  // The name must be non-empty and end with a zero inside its field; a field filled to the last
  // byte is refused.
  if (len == 0 || len == kTtsResVoiceLength) return false;
  for (size_t i = 0; i < len; ++i) {
    const char c = name[i];
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '+';
    if (!ok) return false;
  }
  *voice = std::string(name, len);
  // A pitch above 100 counts as 0, which means that the record sets none.
  const uint32_t p = u32(kTtsResPitch);
  *pitch = p <= 100 ? static_cast<int>(p) : 0;
  return true;
}

// The kit's markup in prompt texts: "[.]" is a pause, "[=...]" a
// pronunciation note for the vendor's engine, which eSpeak NG does not need.
std::u16string strip_markup(const char16_t* text, int32_t length) {
  std::u16string s;
  // A negative length means zero-terminated text; otherwise exactly length units are read.
  for (int32_t i = 0; length < 0 ? text[i] != 0 : i < length; ++i) {
    if (text[i] == u'[') {
      int32_t j = i + 1;
      while ((length < 0 || j < length) && text[j] != 0 && text[j] != u']') ++j;
      // Any closed bracket pair is dropped, whatever it holds: "a[=x]b" becomes "ab", and only
      // "[.]" leaves a comma behind. A bracket that is never closed is copied as plain text.
      if ((length < 0 || j < length) && text[j] == u']') {
        if (j == i + 2 && text[i + 1] == u'.') s += u'，';
        i = j;
        continue;
      }
    }
    s += text[i];
  }
  return s;
}

// Only the low 16 bits count, as a signed speed around eSpeak NG's normal 175 words per minute: 0
// gives 175, 16384 gives 175 + 87 = 262, and -32768 gives 0, which is raised to the minimum of 80.
int speed_to_rate(intptr_t v) {
  const int speed = static_cast<int16_t>(v);
  int rate = espeakRATE_NORMAL + speed * espeakRATE_NORMAL / 32768;
  if (rate < espeakRATE_MINIMUM) rate = espeakRATE_MINIMUM;
  if (rate > espeakRATE_MAXIMUM) rate = espeakRATE_MAXIMUM;
  return rate;
}

}  // namespace

uint32_t tts_Create(TtsInstance* out, void*, uint32_t, void*, TtsResource* resources, uint32_t count, uint32_t) {
  if (out == nullptr) return kTtsErrInvalidParam;
  *out = nullptr;
  if (resources == nullptr || count < 1) return kTtsErrInvalidParam;
  std::string voice;
  int pitch = 0;
  if (!read_resource(&resources[0], kTtsKindBase, &voice, &pitch)) return kTtsErrResource;
  // A speaker resource (the last of three) may choose another voice and pitch.
  if (count >= 3) {
    std::string speaker_voice;
    int speaker_pitch = 0;
    if (!read_resource(&resources[count - 1], kTtsKindSpeaker, &speaker_voice, &speaker_pitch)) return kTtsErrResource;
    voice = speaker_voice;
    // The speaker's voice replaces the base voice outright, but its pitch does so only when set.
    if (speaker_pitch != 0) pitch = speaker_pitch;
  }
  if (!start_engine()) return kTtsErrResource;
  auto* e = new TtsEngine;
  e->voice = voice;
  e->basePitch = pitch;
  *out = e;
  return kTtsOk;
}

uint32_t tts_SetParam(TtsInstance e, uint32_t id, intptr_t value) {
  if (e == nullptr) return kTtsErrInvalidHandle;
  if (id == kTtsParamCodePage && value != kCodePageUtf16) return kTtsErrInvalidParam;
  std::lock_guard<std::mutex> lock(engine().synth);
  // Each speaker id speaks at a pitch of its own.
  if (id == kTtsParamSpeaker) e->speakerPitch = static_cast<int>(30 + (static_cast<uint32_t>(value) * 7) % 41);
  e->params[id] = value;
  return kTtsOk;
}

uint32_t tts_GetParam(TtsInstance e, uint32_t id, intptr_t* value) {
  if (e == nullptr) return kTtsErrInvalidHandle;
  if (value == nullptr) return kTtsErrInvalidParam;
  std::lock_guard<std::mutex> lock(engine().synth);
  auto it = e->params.find(id);
  if (it == e->params.end()) return kTtsErrInvalidParam;
  *value = it->second;
  return kTtsOk;
}

uint32_t tts_SynthText(TtsInstance e, const char16_t* text, int32_t length) {
  if (e == nullptr) return kTtsErrInvalidHandle;
  if (text == nullptr) return kTtsErrInvalidParam;
  Engine& g = engine();
  std::lock_guard<std::mutex> lock(g.synth);
  // Clears earlier stops, so only a tts_Stop made from here on ends this synthesis.
  e->stop.store(false);
  const std::string utf8 = utf16_to_utf8(strip_markup(text, length));
  Resampler resampler(static_cast<double>(g.sampleRate) / kOutputRate);
  e->resampler = &resampler;
  e->refused = false;
  g_current = e;
  // Voice, rate, volume and pitch belong to the process-wide engine, so they are set again for
  // each text; another instance may have spoken last.
  espeak_SetVoiceByName(e->voice.c_str());
  auto param = [e](uint32_t id, intptr_t fallback) {
    auto it = e->params.find(id);
    return it != e->params.end() ? it->second : fallback;
  };
  espeak_SetParameter(espeakRATE, speed_to_rate(param(kTtsParamSpeed, 0)), 0);
  // Clamped to 0..32767 and scaled to 0..100, eSpeak NG's normal volume: 16384 becomes 50.
  const intptr_t volume = param(kTtsParamVolume, 32767);
  espeak_SetParameter(espeakVOLUME,
                      static_cast<int>((volume < 0       ? 0
                                        : volume > 32767 ? 32767
                                                         : volume) *
                                       100 / 32767),
                      0);
  espeak_SetParameter(espeakPITCH, e->speakerPitch != 0 ? e->speakerPitch : (e->basePitch != 0 ? e->basePitch : 50), 0);
  const espeak_ERROR r =
      espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  // The engine was started in synchronous mode, so all callbacks are over by now and the local
  // resampler can be let go.
  g_current = nullptr;
  e->resampler = nullptr;
  if (r != EE_OK) return kTtsErrSynth;
  if (e->stop.load() || e->refused) return kTtsStopped;
  return kTtsOk;
}

uint32_t tts_Stop(TtsInstance e) {
  if (e == nullptr) return kTtsErrInvalidHandle;
  e->stop.store(true);
  return kTtsOk;
}

uint32_t tts_Exit(TtsInstance e) {
  if (e == nullptr) return kTtsErrInvalidHandle;
  // The flag goes up before the lock is requested, so a running synthesis ends at its next
  // callback; taking the lock then waits until it has let go of the instance.
  e->stop.store(true);
  { std::lock_guard<std::mutex> lock(engine().synth); }
  delete e;
  return kTtsOk;
}

}  // namespace plat
