// Pen strokes from a font glyph: the glyph is rendered with FreeType,
// thinned to one-pixel lines and traced into strokes written the way a hand
// would (left to right, top to bottom, through crossings). The model tool
// trains on them; the tests write characters of another font with them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace hwrmodel {

class GlyphFont {
 public:
  GlyphFont(const std::string& path, int faceIndex = 0);
  ~GlyphFont();
  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;
  bool ok() const { return face_ != nullptr; }
  bool has(uint32_t code) const;
  // The glyph as a bitmap of size x size (1 ink), centred; false without it.
  bool render(uint32_t code, int size, std::vector<uint8_t>& bitmap) const;

 private:
  FT_LibraryRec_* lib_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

struct Stroke {
  std::vector<std::pair<int, int>> points;
};

// Thins a size x size bitmap in place (Zhang-Suen).
void ThinBitmap(std::vector<uint8_t>& bitmap, int size);
// Traces a thinned bitmap into strokes in writing order.
std::vector<Stroke> TraceStrokes(const std::vector<uint8_t>& bitmap, int size);

// Pen-shape distortion of written strokes.
struct Jitter {
  std::mt19937* rng = nullptr;  // null: none
  double scale = 0.08;          // random scale and shear
  int wobble = 2;               // pad units each point may move
};

// The recogniser's input for the strokes: pad units (scale per bitmap
// pixel), every second pixel kept, stroke ends and the input end.
std::vector<int16_t> StrokesToInput(const std::vector<Stroke>& strokes, int scale, const Jitter& jitter = {});

// Render, thin and trace; empty when the glyph is missing.
std::vector<Stroke> GlyphStrokes(const GlyphFont& font, uint32_t code);
// The strokes as the recogniser's input (the glyph tracer's pad scale).
std::vector<int16_t> GlyphStrokesInput(const std::vector<Stroke>& strokes, const Jitter& jitter = {});
// Render, thin, trace and convert in one; empty when the glyph is missing.
std::vector<int16_t> GlyphInput(const GlyphFont& font, uint32_t code, const Jitter& jitter = {});
}  // namespace hwrmodel
