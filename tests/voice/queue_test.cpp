// The voice-prompt queue: ranks, admission, owners, the hold counter, the
// repeat request and the module's settings, volume, mute and voice type.
#include <gtest/gtest.h>

#include "core/core_block.h"
#include "queue_fixture.h"

using namespace voicetest;

namespace {

using SlotPlay = int (*)();
// The cast supplies the signature the table entry is called with, so it must match the function
// stored in slot 3; calling through a mismatched type is undefined behaviour.
int CallSlot3(TmqCore* core) { return reinterpret_cast<SlotPlay>(core->voiceApi.slot[3])(); }

// Packs a table entry by OR-ing flags onto the kind with no masking, so a kind has to stay clear
// of the flag bits. Entry(5, kChimeAlways) is 5 | 64 = 69.
uint32_t Entry(int kind, uint32_t bits = 0) { return static_cast<uint32_t>(kind) | bits; }
constexpr uint32_t kChimeAlways = 2u << 5;

}  // namespace

// With no table set, a kind's own code serves as its index, and the lower index wins: 2 displaces
// the queued 5, and 5 cannot displace 2.
TEST_F(QueueTest, KindsRankByTheirCodeWithAnEmptyTable) {
  Start();
  const TmqPhraseCode c[] = {PhraseCode(40)};
  EXPECT_EQ(tmq_hc_voice_Enqueue(c, 1, 5), 1);
  EXPECT_EQ(tmq_hc_voice_Enqueue(c, 1, 2), 1) << "index 2 ranks above 5";
  EXPECT_EQ(q_->queuedIndex, 2);
  EXPECT_EQ(tmq_hc_voice_Enqueue(c, 1, 5), 0) << "a higher-ranked prompt waits";
  // Kind 1 would outrank the queued kind 2, so these two refusals come from the zero count and the
  // null list, not from rank.
  EXPECT_EQ(tmq_hc_voice_Enqueue(c, 0, 1), 0);
  EXPECT_EQ(tmq_hc_voice_Enqueue(nullptr, 1, 1), 0);
  std::vector<TmqPhraseCode> many(40, PhraseCode(41));
  // A list that is too long is cut, not refused: 40 codes go in and 32 are kept.
  EXPECT_EQ(tmq_hc_voice_Enqueue(many.data(), 40, 1), 1);
  EXPECT_EQ(q_->queuedCount, 32);
}

TEST_F(QueueTest, SpeakOnceKindsPlayOnceUntilTheTableIsSetAgain) {
  Start();
  // Once a table is set, the position in it gives the index, so kind 6 is queued with index 1 and
  // its flags are read at PromptKindFlags(1).
  const uint32_t table[] = {Entry(2), Entry(6, TMQ_PRIO_SPEAK_ONCE)};
  ASSERT_EQ(tmq_hc_rp_SetPromptPriorities(table, 2), 0);
  const TmqPhraseCode c[] = {PhraseCode(40, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(c, 1, 6), 1);
  EXPECT_EQ(q_->queuedIndex, 1);
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_TRUE(*tmq_hc_rp_PromptKindFlags(1) & TMQ_PRIO_SPOKEN);
  EXPECT_EQ(tmq_hc_voice_Enqueue(c, 1, 6), 0);
  // Setting even an identical table drops the spoken mark, which is what admits the kind again.
  ASSERT_EQ(tmq_hc_rp_SetPromptPriorities(table, 2), 0);
  EXPECT_EQ(tmq_hc_voice_Enqueue(c, 1, 6), 1);
  EXPECT_EQ(tmq_hc_rp_SetPromptPriorities(table, 0), TMQ_VOICE_BAD_ARGUMENT);
  EXPECT_EQ(tmq_hc_rp_SetPromptPriorities(table, 33), TMQ_VOICE_BAD_ARGUMENT);
}

TEST_F(QueueTest, AdmissionBelowTheQueuedPromptMayAskForTheChime) {
  Start();
  struct Case {
    uint32_t lowerEntry;
    int canPlay;
  };
  const Case cases[] = {{Entry(5, kChimeAlways), 1}, {Entry(5, kChimeAlways | TMQ_PRIO_NO_QUEUE_BELOW), 0}};
  for (const Case& c : cases) {
    const uint32_t table[] = {Entry(2), c.lowerEntry};
    tmq_hc_rp_SetPromptPriorities(table, 2);
    // The flag would otherwise survive from the case before and hide whether CanPlay raised it
    // this time.
    q_->flags &= ~TMQ_VOICE_CHIME_PENDING;
    const TmqPhraseCode codes[] = {PhraseCode(40)};
    ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 1, 2), 1);
    // The chime is requested whether the answer is 1 or 0, so CanPlay is not a pure query: calling
    // it changes the queue's flags.
    EXPECT_EQ(tmq_hc_voice_CanPlay(5, 1), c.canPlay);
    EXPECT_TRUE(q_->flags & TMQ_VOICE_CHIME_PENDING);
    // A 1 from CanPlay does not promise a place in the queue. Kind 5 still ranks below the queued
    // kind 2, so Enqueue turns it down in both cases.
    EXPECT_EQ(tmq_hc_voice_Enqueue(codes, 1, 5), 0);
    EXPECT_EQ(tmq_hc_voice_CanPlay(2, 0), 0) << "same kind refused without the same-kind flag";
    EXPECT_EQ(tmq_hc_voice_CanPlay(2, 1), 1);
    q_->queuedCount = 0;
  }
}

