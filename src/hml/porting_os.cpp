// Porting layer: life cycle, operating-system services, files, hexadecimal
// text and the forwards to the UI layer's surface set.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <string>

#include "hml/hml_host.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "hml/porting_internal.h"
#include "hml/porting_keys.h"
#include "platform/message.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "util/byte_io.h"
#include "util/md5.h"
#include "util/textconv.h"

namespace {

// Forwards drawing to the UI callbacks in P().ui, and files, memory and popups to the host
// operations from H(); clock, sound, messages and device contexts go to the plat functions. A
// missing UI callback turns its forward into a no-op or a fallback. Screen, font folder and
// callbacks must be set before tmq_port_Init, which creates the surfaces and loads the fonts and
// tables that tmq_port_Release later frees. Slot styles, window and last popup sit in the shared
// port state, while the screen contexts and the idle thread are statics here.
TmqPortOsState& P() { return tmq_hml_PortState().os; }

const TmqHmlHostOps& H() { return tmq_hml_Host(); }

// A file of the font folder (the program folder unless one is set), always
// joined with the separator: a program in the unit's root folder ("\Varnoth")
// has the folder "", and its files are "\NAME", not NAME in the working folder.
std::string folder_path(const char* name) {
  std::string folder = P().font_folder.empty() ? std::string(tmq_port_GetProgramFolder()) : P().font_folder;
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '\\';
  return folder + name;
}

bool slot_ok(int32_t slot) { return slot >= 0 && slot <= 5; }

}  // namespace

const TmqPortUiOps& port_ui() { return P().ui; }
// Copies the table, so the caller's struct need not outlive the call. tmq_port_Init skips
// callbacks that are absent when it runs and does not retry them later.
void tmq_port_SetUiOps(const TmqPortUiOps* ops) { P().ui = ops ? *ops : TmqPortUiOps{}; }

size_t port_gbk_to_utf16(const char* gbk, size_t len, char16_t* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = 0;
  if (gbk == nullptr) return 0;
  // The engine's own GBK table; the text ends at len bytes or its terminator.
  const std::string text(gbk, strnlen(gbk, len));
  const int32_t cap = capacity > size_t(INT32_MAX) ? INT32_MAX : int32_t(capacity);
  tmq_port_GbkToWcs(text.c_str(), out, cap);
  // The length is counted from the output and stops at capacity - 1: a capacity of 257 gives at
  // most 256 units.
  size_t written = 0;
  while (written + 1 < capacity && out[written] != 0) ++written;
  return written;
}

// The window is only stored, not owned. Close the screen contexts before storing another one,
// since tmq_port_CloseScreenDc releases against the window stored at that moment.
void tmq_port_SetScreen(int32_t width, int32_t height, void* window) {
  P().screen_w = int16_t(width);
  P().screen_h = int16_t(height);
  P().window = window;
}

void tmq_port_SetSurfaceConfig(const char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  // The field holds 6 bytes, so 4 or 5 characters fit with the terminator that n + 1 copies. Text
  // of another length leaves the old setting in place.
  if (n == 4 || n == 5) std::memcpy(P().surface_config, text, n + 1);
}
const char* tmq_port_GetSurfaceConfig() { return P().surface_config; }

void tmq_port_SetFontFolder(const char* folder) { P().font_folder = folder ? folder : ""; }

int32_t tmq_port_Init() {
  if (P().ui.create_surface_set) P().ui.create_surface_set(P().screen_w, P().screen_h);
  // The loaders report success differently: nonzero from this one, 0 from load_predict_table
  // below.
  if (P().ui.load_next_char_table)
    P().next_char_loaded = P().ui.load_next_char_table(folder_path("newtato.nlx").c_str()) != 0;
  tmq_port_LoadTextFonts(folder_path("TMQFONT.BIN").c_str());
  tmq_port_LoadSymbolFont(folder_path("TMQFNSYM.BIN").c_str());
  // The table file stands in for a corpus that did not load; one of the two is in use.
  if (!P().next_char_loaded && P().ui.load_predict_table)
    P().predict_table_loaded = P().ui.load_predict_table(folder_path("tatotblx.pak").c_str()) == 0;
  if (P().load_bitmap_fonts && P().ui.load_bitmap_fonts) {
    std::string folder = P().font_folder.empty() ? std::string(tmq_port_GetProgramFolder()) : P().font_folder;
    P().ui.load_bitmap_fonts(folder.c_str());
  }
  return 0;
}

