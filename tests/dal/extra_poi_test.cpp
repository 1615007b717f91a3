/*
 * Checks the extra-POI tables, their name searches and the text helpers against small tables the
 * tests write into fresh folders. write_table sends Poi records through put_poi, with texts packed
 * by user_attr, and closes the tables; Search then opens the folder again, read-only unless told
 * otherwise, and closes it when it goes out of scope. A search leaves its keys and scores in
 * TmqExtraPoiSearch, where the next search replaces them, so the getters and results() refer to
 * the latest one. Results are looked up by id, so their order is not relied on. The last tests
 * call matching and field parsing directly, without a table.
 */
#include "dal/aux_db/extra_poi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "table_test_util.h"
#include "util/maptext.h"
#include "util/textconv.h"

namespace {

using dal_test::fresh_dir;
using dal_test::read_file;
using dal_test::WorkArea;
using dal_test::write_file;

// The fixed 512-byte buffer is meant for short names; the test that needs a 9000-byte text appends
// the filler after this call.
std::string gbk(const char16_t* text) {
  char out[512];
  tmq_port_WcsToGbk(text, out, sizeof out);
  return out;
}

// The default flags, 7, include bit 2, which asks for the name table beside the main one; 3 leaves
// it out. The capacity of 1000 becomes the most results a search can keep.
TmqExtraPoiTableDesc make_desc(const std::string& dir, int read_only, const char* name = "extrapoi", int flags = 7) {
  TmqExtraPoiTableDesc d{};
  std::snprintf(d.folder, sizeof d.folder, "%s", dir.c_str());
  std::strncpy(d.name, name, sizeof d.name);
  d.flags = static_cast<uint16_t>(flags);
  d.read_only = static_cast<uint16_t>(read_only);
  d.capacity = 1000;
  return d;
}

// The UserAttr text: a zero byte, the descriptor count, then from 8 one
// 8-byte descriptor per field {int8 type, 3 bytes, int32 offset of its text}.
namespace user {
constexpr size_t kCount = 1, kDescriptors = 8, kDescriptorSize = 8, kType = 0, kOffset = 4;
}  // namespace user

// The BaseAttr column (160 bytes) and the 12-byte key {7, 0, id}.
namespace base_attr {
constexpr size_t kSize = 160;
constexpr size_t kHidden = 0, kKind = 6, kCategory = 12, kDistrict = 16, kX = 20, kY = 24, kFallback = 36;
constexpr size_t kFallbackUnits = 57, kValue = 152;
}  // namespace base_attr
namespace poi_key {
constexpr size_t kSize = 12, kTable = 0, kZero = 4, kId = 8;
}  // namespace poi_key

// Header fields of the index file.
constexpr int kCdxKeyLength = 24;
constexpr int kCdxWorkSize = 72;

// The defaults let a test name just the fields it cares about. Designated initialisers have to
// follow the declaration order, so moving a member can break the lists in the tests.
struct Poi {
  uint32_t id;
  std::u16string name;  // stored as GBK in field 1 (empty: no UserAttr name)
  int32_t category = 5001;
  int32_t district = 440304;
  int32_t x = 0, y = 0;
  int32_t value = 0;
  uint8_t hidden = 0;
  int16_t kind = 1;
  std::u16string fallback = {};
  std::u16string text5 = {}, text6 = {};
  std::vector<uint8_t> raw_user = {};  // when set, stored as the UserAttr text as is
};

// Lays out the zeroed head and descriptors first and then appends the texts, each closed by a zero
// byte. With one field the first text starts at 8 + 8 = 16, with two at 24; a single 8-byte name
// therefore makes 16 + 8 + 1 = 25 bytes.
std::vector<uint8_t> user_attr(const std::vector<std::pair<int, std::string>>& fields) {
  std::vector<uint8_t> out(user::kDescriptors + user::kDescriptorSize * fields.size(), 0);
  out[user::kCount] = static_cast<uint8_t>(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t d = user::kDescriptors + user::kDescriptorSize * i;
    out[d + user::kType] = static_cast<uint8_t>(fields[i].first);
    // The current end of the buffer is where the next text will land, so the offset must be
    // written before the insert. Positions are kept as indexes because the insert may move the
    // buffer.
    wr_i32(out.data() + d + user::kOffset, static_cast<int32_t>(out.size()));
    out.insert(out.end(), fields[i].second.begin(), fields[i].second.end());
    out.push_back(0);
  }
  return out;
}

// Inserts the record's key, then fills its columns. tmq_cdt_set_column takes no key and works on
// the row that tmq_cdt_find_or_insert has just found or made, so the insert has to come first.
void put_poi(TmqCdtTable* t, const Poi& p) {
  uint8_t key[poi_key::kSize];
  wr_u32(key + poi_key::kTable, 7), wr_u32(key + poi_key::kZero, 0), wr_u32(key + poi_key::kId, p.id);
  ASSERT_NE(tmq_cdt_find_or_insert(t, key), nullptr);
  namespace ba = base_attr;
  uint8_t base[ba::kSize] = {};
  base[ba::kHidden] = p.hidden;
  wr_i16(base + ba::kKind, p.kind);
  wr_i32(base + ba::kCategory, p.category);
  wr_i32(base + ba::kDistrict, p.district);
  wr_i32(base + ba::kX, p.x);
  wr_i32(base + ba::kY, p.y);
  // The limit of 57 units ends at byte 36 + 2 * 57 = 150. The zeroed unit at 150 still closes the
  // longest name, and the value at 152 is not touched.
  for (size_t i = 0; i < p.fallback.size() && i < ba::kFallbackUnits; ++i)
    wr_u16(base + ba::kFallback + 2 * i, p.fallback[i]);
  wr_i32(base + ba::kValue, p.value);
  ASSERT_EQ(tmq_cdt_set_column(t, 1, base, ba::kSize), static_cast<int32_t>(ba::kSize));
  std::vector<uint8_t> user = p.raw_user;
  // A ready-made text wins over the name fields. When there is neither, column 3 is not set at
  // all, which is how a record without a stored name comes about.
  if (user.empty()) {
    std::vector<std::pair<int, std::string>> f;
    if (!p.name.empty()) f.push_back({1, gbk(p.name.c_str())});
    if (!p.text5.empty()) f.push_back({5, gbk(p.text5.c_str())});
    if (!p.text6.empty()) f.push_back({6, gbk(p.text6.c_str())});
    if (!f.empty()) user = user_attr(f);
  }
  if (!user.empty()) {
    ASSERT_EQ(tmq_cdt_set_column(t, 3, user.data(), static_cast<int32_t>(user.size())),
              static_cast<int32_t>(user.size()));
  }
}

// Creates the tables with a writable description and fills the main table.
void write_table(const std::string& dir, const std::vector<Poi>& pois, const char* name = "extrapoi") {
  TmqExtraPoiTableDesc d = make_desc(dir, 0, name);
  int32_t nm = 0;
  // Called without a work area, the function just returns the bytes needed for both tables and
  // puts the name table's share in nm.
  int32_t total = tmq_dal_extra_poi_tables(&d, nullptr, 0, &nm);
  ASSERT_GT(total, 0);
  WorkArea w(total);
  ASSERT_EQ(tmq_dal_extra_poi_tables(&d, w.data(), w.size, &nm), 0);
  TmqCdtTable* t = w.table();
  for (const Poi& p : pois) put_poi(t, p);
  ASSERT_EQ(tmq_cdt_close(t), 0);
  // The name table lies behind the main one in the same work area, starting at total - nm, and has
  // its own handle to close. It gets no rows here.
  if (nm > 0) tmq_cdt_close(tmq_cdt_handle(static_cast<uint8_t*>(w.data()) + (total - nm)));
}

// An open search over the folder's table (read-only, as the POI module opens it).
struct Search {
  // The search object and its tables live inside this memory; it is freed after the destructor
  // body has closed them.
  std::unique_ptr<uint64_t[]> mem;
  TmqExtraPoiSearch* s = nullptr;
  // Stays -1 when no work size could be had, which lets a test tell that failure from a refused
  // open with its own code.
  int rc = -1;
  explicit Search(const std::string& dir, int read_only = 1) {
    TmqExtraPoiTableDesc d = make_desc(dir, read_only);
    int32_t size = tmq_dal_extra_poi_work_size(&d);
    if (size <= 0) return;
    // Rounds up to whole words: 1001 bytes give 126 words, or 1008 bytes. The memory is not
    // zeroed, so the open has to set whatever it later reads.
    mem.reset(new uint64_t[(size + 7) / 8]);
    rc = tmq_dal_extra_poi_open(&d, mem.get(), size);
    s = reinterpret_cast<TmqExtraPoiSearch*>(mem.get());
  }
  ~Search() {
    // Checks the result code and not the pointer, since s is set even after a refused open.
    if (rc == 0) tmq_dal_close_extra_poi(s);
  }
  // id -> score of every result.
  std::map<uint32_t, int32_t> results() {
    std::map<uint32_t, int32_t> out;
    // The result keys are packed 12 bytes apart with the id at byte 8, so result 2 has its id at 2
    // * 12 + 8 = 32. Equal ids would fall together in the map.
    for (int32_t i = 0; i < s->count; ++i) out[rd_u32(s->keys + poi_key::kSize * i + poi_key::kId)] = s->scores[i];
    return out;
  }
};

// A few places of Sha Tin, hand-copied from the OSM extract.
std::vector<Poi> sha_tin() {
  std::vector<Poi> v;
  v.push_back({.id = 1, .name = u"沙田大會堂", .x = 114188, .y = 22382, .value = 11, .text5 = u"源禾路1號", .text6 = u"大會堂"});
  v.push_back({.id = 2, .name = u"新城市廣場", .x = 114189, .y = 22381, .value = 12});
  v.push_back({.id = 3, .name = u"沙田公園", .value = 13});
  v.push_back({.id = 4, .name = u"香港文化博物館", .category = 6002, .value = 14});
  v.push_back({.id = 5, .name = u"New Town Plaza\tNTP", .category = 6002, .value = 15});
  // The tab splits the name into two fields, the first 14 bytes long; the scores below depend on
  // that length.
  v.push_back({.id = 6, .name = u"沙田馬場", .hidden = 1});
  v.push_back({.id = 7, .name = u"", .district = 440305, .fallback = u"車公廟"});
  v.push_back({.id = 8, .name = u"威爾斯親王醫院", .district = 850123});
  return v;
}

TEST(ExtraPoiTables, SizingCreatesOrRefusesMissingTables) {
  std::string dir = fresh_dir("extrapoi_size");
  TmqExtraPoiTableDesc ro = make_desc(dir, 1);
  int32_t nm = 123;
  EXPECT_EQ(tmq_dal_extra_poi_tables(&ro, nullptr, 0, &nm), -1);
  EXPECT_LT(tmq_dal_extra_poi_work_size(&ro), 0);
  // A read-only description with no files on disk cannot be sized, and the open refuses it as
  // well.
  std::vector<uint64_t> small(64);
  EXPECT_EQ(tmq_dal_extra_poi_open(&ro, small.data(), 512), 271);

  TmqExtraPoiTableDesc rw = make_desc(dir, 0);
  int32_t total = tmq_dal_extra_poi_tables(&rw, nullptr, 0, &nm);
  int32_t main_size = tmq_cdt_get_work_size(20000, 188, 12);
  EXPECT_EQ(nm, tmq_cdt_get_work_size(20000, 24, 12));
  EXPECT_EQ(total, main_size + nm);
  // Too small a work area only gives the size and creates nothing.
  WorkArea w(total);
  // Eight bytes too few returns the needed size, not 0, so a caller must test for 0 to know that
  // the tables were made.
  EXPECT_EQ(tmq_dal_extra_poi_tables(&rw, w.data(), total - 8, &nm), total);
  EXPECT_FALSE(std::filesystem::exists(dir + "extrapoi.CDX"));
  ASSERT_EQ(tmq_dal_extra_poi_tables(&rw, w.data(), total, &nm), 0);
  tmq_cdt_close(w.table());
  // The second table begins directly at the end of the main table's share.
  tmq_cdt_close(tmq_cdt_handle(static_cast<uint8_t*>(w.data()) + main_size));
  for (const char* f : {"extrapoi.CDX", "extrapoi.CDT", "extrapoiNM.CDX", "extrapoiNM.CDT"})
    EXPECT_TRUE(std::filesystem::exists(dir + f)) << f;
  // Now the read-only description finds them.
  EXPECT_EQ(tmq_dal_extra_poi_tables(&ro, nullptr, 0, &nm), total);
  // The search's work area holds the tables, the result arrays and the search object itself, whose
  // size is rounded up to a multiple of 8.
  EXPECT_EQ(tmq_dal_extra_poi_work_size(&ro), total + kTmqExtraPoiResultBytes +
                                                 static_cast<int32_t>((sizeof(TmqExtraPoiSearch) + 7) / 8 * 8));
  // Without flag bit 2 the name table is neither sized nor created.
  std::string dir2 = fresh_dir("extrapoi_size_nonm");
  TmqExtraPoiTableDesc plain = make_desc(dir2, 0, "extrapoi", 3);
  EXPECT_EQ(tmq_dal_extra_poi_tables(&plain, nullptr, 0, &nm), main_size);
  EXPECT_EQ(nm, 0);
}

TEST(ExtraPoiTables, OpenRefusalsLeaveNothingOpen) {
  std::string dir = fresh_dir("extrapoi_open");
  write_table(dir, sha_tin());
  TmqExtraPoiTableDesc d = make_desc(dir, 1);
  int32_t size = tmq_dal_extra_poi_work_size(&d);
  ASSERT_GT(size, 0);
  // The spare word lets the call with a start shifted by 4 bytes still pass the full size within
  // the buffer, so alignment is what that refusal is about.
  std::vector<uint64_t> buf((size + 7) / 8 + 1);
  EXPECT_EQ(tmq_dal_extra_poi_open(&d, nullptr, size), 271);
  EXPECT_EQ(tmq_dal_extra_poi_open(&d, buf.data(), 0), 271);
  EXPECT_EQ(tmq_dal_extra_poi_open(&d, buf.data(), -5), 271);
  EXPECT_EQ(tmq_dal_extra_poi_open(&d, buf.data(), size - 1), 271);
  EXPECT_EQ(tmq_dal_extra_poi_open(&d, reinterpret_cast<uint8_t*>(buf.data()) + 4, size), 271);
  ASSERT_EQ(tmq_dal_extra_poi_open(&d, buf.data(), size), 0);
  auto* s = reinterpret_cast<TmqExtraPoiSearch*>(buf.data());
  EXPECT_NE(s->names, nullptr);
  EXPECT_EQ(s->capacity, 1000);
  EXPECT_EQ(tmq_dal_extra_poi_search_name(s, "", 0, nullptr, 0, nullptr), 6);
  EXPECT_EQ(tmq_dal_close_extra_poi(s), 0);
  // Closing empties the results and the current position. Afterwards a getter refuses index 0,
  // while a search finds nothing and reports no error.
  EXPECT_EQ(s->count, 0);
  EXPECT_EQ(s->current, -1);
  EXPECT_EQ(tmq_dal_close_extra_poi(s), 0);  // twice is harmless
  int32_t x;
  EXPECT_EQ(tmq_dal_extra_poi_get_result(s, 0, &x, &x, nullptr, nullptr), 271);
  EXPECT_EQ(tmq_dal_extra_poi_search_name(s, "", 0, nullptr, 0, nullptr), 0);

  // A missing name table is left out; the search does not need it.
  for (const char* ext : {".CDX", ".CDT"}) std::filesystem::remove(dir + "extrapoiNM" + ext);
  {
    // The inner block closes the files before the renames that follow.
    Search plain(dir);
    ASSERT_EQ(plain.rc, 0);
    EXPECT_EQ(plain.s->names, nullptr);
    // Records 1 and 3 match; record 6 begins with the same two characters but is hidden.
    EXPECT_EQ(tmq_dal_extra_poi_search_text(plain.s, u"沙田", 0, nullptr, 0, nullptr), 2);
  }

  // A table whose stored name is another one is refused.
  for (const char* ext : {".CDX", ".CDT"})
    std::filesystem::rename(dir + "extrapoi" + ext, dir + "otherpoi" + ext);
  // The files get a new name while the name stored inside stays the old one. Sizing does not
  // notice this, but the open does. Flags 3 keep the absent name table out of it.
  TmqExtraPoiTableDesc other = make_desc(dir, 1, "otherpoi", 3);
  size = tmq_dal_extra_poi_work_size(&other);
  ASSERT_GT(size, 0);
  std::vector<uint64_t> buf2((size + 7) / 8);
  EXPECT_EQ(tmq_dal_extra_poi_open(&other, buf2.data(), size), 271);
  auto* s2 = reinterpret_cast<TmqExtraPoiSearch*>(buf2.data());
  EXPECT_EQ(s2->main, nullptr);
  EXPECT_EQ(s2->names, nullptr);
}

TEST(ExtraPoiTables, CorruptTablesAreRefusedOrSetAside) {
  std::string dir = fresh_dir("extrapoi_corrupt");
  write_table(dir, sha_tin());
  // The intact image is the starting point of every damage below, so the cases do not build on one
  // another.
  auto cdx = read_file(dir + "extrapoi.CDX");
  ASSERT_GT(cdx.size(), 4096u);
  {
    // Header overwritten with noise: the size it claims is refused or the open fails.
    auto bad = cdx;
    for (size_t i = 0; i < 4096; ++i) bad[i] = static_cast<uint8_t>(i * 37 + 11);
    write_file(dir + "extrapoi.CDX", bad);
    Search s(dir);
    // The noise may be caught while sizing or while opening, so any code but 0 is accepted here.
    EXPECT_NE(s.rc, 0);
  }
  // Single header fields damaged: key length (byte 24) and work size (byte 72).
  struct Damage {
    int offset;
    int32_t value;
    int rc;  // -1: the tables cannot be sized
  } damages[] = {{kCdxKeyLength, 9999, 271},
                 {kCdxKeyLength, 0, 271},
                 {kCdxWorkSize, 5000000, -1},
                 {kCdxWorkSize, 100, -1},
                 {kCdxWorkSize, -7, -1}};
  for (const Damage& dmg : damages) {
    auto bad = cdx;
    wr_i32(bad.data() + dmg.offset, dmg.value);
    write_file(dir + "extrapoi.CDX", bad);
    Search s(dir);
    EXPECT_EQ(s.rc, dmg.rc) << dmg.offset << " " << dmg.value;
  }
  // A truncated header cannot even be sized: read-only gives 271, writable
  // sets the old files aside and starts an empty table.
  write_file(dir + "extrapoi.CDX", std::vector<uint8_t>(cdx.begin(), cdx.begin() + 10));
  {
    Search s(dir);
    EXPECT_EQ(s.rc, -1);  // no work size
  }
  {
    Search s(dir, 0);
    ASSERT_EQ(s.rc, 0);
    // The search runs on the newly made table and so finds none of the eight records written
    // earlier.
    EXPECT_EQ(tmq_dal_extra_poi_search_name(s.s, "", 0, nullptr, 0, nullptr), 0);
  }
  // The ten bytes of the cut header are still there under the new name: the old files are moved,
  // not deleted.
  EXPECT_EQ(read_file(dir + "extrapoi.CDX.bad").size(), 10u);
  EXPECT_TRUE(std::filesystem::exists(dir + "extrapoi.CDT.bad"));
}

TEST(ExtraPoiSearch, ByteSearchFindsGbkNamesWithScores) {
  std::string dir = fresh_dir("extrapoi_gbk");
  write_table(dir, sha_tin());
  Search s(dir);
  ASSERT_EQ(s.rc, 0);
  // "沙田" at byte 0: score is (first field length + 1); the hidden racecourse
  // and the nameless temple are not found.
  ASSERT_EQ(tmq_dal_extra_poi_search_name(s.s, gbk(u"沙田").c_str(), 0, nullptr, 0, nullptr), 2);
  // The score is the first field's byte length plus 1, plus 256 times the match position. 沙田大會堂
  // has 10 bytes in GBK and gives 11; 沙田公園 has 8 and gives 9.
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{1, 11}, {3, 9}}));
  // Latin text: the first field ends at the tab; "Town" at byte 4.
  ASSERT_EQ(tmq_dal_extra_poi_search_name(s.s, "Town", 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{5, 15 + 4 * 256}}));
  // Found in the second field: the offset wraps by the first field's length + 1.
  ASSERT_EQ(tmq_dal_extra_poi_search_name(s.s, "NTP", 0, nullptr, 0, nullptr), 1);
  // NTP starts at byte 15, just behind the 14 bytes and the tab. 15 % 15 is 0, so the score looks
  // like that of a match at the start of a field.
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{5, 15 + (15 % 15) * 256}}));
  // "博物館" inside the museum's name, bytes 8 of 14.
  ASSERT_EQ(tmq_dal_extra_poi_search_name(s.s, gbk(u"博物館").c_str(), 0, nullptr, 0, nullptr), 1);
  // The seven characters take 14 bytes and the match follows four of them: 15 + 8 * 256 = 2063.
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{4, 15 + 8 * 256}}));
  EXPECT_EQ(tmq_dal_extra_poi_search_name(s.s, gbk(u"機場").c_str(), 0, nullptr, 0, nullptr), 0);
  // An empty query finds every visible named record with score -1.
  ASSERT_EQ(tmq_dal_extra_poi_search_name(s.s, "", 0, nullptr, 0, nullptr), 6);
  for (auto [id, score] : s.results()) EXPECT_EQ(score, -1) << id;
  EXPECT_EQ(s.results().count(6), 0u);
  EXPECT_EQ(s.results().count(7), 0u);
}

