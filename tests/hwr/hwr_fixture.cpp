/*
 * Turns polylines into the flat x, y list the recogniser reads, runs it in a context held in a
 * byte vector and copies the codes out of the result. The constructor opens the context, so Run
 * can follow at once, and last keeps pointing at the raw result for tests that read more than the
 * codes.
 */
#include "hwr_fixture.h"

#include <cmath>

namespace hwr_test {

std::vector<int16_t> Draw(const std::vector<Polyline>& strokes, int step) {
  std::vector<int16_t> out;
  for (const Polyline& line : strokes) {
    for (size_t i = 0; i < line.size(); ++i) {
      if (i > 0) {
        const auto [x0, y0] = line[i - 1];
        const auto [x1, y1] = line[i];
        const int n = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) / step));
        for (int k = 1; k < n; ++k) {
          out.push_back(static_cast<int16_t>(x0 + (x1 - x0) * k / n));
          out.push_back(static_cast<int16_t>(y0 + (y1 - y0) * k / n));
        }
      }
      out.push_back(static_cast<int16_t>(line[i].first));
      out.push_back(static_cast<int16_t>(line[i].second));
    }
    out.push_back(-1);
    out.push_back(-1);
  }
  out.push_back(-2);
  out.push_back(-2);
  return out;
}

Recogniser::Recogniser(uint8_t* learned, int32_t referenceSize) : memory(tmq_hwr_GetContextSize(), 0) {
  tmq_hwr_Open(context(), learned);
  hwr::tmq_hwr_SetReferenceSize(x(), referenceSize);
}

std::vector<uint16_t> Recogniser::Run(const std::vector<int16_t>& input, uint16_t mask, uint16_t options) {
  last = tmq_hwr_Recognize(context(), mask, options, input.data());
  if (last == nullptr) return {};
  // The first word is the number of codes. They are copied because the next call on this context
  // writes to the same place.
  return std::vector<uint16_t>(last + 1, last + 1 + last[0]);
}

bool ModelTrained() { return hwr::kHwrTrained.simplifiedCodes[0] != 0; }

std::string Utf8(const std::vector<uint16_t>& codes) {
  std::string s;
  for (uint16_t c : codes) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    s += ' ';
  }
  return s;
}
}  // namespace hwr_test