void tmq_port_Release() {
  if (P().ui.free_bitmap_fonts) P().ui.free_bitmap_fonts();
  // Freed only if tmq_port_Init loaded it, and the flag is cleared so a second release does not
  // free it again. The other UI free callbacks run whenever they are installed, so they must cope
  // with nothing being loaded.
  if (P().predict_table_loaded && P().ui.free_predict_table) P().ui.free_predict_table();
  P().predict_table_loaded = false;
  port_free_symbol_font();
  port_free_text_fonts();
  if (P().ui.free_next_char_table) P().ui.free_next_char_table();
  P().next_char_loaded = false;
  if (P().ui.free_surface_set) P().ui.free_surface_set();
}

// ---- drawing forwards ----
int32_t tmq_port_FillSurface(int32_t red, int32_t green, int32_t blue, int32_t slot) {
  if (!P().ui.fill_surface) return 0;
  // Packs 8-bit channels into 5-6-5 bits by dropping the low ones: 255, 128, 0 becomes 31 << 11 |
  // 32 << 5 | 0 = 0xFC00. The slot is passed on as given.
  return P().ui.fill_surface(uint16_t(((red >> 3) & 31) << 11 | ((green >> 2) & 63) << 5 | ((blue >> 3) & 31)), slot);
}
// The style is kept for later calls: tmq_port_FillPolygonStyled, tmq_port_DrawLine and
// tmq_port_FillPolygon read it. A slot outside 0..5 is returned unchanged, so slot 6 gives 6,
// while a stored style gives 0.
int32_t tmq_port_SetSlotStyle(uint32_t outline, uint32_t fill, int16_t width, int32_t slot) {
  if (!slot_ok(slot)) return slot;
  P().styles[slot] = TmqPortSlotStyle{outline, fill, width};
  return 0;
}
int32_t tmq_port_FillPolygonStyled(const int32_t* points, int32_t count, int32_t slot) {
  if (!slot_ok(slot) || (slot & 0x8000)) return int32_t(reinterpret_cast<intptr_t>(points));
  if (!P().ui.fill_polygon) return 0;
  const TmqPortSlotStyle& st = P().styles[slot];
  return P().ui.fill_polygon(points, count, st.outline, st.fill, st.width, slot);
}
int32_t tmq_port_DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t slot) {
  if (!slot_ok(slot)) return x0;
  if (!P().ui.draw_line) return 0;
  return P().ui.draw_line(x0, y0, x1, y1, P().styles[slot].outline, P().styles[slot].width, slot);
}
int32_t tmq_port_DrawPolyline(const int32_t* points, int32_t count, int32_t slot) {
  if (!slot_ok(slot) || points == nullptr) return 0;
  int32_t rc = 0;
  // Points are x, y pairs and the line is left open: 4 points give 3 segments. Fewer than 2 points
  // draw nothing, and the result is that of the last segment.
  for (int32_t i = 0; i + 1 < count; ++i)
    rc = tmq_port_DrawLine(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3], slot);
  return rc;
}
int32_t tmq_port_BlitSurface(int32_t dst_slot, int32_t dx, int32_t dy, int32_t src_slot, int32_t sx, int32_t sy,
                             int32_t w, int32_t h) {
  return P().ui.blit_surface ? P().ui.blit_surface(dst_slot, dx, dy, src_slot, sx, sy, w, h) : 0;
}
uint16_t* tmq_port_GetSurfaceBits(int32_t slot) { return P().ui.surface_bits ? P().ui.surface_bits(slot) : nullptr; }
int32_t tmq_port_GetSurfaceArea(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom, int32_t slot) {
  return P().ui.surface_area ? P().ui.surface_area(slot, left, top, right, bottom) : -1;
}
void tmq_port_SetOrientation(int32_t orientation) {
  if (P().ui.swap_orientation) P().ui.swap_orientation(orientation);
}
int32_t tmq_port_PresentSurface(int32_t slot, int32_t source_slot) {
  if (source_slot == 0) return P().ui.present_surface ? P().ui.present_surface(slot) : 0;
  // Here the pixels go from slot to the origin of source_slot. The area's edges are inclusive, so
  // 0..239 is 240 wide, and the start values r = b = -1 describe an empty area.
  if (source_slot >= 1 && source_slot <= 5) {
    int16_t l = 0, t = 0, r = -1, b = -1;
    if (tmq_port_GetSurfaceArea(&l, &t, &r, &b, slot) != 0) return 0;
    return tmq_port_BlitSurface(source_slot, 0, 0, slot, l, t, r - l + 1, b - t + 1);
  }
  return 0;
}

