// The thematic data mapc writes from the places to visit of a source: which
// POIs become points, with which name, address, phones and text, one point
// for a place mapped twice, listed by name under their city and province.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hmi/thematic/thematic_file.h"
#include "mapc/district_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/thematic_writer.h"
#include "util/byte_io.h"
#include "util/des.h"
#include "util/zcode.h"

namespace {

namespace fs = std::filesystem;
namespace F = thematic_file;

// Places in Sha Tin (no boundaries: one district chain of Hong Kong covers them).
const char* kXml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="22.3800" lon="114.1900">
    <tag k="place" v="town"/><tag k="name" v="沙田 Sha Tin"/>
  </node>
  <node id="2" lat="22.3810" lon="114.1910">
    <tag k="tourism" v="museum"/><tag k="name" v="文物館 Relics Hall"/>
    <tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Man Lam Road"/>
    <tag k="phone" v="+852 2180 8188; +852 2180 8189"/>
    <tag k="opening_hours" v="Mo-Su 10:00-18:00"/><tag k="website" v="https://example.org/hall"/>
  </node>
  <node id="3" lat="22.3820" lon="114.1920">
    <tag k="leisure" v="park"/><tag k="name" v="乙公園 Park B"/>
  </node>
  <node id="4" lat="22.3821" lon="114.1921">
    <tag k="leisure" v="park"/><tag k="name" v="乙公園 Park B"/>
  </node>
  <node id="5" lat="22.3830" lon="114.1930">
    <tag k="leisure" v="garden"/><tag k="name" v="甲花園 Garden A"/>
    <tag k="addr:full" v="沙田 Sha Tin"/>
  </node>
  <node id="6" lat="22.3840" lon="114.1940">
    <tag k="tourism" v="viewpoint"/>
    <tag k="name" v="望夫山觀景台 Amah Rock Lookout over the Shing Mun Valley"/>
    <tag k="name:zh" v="望夫山觀景台"/>
  </node>
  <node id="7" lat="22.3850" lon="114.1950">
    <tag k="tourism" v="attraction"/>
  </node>
  <node id="8" lat="22.3860" lon="114.1960">
    <tag k="amenity" v="restaurant"/><tag k="name" v="茶餐廳 Cafe"/>
  </node>
</osm>
)xml";

std::u16string text_at(const uint8_t* p, size_t units) {
  std::u16string s;
  for (size_t i = 0; i < units && rd_u16(p + 2 * i) != 0; ++i) s.push_back(static_cast<char16_t>(rd_u16(p + 2 * i)));
  return s;
}

struct Written {
  std::vector<uint8_t> file;
  mapc::ThematicStats stats;
  std::vector<uint8_t> province;  // the first province record, deciphered
};

Written Compile(const char* xml) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_thematic_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "places.osm").string();
  std::ofstream(path) << xml;
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  const bool read = mapc::read_osm(path, model, st, err);
  fs::remove_all(dir);
  EXPECT_TRUE(read) << err;
  mapc::DistrictStats ds;
  const std::vector<uint8_t> districts = mapc::write_district_file(model, ds);
  std::map<std::string, std::vector<uint8_t>> files;
  Written w;
  mapc::write_thematic_file(model, districts, {}, files, w.stats);
  if (files.count(kThematicFileName) == 0) return w;
  w.file = files[kThematicFileName];
  w.province.resize(F::kProvinceSize);
  tmq_des_Cipher(w.province.data(), w.file.data() + rd_i32(w.file.data() + F::kHdrProvinceTable),
                 static_cast<int32_t>(F::kProvinceSize));
  return w;
}

