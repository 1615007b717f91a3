// The icon font the UI package's pictures are drawn from at build time: the
// Material Design icon font of the Debian package
// fonts-material-design-icons-iconfont, its glyphs found by icon name through
// the package's code point table ("name": hex lines), rendered by FreeType as
// coverage and put onto 16-bit RGB565 pictures.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace iconfaces {

// Where the build finds the font and its code point table (the configure step
// refuses to go on without them).
#ifdef ICONFACES_FONT_FILE
inline constexpr char kIconFontFile[] = ICONFACES_FONT_FILE;
inline constexpr char kIconCodepointFile[] = ICONFACES_CODEPOINT_FILE;
#endif

// Reads the code point table: every `"name": hex,` line (other lines are
// skipped); false with a message when a line of that form has a bad number or
// no icon is found at all.
bool ParseCodepoints(const std::string& text, std::map<std::string, uint32_t>* out, std::string* error);

// A square coverage mask: size x size bytes, 0 (clear) to 255 (ink).
struct IconMask {
  int32_t size = 0;
  std::vector<uint8_t> coverage;
};

class IconFont {
 public:
  IconFont();
  ~IconFont();
  IconFont(const IconFont&) = delete;
  IconFont& operator=(const IconFont&) = delete;
  // Opens the font and reads the code point table; false with a message.
  bool Open(const std::string& fontFile, const std::string& codepointFile, std::string* error);
  bool Has(const std::string& name) const;
  // The icon at `size` pixels (its em square scaled to the mask, centred);
  // false with a message for an unknown name or a size outside 4..256.
  bool Render(const std::string& name, int32_t size, IconMask* out, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The icon pictures of the UI data ("data/ui/icons.txt"), one a line ("#"
// starts a comment):
//   ID SIZE NAME text|focus|dim
// ID: the picture id the layouts name (the picture service holds it x 100), a
// multiple of 10 below 6,000,000; SIZE: the square picture's side, 4..256;
// NAME: the icon; the colour is the caption or the focus colour of the
// picture library's button faces, or the caption colour dimmed towards the
// faces' frame (a disabled look). The icon is drawn over the colour key.
//   face LAYOUT WIDGET ID NAME
// the four looks ID .. ID + 3 of a button face that the page's code switches
// the widget to, at the widget's size and fill colour (as the caption table's
// icon faces, tools/uipack/caption_table.h).
struct IconPicture {
  uint32_t id = 0;
  int32_t size = 0;
  std::string name;
  bool focus = false;
  bool dim = false;
  bool face = false;
  std::string layout, widget;  // a face's widget
  int line = 0;
};
// False with "line N: ..." on a malformed line or an id named twice.
bool ParseIconTable(const std::string& text, std::vector<IconPicture>* out, std::string* error);

// RGB888 to RGB565.
uint16_t Rgb565(uint32_t rgb);
// Blends the mask in the colour (RRGGBB) onto a picture of w x h RGB565
// pixels with its top-left corner at (x, y); parts outside are cut.
void BlendMask(const IconMask& mask, int32_t x, int32_t y, uint32_t rgb, int32_t w, int32_t h,
               std::vector<uint16_t>* pixels);
// A picture of the mask alone: the colour where the mask has ink (at least
// half coverage) and the colour key elsewhere, so the picture service draws
// only the icon.
std::vector<uint16_t> KeyedPicture(const IconMask& mask, uint32_t rgb, uint16_t key);

}  // namespace iconfaces
