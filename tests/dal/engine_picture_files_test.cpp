// Picture files "NAVIIMG%s.QVD", the picture directory of the data set, picture
// records of partitioned data sets and pictures by id: real PNG, JPEG and BMP
// images made by ImageMagick, written by the independent picture-file writer
// and read back byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/feature_query.h"
#include "dal/aux_db/picture_files.h"
#include "dal/aux_db/pictures.h"
#include "dal/data_path/public_entries.h"
#include "dal/base/records.h"
#include "dal/table_store/table_store.h"
#include "engine_test_util.h"
#include "support/picture_file_fixture.h"
#include "table_test_util.h"

using engine_test::Engine;
namespace pe_ = picfix::entry;
namespace pd = picfix::dir_fields;
namespace pb = picfix::block_header;

namespace {

// Seed of the keystream used for the picture files and the picture rows alike. It must not be 0,
// because key 0 leaves bytes unchanged and the tests would then pass without any descrambling.
constexpr uint32_t kKey = 0x5EED1234u;
// Written into the package file and later handed to tmq_dal_has_picture. A match lets the picture
// file answer, while any other text turns the search towards kind-1 blocks.
constexpr const char* kVersion = "PICTEST-2026-V1";

// An image made by ImageMagick, or empty when it cannot run.
std::vector<uint8_t> make_image(const std::string& dir, const std::string& spec, const std::string& format,
                                const std::string& name) {
  // The image is written next to the data set files for a moment, since dir is the test's own data
  // directory. It is read into memory and removed again before the data set is opened.
  std::string path = dir + "/" + name;
  // The "format:" prefix fixes the output format, so the result doesn't depend on the extension in
  // name.
  std::string cmd = "convert " + spec + " " + format + ":" + path + " >/dev/null 2>&1";
  // A missing program and a failed conversion end the same way, with an empty vector. Images::ok()
  // relies on that to decide whether a test can run.
  if (std::system(cmd.c_str()) != 0) return {};
  std::vector<uint8_t> bytes = engine_test::read_file(path);
  std::filesystem::remove(path);
  return bytes;
}

// Holds the source bytes that the reads are compared with. All four must exist, as the tests refer
// to them by fixed picture index and one gap would shift or empty an expected result.
struct Images {
  std::vector<uint8_t> png, jpg, bmp, png2;
  bool ok() const { return !png.empty() && !jpg.empty() && !bmp.empty() && !png2.empty(); }
  // The sizes in these commands are repeated by hand in pictures_of() and in several expectations,
  // so change them together. The seed keeps the random plasma image the same from run to run.
  explicit Images(const std::string& dir) {
    png = make_image(dir, "-size 64x48 gradient:red-blue", "png", "a.png");
    jpg = make_image(dir, "-seed 7 -size 40x30 plasma:fractal", "jpg", "b.jpg");
    bmp = make_image(dir, "-size 32x20 xc:orange", "bmp", "c.bmp");
    png2 = make_image(dir, "-size 20x16 pattern:checkerboard", "png", "d.png");
  }
};

// Width and height of a PNG from its IHDR chunk.
std::pair<int, int> png_size(const std::vector<uint8_t>& b) {
  // A PNG has an 8-byte signature, then a 4-byte length and the 4-byte name IHDR, so the width
  // starts at 16 and the height at 20. The last byte needed is 23, hence the minimum of 24.
  if (b.size() < 24) return {-1, -1};
  // PNG stores its numbers with the high byte first: 00 00 00 40 gives 64.
  auto be = [&](size_t at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
  return {be(16), be(20)};
}

// The pictures of the set-7 file: 1 PNG, 2 BMP (compressed), 3 JPEG, 4 no
// picture, 5 the second PNG.
std::vector<picfix::Picture> pictures_of(const Images& im) {
  // Picture indexes count from 1, so index i is p[i - 1]. The values are width, height, colour,
  // kind, data, the two display values and the flag for "no picture". Index 4 carries 16 bytes as
  // well as the flag, and reading it must still give 205.
  std::vector<picfix::Picture> p(5);
  p[0] = {64, 48, 0x112233, 3, im.png, 7, -7, false};
  p[1] = {32, 20, 0x445566, 0, im.bmp, 1, 2, false};
  p[2] = {40, 30, 0x778899, 1, im.jpg, 3, 4, false};
  p[3] = {10, 10, 0, 3, std::vector<uint8_t>(16, 1), 0, 0, true};
  p[4] = {20, 16, 0x0000FF, 3, im.png2, 5, 6, false};
  return p;
}

// The view ids are shared with the lookup tests. A pair is {picture index, kind}: view 1001 gives
// index 1 for kind 10 and index 2 for kind 20. A view's own pairs serve selector 0, its
// sub-entries serve the other selectors.
picfix::Directory directory_of() {
  picfix::Directory d;
  // Set id, width and height. The order matters: a request for 0 x 0 takes the first set listed,
  // 7, and not the lowest id. Set 3 is listed without a picture file, which lets a test match the
  // size and still fail to open.
  d.sets = {{7, 200, 150}, {3, 400, 300}};
  d.kinds = {10, 20};
  d.display_default = 77;
  picfix::View v1;
  v1.picture_id = 1001;
  v1.pairs = {{1, 10}, {2, 20}};
  picfix::View v2;
  v2.picture_id = 1002;
  v2.pairs = {{3, 10}, {5, 20}};
  for (int s = 1; s <= 16; ++s) {
    picfix::SubEntry e;
    // The selector sits in the low 16 bits and the upper half holds other bits. Selector 16 is
    // stored as 0x12340010, so a lookup that compared the whole word with 16 would miss it.
    e.code = s | (0x1234 << 16);
    // The last sub-entry alone differs from the others. For kind 10 it leads to index 5, while a
    // search that stopped too early would return index 3, the JPEG.
    e.pairs = s == 16 ? std::vector<std::pair<int32_t, int32_t>>{{5, 10}, {1, 20}}
                      : std::vector<std::pair<int32_t, int32_t>>{{3, 10}, {2, 20}};
    v2.subs.push_back(e);
  }
  picfix::View v3;  // its kind-10 picture holds nothing
  v3.picture_id = 1003;
  v3.pairs = {{4, 10}, {1, 20}};
  picfix::SubEntry fallback;
  // Selector 2 of this view first meets index 4, which holds nothing, and then falls back to index
  // 2 of the other kind. Selector 0 gets no such fallback: it ends with 205 although its second
  // pair names a readable picture.
  fallback.code = 2;
  fallback.pairs = {{4, 10}, {2, 20}};
  v3.subs = {fallback};
  picfix::View v4;  // pair count unlike the kind count
  v4.picture_id = 1004;
  // Three pairs against the two kinds in d.kinds make the record unusable, so even the kind-10
  // pair that looks valid gives 205.
  v4.pairs = {{1, 10}, {2, 20}, {3, 10}};
  d.views = {v1, v2, v3, v4};
  return d;
}

// A map-file data set: the main package file with the picture directory and
// the "S" picture file of set 7 (the plain name is absent).
struct PictureSet {
  // Must stay declared before images. Members are initialised in declaration order, and
  // images(dir) runs its commands in the directory that this member names.
  std::string dir;
  Images images;
  std::vector<picfix::Picture> pictures;
  // The intact picture file is kept in memory so that tests can write altered copies of it, or
  // store it under the plain name as well.
  std::vector<uint8_t> file;
  explicit PictureSet(const std::string& tag, const picfix::Directory& d = directory_of())
      : dir(engine_test::fresh_dir(tag)), images(dir) {
    // Without images nothing is written and pictures stays empty. A test therefore has to run
    // REQUIRE_IMAGES before it indexes pictures or opens the set.
    if (!images.ok()) return;
    pictures = pictures_of(images);
    file = picfix::write_picture_file(pictures, kKey);
    engine_test::write_file(dir + "/NAVIIMG07S.QVD", file);
    engine_test::write_file(dir + "/NAVIMAP.QVD", picfix::write_container(d, 2048, kVersion));
  }
};

// A work area whose picture reader is closed before the data set.
struct PictureEngine {
  // The destructor body runs before this member is destroyed, so the reader is closed while its
  // work area still exists. Calling the close after the engine had gone would touch a dead work
  // area.
  Engine e;
  PictureEngine(const std::string& dir, int64_t heap) : e(dir, heap) {}
  ~PictureEngine() { tmq_dal_close_picture_reader(e.work); }
  // Read afresh from the work area on each call. Take it again after another init instead of
  // keeping an old pointer.
  TmqDalPictureFile* p() const { return e.work->picture_file; }
};

// The buffer is borrowed, so buf must outlive the returned info and must not be resized meanwhile.
// room may be smaller than buf to provoke code 208, but must not be larger. The other fields start
// at zero.
TmqPictureInfo info_for(std::vector<uint8_t>& buf, int32_t room) {
  TmqPictureInfo info{};
  info.buffer = buf.data();
  info.capacity = room;
  return info;
}

// After a successful read capacity no longer holds the room offered but the number of bytes
// delivered. Use this after code 0, and refill info before another read, or the old length would
// pass as the room.
std::vector<uint8_t> got(const std::vector<uint8_t>& buf, const TmqPictureInfo& info) {
  return std::vector<uint8_t>(buf.begin(), buf.begin() + info.capacity);
}

// A block whose ref_count stays above 0 is still held by some fetch and can't be evicted. Calling
// this after failed reads as well shows that the error paths give their cell back.
bool all_released(const TmqDalWork* w) {
  for (int i = 0; i < w->cache.count; ++i)
    if (w->cache.entries[i].ref_count > 0) return false;
  return true;
}

// This has to be a macro: GTEST_SKIP returns from the function in which it is expanded, and from a
// helper function the test would carry on without its images.
#define REQUIRE_IMAGES(set) \
  if (!(set).images.ok()) GTEST_SKIP() << "ImageMagick convert is not available"

}  // namespace

// Descrambling a run of zeros yields the keystream itself, as XOR with 0 keeps a byte. The reader
// and the independent writer are each held to the same literal bytes, so an error common to both
// would still show.
TEST(PictureScramble, KnownAnswerOfTheKeystream) {
  // The keystream of key 0x5EED1234 over zeros (xorshift32 13/17/5, low byte).
  const std::vector<uint8_t> expect = {0x41, 0x6e, 0xd6, 0xbf, 0xa7, 0xd9, 0xff, 0x20};
  std::vector<uint8_t> mine(8, 0);
  tmq_dal_descramble_picture(kKey, mine.data(), 8);
  EXPECT_EQ(mine, expect);
  std::vector<uint8_t> theirs(8, 0);
  picfix::scramble(kKey, theirs);
  EXPECT_EQ(theirs, expect);
  tmq_dal_descramble_picture(0, mine.data(), 8);  // key 0 changes nothing
  EXPECT_EQ(mine, expect);
  tmq_dal_descramble_picture(kKey, mine.data(), 8);  // its own inverse
  EXPECT_EQ(mine, std::vector<uint8_t>(8, 0));
}

// Two digits is a minimum width, not a limit: 7 becomes 07 while 123 keeps its three digits.
TEST(PictureFiles, NameOfASetHasTwoDigitsAndRoomIsChecked) {
  char name[32];
  ASSERT_EQ(tmq_dal_picture_file_name_of_set(7, name, sizeof name, 0), 0);
  EXPECT_STREQ(name, "NAVIIMG07.QVD");
  ASSERT_EQ(tmq_dal_picture_file_name_of_set(7, name, sizeof name, 1), 0);
  EXPECT_STREQ(name, "NAVIIMG07S.QVD");
  ASSERT_EQ(tmq_dal_picture_file_name_of_set(123, name, sizeof name, 0), 0);
  EXPECT_STREQ(name, "NAVIIMG123.QVD");
  // "NAVIIMG07S.QVD" has 14 characters and the terminating zero makes 15. A room of 14 is refused
  // and 15 just fits.
  EXPECT_EQ(tmq_dal_picture_file_name_of_set(7, name, 14, 1), 208);  // needs 15
  EXPECT_EQ(tmq_dal_picture_file_name_of_set(7, name, 15, 1), 0);
}

// The size picks a set from the directory in the package file, and the set id then gives the
// picture file's name. Code 205 covers both a size that matches no set and a set whose file is
// missing, while a negative size is a bad argument, 210.
TEST(PictureFiles, SetChoiceOpensTheSFileAndRefusesBadSizes) {
  PictureSet set("pic_sets");
  REQUIRE_IMAGES(set);
  PictureEngine pe(set.dir, 4 << 20);
  EXPECT_EQ(tmq_dal_init_picture_reader(-2, 5), 210);
  EXPECT_EQ(tmq_dal_init_picture_reader(123, 45), 205);  // no set of that size
  EXPECT_EQ(tmq_dal_init_picture_reader(400, 300), 205);  // set 3 has no file
  // None of the failed choices may leave a half-open reader behind.
  EXPECT_FALSE(tmq_dal_picture_file_is_open(pe.e.work));
  ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);  // the first set
  TmqDalPictureFile* p = pe.p();
  EXPECT_EQ(p->set_id, 7);
  // Shows that the plain name was tried without success and the "S" name was used.
  EXPECT_EQ(p->s_file, 1);
  // The key was not passed to the reader. It comes out of the picture file that write_picture_file
  // made with kKey.
  EXPECT_EQ(p->scramble_key, kKey);
  EXPECT_EQ(p->display_default, 77);
  ASSERT_EQ(p->kind_count, 2);
  EXPECT_EQ(p->kind_ids[0], 10);
  EXPECT_EQ(p->kind_ids[1], 20);
  ASSERT_EQ(tmq_dal_init_picture_reader(200, 150), 0);
  EXPECT_EQ(pe.p()->set_id, 7);
  // The plain name wins over the "S" file when both exist.
  engine_test::write_file(set.dir + "/NAVIIMG07.QVD", set.file);
  // The same size again, with a reader already open: the choice is made anew and the file names
  // are tried again, so the plain file that has just appeared is now found.
  ASSERT_EQ(tmq_dal_init_picture_reader(200, 150), 0);
  EXPECT_EQ(pe.p()->s_file, 0);
}

