// The speech queue and speech thread of speech-thread mode, and wave-out
// playback through the platform's audio with its WAV-file sink.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "core/core_block.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/handle.h"
#include "platform/script.h"
#include "platform/sync.h"
#include "util/byte_io.h"
#include "voice/voice_internal.h"
#include "voice_fixture.h"

using voicetest::Clip;
using voicetest::Ramp;
using voicetest::Text;
using voicetest::VoiceTest;

namespace {

// SetUp zeroes both counts, so each test counts from its own start. They are atomic because the
// tests read them while the module's threads may still be running.
std::atomic<int> g_starts{0}, g_ends{0};
void OnStart() { ++g_starts; }
void OnEnd() { ++g_ends; }

// With the default kind the value is a phrase id. With kind 1 it is a pointer to a UTF-16 string
// cast to an integer, and that string has to stay alive for the call it is passed to.
TmqPhraseCode Code(uint16_t mode, intptr_t value, uint8_t kind = TMQ_ITEM_PHRASE_ID) {
  return TmqPhraseCode{mode, kind, 0, value};
}

// Checks every 5 ms, so the default limit gives 1000 checks. The last check comes after the last
// sleep, so a condition that turns true during that sleep still counts; a limit under 5 ms checks
// once without sleeping.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Speech-thread mode as the engine runs it: the module started with the
// core's speech-thread flag, wave-out on the WAV-file sink.
class SpeechThreadTest : public VoiceTest {
 protected:
  // The base set-up has to run first, since it makes dir_ and core_. The audio settings, the flag
  // and the callbacks then have to be in place before a test calls StartVoice, which opens
  // wave-out.
  void SetUp() override {
    VoiceTest::SetUp();
    g_starts = 0;
    g_ends = 0;
    plat::set_config_value("audio", "wav");
    plat::set_config_value("audio.wav_dir", (dir_ + "/audio").c_str());
    // Full volume: the sink writes the samples as they are (the volume is the process's).
    plat::wave_out_set_volume(nullptr, 0xFFFFFFFFu);
    core_->flags |= TMQ_CORE_PRESET_ALLOWED;
    TmqVoiceHostCallbacks host{};
    host.voiceStart = OnStart;
    host.voiceEnd = OnEnd;
    ASSERT_EQ(tmq_hc_voice_SetHostCallbacks(&host), 0);
  }
  // The base class shuts the module down while the sink is still configured; only then does the
  // audio setting go back to "none" for the tests that follow in the same process.
  void TearDown() override {
    VoiceTest::TearDown();
    plat::set_config_value("audio", "none");
  }
  // Everything the sink wrote in the first session (one wave-out open to close).
  std::vector<uint8_t> SessionSamples() {
    // Drops the 44-byte WAV header. A missing or shorter file gives an empty vector, which the
    // callers' size checks catch. Call Stop() first, so that the session is closed before its file
    // is read.
    const std::vector<uint8_t> wav = ReadFile(dir_ + "/audio/sound-0001.wav");
    if (wav.size() < 44) return {};
    return std::vector<uint8_t>(wav.begin() + 44, wav.end());
  }
  // Clears started_ so that TearDown does not shut the module down a second time.
  void Stop() {
    tmq_hc_voice_Shutdown(tmq_hc_voice_GetState());
    started_ = false;
  }
};

}  // namespace

