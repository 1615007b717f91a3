// District database and spatial queries, read from files written by the
// independent fixture writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "support/scratch_dir.h"
#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/aux_db/district_db.h"
#include "dal/aux_db/district_queries.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/base/file_access.h"
#include "support/district_fixture.h"

namespace {

using distfix::at;
namespace dh = distfix::header;
namespace dr = distfix::record;

// The directory name holds the test name and the process id, so different tests and parallel runs
// do not share files, while calls within one test with the same name give the same path. An empty
// name gives the directory with a trailing slash, which the engine tests use as their data root
// and extend by plain concatenation.
std::string temp_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/dal_tmp/district_" + info->name() + "_" +
                    std::to_string(::getpid());
  if (!std::filesystem::exists(dir)) navi_test::ScratchDir(dir);
  return dir + "/" + name;
}

// An existing file is truncated first, so a second write to a path leaves nothing of the longer or
// older content behind.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A district object over a file of the given bytes (and the same bytes as image).
struct Db {
  TmqDistrictDb db;
  // Kept for the test to check, because the ASSERT macros return from the function and cannot be
  // used in a constructor. The damage tests ignore it and query the database whatever the attach
  // gave.
  int attach_rc = -1;
  explicit Db(const std::vector<uint8_t>& bytes, bool image = true) {
    // The path is the same for each Db of one test, so building a second Db rewrites the file the
    // first one has open. Tests therefore finish with the first object before they make the next.
    std::string path = temp_path("NaviDistr3.QVD");
    write_bytes(path, bytes);
    attach_rc = tmq_district_db_attach(&db, tmq_file_open(path.c_str(), "rb"), true);
    if (image) tmq_district_db_attach_image(&db, bytes);
  }
};

// The records lie in the order 100000, 810000, 820000, 810100, 820100, 810115, 810116, 810117,
// 810118, 820101. Tests that edit the sample address it by this position, so v[6] is 810116 and
// v[7] is 810117.
std::vector<uint8_t> sample_file() {
  return distfix::write_district_file(distfix::sample_districts(), distfix::sample_box_order());
}

// Construction from a pointer stops at the first terminator, so display text stored behind the
// name in the same buffer is not part of the result.
std::u16string name_of(const TmqDistrictInfo& info) { return std::u16string(info.text); }

TEST(DistrictRecords, LookupByCodeGivesTheRecordFields) {
  Db d(sample_file());
  ASSERT_EQ(d.attach_rc, 0);
  TmqDistrictInfo info;
  ASSERT_EQ(tmq_district_get(&d.db, 810116, &info), 0);
  EXPECT_EQ(info.code, 810116);
  EXPECT_EQ(info.parent, 810100);
  EXPECT_EQ(info.level, 3);
  EXPECT_EQ(info.child_count, 0);
  EXPECT_EQ(name_of(info), u"沙田区");
  // Sizes count bytes and include the terminator: three characters plus one terminator are 4
  // units, or 8 bytes. The display text starts right behind them, at text + 4, and its length of 4
  // bytes is two characters without a terminator.
  EXPECT_EQ(info.name_size, 8);
  ASSERT_NE(info.display, nullptr);
  EXPECT_EQ(info.display, info.text + 4);
  EXPECT_EQ(std::u16string(info.display, 2), u"沙田");
  EXPECT_EQ(info.display_length, 4);

  ASSERT_EQ(tmq_district_get(&d.db, 810100, &info), 0);
  EXPECT_EQ(info.child_count, 4);
  EXPECT_EQ(info.display, nullptr);
  // An absent code and a negative one both give "not found", so callers need no check of their own
  // before the lookup.
  EXPECT_EQ(tmq_district_get(&d.db, 810119, &info), kTmqDalNotFound);
  EXPECT_EQ(tmq_district_get(&d.db, -5, &info), kTmqDalNotFound);

  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_district_get_pair(&d.db, 810115, &x, &y), 0);
  EXPECT_EQ(std::make_pair(x, y), at(114.17, 22.45));
  EXPECT_EQ(tmq_district_get_pair(&d.db, 123456, &x, &y), kTmqDalNotFound);

  // The image answers the same without the display text.
  ASSERT_EQ(tmq_district_get_info(&d.db, 810116, &info), 0);
  EXPECT_EQ(name_of(info), u"沙田区");
  EXPECT_EQ(info.display, nullptr);
}

TEST(DistrictRecords, CacheKeepsEightNewestAndRebuildsDisplayPointers) {
  Db d(sample_file());
  TmqDistrictInfo info;
  // Ten different codes go through a cache of eight: 100000 and 810000 drop out, the last one read
  // (810116) sits in slot 0 and the third (820000) in slot 7.
  const int32_t codes[] = {100000, 810000, 820000, 810100, 820100, 810115, 810117, 810118, 820101, 810116};
  for (int32_t c : codes) ASSERT_EQ(tmq_district_get(&d.db, c, &info), 0);
  EXPECT_EQ(d.db.cache_count, 8);
  EXPECT_EQ(d.db.cache[0].code, 810116);
  EXPECT_EQ(d.db.cache[7].code, 820000);
  // The pointer has to lead into the slot's own text. A plain copy of the struct would leave it
  // pointing into the object it was copied from.
  EXPECT_EQ(d.db.cache[0].display, d.db.cache[0].text + 4);
  // A hit is served from the cache even after the file is gone.
  tmq_file_close(d.db.file.file);
  // The handle was closed by hand on the line before, so ownership is given up to keep it from
  // being closed a second time.
  d.db.owns_file = false;
  d.db.file.file = nullptr;
  d.db.file.data = reinterpret_cast<const uint8_t*>("");  // present, but nothing readable
  d.db.file.size = 0;
  // A fresh object, so that a display pointer left over from the earlier result cannot pass for a
  // rebuilt one.
  TmqDistrictInfo again;
  ASSERT_EQ(tmq_district_get(&d.db, 810116, &again), 0);
  EXPECT_EQ(again.display, again.text + 4);
  EXPECT_EQ(std::u16string(again.display, 2), u"沙田");
  // 9 is one more than the cache holds. After the reset 810116 is no longer cached, and since the
  // source has no readable bytes the lookup has to fail.
  d.db.cache_count = 9;  // a damaged count is reset, not trusted
  EXPECT_NE(tmq_district_get(&d.db, 810116, &again), 0);
  // The source still points at a string literal, which the database did not allocate, so it is
  // cleared before d is destroyed.
  d.db.file = TmqDistrictSource{};
}

