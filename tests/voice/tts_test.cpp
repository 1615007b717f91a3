// The speech kit over eSpeak NG and the text-to-speech wrapper around it.
#include "platform/tts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "core/port_api.h"
#include "util/byte_io.h"
#include "voice/voice_internal.h"
#include "voice_fixture.h"

using voicetest::VoiceTest;

namespace {

// A resource file held in memory. The kit gets a pointer to it as its handle, so the image has to
// outlive the kit.
struct Image {
  std::vector<uint8_t> bytes;
};
// The sum is taken in 64 bits: an offset of 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and
// pass the check. A read past the end copies nothing and returns 0; there are no partial reads.
int32_t ReadImage(void* handle, void* destination, uint32_t offset, uint32_t size) {
  const auto* image = static_cast<const Image*>(handle);
  if (uint64_t{offset} + size > image->bytes.size()) return 0;
  std::memcpy(destination, image->bytes.data() + offset, size);
  return 1;
}

struct Collected {
  std::vector<int16_t> pcm;
  std::vector<uint32_t> formats;
  plat::TtsInstance stopAfterFirst = nullptr;
};
// The output callback finds its target here. A test sets it before each synthesis and clears it
// afterwards, because the target lives on the test's stack.
Collected* g_collected = nullptr;
// The length is in bytes, so half of it is the number of 16-bit samples. The format of each piece
// is kept too, so a test can check them all.
int32_t Collect(void*, uint32_t format, const void* data, uint32_t length) {
  g_collected->formats.push_back(format);
  const auto* s = static_cast<const int16_t*>(data);
  g_collected->pcm.insert(g_collected->pcm.end(), s, s + length / 2);
  return 0;
}

// The status of tts_Create is not looked at: kit starts as null, so a refused resource shows up as
// a null result. The caller owns both the image and the resource.
plat::TtsInstance MakeKit(Image* image, TmqTtsResource* resource) {
  *resource = TmqTtsResource{};
  resource->handle = image;
  resource->read = ReadImage;
  plat::TtsInstance kit = nullptr;
  plat::tts_Create(&kit, nullptr, 0, nullptr, resource, 1, 0);
  return kit;
}

// Mean of the absolute sample values, used to tell sound from silence. An empty range gives 0
// instead of a division by zero.
int64_t MeanLevel(const int16_t* samples, size_t count) {
  int64_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += std::abs(samples[i]);
  return count != 0 ? sum / static_cast<int64_t>(count) : 0;
}

}  // namespace

TEST(SpeechKit, SpeaksMandarinAt16kHz) {
  Image image{voicepack::speech_resource(1, "cmn", 0)};
  TmqTtsResource resource;
  plat::TtsInstance kit = MakeKit(&image, &resource);
  ASSERT_NE(kit, nullptr);
  Collected c;
  g_collected = &c;
  ASSERT_EQ(plat::tts_SetParam(kit, plat::kTtsParamOutput, reinterpret_cast<intptr_t>(Collect)), 0u);
  ASSERT_EQ(plat::tts_SetParam(kit, plat::kTtsParamCodePage, 1200), 0u);
  // The refused value must also leave the accepted one in place, which the read of 1200 further
  // down confirms.
  EXPECT_NE(plat::tts_SetParam(kit, plat::kTtsParamCodePage, 936), 0u) << "only UTF-16 input";
  ASSERT_EQ(plat::tts_SynthText(kit, u"请直行，离目的地剩余[.]两公里", -1), 0u);
  g_collected = nullptr;
  // Without this the loop over the formats would pass on an empty list.
  ASSERT_FALSE(c.formats.empty());
  for (uint32_t f : c.formats) EXPECT_EQ(f, plat::kTtsFormat16k16);
  EXPECT_GT(c.pcm.size(), 16000u) << "over a second of speech";
  EXPECT_GT(MeanLevel(c.pcm.data(), c.pcm.size()), 100) << "sound, not silence";
  intptr_t value = 0;
  EXPECT_EQ(plat::tts_GetParam(kit, plat::kTtsParamCodePage, &value), 0u);
  EXPECT_EQ(value, 1200);
  EXPECT_NE(plat::tts_GetParam(kit, 4242, &value), 0u);
  EXPECT_EQ(plat::tts_Exit(kit), 0u);
}

