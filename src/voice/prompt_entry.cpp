// The prompt builder's entry for the guidance queries and the voice
// module's neighbours: the due prompt on the vehicle's ring entry, the
// names-ahead prompt, and the voice record of the guidance that runs.
#include <algorithm>

#include "guide/link_info.h"
#include "voice/object_phrases.h"
#include "voice/prompt_rules.h"
#include "voice/voice.h"

using namespace prompt_rules;

namespace {

constexpr int32_t kMetresPerKm = 1000;
constexpr int32_t kSimSilentKmh = 360;

TmqVoiceGuide* g_guide = nullptr;

bool matched_on_road(const TmqLocOutput& o) {
  return ((o.status & kOutStateMask) >> kOutStateShift) == 2 && ((o.status & kOutKindMask) >> kOutKindShift) == 1;
}

int text_mode(TmqVoiceGuide* vg) { return vg->textMode >= 0 ? vg->textMode : tmq_hc_voice_IsTextMode(); }

size_t length16(const char16_t* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // namespace

void tmq_voice_SetPromptGuide(TmqVoiceGuide* vg) { g_guide = vg; }
TmqVoiceGuide* tmq_voice_PromptGuide() { return g_guide; }

int tmq_hc_voice_NoRoutePointPrompt() { return 0; }

int tmq_voice_BuildPrompt(TmqVoiceGuide* vg, TmqPhraseCode* codes, int capacity, int repeat, int* slotOut) {
  if (slotOut != nullptr) *slotOut = -1;
  TmqGuideWork* w = work(vg);
  if (w == nullptr || w->resynchronised != 0 || vg->guide->matched == nullptr) return 0;
  const TmqMatchedPos& m = *vg->guide->matched;
  // A simulated drive of 360 km/h or more jumps from maneuver to maneuver:
  // nothing is announced on the way. The matched speed is in metres per hour.
  if (matched_on_road(m.output) && (m.navMode != 2 || m.output.speed / kMetresPerKm < kSimSilentKmh)) {
    const int mode = text_mode(vg);
    vg->nameIndex = 0;
    const int32_t at = tmq_gd_RingFind(&w->ring, 0, m.output.cellId, m.output.linkId, -1);
    const TmqRouteRingEntry* e = at >= 0 ? tmq_gd_RingAt(&w->ring, static_cast<int16_t>(at)) : nullptr;
    if (e == nullptr) return 0;
    const int level = tmq_gd_RingEntryLevel(e);
    if (walking(w))
      return tmq_voice_BuildWalkPhrases(vg, codes, capacity, repeat, m.output.speed, mode, level, slotOut);
    return tmq_voice_BuildDrivePhrases(vg, codes, capacity, repeat, m.output.speed, mode, level, slotOut);
  }
  if (!tmq_gd_HasRoute(vg->guide)) {
    TmqPromptEvent first, second;
    if (tmq_voice_SelectEvent(vg, kGuidePointSlot, 0, 1, &first, &second) > 0) tmq_hc_voice_NoRoutePointPrompt();
  }
  return 0;
}

int tmq_voice_BuildAheadNamesPhrase(TmqVoiceGuide* vg, int capacity, TmqPhraseCode* codes) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || codes == nullptr || capacity <= 0 || vg->guide->matched == nullptr) return 0;
  const TmqRouteRingEntry* first = tmq_gd_RingFirst(&w->ring);
  if (!matched_on_road(vg->guide->matched->output) || first == nullptr || tmq_gd_RingEntryLevel(first) != 4) return 0;
  // The toll points among the objects (a junction view by its first
  // sub-entry). The facilities ahead on the expressway would follow; guidance
  // does not list them yet.
  struct Ahead {
    int32_t distance;
    const char16_t* sign;
  } ahead[2];
  int found = 0;
  for (int s = 0; s < w->objects.count && s < kGuideAheadSlots && found < 2; ++s) {
    const TmqGuideObject& o = object(w, s);
    if (type(o) == 6) {
      ahead[found++] = {o.common.distanceAhead, o.common.signText};
    } else if (with_sub_entries(o) && o.subCount > 0 && o.subs[0].common.type == 6) {
      ahead[found++] = {o.subs[0].common.distanceAhead, o.subs[0].common.signText};
    }
  }
  int n = 0;
  for (int i = 0; i < found; ++i) {
    const int32_t d = ahead[i].distance;
    const int k = tmq_voice_NumberPhrase(1, d, d < 2000 ? 1 : 0, codes + n, capacity - n);
    if (k == 0) break;
    const bool near = codes[n].value == 131;
    n += k;
    if (n >= capacity) break;
    if (!near) codes[n++] = TmqPhraseCode{1, TMQ_ITEM_PHRASE_ID, 0, 265};
    if (n >= capacity) break;
    char16_t* buffer = vg->names[i];
    size_t len = std::min<size_t>(length16(ahead[i].sign), kTmqPromptNameChars - 1);
    std::copy(ahead[i].sign, ahead[i].sign + len, buffer);
    buffer[len] = 0;
    codes[n++] = len > 0 ? TmqPhraseCode{1, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(buffer)}
                         : TmqPhraseCode{1, TMQ_ITEM_PHRASE_ID, 0, 16};
    if (n >= capacity) break;
    codes[n++] = TmqPhraseCode{1, TMQ_ITEM_PHRASE_ID, 0, 243};
  }
  return n;
}