TEST(ExtraPoiSearch, Utf16SearchUsesFallbackNamesAndSpecialDistricts) {
  std::string dir = fresh_dir("extrapoi_wide");
  std::vector<Poi> pois = sha_tin();
  pois.push_back({.id = 9, .name = u"威爾斯親王醫院", .district = 440304});
  write_table(dir, pois);
  Search s(dir);
  ASSERT_EQ(s.rc, 0);
  // The GBK names are compared as UTF-16; "大會堂" at character 2 of 5.
  ASSERT_EQ(tmq_dal_extra_poi_search_text(s.s, u"大會堂", 0, nullptr, 0, nullptr), 1);
  // The UTF-16 score counts characters and adds no 1 to the length: 5 + 2 * 256 = 517, where the
  // byte search starts from 11 for the same name.
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{1, 5 + 2 * 256}}));
  // The nameless record is found by its fallback name.
  ASSERT_EQ(tmq_dal_extra_poi_search_text(s.s, u"公廟", 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{7, 3 + 1 * 256}}));
  // Simplified query: in the special district both sides are mapped to
  // simplified characters; the same name elsewhere only matches as written.
  ASSERT_EQ(tmq_util_MapChar2(u'醫'), u'医');
  ASSERT_EQ(tmq_dal_extra_poi_search_text(s.s, u"医院", 0, nullptr, 0, nullptr), 1);
  // Both hospitals carry the same name, but only record 8 lies in a special district. The match is
  // at character 5 of 7: 7 + 5 * 256 = 1287.
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{8, 7 + 5 * 256}}));
  ASSERT_EQ(tmq_dal_extra_poi_search_text(s.s, u"醫院", 0, nullptr, 0, nullptr), 2);
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{8, 7 + 5 * 256}, {9, 7 + 5 * 256}}));
  // A scattered query matches as a subsequence (not exact): 沙(1) 公(3) 園(4)
  // sum 2 + (6 - 1 + 100) + 4 = 111.
  ASSERT_EQ(tmq_dal_extra_poi_search_text(s.s, u"沙公園", 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{3, 4 + 111 * 256}}));
  // Nine records less the hidden one. Unlike the byte search, this one also returns the record
  // that has just a fallback name.
  ASSERT_EQ(tmq_dal_extra_poi_search_text(s.s, u"", 0, nullptr, 0, nullptr), 8);
  // Queries beyond 31 characters are cut.
  std::u16string long_query = u"新城市廣場" + std::u16string(40, u'x');
  EXPECT_EQ(tmq_dal_extra_poi_search_text(s.s, long_query.c_str(), 0, nullptr, 0, nullptr), 0);
}

