// The part table: a compiled set lists the provinces of its district file as
// its parts. Read back through the engine's part readers, the ids are the
// provinces and their data areas their names; with the part list loaded the
// district listing still finds every district, on the synthetic town (one
// district, no boundaries), Monaco, Andorra and Sha Tin. A district file with
// more provinces than the table holds gets no part table and a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/part_table.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/status.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/part_table_writer.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

std::string temp_dir(const std::string& tag) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_parts_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir.string();
}

using Engine = mapc_test::CompiledSet;

std::u16string text_of(const char16_t* p, size_t units) {
  std::u16string s;
  for (size_t i = 0; i < units && p[i] != 0; ++i) s.push_back(p[i]);
  return s;
}

std::vector<TmqDistrictInfo> list(int32_t selector) {
  std::vector<TmqDistrictInfo> infos(4096);
  int32_t count = static_cast<int32_t>(infos.size());
  EXPECT_EQ(tmq_dal_find_districts(selector, nullptr, 0, 0, &count, infos.data()), 0);
  infos.resize(static_cast<size_t>(std::max(count, 0)));
  return infos;
}

// Compiles the model and checks the part table through the engine.
void expect_parts_are_the_provinces(const mapc::MapModel& model, const std::string& tag) {
  const std::string dir = temp_dir(tag);
  mapc::WriteOptions opt;
  opt.version = "PARTS " + tag;
  opt.road_network = true;
  mapc::CompileStats stats;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  ASSERT_TRUE(fs::exists(fs::path(dir) / mapc::kPartFileName));
  EXPECT_TRUE(stats.parts.warning.empty());
  {
    // Every district, listed before the part list is known.
    std::vector<TmqDistrictInfo> all, provinces;
    {
      Engine e(dir);
      all = list(kTmqDistrictAll);
      provinces = list(kTmqDistrictProvinces);
    }
    ASSERT_FALSE(provinces.empty());
    // Hong Kong and Macau, cities of province 85, are parts of their own after
    // the provinces, as the region checks look them up by their own codes.
    std::vector<TmqDistrictInfo> parts = provinces;
    for (const TmqDistrictInfo& d : all)
      if (d.code == 852000 || d.code == 853000) parts.push_back(d);
    std::sort(parts.begin() + static_cast<std::ptrdiff_t>(provinces.size()), parts.end(),
              [](const TmqDistrictInfo& a, const TmqDistrictInfo& b) { return a.code < b.code; });
    EXPECT_EQ(stats.parts.parts, parts.size());
    Engine e(dir);
    TmqDalWork* w = tmq_dal_current();
    ASSERT_NE(w, nullptr);
    tmq_dal_open_data_set(w);
    char name[256] = {};
    ASSERT_EQ(tmq_dal_load_part_table(&w->state, name, sizeof name), static_cast<int32_t>(parts.size()));
    EXPECT_EQ(std::string(name), opt.version);
    for (size_t i = 0; i < parts.size(); ++i) {
      int32_t id = 0, units = 0;
      ASSERT_EQ(tmq_dal_get_part_entry(&w->state, static_cast<int>(i), &id, &units), 0);
      EXPECT_EQ(id, parts[i].code);
      std::vector<char16_t> area(static_cast<size_t>(units) * 4 + 1, 0);
      ASSERT_EQ(tmq_dal_read_part_data(&w->state, static_cast<int>(i), area.data(), units), 0);
      TmqDistrictInfo info{};
      ASSERT_EQ(tmq_dal_get_district(id, &info), 0);
      EXPECT_EQ(text_of(area.data(), area.size()), text_of(info.text, 31)) << id;
    }
    int32_t id = 0, units = 0;
    EXPECT_EQ(tmq_dal_get_part_entry(&w->state, static_cast<int>(parts.size()), &id, &units), kTmqDalRefused);
    // With the part list the listing keeps every district.
    const std::vector<TmqDistrictInfo> listed = list(kTmqDistrictAll);
    ASSERT_EQ(listed.size(), all.size());
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].code, all[i].code);
      EXPECT_EQ(tmq_dal_district_in_parts(w, listed[i].code), 1) << listed[i].code;
    }
  }
  fs::remove_all(dir);
}

TEST(PartTable, SyntheticTownHasItsOneProvince) {
  expect_parts_are_the_provinces(mapc::make_synthetic_town(1), "town");
}

class PartTableOfExtracts : public ::testing::TestWithParam<const char*> {};

TEST_P(PartTableOfExtracts, PartsAreTheProvincesAndKeepEveryDistrict) {
  const std::string rel = GetParam();
  NAVI_REQUIRE_SHARED_DATA(rel);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  expect_parts_are_the_provinces(model, fs::path(rel).stem().stem().string());
}

INSTANTIATE_TEST_SUITE_P(Extracts, PartTableOfExtracts,
                         ::testing::Values("osm/monaco.osm.pbf", "traces/andorra.osm.pbf", "osm/shatin.osm.bz2"));

// 33 provinces: square boundaries side by side at one admin level.
TEST(PartTable, MoreProvincesThanTheTableHoldsGiveNoTableAndAWarning) {
  mapc::MapModel model = mapc::make_synthetic_town(1);
  const int32_t x0 = 26640000, y0 = 157320000, side = 3600;  // 7.4 E, 43.7 N
  for (int k = 0; k < 33; ++k) {
    mapc::Boundary b;
    b.admin_level = 4;
    b.name = u"P" + std::u16string(1, static_cast<char16_t>(u'A' + k % 26)) + std::u16string(1, u'0' + k / 26);
    b.source_id = 1000 + k;
    const int32_t x = x0 + k * side;
    b.polygons.push_back({{{x, y0}, {x + side, y0}, {x + side, y0 + side}, {x, y0 + side}, {x, y0}}, {}});
    model.boundaries.push_back(b);
  }
  mapc::DistrictStats ds;
  const std::vector<uint8_t> districts = mapc::write_district_file(model, ds);
  mapc::PartStats ps;
  EXPECT_TRUE(mapc::write_part_table(districts, "MANY", ps).empty());
  EXPECT_NE(ps.warning.find("33 provinces"), std::string::npos) << ps.warning;
  EXPECT_EQ(ps.parts, 0u);
  // A damaged district file gives no table, never a read past its end.
  const std::vector<uint8_t> cut(districts.begin(), districts.begin() + 60);
  mapc::PartStats none;
  EXPECT_TRUE(mapc::write_part_table(cut, "CUT", none).empty());
}

}  // namespace
