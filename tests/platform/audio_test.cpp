// Wave-out playback and in-memory sounds into the WAV-file sink; sounds made and
// checked with sox where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/platform.h"
#include "util/byte_io.h"

namespace {

namespace fs = std::filesystem;

// Read in binary so that every byte arrives unchanged. A file that cannot be opened gives an empty
// vector, which the size checks in the tests then report.
std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}


// The shell's exit status is zero only when sox could be run, so tests can drop their sox checks
// on a machine that lacks it.
bool have_sox() { return std::system("sox --version > /dev/null 2>&1") == 0; }

// Collects what the command prints on standard output and strips newlines and spaces from the end,
// so that the result compares directly with a literal such as "16000". Error output is not
// collected unless the command itself redirects it, and a pipe that cannot be opened gives an
// empty string.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The last fields follow from the arguments and have to agree with each other: 2 channels at 8000
// Hz give 4 bytes per frame and 32000 bytes per second. RejectsBadArguments starts from this
// format and spoils one field at a time.
plat::WaveFormat pcm16(uint16_t channels, uint32_t rate) {
  plat::WaveFormat f{};
  f.format_tag = 1;
  f.channels = channels;
  f.samples_per_sec = rate;
  f.block_align = static_cast<uint16_t>(channels * 2);
  f.avg_bytes_per_sec = rate * f.block_align;
  f.bits_per_sample = 16;
  return f;
}

// Sends the audio of each test into WAV files in a folder of its own. GoogleTest builds a new
// fixture object per test and destroys it after TearDown, so the folder outlives the last sound
// and is removed with its files.
struct WavSink : ::testing::Test {
  void SetUp() override {
    plat::set_config_value("audio", "wav");
    plat::set_config_value("audio.wav_dir", dir.path().c_str());
    // The volume is kept outside any one open device, so it is put back to full on both channels
    // here. Otherwise a level left by an earlier test would scale the samples that the byte
    // comparisons read.
    plat::wave_out_set_volume(nullptr, 0xFFFFFFFFu);
  }
  void TearDown() override {
    // Playback is stopped first, while the sink settings and the folder still exist.
    plat::play_sound(nullptr, 0, 0);
    plat::set_config_value("audio", nullptr);
    plat::set_config_value("audio.wav_dir", nullptr);
  }
  // Files are numbered from 1 with four digits, so sink(1) ends in /sound-0001.wav. The tests rely
  // on the count starting at 1 in each new folder.
  std::string sink(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/sound-%04d.wav", n);
    return dir.path() + name;
  }
  plat_test::TempDir dir;
};
using PlatformWaveOut = WavSink;
using PlatformSound = WavSink;

// The counters are atomic so that the counts hold whichever thread the callback runs on.
struct Done {
  std::atomic<int> opened{0}, done{0}, closed{0};
};

// The user value is the address of the test's Done, which must therefore outlive the open device.
// A done message is counted only if its header already carries the done flag, so the count also
// checks that the flag is set before the callback runs.
void on_wave(plat::WaveOut, uint32_t message, uintptr_t user, plat::WaveHeader* header) {
  auto* d = reinterpret_cast<Done*>(user);
  if (message == plat::kWomOpen) ++d->opened;
  if (message == plat::kWomDone && header != nullptr && (header->flags & plat::kWaveHeaderDone)) ++d->done;
  if (message == plat::kWomClose) ++d->closed;
}