TEST(ExtraPoiSearch, DistrictAndIdFilters) {
  // A code ending in 0000 covers the districts with the same first two digits, one ending in 00
  // those with the same first four: 110100 takes 110101 but not 110228. Special districts are
  // split by thousands instead: 850000 takes 850123 but not 851234, which needs 851000. One
  // fitting code in the list is enough, and an empty list lets the district through.
  struct Case {
    int32_t district;
    std::vector<int32_t> codes;
    int expected;
    int special;
  } cases[] = {
      {110101, {110000}, 1, 0}, {110228, {110000}, 1, 0}, {110101, {110100}, 1, 0}, {110228, {110100}, 0, 0},
      {110101, {110101}, 1, 0}, {110101, {120000, 110101}, 1, 0}, {110101, {}, 1, 0},
      {850123, {850000}, 1, 1}, {850123, {850100}, 1, 1}, {850123, {860000}, 0, 1}, {850123, {850123}, 1, 1},
      {851234, {850000}, 0, 1}, {851234, {851000}, 1, 1},
  };
  for (const Case& c : cases) {
    // Preset to a value that is neither expected answer, so the check below shows that the call
    // has written it.
    int special = -1;
    EXPECT_EQ(tmq_dal_extra_poi_district_match(7, c.district, static_cast<int32_t>(c.codes.size()), c.codes.data(), 0,
                                               nullptr, &special),
              c.expected)
        << c.district << " " << (c.codes.empty() ? 0 : c.codes.back());
    EXPECT_EQ(special, c.special);
  }
  const int32_t ids[] = {3, 7};
  EXPECT_EQ(tmq_dal_extra_poi_district_match(7, 110101, 0, nullptr, 2, ids, nullptr), 1);
  EXPECT_EQ(tmq_dal_extra_poi_district_match(8, 110101, 0, nullptr, 2, ids, nullptr), 0);
  const int32_t code = 120000;
  // Both filters must agree: id 7 is in the list, but the district code rules the record out.
  EXPECT_EQ(tmq_dal_extra_poi_district_match(7, 110101, 1, &code, 2, ids, nullptr), 0);

  std::string dir = fresh_dir("extrapoi_filter");
  write_table(dir, sha_tin());
  Search s(dir);
  ASSERT_EQ(s.rc, 0);
  const int32_t city[] = {440300};
  const int32_t museums[] = {6002};
  // Five of the six visible named records have districts that start with 4403.
  EXPECT_EQ(tmq_dal_extra_poi_search_name(s.s, "", 1, city, 0, nullptr), 5);  // not 850123
  // In the searches the second list holds categories; 6002 belongs to the museum and the plaza.
  EXPECT_EQ(tmq_dal_extra_poi_search_name(s.s, "", 1, city, 1, museums), 2);
  EXPECT_EQ(s.results(), (std::map<uint32_t, int32_t>{{4, -1}, {5, -1}}));
  const int32_t street[] = {440305};
  // Only record 7 lies in 440305, and it is reached through its fallback name, so the byte search
  // could not have found it.
  EXPECT_EQ(tmq_dal_extra_poi_search_text(s.s, u"", 1, street, 0, nullptr), 1);
}

