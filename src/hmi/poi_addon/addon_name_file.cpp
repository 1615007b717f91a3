// The add-on POI file's name searches: one city's block of name records in
// memory at a time, results in the file's own result slots.
#include "hmi/poi_addon/addon_name_file.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/shell.h"
#include "dal/aux_db.h"
#include "hmi/params/param_files.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "hmi/reminders/update_reminder.h"
#include "platform/file.h"
#include "poi/module.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "util/pinyin.h"
#include "util/polyline.h"
#include "util/zcode.h"

namespace {

namespace af = addon_file;

TmqAddOnNameServices g_services{};
TmqAddOnNameFile g_file;

bool read_at(std::FILE* f, int64_t offset, uint8_t* out, size_t n) {
  return f != nullptr && offset >= 0 && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(out, 1, n, f) == n;
}

int32_t file_category() { return ByteSpan(g_file.header.data(), g_file.header.size()).i32(af::kCategory); }

ByteSpan record(int32_t i) {
  return ByteSpan(g_file.block.data(), g_file.block.size()).sub(int64_t{i} * af::kRecordSize, af::kRecordSize);
}

// The record's name, always terminated.
void record_name(const ByteSpan& r, char16_t (&name)[af::kRecordNameUnits + 1]) {
  for (int k = 0; k < af::kRecordNameUnits; ++k) name[k] = r.u16(af::kRecordName + 2 * k);
  name[af::kRecordNameUnits] = 0;
}

// The record's point from its location code; false when the code does not decode.
bool record_point(const ByteSpan& r, int32_t* x, int32_t* y) {
  char code[af::kRecordCodeUnits + 1] = {};
  for (int k = 0; k < af::kRecordCodeUnits; ++k) {
    const uint16_t c = r.u16(af::kRecordCode + 2 * k);
    if (c == 0) break;
    if (c > 0x7F) return false;
    code[k] = static_cast<char>(c);
  }
  return code[0] != 0 && g_services.codeToPoint != nullptr && g_services.codeToPoint(code, x, y) == 0;
}

bool contains(const char16_t* name, const char16_t* pattern) {
  const std::u16string_view n(name), p(pattern);
  return n.find(p) != std::u16string_view::npos;
}

// The pattern test of the radius and area searches: no pattern takes every
// record.
bool passes(const char16_t* name, const char16_t* pattern, int type) {
  if (pattern == nullptr || pattern[0] == 0) return true;
  if (type == kAddOnMatchContains) return contains(name, pattern);
  if (type == kAddOnMatchInitials) return tmq_util_WcsFindPinyin(name, pattern) != nullptr;
  return false;
}

// The city of a district code: its level-1 parent for a county or finer.
int32_t city_of(int32_t district) {
  const int level = g_services.districtLevel != nullptr ? g_services.districtLevel(district) : -1;
  if (level >= 2 && g_services.cityOf != nullptr) return g_services.cityOf(district);
  return district;
}

int32_t city_at(const TmqMapPoint* p) {
  if (p == nullptr || g_services.districtAt == nullptr) return -1;
  const int32_t d = g_services.districtAt(p->x, p->y);
  return d > 0 ? city_of(d) : -1;
}

void store_result(int32_t slot, int32_t record_index, int32_t x, int32_t y, int32_t distance, TmqPoiResult* out) {
  const ByteSpan r = record(record_index);
  TmqPoiResult e{};
  e.class_code = static_cast<uint32_t>(file_category());
  e.x = x;
  e.y = y;
  e.district = r.i32(af::kRecordDistrict);
  char16_t name[af::kRecordNameUnits + 1];
  record_name(r, name);
  std::copy(name, name + af::kRecordNameUnits - 1, e.name);
  e.name[af::kRecordNameUnits - 1] = 0;
  e.score = distance;
  out[slot] = e;
  g_file.resultRecord[slot] = static_cast<int16_t>(record_index);
}

// The radius and area searches over the loaded block.
template <typename Take>
int search_block(const TmqMapPoint* at, int32_t category, const char16_t* pattern, int type, int32_t* count,
                 TmqPoiResult* out, int32_t capacity, Take take) {
  if (count != nullptr) *count = 0;
  int32_t n = 0;
  const int32_t city = city_at(at);
  const int loaded = city >= 0 ? tmq_hmi_ExtFindCodeBlock(category, city, &n) : kAddOnBlockFailed;
  if (loaded != kAddOnBlockLoaded && loaded != kAddOnBlockAlready) return -1;
  int32_t found = 0;
  const int32_t room = std::min<int32_t>(capacity, af::kBlockRecords);
  for (int32_t i = 0; i < g_file.blockCount; ++i) {
    const ByteSpan r = record(i);
    char16_t name[af::kRecordNameUnits + 1];
    record_name(r, name);
    if (!passes(name, pattern, type)) continue;
    int32_t x = 0, y = 0, distance = -1;
    if (!record_point(r, &x, &y) || !take(x, y, &distance)) continue;
    if (out != nullptr && found < room) store_result(found, i, x, y, distance, out);
    ++found;
  }
  if (count != nullptr) *count = out != nullptr ? std::min(found, room) : found;
  return 0;
}

}  // namespace

