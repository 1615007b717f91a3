// The caption table: parsing and giving the widgets their face pictures.
#include "caption_table.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace uipack {
namespace {

// Returns false in every case, so a caller can report and leave in one statement; a null `error`
// drops the message.
bool fail(std::string* error, int line, const std::string& message) {
  if (error != nullptr) *error = "line " + std::to_string(line) + ": " + message;
  return false;
}

// The text between the double quotes that start `rest`, with "\n" for a line
// break, and the words after them (up to a comment) in *tail; false when the
// quotes are not closed.
bool quoted(const std::string& rest, std::string* out, std::vector<std::string>* tail) {
  size_t i = rest.find_first_not_of(" \t");
  if (i == std::string::npos || rest[i] != '"') return false;
  out->clear();
  for (++i; i < rest.size(); ++i) {
    if (rest[i] == '"') {
      // The stream splits on any white space, so a carriage return left at the line's end never
      // becomes a word. A `#` starts a comment only at the beginning of a word.
      std::istringstream after(rest.substr(i + 1));
      tail->clear();
      for (std::string word; after >> word && word[0] != '#';) tail->push_back(word);
      return true;
    }
    // "\n" is the one escape. Any other backslash is kept as it is, so a backslash before a double
    // quote does not stop that quote from closing the caption.
    if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
      *out += '\n';
      ++i;
      continue;
    }
    *out += rest[i];
  }
  return false;
}

// The first top-level control of that name in the entry's layout; a name
// "CONTROL.ELEMENT" is the control embedded by that name in the control (a
// dialog box's button).
template <typename P>
auto find_control(P& package, const CaptionEntry& entry) -> decltype(&package.layouts[0].layers[0].controls[0]) {
  // Only the first dot splits the name: "A.B.C" looks for element "B.C" in control "A". Without a
  // dot, `substr(0, npos)` gives the whole name.
  const size_t dot = entry.widget.find('.');
  const std::string outer = entry.widget.substr(0, dot);
  for (auto& layout : package.layouts) {
    if (layout.entry != entry.layout || layout.badDigest) continue;
    for (auto& layer : layout.layers)
      for (auto& c : layer.controls) {
        // A control of the right name that lacks the wanted element does not end the search; later
        // controls, layers and layouts are still tried.
        if (c.name != outer) continue;
        if (dot == std::string::npos) return &c;
        for (auto& e : c.elements)
          if (e.second.name == entry.widget.substr(dot + 1)) return &e.second;
      }
  }
  return nullptr;
}

}  // namespace

