// The voice package "VOICEWAVE.VPK" read back and phrase ids resolved to clips
// and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/port_api.h"
#include "speech_synth.h"
#include "util/byte_io.h"
#include "voice_fixture.h"

using voicetest::Clip;
using voicetest::Ramp;
using voicetest::Text;
using voicetest::VoiceTest;

namespace {

// Layout facts of a package with one set, as the tool writes it.
constexpr size_t kIndexOfOneSet = 80;
// The three 4-byte words named below take 12 of the 76 bytes. The other 64 hold the text, which is
// 32 UTF-16 units, so the 32-letter text of phrase 21 fills its field exactly.
constexpr size_t kRecordSize = 76;
constexpr size_t kKindField = 0, kOffsetField = 4, kLengthField = 8;

// The vector is not grown, so the four bytes from `at` must already lie inside it.
void Patch32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) { wr_u32(bytes->data() + at, value); }
// Records are indexed by phrase id itself, so ids that were not given to the tool still take up
// room. RecordAt(325) is 80 + 325 * 76 = 24780. With more than one set in the package this sum
// does not hold.
size_t RecordAt(int32_t id) { return kIndexOfOneSet + static_cast<size_t>(id) * kRecordSize; }

std::u16string Resolve(int32_t id, int32_t kind = TMQ_KIND_TEXT, int* status = nullptr) {
  const void* text = nullptr;
  int32_t k = kind;
  const int r = tmq_voice_GetPhrase(nullptr, nullptr, &text, id, &k);
  if (status != nullptr) *status = r;
  if (r != 0 || k != TMQ_KIND_TEXT || text == nullptr) return u"<none>";
  return static_cast<const char16_t*>(text);
}

class PackageTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    // The package state lives in the module state; open and close it directly.
    ASSERT_NE(tmq_voice_GetPackage(), nullptr);
  }
  // Closes before the base class tears down, the reverse of SetUp. It also runs after tests whose
  // last open failed, so closing has to work with no package open.
  void TearDown() override {
    tmq_voice_ClosePackage();
    VoiceTest::TearDown();
  }
};

}  // namespace

TEST_F(PackageTest, SpokenPackageOfTheToolReadsBack) {
  std::vector<int16_t> spoken;
  ASSERT_TRUE(voicepack::synthesise(u"前方", "cmn", &spoken)) << "eSpeak NG speaks Mandarin";
  WritePackage({Clip(325, spoken, voicepack::kTextAndClip, u"前方"), Text(330, u"车多缓行")});
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
  // The highest id given is 330, and ids count from 0, which makes 331 records.
  EXPECT_EQ(tmq_voice_GetPackage()->phraseCount, 331);

  // The buffer has to be longer than the clip, since a clip that just fills it is refused. `size`
  // goes in as the capacity in bytes and comes back as the length delivered.
  std::vector<uint8_t> clip(200000);
  int32_t size = static_cast<int32_t>(clip.size());
  int32_t kind = TMQ_KIND_CLIP;
  ASSERT_EQ(tmq_voice_GetPhrase(clip.data(), &size, nullptr, 325, &kind), 0);
  EXPECT_EQ(kind, TMQ_KIND_CLIP);
  // A 44-byte WAV header comes before the samples, and each sample takes two bytes.
  ASSERT_EQ(size, static_cast<int32_t>(44 + spoken.size() * 2));
  EXPECT_EQ(std::memcmp(clip.data(), "RIFF", 4), 0);
  // In a WAV header the sample rate stands at byte 24 and the bits per sample at byte 34.
  EXPECT_EQ(rd_u32(clip.data() + 24), 16000u);
  EXPECT_EQ(rd_u16(clip.data() + 34), 16);
  EXPECT_EQ(std::memcmp(clip.data() + 44, spoken.data(), spoken.size() * 2), 0);

  EXPECT_EQ(Resolve(325), u"前方") << "preferring the text gives the record's text";
  EXPECT_EQ(Resolve(330), u"车多缓行");

  // When locating, the first argument receives a 32-bit file offset instead of clip bytes, and the
  // third receives the package's shared file handle instead of a text.
  int32_t offset = -1;
  const void* file = nullptr;
  kind = TMQ_KIND_LOCATE;
  ASSERT_EQ(tmq_voice_GetPhrase(&offset, nullptr, &file, 325, &kind), 0);
  EXPECT_EQ(file, tmq_voice_GetPackage()->file);
  // RecordAt(331) is 80 + 331 * 76 = 25236, the first byte after the last record, so an offset of
  // exactly 25236 still passes.
  EXPECT_GT(offset, static_cast<int32_t>(RecordAt(331)) - 1) << "clips follow the index";
}

