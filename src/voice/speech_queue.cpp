// The speech queue of speech-thread mode: the phrase codes of a prompt become
// speech items (texts for the speech kit, clips of the voice package), which a
// speech thread plays one after the other into the wave-out buffers. A new
// prompt stops the one that plays.
#include <cstring>

#include "core/port_api.h"
#include "platform/handle.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

constexpr uint32_t kIdleProbe = 10;        // ms the builder waits to learn whether the thread is idle
constexpr uint32_t kEndWaitStep = 50;      // ms
constexpr int kEndWaitSteps = 20;          // the prompt's end is waited for 1000 ms
constexpr uint32_t kThreadEndWait = 5000;  // ms for the speech thread to end at shutdown
constexpr uint32_t kStreamPause = 10;      // ms between a streamed piece and its hand-over
constexpr int32_t kClipDataSize = 40;

// The state word also carries the TMQ_SPEECH_WAIT_BUFFER flag, so a state may only be compared
// after masking.
uint32_t state_of(const TmqSpeechState* s) { return s->stateWord.load() & TMQ_SPEECH_STATE_MASK; }

// Runs on the speech thread. It does not look at the state between items: a stopped clip ends
// inside StreamClip, a stopped text through the TtsStop call in StopSpeech.
void play_items(TmqSpeechState* s) {
  const int32_t count = s->itemCount;
  for (int32_t i = 0; i < count; ++i) {
    TmqSpeechItem item;
    std::memcpy(&item, s->items + static_cast<size_t>(i) * sizeof item, sizeof item);
    if (item.kind == 1) {
      tmq_voice_TtsSpeak(static_cast<const char16_t*>(item.pointer));
      tmq_voice_WaveWrite(nullptr, 0);
    } else if (item.kind == 2) {
      tmq_voice_StreamClip(s, item.pointer, item.value);
    }
  }
}

// One pass per start signal. QUIT is checked only right after that wait, so shutdown must signal
// start even when it interrupts a running prompt.
uint32_t speech_thread(void* argument) {
  auto* s = static_cast<TmqSpeechState*>(argument);
  for (;;) {
    plat::wait(s->start, plat::kInfinite);
    if (state_of(s) == TMQ_SPEECH_QUIT) break;
    play_items(s);
    for (int i = 0; i < kEndWaitSteps && state_of(s) == TMQ_SPEECH_PLAYING; ++i) plat::sleep_ms(kEndWaitStep);
    // Still PLAYING after the wait means nobody stopped the prompt, so the end is reported here. A
    // prompt stopped by a newer one gets no end callback.
    if (state_of(s) == TMQ_SPEECH_PLAYING) {
      if (s->endCallback != nullptr) s->endCallback();
      tmq_voice_StopSpeech(TMQ_SPEECH_STOPPED);
    }
    // Set after stopped prompts too, since BuildSpeechQueue waits for it without a limit before it
    // rewrites the items.
    plat::set_event(s->idle);
  }
  return 0;
}

// Has no bounds check: BuildSpeechQueue reserves one record per code in advance, and a code yields
// at most one item.
void put_item(TmqSpeechState* s, int32_t kind, int32_t value, void* pointer) {
  TmqSpeechItem item{kind, value, pointer};
  std::memcpy(s->items + static_cast<size_t>(s->itemCount) * sizeof item, &item, sizeof item);
  ++s->itemCount;
}

void close_event(plat::Handle* e) {
  if (*e != nullptr) plat::close_handle(*e);
  *e = nullptr;
}

}  // namespace

int32_t tmq_voice_GetSpeechBlockSize() {
  // Room to place the block on its alignment inside an allocation of the core's.
  return static_cast<int32_t>(sizeof(TmqSpeechBlock) + alignof(TmqSpeechBlock));
}

TmqSpeechState* tmq_voice_GetSpeechState() {
  TmqSpeechBlock* b = tmq_voice_SpeechBlock();
  return b != nullptr ? &b->speech : nullptr;
}

// Sets any state, PLAYING included, and leaves the other bits of the word alone. QUIT is final:
// later requests change nothing until StartSpeechThread stores a fresh word.
void tmq_voice_StopSpeech(uint32_t newState) {
  TmqSpeechState* s = tmq_voice_GetSpeechState();
  if (s == nullptr) return;
  uint32_t word = s->stateWord.load();
  while (
      (word & TMQ_SPEECH_STATE_MASK) != TMQ_SPEECH_QUIT &&
      !s->stateWord.compare_exchange_weak(word, (word & ~TMQ_SPEECH_STATE_MASK) | (newState & TMQ_SPEECH_STATE_MASK))) {
  }
  const uint32_t now = state_of(s);
  if (now == TMQ_SPEECH_PLAYING)
    tmq_voice_ClearWaveBuffers();
  else if (now == TMQ_SPEECH_STOPPED)
    tmq_voice_TtsStop();
}

