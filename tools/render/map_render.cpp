// The render tool's drawing path and its command line.
#include "render/map_render.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dal/data_path/data_set_open.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/level_index.h"
#include "render/label_glyphs.h"
#include "core/core_block.h"
#include "platform/gl/gl_context.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_start.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/render/frame_context.h"
#include "tile/tile.h"

// Draws map frames off-screen and turns them into RGB images and PNG files. Open sets up the data
// engine, loads the style files and makes one window; Draw then renders a view either by software
// into that window's pixel buffer or through OpenGL ES, and Pixels converts the result to top-down
// RGB rows. Open has to succeed first, because the later calls reach the window through the
// renderer record it creates. ParseArguments fills the Options that drive all of this, and State's
// destructor undoes whatever part of Open was reached.
extern "C" int qgl_enable(TmqGlContext* context, void* host);

namespace map_render {

namespace {

// At this scale 180 degrees is 648,000,000 units, so every valid coordinate fits an int32_t.
constexpr double kUnitsPerDegree = 3600000.0;
constexpr int64_t kEngineHeap = 48 << 20;

// Rounds to the nearest unit instead of cutting off, so a degree value that is slightly low in
// binary does not land one unit short. 52.5 degrees becomes 189,000,000.
int32_t ToUnits(double degrees) { return static_cast<int32_t>(std::lround(degrees * kUnitsPerDegree)); }

// Any depth other than 16 or 24 counts as 32; ParseArguments lets only these three through.
int PixelType(int32_t depth) { return depth == 16 ? 2 : (depth == 24 ? 3 : 4); }

constexpr int kGlFrames = 3;         // one asks for the cells' meshes, the next ones take them over
constexpr uint8_t kGlAnyWindow = 3;  // GL draws flat windows as well as perspective ones
// The window size on its way to FillGlContext, whose second argument is not used. Draw sets both
// before it starts GL.
int16_t gGlWidth = 0, gGlHeight = 0;

// The wrapper fills a context of OpenGL ES 2.0 with an off-screen surface of the window's size.
int FillGlContext(TmqGlContext* c, void*) {
  c->configValue = 0;
  c->surfaceWidth = gGlWidth;
  c->surfaceHeight = gGlHeight;
  qgl_enable(c, nullptr);
  // Success is read from the mode in the context, not from what qgl_enable returns: a mode of 0 is
  // reported as failure.
  return c->mode != 0 ? 0 : -1;
}

}  // namespace

// Members are destroyed from last to first after the destructor's body has run, so engineMemory,
// declared first, is released last, when the engine's files are already closed.
struct MapRenderer::State {
  std::unique_ptr<uint64_t[]> engineMemory;
  std::unique_ptr<TmqTileRenderer> r;
  std::unique_ptr<TmqStyleTables> style;
  // Index into the renderer's window table. Valid windows start at 1, so 0 means that none was
  // made.
  int window = 0;
  // The depth the window was made with. Pixels goes by this one, since the options given to a
  // later Draw may name another.
  int32_t depth = 16;
  bool engineOpen = false;
  // The data engine is one per process: this renderer's work, and the one that
  // was current before it opened, made current again when this one closes.
  TmqDalWork* work = nullptr;
  TmqDalWork* previous = nullptr;
  TmqEngine engine{};
  // Set as soon as GL has started. It keeps Draw from starting GL again, sends Pixels to the GL
  // surface and tells the destructor to tear GL down.
  bool glStarted = false;

