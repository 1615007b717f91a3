// Writes square model files: header, name (16-bit characters), sub-mesh table,
// one material a sub-mesh with its texture records (RGB565), indices and
// vertices (20- or 32-byte records, 16.16).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace modelgen {

struct SubMesh {
  uint16_t indexCount = 0, firstTriangle = 0;
  uint16_t kind = 0;              // 7 style-coloured
  int32_t width = 0, height = 0;  // texture (0 x 0: material without texture)
  int32_t secondWidth = -1;       // a second, square texture record when >= 0
};

// Index i names vertex i mod vertexCount; vertex i lies at (i + 1, i + 2, 0).
std::vector<uint8_t> WriteSquareModel(bool full, const std::vector<SubMesh>& subs, int32_t vertexCount,
                                      int32_t indexCount, const std::u16string& name, double labelHeight);
// A few square model files for the fuzz corpus.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleSquareModels();

}  // namespace modelgen
