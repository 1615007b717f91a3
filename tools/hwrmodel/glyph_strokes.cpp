// Glyph rendering, thinning and stroke tracing.
#include "glyph_strokes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hwrmodel {

namespace {
// With these values the em box takes 40 pixels, and the last bitmap column, 47, lands at 188 pad
// units before StrokesToInput adds its offset.
constexpr int kRenderSize = 48;
constexpr int kPadScale = 4;
}  // namespace

GlyphFont::GlyphFont(const std::string& path, int faceIndex) {
  // Any failure here leaves face_ null, so ok() and has() answer false and the destructor skips
  // what was never opened.
  if (FT_Init_FreeType(&lib_) != 0) {
    lib_ = nullptr;
    return;
  }
  if (FT_New_Face(lib_, path.c_str(), faceIndex, &face_) != 0) face_ = nullptr;
}

GlyphFont::~GlyphFont() {
  // The face goes first, because FT_Done_FreeType also destroys the library's remaining faces and
  // face_ would then dangle.
  if (face_ != nullptr) FT_Done_Face(face_);
  if (lib_ != nullptr) FT_Done_FreeType(lib_);
}

bool GlyphFont::has(uint32_t code) const { return face_ != nullptr && FT_Get_Char_Index(face_, code) != 0; }

// Although const, this changes the face's pixel size and glyph slot, so two threads must not
// render with one GlyphFont at the same time.
bool GlyphFont::render(uint32_t code, int size, std::vector<uint8_t>& bitmap) const {
  if (!has(code)) return false;
  const int inner = size - 8;
  if (FT_Set_Pixel_Sizes(face_, 0, inner) != 0) return false;
  if (FT_Load_Char(face_, code, FT_LOAD_RENDER) != 0) return false;
  const FT_Bitmap& b = face_->glyph->bitmap;
  // A blank glyph such as a space counts as missing, although has() is true for it.
  if (b.rows == 0 || b.width == 0) return false;
  bitmap.assign(static_cast<size_t>(size) * size, 0);
  // Keep the glyph's place in its em box: the baseline sits at 7/8 of it.
  const int left = face_->glyph->bitmap_left + 4;
  // For size 48 the baseline falls at 4 + 35 = 39, so a glyph with bitmap_top 33 starts in row 6.
  const int top = 4 + inner * 7 / 8 - face_->glyph->bitmap_top;
  for (unsigned r = 0; r < b.rows; ++r)
    for (unsigned c = 0; c < b.width; ++c) {
      const int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
      // Parts outside the box are cut off, and a border of one pixel stays blank.
      if (x < 1 || y < 1 || x >= size - 1 || y >= size - 1) continue;
      // The pitch is the signed byte distance between rows and can differ from the width; the cast
      // of r keeps the product signed.
      const uint8_t v = b.buffer[static_cast<int>(r) * b.pitch + static_cast<int>(c)];
      if (v >= 128) bitmap[static_cast<size_t>(y) * size + x] = 1;
    }
  return true;
}

// Repeats both passes until neither removes a pixel. Cells must be exactly 0 or 1, since the
// neighbours are summed and multiplied.
void ThinBitmap(std::vector<uint8_t>& img, int size) {
  auto at = [&](int x, int y) -> int {
    return x < 0 || y < 0 || x >= size || y >= size ? 0 : img[static_cast<size_t>(y) * size + x];
  };
  std::vector<size_t> clear;
  for (bool changed = true; changed;) {
    changed = false;
    for (int pass = 0; pass < 2; ++pass) {
      // Removals are collected and applied after the scan, so each decision in a pass sees the
      // same image; clearing at once would make the result depend on scan order.
      clear.clear();
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          if (!at(x, y)) continue;
          // Clockwise from north: p[0] is north, p[2] east, p[4] south, p[6] west.
          const int p[8] = {at(x, y - 1), at(x + 1, y - 1), at(x + 1, y), at(x + 1, y + 1),
                            at(x, y + 1), at(x - 1, y + 1), at(x - 1, y), at(x - 1, y - 1)};
          int b = 0, a = 0;
          for (int i = 0; i < 8; ++i) {
            b += p[i];
            if (!p[i] && p[(i + 1) % 8]) ++a;
          }
          // Line ends (b below 2) and inner pixels (b above 6) stay, and so do pixels that join
          // separate parts: inside a horizontal line only p[2] and p[6] are set, which gives a =
          // 2.
          if (b < 2 || b > 6 || a != 1) continue;
          // The first pass peels south and east edges and north-west corners, the second the
          // opposite ones, so a line shrinks towards its middle.
          if (pass == 0 && (p[0] * p[2] * p[4] != 0 || p[2] * p[4] * p[6] != 0)) continue;
          if (pass == 1 && (p[0] * p[2] * p[6] != 0 || p[0] * p[4] * p[6] != 0)) continue;
          clear.push_back(static_cast<size_t>(y) * size + x);
        }
      for (size_t i : clear) img[i] = 0;
      if (!clear.empty()) changed = true;
    }
  }
}