TEST(SpeechKit, StopFromAnotherThreadEndsTheSynthesis) {
  Image image{voicepack::speech_resource(1, "cmn", 0)};
  TmqTtsResource resource;
  plat::TtsInstance kit = MakeKit(&image, &resource);
  ASSERT_NE(kit, nullptr);
  Collected whole;
  g_collected = &whole;
  plat::tts_SetParam(kit, plat::kTtsParamOutput, reinterpret_cast<intptr_t>(Collect));
  const std::u16string text = u"前方路口左转，然后沿主路直行三公里，再右转进入环岛，请注意安全驾驶";
  // An undisturbed run of the same text gives the length that the stopped run is measured against,
  // so no fixed sample count is needed.
  ASSERT_EQ(plat::tts_SynthText(kit, text.c_str(), -1), 0u);
  Collected part;
  g_collected = &part;
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    // Stops again every millisecond until told to end, since a single stop could fall before the
    // synthesis has begun and have no effect on it.
    while (!done.load()) {
      plat::tts_Stop(kit);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Give the stopper a head start so that the stop falls inside the synthesis.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const uint32_t status = plat::tts_SynthText(kit, text.c_str(), -1);
  // Has to be set before the join, or the stopper would loop forever and the join would never
  // return.
  done = true;
  stopper.join();
  g_collected = nullptr;
  EXPECT_EQ(status, plat::kTtsStopped);
  EXPECT_LT(part.pcm.size(), whole.pcm.size() / 2);
  plat::tts_Exit(kit);
}

TEST(SpeechKit, RefusesDamagedResources) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // A valid image with one byte changed, so that nothing but the magic can be the reason for the
  // refusal.
  std::vector<uint8_t> bad_magic = voicepack::speech_resource(1, "cmn", 0);
  bad_magic[0] = 'X';
  std::vector<Case> cases = {
      {"short", std::vector<uint8_t>(10, 0)},
      {"bad magic", bad_magic},
      {"speaker record as base", voicepack::speech_resource(2, "cmn", 0)},
      {"voice name with a path", voicepack::speech_resource(1, "../cmn", 0)},
      {"empty voice name", voicepack::speech_resource(1, "", 0)},
  };
  for (Case& c : cases) {
    Image image{c.bytes};
    TmqTtsResource resource;
    EXPECT_EQ(MakeKit(&image, &resource), nullptr) << c.what;
  }
}

class TtsWrapperTest : public VoiceTest {
 protected:
  // Ends the speech instance while the core still exists. This also runs after tests that left the
  // wrapper unbound, so TtsDestroy has to accept that state.
  void TearDown() override {
    tmq_voice_TtsDestroy();
    VoiceTest::TearDown();
  }
  // The default speaker buffer of 0 serves the tests that use the single resource file; the
  // dictionary test passes a size of its own.
  TmqVoiceSettings Settings(int32_t speakerBuffer = 0) {
    TmqVoiceSettings s{};
    s.volume = 32767;
    s.heapSize = 128000;
    s.cacheHeaderSize = 1032;
    s.speakerBufferSize = speakerBuffer;
    return s;
  }
  // Binds the wrapper directly and not through StartVoice, so started_ stays false and the base
  // class shuts no module down.
  int Init(TmqVoiceSettings* s, int voiceType = 0) {
    return tmq_voice_TtsInit(core_->state->programRoot, static_cast<uint16_t>(dir_.size()), voiceType, s);
  }
  // Starts at -1, which is no expected speaker id, so a failed read cannot look like a match.
  intptr_t Speaker() {
    intptr_t v = -1;
    EXPECT_EQ(tmq_voice_GetTtsParam(1280, &v), 0);
    return v;
  }
};