  // Unwinds in the reverse direction of Open and Draw: GL goes first, while the renderer record
  // its engine points to still exists, then the frame context, the windows, the work area and the
  // record's own contents. Each part is guarded, so a State left half built by a failed Open can
  // be destroyed too.
  ~State() {
    if (glStarted) tmq_ui_GlTeardown(&engine);
    if (r != nullptr && r->context != nullptr) tmq_tile_api_Free(r.get());
    if (r != nullptr) {
      tmq_tile_CloseAllWindows(r.get());
      // The work area came from this renderer's allocator, so it has to go back before the
      // renderer is freed. The pointer is cleared so that the calls below find no stale one.
      if (r->fillWorkArea != nullptr) {
        tmq_tile_Free(r.get(), r->fillWorkArea);
        r->fillWorkArea = nullptr;
      }
      tmq_tile_FreeMapDrawing(r.get());
      tmq_tile_FreeRenderer(r.get());
    }
    if (engineOpen) {
      // Closing takes no argument and acts on the current work, so this renderer's work is made
      // current for the call. Afterwards the earlier work returns only if this one was current:
      // with B opened after A, destroying B brings A back, while destroying A first leaves B
      // current.
      TmqDalWork* const current = tmq_dal_current();
      tmq_dal_set_current(work);
      tmq_dal_close_files();
      tmq_dal_set_current(current == work ? previous : current);
    }
  }
};

MapRenderer::MapRenderer() : s_(std::make_unique<State>()) {}
MapRenderer::~MapRenderer() = default;

// Null until Open has got as far as making the renderer record.
void* MapRenderer::renderer() const { return s_->r.get(); }
int MapRenderer::window() const { return s_->window; }

// The steps build on each other: engine, style tables, renderer, window, fill work area. A failure
// returns at once and leaves the finished steps in State, where the destructor releases them.
bool MapRenderer::Open(const Options& o, std::string* error) {
  if (!std::filesystem::is_directory(o.dataDir)) {
    *error = "no data set folder \"" + o.dataDir + "\"";
    return false;
  }
  const std::string symbol = o.styleDir + "/quelvardnavisymbol.dll", render = o.styleDir + "/quelvardnavirender.dll";
  if (!std::filesystem::is_regular_file(symbol) || !std::filesystem::is_regular_file(render)) {
    *error = "no style files in \"" + o.styleDir + "\" (quelvardnavisymbol.dll, quelvardnavirender.dll)";
    return false;
  }
  // One block holds all of the engine's memory: its work record, 24 level index entries, 64 KiB on
  // top and the heap.
  const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 +
                       kEngineHeap;
  // Allocated as 64-bit words for 8-byte alignment and zeroed by the trailing parentheses. The
  // extra word covers the remainder of the division: 20 bytes would give 20 / 8 + 1 = 3 words, or
  // 24 bytes.
  s_->engineMemory.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{s_->engineMemory.get(), size, o.dataDir.c_str(), nullptr, 0};
  // Has to be read before the set-up below, which changes the current work.
  s_->previous = tmq_dal_current();
  if (tmq_dal_init(&setup, nullptr) != 0) {
    *error = "the data engine cannot be set up on \"" + o.dataDir + "\"";
    return false;
  }
  // Set only after the set-up succeeded, so the destructor never closes files for an engine that
  // did not open.
  s_->engineOpen = true;
  s_->work = tmq_dal_current();
  tmq_tile_InstallRecordSizeHook();

  s_->style = std::make_unique<TmqStyleTables>();
  s_->style->settings.dpiX = 90;
  if (tmq_tile_LoadStyleFiles(s_->style.get(), symbol.c_str(), render.c_str()) != 0) {
    *error = "the style files in \"" + o.styleDir + "\" cannot be loaded";
    return false;
  }
  s_->r = std::make_unique<TmqTileRenderer>();
  TmqTileRenderer* r = s_->r.get();
  r->screenWidth = o.width;
  r->screenHeight = o.height;
  r->options = 1;  // map windows get a depth buffer
  if (tmq_tile_InitDefaults(r) != 0 || tmq_tile_InitMapDrawing(r) != 0) {
    *error = "the renderer cannot be set up";
    return false;
  }
  // The style must be attached before the next call, which is given nothing but the renderer.
  r->style = s_->style.get();
  tmq_tile_UseStyleScaleSteps(r);
  s_->depth = o.depth;
  s_->window = tmq_tile_CreateWindow(r, o.width, o.height, PixelType(o.depth), 1, nullptr);
  if (s_->window < 1) {
    *error = "the map window cannot be made";
    return false;
  }
  r->mainWindow = r->linkedWindow = s_->window;
  tmq_tile_SetLabelGlyphRenderer(r, LabelGlyphRenderer());
  // The polygon fill's work area for the renderer's lifetime.
  r->fillWorkArea = static_cast<TmqFillWorkArea*>(tmq_tile_Alloc(r, sizeof(TmqFillWorkArea)));
  // The comma expression stores the message and yields false; it is evaluated only when the
  // allocation returned null.
  return r->fillWorkArea != nullptr || ((*error = "no memory for the polygon fill"), false);
}

// Takes only the view and the look from the options. Width and height come from the window Open
// made, so other values in o have no effect here.
bool MapRenderer::Draw(const Options& o, std::string* error) {
  TmqTileRenderer* r = s_->r.get();
  if (r == nullptr) {
    *error = "the renderer is not open";
    return false;
  }
  // Day or night is set in two places, the renderer and the style tables, and both must agree for
  // a frame.
  r->dayNight = o.night ? 1 : 0;
  s_->style->settings.colourTable = o.night ? 1 : 0;
  r->threeD = o.pitch > 0 ? 1 : 0;
  r->pitch = static_cast<int16_t>(o.pitch);
  // Assigned afresh for each frame, so nothing stays from the last one. Arrows alone give 0x20000,
  // labels alone give 5, and both together 0x20005.
  r->display.labelFlags = o.arrows ? (2u << 16) : 0;  // line arrows (1 would be the host's darts)
  if (o.labels) r->display.labelFlags |= 1u | 1u << 2;  // labels shown, numbered roads with shields
  TmqMapWindow& w = r->windows[s_->window];
  // The corners are inclusive: a window of 800x480 gives 0, 0 to 799, 479 with the centre at 400,
  // 240.
  const TmqTileViewRect rect{0, 0, w.width - 1, w.height - 1, static_cast<int16_t>(w.width / 2),
                             static_cast<int16_t>(w.height / 2)};
  const int32_t x = ToUnits(o.lon), y = ToUnits(o.lat);
  // Brings any angle into 0..359. The remainder keeps the sign of the dividend in C++, hence the
  // added 360: -90 becomes 270 and 725 becomes 5.
  const int32_t rotation = ((o.rotation % 360) + 360) % 360;
  tmq_tile_PrepareWindowDraw(r, s_->window, x, y, &rect, o.scale, rotation, 1, 1, w.view);
  // The view's anchor is where the host shows the view centre: the window's
  // projection centre, as the tile map's set-up makes it.
  w.view->anchorX = w.view->projCentreX;
  w.view->anchorY = w.view->projCentreY;
  if (o.gl) {
    // GL starts with the first GL frame and is kept for the following ones.
    if (!s_->glStarted) {
      s_->engine.rendererRecord = r;
      gGlWidth = static_cast<int16_t>(w.width);
      gGlHeight = static_cast<int16_t>(w.height);
      if (tmq_ui_StartGl(&s_->engine, &FillGlContext, nullptr) != 0) {
        *error = "OpenGL ES cannot be started here";
        return false;
      }
      // Set before the frame context is made, so GL is torn down even when that next step fails.
      s_->glStarted = true;
      s_->engine.glContext->state->control.windowFilter = kGlAnyWindow;
      // Replaces the two lowest bits with 2 and keeps the rest: a mode of 7 becomes 6.
      r->renderMode = (r->renderMode & ~3u) | 2u;
      if (tmq_tile_api_Init(r, 256, 0) != 0) {
        *error = "the GL frame context cannot be made";
        return false;
      }
    }
    // The same view is drawn each time, because the first pass only requests the meshes; a single
    // pass would leave them out of the picture.
    for (int i = 0; i < kGlFrames; ++i) {
      const int rc = tmq_tile_UpdateView(r, x, y, 0, 0, w.width - 1, w.height - 1, w.width / 2, w.height / 2, o.scale,
                                         rotation, 1);
      if (rc != 0) {
        *error = "the GL frame failed with status " + std::to_string(rc);
        return false;
      }
    }
    return true;
  }
  // The software path draws into the window's own pixel buffer, where Pixels picks the frame up.
  const int rc = tmq_tile_DrawRouteOnMap(r, x, y, &rect, o.scale, rotation, 1, s_->window);
  if (rc != 0) {
    *error = "drawing failed with status " + std::to_string(rc);
    return false;
  }
  return true;
}

// Returns a copy, so the image stays as it is when the next frame is drawn.
Image MapRenderer::Pixels() const {
  Image image;
  const TmqMapWindow& w = s_->r->windows[s_->window];
  image.width = w.width;
  image.height = w.height;
  image.rgb.resize(static_cast<size_t>(w.width) * w.height * 3);
  if (s_->glStarted) {
    // The GL picture, rows from the bottom.
    TmqGlContext* c = s_->engine.glContext;
    std::vector<uint8_t> rgba(static_cast<size_t>(w.width) * w.height * 4);
    // Waits until all GL drawing is done before the surface is read. Rows of four-byte pixels also
    // need no padding under GL's default pack alignment of 4.
    gl::Finish(c);
    gl::ReadPixels(c, 0, 0, w.width, w.height, gl_enum::kRgba, gl_enum::kUnsignedByte, rgba.data());
    // Flips the rows and drops alpha: with a height of 480, image row 0 comes from GL row 479.
    for (int32_t y = 0; y < w.height; ++y)
      for (int32_t x = 0; x < w.width; ++x)
        for (int k = 0; k < 3; ++k)
          image.rgb[(static_cast<size_t>(y) * w.width + x) * 3 + k] =
              rgba[(static_cast<size_t>(w.height - 1 - y) * w.width + x) * 4 + k];
    return image;
  }
  const int bpp = s_->depth / 8;
  for (int32_t y = 0; y < w.height; ++y) {
    // Rows are stepped by the stride in bytes, which need not equal width times bytes per pixel.
    const uint8_t* row = w.pixelBuffer + static_cast<ptrdiff_t>(y) * w.stride;
    for (int32_t x = 0; x < w.width; ++x) {
      const uint8_t* p = row + x * bpp;
      uint8_t* out = &image.rgb[(static_cast<size_t>(y) * w.width + x) * 3];
      if (bpp == 2) {
        // Low byte first, with red in the top five bits, green in the middle six and blue in the
        // lowest five.
        const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
        const uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
        // Repeats the top bits in the freed low ones, so the full range is reached: 31 gives 248 |
        // 7 = 255 and 16 gives 128 | 4 = 132, where a plain shift would stop at 248.
        out[0] = static_cast<uint8_t>(r5 << 3 | r5 >> 2);
        out[1] = static_cast<uint8_t>(g6 << 2 | g6 >> 4);
        out[2] = static_cast<uint8_t>(b5 << 3 | b5 >> 2);
      } else {
        // Deeper pixels already hold a byte per channel; the fourth byte at 32 bits is left out.
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
      }
    }
  }
  return image;
}

// Latitude comes first here, but the conversion takes longitude first. Returns false when the
// window has no view or the conversion reports an error.
bool MapRenderer::PixelOf(double lat, double lon, int32_t* x, int32_t* y) const {
  const TmqTileView* v = s_->r->windows[s_->window].view;
  return v != nullptr && tmq_tile_MapToScreen(v, ToUnits(lon), ToUnits(lat), x, y) == 0;
}

// The reverse of PixelOf, except that the result stays in map units and is not turned back into
// degrees.
bool MapRenderer::MapOf(int32_t x, int32_t y, int32_t* mapX, int32_t* mapY) const {
  const TmqTileView* v = s_->r->windows[s_->window].view;
  return v != nullptr && tmq_tile_ScreenToMap(v, x, y, mapX, mapY) == 0;
}

// The defaults and ranges in this text are written out by hand, so a change in Options or
// ParseArguments has to be made here as well.
std::string Usage() {
  return "usage: render --data DIR --style DIR --lat DEG --lon DEG [options] --out FILE.png\n"
         "Draws one frame of a compiled map data set into a PNG image.\n"
         "  --data DIR       compiled data set (from mapc)\n"
         "  --style DIR      folder with quelvardnavisymbol.dll and quelvardnavirender.dll (from stylec)\n"
         "  --lat DEG        latitude of the centre, -90..90\n"
         "  --lon DEG        longitude of the centre, -180..180\n"
         "  --scale N        map scale 1:N, 100..100000000 (default 10000)\n"
         "  --size WxH       image size in pixels, 16..4096 each (default 800x480)\n"
         "  --rotation DEG   map rotation in degrees (default 0)\n"
         "  --pitch DEG      camera pitch 0..80 for the software 3-D view (default 0: flat)\n"
         "  --night          night colours\n"
         "  --depth BITS     pixel depth 16, 24 or 32 (default 16)\n"
         "  --arrows         one-way arrows on roads\n"
         "  --labels         road names, road-number shields and POI names\n"
         "  --gl             draw the map through OpenGL ES (roads only, no labels yet)\n"
         "  --out FILE       PNG to write\n"
         "  --help           this text\n";
}

// The error string must be empty on entry, because the final result is simply whether it still is.
// Repeated options overwrite earlier ones, and help returns true at once without asking for the
// required options.
bool ParseArguments(int argc, const char* const* argv, Options* o, std::string* out, bool* help, std::string* error) {
  *help = false;
  bool haveLat = false, haveLon = false;
  auto number = [&](const std::string& name, const char* text, double lo, double hi, double* value) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    // Refuses text without a number, trailing characters and values out of range. strtod itself
    // accepts "inf" and "nan"; isfinite stops both, and nan would pass the two comparisons. An
    // overflow such as 1e999 shows in errno, which is why it is cleared first.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) {
      char range[64];
      std::snprintf(range, sizeof range, "%g..%g", lo, hi);
      *error = name + ": \"" + text + "\" is not a number in " + range;
      return false;
    }
    *value = v;
    return true;
  };
  // Goes through number, so whole values in other spellings pass too: "1e4" is 10000. The callers'
  // bounds all fit an int32_t, which keeps the cast in range.
  auto integer = [&](const std::string& name, const char* text, double lo, double hi, int32_t* value) {
    double v;
    if (!number(name, text, lo, hi, &v)) return false;
    if (v != std::floor(v)) {
      *error = name + ": \"" + text + "\" is not a whole number";
      return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      *help = true;
      return true;
    }
    if (a == "--night") {
      o->night = true;
      continue;
    }
    if (a == "--arrows") {
      o->arrows = true;
      continue;
    }
    if (a == "--labels") {
      o->labels = true;
      continue;
    }
    if (a == "--gl") {
      o->gl = true;
      continue;
    }
    // From here on an argument needs a value after it, so one in last place is an error: a leading
    // "--" is reported as lacking its value, anything else as unknown.
    if (i + 1 >= argc) {
      *error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument \"" + a + "\"";
      return false;
    }
    // The next argument is taken whatever it looks like. That lets "--lat -33.9" work, and also
    // makes "--out --night" write to a file called --night.
    const char* v = argv[++i];
    double d;
    if (a == "--data") {
      o->dataDir = v;
    } else if (a == "--style") {
      o->styleDir = v;
    } else if (a == "--out") {
      *out = v;
    } else if (a == "--lat") {
      if (!number(a, v, -90, 90, &o->lat)) return false;
      // A flag is needed because 0, the default, is itself a valid latitude.
      haveLat = true;
    } else if (a == "--lon") {
      if (!number(a, v, -180, 180, &o->lon)) return false;
      haveLon = true;
    } else if (a == "--scale") {
      if (!integer(a, v, 100, 100000000, &o->scale)) return false;
    } else if (a == "--rotation") {
      if (!number(a, v, -3600, 3600, &d)) return false;
      // Fractions are accepted and rounded, 12.5 to 13; Draw brings the angle into one turn.
      o->rotation = static_cast<int32_t>(std::lround(d));
    } else if (a == "--pitch") {
      if (!integer(a, v, 0, 80, &o->pitch)) return false;
    } else if (a == "--depth") {
      // The range alone would admit values such as 20, hence the three comparisons. This message
      // replaces the one integer has set.
      if (!integer(a, v, 16, 32, &o->depth) || (o->depth != 16 && o->depth != 24 && o->depth != 32)) {
        *error = "--depth: \"" + std::string(v) + "\" is not 16, 24 or 32";
        return false;
      }
    } else if (a == "--size") {
      const std::string s = v;
      // Split at the first x: "800x480x2" leaves "480x2" for the height, which number refuses for
      // its trailing characters.
      const size_t xpos = s.find('x');
      if (xpos == std::string::npos || !integer(a, s.substr(0, xpos).c_str(), 16, 4096, &o->width) ||
          !integer(a, s.substr(xpos + 1).c_str(), 16, 4096, &o->height)) {
        *error = "--size: \"" + s + "\" is not WIDTHxHEIGHT with each 16..4096";
        return false;
      }
    } else {
      *error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  // Only the first missing option is reported.
  if (o->dataDir.empty()) *error = "--data is required";
  else if (o->styleDir.empty()) *error = "--style is required";
  else if (!haveLat || !haveLon) *error = "--lat and --lon are required";
  else if (out->empty()) *error = "--out is required";
  return error->empty();
}

namespace {

// The encoder's long jump must cross no C++ object with a destructor.
bool EncodePng(FILE* f, const uint8_t* rgb, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // setjmp returns 0 when called and non-zero when libpng jumps back after an error, so every
  // failure ends in the one clean-up below. The null checks come first because the jump buffer
  // lies inside png. Neither pointer changes after this line, so both can still be read after a
  // jump.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed at three bytes per pixel; the cast keeps the offset from being computed in 32
  // bits.
  for (int32_t y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const Image& image, const std::string& path, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  const bool encoded = EncodePng(f, image.rgb.data(), image.width, image.height);
  // The file is closed even when encoding failed. The result of closing counts as well, since
  // buffered bytes may reach the disk only then and a full disk shows up here. A failed write
  // leaves the file in place.
  const bool closed = std::fclose(f) == 0;
  if (!encoded || !closed) *error = "PNG encoding failed for \"" + path + "\"";
  return encoded && closed;
}

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  png_image pi;
  // libpng's simplified reader requires a zeroed structure with the version filled in before the
  // first call.
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&pi, path.c_str()) == 0) {
    *error = "cannot read \"" + path + "\"";
    return false;
  }
  // Asks libpng to convert whatever the file holds to 8-bit RGB. It has to be set before
  // PNG_IMAGE_SIZE, which computes the buffer size from the format: 800x480 needs 1,152,000 bytes.
  pi.format = PNG_FORMAT_RGB;
  image->width = static_cast<int32_t>(pi.width);
  image->height = static_cast<int32_t>(pi.height);
  image->rgb.resize(PNG_IMAGE_SIZE(pi));
  // A row stride of 0 stands for tightly packed rows, the layout Image::At expects.
  if (png_image_finish_read(&pi, nullptr, image->rgb.data(), 0, nullptr) == 0) {
    png_image_free(&pi);
    *error = "cannot decode \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace map_render
