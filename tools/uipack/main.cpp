// uipack: writes a UI resource package from its readable descriptions, read in
// order into one package (the first usually holds the package statements).
//   uipack DESCRIPTION... OUTPUT
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "uipack_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: uipack DESCRIPTION... OUTPUT\n");
    return 2;
  }
  uipack::Package package;
  std::string error;
  for (int i = 1; i + 1 < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::fprintf(stderr, "uipack: cannot read %s\n", argv[i]);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!uipack::ParseDescription(text.str(), &package, &error)) {
      std::fprintf(stderr, "uipack: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
  }
  // The engine serves only the first entry of a name: a second is a mistake,
  // unless the first is a deliberately damaged copy (test packages).
  std::set<std::string> entries;
  for (const uipack::Layout& layout : package.layouts)
    if (!layout.badDigest && !entries.insert(layout.entry).second) {
      std::fprintf(stderr, "uipack: layout %s is described twice\n", layout.entry.c_str());
      return 1;
    }
  if (!uipack::WritePackage(package, argv[argc - 1], &error)) {
    std::fprintf(stderr, "uipack: %s: %s\n", argv[argc - 1], error.c_str());
    return 1;
  }
  return 0;
}