namespace {
// Directions run clockwise on screen from east. Even indices are straight and odd ones diagonal,
// which walk() uses for its bonus.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

struct Tracer {
  const std::vector<uint8_t>& img;
  int size;
  std::vector<uint8_t> seen;

  bool ink(int x, int y) const {
    return x >= 0 && y >= 0 && x < size && y < size && img[static_cast<size_t>(y) * size + x] != 0;
  }
  // There is no bounds check here, so callers test ink() first.
  bool visited(int x, int y) const { return seen[static_cast<size_t>(y) * size + x] != 0; }
  int degree(int x, int y) const {
    int n = 0;
    for (int d = 0; d < 8; ++d) n += ink(x + kDx[d], y + kDy[d]);
    return n;
  }

  // Walks from (x, y) along unvisited ink, choosing the straightest way on.
  Stroke walk(int x, int y) {
    Stroke s;
    s.points.push_back({x, y});
    seen[static_cast<size_t>(y) * size + x] = 1;
    // Heading; a loop is started from its top going left (anticlockwise, as written).
    double hx = -1, hy = 0.5;
    for (int steps = 0; steps < size * size; ++steps) {
      int best = -1;
      double bestScore = -2;
      auto consider = [&](int d, double bonus) {
        const double len = std::hypot(kDx[d], kDy[d]);
        const double h = std::hypot(hx, hy);
        const double cosine = (kDx[d] * hx + kDy[d] * hy) / (len * h);
        const double score = cosine + bonus;
        if (score > bestScore) {
          bestScore = score;
          best = d;
        }
      };
      for (int d = 0; d < 8; ++d) {
        const int nx = x + kDx[d], ny = y + kDy[d];
        // The small bonus settles near ties between a straight and a diagonal step in favour of
        // the straight one.
        if (ink(nx, ny) && !visited(nx, ny)) consider(d, (d % 2 == 0) ? 0.01 : 0.0);
      }
      int nx, ny;
      // After more than four points, a turn sharper than about 107 degrees (cosine -0.3) is
      // refused at a branching pixel; at a plain corner with two ink neighbours it is still
      // followed.
      if (best >= 0 && !(s.points.size() > 4 && bestScore < -0.3 && degree(x, y) > 2)) {
        nx = x + kDx[best];
        ny = y + kDy[best];
      } else {
        // Through a crossing already drawn: a visited junction pixel with an
        // unvisited pixel straight beyond it.
        bool crossed = false;
        const double h = std::hypot(hx, hy);
        if (h > 0) {
          for (int d = 0; d < 8 && !crossed; ++d) {
            const int jx = x + kDx[d], jy = y + kDy[d];
            if (!ink(jx, jy) || !visited(jx, jy)) continue;
            for (int e = 0; e < 8 && !crossed; ++e) {
              const int kx = jx + kDx[e], ky = jy + kDy[e];
              if (!ink(kx, ky) || visited(kx, ky)) continue;
              const double cx = kx - x, cy = ky - y;
              // A cosine above 0.8 means within about 37 degrees of the heading. The junction
              // pixel is added to this stroke too, so both crossing strokes contain it.
              if ((cx * hx + cy * hy) / (std::hypot(cx, cy) * h) > 0.8) {
                s.points.push_back({jx, jy});
                nx = kx;
                ny = ky;
                crossed = true;
              }
            }
          }
        }
        if (!crossed) break;
      }
      seen[static_cast<size_t>(ny) * size + nx] = 1;
      // The heading is a fading sum of steps, so one jagged pixel hardly turns it: after a long
      // run east it is near (2.5, 0), and one step south makes it (1.5, 1).
      hx = 0.6 * hx + (nx - x);
      hy = 0.6 * hy + (ny - y);
      x = nx;
      y = ny;
      s.points.push_back({x, y});
    }
    return s;
  }
};
}  // namespace

