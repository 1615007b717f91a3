// shelldata's readable sources: the word lines of a source, their texts and
// the 16-bit colours they give.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "util/textconv.h"

namespace shelldata {

// Calls `line` with the words of every line that holds any ('#' starts a
// comment). `line` answers false after calling `fail`, which puts
// "line N: what" into error. False when a line was refused.
inline bool for_each_source_line(const std::string& text, std::string* error,
                                 const std::function<bool(std::istringstream& words, const std::string& kind,
                                                          const std::function<bool(const std::string&)>& fail)>& line) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string kind;
    if (!(words >> kind)) continue;
    const std::function<bool(const std::string&)> fail = [&](const std::string& what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (!line(words, kind, fail)) return false;
  }
  return true;
}

// UTF-8 source text as UTF-16.
inline std::u16string Utf16(const std::string& utf8) {
  std::vector<char16_t> w(utf8.size() + 1);
  tmq_port_Utf8ToWcsN(utf8.c_str(), static_cast<int32_t>(w.size()), w.data());
  return std::u16string(w.data());
}

// RRGGBB as RGB565.
inline uint16_t rgb565(uint32_t rgb) {
  return static_cast<uint16_t>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

}  // namespace shelldata
