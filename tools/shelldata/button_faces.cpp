// Button faces with their captions (see button_faces.h).
#include "button_faces.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "caption_table.h"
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

uint32_t mix(uint32_t a, uint32_t b, int weightOfB) {
  auto part = [&](int shift) {
    const int x = static_cast<int>((a >> shift) & 255), y = static_cast<int>((b >> shift) & 255);
    return static_cast<uint32_t>((x * (255 - weightOfB) + y * weightOfB) / 255) << shift;
  };
  return part(16) | part(8) | part(0);
}

// Which of the four looks a face picture shows, or a page's title bar.
enum class Look { Normal, Focused, Pressed, Disabled, Title };

struct FaceDrawing {
  const FaceStyle& style;
  const char* font;
  bool* fontMissing;
};

int32_t caption_size(const std::string& caption, int32_t w, int32_t h, const char* font, int32_t largest) {
  const int32_t lines = 1 + static_cast<int32_t>(std::count(caption.begin(), caption.end(), '\n'));
  int32_t size = std::min(largest, lines == 1 ? h * 2 / 5 : (h - 4) * 4 / (5 * lines));
  size = std::max(size, kSmallestCaption);
  while (size > kSmallestCaption) {
    const int32_t width = caption_width(size, caption, font);
    if (width < 0 || width <= w - 2 * kCaptionMargin) break;
    --size;
  }
  return size;
}

DrawnPicture draw_face(const FaceDrawing& d, uint32_t id, int32_t w, int32_t h, const std::string& caption, Look look) {
  const FaceStyle& s = d.style;
  constexpr uint32_t kGrey = 0x808080, kWhite = 0xFFFFFF, kBlack = 0x000000;
  uint32_t top = s.top, bottom = s.bottom, text = s.text;
  if (look == Look::Pressed) top = s.pressedTop, bottom = s.pressedBottom;
  if (look == Look::Disabled)
    top = mix(top, kGrey, 140), bottom = mix(bottom, kGrey, 140), text = mix(text, bottom, 150);
  // A title bar: dark, from the frame colour down to the pressed face, with
  // a line of the focus colour along its foot.
  if (look == Look::Title) top = s.frame, bottom = mix(s.frame, s.pressedTop, 160);
  DrawnPicture p;
  p.id = id * kFaceIdScale;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t row = mix(top, bottom, h > 1 ? y * 255 / (h - 1) : 0);
    for (int32_t x = 0; x < w; ++x) p.pixels[static_cast<size_t>(y) * w + x] = rgb565(row);
  }
  PictureCanvas canvas{w, h, &p.pixels};
  // A light line under the top edge (a raised face; none while pressed), the
  // frame, and the focus ring inside it.
  if (look != Look::Pressed && look != Look::Title && h > 2)
    draw_box(canvas, 1, 1, w - 2, 1, mix(top, kWhite, 90), mix(top, kWhite, 90));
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
  if (look == Look::Focused) ring(1, s.focus), ring(2, s.focus);
  // The caption over its shadow; pressed, both sit one pixel lower.
  const int32_t size = caption_size(caption, w, h, d.font, look == Look::Title ? kLargestTitle : kLargestCaption);
  const int32_t sink = look == Look::Pressed ? 1 : 0;
  const bool drawn = draw_caption(canvas, 1, 1 + sink, w, h, size, mix(bottom, kBlack, 120), caption, d.font) &&
                     draw_caption(canvas, 0, sink, w, h, size, text, caption, d.font);
  if (!drawn) *d.fontMissing = true;
  return p;
}

bool slurp(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

}  // namespace

bool draw_button_faces(const std::string& captions, const std::vector<std::string>& layouts, const FaceStyle& style,
                       const char* fontFile, std::vector<DrawnPicture>* out, std::string* error) {
  uipack::Package package;
  for (const std::string& layout : layouts)
    if (!uipack::ParseDescription(layout, &package, error)) return false;
  std::vector<uipack::CaptionEntry> table;
  if (!uipack::ParseCaptionTable(captions, &table, error)) return false;
  bool fontMissing = false;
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
    if (e.layoutText) continue;  // drawn by the widget over its fill
    const int32_t w = c->bounds[2], h = c->bounds[3];
    if (w <= 0 || h <= 0 || w > 800 || h > 480) {
      *error = where + e.widget + " of " + e.layout + " has no size for a face";
      return false;
    }
    auto [it, fresh] = sizes.emplace(e.picture, std::make_pair(w, h));
    if (!fresh) {
      if (it->second != std::make_pair(w, h)) {
        *error = where + "picture " + std::to_string(e.picture) + " is shared by widgets of different sizes";
        return false;
      }
      continue;
    }
    const FaceDrawing drawing{e.selected ? selectedStyle : style, fontFile, &fontMissing};
    out->push_back(draw_face(drawing, e.picture, w, h, e.caption, e.title ? Look::Title : Look::Normal));
    if (!uipack::HasButtonLooks(c->type) || e.title) continue;
    out->push_back(draw_face(drawing, e.picture + uipack::kFaceFocused, w, h, e.caption, Look::Focused));
    out->push_back(draw_face(drawing, e.picture + uipack::kFacePressed, w, h, e.caption, Look::Pressed));
    out->push_back(draw_face(drawing, e.picture + uipack::kFaceDisabled, w, h, e.caption, Look::Disabled));
  }
  if (fontMissing)
    std::fprintf(stderr, "shelldata: the caption font %s cannot be opened; the faces have no captions\n",
                 fontFile != nullptr ? fontFile : "(none)");
  return true;
}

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
  for (const auto& entry : fs::directory_iterator(uiDir + "/layouts", ec))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  if (ec) {
    *error = "cannot list " + uiDir + "/layouts";
    return false;
  }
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
  return true;
}

}  // namespace shelldata
