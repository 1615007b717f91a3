// The prompt player: takes the queued prompt and makes it heard - dropped or
// replaced by the chime against a higher-ranked prompt still sounding, handed
// to the speech queue in speech-thread mode, or rendered into one WAV image
// (texts synthesised, clips read from the voice package) and played. Also the
// preparation of prompt texts for the speech engine. A scripted run's journal
// hears each prompt as it starts.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/core_block.h"
#include "core/os_services.h"
#include "platform/audio.h"
#include "platform/script.h"
#include "util/byte_io.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

// Offsets into a WAV image with the plain 44-byte header: samples start at 44, and the RIFF size,
// sample rate and data size are read in place. Code below takes an image of 44 bytes or less as
// holding no sound.
constexpr int32_t kWavHeader = 44;
constexpr int32_t kRiffSize = 4;
constexpr int32_t kSampleRate = 24;
constexpr int32_t kDataSize = 40;
constexpr int kMapNoticeKind = 8;
constexpr int32_t kPrepareRoom = 8192;  // characters: a whole text area or speech item area

// Holds the queue's output lock for a scope. The handle is copied on entry, so the same lock is
// released on exit. Without a core, a lock or the port hook it does nothing. `q` is read unchecked
// and must not be null.
struct OutputLock {
  explicit OutputLock(TmqVoiceQueue* q) : core(tmq_hc_GetCore()), lock(q->outputLock) {
    if (lock != nullptr && core != nullptr && core->portApi.enterLock != nullptr) core->portApi.enterLock(lock);
  }
  ~OutputLock() {
    if (lock != nullptr && core != nullptr && core->portApi.leaveLock != nullptr) core->portApi.leaveLock(lock);
  }
  TmqCore* core;
  TmqLock lock;
};

uint32_t tick() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr && core->portApi.tickCount != nullptr ? core->portApi.tickCount() : 0;
}

// The timer hook takes a procedure without a result, so this forwards to the handler and drops its
// return value.
void end_timer_proc(TmqWnd window, uint32_t message, uintptr_t id, uint32_t time) {
  tmq_hc_voice_OnEndTimer(window, message, id, time);
}

// 1 when bit 0x10 of the route option word is set. Without the hook it is 0, and names in angle
// brackets are then left out of the speech text.
int former_names() {
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  return n->routeOptionWord != nullptr && (n->routeOptionWord() & 0x10) != 0 ? 1 : 0;
}

// Plays the chime and empties the queue on every path, failures included. The caller's `result`
// comes back unchanged unless the chime was fetched on this call, which makes it 0.
int chime_step(TmqCore* core, TmqVoiceQueue* q, int result) {
  if (q->chime == nullptr) {
    q->queuedCount = 0;
    return TMQ_VOICE_OUT_OF_MEMORY;
  }
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  if (!(q->flags & TMQ_VOICE_CHIME_LOADED) || (host != nullptr && host->playWave != nullptr)) {
    int32_t size = TMQ_VOICE_CHIME_SIZE;
    int32_t kind = TMQ_KIND_CLIP;
    if (int r = tmq_voice_GetPhrase(q->chime, &size, nullptr, TMQ_PHRASE_CHIME, &kind); r != 0) {
      q->queuedCount = 0;
      return r;
    }
    result = 0;
  }
  tmq_hc_voice_PlayChime(core, q, q->chime);
  q->queuedCount = 0;
  // The loaded flag is set after PlayChime, which pads the chime with silence only while the flag
  // is clear; set earlier, the first load would go unpadded.
  q->flags = (q->flags & ~TMQ_VOICE_CHIME_PENDING) | TMQ_VOICE_CHIME_LOADED;
  return result;
}

// Renders the queued codes into `target`: texts gathered in the text area
// behind the image and synthesised in one call before each clip and at the end.
struct Renderer {
  // `target` holds two areas: the WAV image grows from its start up to `pcmCapacity` bytes, and
  // the text area of TMQ_VOICE_TEXT_AREA bytes begins right behind that.
  TmqVoiceQueue* q;
  uint8_t* target;
  int kindCode;
  int32_t imageSize = 0;
  int32_t textPos = 0;  // bytes of gathered text
  int status = -1;      // of the last phrase resolution; -1 none

  char16_t* text_at() { return reinterpret_cast<char16_t*>(target + q->pcmCapacity + textPos); }
  int32_t text_room() const { return TMQ_VOICE_TEXT_AREA - textPos; }
  int32_t room() const { return q->pcmCapacity - imageSize; }

