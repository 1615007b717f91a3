// Engine creation connects the per-fix location update to the voice-prompt queue:
// the GPS prompt the update queues lands in the voice module's queue, and the hold
// the update takes around its step is given back.
#include <gtest/gtest.h>

#include <cstring>

#include "support/gps_input.h"
#include "core_fixture.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_module.h"
#include "loc/module/update_hooks.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

using namespace coretest;

namespace {

constexpr uint32_t kDegree = 3600000;
constexpr int32_t kX = 114 * kDegree;
constexpr int32_t kY = 22 * kDegree + kDegree / 2;
constexpr uint32_t kGpsPromptOption = 1u << 13;  // route option: speak the GPS prompt
constexpr int32_t kGpsPromptKind = 11;
constexpr int32_t kGpsPromptPhrase = 320;

// East at 36 km/h, one fix a second.
TmqLocInput GpsInput(int i) { return navi_test::gps_input(kX + i * 1200, kY, 120000 + i); }

}  // namespace

TEST_F(CoreTest, CreatedEngineQueuesTheLocationUpdatesPromptsInTheVoiceQueue) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  ASSERT_NE(q, nullptr);
  const TmqLocUpdateHooks& h = tmq_hc_loc_GetUpdateHooks();
  ASSERT_NE(h.voice_enqueue, nullptr);
  ASSERT_NE(h.hold_voice, nullptr);

  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  int i = 0;
  uint32_t status = 0;
  for (; i < 30 && !(L->input.flags & kLocFlagAccepted); ++i) {
    const TmqLocInput fix = GpsInput(i);
    ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &fix, nullptr), 0);
    tmq_hc_loc_UpdateLocked(&status);
  }
  ASSERT_NE(L->input.flags & kLocFlagAccepted, 0u);
  q->queuedCount = 0;

  L->routeOptions |= kGpsPromptOption;
  const TmqLocInput in = GpsInput(i);
  ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
  tmq_hc_loc_UpdateLocked(&status);

  ASSERT_EQ(q->queuedCount, 1);
  EXPECT_EQ(q->codes[0].value, kGpsPromptPhrase);
  EXPECT_EQ(q->codes[0].itemKind, TMQ_ITEM_PHRASE_ID);
  EXPECT_EQ(q->queuedIndex, tmq_hc_rp_PromptKindIndex(kGpsPromptKind));
  EXPECT_EQ(q->hold, 0) << "the update released the hold it took";

  // Destruction takes the voice entries out again.
  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
  EXPECT_EQ(tmq_hc_loc_GetUpdateHooks().voice_enqueue, nullptr);
  EXPECT_EQ(tmq_hc_loc_GetUpdateHooks().hold_voice, nullptr);
}