std::vector<Stroke> TraceStrokes(const std::vector<uint8_t>& img, int size) {
  Tracer t{img, size, std::vector<uint8_t>(img.size(), 0)};
  // Line ends start first, so open strokes are traced from a tip; closed loops and leftover
  // branches follow from the other pixels.
  std::vector<std::pair<int, int>> ends, others;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (!t.ink(x, y)) continue;
      (t.degree(x, y) <= 1 ? ends : others).push_back({x, y});
    }
  std::vector<Stroke> strokes;
  auto run = [&](const std::vector<std::pair<int, int>>& starts) {
    for (auto [x, y] : starts) {
      // An earlier walk may already have arrived here from the other end.
      if (t.visited(x, y)) continue;
      Stroke s = t.walk(x, y);
      strokes.push_back(std::move(s));
    }
  };
  run(ends);
  run(others);
  // Spurs (short bits touching other ink) go; isolated dots stay.
  std::vector<Stroke> kept;
  for (Stroke& s : strokes) {
    // A pixel counts as touching when it has more than 0, 2 or 3 ink neighbours in a stroke of 1,
    // 2 or 3 points.
    if (s.points.size() < 4) {
      bool touches = false;
      for (auto [x, y] : s.points)
        if (t.degree(x, y) > static_cast<int>(s.points.size()) - 1 + (s.points.size() == 1 ? 0 : 1)) touches = true;
      // A glyph's only stroke is kept however short, so the result does not become empty.
      if (touches && strokes.size() > 1) continue;
      if (s.points.size() == 1) s.points.push_back({s.points[0].first + 1, s.points[0].second});
    }
    // Written direction: left to right when flat, else top to bottom.
    const int dx = s.points.back().first - s.points.front().first;
    // With dx = -10 and dy = 3 the stroke is flat (10 > 6) and gets reversed; with dx = -5 and dy
    // = 4 it already runs downwards and stays.
    const int dy = s.points.back().second - s.points.front().second;
    if ((std::abs(dx) > 2 * std::abs(dy) && dx < 0) || (std::abs(dx) <= 2 * std::abs(dy) && dy < 0))
      std::reverse(s.points.begin(), s.points.end());
    kept.push_back(std::move(s));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Stroke& a, const Stroke& b) {
    const auto& pa = a.points.front();
    const auto& pb = b.points.front();
    // Starts are compared by bands of six rows, so rows 6 and 11 are ordered by x while 5 and 6
    // are not. Fixed bands keep the ordering consistent for the sort, which a plain distance test
    // would not.
    if (pa.second / 6 != pb.second / 6) return pa.second / 6 < pb.second / 6;
    return pa.first < pb.first;
  });
  return kept;
}

std::vector<int16_t> StrokesToInput(const std::vector<Stroke>& strokes, int scale, const Jitter& jitter) {
  double a = 1, b = 0, c = 0, d = 1;
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  if (jitter.rng != nullptr) {
    // One scale and shear is drawn for the whole character, so its strokes keep their places
    // relative to each other.
    a = 1 + jitter.scale * u(*jitter.rng);
    d = 1 + jitter.scale * u(*jitter.rng);
    b = jitter.scale * u(*jitter.rng);
    c = jitter.scale * 0.5 * u(*jitter.rng);
  }
  std::vector<int16_t> out;
  for (const Stroke& s : strokes) {
    const size_t n = s.points.size();
    for (size_t i = 0; i < n; ++i) {
      // The last point is kept even at an odd index, so the stroke keeps its full length: six
      // points give 0, 2, 4 and 5.
      if (i % 2 == 1 && i + 1 != n) continue;
      double x = s.points[i].first * scale, y = s.points[i].second * scale;
      double X = a * x + b * y, Y = c * x + d * y;
      if (jitter.rng != nullptr && jitter.wobble > 0) {
        X += jitter.wobble * u(*jitter.rng);
        Y += jitter.wobble * u(*jitter.rng);
      }
      // The offset keeps coordinates clear of the -1 and -2 markers: at pad scale 4 the default
      // shear can move a point by about -15.
      out.push_back(static_cast<int16_t>(std::lround(X + 100)));
      out.push_back(static_cast<int16_t>(std::lround(Y + 100)));
    }
    out.push_back(-1);
    out.push_back(-1);
  }
  out.push_back(-2);
  out.push_back(-2);
  return out;
}

std::vector<Stroke> GlyphStrokes(const GlyphFont& font, uint32_t code) {
  std::vector<uint8_t> bitmap;
  if (!font.render(code, kRenderSize, bitmap)) return {};
  ThinBitmap(bitmap, kRenderSize);
  return TraceStrokes(bitmap, kRenderSize);
}

std::vector<int16_t> GlyphStrokesInput(const std::vector<Stroke>& strokes, const Jitter& jitter) {
  // No strokes give an empty vector, not a lone end marker, so callers can test empty().
  if (strokes.empty()) return {};
  return StrokesToInput(strokes, kPadScale, jitter);
}

std::vector<int16_t> GlyphInput(const GlyphFont& font, uint32_t code, const Jitter& jitter) {
  return GlyphStrokesInput(GlyphStrokes(font, code), jitter);
}
}  // namespace hwrmodel