TEST(PictureFiles, PicturesByIndexComeBackByteForByte) {
  PictureSet set("pic_index");
  REQUIRE_IMAGES(set);
  PictureEngine pe(set.dir, 4 << 20);
  uint8_t entry[pe_::kSize];
  // Filled with a pattern first, so that the zeros expected below prove that the call cleared the
  // entry and did not merely leave it alone.
  memset(entry, 0xAA, sizeof entry);
  EXPECT_EQ(tmq_dal_get_picture_entry(1, entry), 0);  // no picture file open yet
  EXPECT_EQ(std::vector<uint8_t>(entry, entry + pe_::kSize), std::vector<uint8_t>(pe_::kSize, 0));
  ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
  EXPECT_EQ(tmq_dal_get_picture_entry(1, entry), 0);
  EXPECT_EQ(rd_i16(entry + pe_::kWidth), 64);
  // Reading an entry also reports "no picture" for index 4, before any picture bytes are asked
  // for.
  EXPECT_EQ(tmq_dal_get_picture_entry(4, entry), 205);
  TmqDalWork* w = pe.e.work;
  std::vector<uint8_t> buf(100000);
  for (int index = 1; index <= 5; ++index) {
    if (index == 4) continue;
    const picfix::Picture& pic = set.pictures[static_cast<size_t>(index - 1)];
    TmqPictureInfo info = info_for(buf, static_cast<int32_t>(buf.size()));
    ASSERT_EQ(tmq_dal_read_picture_data(w, index, &info), 0) << index;
    EXPECT_EQ(info.width, pic.width);
    EXPECT_EQ(info.height, pic.height);
    EXPECT_EQ(info.value12, pic.colour);
    // value20 is the size of the finished image. For the BMP at index 2 that is the unpacked size,
    // not the smaller number of bytes stored.
    EXPECT_EQ(info.value20, static_cast<int32_t>(pic.data.size()));
    EXPECT_EQ(info.kind, pic.kind);
    EXPECT_EQ(info.display1, pic.display1);
    EXPECT_EQ(info.display2, pic.display2);
    EXPECT_EQ(got(buf, info), pic.data) << index;
  }
  // The PNG's own header agrees with the entry.
  EXPECT_EQ(png_size(set.images.png), std::make_pair(64, 48));
  // The pair of buffer and room decides what is asked. No buffer with room 0 is a size query and
  // succeeds; no buffer with room 500 is contradictory and gives 208, as a short buffer does.
  struct Case {
    const char* what;
    int32_t index;
    bool buffer;
    int32_t room;  // -1: the picture's size less one
    int rc;
  } cases[] = {
      {"index 0", 0, true, 100000, 210},       {"no picture", 4, true, 100000, 205},
      {"past the file", 1000000, true, 100000, 210}, {"size query", 1, false, 0, 0},
      {"one byte short", 1, true, -1, 208},     {"one byte short, compressed", 2, true, -1, 208},
      {"room without buffer", 1, false, 500, 208},
  };
  for (const Case& c : cases) {
    int32_t room = c.room;
    // Room is measured against the finished image. For the packed BMP one byte less than its
    // unpacked size must fail, even though the stored bytes would fit.
    if (room < 0) room = static_cast<int32_t>(set.pictures[static_cast<size_t>(c.index - 1)].data.size()) - 1;
    TmqPictureInfo info = info_for(buf, room);
    if (!c.buffer) info.buffer = nullptr;
    EXPECT_EQ(tmq_dal_read_picture_data(w, c.index, &info), c.rc) << c.what;
    // Codes 0 and 208 both fill in the dimensions and the size, so a caller can allocate from
    // value20 and ask again.
    if (c.rc == 0 || c.rc == 208) {
      EXPECT_EQ(info.width, set.pictures[static_cast<size_t>(c.index - 1)].width) << c.what;
      EXPECT_EQ(info.value20, static_cast<int32_t>(set.pictures[static_cast<size_t>(c.index - 1)].data.size()));
    } else {
      // On the other codes the fields are reset to fixed values, and a caller can't mistake
      // leftovers of an earlier picture for a result.
      EXPECT_EQ(info.width, -1) << c.what;
      EXPECT_EQ(info.value12, 0xFF0000) << c.what;
      EXPECT_EQ(info.value24, -1) << c.what;
    }
  }
  EXPECT_EQ(tmq_dal_read_picture_data(w, 1, nullptr), 210);
  // Raw: the stored bytes, compressed ones left packed, scrambled ones clear.
  for (int index : {1, 2, 3}) {
    const picfix::Picture& pic = set.pictures[static_cast<size_t>(index - 1)];
    TmqPictureInfo info = info_for(buf, static_cast<int32_t>(buf.size()));
    ASSERT_EQ(tmq_dal_read_picture_raw(index, &info), 0);
    // Kind 0 is the packed form, so the raw read is compared with what the writer stored for it.
    // The other kinds come out descrambled and equal the source image.
    std::vector<uint8_t> expect = pic.kind == 0 ? picfix::stored_bytes(pic, kKey) : pic.data;
    EXPECT_EQ(got(buf, info), expect) << index;
    // In a raw read value20 is the length of the raw bytes, unlike the decoding read, where it is
    // the unpacked size.
    EXPECT_EQ(info.value20, static_cast<int32_t>(expect.size()));
  }
}

