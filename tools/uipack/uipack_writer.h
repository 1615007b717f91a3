// Writer of UI resource packages ("NaviLayer.lay" and the like) and their
// layout blobs, from records built in code or from a readable description.
// Kept apart from the engine's reader: it has its own tables of record sizes
// and field offsets.
//
// Description (one statement a line; "#" starts a comment; names with spaces
// in double quotes):
//   package [loose] [section_kind K]     file options: no entry table (blobs as
//                                        loose files beside it), section kind
//   size W H                             design size of the layouts
//   theme KEY DAY NIGHT                  a day/night id (sorted by key on writing)
//   layout ENTRY [bad_digest]            a layout blob named ENTRY ("A1")
//   page ID NAME W H [widgets N]         its page header
//   layer ID NAME X Y W H [user U] [owned] [claims N]   (claims: the record
//                                        count written, for damaged layouts)
//   control TYPE USER NAME X Y W H       a control record of the current layer
//   element SLOT TYPE USER NAME X Y W H  a record embedded in the current one
//                                        (dialog: title image second third
//                                        button1..button4; list: view; item
//                                        view: up down track thumb; slider:
//                                        thumb); "end" closes it
//   field statements of the current record:
//     text_area L T R B | style A B C D | colours C1 C2 C3 C4 | align N
//     image FLAGS FILL PICTURE | focus I L R U D | alpha N | bind KEY
//     themed | subtype N | count M (items of variable records)
//     text "..."                       the control's layout text (UTF-8, held
//                                      as UTF-16 in the layout's extra-data
//                                      block; buttons, check boxes, radio
//                                      buttons, labels, edit boxes and label
//                                      variants of a layer)
//     IMAGE_FIELD FLAGS FILL PICTURE   focus_image pressed_image disabled_image
//                                      checked_image .. unchecked_disabled_image
//                                      left_cap segment right_cap indicator
//     RECT_FIELD X Y W H               check_rect bar_rect
//     WORD_FIELD V                     hit_mask group mask extra minimum
//                                      maximum value (a slider's range)
// TYPE is a class name (button radio check label edit image list progress
// itemview dialog blank custom slider label25 strip imagelabel runlist) or a
// type id.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace uipack {

struct ImageSource {
  uint16_t flags = 0;  // bit 0 fill colour (a day/night key when themed), bit 1 picture
  uint16_t second = 0;
  uint32_t fill = 0;
  uint32_t picture = 0;  // written as decimal text
  uint32_t extra = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

struct TextBlock {
  int16_t area[4] = {0, 0, 0, 0};  // left, top, right, bottom
  uint8_t style[4] = {0, 0, 0, 0};
  uint32_t colours[4] = {0, 0, 0, 0};
  uint16_t align = 0;
};

struct Element;

struct Control {
  int32_t type = 0;
  uint32_t userValue = 0;
  std::string name;
  int16_t bounds[4] = {0, 0, 0, 0};
  uint32_t subType = 0;
  bool themed = false;
  ImageSource image;
  int16_t focus[5] = {-1, -1, -1, -1, -1};
  uint8_t alpha = 100;
  uint32_t binding = 0;
  bool hasText = false;
  TextBlock text;
  uint32_t count = 0;                                       // items of a variable record
  std::string layoutText;                                   // UTF-8; empty: none
  std::vector<std::pair<std::string, ImageSource>> images;  // named image fields
  std::vector<std::pair<std::string, std::vector<int16_t>>> rects;
  std::vector<std::pair<std::string, uint32_t>> words;
  std::vector<Element> elements;                            // embedded records by slot name
  std::vector<std::pair<uint32_t, ImageSource>> stripItems;  // item strip: state key and image, at most count
};

// A record embedded in a control under its slot name, read as a pair (a
// std::pair would need Control complete where Control names it).
struct Element {
  std::string first;  // slot name
  Control second;
  Element(std::string slot, Control record) : first(std::move(slot)), second(std::move(record)) {}
};

struct Layer {
  uint32_t userValue = 0;
  std::string name;
  int16_t bounds[4] = {0, 0, 0, 0};
  uint32_t id = 0;
  bool owned = false;
  std::vector<Control> controls;
  int64_t claimedCount = -1;  // record count written when not -1 (damaged layouts for tests)
};

struct Layout {
  std::string entry;  // "A1"
  uint32_t pageId = 0;
  std::string pageName;
  int16_t width = 0;
  int16_t height = 0;
  uint32_t widgetCount = 0;
  std::vector<Layer> layers;
  bool badDigest = false;  // the entry's stored digest does not match (tests)
};

struct ThemeItem {
  uint32_t key = 0;
  uint32_t day = 0;
  uint32_t night = 0;
};

struct Package {
  uint16_t width = 800;
  uint16_t height = 480;
  bool entryTable = true;
  uint32_t sectionKind = 1;
  std::vector<ThemeItem> theme;
  std::vector<Layout> layouts;
};

// The size of a control record of that type (0 for types without one).
uint32_t RecordSize(const Control& control);
// A control record; an embedded element whose slot the type does not have, or
// an unknown field name, is an error (empty result, message in *error).
std::vector<uint8_t> WriteRecord(const Control& control, std::string* error);
std::vector<uint8_t> WriteLayoutBlob(const Layout& layout, std::string* error);
// The package file; with no entry table the blobs go beside it as ENTRY.lay.
bool WritePackage(const Package& package, const std::string& path, std::string* error);
// Adds the description's statements to *package, so several descriptions
// build one package. A layout entry may be described twice (tests write
// damaged first copies); the uipack program refuses that.
bool ParseDescription(const std::string& text, Package* package, std::string* error);

}  // namespace uipack
