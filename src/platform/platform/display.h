// The display: a screen of RGB565 pixels, 800x480 unless configured otherwise,
// either kept in memory only (headless: tests, servers) or shown in an SDL2
// window (interactive: the mouse acts as the touch screen, the keyboard as the
// unit's keys). Windows draw on it through device contexts (gdi.h).
//
// Configuration, read once when the display is first used unless set before
// through display_configure:
//   NAVI_DISPLAY      "sdl" or "headless" (default: sdl when a display server is
//                      reachable, else headless; sdl falls back to headless when
//                      the window cannot be opened)
//   NAVI_SCREEN_SIZE  "<width>x<height>", e.g. "800x480"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace plat {

enum class DisplayBackend { automatic, headless, sdl };

struct DisplayConfig {
  DisplayBackend backend = DisplayBackend::automatic;
  int width = 800;
  int height = 480;
  std::string title = "Navigation";  // caption of the SDL window
};

// Sets the configuration. Takes effect when the display is (re)opened: call it
// before the first window is created, or call display_reset afterwards.
PLAT_API void display_configure(const DisplayConfig& config);
// The configuration in force (after environment defaults were applied).
PLAT_API DisplayConfig display_config();
// Closes the display (SDL window) and drops the framebuffer; the next use opens
// it again with the current configuration. For tests and shutdown.
PLAT_API void display_reset();
// The back-end actually in use (headless or sdl) once the display is open.
PLAT_API DisplayBackend display_backend();

PLAT_API int screen_width();
PLAT_API int screen_height();
PLAT_API int screen_bits_per_pixel();  // 16

// Copies the framebuffer (width*height RGB565 pixels, top-down rows) into out,
// which must hold screen_width()*screen_height() values. False when no display.
PLAT_API bool display_read_pixels(uint16_t* out, size_t count);
// The pixel at (x, y) of the framebuffer, 0 outside.
PLAT_API uint16_t display_pixel(int x, int y);
// Writes the framebuffer as an 8-bit RGB PNG (replaced safely). False on error.
PLAT_API bool display_save_png(const char* path);
// Shows the framebuffer in the SDL window now (headless: nothing). Painting
// (EndPaint, ReleaseDC) presents by itself.
PLAT_API void display_present();

// Writes any RGB565 image as an 8-bit RGB PNG. stride in bytes.
PLAT_API bool save_png_rgb565(const char* path, const uint16_t* pixels, int width, int height, int stride);
// Reads a PNG (any colour type) into RGB565 pixels; false when it is not a readable PNG.
PLAT_API bool load_png_rgb565(const char* path, int* width, int* height, std::vector<uint16_t>* pixels);

}  // namespace plat