TEST(PictureFiles, LoadByViewUsesKindsSelectorsAndTheFallback) {
  PictureSet set("pic_views");
  REQUIRE_IMAGES(set);
  PictureEngine pe(set.dir, 4 << 20);
  std::vector<uint8_t> buf(100000);
  TmqPictureInfo info = info_for(buf, 100000);
  EXPECT_EQ(tmq_dal_load_picture(1001, 10, 0, &info), 205);  // no picture file open
  ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
  // The traced path is id to view, selector to pairs, kind to index, index to picture. For 1002,
  // kind 10, selector 16, the sub-entry's pairs are {5,10} and {1,20}, so index 5, the second PNG,
  // is expected. Kind 20 with the same selector leads to index 1.
  struct Case {
    int32_t id;
    int kind, selector, rc;
    const std::vector<uint8_t>* data;
  } cases[] = {
      {1001, 10, 0, 0, &set.images.png},  {1001, 20, 0, 0, &set.images.bmp},
      {1001, 30, 0, 205, nullptr},        // no pair of that kind
      {1002, 10, 0, 0, &set.images.jpg},  {1002, 10, 16, 0, &set.images.png2},  // 16th sub-entry
      {1002, 20, 16, 0, &set.images.png}, {1002, 20, 5, 0, &set.images.bmp},
      {1002, 10, 17, 205, nullptr},       // no sub-entry for the selector
      {1003, 10, 0, 205, nullptr},        // the pair of the kind holds no picture
      {1003, 10, 2, 0, &set.images.bmp},  // then any pair that reads
      {1004, 10, 0, 205, nullptr},        // three pairs for two kinds
      {4242, 10, 0, 205, nullptr},        // no such view
  };
  for (const Case& c : cases) {
    // Needed before every load, because the previous one replaced capacity with its own result.
    info = info_for(buf, 100000);
    EXPECT_EQ(tmq_dal_load_picture(c.id, c.kind, c.selector, &info), c.rc) << c.id << "/" << c.kind << "/" << c.selector;
    if (c.data != nullptr) {
      EXPECT_EQ(got(buf, info), *c.data) << c.id << "/" << c.kind << "/" << c.selector;
      // value24 returns the picture id that was asked for, not the index inside the picture file.
      EXPECT_EQ(info.value24, c.id);
    } else {
      EXPECT_EQ(info.width, -1);
    }
  }
  // A repeated load is answered from the position cache: no view record and
  // no file read is needed for the entry the window already holds.
  TmqDalPictureFile* p = pe.p();
  // Both counters are taken before the repeat, so the checks below don't depend on how many
  // lookups the table above made.
  int64_t hits = p->position_hits, reads = p->view_reads;
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_load_picture(1002, 10, 16, &info), 0);
  EXPECT_EQ(p->position_hits, hits + 1);
  EXPECT_EQ(p->view_reads, reads);
  EXPECT_EQ(got(buf, info), set.images.png2);
  // A failed lookup leaves the caches as they were.
  int positions = p->position_count, views = p->view_count;
  info = info_for(buf, 100000);
  EXPECT_EQ(tmq_dal_load_picture(4242, 10, 0, &info), 205);
  EXPECT_EQ(p->position_count, positions);
  EXPECT_EQ(p->view_count, views);
  // A buffer too small says so and carries the dimensions.
  info = info_for(buf, 10);
  // The too-small buffer is found out after the position lookup, which is why the width and height
  // are known here.
  EXPECT_EQ(tmq_dal_load_picture(1001, 10, 0, &info), 208);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  // The raw loader leaves compressed pictures packed.
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_load_picture_record(1001, 20, 0, &info), 0);
  EXPECT_EQ(got(buf, info), picfix::stored_bytes(set.pictures[1], kKey));
  EXPECT_EQ(info.kind, 0);
}

