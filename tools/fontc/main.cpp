// fontc: writes the five bitmap fonts TMQFNT20.PRF ... TMQFNT40.PRF and their
// glyph-cache files from a TrueType font.
// Usage: fontc <output folder> <font file> [--sizes 20,24,...] [--range FIRST LAST] [--cache N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fontc <output folder> <font file> [--sizes 20,24] [--range FIRST LAST] [--cache N]\n");
    return 2;
  }
  std::vector<int32_t> sizes = {20, 24, 28, 32, 40};
  TmqFontcOptions options;
  int32_t cache = 2000;
  // An option without all its values fails its test and ends in the unknown-argument branch.
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
      sizes.clear();
      for (char* p = argv[++i]; *p;) {
        // strtol moves `p` past the digits, and a comma is then stepped over. Where no number
        // stands, as after the comma in "20,x", it yields 0, which the size check below refuses.
        sizes.push_back(int32_t(std::strtol(p, &p, 10)));
        if (*p == ',')
          ++p;
        else if (*p)
          break;
      }
    } else if (!std::strcmp(argv[i], "--range") && i + 2 < argc) {
      // Base 0 accepts both 0x4E00 and 19968.
      options.first = uint16_t(std::strtoul(argv[++i], nullptr, 0));
      options.last = uint16_t(std::strtoul(argv[++i], nullptr, 0));
    } else if (!std::strcmp(argv[i], "--cache") && i + 1 < argc) {
      cache = int32_t(std::strtol(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "fontc: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  // The code order table is sized from last - first + 1, so a reversed range must not get through.
  if (options.first > options.last) {
    std::fprintf(stderr, "fontc: empty code range\n");
    return 2;
  }
  for (int32_t size : sizes) {
    // Sizes are checked one at a time, so the files of earlier sizes are already written when a
    // later one is refused. Within these bounds the two digits in the file name are unique to the
    // size.
    if (size < 8 || size > 60) {
      std::fprintf(stderr, "fontc: size %d outside 8..60\n", size);
      return 2;
    }
    options.size = size;
    std::string error;
    if (!tmq_fontc_WriteFiles(argv[1], argv[2], options, cache, &error)) {
      std::fprintf(stderr, "fontc: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
