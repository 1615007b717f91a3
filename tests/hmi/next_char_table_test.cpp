// Next-character prediction from the table file "tatotblx.pak", written from
// Sha Tin place names; the porting layer falls back to it when the corpus
// does not load.
#include "hmi/input/next_char_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hmi/input/next_char_corpus.h"
#include "hml/porting.h"
#include "next_char_files.h"
#include "util/byte_io.h"

namespace {

namespace T = hmi_predict_table;

// Under 沙 the pairs (田,圍) (田,頭) (田,第) (角,邨): 田 three times, 角 once.
const std::vector<std::u16string> kShaTin = {u"沙田圍", u"沙田頭", u"沙角邨", u"沙田第一城", u"大圍站", u"火炭站"};

std::vector<uint8_t> TableFile() {
  return textdata::WritePredictTableFile({{852001, kShaTin}, {810000, {u"九龍城"}}, {853000, {u"澳門半島"}}});
}

class PredictTable : public ::testing::Test {
 protected:
  void TearDown() override {
    tmq_hwr_FreePredictTable();
    std::filesystem::remove(path_);
  }
  std::string Write(const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path_;
  }
  int32_t Load(const std::vector<uint8_t>& bytes) { return tmq_hwr_LoadPredictTable(Write(bytes).c_str()); }
  // Through the predictor's public calls, which serve the file in use.
  std::u16string Predict(const std::u16string& text, int32_t room = 52, int32_t* found = nullptr) {
    std::vector<char16_t> out(static_cast<size_t>(room) + 1, u'#');
    const int32_t n = tmq_hwr_PredictNextChars(text.c_str(), room, out.data(), found);
    if (n > 0) {
      EXPECT_EQ(0, out[static_cast<size_t>(n)]);
    }
    return std::u16string(out.data(), static_cast<size_t>(n));
  }
  std::string path_ =
      (std::filesystem::temp_directory_path() / ("tatotblx_" + std::to_string(::getpid()) + ".pak")).string();
};

TEST_F(PredictTable, OneTwoAndThreeTypedCharacters) {
  ASSERT_EQ(0, Load(TableFile()));
  EXPECT_TRUE(tmq_hwr_PredictTableInUse());
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  struct Case {
    std::u16string typed, next;
  } cases[] = {
      {u"沙", u"田角"},   // runs of one second character, the longer first
      {u"沙田", u"圍第頭"},  // the third characters after 沙田
      {u"沙田第", u"一"},    // the list of the pair (田, 第)
      {u"沙田圍", u""},      // no fourth character after 沙田圍
      {u"大", u"圍"},
      {u"旺", u""},          // no entry for the first character
      {u"沙田第一", u""},    // four characters: the table answers at most three
  };
  for (const Case& c : cases) EXPECT_EQ(c.next, Predict(c.typed)) << std::string(c.typed.begin(), c.typed.end());
  int32_t found = 0;
  EXPECT_EQ(u"田", Predict(u"沙", 2, &found));
  EXPECT_EQ(2, found);
  char16_t out[2] = {u'#', 0};
  EXPECT_EQ(0, tmq_hwr_PredictNextChars(u"沙", 1, out, &found)) << "no room but the terminator";
  EXPECT_EQ(u'#', out[0]);
  // Another region: its own table.
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(810000));
  EXPECT_EQ(u"龍", Predict(u"九"));
  EXPECT_EQ(u"", Predict(u"沙"));
}

TEST_F(PredictTable, AbsentRegionsAndRefusedFiles) {
  EXPECT_EQ(-1, tmq_hwr_LoadPredictTable("/nonexistent/tatotblx.pak"));
  EXPECT_FALSE(tmq_hwr_PredictTableInUse());
  std::vector<uint8_t> wrong = TableFile();
  wrong[5] = '2';  // "MKFPV2"
  EXPECT_EQ(-3, Load(wrong));
  EXPECT_FALSE(tmq_hwr_PredictTableInUse());

  ASSERT_EQ(0, Load(TableFile()));
  EXPECT_EQ(nullptr, tmq_hwr_SelectPredictRegion(440300));
  char16_t out[4] = {u'#', u'#', 0, 0};
  EXPECT_EQ(0, tmq_hwr_PredictNextChars(u"沙", 4, out, nullptr));
  EXPECT_EQ(u'#', out[0]) << "nothing selected: the output is left alone";

  // A region count past the file's end: in use, with no regions.
  std::vector<uint8_t> cut = TableFile();
  wr_u32(cut.data() + T::kRegionCountAt, 0x01000000);
  ASSERT_EQ(0, Load(cut));
  EXPECT_EQ(nullptr, tmq_hwr_SelectPredictRegion(852001));
}