TEST(DistrictRecords, NamesOfThirtyOneCharactersFitAndLongerOnesAreCut) {
  auto v = distfix::sample_districts();
  // 31 characters and the terminator make 32 units, the 64 bytes expected below, which is the
  // longest name that fits.
  v[5].name = std::u16string(31, u'甲');
  v[6].name = std::u16string(40, u'乙');
  v[6].display.clear();
  // An empty name is reported with size 0, not with the 2 bytes its terminator would take.
  v[7].name.clear();
  Db d(distfix::write_district_file(v));
  TmqDistrictInfo info;
  ASSERT_EQ(tmq_district_get(&d.db, 810115, &info), 0);
  EXPECT_EQ(name_of(info), std::u16string(31, u'甲'));
  EXPECT_EQ(info.name_size, 64);
  ASSERT_EQ(tmq_district_get(&d.db, 810116, &info), 0);  // the writer stores 31 of the 40
  EXPECT_EQ(name_of(info).size(), 31u);
  ASSERT_EQ(tmq_district_get(&d.db, 810117, &info), 0);
  EXPECT_EQ(info.name_size, 0);

  // A name field without a terminator is still cut at 31 characters.
  std::vector<uint8_t> bytes = distfix::write_district_file(v);
  // Byte offset of the sixth record, 810115: start of the record table plus five whole records.
  int32_t rec = rd_i32(bytes.data() + dh::kRecords) + 5 * dr::kSize;
  // Each unit of the field is overwritten, the last included, so the reader finds no terminator
  // and must stop at its own limit.
  for (size_t k = 0; k < dr::kNameBytes / 2; ++k) wr_u16(bytes.data() + rec + dr::kName + 2 * k, u'丙');
  Db e(bytes);
  ASSERT_EQ(tmq_district_get(&e.db, 810115, &info), 0);
  EXPECT_EQ(name_of(info), std::u16string(31, u'丙'));
}

TEST(DistrictRecords, LevelWalks) {
  Db d(sample_file());
  // A level of 0 or below asks for the direct parent (810100 with -4 gives 810000). A level at or
  // below the district's own depth gives the district itself (810116 with 3 or 7). Level 255 and
  // unknown, zero or negative codes give -1.
  struct Case {
    int32_t code, level, want;
  } cases[] = {
      {810116, 255, -1},     {810116, 0, 810100},  {810116, 3, 810116}, {810116, 7, 810116},
      {810116, 2, 810100},   {810116, 1, 810000},  {810000, 1, 810000}, {810100, -4, 810000},
      {0, 2, -1},            {-7, 2, -1},          {810119, 2, -1},
  };
  for (const Case& c : cases) {
    // Filled with a value no case expects, so the check on out shows that it is written on failure
    // as well, with the same -1 that is returned.
    int32_t out = 12345;
    EXPECT_EQ(tmq_district_at_level(&d.db, c.code, c.level, &out), c.want) << c.code << " at " << c.level;
    EXPECT_EQ(out, c.want);
  }
  // The image's parent rule never gives the district itself.
  struct Case2 {
    // The walk starts at the parent, so level 3 gives 810100 for 810116 where the file lookup gave
    // 810116 itself. Level 0 goes on to the root 100000 here, while the file lookup takes it as
    // the direct parent.
    int32_t code, level, want;
  } parents[] = {{810116, 3, 810100}, {810116, 2, 810100}, {810116, 1, 810000}, {810116, 0, 100000},
                 {810000, 5, 100000}, {810116, 255, -1},   {810119, 2, -1}};
  for (const Case2& c : parents) EXPECT_EQ(tmq_district_parent(&d.db, c.code, c.level, nullptr), c.want) << c.code;
}

TEST(DistrictRecords, LevelWalkEndsOnALoopingParentChain) {
  auto v = distfix::sample_districts();
  v[1].parent = 810116;  // province -> county -> city -> province ...
  v[1].level = 9;
  // 810100 is left out of this file. In the end 810000 and 810116 name each other as parent, with
  // levels 9 and 8, so a walk towards level 1 never meets its goal and has to give up with -1 by
  // itself.
  std::vector<distfix::District> w = {v[0], v[2], v[4], v[9], v[1]};  // keep children consecutive
  w[4].parent = 810116;
  v[6].parent = 810000;
  v[6].level = 8;
  w.push_back(v[6]);
  Db d(distfix::write_district_file(w));
  EXPECT_EQ(tmq_district_at_level(&d.db, 810116, 1, nullptr), -1);
  EXPECT_EQ(tmq_district_parent(&d.db, 810116, 1, nullptr), -1);
}

TEST(DistrictParts, MembershipByProvinceCityAndSpecialProvince) {
  // No file is attached, so membership has to follow from the digits of the codes alone: 810116
  // belongs to part 810000 through its province and to part 810100 through its city, but not to
  // 810200.
  TmqDistrictDb db;
  EXPECT_EQ(tmq_district_in_parts(&db, 810116), 1);  // no part list
  struct Case {
    std::vector<int32_t> parts;
    int32_t code;
    int want;
  } cases[] = {
      {{850000}, 850123, 1}, {{851000}, 850123, 0}, {{810000}, 810116, 1}, {{810100}, 810116, 1},
      {{810200}, 810116, 0}, {{820000}, 810116, 0}, {{440300}, 440305, 1}, {{440000, 810000}, 810116, 1},
  };
  for (const Case& c : cases) {
    db.part_ids = c.parts.data();
    db.part_count = static_cast<int32_t>(c.parts.size());
    EXPECT_EQ(tmq_district_in_parts(&db, c.code), c.want) << c.code << " in " << c.parts[0];
  }
  // The list belongs to cases, which is destroyed before db, so the borrowed pointer is taken back
  // here.
  db.part_ids = nullptr;
}

