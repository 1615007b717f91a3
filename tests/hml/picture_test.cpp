// Picture service: packages written by the independent writer, coded pictures, code ids.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "hml_test_util.h"
#include "support/hml_fixtures.h"
#include "util/byte_io.h"

using hmltest::HmlTest;

namespace {

// The seed shifts the whole pattern, and the i / 7 term keeps it from repeating every 256 bytes,
// so data taken from a wrong offset or picture shows up. With seed 1, byte 0 is 11 and byte 7 is
// (259 + 11 + 1) & 255 = 15.
std::vector<uint8_t> Bytes(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 37 + seed * 11 + i / 7) & 0xFF);
  return v;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  // compressBound gives the worst case. compress then overwrites n with the real length, and the
  // vector is cut to it.
  uLongf n = compressBound(raw.size());
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress(out.data(), &n, raw.data(), raw.size()), Z_OK);
  out.resize(n);
  return out;
}

int g_reads = 0;
// Counts the reads and passes them on unchanged. A test can so prove that an answer came from
// memory: the counter stands still.
size_t CountingRead(void* b, size_t s, size_t c, void* f) {
  ++g_reads;
  return tmq_hml_HostFileRead(b, s, c, f);
}

// Screen 64 x 32: a picture buffer of 1,024 bytes.
constexpr int kW = 64, kH = 32;

class PictureTest : public HmlTest {
 protected:
  void SetUp() override {
    HmlTest::SetUp();
    if (!hmltest::HaveTool("md5sum")) GTEST_SKIP() << "md5sum is not installed";
    TmqHmlHostOps ops{};
    ops.file_read = CountingRead;
    ops.message_box = hmltest::PopupLog::sink;
    tmq_hml_SetHostOps(&ops);
    g_reads = 0;
    // The sizes fall on both sides of the 1,024-byte picture buffer. The long ids below are those
    // that DescriptorKindsBecomeIds derives from its requests.
    raw_[100] = Bytes(300, 1);
    raw_[200] = Bytes(900, 2);
    raw_[300] = Bytes(5000, 3);  // larger than the picture buffer: stored in the large buffer
    raw_[20100000] = Bytes(64, 4);
    raw_[1234567] = Bytes(40, 5);
    raw_[2302211] = Bytes(44, 6);
    raw_[2500305] = Bytes(48, 7);
    raw_[2500025] = Bytes(52, 8);
    raw_[2104030] = Bytes(56, 9);
    std::vector<hmlfix::PackagePicture> pics;
    for (const auto& [id, data] : raw_) {
      hmlfix::PackagePicture p;
      p.id = id;
      // Width and f1 follow a known rule, so the tests can check that the record's fields arrive
      // along with the data.
      p.width = int16_t(id % 100);
      p.height = 7;
      p.data = data;
      p.f1 = 9;
      pics.push_back(p);
    }
    hmlfix::PackagePicture z;  // compressed
    z.id = 400;
    z.width = 20;
    z.height = 10;
    // Entered only after the loop, which would otherwise have stored it uncompressed as well. raw_
    // keeps the inflated bytes, because those are what a caller must get.
    raw_[400] = std::vector<uint8_t>(1000, 0x5A);
    raw_[400][17] = 3;
    z.data = Deflate(raw_[400]);
    // Marks the stored data as compressed; the pictures from the loop leave this field alone.
    z.f0 = 1;
    pics.push_back(z);
    ASSERT_TRUE(hmlfix::WritePicturePackage(Path("main.pkg"), pics));
    // The second package reuses id 100 with other content, so a test can see which package
    // answered.
    ASSERT_TRUE(hmlfix::WritePicturePackage(Path("night.pkg"), {{100, 1, 1, Bytes(30, 99), 0, 0, 0}}));
    // Room for a cache of 4,096 bytes, plus 16 to spare for the alignment.
    buffer_.assign(tmq_pic_BufferSize(kW, kH, 4096) + 16, 0);
    large_.assign(8192, 0);
  }
  void TearDown() override {
    // The service has been given both buffers, so it is closed and detached while they still
    // exist.
    tmq_pic_Close();
    tmq_pic_Detach();
    HmlTest::TearDown();
  }
  int32_t Init(uint32_t large_capacity = 8192) {
    // Aligned() moves the start up by at most 7 bytes. Giving 8 bytes less than the vector holds
    // keeps the end inside it.
    return tmq_pic_Init(kW, kH, Path("main.pkg").c_str(), Aligned(), uint32_t(buffer_.size() - 8), large_.data(),
                        large_capacity);
  }
  // Rounds up to the next multiple of 8: an address ending in 3 moves to 8, and one already
  // aligned stays.
  uint8_t* Aligned() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buffer_.data()) + 7) & ~uintptr_t(7)); }
  std::vector<uint8_t> Data(const TmqPicDescriptor& d, size_t n) { return std::vector<uint8_t>(d.data, d.data + n); }

  std::map<uint32_t, std::vector<uint8_t>> raw_;
  std::vector<uint8_t> buffer_, large_;
};

}  // namespace

