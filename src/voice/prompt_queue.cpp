// The voice-prompt queue: one prompt of up to 32 phrase codes waits at a time,
// ranked by the prompt priority table; admission, queueing with and without an
// owner, immediate phrases, the repeat request, the names-ahead prompt, and the
// conversions between phrase codes and phrase items.
#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "core/core_block.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

constexpr uint32_t kRepeatInterval = 4000;   // ms between two accepted repeat requests
constexpr int32_t kMaxRemaining = 10000000;  // metres
constexpr int kRepeatKind = 2;
// Repeat requests are admitted under this kind, but the prompt itself is queued as kRepeatKind, so
// two entries of the priority table affect one request.
constexpr int kRepeatAskKind = 3;
constexpr int kNamesAheadKind = 14;
constexpr int kTrafficType = 13;
constexpr int kImmediateKind = -2;

TmqPhraseCode any_code(int32_t phrase) { return TmqPhraseCode{TMQ_PHRASE_ANY, TMQ_ITEM_PHRASE_ID, 0, phrase}; }

uint32_t tick() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr && core->portApi.tickCount != nullptr ? core->portApi.tickCount() : 0;
}

// True only when all the given bits are set. An index outside the table has no entry and so counts
// as having none of them, which leaves such a kind unrestricted.
bool entry_has(int index, uint32_t bits) {
  const uint32_t* e = tmq_hc_rp_PromptKindFlags(index);
  return e != nullptr && (*e & bits) == bits;
}

// The repeat prompt's codes: the next guidance object's prompt, or the
// remaining distance to the destination. 0, or the request's failure status.
int build_repeat(TmqPhraseCode* codes, int* count) {
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  int slot = 0;
  int got = n->buildObjectPrompt != nullptr ? n->buildObjectPrompt(1, TMQ_VOICE_MAX_CODES, codes, &slot) : 0;
  if (got > 0) {
    *count = std::min(got, TMQ_VOICE_MAX_CODES);
    return 0;
  }
  int32_t d = 0;
  // A distance is usable from 1 to 10,000,000 m; zero, negative or larger values give the same -3
  // as a missing or failing callback.
  if (n->remainingDistance == nullptr || n->remainingDistance(&d) != 0 || d > kMaxRemaining || d <= 0) return -3;
  codes[0] = any_code(TMQ_PHRASE_REMAINING);
  // The lead phrase already sits in codes[0], so both builders write from codes + 1 and get one
  // place less. MetrePhrase has no thousands, which is why 1000 m and more go to NumberPhrase.
  got = d >= 1000 ? tmq_voice_NumberPhrase(TMQ_PHRASE_TEXT, d, 1, codes + 1, TMQ_VOICE_MAX_CODES - 1)
                  : tmq_hc_voice_MetrePhrase(d, codes + 1, TMQ_VOICE_MAX_CODES - 1);
  *count = 1 + got;
  return 0;
}

}  // namespace

// Spells d digit by digit, for values below 1000: 250 gives two (counting form), hundred, 5, ten,
// metres, and 12 gives ten, 2, metres. Returns the number of codes, or 0 if they could not be
// delivered.
int tmq_hc_voice_MetrePhrase(int32_t d, TmqPhraseCode* codes, int capacity) {
  TmqPhraseCode out[8];
  int n = 0;
  const int h = d / 100;
  if (h > 0) {
    out[n++] = any_code(h == 2 ? TMQ_PHRASE_TWO_COUNTING : TMQ_PHRASE_DIGIT0 + h);
    out[n++] = any_code(TMQ_PHRASE_HUNDRED);
  }
  const int t = (d / 10) % 10, o = d % 10;
  if (t > 0) {
    // From 10 to 19 the ten stands alone. Above a hundred its digit is spoken as well, so 112
    // becomes 1, hundred, 1, ten, 2, metres.
    if (d >= 20) out[n++] = any_code(TMQ_PHRASE_DIGIT0 + t);
    out[n++] = any_code(TMQ_PHRASE_TEN);
    if (o > 0) out[n++] = any_code(TMQ_PHRASE_DIGIT0 + o);
  } else if (o > 0) {
    // An empty tens place after a hundred is voiced as zero: 105 becomes 1, hundred, 0, 5, metres.
    if (h > 0) out[n++] = any_code(TMQ_PHRASE_DIGIT0);
    out[n++] = any_code(TMQ_PHRASE_DIGIT0 + o);
  }
  out[n++] = any_code(TMQ_PHRASE_METRES);
  // The phrase is built in out, six codes at most, and copied only if it fits whole, so the
  // caller's array is never left half written.
  if (codes == nullptr || n > capacity) return 0;
  std::copy(out, out + n, codes);
  return n;
}

