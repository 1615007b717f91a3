// One frame of a compiled data set drawn through the renderer's software path: the
// data engine opened on the data folder, the style files loaded, one map window of
// the chosen depth, the window prepared for the view and the software frame drawn.
// Shared by the render tool and the tests that check drawn maps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace map_render {

struct Options {
  std::string dataDir;   // compiled data set
  std::string styleDir;  // folder with the symbol and render style files
  double lat = 0;
  double lon = 0;
  int32_t scale = 10000;  // 1 : scale
  int32_t width = 800;
  int32_t height = 480;
  int32_t rotation = 0;  // degrees
  int32_t pitch = 0;     // degrees; above 0 draws the software perspective view
  bool night = false;
  int32_t depth = 16;  // bits per pixel: 16, 24 or 32
  bool arrows = false;  // one-way arrows on roads
  bool labels = false;  // road names, shields and POI names
  bool gl = false;      // the map drawn through OpenGL ES (the GL map scene) instead of the software frame
};

// Pixels of a drawn frame as 8-bit RGB, row by row.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A renderer with its data engine, style tables and window, reusable for several
// frames of one data set.
class MapRenderer {
 public:
  MapRenderer();
  ~MapRenderer();
  MapRenderer(const MapRenderer&) = delete;
  MapRenderer& operator=(const MapRenderer&) = delete;

  // Opens the data set and style and makes the window; false with a message.
  bool Open(const Options& options, std::string* error);
  // Draws a frame for the options' view (centre, scale, rotation, pitch, day or
  // night); the data folder, style, size and depth of Open stay. false with a message.
  bool Draw(const Options& view, std::string* error);
  // The window's pixels as RGB.
  Image Pixels() const;
  // The window pixel of a point (degrees), for checks of drawn places.
  bool PixelOf(double lat, double lon, int32_t* x, int32_t* y) const;
  // The map point (map units: degrees x 3,600,000) under a window pixel.
  bool MapOf(int32_t x, int32_t y, int32_t* mapX, int32_t* mapY) const;
  // The renderer record (TmqTileRenderer) and window index, for benchmarks and tests.
  void* renderer() const;
  int window() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Parses the command line of the render tool. false with a message (or with an
// empty message and *help set for --help).
bool ParseArguments(int argc, const char* const* argv, Options* options, std::string* output, bool* help,
                    std::string* error);
std::string Usage();
// Writes an RGB image as PNG; false with a message.
bool WritePng(const Image& image, const std::string& path, std::string* error);
// Reads an RGB or RGBA PNG into an image; false with a message.
bool ReadPng(const std::string& path, Image* image, std::string* error);

}  // namespace map_render