// An owner is known by the address of its marker. Both markers hold 0 here, so only the pointers
// can tell them apart. A null list with count 0 is the request to withdraw, and it needs the same
// marker and the same kind.
TEST_F(QueueTest, OnlyTheOwnerWithdrawsItsPrompt) {
  Start();
  int16_t mine = 0, other = 0;
  const TmqPhraseCode codes[] = {PhraseCode(40)};
  ASSERT_EQ(tmq_hc_voice_EnqueueOwned(codes, 1, 5, &mine), 1);
  EXPECT_EQ(tmq_hc_voice_EnqueueOwned(nullptr, 0, 5, &other), 0);
  EXPECT_EQ(q_->queuedCount, 1) << "another owner changes nothing";
  EXPECT_EQ(tmq_hc_voice_EnqueueOwned(nullptr, 0, 6, &mine), 0);
  EXPECT_EQ(q_->queuedCount, 1) << "another kind changes nothing";
  EXPECT_EQ(tmq_hc_voice_EnqueueOwned(nullptr, 0, 5, &mine), 0);
  EXPECT_EQ(q_->queuedCount, 0);
  EXPECT_EQ(q_->owner, nullptr);

  // The owner's marker decides at play time.
  ASSERT_EQ(tmq_hc_voice_EnqueueOwned(codes, 1, 5, &mine), 1);
  // The marker is changed after queueing and still takes effect, because Play reads it through the
  // stored pointer. It therefore has to outlive the queued prompt. Play drops the silenced prompt
  // and still returns 0.
  mine = 1;
  EXPECT_EQ(tmq_hc_voice_Play(), 0);
  EXPECT_EQ(q_->queuedCount, 0);
  EXPECT_TRUE(g_played.empty()) << "a silenced notice is not played";
  mine = 0;
  ASSERT_EQ(tmq_hc_voice_EnqueueOwned(codes, 1, 5, &mine), 1);
  EXPECT_EQ(tmq_hc_voice_Play(), 0);
  EXPECT_EQ(mine, 1) << "taken for playing";
  EXPECT_EQ(g_played.size(), 1u);
}

// Holds nest: two holds need two releases before the slot plays, and the prompt waits in the queue
// meanwhile.
TEST_F(QueueTest, TheHoldCounterGatesTheDirectForms) {
  Start();
  const TmqPhraseCode codes[] = {PhraseCode(40)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 1, 5), 1);
  tmq_hc_voice_Hold();
  tmq_hc_voice_Hold();
  EXPECT_EQ(CallSlot3(core_), TMQ_VOICE_HELD);
  EXPECT_EQ(q_->queuedCount, 1) << "nothing played";
  tmq_hc_voice_Release();
  EXPECT_EQ(CallSlot3(core_), TMQ_VOICE_HELD);
  tmq_hc_voice_Release();
  tmq_hc_voice_Release();
  EXPECT_EQ(q_->hold, 0) << "release stays at 0";
  EXPECT_EQ(CallSlot3(core_), 0);
  EXPECT_EQ(g_played.size(), 1u);
  // Counting up from 65535 wraps to 0, which is the value that means not held.
  q_->hold = 0xFFFF;
  tmq_hc_voice_Hold();
  EXPECT_EQ(q_->hold, 0) << "16-bit counter";
}

