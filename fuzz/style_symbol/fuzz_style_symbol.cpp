// The symbol file ("quelvardnavisymbol.dll"). Input: the file. Loaded in one
// of four ways, picked by its size (each load clears tables of megabytes, and
// mutations reach all four): from memory into fresh tables left by an
// old-format load, a new-format load or a GL renderer whose glyph sets and
// frames were replaced; or through the file layer by the start-up load (no
// render file beside it, so the defaults come over it). Every lookup runs
// over what loaded.
#include <memory>
#include <string>

#include "fuzz_util.h"
#include "style_symbol/style_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int pass = static_cast<int>(size % 4);
  if (pass < 3) {
    auto t = std::make_unique<TmqStyleTables>();
    t->newFormat = pass == 1;
    t->settings.renderMode = pass == 2 ? 2 : 0;
    t->tablesReplaced = pass == 2;
    t->smallestText = 127;
    tmq_tile_LoadSymbolImage(t.get(), data, size);
    fuzz::ExerciseStyleTables(t.get());
    return 0;
  }
  static const std::string dir = fuzz::FreshDir("style_symbol");
  if (!fuzz::WriteFile(dir + "/quelvardnavisymbol.dll", data, size)) return 0;
  auto t = std::make_unique<TmqStyleTables>();
  tmq_tile_LoadDefaultStyleFiles(t.get(), dir.c_str());
  fuzz::ExerciseStyleTables(t.get());
  return 0;
}