TEST(DistrictNames, MatchModes) {
  // Mode 1 finds a substring and gives its index: "tian" starts at 3 in "shatianqu". Mode 0
  // compares the query's letters with the first letters of the tab-separated syllables and gives
  // the matching letter: "xq" finds 'q', while 'h' inside "sha" does not count. An empty syllable
  // ends the list, so "t" is not found behind a double tab. An unknown mode finds nothing.
  struct Case {
    int mode;
    const char* text;
    const char* query;
    int found;
    int32_t position;
  } cases[] = {
      {1, "shatianqu", "tian", 1, 3}, {1, "shatianqu", "pu", 0, 0},        {1, "shatianqu", "", 1, 0},
      {0, "sha\ttian\tqu", "t", 1, 't'}, {0, "sha\ttian\tqu", "xq", 1, 'q'}, {0, "sha\ttian\tqu", "h", 0, 0},
      {0, "sha\t\ttian", "t", 0, 0},   {0, "sha\t\ttian", "s", 1, 's'},      {7, "sha", "s", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t pos = 0;
    // Starts at -1 so that a call that leaves it unset is noticed. The return value and this
    // output have to agree.
    int found = -1;
    EXPECT_EQ(tmq_dal_district_match_name(c.mode, c.text, c.query, 0, &pos, &found), c.found) << c.text << c.query;
    EXPECT_EQ(found, c.found);
    // The position is compared for matches alone; on a miss the test expects nothing of it.
    if (c.found) {
      EXPECT_EQ(pos, c.position) << c.text << " / " << c.query;
    }
  }
  int32_t pos = 0;
  int found = 0;
  EXPECT_EQ(tmq_dal_district_match_name(2, u"香港沙田区", u"沙田", 0, &pos, &found), 1);
  // Mode 2 compares UTF-16 text and packs two numbers into the position, 5 in the low byte and 2
  // above it, 517 in all, where mode 1 gives a plain index.
  EXPECT_EQ(pos, 5 + 256 * 2);
  EXPECT_EQ(tmq_dal_district_match_name(2, u"香港沙田区", u"大埔", 0, &pos, &found), 0);
  // A null query acts like an empty one and matches.
  EXPECT_EQ(tmq_dal_district_match_name(2, u"香港", nullptr, 0, &pos, &found), 1);
}

// Keeps the order of the results, so comparing the codes also checks the order of scan or sort.
std::vector<int32_t> codes_of(const TmqDistrictInfo* infos, int32_t n) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(infos[i].code);
  return v;
}

TEST(DistrictSearch, SelectorsFiltersAndChildren) {
  Db d(sample_file());
  TmqDistrictInfo infos[16];
  // The selector "all" leaves out the root 100000 here, unlike the image search. An unknown
  // selector such as -4 gives an empty result with return code 0, not an error. With filter 100
  // the cities are missing for want of a reference point, yet the districts below them are still
  // reached, so a filtered record does not end the descent.
  struct Case {
    int32_t code;
    const char* query;
    int mode;
    int32_t filter;
    std::vector<int32_t> want;
  } cases[] = {
      {kTmqDistrictProvinces, "", 1, 0, {810000, 820000}},
      {kTmqDistrictAll, "", 1, 0, {810000, 820000, 810100, 820100, 810115, 810116, 810117, 810118, 820101}},
      {kTmqDistrictLeaves, "", 1, 0, {810115, 810116, 810117, 810118, 820101}},
      {kTmqDistrictAll, "", 1, 1, {810000, 820000, 810115, 810116, 810117, 810118, 820101}},  // reference point
      {kTmqDistrictAll, "", 1, 2, {810000, 820000, 810100, 820100}},                          // level <= 2
      {kTmqDistrictAll, "qu", 1, 0, {810115, 810116, 810118, 820101}},  // inline and outside search texts
      {-4, "", 1, 0, {}},
      {810100, "", 1, 0, {810115, 810116, 810117, 810118}},
      {810100, "tian", 1, 0, {810116}},
      {810000, "", 1, 100, {810115, 810116, 810117, 810118}},  // subtree, districts with a reference point
      {100000, "", 1, 100, {810000, 820000, 810115, 810116, 810117, 810118, 820101}},
      {820100, "", 1, 1, {820101}},
  };
  for (const Case& c : cases) {
    // In and out value: the capacity of infos on entry, the number of results on return. It has to
    // be set again before each call.
    int32_t n = 16;
    EXPECT_EQ(tmq_district_find(&d.db, c.code, c.query, c.mode, c.filter, &n, infos), 0) << c.code;
    EXPECT_EQ(codes_of(infos, n), c.want) << c.code << " query " << c.query << " filter " << c.filter;
  }
  int32_t n = 16;
  EXPECT_EQ(tmq_district_find(&d.db, 810119, "", 1, 0, &n, infos), kTmqDalNotFound);
  // The count is cleared on failure, so a caller that loops over n does not read old entries.
  EXPECT_EQ(n, 0);
  // Capacity reached before the scan ends: 208 with what was found.
  n = 3;
  EXPECT_EQ(tmq_district_find(&d.db, kTmqDistrictAll, "", 1, 0, &n, infos), kTmqDalNoMemory);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810000, 820000, 810100}));
  // UTF-16 name search.
  n = 16;
  EXPECT_EQ(tmq_district_find(&d.db, kTmqDistrictAll, u"沙田", 2, 0, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), std::vector<int32_t>{810116});
}

TEST(DistrictSearch, InitialsSearchIsSortedByScore) {
  Db d(sample_file());
  // Results are sorted by ascending score, which is the character code: 'd' < 'l' < 'q'. The order
  // of the letters in the query does not matter.
  TmqDistrictInfo infos[4];
  int32_t n = 4;
  // Scores are the matching initials: 'd' (Tai Po, then the enclave's "di":
  // equal scores keep their scan order), 'l' (islands), 'q' (Sha Tin).
  ASSERT_EQ(tmq_district_find(&d.db, 810100, "qld", 0, 0, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810115, 810117, 810118, 810116}));
  EXPECT_EQ(infos[2].score, 'l');
  ASSERT_NE(infos[3].display, nullptr);
  // Sorting moves whole entries, so the pointer must be set again to the entry's own buffer. The
  // name size is in bytes and text has 16-bit units: 8 / 2 = 4.
  EXPECT_EQ(infos[3].display, infos[3].text + infos[3].name_size / 2);
  EXPECT_EQ(std::u16string(infos[3].display, 2), u"沙田");
  // When full, the worst is dropped and the search goes on.
  n = 2;
  // A full array is no error in this mode, because the results are the best n. In the substring
  // mode the same state ends the search with the "no memory" code.
  ASSERT_EQ(tmq_district_find(&d.db, 810100, "qld", 0, 0, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810115, 810117}));
  n = 2;
  ASSERT_EQ(tmq_district_find(&d.db, 810100, "ql", 0, 0, &n, infos), 0);
  // Tai Po has syllables with both 'd' and 'q'. With "qld" it scored 'd'; without a 'd' in the
  // query it scores 'q' and ties with Sha Tin, which comes later in the scan and is dropped.
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810118, 810115}));  // Tai Po's "qu" came first
}