void tmq_hc_voice_CodesToItems(const TmqPhraseCode* codes, TmqPhraseItem* items, int count) {
  if (codes == nullptr || items == nullptr) return;
  for (int i = count - 1; i >= 0; --i) {
    // Only a code that is text in both mode and item kind carries the flag. The mode of other
    // codes is lost here, and ItemsToCodes works it out again from the phrase's kind.
    items[i].textFlag = codes[i].mode == TMQ_PHRASE_TEXT && codes[i].itemKind == TMQ_ITEM_TEXT ? 1 : 0;
    items[i].value = codes[i].value;
  }
}

void tmq_hc_voice_ItemsToCodes(TmqVoiceQueue* state, const TmqPhraseItem* items, TmqPhraseCode* codes, int count) {
  if (items == nullptr || codes == nullptr) return;
  TmqVoicePackage* package = state != nullptr ? &state->package : nullptr;
  for (int i = count - 1; i >= 0; --i) {
    codes[i].value = items[i].value;
    if (items[i].textFlag == 1) {
      codes[i].mode = TMQ_PHRASE_TEXT;
      codes[i].itemKind = TMQ_ITEM_TEXT;
    } else {
      // Text is the preset, so a lookup that leaves kind untouched yields a text-mode code; the
      // lookup's status is not examined.
      int32_t kind = TMQ_KIND_TEXT;
      tmq_voice_GetPhraseKind(package, static_cast<int32_t>(items[i].value), &kind);
      codes[i].mode = kind == TMQ_KIND_TEXT ? TMQ_PHRASE_TEXT : TMQ_PHRASE_CLIP;
      codes[i].itemKind = TMQ_ITEM_PHRASE_ID;
    }
  }
}

// The result has two meanings: outside text mode it is the phrase number unchanged, in text mode
// the address of the text. A caller has to know the mode before using it; -1 means no text was
// found.
intptr_t tmq_hc_voice_ResolvePhrase(int32_t phrase) {
  if (!tmq_hc_voice_IsTextMode()) return phrase;
  const void* text = nullptr;
  int32_t kind = TMQ_KIND_TEXT;
  if (tmq_voice_GetPhrase(nullptr, nullptr, &text, phrase, &kind) != 0 || kind != TMQ_KIND_TEXT || text == nullptr)
    return -1;
  return reinterpret_cast<intptr_t>(text);
}

const char16_t* tmq_hc_voice_GetPhraseText(int32_t phrase) {
  const void* text = nullptr;
  int32_t kind = TMQ_KIND_TEXT;
  if (tmq_voice_GetPhrase(nullptr, nullptr, &text, phrase, &kind) != 0 || kind != TMQ_KIND_TEXT) return nullptr;
  return static_cast<const char16_t*>(text);
}

// On entry *size must hold a positive size. Success returns the phrase's kind rather than 0, so
// callers should test for -1.
int tmq_hc_voice_GetPhraseData(int32_t phrase, void* buffer, int32_t* size) {
  if (phrase < 0 || buffer == nullptr || size == nullptr || *size <= 0) return -1;
  int32_t kind = TMQ_KIND_TEXT;
  if (tmq_voice_GetPhrase(buffer, size, nullptr, phrase, &kind) != 0) return -1;
  return kind;
}

// A smaller table index ranks higher. Higher kinds may start over the playing prompt, an equal one
// gets the caller's sameKind answer, and a lower one may start unless its own entry forbids it.
int tmq_hc_voice_CheckPriority(TmqVoiceQueue* state, int kind, int sameKind) {
  if (state == nullptr || !tmq_hc_voice_IsPlaying()) return 1;
  const int i = tmq_hc_rp_PromptKindIndex(kind);
  const int p = state->playingIndex;
  if (i < p) return 1;
  if (i == p) return sameKind;
  return entry_has(i, TMQ_PRIO_NO_START_BELOW) ? 0 : 1;
}

// A kind has to pass the playing prompt first and the waiting one second. This is not a pure
// query, since it can change the queue's flags.
int tmq_hc_voice_CanPlay(int kind, int sameKind) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return 0;
  if (tmq_hc_voice_CheckPriority(q, kind, sameKind) == 0) return 0;
  if (q->queuedCount == 0) return 1;
  const int i = tmq_hc_rp_PromptKindIndex(kind);
  const int qi = q->queuedIndex;
  if (i > qi) {
    // The chime is requested before the refusal below, so a prompt that is turned away can still
    // leave it pending.
    if (tmq_hc_rp_PromptKindCompare(i, qi)) q->flags |= TMQ_VOICE_CHIME_PENDING;
    if (entry_has(i, TMQ_PRIO_NO_QUEUE_BELOW)) return 0;
  }
  return i == qi ? sameKind : 1;
}

