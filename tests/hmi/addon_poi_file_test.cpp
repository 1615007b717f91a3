// The add-on point file the map compiler writes, read by the add-on
// category's name searches and by the map's extra point list: a small model
// of car parks in Sha Tin, and the car parks of the real Sha Tin extract.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hmi/poi_addon/addon_name_file.h"
#include "hmi/reminders/plugin_list.h"
#include "hmi/pages/map_pages/map_markers.h"
#include "hmi_fixture.h"
#include "util/geodesy.h"
#include "util/pinyin.h"
#include "util/zcode.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/addon_poi_writer.h"
#include "mapc/district_writer.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"

namespace {

namespace ap = mapc::addon_poi;

// Hong Kong's chain of districts, as a source without boundaries there gets it.
constexpr int32_t kProvince = 850000, kCity = 852000, kDistrict = 852001;
constexpr int32_t kLocationUnit = 100;  // the location code's step: 1/36,000 degree

int32_t deg(double d) { return static_cast<int32_t>(std::lround(d * 3600000)); }

mapc::Poi car_park(double lat, double lon, std::u16string name, std::u16string english = u"", int cls = 1302) {
  mapc::Poi p;
  p.pos = {deg(lon), deg(lat)};
  p.name = std::move(name);
  p.name_en = std::move(english);
  p.poi_class = cls;
  return p;
}

class AddOnPoiFile : public hmitest::HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    saved_ = tmq_hmi_AddOnNameServices();
    TmqAddOnNameServices& s = tmq_hmi_AddOnNameServices();
    s.districtAt = [](int32_t, int32_t) { return kDistrict; };
    s.districtLevel = [](int32_t code) { return code == kProvince ? 1 : code == kCity ? 2 : 3; };
    s.cityOf = [](int32_t) { return kProvince; };
    s.codeToPoint = tmq_zcode_ToPlace;
  }
  void TearDown() override {
    tmq_hmi_CloseAddOnNameFile();
    tmq_hmi_AddOnNameServices() = saved_;
    tmq_hmi_FreePluginList();
    tmq_hmi_PluginListServices() = TmqPluginListServices{};
    HmiTest::TearDown();
  }
  // Writes the model's file into the data root and opens it for the searches;
  // the districts from the places of `districts` (the model's own by default).
  std::vector<uint8_t> Install(const mapc::MapModel& model, const mapc::MapModel* districts = nullptr) {
    mapc::DistrictStats district_stats;
    const std::vector<uint8_t> district_file =
        mapc::write_district_file(districts != nullptr ? *districts : model, district_stats);
    std::vector<uint8_t> bytes = mapc::write_addon_poi_file(model, district_file, stats_);
    if (bytes.empty()) return bytes;
    const std::string path = dir_ + "/" + kHmiAddOnNameFile;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    EXPECT_EQ(tmq_hmi_OpenAddOnNameFile(path.c_str()), 0);
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kDataRoot), 128, "%s", dir_.c_str());
    return bytes;
  }
  static std::vector<std::u16string> Names(int32_t n) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r{};
      EXPECT_EQ(tmq_hmi_ExtGetResult(i, &r), 1);
      names.emplace_back(r.name);
    }
    return names;
  }
  TmqAddOnNameServices saved_{};
  mapc::AddOnPoiStats stats_;
};