int tmq_voice_IsSpeaking() {
  TmqSpeechState* s = tmq_voice_GetSpeechState();
  return static_cast<int>(s != nullptr ? state_of(s) : uint32_t{TMQ_SPEECH_QUIT});
}

void tmq_voice_StartSpeechThread(int raisePriority) {
  TmqSpeechState* s = tmq_voice_GetSpeechState();
  if (s == nullptr) return;
  // A plain store, because StopSpeech could not lead out of the QUIT that an earlier shutdown
  // left. It must precede the thread, which ends when it reads QUIT.
  s->stateWord.store(TMQ_SPEECH_NONE);
  if (s->filled != nullptr) {
    plat::wait(s->filled, kIdleProbe);
    close_event(&s->filled);
  }
  s->filled = plat::create_event(false, false);
  s->handOver = plat::create_event(false, false);
  s->start = plat::create_event(false, false);
  // Starts out signalled: no prompt has run yet, and the first BuildSpeechQueue would otherwise
  // wait for it forever.
  s->idle = plat::create_event(false, true);
  const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
  // Copied once per thread start, whereas voiceStart is looked up for each prompt. A new end
  // callback therefore takes effect only at the next start.
  s->endCallback = host != nullptr ? host->voiceEnd : nullptr;
  s->thread = plat::create_thread(speech_thread, s);
  if (s->thread != nullptr && raisePriority) plat::set_thread_priority(s->thread, plat::kPriorityAboveNormal);
  // The flag makes the first StreamClip wait for handOver before it writes into a buffer.
  if (tmq_voice_WaveOpen(raisePriority) == 0) s->stateWord.fetch_or(TMQ_SPEECH_WAIT_BUFFER);
}

void tmq_voice_StopSpeechThread() {
  TmqSpeechState* s = tmq_voice_GetSpeechState();
  if (s == nullptr) return;
  if (s->endCallback != nullptr) s->endCallback();
  // STOPPED has to come first: it silences the kit, and once QUIT is set no other state is
  // accepted.
  tmq_voice_StopSpeech(TMQ_SPEECH_STOPPED);
  tmq_voice_StopSpeech(TMQ_SPEECH_QUIT);
  if (s->thread != nullptr) {
    // Wake the thread wherever it waits: for a prompt, or for a buffer.
    do {
      // A thread held in StreamClip needs both signals: handOver lets it finish its piece and
      // leave the clip, then start lets it see QUIT. Both are repeated every 5000 ms until it
      // ends, and only then are the events closed.
      plat::set_event(s->start);
      plat::set_event(s->handOver);
    } while (plat::wait(s->thread, kThreadEndWait) != plat::kWaitObject0);
    plat::close_handle(s->thread);
    s->thread = nullptr;
  }
  tmq_voice_WaveClose();
  close_event(&s->filled);
  close_event(&s->handOver);
  close_event(&s->start);
  close_event(&s->idle);
}