TEST_F(PictureTest, PicturesResolveByIdWithTheirData) {
  ASSERT_EQ(Init(), 0);
  TmqPictureApi* s = tmq_pic_GetService();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ops.get_picture, &tmq_pic_GetPicture);
  EXPECT_EQ(s->picture_buffer_size, uint32_t(kW * kH / 2));
  EXPECT_EQ(tmq_pic_GetBuffer(), s->picture_buffer[0]);
  uint8_t *a = nullptr, *b = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(s->ops.get_info(&a, &b, &size), 0);
  // Both outputs name the same memory: there is one picture buffer, not a pair to swap between.
  EXPECT_EQ(a, b);
  EXPECT_EQ(size, 1024u);
  EXPECT_EQ(s->ops.get_info(&a, nullptr, &size), -1);

  for (uint32_t id : {100u, 200u, 300u, 400u}) {
    SCOPED_TRACE(id);
    TmqPicDescriptor d{};
    int32_t index = -1;
    // The third argument asks for the data too; with 0 only the record's fields are filled in.
    ASSERT_EQ(tmq_pic_GetPicture(int32_t(id), &index, 1, &d), 0);
    EXPECT_GE(index, 0);
    EXPECT_EQ(d.f1, id == 400 ? 0 : 9);
    EXPECT_EQ(Data(d, raw_[id].size()), raw_[id]);
    // A picture that fits 1,024 bytes lands in the picture buffer, and the one of 5,000 in the
    // large buffer. Each load reuses that memory, so data from an earlier answer has to be used or
    // copied before the next call.
    EXPECT_EQ(d.data, id == 300 ? large_.data() : s->picture_buffer[0]);
  }
  TmqPicDescriptor d{};
  int32_t index = -1;
  ASSERT_EQ(tmq_pic_GetPicture(200, &index, 0, &d), 0);
  EXPECT_EQ(d.width, 0);  // 200 % 100
  EXPECT_EQ(d.height, 7);
  EXPECT_EQ(d.size, 900u);
  // The index from the first answer skips the search.
  EXPECT_EQ(tmq_pic_GetPicture(200, &index, 0, nullptr), -1);
  // With -1 as index the picture is searched by id and its index written back. The descriptor may
  // be null then, unlike in the call with a known index, which has nothing else to deliver.
  int32_t fresh = -1;
  EXPECT_EQ(tmq_pic_GetPicture(200, &fresh, 0, nullptr), 0);
  EXPECT_EQ(fresh, index);
  EXPECT_EQ(tmq_pic_GetPicture(201, nullptr, 0, &d), -1);
  EXPECT_EQ(tmq_pic_GetPicture(700000000, nullptr, 0, &d), -1);
}

TEST_F(PictureTest, LargePicturesNeedAKnownLargeBuffer) {
  ASSERT_EQ(Init(4096), 0);  // smaller than the 5,000-byte picture
  TmqPicDescriptor d{};
  // Only the picture that does not fit fails, with 200007. The next call shows that the service
  // stays usable.
  EXPECT_EQ(tmq_pic_GetPicture(300, nullptr, 1, &d), 200007);
  EXPECT_EQ(tmq_pic_GetPicture(100, nullptr, 1, &d), 0);
}

