// stylec: compiles a style description into the symbol and render files.
//   stylec STYLE_FILE OUT_DIR
#include <cstdio>
#include <string>

#include "stylec/style_compiler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stylec STYLE_FILE OUT_DIR\n");
    return 2;
  }
  std::string error;
  if (!stylec::compile_style_file(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "stylec: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
