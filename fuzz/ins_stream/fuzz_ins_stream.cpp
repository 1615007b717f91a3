// The sensor box's byte stream (the input is what one read gives), and the
// same bytes as a "$FGDR" sentence; samples go nowhere.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/dead_reckoning/ins_frames.h"
#include "plugin/dead_reckoning/ins_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kBuffer = 2048;
  const TmqInsSink sink;
  std::vector<uint8_t> buffer(data, data + (size < kBuffer ? size : kBuffer));
  const int left = tmq_plugin_TakeDrFrames(buffer.data(), static_cast<int>(buffer.size()), sink, false);
  if (left < 0 || left > static_cast<int>(buffer.size()) || left >= ins_frame::kSize) std::abort();
  int32_t time = 0;
  tmq_plugin_FeedDrFrame(data, static_cast<int>(size < 512 ? size : 512), true, sink, &time);
  return 0;
}
