// The status export's shared memory as another process reads it (tools/extcmd):
// any bytes give a view or a refusal, never a read outside them, and the road
// names stay within their 32-unit fields (a full field has no terminator).
#include <cstdint>
#include <cstdlib>

#include "status_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  extcmd::StatusView view;
  if (extcmd::ReadStatus(ByteSpan(data, size), &view)) {
    if (view.roadName.size() > 32 || view.nextRoad.size() > 32) std::abort();
    if (!view.statusPresent && (view.turn != 0 || !view.roadName.empty())) std::abort();
    (void)extcmd::FormatStatus(view);
  }
  return 0;
}