TEST_F(PredictTable, ADamagedRegionTableTurnsThePredictionOff) {
  std::vector<uint8_t> file = TableFile();
  // The records are sorted by code: 810000 is the first.
  const uint32_t first = rd_u32(file.data() + T::kHeaderSize + T::kRegionSubTableAt);
  file[first + 5] = '9';  // "MKFTL9"
  ASSERT_EQ(0, Load(file));
  EXPECT_EQ(nullptr, tmq_hwr_SelectPredictRegion(810000));
  EXPECT_EQ(nullptr, tmq_hwr_SelectPredictRegion(852001)) << "the file stays closed for the run";
  EXPECT_EQ(u"", Predict(u"沙"));
}

TEST_F(PredictTable, BlocksAndListsCutShortOrPointingAwayGiveNoCandidates) {
  std::vector<uint8_t> file = TableFile();
  ASSERT_EQ(0, Load(file));
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  const std::u16string whole = Predict(u"沙田");
  tmq_hwr_FreePredictTable();
  // Every cut of the file: answers are shorter or empty, never wrong in form.
  for (size_t size = T::kHeaderSize; size < file.size(); size += 7) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    if (Load(cut) != 0) continue;
    if (tmq_hwr_SelectPredictRegion(852001) == nullptr) continue;
    for (const char16_t* typed : {u"沙", u"沙田", u"沙田第"}) {
      const std::u16string got = Predict(typed);
      EXPECT_LE(got.size(), 3u);
    }
    tmq_hwr_FreePredictTable();
  }
  EXPECT_EQ(u"圍第頭", whole);
}

// The porting layer loads the table only when the corpus does not load, and
// frees what it loaded.
TEST_F(PredictTable, ThePortingLayerFallsBackToTheTableWhenTheCorpusDoesNotLoad) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("port_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  path_ = (folder / "tatotblx.pak").string();
  Write(TableFile());
  TmqPortUiOps ui{};
  ui.load_next_char_table = [](const char* path) -> int32_t { return tmq_hwr_LoadPredictCorpus(path) == 0 ? 1 : 0; };
  ui.free_next_char_table = tmq_hwr_FreePredictCorpus;
  ui.load_predict_table = tmq_hwr_LoadPredictTable;
  ui.free_predict_table = tmq_hwr_FreePredictTable;
  tmq_port_SetUiOps(&ui);
  tmq_port_SetFontFolder(folder.string().c_str());
  tmq_hwr_SetPredictCacheSize(0);  // the configuration turns the corpus off
  tmq_port_Init();
  EXPECT_TRUE(tmq_hwr_PredictTableInUse());
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  EXPECT_EQ(u"田角", Predict(u"沙"));
  tmq_port_Release();
  EXPECT_FALSE(tmq_hwr_PredictTableInUse());

  // With a corpus the table is not opened.
  tmq_hwr_SetPredictCacheSize(64);
  std::FILE* f = std::fopen((folder / "newtato.nlx").c_str(), "wb");
  const std::vector<uint8_t> corpus = textdata::WriteCorpusFile({{852001, {u"沙灣"}}});
  std::fwrite(corpus.data(), 1, corpus.size(), f);
  std::fclose(f);
  tmq_port_Init();
  EXPECT_FALSE(tmq_hwr_PredictTableInUse());
  ASSERT_NE(nullptr, tmq_hwr_SelectPredictRegion(852001));
  EXPECT_EQ(u"灣", Predict(u"沙"));
  tmq_port_Release();
  tmq_port_SetUiOps(nullptr);
  tmq_port_SetFontFolder("");
  std::filesystem::remove_all(folder);
}

}  // namespace