TEST(PictureFiles, CachesHoldSixtyFourEntriesNewestFirst) {
  picfix::Directory d = directory_of();
  // The standard views are replaced by 70 of one shape, six more than the caches hold.
  d.views.clear();
  for (int i = 0; i < 70; ++i) {
    picfix::View v;
    v.picture_id = 3000 + i;
    // The index runs 1, 2, 3, 1 and so on: i = 0 gives the PNG, 1 the BMP, 2 the JPEG. Index 4,
    // which holds no picture, is not reached, so all 70 loads must succeed.
    v.pairs = {{1 + i % 3, 10}, {5, 20}};
    d.views.push_back(v);
  }
  PictureSet set("pic_cache", d);
  REQUIRE_IMAGES(set);
  PictureEngine pe(set.dir, 4 << 20);
  ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
  TmqDalPictureFile* p = pe.p();
  std::vector<uint8_t> buf(100000);
  for (int i = 0; i < 70; ++i) {
    TmqPictureInfo info = info_for(buf, 100000);
    ASSERT_EQ(tmq_dal_load_picture(3000 + i, 10, 0, &info), 0) << i;
  }
  // Seventy ids, 3000 to 3069, went through 64 places. The newest stands at position 0, and
  // position 63 holds 3069 - 63 = 3006, so 3000 to 3005 have dropped out.
  EXPECT_EQ(p->position_count, 64);
  EXPECT_EQ(p->view_count, 64);
  EXPECT_EQ(p->positions[0].picture, 3069);
  EXPECT_EQ(p->positions[63].picture, 3006);
  // The newest is a hit; the oldest fell out and is looked up again.
  int64_t hits = p->position_hits, reads = p->view_reads;
  TmqPictureInfo info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_load_picture(3069, 10, 0, &info), 0);
  EXPECT_EQ(p->position_hits, hits + 1);
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_load_picture(3000, 10, 0, &info), 0);
  EXPECT_EQ(p->position_hits, hits + 1);
  EXPECT_EQ(p->view_reads, reads + 2);  // the head record 1, then view 3000
  // View 3000 was made with i = 0 and thus points to index 1. The second lookup must end at the
  // same picture as the first, and its position moves to the front.
  EXPECT_EQ(got(buf, info), set.images.png);
  EXPECT_EQ(p->positions[0].picture, 3000);
  // A count found out of range starts the cache afresh.
  p->position_count = 65;
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_load_picture(3001, 10, 0, &info), 0);
  EXPECT_EQ(p->position_count, 1);
  // Reading the view table through the window: the table is read once.
  int64_t fills = tmq_dal_window_fill_count();
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_load_picture(3002, 10, 0, &info), 0);
  // Looking up a view not in the cache and reading its picture may refill the file window twice at
  // most. Reading the view table record by record from disk would go over this bound.
  EXPECT_LE(tmq_dal_window_fill_count() - fills, 2);
}

