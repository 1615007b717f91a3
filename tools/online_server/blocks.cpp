/*
 * Answers a block request by walking its entries, unpacking the quad key of each and producing
 * either a PNG tile or an overlay block, with four zero bytes standing for absent. OpenBlocks must
 * run first: it sets up the grid, reads the features and, given a style, opens the renderer and
 * samples the land colour. The renderer has a data engine of its own beside the one used for
 * search answers, and both share one "current" slot, so drawing and teardown happen inside a
 * RenderWork. State lives in file-level globals without locking, so calls must come from one
 * thread at a time.
 */
#include "blocks.h"

#include <png.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/online_data.h"
#include "dal/data_path.h"
#include "render/map_render.h"
#include "tile/overlay/overlay_block.h"
#include "tile/view/tile_grid.h"
#include "util/byte_io.h"

namespace online_server {
namespace {

constexpr int32_t kTileSize = 256;
// The tile is cut from a larger drawing: the renderer leaves the rows and columns at
// an image's edge bare, which would show as seams between neighbouring tiles.
constexpr int32_t kTileMargin = 8;
// Byte offsets in the request record: 32 entries of 12 bytes from byte 12 end at 12 + 384 = 396,
// where the count is stored.
constexpr int kRecordCount = 396, kRecordEntries = 12, kEntrySize = 12, kMaxEntries = 32;
// Feature coordinates are whole numbers of this unit, so 1.5 degrees is 5400000, and 180 degrees
// still fits an int32_t.
constexpr double kUnitsPerDegree = 3600000.0;

// Null when no style was given; every tile request is then answered as absent.
std::unique_ptr<map_render::MapRenderer> g_renderer;
TmqDalWork* g_renderWork = nullptr;
TmqTileGrid g_grid{};
uint8_t g_land[3] = {0, 0, 0};
// While false, no pixel is made transparent, so black is not mistaken for the land colour.
bool g_haveLand = false;
std::vector<TmqOverlayFeature> g_features;

// The data engine of the tile renderer is current only while it draws.
struct RenderWork {
  // Initialised before the constructor's body runs, so it holds the engine that was current before
  // the switch.
  TmqDalWork* before = tmq_dal_current();
  RenderWork() { tmq_dal_set_current(g_renderWork); }
  ~RenderWork() { tmq_dal_set_current(before); }
};

void png_write(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Nothing to flush in memory, but libpng needs the function: given null it may fall back to its
// own flush, which expects a FILE.
void png_flush(png_structp) {}

bool encode_png(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failure in any later png call ends in this
  // branch, which frees both structs.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, png_write, png_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(rgba.data() + 4 * static_cast<size_t>(w) * y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The tile of the quad key drawn and encoded; false when it cannot be drawn.
bool draw_tile(const std::string& key, std::vector<uint8_t>* png, std::string* why) {
  // The drawing is 272 pixels square, 256 for the tile and 8 on each side, and is centred on the
  // tile so that the margins can be cut off evenly.
  int32_t tx = 0, ty = 0, zoom = 0;
  if (tmq_tile_QuadKeyToTile(&g_grid, key.c_str(), &tx, &ty, &zoom) == 0) return (*why = "bad quad key"), false;
  double lon0, lat0, lon1, lat1;
  tmq_tile_TileToLonLat(&g_grid, tx, ty, zoom, &lon0, &lat0, &lon1, &lat1);
  map_render::Options o;
  o.lat = (lat0 + lat1) / 2;
  o.lon = (lon0 + lon1) / 2;
  o.width = o.height = kTileSize + 2 * kTileMargin;
  o.depth = 32;
  o.scale = std::max(1, static_cast<int32_t>(tmq_tile_GridZoomToScale(&g_grid, zoom)));
  RenderWork held;
  std::string error;
  // The scale at which the tile's width fills the image: measured once, then drawn.
  if (!g_renderer->Draw(o, &error)) return (*why = error), false;
  int32_t xa = 0, xb = 0, y = 0;
  // Both edges are measured at the centre latitude. If the tile spans 512 pixels at scale 10000,
  // the new scale is 10000 * 512 / 256 = 20000, which halves it to 256. When an edge cannot be
  // placed, the first drawing is kept.
  if (g_renderer->PixelOf(o.lat, std::min(lon0, lon1), &xa, &y) && g_renderer->PixelOf(o.lat, std::max(lon0, lon1), &xb, &y) &&
      xb - xa > 0) {
    o.scale = std::max(1, static_cast<int32_t>(std::lround(o.scale * static_cast<double>(xb - xa) / kTileSize)));
    if (!g_renderer->Draw(o, &error)) return (*why = error), false;
  }
  const map_render::Image image = g_renderer->Pixels();
  if (image.width != o.width || image.height != o.height) return (*why = "odd image size"), false;
  std::vector<uint8_t> rgba(4 * static_cast<size_t>(kTileSize) * kTileSize);
  for (int32_t py = 0; py < kTileSize; ++py) {
    for (int32_t px = 0; px < kTileSize; ++px) {
      const uint8_t* p = image.At(px + kTileMargin, py + kTileMargin);
      uint8_t* q = &rgba[4 * (static_cast<size_t>(py) * kTileSize + px)];
      q[0] = p[0], q[1] = p[1], q[2] = p[2];
      // Only an exact match of all three channels becomes transparent; blended edge pixels stay
      // opaque.
      q[3] = g_haveLand && p[0] == g_land[0] && p[1] == g_land[1] && p[2] == g_land[2] ? 0 : 255;
    }
  }
  // The caller passes in the four-byte absent marker, and encoding appends, so without this the
  // PNG would start with those bytes.
  png->clear();
  return encode_png(rgba, kTileSize, kTileSize, png) || ((*why = "encoding failed"), false);
}

// The overlay block of a tile: the features with a point in the tile's rectangle.
std::vector<uint8_t> overlay_block(const std::string& key, int32_t* count) {
  int32_t tx = 0, ty = 0, zoom = 0;
  std::vector<TmqOverlayFeature> in;
  if (tmq_tile_QuadKeyToTile(&g_grid, key.c_str(), &tx, &ty, &zoom) != 0) {
    double lon0, lat0, lon1, lat1;
    tmq_tile_TileToLonLat(&g_grid, tx, ty, zoom, &lon0, &lat0, &lon1, &lat1);
    const double minX = std::min(lon0, lon1) * kUnitsPerDegree, maxX = std::max(lon0, lon1) * kUnitsPerDegree;
    const double minY = std::min(lat0, lat1) * kUnitsPerDegree, maxY = std::max(lat0, lat1) * kUnitsPerDegree;
    for (const TmqOverlayFeature& f : g_features) {
      // A feature goes with the tile of its first point, so that it is drawn once.
      if (f.points.empty()) continue;
      const TmqMapPoint& p = f.points.front();
      // Lower bounds are included and upper ones are not, so a point on the edge between two tiles
      // belongs to just one of them.
      if (p.x >= minX && p.x < maxX && p.y >= minY && p.y < maxY) in.push_back(f);
    }
  }
  *count = static_cast<int32_t>(in.size());
  return tmq_tile_WriteOverlayBlock(in);
}

std::u16string utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    // The lead byte gives the sequence length, and the length test keeps reads inside the string.
    // For example C3 A9 gives (3 << 6) | 41 = 233. A sequence cut off at the end is taken byte by
    // byte.
    if (c >= 0xF0 && i + 3 < s.size()) cp = (c & 7u) << 18 | (s[i + 1] & 63u) << 12 | (s[i + 2] & 63u) << 6 | (s[i + 3] & 63u), n = 4;
    else if (c >= 0xE0 && i + 2 < s.size()) cp = (c & 15u) << 12 | (s[i + 1] & 63u) << 6 | (s[i + 2] & 63u), n = 3;
    else if (c >= 0xC0 && i + 1 < s.size()) cp = (c & 31u) << 6 | (s[i + 1] & 63u), n = 2;
    if (cp < 0x10000) out.push_back(static_cast<char16_t>(cp));
    i += n;
  }
  return out;
}

// Lines "area|line|point ID LAT LON [LAT LON ...] [| NAME]"; # starts a comment.
bool read_features(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) return (*error = "the overlay features file " + path + " does not open"), false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::string name;
    // The name is cut off before the numbers are read, so digits in it cannot be taken for
    // coordinates.
    if (const size_t bar = line.find('|'); bar != std::string::npos) {
      name = line.substr(bar + 1);
      while (!name.empty() && name.front() == ' ') name.erase(name.begin());
      line.resize(bar);
    }
    std::istringstream words(line);
    std::string type;
    TmqOverlayFeature f;
    words >> type >> f.id;
    f.type = type == "area" ? 1 : type == "line" ? 2 : type == "point" ? 3 : 0;
    double lat, lon;
    // Reading stops at the first incomplete pair. The file has latitude first, while a point
    // stores longitude as x.
    while (words >> lat >> lon)
      f.points.push_back({static_cast<int32_t>(std::lround(lon * kUnitsPerDegree)),
                          static_cast<int32_t>(std::lround(lat * kUnitsPerDegree))});
    // An ID that is not a number also ends here: the failed read leaves the stream unable to
    // deliver any coordinates.
    if (f.type == 0 || f.points.empty())
      return (*error = path + ":" + std::to_string(number) + ": not a feature"), false;
    f.id2 = 1;
    f.name = utf16(name);
    g_features.push_back(std::move(f));
  }
  return true;
}

