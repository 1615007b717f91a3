// Next-character prediction from the corpus file "newtato.nlx", written here
// from place-name texts of Sha Tin.
#include "hmi/input/next_char_corpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/hmi_hooks.h"
#include "hmi/input/candidates.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/params/param_files.h"
#include "hmi/texts/regional_texts.h"
#include "next_char_files.h"
#include "util/byte_io.h"

namespace {

using Regions = std::vector<std::pair<uint32_t, std::u16string>>;

// Builds a corpus image with the texts writer, then overwrites two header fields in place so a
// test can produce a file the loader refuses. snprintf is bounded to 8 bytes with its terminator,
// so a magic longer than seven characters would be cut.
std::vector<uint8_t> CorpusFile(const Regions& regions, uint16_t recordSize = 12, const char* magic = "MKFTL3") {
  std::vector<uint8_t> f = textdata::WriteCorpusTexts(regions);
  std::snprintf(reinterpret_cast<char*>(f.data()), 8, "%s", magic);
  wr_u16(f.data() + hmi_corpus::kRecordSizeAt, recordSize);
  return f;
}

// Place names of Sha Tin, one after the other as the corpus holds them.
const std::u16string kShaTin =
    u"沙田 沙田圍 沙田頭 沙角邨 沙田第一城 大圍 火炭 馬鞍山 沙田市中心 沙田公園 大圍站 沙田站 火炭站 沙角 沙田站 ";

// Each test writes its own corpus to disk and goes through the real loader. The corpus and cache
// size sit behind free functions and outlive a fixture object, so both are put back around each
// test.
class Corpus : public ::testing::Test {
 protected:
  // Some tests leave the size at 0 or 1, and a load with 0 is refused, so it is set before any
  // Load.
  void SetUp() override { tmq_hwr_SetPredictCacheSize(64); }
  void TearDown() override {
    // Freed before the file is removed, since a text larger than the cache is searched from the
    // file itself. Removing a path that was never written is harmless, as when a test skips early.
    tmq_hwr_FreePredictCorpus();
    std::filesystem::remove(path_);
  }
  // Returns the loader's result: 0 when loaded, negative when refused. The file is closed first so
  // that all its bytes are on disk when the loader opens it. It stays there until TearDown, so a
  // test may load path_ again.
  int32_t Load(const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return tmq_hwr_LoadPredictCorpus(path_.c_str());
  }
  // room counts the terminator, so 52 yields at most 51 characters. The buffer is prefilled with
  // '#' to make a missing terminator visible. Use this only with a region selected: without one
  // the output is left untouched and the check on out[n] fails.
  std::u16string Predict(const std::u16string& text, int32_t room = 52, int32_t* found = nullptr) {
    std::vector<char16_t> out(static_cast<size_t>(room) + 1, u'#');
    const int32_t n = tmq_hwr_PredictNextChars(text.c_str(), room, out.data(), found);
    EXPECT_EQ(0, out[static_cast<size_t>(n)]);
    return std::u16string(out.data(), static_cast<size_t>(n));
  }
  // The process id keeps test processes running side by side from overwriting each other's file.
  std::string path_ =
      (std::filesystem::temp_directory_path() / ("newtato_" + std::to_string(::getpid()) + ".nlx")).string();
};

// The engine reaches the corpus through the HMI hooks: stage 13 sizes its
// cache from the configuration (0 turns it off), the porting layer loads it
// at start (non-zero when loaded) and frees it at shutdown.
TEST_F(Corpus, TheEngineHooksSizeLoadAndFreeTheCorpus) {
  const TmqHmiHooks* h = tmq_hc_HmiHooks();
  ASSERT_NE(h->setPredictionCache, nullptr);
  ASSERT_NE(h->loadNextCharTable, nullptr);
  ASSERT_NE(h->freeNextCharTable, nullptr);
  ASSERT_EQ(Load(CorpusFile({{810000, kShaTin}})), 0);
  // Only the loaded corpus goes; the file written by Load remains for the hook to open below.
  tmq_hwr_FreePredictCorpus();
  h->setPredictionCache(0);
  EXPECT_EQ(h->loadNextCharTable(path_.c_str()), 0) << "a configured 0 turns the corpus off";
  h->setPredictionCache(64);
  EXPECT_NE(h->loadNextCharTable(path_.c_str()), 0);
  ASSERT_NE(tmq_hwr_SelectPredictRegion(810000), nullptr);
  EXPECT_EQ(Predict(u"沙").substr(0, 1), u"田");
  h->freeNextCharTable();
  EXPECT_EQ(tmq_hwr_SelectPredictRegion(810000), nullptr);
}

TEST_F(Corpus, MostFrequentFollowerComesFirst) {
  // The wanted region sits between two others, so a wrong text offset or length would bring in
  // characters of its neighbours.
  ASSERT_EQ(0, Load(CorpusFile({{810000, u"九龍"}, {852001, kShaTin}, {853000, u"澳門"}})));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  int32_t found = 0;
  EXPECT_EQ(u"田角", Predict(u"沙", 52, &found));  // 田 nine times, 角 twice
  EXPECT_EQ(2, found);
  // Indexing an empty result reads the string's null terminator, so a failed prediction shows up
  // as a mismatch here.
  EXPECT_EQ(u'站', Predict(u"沙田")[0]);  // twice, the others once
  EXPECT_EQ(6u, Predict(u"沙田").size());
  EXPECT_EQ(u"站", Predict(u"大圍"));
  EXPECT_EQ(u"", Predict(u"旺角"));
  // Room for one character and the terminator.
  EXPECT_EQ(u"田", Predict(u"沙", 2, &found));
  // The count covers all distinct followers, not just the one that fitted: 田 is written, yet 2 is
  // reported.
  EXPECT_EQ(2, found);
  EXPECT_EQ(u"", Predict(u"沙", 1));
}

TEST_F(Corpus, OnlyIdeographsAreCounted) {
  // 沙 is followed by 1, A, a space and 田; only the last is counted.
  ASSERT_EQ(0, Load(CorpusFile({{852001, u"沙1沙A沙 沙田"}})));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  EXPECT_EQ(u"田", Predict(u"沙"));
  tmq_hwr_FreePredictCorpus();
  ASSERT_EQ(0, Load(CorpusFile({{852001, u"沙1沙A沙B"}})));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  EXPECT_EQ(u"", Predict(u"沙"));
}

TEST_F(Corpus, AtMostFourHundredCandidatesAndTwentyFourTypedCharacters) {
  std::u16string text;
  // i % 500 gives 500 distinct followers, each seen twice, which is more than the limit of 400
  // reported below.
  for (int i = 0; i < 1000; ++i) text += std::u16string(u"沙") + static_cast<char16_t>(0x4E00 + i % 500);
  ASSERT_EQ(0, Load(CorpusFile({{852001, text}})));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  int32_t found = 0;
  EXPECT_EQ(51u, Predict(u"沙", 52, &found).size());
  EXPECT_EQ(400, found);

  tmq_hwr_FreePredictCorpus();
  const std::u16string long24(24, u'沙');
  ASSERT_EQ(0, Load(CorpusFile({{852001, long24 + u"田"}})));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  // 27 characters are typed and the first 24 are the ones matched. Matching the last 24 would look
  // for 21 沙 and three 圍, which the text does not contain.
  EXPECT_EQ(u"田", Predict(long24 + u"圍圍圍"));
}

TEST_F(Corpus, TextLargerThanTheCacheIsSearchedFromTheFile) {
  std::u16string text;
  while (text.size() < 3000) text += kShaTin;  // 6 KB, over a 1 KiB cache
  tmq_hwr_SetPredictCacheSize(1);
  ASSERT_EQ(0, Load(CorpusFile({{852001, text}})));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  const std::u16string fromFile = Predict(u"沙田");
  // fromFile is a copy, so it survives the free. The new size is set before the reload, and the
  // same text must then give the same order of candidates.
  tmq_hwr_FreePredictCorpus();
  tmq_hwr_SetPredictCacheSize(64);
  ASSERT_EQ(0, Load(CorpusFile({{852001, text}})));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  EXPECT_EQ(Predict(u"沙田"), fromFile);
  EXPECT_EQ(u'站', fromFile[0]);
}

TEST_F(Corpus, RefusedAndDamagedFiles) {
  tmq_hwr_SetPredictCacheSize(0);
  EXPECT_EQ(-1, Load(CorpusFile({{852001, kShaTin}})));
  tmq_hwr_SetPredictCacheSize(64);
  EXPECT_EQ(-4, Load(CorpusFile({{852001, kShaTin}}, 16)));
  EXPECT_EQ(-4, Load(CorpusFile({{852001, kShaTin}}, 12, "MKFTL2")));
  EXPECT_EQ(-1, tmq_hwr_LoadPredictCorpus("/nonexistent/newtato.nlx"));
  EXPECT_EQ(nullptr, tmq_hwr_SelectPredictRegion(852001));
  char16_t none[2] = {u'#', 0};
  // Called directly because Predict expects a terminator, which is not written when no region is
  // selected.
  EXPECT_EQ(0, tmq_hwr_PredictNextChars(u"沙", 2, none, nullptr));

  // A region absent from the file; prediction then leaves the output alone.
  ASSERT_EQ(0, Load(CorpusFile({{852001, kShaTin}})));
  EXPECT_EQ(nullptr, tmq_hwr_SelectPredictRegion(440300));
  char16_t out[4] = {u'#', u'#', 0, 0};
  EXPECT_EQ(0, tmq_hwr_PredictNextChars(u"沙", 4, out, nullptr));
  EXPECT_EQ(u'#', out[0]);

  // A file cut inside the text: only what is there is searched.
  std::vector<uint8_t> cut = CorpusFile({{852001, kShaTin}});
  // Header, one record and four UTF-16 units remain, while the record still describes the full
  // text. The second 沙 is now the last character and has no follower.
  cut.resize(32 + 12 + 4 * 2);  // "沙田 沙"
  ASSERT_EQ(0, Load(cut));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  EXPECT_EQ(u"田", Predict(u"沙"));
  // A file cut inside the records has no regions.
  cut.resize(36);
  // 36 bytes leave only 4 of the 12 in the first record. Loading still succeeds; it is the
  // selection that finds nothing.
  ASSERT_EQ(0, Load(cut));
  EXPECT_EQ(nullptr, tmq_hwr_SelectPredictRegion(852001));
}

TEST_F(Corpus, PickedCandidatesOfferTheCorpusNextCharacters) {
  ASSERT_EQ(0, Load(CorpusFile({{852001, kShaTin}})));
  std::vector<uint8_t> config(2048, 0);
  wr_u16(config.data() + 1274, 1);
  uint8_t* saved = tmq_hmi_Params().config;
  // config is a local vector, so the saved pointer must be restored before the test returns. The
  // checks from here on are EXPECT, not ASSERT, so a failure cannot skip the restore.
  tmq_hmi_Params().config = config.data();
  tmq_hmi_ResetRegionalTexts();
  tmq_hmi_UseCorpusPrediction();
  tmq_hmi_RegionalTextServices().topPageId = [] { return kHmiKeywordPageId; };
  tmq_hmi_ResetInputServices();
  tmq_hmi_InputServices().boxExists = [](int) { return 1; };
  tmq_hmi_ResetInputState();
  tmq_hmi_SetPredictCity(852001);
  EXPECT_EQ(852001, tmq_hmi_PredictRegion());
  hmi_input::TmqInputState& in = tmq_hmi_Input();
  in.candidates[0] = u'沙';
  in.candidateCount = 1;
  in.noProvisional = 1;
  // Picking the first candidate appends it to the text and refills the candidates from the corpus:
  // 沙 gives 田角, then picking 田 gives 沙田 with 站 in front.
  tmq_hmi_OnCandidateKey(hmi_cand::kFirstKey);
  EXPECT_EQ(u"沙", std::u16string(in.text));
  EXPECT_EQ(u"田角", std::u16string(in.candidates));
  tmq_hmi_OnCandidateKey(hmi_cand::kFirstKey);
  EXPECT_EQ(u"沙田", std::u16string(in.text));
  EXPECT_EQ(u'站', in.candidates[0]);
  tmq_hmi_SetPredictCity(440300);  // not in the corpus
  EXPECT_EQ(-1, tmq_hmi_PredictRegion());

  tmq_hmi_ResetInputState();
  tmq_hmi_ResetInputServices();
  tmq_hmi_ResetRegionalTexts();
  tmq_hmi_Params().config = saved;
}

}  // namespace