TEST(PictureFiles, CorruptAndTruncatedFilesGiveTheirCodes) {
  PictureSet set("pic_corrupt");
  REQUIRE_IMAGES(set);
  // Takes the bytes by value and returns the changed copy, so the original file stays intact for
  // the next case.
  auto patch32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    wr_u32(b.data() + at, v);
    return b;
  };
  const std::vector<uint8_t>& f = set.file;
  // Entry i of the file lies at i x its size.
  constexpr size_t e1 = pe_::kSize, e2 = 2 * pe_::kSize;
  // File offset of the first picture's bytes, read from its entry. The first case keeps ten bytes
  // beyond it, so the entry is whole and the picture is not.
  uint32_t first_data = rd_u32(f.data() + e1 + pe_::kOffset);
  // The storage word holds the kind in its low byte and the length in the upper 24 bits. The value
  // 3 | 0xFFFFFF00 therefore keeps kind 3 and raises the length to 16777215, far past the end of
  // the file.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t index;
    // The two readers differ on purpose. Bytes that can't be fetched give 209 from the decoding
    // read and 202 from the raw read. A wrong unpacked size or damaged packed bytes are noticed by
    // the decoding read, while the raw read returns the stored bytes with 0.
    int data_rc, raw_rc;
  } cases[] = {
      {"cut inside the first picture", std::vector<uint8_t>(f.begin(), f.begin() + first_data + 10), 1, 209, 202},
      {"cut inside the entries", std::vector<uint8_t>(f.begin(), f.begin() + e1 + 30), 2, 210, 210},
      {"offset past the end", patch32(f, e1 + pe_::kOffset, 0x7FFFFFF0u), 1, 209, 202},
      {"negative offset", patch32(f, e1 + pe_::kOffset, 0xFFFFFFF0u), 1, 209, 202},
      {"stored length past the end", patch32(f, e1 + pe_::kStorage, 3u | 0xFFFFFF00u), 1, 209, 202},
      {"negative unpacked size", patch32(f, e2 + pe_::kUnpacked, 0x80000000u), 2, 205, 205},
      {"stored length unlike the size",
       patch32(f, e1 + pe_::kUnpacked, static_cast<uint32_t>(set.images.png.size() - 1)), 1, 209, 0},
      {"compressed bytes damaged",
       [&] {
         std::vector<uint8_t> b = f;
         uint32_t at = rd_u32(f.data() + e2 + pe_::kOffset);
         // The first two packed bytes are left alone and the next 38 are altered, so entry, offset
         // and length remain valid and the fault appears during unpacking.
         for (uint32_t i = 2; i < 40; ++i) b[at + i] ^= 0x5A;
         return b;
       }(),
       2, 209, 0},
  };
  std::vector<uint8_t> buf(100000);
  for (const Case& c : cases) {
    engine_test::write_file(set.dir + "/NAVIIMG07S.QVD", c.file);
    // Created after the file is written and destroyed at the end of the round, so each case opens
    // its own file with empty caches.
    PictureEngine pe(set.dir, 4 << 20);
    // Opening succeeds in all these cases, since the head of the file is intact. The damage comes
    // to light when the picture is read.
    ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0) << c.what;
    TmqPictureInfo info = info_for(buf, 100000);
    EXPECT_EQ(tmq_dal_read_picture_data(pe.e.work, c.index, &info), c.data_rc) << c.what;
    info = info_for(buf, 100000);
    EXPECT_EQ(tmq_dal_read_picture_raw(c.index, &info), c.raw_rc) << c.what;
  }
  // A picture file shorter than its head, and a package file without a whole directory.
  engine_test::write_file(set.dir + "/NAVIIMG07S.QVD", std::vector<uint8_t>(f.begin(), f.begin() + 20));
  {
    // The inner block closes the reader before the good file is written back over the short one.
    PictureEngine pe(set.dir, 4 << 20);
    EXPECT_EQ(tmq_dal_init_picture_reader(0, 0), 205);
    EXPECT_FALSE(tmq_dal_picture_file_is_open(pe.e.work));
  }
  engine_test::write_file(set.dir + "/NAVIIMG07S.QVD", f);
  std::vector<uint8_t> pkg = engine_test::read_file(set.dir + "/NAVIMAP.QVD");
  struct PackageCase {
    const char* what;
    std::vector<uint8_t> bytes;
    // Opening needs the set table, so damage there fails at init. The view and kind tables are
    // used when a picture is looked up, so damage to them lets init pass and shows up in the load.
    int init_rc, load_rc;
  } packages[] = {
      {"directory cut", std::vector<uint8_t>(pkg.begin(), pkg.begin() + 80), 205, 205},
      {"set table past the end", patch32(pkg, pd::kAt + pd::kSetTable, 0x7FFFFFF0u), 205, 205},
      {"view table size past the end",
       [&] {
         std::vector<uint8_t> b = pkg;
         const uint32_t views = rd_u32(pkg.data() + pd::kAt + pd::kViewTable);
         // The table size is kept one record past the start of the view table. An exaggerated
         // value is tolerated: opening and loading 1001 both still succeed. An offset past the end
         // gives 205 instead, and an offset of 0, meaning no view table, gives 213.
         wr_u32(b.data() + views + picfix::view::kSize + picfix::view::kTableSize, 0x7FFFFFF0u);
         return b;
       }(),
       0, 0},
      {"view table past the end", patch32(pkg, pd::kAt + pd::kViewTable, 0x7FFFFFF0u), 0, 205},
      {"no view table", patch32(pkg, pd::kAt + pd::kViewTable, 0), 0, 213},
      {"kind table past the end", patch32(pkg, pd::kAt + pd::kKindTable, 0x7FFFFFF0u), 0, 205},
  };
  for (const PackageCase& c : packages) {
    engine_test::write_file(set.dir + "/NAVIMAP.QVD", c.bytes);
    PictureEngine pe(set.dir, 4 << 20);
    EXPECT_EQ(tmq_dal_init_picture_reader(0, 0), c.init_rc) << c.what;
    TmqPictureInfo info = info_for(buf, 100000);
    // Called even when init failed. With no reader open the load has to answer with 205.
    EXPECT_EQ(tmq_dal_load_picture(1001, 10, 0, &info), c.load_rc) << c.what;
  }
}

TEST(PictureFiles, DamagedBytesNeverCrashTheReader) {
  PictureSet set("pic_fuzz");
  REQUIRE_IMAGES(set);
  std::vector<uint8_t> pkg = engine_test::read_file(set.dir + "/NAVIMAP.QVD");
  // A fixed seed makes every run damage the same bytes, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after a short cycle, so the upper ones are used.
    return seed >> 8;
  };
  std::vector<uint8_t> buf(100000);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> f = set.file, g = pkg;
    // The first 24 bytes are spared, and the damage falls within the next 200 bytes or fewer if
    // the file is shorter. That concentrates it near the front of the file, where the entries
    // begin.
    for (int k = 0; k < 6; ++k) f[24 + next() % (f.size() - 24 < 200 ? f.size() - 24 : 200)] = static_cast<uint8_t>(next());
    // In the package file the first 64 bytes are kept and the damage may land anywhere after them.
    for (int k = 0; k < 6; ++k) g[64 + next() % (g.size() - 64)] = static_cast<uint8_t>(next());
    engine_test::write_file(set.dir + "/NAVIIMG07S.QVD", f);
    engine_test::write_file(set.dir + "/NAVIMAP.QVD", g);
    PictureEngine pe(set.dir, 4 << 20);
    // The result is ignored deliberately: damaged tables may make it fail, and the loads below
    // must cope with an open reader as well as with none.
    tmq_dal_init_picture_reader(0, 0);
    for (int32_t id : {1001, 1002, 1003}) {
      for (int sel : {0, 2, 16}) {
        TmqPictureInfo info = info_for(buf, 100000);
        int rc = tmq_dal_load_picture(id, 10, sel, &info);
        // Any of the known codes is acceptable, as the outcome depends on which bytes were hit.
        // What matters is a defined answer and, on success, a length within the room offered.
        EXPECT_TRUE(rc == 0 || rc == 205 || rc == 208 || rc == 209 || rc == 210 || rc == 213) << rc;
        if (rc == 0) { EXPECT_LE(info.capacity, 100000); }
        info = info_for(buf, 100000);
        tmq_dal_load_picture_record(id, 20, sel, &info);
      }
    }
  }
}