TEST_F(QueueTest, RepeatSaysTheRemainingDistance) {
  Start();
  struct Case {
    int32_t metres;
    std::vector<intptr_t> codes;  // after 339
    int status;
  };
  // Rows worth comparing: 15 puts 258 before the codes of 5, while 20 needs 250 ahead of 258. 200
  // opens with 264, not 250. 305 has 248 between its hundreds and its last digit. 1500 ends in 263
  // where the shorter distances end in 262.
  const Case cases[] = {
      {5, {253, 262}, 0},
      {15, {258, 253, 262}, 0},
      {20, {250, 258, 262}, 0},
      {200, {264, 259, 262}, 0},
      {305, {251, 259, 248, 253, 262}, 0},
      {999, {257, 259, 257, 258, 257, 262}, 0},
      {1500, {249, 261, 253, 263}, 0},
      {0, {}, -3},
      {10000001, {}, -3},
  };
  for (const Case& c : cases) {
    g_remaining = c.metres;
    TmqPhraseItem items[32];
    // The count goes in as the capacity of the list and comes back as the number of items written,
    // so it is reset for each case.
    int16_t count = 32;
    ASSERT_EQ(tmq_hc_voice_SpeakByType(items, &count, 2), c.status) << c.metres;
    if (c.status != 0) continue;
    std::vector<intptr_t> got;
    for (int i = 1; i < count; ++i) got.push_back(items[i].value);
    EXPECT_EQ(items[0].value, 339);
    EXPECT_EQ(got, c.codes) << c.metres;
  }
  g_remaining = 305;
  TmqPhraseItem items[32];
  // 305 m takes six items, 339 and five more, so a capacity of 3 fails.
  int16_t count = 3;
  EXPECT_EQ(tmq_hc_voice_SpeakByType(items, &count, 2), TMQ_VOICE_NO_PHRASE) << "too small a list";
  EXPECT_EQ(tmq_hc_voice_SpeakByType(items, &count, 9), -1);
}

TEST_F(QueueTest, RepeatRequestsAreSpacedAndNeedARoute) {
  Start();
  g_remaining = 305;
  EXPECT_EQ(tmq_hc_voice_RepeatGuidance(), 0);
  EXPECT_EQ(g_played.size(), 1u) << "the repeat plays";
  // The first repeat played at tick 1000, so this one comes at 4999 and is refused; one tick
  // later, at 5000, it passes. Neither the refused request nor the list form restarts the wait.
  g_tick += 3999;
  EXPECT_EQ(tmq_hc_voice_RepeatGuidance(), TMQ_VOICE_TOO_SOON);
  TmqPhraseItem items[32];
  int16_t count = 32;
  EXPECT_EQ(tmq_hc_voice_SpeakByType(items, &count, 2), 0) << "the list form is never too soon";
  g_tick += 1;
  EXPECT_EQ(tmq_hc_voice_RepeatGuidance(), 0);
  // No time has passed since the last repeat, yet the answer is the missing route, so the route is
  // checked before the spacing. The mute below is reported ahead of both.
  g_routePresent = 0;
  EXPECT_EQ(tmq_hc_voice_RepeatGuidance(), TMQ_VOICE_NO_ROUTE);
  tmq_hc_voice_SetMute(1);
  EXPECT_EQ(tmq_hc_voice_RepeatGuidance(), TMQ_VOICE_MUTED_STATUS);
  EXPECT_EQ(tmq_hc_voice_SpeakByType(items, &count, 2), TMQ_VOICE_MUTED_STATUS);
}

