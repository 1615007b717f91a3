#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "picture_text.h"
#include "source_lines.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace shelldata {
namespace {

// Picture package header fields.
constexpr size_t kPkgHeader = 80;
constexpr size_t kPkgDigest = 0;
constexpr size_t kPkgIndexOffset = 60;
constexpr size_t kPkgEntryCount = 64;
constexpr size_t kPkgDigestExtra = 68;
// Index record: id, offset of its picture record (right behind, in the same
// record), then the 16-byte picture record.
constexpr size_t kIndexRecord = 24;
constexpr size_t kIndexId = 0;
constexpr size_t kIndexRecordAt = 4;
constexpr size_t kIndexPicture = 8;
constexpr size_t kPicWidth = 0, kPicHeight = 2, kPicOffset = 4, kPicSize = 8, kPicF0 = 12;
constexpr size_t kPictureRecord = 16;

// Coded-picture file: format mark, descriptors of 12 bytes (reserved, count,
// entries' offset) from 60, the fourteenth at 288; 16-byte entries.
constexpr size_t kCodedHeader = 312;
constexpr size_t kCodedMark = 44;
constexpr uint32_t kCodedFormat3 = 0x0BFE3CFB;
constexpr size_t kCodedDescriptors = 60;
constexpr size_t kCodedDescriptor = 12;
constexpr size_t kCodedDescCount = 4, kCodedDescOffset = 8;
constexpr int kSymbolDescriptor = 2;  // the table of category-1 symbols (type 10)
constexpr size_t kCodedEntry = 16;
constexpr size_t kEntryCode = 0, kEntryWidth = 4, kEntryHeight = 6, kEntrySize = 8, kEntryOffset = 12;

constexpr int kMaxSide = 512;

const char* const kLibraryNames[6] = {"QuelvardNaviMain.dll",  "QuelvardNaviMain1.dll", "QuelvardNaviMain2.dll",
                                      "QuelvardNaviMain3.dll", "QuelvardNaviMain4.dll", "HelpMain.dll"};

bool Colour(const std::string& word, uint16_t* out) {
  if (word.size() != 6) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 16);
  if (end == nullptr || *end != '\0') return false;
  *out = rgb565(static_cast<uint32_t>(v));
  return true;
}

bool ShapeOf(const std::string& word, Shape* shape) {
  if (word == "solid")
    *shape = Shape::Solid;
  else if (word == "disc")
    *shape = Shape::Disc;
  else if (word == "arrow")
    *shape = Shape::Arrow;
  else if (word == "pointer")
    *shape = Shape::Pointer;
  else
    return false;
  return true;
}

void AppendPixels(std::vector<uint8_t>* out, const std::vector<uint16_t>& pixels) {
  for (uint16_t px : pixels) {
    out->push_back(static_cast<uint8_t>(px));
    out->push_back(static_cast<uint8_t>(px >> 8));
  }
}

// Whether p lies in the triangle abc (either winding).
bool InTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
  const double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  const double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
  const double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

}  // namespace

const char* library_file_name(int index) { return index >= 0 && index < 6 ? kLibraryNames[index] : nullptr; }

