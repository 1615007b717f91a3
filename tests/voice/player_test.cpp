// The prompt player in rendering mode: dropping and the chime against a
// sounding prompt, rendering texts and clips into one image, host hooks,
// silences, the play time and the end timer; and the preparation of texts for
// the speech engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/core_block.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/script.h"
#include "queue_fixture.h"
#include "util/byte_io.h"

using namespace voicetest;

namespace {

// The length of the sample data stands at byte 40 of the 44-byte WAV header. Nothing checks the
// size here, so the image must hold a whole header.
uint32_t DataSize(const std::vector<uint8_t>& image) { return rd_u32(image.data() + 40); }

struct Timer {
  uintptr_t id;
  uint32_t ms;
  TmqTimerProc proc;
};
std::vector<Timer> g_timers;
std::vector<uintptr_t> g_killed;
uintptr_t FakeSetTimer(TmqWnd, uintptr_t id, uint32_t ms, TmqTimerProc proc) {
  g_timers.push_back({id, ms, proc});
  return id;
}
int FakeKillTimer(TmqWnd, uintptr_t, uintptr_t id) {
  g_killed.push_back(id);
  return 1;
}
int g_voiceStarts = 0, g_voiceEnds = 0;
void VoiceStart() { ++g_voiceStarts; }
void VoiceEnd() { ++g_voiceEnds; }

// Changes the phrase count alone and leaves the items as they are. SetUp does not reset
// g_rewriteCount, so a test that installs this hook sets it first.
int16_t g_rewriteCount = 0;
int RewritePhrases(TmqPhraseItem*, int16_t* count, int32_t, int32_t) {
  *count = g_rewriteCount;
  return 1;
}
int g_takes = 0;
int TakePrompt(TmqPhraseItem*, int32_t, int32_t, uint8_t**, uint8_t*, uint8_t*, int32_t) {
  ++g_takes;
  return 1;
}

class PlayerTest : public QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    g_timers.clear();
    g_killed.clear();
    g_voiceStarts = g_voiceEnds = 0;
    g_takes = 0;
    core_->portApi.setTimer = FakeSetTimer;
    core_->portApi.killTimer = FakeKillTimer;
  }
  // A prompt of kind 2 sounds (the host says it is busy).
  void Sounding(int kind) {
    SetHost([](TmqVoiceHostCallbacks* h) { h->isBusy = Busy; });
    g_busy = 1;
    q_->playingIndex = static_cast<int16_t>(tmq_hc_rp_PromptKindIndex(kind));
  }
};

}  // namespace

