// What route planning says itself after a route change: the prompt that a
// re-plan from the position queues, the route event notice that may replace
// it by a text naming the events along the new route, and the reset of the
// objects-ahead, zone and camera notices. The voice module and route
// following are reached through the core's hooks; each step is skipped while
// its module is absent.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"
#include "rp/module/route_events.h"

// One phrase code in the voice module's form: a phrase id (item kind 0) or a
// UTF-16 text (item kind 1).
struct TmqRpPhraseCode {
  uint16_t mode = 0;
  uint8_t itemKind = 0;
  uint8_t optional = 0;
  intptr_t value = -1;
};

inline constexpr uint16_t kPhraseModeAny = 0xFC00;
inline constexpr uint8_t kPhraseItemId = 0;
inline constexpr uint8_t kPhraseItemText = 1;

// Phrases of the re-plan prompt and of the route event notice.
inline constexpr int32_t kPhraseReplanned = 236;
inline constexpr int32_t kPhraseReplannedFlagged = 319;  // the route holds a flagged link ahead
inline constexpr int32_t kPhraseEventCount = 341;
inline constexpr int32_t kPhraseNoEvents = 342;  // 342 + k names kind k of the list
inline constexpr int32_t kPhraseFlaggedTail = 351;
inline constexpr int32_t kPhraseNoticeEnd = 352;
// The prompt kind of the re-plan prompt.
inline constexpr int kReplanPromptKind = 2;

inline constexpr int32_t kNoticeNoVehicleBit = -2;
inline constexpr int32_t kNoticeSwitchedOff = -1;
inline constexpr int32_t kNoticeNoCount = -3;

// The notice text for the count result `k` (0 no event, else the 1-based
// list entry of the first kind that occurs) with the per-kind counters,
// written into `out` (at most `capacity` units with the terminating 0; the
// text is cut to fit). `phrase_text` gives a phrase's text or null; a phrase
// without a text adds nothing, and without any phrase text the notice is
// empty. The number of units written before the 0.
int32_t tmq_hc_rp_ComposeEventNotice(int32_t k, const int16_t counts[kRouteEventKinds], bool flagged,
                                     const char16_t* (*phrase_text)(int32_t phrase), char16_t* out, int32_t capacity);

// Replaces `code` by a text item over the module's notice buffer that names
// the route events of the held route. Needs bit 3 of the alternate vehicle's
// kind (else -2) and the notice switch of route following's prompt word
// (else -1); -3 when the events cannot be counted; 22 null code; 33 no
// state. 0 otherwise; the code stays as it was when no phrase has a text.
int32_t tmq_hc_rp_BuildEventNotice(TmqRpPhraseCode* code);

// After a successful re-plan from the position: unless the vehicle walks,
// and when the voice module lets a prompt of kind 2 start, queues the re-plan
// phrase (319 with a flagged link ahead, else 236), or the route event notice
// in its place. 1 queued, 0 not.
int32_t tmq_hc_rp_SpeakReplanPrompt(TmqHcRpState* state);

// Resets the objects-ahead, zone and camera notices (keep 1: an announcement
// being spoken stays).
void tmq_hc_rp_ResetRouteNotices(int keep);