// Four sources can answer a request by id: the picture file's loader, a block taken from that
// file, the block cache and the download buffer. The test gives id 1001 different images in the
// file and in the buffer, so the bytes returned tell which one was used.
TEST(EnginePictureFiles, PictureFileAnswersWhileTheVersionMatches) {
  PictureSet set("pic_version");
  REQUIRE_IMAGES(set);
  PictureEngine pe(set.dir, 8 << 20);
  TmqDalWork* w = pe.e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(tmq_dal_open_dbuf(w, set.dir.c_str()), 0);
  ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
  // A kind-1 block of the same picture id, with other data, in the download buffer.
  std::vector<uint8_t> block =
      picfix::picture_block(20, 16, 0, static_cast<int32_t>(set.images.png2.size()), 0, 3, set.images.png2);
  TmqFeatureKey key;
  // Mind the argument order: this key takes the kind before the selector, while
  // tmq_dal_get_picture takes the selector before the kind. Here they are kind 10 and selector 0
  // in both calls.
  tmq_dal_make_key1(1001, 0, 10, 0, &key);
  ASSERT_EQ(tmq_dal_store_key_block(&key, block.data(), static_cast<int32_t>(block.size())), 0);
  std::vector<uint8_t> buf(100000);
  // No version given yet: the picture file answers.
  TmqPictureInfo info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_get_picture(0, 1001, 0, 10, &info), 0);
  EXPECT_EQ(got(buf, info), set.images.png);
  // Without an info the call just reports whether the picture can be found.
  EXPECT_EQ(tmq_dal_get_picture(0, 1001, 0, 10, nullptr), 0);
  // This call also records the version in the work area, which changes how later
  // tmq_dal_get_picture calls search.
  EXPECT_EQ(tmq_dal_has_picture(kVersion, 0, 1001, 0, 10), 1);
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_get_picture(0, 1001, 0, 10, &info), 0);
  EXPECT_EQ(got(buf, info), set.images.png);
  // Another version: the picture file's own loader is passed over and the
  // picture is asked for as a kind-1 block. In map-file form the query takes
  // that block from the open picture file (before the download buffer): the
  // stored record behind a 40-byte header, left in the block cache.
  EXPECT_EQ(tmq_dal_has_picture("PICTEST-2025-V0", 0, 1001, 0, 10), 1);  // the stored block
  // With a foreign version this question is answered from the stored blocks, and 1002 has none.
  // The fetch of 1002 further down succeeds all the same, because it may take the record from the
  // open picture file.
  EXPECT_EQ(tmq_dal_has_picture("PICTEST-2025-V0", 0, 1002, 0, 10), 0);
  EXPECT_STREQ(w->picture_version, "PICTEST-2025-V0");
  // Nothing is cached yet, which shows that the loads so far went through the picture file's own
  // loader and that asking for existence left no block behind.
  EXPECT_EQ(tmq_dal_check_cached_block(w, &key, nullptr), -1);
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_get_picture(0, 1001, 0, 10, &info), 0);
  EXPECT_EQ(got(buf, info), set.images.png);
  TmqDalBlock* cached = nullptr;
  // Looks at the cached block without holding it: the check for released blocks below passes with
  // no give-back in between.
  ASSERT_EQ(tmq_dal_check_cached_block(w, &key, &cached), 1);
  // The block's length is the header plus the data size stated in that header, so the two can't
  // disagree unnoticed.
  EXPECT_EQ(cached->length, static_cast<int32_t>(pb::kSize) + rd_i32(cached->data + pb::kDataSize));
  EXPECT_EQ(rd_i16(cached->data + pb::kWidth), info.width);
  EXPECT_EQ(rd_i16(cached->data + pb::kKind), info.kind);
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_get_picture(0, 1002, 0, 10, &info), 0);
  EXPECT_EQ(got(buf, info), set.images.jpg);
  EXPECT_TRUE(all_released(w));
  // Without the picture file the stored block of the download buffer answers.
  tmq_dal_close_picture_reader(w);
  // Both ids were left in the block cache as copies from the picture file. They must be dropped,
  // or the next fetch would be answered from the cache and say nothing about the download buffer.
  for (int32_t id : {1001, 1002}) {
    TmqFeatureKey k;
    tmq_dal_make_key1(id, 0, 10, 0, &k);
    int32_t key_id;
    uint32_t key_code;
    tmq_dal_split_feature_key(&k, &key_id, &key_code);
    tmq_dal_drop_block(w, key_id, static_cast<int32_t>(key_code));
  }
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_get_picture(0, 1001, 0, 10, &info), 0);
  // The second PNG exists for this id in the download buffer alone, so its bytes and its width of
  // 20 prove where the answer came from.
  EXPECT_EQ(got(buf, info), set.images.png2);
  EXPECT_EQ(info.width, 20);
  info = info_for(buf, 100000);
  // Id 1002 was not stored in the buffer, and with the reader closed and its cached block dropped
  // no source is left.
  EXPECT_EQ(tmq_dal_get_picture(0, 1002, 0, 10, &info), 205);
  ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
  // The right version again.
  EXPECT_EQ(tmq_dal_has_picture(kVersion, 0, 1002, 0, 10), 1);
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_get_picture(0, 1002, 0, 10, &info), 0);
  EXPECT_EQ(got(buf, info), set.images.jpg);
  EXPECT_TRUE(all_released(w));
  tmq_dal_reset_dbuf(w);
}

TEST(EnginePictureFiles, PictureBlocksAreCheckedAndTheCellAlwaysGivenBack) {
  std::string dir = engine_test::fresh_dir("pic_blocks");
  Images im(dir);
  if (!im.ok()) GTEST_SKIP() << "ImageMagick convert is not available";
  PictureEngine pe(dir, 8 << 20);
  TmqDalWork* w = pe.e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(tmq_dal_open_dbuf(w, dir.c_str()), 0);
  // Stores the block under kind 2 and selector 1, which the fetches below ask for as (1, 2). An
  // ASSERT in here leaves the lambda but not the test.
  auto store = [](int32_t id, int16_t width, int16_t height, int16_t kind, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b =
        picfix::picture_block(width, height, 0x123456, static_cast<int32_t>(data.size()), id, kind, data);
    TmqFeatureKey key;
    tmq_dal_make_key1(id, 0, 2, 1, &key);
    ASSERT_EQ(tmq_dal_store_key_block(&key, b.data(), static_cast<int32_t>(b.size())), 0);
  };
  // n goes in as the room available and comes back as the packed length, so packed is cut to it
  // afterwards. Leftover bytes would otherwise be stored as part of the picture.
  uLongf n = compressBound(static_cast<uLong>(im.bmp.size()));
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, im.bmp.data(), static_cast<uLong>(im.bmp.size()), 9), Z_OK);
  packed.resize(n);
  store(701, 64, 48, 3, im.png);
  store(702, 32, 20, 0, packed);
  // This block and the next two differ from 701 in one header field: a width of 9, a height of
  // 4097 and a kind of 11. The image bytes are good, so the 204 expected for them must come from
  // the header check.
  store(703, 9, 48, 3, im.png);
  store(704, 64, 4097, 3, im.png);
  store(705, 64, 48, 11, im.png);
  std::vector<uint8_t> buf(100000);
  struct Case {
    int32_t id;
    int32_t room;
    bool buffer;
    int rc;
    const std::vector<uint8_t>* data;
  } cases[] = {
      {701, 100000, true, 0, &im.png},
      {702, 100000, true, 0, &im.bmp},
      {703, 100000, true, 204, nullptr},
      {704, 100000, true, 204, nullptr},
      {705, 100000, true, 204, nullptr},
      {701, static_cast<int32_t>(im.png.size()) - 1, true, 208, nullptr},
      {701, 0, false, 0, nullptr},  // the dimensions only
  };
  for (const Case& c : cases) {
    TmqPictureInfo info = info_for(buf, c.room);
    if (!c.buffer) info.buffer = nullptr;
    EXPECT_EQ(tmq_dal_get_picture(0, c.id, 1, 2, &info), c.rc) << c.id;
    if (c.data != nullptr) { EXPECT_EQ(got(buf, info), *c.data) << c.id; }
    if (c.rc == 208 || (c.rc == 0 && c.data == nullptr)) {
      EXPECT_EQ(info.width, 64);
      EXPECT_EQ(info.height, 48);
      // The id is reported for a short buffer and for a size query too, together with the
      // dimensions.
      EXPECT_EQ(info.value24, 701);
    }
    // Checked after refused blocks and short buffers as well. By then the block has been fetched,
    // so each early return has to release it.
    EXPECT_TRUE(all_released(w)) << c.id;
  }
  EXPECT_EQ(tmq_dal_get_picture(0, 701, 1, 2, nullptr), 0);
  EXPECT_EQ(tmq_dal_get_picture(0, 799, 1, 2, nullptr), 205);
  EXPECT_TRUE(all_released(w));
  tmq_dal_reset_dbuf(w);
}