TEST_F(TtsWrapperTest, EveryCallBeforeInitialisationIsNotReady) {
  uint8_t buffer[64];
  int32_t size = sizeof buffer;
  intptr_t v = 0;
  EXPECT_EQ(tmq_voice_SynthToBuffer(u"前方", buffer, &size), TMQ_VOICE_NOT_READY);
  // The size is cleared even when the call is refused, so a caller who ignores the status finds no
  // bytes to use.
  EXPECT_EQ(size, 0);
  EXPECT_EQ(tmq_voice_TtsSpeak(u"前方"), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(tmq_voice_TtsCreate(1), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(tmq_voice_SetTtsOption(1), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(tmq_voice_GetTtsOption(), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(tmq_voice_SetTtsParam(1282, 5), TMQ_VOICE_NOT_READY);
  EXPECT_EQ(tmq_voice_GetTtsParam(1282, &v), TMQ_VOICE_NOT_READY);
  tmq_voice_TtsStop();
  TmqVoiceSettings s = Settings();
  EXPECT_EQ(Init(&s), TMQ_VOICE_NOT_OPENABLE) << "no Resource.irf";
  EXPECT_EQ(tmq_voice_TtsCreate(1), TMQ_VOICE_NOT_READY) << "a failed start leaves the wrapper unbound";
}

TEST_F(TtsWrapperTest, SingleFileModeChangesOnlyTheSpeaker) {
  WriteSpeechResources();
  TmqVoiceSettings s = Settings();
  ASSERT_EQ(Init(&s, 1), 0);
  plat::TtsInstance first = tmq_voice_GetTtsState()->instance;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Speaker(), 14);
  // Pairs of voice type and expected speaker id. Types 0, 5, 6 and 7 share speaker 3. Type 1 comes
  // last, to show that the speaker the wrapper started with can be selected again.
  const std::pair<int, intptr_t> speakers[] = {{3, 15}, {2, 22}, {4, 4}, {0, 3}, {5, 3}, {6, 3}, {7, 3}, {1, 14}};
  for (auto [type, id] : speakers) {
    EXPECT_EQ(tmq_voice_TtsCreate(type), 0);
    EXPECT_EQ(Speaker(), id) << "voice type " << type;
  }
  EXPECT_EQ(tmq_voice_GetTtsState()->instance, first) << "one instance throughout";
  intptr_t v = 0;
  ASSERT_EQ(tmq_voice_GetTtsParam(1284, &v), 0);
  EXPECT_EQ(v, 32767) << "the settings' volume";
  EXPECT_EQ(tmq_voice_GetTtsOption(), 1);
  EXPECT_EQ(tmq_voice_SetTtsOption(0), 0);
  EXPECT_EQ(tmq_voice_GetTtsOption(), 0);
}

TEST_F(TtsWrapperTest, DictionaryModeLoadsTheSpeakerIntoItsBuffer) {
  const std::vector<uint8_t> base = voicepack::speech_resource(1, "cmn", 0);
  WriteFile("dic1.irf", base);
  WriteFile("dic2.irf", base);
  WriteFile("voice_yp.irf", voicepack::speech_resource(2, "cmn", 50));
  std::vector<uint8_t> long_speaker = voicepack::speech_resource(2, "cmn", 40);
  // One byte more than the 64-byte speaker buffer set below, to hit the limit exactly.
  long_speaker.resize(65);
  WriteFile("voice_xr.irf", long_speaker);
  TmqVoiceSettings s = Settings(64);
  ASSERT_EQ(Init(&s, 0), 0);
  ASSERT_NE(tmq_voice_GetTtsState()->instance, nullptr);
  EXPECT_EQ(Speaker(), 3);
  EXPECT_EQ(tmq_voice_TtsCreate(1), TMQ_VOICE_OUT_OF_MEMORY) << "a speaker file one byte longer than the buffer";
  EXPECT_EQ(tmq_voice_GetTtsState()->instance, nullptr) << "the old instance was ended first";
  EXPECT_EQ(tmq_voice_TtsCreate(2), TMQ_VOICE_NOT_OPENABLE) << "no voice_xl.irf";
  // After two failed switches a good speaker file still works, so a failure does not unbind the
  // wrapper.
  EXPECT_EQ(tmq_voice_TtsCreate(0), 0);
  EXPECT_EQ(Speaker(), 3);
  // A speaker file shorter than the record the kit reads: its reads stay
  // inside the image, and the kit refuses it.
  WriteFile("voice_yf.irf", std::vector<uint8_t>(10, 'Q'));
  EXPECT_EQ(tmq_voice_TtsCreate(4), 0) << "the file loads";
  // Status 0 only says that the file was loaded. The kit can still refuse its content, so whether
  // there is a voice has to be read from the instance.
  EXPECT_EQ(tmq_voice_GetTtsState()->instance, nullptr);
  EXPECT_EQ(tmq_voice_TtsCreate(0), 0);
  tmq_voice_TtsDestroy();  // frees the speaker image once, with the speaker buffer
  EXPECT_EQ(tmq_voice_TtsCreate(0), TMQ_VOICE_NOT_READY);

  // dic1.irf is still there, so this shows that both dictionary files are required.
  std::filesystem::remove(Path("dic2.irf"));
  s = Settings(64);
  EXPECT_EQ(Init(&s, 0), TMQ_VOICE_NOT_OPENABLE);
}

TEST_F(TtsWrapperTest, SynthesisIntoABufferGivesAWavImage) {
  WriteSpeechResources();
  TmqVoiceSettings s = Settings();
  ASSERT_EQ(Init(&s), 0);
  // Room for about 12.5 seconds at 32000 bytes a second.
  std::vector<uint8_t> buffer(400000, 0xEE);
  int32_t size = static_cast<int32_t>(buffer.size());
  ASSERT_EQ(tmq_voice_SynthToBuffer(u"前方路口右转", buffer.data(), &size), 0);
  // More than the header and a quarter of a second of samples, which is 8000 bytes.
  ASSERT_GT(size, 44 + 8000);
  EXPECT_EQ(std::memcmp(buffer.data(), "RIFF", 4), 0);
  EXPECT_EQ(rd_u32(buffer.data() + 4), static_cast<uint32_t>(size - 8));
  EXPECT_EQ(rd_u32(buffer.data() + 24), 16000u);
  EXPECT_EQ(rd_u32(buffer.data() + 28), 32000u);
  EXPECT_EQ(rd_u16(buffer.data() + 34), 16);
  EXPECT_EQ(rd_u32(buffer.data() + 40), static_cast<uint32_t>(size - 44));
  EXPECT_EQ((size - 44) % 4, 0);
  EXPECT_GT(MeanLevel(reinterpret_cast<const int16_t*>(buffer.data() + 44), static_cast<size_t>(size - 44) / 2), 100);

  // The size goes in as the buffer's capacity and comes back as the bytes used. 44 is exactly the
  // header, which leaves nothing for samples.
  size = 44;
  EXPECT_EQ(tmq_voice_SynthToBuffer(u"前方", buffer.data(), &size), -1) << "no room for samples";
  EXPECT_EQ(size, 0);
  size = 10;
  // The earlier calls wrote over the pattern, so it is laid again; byte 10 is the first one beyond
  // the stated capacity and has to keep it.
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  EXPECT_EQ(tmq_voice_SynthToBuffer(u"前方", buffer.data(), &size), -1) << "no room for the header";
  EXPECT_EQ(buffer[10], 0xEE);
}

TEST_F(TtsWrapperTest, CollectedPiecesMustFitTheBuffer) {
  WriteSpeechResources();
  TmqVoiceSettings s = Settings();
  ASSERT_EQ(Init(&s), 0);
  uint8_t buffer[100] = {};
  TmqTtsState* t = tmq_voice_GetTtsState();
  // Fills in by hand what a synthesis would set up, so that the collecting callback can be called
  // with chosen sizes.
  t->output = buffer;
  t->capacity = 100;
  t->collected = 0;
  const uint8_t piece[40] = {1, 2, 3};
  EXPECT_EQ(tmq_voice_TtsCollectOutput(nullptr, 0x210, piece, 40), 0);
  EXPECT_EQ(tmq_voice_TtsCollectOutput(nullptr, 0x108, piece, 16), 0);
  EXPECT_EQ(t->collected, 56) << "44 + 56 = 100 fits";
  EXPECT_EQ(t->formatCode, 0x108);
  // 44 + 56 + 1 is 101, one over the capacity. The callback still returns 0, so the status does
  // not tell the caller that the piece was dropped.
  EXPECT_EQ(tmq_voice_TtsCollectOutput(nullptr, 0x210, piece, 1), 0);
  EXPECT_EQ(t->collected, 56) << "a piece that does not fit is dropped";
  EXPECT_EQ(buffer[44], 1);
  // The buffer is on this test's stack, so the pointer is cleared before TearDown runs.
  t->output = nullptr;
}

TEST(WavHeader, FollowsTheOutputFormatCode) {
  struct Case {
    uint16_t code;
    uint32_t bytes, rate, byteRate;
    uint16_t align, bits;
    uint32_t riff;
  };
  // In these rows the code's high byte gives the bytes per sample and the low byte the rate in
  // kHz: 0x216 is 2 bytes and 0x16 = 22, so 22000 Hz and 44000 bytes a second. The RIFF size is
  // the data plus 36, as in 1000 + 36 = 1036, but stays 0 when there is no data.
  const Case cases[] = {
      {0x210, 4, 16000, 32000, 2, 16, 40},
      {0x108, 1000, 8000, 8000, 1, 8, 1036},
      {0x216, 0, 22000, 44000, 2, 16, 0},
  };
  for (const Case& c : cases) {
    uint8_t h[44];
    tmq_voice_BuildWavHeader(h, c.bytes, c.code);
    EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(rd_u32(h + 4), c.riff) << c.code;
    // Format tag 1 is PCM, and the field after it is the channel count, so the header describes
    // mono sound for each code.
    EXPECT_EQ(rd_u16(h + 20), 1);
    EXPECT_EQ(rd_u16(h + 22), 1);
    EXPECT_EQ(rd_u32(h + 24), c.rate);
    EXPECT_EQ(rd_u32(h + 28), c.byteRate);
    EXPECT_EQ(rd_u16(h + 32), c.align);
    EXPECT_EQ(rd_u16(h + 34), c.bits);
    EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
    EXPECT_EQ(rd_u32(h + 40), c.bytes);
  }
}

TEST_F(TtsWrapperTest, ResourceReadsAreBoundedAndReportShortReads) {
  WriteFile("short.irf", std::vector<uint8_t>(20, 7));
  void* file = tmq_voice_OpenInFolder(dir_.c_str(), static_cast<int32_t>(dir_.size()), "short.irf");
  ASSERT_NE(file, nullptr);
  uint8_t out[44] = {};
  // A complete read returns -1 here while ReadImage above returns 1, so a reader's success is any
  // value but 0.
  EXPECT_EQ(tmq_voice_TtsReadFile(file, out, 0, 20), -1);
  EXPECT_EQ(tmq_voice_TtsReadFile(file, out, 0, 44), 0) << "a short read is not a success";
  EXPECT_EQ(tmq_voice_TtsReadFile(nullptr, out, 0, 4), 0);
  tmq_port_FileClose(file);
  EXPECT_EQ(tmq_voice_OpenInFolder(dir_.c_str(), 200, std::string(150, 'a').c_str()), nullptr)
      << "a path over 128 characters";
}