TEST_F(PackageTest, DefaultDataSetCarriesTheVoicePackage) {
  const std::string vpk = std::string(NAVI_DEVICE_DATA_DIR) + "/VOICEWAVE.VPK";
  if (!std::filesystem::exists(vpk)) GTEST_SKIP() << vpk << " not built";
  SetRoots(NAVI_DEVICE_DATA_DIR);
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
  // Phrase 3 is in the list below and is refused with a buffer smaller than this size, so one
  // buffer of the chime's size serves all ids.
  std::vector<uint8_t> clip(TMQ_VOICE_CHIME_SIZE);
  for (int32_t id : {3, 11, 95, 96, 99, 131, 174, 248, 262, 263, 325, 339}) {
    // The call overwrites both values, so they are set again for each id; otherwise the length of
    // one clip would become the capacity for the next.
    int32_t size = static_cast<int32_t>(clip.size());
    int32_t kind = TMQ_KIND_CLIP;
    ASSERT_EQ(tmq_voice_GetPhrase(clip.data(), &size, nullptr, id, &kind), 0) << id;
    EXPECT_EQ(kind, TMQ_KIND_CLIP) << id;
    // More than 1000 bytes after the header means at least 500 samples, which also keeps the
    // divisor below from being zero.
    ASSERT_GT(size, 44 + 1000) << "phrase " << id << " has a clip of real sound";
    int64_t energy = 0;
    // Sums the absolute sample values. The cast restores the sign, so 0xFFFF counts as 1 and not
    // 65535, and testing i + 1 keeps an odd last byte from being read as half a sample.
    for (int32_t i = 44; i + 1 < size; i += 2) energy += std::abs(static_cast<int16_t>(rd_u16(clip.data() + i)));
    // The mean is an integer division, so it has to reach 51 to pass.
    EXPECT_GT(energy / ((size - 44) / 2), 50) << "phrase " << id << " is not silence";
  }
  EXPECT_EQ(Resolve(339), u"请直行，离目的地剩余");
  // Every turn an ordinary junction is spoken with has words, the U-turn back
  // along a two-way road (269) as well as the U-turn elsewhere (129).
  for (int32_t id : {99, 101, 96, 103, 129, 269, 95, 100}) {
    int status = 0;
    const std::u16string text = Resolve(id, TMQ_KIND_TEXT, &status);
    EXPECT_EQ(status, 0) << "phrase " << id;
    EXPECT_FALSE(text.empty() || text == u"<none>") << "phrase " << id;
  }
  EXPECT_EQ(Resolve(269), u"调头");
}

TEST_F(PackageTest, DamagedPackagesAreRefused) {
  // In this package the set count is at 52 and the one set entry fills bytes 56 to 79: its id at
  // 56, phrase count at 64 and index offset at 68. The index follows at 80.
  const std::vector<uint8_t> good = voicepack::package_bytes({voicepack::VoiceSet{1, {Text(325, u"前方")}}});
  // An `at` of 0 leaves the package as it is. The truncated lengths end inside the word at 48
  // (50), inside the set entry (70) and inside the first record, bytes 80 to 155 (100).
  struct Case {
    const char* what;
    size_t at;  // word to change; SIZE_MAX truncates to `value` bytes
    uint32_t value;
    int status;
  };
  const Case cases[] = {
      {"valid", 0, 0, 0},
      {"package word 0", 48, 0, -1},
      {"no sets", 52, 0, -1},
      {"negative set count", 52, 0xFFFFFFFFu, -1},
      {"more sets than entries: the scan stops at the wanted set", 52, 1000, 0},
      {"set not found", 56, 7, -1},
      {"index count beyond the file", 64, 100000, -1},
      {"index offset beyond the file", 68, 0x7FFFFF00u, -1},
      {"negative index offset", 68, 0xFFFFFFF0u, -1},
      {"truncated in the header", SIZE_MAX, 50, -1},
      {"truncated in the set entry", SIZE_MAX, 70, -1},
      {"truncated in the index", SIZE_MAX, 100, -1},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so damage does not add up from one case to the next.
    std::vector<uint8_t> bytes = good;
    // This test has to come first: SIZE_MAX taken as an offset would make Patch32 write far
    // outside the vector.
    if (c.at == SIZE_MAX)
      bytes.resize(c.value);
    else if (c.at != 0)
      Patch32(&bytes, c.at, c.value);
    WriteFile("VOICEWAVE.VPK", bytes);
    EXPECT_EQ(tmq_voice_OpenPackage(1), c.status) << c.what;
    if (c.status != 0) {
      // The first case opens a good package and nothing closes it in between, so a count of 0 also
      // shows that a failed open drops the package opened before it.
      EXPECT_EQ(tmq_voice_GetPackage()->phraseCount, 0) << c.what;
      EXPECT_EQ(Resolve(325), u"前方") << c.what << ": the built-in text serves";
    }
  }
  std::filesystem::remove(Path("VOICEWAVE.VPK"));
  EXPECT_EQ(tmq_voice_OpenPackage(1), TMQ_VOICE_NOT_OPENABLE);
  // Built-in phrases have texts but no clips, so without a package there is nothing to locate or
  // read.
  int32_t offset = 0;
  int32_t kind = TMQ_KIND_LOCATE;
  EXPECT_EQ(tmq_voice_GetPhrase(&offset, nullptr, nullptr, 325, &kind), TMQ_VOICE_NO_PHRASE);
  std::vector<uint8_t> clip(1000);
  EXPECT_EQ(tmq_voice_ReadClip(clip.data(), 1000, 325), 0);
}