TEST_F(SpeechThreadTest, ClipPlaysAsWholeBuffersAndTheEndIsReported) {
  // The ramp runs from 1 to 10000, so no sample is zero and the clip can be told from the silence
  // after it. Its 20000 bytes fill one buffer of 16384 and 3616 bytes of the next, leaving 12768
  // bytes of padding.
  const std::vector<int16_t> clip = Ramp(10000);  // 20000 sample bytes
  WritePackage({Clip(40, clip)});
  ASSERT_EQ(StartVoice(), 0);
  ASSERT_NE(tmq_voice_GetSpeechState(), nullptr);
  ASSERT_NE(tmq_voice_GetWaveOut()->device, nullptr);
  const TmqPhraseCode codes[] = {Code(TMQ_PHRASE_CLIP, 40)};
  EXPECT_EQ(tmq_voice_BuildSpeechQueue(codes, 1, 0), 0);
  EXPECT_EQ(g_starts.load(), 1) << "the thread was idle";
  EXPECT_EQ(tmq_hc_voice_IsPlaying(), 1);
  ASSERT_TRUE(WaitFor([] { return tmq_voice_IsSpeaking() == TMQ_SPEECH_STOPPED; }));
  // Reading the count without another wait relies on the end notice having been given by the time
  // the state reads stopped.
  EXPECT_EQ(g_ends.load(), 1) << "the end of speech after the end wait";
  EXPECT_EQ(tmq_hc_voice_IsPlaying(), 0);
  Stop();
  const std::vector<uint8_t> out = SessionSamples();
  ASSERT_EQ(out.size(), 2u * 16384u) << "two whole buffers";
  EXPECT_EQ(std::memcmp(out.data(), clip.data(), 20000), 0);
  for (size_t i = 20000; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "the rest of the second buffer is silence";
}

TEST_F(SpeechThreadTest, NewPromptStopsThePlayingOne) {
  // The first clip has 160000 bytes, nearly ten buffers, so it is still playing when the second
  // prompt is built right behind it.
  WritePackage({Clip(40, Ramp(80000)), Clip(41, Ramp(100, 7))});
  ASSERT_EQ(StartVoice(), 0);
  const TmqPhraseCode first[] = {Code(TMQ_PHRASE_CLIP, 40)};
  const TmqPhraseCode second[] = {Code(TMQ_PHRASE_CLIP, 41)};
  ASSERT_EQ(tmq_voice_BuildSpeechQueue(first, 1, 0), 0);
  ASSERT_EQ(tmq_voice_BuildSpeechQueue(second, 1, 0), 0);
  EXPECT_EQ(g_starts.load(), 1) << "no start notice for a prompt that replaced a playing one";
  ASSERT_TRUE(WaitFor([] { return tmq_voice_IsSpeaking() == TMQ_SPEECH_STOPPED; }));
  EXPECT_EQ(g_ends.load(), 1);
  // A third prompt within the end wait of the second one ends that wait early.
  ASSERT_EQ(tmq_voice_BuildSpeechQueue(second, 1, 0), 0);
  ASSERT_EQ(tmq_voice_BuildSpeechQueue(second, 1, 0), 0);
  ASSERT_TRUE(WaitFor([] { return tmq_voice_IsSpeaking() == TMQ_SPEECH_STOPPED; }));
  // Four prompts give two notices of each kind: the first and third found the thread idle and gave
  // a start, the second and fourth replaced a running prompt, and each pair ended once.
  EXPECT_EQ(g_ends.load(), 2);
  EXPECT_EQ(g_starts.load(), 2);
}

// In speech-thread mode every prompt plays into the speech thread's one
// wave-out session: its journal line names that session's sink file.
TEST_F(SpeechThreadTest, AStartingPromptIsJournaledWithTheSessionsSinkFile) {
  // Phrase 40 has a text beside its clip and phrase 41 has none, so the journal line is expected
  // to carry the text of 40 alone although both clips play.
  WritePackage({Clip(40, Ramp(100), voicepack::kTextAndClip, u"前方"), Clip(41, Ramp(100, 7))});
  ASSERT_EQ(StartVoice(), 0);
  // Started after the module and before the prompt, so that the single event expected below can
  // only be the prompt's.
  plat::journal_start(nullptr);
  const TmqPhraseCode codes[] = {Code(TMQ_PHRASE_CLIP, 40), Code(TMQ_PHRASE_CLIP, 41)};
  ASSERT_EQ(tmq_hc_voice_Enqueue(codes, 2, 2), 1);
  ASSERT_EQ(tmq_hc_voice_Play(), 0);
  ASSERT_TRUE(WaitFor([] { return tmq_voice_IsSpeaking() == TMQ_SPEECH_STOPPED; }));
  const std::vector<plat::JournalEvent> events = plat::journal_events();
  plat::journal_stop();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "prompt");
  EXPECT_EQ(events[0].fields, "\"text\":\"前方\",\"wav\":\"sound-0001.wav\"");
  Stop();
  EXPECT_FALSE(SessionSamples().empty()) << "the file the line names holds the prompt";
}

