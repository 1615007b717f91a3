// The faces of the pages' buttons: for every entry of the UI data's caption
// table (tools/uipack/caption_table.h) a picture of the widget's size with its
// caption, and for a button also its focused, pressed and disabled looks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures.h"

namespace shelldata {

// Colours (RRGGBB) of one library's faces: a vertical gradient from top to
// bottom, the pressed gradient, the one-pixel frame, the focus ring and the
// caption.
struct FaceStyle {
  uint32_t top = 0, bottom = 0, pressedTop = 0, pressedBottom = 0, frame = 0, focus = 0, text = 0;
  bool night = false;  // a night set: icon faces darken the widgets' fill colours
};

// The package ids of a face picture: the toolkit asks the picture service for
// picture id x 100.
inline constexpr uint32_t kFaceIdScale = 100;

// Draws the faces of the caption table `captions` for the widgets of the
// layout descriptions `layouts` (the UI package writer's sources). False with
// a message on a malformed table, an entry whose widget does not exist, or
// widgets of different sizes sharing one picture. Without the font the faces
// are drawn without their captions (a warning on stderr).
bool draw_button_faces(const std::string& captions, const std::vector<std::string>& layouts, const FaceStyle& style,
                       const char* fontFile, std::vector<DrawnPicture>* out, std::string* error);

// The icon pictures of an icon table (tools/iconfaces/icon_font.h) in the
// style's caption or focus colour over the colour key, and its button faces
// for the widgets of the layout descriptions `layouts`.
bool draw_icon_pictures(const std::string& table, const std::vector<std::string>& layouts, const FaceStyle& style,
                        std::vector<DrawnPicture>* out, std::string* error);

// The same from a UI data folder: DIR/captions.txt and DIR/layouts/*.txt,
// and the icon pictures of DIR/icons.txt when it is there.
bool draw_button_faces_of(const std::string& uiDir, const FaceStyle& style, const char* fontFile,
                          std::vector<DrawnPicture>* out, std::string* error);

}  // namespace shelldata
