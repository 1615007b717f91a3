// The raster library's byte-pattern search, UTF-16 string functions, UTF-8
// converters and the module folder. The search and the conversions are the
// porting layer's and the shared utilities' own, so every caller finds and
// converts alike.
#include <cstring>

#include "hml/porting.h"
#include "ui/surface/surface.h"
#include "util/textconv.h"

int32_t tmq_ui_FindPattern(const char* pattern, const uint8_t* data, int32_t length, int32_t start) {
  return tmq_port_MatchWord(pattern, data, length, start);
}

int32_t tmq_ui_WideStrLen(const char16_t* text) { return tmq_port_WcsLen(text); }

char16_t* tmq_ui_WideStrCopy(char16_t* destination, const char16_t* source) {
  if (destination == nullptr) return nullptr;
  const int32_t n = tmq_ui_WideStrLen(source);
  if (n > 0) std::memmove(destination, source, size_t(n) * 2);
  destination[n] = 0;
  return destination;
}

char16_t* tmq_ui_WideStrAppend(char16_t* destination, const char16_t* source) {
  if (destination == nullptr) return nullptr;
  tmq_ui_WideStrCopy(destination + tmq_ui_WideStrLen(destination), source);
  return destination;
}

char* tmq_ui_WideToUtf8Raw(const char16_t* source, int32_t limit, char* destination) {
  return tmq_port_WcsToUtf8N(source, limit, destination);
}

char16_t* tmq_ui_Utf8ToWide(const char* source, int32_t limit, char16_t* destination) {
  return tmq_port_Utf8ToWcsN(source, limit, destination);
}

const char* tmq_ui_GetModuleFolder(char* destination, size_t capacity, char* separator) {
  if (separator) *separator = '\\';
  if (destination == nullptr || capacity == 0) return destination;
  const char* folder = tmq_port_GetProgramFolder();
  std::strncpy(destination, folder ? folder : "", capacity - 1);
  destination[capacity - 1] = 0;
  return destination;
}
