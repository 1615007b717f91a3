/*
 * Turns the model's named car parks into the bytes of one add-on point file. Each place gets its
 * location code, its finest district and the city above it; the list is then sorted by city, so
 * that one index entry can describe a city as a single run of records. The buffer grows in a fixed
 * order: header, all records, detail texts, index. Offsets known only later are patched into space
 * that was zeroed before, and the zeros also end the texts.
 */
#include "mapc/addon_poi_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "mapc/byte_buf.h"
#include "mapc/district_writer.h"
#include "mapc/poi_tables.h"
#include "util/zcode.h"

namespace mapc {
namespace {

namespace ap = addon_poi;
namespace df = district_file;

constexpr int kCarParkClass = 1302;  // TAGS.md: `amenity=parking`
constexpr char kTitle[] = "NAVIPLUGIN";

// The level-1 district above a code of the district file (the code itself
// at level 1, or when the chain breaks off).
int32_t city_of(const std::vector<uint8_t>& file, int32_t code) {
  // The code comes back unchanged when the header cannot be read or its records are shorter than
  // the fields used here.
  const ByteView v(file);
  uint32_t records;
  int16_t count, size;
  if (!v.u32(df::kRecords, records) || !v.i16(df::kRecordCount, count) || !v.i16(df::kRecordSize, size) ||
      size < static_cast<int16_t>(df::kRecordBytes))
    return code;
  std::map<int32_t, std::pair<int32_t, uint8_t>> parent_level;  // code -> parent, level
  for (int16_t i = 0; i < count; ++i) {
    const std::size_t r = records + static_cast<std::size_t>(i) * static_cast<std::size_t>(size);
    int32_t c, parent;
    uint8_t level;
    // A table that ends early keeps the records read so far.
    if (!v.i32(r + df::kCode, c) || !v.i32(r + df::kParent, parent) || !v.u8(r + df::kLevel, level)) break;
    parent_level[c] = {parent, level};
  }
  int32_t at = code;
  // The step limit ends a chain of parents that runs in a circle; the original code is then
  // returned. A code the table does not hold ends the climb and is itself the result.
  for (int step = 0; step < 8; ++step) {
    const auto it = parent_level.find(at);
    if (it == parent_level.end() || it->second.second <= 1) return at;
    at = it->second.first;
  }
  return code;
}

// Writes at most units - 1 characters, 31 for a field of 32, and no terminator: the target must be
// zeroed beforehand.
void put_units(ByteBuf& b, std::size_t at, const std::u16string& text, std::size_t units) {
  for (std::size_t i = 0; i + 1 < units && i < text.size(); ++i) b.put_u16(at + 2 * i, static_cast<uint16_t>(text[i]));
}

// The record's name and detail of a car park: its Chinese name, and its
// English name when the name does not hold it. A source without `name:zh`
// whose name joins the two ("中文 English") is split at that space.
std::pair<std::u16string, std::u16string> names_of(const Poi& p) {
  std::u16string name = p.name_zh.empty() ? p.name : p.name_zh, english = p.name_en;
  // The split needs a Chinese character before the space and a Latin letter right after it, so
  // "停车场 P1" becomes "停车场" and "P1", while "停车场 2号" stays whole.
  if (p.name_zh.empty()) {
    bool chinese = false;  // a Chinese character before the space
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
      chinese = chinese || name[i] >= 0x2E80;
      const char16_t after = name[i + 1];
      const bool latin = (after >= u'A' && after <= u'Z') || (after >= u'a' && after <= u'z');
      if (name[i] != u' ' || !chinese || !latin) continue;
      // A tagged English name wins over the split part, but the name is cut either way.
      if (english.empty()) english = name.substr(i + 1);
      name.resize(i);
      break;
    }
  }
  if (english == name || name.find(english) != std::u16string::npos) english.clear();
  return {name, english};
}

// poi points into the model's list, which must stay unchanged while the file is written.
struct CarPark {
  int32_t city, district;
  const Poi* poi;
  char code[10];
};

}  // namespace