TEST(ExtraPoiSearch, ResultsAndTheirFields) {
  std::string dir = fresh_dir("extrapoi_results");
  std::vector<Poi> pois = sha_tin();
  pois.push_back({.id = 10, .name = u"沙田圍", .kind = 2});  // text of another kind
  Poi big{.id = 11, .name = u""};
  // The name begins with the characters searched for below, so a miss is due to the size of the
  // text and not to its content.
  big.raw_user = user_attr({{1, gbk(u"沙田") + std::string(9000, 'a')}});
  pois.push_back(big);
  write_table(dir, pois);
  Search s(dir);
  ASSERT_EQ(s.rc, 0);
  // The oversized text is never read: not found by the byte search.
  ASSERT_EQ(tmq_dal_extra_poi_search_name(s.s, gbk(u"沙田").c_str(), 0, nullptr, 0, nullptr), 3);
  // Maps ids to result positions, because the getters take a position and the test does not assume
  // an order.
  std::map<uint32_t, int32_t> index;
  for (int32_t i = 0; i < s.s->count; ++i) index[rd_u32(s.s->keys + poi_key::kSize * i + poi_key::kId)] = i;
  ASSERT_EQ(index.size(), 3u);
  // Starting values differ from the stored ones, so a getter that left its outputs alone would be
  // noticed.
  int32_t x = 1, y = 1, score = 0, category = 0, district = 0;
  const char* name = nullptr;
  const char *t5 = nullptr, *t6 = nullptr;
  ASSERT_EQ(tmq_dal_extra_poi_get_result(s.s, index[1], &x, &y, &name, &score), 0);
  EXPECT_EQ(x, 114188);
  EXPECT_EQ(y, 22382);
  EXPECT_EQ(score, 11);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), gbk(u"沙田大會堂"));
  EXPECT_EQ(tmq_dal_extra_poi_get_value(s.s, index[1]), 11);
  ASSERT_EQ(tmq_dal_extra_poi_get_names(s.s, index[1], &category, &district, &t6, &t5), 0);
  EXPECT_EQ(category, 5001);
  EXPECT_EQ(district, 440304);
  ASSERT_TRUE(t5 && t6);
  EXPECT_EQ(std::string(t5), gbk(u"源禾路1號"));
  EXPECT_EQ(std::string(t6), gbk(u"大會堂"));
  ASSERT_EQ(tmq_dal_extra_poi_get_names(s.s, index[3], &category, &district, &t6, &t5), 0);
  // Both pointers were set by the call before, so null here means the getter clears texts the
  // record lacks.
  EXPECT_EQ(t5, nullptr);
  EXPECT_EQ(t6, nullptr);
  EXPECT_EQ(tmq_dal_extra_poi_get_result(s.s, index[3], &x, &y, &name, nullptr), 0);
  EXPECT_EQ(std::string(name), gbk(u"沙田公園"));
  // Another text kind is refused, though its value can be read.
  EXPECT_EQ(tmq_dal_extra_poi_get_result(s.s, index[10], &x, &y, &name, &score), 271);
  // The refusal also resets the name pointer, which still held the previous record's text.
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(tmq_dal_extra_poi_get_names(s.s, index[10], &category, &district, &t6, &t5), 271);
  // This 0 is the record's own value, left at its default. A bad index gives -1 below.
  EXPECT_EQ(tmq_dal_extra_poi_get_value(s.s, index[10]), 0);
  // Bad indexes.
  for (int32_t bad : {-1, 3, 5, 1000}) {
    EXPECT_EQ(tmq_dal_extra_poi_get_result(s.s, bad, &x, &y, &name, &score), 271) << bad;
    EXPECT_EQ(tmq_dal_extra_poi_get_value(s.s, bad), -1);
    EXPECT_EQ(tmq_dal_extra_poi_get_names(s.s, bad, &category, &district, &t6, &t5), 271);
  }
  // The UTF-16 search sees the oversized record through its fallback name only.
  EXPECT_EQ(tmq_dal_extra_poi_search_text(s.s, u"", 0, nullptr, 0, nullptr), 9);
  bool seen = false;
  for (int32_t i = 0; i < s.s->count; ++i)
    if (rd_u32(s.s->keys + poi_key::kSize * i + poi_key::kId) == 11) {
      seen = true;
      ASSERT_EQ(tmq_dal_extra_poi_get_result(s.s, i, &x, &y, &name, &score), 0);
      // The read succeeds, yet there is no name to return, and the text length of -1 marks that.
      EXPECT_EQ(name, nullptr);
      EXPECT_EQ(s.s->text_length, -1);
    }
  // Without this flag the test would pass silently if the record were missing from the results.
  EXPECT_TRUE(seen);
}