// The newest prompt of equal or higher rank replaces the waiting one; only a lower rank is
// refused. Returns 1 if queued, and cuts codes beyond TMQ_VOICE_MAX_CODES.
int tmq_hc_voice_Enqueue(const TmqPhraseCode* codes, int count, int kind) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr || (q->flags & TMQ_VOICE_MUTED) || count <= 0 || codes == nullptr) return 0;
  const int i = tmq_hc_rp_PromptKindIndex(kind);
  if (q->queuedCount > 0 && q->queuedIndex < i) return 0;
  // Both bits must be set: a speak-once kind is still accepted until its entry is also marked
  // spoken.
  if (entry_has(i, TMQ_PRIO_SPEAK_ONCE | TMQ_PRIO_SPOKEN)) return 0;
  const int n = std::min(count, TMQ_VOICE_MAX_CODES);
  std::copy(codes, codes + n, q->codes);
  q->queuedCount = static_cast<int16_t>(n);
  q->queuedIndex = static_cast<int16_t>(i);
  q->owner = nullptr;
  return 1;
}

int tmq_hc_voice_EnqueueOwned(const TmqPhraseCode* codes, int count, int kind, int16_t* owner) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return 0;
  // Null codes with a zero count withdraw a prompt. Owner and kind must both match the waiting
  // one, so a caller cannot remove a prompt that has since replaced its own. The result is 0
  // either way.
  if (codes == nullptr && count == 0) {
    if (owner != nullptr && q->owner == owner && q->queuedCount > 0 &&
        tmq_hc_rp_PromptKindIndex(kind) == q->queuedIndex) {
      q->queuedCount = 0;
      q->owner = nullptr;
    }
    return 0;
  }
  if (tmq_hc_voice_Enqueue(codes, count, kind) == 0) return 0;
  // Enqueue clears the owner, so it can only be recorded afterwards.
  q->owner = owner;
  return 1;
}

// Null items ask for the chime alone and return -1 even when it was played. Otherwise the phrases
// pass through the single queue slot and Play's status is returned.
int tmq_hc_voice_PlayPhrases(const TmqPhraseItem* items, int count, int kind) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  if (q->flags & TMQ_VOICE_MUTED) return TMQ_VOICE_MUTED_STATUS;
  if (items == nullptr) {
    if (q->chime != nullptr) {
      const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
      // The chime data is fetched once and then reused, except with a host that has playWave,
      // where it is fetched before each chime.
      if (!(q->flags & TMQ_VOICE_CHIME_LOADED) || (host != nullptr && host->playWave != nullptr)) {
        int32_t size = TMQ_VOICE_CHIME_SIZE;
        int32_t k = TMQ_KIND_CLIP;
        if (tmq_voice_GetPhrase(q->chime, &size, nullptr, TMQ_PHRASE_CHIME, &k) != 0) return -1;
      }
      tmq_hc_voice_PlayChime(tmq_hc_GetCore(), q, q->chime);
      q->flags |= TMQ_VOICE_CHIME_LOADED;
    }
    return -1;
  }
  if (count <= 0) return -1;
  struct Saved {
    int16_t count, index;
    int16_t* owner;
    uint32_t chimePending;
    TmqPhraseCode codes[TMQ_VOICE_MAX_CODES];
  } saved{};
  const bool immediate = kind == kImmediateKind;
  // An immediate phrase skips admission and borrows the queue slot, so the waiting prompt, its
  // owner and its chime flag are set aside first.
  if (immediate) {
    saved.count = q->queuedCount;
    saved.index = q->queuedIndex;
    saved.owner = q->owner;
    saved.chimePending = q->flags & TMQ_VOICE_CHIME_PENDING;
    std::copy(q->codes, q->codes + TMQ_VOICE_MAX_CODES, saved.codes);
  } else if (tmq_hc_voice_CanPlay(kind, 1) == 0) {
    return TMQ_VOICE_REFUSED;
  }
  // CanPlay may have set this flag a moment ago; the new prompt starts without it.
  q->flags &= ~TMQ_VOICE_CHIME_PENDING;
  q->owner = nullptr;
  const int n = std::min(count, TMQ_VOICE_MAX_CODES);
  q->queuedCount = static_cast<int16_t>(n);
  tmq_hc_voice_ItemsToCodes(q, items, q->codes, n);
  q->queuedIndex = static_cast<int16_t>(tmq_hc_rp_PromptKindIndex(kind));
  const int r = tmq_hc_voice_Play();
  // Put back only after Play has consumed the borrowed slot. If nothing was waiting, the queue
  // stays as Play left it.
  if (immediate && saved.count > 0) {
    q->queuedCount = saved.count;
    q->queuedIndex = saved.index;
    q->owner = saved.owner;
    q->flags = (q->flags & ~TMQ_VOICE_CHIME_PENDING) | saved.chimePending;
    std::copy(saved.codes, saved.codes + TMQ_VOICE_MAX_CODES, q->codes);
  }
  return r;
}