TEST_F(PackageTest, TheWantedSetIsFoundAmongOthers) {
  // The sets are stored in the order 4, 2, 1, so the wanted id differs from the position for sets
  // 4 and 1. Asking for 3 fails although there is a third entry, because sets are matched by id.
  WriteFile("VOICEWAVE.VPK", voicepack::package_bytes({voicepack::VoiceSet{4, {Text(5, u"four")}},
                                                       voicepack::VoiceSet{2, {Text(5, u"two")}},
                                                       voicepack::VoiceSet{1, {Text(5, u"one")}}}));
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
  EXPECT_EQ(Resolve(5), u"one");
  ASSERT_EQ(tmq_voice_OpenPackage(2), 0);
  EXPECT_EQ(Resolve(5), u"two");
  EXPECT_EQ(tmq_voice_OpenPackage(3), -1);
}

TEST_F(PackageTest, SetWithoutPhrasesServesBuiltInTexts) {
  std::vector<uint8_t> bytes = voicepack::package_bytes({voicepack::VoiceSet{1, {Text(0, u"")}}});
  // A count of 0 is accepted when opening, unlike a count that runs past the file. The package is
  // then open with no index at all, and every lookup has to cope with the null pointer.
  Patch32(&bytes, 64, 0);  // phrase count of the set
  WriteFile("VOICEWAVE.VPK", bytes);
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
  EXPECT_EQ(tmq_voice_GetPackage()->phrases, nullptr);
  EXPECT_EQ(Resolve(325), u"前方");
}