TEST_F(PictureTest, CacheServesRepeatsAndEmptiesOnSwitch) {
  ASSERT_EQ(Init(), 0);
  TmqPictureApi* s = tmq_pic_GetService();
  TmqPicDescriptor d{};
  ASSERT_EQ(tmq_pic_GetPicture(100, nullptr, 1, &d), 0);
  ASSERT_EQ(tmq_pic_GetPicture(400, nullptr, 1, &d), 0);
  EXPECT_EQ(s->cache_items, 2u);
  // Taken after both pictures were loaded once. The repeats below must not raise it, so they are
  // served without a single file read.
  const int reads = g_reads;
  ASSERT_EQ(tmq_pic_GetPicture(400, nullptr, 1, &d), 0);
  EXPECT_EQ(Data(d, 1000), raw_[400]);  // inflated again from the cached compressed form
  ASSERT_EQ(tmq_pic_GetPicture(100, nullptr, 1, &d), 0);
  EXPECT_EQ(Data(d, 300), raw_[100]);
  EXPECT_EQ(g_reads, reads);
  // The cache of 4,096 bytes evicts old items to make room, never overflowing.
  for (uint32_t id : {200u, 300u, 20100000u, 1234567u, 2302211u, 200u, 100u}) {
    // Picture 300 has 5,000 bytes, more than the whole cache, and still has to load correctly. The
    // ids 200 and 100 come back at the end to be read again after others have taken space.
    ASSERT_EQ(tmq_pic_GetPicture(int32_t(id), nullptr, 1, &d), 0) << id;
    EXPECT_EQ(Data(d, raw_[id].size()), raw_[id]) << id;
    // The fill level counts 4-byte words, while the cache size is in bytes.
    EXPECT_LE(s->cache_words_used * 4, s->cache_size);
  }
  // Package switch: the cache is emptied; an index equal to the count selects nothing.
  ASSERT_EQ(tmq_pic_OpenAnotherPackage(Path("night.pkg").c_str()), 1);
  // Opening a package returns its index, which is what selecting takes.
  EXPECT_EQ(tmq_pic_SelectPackage(1), 1);
  EXPECT_EQ(s->cache_items, 0u);
  ASSERT_EQ(tmq_pic_GetPicture(100, nullptr, 1, &d), 0);
  // The same id was cached from the first package with 300 other bytes. Without the emptying, the
  // old picture would come back here.
  EXPECT_EQ(Data(d, 30), Bytes(30, 99));
  // With two packages open, 2 is accepted and returned, but no picture is found afterwards. Only 3
  // and -1 lie outside the range and give -3.
  EXPECT_EQ(tmq_pic_SelectPackage(2), 2);
  EXPECT_EQ(tmq_pic_GetPicture(100, nullptr, 1, &d), -1);
  EXPECT_EQ(tmq_pic_SelectPackage(3), -3);
  EXPECT_EQ(tmq_pic_SelectPackage(-1), -3);
}

TEST_F(PictureTest, DescriptorKindsBecomeIds) {
  ASSERT_EQ(Init(), 0);
  // Registers that a b of 5 stands for 1 when an id is built for kind 9.
  const int32_t pair[2] = {5, 1};
  EXPECT_EQ(tmq_pic_AddItem(pair), 0);
  EXPECT_EQ(tmq_pic_AddItem(nullptr), -1);
  // Kind 0 strings the numbers together: 1234 * 1000 + 5 * 100 + 6 * 10 + 7 = 1234567. Kind 9
  // gives 2300000 + 2 * 1000 + 2 * 100 + 1 * 10 + 1 = 2302211, where the 1 in the tens is the
  // mapped b.
  struct Case {
    TmqPicRequest r;
    int32_t id;  // expected id output (-7: untouched)
    uint32_t picture;
  } cases[] = {
      {{1234, 0, 5, 6, 7}, 1234567, 1234567},
      {{270, 3, 0, 0, 0}, -7, 20100000},       // heading 0: id output untouched
      {{12, 5, 0, 3, 0}, 2104030, 2104030},
      {{2, 9, 2, 5, 1}, 2302211, 2302211},     // b = 5 maps to 1 through the registered pair
      {{7, 10, 3, 0, 5}, 2503005, 0},
      {{7, 10, 0, 1, 5}, 2500025, 2500025},
      {{8, 10, 0, 1, 5}, 2500015, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r.code);
    // No request produces -7, so finding it afterwards means that the output was not written.
    int32_t id = -7;
    TmqPicDescriptor d{};
    const int32_t rc = tmq_pic_GetPictureByDesc(&c.r, &id, nullptr, 1, &d);
    // The id is reported even where no such picture exists, as for 2503005, so it alone is no sign
    // of success.
    EXPECT_EQ(id, c.id);
    if (c.picture) {
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(Data(d, raw_[c.picture].size()), raw_[c.picture]);
    } else {
      EXPECT_EQ(rc, -1);
    }
  }
  TmqPicRequest bad{3, 5, 0, 2, 0};
  EXPECT_EQ(tmq_pic_GetPictureByDesc(&bad, nullptr, nullptr, 0, nullptr), -1);
  TmqPicRequest unknown{2, 9, 0, 7, 0};  // b = 7 has no registered pair
  EXPECT_EQ(tmq_pic_GetPictureByDesc(&unknown, nullptr, nullptr, 0, nullptr), -1);
  // One pair is in the table already and the refused null took no place, so fifteen more fill its
  // sixteen places. Equal pairs are not merged: each takes a place of its own.
  for (int i = 1; i < 16; ++i) EXPECT_EQ(tmq_pic_AddItem(pair), 0);
  EXPECT_EQ(tmq_pic_AddItem(pair), -2);
}

