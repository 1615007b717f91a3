// The screen: an RGB565 framebuffer, kept in memory (headless) or shown in an
// SDL2 window whose mouse and keyboard become touch and key messages.
#include <SDL.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/config.h"
#include "platform/script.h"
#include "ui/ui_internal.h"

namespace plat::ui {
namespace {

// The mutex guards configuration, backend and framebuffer. Opening happens in two stages:
// open_locked, on any thread, fixes the size and picks a backend; sdl_open, on the display thread,
// later creates the window and may fall back to headless.
struct DisplayState {
  std::mutex mu;
  bool configured = false;  // display_configure called (environment not consulted)
  DisplayConfig config;
  bool config_loaded = false;
  bool open = false;
  DisplayBackend backend = DisplayBackend::headless;
  std::vector<uint16_t> fb;
  int width = 0, height = 0;
  // SDL, touched only by the display thread.
  bool sdl_tried = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

DisplayState& ds() {
  // Allocated once and not deleted, so no destructor pulls the state away from threads still
  // running at exit.
  static DisplayState* state = new DisplayState;
  return *state;
}

// Requests from any thread, taken by display_pump on the display thread: g_dirty asks for a
// present, g_raise for the window to come to the front.
std::atomic<bool> g_dirty{false};
std::atomic<bool> g_raise{false};
// The SDL event type that wakes the display thread from its wait; 0 until the
// window is open (and again once it is closed).
std::atomic<uint32_t> g_wake_event{0};

bool display_server_present() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Applies the environment to the defaults once. Caller holds the lock.
void load_config() {
  if (ds().config_loaded) return;
  ds().config_loaded = true;
  // Values given to display_configure win over both the configuration and the environment.
  if (ds().configured) return;
  std::string backend = plat::config_value("display", "");
  if (backend.empty()) {
    const char* e = std::getenv("NAVI_DISPLAY");
    if (e) backend = e;
  }
  if (backend == "sdl") ds().config.backend = DisplayBackend::sdl;
  else if (backend == "headless") ds().config.backend = DisplayBackend::headless;
  std::string size = plat::config_value("screen.size", "");
  if (size.empty()) {
    const char* e = std::getenv("NAVI_SCREEN_SIZE");
    if (e) size = e;
  }
  int w = 0, h = 0;
  char tail = 0;
  // The extra %c catches trailing text: "800x480" converts two fields and is accepted, "800x480p"
  // converts three and is ignored, "800x" only one. A refused size leaves the default in place.
  if (!size.empty() && std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 8192 &&
      h <= 8192) {
    ds().config.width = w;
    ds().config.height = h;
  }
}

// Caller holds the lock.
void open_locked() {
  // Callers open the screen on demand, so this must do nothing when it is open already: assigning
  // fb again would wipe the picture and could move the pixels that a Surface points to.
  if (ds().open) return;
  load_config();
  ds().width = ds().config.width;
  ds().height = ds().config.height;
  ds().fb.assign(static_cast<size_t>(ds().width) * ds().height, 0);
  DisplayBackend b = ds().config.backend;
  if (b == DisplayBackend::automatic) b = display_server_present() ? DisplayBackend::sdl : DisplayBackend::headless;
  ds().backend = b;
  // Lets the display thread try for a window again after display_reset.
  ds().sdl_tried = false;
  ds().open = true;
}

// Returns 0 for keys without an equivalent, which display_pump drops. Letters and digits map by
// offset: SDLK_c is 2 past SDLK_a and gives 'C'.
uint32_t vk_from_sdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(k - SDLK_F1);
  // A range of its own, because SDL's key codes for F12 and F13 are not adjacent.
  if (k >= SDLK_F13 && k <= SDLK_F24) return VK_F13 + static_cast<uint32_t>(k - SDLK_F13);
  switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_PLUS: case SDLK_EQUALS: case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_MINUS: case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
}

// The local top-level window under a screen point, topmost first; the
// foreground window when none contains it.
HWND window_at(int x, int y, int* cx, int* cy) {
  std::lock_guard<std::mutex> lock(mu());
  for (auto& w : local_top_levels()) {
    if (!w->visible) continue;
    // Right and bottom edges are exclusive: a window from 0 to 800 contains x = 799 but not 800.
    if (x >= w->rect.left && x < w->rect.right && y >= w->rect.top && y < w->rect.bottom) {
      *cx = x - w->rect.left;
      *cy = y - w->rect.top;
      return w->handle;
    }
  }
  // The fallback window does not contain the point, so the coordinates may be negative or beyond
  // its size: x = 40 with left = 100 gives -60.
  auto all = local_top_levels();
  if (all.empty()) return nullptr;
  *cx = x - all.front()->rect.left;
  *cy = y - all.front()->rect.top;
  return all.front()->handle;
}

HWND main_window() {
  std::lock_guard<std::mutex> lock(mu());
  auto all = local_top_levels();
  return all.empty() ? nullptr : all.front()->handle;
}

// Display thread only, with the screen already open, since the window takes its size from the
// state. It does not check the backend, so callers should ask display_interactive first. One
// attempt is made per opening; later calls repeat its result.
bool sdl_open() {
  auto& s = ds();
  if (s.sdl_tried) return s.window != nullptr;
  s.sdl_tried = true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "display: SDL video unavailable (%s); running headless\n", SDL_GetError());
    std::lock_guard<std::mutex> lock(s.mu);
    s.backend = DisplayBackend::headless;
    return false;
  }
  // When no display server answers, SDL quietly picks an invisible driver; the
  // user would see nothing, so run headless (with its PNG snapshot) instead,
  // unless that driver was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(wanted && std::strcmp(wanted, driver) == 0)) {
    std::fprintf(stderr, "display: no display server answers (SDL chose \"%s\"); running headless\n", driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::lock_guard<std::mutex> lock(s.mu);
    s.backend = DisplayBackend::headless;
    return false;
  }
  s.window = SDL_CreateWindow(s.config.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, s.width,
                              s.height, SDL_WINDOW_SHOWN);
  if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (s.renderer)
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
  // The texture exists only if window and renderer do, so this one test covers all three steps.
  // The error text is printed before the cleanup calls can replace it.
  if (!s.texture) {
    std::fprintf(stderr, "display: cannot open the SDL window (%s); running headless\n", SDL_GetError());
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.renderer = nullptr;
    s.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::lock_guard<std::mutex> lock(s.mu);
    s.backend = DisplayBackend::headless;
    return false;
  }
  const Uint32 wake = SDL_RegisterEvents(1);
  // SDL answers -1 when it has no event numbers left; the wake event then stays 0 and display_wait
  // returns false.
  if (wake != static_cast<Uint32>(-1)) g_wake_event = wake;
  // Brings up whatever was drawn before the window existed.
  g_dirty = true;
  return true;
}

