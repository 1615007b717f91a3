#include "mapc/thematic_writer.h"

#include <algorithm>
#include <set>

#include "mapc/district_writer.h"
#include "mapc/osm_tags.h"
#include "mapc/poi_tables.h"
#include "mapc/thematic_file_writer.h"
#include "util/zcode.h"

namespace mapc {

namespace {

// The kinds of places, in the order of the topics page; the class is the project's id.
struct Kind {
  int poi_class;
  const char16_t* name;
  const char16_t* plural;  // in the project's description
};
const Kind kKinds[] = {{2001, u"博物馆 Museums", u"博物馆"},
                       {2002, u"景点 Attractions", u"景点"},
                       {2003, u"观景点 Viewpoints", u"观景点"},
                       {2201, u"公园与花园 Parks and gardens", u"公园与花园"}};

std::u16string ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A name that fits the point's field: the whole name, else its Chinese name, else the name cut.
std::u16string point_name(const Poi& p) {
  const std::size_t room = thematic_file::kNameUnits - 1;
  if (p.name.size() <= room) return p.name;
  if (!p.name_zh.empty() && p.name_zh.size() <= room) return p.name_zh;
  return cut_utf16(p.name, room);
}

// The paragraphs a driver reads on the point page.
std::u16string point_text(const Poi& p, const std::u16string& shown) {
  std::u16string text;
  auto paragraph = [&](const std::u16string& label, const std::u16string& value) {
    if (value.empty()) return;
    if (!text.empty()) text.push_back(u'\n');
    text += label + value;
  };
  if (shown != p.name) paragraph(u"", p.name);
  if (p.details) {
    paragraph(u"开放时间: ", p.details->opening_hours);
    paragraph(u"网址: ", p.details->website);
    paragraph(u"维基百科: ", p.details->wikipedia);
  }
  return text;
}

struct CityPoints {
  int32_t code;
  std::u16string name;
  int32_t points = 0;
};

}  // namespace

void write_thematic_file(const MapModel& model, const std::vector<uint8_t>& district_file,
                         const InitialsTable& initials, std::map<std::string, std::vector<uint8_t>>& files,
                         ThematicStats& stats) {
  const std::map<int32_t, DistrictRecord> districts = read_district_records(district_file);
  // Province code -> its cities and its projects by kind.
  struct ProvinceDraft {
    std::map<int32_t, CityPoints> cities;
    std::map<int, thematic::Project> projects;
    std::map<int, std::set<std::u16string>> names;
  };
  std::map<int32_t, ProvinceDraft> drafts;
  int32_t next_id = 1;
  auto take = [&](const Poi& p) {
    if (!is_visitor_class(p.poi_class) || p.name.empty()) return;
    char zcode[16];
    tmq_zcode_FromPlace(p.pos.x, p.pos.y, zcode);
    int32_t code = 0;
    std::u16string finest;
    if (std::string(zcode) == kTmqZcodeOutOfRange || !district_at(district_file, p.pos, code, finest)) {
      ++stats.outside;
      return;
    }
    // Climb to the city and its province.
    int32_t city = 0;
    for (int guard = 0; guard < 8; ++guard) {
      auto it = districts.find(code);
      if (it == districts.end()) break;
      if (it->second.level == 2) city = code;
      if (it->second.level <= 2) break;
      code = it->second.parent;
    }
    const auto c = districts.find(city);
    if (city == 0 || c == districts.end() || !districts.count(c->second.parent)) {
      ++stats.outside;
      return;
    }
    ProvinceDraft& d = drafts[c->second.parent];
    thematic::Point pt;
    pt.name = point_name(p);
    if (!d.names[p.poi_class].insert(pt.name).second) {
      ++stats.repeated;
      return;
    }
    pt.id = next_id++;
    pt.district = city;
    pt.zcode = ascii16(zcode);
    if (p.details) {
      pt.address = cut_utf16(p.details->address, thematic_file::kPtAddressUnits - 1);
      pt.phones = cut_utf16(p.details->phones, thematic_file::kPtPhoneUnits - 1);
    }
    pt.description = point_text(p, pt.name);
    thematic::Project& project = d.projects[p.poi_class];
    project.points.push_back(std::move(pt));
    CityPoints& cp = d.cities.try_emplace(city, CityPoints{city, c->second.name}).first->second;
    ++cp.points;
  };
  for (const Poi& p : model.pois) take(p);
  for (const Poi& p : model.extra_pois) take(p);
  if (drafts.empty()) return;

  std::vector<thematic::Province> provinces;
  for (auto& [code, d] : drafts) {
    thematic::Province pr;
    pr.code = code;
    pr.name = cut_utf16(districts.at(code).name, thematic_file::kNameUnits - 1);
    pr.initials = ascii16(name_initials(pr.name, initials));
    for (const auto& [city, cp] : d.cities)
      pr.cities.push_back({city, cut_utf16(cp.name, thematic_file::kNameUnits - 1),
                           ascii16(name_initials(cp.name, initials)), cp.points});
    for (const Kind& k : kKinds) {
      auto it = d.projects.find(k.poi_class);
      if (it == d.projects.end()) continue;
      thematic::Project& pj = it->second;
      // Listed by name, so that the list does not follow the source's order.
      std::stable_sort(pj.points.begin(), pj.points.end(),
                       [](const thematic::Point& a, const thematic::Point& b) { return a.name < b.name; });
      pj.id = k.poi_class;
      pj.name = k.name;
      std::set<int32_t> covered;
      for (const thematic::Point& pt : pj.points) covered.insert(pt.district);
      pj.districts.assign(covered.begin(), covered.end());
      pj.description = pr.name + u"的" + k.plural + u"，共 " + ascii16(std::to_string(pj.points.size())) +
                       u" 处。\n资料来自 OpenStreetMap。";
      stats.points += pj.points.size();
      ++stats.projects;
      pr.projects.push_back(std::move(pj));
    }
    provinces.push_back(std::move(pr));
  }
  files[kThematicFileName] = thematic::ThematicFile(provinces);
}

}  // namespace mapc
