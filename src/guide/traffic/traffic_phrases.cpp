// The spoken parts of traffic prompts: the traffic code of the route ahead,
// spoken distances and the repeat of the last announcement.
#include <algorithm>

#include "guide/traffic/traffic_module.h"
#include "guide/traffic/traffic_text.h"
#include "voice/voice_types.h"

namespace {

constexpr int32_t kPhraseNetwork = 337;
constexpr int32_t kPhraseNoNetwork = 338;
constexpr int32_t kPhraseDigit0 = 248;
constexpr int32_t kPhraseTen = 258;
constexpr int32_t kPhraseHundred = 259;
constexpr int32_t kPhrasePoint = 261;
constexpr int32_t kPhraseMetres = 262;
constexpr int32_t kPhraseKilometres = 263;
constexpr int32_t kPhraseTwoCounting = 264;
constexpr int kStatusNetworkPhrase = 4;
constexpr int kMaxNumberPhrases = 8;

TmqPhraseCode code(int32_t id) { return {TMQ_PHRASE_ANY, TMQ_ITEM_PHRASE_ID, 0, id}; }

}  // namespace

// A usable answer needs room for three codes: the opening phrase and the two ids of a table row.
// Zero means nothing to say, whatever the reason.
int tmq_hc_gd_TrafficPhrases(TmqPhraseCode* codes, int capacity) {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  if (s == nullptr || codes == nullptr || capacity < 3) return 0;
  const int c = tmq_traffic_Code(s);
  if (c != kTrafficCodeNone) {
    // Row c holds the ids for traffic code c and 0 marks an unused place: code 2 speaks 331 and
    // 334 after the opening phrase, code 4 just 333.
    static const int32_t table[][2] = {{0, 0}, {330, 334}, {331, 334}, {332, 335}, {333, 0}, {340, 334}, {336, 334}};
    // The code is known now, so the pending request ends here, even when the next test leaves it
    // without an answer.
    s->flags &= ~kTfCodePending;
    if (c > kTrafficCodeIncident) return 0;
    int n = 0;
    codes[n++] = code(kTrafficPhraseAhead);
    for (int32_t id : table[c])
      if (id != 0) codes[n++] = code(id);
    return n;
  }
  // With both low bits clear the provider's status decides: it must succeed and answer 4.
  // Otherwise the function returns with the pending flag untouched.
  if ((s->networkBits & 3) == 0) {
    TmqTrafficProvider* p = tmq_hc_gd_Provider();
    int32_t answer = 0;
    if (p == nullptr || p->ops->status(p, 1, &answer) != 0 || answer != kStatusNetworkPhrase) return 0;
  }
  s->flags &= ~kTfCodePending;
  codes[0] = code((s->networkBits & 3) == 1 ? kPhraseNetwork : kPhraseNoNetwork);
  return 1;
}

int tmq_hc_gd_BuildTrafficPrompt(TmqPhraseCode* codes) {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  if (s == nullptr) return 0;
  // A call without a buffer just cancels the pending request.
  if (codes == nullptr) {
    s->flags &= ~kTfCodePending;
    return 0;
  }
  if (tmq_traffic_RefreshInterval(s) == 0) return 0;
  // Set before the phrases are built, because TrafficPhrases clears the flag again as soon as it
  // has an answer. If it finds none, the flag stays set.
  if (tmq_traffic_Code(s) == kTrafficCodeNone) s->flags |= kTfCodePending;
  // The caller's buffer holds the three codes of the longest answer.
  return tmq_hc_gd_TrafficPhrases(codes, 3);
}

// The value is cut down to tens below 1000 m, to hundreds below 10 km and to whole kilometres
// above. 250 gives 264, 259, 253, 258, 262; 2300 gives 264, 261, 251, 263; 12500 gives 258, 250,
// 263.
int tmq_hc_gd_SpokenNumberPhrases(int32_t metres, int32_t* ids, int capacity) {
  if (metres < 10 || metres >= 100000 || ids == nullptr) return 0;
  int32_t out[kMaxNumberPhrases];
  int n = 0;
  auto digit = [](int d) { return kPhraseDigit0 + d; };
  if (metres < 1000) {
    const int h = metres / 100, t = metres / 10 % 10;
    if (h != 0) {
      out[n++] = h == 2 ? kPhraseTwoCounting : digit(h);
      out[n++] = kPhraseHundred;
    }
    if (t != 0) {
      // A single ten is spoken without its digit, also after hundreds: 110 gives 249, 259, 258,
      // 262.
      if (t != 1) out[n++] = digit(t);
      out[n++] = kPhraseTen;
    }
    out[n++] = kPhraseMetres;
  } else if (metres < 10000) {
    const int k = metres / 1000, h = metres / 100 % 10;
    out[n++] = k == 2 ? kPhraseTwoCounting : digit(k);
    if (h != 0) {
      out[n++] = kPhrasePoint;
      out[n++] = digit(h);
    }
    out[n++] = kPhraseKilometres;
  } else {
    const int tt = metres / 10000, k = metres / 1000 % 10;
    if (tt != 1) out[n++] = digit(tt);
    out[n++] = kPhraseTen;
    if (k != 0) out[n++] = digit(k);
    out[n++] = kPhraseKilometres;
  }
  n = std::min(n, capacity);
  std::copy(out, out + n, ids);
  return n;
}

// Returns the characters written, comma included, by which TrafficText::ahead moves its own
// position on. For a distance without phrases the buffer holds an empty string.
int tmq_hc_gd_SpeakNumber(int32_t metres, char16_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  TrafficText text(buffer, size);
  int32_t ids[kMaxNumberPhrases];
  const int n = tmq_hc_gd_SpokenNumberPhrases(metres, ids, kMaxNumberPhrases);
  if (n == 0) return 0;
  for (int k = 0; k < n; ++k) text.phrase(ids[k]);
  text.comma();
  return static_cast<int>(text.at - buffer);
}

int tmq_hc_gd_RepeatTrafficPrompt(TmqPhraseCode* out, int* countInOut) {
  if (out == nullptr || countInOut == nullptr || *countInOut <= 0) return -1;
  TmqTrafficState* s = tmq_hc_gd_GetState();
  TmqTrafficFix fix;
  tmq_hc_gd_TrafficSeams().fix(&fix);
  if (!fix.routePresent) return kTrafficNoRoute;
  // Once the vehicle has travelled as far as the announced place, there is no distance left to
  // speak.
  if (s == nullptr || s->announcementTail[0] == u'\0' || fix.travelled >= s->announcedDistance)
    return kTrafficNothingToRepeat;
  // The last announcement again, with the distance as it is now.
  TrafficText text(s->promptText, kTrafficPromptChars);
  // An announced distance of 1500 with 1200 travelled is spoken as 300. Below 10 m no number is
  // written and the tail follows the opening phrase directly.
  text.ahead(s->announcedDistance - fix.travelled);
  text.put(s->announcementTail);
  // The code carries a pointer into the shared state, so the text holds until promptText is next
  // written.
  out[0] = {TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(s->promptText)};
  *countInOut = 1;
  return 0;
}