// Four named car parks in Sha Tin's town centre (one with a name too long
// for the record, one whose name joins its Chinese and English names), one
// without a name, a restaurant and a car park beyond the location codes'
// northern edge; distances from the town hall:
//
//    N        [Garden Rivera] 340 m
//    |  [Yue Tin] 185 m
//    |      [Town Hall]   (no name)  (restaurant)
//    |        [long name] 290 m
//    +------------------------------ E
TEST_F(AddOnPoiFile, TheNamedCarParksAreFoundByNameAroundAPointAndOnTheMap) {
  mapc::MapModel model;
  model.version = "ADDON TEST";
  const std::u16string longName = u"沙田運動場停車場" + std::u16string(30, u'長');
  // The bilingual name of the source is written as its Chinese name, its English half as the detail.
  model.pois = {car_park(22.3826, 114.1885, u"沙田大會堂停車場 Sha Tin Town Hall Car Park", u"Sha Tin Town Hall Car Park"),
                car_park(22.3850, 114.1905, u"河畔花園停車場", u"河畔花園停車場"),
                car_park(22.3800, 114.1890, longName),
                car_park(22.3840, 114.1875, u"愉田苑停車場C及D Yue Tin Court Car Park C and D"),
                car_park(22.3810, 114.1870, u""),
                car_park(22.3820, 114.1880, u"海景酒家", u"", 1101)};
  model.pois[0].name_zh = u"沙田大會堂停車場";
  const mapc::MapModel districts = model;  // Sha Tin's districts
  model.pois.push_back(car_park(76.5, 114.19, u"北極停車場"));
  const std::vector<uint8_t> bytes = Install(model, &districts);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(stats_.points, 4u);
  EXPECT_EQ(stats_.outside, 1u);
  EXPECT_EQ(stats_.cities, 1u);
  // One city entry, the province of the district file's chain.
  EXPECT_EQ(rd_i32(bytes.data() + rd_u32(bytes.data() + ap::kIndex) + ap::kEntryCity), kProvince);

  const int32_t code = mapc::kAddOnCarParkCategory;
  EXPECT_EQ(Names(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, code, kDistrict)),
            (std::vector<std::u16string>{u"沙田大會堂停車場", u"河畔花園停車場", longName.substr(0, 31), u"愉田苑停車場C及D"}));
  EXPECT_EQ(Names(tmq_hmi_ExtSearchByName(u"花園", kAddOnMatchText, code, kCity)),
            (std::vector<std::u16string>{u"河畔花園停車場"}));
  EXPECT_EQ(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, code + 1, kDistrict), 0) << "another category";

  // Around the town hall: nearest first, the distances from the decoded points.
  const TmqMapPoint at{deg(114.1885), deg(22.3826)};
  TmqPoiResult out[4] = {};
  int32_t count = 0;
  ASSERT_EQ(tmq_hmi_ExtSearchNear(&at, 400, code, nullptr, kAddOnMatchContains, &count, out, 4), 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::u16string(out[0].name), u"沙田大會堂停車場");
  EXPECT_LE(out[0].score, 1);
  EXPECT_EQ(out[0].class_code, static_cast<uint32_t>(code));
  EXPECT_EQ(out[0].district, kDistrict);
  EXPECT_NEAR(out[0].x, at.x, kLocationUnit);
  EXPECT_NEAR(out[0].y, at.y, kLocationUnit);
  EXPECT_EQ(std::u16string(out[1].name), u"愉田苑停車場C及D");
  EXPECT_LT(out[1].score, out[2].score);
  EXPECT_LT(out[2].score, out[3].score);
  EXPECT_EQ(std::u16string(out[3].name), u"河畔花園停車場");
  EXPECT_NEAR(out[3].score, tmq_geo_MapDistance(at.x, at.y, deg(114.1905), deg(22.3850)), 15);

  // The English name is the detail text, also the English half of a joined
  // name; a name that is the same has none.
  char16_t detail[ap::kDetailSize / 2] = {};
  EXPECT_EQ(tmq_hmi_ExtReadDetail(0, detail), 1);
  EXPECT_EQ(std::u16string(detail), u"Sha Tin Town Hall Car Park");
  EXPECT_EQ(tmq_hmi_ExtReadDetail(1, detail), 1);
  EXPECT_EQ(std::u16string(detail), u"Yue Tin Court Car Park C and D");
  EXPECT_EQ(tmq_hmi_ExtReadDetail(3, detail), 0);

  // The map's point list: the same points with their labels cut for the map.
  wr_u16(config_.data() + hmi_cfg::kExtraConfigArea, 12);
  TmqPluginListServices& list = tmq_hmi_PluginListServices();
  list.mapCenter = [](int32_t* x, int32_t* y) {
    *x = deg(114.1885);
    *y = deg(22.3826);
    return 0;
  };
  list.districtAt = [](int32_t, int32_t) { return kDistrict; };
  list.levelOne = [](int32_t) { return kProvince; };
  list.locationToPoint = tmq_zcode_ToPlace;
  tmq_hmi_LoadPluginList();
  TmqMapMarker markers[8] = {};
  ASSERT_EQ(tmq_hmi_PluginListMarkers(markers, 8), 4);
  EXPECT_EQ(std::u16string(markers[0].label), u"沙田大會堂停車場");
  EXPECT_EQ(std::u16string(markers[2].label), longName.substr(0, 19));
  EXPECT_NEAR(markers[1].x, deg(114.1905), kLocationUnit);
  EXPECT_NEAR(markers[1].y, deg(22.3850), kLocationUnit);
}

TEST_F(AddOnPoiFile, ASourceWithoutNamedCarParksHasNoFile) {
  mapc::MapModel model;
  model.version = "ADDON TEST";
  model.pois = {car_park(22.3810, 114.1870, u""), car_park(22.3820, 114.1880, u"海景酒家", u"", 1101)};
  EXPECT_TRUE(Install(model).empty());
  EXPECT_EQ(stats_.points, 0u);
}

// The named car parks of the Sha Tin extract, found by the initials of a
// name's characters and by a part of it.
TEST_F(AddOnPoiFile, ShaTinsCarParksAreFoundByInitialsAndByPartOfTheirNames) {
  if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
  const std::string table = std::string(NAVI_DEVICE_DATA_DIR) + "/NAVIPY.QVD";
  if (!std::filesystem::exists(table)) GTEST_SKIP() << "no pinyin table at " << table;
  mapc::MapModel model;
  mapc::OsmReadStats read;
  std::string error;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, read, error)) << error;
  ASSERT_FALSE(Install(model).empty());
  EXPECT_GE(stats_.points, 10u);
  EXPECT_EQ(stats_.outside, 0u);
  ASSERT_EQ(0, tmq_util_LoadPinyinFile(table.c_str()));
  const int32_t code = mapc::kAddOnCarParkCategory;
  // 大會堂: da hui tang.
  EXPECT_EQ(Names(tmq_hmi_ExtSearchByName(u"DHT", kAddOnMatchInitials, code, kDistrict)),
            (std::vector<std::u16string>{u"沙田大會堂停車場"}));
  EXPECT_EQ(Names(tmq_hmi_ExtSearchByName(u"花園城", kAddOnMatchText, code, kDistrict)),
            (std::vector<std::u16string>{u"花園城第1期停車場", u"花園城第2期停車場", u"花園城第3期停車場"}));
  tmq_util_UnloadPinyinData();
}

}  // namespace

#endif  // NAVI_HAVE_MAPC