TmqAddOnNameServices& tmq_hmi_AddOnNameServices() { return g_services; }
TmqAddOnNameFile& tmq_hmi_AddOnNameFile() { return g_file; }

void tmq_hmi_CloseAddOnNameFile() {
  if (g_file.file != nullptr) std::fclose(g_file.file);
  g_file.file = nullptr;
  g_file.header.clear();
  g_file.index.clear();
  g_file.entries = 0;
  g_file.block.clear();
  g_file.blockDistrict = -1;
  g_file.blockCount = 0;
}

int tmq_hmi_OpenAddOnNameFile(const char* path) {
  tmq_hmi_CloseAddOnNameFile();
  if (path == nullptr) return -1;
  std::FILE* f = plat::file_open(path, "rb");
  if (f == nullptr) return -1;
  const int64_t size = plat::file_size(path);
  std::vector<uint8_t> header(af::kHeaderSize);
  if (size < af::kHeaderSize || !read_at(f, 0, header.data(), header.size())) {
    std::fclose(f);
    return -1;
  }
  const ByteSpan h(header.data(), header.size());
  const uint64_t entries = h.u32(af::kEntries), offset = h.u32(af::kIndex);
  // The index lies inside the file: its count never sizes more than the file holds.
  if (h.u32(af::kMagic) != af::kMagicValue || entries > af::kIndexEntriesMax || offset > static_cast<uint64_t>(size) ||
      entries > (static_cast<uint64_t>(size) - offset) / af::kEntrySize) {
    std::fclose(f);
    return -1;
  }
  std::vector<uint8_t> index(entries * af::kEntrySize);
  if (!index.empty() && !read_at(f, static_cast<int64_t>(offset), index.data(), index.size())) {
    std::fclose(f);
    return -1;
  }
  g_file.file = f;
  g_file.header = std::move(header);
  g_file.index = std::move(index);
  g_file.entries = static_cast<int32_t>(entries);
  return 0;
}

int tmq_hmi_ExtFindCodeBlock(int32_t category, int32_t district, int32_t* count) {
  if (g_file.file == nullptr || g_file.header.empty() || category != file_category()) return kAddOnBlockFailed;
  if (district == g_file.blockDistrict) {
    if (count != nullptr) *count = g_file.blockCount;
    return kAddOnBlockAlready;
  }
  g_file.blockDistrict = -1;
  g_file.blockCount = 0;
  const ByteSpan index(g_file.index.data(), g_file.index.size());
  int32_t low = 0, high = g_file.entries - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const ByteSpan e = index.sub(int64_t{middle} * af::kEntrySize, af::kEntrySize);
    const int32_t code = e.i32(af::kEntryDistrict);
    if (code < district) {
      low = middle + 1;
    } else if (code > district) {
      high = middle - 1;
    } else {
      const int32_t n = std::clamp(e.i32(af::kEntryCount), 0, af::kBlockRecords);
      g_file.block.assign(static_cast<size_t>(n) * af::kRecordSize, 0);
      if (n > 0 && !read_at(g_file.file, e.u32(af::kEntryRecords), g_file.block.data(), g_file.block.size()))
        return kAddOnBlockFailed;
      g_file.blockDistrict = district;
      g_file.blockCount = n;
      if (count != nullptr) *count = n;
      return kAddOnBlockLoaded;
    }
  }
  return kAddOnBlockNoDistrict;
}