TEST_F(SpeechThreadTest, TextsAreSpokenIntoWaveOut) {
  // The resource file has to exist before StartVoice, because the speech instance checked below is
  // created while the module starts.
  WriteSpeechResources();
  WritePackage({Text(325, u"前方")});
  ASSERT_EQ(StartVoice(), 0);
  ASSERT_NE(tmq_voice_GetTtsState()->instance, nullptr);
  const char16_t* turn = u"右转";
  // The first code names a text-only phrase of the package; the second carries its text itself, as
  // a pointer with kind 1.
  const TmqPhraseCode codes[] = {Code(TMQ_PHRASE_ANY, 325), Code(TMQ_PHRASE_TEXT, reinterpret_cast<intptr_t>(turn), 1)};
  EXPECT_EQ(tmq_voice_BuildSpeechQueue(codes, 2, 1), 0);
  const TmqSpeechState* s = tmq_voice_GetSpeechState();
  ASSERT_EQ(s->itemCount, 2);
  TmqSpeechItem item;
  // The items lie in a plain byte area, so the second record is copied out rather than read
  // through a cast pointer.
  std::memcpy(&item, s->items + sizeof item, sizeof item);
  EXPECT_EQ(item.kind, 1);
  // The item points at a prepared text and not at the caller's string: the reading mark behind the
  // second character was added while the queue was built.
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(item.pointer)), u"右转[=zhuan3]");
  ASSERT_TRUE(WaitFor([] { return tmq_voice_IsSpeaking() == TMQ_SPEECH_STOPPED; }, 10000));
  Stop();
  const std::vector<uint8_t> out = SessionSamples();
  ASSERT_GE(out.size(), 16384u);
  // Averages the absolute sample values: the sum divided by half the byte count. Silence would
  // give 0. The bound i + 1 keeps the two-byte read inside the data if the length is odd.
  int64_t level = 0;
  for (size_t i = 0; i + 1 < out.size(); i += 2) level += std::abs(static_cast<int16_t>(rd_u16(out.data() + i)));
  EXPECT_GT(level / static_cast<int64_t>(out.size() / 2), 50) << "speech, not silence";
}

TEST_F(SpeechThreadTest, CodesBecomeItemsByModeAndPackage) {
  WritePackage({Clip(40, Ramp(10)), Clip(41, Ramp(10), voicepack::kClipOnly, u"clip"), Text(42, u"text")});
  ASSERT_EQ(StartVoice(), 0);
  // With a last argument of 0 only the second code survives. With 1, phrase 42 becomes a text, 40
  // a clip, and 41, asked for as text but stored as clip only, a clip. The id -1 and the mode 7
  // give no item either way.
  const TmqPhraseCode codes[] = {Code(TMQ_PHRASE_ANY, 42), Code(TMQ_PHRASE_CLIP, 40), Code(TMQ_PHRASE_CLIP, -1),
                                 Code(TMQ_PHRASE_TEXT, 41), Code(7, 40)};
  auto kinds = [] {
    const TmqSpeechState* s = tmq_voice_GetSpeechState();
    std::vector<int32_t> k;
    for (int32_t i = 0; i < s->itemCount; ++i) {
      TmqSpeechItem item;
      std::memcpy(&item, s->items + static_cast<size_t>(i) * sizeof item, sizeof item);
      k.push_back(item.kind);
    }
    return k;
  };
  tmq_voice_BuildSpeechQueue(codes, 5, 0);
  EXPECT_EQ(kinds(), (std::vector<int32_t>{2})) << "outside text mode only clips of mode 0";
  // Three items and not four: a new queue replaces the items of the one before instead of adding
  // to them.
  tmq_voice_BuildSpeechQueue(codes, 5, 1);
  EXPECT_EQ(kinds(), (std::vector<int32_t>{1, 2, 2})) << "in text mode a clip-only record becomes a clip";
}

namespace {
std::atomic<int> g_closesWhileSpeaking{0}, g_closes{0};
// Takes the place of the core's close function and notes whether the speech thread still exists at
// that moment. The state may already be gone during shutdown, hence the null check. The file is
// really closed, so nothing leaks.
int RecordingClose(void* file) {
  ++g_closes;
  const TmqSpeechState* s = tmq_voice_GetSpeechState();
  if (s != nullptr && s->thread != nullptr) ++g_closesWhileSpeaking;
  return std::fclose(static_cast<FILE*>(file));
}
}  // namespace