TEST_F(PackageTest, PhraseSourcesByRecordKind) {
  std::vector<uint8_t> bytes = voicepack::package_bytes({voicepack::VoiceSet{
      1,
      {Clip(10, Ramp(100), voicepack::kClipOnly, u"ten"), Clip(11, Ramp(50), voicepack::kTextAndClip, u"eleven"),
       Text(330, u""), Clip(325, Ramp(10), voicepack::kClipOnly)}}});
  Patch32(&bytes, RecordAt(325) + kOffsetField, 0);  // clip-only record without a clip offset
  WriteFile("VOICEWAVE.VPK", bytes);
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);

  EXPECT_EQ(Resolve(325), u"前方") << "clip-only record with offset 0: the built-in text";
  int32_t offset = -1;
  int32_t kind = TMQ_KIND_LOCATE;
  EXPECT_EQ(tmq_voice_GetPhrase(&offset, nullptr, nullptr, 325, &kind), 0) << "locating refuses negative offsets only";
  EXPECT_EQ(offset, 0);
  // The built-in text ends in "[W]", which the packaged text of phrase 330 in the first test does
  // not, so the result shows which source answered.
  EXPECT_EQ(Resolve(330), u"车多缓行[W]") << "text-only record with an empty text: the built-in text";

  std::vector<uint8_t> buffer(4096);
  int32_t size = 4096;
  kind = TMQ_KIND_CLIP;
  ASSERT_EQ(tmq_voice_GetPhrase(buffer.data(), &size, nullptr, 11, &kind), 0);
  EXPECT_EQ(kind, TMQ_KIND_CLIP);
  EXPECT_EQ(size, 44 + 100);
  EXPECT_EQ(Resolve(11), u"eleven");
  size = 4096;
  kind = TMQ_KIND_TEXT;
  // The buffer receives clip bytes although a text was asked for, so a caller must look at `kind`
  // before reading the buffer.
  ASSERT_EQ(tmq_voice_GetPhrase(buffer.data(), &size, nullptr, 10, &kind), 0);
  EXPECT_EQ(kind, TMQ_KIND_CLIP) << "a clip-only record gives its clip when a text is preferred";

  int status = 0;
  // The last record is 330, so 347 lies past the index and has no built-in text either. Ids from
  // 3001 lie past it too, but some of those have built-in texts.
  EXPECT_EQ(Resolve(347, TMQ_KIND_TEXT, &status), u"<none>");
  EXPECT_EQ(status, TMQ_VOICE_NO_PHRASE);
  EXPECT_EQ(Resolve(-1, TMQ_KIND_TEXT, &status), u"<none>");
  EXPECT_EQ(status, TMQ_VOICE_NO_PHRASE);
  EXPECT_EQ(Resolve(3001), u"[w]不要下行请靠左行走");
  EXPECT_EQ(Resolve(3003), Resolve(3001));
  EXPECT_EQ(Resolve(3039, TMQ_KIND_TEXT, &status), u"<none>");
  EXPECT_EQ(status, TMQ_VOICE_NO_PHRASE);
  // Phrase 234 was not given to the tool but lies below 331, so it falls inside the index and
  // still ends at the built-in text.
  EXPECT_EQ(Resolve(234), u"[W]车道特殊，请注意选择车道。");

  int32_t k = TMQ_KIND_TEXT;
  tmq_voice_GetPhraseKind(tmq_voice_GetPackage(), 10, &k);
  EXPECT_EQ(k, TMQ_KIND_CLIP);
  k = TMQ_KIND_TEXT;
  tmq_voice_GetPhraseKind(tmq_voice_GetPackage(), 11, &k);
  EXPECT_EQ(k, TMQ_KIND_TEXT) << "a record with text and clip keeps the preset";
  k = TMQ_KIND_TEXT;
  // Phrase 2 was not given to the tool either, yet the preset changes to clip, while 234 above
  // resolved to a text. The kind alone therefore does not tell what tmq_voice_GetPhrase will
  // deliver.
  tmq_voice_GetPhraseKind(tmq_voice_GetPackage(), 2, &k);
  EXPECT_EQ(k, TMQ_KIND_CLIP);
}

TEST_F(PackageTest, ClipsMustFitTheBufferAndTheirOwnLength) {
  std::vector<uint8_t> bytes = voicepack::package_bytes(
      {voicepack::VoiceSet{1, {Clip(1, Ramp(0), voicepack::kClipOnly), Clip(2, Ramp(8), voicepack::kClipOnly)}}});
  // Clip 1 is 44 bytes plus one made-up byte; clip 2 claims far more samples than it holds.
  Patch32(&bytes, RecordAt(1) + kLengthField, 45);
  // The record's clip offset counts from the start of the file, so it can index the package bytes
  // directly.
  const uint32_t clip2 = rd_u32(bytes.data() + RecordAt(2) + kOffsetField);
  // Byte 40 of the WAV header holds the size of the sample data.
  Patch32(&bytes, clip2 + 40, 0x7FFFFFF0u);
  WriteFile("VOICEWAVE.VPK", bytes);
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
  std::vector<uint8_t> buffer(200, 0xEE);
  EXPECT_EQ(tmq_voice_ReadClip(buffer.data(), 45, 1), 0) << "a clip exactly as long as the buffer is refused";
  EXPECT_EQ(tmq_voice_ReadClip(buffer.data(), 44, 1), 0);
  // The index length of 45 decides whether the clip fits and must be less than the buffer, so 46
  // is the smallest that works. The length returned is the header plus the samples, here 44 + 0.
  EXPECT_EQ(tmq_voice_ReadClip(buffer.data(), 46, 1), 44);
  EXPECT_EQ(tmq_voice_ReadClip(buffer.data(), 200, 2), 44 + 16) << "only the samples present count";
  EXPECT_EQ(tmq_voice_ReadClip(nullptr, 200, 2), 0);
  EXPECT_EQ(tmq_voice_ReadClip(buffer.data(), 200, 99), 0);
}

