// The engine's window and its frames.
#include "launcher/frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <thread>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/script.h"
#include "platform/thread.h"

namespace launcher {
namespace {

plat::HWND g_found = nullptr;

bool FindOwn(plat::HWND w, plat::LPARAM) {
  uint32_t pid = 0;
  plat::GetWindowThreadProcessId(w, &pid);
  if (pid == plat::current_process_id()) {
    g_found = w;
    return false;
  }
  return true;
}

constexpr int kPollMs = 50;
constexpr int kQuietPolls = 6;  // 300 ms without a pending paint

// Returns once the engine's thread is between two messages: a redraw it was
// in the middle of (the map drawn, then the page over it, then shown) has
// reached the screen. Such a redraw leaves no paint pending, and a screen
// still showing the last frame while it runs is not at rest.
void EngineBetweenMessages(plat::HWND w) {
  plat::call_on_window_thread(w, [](void*) {}, nullptr);
}

}  // namespace

plat::HWND EngineWindow() {
  // EnumWindows calls back on this thread; the launcher's threads look one at a time.
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  g_found = nullptr;
  plat::EnumWindows(&FindOwn, 0);
  return g_found;
}

bool WaitSettled(plat::HWND w, int limit_ms) {
  int quiet = 0;
  Frame last, now;
  for (int waited = 0; waited <= limit_ms; waited += kPollMs) {
    if (!plat::IsWindow(w)) return false;
    EngineBetweenMessages(w);
    plat::RECT r;
    // Quiet: no paint pending and the screen as it was at the last look (parts
    // drawn by other threads, such as map tiles, arrive without a paint).
    const bool pending = plat::GetUpdateRect(w, &r, false);
    const bool read = ReadFrame(&now);
    quiet = pending || !read || now.pixels != last.pixels ? 0 : quiet + 1;
    std::swap(last, now);
    if (quiet >= kQuietPolls) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return false;
}

bool ReadFrame(Frame* out) {
  out->width = plat::screen_width();
  out->height = plat::screen_height();
  if (out->width <= 0 || out->height <= 0) return false;
  out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
  return plat::display_read_pixels(out->pixels.data(), out->pixels.size());
}

bool SaveFrame(const Frame& f, const std::string& path) {
  if (f.pixels.empty()) return false;
  return plat::save_png_rgb565(path.c_str(), f.pixels.data(), f.width, f.height, f.width * 2);
}

bool Clip(const Frame& f, script::Rect* r) {
  const int x1 = std::min(r->x + r->w, f.width), y1 = std::min(r->y + r->h, f.height);
  if (r->x >= x1 || r->y >= y1) return false;
  r->w = x1 - r->x;
  r->h = y1 - r->y;
  return true;
}

bool Differs(const Frame& a, const Frame& b, const script::Rect* r) {
  if (a.width != b.width || a.height != b.height) return true;
  if (!r) return a.pixels != b.pixels;
  script::Rect c = *r;
  if (!Clip(a, &c)) return false;
  for (int y = c.y; y < c.y + c.h; ++y)
    for (int x = c.x; x < c.x + c.w; ++x) {
      const size_t i = static_cast<size_t>(y) * a.width + x;
      if (a.pixels[i] != b.pixels[i]) return true;
    }
  return false;
}

bool AllColour(const Frame& f, script::Rect r, uint32_t rgb, std::string* seen) {
  if (!Clip(f, &r)) {
    *seen = "the rectangle lies outside the frame";
    return false;
  }
  const uint16_t want = plat::rgb565(plat::RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint16_t p = f.pixels[static_cast<size_t>(y) * f.width + x];
      if (p == want) continue;
      const plat::COLORREF c = plat::from_rgb565(p);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%d %d is #%02x%02x%02x", x, y, plat::GetRValue(c), plat::GetGValue(c),
                    plat::GetBValue(c));
      *seen = buf;
      return false;
    }
  return true;
}

bool SingleColour(const Frame& f, script::Rect r, std::string* colour) {
  if (!Clip(f, &r)) return false;
  const uint16_t first = f.pixels[static_cast<size_t>(r.y) * f.width + r.x];
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      if (f.pixels[static_cast<size_t>(y) * f.width + x] != first) return false;
  const plat::COLORREF c = plat::from_rgb565(first);
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c));
  *colour = buf;
  return true;
}

}  // namespace launcher
