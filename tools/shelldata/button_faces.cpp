// Button faces with their captions (see button_faces.h).
#include "button_faces.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "caption_table.h"
#include "icon_font.h"
#include "picture_text.h"
#include "source_lines.h"
#include "uipack_writer.h"

namespace shelldata {
namespace {

// The largest caption and the smallest it shrinks to before a long caption is
// left to break into lines.
constexpr int32_t kLargestCaption = 26, kSmallestCaption = 12, kLargestTitle = 30;
// Room left free at either side of a caption.
constexpr int32_t kCaptionMargin = 6;

// Blends two RRGGBB colours channel by channel: weight 0 gives a, 255 gives b, and fractions are
// cut off. A channel of 16 mixed with 128 at weight 140 is (16 * 115 + 128 * 140) / 255 = 77.
// Weights must stay within 0..255, or a channel would spill into its neighbour.
uint32_t mix(uint32_t a, uint32_t b, int weightOfB) {
  auto part = [&](int shift) {
    const int x = static_cast<int>((a >> shift) & 255), y = static_cast<int>((b >> shift) & 255);
    return static_cast<uint32_t>((x * (255 - weightOfB) + y * weightOfB) / 255) << shift;
  };
  return part(16) | part(8) | part(0);
}

// Which of the four looks a face picture shows, or a page's title bar.
enum class Look { Normal, Focused, Pressed, Disabled, Title };

// The icon font, opened at the first icon.
struct IconSource {
  iconfaces::IconFont font;
  bool open = false;
  // Opens the font on the first call and only returns the flag afterwards, so tables without icons
  // never need the font files. After a failure the flag stays false and a further call tries
  // again.
  bool Ready(std::string* error) {
    if (!open) open = font.Open(iconfaces::kIconFontFile, iconfaces::kIconCodepointFile, error);
    return open;
  }
};

// What all faces of one run share. The style is held by reference and must outlive the drawing;
// fontMissing is only ever set to true, so one failed caption is remembered for the whole run.
struct FaceDrawing {
  const FaceStyle& style;
  const char* font;
  bool* fontMissing;
};

// Starts from the size the face's height allows and shrinks it until the caption fits the width.
int32_t caption_size(const std::string& caption, int32_t w, int32_t h, const char* font, int32_t largest) {
  const int32_t lines = 1 + static_cast<int32_t>(std::count(caption.begin(), caption.end(), '\n'));
  // One line takes two fifths of the height; several lines share four fifths of it, less four
  // pixels. A height of 50 gives 20 for one line and 46 * 4 / 10 = 18 for two, each capped at
  // largest.
  int32_t size = std::min(largest, lines == 1 ? h * 2 / 5 : (h - 4) * 4 / (5 * lines));
  // Low faces are raised to the smallest size even if their height would call for less.
  size = std::max(size, kSmallestCaption);
  while (size > kSmallestCaption) {
    const int32_t width = caption_width(size, caption, font);
    // A negative width means the text could not be measured, and the size found from the height is
    // kept. Otherwise a face 100 wide leaves 88 pixels for the caption.
    if (width < 0 || width <= w - 2 * kCaptionMargin) break;
    --size;
  }
  return size;
}

// Paints from back to front: gradient, light line, frame, focus ring, shadow, caption. Each layer
// covers the ones before it, so the order matters.
DrawnPicture draw_face(const FaceDrawing& d, uint32_t id, int32_t w, int32_t h, const std::string& caption, Look look) {
  const FaceStyle& s = d.style;
  constexpr uint32_t kGrey = 0x808080, kWhite = 0xFFFFFF, kBlack = 0x000000;
  uint32_t top = s.top, bottom = s.bottom, text = s.text;
  if (look == Look::Pressed) top = s.pressedTop, bottom = s.pressedBottom;
  // The bottom colour is greyed before the text is mixed with it, so a disabled caption fades
  // towards the face as it is drawn.
  if (look == Look::Disabled)
    top = mix(top, kGrey, 140), bottom = mix(bottom, kGrey, 140), text = mix(text, bottom, 150);
  // A title bar: dark, from the frame colour down to the pressed face, with
  // a line of the focus colour along its foot.
  if (look == Look::Title) top = s.frame, bottom = mix(s.frame, s.pressedTop, 160);
  DrawnPicture p;
  // The tables' picture numbers are multiplied by kFaceIdScale in every picture made here;
  // draw_button_faces_of divides by it again for its messages.
  p.id = id * kFaceIdScale;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    // The weight runs from 0 in the first row to 255 in the last: with a height of 50, row 49
    // gives 49 * 255 / 49. A face one pixel high would divide by zero and takes the top colour.
    const uint32_t row = mix(top, bottom, h > 1 ? y * 255 / (h - 1) : 0);
    for (int32_t x = 0; x < w; ++x) p.pixels[static_cast<size_t>(y) * w + x] = rgb565(row);
  }
  PictureCanvas canvas{w, h, &p.pixels};
  // A light line under the top edge (a raised face; none while pressed), the
  // frame, and the focus ring inside it.
  if (look != Look::Pressed && look != Look::Title && h > 2)
    draw_box(canvas, 1, 1, w - 2, 1, mix(top, kWhite, 90), mix(top, kWhite, 90));
  // Four strips one pixel thick, moved in from each edge by the inset.
  auto ring = [&](int32_t inset, uint32_t colour) {
    draw_box(canvas, inset, inset, w - 2 * inset, 1, colour, colour);
    draw_box(canvas, inset, h - 1 - inset, w - 2 * inset, 1, colour, colour);
    draw_box(canvas, inset, inset, 1, h - 2 * inset, colour, colour);
    draw_box(canvas, w - 1 - inset, inset, 1, h - 2 * inset, colour, colour);
  };
  if (look == Look::Title)
    draw_box(canvas, 0, h - 2, w, 2, s.focus, s.focus);
  else
    ring(0, s.frame);
  // Two rings side by side make a band two pixels wide just inside the frame, which stays visible.
  if (look == Look::Focused) ring(1, s.focus), ring(2, s.focus);
  // The caption over its shadow; pressed, both sit one pixel lower.
  const int32_t size = caption_size(caption, w, h, d.font, look == Look::Title ? kLargestTitle : kLargestCaption);
  const int32_t sink = look == Look::Pressed ? 1 : 0;
  // The shadow goes first so that the caption lies on top of it. If the shadow cannot be drawn the
  // caption is not tried, and the face is kept without text.
  const bool drawn = draw_caption(canvas, 1, 1 + sink, w, h, size, mix(bottom, kBlack, 120), caption, d.font) &&
                     draw_caption(canvas, 0, sink, w, h, size, text, caption, d.font);
  if (!drawn) *d.fontMissing = true;
  return p;
}

// An icon face: the widget's own fill colour (RRGGBB), the icon in the
// caption colour; pressed darker with the icon a pixel lower, focused with a
// ring of the focus colour, disabled greyed. The widget draws its caption.
DrawnPicture draw_icon_face(const FaceStyle& s, const iconfaces::IconMask& icon, const uipack::IconPlacement& place,
                            uint32_t id, int32_t w, int32_t h, uint32_t fill, Look look) {
  constexpr uint32_t kGrey = 0x808080, kBlack = 0x000000;
  uint32_t face = fill, ink = s.text;
  if (look == Look::Pressed) face = mix(fill, kBlack, 90);
  // The face is greyed first, because the ink is then mixed with the greyed colour.
  if (look == Look::Disabled) face = mix(fill, kGrey, 120), ink = mix(s.text, face, 150);
  DrawnPicture p;
  p.id = id * kFaceIdScale;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), rgb565(face));
  PictureCanvas canvas{w, h, &p.pixels};
  if (look == Look::Focused) {
    // These faces have no frame, so the ring starts at the very edge.
    for (int32_t inset : {0, 1}) {
      draw_box(canvas, inset, inset, w - 2 * inset, 1, s.focus, s.focus);
      draw_box(canvas, inset, h - 1 - inset, w - 2 * inset, 1, s.focus, s.focus);
      draw_box(canvas, inset, inset, 1, h - 2 * inset, s.focus, s.focus);
      draw_box(canvas, w - 1 - inset, inset, 1, h - 2 * inset, s.focus, s.focus);
    }
  }
  const int32_t sink = look == Look::Pressed ? 1 : 0;
  iconfaces::BlendMask(icon, place.icon[0], place.icon[1] + sink, ink, w, h, &p.pixels);
  return p;
}

