// POI files searched in the caller's buffer, over the province POI file of
// compiled Sha Tin: a plain copy of it (its parts descrambled, as such files
// are stored) is sized, opened into a buffer of the caller's, searched by
// UTF-16 and 8-bit keywords, and its results and detail texts read; the
// scrambled original and damaged copies give statuses, never a crash.
#include "poi/caller_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "dal/data_path.h"
#include "formats/scramble.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_test_util.h"
#include "support/shared_data.h"
#include "util/byte_io.h"

namespace {

namespace L = poi_layout;
using poi_test::CompiledExtract;

const char* kShaTin = "osm/shatin.osm.bz2";
const std::u16string kMuseum = u"香港文化博物館 Hong Kong Heritage Museum";

class CallerFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present(kShaTin)) return;
    set_ = new CompiledExtract(kShaTin, false);
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA(kShaTin);
    ASSERT_TRUE(set_ != nullptr && set_->ok);
    const std::vector<int32_t> provinces = set_->provinces();
    ASSERT_FALSE(provinces.empty());
    char name[16];
    std::snprintf(name, sizeof name, "POI%02d.QVD", static_cast<int>(provinces.front()));
    scrambled_ = set_->file(name);
    plain_ = set_->file("plain_poi.qvd");
    // The set's scramble type, from the data engine over it.
    poi_test::Engine engine(set_->dir);
    TmqDalWork* w = tmq_dal_current();
    ASSERT_NE(w, nullptr);
    if (w->open_flag.load() == 0) tmq_dal_open_data_set(w);
    const int type = tmq_dal_get_scramble_type(&w->state, 3);
    std::vector<uint8_t> bytes = poi_test::read_bytes(scrambled_);
    ASSERT_GE(bytes.size(), static_cast<size_t>(L::province::kHeaderSize));
    const ByteSpan head(bytes.data(), bytes.size());
    const uint32_t table = head.u32(L::province::kBlockTable);
    const int32_t blocks = head.i32(L::province::kBlockCount);
    // Each block's name, detail and extra parts, descrambled in place.
    for (int32_t i = 0; i < blocks; ++i) {
      const int64_t at = table + int64_t{i} * L::province::kBlockSize;
      ASSERT_TRUE(head.has(at, L::province::kBlockSize));
      const struct {
        int offset, stored;
        bool wide;
      } parts[] = {{L::province::kBlockNameOffset, L::province::kBlockNameStored, false},
                   {L::province::kBlockDetailOffset, L::province::kBlockDetailStored, false},
                   {L::province::kBlockExtraOffset, L::province::kBlockExtraStored, true}};
      for (const auto& p : parts) {
        const uint32_t offset = head.u32(at + p.offset);
        const int64_t stored = p.wide ? head.i32(at + p.stored) : head.u16(at + p.stored);
        if (offset == 0 || stored <= 0) continue;
        ASSERT_TRUE(head.has(offset, stored));
        tmq_fmt_scramble_unit(bytes.data() + offset, static_cast<size_t>(stored), type);
      }
    }
    ASSERT_GE(type, 0);
    poi_test::write_bytes(plain_, bytes);
  }
  void TearDown() override {
    if (context_ != nullptr) tmq_poi_FileClose(context_);
  }
  // Opens a file into a fresh buffer, deliberately off the 8-byte grid.
  int open(const std::string& path, int32_t size) {
    buffer_.assign(static_cast<size_t>(size) + 3, 0xA5);
    context_ = buffer_.data() + 3;
    return tmq_poi_FileOpen(path.c_str(), context_, size);
  }
  static CompiledExtract* set_;
  std::string scrambled_, plain_;
  std::vector<uint8_t> buffer_;
  void* context_ = nullptr;
};
CompiledExtract* CallerFile::set_ = nullptr;