TEST(EnginePictureFiles, ManyPictureBlocksThroughASmallCacheAreEvictedAndReleased) {
  // 120 pictures of 48 KiB each pass through a heap of 2 MiB: the cache must
  // give old blocks up, which it can only when every fetch gave its cell back.
  std::string dir = engine_test::fresh_dir("pic_small_cache");
  PictureEngine pe(dir, 2 << 20);
  TmqDalWork* w = pe.e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(tmq_dal_open_dbuf(w, dir.c_str()), 0);
  constexpr int kCount = 120;
  // Equal to 128 x 96 x 4 = 49152, matching the dimensions given to picture_block below.
  constexpr size_t kBytes = 48 * 1024;
  // The bytes depend on the id alone, so they can be made again for the comparison, and a block
  // returned for the wrong id would be noticed.
  auto pixels = [](int id) {
    std::vector<uint8_t> v(kBytes);
    uint32_t s = static_cast<uint32_t>(id) * 2654435761u;
    for (uint8_t& b : v) b = static_cast<uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
    return v;
  };
  for (int i = 0; i < kCount; ++i) {
    std::vector<uint8_t> b = picfix::picture_block(128, 96, 0, 0, 900 + i, 4, pixels(900 + i));
    TmqFeatureKey key;
    tmq_dal_make_key1(900 + i, 0, 1, 1, &key);
    ASSERT_EQ(tmq_dal_store_key_block(&key, b.data(), static_cast<int32_t>(b.size())), 0);
  }
  std::vector<uint8_t> buf(kBytes);
  // The second round asks again for pictures that had to make way in the first, so blocks are also
  // fetched anew after eviction.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kCount; ++i) {
      TmqPictureInfo info = info_for(buf, static_cast<int32_t>(kBytes));
      ASSERT_EQ(tmq_dal_get_picture(0, 900 + i, 1, 1, &info), 0) << round << "/" << i;
      ASSERT_EQ(info.capacity, static_cast<int32_t>(kBytes));
      ASSERT_EQ(buf, pixels(900 + i)) << i;
      ASSERT_TRUE(all_released(w)) << i;
    }
  int64_t cached = 0;
  for (int i = 0; i < w->cache.count; ++i)
    if (!w->cache.entries[i].is_fragment) cached += w->cache.entries[i].size;
  // All pictures together need 120 x 49152 = 5898240 bytes, more than twice the heap. Fragments
  // are left out of the sum, as they hold no block.
  EXPECT_LT(cached, static_cast<int64_t>(kCount * kBytes));  // old pictures were given up
  EXPECT_LT(cached, pe.e.size);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
  tmq_dal_reset_dbuf(w);
}

#ifdef NAVI_HAVE_MAPC

namespace {

// Writes one table of picture records with the key, twelve fixed bytes and the stored picture. The
// ASSERTs return from this helper only, so a caller notices a failure through the test result and
// not through a return value.
void write_picture_table(const std::string& dir, const std::string& name, const std::vector<picfix::PictureRow>& rows) {
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(9, 12, "Info"),
                                    dal_test::column(6, 8, "Picture")};
  auto p = dal_test::params(dir + "/", name, 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, p.row_size, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  for (const picfix::PictureRow& r : rows) {
    // Has to come before the column calls: they name no row and write to the one found or inserted
    // here.
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), r.key.data()), nullptr);
    ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, r.fixed.data(), 12), 0);
    // A record without bytes keeps its row and fixed part but leaves the picture column unset. The
    // reader has to report 205 for it, as it does for a missing row.
    if (!r.stored.empty()) {
      ASSERT_GT(tmq_cdt_set_column(wa.table(), 2, r.stored.data(), static_cast<int32_t>(r.stored.size())), 0);
    }
  }
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
}

}  // namespace

