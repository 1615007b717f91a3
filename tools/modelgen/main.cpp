// modelgen <folder>: writes the sample source models of buildings (*.mdl) and
// square model files (*.sqm) into <folder>.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "modelgen/source_model_writer.h"
#include "modelgen/square_model_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modelgen <folder>\n");
    return 2;
  }
  auto samples = modelgen::SampleModels();
  for (auto& s : modelgen::SampleSquareModels()) samples.push_back(std::move(s));
  for (const auto& [name, bytes] : samples) {
    const std::string path = std::string(argv[1]) + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "modelgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