TEST(DistrictSearch, ProvinceScanStopsAtFirstOtherLevel) {
  auto v = distfix::sample_districts();
  // root, province, province, city, city, ... and a late province record.
  distfix::District late;
  late.code = 830000;
  late.parent = 999999;
  late.level = 1;
  late.name = u"迟到省";
  // The record goes behind the last district, far from the other provinces. The scan relies on the
  // provinces lying together after the root and ends at the first city, so 830000 is not found
  // although its level is 1.
  v.push_back(late);
  Db d(distfix::write_district_file(v));
  TmqDistrictInfo infos[8];
  int32_t n = 8;
  ASSERT_EQ(tmq_district_find(&d.db, kTmqDistrictProvinces, "", 1, 0, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810000, 820000}));
  // The installed-province masks leave out provinces whose bit is clear.
  d.db.province_mask[0] = 2;
  n = 8;
  ASSERT_EQ(tmq_district_find(&d.db, kTmqDistrictProvinces, "", 1, 0, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{820000}));
  d.db.updates_open = true;  // masks are not used while update data is open
  n = 8;
  ASSERT_EQ(tmq_district_find(&d.db, kTmqDistrictProvinces, "", 1, 0, &n, infos), 0);
  EXPECT_EQ(n, 2);
  // A part list keeps only districts of its parts.
  int32_t parts[] = {820000};
  d.db.part_ids = parts;
  d.db.part_count = 1;
  n = 8;
  ASSERT_EQ(tmq_district_find(&d.db, kTmqDistrictLeaves, "", 1, 0, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), std::vector<int32_t>{820101});
}

TEST(DistrictSearch, ImageSearchesByLevelAndChildren) {
  Db d(sample_file());
  TmqDistrictInfo infos[16];
  int32_t n = 16;
  // The second argument is a level, not a code or selector: 2 gives the cities and 3 the
  // districts.
  ASSERT_EQ(tmq_district_find_by_name(&d.db, 2, "", 1, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810100, 820100}));
  n = 16;
  ASSERT_EQ(tmq_district_find_by_name(&d.db, 3, u"区", 2, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810115, 810116, 810118, 820101}));
  n = 16;
  ASSERT_EQ(tmq_district_list_children(&d.db, kTmqDistrictProvinces, "", 1, 0, &n, infos), 0);
  EXPECT_EQ(codes_of(infos, n), (std::vector<int32_t>{810000, 820000}));
  // Filter 1 drops 810118, while filter 2 keeps it and drops 820101, so the two leave out
  // different records. The selector "all" includes the root 100000 in this search.
  struct Case {
    int32_t code;
    int32_t filter;
    std::vector<int32_t> want;
  } cases[] = {
      {810100, 0, {810115, 810116, 810117, 810118}},
      {810100, 1, {810115, 810116, 810117}},  // exclusion mark 1 on the islands
      {kTmqDistrictLeaves, 2, {810115, 810116, 810117, 810118}},
      {kTmqDistrictAll, 0, {100000, 810000, 820000, 810100, 820100, 810115, 810116, 810117, 810118, 820101}},
  };
  for (const Case& c : cases) {
    n = 16;
    ASSERT_EQ(tmq_district_list_children(&d.db, c.code, "", 1, c.filter, &n, infos), 0) << c.code;
    EXPECT_EQ(codes_of(infos, n), c.want) << c.code << " filter " << c.filter;
  }
  n = 16;
  EXPECT_EQ(tmq_district_list_children(&d.db, 810119, "", 1, 0, &n, infos), kTmqDalNotFound);
  // Two of the four children fit. As with the file search, the found ones stay in the array and
  // the return code tells that there are more.
  n = 2;
  EXPECT_EQ(tmq_district_list_children(&d.db, 810100, "", 1, 0, &n, infos), kTmqDalNoMemory);
  EXPECT_EQ(n, 2);

  // Without an image, and with an image whose record size is not 124.
  Db none(sample_file(), false);
  n = 16;
  EXPECT_EQ(tmq_district_list_children(&none.db, 810100, "", 1, 0, &n, infos), kTmqDalNoData);
  EXPECT_EQ(tmq_district_get_info(&none.db, 810116, infos), kTmqDalNoData);
  // The image's header claims a record size of 120. Such an image counts as attached, but the
  // lookup refuses it with "bad data", which is a different answer from having no image.
  std::vector<uint8_t> odd = sample_file();
  wr_u16(odd.data() + dh::kRecordSize, 120);
  tmq_district_db_attach_image(&none.db, odd);
  EXPECT_EQ(tmq_district_get_info(&none.db, 810116, infos), kTmqDalBadData);
}

TEST(DistrictText, DisplayTextOrName) {
  Db d(sample_file());
  uint8_t r[124];
  ASSERT_EQ(tmq_district_read_record(&d.db.file, 810116, r), 0);
  char16_t buf[32];
  // The return value counts bytes without the terminator: two characters are 4 bytes.
  EXPECT_EQ(tmq_dal_district_text(&d.db.file, r, buf, sizeof buf), 4);
  EXPECT_EQ(std::u16string(buf), u"沙田");
  // With room for 4 bytes, 2 are kept for the terminator, so one character of two remains and the
  // text still ends properly.
  EXPECT_EQ(tmq_dal_district_text(&d.db.file, r, buf, 4), 2);  // at most size - 2 bytes
  EXPECT_EQ(std::u16string(buf), u"沙");
  ASSERT_EQ(tmq_district_read_record(&d.db.file, 810115, r), 0);
  // This district yields its full name, three characters or 6 bytes.
  EXPECT_EQ(tmq_dal_district_text(&d.db.file, r, buf, sizeof buf), 6);
  EXPECT_EQ(std::u16string(buf), u"大埔区");
}

// ---- spatial queries ----

