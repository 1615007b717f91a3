// Stroke input table and the DTMF decoder (tones made by sox at run time).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/dtmf.h"
#include "util/stroke.h"
#include "util/byte_io.h"

namespace {

// Checks a stroke-prefix lookup over a sorted key table, and a decoder that turns 8 kHz 16-bit
// samples into a string of digits. The stroke tests tie the two together: the keys' start and
// count fields must tile the character array, and the empty prefix must return that whole array.
// Decoder input comes from Synth in memory, or from a WAV file that sox writes and ReadWav parses.
// The decoder takes its length in bytes, so callers pass twice the sample count.
TEST(Stroke, Lookups) {
  int32_t count = -1;
  const char16_t* c = tmq_port_StrokeLookup("h", &count);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(u'\u4E00', c[0]);  // 一
  EXPECT_GT(count, 1500);
  c = tmq_port_StrokeLookup("hh", &count);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(u'\u4E8C', c[0]);  // 二
  c = tmq_port_StrokeLookup("hhh", &count);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(u'\u4E09', c[0]);  // 三
  c = tmq_port_StrokeLookup("hhhi", &count);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(u'\u4E30', c[0]);  // 丰
  EXPECT_EQ(nullptr, tmq_port_StrokeLookup("kkkkk", &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, tmq_port_StrokeLookup("x", &count));
  int32_t total = 0;
  const char16_t* all = tmq_port_StrokeChars(&total);
  EXPECT_EQ(6763, total);  // the GB2312 set
  EXPECT_EQ(all, tmq_port_StrokeLookup("", &count));
  EXPECT_EQ(total, count);
  // The five first-stroke groups partition the list.
  int32_t sum = 0;
  for (const char* s : {"h", "i", "j", "k", "l"}) {
    tmq_port_StrokeLookup(s, &count);
    sum += count;
  }
  EXPECT_EQ(total, sum);
}

TEST(Stroke, TableIsSortedAndContiguous) {
  int32_t nkeys = 0, nchars = 0;
  const TmqStrokeKey* k = tmq_port_StrokeKeys(&nkeys);
  tmq_port_StrokeChars(&nchars);
  // Index at which the next key's characters must begin; a gap or an overlap stops the test at
  // that key.
  int32_t next = 0;
  for (int32_t i = 0; i < nkeys; ++i) {
    if (i > 0) {
      ASSERT_LT(std::string(k[i - 1].key), std::string(k[i].key));
    }
    ASSERT_EQ(next, k[i].start);
    next += k[i].count;
    ASSERT_LE(std::string(k[i].key).size(), 5u);
  }
  EXPECT_EQ(nchars, next);
  // The range search on a small table of its own.
  const TmqStrokeKey t[4] = {{"h", 0, 1}, {"hi", 1, 2}, {"hij", 3, 4}, {"i", 7, 5}};
  int32_t start = -1, count = -1;
  tmq_port_StrokeRange("hi", t, 4, &start, &count);
  // Both "hi" and "hij" begin with the prefix, so the run starts at 1 and holds 2 + 4 = 6
  // characters.
  EXPECT_EQ(1, start);
  EXPECT_EQ(6, count);
  // "hk" would sort between "hij" and "i", while "j" below sorts after the last key: a miss inside
  // the table and one past its end.
  tmq_port_StrokeRange("hk", t, 4, &start, &count);
  EXPECT_EQ(0, count);
  tmq_port_StrokeRange("j", t, 4, &start, &count);
  EXPECT_EQ(0, count);
}

TEST(Dtmf, SilenceAndShortBuffers) {
  std::vector<int16_t> silence(8000, 0);
  char text[kTmqDtmfMaxDigits + 1];
  EXPECT_EQ(0, tmq_port_DtmfDecode(silence.data(), int32_t(silence.size() * 2), text));
  EXPECT_STREQ("", text);
  std::vector<int16_t> tiny(204, 1000);
  tmq_port_DtmfDecode(tiny.data(), int32_t(tiny.size() * 2), text);
  EXPECT_STREQ("", text);
  tmq_port_DtmfDecode(nullptr, 100, text);
  EXPECT_STREQ("", text);
}

// Sums two sines at 8 samples per millisecond, so 300 ms gives 2400 samples. With an amplitude of
// 12000 each, the sum stays within 24000 and fits int16_t.
std::vector<int16_t> Synth(double f1, double f2, int ms) {
  std::vector<int16_t> s(size_t(8 * ms));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = int16_t(12000 * (std::sin(2 * M_PI * f1 * i / 8000.0) + std::sin(2 * M_PI * f2 * i / 8000.0)));
  return s;
}

TEST(Dtmf, SynthesisedPairs) {
  char text[kTmqDtmfMaxDigits + 1];
  auto five = Synth(770, 1336, 300);
  tmq_port_DtmfDecode(five.data(), int32_t(five.size() * 2), text);
  // A held key repeats: 2400 samples of tone give three digits, and the 1600 samples of tone in
  // the sox test give two.
  EXPECT_STREQ("555", text);
  // 941 and 1209 Hz are the star key, a valid pair that must still add nothing to the text.
  auto star = Synth(941, 1209, 300);
  tmq_port_DtmfDecode(star.data(), int32_t(star.size() * 2), text);
  EXPECT_STREQ("", text);
  auto two_low = Synth(697, 770, 300);
  tmq_port_DtmfDecode(two_low.data(), int32_t(two_low.size() * 2), text);
  EXPECT_STREQ("", text);
}

// Reads the samples of a 16-bit mono WAV file written by sox.
std::vector<int16_t> ReadWav(const std::string& path) {
  std::vector<int16_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  std::vector<unsigned char> b;
  unsigned char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  const ByteSpan image(b.data(), b.size());
  // Chunks follow the 12-byte RIFF header, each with a four-byte name and a four-byte length
  // before its data.
  size_t pos = 12;
  while (image.has(int64_t(pos), 8)) {
    const uint32_t len = image.u32(int64_t(pos) + 4);
    if (std::string(b.begin() + long(pos), b.begin() + long(pos) + 4) == "data") {
      // The stated length is cut to the bytes really read.
      const size_t end = std::min(b.size(), pos + 8 + len);
      for (size_t i = pos + 8; i + 1 < end; i += 2) out.push_back(image.i16(int64_t(i)));
      break;
    }
    // Chunks are padded to an even size: one of 5 bytes moves pos by 8 + 5 + 1 = 14.
    pos += 8 + len + (len & 1);
  }
  return out;
}

TEST(Dtmf, DecodesTonesMadeBySox) {
  if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  struct Key {
    char digit;
    int low, high;
  } keys[] = {{'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'4', 770, 1209}, {'5', 770, 1336},
              {'6', 770, 1477}, {'7', 852, 1209}, {'8', 852, 1336}, {'9', 852, 1477}, {'0', 941, 1336}};
  const std::string dir = NAVI_TEST_BINARY_DIR;
  for (const Key& k : keys) {
    const std::string wav = dir + "/dtmf_" + k.digit + ".wav";
    // 200 ms of the pair at 8 kHz, then 100 ms of silence.
    const std::string cmd = "sox -q -n -r 8000 -c 1 -b 16 '" + wav + "' synth 0.2 sine " + std::to_string(k.low) +
                            " sine " + std::to_string(k.high) + " remix 1,2 pad 0 0.1 2>/dev/null";
    ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
    const auto samples = ReadWav(wav);
    std::remove(wav.c_str());
    // 0.3 s at 8000 samples per second. An unreadable file yields no samples and stops the test
    // here.
    ASSERT_EQ(2400u, samples.size());
    char text[kTmqDtmfMaxDigits + 1];
    tmq_port_DtmfDecode(samples.data(), int32_t(samples.size() * 2), text);
    EXPECT_EQ(std::string(2, k.digit), text) << k.low << "+" << k.high;
  }
}

}  // namespace