TEST_F(PlatformWaveOut, BuffersPlayInOrderIntoOneFilePerSession) {
  Done d;
  plat::Handle ev = plat::create_event(false, false);
  plat::WaveOut out = nullptr;
  plat::WaveFormat f = pcm16(1, 16000);
  ASSERT_EQ(plat::wave_out_open(&out, 0, &f, on_wave, reinterpret_cast<uintptr_t>(&d), ev), plat::kMmNoError);
  // There is no wait before this check: the open message must have been delivered by the time
  // wave_out_open returns.
  EXPECT_EQ(d.opened.load(), 1);
  std::vector<int16_t> samples[3];
  plat::WaveHeader h[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The buffers start at 0, 1000 and 2000, so they can be told apart in the file. Each vector is
    // filled before its data pointer is taken, because growth may move the storage, and it must
    // stay unchanged until its buffer is done.
    for (int k = 0; k < 1600; ++k) samples[i].push_back(static_cast<int16_t>(i * 1000 + k));
    h[i].data = samples[i].data();
    h[i].buffer_length = static_cast<uint32_t>(samples[i].size() * 2);
    ASSERT_EQ(plat::wave_out_prepare_header(out, &h[i]), plat::kMmNoError);
    ASSERT_EQ(plat::wave_out_write(out, &h[i]), plat::kMmNoError);
  }
  // The event is set after each buffer; sets that come together coalesce, so the
  // header flags tell which buffers are done.
  auto all_done = [&] {
    // The flag can change while this loop looks at it, so it is read atomically.
    for (auto& header : h)
      if (!(__atomic_load_n(&header.flags, __ATOMIC_SEQ_CST) & plat::kWaveHeaderDone)) return false;
    return true;
  };
  while (!all_done()) ASSERT_EQ(plat::wait(ev, 5000), plat::kWaitObject0);
  // The done flag is set before the callback is called, so seeing all three flags does not yet
  // prove that the third callback has run. The wait for idle comes before the counter is read for
  // that reason.
  EXPECT_TRUE(plat::audio_wait_idle(5000));
  EXPECT_EQ(d.done.load(), 3);
  for (auto& header : h) EXPECT_EQ(plat::wave_out_unprepare_header(out, &header), plat::kMmNoError);
  ASSERT_EQ(plat::wave_out_close(out), plat::kMmNoError);
  EXPECT_EQ(d.closed.load(), 1);
  plat::close_handle(ev);

  std::vector<uint8_t> wav = read_bytes(sink(1));
  // A 44-byte header is followed by three buffers of 1600 two-byte samples, 9644 bytes in all. The
  // header holds the sample rate at offset 24 and the length of the sample data, 3 * 3200 = 9600,
  // at offset 40.
  ASSERT_EQ(wav.size(), 44u + 3 * 3200);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(ByteSpan(wav.data(), wav.size()).u32(24), 16000u);
  EXPECT_EQ(ByteSpan(wav.data(), wav.size()).u32(40), 9600u);
  EXPECT_EQ(std::memcmp(wav.data() + 44, samples[0].data(), 3200), 0);
  // The third buffer starts after the two before it, 2 * 3200 = 6400 bytes into the samples.
  EXPECT_EQ(std::memcmp(wav.data() + 44 + 6400, samples[2].data(), 3200), 0);
  if (have_sox()) {
    EXPECT_EQ(run("soxi -r '" + sink(1) + "'"), "16000");
    EXPECT_EQ(run("soxi -s '" + sink(1) + "'"), "4800");
  }
}

TEST_F(PlatformWaveOut, VolumeScalesEachChannel) {
  plat::WaveOut out = nullptr;
  plat::WaveFormat f = pcm16(2, 8000);
  // This device number is accepted like 0, while RejectsBadArguments shows that 1 is not.
  ASSERT_EQ(plat::wave_out_open(&out, 0xFFFFFFFFu, &f, nullptr, 0), plat::kMmNoError);
  ASSERT_EQ(plat::wave_out_set_volume(out, 0x40008000u), plat::kMmNoError);  // right quarter, left half
  uint32_t v = 0;
  // The level was set through the open device but is read through a null handle, which shows that
  // both reach the same setting. This is why the test restores full volume before it ends.
  ASSERT_EQ(plat::wave_out_get_volume(nullptr, &v), plat::kMmNoError);
  EXPECT_EQ(v, 0x40008000u);
  // Samples alternate left and right. The low 16 bits of the volume scale the left one and the
  // high 16 bits the right one, so 10000, 10000 becomes 5000, 2500 and the negative pair becomes
  // -10000, -5000.
  int16_t frames[4] = {10000, 10000, -20000, -20000};
  plat::WaveHeader h{};
  h.data = frames;
  h.buffer_length = sizeof frames;
  plat::wave_out_prepare_header(out, &h);
  plat::wave_out_write(out, &h);
  ASSERT_TRUE(plat::audio_wait_idle(5000));
  plat::wave_out_close(out);
  plat::wave_out_set_volume(nullptr, 0xFFFFFFFFu);
  std::vector<uint8_t> wav = read_bytes(sink(1));
  ASSERT_EQ(wav.size(), 44u + sizeof frames);
  int16_t got[4];
  std::memcpy(got, wav.data() + 44, sizeof got);
  EXPECT_EQ(got[0], 5000);
  EXPECT_EQ(got[1], 2500);
  EXPECT_EQ(got[2], -10000);
  EXPECT_EQ(got[3], -5000);
}

