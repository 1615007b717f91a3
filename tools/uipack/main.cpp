// uipack: writes a UI resource package from its readable descriptions, read in
// order into one package (the first usually holds the package statements).
//   uipack [--captions TABLE] DESCRIPTION... OUTPUT
// --captions gives the widgets of the caption table their face pictures.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "caption_table.h"
#include "uipack_writer.h"

namespace {

bool slurp(const char* path, std::string* out) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* captions = nullptr;
  if (argc > 2 && std::string(argv[1]) == "--captions") {
    captions = argv[2];
    first = 3;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: uipack [--captions TABLE] DESCRIPTION... OUTPUT\n");
    return 2;
  }
  uipack::Package package;
  std::string error;
  for (int i = first; i + 1 < argc; ++i) {
    std::string text;
    if (!slurp(argv[i], &text)) {
      std::fprintf(stderr, "uipack: cannot read %s\n", argv[i]);
      return 1;
    }
    if (!uipack::ParseDescription(text, &package, &error)) {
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
  if (captions != nullptr) {
    std::string text;
    std::vector<uipack::CaptionEntry> table;
    if (!slurp(captions, &text)) {
      std::fprintf(stderr, "uipack: cannot read %s\n", captions);
      return 1;
    }
    if (!uipack::ParseCaptionTable(text, &table, &error) || !uipack::ApplyCaptions(table, &package, &error)) {
      std::fprintf(stderr, "uipack: %s: %s\n", captions, error.c_str());
      return 1;
    }
  }
  if (!uipack::WritePackage(package, argv[argc - 1], &error)) {
    std::fprintf(stderr, "uipack: %s: %s\n", argv[argc - 1], error.c_str());
    return 1;
  }
  return 0;
}
