// Writes source models of buildings: the header, the name, the texture table, the
// part table, the roof index table and the point table, laid out one after the
// other. Positions and normals are given in model units and stored as 16.16.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

struct Point {
  double x = 0, y = 0, z = 0;
  double nx = 0, ny = 0, nz = 1;
};

struct Texture {
  uint32_t word = 0;
  int32_t id = 0;
};

struct Part {
  int kind = 0;      // 2 gabled roof, 3 low wall
  int faceSets = 0;  // 1 roof on the walls, 2 roof at the points, 4 outer walls, 8 inner walls
  int storeys = 0;
  std::vector<Point> outer, inner;
  std::vector<uint16_t> triangles;    // indices into outer + inner
  uint8_t texture[4] = {0, 0, 0, 0};  // texture of face sets 1, 2, 4, 8
};

struct Model {
  uint32_t word0 = 0, word4 = 0;
  double height = 0;
  std::string name;
  uint32_t modelClass = 0;
  std::vector<Texture> textures;
  std::vector<Part> parts;
};

std::vector<uint8_t> WriteSourceModel(const Model& model);

// A box building: a w x d rectangle of `storeys` storeys whose outline lies at
// z = top, flat roof on the walls (texture 0) and walls (texture `wallTexture`).
Part BoxPart(double w, double d, double top, int storeys, uint8_t roofTexture, uint8_t wallTexture);
// A gabled roof of eight points and its six-point gable walls over a w x d box.
Part GabledRoof(double w, double d, double ridge, uint8_t texture);
Part GableWalls(double w, double d, double ridge, uint8_t texture);

// A handful of models of every kind, for the fuzz corpus.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleModels();

}  // namespace modelgen