TEST_F(PlatformWaveOut, ResetGivesBackQueuedBuffersAndCloseWaitsForThem) {
  Done d;
  plat::WaveOut out = nullptr;
  plat::WaveFormat f = pcm16(1, 8000);
  ASSERT_EQ(plat::wave_out_open(&out, 0, &f, on_wave, reinterpret_cast<uintptr_t>(&d)), plat::kMmNoError);
  // Pausing before the first write keeps both buffers queued, so the refusals below do not depend
  // on how fast playback runs.
  ASSERT_EQ(plat::wave_out_pause(out), plat::kMmNoError);
  int16_t pcm[100] = {};
  plat::WaveHeader h[2] = {};
  for (auto& header : h) {
    header.data = pcm;
    header.buffer_length = sizeof pcm;
    plat::wave_out_prepare_header(out, &header);
    plat::wave_out_write(out, &header);
  }
  EXPECT_EQ(plat::wave_out_write(out, &h[0]), plat::kWaveStillPlaying);  // already queued
  EXPECT_EQ(plat::wave_out_unprepare_header(out, &h[0]), plat::kWaveStillPlaying);
  EXPECT_EQ(plat::wave_out_close(out), plat::kWaveStillPlaying);
  ASSERT_EQ(plat::wave_out_reset(out), plat::kMmNoError);
  // This is read without waiting, so reset must have delivered both done messages before it
  // returned.
  EXPECT_EQ(d.done.load(), 2);
  for (auto& header : h) EXPECT_NE(header.flags & plat::kWaveHeaderDone, 0u);
  EXPECT_EQ(plat::wave_out_close(out), plat::kMmNoError);
  // The file appears when samples are played and not when the device opens, so a session whose
  // buffers all came back unplayed leaves none.
  EXPECT_FALSE(fs::exists(sink(1)));  // nothing was played
}

TEST_F(PlatformWaveOut, RejectsBadArguments) {
  plat::WaveOut out = nullptr;
  plat::WaveFormat f = pcm16(1, 8000);
  // There is one device, numbered 0, so 1 is the first number out of range.
  EXPECT_EQ(plat::wave_out_open(&out, 1, &f, nullptr, 0), plat::kMmBadDeviceId);
  // Each copy is spoiled in a single field, so a format that is wrongly accepted points to the
  // check that let it through. The last one claims 1 byte per frame where a mono 16-bit frame
  // takes 2.
  plat::WaveFormat bad[4] = {f, f, f, f};
  bad[0].format_tag = 3;
  bad[1].bits_per_sample = 24;
  bad[2].channels = 6;
  bad[3].block_align = 1;
  for (const auto& b : bad) EXPECT_EQ(plat::wave_out_open(&out, 0, &b, nullptr, 0), plat::kWaveBadFormat);
  EXPECT_EQ(plat::wave_out_open(&out, 0, nullptr, nullptr, 0), plat::kWaveBadFormat);
  ASSERT_EQ(plat::wave_out_open(&out, 0, &f, nullptr, 0), plat::kMmNoError);
  int16_t pcm[4] = {};
  plat::WaveHeader h{};
  h.data = pcm;
  h.buffer_length = sizeof pcm;
  EXPECT_EQ(plat::wave_out_write(out, &h), plat::kWaveUnprepared);
  EXPECT_EQ(plat::wave_out_close(out), plat::kMmNoError);
  // The closed handle is used on purpose: the layer must answer with an error. The header is still
  // unprepared here, so the result also shows that the handle is checked before the header.
  EXPECT_EQ(plat::wave_out_write(out, &h), plat::kMmInvalidHandle);
  EXPECT_EQ(plat::wave_out_close(out), plat::kMmInvalidHandle);
  EXPECT_EQ(plat::wave_out_get_num_devs(), 1u);
}