std::vector<uint8_t> write_addon_poi_file(const MapModel& model, const std::vector<uint8_t>& district_file,
                                          AddOnPoiStats& stats) {
  stats = AddOnPoiStats{};
  std::vector<CarPark> places;
  for (const Poi& p : model.pois) {
    if (p.poi_class != kCarParkClass || p.name.empty()) continue;
    CarPark place{};
    place.poi = &p;
    tmq_zcode_FromPlace(p.pos.x, p.pos.y, place.code);
    // The range check comes before the district search, so a place that cannot be coded costs no
    // search and is only counted.
    if (std::strcmp(place.code, kTmqZcodeOutOfRange) == 0) {
      ++stats.outside;
      continue;
    }
    std::u16string district_name;
    // A point in no district is still written, under the root code.
    if (!district_at(district_file, p.pos, place.district, district_name)) place.district = kRootDistrictCode;
    place.city = city_of(district_file, place.district);
    places.push_back(place);
  }
  if (places.empty()) return {};
  // Stable, so that places of one city keep their source order; the index loop needs equal cities
  // side by side.
  std::stable_sort(places.begin(), places.end(), [](const CarPark& a, const CarPark& b) { return a.city < b.city; });

  ByteBuf f;
  f.zeros(ap::kHeaderSize);
  f.put_raw(ap::kTitle, kTitle, sizeof kTitle - 1);
  f.put_u32(ap::kMagic, ap::kMagicValue);
  f.put_i32(ap::kCategory, kAddOnCarParkCategory);
  f.put_u32(ap::kPoints, static_cast<uint32_t>(places.size()));
  const std::size_t records = f.size();
  // All records are reserved before the first detail text is appended, which keeps them evenly
  // spaced: record 2 lies at 76 + 2 * 132 = 340.
  f.zeros(places.size() * ap::kRecordSize);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const CarPark& p = places[i];
    const std::size_t r = records + i * ap::kRecordSize;
    f.put_i32(r + ap::kDistrict, p.district);
    // The Chinese name alone: the bilingual name of many places does not
    // fit, its English half goes to the detail.
    const auto [name, english] = names_of(*p.poi);
    put_units(f, r + ap::kName, name, ap::kNameUnits);
    put_units(f, r + ap::kLabel, name, ap::kLabelUnits);
    for (std::size_t k = 0; k + 1 < ap::kCodeUnits && p.code[k] != 0; ++k)
      f.put_u16(r + ap::kCode + 2 * k, static_cast<uint8_t>(p.code[k]));
    // The detail offset stays 0, which readers take as no text.
    if (english.empty()) continue;
    const std::size_t detail = f.size();
    f.zeros(ap::kDetailSize);
    put_units(f, detail, english, ap::kDetailSize / 2);
    f.put_u32(r + ap::kDetail, static_cast<uint32_t>(detail));
  }
  const std::size_t index = f.size();
  // Each pass takes one run of equal cities. Cities 5, 5, 7 give the entries (5, 0, 2, 76) and (7,
  // 2, 1, 340).
  for (std::size_t i = 0; i < places.size();) {
    std::size_t j = i;
    while (j < places.size() && places[j].city == places[i].city) ++j;
    f.i32(places[i].city);
    f.u32(static_cast<uint32_t>(i));
    f.u32(static_cast<uint32_t>(j - i));
    f.u32(static_cast<uint32_t>(records + i * ap::kRecordSize));
    ++stats.cities;
    i = j;
  }
  // Count and offset of the index are known only now, so they go into the zeroed header last.
  f.put_u32(ap::kEntries, static_cast<uint32_t>(stats.cities));
  f.put_u32(ap::kIndex, static_cast<uint32_t>(index));
  stats.points = places.size();
  return std::move(f.bytes());
}

}  // namespace mapc