  // Takes a length in characters for text already written at text_at() and rewrites it in place.
  // The byte count added leaves out the terminator, so the next text overwrites that zero and all
  // gathered texts read as one string.
  void prepared(int32_t length) {
    textPos +=
        tmq_hc_voice_PrepareSpeechText(text_at(), length, text_room() / 2, former_names(), tmq_voice_VoiceType());
  }

  void flush_text() {
    if (textPos <= 0) return;
    // `piece` goes in as the free image space and is then read by AppendWav as the size of the new
    // piece. Resetting `textPos` afterwards frees the text area for the texts behind the next
    // clip.
    int32_t piece = room();
    tmq_voice_SynthToBuffer(reinterpret_cast<char16_t*>(target + q->pcmCapacity), target + imageSize, &piece);
    tmq_hc_voice_AppendWav(q, target, &piece, &imageSize);
    textPos = 0;
  }

  // 0 to go on, or a clip failure that ends the prompt.
  int code(const TmqPhraseCode& c) {
    // A value of -1 is an empty entry; prompt_text skips it too, so the journal and the sound
    // agree.
    if (c.value == -1) return 0;
    if (c.mode == TMQ_PHRASE_TEXT && c.itemKind == TMQ_ITEM_TEXT) {
      const auto* text = reinterpret_cast<const char16_t*>(c.value);
      if (text == nullptr) return 0;
      const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
      int32_t length = text_room() / 2;
      // The "you enter" phrase is passed to the host only when a map notice consists of this one
      // text; otherwise it gets -1.
      const int32_t phrase = q->queuedCount == 1 && kindCode == kMapNoticeKind ? TMQ_PHRASE_YOU_ENTER : -1;
      // A result of 0 from the host, or no hook, means the text was not rewritten and is copied as
      // it stands.
      if (host == nullptr || host->rewriteText == nullptr || host->rewriteText(phrase, text, text_at(), &length) == 0) {
        // One character is kept back for the terminator: with 10 bytes left, 4 characters are
        // copied and the fifth place takes the zero.
        const int32_t fit = (text_room() - 2) / 2;
        length = 0;
        while (text[length] != 0 && length < fit) {
          text_at()[length] = text[length];
          ++length;
        }
        text_at()[length] = 0;
      }
      // The host may have set `length` itself, so it is bounded again. The upper bound stays at 0
      // or more because PrepareSpeechText leaves room for a terminator each time.
      prepared(std::clamp(length, 0, text_room() / 2 - 1));
      return 0;
    }
    const auto phrase = static_cast<int32_t>(c.value);
    // The text mode gives the default kind, which stands if the package lookup leaves `kind`
    // untouched.
    int32_t kind = tmq_hc_voice_IsTextMode() ? TMQ_KIND_TEXT : TMQ_KIND_CLIP;
    tmq_voice_GetPhraseKind(&q->package, phrase, &kind);
    if (kind == TMQ_KIND_TEXT) {
      int32_t size = text_room() - 2;
      int32_t got = TMQ_KIND_TEXT;
      status = tmq_voice_GetPhrase(text_at(), &size, nullptr, phrase, &got);
      if (status == 0 && got == TMQ_KIND_TEXT) {
        // `size` is in bytes here, while the text helpers count characters.
        const int32_t length = std::clamp(size / 2, 0, text_room() / 2 - 1);
        text_at()[length] = 0;
        prepared(length);
      }
      // A text phrase that fails does not end the prompt; its status counts only if no sound
      // results at all. A failing clip, below, ends it at once.
      return 0;
    }
    // Text gathered so far must be synthesised before the clip to keep the spoken order. It also
    // grows the image, so the room is measured afterwards.
    flush_text();
    int32_t piece = room();
    int32_t got = TMQ_KIND_CLIP;
    status = tmq_voice_GetPhrase(target + imageSize, &piece, nullptr, phrase, &got);
    if (status != 0) return status;
    // A phrase that has only a text answers with the text: it is no sound.
    if (got == TMQ_KIND_CLIP) tmq_hc_voice_AppendWav(q, target, &piece, &imageSize);
    return 0;
  }
};