int tmq_voice_BuildSpeechQueue(const TmqPhraseCode* codes, int count, int textMode) {
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  const int former_names = n->routeOptionWord != nullptr && (n->routeOptionWord() & 0x10) != 0;
  const int voice_type = tmq_voice_VoiceType() & 0xFF;
  TmqSpeechState* s = tmq_voice_GetSpeechState();
  if (s == nullptr) return -1;
  // Either branch takes the idle signal, which gives the builder sole use of the items until start
  // is set. voiceStart is called only if the thread was already idle, not when one prompt replaces
  // another.
  if (plat::wait(s->idle, kIdleProbe) == plat::kWaitObject0) {
    tmq_voice_StopSpeech(TMQ_SPEECH_STOPPED);
    const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
    if (host != nullptr && host->voiceStart != nullptr) host->voiceStart();
  } else {
    tmq_voice_StopSpeech(TMQ_SPEECH_STOPPED);
    plat::wait(s->idle, plat::kInfinite);
  }
  if (codes == nullptr || count < 0) count = 0;
  if (count > TMQ_VOICE_MAX_CODES) count = TMQ_VOICE_MAX_CODES;
  s->itemCount = 0;
  // The area holds count records first, then the texts. With 16-byte records, 3 codes put the
  // first text at byte 48, even if some codes yield no item.
  uint8_t* text_at = s->items + static_cast<size_t>(count) * sizeof(TmqSpeechItem);
  int32_t room = TMQ_SPEECH_ITEM_AREA - static_cast<int32_t>(static_cast<size_t>(count) * sizeof(TmqSpeechItem));
  int status = -1;
  // Places a text copied or resolved to text_at (length characters): prepared
  // in place, then counted. Room and position both move past its terminator.
  auto place = [&](int32_t length) {
    auto* text = reinterpret_cast<char16_t*>(text_at);
    const int32_t bytes = tmq_hc_voice_PrepareSpeechText(text, length, room / 2, former_names, voice_type);
    put_item(s, 1, bytes, text);
    // Rounded down to whole characters plus the terminator: 10 bytes use 12, and 7 would use 8.
    const int32_t used = (bytes & ~1) + 2;
    text_at += used;
    room -= used;
  };
  auto locate_clip = [&](int32_t phrase) {
    int32_t offset = -1;
    const void* file = nullptr;
    int32_t kind = TMQ_KIND_LOCATE;
    status = tmq_voice_GetPhrase(&offset, nullptr, &file, phrase, &kind);
    // The item keeps only the file and the offset, so a clip takes no text room. StreamClip reads
    // the sound while it plays.
    if (status == 0 && offset >= 0) put_item(s, 2, offset, const_cast<void*>(file));
  };
  for (int i = 0; i < count; ++i) {
    const TmqPhraseCode& c = codes[i];
    if (c.value == -1) continue;
    if (c.mode == TMQ_PHRASE_TEXT && c.itemKind == TMQ_ITEM_TEXT) {
      if (room <= 2) break;
      const auto* src = reinterpret_cast<const char16_t*>(c.value);
      auto* dst = reinterpret_cast<char16_t*>(text_at);
      // Leaves space for the terminator: with 100 bytes of room, 49 characters fit.
      const int32_t fit = (room - 2) / 2;
      int32_t len = 0;
      while (src != nullptr && src[len] != 0 && len < fit) {
        dst[len] = src[len];
        ++len;
      }
      dst[len] = 0;
      place(len);
      status = 0;
    } else if (textMode && (c.mode == TMQ_PHRASE_ANY || c.mode == TMQ_PHRASE_TEXT)) {
      if (room <= 2) break;
      int32_t size = room - 2;
      int32_t kind = TMQ_KIND_TEXT;
      status = tmq_voice_GetPhrase(text_at, &size, nullptr, static_cast<int32_t>(c.value), &kind);
      if (status != 0) {
        room -= 2;
        text_at += 2;
        continue;
      }
      // The phrase has a clip instead of a text, so it is looked up again for its place in the
      // file.
      if (kind == TMQ_KIND_CLIP) {
        locate_clip(static_cast<int32_t>(c.value));
        continue;
      }
      // Keeps the terminator written next inside the room, whatever size was reported.
      if (size > room - 2) size = room - 2;
      reinterpret_cast<char16_t*>(text_at)[size / 2] = 0;
      place(size / 2);
    } else if (c.mode == TMQ_PHRASE_CLIP) {
      locate_clip(static_cast<int32_t>(c.value));
    }
  }
  // PLAYING must be set before the thread wakes, or StreamClip would return at once. An empty
  // queue is started as well, so its end is still reported.
  tmq_voice_StopSpeech(TMQ_SPEECH_PLAYING);
  plat::set_event(s->start);
  // The status of the last code that was looked up or copied, not a summary of them all.
  return status;
}

void tmq_voice_StreamClip(TmqSpeechState* s, void* file, int32_t offset) {
  if (s == nullptr || file == nullptr) return;
  const int32_t chunk = s->bufferSize;
  uint8_t word[4] = {};
  // The data size sits at byte 40 of the clip's WAV header. Reading its four bytes leaves the file
  // at the first sample, byte 44.
  if (tmq_port_FileSeek(file, offset + kClipDataSize, 0) != 0) return;
  if (tmq_port_FileRead(word, sizeof word, 1, file) != 1) return;
  // Little-endian: 00 7D 00 00 gives 32000. The top byte is widened first, as shifting it as an
  // int could overflow.
  uint32_t remaining = static_cast<uint32_t>(word[0] | (word[1] << 8) | (word[2] << 16)) | (uint32_t{word[3]} << 24);
  while (remaining > 0 && chunk > 0) {
    if (state_of(s) != TMQ_SPEECH_PLAYING) return;
    if (s->stateWord.load() & TMQ_SPEECH_WAIT_BUFFER) {
      plat::wait(s->handOver, plat::kInfinite);
      s->stateWord.fetch_and(~TMQ_SPEECH_WAIT_BUFFER);
    }
    // Read only after the wait, since the buffer to fill may change with each hand-over.
    uint8_t* current = s->current.load();
    if (current == nullptr) return;
    // With a chunk of 8000, a clip of 20000 bytes goes out as 8000, 8000 and 4000.
    const uint32_t piece = remaining < static_cast<uint32_t>(chunk) ? remaining : static_cast<uint32_t>(chunk);
    if (tmq_port_FileRead(current, piece, 1, file) != 1) return;
    remaining -= piece;
    s->fill = 0;
    // Stays set after the last piece, so the next clip also waits for its buffer.
    s->stateWord.fetch_or(TMQ_SPEECH_WAIT_BUFFER);
    plat::sleep_ms(kStreamPause);
    plat::set_event(s->filled);
  }
}
