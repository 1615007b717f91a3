// Drives through the location update for the engine tests: GPS fixes at 10 m/s
// and what the voice queue took from each update, noted by prompt kind, phrase
// ids and texts and taken off the queue as the player would take it (no
// player runs in these tests).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "loc/module/loc_module.h"
#include "rp/follow/prompt_priority.h"
#include "support/gps_input.h"
#include "voice/voice.h"

namespace coretest {

struct Heard {
  int kind;
  std::vector<intptr_t> ids;
  std::vector<std::u16string> texts;  // the text items
};

class VoiceCapture {
 public:
  explicit VoiceCapture(std::initializer_list<int> kinds) : kinds_(kinds) {}

  void take_queued() {
    TmqVoiceQueue* q = tmq_hc_voice_GetState();
    if (q == nullptr) return;
    // A second passes between two fixes: what was playing has ended.
    q->endTick = 0;
    if (q->queuedCount <= 0) return;
    Heard h{-1, {}, {}};
    for (int k : kinds_)
      if (q->queuedIndex == tmq_hc_rp_PromptKindIndex(k)) h.kind = k;
    for (int i = 0; i < q->queuedCount; ++i) {
      if (q->codes[i].itemKind == TMQ_ITEM_PHRASE_ID) h.ids.push_back(q->codes[i].value);
      if (q->codes[i].itemKind == TMQ_ITEM_TEXT && q->codes[i].value != 0 && q->codes[i].value != -1)
        h.texts.emplace_back(reinterpret_cast<const char16_t*>(q->codes[i].value));
    }
    heard_.push_back(h);
    q->queuedCount = 0;
    // A prompt bound to an owner is marked announced as it plays.
    if (q->owner != nullptr) *q->owner = 1;
    q->owner = nullptr;
  }
  // Prompts of a kind (-1: any) with a text item holding `part`.
  int heard_text(int kind, const std::u16string& part) const {
    int n = 0;
    for (const Heard& h : heard_)
      if (kind == -1 || h.kind == kind)
        for (const std::u16string& t : h.texts)
          if (t.find(part) != std::u16string::npos) {
            ++n;
            break;
          }
    return n;
  }
  const std::vector<Heard>& all() const { return heard_; }
  int heard(int kind, intptr_t id) const {
    int n = 0;
    for (const Heard& h : heard_)
      if (h.kind == kind && std::find(h.ids.begin(), h.ids.end(), id) != h.ids.end()) ++n;
    return n;
  }
  void clear() { heard_.clear(); }

 private:
  std::vector<int> kinds_;
  std::vector<Heard> heard_;
};

// A GPS fix at 10 m/s at the given second of the drive.
inline TmqLocInput DriveFix(int32_t x, int32_t y, int second) {
  const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
  return navi_test::gps_input(x, y, 120000 + second / 60 * 100 + second % 60, speed);
}

}  // namespace coretest