TEST_F(SpeechThreadTest, ShutdownEndsTheSpeechThreadBeforeClosingThePackage) {
  // Two passes over 400000 bytes make almost 49 buffers, so Stop comes while the thread is still
  // reading the package.
  WritePackage({Clip(40, Ramp(200000))});
  ASSERT_EQ(StartVoice(), 0);
  core_->portApi.close = RecordingClose;
  const TmqPhraseCode codes[] = {Code(TMQ_PHRASE_CLIP, 40), Code(TMQ_PHRASE_CLIP, 40)};
  ASSERT_EQ(tmq_voice_BuildSpeechQueue(codes, 2, 0), 0);
  Stop();
  // Shows that the hook was reached at all; without it the zero in the next check would prove
  // nothing.
  EXPECT_GE(g_closes.load(), 1);
  EXPECT_EQ(g_closesWhileSpeaking.load(), 0) << "the thread streams clips through the package's file";
}

namespace {

// A speech block of its own, with its events, and no threads.
class SpeechBlockTest : public VoiceTest {
 protected:
  // The tests set stateWord and hand buffers over themselves, in place of the threads that would
  // do so, which lets them stop at each step and look at the state.
  void SetUp() override {
    VoiceTest::SetUp();
    block_ = std::make_unique<TmqSpeechBlock>();
    tmq_voice_SetSpeechBlock(block_.get());
    TmqSpeechState* s = &block_->speech;
    s->filled = plat::create_event(false, false);
    s->handOver = plat::create_event(false, false);
    s->start = plat::create_event(false, false);
    s->idle = plat::create_event(false, true);
    s->bufferSize = TMQ_WAVE_BUFFER_SIZE;
  }
  // The block is unbound before the base class takes the core down, and it is freed only with the
  // fixture, so the module never holds a pointer to a freed block.
  void TearDown() override {
    TmqSpeechState* s = &block_->speech;
    for (plat::Handle h : {s->filled, s->handOver, s->start, s->idle}) plat::close_handle(h);
    tmq_voice_SetSpeechBlock(nullptr);
    VoiceTest::TearDown();
  }
  std::unique_ptr<TmqSpeechBlock> block_;
  uint8_t a_[TMQ_WAVE_BUFFER_SIZE] = {}, b_[TMQ_WAVE_BUFFER_SIZE] = {};
};

}  // namespace

TEST_F(SpeechBlockTest, WritesHandOverFullBuffers) {
  TmqSpeechState* s = &block_->speech;
  s->stateWord = TMQ_SPEECH_PLAYING;
  tmq_voice_HandOverBuffer(a_);
  plat::wait(s->handOver, 0);
  std::vector<uint8_t> data(20000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);

  // One byte short of the 16384-byte buffer, so the single byte written next is the one that
  // completes it.
  EXPECT_EQ(tmq_voice_WaveWrite(data.data(), 16383), 0);
  EXPECT_EQ(s->fill, 16383);
  EXPECT_FALSE(plat::event_is_signalled(s->filled)) << "16383 bytes keep the buffer";
  EXPECT_EQ(tmq_voice_WaveWrite(data.data(), 1), 0);
  EXPECT_TRUE(plat::event_is_signalled(s->filled)) << "a piece that completes the buffer hands it over at once";
  EXPECT_TRUE(s->stateWord.load() & TMQ_SPEECH_WAIT_BUFFER);
  // Takes back the signal of the write above. Left standing, it would let the playback thread
  // below hand over B before A is full.
  plat::wait(s->filled, 0);

  // The playback side gives buffer B once A is handed over.
  std::thread playback([&] {
    plat::wait(s->filled, plat::kInfinite);
    tmq_voice_HandOverBuffer(b_);
  });
  // As after wave-out opened: the writer waits for the buffer handed to it.
  s->stateWord = TMQ_SPEECH_PLAYING | TMQ_SPEECH_WAIT_BUFFER;
  tmq_voice_HandOverBuffer(a_);
  // One call spans both buffers: 16384 bytes fill A, the writer then waits until the playback
  // thread gives it B, and the remaining 3616 bytes go there.
  EXPECT_EQ(tmq_voice_WaveWrite(data.data(), 20000), 0);
  playback.join();
  EXPECT_EQ(std::memcmp(a_, data.data(), 16384), 0);
  EXPECT_EQ(std::memcmp(b_, data.data() + 16384, 3616), 0);
  EXPECT_EQ(s->fill, 3616);
  EXPECT_EQ(s->current.load(), b_);

  // A null pointer with length 0 is the flush: buffer B goes out with only 3616 bytes in it, and
  // the fill count returns to 0.
  EXPECT_EQ(tmq_voice_WaveWrite(nullptr, 0), 0) << "a flush hands the buffer over";
  EXPECT_TRUE(plat::event_is_signalled(s->filled));
  EXPECT_EQ(s->fill, 0);

  s->stateWord = TMQ_SPEECH_STOPPED;
  EXPECT_EQ(tmq_voice_WaveWrite(data.data(), 10), -1) << "only while playing";
  // Playing again but with no current buffer, so this refusal comes from the second condition
  // alone.
  s->stateWord = TMQ_SPEECH_PLAYING;
  s->current = nullptr;
  EXPECT_EQ(tmq_voice_WaveWrite(data.data(), 10), -1) << "no buffer";
}