TEST(ThematicWriter, PlacesToVisitBecomeTopicsOfTheirProvince) {
  const Written w = Compile(kXml);
  ASSERT_FALSE(w.file.empty());
  const uint8_t* f = w.file.data();
  EXPECT_EQ(rd_i32(f + F::kHdrMagic), F::kMagic);
  EXPECT_EQ(rd_i32(f + F::kHdrProvinceCount), 1);
  const uint8_t* prov = w.province.data();
  EXPECT_EQ(rd_i32(prov + F::kProvCode), 850000);
  ASSERT_EQ(rd_i32(prov + F::kProvCityCount), 1);
  const uint8_t* city = f + rd_i32(prov + F::kProvCities);
  EXPECT_EQ(rd_i32(city + F::kCityCode), 852000);
  EXPECT_EQ(rd_i32(city + F::kCityPointCount), 4) << "the museum, two parks, the lookout";

  // The topics in their fixed order, their ids the classes; the nameless
  // attraction and the restaurant are none.
  ASSERT_EQ(rd_i32(prov + F::kProvProjectCount), 3);
  const uint8_t* projects = f + rd_i32(prov + F::kProvProjects);
  std::vector<int32_t> ids;
  for (int j = 0; j < 3; ++j) ids.push_back(rd_i32(projects + F::kProjectSize * j + F::kProjId));
  EXPECT_EQ(ids, (std::vector<int32_t>{2001, 2003, 2201}));
  EXPECT_EQ(w.stats.points, 4u);
  EXPECT_EQ(w.stats.repeated, 1u) << "the park mapped twice is one point";

  // The museum: address, both phones split at ';', the tagged details as text.
  const uint8_t* museum = f + rd_i32(projects + F::kProjPoints);
  EXPECT_EQ(text_at(museum + F::kPtName, F::kNameUnits), u"文物館 Relics Hall");
  EXPECT_EQ(text_at(museum + F::kPtAddress, F::kPtAddressUnits), u"1 Man Lam Road");
  EXPECT_EQ(text_at(museum + F::kPtPhones, F::kPtPhoneUnits), u"+852 2180 8188;+852 2180 8189");
  EXPECT_EQ(rd_i32(museum + F::kPtDistrict), 852000);
  const std::u16string text = text_at(f + rd_i32(museum + F::kPtText), rd_i32(museum + F::kPtTextBytes) / 2);
  EXPECT_EQ(text, u"开放时间: Mo-Su 10:00-18:00\n网址: https://example.org/hall");
  // Placed by its location code, within one code step of the node.
  char zcode[10] = {};
  for (int k = 0; k < 9; ++k) zcode[k] = static_cast<char>(rd_u16(museum + F::kPtZcode + 2 * k));
  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_zcode_ToPlace(zcode, &x, &y), 0) << zcode;
  EXPECT_NEAR(x, 114.1910 * 3600000, 100);
  EXPECT_NEAR(y, 22.3810 * 3600000, 100);

  // The lookout's whole name does not fit: its Chinese name, the whole name first in its text.
  const uint8_t* lookout = f + rd_i32(projects + F::kProjectSize + F::kProjPoints);
  EXPECT_EQ(text_at(lookout + F::kPtName, F::kNameUnits), u"望夫山觀景台");
  EXPECT_EQ(text_at(f + rd_i32(lookout + F::kPtText), rd_i32(lookout + F::kPtTextBytes) / 2),
            u"望夫山觀景台 Amah Rock Lookout over the Shing Mun Valley");

  // Parks and gardens by name, each once.
  const uint8_t* parks = projects + 2 * F::kProjectSize;
  ASSERT_EQ(rd_i32(parks + F::kProjPointCount), 2);
  const uint8_t* first = f + rd_i32(parks + F::kProjPoints);
  EXPECT_EQ(text_at(first + F::kPtName, F::kNameUnits), u"乙公園 Park B");
  EXPECT_EQ(text_at(first + F::kPointSize + F::kPtName, F::kNameUnits), u"甲花園 Garden A");
  EXPECT_EQ(text_at(first + F::kPointSize + F::kPtAddress, F::kPtAddressUnits), u"沙田 Sha Tin");
  EXPECT_EQ(rd_i32(parks + F::kProjPairCount), 1);
  EXPECT_EQ(rd_i32(f + rd_i32(parks + F::kProjPairs)), 852000);
  EXPECT_EQ(rd_i32(parks + F::kProjPictureBytes), 0) << "the source has no pictures";
}

TEST(ThematicWriter, NoPlaceToVisitWritesNoFile) {
  const Written w = Compile(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="22.3800" lon="114.1900"><tag k="place" v="town"/><tag k="name" v="沙田"/></node>
  <node id="8" lat="22.3860" lon="114.1960"><tag k="amenity" v="restaurant"/><tag k="name" v="茶餐廳"/></node>
</osm>
)xml");
  EXPECT_TRUE(w.file.empty());
}

// Outside the location codes' area (70 to 140 east) a place has no code: none is written.
TEST(ThematicWriter, PlacesOutsideTheLocationCodesAreLeftOut) {
  const Written w = Compile(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.7300" lon="7.4200"><tag k="place" v="town"/><tag k="name" v="Monaco"/></node>
  <node id="2" lat="43.7310" lon="7.4210"><tag k="tourism" v="museum"/><tag k="name" v="Musée"/></node>
</osm>
)xml");
  EXPECT_TRUE(w.file.empty());
  EXPECT_EQ(w.stats.outside, 1u);
}

}  // namespace