TEST_F(PackageTest, TextsAreCutToTheCallersBuffer) {
  WritePackage({Text(20, u"12345678"), Text(21, u"abcdefghijklmnopqrstuvwxyz012345")});
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // The size is in bytes: 10 bytes are five units, four characters and the terminator. It comes
  // back as 8, without the terminator. The '#' filling makes a missing terminator show up in the
  // comparison.
  int32_t size = 10;
  int32_t kind = TMQ_KIND_TEXT;
  ASSERT_EQ(tmq_voice_GetPhrase(buffer, &size, nullptr, 20, &kind), 0);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(std::u16string(buffer), u"1234");
  // A text that fills its whole field has no terminator in the file; it is
  // delivered terminated.
  EXPECT_EQ(Resolve(21), u"abcdefghijklmnopqrstuvwxyz012345");
}

namespace {
int g_hookCalls = 0;
// Answers 1 when `out` holds the new text and 0 to keep the old one. `capacity` counts UTF-16
// units here, not bytes, and returns the length without the terminator.
int RewriteText(int32_t phrase, const char16_t* text, char16_t* out, int32_t* capacity) {
  ++g_hookCalls;
  if (phrase != 325) return 0;
  const std::u16string s = std::u16string(u"<") + text + u">";
  // An equal size is refused as well, because the terminator needs one more unit: "<前方>" has four
  // units and needs room for five.
  if (static_cast<int32_t>(s.size()) >= *capacity) return 0;
  std::copy(s.begin(), s.end() + 1, out);
  *capacity = static_cast<int32_t>(s.size());
  return 1;
}
}  // namespace

TEST_F(PackageTest, TheHostMayRewriteTexts) {
  TmqVoiceHostCallbacks host{};
  host.rewriteText = RewriteText;
  // No package is opened in this test, so the hook is shown to receive the built-in texts too.
  ASSERT_EQ(tmq_hc_voice_SetHostCallbacks(&host), 0);
  char16_t buffer[32];
  int32_t size = sizeof buffer;
  int32_t kind = TMQ_KIND_TEXT;
  ASSERT_EQ(tmq_voice_GetPhrase(buffer, &size, nullptr, 325, &kind), 0);
  EXPECT_EQ(std::u16string(buffer), u"<前方>");
  // The hook reported four units, and tmq_voice_GetPhrase turns them into bytes.
  EXPECT_EQ(size, 8);
  size = sizeof buffer;
  ASSERT_EQ(tmq_voice_GetPhrase(buffer, &size, nullptr, 326, &kind), 0);
  EXPECT_EQ(std::u16string(buffer), u"往") << "a hook answering 0 keeps the text";
  // Calls that the hook answered with 0 are counted too: one for phrase 325 and one for 326.
  EXPECT_EQ(g_hookCalls, 2);
}

TEST_F(PackageTest, TheChimeIsReadThroughAHandleOfItsOwn) {
  WritePackage({Clip(3, Ramp(300), voicepack::kClipOnly), Clip(5, Ramp(20), voicepack::kClipOnly)});
  ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
  std::vector<uint8_t> buffer(TMQ_VOICE_CHIME_SIZE);
  int32_t size = 100;
  int32_t kind = TMQ_KIND_CLIP;
  EXPECT_EQ(tmq_voice_GetPhrase(buffer.data(), &size, nullptr, 3, &kind), TMQ_VOICE_BAD_ARGUMENT);
  void* shared = tmq_voice_GetPackage()->file;
  // Puts the shared handle at a recognisable position, so that any seek or read through it while
  // the chime is fetched would show in FileTell.
  tmq_port_FileSeek(shared, 123, 0);
  size = TMQ_VOICE_CHIME_SIZE;
  ASSERT_EQ(tmq_voice_GetPhrase(buffer.data(), &size, nullptr, 3, &kind), 0);
  EXPECT_EQ(size, 44 + 600);
  EXPECT_EQ(tmq_port_FileTell(shared), 123) << "the shared handle is not moved";
  // The package is still open here. The chime fails all the same, because its file is opened by
  // name on each request.
  std::filesystem::remove(Path("VOICEWAVE.VPK"));
  size = TMQ_VOICE_CHIME_SIZE;
  EXPECT_EQ(tmq_voice_GetPhrase(buffer.data(), &size, nullptr, 3, &kind), TMQ_VOICE_NOT_OPENABLE);
}
