// The ways of the Sha Tin extract (OpenStreetMap XML, bzip2) for the drawing
// benchmarks: each way's node positions and the tags the benchmarks choose by,
// and the projection of positions onto a screen around a centre.
#pragma once

#include <bzlib.h>
#include <expat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bench_osm {

struct Way {
  std::vector<int64_t> refs;
  std::vector<std::pair<double, double>> points;  // (lat, lon) of the refs found in the extract
  std::unordered_map<std::string, std::string> tags;

  bool all_located() const { return points.size() == refs.size(); }
  bool closed() const { return refs.size() >= 2 && refs.front() == refs.back(); }
  const char* tag(const char* key) const {
    auto it = tags.find(key);
    return it == tags.end() ? nullptr : it->second.c_str();
  }
};

// Screen pixels of a position, `metres_per_pixel` around the centre of a
// width x height screen (y grows southwards).
struct ScreenProjection {
  double centre_lat, centre_lon, metres_per_pixel;
  int width, height;
  std::pair<double, double> operator()(double lat, double lon) const {
    const double cos_lat = std::cos(centre_lat * 3.141592653589793 / 180);
    return {(lon - centre_lon) * cos_lat * 111320.0 / metres_per_pixel + width / 2,
            -(lat - centre_lat) * 110574.0 / metres_per_pixel + height / 2};
  }
};

// Calls `on_way` for every way of the extract in file order; false when the
// extract is absent.
inline bool ForEachShaTinWay(const std::function<void(const Way&)>& on_way) {
  struct Reader {
    const std::function<void(const Way&)>* on_way;
    std::unordered_map<int64_t, std::pair<double, double>> nodes;
    Way way;
    bool in_way = false;

    static const char* Attr(const char** a, const char* name) {
      for (; *a; a += 2)
        if (std::strcmp(a[0], name) == 0) return a[1];
      return nullptr;
    }
    static void Start(void* data, const char* el, const char** a) {
      auto* r = static_cast<Reader*>(data);
      if (std::strcmp(el, "node") == 0) {
        const char *id = Attr(a, "id"), *lat = Attr(a, "lat"), *lon = Attr(a, "lon");
        if (id && lat && lon) r->nodes[std::atoll(id)] = {std::atof(lat), std::atof(lon)};
      } else if (std::strcmp(el, "way") == 0) {
        r->in_way = true;
        r->way = Way{};
      } else if (r->in_way && std::strcmp(el, "nd") == 0) {
        if (const char* ref = Attr(a, "ref")) {
          const int64_t id = std::atoll(ref);
          r->way.refs.push_back(id);
          auto it = r->nodes.find(id);
          if (it != r->nodes.end()) r->way.points.push_back(it->second);
        }
      } else if (r->in_way && std::strcmp(el, "tag") == 0) {
        const char *k = Attr(a, "k"), *v = Attr(a, "v");
        if (k && v) r->way.tags[k] = v;
      }
    }
    static void End(void* data, const char* el) {
      auto* r = static_cast<Reader*>(data);
      if (std::strcmp(el, "way") == 0) {
        (*r->on_way)(r->way);
        r->in_way = false;
      }
    }
  };
  const std::string path = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  Reader reader{&on_way, {}, {}, false};
  int err = 0;
  BZFILE* bz = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, Reader::Start, Reader::End);
  static char buf[1 << 16];
  while (err == BZ_OK) {
    const int n = BZ2_bzRead(&err, bz, buf, sizeof buf);
    if (n > 0 && XML_Parse(parser, buf, n, 0) == XML_STATUS_ERROR) break;
  }
  XML_Parse(parser, buf, 0, 1);
  XML_ParserFree(parser);
  BZ2_bzReadClose(&err, bz);
  std::fclose(f);
  return true;
}

}  // namespace bench_osm