// The frame last handed to the window (display thread only): a frame drawn
// again unchanged is not uploaded and presented again, unless the window
// system lost the window's contents (an expose).
std::vector<uint16_t> g_presented;
std::atomic<bool> g_exposed{false};

void sdl_present() {
  auto& s = ds();
  if (!s.texture) return;
  // Taken before the comparison, so an expose that arrives later causes another present.
  const bool exposed = g_exposed.exchange(false);
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (!exposed && g_presented == s.fb) return;
    g_presented = s.fb;
    // The pitch is in bytes, two per RGB565 pixel: 1600 for a width of 800.
    SDL_UpdateTexture(s.texture, nullptr, s.fb.data(), s.width * 2);
  }
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
}

// Display thread only. The wake event is zeroed first so that display_wake on other threads stops
// pushing events, and the presented copy is dropped so that a new window does not take its first
// frame for an unchanged one.
void sdl_close() {
  g_wake_event = 0;
  g_presented.clear();
  auto& s = ds();
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  // The subsystem is released only if a window was open; the failure paths of sdl_open have
  // already balanced their own SDL_InitSubSystem.
  if (s.window) {
    SDL_DestroyWindow(s.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  s.texture = nullptr;
  s.renderer = nullptr;
  s.window = nullptr;
}

// A touch screen reports movement only while touched; the SDL pump and a
// script's input (another thread) share this state.
std::atomic<bool> g_touch_down{false};

// A key event to the focus window, else the main window. lParam as the unit's
// keyboard driver sets it: repeat count 1, the scan code, previous state and
// transition bits.
bool inject_key_event(UINT vk, bool down, uint32_t scancode, bool repeat) {
  HWND h = GetFocus() ? GetFocus() : main_window();
  if (!h) return false;
  // For scan code 40 (0x28) a first press gives 0x00280001, a repeat 0x40280001 and a release
  // 0xC0280001.
  LPARAM lp = 1 | (static_cast<LPARAM>(scancode & 0xFF) << 16);
  if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
  else if (repeat) lp |= static_cast<LPARAM>(0x40000000u);
  return PostMessage(h, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
}

}  // namespace

// The stride counts pixels here, whereas save_png_rgb565 takes bytes. The pixel pointer outlives
// the lock and stays valid until display_reset frees the framebuffer.
Surface screen_surface() {
  std::lock_guard<std::mutex> lock(ds().mu);
  open_locked();
  Surface s;
  s.width = ds().width;
  s.height = ds().height;
  s.stride = ds().width;
  s.pixels = ds().fb.data();
  return s;
}

void screen_dirty() {
  // The flag is set before the wake-up, so the pump that wakes finds it.
  g_dirty = true;
  display_wake();
}

void display_wake() {
  const uint32_t type = g_wake_event.load();
  if (type == 0) return;
  // The event carries no data and display_pump ignores its type; its arrival alone ends the wait.
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

// Returns false when there is no window to wait on, and the caller must then wait in some other
// way. True does not mean that an event came: a wait of 5000 ms ends after one slice of 1000, so
// callers loop.
bool display_wait(int64_t ms) {
  if (g_wake_event.load() == 0 || !sdl_open()) return false;
  // Waits in slices so that a window-system event SDL does not queue (a
  // driver's own) is still seen within the slice.
  constexpr int64_t kSliceMs = 1000;
  // With a null event pointer SDL leaves the event in its queue for display_pump.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms < 0 || ms > kSliceMs ? kSliceMs : ms));
  return true;
}

// Only leaves a request, since SDL window calls belong to the display thread; the next
// display_pump acts on it.
void display_raise() { g_raise = true; }

// Opens the screen if needed. The answer can change from true to false once sdl_open has failed
// and switched to headless.
bool display_interactive() {
  std::lock_guard<std::mutex> lock(ds().mu);
  open_locked();
  return ds().backend == DisplayBackend::sdl;
}

// Display thread only. Drains SDL's queue into window messages, then raises and presents if asked.
// Returns true when input was posted or a close was requested, so the caller knows to look at its
// messages.
bool display_pump() {
  auto& s = ds();
  if (!sdl_open()) return false;
  bool queued = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        queued |= inject_touch(e.type == SDL_MOUSEBUTTONDOWN ? TouchKind::press : TouchKind::release,
                               e.button.x, e.button.y);
        break;
      case SDL_MOUSEMOTION:
        queued |= inject_touch(TouchKind::move, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEWHEEL: {
        // SDL reverses the sign under natural scrolling; turning it back keeps positive as away
        // from the user.
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        queued |= inject_wheel(mx, my, notches);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const uint32_t vk = vk_from_sdl(e.key.keysym.sym);
        if (!vk) break;
        queued |= inject_key_event(vk, e.type == SDL_KEYDOWN, e.key.keysym.scancode & 0xFF, e.key.repeat != 0);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          // Both flags are needed: g_dirty gets sdl_present called, and g_exposed makes it upload
          // a frame that has not changed.
          g_exposed = true;
          g_dirty = true;
        }
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          if (HWND h = main_window()) PostMessage(h, WM_CLOSE, 0, 0);
          queued = true;
        }
        break;
      case SDL_QUIT:
        if (HWND h = main_window()) PostMessage(h, WM_CLOSE, 0, 0);
        queued = true;
        break;
      default: break;
    }
  }
  if (g_raise.exchange(false) && s.window) SDL_RaiseWindow(s.window);
  // Done once after all events, so many screen_dirty calls share one present. The flag is cleared
  // first, so drawing during the present asks for another.
  if (g_dirty.exchange(false)) sdl_present();
  return queued;
}

}  // namespace plat::ui