// Stops at the first bad line. `out` is cleared at the start and then holds the entries read
// before the failure, so use it only when the result is true.
bool ParseCaptionTable(const std::string& text, std::vector<CaptionEntry>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // The picture ids seen so far for each layout and widget. Id 0 marks a layout text, which can't
  // clash with a picture because the id checks refuse 0.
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
    // `end` stays null for a layout text, so the test below must look at `layoutText` before it
    // reads `*end`. A word that is no number gives id 0, "120x" leaves `end` at the x, and "-10"
    // wraps to a huge value; all three are refused.
    const unsigned long long id = e.layoutText ? 0 : std::strtoull(picture.c_str(), &end, 10);
    // Ids go in steps of ten because `set_looks` adds the state offsets to this base to name a
    // button's other faces.
    if (!e.layoutText && (*end != '\0' || id == 0 || id > kMaxFacePicture || id % 10 != 0))
      return fail(error, number, "picture id " + picture + ": a multiple of 10 from 10 to 5999990");
    e.picture = static_cast<uint32_t>(id);
    std::string rest;
    std::vector<std::string> words_after;
    std::getline(words, rest);
    if (!quoted(rest, &e.caption, &words_after) || e.caption.empty())
      return fail(error, number, "caption in double quotes");
    std::string tail;
    if (e.layoutText && !words_after.empty() && words_after[0] == "icon") {
      // A layout text beside an icon: the widget's faces show the icon.
      if (words_after.size() != 3) return fail(error, number, "icon NAME PICTURE after a layout text");
      e.icon = words_after[1];
      const unsigned long long iconPicture = std::strtoull(words_after[2].c_str(), &end, 10);
      if (*end != '\0' || iconPicture == 0 || iconPicture > kMaxFacePicture || iconPicture % 10 != 0)
        return fail(error, number, "picture id " + words_after[2] + ": a multiple of 10 from 10 to 5999990");
      e.picture = static_cast<uint32_t>(iconPicture);
      // The icon words are used up; left in place, they would fail the look checks below.
      words_after.clear();
    }
    if (words_after.size() > 1) return fail(error, number, "only \"selected\" or \"title\" may follow the caption");
    if (!words_after.empty()) tail = words_after[0];
    if (tail != "" && tail != "selected" && tail != "title")
      return fail(error, number, "only \"selected\" or \"title\" may follow the caption");
    e.selected = tail == "selected";
    e.title = tail == "title";
    if (e.layoutText && !tail.empty()) return fail(error, number, "a layout text has no look");
    // The first mention of a widget creates an empty set here, and both the conflict test and
    // `inLayout` depend on that emptiness.
    std::set<uint32_t>& faces = widgets[{e.layout, e.widget}];
    // Refuses a layout text after any earlier entry, and any entry after a layout text.
    if (!faces.empty() && (e.layoutText || faces.count(0) != 0))
      return fail(error, number, e.widget + " of " + e.layout + ": a layout text is the widget's only entry");
    if (e.layoutText) {
      faces.insert(0);
      if (!e.icon.empty()) {
        auto [it, fresh] = looks.emplace(e.picture, std::make_pair("icon " + e.icon, std::string()));
        if (!fresh && it->second != std::make_pair("icon " + e.icon, std::string()))
          return fail(error, number, "picture " + std::to_string(e.picture) + " named with two captions or icons");
      }
      out->push_back(std::move(e));
      continue;
    }
    // Must be read before the insert below. Of a widget's entries with pictures 100 and 110, in
    // that order, only 100 gets `inLayout`, and so only 100 is put into the control.
    e.inLayout = faces.empty();
    if (!faces.insert(e.picture).second)
      return fail(error, number, e.widget + " of " + e.layout + " named twice with picture " + picture);
    // Several widgets may share a picture as long as caption and look agree, since one picture can
    // show only one face.
    auto [it, fresh] = looks.emplace(e.picture, std::make_pair(e.caption, tail));
    if (!fresh && it->second != std::make_pair(e.caption, tail))
      return fail(error, number, "picture " + picture + " named with two captions or looks");
    out->push_back(std::move(e));
  }
  return true;
}

bool HasButtonLooks(int32_t type) { return type == 1 || type == 2 || type == 3; }

// Both boxes are x, y, width, height, counted from the widget's own top left corner;
// `ApplyCaptions` adds the widget's position to the text box.
IconPlacement PlaceIcon(int32_t width, int32_t height) {
  IconPlacement p{};
  // A side is at least 1, so that the inclusive right and bottom edges worked out later never fall
  // before the left and top ones.
  auto set = [](int16_t* r, int32_t x, int32_t y, int32_t w, int32_t h) {
    r[0] = static_cast<int16_t>(x), r[1] = static_cast<int16_t>(y);
    r[2] = static_cast<int16_t>(std::max(w, 1)), r[3] = static_cast<int16_t>(std::max(h, 1));
  };
  const int32_t line = kCaptionFont + 2;
  // Wide means a ratio of at least 8 to 5, tested without division: 80 by 50 gives 400 >= 400 and
  // is wide, 79 by 50 gives 395 and is not.
  if (width * 5 >= height * 8) {
    // Wide: the icon at the left, the caption beside it.
    const int32_t size = std::clamp(height - 2 * kIconMargin, 8, 40);
    set(p.icon, kIconMargin, (height - size) / 2, size, size);
    set(p.text, kIconMargin + size + 2, 0, width - kIconMargin - size - 4, height);
  } else {
    // Square or tall: the icon at the top, the caption under it.
    const int32_t size = std::clamp(std::min(width - 2 * kIconMargin, height - line - kIconMargin - 2), 8, 48);
    set(p.icon, (width - size) / 2, kIconMargin, size, size);
    set(p.text, 0, height - line - 1, width, line);
  }
  return p;
}