// The digits of a quad key as the engine's key maker packs them: the first
// sixteen in the id, most significant first, the rest in the last byte.
bool quad_digits(const TmqFeatureKey& k, std::string* out) {
  // Each digit takes two bits, so the id holds 16 and the last byte 4 more, hence the limit of 20.
  // With length 3 and id 6 (binary 00 01 10) the digits are "123".
  const int n = k.p5;
  if (n < 1 || n > 20) return false;
  out->clear();
  const int head = std::min(n, 16), tail = n - head;
  const uint32_t id = static_cast<uint32_t>(k.id);
  for (int i = head - 1; i >= 0; --i) out->push_back(static_cast<char>('1' + ((id >> (2 * i)) & 3u)));
  for (int i = tail - 1; i >= 0; --i) out->push_back(static_cast<char>('1' + ((k.p7 >> (2 * i)) & 3u)));
  return true;
}

}  // namespace

bool OpenBlocks(const std::string& data, const std::string& style, const std::string& overlay, std::string* error) {
  tmq_tile_InitTileGrid(&g_grid, kTileSize);
  if (!overlay.empty() && !read_features(overlay, error)) return false;
  if (style.empty()) return true;  // no tiles without a style
  // Opening the renderer can change the current engine. The one found afterwards is kept for
  // drawing, and the answers' engine is put back even when opening failed.
  TmqDalWork* answers = tmq_dal_current();
  g_renderer = std::make_unique<map_render::MapRenderer>();
  map_render::Options o;
  o.dataDir = data;
  o.styleDir = style;
  o.width = o.height = kTileSize + 2 * kTileMargin;
  o.depth = 32;
  const bool opened = g_renderer->Open(o, error);
  g_renderWork = tmq_dal_current();
  tmq_dal_set_current(answers);
  if (!opened) {
    g_renderer.reset();
    return false;
  }
  // The land colour: a view far from any of the data set's features.
  o.lat = 0.5;
  o.lon = 0.5;
  {
    // If this drawing fails, opening still succeeds and tiles are sent fully opaque.
    RenderWork held;
    if (g_renderer->Draw(o, error)) {
      const map_render::Image blank = g_renderer->Pixels();
      const uint8_t* p = blank.At(kTileSize / 2, kTileSize / 2);
      g_land[0] = p[0], g_land[1] = p[1], g_land[2] = p[2];
      g_haveLand = true;
    }
  }
  return true;
}