#if NAVI_HAVE_MAPC
#include "mapc/corpus_writer.h"
#include "mapc/district_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace {

// The corpus the map compiler writes from a map's names: one region per
// district, read back by the engine's predictor.
class CompiledCorpus : public Corpus {
 protected:
  // Compiles the model's districts first, because the corpus writer takes the district file as
  // input. The region codes are read straight from the records, independently of the loader under
  // test, and appended to codes without clearing it.
  int32_t LoadModel(const mapc::MapModel& model, std::vector<int32_t>* codes) {
    mapc::DistrictStats districts;
    const std::vector<uint8_t> district_file = mapc::write_district_file(model, districts);
    const std::vector<uint8_t> corpus = mapc::write_next_char_corpus(model, district_file);
    const ByteSpan f{corpus.data(), corpus.size()};
    for (uint16_t i = 0; i < f.u16(hmi_corpus::kRegionCountAt); ++i)
      codes->push_back(f.i32(hmi_corpus::kHeaderSize + i * hmi_corpus::kRecordSize + hmi_corpus::kRecordCodeAt));
    return Load(corpus);
  }
};

TEST_F(CompiledCorpus, EveryDistrictOfTheSyntheticTownHasItsNames) {
  const mapc::MapModel town = mapc::make_synthetic_town(1);
  std::vector<int32_t> codes;
  ASSERT_EQ(0, LoadModel(town, &codes));
  ASSERT_FALSE(codes.empty());
  for (int32_t code : codes) {
    ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(code)) << code;
    EXPECT_EQ(u'街', Predict(u"中山")[0]) << "the town's 中山街, in district " << code;
    EXPECT_EQ(u"", Predict(u"Zhongshan")) << "only ideographs are offered";
  }
}

TEST_F(CompiledCorpus, ShaTinNamesGiveTheirNextCharacters) {
  if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  std::vector<int32_t> codes;
  ASSERT_EQ(0, LoadModel(model, &codes));
  // No boundaries: one district (with the tree above it) covers the extract.
  ASSERT_FALSE(codes.empty());
  for (int32_t code : codes) {
    ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(code)) << code;
    // 沙田 is followed by many names' characters (沙田站, 沙田公園, 沙田圍, ...).
    int32_t found = 0;
    const std::u16string next = Predict(u"沙田", 52, &found);
    // A lower bound rather than an exact count, as the followers depend on the names in the
    // extract.
    EXPECT_GE(found, 5) << code;
    EXPECT_NE(std::u16string::npos, next.find(u'圍')) << code;
  }
}

}  // namespace
#endif