TEST(DistrictSpatial, PointsInsideOutsideOnEdgesAndInHoles) {
  Db d(sample_file());
  // The deepest district that contains the point wins. A point in no district falls back to the
  // city, and a point outside all outlines gives -1 with return code 0, since "nowhere" is a valid
  // answer.
  struct Case {
    double lon, lat;
    int32_t want;
    const char* what;
  } cases[] = {
      {114.19, 22.37, 810116, "inside Sha Tin"},
      {114.21, 22.387, 810117, "in the hole of Sha Tin: the enclave"},
      {114.22, 22.45, 810115, "Tai Po"},
      {114.315, 22.31, 810118, "first island"},
      {114.36, 22.29, 810118, "second island"},
      {114.12, 22.27, 810100, "in the city, in no district"},
      {113.545, 22.195, 820101, "Macau"},
      {114.00, 22.00, -1, "sea outside every outline"},
      {114.39, 22.49, 810100, "in the city box corner area"},
  };
  for (const Case& c : cases) {
    auto [x, y] = at(c.lon, c.lat);
    int32_t code = 0;
    EXPECT_EQ(tmq_district_at_point(&d.db, x, y, &code), 0);
    EXPECT_EQ(code, c.want) << c.what;
  }
  // On the shared edge and on vertices the point belongs to one of the
  // districts meeting there, never to none.
  struct Edge {
    double lon, lat;
    std::vector<int32_t> allowed;
  } edges[] = {
      {114.20, 22.42, {810115, 810116}},
      {114.18, 22.42, {810115, 810116, 810100}},
      {114.16, 22.38, {810116, 810100}},
      {114.16, 22.36, {810116, 810100}},
      {114.20, 22.385, {810116, 810117}},
  };
  for (const Edge& e : edges) {
    auto [x, y] = at(e.lon, e.lat);
    int32_t code = 0;
    EXPECT_EQ(tmq_district_at_point(&d.db, x, y, &code), 0);
    EXPECT_NE(std::find(e.allowed.begin(), e.allowed.end(), code), e.allowed.end()) << e.lon << "," << e.lat;
  }
}

TEST(DistrictSpatial, HoleWithoutEnclaveLeavesTheCity) {
  auto v = distfix::sample_districts();
  // Entry 7 is 810117. Its record stays in the file, only its outline goes, so the point lies in
  // the hole of 810116 and in no other district.
  v[7].outlines.clear();  // no enclave outline: the hole belongs to nobody but the city
  Db d(distfix::write_district_file(v, distfix::sample_box_order()));
  auto [x, y] = at(114.21, 22.387);
  int32_t code = 0;
  ASSERT_EQ(tmq_district_at_point(&d.db, x, y, &code), 0);
  EXPECT_EQ(code, 810100);
  // A hole ring of fewer than 4 points is not tested.
  v[6].outlines[0][1].resize(3);
  Db e(distfix::write_district_file(v, distfix::sample_box_order()));
  ASSERT_EQ(tmq_district_at_point(&e.db, x, y, &code), 0);
  EXPECT_EQ(code, 810116);
}

TEST(DistrictSpatial, RectangleGivesDistinctCodesOfTheLevel) {
  Db d(sample_file());
  int32_t codes[8];
  auto [x0, y0] = at(114.29, 22.27);
  auto [x1, y1] = at(114.38, 22.33);
  int32_t n = 8;
  // Both island outlines meet the rectangle: the district and its city once each.
  ASSERT_EQ(tmq_district_in_rect(&d.db, x0, y0, x1, y1, 3, &n, codes), 0);
  EXPECT_EQ(std::vector<int32_t>(codes, codes + n), (std::vector<int32_t>{810100, 810118}));
  // With room left in the array, -1 follows the last code. The capacity of 8 leaves room for it
  // behind two codes.
  EXPECT_EQ(codes[2], -1);
  n = 8;
  ASSERT_EQ(tmq_district_in_rect(&d.db, x0, y0, x1, y1, 2, &n, codes), 0);
  EXPECT_EQ(std::vector<int32_t>(codes, codes + n), std::vector<int32_t>{810100});
  // A rectangle over Sha Tin and Tai Po.
  auto [a0, b0] = at(114.19, 22.40);
  auto [a1, b1] = at(114.23, 22.44);
  n = 8;
  ASSERT_EQ(tmq_district_in_rect(&d.db, a0, b0, a1, b1, 3, &n, codes), 0);
  EXPECT_EQ(std::vector<int32_t>(codes, codes + n), (std::vector<int32_t>{810100, 810115, 810116}));
  // Three codes match but two fit: the call fails, yet n and the array keep the two that were
  // stored. A capacity of 0 or a null array is refused as a bad argument.
  n = 2;
  EXPECT_EQ(tmq_district_in_rect(&d.db, a0, b0, a1, b1, 3, &n, codes), kTmqDalNoMemory);
  EXPECT_EQ(n, 2);
  n = 0;
  EXPECT_EQ(tmq_district_in_rect(&d.db, a0, b0, a1, b1, 3, &n, codes), kTmqDalBadArgument);
  n = 4;
  EXPECT_EQ(tmq_district_in_rect(&d.db, a0, b0, a1, b1, 3, &n, nullptr), kTmqDalBadArgument);
}

TEST(DistrictSpatial, OversizedPolygonFailsThePointQuery) {
  std::vector<uint8_t> bytes = sample_file();
  // The first box entry (Tai Po) claims an outline larger than the polygon buffer.
  int32_t boxes = rd_i32(bytes.data() + dh::kBoxes);
  // One byte more than the buffer limit, the smallest size that must be refused.
  wr_i32(bytes.data() + boxes + distfix::box::kOutlineSize, kTmqDistrictMinPolygonBuffer + 1);
  Db d(bytes);
  auto [x, y] = at(114.22, 22.45);
  int32_t code = 0;
  // The outline could not be read: a failure, not an answer of "no district".
  EXPECT_EQ(tmq_district_at_point(&d.db, x, y, &code), kTmqDalNoMemory);
  EXPECT_EQ(code, -1);
  int32_t codes[4], n = 4;
  // The small rectangle around the same point meets the damaged box too, so this query has to fail
  // in the same way.
  EXPECT_EQ(tmq_district_in_rect(&d.db, x - 10, y - 10, x + 10, y + 10, 3, &n, codes), kTmqDalNoMemory);
}