DrawnPicture draw_picture(uint32_t id, int32_t width, int32_t height, Shape shape, uint16_t fill, uint16_t frame,
                          int heading) {
  DrawnPicture p;
  p.id = id;
  p.width = width;
  p.height = height;
  p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kColourKey);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  const double r = std::min(width, height) / 2.0;
  // The arrow: a tip, two back corners and a notch, turned to the heading.
  const double a = heading * M_PI / 180.0, s = std::sin(a), c = std::cos(a);
  auto turn = [&](double x, double y, double* ox, double* oy) {
    *ox = cx + x * c - y * s;
    *oy = cy + x * s + y * c;
  };
  double tx, ty, lx, ly, rx, ry, nx, ny;
  turn(0, -0.95 * r, &tx, &ty);
  turn(-0.7 * r, 0.8 * r, &lx, &ly);
  turn(0.7 * r, 0.8 * r, &rx, &ry);
  turn(0, 0.35 * r, &nx, &ny);
  auto inside = [&](double x, double y) -> bool {
    if (x < 0 || y < 0 || x > width - 1 || y > height - 1) return false;
    if (shape == Shape::Disc) return std::hypot(x - cx, y - cy) <= r - 0.5;
    if (shape == Shape::Pointer) {
      const double body = height * 4 / 5;
      if (y < body) return true;
      // The tail narrows from the whole width to the middle of the last row.
      const double half = (width / 2.0) * (height - 1 - y) / std::max(1.0, height - 1 - body);
      return std::abs(x - cx) <= half;
    }
    // The arrow: tip, right corner and notch; tip, notch and left corner.
    return InTriangle(tx, ty, rx, ry, nx, ny, x, y) || InTriangle(tx, ty, nx, ny, lx, ly, x, y);
  };
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint16_t& px = p.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      if (shape == Shape::Solid) {
        const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        px = edge ? frame : fill;
      } else if (inside(x, y)) {
        // A one-pixel frame: points inside whose neighbours are not all inside.
        const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
        px = edge ? frame : fill;
      }
    }
  return p;
}

