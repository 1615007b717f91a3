// Placeholder definitions; replaced file by file by the real services.
#include "platform/ui.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace plat {
// Gives the plat UI functions bodies that do no work, so callers link and get an immediate result.
// Each body ignores its arguments and either returns a value-initialised result, such as false, 0,
// a null handle or an empty container, or does nothing. No state is kept, so a setter does not
// affect the matching getter. Out parameters are never written, so a caller must check the return
// value before reading one.
int GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) { return {}; }
// False is the Win32 sign for an empty queue, so a polling loop moves on to its idle work and must
// not read msg.
bool PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) { return {}; }
// Returns at once whatever timeout_ms says, so a loop that relies on this call for its pause runs
// without one.
bool WaitMessage(uint32_t timeout_ms) { return {}; }
bool TranslateMessage(const MSG* msg) { return {}; }
LRESULT DispatchMessage(const MSG* msg) { return {}; }
// The message is dropped and false reported; nothing is queued for a later GetMessage or
// PeekMessage.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return {}; }
bool PostThreadMessage(uint32_t thread_id, UINT msg, WPARAM wParam, LPARAM lParam) { return {}; }
void PostQuitMessage(int exit_code) { }
// No window procedure runs. The 0 returned here cannot be told apart from a procedure that handled
// the message and answered 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return {}; }
// False comes back with *result unwritten, so the caller has to initialise it or test the return
// value first.
bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, uint32_t timeout_ms, LRESULT* result) { return {}; }
bool InSendMessage() { return {}; }
bool ReplyMessage(LRESULT result) { return {}; }
uint32_t message_thread_id() { return {}; }
UINT RegisterWindowMessage(const char16_t* name) { return {}; }
// Zero is the Win32 failure value for a timer, and proc is never called.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT ms, TIMERPROC proc) { return {}; }
bool KillTimer(HWND hwnd, uintptr_t id) { return {}; }
HDC GetDC(HWND hwnd) { return {}; }
int ReleaseDC(HWND hwnd, HDC dc) { return {}; }
// Leaves ps unfilled, so its paint rectangle and device context hold whatever the caller put
// there.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) { return {}; }
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps) { return {}; }
HDC CreateCompatibleDC(HDC dc) { return {}; }
bool DeleteDC(HDC dc) { return {}; }
// Normally the previous object comes back so that it can be restored later; here the result is a
// null handle, which callers may pass back in the same way.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) { return {}; }
int GetDeviceCaps(HDC dc, int index) { return {}; }
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) { return {}; }
// Neither a bitmap nor pixel memory is created, and *bits keeps its old value; test the handle
// before writing through the pointer.
HBITMAP CreateBitmap565(int width, int height, uint16_t** bits) { return {}; }
bool GetBitmapInfo(HBITMAP bmp, int* width, int* height, int* stride, uint16_t** bits) { return {}; }
HBRUSH CreateSolidBrush(COLORREF colour) { return {}; }
HPEN CreatePen(int style, int width, COLORREF colour) { return {}; }
HGDIOBJ GetStockObject(int which) { return {}; }
bool DeleteObject(HGDIOBJ obj) { return {}; }
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return {}; }
bool PatBlt(HDC dc, int x, int y, int w, int h, uint32_t rop) { return {}; }
bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop) { return {}; }
bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop) { return {}; }
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) { return {}; }
// The zero colour reads as black, the same as a real black pixel would.
COLORREF GetPixel(HDC dc, int x, int y) { return {}; }
bool MoveToEx(HDC dc, int x, int y, POINT* previous) { return {}; }
bool LineTo(HDC dc, int x, int y) { return {}; }
bool Rectangle(HDC dc, int left, int top, int right, int bottom) { return {}; }
bool SetClipRect(HDC dc, const RECT* rect) { return {}; }
HFONT CreateFontPx(int pixel_height, const char* face_path) { return {}; }
COLORREF SetTextColor(HDC dc, COLORREF colour) { return {}; }
COLORREF SetBkColor(HDC dc, COLORREF colour) { return {}; }
int SetBkMode(HDC dc, int mode) { return {}; }
bool TextOut(HDC dc, int x, int y, const char16_t* text, int count) { return {}; }
// size is left alone, so layout code must not use it after a false return.
bool GetTextExtentPoint(HDC dc, const char16_t* text, int count, SIZE* size) { return {}; }
int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, uint32_t format) { return {}; }
bool SetRect(RECT* r, int left, int top, int right, int bottom) { return {}; }
bool IntersectRect(RECT* out, const RECT* a, const RECT* b) { return {}; }
bool UnionRect(RECT* out, const RECT* a, const RECT* b) { return {}; }
// Answers false for every rectangle, an empty one included, because r is not examined.
bool IsRectEmpty(const RECT* r) { return {}; }
bool PtInRect(const RECT* r, POINT p) { return {}; }
// Zero is the Win32 failure value for class registration, in line with the null window that
// CreateWindowEx returns.
ATOM RegisterClass(const WNDCLASS* wc) { return {}; }
bool UnregisterClass(const char16_t* class_name, void* instance) { return {}; }
bool GetClassInfo(void* instance, const char16_t* class_name, WNDCLASS* out) { return {}; }
HWND CreateWindowEx(uint32_t ex_style, const char16_t* class_name, const char16_t* title, uint32_t style, int x, int y, int width, int height, HWND parent, void* menu, void* instance, void* param) { return {}; }
bool DestroyWindow(HWND hwnd) { return {}; }
bool IsWindow(HWND hwnd) { return {}; }
bool IsWindowVisible(HWND hwnd) { return {}; }
bool ShowWindow(HWND hwnd, int cmd) { return {}; }
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) { return {}; }
bool SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) { return {}; }
bool GetWindowRect(HWND hwnd, RECT* rect) { return {}; }
bool GetClientRect(HWND hwnd, RECT* rect) { return {}; }
bool BringWindowToTop(HWND hwnd) { return {}; }
bool SetForegroundWindow(HWND hwnd) { return {}; }
HWND GetForegroundWindow() { return {}; }
HWND GetParent(HWND hwnd) { return {}; }
HWND SetFocus(HWND hwnd) { return {}; }
HWND GetFocus() { return {}; }
bool EnableWindow(HWND hwnd, bool enable) { return {}; }
bool IsWindowEnabled(HWND hwnd) { return {}; }
bool SetWindowText(HWND hwnd, const char16_t* text) { return {}; }
// Reports zero characters and does not write a terminator, so out is not a valid string unless the
// caller cleared it.
int GetWindowText(HWND hwnd, char16_t* out, int max_count) { return {}; }
intptr_t GetWindowLongPtr(HWND hwnd, int index) { return {}; }
intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value) { return {}; }
uint32_t GetWindowThreadProcessId(HWND hwnd, uint32_t* pid) { return {}; }
HWND FindWindow(const char16_t* class_name, const char16_t* title) { return {}; }
// fn is never called, so anything the callback would collect through lparam stays as the caller
// set it.
bool EnumWindows(WNDENUMPROC fn, LPARAM lparam) { return {}; }
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return {}; }
// Returns 0 without calling proc, so a subclassing chain ends here.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return {}; }
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) { return {}; }
bool ValidateRect(HWND hwnd, const RECT* rect) { return {}; }
bool UpdateWindow(HWND hwnd) { return {}; }
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase) { return {}; }
int GetSystemMetrics(int index) { return {}; }
std::string ui_runtime_dir() { return {}; }
void display_configure(const DisplayConfig& config) { }
// Yields a default-constructed configuration, not the one last given to display_configure.
DisplayConfig display_config() { return {}; }
void display_reset() { }
DisplayBackend display_backend() { return {}; }
// Width, height and depth all come back as 0, so code that divides or scales by them needs its own
// check.
int screen_width() { return {}; }
int screen_height() { return {}; }
int screen_bits_per_pixel() { return {}; }
bool display_read_pixels(uint16_t* out, size_t count) { return {}; }
uint16_t display_pixel(int x, int y) { return {}; }
bool display_save_png(const char* path) { return {}; }
void display_present() { }
bool save_png_rgb565(const char* path, const uint16_t* pixels, int width, int height, int stride) { return {}; }
// On the false return width, height and pixels are untouched; a vector that already held data
// still holds it.
bool load_png_rgb565(const char* path, int* width, int* height, std::vector<uint16_t>* pixels) { return {}; }
// Returns 0, which matches no button id. A definition with this same signature also exists in
// msgbox.cpp, as do the msgbox_ functions below, and a program can link only one of each.
int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type) { return {}; }
void msgbox_set_answer(int answer) { }
void msgbox_set_headless(bool headless) { }
// The list is empty whatever calls came before, since MessageBox above records nothing.
std::vector<MessageBoxRecord> msgbox_records() { return {}; }
void msgbox_clear_records() { }
}  // namespace plat
