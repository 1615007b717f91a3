#include "modelgen/source_model_writer.h"

#include <cmath>

namespace modelgen {

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Fixed(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))); }
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

}  // namespace

std::vector<uint8_t> WriteSourceModel(const Model& m) {
  const size_t header = 40;
  const size_t nameAt = header;
  const size_t textureAt = Align4(nameAt + m.name.size());
  const size_t partAt = textureAt + 8 * m.textures.size();
  size_t indexCount = 0, pointCount = 0;
  for (const Part& p : m.parts) indexCount += p.triangles.size(), pointCount += p.outer.size() + p.inner.size();
  const size_t indexAt = partAt + 16 * m.parts.size();
  const size_t pointAt = Align4(indexAt + 2 * indexCount);
  std::vector<uint8_t> b(pointAt + 24 * pointCount, 0);
  Put32(b, 0, m.word0);
  Put32(b, 4, m.word4);
  Put32(b, 8, Fixed(m.height));
  Put32(b, 12, (uint32_t(nameAt) << 7) | (uint32_t(m.name.size() & 0x3F) << 1));
  Put32(b, 20, uint32_t(m.textures.size() & 0x1F) | (uint32_t(m.parts.size() & 0x7F) << 5) | (m.modelClass << 12));
  Put32(b, 24, uint32_t(textureAt));
  Put32(b, 28, uint32_t(partAt));
  Put32(b, 32, uint32_t(indexAt));
  Put32(b, 36, uint32_t(pointAt));
  for (size_t i = 0; i < m.name.size(); ++i) b[nameAt + i] = uint8_t(m.name[i]);
  for (size_t t = 0; t < m.textures.size(); ++t) {
    Put32(b, textureAt + 8 * t, m.textures[t].word);
    Put32(b, textureAt + 8 * t + 4, uint32_t(m.textures[t].id));
  }
  size_t firstIndex = 0, firstPoint = 0;
  for (size_t n = 0; n < m.parts.size(); ++n) {
    const Part& p = m.parts[n];
    const size_t at = partAt + 16 * n;
    Put32(b, at,
          uint32_t(p.kind & 0xF) | (uint32_t(p.faceSets & 0xF) << 4) | (uint32_t(p.storeys & 0xFF) << 10) |
              (uint32_t(p.triangles.size() & 0x3FF) << 18));
    Put32(b, at + 4, uint32_t(p.outer.size() & 0x3FF) | (uint32_t(p.inner.size() & 0x3FF) << 10));
    for (int i = 0; i < 4; ++i) b[at + 8 + i] = p.texture[i];
    Put16(b, at + 12, uint32_t(firstPoint));
    Put16(b, at + 14, uint32_t(firstIndex));
    for (uint16_t index : p.triangles) Put16(b, indexAt + 2 * firstIndex++, index);
    for (const std::vector<Point>* ring : {&p.outer, &p.inner}) {
      for (const Point& q : *ring) {
        const size_t pa = pointAt + 24 * firstPoint++;
        const double v[6] = {q.x, q.y, q.z, q.nx, q.ny, q.nz};
        for (int i = 0; i < 6; ++i) Put32(b, pa + 4 * i, Fixed(v[i]));
      }
    }
  }
  return b;
}

Part BoxPart(double w, double d, double top, int storeys, uint8_t roofTexture, uint8_t wallTexture) {
  Part p;
  p.faceSets = 1 | 4;
  p.storeys = storeys;
  p.outer = {{0, 0, top, 0, -1, 0}, {w, 0, top, 1, 0, 0}, {w, d, top, 0, 1, 0}, {0, d, top, -1, 0, 0}};
  p.triangles = {0, 1, 2, 0, 2, 3};
  p.texture[0] = roofTexture;
  p.texture[2] = wallTexture;
  return p;
}

Part GabledRoof(double w, double d, double ridge, uint8_t texture) {
  Part p;
  p.kind = 2;
  p.faceSets = 2;
  // Two slopes of four points each: eaves 0-1 and 2-3, ridge points 4-7.
  p.outer = {{0, 0, 0, 0, -0.7, 0.7},        {w, 0, 0, 0, -0.7, 0.7},         {w, d, 0, 0, 0.7, 0.7},
             {0, d, 0, 0, 0.7, 0.7},         {w, d / 2, ridge, 0, -0.7, 0.7}, {0, d / 2, ridge, 0, -0.7, 0.7},
             {0, d / 2, ridge, 0, 0.7, 0.7}, {w, d / 2, ridge, 0, 0.7, 0.7}};
  p.triangles = {0, 1, 4, 0, 4, 5, 2, 3, 6, 2, 6, 7};
  p.texture[1] = texture;
  return p;
}

Part GableWalls(double w, double d, double ridge, uint8_t texture) {
  Part p;
  p.kind = 2;
  p.faceSets = 4;
  // Gable ends: base 1-2 with apex 4, base 3-0 with apex 5.
  p.outer = {{0, d, 0, -1, 0, 0}, {w, 0, 0, 1, 0, 0},         {w, d, 0, 1, 0, 0},
             {0, 0, 0, -1, 0, 0}, {w, d / 2, ridge, 1, 0, 0}, {0, d / 2, ridge, -1, 0, 0}};
  p.texture[2] = texture;
  return p;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleModels() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  Model box;
  box.name = "box";
  box.textures = {{1, 101}, {2, 202}};
  box.parts = {BoxPart(10, 6, 14, 4, 0, 1)};
  out.emplace_back("box.mdl", WriteSourceModel(box));
  Model tower = box;
  tower.name = "tower";
  tower.parts = {BoxPart(20, 20, 42, 12, 0, 1), BoxPart(8, 8, 52.5, 3, 0, 1)};
  tower.parts[0].inner = {{5, 5, 0, 1, 0, 0}, {5, 15, 0, 0, -1, 0}, {15, 15, 0, -1, 0, 0}, {15, 5, 0, 0, 1, 0}};
  tower.parts[0].faceSets |= 8;
  tower.parts[0].texture[3] = 1;
  out.emplace_back("tower.mdl", WriteSourceModel(tower));
  Model house;
  house.name = "house";
  house.textures = {{0, 303}, {0, 404}, {0, 303}};
  house.parts = {BoxPart(10, 8, 0, 2, 0, 0), GabledRoof(10, 8, 3, 1), GableWalls(10, 8, 3, 2)};
  house.parts[0].kind = 3;
  out.emplace_back("house.mdl", WriteSourceModel(house));
  Model plaza;
  plaza.textures = {{0, 505}};
  Part flat;
  flat.faceSets = 2;
  for (int i = 0; i < 7; ++i) {
    flat.outer.push_back({10 * std::cos(i * 0.9), 10 * std::sin(i * 0.9), 1.5, 0, 0, 1});
  }
  for (uint16_t i = 1; i + 1 < 7; ++i) flat.triangles.insert(flat.triangles.end(), {0, i, uint16_t(i + 1)});
  plaza.parts = {flat};
  out.emplace_back("plaza.mdl", WriteSourceModel(plaza));
  return out;
}

}  // namespace modelgen
