// Positioning log sink.
#include "loc/engine/loc_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<TmqLocLogWriter> g_writer{nullptr};
}  // namespace

TmqLocLogWriter tmq_loc_SetLogWriter(TmqLocLogWriter writer) { return g_writer.exchange(writer); }

const char* tmq_loc_LogNull(const char* format, ...) {
  const TmqLocLogWriter writer = g_writer.load();
  if (writer == nullptr) return format;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  writer(line);
  return format;
}