// The prompt's text as a driver hears it: its text items and the texts of its
// phrases, in order (phrases that are only a recorded clip have no text).
std::u16string prompt_text(const TmqVoiceQueue* q) {
  std::u16string text;
  for (int i = 0; i < q->queuedCount; ++i) {
    const TmqPhraseCode& c = q->codes[i];
    if (c.value == -1) continue;
    const char16_t* piece = nullptr;
    if (c.mode == TMQ_PHRASE_TEXT && c.itemKind == TMQ_ITEM_TEXT)
      piece = reinterpret_cast<const char16_t*>(c.value);
    else
      piece = tmq_hc_voice_GetPhraseText(static_cast<int32_t>(c.value));
    if (piece != nullptr) text += piece;
  }
  return text;
}

// The journal line of a prompt that starts: its text and the file the WAV sink
// writes it to, by the file's name in the sink folder ("" when it goes to the
// host or to no sink). The platform names the file when the prompt's playback
// session opens, so the name is asked right after the hand-over.
void journal_prompt(const std::u16string& text, const std::string& wavPath) {
  const size_t slash = wavPath.find_last_of('/');
  const std::string wav = slash == std::string::npos ? wavPath : wavPath.substr(slash + 1);
  plat::journal_event("prompt", "\"text\":" + plat::json_quote(text) + ",\"wav\":" + plat::json_quote(wav));
}

// Adds `kilobytes` of silence before or after the WAV image's samples when
// the buffer holds them, and grows the RIFF and data sizes by as much. A
// buffer too small for the header is left as it is, unread.
void pad_silence(uint8_t* image, int32_t capacity, uint32_t kilobytes, bool leading) {
  if (image == nullptr || kilobytes == 0 || capacity < kWavHeader) return;
  const int64_t need = int64_t{kilobytes} * 1024;
  const uint32_t riff = rd_u32(image + kRiffSize);
  const uint32_t data = rd_u32(image + kDataSize);
  // Both header sizes must leave space for the silence, or nothing is changed. With capacity
  // 10000, RIFF size 5036 and data size 5000, 4920 bytes are free: 2 kilobytes (2048) fit, 5
  // (5120) do not. The 64-bit sums keep large header values from wrapping.
  if (need > int64_t{capacity} - kWavHeader - riff || int64_t{data} > int64_t{capacity} - kWavHeader - need) return;
  if (leading) {
    // The samples move back before the gap is zeroed, and the two ranges can overlap, hence
    // memmove.
    std::memmove(image + kWavHeader + need, image + kWavHeader, data);
    std::memset(image + kWavHeader, 0, static_cast<size_t>(need));
  } else {
    std::memset(image + kWavHeader + data, 0, static_cast<size_t>(need));
  }
  wr_u32(image + kRiffSize, riff + static_cast<uint32_t>(need));
  wr_u32(image + kDataSize, data + static_cast<uint32_t>(need));
}

}  // namespace

// Three sources answer, in this order: the speech thread, the host's busy hook, and the end tick
// that PlayPcm set. Only the last needs the output lock.
int tmq_hc_voice_IsPlaying() {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return 0;
  if (tmq_hc_voice_IsSpeechThreadMode()) return tmq_voice_IsSpeaking() == TMQ_SPEECH_PLAYING ? 1 : 0;
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  if (host != nullptr && host->isBusy != nullptr) return host->isBusy();
  OutputLock lock(q);
  if (tick() > q->endTick) {
    q->endTick = 0;
    return 0;
  }
  return 1;
}

// Play time in milliseconds, counting two bytes per sample: 96000 bytes at 16000 per second give
// 3000, plus the configured extra time. A rate of 0 gives 0 without the extra.
uint32_t tmq_hc_voice_GetPlayTime(TmqVoiceQueue* q, uint32_t sampleBytes, uint32_t sampleRate) {
  if (sampleRate == 0) return 0;
  const uint32_t ms = (sampleBytes * 1000u / 2u) / sampleRate;
  return ms + static_cast<uint32_t>(q != nullptr ? q->settings.extraPlayTime : 0);
}

void tmq_hc_voice_PadLeadingSilence(uint8_t* image, int32_t capacity, uint32_t kilobytes) {
  pad_silence(image, capacity, kilobytes, true);
}

void tmq_hc_voice_PadTrailingSilence(uint8_t* image, int32_t capacity, uint32_t kilobytes) {
  pad_silence(image, capacity, kilobytes, false);
}