// ---- operating system ----
// The platform's clock, so the porting layer keeps the engine's time
// (including a time set from the positioning fix).
void tmq_port_Sleep(uint32_t ms) { plat::sleep_ms(ms); }

uint32_t tmq_port_GetTickCount() { return plat::tick_count(); }

void tmq_port_GetLocalTime(TmqDateTime* out) {
  if (out == nullptr) return;
  plat::SystemTime t{};
  plat::get_local_time(&t);
  *out = TmqDateTime{t.year, t.month, t.day_of_week, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// Volume and in-memory sounds go straight to the platform's wave-out device 0.
int32_t tmq_port_SetDeviceVolume(uint32_t volume) { return static_cast<int32_t>(plat::wave_out_set_volume(nullptr, volume)); }
uint32_t tmq_port_GetDeviceVolume() {
  if (plat::wave_out_get_num_devs() == 0) return 0;
  uint32_t volume = 0;
  return plat::wave_out_get_volume(nullptr, &volume) == 0 ? volume : 0;
}
void tmq_port_ShowWaitCursor() {
  if (P().ui.show_cursor) P().ui.show_cursor(1);
}
void tmq_port_HideCursor() {
  if (P().ui.show_cursor) P().ui.show_cursor(0);
}
int32_t tmq_port_PlaySoundMemory(const void* sound) {
  if (sound == nullptr) return plat::play_sound(nullptr, 0, plat::kSoundAsync) ? 1 : 0;
  // A wave image in memory carries its size in its RIFF header: 8 header
  // bytes and the chunk size that follows "RIFF".
  const auto* riff = static_cast<const uint8_t*>(sound);
  if (std::memcmp(riff, "RIFF", 4) != 0) return 0;
  constexpr int kRiffChunkSize = 4;  // 32-bit, after "RIFF"
  // A RIFF size of 1036 means 1044 bytes in all. The caller must supply that many readable bytes,
  // since nothing but the header tells the length.
  const size_t size = size_t{8} + rd_u32(riff + kRiffChunkSize);
  return plat::play_sound(sound, size, plat::kSoundAsync) ? 1 : 0;
}
int32_t tmq_port_BlitBitmap16(const uint16_t* pixels, int32_t width, int32_t height) {
  if (P().ui.blit_bitmap16) return P().ui.blit_bitmap16(pixels, width, height);
  // Without a UI layer: the pixels onto the stored window through the
  // platform's device contexts.
  auto window = static_cast<plat::HWND>(P().window);
  if (window == nullptr || pixels == nullptr || width <= 0 || height <= 0) return 0;
  uint16_t* bits = nullptr;
  plat::HBITMAP bmp = plat::CreateBitmap565(width, height, &bits);
  if (bmp == nullptr || bits == nullptr) return 0;
  int w = 0, h = 0, stride = 0;
  // The bitmap's rows may be padded to stride, while the source rows are packed at width * 2
  // bytes, so they are copied one by one.
  plat::GetBitmapInfo(bmp, &w, &h, &stride, &bits);
  for (int32_t row = 0; row < height; ++row)
    std::memcpy(reinterpret_cast<uint8_t*>(bits) + size_t(row) * size_t(stride), pixels + size_t(row) * width,
                size_t(width) * 2);
  plat::HDC dc = plat::GetDC(window);
  plat::HDC mem = dc ? plat::CreateCompatibleDC(dc) : nullptr;
  bool ok = false;
  if (mem) {
    // The old object is put back before the context and the bitmap are deleted, because GDI does
    // not delete a bitmap that is still selected into a context.
    plat::HGDIOBJ old = plat::SelectObject(mem, bmp);
    ok = plat::BitBlt(dc, 0, 0, width, height, mem, 0, 0, plat::SRCCOPY);
    plat::SelectObject(mem, old);
    plat::DeleteDC(mem);
  }
  if (dc) plat::ReleaseDC(window, dc);
  plat::DeleteObject(bmp);
  return ok ? 1 : 0;
}

// Returns a static buffer that the next call overwrites, so a caller that keeps the folder must
// copy it, as folder_path does.
const char* tmq_port_GetProgramFolder() {
  static char folder[512];
  std::string path;
  if (H().module_file_name) {
    const char* p = H().module_file_name();
    if (p) path = p;
  }
  // The running program as a unit path when it lies in the device tree.
  if (path.empty()) path = plat::module_file_name(nullptr);
  size_t cut = path.find_last_of("\\/");
  // The separator goes too: "\Varnoth\a.exe" gives "\Varnoth", and "\a.exe" gives an empty folder,
  // as does a name with no separator.
  path = cut == std::string::npos ? std::string() : path.substr(0, cut);
  std::strncpy(folder, path.c_str(), sizeof folder - 1);
  folder[sizeof folder - 1] = 0;
  return folder;
}

void tmq_port_DebugPopup(const char* text) {
  std::string t = text ? std::string(text, strnlen(text, 768)) : std::string();
  P().last_popup = t;
  H().message_box("DEBUG POPUP MESSAGE", t.c_str());
}
const char* tmq_port_LastPopup() { return P().last_popup.c_str(); }

// ---- files ----
void* tmq_port_FileOpenSized(const char* path, int32_t read_only, int32_t* size_out) {
  if (size_out) *size_out = 0;
  if (path == nullptr) return nullptr;
  void* f;
  if (read_only) {
    f = H().file_open(path, "rb");
  } else {
    // This open only tests for existence: "w+b" would empty an existing file and "r+b" fails on a
    // missing one. So a missing file is created, and an existing one is reopened with its content
    // kept.
    f = H().file_open(path, "rb");
    if (f == nullptr) {
      f = H().file_open(path, "w+b");
    } else {
      H().file_close(f);
      f = H().file_open(path, "r+b");
    }
  }
  if (f == nullptr) return nullptr;
  int32_t size = 0;
  // The size is the offset at the end of the file; the position then returns to 0, where
  // tmq_port_LoadSymbolFont starts reading. A failed seek or a negative offset counts as size 0.
  if (H().file_seek(f, 0, 2) == 0) size = H().file_tell(f);
  H().file_seek(f, 0, 0);
  if (size_out) *size_out = size < 0 ? 0 : size;
  return f;
}
int32_t tmq_port_FileClose2(void* handle) { return handle ? H().file_close(handle) : -1; }
size_t tmq_port_FileRead2(void* buffer, size_t n, void* handle) {
  return handle ? H().file_read(buffer, 1, n, handle) : 0;
}
size_t tmq_port_FileWrite2(const void* buffer, size_t n, void* handle) {
  return handle ? H().file_write(buffer, 1, n, handle) : 0;
}
int32_t tmq_port_FileSeekSet(void* handle, int32_t offset) { return handle ? H().file_seek(handle, offset, 0) : -1; }
void* tmq_port_Alloc2(uint32_t size) { return H().alloc(size); }
void tmq_port_Free2(void* block) {
  if (block) H().free(block);
}
int32_t tmq_port_Uncompress(uint8_t* dest, uint32_t* dest_len, const uint8_t* src, uint32_t src_len) {
  return H().uncompress_locked(dest, dest_len, src, src_len);
}

// ---- digest text ----
namespace {
// text needs 2 * count + 1 bytes, so a 16-byte digest takes 33. Null bytes or a count of 0 or less
// give an empty string.
void hex(const uint8_t* bytes, int32_t count, char* text, const char* digits) {
  if (text == nullptr) return;
  for (int32_t i = 0; bytes && i < count; ++i) {
    *text++ = digits[bytes[i] >> 4];
    *text++ = digits[bytes[i] & 15];
  }
  *text = 0;
}
void md5_of(const uint8_t* data, uint32_t length, uint8_t digest[16]) {
  TmqMd5Context m;
  tmq_util_Md5Init(&m);
  // Null data is hashed as empty input, whatever the length says.
  if (data) tmq_util_Md5Update(&m, data, length);
  tmq_util_Md5Final(digest, &m);
}
}  // namespace

void tmq_port_HexUpper(const uint8_t* bytes, int32_t count, char* text) { hex(bytes, count, text, "0123456789ABCDEF"); }
void tmq_port_HexLower(const uint8_t* bytes, int32_t count, char* text) { hex(bytes, count, text, "0123456789abcdef"); }
void tmq_port_Md5HexUpper(const uint8_t* data, uint32_t length, char* text) {
  uint8_t d[16];
  md5_of(data, length, d);
  tmq_port_HexUpper(d, 16, text);
}
void tmq_port_Md5HexLower(const uint8_t* data, uint32_t length, char* text) {
  uint8_t d[16];
  md5_of(data, length, d);
  tmq_port_HexLower(d, 16, text);
}

// ---- the screen device context ----

namespace {
plat::HDC g_screenDc = nullptr;
plat::HDC g_memoryDc = nullptr;
}  // namespace

int32_t tmq_port_OpenScreenDc() {
  auto window = static_cast<plat::HWND>(P().window);
  if (window == nullptr || g_screenDc != nullptr) return g_screenDc != nullptr ? 1 : 0;
  g_screenDc = plat::GetDC(window);
  if (g_screenDc == nullptr) return 0;
  g_memoryDc = plat::CreateCompatibleDC(g_screenDc);
  // Gives the screen context back, so the two are held together or not at all and a later call can
  // try again.
  if (g_memoryDc == nullptr) {
    plat::ReleaseDC(window, g_screenDc);
    g_screenDc = nullptr;
    return 0;
  }
  return 1;
}

void tmq_port_CloseScreenDc() {
  if (g_memoryDc != nullptr) plat::DeleteDC(g_memoryDc);
  if (g_screenDc != nullptr) plat::ReleaseDC(static_cast<plat::HWND>(P().window), g_screenDc);
  g_memoryDc = g_screenDc = nullptr;
}

void* tmq_port_ScreenDc() { return g_screenDc; }
void* tmq_port_MemoryDc() { return g_memoryDc; }

// Ends the process at once: static destructors and atexit handlers do not run.
void tmq_port_TerminateSelf() { std::_Exit(0); }

intptr_t tmq_port_SendCommand777() {
  constexpr plat::WPARAM kCommand = 777;
  constexpr uint32_t kWaitMs = 1500;
  auto window = static_cast<plat::HWND>(P().window);
  plat::LRESULT result = 0;
  // The wait is limited to 1500 ms. A result of -1 means no window or a failed send, unless the
  // window itself answered -1.
  if (window == nullptr ||
      !plat::SendMessageTimeout(window, plat::WM_COMMAND, kCommand, 0, plat::SMTO_NORMAL, kWaitMs, &result))
    return -1;
  return static_cast<intptr_t>(result);
}

int32_t tmq_port_PollInput(TmqPortInputEvent* out) {
  constexpr plat::UINT kLastInputMessage = 0x020D;
  if (out == nullptr) return 0;
  *out = TmqPortInputEvent{-1, -1, 0, 0};
  plat::MSG m;
  auto window = static_cast<plat::HWND>(P().window);
  // Takes at most one message per call, and takes it off the queue even when the switch ignores
  // it, as with a key press.
  if (window == nullptr || !plat::PeekMessage(&m, window, plat::WM_KEYDOWN, kLastInputMessage, plat::PM_REMOVE))
    return 0;
  const int32_t x = plat::GET_X_LPARAM(m.lParam), y = plat::GET_Y_LPARAM(m.lParam);
  switch (m.message) {
    case plat::WM_KEYUP:
      *out = TmqPortInputEvent{0, tmq_port_KeyIndex(static_cast<uint16_t>(m.wParam)), 0, 0};
      return 1;
    // A move fills the event but returns 0, so a caller that wants moves has to look at the event
    // as well as the result.
    case plat::WM_MOUSEMOVE:
      *out = TmqPortInputEvent{1, -1, x, y};
      return 0;
    case plat::WM_LBUTTONDOWN:
      *out = TmqPortInputEvent{1, -1, x, y};
      return 1;
    case plat::WM_LBUTTONUP:
      *out = TmqPortInputEvent{2, -1, x, y};
      return 1;
    default:
      return 0;
  }
}

// ---- the idle thread ----

namespace {
// Destroying a joinable std::thread calls std::terminate, so a start needs a tmq_port_StopThread
// before the program exits normally.
struct IdleThread {
  std::thread thread;
  intptr_t a = 0, b = 0;
  std::atomic<int32_t> stop[2] = {0, 0};
};
IdleThread& idle() {
  static IdleThread t;
  return t;
}
}  // namespace

int32_t tmq_port_StartThread(intptr_t a, intptr_t b) {
  IdleThread& t = idle();
  // The thread stays joinable after its empty body has ended, so a second start returns 0 and
  // keeps the first a and b until tmq_port_StopThread has joined it.
  if (t.thread.joinable()) return 0;
  t.a = a;
  t.b = b;
  t.stop[0] = t.stop[1] = 0;
  t.thread = std::thread([] {});
  return 1;
}

void tmq_port_StopThread(int32_t flag) {
  IdleThread& t = idle();
  // Flag 0 sets stop[0], another value stop[1]. The mark stays readable through
  // tmq_port_ThreadState until the next start clears it.
  t.stop[flag != 0 ? 1 : 0] = 1;
  if (t.thread.joinable()) t.thread.join();
}

void tmq_port_ThreadState(intptr_t* a, intptr_t* b, int32_t* stop0, int32_t* stop1) {
  IdleThread& t = idle();
  if (a) *a = t.a;
  if (b) *b = t.b;
  if (stop0) *stop0 = t.stop[0];
  if (stop1) *stop1 = t.stop[1];
}