TEST_F(PictureTest, BrokenPackagesAreRefused) {
  ASSERT_TRUE(hmlfix::WritePicturePackage(Path("broken.pkg"), {{1, 1, 1, Bytes(10, 1), 0, 0, 0}}, true));
  EXPECT_EQ(tmq_pic_Init(kW, kH, Path("broken.pkg").c_str(), Aligned(), uint32_t(buffer_.size() - 8), large_.data(),
                         8192),
            200005);
  // The service exists even though its package was refused, with a count of 0. That is why further
  // packages can be opened below without another Init.
  EXPECT_EQ(tmq_pic_GetService()->package_count, 0);
  EXPECT_EQ(tmq_pic_OpenAnotherPackage(Path("missing.pkg").c_str()), -2);
  // A picture record pointing outside the index.
  std::vector<uint8_t> pkg = hmltest::ReadAll(Path("night.pkg"));
  // The position of the index is stored at byte 60 of the package. The byte changed next lies in
  // its first record.
  const uint32_t index = ByteSpan(pkg.data(), pkg.size()).u32(60);
  pkg.at(index + 4) = 0xF0;
  ASSERT_TRUE(hmltest::WriteAll(Path("outside.pkg"), pkg));
  // (the digest does not cover the broken offset's effect: the writer's digest is recomputed)
  std::vector<uint8_t> range(pkg.begin() + index, pkg.begin() + index + 24);
  // The first 16 bytes of the package hold the MD5 of its index, here 24 bytes. Renewing it makes
  // the digest match again, so the refusal must come from the check of the record itself.
  uint8_t digest[16];
  ASSERT_TRUE(hmlfix::Md5Of(range, digest));
  std::memcpy(pkg.data(), digest, 16);
  ASSERT_TRUE(hmltest::WriteAll(Path("outside.pkg"), pkg));
  EXPECT_EQ(tmq_pic_OpenAnotherPackage(Path("outside.pkg").c_str()), -2);
  // The refused packages have taken no place, so the first good one gets index 0. The same file
  // may be opened repeatedly, each time under a new index, up to ten in all.
  ASSERT_EQ(tmq_pic_OpenAnotherPackage(Path("main.pkg").c_str()), 0);
  for (int i = 1; i < 10; ++i) ASSERT_EQ(tmq_pic_OpenAnotherPackage(Path("night.pkg").c_str()), i);
  EXPECT_EQ(tmq_pic_OpenAnotherPackage(Path("night.pkg").c_str()), -2);  // the eleventh
  // A null buffer and one of only 100 bytes are both refused with 200001, although the package is
  // good.
  EXPECT_EQ(tmq_pic_Init(kW, kH, Path("main.pkg").c_str(), nullptr, 100, nullptr, 0), 200001);
  EXPECT_EQ(tmq_pic_Init(kW, kH, Path("main.pkg").c_str(), Aligned(), 100, nullptr, 0), 200001);
}

