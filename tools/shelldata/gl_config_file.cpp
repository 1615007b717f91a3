#include "gl_config_file.h"

#include <cstdio>
#include <sstream>

#include "source_lines.h"
#include "util/byte_io.h"
#include "util/textconv.h"

namespace shelldata {
namespace {

constexpr uint32_t kMagic = 0xEF9037C3u;
constexpr size_t kMagicAt = 0;
constexpr size_t kRecordSizeAt = 20;
constexpr uint32_t kRecordSize = 104;
constexpr size_t kVersionAt = 24;
constexpr size_t kSurfaceAt = 34;  // A, B, C
constexpr size_t kDepthOptionAt = 38;
// Element counts of arrays 2, 1, 3, 4, 5 (in this order), and of array 6.
constexpr size_t kArrayCountAt[6] = {40, 39, 41, 42, 43, 53};
constexpr size_t kGroupCountsAt = 44;
constexpr size_t kModesAt = 51;
constexpr size_t kSurfaceMbAt = 54;
constexpr size_t kViewFlagAt = 56;
constexpr size_t kOffSurfaceAt = 59;
constexpr size_t kWrapperAt = 84;
constexpr size_t kWrapperUnits = 20;  // with the terminator
constexpr size_t kArraysAt = 124;
constexpr size_t kMaxCount = 255;

bool Byte(std::istringstream& words, uint8_t* out, int limit = 255) {
  int v = -1;
  if (!(words >> v) || v < 0 || v > limit) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

bool parse_gl_config(const std::string& text, GlConfigSource* out, std::string* error) {
  *out = GlConfigSource{};
  return for_each_source_line(text, error, [&](std::istringstream& words, const std::string& kind, const auto& fail) {
    bool ok = true;
    if (kind == "surface") {
      ok = Byte(words, &out->surface[0]) && Byte(words, &out->surface[1]) && Byte(words, &out->surface[2]);
    } else if (kind == "depth_option") {
      ok = Byte(words, &out->depthOption, 1);
    } else if (kind == "modes") {
      ok = Byte(words, &out->modes[0]) && Byte(words, &out->modes[1]);
    } else if (kind == "surface_mb") {
      ok = Byte(words, &out->surfaceMb);
    } else if (kind == "flat_view") {
      ok = Byte(words, &out->flatView, 1);
    } else if (kind == "off_surface") {
      ok = Byte(words, &out->offSurface, 1);
    } else if (kind == "wrapper") {
      std::string name;
      words >> name;
      if (name.size() < 2 || name.front() != '"' || name.back() != '"') return fail("wrapper \"NAME\"");
      name = name.substr(1, name.size() - 2);
      if (name.empty() || name.size() >= kWrapperUnits || name.find_first_of("/\\:") != std::string::npos)
        return fail("wrapper: a plain file name of at most 19 characters");
      out->wrapper.assign(name.begin(), name.end());
    } else if (kind == "array") {
      int n = 0;
      if (!(words >> n) || n < 1 || n > 6) return fail("array 1 to 6");
      for (long v; words >> v;) {
        if (v < 0 || v > 0xFFFF) return fail("16-bit values");
        out->arrays[static_cast<size_t>(n - 1)].push_back(static_cast<uint16_t>(v));
      }
      if (out->arrays[static_cast<size_t>(n - 1)].size() > kMaxCount) return fail("at most 255 values per array");
    } else if (kind == "record") {
      int g = 0;
      std::array<float, 6> f{};
      if (!(words >> g) || g < 1 || g > 4) return fail("record group 1 to 4");
      for (float& v : f)
        if (!(words >> v)) return fail("record G and six numbers");
      auto& group = out->groups[static_cast<size_t>(g - 1)];
      group.push_back(f);
      if (group.size() > kMaxCount) return fail("at most 255 records per group");
    } else {
      return fail("unknown line");
    }
    if (!ok) return fail(kind + ": value out of range");
    return true;
  });
}

std::vector<uint8_t> write_gl_config(const GlConfigSource& s) {
  std::vector<uint8_t> out(kArraysAt, 0);
  uint8_t* p = out.data();
  wr_u32(p + kMagicAt, kMagic);
  wr_u32(p + kRecordSizeAt, kRecordSize);
  p[kVersionAt] = 1;
  for (int i = 0; i < 3; ++i) p[kSurfaceAt + i] = s.surface[i];
  p[kDepthOptionAt] = s.depthOption;
  for (size_t a = 0; a < 6; ++a) p[kArrayCountAt[a]] = static_cast<uint8_t>(s.arrays[a].size());
  for (size_t g = 0; g < 4; ++g) p[kGroupCountsAt + g] = static_cast<uint8_t>(s.groups[g].size());
  p[kModesAt] = s.modes[0];
  p[kModesAt + 1] = s.modes[1];
  p[kSurfaceMbAt] = s.surfaceMb;
  p[kViewFlagAt] = s.flatView;
  p[kOffSurfaceAt] = s.offSurface;
  for (size_t i = 0; i < s.wrapper.size() && i + 1 < kWrapperUnits; ++i) wr_u16(p + kWrapperAt + 2 * i, s.wrapper[i]);
  for (const auto& array : s.arrays)
    for (uint16_t v : array) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  for (const auto& group : s.groups)
    for (const auto& r : group) {
      char line[256];
      const int n = std::snprintf(line, sizeof(line), "%g %g %g %g %g %g\n", r[0], r[1], r[2], r[3], r[4], r[5]);
      out.insert(out.end(), line, line + n);
    }
  return out;
}

}  // namespace shelldata
