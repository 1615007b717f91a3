// shelldata's pictures: the resource libraries of the display resource sets
// (picture packages with an MD5-checked index) and the symbol picture file
// (coded pictures by code), drawn by the tool from a readable source.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace shelldata {

// The colour drawn where a picture is transparent (16-bit RGB565).
inline constexpr uint16_t kColourKey = 0xF81F;
// Picture ids of the vehicle arrows by heading: base + step x 100,000, one
// step per 2 degrees (180 steps), as the picture service forms them; the
// arrow of step k points at 2k degrees.
inline constexpr uint32_t kHeadingIdBase = 20100000;
inline constexpr uint32_t kHeadingIdStep = 100000;
inline constexpr int kHeadingSteps = 180;
// Picture ids of the HMI's 72 vehicle pictures of the 2-D north-up view:
// base + step x i, the arrow of entry i pointing at 5i degrees (clockwise from
// north).
inline constexpr uint32_t kVehicleIdBase = 1490000;
inline constexpr uint32_t kVehicleIdStep = 1000;
inline constexpr int kVehicleSteps = 72;

// A drawn 16-bit picture under its id (packages) or code (symbols).
struct DrawnPicture {
  uint32_t id = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> pixels;  // RGB565, rows top down
};

// Pictures source:
//   library N                          the pictures below go into library N (0..5)
//   picture ID W H SHAPE RRGGBB [frame RRGGBB] [label RRGGBB "TEXT"]
//                                      SHAPE: solid, disc, arrow
//   headings W H RRGGBB [frame RRGGBB]  the 180 vehicle arrows of the library
//   symbol CODE W H SHAPE RRGGBB [frame RRGGBB]  a map symbol (coded picture)
//   faces DIR TOP BOTTOM PRESSED_TOP PRESSED_BOTTOM FRAME FOCUS TEXT
//                                      the button faces of the UI data folder
//                                      DIR (relative to the source folder) in
//                                      these colours (RRGGBB), drawn into the
//                                      library by the tool (button_faces.h)
struct FacesRequest {
  int library = 0;
  int line = 0;
  std::string dir;
  uint32_t colours[7] = {};  // in the order of the statement
};
//   digits BASE W H SIZE RRGGBB over RRGGBB
//                                      the ten digit pictures BASE + 1000 x d
//                                      (d 0..9) of a readout, each the digit
//                                      drawn at pixel size SIZE, centred
//   text ID W H SIZE RRGGBB over RRGGBB "TEXT"
//                                      one short text (a unit, a point, a colon)
// Text pictures are drawn in the first colour, blended over the second (the
// colour of the bar they stand on); what the glyphs leave is transparent.
struct TextRequest {
  int library = 0;
  uint32_t id = 0;
  int32_t width = 0, height = 0, size = 0;
  uint32_t rgb = 0, over = 0;
  std::string utf8;
};
// A picture line may end in `label RRGGBB "TEXT"`: the text (a badge's
// number) drawn centred over the shape in that colour.
struct LabelRequest {
  int library = 0;
  uint32_t id = 0;
  uint32_t rgb = 0;
  std::string utf8;
};
struct PictureSource {
  std::map<int, std::vector<DrawnPicture>> libraries;
  std::vector<DrawnPicture> symbols;
  std::vector<FacesRequest> faces;
  std::vector<TextRequest> texts;
  std::vector<LabelRequest> labels;
};
bool parse_pictures(const std::string& text, PictureSource* out, std::string* error);

// Shapes the tool draws; an arrow points at `heading` degrees (clockwise from
// up). Outside the shape the picture holds kColourKey.
// Pointer: a map callout's pointer piece, the bubble's body over the top four
// fifths and a triangle below it whose tip is the bottom row's middle.
enum class Shape { Solid, Disc, Arrow, Pointer };
DrawnPicture draw_picture(uint32_t id, int32_t width, int32_t height, Shape shape, uint16_t fill, uint16_t frame,
                          int heading = 0);

// Draws the labels onto their library pictures; how many were drawn (fewer
// than asked when the font cannot be opened).
int draw_picture_labels(PictureSource* source, const char* fontFile);

// A text picture: false (nothing drawn) when the font cannot be opened.
bool draw_text_picture(const TextRequest& request, const char* fontFile, DrawnPicture* out);

// A picture package: 80-byte header (index digest, index offset, entry count,
// digest extra length), the pictures' pixels, then the index sorted by id.
std::vector<uint8_t> write_picture_package(std::vector<DrawnPicture> pictures);
// The coded-picture file (format 3) with the symbols in the table that map
// symbols are looked up in (category 1); the other tables are empty.
std::vector<uint8_t> write_symbol_file(std::vector<DrawnPicture> symbols);

// The library file names of the display resource sets (index 0..5).
const char* library_file_name(int index);
inline constexpr char kSymbolFileName[] = "quelvardpicsymbol.dll";

}  // namespace shelldata