TEST_F(PlatformSound, PlaysAWavImageMadeBySox) {
  if (!have_sox()) GTEST_SKIP() << "sox is not installed";
  const std::string made = dir.path() + "/tone.wav";
  // 0.2 s at 11025 Hz is 2205 samples. The checks below compare with what sox reports for its own
  // file, so they do not depend on that number.
  ASSERT_EQ(std::system(("sox -n -r 11025 -c 1 -b 16 '" + made + "' synth 0.2 sine 440 2>/dev/null").c_str()), 0);
  std::vector<uint8_t> image = read_bytes(made);
  ASSERT_GT(image.size(), 44u);
  ASSERT_TRUE(plat::play_sound(image.data(), image.size(), plat::kSoundAsync));
  image.assign(image.size(), 0);  // the player keeps its own copy
  ASSERT_TRUE(plat::audio_wait_idle(5000));
  EXPECT_FALSE(plat::sound_playing());
  const std::string played = sink(1);
  ASSERT_TRUE(fs::exists(played));
  EXPECT_EQ(run("soxi -r '" + played + "'"), "11025");
  EXPECT_EQ(run("soxi -s '" + played + "'"), run("soxi -s '" + made + "'"));
  // The same samples: the difference of the two files is silence.
  EXPECT_EQ(run("sox -m -v 1 '" + made + "' -v -1 '" + played + "' -n stat 2>&1 | awk '/Maximum amplitude/{print $3}'"),
            "0.000000");
  // A synchronous sound is finished (and its file written) when the call returns.
  std::vector<uint8_t> again = read_bytes(made);
  // There is no wait for idle after this call, and the second sound gets a file number of its own.
  ASSERT_TRUE(plat::play_sound(again.data(), again.size(), plat::kSoundSync));
  EXPECT_TRUE(fs::exists(sink(2)));
}

// The length field is written as given, whatever number of samples follows, so a test can announce
// more data than there is. Each sample is its own index, low byte first: sample 2 is the bytes 2,
// 0.
std::vector<uint8_t> wav_image(uint32_t data_length_field, size_t samples_present) {
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                            1,   0,   1,   0,   0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0,
                            'd', 'a', 't', 'a'};
  w.reserve(w.size() + 4 + 2 * samples_present);
  ByteWriter(&w).u32(data_length_field);
  for (size_t i = 0; i < samples_present; ++i) {
    w.push_back(static_cast<uint8_t>(i));
    w.push_back(0);
  }
  return w;
}