const Control* FindCaptionedControl(const Package& package, const CaptionEntry& entry) {
  return find_control(package, entry);
}

// Changes the package in place and in table order. A failure leaves the changes of earlier entries
// standing, so the package should then be dropped.
bool ApplyCaptions(const std::vector<CaptionEntry>& table, Package* package, std::string* error) {
  for (const CaptionEntry& e : table) {
    Control* c = find_control(*package, e);
    if (c == nullptr) return fail(error, e.line, "no widget " + e.widget + " in layout " + e.layout);
    auto picture = [](uint32_t id) {
      ImageSource s;
      s.flags = 2;
      s.picture = id;
      return s;
    };
    // Every widget gets the base picture; only the button types also get the faces for the other
    // states.
    auto set_looks = [&](uint32_t base) {
      c->image = picture(base);
      if (!HasButtonLooks(c->type)) return;
      const std::pair<const char*, uint32_t> states[] = {
          {"focus_image", kFaceFocused}, {"pressed_image", kFacePressed}, {"disabled_image", kFaceDisabled}};
      // Overwrites a state image that is already there and appends one that is missing, so
      // applying the same table again adds no duplicates.
      for (const auto& [field, offset] : states) {
        bool set = false;
        for (auto& [name, image] : c->images)
          if (name == field) image = picture(base + offset), set = true;
        if (!set) c->images.emplace_back(field, picture(base + offset));
      }
    };
    if (e.layoutText) {
      c->layoutText = e.caption;
      IconPlacement place{};
      const bool icon = !e.icon.empty();
      if (icon) {
        if (!HasButtonLooks(c->type)) return fail(error, e.line, e.widget + " of " + e.layout + ": an icon face is a button's");
        place = PlaceIcon(c->bounds[2], c->bounds[3]);
        set_looks(e.picture);
      }
      // A widget that already has text keeps its own area, font and colours, unless an icon now
      // takes part of its room.
      if (!c->hasText || icon) {
        c->hasText = true;
        const int16_t x = c->bounds[0], y = c->bounds[1];
        const int16_t* box = icon ? place.text : nullptr;
        c->text.area[0] = static_cast<int16_t>(x + (box ? box[0] : 0));
        c->text.area[1] = static_cast<int16_t>(y + (box ? box[1] : 0));
        // `bounds` holds a width and height, but the text area holds inclusive right and bottom
        // edges, hence the - 1: x 10 and width 100 end at 109.
        c->text.area[2] = static_cast<int16_t>(box ? x + box[0] + box[2] - 1 : x + c->bounds[2] - 1);
        c->text.area[3] = static_cast<int16_t>(box ? y + box[1] + box[3] - 1 : y + c->bounds[3] - 1);
        c->text.style[2] = kCaptionFont;
        for (int k = 0; k < 4; ++k) c->text.colours[k] = kCaptionColours[k];
        c->text.align = kCaptionAlign;
      }
      continue;
    }
    if (e.title && HasButtonLooks(c->type))
      return fail(error, e.line, e.widget + " of " + e.layout + ": a title bar is no button");
    // A widget's further pictures are still checked against the layout above, but leave the
    // control as it is.
    if (!e.inLayout) continue;
    set_looks(e.picture);
  }
  return true;
}

}  // namespace uipack
