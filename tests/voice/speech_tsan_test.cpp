// The speech thread, the playback thread and the prompt builder meeting on the
// speech state and the wave-out buffers, under ThreadSanitizer: prompts that
// replace playing prompts, clips streamed through both buffers, shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "speech_tsan_support.h"
#include "voice/voice.h"

using namespace tsan_support;

namespace {

void PutClip(FILE* f, int32_t id, size_t samples) {
  std::fseek(f, 0, SEEK_END);
  g_clips[id] = static_cast<int32_t>(std::ftell(f));
  uint8_t header[44] = {'R', 'I', 'F', 'F'};
  const uint32_t bytes = static_cast<uint32_t>(samples * 2);
  std::memcpy(header + 40, &bytes, 4);
  std::fwrite(header, 1, sizeof header, f);
  std::vector<int16_t> pcm(samples, 1000);
  std::fwrite(pcm.data(), 2, pcm.size(), f);
  std::fflush(f);
}

TmqPhraseCode Clip(int32_t id) { return TmqPhraseCode{TMQ_PHRASE_CLIP, TMQ_ITEM_PHRASE_ID, 0, id}; }

}  // namespace

class SpeechThreads : public ::testing::TestWithParam<const char*> {};

// The back-ends that complete buffers at once ("none") and that write them
// out on the device's thread ("wav").
INSTANTIATE_TEST_SUITE_P(Backends, SpeechThreads, ::testing::Values("none", "wav"));

TEST_P(SpeechThreads, PromptsReplaceEachOtherAndShutDownCleanly) {
  char folder[] = "/tmp/navi-speech-tsan-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  plat::set_config_value("audio", GetParam());
  plat::set_config_value("audio.wav_dir", folder);
  auto block = std::make_unique<TmqSpeechBlock>();
  g_block = block.get();
  g_package = std::tmpfile();
  ASSERT_NE(g_package, nullptr);
  PutClip(g_package, 1, 40000);  // five buffers
  PutClip(g_package, 2, 3000);
  tmq_voice_StartSpeechThread(1);
  ASSERT_NE(block->wave.device, nullptr);
  const TmqPhraseCode codes[] = {Clip(1), Clip(2), Clip(1)};
  for (int round = 0; round < 12; ++round) {
    EXPECT_EQ(tmq_voice_BuildSpeechQueue(codes + (round % 2), 2, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 == 0 ? 30 : 2));
    EXPECT_GE(tmq_voice_IsSpeaking(), 1);
  }
  tmq_voice_StopSpeechThread();
  EXPECT_EQ(tmq_voice_IsSpeaking(), TMQ_SPEECH_QUIT);
  EXPECT_EQ(block->wave.device, nullptr);
  EXPECT_EQ(block->speech.thread, nullptr);
  std::fclose(g_package);
  g_block = nullptr;
  std::filesystem::remove_all(folder);
}