TEST_F(PlatformSound, MalformedImagesAreRefusedAndShortDataIsBounded) {
  // Each bad case below is this 52-byte image with one cut or one edit, so a refusal can be put
  // down to that change.
  std::vector<uint8_t> good = wav_image(8, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> bad;
  bad.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
  // The body of the fmt chunk covers bytes 20 to 35, so a cut at 30 leaves its header whole and
  // its fields incomplete.
  bad.push_back({"cut inside fmt", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
  auto no_riff = good;
  no_riff[0] = 'X';
  bad.push_back({"no RIFF", no_riff});
  auto float_format = good;
  float_format[20] = 3;
  bad.push_back({"not PCM", float_format});
  auto huge_fmt = good;
  // Bytes 16 to 19 hold the chunk length, low byte first. With the middle two left at zero it
  // becomes 0x7F0000FF, far beyond the end of the image.
  huge_fmt[16] = 0xFF;
  huge_fmt[19] = 0x7F;
  bad.push_back({"fmt chunk longer than the image", huge_fmt});
  auto data_first = good;
  // Renaming the fmt chunk leaves its length valid, so a reader can step over it and reach the
  // data chunk without having seen a format.
  std::memcpy(data_first.data() + 12, "junk", 4);
  bad.push_back({"data without fmt", data_first});
  for (const Case& c : bad) EXPECT_FALSE(plat::play_sound(c.image.data(), c.image.size(), plat::kSoundSync)) << c.what;

  // A data length beyond the image plays only the bytes present.
  std::vector<uint8_t> short_data = wav_image(0x7FFFFFF0u, 3);
  ASSERT_TRUE(plat::play_sound(short_data.data(), short_data.size(), plat::kSoundSync));
  // The refused images used up no file number, since the first accepted sound is expected in file
  // 1. Its length field is 3 * 2 = 6, the bytes really played, and not the length that the image
  // announced.
  std::vector<uint8_t> wav = read_bytes(sink(1));
  ASSERT_EQ(wav.size(), 44u + 6);
  EXPECT_EQ(ByteSpan(wav.data(), wav.size()).u32(40), 6u);
  EXPECT_TRUE(plat::play_sound(nullptr, 0, 0));  // stopping with nothing playing is fine
}

}  // namespace

namespace {

// The SDL back-end, run against SDL's file-writing audio driver so that what the
// device received can be compared with what was written.
TEST(PlatformSdlAudio, BuffersReachTheDeviceAndCompleteWhenPlayed) {
  plat_test::TempDir dir;
  const std::string raw = dir.path() + "/device.raw";
  // SDL reads these variables when its audio starts, so they are set before the device is opened.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  plat::set_config_value("audio", "sdl");
  plat::Handle ev = plat::create_event(false, false);
  plat::WaveOut out = nullptr;
  plat::WaveFormat f = pcm16(1, 8000);
  ASSERT_EQ(plat::wave_out_open(&out, 0, &f, nullptr, 0, ev), plat::kMmNoError);
  std::vector<int16_t> pcm(800);  // 0.1 s
  // The steps of 37 reach 799 * 37 = 29563, which still fits 16 bits, so no value repeats and the
  // run is easy to find among silence.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 37);
  plat::WaveHeader h{};
  h.data = pcm.data();
  h.buffer_length = static_cast<uint32_t>(pcm.size() * 2);
  plat::wave_out_prepare_header(out, &h);
  ASSERT_EQ(plat::wave_out_write(out, &h), plat::kMmNoError);
  while (!(__atomic_load_n(&h.flags, __ATOMIC_SEQ_CST) & plat::kWaveHeaderDone))
    ASSERT_EQ(plat::wait(ev, 5000), plat::kWaitObject0);
  ASSERT_EQ(plat::wave_out_close(out), plat::kMmNoError);
  plat::close_handle(ev);
  plat::set_config_value("audio", nullptr);
  std::vector<uint8_t> got = read_bytes(raw);
  if (got.empty()) GTEST_SKIP() << "SDL's disk audio driver is not available";
  // The device got our samples, after and before silence.
  const auto* want = reinterpret_cast<const uint8_t*>(pcm.data()) + 2;  // the first sample is silence too
  // The length of the silence before the samples is not fixed, so the 799 samples after the first
  // are searched for instead of compared at an offset.
  auto at = std::search(got.begin(), got.end(), want, want + (pcm.size() - 1) * 2);
  EXPECT_NE(at, got.end());
}

}  // namespace

namespace {

TEST_F(PlatformWaveOut, SinkFileIsCompleteWhileTheDeviceStaysOpen) {
  plat::WaveOut out = nullptr;
  plat::WaveFormat f = pcm16(1, 8000);
  ASSERT_EQ(plat::wave_out_open(&out, 0, &f, nullptr, 0), plat::kMmNoError);
  int16_t pcm[50];
  for (int i = 0; i < 50; ++i) pcm[i] = static_cast<int16_t>(i);
  plat::WaveHeader h{};
  h.data = pcm;
  h.buffer_length = sizeof pcm;
  plat::wave_out_prepare_header(out, &h);
  plat::wave_out_write(out, &h);
  ASSERT_TRUE(plat::audio_wait_idle(5000));
  // The file is read before wave_out_close, so both length fields must be right as soon as
  // playback is idle. The one at offset 4 leaves out the first 8 bytes of the file: 36 + 100 =
  // 136.
  std::vector<uint8_t> wav = read_bytes(sink(1));
  ASSERT_EQ(wav.size(), 44u + sizeof pcm);
  EXPECT_EQ(ByteSpan(wav.data(), wav.size()).u32(4), 36u + sizeof pcm);
  EXPECT_EQ(ByteSpan(wav.data(), wav.size()).u32(40), sizeof pcm);
  plat::wave_out_close(out);
}

}  // namespace
