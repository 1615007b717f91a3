#include "mapc/category_writer.h"

#include <algorithm>

#include "mapc/byte_buf.h"
#include "mapc/osm_tags.h"

namespace mapc {

namespace {

constexpr char kMagic[] = "TFCB", kLogicMagic[] = "TFCL";
constexpr std::size_t kNameUnits = 32;
constexpr int32_t kTypeTree = 1, kTypeNearby = 2, kTypeGroupMember = 4;
constexpr int32_t kRoot = 1;

struct Name {
  int code;
  const char16_t* name;
};
// The groups of TAGS.md (the class code's first two digits) and the classes.
constexpr Name kGroups[] = {{1100, u"餐饮"},     {1200, u"购物"}, {1300, u"汽车服务"}, {1400, u"住宿"},
                            {1500, u"医疗"},     {1600, u"教育"}, {1700, u"交通"},     {1800, u"金融"},
                            {1900, u"公共服务"}, {2000, u"娱乐"}, {2100, u"公共设施"}};
constexpr Name kClasses[] = {
    {1101, u"餐厅"},     {1102, u"快餐"},     {1103, u"咖啡馆"},   {1104, u"酒吧"},     {1201, u"超市"},
    {1202, u"便利店"},   {1203, u"商场"},     {1204, u"商店"},     {1301, u"加油站"},   {1302, u"停车场"},
    {1303, u"汽车维修"}, {1304, u"充电站"},   {1401, u"酒店"},     {1501, u"医院"},     {1502, u"药店"},
    {1503, u"诊所"},     {1601, u"学校"},     {1602, u"大学"},     {1701, u"汽车站"},   {1702, u"火车站"},
    {1703, u"码头"},     {1704, u"公交车站"}, {1705, u"车站出入口"}, {1801, u"银行"},     {1802, u"自动柜员机"}, {1901, u"派出所"},
    {1902, u"邮局"},     {1903, u"消防局"},   {1904, u"政府机关"}, {1905, u"图书馆"},   {2001, u"博物馆"},
    {2002, u"景点"},     {2003, u"观景台"},   {2004, u"电影院"},   {2005, u"宗教场所"}, {2006, u"剧院"},
    {2101, u"公厕"}};
// The nearby page's nine, in the order of its buttons.
constexpr int kNearby[] = {1301, 1302, 1303, 1100, 2000, 1401, 1201, 1501, 1801};

const char16_t* name_of(int code) {
  for (const Name& n : kGroups)
    if (n.code == code) return n.name;
  for (const Name& n : kClasses)
    if (n.code == code) return n.name;
  return nullptr;
}
int group_of(int code) { return code / 100 * 100; }
bool is_group(int code) { return code % 100 == 0; }

struct Record {
  int32_t code, parent;
  int16_t level, sub_count;
  int32_t type;
};

// The classes of the set that have a name, in code order.
std::vector<int> named_classes() {
  std::vector<int> codes;
  for (const FeatureClassInfo& c : poi_classes())
    if (name_of(c.code) != nullptr && !is_group(c.code)) codes.push_back(c.code);
  std::sort(codes.begin(), codes.end());
  return codes;
}

void header(ByteBuf& f, const char* magic, int32_t count, int32_t type_one) {
  f.raw(magic, 4);
  f.zeros(12);
  f.i32(count);
  f.zeros(4);
  f.i32(type_one);
}

// The nearby list's entries at their places of the most-used section, their
// use not counted.
std::vector<uint8_t> logic_file() {
  constexpr uint32_t kFixedPlace = 1u << 0;
  constexpr int kPlaceShift = 1, kPlaceBytes = 2;
  ByteBuf f;
  constexpr auto n = static_cast<int32_t>(sizeof kNearby / sizeof kNearby[0]);
  header(f, kLogicMagic, n, 0);
  for (int32_t place = 0; place < n; ++place) {
    f.i32(kNearby[place]);
    f.u32(kFixedPlace | static_cast<uint32_t>(place * kPlaceBytes) << kPlaceShift);
    f.u32(0);
    f.zeros(4);
  }
  return std::move(f.bytes());
}

std::vector<uint8_t> category_file() {
  const std::vector<int> classes = named_classes();
  auto members = [&](int group) {
    return static_cast<int16_t>(
        std::count_if(classes.begin(), classes.end(), [&](int c) { return group_of(c) == group; }));
  };
  std::vector<Record> records;
  // The class tree: each group with members, its classes after it.
  for (const Name& g : kGroups) {
    const int16_t n = members(g.code);
    if (n == 0) continue;
    records.push_back({g.code, kRoot, 1, n, kTypeTree});
    for (int c : classes)
      if (group_of(c) == g.code) records.push_back({c, g.code, 2, 0, kTypeTree});
  }
  const auto tree = static_cast<int32_t>(records.size());
  // The nearby list: the groups with their classes below them, which the
  // type page lists as its classes and types; the nearby page's nine are
  // among them (a nine's class the set lacks is listed all the same), placed
  // by the logic file. Then the classes its group entries take in.
  std::vector<int> listed = classes;
  for (int code : kNearby)
    if (!is_group(code) && std::find(listed.begin(), listed.end(), code) == listed.end()) listed.push_back(code);
  std::sort(listed.begin(), listed.end());
  for (const Name& g : kGroups) {
    const auto n =
        static_cast<int16_t>(std::count_if(listed.begin(), listed.end(), [&](int c) { return group_of(c) == g.code; }));
    const bool nearby = std::find(std::begin(kNearby), std::end(kNearby), g.code) != std::end(kNearby);
    if (n == 0 && !nearby) continue;
    records.push_back({g.code, kRoot, 1, n, kTypeNearby});
    for (int c : listed)
      if (group_of(c) == g.code) records.push_back({c, g.code, 2, 0, kTypeNearby});
  }
  for (int code : kNearby)
    if (is_group(code))
      for (int c : classes)
        if (group_of(c) == code) records.push_back({c, code, 2, 0, kTypeGroupMember});

  ByteBuf f;
  header(f, kMagic, static_cast<int32_t>(records.size()), tree);
  for (const Record& r : records) {
    f.i32(r.code);
    const std::u16string name = name_of(r.code);
    for (std::size_t i = 0; i < kNameUnits; ++i)
      f.u16(i + 1 < kNameUnits && i < name.size() ? static_cast<uint16_t>(name[i]) : 0);
    f.i32(r.parent);
    f.i16(r.level);
    f.i16(r.sub_count);
    f.i32(r.type);
  }
  return std::move(f.bytes());
}

}  // namespace

void write_category_files(std::map<std::string, std::vector<uint8_t>>& files) {
  files[kCategoryBaseFileName] = category_file();
  files[kCategoryLogicFileName] = logic_file();
}

}  // namespace mapc