TEST(DistrictSpatial, RangeQueryGivesDistancesAndNamesAndUsesItsStore) {
  Db d(sample_file());
  TmqDistrictNear results[6];
  int32_t n = 6;
  auto [x, y] = at(114.20, 22.415);  // in Sha Tin, about 555 m south of the edge shared with Tai Po
  // The allowed range is 1 to 1000 metres: 0 and 1001 lie just outside it, and 1000 itself is used
  // below.
  for (int32_t bad : {0, 1001, -3}) {
    n = 6;
    EXPECT_EQ(tmq_district_near(&d.db, x, y, bad, results, &n), kTmqDalBadArgument);
    EXPECT_EQ(n, 0);
  }
  n = 6;
  ASSERT_EQ(tmq_district_near(&d.db, x, y, 1000, results, &n), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(results[0].code, 810116);
  EXPECT_EQ(results[0].inside, 1);
  // The distance runs to the outline, even from inside. From 22.415 to the edge at 22.42 is 0.005
  // degrees of latitude, at about 111 km a degree some 555 m.
  EXPECT_NEAR(results[0].distance, 555, 15);
  EXPECT_EQ(results[0].level, 3);
  EXPECT_EQ(results[0].parent, 810100);
  EXPECT_EQ(results[0].part_state, 2);
  EXPECT_EQ(std::make_pair(results[0].ref_x, results[0].ref_y), at(114.19, 22.38));
  // The display text is given here, "沙田", not the full name "沙田区".
  EXPECT_EQ(std::u16string(results[0].text), u"沙田");
  EXPECT_EQ(std::u16string(results[0].city_text), u"香港");
  EXPECT_EQ(results[0].city, 810100);
  EXPECT_EQ(std::u16string(results[0].province_text), u"香港特别行政区");
  EXPECT_EQ(results[0].province, 810000);
  EXPECT_EQ(results[1].code, 810115);
  EXPECT_EQ(results[1].inside, 0);
  EXPECT_NEAR(results[1].distance, 555, 15);
  EXPECT_EQ(results[2].code, 810100);  // the city contains the point too, but comes later
  EXPECT_EQ(std::u16string(results[2].city_text), u"香港");
  EXPECT_EQ(std::u16string(results[2].province_text), u"香港特别行政区");

  // A few metres away the store answers without the file.
  TmqDistrictSource saved = d.db.file;
  d.db.file.file = nullptr;
  d.db.file.data = reinterpret_cast<const uint8_t*>("");
  d.db.file.size = 0;
  n = 6;
  ASSERT_EQ(tmq_district_near(&d.db, x + 100, y + 100, 1000, results, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(results[0].code, 810116);
  // A range shorter than the distance to the outline gives the district alone.
  n = 6;
  // 100 m is less than the 555 m to the outline, so neighbour and city drop out. The file is still
  // detached, so this too comes from the store.
  ASSERT_EQ(tmq_district_near(&d.db, x, y, 100, results, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(results[0].code, 810116);
  d.db.file = saved;

  // Out at sea: nothing contains the point.
  auto [sx, sy] = at(114.00, 22.00);
  n = 6;
  // Return code 1 means that the query ran but no district contains the point. It is distinct from
  // 0 and from the error codes.
  EXPECT_EQ(tmq_district_near(&d.db, sx, sy, 500, results, &n), 1);
  EXPECT_EQ(n, 0);
  // Capacity 1: only the containing district.
  n = 1;
  ASSERT_EQ(tmq_district_near(&d.db, x, y, 1000, results, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(results[0].code, 810116);
}

TEST(DistrictSpatial, RangeQueryAtTheEdgeOfTheCoordinateRangeKeepsItsBoxInside) {
  // A point a damaged box can give: its range box reached past the 32-bit coordinates.
  Db d(sample_file());
  TmqDistrictNear results[4];
  auto [x, y] = at(114.20, 22.415);
  // Each case puts one coordinate 1000 units from an end of the 32-bit range and keeps the other
  // normal. Adding the range to it without a limit could overflow, which is undefined for signed
  // integers.
  for (auto [px, py] : {std::pair<int32_t, int32_t>{INT32_MIN + 1000, y}, {INT32_MAX - 1000, y}, {x, INT32_MIN + 1000},
                        {x, INT32_MAX - 1000}}) {
    int32_t n = 4;
    int rc = tmq_district_near(&d.db, px, py, 300, results, &n);
    // Either answer is accepted, an empty result or a refusal, as long as the count is 0.
    EXPECT_TRUE(rc == 1 || rc == kTmqDalBadArgument) << px << "," << py << " gave " << rc;
    EXPECT_EQ(n, 0);
  }
}

TEST(DistrictSpatial, RangeQueryStopsOnAnOversizedPolygon) {
  std::vector<uint8_t> bytes = sample_file();
  int32_t boxes = rd_i32(bytes.data() + dh::kBoxes);
  wr_i32(bytes.data() + boxes + distfix::box::kOutlineSize, kTmqDistrictMinPolygonBuffer + 1);  // Tai Po's outline
  Db d(bytes);
  TmqDistrictNear results[4];
  int32_t n = 4;
  // The point lies in Sha Tin, whose outline is intact, but the range of 1000 m reaches Tai Po's
  // damaged one. The whole query fails with count 0 instead of giving a list that lacks a
  // neighbour.
  auto [x, y] = at(114.20, 22.415);
  EXPECT_EQ(tmq_district_near(&d.db, x, y, 1000, results, &n), kTmqDalNoMemory);
  EXPECT_EQ(n, 0);
}

// ---- damaged files ----

TEST(DistrictDamage, MissingOrShortFileGives205) {
  TmqDistrictDb db;
  EXPECT_EQ(tmq_district_db_attach(&db, nullptr, false), kTmqDalNoData);
  TmqDistrictInfo info, infos[4];
  EXPECT_EQ(tmq_district_get(&db, 810116, &info), kTmqDalNoData);
  int32_t code = 0, n = 4, codes[4];
  EXPECT_EQ(tmq_district_at_point(&db, 1, 1, &code), kTmqDalNoData);
  // The output is set to -1 on failure too, so a caller that ignores the return code does not take
  // an old value for a district.
  EXPECT_EQ(code, -1);
  EXPECT_EQ(tmq_district_find(&db, -2, "", 1, 0, &n, infos), kTmqDalNoData);
  n = 4;
  EXPECT_EQ(tmq_district_in_rect(&db, 0, 0, 1, 1, 3, &n, codes), kTmqDalNoData);
  // 51 bytes are too few for the attach, which gives the same code as for a missing file.
  Db short_file(std::vector<uint8_t>(51, 0));
  EXPECT_EQ(short_file.attach_rc, kTmqDalNoData);
}

TEST(DistrictDamage, TruncationsAndFieldDamageNeverReadOutside) {
  const std::vector<uint8_t> good = sample_file();
  // Runs the queries on a damaged file. Return codes are ignored, since damage may give any of
  // them; only the counts are checked against the capacity. A read outside the data shows up as a
  // crash or in a memory checker.
  auto exercise = [](TmqDistrictDb* db) {
    TmqDistrictInfo infos[12];
    for (int32_t c : {100000, 810000, 810116, 810118, 820101, 5}) {
      tmq_district_get(db, c, infos);
      tmq_district_get_info(db, c, infos);
      tmq_district_at_level(db, c, 1, nullptr);
      tmq_district_parent(db, c, 1, nullptr);
    }
    for (int32_t sel : {-1, -2, -3, 810100, 810000}) {
      for (int32_t filter : {0, 1, 100}) {
        int32_t n = 12;
        tmq_district_find(db, sel, "qu", 0, filter, &n, infos);
        EXPECT_LE(n, 12);
        n = 12;
        tmq_district_list_children(db, sel, "", 1, filter, &n, infos);
        EXPECT_LE(n, 12);
      }
    }
    for (double lon : {114.19, 114.21, 114.36}) {
      auto [x, y] = at(lon, 22.38);
      int32_t code = 0, n = 6, codes[6];
      tmq_district_at_point(db, x, y, &code);
      tmq_district_in_rect(db, x - 50000, y - 50000, x + 50000, y + 50000, 3, &n, codes);
      EXPECT_LE(n, 6);
      TmqDistrictNear near[3];
      n = 3;
      tmq_district_near(db, x, y, 1000, near, &n);
      EXPECT_LE(n, 3);
    }
  };
  // Starts with an empty file and grows in steps of 37 bytes, so the cuts fall at changing places
  // within headers, records and outlines.
  for (size_t cut = 0; cut < good.size(); cut += 37) {
    std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    Db d(b);
    exercise(&d.db);
  }
  // The fixed seed gives the same damage in each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> b = good;
    for (int k = 0; k < 4; ++k) {
      size_t at_byte = rng() % b.size();
      b[at_byte] = static_cast<uint8_t>(rng());
    }
    // Header fields get whole-word damage as well.
    static const size_t fields[] = {dh::kRecords,   dh::kRecordCount, dh::kIndex,
                                    dh::kIndexSize, dh::kBoxes,       dh::kBoxesSize};
    // The 6 must match the number of entries in the list above.
    size_t f = fields[rng() % 6];
    // The record count is a 16-bit field. A 32-bit write would also damage its neighbour, which
    // the other fields, each 32 bits wide, do not risk.
    if (f == dh::kRecordCount)
      wr_i16(b.data() + f, static_cast<int16_t>(rng()));
    else if (rng() % 2) wr_i32(b.data() + f, static_cast<int32_t>(rng()));
    Db d(b);
    exercise(&d.db);
  }
}

TEST(DistrictDamage, OutlineSizesAreCheckedAgainstTheFileBeforeAnyBuffer) {
  std::vector<uint8_t> b = sample_file();
  // A box table that claims 2 GB lets outlines of that size past the buffer
  // rule; the file's own length still bounds what is read or allocated.
  wr_i32(b.data() + dh::kBoxesSize, INT32_MAX - 3);
  int32_t boxes = rd_i32(b.data() + dh::kBoxes);
  wr_i32(b.data() + boxes + distfix::box::kOutlineSize, INT32_MAX - 100);  // Tai Po's outline
  Db d(b);
  auto [x, y] = at(114.22, 22.45);
  int32_t code = 0;
  // An outline that runs past the end of the file is skipped and the search goes on to the city.
  // This differs from an outline that is only too large for the buffer, which fails the query.
  EXPECT_EQ(tmq_district_at_point(&d.db, x, y, &code), 0);
  EXPECT_EQ(code, 810100);  // Tai Po's outline is unreadable; the city's is not
}

TEST(DistrictDamage, CodeIndexPointingOutsideTheTableIsRejected) {
  std::vector<uint8_t> b = sample_file();
  int32_t index = rd_i32(b.data() + dh::kIndex);
  wr_i32(b.data() + index + distfix::index_entry::kRecord, 30000);  // first entry (the root) names record 30000
  Db d(b);
  TmqDistrictInfo info;
  EXPECT_EQ(tmq_district_get(&d.db, 100000, &info), kTmqDalBadData);
  // The damage is local: one bad entry spoils the lookup of its own code and leaves the others
  // working.
  EXPECT_EQ(tmq_district_get(&d.db, 810116, &info), 0);
  // A record size other than 124 in the file: no record is read.
  wr_i32(b.data() + index + distfix::index_entry::kRecord, 0);
  // The index entry is repaired on the line before, so the record size is the only damage left and
  // must be the cause of the failure.
  wr_u16(b.data() + dh::kRecordSize, 128);
  Db e(b);
  EXPECT_EQ(tmq_district_get(&e.db, 810116, &info), kTmqDalBadData);
}

TEST(DistrictDamage, HugeTablesStayOnDiskWithinTheMemoryBudget) {
  std::vector<uint8_t> b = sample_file();
  // A box table that claims more than the budget is read entry by entry, and
  // entries beyond the file end are never read.
  wr_i32(b.data() + dh::kBoxesSize, static_cast<int32_t>(kTmqDistrictMemoryBudget + distfix::box::kSize * 1000));
  Db d(b);
  EXPECT_TRUE(d.db.boxes.empty());
  auto [x, y] = at(114.19, 22.37);
  int32_t code = 0;
  EXPECT_EQ(tmq_district_at_point(&d.db, x, y, &code), 0);
  EXPECT_EQ(code, 810116);
}

// ---- the engine's operations ----

TEST(DistrictEngine, FallbackFileInTheDataRootAnswersTheOperations) {
  std::string root = temp_path("");
  write_bytes(root + "NaviDistr3.QVD", sample_file());
  // The size the engine asks for plus 4 MiB of spare room.
  int64_t size = tmq_dal_work_size() + (4 << 20);
  // An array of 64-bit words gives 8-byte alignment, and size / 8 + 1 words cover the size even if
  // it is no multiple of 8. The trailing parentheses set the memory to zero.
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  // Opened explicitly here; the other engine tests let the first query do it.
  EXPECT_EQ(tmq_dal_open_district_file(tmq_dal_current()), 0);
  TmqDistrictInfo info;
  ASSERT_EQ(tmq_dal_get_district(810115, &info), 0);
  EXPECT_EQ(name_of(info), u"大埔区");
  EXPECT_EQ(tmq_dal_get_district_at_level(810115, 1, nullptr), 810000);
  EXPECT_EQ(tmq_dal_get_district_at_level(810115, 255, nullptr), -1);
  auto [x, y] = at(114.19, 22.37);
  int32_t code = 0;
  EXPECT_EQ(tmq_dal_get_district_at_point(x, y, &code), 0);
  EXPECT_EQ(code, 810116);
  TmqDistrictNear near[2];
  int32_t count = 2;
  EXPECT_EQ(tmq_dal_find_districts_near(x, y, 300, near, &count), 0);
  ASSERT_GE(count, 1);
  EXPECT_EQ(near[0].code, 810116);
  count = 2;
  EXPECT_EQ(tmq_dal_find_districts_near(x, y, 1001, near, &count), kTmqDalBadArgument);
  int32_t codes[4], n = 4;
  EXPECT_EQ(tmq_dal_find_districts_in_rect(x - 10, y - 10, x + 10, y + 10, 2, &n, codes), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(codes[0], 810100);
  uint8_t record[dr::kSize];
  EXPECT_EQ(tmq_dal_read_district_record(tmq_dal_current(), 820101, record), 0);
  EXPECT_EQ(rd_i32(record + dr::kCode), 820101);
  // The fallback file serves the file lookups only. The image lookup has no source here and does
  // not fall back to the file.
  EXPECT_EQ(tmq_dal_get_district_info(810116, &info), kTmqDalNoData);  // no image in this data set
  // The district data and the files are closed while the engine is still current, and then it is
  // detached. This has to happen before mem goes out of scope, because the engine works in that
  // memory.
  tmq_dal_district_close();
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
}

TEST(DistrictEngine, SubFileOfTheMapSetAndItsImageComeFirst) {
  std::string root = temp_path("");
  std::vector<uint8_t> file = sample_file();
  // The image sits 16 bytes into its own sub-file.
  std::vector<uint8_t> image(16 + file.size(), 0xEE);
  // The 16 bytes in front hold 0xEE, so a reader that ignored the offset would find filler instead
  // of a header.
  std::copy(file.begin(), file.end(), image.begin() + 16);
  write_bytes(root + "DISTRICT.QVD", file);
  write_bytes(root + "DISTIMG.QVD", image);
  auto other = distfix::sample_districts();
  // A different name for 810116, so the name checks below would show it if this file were used by
  // mistake.
  other[6].name = u"别处";
  write_bytes(root + "NaviDistr3.QVD", distfix::write_district_file(other));  // not used
  std::vector<uint8_t> header(2048, 0);
  // Matches the two entries filled in below.
  wr_u16(header.data() + 366, 2);
  // Each entry takes 32 bytes from offset 384 on: the id at 0, the length at 8, the name at 12.
  // The name is copied without a terminator, which works because the header starts out zeroed and
  // the name is shorter than the 20 bytes left.
  auto entry = [&](int i, uint16_t id, int32_t length, const char* name) {
    uint8_t* e = header.data() + 384 + 32 * i;
    wr_u16(e, id);
    wr_i32(e + 8, length);
    std::memcpy(e + 12, name, std::strlen(name));
  };
  entry(0, 0x31, static_cast<int32_t>(file.size()), "DISTRICT.QVD");
  // The length is that of the image alone, without the 16 bytes in front of it.
  entry(1, 0x32, static_cast<int32_t>(file.size()), "DISTIMG.QVD");
  // These fields tie the ids to their use: 0x31 is the district file, 0x32 the image, and the last
  // one gives the image's start, 16 bytes into its sub-file.
  wr_i32(header.data() + 2000, 0x31);
  wr_i32(header.data() + 2016, 0x32);
  wr_i32(header.data() + 2020, 16);
  write_bytes(root + "NAVIMAP.QVD", header);

  int64_t size = tmq_dal_work_size() + (4 << 20);
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  TmqDistrictInfo info;
  // The first query opens the district file by itself; nothing was opened explicitly after the
  // init.
  ASSERT_EQ(tmq_dal_get_district(810116, &info), 0);
  EXPECT_EQ(name_of(info), u"沙田区");
  ASSERT_EQ(tmq_dal_get_district_info(810116, &info), 0);
  EXPECT_EQ(name_of(info), u"沙田区");
  EXPECT_EQ(tmq_dal_get_district_parent(810116, 2, nullptr), 810100);
  TmqDistrictInfo infos[4];
  int32_t n = 4;
  ASSERT_EQ(tmq_dal_list_child_districts(820100, "", 1, 0, &n, infos), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(infos[0].code, 820101);
  tmq_dal_district_close();
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
}

TEST(DistrictEngine, NoDistrictFileGives205AndIsNotRetried) {
  std::string root = temp_path("");
  int64_t size = tmq_dal_work_size() + (4 << 20);
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  TmqDistrictInfo info;
  // This failing call is the first use of the district data, and its result is remembered.
  EXPECT_EQ(tmq_dal_get_district(810115, &info), kTmqDalNoData);
  write_bytes(root + "NaviDistr3.QVD", sample_file());  // appears later: the failed open stands
  EXPECT_EQ(tmq_dal_get_district(810115, &info), kTmqDalNoData);
  int32_t code = 0;
  EXPECT_EQ(tmq_dal_get_district_at_point(1, 1, &code), kTmqDalNoData);
  // The point query gives the same error and still sets its output to -1.
  EXPECT_EQ(code, -1);
  // Closing is done after a failed open as well, in the same order as after a successful one.
  tmq_dal_district_close();
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
}

}  // namespace
