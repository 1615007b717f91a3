// The voice module started in rendering mode, with a fake tick count, a fake
// route and a host play-wave hook that keeps what it is given.
#pragma once

#include <cstring>
#include <vector>

#include "voice_fixture.h"

namespace voicetest {

inline uint32_t g_tick = 1000;
inline uint32_t FakeTick() { return g_tick; }

inline std::vector<std::vector<uint8_t>> g_played;  // images handed to the play-wave hook
inline std::vector<int> g_playedChime;
inline int KeepWave(uint8_t* image, int32_t capacity, int32_t chime) {
  uint32_t data = 0;
  std::memcpy(&data, image + 40, 4);
  const size_t n = std::min<size_t>(44 + size_t{data}, static_cast<size_t>(capacity));
  g_played.emplace_back(image, image + n);
  g_playedChime.push_back(chime);
  return 0;
}

inline int g_busy = 0;
inline int Busy() { return g_busy; }

inline int g_routePresent = 1;
inline int32_t g_remaining = 0;
inline int RoutePresent() { return g_routePresent; }
inline int Remaining(int32_t* metres) {
  *metres = g_remaining;
  return 0;
}

inline TmqPhraseCode PhraseCode(intptr_t value, uint16_t mode = TMQ_PHRASE_ANY, uint8_t kind = TMQ_ITEM_PHRASE_ID) {
  return TmqPhraseCode{mode, kind, 0, value};
}

class QueueTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    g_tick = 1000;
    g_played.clear();
    g_playedChime.clear();
    g_busy = 0;
    g_routePresent = 1;
    g_remaining = 0;
    core_->portApi.tickCount = FakeTick;
    TmqVoiceNeighbours* n = tmq_voice_Neighbours();
    n->routePresent = RoutePresent;
    n->remainingDistance = Remaining;
  }
  // Starts the module with a package of clips 40 (800 samples) and 41 (100), the chime 3 (50).
  void Start(bool keepWaves = true) {
    std::vector<voicepack::Phrase> phrases = {Clip(3, Ramp(50)), Clip(40, Ramp(800)), Clip(41, Ramp(100, 9)),
                                              Text(42, u"text")};
    // Clips of the words of a repeated remaining distance.
    for (int32_t id : {248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 261, 262, 263, 264, 339})
      phrases.push_back(Clip(id, Ramp(20)));
    WritePackage(phrases);
    ASSERT_EQ(StartVoice(), 0);
    q_ = tmq_hc_voice_GetState();
    if (keepWaves) {
      TmqVoiceHostCallbacks host{};
      tmq_hc_voice_GetHostCallbacks(&host);
      host.playWave = KeepWave;
      tmq_hc_voice_SetHostCallbacks(&host);
    }
  }
  void SetHost(void (*change)(TmqVoiceHostCallbacks*)) {
    TmqVoiceHostCallbacks host{};
    tmq_hc_voice_GetHostCallbacks(&host);
    change(&host);
    tmq_hc_voice_SetHostCallbacks(&host);
  }
  std::vector<intptr_t> Queued() const {
    std::vector<intptr_t> v;
    for (int i = 0; i < q_->queuedCount; ++i) v.push_back(q_->codes[i].value);
    return v;
  }
  TmqVoiceQueue* q_ = nullptr;
};

}  // namespace voicetest