// Expects a complete WAV piece already written at `image + *imageSize`. On return `*piece` is the
// space left in the image. A piece of 44 bytes or less adds nothing.
void tmq_hc_voice_AppendWav(TmqVoiceQueue* q, uint8_t* image, int32_t* piece, int32_t* imageSize) {
  if (q == nullptr || image == nullptr || piece == nullptr || imageSize == nullptr) return;
  if (*piece > kWavHeader) {
    if (*imageSize > kWavHeader) {
      const int32_t samples = *piece - kWavHeader;
      // Later pieces lose their header: the samples slide down 44 bytes to join the earlier ones,
      // and the first header's sizes grow to match. An image of 1044 bytes and a piece of 544 make
      // 1544 bytes, with the data size going from 1000 to 1500.
      std::memmove(image + *imageSize, image + *imageSize + kWavHeader, static_cast<size_t>(samples));
      wr_u32(image + kRiffSize, rd_u32(image + kRiffSize) + static_cast<uint32_t>(samples));
      wr_u32(image + kDataSize, rd_u32(image + kDataSize) + static_cast<uint32_t>(samples));
      *imageSize += samples;
    } else {
      *imageSize += *piece;
    }
  }
  *piece = q->pcmCapacity - *imageSize;
}

int tmq_hc_voice_OnEndTimer(TmqWnd, uint32_t, uintptr_t id, uint32_t) {
  if (id != TMQ_VOICE_END_TIMER_ID) return 0;
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return 0;
  OutputLock lock(q);
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  if (host != nullptr && host->voiceEnd != nullptr) host->voiceEnd();
  TmqCore* core = tmq_hc_GetCore();
  if (core != nullptr && core->portApi.killTimer != nullptr)
    core->portApi.killTimer(core->mainWindow, 0, TMQ_VOICE_END_TIMER_ID);
  // 0 tells PlayPcm that no end timer is running and none has to be killed.
  q->endTimer = 0;
  return 0;
}

int tmq_hc_voice_PlayPcm(TmqCore* core, TmqVoiceQueue* q, uint8_t* image) {
  if (q == nullptr || image == nullptr) return -1;
  // Silence is added before the play time is worked out, because that time comes from the data
  // size in the header, which padding raises.
  tmq_hc_voice_PadLeadingSilence(image, q->pcmCapacity, q->settings.leadingSilence);
  tmq_hc_voice_PadTrailingSilence(image, q->pcmCapacity, q->settings.trailingSilence);
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  {
    OutputLock lock(q);
    const uint32_t play = tmq_hc_voice_GetPlayTime(q, rd_u32(image + kDataSize), rd_u32(image + kSampleRate));
    // Until the current tick is added below, this holds a bare duration; the lock keeps IsPlaying
    // from comparing against it. A play time of 1500 begun at tick 20000 ends as 21500, and the
    // prompt counts as playing through that tick.
    q->endTick = play;
    // The timer needs both host hooks, so a host is not told of a start without a way to hear the
    // end.
    if (host != nullptr && host->voiceStart != nullptr && host->voiceEnd != nullptr && core != nullptr &&
        core->portApi.setTimer != nullptr) {
      // A timer left from the previous prompt is removed first, so that it does not report an end
      // during this one.
      if (q->endTimer != 0 && core->portApi.killTimer != nullptr)
        core->portApi.killTimer(core->mainWindow, 0, TMQ_VOICE_END_TIMER_ID);
      q->endTimer = core->portApi.setTimer(core->mainWindow, TMQ_VOICE_END_TIMER_ID, play + 10, end_timer_proc);
      if (q->endTimer != 0) host->voiceStart();
    }
    q->endTick += tick();
  }
  if (host != nullptr && host->playWave != nullptr) return host->playWave(image, q->pcmCapacity, 0);
  return tmq_port_PlayWaveMemory(image);
}

int tmq_hc_voice_PlayChime(TmqCore*, TmqVoiceQueue* q, uint8_t* chime) {
  if (q == nullptr || chime == nullptr) return -1;
  // The chime buffer is kept between plays, so it is padded only before it is marked loaded;
  // otherwise each play would lengthen it.
  if (!(q->flags & TMQ_VOICE_CHIME_LOADED)) {
    tmq_hc_voice_PadLeadingSilence(chime, TMQ_VOICE_CHIME_SIZE, q->settings.leadingSilence);
    tmq_hc_voice_PadTrailingSilence(chime, TMQ_VOICE_CHIME_SIZE, q->settings.trailingSilence);
  }
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  if (host != nullptr && host->playWave != nullptr) return host->playWave(chime, TMQ_VOICE_CHIME_SIZE, 1);
  return tmq_port_PlayWaveOnce(chime, tmq_hc_voice_GetVolume() & 0xFFFFu);
}

