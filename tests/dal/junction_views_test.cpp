// Junction views: kind-9 items (served through the outside cell provider)
// looked up in the picture directory of a map-file data set written by the
// picture fixture: background and arrow pictures per kind, the arrow's name
// and display values, the alternate view, the cache and the check words.
#include "dal/aux_db/junction_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dal/aux_db/picture_files.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "support/junction_fixture.h"
#include "support/picture_file_fixture.h"

namespace {

namespace jf = junction_fixture;

constexpr uint32_t kKey = 0x13572468u;

// Sub-entry code: selector, arrow kind, flag pairs A and B, display value.
int32_t code(int selector, int arrow_kind, int a, int b, int display) {
  return static_cast<int32_t>(static_cast<uint32_t>(selector) | (static_cast<uint32_t>(arrow_kind) << 8) |
                              (static_cast<uint32_t>(a) << 12) | (static_cast<uint32_t>(b) << 14) |
                              (static_cast<uint32_t>(display) << 16));
}

// Pictures 1..6 (bytes 10 x index; 7 empty), kinds 10 and 20. Views (by view index):
//   2  id 2001, arrow data, backgrounds 1 / 2; selector 3 arrow 5 (pictures
//      5 / 6, flag pair B 1 and no display value), selector 4 arrow 6
//      (pictures 6 / 5, display 900); alternate view 3
//   3  id 2002, backgrounds 3 / 4, no sub-entries
//   4  id 2003, arrow data, its kind-10 background (picture 7) empty:
//      falls back to its alternate view 3
// Names: picture 5 "Exit 3 Sha Tin" (value 7), picture 6 "Exit 4".
picfix::Directory directory() {
  picfix::Directory d;
  d.sets = {{7, 200, 150}};
  d.kinds = {10, 20};
  d.display_default = 77;
  picfix::View a;
  a.picture_id = 2001;
  a.type = 1;
  a.pairs = {{1, 10}, {2, 20}};
  a.subs = {{code(3, 5, 2, 1, 0), 5, {{5, 10}, {6, 20}}}, {code(4, 2, 0, 0, 900), 6, {{6, 10}, {5, 20}}}};
  a.alternate = 3;
  picfix::View b;
  b.picture_id = 2002;
  b.pairs = {{3, 10}, {4, 20}};
  picfix::View c;
  c.picture_id = 2003;
  c.type = 1;
  c.pairs = {{7, 10}, {2, 20}};
  c.subs = {{code(3, 1, 0, 0, 5), 6, {{6, 10}, {6, 20}}}};
  c.alternate = 3;
  d.views = {a, b, c};
  d.names = {{}, {}, {}, {}, {u"Exit 3 Sha Tin", 7}, {u"Exit 4", 0}};
  return d;
}

std::vector<picfix::Picture> pictures() {
  std::vector<picfix::Picture> p;
  for (int i = 1; i <= 6; ++i)
    p.push_back({int16_t(8 * i), int16_t(6 * i), i, 1, std::vector<uint8_t>(10 * i, uint8_t(i)), 0, 0, false});
  p.push_back({1, 1, 0, 1, std::vector<uint8_t>(4, 0), 0, 0, true});  // 7 holds no picture
  return p;
}

struct JunctionViews : ::testing::Test {
  std::string dir = engine_test::fresh_dir("junction_views");
  std::unique_ptr<engine_test::Engine> engine;
  int32_t cell = 0;
  void SetUp() override {
    engine_test::write_file(dir + "/NAVIIMG07.QVD", picfix::write_picture_file(pictures(), kKey));
    engine_test::write_file(dir + "/NAVIMAP.QVD", picfix::write_container(directory(), 2048, "JV-TEST"));
    engine = std::make_unique<engine_test::Engine>(dir, 4 << 20);
    ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
    tmq_dal_junction_cache_clear();
    cell = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr);
    road_fixture::install_blocks({{{cell, jf::kLayer},
                                   jf::junction_block({{2, 0, {{71, 3}, {72, 4}, {73, 9}}},
                                                       {0, 0, {{81, 3}}},
                                                       {4, 1, {{71, 3}}},
                                                       {9, 0, {{71, 3}}}})}});
  }
  void TearDown() override {
    road_fixture::remove();
    tmq_dal_junction_cache_clear();
    tmq_dal_close_picture_reader(engine->work);
  }
};

std::u16string text_of(const uint8_t* bytes, size_t n) {
  std::u16string s;
  for (size_t i = 0; i + 1 < n && (bytes[i] | bytes[i + 1]); i += 2) s.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
  return s;
}