TEST_F(CallerFile, SizedOpenedSearchedAndReadInTheCallersBuffer) {
  const int32_t size = tmq_poi_FileWorkSize(plain_.c_str());
  ASSERT_GT(size, 0);
  EXPECT_EQ(tmq_poi_FileWorkSize((set_->dir + "/none.qvd").c_str()), -1);
  char title[32];
  ASSERT_EQ(tmq_poi_FileReadTitle(plain_.c_str(), title, sizeof title), 0);
  EXPECT_EQ(std::string(title).rfind("POI", 0), 0u) << title;
  char cut[3];
  ASSERT_EQ(tmq_poi_FileReadTitle(plain_.c_str(), cut, sizeof cut), 0);
  EXPECT_STREQ(cut, "PO");
  EXPECT_EQ(tmq_poi_FileReadTitle((set_->dir + "/none.qvd").c_str(), title, sizeof title), kTmqPoiNotFound);

  ASSERT_EQ(open(plain_, size), 0);
  EXPECT_EQ(tmq_poi_FileSetOwner(context_, 4711), 0);
  EXPECT_EQ(tmq_poi_FileOwner(context_), 4711);

  // The museum's point in the extract.
  const auto museum = std::find_if(set_->model.pois.begin(), set_->model.pois.end(),
                                   [](const mapc::Poi& p) { return p.name == kMuseum; });
  ASSERT_NE(museum, set_->model.pois.end());
  struct Case {
    int kind;
    const void* text;
  };
  const Case cases[] = {{0, u"heritage museum"}, {0, u"博物馆"}, {1, "heritage"}};
  for (const Case& c : cases) {
    const int32_t n = tmq_poi_FileKeywordSearch(context_, c.kind, c.text, 0, nullptr, 0, nullptr);
    ASSERT_GT(n, 0) << "kind " << c.kind;
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r;
      ASSERT_EQ(tmq_poi_FileGetResult(context_, i, &r), 0);
      if (std::u16string(r.name) != kMuseum.substr(0, 31)) continue;
      found = true;
      EXPECT_EQ(r.class_code, static_cast<uint32_t>(museum->poi_class));
      EXPECT_EQ(r.x, museum->pos.x);
      EXPECT_EQ(r.y, museum->pos.y);
      EXPECT_EQ(r.kind & 0xF, kTmqPoiSourceDistrict);
      // Its detail texts hold its whole name.
      const int32_t bytes = tmq_poi_FileGetDetailSize(context_, i);
      ASSERT_GT(bytes, 0);
      std::vector<uint8_t> texts(static_cast<size_t>(bytes));
      TmqPoiDetailEntry e;
      ASSERT_EQ(tmq_poi_FileGetDetailTexts(context_, i, &e, texts.data()), 0);
      ASSERT_NE(e.name, nullptr);
      std::u16string name;
      for (const uint8_t* p = e.name; p + 1 < texts.data() + texts.size() && (p[0] | p[1]) != 0; p += 2)
        name.push_back(static_cast<char16_t>(p[0] | p[1] << 8));
      EXPECT_EQ(name, kMuseum);
    }
    EXPECT_TRUE(found) << "kind " << c.kind << ", " << n << " results";
    // Beyond the results.
    TmqPoiResult r;
    EXPECT_EQ(tmq_poi_FileGetResult(context_, n, &r), kTmqPoiBadArgument);
    EXPECT_EQ(tmq_poi_FileGetResult(context_, -1, &r), kTmqPoiBadArgument);
    EXPECT_EQ(tmq_poi_FileGetDetailSize(context_, n), -1);
    TmqPoiDetailEntry e;
    uint8_t small[8];
    EXPECT_EQ(tmq_poi_FileGetDetailTexts(context_, n, &e, small), kTmqPoiBadArgument);
  }
  // Bad counts and texts.
  EXPECT_EQ(tmq_poi_FileKeywordSearch(context_, 0, u"a", -1, nullptr, 0, nullptr), -3);
  EXPECT_EQ(tmq_poi_FileKeywordSearch(context_, 0, u"a very long text of more than thirty", 0, nullptr, 0, nullptr),
            -3);

  EXPECT_EQ(tmq_poi_FileClose(context_), 0);
  // Closed: the buffer no longer stands for a file.
  EXPECT_EQ(tmq_poi_FileClose(context_), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_FileKeywordSearch(context_, 0, u"museum", 0, nullptr, 0, nullptr), -3);
  TmqPoiResult r;
  EXPECT_EQ(tmq_poi_FileGetResult(context_, 0, &r), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_FileSetOwner(context_, 1), kTmqPoiBadArgument);
  context_ = nullptr;
}