int tmq_hc_voice_Play() {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  TmqCore* core = tmq_hc_GetCore();
  // The owner's flag lets a prompt through once: 1 drops it, otherwise it becomes 1 here. This
  // comes before the mute test, so a muted prompt uses up its turn as well.
  if (q->queuedCount > 0 && q->owner != nullptr) {
    if (*q->owner == 1) {
      q->queuedCount = 0;
      q->owner = nullptr;
      return 0;
    }
    *q->owner = 1;
    q->owner = nullptr;
  }
  if (q->flags & TMQ_VOICE_MUTED) {
    q->queuedCount = 0;
    return TMQ_VOICE_MUTED_STATUS;
  }
  if (q->queuedCount <= 0) return 0;
  uint32_t* entry = tmq_hc_rp_PromptKindFlags(q->queuedIndex);
  // A lower index ranks higher. With 3 sounding, a queued 5 is dropped or replaced by the chime,
  // while a queued 2 goes on. A playing index of -2 blocks nothing.
  if (tmq_hc_voice_IsPlaying() && q->playingIndex != -2 && q->playingIndex < q->queuedIndex) {
    q->queuedCount = 0;
    if (tmq_hc_rp_PromptKindCompare(q->queuedIndex, q->playingIndex)) return chime_step(core, q, -1);
    return 0;
  }
  const bool journal = plat::journal_active();
  if (tmq_hc_voice_IsSpeechThreadMode()) {
    // The speech thread plays every prompt into its one wave-out session.
    if (journal) {
      const TmqWaveOut* w = tmq_voice_GetWaveOut();
      journal_prompt(prompt_text(q), w != nullptr ? plat::wave_out_wav_file(w->device) : std::string());
    }
    const int r = tmq_voice_BuildSpeechQueue(q->codes, q->queuedCount, tmq_hc_voice_IsTextMode());
    if (r == 0 && entry != nullptr && (*entry & TMQ_PRIO_SPEAK_ONCE)) *entry |= TMQ_PRIO_SPOKEN;
    q->queuedCount = 0;
    q->playingIndex = q->queuedIndex;
    return r;
  }
  // The image buffers are required only from here on; speech-thread mode has returned already.
  if (q->pcmA == nullptr || q->pcmB == nullptr || q->chime == nullptr) return TMQ_VOICE_NOT_READY;
  if (entry != nullptr && (*entry & TMQ_PRIO_SPEAK_ONCE)) *entry |= TMQ_PRIO_SPOKEN;
  const int kind_code = entry != nullptr ? static_cast<int>(*entry & TMQ_PRIO_KIND_MASK) : 0;
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  TmqPhraseItem items[TMQ_VOICE_MAX_CODES];
  bool converted = false;
  if (host != nullptr && host->rewritePhrases != nullptr) {
    tmq_hc_voice_CodesToItems(q->codes, items, q->queuedCount);
    converted = true;
    int16_t count = q->queuedCount;
    // A nonzero result means the host changed the list. A count of 0 or less then ends the prompt,
    // and a larger one is capped to what the arrays hold.
    if (host->rewritePhrases(items, &count, TMQ_VOICE_MAX_CODES, kind_code) != 0) {
      if (count <= 0) {
        q->queuedCount = 0;
        return TMQ_VOICE_NO_PHRASES_LEFT;
      }
      q->queuedCount = std::min<int16_t>(count, TMQ_VOICE_MAX_CODES);
      tmq_hc_voice_ItemsToCodes(q, items, q->codes, q->queuedCount);
    }
  }
  // Taken after the host's phrase rewrite, so the journal shows the phrases that are handed on.
  const std::u16string text = journal ? prompt_text(q) : std::u16string();
  if (host != nullptr && host->takePrompt != nullptr) {
    if (!converted) tmq_hc_voice_CodesToItems(q->codes, items, q->queuedCount);
    // Nonzero means the host plays the prompt itself, so nothing is rendered, but the prompt still
    // becomes the playing one for later ranking.
    if (host->takePrompt(items, q->queuedCount, 0, &q->lastUsed, q->pcmA, q->pcmB, q->pcmCapacity) != 0) {
      if (journal) journal_prompt(text, std::string());
      q->queuedCount = 0;
      q->playingIndex = q->queuedIndex;
      return 0;
    }
  }
  // The two buffers alternate, so the image handed over last, which may still be sounding, is not
  // overwritten.
  uint8_t* target = q->lastUsed == q->pcmB ? q->pcmA : q->pcmB;
  Renderer render{q, target, kind_code};
  std::memset(target, 0, kWavHeader);
  for (int i = 0; i < q->queuedCount; ++i) {
    if (int r = render.code(q->codes[i]); r != 0) {
      q->queuedCount = 0;
      return r;
    }
  }
  // Texts after the last clip are still waiting in the text area, and a prompt of texts alone is
  // synthesised entirely here.
  render.flush_text();
  int result;
  if (render.imageSize > kWavHeader) {
    q->lastUsed = target;
    // The host's play-wave hook may play through the platform as well: the
    // sink file is the prompt's when the platform started a new one for it.
    const std::string before = journal ? plat::sound_wav_file() : std::string();
    tmq_hc_voice_PlayPcm(core, q, target);
    if (journal) {
      const std::string after = plat::sound_wav_file();
      journal_prompt(text, after != before ? after : std::string());
    }
    q->playingIndex = q->queuedIndex;
    result = 0;
  } else {
    // No sound came out: the result is that of the last phrase lookup, or -1 when there was none.
    result = render.status;
  }
  if (q->flags & TMQ_VOICE_CHIME_PENDING) return chime_step(core, q, result);
  q->queuedCount = 0;
  return result;
}

