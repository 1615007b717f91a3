#include "launcher/label_rules.h"

#include <algorithm>
#include <cmath>

namespace launcher {
namespace {

// The cells a label covers: its characters' for a road name, else its box.
std::vector<plat::RECT> Cells(const plat::ScriptMapLabel& l) {
  return l.glyphs.empty() ? std::vector<plat::RECT>{l.box} : l.glyphs;
}

// Boxes that meet on their edge column or row do not overlap: the label pass
// lets a label's outline touch its neighbour's.
bool Overlap(const plat::RECT& a, const plat::RECT& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

double Gap(const plat::RECT& a, const plat::RECT& b) {
  const double gx = std::max({0, a.left - b.right, b.left - a.right});
  const double gy = std::max({0, a.top - b.bottom, b.top - a.bottom});
  return std::hypot(gx, gy);
}

std::string Named(const plat::ScriptMapLabel& l) {
  static const char* const kKinds[] = {"place", "road", "shield"};
  const char* kind = l.kind >= 0 && l.kind < 3 ? kKinds[l.kind] : "label";
  return std::string(kind) + " \"" + l.text + "\" at " + std::to_string(l.box.left) + "," + std::to_string(l.box.top);
}

// The characters of a UTF-8 text (its bytes that start one).
size_t Characters(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::string BrokenLabelRule(const std::vector<plat::ScriptMapLabel>& labels, int width, int height) {
  if (labels.empty()) return "the map drew no labels";
  for (const plat::ScriptMapLabel& a : labels) {
    if (a.text.empty()) return "a label without text at " + std::to_string(a.box.left) + "," + std::to_string(a.box.top);
    // A road name places one cell per character of its name: fewer cells is
    // a name cut short.
    if (!a.glyphs.empty() && a.glyphs.size() < Characters(a.text))
      return Named(a) + " is cut: " + std::to_string(a.glyphs.size()) + " of its " +
             std::to_string(Characters(a.text)) + " characters are placed";
    for (const plat::RECT& c : Cells(a))
      if (c.left < 0 || c.top < 0 || c.right >= width || c.bottom >= height) return Named(a) + " runs off the screen";
  }
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const plat::ScriptMapLabel &a = labels[i], &b = labels[j];
      for (const plat::RECT& p : Cells(a))
        for (const plat::RECT& q : Cells(b))
          if (Overlap(p, q)) return Named(a) + " overlaps " + Named(b);
      if (a.kind == b.kind && a.text == b.text && Gap(a.box, b.box) < kLabelRepeatPixels)
        return Named(a) + " stands again within 300 px, at " + std::to_string(b.box.left) + "," +
               std::to_string(b.box.top);
    }
  return "";
}

std::string LabelUnderControl(const std::vector<plat::ScriptMapLabel>& labels,
                              const std::vector<std::pair<std::string, plat::RECT>>& controls, int width, int height) {
  const long quarter = static_cast<long>(width) * height / 4;
  for (const auto& [name, r] : controls) {
    const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
    if (area <= 0 || area >= quarter) continue;
    // The label's inclusive cells against the control's pixels.
    const plat::RECT control{r.left, r.top, r.right - 1, r.bottom - 1};
    for (const plat::ScriptMapLabel& l : labels)
      for (const plat::RECT& c : Cells(l))
        if (c.left <= control.right && c.right >= control.left && c.top <= control.bottom && c.bottom >= control.top)
          return Named(l) + " lies under " + name;
  }
  return "";
}

}  // namespace launcher