TEST(ExtraPoiSearch, AtMostOneThousandResults) {
  std::string dir = fresh_dir("extrapoi_capacity");
  std::vector<Poi> pois;
  // One record more than the capacity of 1000. The last letter runs through A to Z by i % 26,
  // which gives the later search a known share of the names.
  for (uint32_t i = 0; i < 1001; ++i) pois.push_back({.id = 100 + i, .name = u"便利店 " + std::u16string(1, u'A' + i % 26), .value = static_cast<int32_t>(i)});
  write_table(dir, pois);
  Search s(dir);
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(tmq_dal_extra_poi_search_name(s.s, gbk(u"便利").c_str(), 0, nullptr, 0, nullptr), 1000);
  // The map merges equal ids, so 1000 entries also show that no record was reported twice.
  EXPECT_EQ(s.results().size(), 1000u);
  EXPECT_EQ(tmq_dal_extra_poi_search_text(s.s, u"便利店", 0, nullptr, 0, nullptr), 1000);
  // Z stands where i % 26 is 25: 25, 51 and so on up to 987, which makes 38 names.
  EXPECT_EQ(tmq_dal_extra_poi_search_name(s.s, " Z", 0, nullptr, 0, nullptr), 38);
  int32_t x, y;
  EXPECT_EQ(tmq_dal_extra_poi_get_result(s.s, 37, &x, &y, nullptr, nullptr), 0);
  // The searches before this one filled 1000 places, but only the 38 of the latest one can be
  // read.
  EXPECT_EQ(tmq_dal_extra_poi_get_result(s.s, 38, &x, &y, nullptr, nullptr), 271);
}