int tmq_hc_voice_RepeatGuidance() {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  if (tmq_hc_voice_CanPlay(kRepeatAskKind, 1) == 0) return TMQ_VOICE_REFUSED;
  if (q->flags & TMQ_VOICE_MUTED) return TMQ_VOICE_MUTED_STATUS;
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  if (n->routePresent == nullptr || !n->routePresent()) return TMQ_VOICE_NO_ROUTE;
  const uint32_t now = tick();
  // Unsigned subtraction keeps the interval right when the tick wraps: from 0xFFFFFF00 to
  // 0x00000100 is 512 ms, still too soon.
  if ((q->flags & TMQ_VOICE_REPEAT_VALID) && now - q->lastRepeatTick < kRepeatInterval) return TMQ_VOICE_TOO_SOON;
  TmqPhraseCode codes[TMQ_VOICE_MAX_CODES];
  int count = 0;
  if (int r = build_repeat(codes, &count); r != 0) return r;
  // The interval starts only once a prompt could be built, so a failed build does not block the
  // next request.
  q->lastRepeatTick = now;
  q->flags |= TMQ_VOICE_REPEAT_VALID;
  if (tmq_hc_voice_Enqueue(codes, count, kRepeatKind) == 0) return -1;
  return tmq_hc_voice_Play();
}

int tmq_hc_voice_SpeakKind14() {
  if (tmq_hc_voice_CanPlay(kNamesAheadKind, 1) == 0) return TMQ_VOICE_REFUSED;
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  TmqPhraseCode codes[TMQ_VOICE_MAX_CODES];
  // count goes in as the capacity and comes back as the number written; it is capped again before
  // queueing.
  int count = TMQ_VOICE_MAX_CODES;
  if (n->aheadNamesPhrase == nullptr || n->aheadNamesPhrase(codes, &count) != 0) return -1;
  if (tmq_hc_voice_Enqueue(codes, std::min(count, TMQ_VOICE_MAX_CODES), kNamesAheadKind) == 0) return -1;
  return tmq_hc_voice_Play();
}

// Hands the phrases to the caller instead of speaking them. Type 2 builds the same content as
// RepeatGuidance, but without its priority check and interval, and leaves the queue alone.
int tmq_hc_voice_SpeakByType(TmqPhraseItem* items, int16_t* countInOut, int type) {
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  if (type == kTrafficType) return n->repeatTrafficPrompt != nullptr ? n->repeatTrafficPrompt(items, countInOut) : -1;
  if (type != kRepeatKind) return -1;
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  if (q == nullptr) return TMQ_VOICE_NOT_READY;
  if (q->flags & TMQ_VOICE_MUTED) return TMQ_VOICE_MUTED_STATUS;
  if (n->routePresent == nullptr || !n->routePresent()) return TMQ_VOICE_NO_ROUTE;
  TmqPhraseCode codes[TMQ_VOICE_MAX_CODES];
  int count = 0;
  if (int r = build_repeat(codes, &count); r != 0) return r;
  // *countInOut is the caller's capacity until this point and the number of items afterwards; a
  // short array gets nothing rather than a cut phrase.
  if (items == nullptr || countInOut == nullptr || *countInOut < count) return TMQ_VOICE_NO_PHRASE;
  tmq_hc_voice_CodesToItems(codes, items, count);
  *countInOut = static_cast<int16_t>(count);
  return 0;
}

void tmq_hc_voice_ClearRouteText() {
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  if (n->rearmRoutePrompt != nullptr) n->rearmRoutePrompt();
}

void tmq_hc_voice_SilenceRoutePrompt() {
  const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  if (n->cancelRoutePrompts != nullptr) n->cancelRoutePrompts(0);
}