bool parse_pictures(const std::string& text, PictureSource* out, std::string* error) {
  *out = PictureSource{};
  int library = 0;
  std::map<int, std::set<uint32_t>> seen;
  return for_each_source_line(text, error, [&](std::istringstream& words, const std::string& kind, const auto& fail) {
    if (kind == "library") {
      if (!(words >> library) || library < 0 || library > 5) return fail("library 0 to 5");
      return true;
    }
    if (kind == "faces") {
      FacesRequest r;
      r.library = library;
      if (!(words >> r.dir)) return fail("faces DIR TOP BOTTOM PRESSED_TOP PRESSED_BOTTOM FRAME FOCUS TEXT");
      for (uint32_t& c : r.colours) {
        std::string word;
        char* end = nullptr;
        if (!(words >> word) || word.size() != 6) return fail("faces: seven colours RRGGBB");
        c = static_cast<uint32_t>(std::strtoul(word.c_str(), &end, 16));
        if (*end != '\0') return fail("faces: seven colours RRGGBB");
      }
      for (const FacesRequest& other : out->faces)
        if (other.library == library) return fail("faces twice in one library");
      out->faces.push_back(r);
      return true;
    }
    if (kind == "digits" || kind == "text") {
      long long id = 0;
      TextRequest r;
      r.library = library;
      std::string colour, overWord, over;
      if (!(words >> id >> r.width >> r.height >> r.size >> colour >> overWord >> over) || overWord != "over")
        return fail(kind + (kind == "text" ? " ID W H SIZE RRGGBB over RRGGBB \"TEXT\""
                                           : " BASE W H SIZE RRGGBB over RRGGBB"));
      uint16_t unused = 0;
      if (!Colour(colour, &unused) || !Colour(over, &unused)) return fail("colour RRGGBB");
      r.rgb = static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16));
      r.over = static_cast<uint32_t>(std::strtoul(over.c_str(), nullptr, 16));
      if (r.width <= 0 || r.height <= 0 || r.width > kMaxSide || r.height > kMaxSide) return fail("size 1 to 512");
      if (r.size < 6 || r.size > 200) return fail("text size 6 to 200");
      const long long last = kind == "digits" ? id + 9000 : id;
      if (id <= 0 || last > 599999999LL) return fail("id out of range");
      std::vector<std::string> texts;
      if (kind == "text") {
        std::string rest;
        std::getline(words, rest);
        const size_t open = rest.find('"'), close = rest.rfind('"');
        if (open == std::string::npos || close <= open + 1) return fail("text in double quotes");
        texts.push_back(rest.substr(open + 1, close - open - 1));
      } else {
        for (char d = '0'; d <= '9'; ++d) texts.emplace_back(1, d);
      }
      for (size_t k = 0; k < texts.size(); ++k) {
        r.id = static_cast<uint32_t>(id + 1000LL * static_cast<long long>(k));
        if (!seen[library].insert(r.id).second) return fail("picture id twice in one library");
        r.utf8 = texts[k];
        out->texts.push_back(r);
      }
      return true;
    }
    long long id = 0;
    int32_t w = 0, h = 0;
    std::string shapeWord, colour, frameColour;
    Shape shape = Shape::Solid;
    if (kind == "headings" || kind == "vehicles") {
      if (!(words >> w >> h >> colour)) return fail(kind + " W H RRGGBB [frame RRGGBB]");
      shapeWord = "arrow";
    } else if (kind == "picture" || kind == "symbol") {
      if (!(words >> id >> w >> h >> shapeWord >> colour)) return fail(kind + " ID W H SHAPE RRGGBB [frame RRGGBB]");
      if (id <= 0 || id > (kind == "symbol" ? 9999999LL : 599999999LL)) return fail("id out of range");
    } else {
      return fail("unknown line");
    }
    uint16_t fill = 0, frame = 0;
    if (!ShapeOf(shapeWord, &shape)) return fail("shape solid, disc, arrow or pointer");
    if (!Colour(colour, &fill)) return fail("colour RRGGBB");
    frame = fill;
    std::string word;
    if (words >> word && word == "frame") {
      if (!(words >> frameColour) || !Colour(frameColour, &frame)) return fail("frame RRGGBB");
      if (!(words >> word)) word.clear();
    }
    if (!word.empty()) {
      // A label of a library picture: its text drawn over the shape later,
      // with the caption font.
      LabelRequest label;
      std::string labelColour, rest;
      uint16_t unused = 0;
      if (word != "label" || kind != "picture" || !(words >> labelColour) || !Colour(labelColour, &unused))
        return fail("picture ID W H SHAPE RRGGBB [frame RRGGBB] [label RRGGBB \"TEXT\"]");
      std::getline(words, rest);
      const size_t open = rest.find('"'), close = rest.rfind('"');
      if (open == std::string::npos || close <= open + 1) return fail("label text in double quotes");
      label.library = library;
      label.id = static_cast<uint32_t>(id);
      label.rgb = static_cast<uint32_t>(std::strtoul(labelColour.c_str(), nullptr, 16));
      label.utf8 = rest.substr(open + 1, close - open - 1);
      out->labels.push_back(label);
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return fail("size 1 to 512");
    auto twice = [&](uint32_t pictureId) { return !seen[library].insert(pictureId).second; };
    if (kind == "headings") {
      if (twice(kHeadingIdBase)) return fail("headings twice in one library");
      for (int k = 0; k < kHeadingSteps; ++k)
        out->libraries[library].push_back(
            draw_picture(kHeadingIdBase + static_cast<uint32_t>(k) * kHeadingIdStep, w, h, shape, fill, frame, 2 * k));
    } else if (kind == "vehicles") {
      if (twice(kVehicleIdBase)) return fail("vehicles twice in one library");
      for (int k = 0; k < kVehicleSteps; ++k)
        out->libraries[library].push_back(
            draw_picture(kVehicleIdBase + static_cast<uint32_t>(k) * kVehicleIdStep, w, h, shape, fill, frame, 5 * k));
    } else if (kind == "picture") {
      if (twice(static_cast<uint32_t>(id))) return fail("picture id twice in one library");
      out->libraries[library].push_back(draw_picture(static_cast<uint32_t>(id), w, h, shape, fill, frame));
    } else {
      out->symbols.push_back(draw_picture(static_cast<uint32_t>(id), w, h, shape, fill, frame));
    }
    return true;
  });
}

bool draw_text_picture(const TextRequest& r, const char* fontFile, DrawnPicture* out) {
  DrawnPicture p;
  p.id = r.id;
  p.width = r.width;
  p.height = r.height;
  const uint16_t under = rgb565(r.over);
  p.pixels.assign(static_cast<size_t>(r.width) * static_cast<size_t>(r.height), under);
  if (!draw_caption({p.width, p.height, &p.pixels}, 0, 0, r.width, r.height, r.size, r.rgb, r.utf8, fontFile))
    return false;
  // Only the glyphs are drawn: the rest shows what the picture stands on.
  for (uint16_t& px : p.pixels)
    if (px == under) px = kColourKey;
  *out = std::move(p);
  return true;
}