TEST_F(JunctionViews, ViewOfEachExit) {
  const struct {
    int32_t item, exit_code;
    int alternate;
    int32_t view, picture;
    std::vector<int32_t> background, arrows;
    int32_t arrow;
    int arrow_kind, flags_b, display;
    std::u16string name;
  } cases[] = {
      {1, 71, 0, 2, 2001, {1, 2}, {5, 6}, 5, 5, 1, 77, u"Exit 3 Sha Tin"},  // flag pair B 1: the display default
      {1, 72, 0, 2, 2001, {1, 2}, {6, 5}, 6, 2, 0, 900, u"Exit 4"},
      {1, 73, 0, 2, 2001, {1, 2}, {0, 0}, 0, 0, 0, 0, u""},  // no sub-entry serves selector 9
      {1, 71, 1, 3, 2002, {3, 4}, {0, 0}, 5, 5, 1, 77, u"Exit 3 Sha Tin"},  // the alternate view
      {3, 71, 0, 3, 2003, {3, 4}, {0, 0}, 6, 1, 0, 5, u"Exit 4"},  // a missing background: the alternate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.exit_code) + "/" + std::to_string(c.alternate));
    TmqJunctionView v;
    ASSERT_EQ(tmq_dal_get_junction_view(cell, c.item, c.exit_code, c.alternate, &v), 0);
    EXPECT_EQ(v.view_index, c.view);
    EXPECT_EQ(v.picture_id, c.picture);
    ASSERT_EQ(v.kind_count, 2);
    EXPECT_EQ(v.kind_ids[0], 10);
    EXPECT_EQ(v.kind_ids[1], 20);
    EXPECT_EQ(std::vector<int32_t>(v.background, v.background + 2), c.background);
    EXPECT_EQ(std::vector<int32_t>(v.arrows, v.arrows + 2), c.arrows);
    EXPECT_EQ(v.arrow_index, c.arrow);
    EXPECT_EQ(v.arrow_kind, c.arrow_kind);
    EXPECT_EQ(v.flags_b, c.flags_b);
    EXPECT_EQ(v.display_value, c.display);
    EXPECT_EQ(text_of(v.name, sizeof v.name), c.name);
  }
}

TEST_F(JunctionViews, BadItemsAndExitsAreRefused) {
  const struct {
    int32_t item, exit_code;
    int status;
  } cases[] = {{0, 71, 210}, {5, 71, 210}, {1, 99, 210}, {2, 81, 210},
               {4, 71, 210}};  // view 9 lies past the view table's five records
  for (const auto& c : cases) {
    TmqJunctionView v;
    EXPECT_EQ(tmq_dal_get_junction_view(cell, c.item, c.exit_code, 0, &v), c.status) << c.item << "/" << c.exit_code;
  }
  EXPECT_EQ(tmq_dal_junction_cache_hits(), 0);
}

// The second lookup comes from the cache: it answers with the cell gone.
TEST_F(JunctionViews, SecondLookupComesFromTheCache) {
  TmqJunctionView first, second;
  ASSERT_EQ(tmq_dal_get_junction_picture(cell, 1, 72, &first), 0);
  road_fixture::remove();
  ASSERT_EQ(tmq_dal_get_junction_picture(cell, 1, 72, &second), 0);
  EXPECT_EQ(tmq_dal_junction_cache_hits(), 1);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  TmqJunctionView other;
  EXPECT_NE(tmq_dal_get_junction_picture(cell, 1, 71, &other), 0);  // not cached, and the cell is gone
}

TEST_F(JunctionViews, PicturesNamesAndKeysOfAView) {
  TmqJunctionView v;
  ASSERT_EQ(tmq_dal_get_junction_view(cell, 1, 71, 0, &v), 0);
  std::vector<uint8_t> buf(1000);
  const struct {
    int32_t kind;
    int type;
    int status;
    int picture;  // expected picture index (its bytes are 10 x index of the index)
  } cases[] = {{10, 1, 0, 1}, {20, 1, 0, 2}, {10, 2, 0, 5}, {20, 2, 0, 6}, {30, 1, 205, 0}, {10, 3, 210, 0}};
  for (const auto& c : cases) {
    TmqPictureInfo info{};
    info.buffer = buf.data();
    info.capacity = static_cast<int32_t>(buf.size());
    EXPECT_EQ(tmq_dal_get_view_picture(&v, c.kind, c.type, &info), c.status) << c.kind << "/" << c.type;
    if (c.status != 0) continue;
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + info.capacity),
              std::vector<uint8_t>(10 * c.picture, uint8_t(c.picture)));
    EXPECT_EQ(info.value24, 2001);
  }
  TmqPictureName name;
  ASSERT_EQ(tmq_dal_get_picture_by_record(&v, &name), 0);
  EXPECT_EQ(text_of(name.text, sizeof name.text), u"Exit 3 Sha Tin");
  EXPECT_EQ(name.value, 7);
  EXPECT_EQ(tmq_dal_get_picture_name(0, nullptr, 0, &name), 210);
  EXPECT_EQ(tmq_dal_get_picture_name(40, nullptr, 0, &name), 210);  // beyond the table and the file

  TmqFeatureKey bg, arrow;
  ASSERT_EQ(tmq_dal_get_junction_picture_keys(cell, 1, 71, 20, &bg, &arrow), 0);
  EXPECT_EQ(bg.id, 2001);
  EXPECT_EQ(bg.kind, 1);
  EXPECT_EQ(bg.p5, 1);  // storage kind of picture 2
  EXPECT_EQ(bg.p6, 20);
  EXPECT_EQ(bg.p7, 0);
  EXPECT_EQ(arrow.p7, 3);  // the exit's selector
  EXPECT_EQ(tmq_dal_get_junction_picture_keys(cell, 1, 71, 30, &bg, &arrow), 205);
  EXPECT_EQ(bg.id, 0);

  // A record changed after the lookup is refused.
  TmqJunctionView changed = v;
  changed.view_index = 3;
  TmqPictureInfo info{};
  EXPECT_EQ(tmq_dal_get_view_picture(&changed, 10, 1, &info), 210);
  EXPECT_EQ(tmq_dal_get_picture_by_record(&changed, &name), 210);
}

}  // namespace
