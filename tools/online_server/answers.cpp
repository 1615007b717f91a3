// The online server's answers over its own compiled data set.
#include "answers.h"

#include <algorithm>
#include <memory>

#include "dal/dal.h"
#include "poi/area_search.h"
#include "poi/online_service.h"
#include "poi/poi_index.h"
#include "poi/search_engine.h"

namespace online_server {
namespace {

constexpr int32_t kMaxResults = 200;
constexpr int64_t kHeap = 48 << 20;
std::unique_ptr<uint64_t[]> g_memory;

std::u16string text_at(ByteSpan span, int64_t at, int units) {
  std::u16string out;
  for (int i = 0; i < units; ++i) {
    const char16_t c = span.u16(at + 2 * i);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

void name_text(std::vector<uint8_t>* out, const char16_t* name, int32_t units) {
  ByteWriter w(out);
  for (int32_t i = 0; i < units; ++i) w.u16(name[i]);
}

int32_t units_of(const char16_t* s, int32_t cap) {
  int32_t n = 0;
  while (n < cap && s[n] != 0) ++n;
  return n;
}

Reply answer_search(const Request& r) {
  Reply out;
  std::vector<TmqPoiResult> found(kMaxResults);
  int32_t count = kMaxResults;
  // Keyword searches look as far around their point as the area search goes.
  const bool keyword_search = r.service == kTmqOnlineKeywordDistrict || r.service == kTmqOnlineKeywordAll;
  const int32_t radius = keyword_search ? kTmqPoiAreaMaxRadius : std::clamp(r.value, 1, kTmqPoiAreaMaxRadius);
  const char16_t* text = r.keyword.empty() ? nullptr : r.keyword.c_str();
  const int kind = text != nullptr ? kTmqPoiTextWide : 0;
  int status = 0;
  if (r.service == kTmqOnlineCategoryNear && !r.codes.empty())
    status = tmq_poi_FindNearPoint(r.x, r.y, radius, static_cast<int32_t>(r.codes.size()), r.codes.data(), text, kind,
                                   1, &count, found.data());
  else
    status = tmq_poi_FindNearPointAll(r.x, r.y, radius, text, kind, 1, &count, found.data());
  if (status != 0) count = 0;
  if (!r.route.empty()) {
    // Along the route: what lies within the corridor of each route point, in
    // route order, each POI once.
    count = 0;
    std::vector<TmqPoiResult> near(kMaxResults);
    for (const auto& [px, py] : r.route) {
      int32_t n = kMaxResults;
      if ((r.codes.empty() ? tmq_poi_FindNearPointAll(px, py, radius, text, kind, 1, &n, near.data())
                           : tmq_poi_FindNearPoint(px, py, radius, static_cast<int32_t>(r.codes.size()),
                                                   r.codes.data(), text, kind, 1, &n, near.data())) != 0)
        continue;
      for (int32_t i = 0; i < n && count < kMaxResults; ++i) {
        bool seen = false;
        for (int32_t k = 0; k < count && !seen; ++k)
          seen = found[k].x == near[i].x && found[k].y == near[i].y && found[k].class_code == near[i].class_code;
        if (!seen) found[count++] = near[i];
      }
    }
  }
  const int32_t first = std::max(1, r.start) - 1;
  const int32_t page = r.page > 0 ? r.page : kMaxResults;
  std::vector<uint8_t> items;
  int32_t n = 0;
  for (int32_t i = first; i < count && n < page; ++i, ++n) tmq_poi_WriteOnlineItem(&items, found[i], i + 1);
  tmq_poi_WriteOnlineReply(&out.body, count, n, 0, kTmqOnlineSearchType, items.data(), items.size());
  out.summary = "search " + std::to_string(r.service) + " codes " + std::to_string(r.codes.size()) + " at " +
                std::to_string(r.x) + "," + std::to_string(r.y) + " radius " + std::to_string(radius) + ": total " +
                std::to_string(count) + ", sent " + std::to_string(n);
  for (int32_t i = first; i < first + n; ++i) out.summary += " | " + narrow(found[i].name);
  return out;
}

Reply answer_point(const Request& r) {
  using namespace online_point_reply;
  Reply out;
  std::vector<uint8_t> data(kHead, 0);
  uint32_t parts = 0;
  std::string what = "nothing";
  if (r.kind == kTmqOnlineAskDistrict) {
    int32_t code = 0;
    TmqDistrictInfo info{};
    if (tmq_dal_get_district_at_point(r.x, r.y, &code) == 0 && code > 0 && tmq_dal_get_district(code, &info) == 0) {
      const int32_t units = units_of(info.text, 31);
      wr_u32(data.data() + kDistrictsAt, static_cast<uint32_t>(data.size()));
      ByteWriter w(&data);
      w.i32(code);
      w.i32(0);
      w.u32(static_cast<uint32_t>(std::clamp<int>(info.level, 0, 7)) | static_cast<uint32_t>(2 * units) << 12 |
            static_cast<uint32_t>(kDistrictItem + 2 * units) << 20);
      name_text(&data, info.text, units);
      parts |= 1;
      what = "district " + std::to_string(code);
    }
  } else if (r.kind == kTmqOnlineAskRoad) {
    TmqNearRoad road{};
    int32_t count = 1;
    if (tmq_dal_find_nearest_road(r.x, r.y, std::max(1, r.value), &count, &road) == 0 && count > 0 &&
        road.name[0] != 0) {
      const int32_t units = units_of(road.name, 24);
      wr_u32(data.data() + kRoadAt, static_cast<uint32_t>(data.size()));
      ByteWriter w(&data);
      w.zeros(16);
      w.i32(road.distance);
      w.u32(static_cast<uint32_t>(2 * units));
      name_text(&data, road.name, units);
      parts |= 1u << 3;
      what = "road " + narrow(std::u16string(road.name, static_cast<size_t>(units)));
    }
  } else {
    TmqPoiResult poi{};
    int32_t count = 1;
    if (tmq_poi_FindNearPointAll(r.x, r.y, std::clamp(r.value, 1, kTmqPoiAreaMaxRadius), nullptr, 0, 1, &count, &poi) ==
            0 &&
        count > 0) {
      const int32_t units = units_of(poi.name, 31);
      wr_u32(data.data() + kPoiAt, static_cast<uint32_t>(data.size()));
      ByteWriter w(&data);
      w.zeros(8);
      w.i32(poi.score);
      w.u32(static_cast<uint32_t>(2 * units));
      name_text(&data, poi.name, units);
      parts |= 1u << 11;
      what = "poi " + narrow(std::u16string(poi.name, static_cast<size_t>(units)));
    }
  }
  wr_u32(data.data() + kParts, parts);
  tmq_poi_WriteOnlineReply(&out.body, parts != 0 ? 1 : 0, parts != 0 ? 1 : 0, 0, kTmqOnlinePointType, data.data(),
                           data.size());
  out.summary = "point query " + std::to_string(r.kind) + " at " + std::to_string(r.x) + "," + std::to_string(r.y) +
                ": " + what;
  return out;
}

}  // namespace

bool ParseRequest(int32_t type, const uint8_t* body, size_t size, Request* out, std::string* why) {
  const ByteSpan rec(body, size);
  *out = Request{};
  out->type = type;
  auto fail = [why](const char* text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (type == kTmqOnlineSearchType) {
    using namespace online_search;
    if (!rec.has(0, kSize)) return fail("a search request is shorter than its block");
    out->service = rec.i32(kService);
    auto read_points = [&](ByteSpan from, int64_t at, int32_t n) {
      if (n < 0 || n > 8000 || !from.has(at, int64_t{n} * 8)) return false;
      for (int32_t i = 0; i < n; ++i) out->route.push_back({from.i32(at + 8 * i), from.i32(at + 8 * i + 4)});
      return true;
    };
    if (out->service == kTmqOnlineCategoryNew) {
      // The category sub-record follows the block.
      const ByteSpan sub = rec.sub(kSize, static_cast<int64_t>(size) - kSize);
      if (!sub.has(0, online_category::kSize)) return fail("a new-form category request without its sub-record");
      out->x = sub.i32(online_category::kX);
      out->y = sub.i32(online_category::kY);
      out->value = sub.i32(online_category::kValue);
      out->page = sub.i32(online_category::kPageSize);
      out->keyword = text_at(sub, online_category::kKeyword, online_category::kKeywordUnits);
      if (sub.i32(online_category::kVariant) == 2 &&
          !read_points(sub, sub.i32(online_category::kPartsAt), sub.i32(online_category::kRoutePoints)))
        return fail("route points outside the sub-record");
    } else if (out->service == kTmqOnlineCategoryRoute) {
      namespace rt = online_route;
      const ByteSpan sub = rec.sub(kSize, static_cast<int64_t>(size) - kSize);
      if (!sub.has(0, rt::kHead)) return fail("an along-route request without its route sub-record");
      const int32_t n = sub.i32(rt::kCodeCount);
      const int64_t codes_at = sub.i32(rt::kCodesAt);
      if (n < 0 || n > rt::kMaxCodes || !sub.has(codes_at, int64_t{n} * 4)) return fail("class codes outside the sub-record");
      for (int32_t i = 0; i < n; ++i) out->codes.push_back(sub.i32(codes_at + 4 * i));
      if (!read_points(sub, sub.i32(rt::kPointsAt), sub.i32(rt::kPointCount))) return fail("route points outside the sub-record");
      out->x = sub.i32(rt::kX);
      out->y = sub.i32(rt::kY);
      out->value = sub.i32(rt::kValue);
      out->page = sub.i32(rt::kPageSize);
      out->keyword = text_at(sub, rt::kKeyword, rt::kKeywordUnits);
    } else {
      const int32_t n = rec.i32(kCodeCount);
      if (n < 0 || n > kMaxCodes) return fail("a class-code count outside 0 to 32");
      for (int32_t i = 0; i < n; ++i) out->codes.push_back(rec.i32(kCodes + 4 * i));
      out->x = rec.i32(kX);
      out->y = rec.i32(kY);
      out->value = rec.i32(kValue);
      out->page = rec.i32(kPageSize);
      if (rec.u16(kKeywordFlag) != 0) out->keyword = text_at(rec, kKeyword, kKeywordUnits);
    }
    out->start = rec.i32(kStart);
    if (out->start < 1) return fail("a start position below 1");
    return true;
  }
  if (type == kTmqOnlinePointType) {
    using namespace online_point;
    if (!rec.has(0, kSize)) return fail("a point query shorter than its record");
    out->kind = rec.i32(kKind);
    out->x = rec.i32(kX);
    out->y = rec.i32(kY);
    out->value = rec.i32(kRadius);
    return true;
  }
  if (type == kTmqOnlineDistrictType) {
    if (!rec.has(0, online_district_request::kSize)) return fail("a district-table request shorter than its record");
    return true;
  }
  return fail("an unknown request type");
}

bool OpenData(const std::string& folder) {
  const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + kHeap;
  g_memory.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{g_memory.get(), size, folder.c_str(), nullptr, 0};
  if (tmq_dal_init(&setup, nullptr) != 0) return false;
  tmq_poi_EngineInit(folder.c_str());
  tmq_poi_ResetDataSet();
  return true;
}

void CloseData() {
  tmq_poi_CloseIndex();
  tmq_poi_CloseDistrictData();
  tmq_dal_district_close();
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
  g_memory.reset();
}

namespace {

// The district table of the data set's district database: provinces
// (level 1) in group 1, cities (level 2) in group 2, the rest in group 3; a
// 20-byte head, the 32-byte records, then their names. Without a district
// database the request fails.
Reply answer_districts() {
  Reply out;
  constexpr int32_t kMax = 3300;
  std::vector<TmqDistrictInfo> all(kMax);
  int32_t count = kMax;
  const int listed = tmq_dal_list_child_districts(-2, nullptr, 0, 0, &count, all.data());
  if (listed != 0 && count <= 0) count = 0;
  std::vector<const TmqDistrictInfo*> groups[3];
  for (int32_t i = 0; i < count; ++i) groups[all[i].level <= 1 ? 0 : (all[i].level == 2 ? 1 : 2)].push_back(&all[i]);
  std::vector<uint8_t> data(20, 0);
  const uint32_t records = 20;
  uint32_t texts = records + 32u * static_cast<uint32_t>(count);
  std::vector<uint8_t> names;
  uint32_t at = records;
  const int heads[3] = {16, 12, 8};
  for (int g = 0; g < 3; ++g) {
    wr_u16(data.data() + 2 * g, static_cast<uint16_t>(groups[g].size()));
    wr_u32(data.data() + heads[g], at);
    for (const TmqDistrictInfo* d : groups[g]) {
      int32_t x = 0, y = 0;
      tmq_dal_get_district_pair(d->code, &x, &y);
      const int32_t units = units_of(d->text, 31);
      ByteWriter w(&data);
      w.i32(d->code);
      w.i32(d->parent);
      w.i32(x);
      w.i32(y);
      w.u32(static_cast<uint32_t>(std::clamp<int>(d->level, 0, 15)) | static_cast<uint32_t>(2 * units) << 12);
      w.u32(texts + static_cast<uint32_t>(names.size()));
      w.u32(0);
      w.u32(0);
      name_text(&names, d->text, units);
      at += 32;
    }
  }
  if (count == 0) {
    // A data set without a district database has no table to give.
    out.status = kTmqOnlineFailed1;
    tmq_poi_WriteOnlineReply(&out.body, 0, 0, 1, kTmqOnlineDistrictType, nullptr, 0);
    out.summary = "district table: none in this data set (" + std::to_string(listed) + ")";
    return out;
  }
  wr_u16(data.data() + 6, 1);
  data.insert(data.end(), names.begin(), names.end());
  tmq_poi_WriteOnlineReply(&out.body, count, count, 0, kTmqOnlineDistrictType, data.data(), data.size());
  out.summary = "district table: " + std::to_string(count) + " districts (" + std::to_string(groups[0].size()) + ", " +
                std::to_string(groups[1].size()) + ", " + std::to_string(groups[2].size()) + ")";
  return out;
}

}  // namespace

Reply Answer(const Request& r) {
  if (r.type == kTmqOnlineSearchType) return answer_search(r);
  if (r.type == kTmqOnlinePointType) return answer_point(r);
  return answer_districts();
}

}  // namespace online_server