TEST_F(PlayerTest, LowerPromptGivesWayToTheChimeOrNothing) {
  Start(false);
  // The low five bits name the prompt kind and the bits above them the chime choice: 5 | (2 << 5)
  // is 69, kind 5 with choice 2. Kind 2 stands before kind 5 and so outranks it.
  const uint32_t chime_always[] = {2, 5 | (2u << 5)};
  const uint32_t no_chime[] = {2, 5};
  tmq_hc_rp_SetPromptPriorities(chime_always, 2);
  Sounding(2);
  const TmqPhraseCode c[] = {PhraseCode(40, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(c, 1, 5), 1);
  // Both plays drop the prompt for the chime. The result tells them apart: 0 when the clip had to
  // be read first, -1 once TMQ_VOICE_CHIME_LOADED is set.
  EXPECT_EQ(tmq_hc_voice_Play(), 0) << "the chime was read for this play";
  EXPECT_EQ(q_->queuedCount, 0);
  EXPECT_TRUE(q_->flags & TMQ_VOICE_CHIME_LOADED);
  ASSERT_EQ(tmq_hc_voice_Enqueue(c, 1, 5), 1);
  EXPECT_EQ(tmq_hc_voice_Play(), -1) << "the loaded chime plays again";

  tmq_hc_rp_SetPromptPriorities(no_chime, 2);
  ASSERT_EQ(tmq_hc_voice_Enqueue(c, 1, 5), 1);
  EXPECT_EQ(tmq_hc_voice_Play(), 0);
  EXPECT_EQ(q_->queuedCount, 0) << "dropped without a sound";

  const TmqPhraseItem items[] = {{0, 40}};
  SetHost([](TmqVoiceHostCallbacks* h) { h->playWave = KeepWave; });
  // The kind -2 marks an immediate prompt, which is not held back by the ranking; g_busy is still
  // 1 here.
  EXPECT_EQ(tmq_hc_voice_PlayPhrases(items, 1, -2), 0);
  ASSERT_EQ(g_played.size(), 1u) << "an immediate prompt plays over a higher-ranked one";
  EXPECT_EQ(g_playedChime[0], 0);
}

TEST_F(PlayerTest, ChimeRequestThroughTheHost) {
  Start();
  // A null list with a count of 0 asks for the chime itself. The result is -1 although a sound
  // reaches the host, so -1 is no failure here.
  EXPECT_EQ(tmq_hc_voice_PlayPhrases(nullptr, 0, 2), -1);
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_EQ(g_playedChime[0], 1);
  EXPECT_EQ(DataSize(g_played[0]), 100u) << "the chime clip, 50 samples";
}

TEST_F(PlayerTest, TextsAreSynthesisedTogetherThenClipsAppended) {
  WriteSpeechResources();
  Start();
  const char16_t* first = u"前方";
  const char16_t* second = u"右转";
  // A text travels as its address inside the phrase code, so the string has to stay alive while
  // the code is in use.
  const TmqPhraseCode codes[] = {PhraseCode(reinterpret_cast<intptr_t>(first), TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT),
                                 PhraseCode(reinterpret_cast<intptr_t>(second), TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT),
                                 PhraseCode(41, TMQ_PHRASE_CLIP), PhraseCode(-1)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 4, 2), 1);
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  ASSERT_EQ(g_played.size(), 1u);
  const std::vector<uint8_t>& image = g_played[0];

  ASSERT_GT(DataSize(image), 200u + 8000u) << "speech, then the 100-sample clip";
  ASSERT_EQ(image.size(), 44 + size_t{DataSize(image)});
  EXPECT_EQ(rd_u32(image.data() + 4), DataSize(image) + 36);
  EXPECT_EQ(rd_u32(image.data() + 24), 16000u);
  const std::vector<int16_t> clip = Ramp(100, 9);
  EXPECT_EQ(std::memcmp(image.data() + image.size() - 200, clip.data(), 200), 0) << "the clip closes the image";
  int64_t level = 0;
  // Mean loudness of the speech part, without the 44-byte header and the 200 bytes of the clip. An
  // image of 8444 bytes gives (8444 - 244) / 2 = 4100 samples. A mean above 100 rules out silence.
  for (size_t i = 44; i + 200 < image.size(); i += 2) level += std::abs(static_cast<int16_t>(rd_u16(image.data() + i)));
  EXPECT_GT(level / static_cast<int64_t>((image.size() - 244) / 2), 100);
  EXPECT_EQ(q_->lastUsed, q_->pcmB) << "the first prompt goes to buffer B";
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes + 2, 1, 2), 1);
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  EXPECT_EQ(q_->lastUsed, q_->pcmA) << "buffers alternate";
}

TEST_F(PlayerTest, TextOnlyPhrasesAddNoSamplesOutsideTextMode) {
  Start();
  // Outside text mode a phrase without a clip contributes nothing and the rest of the prompt still
  // plays: 0 bytes for 325, 200 for clip 41.
  q_->flags &= ~TMQ_VOICE_TEXT_MODE;
  const TmqPhraseCode codes[] = {PhraseCode(325, TMQ_PHRASE_CLIP), PhraseCode(41, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 2, 2), 1);
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_EQ(DataSize(g_played[0]), 200u) << "phrase 325 has only its built-in text";
}

TEST_F(PlayerTest, HostHooksRewriteOrTakeThePrompt) {
  Start();
  const TmqPhraseCode codes[] = {PhraseCode(40, TMQ_PHRASE_CLIP)};
  SetHost([](TmqVoiceHostCallbacks* h) { h->rewritePhrases = RewritePhrases; });
  g_rewriteCount = 0;
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 1, 2), 1);
  EXPECT_EQ(tmq_hc_voice_Play(), TMQ_VOICE_NO_PHRASES_LEFT);
  SetHost([](TmqVoiceHostCallbacks* h) {
    h->rewritePhrases = nullptr;
    h->takePrompt = TakePrompt;
  });
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 1, 2), 1);
  EXPECT_EQ(tmq_hc_voice_Play(), 0);
  EXPECT_EQ(g_takes, 1);
  EXPECT_TRUE(g_played.empty()) << "nothing rendered";
  EXPECT_EQ(q_->queuedCount, 0);
}