namespace {

hmlfix::CodedPicture Coded(int32_t code, size_t n) {
  hmlfix::CodedPicture p;
  p.code = code;
  p.width = int16_t(code % 50);
  p.height = 3;
  // The code seeds the data, so the bytes alone tell which picture was delivered.
  p.data = Bytes(n, unsigned(code));
  return p;
}

int32_t g_kinds[8];
int32_t g_positions[7];
int g_mapper_set = 0;
// Answers only for the key that Key() returns. The opening code has to ask for the key and pass it
// on, or g_kinds stays unfilled.
int32_t* Kinds(uint32_t key) { return key == 77 ? g_kinds : nullptr; }
uint32_t Key() { return 77; }
// Keeps a copy of the seven positions for the test to check. A null file makes it fail.
int32_t Reload(void* file, const int32_t* positions) {
  std::memcpy(g_positions, positions, sizeof g_positions);
  return file ? 0 : -1;
}
int32_t SetMapper(int32_t (*m)(int32_t)) {
  // Records whether the function handed over is really the service's own mapping.
  g_mapper_set = m == &tmq_pic_MapId;
  return 0;
}

}  // namespace

TEST_F(HmlTest, CodedPictureLargerThanThePictureBufferIsCutToIt) {
  // A well-formed file whose picture (2,000 bytes) fits a slot but not the
  // 1,024-byte picture buffer of a 64 x 32 screen; no cache, so the picture
  // buffer ends the caller's block.
  std::array<std::vector<hmlfix::CodedPicture>, 14> desc;
  desc[0] = {Coded(5, 20), Coded(9, 2000)};
  ASSERT_TRUE(hmlfix::WriteCodedFile(Path("coded.qvd"), 3, desc));
  // The block has not one byte to spare, so writing the full 2,000 bytes would run past its end.
  // The check below makes sure that the division by 8 lost nothing.
  std::vector<uint64_t> block(tmq_pic_BufferSize(kW, kH, 0) / 8);
  ASSERT_EQ(block.size() * 8, tmq_pic_BufferSize(kW, kH, 0));
  // The missing picture package does not matter here: coded files need only a service that has
  // been set up.
  tmq_pic_Init(kW, kH, Path("none.pkg").c_str(), reinterpret_cast<uint8_t*>(block.data()), uint32_t(block.size() * 8),
               nullptr, 0);
  ASSERT_EQ(tmq_pic_OpenCodedPackage(Path("coded.qvd").c_str()), 0);
  TmqPicCodedState* st = &tmq_pic_GetService()->coded;
  const std::vector<uint8_t> whole = Bytes(2000, 9);
  const uint32_t reads = tmq_pic_CodedFileReads();
  for (int round = 0; round < 2; ++round) {  // from the file, then from its slot
    SCOPED_TRACE(round);
    int16_t w = 0, h = 0;
    uint32_t n = 0;
    const uint8_t* p = tmq_pic_FindCoded(st, 16, 9, &w, &h, &n);
    ASSERT_NE(p, nullptr);
    // The length returned is the one after the cut, so a caller that trusts it stays inside the
    // buffer.
    EXPECT_EQ(n, 1024u);
    EXPECT_EQ(std::vector<uint8_t>(p, p + n), std::vector<uint8_t>(whole.begin(), whole.begin() + 1024));
  }
  // One read for two rounds: the second was served from the slot, and it must be cut in the same
  // way.
  EXPECT_EQ(tmq_pic_CodedFileReads(), reads + 1);
  // The plain fixture is not the one that closes the service, so the test does it before its block
  // goes out of scope.
  tmq_pic_Close();
  tmq_pic_Detach();
}

