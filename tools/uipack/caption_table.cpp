// The caption table: parsing and giving the widgets their face pictures.
#include "caption_table.h"

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace uipack {
namespace {

bool fail(std::string* error, int line, const std::string& message) {
  if (error != nullptr) *error = "line " + std::to_string(line) + ": " + message;
  return false;
}

// The text between the double quotes that start `rest`, with "\n" for a line
// break, and the word after them in *tail; false when the quotes are not
// closed.
bool quoted(const std::string& rest, std::string* out, std::string* tail) {
  size_t i = rest.find_first_not_of(" \t");
  if (i == std::string::npos || rest[i] != '"') return false;
  out->clear();
  for (++i; i < rest.size(); ++i) {
    if (rest[i] == '"') {
      std::istringstream after(rest.substr(i + 1));
      tail->clear();
      after >> *tail;
      if (!tail->empty() && (*tail)[0] == '#') tail->clear();
      return true;
    }
    if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
      *out += '\n';
      ++i;
      continue;
    }
    *out += rest[i];
  }
  return false;
}

// The first top-level control of that name in the entry's layout.
template <typename P>
auto find_control(P& package, const CaptionEntry& entry) -> decltype(&package.layouts[0].layers[0].controls[0]) {
  for (auto& layout : package.layouts) {
    if (layout.entry != entry.layout || layout.badDigest) continue;
    for (auto& layer : layout.layers)
      for (auto& c : layer.controls)
        if (c.name == entry.widget) return &c;
  }
  return nullptr;
}

}  // namespace

bool ParseCaptionTable(const std::string& text, std::vector<CaptionEntry>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::map<std::pair<std::string, std::string>, std::set<uint32_t>> widgets;
  std::map<uint32_t, std::pair<std::string, std::string>> looks;  // picture: caption, look
  while (std::getline(in, line)) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream words(line);
    CaptionEntry e;
    std::string picture;
    e.line = number;
    if (!(words >> e.layout >> e.widget >> picture)) return fail(error, number, "LAYOUT WIDGET PICTURE \"caption\"");
    e.layoutText = picture == "text";
    char* end = nullptr;
    const unsigned long long id = e.layoutText ? 0 : std::strtoull(picture.c_str(), &end, 10);
    if (!e.layoutText && (*end != '\0' || id == 0 || id > kMaxFacePicture || id % 10 != 0))
      return fail(error, number, "picture id " + picture + ": a multiple of 10 from 10 to 5999990");
    e.picture = static_cast<uint32_t>(id);
    std::string rest, tail;
    std::getline(words, rest);
    if (!quoted(rest, &e.caption, &tail) || e.caption.empty()) return fail(error, number, "caption in double quotes");
    if (tail != "" && tail != "selected" && tail != "title")
      return fail(error, number, "only \"selected\" or \"title\" may follow the caption");
    e.selected = tail == "selected";
    e.title = tail == "title";
    if (e.layoutText && !tail.empty()) return fail(error, number, "a layout text has no look");
    std::set<uint32_t>& faces = widgets[{e.layout, e.widget}];
    if (!faces.empty() && (e.layoutText || faces.count(0) != 0))
      return fail(error, number, e.widget + " of " + e.layout + ": a layout text is the widget's only entry");
    if (e.layoutText) {
      faces.insert(0);
      out->push_back(std::move(e));
      continue;
    }
    e.inLayout = faces.empty();
    if (!faces.insert(e.picture).second)
      return fail(error, number, e.widget + " of " + e.layout + " named twice with picture " + picture);
    auto [it, fresh] = looks.emplace(e.picture, std::make_pair(e.caption, tail));
    if (!fresh && it->second != std::make_pair(e.caption, tail))
      return fail(error, number, "picture " + picture + " named with two captions or looks");
    out->push_back(std::move(e));
  }
  return true;
}

bool HasButtonLooks(int32_t type) { return type == 1 || type == 2 || type == 3; }

const Control* FindCaptionedControl(const Package& package, const CaptionEntry& entry) {
  return find_control(package, entry);
}

bool ApplyCaptions(const std::vector<CaptionEntry>& table, Package* package, std::string* error) {
  for (const CaptionEntry& e : table) {
    Control* c = find_control(*package, e);
    if (c == nullptr) return fail(error, e.line, "no widget " + e.widget + " in layout " + e.layout);
    if (e.layoutText) {
      c->layoutText = e.caption;
      if (!c->hasText) {
        c->hasText = true;
        c->text.area[0] = c->bounds[0];
        c->text.area[1] = c->bounds[1];
        c->text.area[2] = static_cast<int16_t>(c->bounds[0] + c->bounds[2] - 1);
        c->text.area[3] = static_cast<int16_t>(c->bounds[1] + c->bounds[3] - 1);
        c->text.style[2] = kCaptionFont;
        for (int k = 0; k < 4; ++k) c->text.colours[k] = kCaptionColours[k];
        c->text.align = kCaptionAlign;
      }
      continue;
    }
    if (e.title && HasButtonLooks(c->type))
      return fail(error, e.line, e.widget + " of " + e.layout + ": a title bar is no button");
    if (!e.inLayout) continue;
    auto picture = [](uint32_t id) {
      ImageSource s;
      s.flags = 2;
      s.picture = id;
      return s;
    };
    c->image = picture(e.picture);
    if (!HasButtonLooks(c->type)) continue;
    const std::pair<const char*, uint32_t> states[] = {
        {"focus_image", kFaceFocused}, {"pressed_image", kFacePressed}, {"disabled_image", kFaceDisabled}};
    for (const auto& [field, offset] : states) {
      bool set = false;
      for (auto& [name, image] : c->images)
        if (name == field) image = picture(e.picture + offset), set = true;
      if (!set) c->images.emplace_back(field, picture(e.picture + offset));
    }
  }
  return true;
}

}  // namespace uipack