// Rewrites the text in place. `length` and `capacity` are in characters, the capacity including
// the terminator, while the result is in bytes without it. A separate buffer is used because the
// output can grow past the input still to be read.
int32_t tmq_hc_voice_PrepareSpeechText(char16_t* text, int32_t length, int32_t capacity, int formerNames,
                                       int voiceType) {
  if (text == nullptr || capacity <= 0) return 0;
  if (capacity > kPrepareRoom) capacity = kPrepareRoom;
  if (length < 0) length = 0;
  if (length > capacity) length = capacity;
  char16_t out[kPrepareRoom];
  int32_t n = 0;
  auto emit = [&](char16_t c) {
    if (n < capacity) out[n++] = c;
  };
  static constexpr char16_t kZhuan[] = u"[=zhuan3]";
  constexpr int32_t kZhuanLength = 9;
  bool in_former = false;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    const int32_t rest = length - i - 1;
    if (c == u'<') {
      // Only a bracket that is closed later counts; a lone '<' falls through and is kept as an
      // ordinary character.
      int32_t j = i + 1;
      while (j < length && text[j] != u'>') ++j;
      if (j < length) {
        // With former names on, "甲路<乙路>" becomes "甲路原乙路", the closing bracket being dropped
        // further down. With them off it becomes "甲路", as the index jumps to the '>'.
        if (formerNames) {
          emit(u'原');
          in_former = true;
        } else {
          i = j;
        }
        continue;
      }
    }
    if (c == u'>' && in_former) {
      in_former = false;
      continue;
    }
    // "[w]" becomes "[.]"; the brackets themselves pass through as ordinary characters.
    if ((c == u'w' || c == u'W') && i > 0 && text[i - 1] == u'[' && i + 1 < length && text[i + 1] == u']') {
      emit(u'.');
    } else if (c == u'湿' && i + 1 < length && text[i + 1] == u'地') {
      // 湿地 is replaced by 师弟, which has the same sound; the extra step skips the second character.
      emit(u'师');
      emit(u'弟');
      ++i;
    } else {
      emit(c);
      if (c == u'转') {
        // The reading mark after 转 is added whole or not at all, and only if the rest of the input
        // still fits. For "左转" with nothing behind it, 2 + 0 + 9 is 11, so a capacity of 12 takes
        // the mark and 11 does not.
        if (n + rest + kZhuanLength < capacity)
          for (int32_t k = 0; k < kZhuanLength; ++k) emit(kZhuan[k]);
        // Voice type 3 also gets a comma after 左转 or 右转, provided more text follows.
        if (voiceType == 3 && i > 0 && (text[i - 1] == u'左' || text[i - 1] == u'右') && rest > 0 &&
            n + rest + 1 < capacity)
          emit(u',');
      }
    }
  }
  // A full buffer gives up its last character to make place for the terminator.
  if (n >= capacity) n = capacity - 1;
  std::copy(out, out + n, text);
  text[n] = 0;
  return n * 2;
}