TEST_F(PictureTest, CodedPicturesByTypeAndCode) {
  std::array<std::vector<hmlfix::CodedPicture>, 14> desc;
  desc[0] = {Coded(5, 20), Coded(9, 30)};                                    // type 16
  desc[1] = {Coded(1500000, 40), Coded(1234, 41), Coded(99, 42)};             // type 10 (category 1)
  desc[5] = {Coded(300, 50)};                                                 // type 1
  desc[6] = {Coded(10, 51), Coded(11, 52), Coded(20, 53), Coded(21, 54)};     // types 14 and 15
  // Five entries halve to 5 / 2 = 2: the codes 1 and 2 form the first half, 3 and 4 the second,
  // and 5 belongs to neither.
  desc[12] = {Coded(1, 60), Coded(2, 61), Coded(3, 62), Coded(4, 63), Coded(5, 64)};  // types 2 and 3, odd
  desc[13] = {Coded(44, 6000)};                                               // type 17, too big for a slot
  ASSERT_TRUE(hmlfix::WriteCodedFile(Path("coded.qvd"), 3, desc));
  // No call below names this file. Opening the coded file also loads codeid.qvd from the same
  // folder.
  ASSERT_TRUE(hmlfix::WriteCodeIdFile(Path("codeid.qvd"), {{12345678, 1234}, {23450000, 99}}));
  ASSERT_EQ(Init(8192), 0);
  TmqPicMapOps ops{Key, Kinds, Reload, SetMapper};
  // Has to come before the opening, since that is when the four functions are called and the
  // arrays checked below are filled.
  tmq_pic_SetMapOps(&ops);
  ASSERT_EQ(tmq_pic_OpenCodedPackage(Path("coded.qvd").c_str()), 0);
  EXPECT_EQ(g_kinds[0], 4604);
  EXPECT_EQ(g_kinds[6], 4191);
  EXPECT_EQ(g_positions[0], 216);
  EXPECT_EQ(g_positions[6], 300);
  EXPECT_EQ(g_mapper_set, 1);
  TmqPictureApi* s = tmq_pic_GetService();
  EXPECT_EQ(s->coded.format, 3);

  struct Case {
    TmqPicRequest r;
    int32_t code;  // 0: not found
  } cases[] = {
      {{300, 2, 0, 0, 0}, 300},   // category 2, kind 0: type 1
      {{2, 2, 0, 1, 0}, 2},       // variant 0: type 2, first half of descriptor 13
      {{4, 2, 0, 1, 1}, 4},       // variant 1: type 3, second half
      {{5, 2, 0, 1, 1}, 0},       // the odd last entry is dropped
      {{3, 2, 0, 1, 0}, 0},       // entry 3 belongs to the second half
      {{10, 4, 0, 0, 0}, 10},     // type 14: the whole table
      {{20, 4, 0, 1, 0}, 20},     // type 15: the second half
      {{10, 4, 0, 1, 0}, 0},
      {{44, 7, 0, 0, 0}, 44},     // type 17
      {{12345678, 1, 0, 0, 0}, 1234},    // code id mapping
      {{23451234, 1, 0, 0, 0}, 99},      // through the code rounded to 10,000
      {{99, 1, 0, 0, 0}, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r.code << " kind " << int(c.r.kind));
    TmqPicDescriptor d{};
    const int32_t rc = tmq_pic_GetPictureByDesc(&c.r, nullptr, nullptr, 1, &d);
    if (c.code == 0) {
      // A code that is not in the table gives 200007, while a request that has no table at all
      // gives 200006 further down.
      EXPECT_EQ(rc, 200007);
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(d.f0, 2);
    EXPECT_EQ(d.f2, 1);
    EXPECT_EQ(d.offset, 0u);
    EXPECT_EQ(d.width, c.code % 50);
    // The lengths that matter are fixed here: 6,000 for the cut picture, 41 and 42 for the two
    // reached through the mapping. The others take the length from the answer, so for them it is
    // the bytes that are compared.
    const size_t full = c.code == 44 ? 6000 : c.code == 1234 ? 41 : c.code == 99 ? 42 : d.size;
    const size_t n = full < 1024 ? full : 1024;  // a picture is cut at the picture buffer
    EXPECT_EQ(d.size, n);
    const std::vector<uint8_t> want = Bytes(full, unsigned(c.code));
    EXPECT_EQ(Data(d, n), std::vector<uint8_t>(want.begin(), want.begin() + int64_t(n)));
  }
  // Category 1 through the id form: key 1,500,000, kind 0 -> type 10.
  TmqPicDescriptor d{};
  ASSERT_EQ(tmq_pic_GetPicture(1500000000, nullptr, 1, &d), 0);
  EXPECT_EQ(Data(d, 40), Bytes(40, 1500000));
  TmqPicRequest bad{5, 8, 0, 0, 0};
  EXPECT_EQ(tmq_pic_GetPictureByDesc(&bad, nullptr, nullptr, 0, &d), 200006);  // no coded category 8
  TmqPicRequest negative{-5, 2, 0, 0, 0};
  EXPECT_EQ(tmq_pic_GetPictureByDesc(&negative, nullptr, nullptr, 0, &d), 200006);

  // Small coded pictures come from the slots the second time.
  const uint32_t reads = tmq_pic_CodedFileReads();
  // This picture was loaded in the loop above and is small enough to have stayed in a slot.
  TmqPicRequest again{300, 2, 0, 0, 0};
  ASSERT_EQ(tmq_pic_GetPictureByDesc(&again, nullptr, nullptr, 1, &d), 0);
  EXPECT_EQ(tmq_pic_CodedFileReads(), reads);
  // With 6,000 bytes this one never fits a slot, so each request reads the file again.
  TmqPicRequest big{44, 7, 0, 0, 0};
  ASSERT_EQ(tmq_pic_GetPictureByDesc(&big, nullptr, nullptr, 1, &d), 0);
  EXPECT_EQ(tmq_pic_CodedFileReads(), reads + 1);
  // The functions stay installed beyond this test unless they are taken out, and later tests would
  // call them.
  tmq_pic_SetMapOps(nullptr);
}

TEST_F(PictureTest, FormatOneAndBadCodedFiles) {
  std::array<std::vector<hmlfix::CodedPicture>, 14> desc;
  desc[0] = {Coded(5, 20)};
  desc[5] = {Coded(300, 50)};
  desc[1] = {Coded(7, 10)};  // descriptor 2 does not exist in format 1
  ASSERT_TRUE(hmlfix::WriteCodedFile(Path("f1.qvd"), 1, desc));
  ASSERT_TRUE(hmlfix::WriteCodedFile(Path("bad.qvd"), 2, desc, 0x12345678));
  ASSERT_EQ(Init(), 0);
  // Taken before the files are opened: the state is part of the service, and each opening fills it
  // in place.
  TmqPicCodedState* st = &tmq_pic_GetService()->coded;
  EXPECT_EQ(tmq_pic_OpenCodedPackage(Path("bad.qvd").c_str()), -1);
  EXPECT_EQ(tmq_pic_OpenCodedPackage(Path("missing.qvd").c_str()), -1);
  ASSERT_EQ(tmq_pic_OpenCodedPackage(Path("f1.qvd").c_str()), 0);
  EXPECT_EQ(st->format, 1);
  int16_t w, h;
  uint32_t n;
  EXPECT_NE(tmq_pic_FindCoded(st, 16, 5, &w, &h, &n), nullptr);
  EXPECT_NE(tmq_pic_FindCoded(st, 1, 300, &w, &h, &n), nullptr);
  // The picture with code 7 was handed to the writer, but in a table that format 1 does not have,
  // so no type may find it.
  for (int type = 2; type <= 10; ++type) EXPECT_EQ(tmq_pic_FindCoded(st, type, 7, &w, &h, &n), nullptr) << type;
  EXPECT_EQ(tmq_pic_FindCoded(st, 17, 5, &w, &h, &n), nullptr);
  EXPECT_EQ(tmq_pic_FindCoded(st, 99, 5, &w, &h, &n), nullptr);
  // Without a code-id file, codes stay as they are.
  EXPECT_EQ(tmq_pic_MapId(12345678), 12345678);
}

TEST_F(HmlTest, CodeIdMapping) {
  ASSERT_TRUE(hmlfix::WriteCodeIdFile(Path("codeid.qvd"), {{12345679, 7}, {20000000, 8}, {30010000, 9}}));
  // Only the folder of the path is used; the name is replaced by codeid.qvd. The backslash has to
  // count as a separator for this to work.
  EXPECT_EQ(tmq_pic_OpenCodeIdFile((dir_ + "\\anything.qvd").c_str()), 0);
  // The code is looked up first, then the code rounded down to 10,000, and if neither is there the
  // result is code / 10,000: 12345678 becomes 1234.
  EXPECT_EQ(tmq_pic_MapId(12345678), 1234);      // neither the code nor 12,340,000
  EXPECT_EQ(tmq_pic_MapId(12345679), 7);
  EXPECT_EQ(tmq_pic_MapId(20000000), 8);
  EXPECT_EQ(tmq_pic_MapId(30015555), 9);         // rounded down to 30,010,000
  EXPECT_EQ(tmq_pic_MapId(9999999), 9999999);    // never mapped
  // A pair count larger than the body is refused.
  ASSERT_TRUE(hmlfix::WriteCodeIdFile(Path("codeid.qvd"), {{12345679, 7}}, 100000));
  EXPECT_EQ(tmq_pic_OpenCodeIdFile(Path("x").c_str()), -1);
  // Text in place of a code id file has to be refused like the oversized count above.
  ASSERT_TRUE(hmltest::WriteText(Path("codeid.qvd"), std::string(100, 'Q')));
  EXPECT_EQ(tmq_pic_OpenCodeIdFile(Path("x").c_str()), -1);
  tmq_pic_FreeCodeIds();
  // Once the table is freed, the code comes back unchanged, without even the division by 10,000.
  EXPECT_EQ(tmq_pic_MapId(12345679), 12345679);
}

TEST(PictureMd5, Rfc1321Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [in, hex] : vectors) {
    // 32 digits and the terminator.
    char out[33];
    tmq_port_Md5HexLower(reinterpret_cast<const uint8_t*>(in), uint32_t(std::strlen(in)), out);
    EXPECT_STREQ(out, hex) << in;
  }
  char up[33];
  tmq_port_Md5HexUpper(reinterpret_cast<const uint8_t*>("abc"), 3, up);
  EXPECT_STREQ(up, "900150983CD24FB0D6963F7D28E17F72");
  // Two digits for each of the three bytes, and the terminator. The 0A shows that a leading zero
  // is kept.
  char hex[7];
  const uint8_t bytes[3] = {0x0A, 0xFF, 0x10};
  tmq_port_HexUpper(bytes, 3, hex);
  EXPECT_STREQ(hex, "0AFF10");
}