int32_t tmq_hmi_ExtSearchByName(const char16_t* pattern, int type, int32_t category, int32_t district) {
  const int32_t city = city_of(district);
  int32_t n = 0;
  const int loaded = tmq_hmi_ExtFindCodeBlock(category, city, &n);
  if (loaded != kAddOnBlockLoaded && loaded != kAddOnBlockAlready) return 0;
  const bool wholeCity = city == district;
  int32_t slots = 0;
  for (int32_t i = 0; i < g_file.blockCount && slots < af::kBlockRecords; ++i) {
    const ByteSpan r = record(i);
    const int32_t code = r.i32(af::kRecordDistrict);
    if (!wholeCity && code != district && code / 100 * 100 != district) continue;
    char16_t name[af::kRecordNameUnits + 1];
    record_name(r, name);
    if (pattern != nullptr && pattern[0] != 0) {
      const bool taken = type == kAddOnMatchInitials ? tmq_util_WcsFindPinyin(name, pattern) != nullptr
                         : type == kAddOnMatchText   ? contains(name, pattern)
                                                     : false;
      if (!taken) continue;
    }
    int32_t x = 0, y = 0;
    record_point(r, &x, &y);
    store_result(slots++, i, x, y, 0, g_file.results);
  }
  return slots;
}

int tmq_hmi_ExtSearchNear(const TmqMapPoint* point, int32_t radius, int32_t category, const char16_t* pattern, int type,
                          int32_t* count, TmqPoiResult* out, int32_t capacity) {
  if (point == nullptr) return -1;
  const int r =
      search_block(point, category, pattern, type, count, out, capacity, [&](int32_t x, int32_t y, int32_t* distance) {
        *distance = static_cast<int32_t>(tmq_geo_MapDistance(point->x, point->y, x, y));
        return *distance <= radius;
      });
  // Nearest first; equal distances keep their order.
  if (r == 0 && out != nullptr && count != nullptr && *count > 1) {
    std::vector<std::pair<TmqPoiResult, int16_t>> sorted;
    for (int32_t i = 0; i < *count; ++i) sorted.emplace_back(out[i], g_file.resultRecord[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first.score < b.first.score; });
    for (int32_t i = 0; i < *count; ++i) {
      out[i] = sorted[i].first;
      g_file.resultRecord[i] = sorted[i].second;
    }
  }
  return r;
}

int tmq_hmi_ExtSearchInArea(const TmqMapPoint* area, int32_t points, int32_t category, const char16_t* pattern,
                            int type, int32_t* count, TmqPoiResult* out, int32_t capacity) {
  if (area == nullptr || points < 3) return -1;
  return search_block(area, category, pattern, type, count, out, capacity, [&](int32_t x, int32_t y, int32_t* d) {
    *d = -1;
    return tmq_geo_PointInPolygon(x, y, points, area) != 0;
  });
}

int tmq_hmi_ExtGetResult(int32_t slot, TmqPoiResult* out) {
  if (out == nullptr || slot < 0 || slot >= af::kBlockRecords) return 0;
  *out = g_file.results[slot];
  return 1;
}

int tmq_hmi_ExtReadDetail(int32_t slot, char16_t* out) {
  if (out == nullptr || slot < 0 || slot >= af::kBlockRecords || g_file.file == nullptr || g_file.block.empty())
    return 0;
  const ByteSpan r = record(g_file.resultRecord[slot]);
  const uint32_t at = r.u32(af::kRecordDetail);
  if (at == 0) return 0;
  uint8_t text[af::kDetailSize];
  if (!read_at(g_file.file, at, text, sizeof text)) return 0;
  const ByteSpan t(text, sizeof text);
  constexpr int kUnits = af::kDetailSize / 2;
  for (int k = 0; k < kUnits; ++k) out[k] = t.u16(2 * k);
  out[kUnits - 1] = 0;
  return 1;
}