TEST(ExtraPoiText, MatchScores) {
  int32_t score = 0;
  // An odd starting value, so that both 0 and 1 must have been written by the call. The first
  // argument chooses the text form: 2 for UTF-16, 1 for bytes.
  int exact = 9;
  EXPECT_EQ(tmq_dal_extra_poi_match(2, u"xaybzc", u"abc", 0, &score, &exact), 1);
  // Positions count from 1. The first character adds twice its position; a later one after a gap
  // adds twice its position, less the previous position, plus 100. For a(2) b(4) c(6) that is 4 +
  // (8 - 2 + 100) + (12 - 4 + 100) = 218, and with the text length 6 + 218 * 256 = 55814.
  EXPECT_EQ(score, 55814);
  EXPECT_EQ(exact, 0);
  EXPECT_EQ(tmq_dal_extra_poi_match(2, u"abc", u"abc", 0, &score, &exact), 1);
  EXPECT_EQ(score, 3);
  EXPECT_EQ(exact, 1);
  // The characters must come in query order: abcd has no b after its c, so even the scattered
  // match fails.
  EXPECT_EQ(tmq_dal_extra_poi_match(2, u"abcd", u"cb", 0, &score, &exact), 0);
  EXPECT_EQ(score, 2009040817);
  EXPECT_EQ(tmq_dal_extra_poi_match(2, u"abc", u"", 0, &score, &exact), 1);
  EXPECT_EQ(score, -1);
  EXPECT_EQ(exact, 0);
  EXPECT_EQ(tmq_dal_extra_poi_match(1, "Sha Tin Park", "", 0, &score, &exact), 1);
  EXPECT_EQ(score, -1);
  EXPECT_EQ(tmq_dal_extra_poi_match(1, "Sha Tin Park", "Park", 0, &score, &exact), 1);
  // The byte form adds 1 to the 12 bytes of the text, and the word starts at byte 8, which gives
  // 2061.
  EXPECT_EQ(score, 13 + 8 * 256);
  EXPECT_EQ(exact, 1);
  EXPECT_EQ(tmq_dal_extra_poi_match(1, "Sha Tin Park", "park", 0, &score, &exact), 0);
  // Mapping option: traditional name against a simplified query.
  EXPECT_EQ(tmq_dal_extra_poi_match(2, u"沙田大會堂", u"会堂", 0, &score, &exact), 0);
  EXPECT_EQ(tmq_dal_extra_poi_match(2, u"沙田大會堂", u"会堂", 1, &score, &exact), 1);
  // The match is at character 3 of 5, so the score is 5 + 768 = 773.
  EXPECT_EQ(score, 5 + 3 * 256);
  // Directly following characters add their position only: a(1) b(2) d(4) -> 2 + 2 + (8 - 2 + 100).
  EXPECT_TRUE(tmq_dal_wcs_subsequence_score(u"abcd", u"abd", &score));
  EXPECT_EQ(score, 4 + (2 + 2 + 106) * 256);
  // Repeated characters must occur again after the previous match.
  EXPECT_FALSE(tmq_dal_wcs_subsequence_score(u"ab", u"aa", &score));
}