TEST(EnginePictureFiles, PartitionedDataSetsReadPictureRecords) {
  engine_test::Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("pic_partition"), 1, 6));
  // A cell with a kind-7 unit (layer 4), which lies in partition 1.
  int32_t cell = 0;
  for (auto& [key, blocks] : town.cells)
    if (key.level == 2 && cell == 0) {
      // Must happen before write_partition_form, which writes the cells out. The first level-2
      // cell is taken, with 0 standing for "none found yet".
      blocks.layers[4] = std::vector<uint8_t>(64, 0x47);
      cell = engine_test::Town::id_of(key);
    }
  engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
  Images im(town.dir);
  if (!im.ok()) GTEST_SKIP() << "ImageMagick convert is not available";
  ASSERT_NE(cell, 0);
  picfix::Picture png{64, 48, 0, 3, im.png, 0, 0, false};
  picfix::Picture bmp{32, 20, 0, 0, im.bmp, 0, 0, false};
  picfix::Picture jpg{40, 30, 0, 1, im.jpg, 0, 0, false};
  // Starts as a plain copy of the BMP. The damage is done later to the stored bytes of its row, so
  // the picture with id 2002 stays readable.
  picfix::Picture broken = bmp;
  picfix::Picture empty{10, 10, 0, 3, {}, 0, 0, true};
  picfix::Directory d;
  d.sets = {{5, 100, 80}, {9, 200, 150}};
  d.kinds = {10, 20};
  // The directory carries sets and kinds but no views. Pictures are found by the keys of their
  // rows here, and display_default falls back to 120.
  d.with_views = false;
  std::vector<uint8_t> blob = picfix::write_container(d, 104);
  std::vector<picfix::PictureRow> base = {
      picfix::head_row(kKey, 88, blob),
      picfix::picture_row(2001, 0, 10, png, kKey),
      picfix::picture_row(2002, 3, 20, bmp, kKey),
      picfix::picture_row(2003, 0, 10, broken, kKey),
      picfix::picture_row(2004, 0, 10, empty, kKey),
  };
  // Damage the compressed bytes of 2003.
  for (size_t i = 2; i < base[3].stored.size(); i += 3) base[3].stored[i] ^= 0x33;
  // The number in the name is the partition: -1 is the base table and 1 the partition of the cell
  // prepared above. The second table gets no head row, so its picture must be read with the key
  // from the base table's head.
  write_picture_table(town.dir, "P-1R", base);
  write_picture_table(town.dir, "P1R", {picfix::picture_row(500000123, 1, 20, jpg, kKey)});

  PictureEngine pe(town.dir, 16 << 20);
  TmqDalWork* w = pe.e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(w->form, kTmqFormPartition);
  std::vector<uint8_t> buf(100000);
  // The records directly.
  TmqPictureInfo info = info_for(buf, 100000);
  // Here the selector comes before the kind, as in tmq_dal_get_picture. tmq_dal_load_picture and
  // tmq_dal_find_part_picture take the kind first.
  ASSERT_EQ(tmq_dal_read_picture_record(w, -1, 2001, 0, 10, &info), 0);
  EXPECT_EQ(got(buf, info), im.png);  // scrambled with the head row's key
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.kind, 3);
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_read_picture_record(w, -1, 2002, 3, 20, &info), 0);
  EXPECT_EQ(got(buf, info), im.bmp);
  EXPECT_EQ(info.value20, static_cast<int32_t>(im.bmp.size()));
  struct Case {
    int32_t partition, id;
    int selector, kind;
    int32_t room;
    bool buffer;
    int rc;
  } cases[] = {
      {-1, 2002, 0, 20, 100000, true, 205},                                          // other selector
      {-1, 2003, 0, 10, 100000, true, 209},                                          // damaged
      {-1, 2004, 0, 10, 100000, true, 205},                                          // no bytes
      {-1, 2004, 0, 10, 0, false, 205},                                              // size query, no bytes
      {-1, 2001, 0, 10, 0, false, 0},                                                // size query
      {-1, 2001, 0, 10, static_cast<int32_t>(im.png.size()) - 1, true, 208},          // one byte short
      {-1, 2002, 3, 20, static_cast<int32_t>(im.bmp.size()) - 1, true, 208},          // inflated size short
      {7, 2001, 0, 10, 100000, true, 205},                                           // no such table
      {1, 500000123, 1, 20, 100000, true, 0},
  };
  for (const Case& c : cases) {
    info = info_for(buf, c.room);
    if (!c.buffer) info.buffer = nullptr;
    EXPECT_EQ(tmq_dal_read_picture_record(w, c.partition, c.id, c.selector, c.kind, &info), c.rc) << c.id;
    // A short buffer still reports the dimensions, whereas a missing or damaged picture resets
    // them to -1.
    if (c.rc == 208) { EXPECT_GT(info.width, 0) << c.id; }
    if (c.rc == 205 || c.rc == 209) { EXPECT_EQ(info.width, -1) << c.id; }
  }
  EXPECT_EQ(tmq_dal_read_picture_record(w, -1, 2001, 0, 10, nullptr), 210);
  // The set choice reads the directory from the head blob; no picture file opens.
  EXPECT_EQ(tmq_dal_init_picture_reader(200, 150), 0);
  // The size matches the second set, while 0 x 0 below takes the first one, set 5. The reader's
  // state is filled in although no picture file is opened.
  EXPECT_EQ(pe.p()->set_id, 9);
  EXPECT_EQ(pe.p()->display_default, 120);  // no view table in the blob
  EXPECT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
  EXPECT_EQ(pe.p()->set_id, 5);
  EXPECT_EQ(tmq_dal_init_picture_reader(1, 1), 205);
  EXPECT_FALSE(tmq_dal_picture_file_is_open(w));
  // With no buffer and no room the call returns the length of the head blob, so a caller can size
  // its buffer first.
  EXPECT_EQ(tmq_dal_read_picture_head(w, nullptr, 0), static_cast<int32_t>(blob.size()));
  // Entries made from rows: the base table first for the data set's own ids.
  uint8_t entry[pe_::kSize];
  // Partition 1 is asked for, yet the record of 2001 lies in the base table, and the entry must be
  // found there.
  ASSERT_EQ(tmq_dal_find_part_picture(w, 1, 2001, 10, 0, entry), 0);
  EXPECT_EQ(rd_i16(entry + pe_::kWidth), 64);
  // The entry is put together from a row but uses the same storage word as a picture file: kind in
  // the low byte, length in the 24 bits above.
  EXPECT_EQ(rd_u32(entry + pe_::kStorage) & 0xFF, 3u);
  EXPECT_EQ(rd_u32(entry + pe_::kStorage) >> 8, static_cast<uint32_t>(im.png.size()));
  ASSERT_EQ(tmq_dal_find_part_picture(w, 1, 500000123, 20, 1, entry), 0);
  EXPECT_EQ(rd_i16(entry + pe_::kWidth), 40);
  EXPECT_EQ(tmq_dal_find_part_picture(w, 1, 2004, 10, 0, entry), 205);
  // Loaders: records of the base table; the raw loader is refused.
  info = info_for(buf, 100000);
  ASSERT_EQ(tmq_dal_load_picture(2001, 10, 0, &info), 0);
  EXPECT_EQ(got(buf, info), im.png);
  info = info_for(buf, 100000);
  // The decoding loader works on rows, but the raw loader answers 213 in this form of data set.
  EXPECT_EQ(tmq_dal_load_picture_record(2001, 10, 0, &info), 213);
  info = info_for(buf, 10);
  EXPECT_EQ(tmq_dal_load_picture(2001, 10, 0, &info), 208);
  // Pictures by id: online ids through the partition of the cell's kind-7
  // unit, the data set's own through the base table.
  info = info_for(buf, 100000);
  // The cell is needed to find the table: its kind-7 unit lies in partition 1, which leads to P1R.
  // The same request with cell 0 below ends with 205.
  ASSERT_EQ(tmq_dal_get_picture(cell, 500000123, 1, 20, &info), 0);
  EXPECT_EQ(got(buf, info), im.jpg);
  EXPECT_EQ(tmq_dal_get_picture(cell, 500000123, 1, 20, nullptr), 0);
  info = info_for(buf, 100000);
  EXPECT_EQ(tmq_dal_get_picture(0, 500000123, 1, 20, &info), 205);  // no valid cell
  info = info_for(buf, 100000);
  // The data set's own ids need no cell, since they are looked up in the base table.
  ASSERT_EQ(tmq_dal_get_picture(0, 2002, 3, 20, &info), 0);
  EXPECT_EQ(got(buf, info), im.bmp);
  info = info_for(buf, 100000);
  EXPECT_EQ(tmq_dal_get_picture(0, 2009, 0, 10, &info), 205);
  EXPECT_EQ(tmq_dal_has_picture(nullptr, cell, 500000123, 1, 20), 1);
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 500000123, 1, 20), 0);
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 2001, 0, 10), 1);
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 2009, 0, 10), 0);
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 200000000, 0, 10), 1);  // the picture tile table opens
  EXPECT_TRUE(all_released(w));
}

// The counterpart of the test above, with the same town but no picture tables. The missing tables
// must lead to plain "not found" answers, and the head call returns -1 instead of a length.
TEST(EnginePictureFiles, PartitionedDataSetWithoutPictureTables) {
  engine_test::Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("pic_partition_none"), 1, 6));
  engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
  PictureEngine pe(town.dir, 16 << 20);
  tmq_dal_open_data_set(pe.e.work);
  EXPECT_EQ(tmq_dal_init_picture_reader(0, 0), 205);
  EXPECT_EQ(tmq_dal_read_picture_head(pe.e.work, nullptr, 0), -1);
  // The same question gave 1 in the test above, where the table could be opened.
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 200000000, 0, 10), 0);
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 2001, 0, 10), 0);
  TmqPictureInfo info{};
  EXPECT_EQ(tmq_dal_get_picture(0, 2001, 0, 10, &info), 205);
}

#endif  // NAVI_HAVE_MAPC
