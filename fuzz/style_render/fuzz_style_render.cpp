// The render file ("quelvardnavirender.dll"). Input: the file. Loaded in one
// of five ways, picked by the input's size: from memory after an old-format or
// a new-format symbol load (which decide the width of its symbol records),
// with the 3-D steps taken from the 2-D ones, or with the class records
// replaced; or through the file layer as the second of a pair whose symbol
// file is well formed. Every lookup runs over what loaded.
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "style_symbol/style_exercise.h"

namespace {

// A small well-formed symbol file: header, directory, one colour pair.
std::vector<uint8_t> SymbolFile() {
  std::vector<uint8_t> f(48 + 84 + 8, 0);
  wr_u32(f.data() + style_format::kHeaderStamp, style_format::kStampAlpha);
  uint8_t* colours = f.data() + style_format::kSymbolDirectory;
  wr_i32(colours + style_format::kSectionMarker, 1);
  wr_i32(colours + style_format::kSectionCount, 2);
  wr_i32(colours + style_format::kSectionOffset, 48 + 84);
  wr_u32(f.data() + 48 + 84, 0xFF00FF00u);
  wr_u32(f.data() + 48 + 88, 0xFF0000FFu);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // One of the four loads from memory or the load through the file layer per
  // input, picked by its size (each load fills and searches tables of
  // megabytes; mutations reach all five).
  const int pass = static_cast<int>(size % 5);
  if (pass < 4) {
    auto t = std::make_unique<TmqStyleTables>();
    t->newFormat = pass != 0;
    t->settings.threeDFromTwoD = pass == 2;
    t->tablesReplaced = pass == 3;
    tmq_tile_LoadRenderImage(t.get(), data, size);
    fuzz::ExerciseStyleTables(t.get());
    return 0;
  }
  static const std::string dir = [] {
    std::string d = fuzz::FreshDir("style_render");
    fuzz::WriteFile(d + "/quelvardnavisymbol.dll", SymbolFile());
    return d;
  }();
  if (!fuzz::WriteFile(dir + "/quelvardnavirender.dll", data, size)) return 0;
  auto t = std::make_unique<TmqStyleTables>();
  tmq_tile_LoadDefaultStyleFiles(t.get(), dir.c_str());
  fuzz::ExerciseStyleTables(t.get());
  return 0;
}