TEST(ExtraPoiText, KmpCutsPatternsAndFieldsAreBounded) {
  std::string text = std::string(100, 'q') + std::string(64, 'z') + "end";
  std::string pattern = std::string(64, 'z') + "NOT THERE";
  // Only the first 64 pattern characters are compared. They are the run of z that starts behind
  // the 100 q, and the rest of the pattern is ignored.
  EXPECT_EQ(tmq_dal_str_kmp(text.c_str(), pattern.c_str()), 100);
  // Two runs of aa followed by b have to be given up before the three a at position 6.
  EXPECT_EQ(tmq_dal_str_kmp("aabaabaaab", "aaab"), 6);
  EXPECT_EQ(tmq_dal_str_kmp("abc", "abcd"), -1);
  EXPECT_EQ(tmq_dal_wcs_kmp(u"香港文化博物館", u"博物"), 4);
  std::u16string wt = std::u16string(70, u'館') + u"x";
  std::u16string wp = std::u16string(64, u'館') + u"y";
  // The same cut counts characters, not bytes, in the UTF-16 form: 64 equal characters match at 0,
  // although the y after them occurs nowhere.
  EXPECT_EQ(tmq_dal_wcs_kmp(wt.c_str(), wp.c_str()), 0);
  char16_t small[4];
  // The size includes the closing zero, so room for 4 leaves 3 characters, and 3 is returned.
  EXPECT_EQ(tmq_dal_wcs_copy_n(small, u"沙田公園", 4), 3);
  EXPECT_EQ(std::u16string(small), u"沙田公");
  const char* next = nullptr;
  // Returns the length up to the tab and points next behind it; for the last field next becomes
  // null.
  EXPECT_EQ(tmq_dal_next_field("New Town Plaza\tNTP", &next), 14);
  EXPECT_STREQ(next, "NTP");
  EXPECT_EQ(tmq_dal_next_field("NTP", &next), 3);
  EXPECT_EQ(next, nullptr);

  // The text mixes an unknown type, 9, with a type that occurs twice, so skipping and overwriting
  // are both covered by one parse.
  auto good = user_attr({{1, "Sha Tin Park"}, {9, "other"}, {6, "first"}, {6, "second"}});
  const char* outs[5];
  auto fields = [&](const std::vector<uint8_t>& t, int32_t len) {
    return tmq_dal_extra_poi_fields(reinterpret_cast<const char*>(t.data()), len, &outs[0], &outs[1], &outs[2],
                                    &outs[3], &outs[4]);
  };
  ASSERT_EQ(fields(good, static_cast<int32_t>(good.size())), 0);
  EXPECT_STREQ(outs[0], "Sha Tin Park");
  EXPECT_STREQ(outs[3], "second");  // the last of a type wins
  EXPECT_EQ(outs[1], nullptr);
  EXPECT_EQ(outs[2], nullptr);
  struct Case {
    const char* what;
    std::vector<uint8_t> text;
    int32_t length;
    int rc;
  };
  auto bad_first = good;
  bad_first[0] = 1;
  auto no_fields = good;
  no_fields[user::kCount] = 0;
  auto negative = good;
  // Read as a signed byte, 0xF0 is -16. Such a count is treated like no fields at all and still
  // returns 0.
  negative[user::kCount] = 0xF0;
  auto beyond = good;
  wr_i32(beyond.data() + user::kDescriptors + user::kOffset, 100000);  // name offset past the text
  // Fields are present here but none has a known type, which gives 271, whereas a text with no
  // fields gives 0.
  auto unknown = user_attr({{3, "x"}, {9, "y"}});
  auto many = good;
  // 120 descriptors would need 8 + 120 * 8 = 968 bytes, far more than the 72 this text has.
  many[user::kCount] = 120;  // more descriptors than the text holds
  Case cases[] = {
      {"first byte", bad_first, static_cast<int32_t>(good.size()), 271},
      {"empty", good, 0, 271},
      {"no fields", no_fields, static_cast<int32_t>(good.size()), 0},
      {"negative count", negative, static_cast<int32_t>(good.size()), 0},
      {"unknown types", unknown, static_cast<int32_t>(unknown.size()), 271},
      {"too many", many, static_cast<int32_t>(many.size()), 0},
      {"offset beyond", beyond, static_cast<int32_t>(beyond.size()), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fields(c.text, c.length), c.rc) << c.what;
    // An offset past the end drops that one text and not the whole parse: the call still returns
    // 0, with null in place of the name.
    if (std::string(c.what) == "offset beyond") {
      EXPECT_EQ(outs[0], nullptr);
    }
  }
}

}  // namespace
