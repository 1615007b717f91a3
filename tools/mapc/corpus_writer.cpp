#include "mapc/corpus_writer.h"

#include <map>
#include <set>
#include <string>

#include "mapc/district_writer.h"
#include "mapc/poi_tables.h"
#include "next_char_files.h"

namespace mapc {

namespace {

// Code -> parent code of every district record.
std::map<int32_t, int32_t> district_parents(const std::vector<uint8_t>& file) {
  std::map<int32_t, int32_t> parents;
  for (const auto& [code, d] : read_district_records(file)) parents[code] = d.parent;
  return parents;
}

// The Chinese name where the source has one.
const std::u16string& name_of(const std::u16string& name, const std::u16string& name_zh) {
  return name_zh.empty() ? name : name_zh;
}

}  // namespace

std::vector<uint8_t> write_next_char_corpus(const MapModel& model, const std::vector<uint8_t>& district_file) {
  const std::map<int32_t, int32_t> parents = district_parents(district_file);
  std::map<int32_t, std::set<std::u16string>> names;
  for (const auto& [code, parent] : parents) names[code];
  auto add = [&](const MapPoint& at, const std::u16string& name) {
    int32_t code = 0;
    std::u16string district;
    if (name.empty() || !district_at(district_file, at, code, district)) return;
    // The district and every district above it; the walk ends at the root
    // or at a parent the file does not hold (and never loops).
    for (std::size_t depth = 0; depth <= parents.size() && names.count(code); ++depth) {
      names[code].insert(name);
      const auto up = parents.find(code);
      if (up == parents.end() || up->second == code) break;
      code = up->second;
    }
  };
  for (const Poi& p : model.pois) add(p.pos, name_of(p.name, p.name_zh));
  for (const Place& p : model.places) add(p.pos, p.name);
  for (const Road& r : model.roads)
    if (!r.points.empty()) add(r.points[r.points.size() / 2], name_of(r.name, r.name_zh));
  std::vector<textdata::PredictRegion> regions;
  for (const auto& [code, set] : names) {
    textdata::PredictRegion& region = regions.emplace_back();
    region.code = static_cast<uint32_t>(code);
    region.names.assign(set.begin(), set.end());
  }
  return textdata::WriteCorpusFile(regions);
}

}  // namespace mapc
