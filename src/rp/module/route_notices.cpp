// The re-plan prompt, the route event notice and the notice resets.
#include "rp/module/route_notices.h"

#include <algorithm>

#include "core/module_hooks.h"
#include "rp/module/online_plan.h"
#include "rp/module/route_options.h"
#include "util/byte_io.h"
#include "util/strings.h"

namespace {

// Bit 3 of the alternate vehicle's kind asks for the notice.
constexpr uint16_t kVehicleKindNoticeBit = 1u << 3;
constexpr int kCanPlaySameKind = 1;

// Appends to a bounded UTF-16 text; whatever does not fit is dropped.
struct NoticeText {
  char16_t* out;
  int32_t capacity;
  // Units written so far, not counting the terminating 0. It carries over from one add to the
  // next, so each text continues where the last one ended.
  int32_t used = 0;
  void add(const char16_t* text) {
    if (text == nullptr) return;
    // One unit stays free for the 0 written below: with a capacity of 8, at most 7 units of text
    // go in. The capacity must be at least 1, which the composer checks before it builds this.
    for (; *text != 0 && used + 1 < capacity; ++text) out[used++] = *text;
    out[used] = 0;
  }
};

}  // namespace

int32_t tmq_hc_rp_ComposeEventNotice(int32_t k, const int16_t counts[kRouteEventKinds], bool flagged,
                                     const char16_t* (*phrase_text)(int32_t), char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  NoticeText t{out, capacity};
  out[0] = 0;
  bool spoken = false;
  auto phrase = [&](int32_t id) {
    const char16_t* text = phrase_text != nullptr ? phrase_text(id) : nullptr;
    spoken = spoken || text != nullptr;
    t.add(text);
  };
  // These cases are one phrase without markup, number or closing phrase: k = 0 or below gives 342,
  // k = 1 gives 343.
  if (k <= 1) {
    phrase(kPhraseNoEvents + std::max(k, 0));
    return t.used;
  }
  t.add(u"[n2]");
  phrase(kPhraseEventCount);
  char16_t number[12];
  // k counts from 1 and the counters from 0, so k = 3 reads counts[2] and names phrase 345. The
  // minimum keeps the index inside the array.
  const int32_t entry = std::min(k, kRouteEventKinds) - 1;
  if (tmq_util_IntToWcs(counts[entry], number, 12, 10) >= 0) t.add(number);
  phrase(kPhraseNoEvents + k);
  if (flagged) phrase(kPhraseFlaggedTail);
  phrase(kPhraseNoticeEnd);
  // The markup and the number alone say nothing.
  if (!spoken) {
    out[0] = 0;
    return 0;
  }
  return t.used;
}

int32_t tmq_hc_rp_BuildEventNotice(TmqRpPhraseCode* code) {
  if (code == nullptr) return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if ((rd_u16(s->altVehicleRecord + online_request::kVehicleKind) & kVehicleKindNoticeBit) == 0)
    return kNoticeNoVehicleBit;
  if ((tmq_hc_rp_GetOptionsRecord().optPrompt & kOptPromptEventNotice) == 0) return kNoticeSwitchedOff;
  int16_t counts[kRouteEventKinds] = {};
  const int32_t k = tmq_hc_rp_CountRouteEvents(counts);
  if (k < 0) return kNoticeNoCount;
  // Read before the code is overwritten below, because the phrase id is the only sign of a flagged
  // link that reaches this function.
  const bool flagged = code->itemKind == kPhraseItemId && code->value == kPhraseReplannedFlagged;
  const int32_t n = tmq_hc_rp_ComposeEventNotice(k, counts, flagged, tmq_hc_Hooks()->voicePhraseText, s->noticeText,
                                                 kNoticeTextCapacity);
  // A voice package of clips only has no texts to put together: the phrase
  // is spoken as it is.
  if (n == 0) return 0;
  code->itemKind = kPhraseItemText;
  // The code only points at the state's buffer, so the text changes when the next notice is
  // composed there.
  code->value = reinterpret_cast<intptr_t>(s->noticeText);
  return 0;
}

int32_t tmq_hc_rp_SpeakReplanPrompt(TmqHcRpState* s) {
  const TmqModuleHooks* h = tmq_hc_Hooks();
  if (s == nullptr || s->navMode == 1 || h->voiceCanPlay == nullptr || h->voiceEnqueueOne == nullptr) return 0;
  if (h->voiceCanPlay(kReplanPromptKind, kCanPlaySameKind) == 0) return 0;
  TmqRpPhraseCode code;
  code.mode = kPhraseModeAny;
  code.itemKind = kPhraseItemId;
  code.value = tmq_rp_HasFlaggedLinkAhead(&s->store) ? kPhraseReplannedFlagged : kPhraseReplanned;
  // The result can be ignored: a refused or empty notice leaves the code untouched, and the plain
  // re-plan phrase chosen above is queued.
  tmq_hc_rp_BuildEventNotice(&code);
  return h->voiceEnqueueOne(code.mode, code.itemKind, code.value, kReplanPromptKind) != 0 ? 1 : 0;
}

void tmq_hc_rp_ResetRouteNotices(int keep) {
  if (void (*reset)(int) = tmq_hc_Hooks()->routeNoticesReset) reset(keep);
}
