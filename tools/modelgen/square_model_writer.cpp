#include "modelgen/square_model_writer.h"

#include <cmath>

namespace modelgen {

namespace {

void wr_u16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void wr_i16(uint8_t* p, int16_t v) { wr_u16(p, uint16_t(v)); }
void wr_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void wr_i32(uint8_t* p, int32_t v) { wr_u32(p, uint32_t(v)); }

}  // namespace

std::vector<uint8_t> WriteSquareModel(bool full, const std::vector<SubMesh>& subs, int32_t vertexCount,
                                      int32_t indexCount, const std::u16string& name, double labelHeight) {
  const int32_t stride = full ? 32 : 20;
  std::vector<uint8_t> b(44, 0);
  auto at = [&](size_t n) { return b.data() + n; };
  const uint32_t nameAt = uint32_t(b.size());
  for (char16_t c : name) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
  b.push_back(0), b.push_back(0);
  while (b.size() % 4) b.push_back(0);
  const size_t table = b.size();
  b.resize(table + 16 * subs.size());
  for (size_t e = 0; e < subs.size(); ++e) {
    const SubMesh& s = subs[e];
    const size_t material = b.size();
    b.resize(material + 16, 0);
    auto texture = [&](int32_t w, int32_t h) {
      const size_t rec = b.size();
      b.resize(rec + 12 + size_t(w) * h * 2, 0);
      wr_u32(at(rec + 4), 2u | (uint32_t(w) << 7) | (uint32_t(h) << 19));
      return rec;
    };
    wr_i16(at(material + 4), s.width > 0 ? 1 : 0);
    wr_i32(at(material + 8), s.width > 0 ? int32_t(texture(s.width, s.height)) : -1);
    wr_i32(at(material + 12), s.secondWidth >= 0 ? int32_t(texture(s.secondWidth, s.secondWidth)) : -1);
    const size_t entry = table + 16 * e;
    wr_i32(at(entry + 4), int32_t(material));
    wr_u16(at(entry + 8), s.indexCount);
    wr_u16(at(entry + 10), s.firstTriangle);
    wr_u32(at(entry + 12), s.kind);
  }
  const size_t indices = b.size();
  for (int32_t i = 0; i < indexCount; ++i) b.push_back(uint8_t(i % vertexCount)), b.push_back(0);
  while (b.size() % 4) b.push_back(0);
  const size_t vertices = b.size();
  b.resize(vertices + size_t(stride) * vertexCount, 0);
  for (int32_t i = 0; i < vertexCount; ++i) {
    wr_i32(at(vertices + stride * i), (i + 1) * 65536);
    wr_i32(at(vertices + stride * i + 4), (i + 2) * 65536);
  }
  wr_i32(at(8), int32_t(std::lround(labelHeight * 65536)));
  wr_u32(at(12), (nameAt << 7) | (full ? 1u : 0u));
  wr_u16(at(18), uint16_t(subs.size()));
  wr_i32(at(20), indexCount);
  wr_i32(at(24), vertexCount);
  wr_i32(at(32), int32_t(indices));
  wr_i32(at(36), int32_t(table));
  wr_i32(at(40), int32_t(vertices));
  return b;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleSquareModels() {
  return {
      {"landmark.sqm",
       WriteSquareModel(true, {{6, 0, 0, 8, 8}, {3, 2, 7, 0, 0}, {3, 1, 0, 4, 4, 2}}, 6, 9, u"Tower", 30)},
      {"ground.sqm", WriteSquareModel(false, {{6, 0, 0, 4, 4}, {0, 0, 0, 0, 0}}, 4, 6, u"Square", 0)},
  };
}

}  // namespace modelgen