namespace plat {
using namespace plat::ui;

// An open screen keeps its size and backend; the new values apply when it is opened again after
// display_reset.
void display_configure(const DisplayConfig& config) {
  std::lock_guard<std::mutex> lock(ds().mu);
  ds().config = config;
  // Width and height are checked separately: 0x600 becomes 800x600.
  if (ds().config.width <= 0 || ds().config.width > 8192) ds().config.width = 800;
  if (ds().config.height <= 0 || ds().config.height > 8192) ds().config.height = 480;
  ds().configured = true;
  ds().config_loaded = true;
}

DisplayConfig display_config() {
  std::lock_guard<std::mutex> lock(ds().mu);
  load_config();
  return ds().config;
}

void display_reset() {
  // Comes first, while the framebuffer still exists, and must run on the display thread because it
  // destroys SDL objects. The configuration is kept, so the next use opens a blank screen from it.
  sdl_close();
  std::lock_guard<std::mutex> lock(ds().mu);
  ds().open = false;
  ds().fb.clear();
  ds().fb.shrink_to_fit();
}

DisplayBackend display_backend() {
  std::lock_guard<std::mutex> lock(ds().mu);
  open_locked();
  return ds().backend;
}

int screen_width() {
  std::lock_guard<std::mutex> lock(ds().mu);
  // An open screen reports its real size; otherwise the configured one is given without allocating
  // a framebuffer.
  if (ds().open) return ds().width;
  load_config();
  return ds().config.width;
}

int screen_height() {
  std::lock_guard<std::mutex> lock(ds().mu);
  if (ds().open) return ds().height;
  load_config();
  return ds().config.height;
}

int screen_bits_per_pixel() { return 16; }

bool display_read_pixels(uint16_t* out, size_t count) {
  // The drawing lock comes before the state lock here and in the two functions below; taking them
  // in the opposite order elsewhere could deadlock.
  std::lock_guard<std::mutex> drawing(drawing_lock());
  std::lock_guard<std::mutex> lock(ds().mu);
  open_locked();
  // The count is in pixels, not bytes: an 800x480 screen needs room for 384000.
  if (!out || count < ds().fb.size()) return false;
  std::memcpy(out, ds().fb.data(), ds().fb.size() * 2);
  return true;
}

uint16_t display_pixel(int x, int y) {
  std::lock_guard<std::mutex> drawing(drawing_lock());
  std::lock_guard<std::mutex> lock(ds().mu);
  open_locked();
  // Points outside the screen read as 0, the same value as black.
  if (x < 0 || y < 0 || x >= ds().width || y >= ds().height) return 0;
  return ds().fb[static_cast<size_t>(y) * ds().width + x];
}

bool display_save_png(const char* path) {
  std::vector<uint16_t> copy;
  int w, h;
  {
    std::lock_guard<std::mutex> drawing(drawing_lock());
    std::lock_guard<std::mutex> lock(ds().mu);
    open_locked();
    copy = ds().fb;
    w = ds().width;
    h = ds().height;
  }
  return save_png_rgb565(path, copy.data(), w, h, w * 2);
}

void display_present() { screen_dirty(); }

bool save_png_rgb565(const char* path, const uint16_t* pixels, int width, int height, int stride) {
  // The stride is in bytes and may exceed the row's own size, so rows can carry padding.
  if (!path || !pixels || width <= 0 || height <= 0 || stride < width * 2) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                        static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const COLORREF c = from_rgb565(row[x]);
      uint8_t* o = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      o[0] = GetRValue(c);
      o[1] = GetGValue(c);
      o[2] = GetBValue(c);
    }
  }
  // Written beside the target, flushed and renamed over it.
  const std::string final_path = path;
  // The temporary file sits in the target's directory, because rename cannot cross file systems;
  // the process id keeps two processes from sharing one name.
  const std::string tmp = final_path + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_stdio(&image, f, 0, rgb.data(), width * 3, nullptr) != 0;
  png_image_free(&image);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  // fclose stands first so that the file is closed even after an earlier failure, and its own
  // error still counts.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), final_path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// The outputs are written only after decoding has succeeded, so on failure they keep their old