int tmq_hmi_ExtFindDetailByPoint(const TmqMapPoint* point, char16_t* out, int32_t units) {
  if (out == nullptr || units < 1) return 0;
  out[0] = 0;
  if (point == nullptr || g_file.file == nullptr || g_file.block.empty()) return 0;
  for (int32_t i = 0; i < g_file.blockCount; ++i) {
    const ByteSpan r = record(i);
    int32_t x = 0, y = 0;
    if (!record_point(r, &x, &y) || x != point->x || y != point->y) continue;
    const uint32_t at = r.u32(af::kRecordDetail);
    uint8_t text[af::kDetailSize];
    if (at == 0 || !read_at(g_file.file, at, text, sizeof text)) return 0;
    const ByteSpan t(text, sizeof text);
    const int32_t n = std::min<int32_t>(units - 1, kAddOnDetailPointUnits);
    int32_t k = 0;
    for (; k < n && t.u16(2 * k) != 0; ++k) out[k] = t.u16(2 * k);
    out[k] = 0;
    return k > 0 ? 1 : 0;
  }
  return 0;
}

namespace {

// The hooks' forms (their pattern kind is the match type): the results
// copied out of the file's slots.
int32_t search_by_name(const char16_t* pattern, int kind, int32_t district, int32_t, TmqPoiResult* out,
                       int32_t capacity) {
  const int32_t n = tmq_hmi_ExtSearchByName(pattern, kind, tmq_hmi_PoiAddOnConfig().code, district);
  const int32_t taken = std::min(n, capacity);
  for (int32_t i = 0; i < taken; ++i) out[i] = g_file.results[i];
  return taken;
}
int32_t search_near(const char16_t* pattern, int kind, const TmqMapPoint* point, int32_t radius, TmqPoiResult* out,
                    int32_t capacity) {
  int32_t count = 0;
  return tmq_hmi_ExtSearchNear(point, radius, tmq_hmi_PoiAddOnConfig().code, pattern, kind, &count, out, capacity) == 0
             ? count
             : 0;
}
int32_t search_in_area(const char16_t* pattern, int kind, const TmqMapPoint* area, int32_t points, TmqPoiResult* out,
                       int32_t capacity) {
  int32_t count = 0;
  return tmq_hmi_ExtSearchInArea(area, points, tmq_hmi_PoiAddOnConfig().code, pattern, kind, &count, out, capacity) == 0
             ? count
             : 0;
}

int32_t district_at(int32_t x, int32_t y) {
  int32_t code = 0;
  return tmq_dal_get_district_at_point(x, y, &code) == 0 && code > 0 ? code : -1;
}
int district_level(int32_t code) {
  TmqDistrictInfo info{};
  return code > 0 && tmq_poi_GetDistrictInfo(code, &info, nullptr) == 0 ? info.level : -1;
}
int32_t city_code(int32_t code) {
  int32_t out = 0;
  return code > 0 && tmq_poi_GetDistrictAtLevel(code, 1, &out) == 0 ? out : -1;
}
int code_to_point(const char* code, int32_t* x, int32_t* y) { return tmq_zcode_ToPlace(code, x, y); }

}  // namespace

void tmq_hmi_JoinAddOnNameSearches() {
  TmqAddOnNameServices& s = g_services;
  if (s.districtAt == nullptr) s.districtAt = district_at;
  if (s.districtLevel == nullptr) s.districtLevel = district_level;
  if (s.cityOf == nullptr) s.cityOf = city_code;
  if (s.codeToPoint == nullptr) s.codeToPoint = code_to_point;
  TmqPoiHookServices& hooks = tmq_hmi_PoiHookServices();
  hooks.extSearchByName = search_by_name;
  hooks.extSearchNear = search_near;
  hooks.extSearchInArea = search_in_area;
}

void tmq_hmi_StartAddOnSearches(const uint8_t* config) {
  tmq_hmi_JoinAddOnNameSearches();
  if (config == nullptr) return;
  const ByteSpan c(config, hmi_cfg::kRecordSize);
  const uint16_t mode = c.u16(addon_cfg::kMode);
  if (mode == 0) return;
  TmqPoiAddOnConfig& a = tmq_hmi_PoiAddOnConfig();
  a.mode = mode;
  a.code = c.i32(addon_cfg::kCode);
  for (int k = 0; k < addon_cfg::kNameUnits; ++k) a.name[k] = c.u16(addon_cfg::kName + 2 * k);
  a.name[addon_cfg::kNameUnits] = 0;
  if (mode / 10 != 1) return;
  // Without the file the searches of the category find nothing.
  char path[300];
  if (tmq_hmi_DataRootPath(path, sizeof path, config, kHmiAddOnNameFile)) tmq_hmi_OpenAddOnNameFile(path);
}

void tmq_hmi_StopAddOnSearches() { tmq_hmi_CloseAddOnNameFile(); }