TEST_F(PlayerTest, MissingBuffersKeepTheQueue) {
  Start();
  q_->pcmA = nullptr;
  const TmqPhraseCode codes[] = {PhraseCode(40, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 1, 2), 1);
  // One missing buffer is enough to refuse the play, and the refused prompt stays queued, unlike a
  // dropped one.
  EXPECT_EQ(tmq_hc_voice_Play(), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(q_->queuedCount, 1);
}

TEST_F(PlayerTest, TooSmallAPresetAreaIsNotUsed) {
  std::vector<uint8_t> area(2 * 65536);
  params_.presetBuffer1 = area.data();
  params_.presetBuffer2 = area.data() + 65536;
  // With 73728 bytes set aside, an area of 65536 is 8192 bytes short, so neither the sample
  // buffers nor the chime may point into it.
  params_.presetLength = 65536;
  Start();
  EXPECT_EQ(q_->pcmA, nullptr) << "a capacity of 65536 - 73728 bytes would be negative";
  EXPECT_EQ(q_->chime, nullptr);
  const TmqPhraseCode codes[] = {PhraseCode(40, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 1, 2), 1);
  EXPECT_EQ(tmq_hc_voice_Play(), TMQ_VOICE_NOT_READY);
}

TEST_F(PlayerTest, PresetAreasAreLaidOutForTheirKind) {
  // One vector holds both areas back to back, so area.data() + 600000 is the end of the second. Of
  // 300000 bytes a sample buffer gets 226272, and buffer B begins at 242656, which is 16384 bytes
  // beyond the end of A.
  std::vector<uint8_t> area(2 * 300000);
  params_.presetBuffer1 = area.data();
  params_.presetBuffer2 = area.data() + 300000;
  params_.presetLength = 300000;
  Start();
  EXPECT_EQ(q_->pcmA, area.data());
  EXPECT_EQ(q_->pcmB, area.data() + 300000 - 57344);
  EXPECT_EQ(q_->chime + TMQ_VOICE_CHIME_SIZE, area.data() + 600000) << "the chime ends the area";
  EXPECT_EQ(q_->pcmCapacity, 300000 - 73728);
  EXPECT_FALSE(q_->flags & TMQ_VOICE_BUFFERS_OWNED);
}

TEST_F(PlayerTest, PlayTimeEndTickAndEndTimer) {
  Start();
  SetHost([](TmqVoiceHostCallbacks* h) {
    h->voiceStart = VoiceStart;
    h->voiceEnd = VoiceEnd;
  });
  q_->settings.extraPlayTime = 100;
  const TmqPhraseCode codes[] = {PhraseCode(40, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 1, 2), 1);
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  // 800 samples are 1600 bytes; 1600 * 1000 / 2 / 16000 is 50 ms, and the extra 100 make 150. From
  // tick 1000 the end is 1150, and the timer runs 160 ms, 10 beyond it.
  const uint32_t play = 800 * 2 * 1000 / 2 / 16000 + 100;  // 50 ms of samples and the extra time
  EXPECT_EQ(q_->endTick, 1000 + play);
  ASSERT_EQ(g_timers.size(), 1u);
  EXPECT_EQ(g_timers[0].id, TMQ_VOICE_END_TIMER_ID);
  EXPECT_EQ(g_timers[0].ms, play + 10);
  EXPECT_EQ(g_voiceStarts, 1);
  EXPECT_EQ(tmq_hc_voice_IsPlaying(), 1);
  // The end tick itself still counts as playing: 1 at 1150, 0 at 1151. Once the time is found to
  // be over, endTick is back at 0.
  g_tick = 1000 + play;
  EXPECT_EQ(tmq_hc_voice_IsPlaying(), 1);
  g_tick += 1;
  EXPECT_EQ(tmq_hc_voice_IsPlaying(), 0);
  EXPECT_EQ(q_->endTick, 0u);

  EXPECT_EQ(tmq_hc_voice_OnEndTimer(nullptr, 0, 17, 0), 0);
  EXPECT_EQ(g_voiceEnds, 0) << "another timer";
  // Fired through the recorded pointer, which also shows that a working callback was registered.
  // It reports the end to the host, forgets the timer and kills it.
  g_timers[0].proc(nullptr, 0, TMQ_VOICE_END_TIMER_ID, 0);
  EXPECT_EQ(g_voiceEnds, 1);
  EXPECT_EQ(q_->endTimer, 0u);
  EXPECT_EQ(g_killed.back(), TMQ_VOICE_END_TIMER_ID);
  // A sample rate of 0 cannot be divided by; the answer is 0, even without the extra time. At
  // 16000 Hz, 32000 bytes last 1000 ms, and the extra 100 make 1100.
  EXPECT_EQ(tmq_hc_voice_GetPlayTime(q_, 32000, 0), 0u);
  EXPECT_EQ(tmq_hc_voice_GetPlayTime(q_, 32000, 16000), 1100u);
}

TEST(Silence, NeedsRoomInTheBuffer) {
  struct Case {
    int32_t capacity;
    uint32_t kb;
    bool leading;
    uint32_t dataAfter;
  };
  // Two kilobytes of silence need 44 + 100 + 2048 = 2192 bytes. The second capacity is 2191, one
  // byte short, so the image stays as it is; a request for 0 changes nothing even with room to
  // spare.
  const Case cases[] = {{44 + 100 + 2048 + 36, 2, true, 2148},
                        {44 + 100 + 2047, 2, true, 100},
                        {44 + 100 + 2048 + 36, 2, false, 2148},
                        {8000, 0, true, 100}};
  for (const Case& c : cases) {
    // The filler 0xEE differs from silence and the samples run from 1 to 100, so a zero byte found
    // later was written by the padding.
    std::vector<uint8_t> image(static_cast<size_t>(c.capacity), 0xEE);
    tmq_voice_BuildWavHeader(image.data(), 100, 0x210);
    for (int i = 0; i < 100; ++i) image[44 + i] = static_cast<uint8_t>(i + 1);
    if (c.leading)
      tmq_hc_voice_PadLeadingSilence(image.data(), c.capacity, c.kb);
    else
      tmq_hc_voice_PadTrailingSilence(image.data(), c.capacity, c.kb);
    EXPECT_EQ(rd_u32(image.data() + 40), c.dataAfter) << c.capacity;
    EXPECT_EQ(rd_u32(image.data() + 4), c.dataAfter + 36);
    if (c.dataAfter == 100) continue;
    const size_t samples = c.leading ? 44 + 2048 : 44;
    const size_t silence = c.leading ? 44 : 144;
    EXPECT_EQ(image[samples], 1);
    EXPECT_EQ(image[samples + 99], 100);
    EXPECT_EQ(image[silence], 0);
    EXPECT_EQ(image[silence + 2047], 0);
  }
}

// A buffer shorter than the WAV header is not read for the sizes it cannot
// hold (AddressSanitizer catches a read past its end).
TEST(Silence, ABufferShorterThanTheHeaderIsLeftUnread) {
  // The data size occupies bytes 40 to 43, so 43 bytes miss its end by one, while 8 bytes hold the
  // size at byte 4 but not this one.
  for (const int32_t capacity : {0, 8, 43}) {
    std::vector<uint8_t> image(static_cast<size_t>(capacity), 0xEE);
    tmq_hc_voice_PadLeadingSilence(image.data(), capacity, 1);
    tmq_hc_voice_PadTrailingSilence(image.data(), capacity, 1);
    EXPECT_EQ(image, std::vector<uint8_t>(static_cast<size_t>(capacity), 0xEE)) << capacity;
  }
}

TEST(SpeechText, IsPreparedForTheSpeechEngine) {
  struct Case {
    std::u16string in;
    int former;
    int voiceType;
    int32_t capacity;
    std::u16string out;
  };
  // [W] or [w] becomes the pause mark [.], with a comma before it for voice type 3. The reading
  // [=zhuan3] is 9 units long; 右转 with it would take 11, over its capacity of 8. A name in <> is
  // kept behind 原 when former is 1 and removed when it is 0; a lone < stays.
  const Case cases[] = {
      {u"右转[W]进入", 0, 3, 100, u"右转[=zhuan3],[.]进入"},
      {u"右转[W]进入", 0, 1, 100, u"右转[=zhuan3][.]进入"},
      {u"左转", 0, 3, 100, u"左转[=zhuan3]"},
      {u"请[w]靠右", 0, 0, 100, u"请[.]靠右"},
      {u"进入湿地公园", 0, 0, 100, u"进入师弟公园"},
      {u"<京顺路>", 1, 0, 100, u"原京顺路"},
      {u"<京顺路>", 0, 0, 100, u""},
      {u"沿<京顺路>行驶", 0, 0, 100, u"沿行驶"},
      {u"a<b", 0, 0, 100, u"a<b"},
      {u"右转", 0, 0, 8, u"右转"},
      {u"abcdef", 0, 0, 4, u"abc"},
  };
  for (const Case& c : cases) {
    // The whole input is copied even when the capacity is smaller, so the vector takes the larger
    // of both. The # filler is no terminator, so the string read back ends where the function put
    // a zero.
    std::vector<char16_t> text(std::max<size_t>(static_cast<size_t>(c.capacity), c.in.size()) + 1, u'#');
    std::copy(c.in.begin(), c.in.end(), text.begin());
    // The length handed in is cut to the capacity: abcdef with 4 goes in as 4 units and comes out
    // as abc, the last unit being the terminator. The result counts bytes without it, here 6.
    const int32_t bytes =
        tmq_hc_voice_PrepareSpeechText(text.data(), static_cast<int32_t>(std::min<size_t>(c.in.size(), c.capacity)),
                                       c.capacity, c.former, c.voiceType);
    EXPECT_EQ(std::u16string(text.data()), c.out) << std::string(c.in.begin(), c.in.end()).size();
    EXPECT_EQ(bytes, static_cast<int32_t>(c.out.size() * 2));
  }
}

// A prompt is journaled as it starts, with its text (its text items and the
// texts of its phrases, in order) and the file the WAV sink writes it to; a
// prompt the host plays has no file of the sink.
TEST_F(PlayerTest, AStartingPromptIsJournaledWithItsTextAndItsSinkFile) {
  plat::set_config_value("audio", "wav");
  plat::set_config_value("audio.wav_dir", Path("audio").c_str());
  Start(false);
  plat::journal_start(nullptr);
  const char16_t* turn = u"右转";
  // Phrase 42 has the text "text" and the second code brings its own; -1 and clip 41 add none,
  // which gives text右转 in the journal.
  const TmqPhraseCode codes[] = {PhraseCode(42),
                                 PhraseCode(reinterpret_cast<intptr_t>(turn), TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT),
                                 PhraseCode(-1), PhraseCode(41, TMQ_PHRASE_CLIP)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 4, 2), 1);
  EXPECT_TRUE(plat::journal_events().empty()) << "queued, not yet heard";
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  EXPECT_TRUE(plat::audio_wait_idle(5000));
  std::vector<plat::JournalEvent> events = plat::journal_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "prompt");
  EXPECT_EQ(events[0].fields, "\"text\":\"text右转\",\"wav\":\"sound-0001.wav\"");
  EXPECT_TRUE(std::filesystem::exists(Path("audio/sound-0001.wav"))) << "the file the line names";

  SetHost([](TmqVoiceHostCallbacks* h) { h->playWave = KeepWave; });
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes + 3, 1, 2), 1);
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  ASSERT_EQ(g_played.size(), 1u);
  // The argument 1 passes over the first prompt's event, so the one left belongs to the second
  // prompt.
  events = plat::journal_events(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].fields, "\"text\":\"\",\"wav\":\"\"") << "a clip without a text, played by the host";
  plat::journal_stop();
  plat::set_config_value("audio", "none");
  plat::set_config_value("audio.wav_dir", nullptr);
}