TEST_F(SpeechBlockTest, StateChangesAndTheClosedDevice) {
  TmqSpeechState* s = &block_->speech;
  tmq_voice_StopSpeech(TMQ_SPEECH_QUIT);
  tmq_voice_StopSpeech(TMQ_SPEECH_PLAYING);
  EXPECT_EQ(tmq_voice_IsSpeaking(), TMQ_SPEECH_QUIT) << "quit is final";
  // The state word is written directly, because StopSpeech does not leave the quit state.
  s->stateWord = TMQ_SPEECH_NONE;
  s->current = a_;
  tmq_voice_StopSpeech(TMQ_SPEECH_PLAYING);
  EXPECT_EQ(s->current.load(), nullptr) << "without a device the writer gets no buffer";
  EXPECT_EQ(tmq_voice_SetWaveVolume(0x8000), -1);
  EXPECT_EQ(tmq_voice_GetWaveVolume(), 0u);
  EXPECT_EQ(tmq_voice_WaveClose(), -1);
  tmq_voice_SetSpeechBlock(nullptr);
  // With no block bound the state reads as quit, so callers that poll it see speech as ended
  // instead of waiting on.
  EXPECT_EQ(tmq_voice_IsSpeaking(), TMQ_SPEECH_QUIT) << "no speech state";
  EXPECT_EQ(tmq_voice_BuildSpeechQueue(nullptr, 0, 0), -1);
  tmq_voice_SetSpeechBlock(block_.get());
}

TEST_F(SpeechBlockTest, WaveOutOpensAndClosesOnce) {
  TmqSpeechState* s = &block_->speech;
  s->stateWord = TMQ_SPEECH_PLAYING;
  ASSERT_EQ(tmq_voice_WaveOpen(1), 0);
  EXPECT_EQ(tmq_voice_WaveOpen(0), -1) << "already open";
  EXPECT_EQ(s->current.load(), block_->wave.block) << "the first buffer goes to the writer";
  // The same call returned -1 without a device in the test above; with the device open it is
  // accepted and can be read back.
  EXPECT_EQ(tmq_voice_SetWaveVolume(0x8000), 0);
  EXPECT_EQ(tmq_voice_GetWaveVolume(), 0x8000u);
  s->stateWord = TMQ_SPEECH_QUIT;
  EXPECT_EQ(tmq_voice_WaveClose(), 0);
  EXPECT_EQ(block_->wave.thread, nullptr) << "the playback thread has ended";
  EXPECT_EQ(tmq_voice_WaveClose(), -1) << "closing twice";
}

TEST_F(SpeechBlockTest, TextsStayInsideTheItemArea) {
  // Each text takes 3000 bytes and 2 for its terminator, so 32 of them ask for 96064 bytes, more
  // than the item area is expected to hold.
  std::u16string long_text(1500, u'路');
  std::vector<TmqPhraseCode> codes(32, Code(TMQ_PHRASE_TEXT, reinterpret_cast<intptr_t>(long_text.c_str()), 1));
  TmqSpeechState* s = &block_->speech;
  // Far above 32, so the upper bound below fails if the builder returns without setting the count.
  const int32_t canary = 0x5A5A5A5A;
  s->itemCount = canary;
  tmq_voice_BuildSpeechQueue(codes.data(), 32, 0);
  ASSERT_GT(s->itemCount, 0);
  ASSERT_LT(s->itemCount, 32);
  for (int32_t i = 0; i < s->itemCount; ++i) {
    TmqSpeechItem item;
    std::memcpy(&item, s->items + static_cast<size_t>(i) * sizeof item, sizeof item);
    const auto* text = static_cast<const uint8_t*>(item.pointer);
    // The item's value is the text's length in bytes without the terminator, hence the 2 added for
    // one UTF-16 unit.
    ASSERT_LE(text + item.value + 2, s->items + TMQ_SPEECH_ITEM_AREA) << "text " << i << " with its terminator";
  }
}
