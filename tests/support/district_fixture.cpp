#include "support/district_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace distfix {
namespace {

struct Bytes {
  std::vector<uint8_t> b;
  void put16(size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  size_t grow(size_t n) {
    size_t at = b.size();
    b.resize(at + n, 0);
    return at;
  }
};

constexpr size_t kRecord = record::kSize;

}  // namespace

std::pair<int32_t, int32_t> at(double lon, double lat) {
  return {static_cast<int32_t>(std::lround(lon * 3600000.0)), static_cast<int32_t>(std::lround(lat * 3600000.0))};
}

std::vector<uint8_t> write_district_file(const std::vector<District>& ds, const std::vector<int>& box_order) {
  Bytes f;
  f.grow(header::kSize);
  const size_t records = f.grow(kRecord * ds.size());
  f.put32(header::kRecords, static_cast<uint32_t>(records));
  f.put16(header::kRecordCount, static_cast<uint16_t>(ds.size()));
  f.put16(header::kRecordSize, kRecord);

  // Children: consecutive records naming the parent.
  std::map<int32_t, std::pair<int, int>> kids;  // parent -> first index, count
  for (size_t i = 0; i < ds.size(); ++i) {
    auto it = kids.find(ds[i].parent);
    if (it == kids.end()) kids[ds[i].parent] = {static_cast<int>(i), 1};
    else {
      if (it->second.first + it->second.second != static_cast<int>(i))
        throw std::invalid_argument("children of one parent must be consecutive");
      ++it->second.second;
    }
  }

  std::vector<size_t> outside_at(ds.size(), 0);
  for (size_t i = 0; i < ds.size(); ++i) {
    const District& d = ds[i];
    size_t r = records + i * kRecord;
    f.put32(r + record::kCode, static_cast<uint32_t>(d.code));
    f.put32(r + record::kParent, static_cast<uint32_t>(d.parent));
    size_t chars = std::min<size_t>(d.name.size(), record::kNameBytes / 2 - 1);
    for (size_t k = 0; k < chars; ++k) f.put16(r + record::kName + 2 * k, d.name[k]);
    f.b[r + record::kLevel] = d.level;
    auto k = kids.find(d.code);
    if (k != kids.end() && d.code != 0) {
      f.put16(r + record::kChildren, static_cast<uint16_t>(k->second.second));
      f.put16(r + record::kFirstChild, static_cast<uint16_t>(k->second.first));
    }
    f.put32(r + record::kRefX, static_cast<uint32_t>(d.ref_x));
    f.put32(r + record::kRefY, static_cast<uint32_t>(d.ref_y));
    f.put16(r + record::kMark1, d.mark1);
    f.put16(r + record::kMark2, d.mark2);
    // The search text sits inline after the name's terminator when it fits.
    size_t inline_at = chars * 2 + 2;
    bool inline_fits = !d.search.empty() && inline_at + d.search.size() + 1 <= record::kNameBytes;
    if (inline_fits && !d.outside_search && d.display.empty()) {
      for (size_t c = 0; c < d.search.size(); ++c)
        f.b[r + record::kName + inline_at + c] = static_cast<uint8_t>(d.search[c]);
      f.put16(r + record::kInlineText, static_cast<uint16_t>(inline_at));
    } else if (!d.search.empty() || !d.display.empty()) {
      f.b[r + record::kOutside] = d.search.empty() ? 0 : 1;
      f.b[r + record::kDisplayLength] = static_cast<uint8_t>(d.display.size() * 2);
      outside_at[i] = 1;  // placed below
      if (d.search.empty()) f.put16(r + record::kInlineText, static_cast<uint16_t>(inline_at));
    }
  }

  // Code index.
  std::vector<std::pair<int32_t, int32_t>> index;
  for (size_t i = 0; i < ds.size(); ++i) index.emplace_back(ds[i].code, static_cast<int32_t>(i));
  std::sort(index.begin(), index.end());
  size_t idx = f.grow(index_entry::kSize * index.size());
  for (size_t i = 0; i < index.size(); ++i) {
    f.put32(idx + index_entry::kSize * i + index_entry::kCode, static_cast<uint32_t>(index[i].first));
    f.put32(idx + index_entry::kSize * i + index_entry::kRecord, static_cast<uint32_t>(index[i].second));
  }
  f.put32(header::kIndex, static_cast<uint32_t>(idx));
  f.put32(header::kIndexSize, static_cast<uint32_t>(index_entry::kSize * index.size()));

  // Box table entries, outline by outline.
  std::vector<std::pair<int, const Outline*>> entries;
  std::vector<int> order = box_order;
  if (order.empty())
    for (size_t i = 0; i < ds.size(); ++i) order.push_back(static_cast<int>(i));
  for (int i : order)
    for (const Outline& o : ds[static_cast<size_t>(i)].outlines) entries.emplace_back(i, &o);
  size_t boxes = f.grow(box::kSize * entries.size());
  f.put32(header::kBoxes, static_cast<uint32_t>(boxes));
  f.put32(header::kBoxesSize, static_cast<uint32_t>(box::kSize * entries.size()));

  // Outside texts: the search text, then the display text.
  for (size_t i = 0; i < ds.size(); ++i) {
    if (outside_at[i] == 0) continue;
    const District& d = ds[i];
    size_t r = records + i * kRecord;
    size_t t = f.grow(d.search.size() + d.display.size() * 2 + 2);
    for (size_t c = 0; c < d.search.size(); ++c) f.b[t + c] = static_cast<uint8_t>(d.search[c]);
    for (size_t c = 0; c < d.display.size(); ++c) f.put16(t + d.search.size() + 2 * c, d.display[c]);
    f.put32(r + record::kOutsideText, static_cast<uint32_t>(t));
    f.put32(r + record::kOutsideLength, static_cast<uint32_t>(d.search.size()));
  }

  // Outline blocks.
  for (size_t e = 0; e < entries.size(); ++e) {
    const Outline& o = *entries[e].second;
    size_t points = 0;
    for (const Ring& ring : o) points += ring.size();
    size_t at_block = f.grow(outline::kPoints + outline::kPointSize * points);
    f.put16(at_block + outline::kRings, static_cast<uint16_t>(o.size()));
    int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
    size_t p = at_block + outline::kPoints;
    for (size_t k = 0; k < o.size(); ++k) {
      f.put16(at_block + outline::kRingPoints + 2 * k, static_cast<uint16_t>(o[k].size()));
      for (auto [x, y] : o[k]) {
        f.put32(p, static_cast<uint32_t>(x));
        f.put32(p + 4, static_cast<uint32_t>(y));
        p += outline::kPointSize;
        if (k == 0) {
          minx = std::min(minx, x), maxx = std::max(maxx, x);
          miny = std::min(miny, y), maxy = std::max(maxy, y);
        }
      }
    }
    size_t b = boxes + box::kSize * e;
    f.put32(b + box::kCode, static_cast<uint32_t>(ds[static_cast<size_t>(entries[e].first)].code));
    f.put32(b + box::kMinX, static_cast<uint32_t>(minx));
    f.put32(b + box::kMinY, static_cast<uint32_t>(miny));
    f.put32(b + box::kMaxX, static_cast<uint32_t>(maxx));
    f.put32(b + box::kMaxY, static_cast<uint32_t>(maxy));
    f.put32(b + box::kOutline, static_cast<uint32_t>(at_block));
    f.put32(b + box::kOutlineSize, static_cast<uint32_t>(outline::kPoints + outline::kPointSize * points));
  }
  return f.b;
}

namespace {

Ring ring(std::initializer_list<std::pair<double, double>> lonlat) {
  Ring r;
  for (auto [lon, lat] : lonlat) r.push_back(at(lon, lat));
  return r;
}

Ring rect(double lon0, double lat0, double lon1, double lat1) {
  return ring({{lon0, lat0}, {lon1, lat0}, {lon1, lat1}, {lon0, lat1}, {lon0, lat0}});
}

District make(int32_t code, int32_t parent, std::u16string name, uint8_t level, std::string search) {
  District d;
  d.code = code;
  d.parent = parent;
  d.name = std::move(name);
  d.level = level;
  d.search = std::move(search);
  return d;
}

}  // namespace

std::vector<District> sample_districts() {
  std::vector<District> v;
  v.push_back(make(100000, 0, u"全国", 0, "quan\tguo"));
  v.push_back(make(810000, 100000, u"香港特别行政区", 1, "xiang\tgang"));
  v.push_back(make(820000, 100000, u"澳门特别行政区", 1, "ao\tmen"));
  v.push_back(make(810100, 810000, u"香港", 2, "xiang\tgang"));
  v.push_back(make(820100, 820000, u"澳门", 2, "ao\tmen"));
  v.push_back(make(810115, 810100, u"大埔区", 3, "da\tpu\tqu"));
  v.push_back(make(810116, 810100, u"沙田区", 3, "sha\ttian\tqu"));
  v.push_back(make(810117, 810100, u"火炭飞地", 3, "huo\ttan\tfei\tdi"));
  v.push_back(make(810118, 810100, u"离岛区", 3, "li\tdao\tqu"));
  v.push_back(make(820101, 820100, u"花地玛堂区", 3, "hua\tdi\tma\ttang\tqu"));

  // Reference points: the city of Hong Kong has none (0, 0), Macau's marks none with -1.
  auto ref = [&](size_t i, double lon, double lat) { std::tie(v[i].ref_x, v[i].ref_y) = at(lon, lat); };
  ref(1, 114.17, 22.32);
  ref(2, 113.54, 22.19);
  v[4].ref_x = -1, v[4].ref_y = -1;
  ref(5, 114.17, 22.45);
  ref(6, 114.19, 22.38);
  ref(7, 114.21, 22.387);
  ref(8, 114.31, 22.31);
  ref(9, 113.55, 22.20);
  v[6].display = u"沙田";
  v[8].mark1 = 1;
  v[9].mark2 = 1;

  // Sha Tin with a hole that is the enclave; Tai Po shares Sha Tin's northern
  // edge from 114.18 to 114.25; the islands have two outlines.
  Ring hole = rect(114.20, 22.38, 114.22, 22.395);
  v[6].outlines.push_back({ring({{114.16, 22.36},
                                 {114.26, 22.36},
                                 {114.27, 22.39},
                                 {114.25, 22.42},
                                 {114.18, 22.42},
                                 {114.16, 22.40},
                                 {114.16, 22.36}}),
                           hole});
  v[7].outlines.push_back({hole});
  v[5].outlines.push_back({ring({{114.18, 22.42}, {114.25, 22.42}, {114.26, 22.47}, {114.17, 22.47}, {114.18, 22.42}})});
  v[8].outlines.push_back({rect(114.30, 22.30, 114.33, 22.32)});
  v[8].outlines.push_back({rect(114.35, 22.28, 114.37, 22.30)});
  v[3].outlines.push_back({rect(114.10, 22.25, 114.40, 22.50)});
  v[9].outlines.push_back({rect(113.53, 22.18, 113.56, 22.21)});
  return v;
}

}  // namespace distfix
