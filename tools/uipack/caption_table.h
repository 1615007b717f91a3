// The caption table of the default UI data ("data/ui/captions.txt"): which
// widget of which layout shows which face picture, and the caption drawn into
// that picture. The UI package writer gives the widgets their picture ids; the
// shell data tool draws the faces.
//
// One entry a line ("#" starts a comment):
//   LAYOUT WIDGET PICTURE "caption" [selected | title]
// PICTURE is the widget's picture id (the toolkit asks the picture service
// for id x 100), a multiple of 10: a button (also a radio button or check
// box, whose check mark the layout draws over the face) shows PICTURE normally,
// PICTURE + 1 focused, PICTURE + 2 pressed and PICTURE + 3 disabled (the
// offsets the toolkit's button-image setter uses); any other widget shows
// PICTURE. Several entries may share a picture when their captions are the
// same (the widgets must then be of one size). A widget's first entry is the
// face its layout names; a further entry of the same widget is a face the
// page's code switches to (a tab's look while its group is shown), drawn in
// the selected look when it says "selected". "title" draws a page's title bar
// instead of a button face. PICTURE "text" instead of an id makes the caption
// the widget's layout text, drawn by the widget over the face its layout
// gives it (a fill colour); such a widget has no other entry. A layout text
// followed by "icon NAME PICTURE" gives a button faces PICTURE .. PICTURE + 3
// that show the icon NAME of the icon font (tools/iconfaces) on the button's
// fill colour, and the layout text beside or under it (PlaceIcon).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uipack_writer.h"

namespace uipack {

struct CaptionEntry {
  std::string layout;  // layout entry ("M")
  std::string widget;  // control name ("btnReturn")
  uint32_t picture = 0;
  std::string caption;  // UTF-8 ("\n" in the table breaks a line)
  bool selected = false;
  bool title = false;
  bool inLayout = true;     // the widget's first entry: its layout names the picture
  bool layoutText = false;  // the caption is the widget's layout text, no picture
  std::string icon;         // with a layout text: the icon its faces show (PICTURE from the table)
  int line = 0;             // source line, for messages
};

// Face pictures per widget: base, focused, pressed, disabled.
inline constexpr uint32_t kFaceFocused = 1, kFacePressed = 2, kFaceDisabled = 3;
// The highest picture id a face may take: the picture service holds ids
// below 600,000,000, that is picture ids below 6,000,000 with their offsets.
inline constexpr uint32_t kMaxFacePicture = 5999990;

// Reads the table; false with "line N: ..." in *error on a malformed line, a
// picture id out of range or not a multiple of 10, a widget named twice with
// one picture, or one picture named with two captions or looks.
bool ParseCaptionTable(const std::string& text, std::vector<CaptionEntry>* out, std::string* error);

// The control an entry names (nullptr when its layout or widget is absent).
// Only top-level controls of the layers are looked at.
const Control* FindCaptionedControl(const Package& package, const CaptionEntry& entry);

// Whether a control of that type takes the four looks of a button.
bool HasButtonLooks(int32_t type);

// The text block a widget with a layout text and none of its own gets: its
// bounds as the text area, font 20, white text (gold while pressed or
// focused, grey disabled; colour words 0x00BBGGRR), centred.
inline constexpr uint8_t kCaptionFont = 20;
inline constexpr uint32_t kCaptionColours[4] = {0x00FFFFFF, 0x0050C8F0, 0x0050C8F0, 0x00A0A0A0};
inline constexpr uint16_t kCaptionAlign = 3;

// Where an icon face puts its icon and its caption, relative to the widget:
// a wide widget (width at least 1.6 x height) the icon at the left and the
// caption beside it, any other the icon at the top and one caption line under
// it. Rectangles are x, y, width, height. The top rows (kIconMargin) stay the
// fill colour.
inline constexpr int32_t kIconMargin = 6;
struct IconPlacement {
  int16_t icon[4];
  int16_t text[4];
};
IconPlacement PlaceIcon(int32_t width, int32_t height);

// Gives every named widget its face pictures of its first entry (or its
// layout text) (a button all four, any other
// widget the base); false with a message naming the entry's line when a
// layout or widget does not exist.
bool ApplyCaptions(const std::vector<CaptionEntry>& table, Package* package, std::string* error);

}  // namespace uipack