TEST_F(PictureTest, RandomDamageNeverCrashes) {
  std::array<std::vector<hmlfix::CodedPicture>, 14> desc;
  desc[0] = {Coded(5, 20), Coded(9, 30)};
  desc[12] = {Coded(1, 60), Coded(2, 61), Coded(3, 62)};
  desc[13] = {Coded(44, 100)};
  ASSERT_TRUE(hmlfix::WriteCodedFile(Path("c.qvd"), 3, desc));
  ASSERT_TRUE(hmlfix::WriteCodeIdFile(Path("codeid.qvd"), {{12345678, 1234}}));
  // The good files are read once and damaged as fresh copies, so the damage does not add up from
  // round to round.
  const std::vector<uint8_t> pkg = hmltest::ReadAll(Path("main.pkg")), coded = hmltest::ReadAll(Path("c.qvd")),
                             ids = hmltest::ReadAll(Path("codeid.qvd"));
  unsigned seed = 4242;
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  auto damage = [&](std::vector<uint8_t> v) {
    // Damage the index and table region mostly: that is what the readers trust.
    for (int k = 0, n = 1 + int(rnd() % 4); k < n; ++k) {
      // Half of the hits fall into the last 300 bytes, the other half anywhere. The min keeps the
      // subtraction from running below zero for a file shorter than that.
      const size_t at = rnd() % 2 ? v.size() - 1 - rnd() % std::min<size_t>(v.size(), 300) : rnd() % v.size();
      v[at] = uint8_t(rnd());
    }
    // About one file in six is also cut, possibly to nothing.
    if (rnd() % 6 == 0) v.resize(rnd() % v.size());
    return v;
  };
  for (int round = 0; round < 150; ++round) {
    ASSERT_TRUE(hmltest::WriteAll(Path("d.pkg"), damage(pkg)));
    ASSERT_TRUE(hmltest::WriteAll(Path("c.qvd"), damage(coded)));
    ASSERT_TRUE(hmltest::WriteAll(Path("codeid.qvd"), damage(ids)));
    // Lets go of the package of the round before, as the same buffers are set up anew. In the
    // first round there is nothing open yet, and Close has to cope with that too.
    tmq_pic_Close();
    const int32_t rc = tmq_pic_Init(kW, kH, Path("d.pkg").c_str(), Aligned(), uint32_t(buffer_.size() - 8),
                                    large_.data(), 8192);
    // The calls that follow run whatever the result was, so they also meet a service whose package
    // was refused.
    EXPECT_TRUE(rc == 0 || rc == 200004 || rc == 200005) << rc;
    tmq_pic_OpenCodedPackage(Path("c.qvd").c_str());
    TmqPicDescriptor d{};
    for (uint32_t id : {100u, 200u, 300u, 400u, 1234567u}) tmq_pic_GetPicture(int32_t(id), nullptr, 1, &d);
    for (int32_t code : {5, 9, 1, 2, 3, 44, 12345678}) {
      // Codes below 10 go to kind 2, where an odd one asks for the second variant table; the rest
      // go to kind 7. The answers are not checked, only that each call returns.
      TmqPicRequest r{code, int8_t(code < 10 ? 2 : 7), 0, int8_t(code % 2), 0};
      tmq_pic_GetPictureByDesc(&r, nullptr, nullptr, 1, &d);
    }
    tmq_pic_MapId(12345678);
  }
}