// The fill colour (RRGGBB) of a widget's layout image (0xAABBGGRR), dark
// slate when it has none.
uint32_t fill_of(const uipack::Control& c) {
  // The lowest flag bit tells whether the layout image carries a fill colour.
  if ((c.image.flags & 1) == 0) return 0x34495E;
  const uint32_t v = c.image.fill;
  // Swaps red and blue and drops alpha: 0xFF112233 becomes 0x332211.
  return (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Fails only when the file cannot be opened, and then leaves out untouched. An empty file is a
// success with an empty string.
bool slurp(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

}  // namespace

// Appends to out, one face or a set of four for each picture number. When an entry fails, the
// faces of the entries before it are already in out, so a caller should not use the list after
// false.
bool draw_button_faces(const std::string& captions, const std::vector<std::string>& layouts, const FaceStyle& style,
                       const char* fontFile, std::vector<DrawnPicture>* out, std::string* error) {
  // All layouts are read into one package, so a caption entry can name a widget of any of them.
  uipack::Package package;
  for (const std::string& layout : layouts)
    if (!uipack::ParseDescription(layout, &package, error)) return false;
  std::vector<uipack::CaptionEntry> table;
  if (!uipack::ParseCaptionTable(captions, &table, error)) return false;
  bool fontMissing = false;
  IconSource icons;
  // The selected look: the face sunk in, its caption in the focus colour.
  FaceStyle selectedStyle = style;
  selectedStyle.top = style.pressedTop;
  selectedStyle.bottom = style.pressedBottom;
  selectedStyle.text = style.focus;
  std::map<uint32_t, std::pair<int32_t, int32_t>> sizes;  // picture: width, height
  for (const uipack::CaptionEntry& e : table) {
    const uipack::Control* c = uipack::FindCaptionedControl(package, e);
    const std::string where = "line " + std::to_string(e.line) + ": ";
    if (c == nullptr) {
      *error = where + "no widget " + e.widget + " in layout " + e.layout;
      return false;
    }
    if (e.title && uipack::HasButtonLooks(c->type)) {
      *error = where + e.widget + " of " + e.layout + ": a title bar is no button";
      return false;
    }
    if (e.layoutText && e.icon.empty()) continue;  // drawn by the widget over its fill
    const int32_t w = c->bounds[2], h = c->bounds[3];
    // A face must have an area and be no larger than 800x480.
    if (w <= 0 || h <= 0 || w > 800 || h > 480) {
      *error = where + e.widget + " of " + e.layout + " has no size for a face";
      return false;
    }
    // Several widgets may share a picture. It is drawn once, from the first entry that names it;
    // later entries are only checked for the same size, since one picture cannot fit two.
    auto [it, fresh] = sizes.emplace(e.picture, std::make_pair(w, h));
    if (!fresh) {
      if (it->second != std::make_pair(w, h)) {
        *error = where + "picture " + std::to_string(e.picture) + " is shared by widgets of different sizes";
        return false;
      }
      continue;
    }
    if (!e.icon.empty()) {
      // The icon faces of a button with a layout text (the night set darker).
      if (!icons.Ready(error)) return false;
      const uipack::IconPlacement place = uipack::PlaceIcon(w, h);
      iconfaces::IconMask mask;
      // The third placement value is the size the icon is rendered at; the first two are its
      // position in the face.
      if (!icons.font.Render(e.icon, place.icon[2], &mask, error)) {
        *error = where + *error;
        return false;
      }
      // By night the fill moves 110 / 255 of the way to black, so a channel of 255 drops to 145.
      const uint32_t fill = style.night ? mix(fill_of(*c), 0x000000, 110) : fill_of(*c);
      const Look looks[4] = {Look::Normal, Look::Focused, Look::Pressed, Look::Disabled};
      // The order of looks fixes the picture numbers: normal at the entry's own number, then
      // focused, pressed and disabled at the next three.
      for (int k = 0; k < 4; ++k) out->push_back(draw_icon_face(style, mask, place, e.picture + k, w, h, fill, looks[k]));
      continue;
    }
    const FaceDrawing drawing{e.selected ? selectedStyle : style, fontFile, &fontMissing};
    out->push_back(draw_face(drawing, e.picture, w, h, e.caption, e.title ? Look::Title : Look::Normal));
    // Title bars and widgets without button looks need just the one face.
    if (!uipack::HasButtonLooks(c->type) || e.title) continue;
    out->push_back(draw_face(drawing, e.picture + uipack::kFaceFocused, w, h, e.caption, Look::Focused));
    out->push_back(draw_face(drawing, e.picture + uipack::kFacePressed, w, h, e.caption, Look::Pressed));
    out->push_back(draw_face(drawing, e.picture + uipack::kFaceDisabled, w, h, e.caption, Look::Disabled));
  }
  // Reported once after the loop and not treated as a failure, because the faces can be used
  // without their captions.
  if (fontMissing)
    std::fprintf(stderr, "shelldata: the caption font %s cannot be opened; the faces have no captions\n",
                 fontFile != nullptr ? fontFile : "(none)");
  return true;
}

// Handles two kinds of table entry: an icon face for a button of a layout, drawn in four looks at
// the widget's size, and a single square picture of the icon alone. Pictures are appended to out,
// after any that are already there.
bool draw_icon_pictures(const std::string& table, const std::vector<std::string>& layouts, const FaceStyle& style,
                        std::vector<DrawnPicture>* out, std::string* error) {
  std::vector<iconfaces::IconPicture> entries;
  if (!iconfaces::ParseIconTable(table, &entries, error)) return false;
  uipack::Package package;
  for (const std::string& layout : layouts)
    if (!uipack::ParseDescription(layout, &package, error)) return false;
  IconSource icons;
  for (const iconfaces::IconPicture& e : entries) {
    if (!icons.Ready(error)) return false;
    const std::string where = "line " + std::to_string(e.line) + ": ";
    if (e.face) {
      // The lookup takes a caption entry, so one is filled with just the layout and widget names
      // to serve as the key.
      uipack::CaptionEntry key;
      key.layout = e.layout;
      key.widget = e.widget;
      const uipack::Control* c = uipack::FindCaptionedControl(package, key);
      // An unknown widget, one that is no button and one without an area all end in the same
      // message.
      if (c == nullptr || !uipack::HasButtonLooks(c->type) || c->bounds[2] <= 0 || c->bounds[3] <= 0) {
        *error = where + "no button " + e.widget + " in layout " + e.layout;
        return false;
      }
      const int32_t w = c->bounds[2], h = c->bounds[3];
      const uipack::IconPlacement place = uipack::PlaceIcon(w, h);
      iconfaces::IconMask mask;
      if (!icons.font.Render(e.name, place.icon[2], &mask, error)) {
        *error = where + *error;
        return false;
      }
      const uint32_t fill = style.night ? mix(fill_of(*c), 0x000000, 110) : fill_of(*c);
      const Look looks[4] = {Look::Normal, Look::Focused, Look::Pressed, Look::Disabled};
      for (int k = 0; k < 4; ++k) out->push_back(draw_icon_face(style, mask, place, e.id + k, w, h, fill, looks[k]));
      continue;
    }
    iconfaces::IconMask mask;
    if (!icons.font.Render(e.name, e.size, &mask, error)) {
      *error = "line " + std::to_string(e.line) + ": " + *error;
      return false;
    }
    DrawnPicture p;
    p.id = e.id * kFaceIdScale;
    p.width = p.height = e.size;
    // Focus wins when an entry has both marks. A dim icon moves 170 / 255, two thirds of the way,
    // from the text colour to the frame colour.
    const uint32_t colour = e.focus ? style.focus : e.dim ? mix(style.text, style.frame, 170) : style.text;
    p.pixels = iconfaces::KeyedPicture(mask, colour, kColourKey);
    out->push_back(std::move(p));
  }
  return true;
}

// Reads the captions, the layouts and the icon table from uiDir and draws both sets of pictures
// into out. Messages from the drawing steps get the name of the table file in front, because those
// steps only know line numbers.
bool draw_button_faces_of(const std::string& uiDir, const FaceStyle& style, const char* fontFile,
                          std::vector<DrawnPicture>* out, std::string* error) {
  namespace fs = std::filesystem;
  std::string captions;
  if (!slurp(uiDir + "/captions.txt", &captions)) {
    *error = "cannot read " + uiDir + "/captions.txt";
    return false;
  }
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty loop instead of an
  // exception, and the check below reports it.
  for (const auto& entry : fs::directory_iterator(uiDir + "/layouts", ec))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  if (ec) {
    *error = "cannot list " + uiDir + "/layouts";
    return false;
  }
  // Directory order is unspecified; sorting makes the layouts parse in the same order on every
  // system.
  std::sort(files.begin(), files.end());
  std::vector<std::string> layouts;
  for (const fs::path& f : files) {
    layouts.emplace_back();
    if (!slurp(f.string(), &layouts.back())) {
      *error = "cannot read " + f.string();
      return false;
    }
  }
  if (!draw_button_faces(captions, layouts, style, fontFile, out, error)) {
    *error = uiDir + "/captions.txt: " + *error;
    return false;
  }
  // The icon pictures the layouts name (check marks, arrows).
  std::string table;
  // The icon table is optional: without it the caption faces are the whole result.
  if (!slurp(uiDir + "/icons.txt", &table)) return true;
  // Marks where the caption faces end in out, so that the check for duplicates can name the right
  // table. It expects out to have been empty on entry.
  const size_t faces = out->size();
  if (!draw_icon_pictures(table, layouts, style, out, error)) {
    *error = uiDir + "/icons.txt: " + *error;
    return false;
  }
  // One id, one picture: the picture service serves only the first of two.
  std::set<uint32_t> ids;
  // insert reports false for an id that is already in the set. The second picture decides which
  // file is named: an icon that reuses a caption's number is reported under icons.txt.
  for (size_t i = 0; i < out->size(); ++i)
    if (!ids.insert((*out)[i].id).second) {
      *error = uiDir + (i < faces ? "/captions.txt" : "/icons.txt") + ": picture " +
               std::to_string((*out)[i].id / kFaceIdScale) + " is drawn twice";
      return false;
    }
  return true;
}

}  // namespace shelldata