int draw_picture_labels(PictureSource* source, const char* fontFile) {
  int drawn = 0;
  for (const LabelRequest& r : source->labels)
    for (DrawnPicture& p : source->libraries[r.library]) {
      if (p.id != r.id) continue;
      // The text centred on the picture, three fifths of its height tall.
      const int32_t size = std::max(6, p.height * 3 / 5);
      if (draw_caption({p.width, p.height, &p.pixels}, 0, 0, p.width, p.height, size, r.rgb, r.utf8, fontFile))
        ++drawn;
      break;
    }
  return drawn;
}

std::vector<uint8_t> write_picture_package(std::vector<DrawnPicture> pictures) {
  std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  std::vector<uint8_t> file(kPkgHeader, 0);
  std::vector<uint32_t> offsets;
  for (const DrawnPicture& p : pictures) {
    offsets.push_back(static_cast<uint32_t>(file.size()));
    AppendPixels(&file, p.pixels);
  }
  while (file.size() % 4) file.push_back(0);
  const uint32_t indexOffset = static_cast<uint32_t>(file.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    const DrawnPicture& p = pictures[i];
    const size_t rec = file.size();
    file.resize(rec + kIndexRecord, 0);
    uint8_t* r = file.data() + rec;
    wr_u32(r + kIndexId, p.id);
    wr_u32(r + kIndexRecordAt, static_cast<uint32_t>(rec + kIndexPicture));
    uint8_t* pic = r + kIndexPicture;
    wr_u16(pic + kPicWidth, static_cast<uint16_t>(p.width));
    wr_u16(pic + kPicHeight, static_cast<uint16_t>(p.height));
    wr_u32(pic + kPicOffset, offsets[i]);
    wr_u32(pic + kPicSize, static_cast<uint32_t>(p.pixels.size() * 2));
    pic[kPicF0] = 0;  // stored, not compressed
  }
  const uint32_t count = static_cast<uint32_t>(pictures.size());
  // The digest covers the whole index: extra length + 16 x count bytes.
  const uint32_t extra = count * static_cast<uint32_t>(kIndexRecord - kPictureRecord);
  wr_u32(file.data() + kPkgIndexOffset, indexOffset);
  wr_u32(file.data() + kPkgEntryCount, count);
  wr_u32(file.data() + kPkgDigestExtra, extra);
  tmq_util_Md5(file.data() + indexOffset, static_cast<int32_t>(extra + kPictureRecord * count),
               file.data() + kPkgDigest);
  return file;
}

std::vector<uint8_t> write_symbol_file(std::vector<DrawnPicture> symbols) {
  std::sort(symbols.begin(), symbols.end(),
            [](const auto& a, const auto& b) { return static_cast<int32_t>(a.id) < static_cast<int32_t>(b.id); });
  std::vector<uint8_t> file(kCodedHeader, 0);
  wr_u32(file.data() + kCodedMark, kCodedFormat3);
  const size_t tableAt = file.size();
  file.resize(tableAt + kCodedEntry * symbols.size(), 0);
  for (size_t i = 0; i < symbols.size(); ++i) {
    const DrawnPicture& p = symbols[i];
    const uint32_t dataAt = static_cast<uint32_t>(file.size());
    AppendPixels(&file, p.pixels);
    uint8_t* e = file.data() + tableAt + kCodedEntry * i;
    wr_u32(e + kEntryCode, p.id);
    wr_u16(e + kEntryWidth, static_cast<uint16_t>(p.width));
    wr_u16(e + kEntryHeight, static_cast<uint16_t>(p.height));
    wr_u32(e + kEntrySize, static_cast<uint32_t>(p.pixels.size() * 2));
    wr_u32(e + kEntryOffset, dataAt);
  }
  uint8_t* d = file.data() + kCodedDescriptors + kCodedDescriptor * (kSymbolDescriptor - 1);
  wr_u32(d + kCodedDescCount, static_cast<uint32_t>(symbols.size()));
  wr_u32(d + kCodedDescOffset, static_cast<uint32_t>(tableAt));
  return file;
}

}  // namespace shelldata