// values.
bool load_png_rgb565(const char* path, int* width, int* height, std::vector<uint16_t>* pixels) {
  if (!path || !width || !height || !pixels) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  // The limit also bounds the RGB buffer below: 16384 * 16384 * 3 is 805306368 bytes.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Without a background colour libpng blends transparent pixels onto the buffer's contents, which
  // are zero, so they turn black.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  pixels->resize(static_cast<size_t>(*width) * *height);
  for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = rgb565(RGB(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]));
  png_image_free(&image);
  return true;
}

bool inject_touch(TouchKind kind, int x, int y) {
  if (kind == TouchKind::move && !ui::g_touch_down) return false;
  int cx = 0, cy = 0;
  HWND h = ui::window_at(x, y, &cx, &cy);
  if (!h) return false;
  // Recorded only once a window has been found; a press that reaches none does not enable later
  // moves.
  if (kind != TouchKind::move) ui::g_touch_down = kind == TouchKind::press;
  const UINT msg = kind == TouchKind::press ? WM_LBUTTONDOWN : kind == TouchKind::release ? WM_LBUTTONUP : WM_MOUSEMOVE;
  // The 1 is MK_LBUTTON, the button state while touched; a release carries 0.
  return PostMessage(h, msg, kind == TouchKind::release ? 0 : 1, MAKELPARAM(cx, cy));
}

bool inject_wheel(int x, int y, int notches) {
  // One notch is a delta of 120 in the high word, positive away from the user;
  // the position is in screen coordinates.
  if (notches == 0) return false;
  // The window-relative position is needed only for the call, as the message carries screen
  // coordinates.
  int cx = 0, cy = 0;
  HWND h = ui::window_at(x, y, &cx, &cy);
  if (!h) h = GetFocus() ? GetFocus() : ui::main_window();
  if (!h) return false;
  // Clamped to 16 bits, so 300 notches give 32767 rather than wrapping. Going through uint16_t
  // stops a negative delta from spreading into higher bits: -1 notch is -120, or 0xFF88, and
  // yields 0xFF880000.
  const auto delta = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(notches * 120, -32768, 32767)));
  return PostMessage(h, WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, MAKELPARAM(x, y));
}

// Scripted keys carry scan code 0 and never count as repeats, so a press has lParam 1.
bool inject_key(UINT vk, bool down) { return ui::inject_key_event(vk, down, 0, false); }

}  // namespace plat
