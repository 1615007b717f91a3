// uipack: writes a UI resource package from its readable description.
//   uipack DESCRIPTION OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "uipack_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uipack DESCRIPTION OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "uipack: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  uipack::Package package;
  std::string error;
  if (!uipack::ParseDescription(text.str(), &package, &error) || !uipack::WritePackage(package, argv[2], &error)) {
    std::fprintf(stderr, "uipack: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
