// Replays fuzz targets without libFuzzer: `fuzz_replay TARGET PATH...` runs the
// named target's entry point over every file of the folders (or files) given,
// so that the sanitizer build replays seed corpora and kept crash inputs as
// ordinary tests. A folder that does not exist is skipped; an unknown target or
// no input at all is a failure. The empty input runs first, as libFuzzer runs
// it first on every start.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "replay_targets.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const ReplayTarget* target = nullptr;
  if (argc >= 2)
    for (size_t i = 0; i < kReplayTargetCount; ++i)
      if (std::string(kReplayTargets[i].name) == argv[1]) target = &kReplayTargets[i];
  if (target == nullptr) {
    std::fprintf(stderr, "replay: usage: fuzz_replay TARGET PATH... (unknown target %s)\n", argc >= 2 ? argv[1] : "");
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    const fs::path p = argv[i];
    if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    } else if (fs::is_directory(p, ec)) {
      for (const auto& e : fs::recursive_directory_iterator(p, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') inputs.push_back(e.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs found\n");
    return 1;
  }
  std::fprintf(stderr, "replay: the empty input\n");
  {
    // An allocation of no bytes, as libFuzzer hands it: a target that reads it
    // reads past it.
    const std::unique_ptr<uint8_t[]> none(new uint8_t[0]);
    target->run(none.get(), 0);
  }
  for (const auto& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", p.string().c_str(), bytes.size());
    target->run(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "replay: %zu inputs and the empty one of %s ran\n", inputs.size(), target->name);
  return 0;
}
