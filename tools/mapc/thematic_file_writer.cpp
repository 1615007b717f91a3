#include "mapc/thematic_file_writer.h"

#include <algorithm>

#include "util/byte_io.h"
#include "util/des.h"

namespace mapc::thematic {

namespace F = thematic_file;

namespace {

void put_text(std::vector<uint8_t>& f, size_t at, const std::u16string& s, size_t units) {
  for (size_t i = 0; i < s.size() && i + 1 < units; ++i) wr_u16(f.data() + at + 2 * i, s[i]);
}

// Appends a text (UTF-16LE, no terminator) or a picture and points the
// record's offset and length fields at it; nothing for an empty one.
void put_blob(std::vector<uint8_t>& f, size_t offsetField, size_t lengthField, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  const size_t at = f.size();
  f.insert(f.end(), bytes.begin(), bytes.end());
  wr_i32(f.data() + offsetField, static_cast<int32_t>(at));
  wr_i32(f.data() + lengthField, static_cast<int32_t>(bytes.size()));
}
std::vector<uint8_t> text_bytes(const std::u16string& s) {
  std::vector<uint8_t> b(2 * s.size());
  for (size_t i = 0; i < s.size(); ++i) wr_u16(b.data() + 2 * i, s[i]);
  return b;
}

}  // namespace

std::vector<uint8_t> ThematicFile(const std::vector<Province>& provinces, int32_t magic) {
  int32_t projectCap = 0, pointCap = 0, cityCap = 0;
  for (const Province& p : provinces) {
    projectCap = std::max(projectCap, static_cast<int32_t>(p.projects.size()));
    cityCap = std::max(cityCap, static_cast<int32_t>(p.cities.size()));
    int32_t points = 0;
    for (const Project& j : p.projects) points += static_cast<int32_t>(j.points.size());
    pointCap = std::max(pointCap, points);
  }
  std::vector<uint8_t> f(F::kHeaderSize, 0);
  const size_t table = f.size();
  f.resize(table + F::kProvinceSize * provinces.size());
  wr_i32(f.data() + F::kHdrMagic, magic);
  wr_i32(f.data() + F::kHdrProjectCapacity, projectCap);
  wr_i32(f.data() + F::kHdrPointCapacity, pointCap);
  wr_i32(f.data() + F::kHdrCityCapacity, cityCap);
  wr_i32(f.data() + F::kHdrProvinceTableSize, static_cast<int32_t>(F::kProvinceSize * provinces.size()));
  wr_i32(f.data() + F::kHdrProvinceCount, static_cast<int32_t>(provinces.size()));
  wr_i32(f.data() + F::kHdrProvinceTable, static_cast<int32_t>(table));
  for (size_t i = 0; i < provinces.size(); ++i) {
    const Province& p = provinces[i];
    std::vector<uint8_t> rec(F::kProvinceSize, 0);
    wr_i32(rec.data() + F::kProvCode, p.code);
    put_text(rec, F::kProvName, p.name, F::kNameUnits);
    put_text(rec, F::kProvInitials, p.initials, F::kNameUnits);
    wr_i32(rec.data() + F::kProvCityCount, static_cast<int32_t>(p.cities.size()));
    wr_i32(rec.data() + F::kProvCities, static_cast<int32_t>(f.size()));
    for (const City& c : p.cities) {
      const size_t at = f.size();
      f.resize(at + F::kCitySize);
      wr_i32(f.data() + at + F::kCityCode, c.code);
      put_text(f, at + F::kCityName, c.name, F::kNameUnits);
      put_text(f, at + F::kCityInitials, c.initials, F::kNameUnits);
      wr_i32(f.data() + at + F::kCityPointCount, c.points);
    }
    wr_i32(rec.data() + F::kProvProjectCount, static_cast<int32_t>(p.projects.size()));
    const size_t projects = f.size();
    wr_i32(rec.data() + F::kProvProjects, static_cast<int32_t>(projects));
    f.resize(projects + F::kProjectSize * p.projects.size());
    for (size_t j = 0; j < p.projects.size(); ++j) {
      const Project& pr = p.projects[j];
      const size_t at = projects + F::kProjectSize * j;
      wr_i32(f.data() + at + F::kProjId, pr.id);
      put_text(f, at + F::kProjName, pr.name, F::kProjNameUnits);
      wr_i32(f.data() + at + F::kProjPairCount, static_cast<int32_t>(pr.districts.size()));
      wr_i32(f.data() + at + F::kProjPairs, static_cast<int32_t>(f.size()));
      for (int32_t d : pr.districts) {
        const size_t q = f.size();
        f.resize(q + F::kPairSize);
        wr_i32(f.data() + q, d);
      }
      wr_i32(f.data() + at + F::kProjPointCount, static_cast<int32_t>(pr.points.size()));
      wr_i32(f.data() + at + F::kProjPoints, static_cast<int32_t>(f.size()));
      for (const Point& pt : pr.points) {
        const size_t q = f.size();
        f.resize(q + F::kPointSize);
        put_text(f, q + F::kPtName, pt.name, F::kNameUnits);
        wr_i32(f.data() + q + F::kPtId, pt.id);
        put_text(f, q + F::kPtZcode, pt.zcode, F::kPtZcodeUnits);
        wr_i32(f.data() + q + F::kPtDistrict, pt.district);
        put_text(f, q + F::kPtAddress, pt.address, F::kPtAddressUnits);
        put_text(f, q + F::kPtPhones, pt.phones, F::kPtPhoneUnits);
      }
    }
    // The texts and pictures follow the province's records.
    for (size_t j = 0; j < p.projects.size(); ++j) {
      const Project& pr = p.projects[j];
      const size_t at = projects + F::kProjectSize * j;
      put_blob(f, at + F::kProjText, at + F::kProjTextBytes, text_bytes(pr.description));
      put_blob(f, at + F::kProjPicture, at + F::kProjPictureBytes, pr.picture);
      const size_t points = static_cast<size_t>(rd_i32(f.data() + at + F::kProjPoints));
      for (size_t k = 0; k < pr.points.size(); ++k) {
        const size_t q = points + F::kPointSize * k;
        put_blob(f, q + F::kPtText, q + F::kPtTextBytes, text_bytes(pr.points[k].description));
        put_blob(f, q + F::kPtPicture, q + F::kPtPictureBytes, pr.points[k].picture);
      }
    }
    tmq_des_Encipher(f.data() + table + F::kProvinceSize * i, rec.data(), static_cast<int32_t>(F::kProvinceSize));
  }
  return f;
}


}  // namespace mapc::thematic