TEST_F(CallerFile, ShortBuffersMissingAndDamagedFilesGiveStatuses) {
  const int32_t size = tmq_poi_FileWorkSize(plain_.c_str());
  ASSERT_GT(size, 0);
  EXPECT_EQ(open(plain_, 1000), kTmqPoiNoMemory);
  context_ = nullptr;
  EXPECT_EQ(open(set_->dir + "/none.qvd", size), kTmqPoiNoData);
  context_ = nullptr;
  EXPECT_EQ(tmq_poi_FileOpen(nullptr, buffer_.data(), size), kTmqPoiBadArgument);

  // A header cut short: the file does not open as a POI file.
  std::vector<uint8_t> bytes = poi_test::read_bytes(plain_);
  const std::string damaged = set_->file("damaged.qvd");
  poi_test::write_bytes(damaged, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 50));
  EXPECT_EQ(tmq_poi_FileWorkSize(damaged.c_str()), -1);
  EXPECT_EQ(open(damaged, size), kTmqPoiWrongState);
  context_ = nullptr;

  // Tables past the end: 211, and the file stays open until it is closed;
  // searches find nothing.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + L::province::kHeaderSize);
  poi_test::write_bytes(damaged, cut);
  ASSERT_EQ(open(damaged, size), kTmqPoiWrongState);
  EXPECT_EQ(tmq_poi_FileKeywordSearch(context_, 0, u"museum", 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(tmq_poi_FileClose(context_), 0);
  context_ = nullptr;

  // The scrambled original read plain: its parts do not unpack, and what is
  // found is handed out or refused, never garbage read past the buffer.
  ASSERT_EQ(open(scrambled_, size), 0);
  for (const char16_t* text : {u"heritage", u"沙田", u"a"}) {
    const int32_t n = tmq_poi_FileKeywordSearch(context_, 0, text, 0, nullptr, 0, nullptr);
    ASSERT_GE(n, 0);
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r;
      const int rc = tmq_poi_FileGetResult(context_, i, &r);
      EXPECT_TRUE(rc == 0 || rc == kTmqPoiWrongState) << rc;
    }
  }
}

// The POI module's table hands the same operations out: slots 83 to 91.
TEST_F(CallerFile, TheModulesTableCarriesTheOperations) {
  TmqHcPoiApi t{};
  tmq_hc_poi_InstallApi(&t, 1);
  using SizeFn = int32_t (*)(const char*);
  using OpenFn = int (*)(const char*, void*, int32_t);
  using TitleFn = int (*)(const char*, char*, int32_t);
  using CloseFn = int (*)(void*);
  using SearchFn = int32_t (*)(void*, int, const void*, int32_t, const int32_t*, int32_t, const int32_t*);
  using ResultFn = int (*)(void*, int32_t, TmqPoiResult*);
  const int32_t size = reinterpret_cast<SizeFn>(t.slot[83])(plain_.c_str());
  EXPECT_EQ(size, tmq_poi_FileWorkSize(plain_.c_str()));
  char title[16];
  EXPECT_EQ(reinterpret_cast<TitleFn>(t.slot[85])(plain_.c_str(), title, sizeof title), 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  ASSERT_EQ(reinterpret_cast<OpenFn>(t.slot[84])(plain_.c_str(), buffer.data(), size), 0);
  const int32_t n = reinterpret_cast<SearchFn>(t.slot[88])(buffer.data(), 0, u"heritage", 0, nullptr, 0, nullptr);
  ASSERT_GT(n, 0);
  TmqPoiResult r;
  EXPECT_EQ(reinterpret_cast<ResultFn>(t.slot[89])(buffer.data(), 0, &r), 0);
  EXPECT_NE(r.name[0], 0);
  EXPECT_EQ(reinterpret_cast<CloseFn>(t.slot[86])(buffer.data()), 0);
}

}  // namespace