void CloseBlocks() {
  if (g_renderer != nullptr) {
    // The renderer is destroyed with its own engine current, and the previous engine returns at
    // the end of this block.
    RenderWork held;
    g_renderer.reset();
  }
  g_features.clear();
}

Reply AnswerBlocks(const uint8_t* body, size_t size) {
  Reply out;
  const ByteSpan rec(body, size);
  // Checked once here, so that the fixed offsets below can be read without further tests.
  if (!rec.has(0, kTmqOnlineBlockRecordBytes)) {
    out.status = 1;
    out.summary = "refused: a block request shorter than its record";
    return out;
  }
  // A negative count gives an empty reply, and one above 32 is cut to 32, which keeps the entries
  // from running into the count field.
  const int32_t count = std::clamp(rec.i32(kRecordCount), 0, kMaxEntries);
  std::vector<std::vector<uint8_t>> datas;
  std::vector<TmqFeatureKey> keys;
  std::string summary;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = kRecordEntries + int64_t{kEntrySize} * i;
    TmqFeatureKey k{rec.i32(at), rec.u8(at + 4), rec.u8(at + 5), rec.u8(at + 6), rec.u8(at + 7)};
    std::string digits;
    std::vector<uint8_t> data(4, 0);  // absent
    std::string what = "absent (kind " + std::to_string(k.kind) + ")";
    // A key of another kind or with a length outside 1 to 20 keeps the absent marker, so each
    // entry still gets a block, in request order, and the status stays 0.
    if ((k.kind == 16 || k.kind == 6) && quad_digits(k, &digits)) {
      if (k.kind == 16) {
        std::string why;
        // A failed drawing may leave partial output in the data, so the marker is written again.
        if (g_renderer != nullptr && draw_tile(digits, &data, &why)) what = "tile " + digits;
        else data.assign(4, 0), what = "no tile " + digits + (why.empty() ? "" : " (" + why + ")");
      } else {
        int32_t n = 0;
        data = overlay_block(digits, &n);
        what = "overlay " + digits + ": " + std::to_string(n) + " features";
      }
    }
    summary += (summary.empty() ? "" : ", ") + what;
    keys.push_back(k);
    datas.push_back(std::move(data));
  }
  // The blocks only point into the data vectors, which must stay alive and unchanged until the
  // reply is written.
  std::vector<TmqOnlineBlock> blocks;
  for (size_t i = 0; i < keys.size(); ++i)
    blocks.push_back({keys[i], datas[i].data(), static_cast<int32_t>(datas[i].size())});
  tmq_hc_WriteOnlineBlocks(&out.body, blocks);
  out.summary = "blocks: " + summary;
  return out;
}

}  // namespace online_server