// PlayPhrases borrows the queue for its own phrases and then restores the codes, owner, index and
// chime request that were waiting.
TEST_F(QueueTest, ImmediatePhrasesPutTheQueueBack) {
  Start();
  int16_t owner = 0;
  const TmqPhraseCode codes[] = {PhraseCode(41, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_EnqueueOwned(codes, 1, 5, &owner), 1);
  q_->flags |= TMQ_VOICE_CHIME_PENDING;
  const TmqPhraseItem items[] = {{0, 40}};
  EXPECT_EQ(tmq_hc_voice_PlayPhrases(items, 1, -2), 0);
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_EQ(q_->playingIndex, -2);
  EXPECT_EQ(Queued(), (std::vector<intptr_t>{41}));
  EXPECT_EQ(q_->owner, &owner);
  EXPECT_TRUE(q_->flags & TMQ_VOICE_CHIME_PENDING);
  EXPECT_EQ(q_->queuedIndex, 5);

  EXPECT_EQ(tmq_hc_voice_PlayPhrases(items, 0, 5), -1);
  tmq_hc_voice_SetMute(1);
  EXPECT_EQ(tmq_hc_voice_PlayPhrases(items, 1, 5), TMQ_VOICE_MUTED_STATUS);
  EXPECT_EQ(tmq_hc_voice_Enqueue(codes, 1, 1), 0) << "no queueing while muted";
  // Clip 41 is still queued here. Unlike a hold, which keeps the prompt, playing while muted
  // discards it.
  EXPECT_EQ(tmq_hc_voice_Play(), TMQ_VOICE_MUTED_STATUS);
  EXPECT_EQ(q_->queuedCount, 0) << "the player empties a muted queue";
}

TEST_F(QueueTest, PlayPhrasesIsRefusedBelowASoundingPrompt) {
  Start();
  const uint32_t table[] = {Entry(2), Entry(5, TMQ_PRIO_NO_START_BELOW)};
  tmq_hc_rp_SetPromptPriorities(table, 2);
  SetHost([](TmqVoiceHostCallbacks* h) { h->isBusy = Busy; });
  g_busy = 1;
  // Index 0 is the place of kind 2 in the table, so kind 2 counts as sounding while the host
  // reports busy. Kind 5 sits below it at index 1 and its entry carries the no-start-below flag.
  q_->playingIndex = 0;
  const TmqPhraseItem items[] = {{0, 40}};
  EXPECT_EQ(tmq_hc_voice_PlayPhrases(items, 1, 5), TMQ_VOICE_REFUSED);
  g_remaining = 305;
  EXPECT_EQ(tmq_hc_voice_RepeatGuidance(), 0) << "kind 3 has no entry: it ranks by its code, above kind 5's 1";
}

TEST_F(QueueTest, SettingsDefaultsAndTheMissingState) {
  Start();
  TmqVoiceSettings s{};
  // Clearing this flag makes GetSettings fill in defaults; the 77 set below shows that other
  // fields are left as they were.
  q_->flags &= ~TMQ_VOICE_SETTINGS_SET;
  q_->settings = TmqVoiceSettings{};
  q_->settings.extraPlayTime = 77;
  EXPECT_EQ(tmq_hc_voice_GetSettings(nullptr), TMQ_VOICE_BAD_ARGUMENT);
  ASSERT_EQ(tmq_hc_voice_GetSettings(&s), 0);
  EXPECT_EQ(s.heapSize, 128000);
  EXPECT_EQ(s.cacheHeaderSize, 1032);
  EXPECT_EQ(s.volume, 32767);
  EXPECT_EQ(s.extraPlayTime, 77) << "only four fields get defaults";
  EXPECT_EQ(tmq_hc_voice_IsTextMode(), 1);
  s.speed = -100;
  EXPECT_EQ(tmq_hc_voice_SetSettings(&s), 0);
  EXPECT_EQ(q_->settings.speed, -100);
  EXPECT_EQ(tmq_hc_voice_SetSettings(nullptr), TMQ_VOICE_BAD_ARGUMENT);

  EXPECT_EQ(tmq_hc_voice_SetVoiceType(3), TMQ_VOICE_NOT_READY) << "the speech kit has no resources";
  EXPECT_EQ(tmq_hc_voice_GetVoiceType(), 0) << "a refused type is not stored";

  // The checks up to the restore are EXPECTs, which carry on after a failure. An ASSERT would
  // return early and leave the core without its state.
  TmqHcState* hc = core_->state;
  core_->state = nullptr;
  EXPECT_EQ(tmq_hc_voice_GetSettings(&s), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(tmq_hc_voice_SetMute(1), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(tmq_hc_voice_IsMuted(), -1);
  EXPECT_EQ(tmq_hc_voice_GetVoiceType(), 0);
  core_->state = hc;
}

TEST_F(QueueTest, VoiceTypeWithTheSpeechKit) {
  // The resources have to be written before Start; without them SetVoiceType answers not ready, as
  // in the test above. With them, type 11 is accepted and reads back as 3.
  WriteSpeechResources();
  Start();
  EXPECT_EQ(tmq_hc_voice_SetVoiceType(11), 0);
  EXPECT_EQ(tmq_hc_voice_GetVoiceType(), 3);
  intptr_t speaker = 0;
  ASSERT_EQ(tmq_voice_GetTtsParam(1280, &speaker), 0);
  EXPECT_EQ(speaker, 3) << "the wrapper was asked for type 11 itself";
}

namespace {
uint16_t g_hostVolume = 0;
int HostSetVolume(uint16_t v) {
  // The odd status 5 lets the test see that SetVolume passes on the host's own result.
  g_hostVolume = v;
  return 5;
}
// The two halves differ, so the result shows which one is kept: GetVolume returns the low 16 bits,
// 0x5678.
uint32_t HostGetVolume() { return 0x12345678u; }
}  // namespace

TEST_F(QueueTest, VolumeGoesToTheHostWhenItAsks) {
  Start();
  EXPECT_EQ(tmq_hc_voice_SetVolume(0x4000), 0);
  EXPECT_EQ(tmq_hc_voice_GetVolume(), 0x4000u) << "the platform's wave-out volume";
  SetHost([](TmqVoiceHostCallbacks* h) {
    h->setVolume = HostSetVolume;
    h->getVolume = HostGetVolume;
  });
  EXPECT_EQ(tmq_hc_voice_SetVolume(0x1234), 5);
  EXPECT_EQ(g_hostVolume, 0x1234);
  EXPECT_EQ(tmq_hc_voice_GetVolume(), 0x5678u);
  EXPECT_EQ(tmq_hc_voice_SetHostCallbacks(nullptr), TMQ_VOICE_BAD_ARGUMENT);
  EXPECT_EQ(tmq_hc_voice_GetHostCallbacks(nullptr), TMQ_VOICE_BAD_ARGUMENT);
}
