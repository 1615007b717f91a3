// The drawing members of the HMI's service records, served by the widget
// toolkit's 2-D drawing facade: texts, pictures, outlines, the pad's strokes,
// the road-number sign, window pixels for screenshots, transitions and the
// image share, and presenting the main window on the screen.
#include "hmi/services/page_draw_services.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/shell.h"
#include "core/context.h"
#include "core/startup_links.h"
#include "hmi/debug/debug_tools.h"
#include "hmi/debug/lane_test.h"
#include "hmi/events/page_refresh.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/commands/page_access.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/status/status_export.h"
#include "hmi/services/empty_slot.h"
#include "hml/porting.h"
#include "ui/draw.h"
#include "ui/model.h"
#include "ui/pages.h"

namespace {

// Implements drawing, measuring and pixel access for the pages' service records on top of the
// toolkit's window functions. tmq_hmi_InstallPageDrawServices is the only way in from outside; it
// offers each function to a slot of a record, and the pages call it from there. Most drawing goes
// to the main window and is seen only once present copies that area to the screen window.
// Rectangles of type TmqRect16 include their right and bottom edges, so right below left means
// empty. The pad functions share one changed area, g_padDirty, between begin and end.
constexpr int kMain = kTmqWindowMain;
constexpr int kScreen = kTmqWindowDefaultBitmap;

TmqRect16 rect16(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Limits each edge instead of letting it wrap: 40000 becomes 32767, where a plain cast would
  // give -25536.
  auto c = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  return TmqRect16{c(left), c(top), c(right), c(bottom)};
}
TmqRect16 rect16(const int16_t a[4]) { return TmqRect16{a[0], a[1], a[2], a[3]}; }
// Turns a width into an inclusive edge: x 10 with width 5 ends at 14, and width 0 gives an empty
// rectangle.
TmqRect16 rect16(const TmqUiRect& r) { return rect16(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1); }

// The window's size; false when the facade does not know it.
bool window_size(int window, int32_t* width, int32_t* height) {
  // Starts out empty, so a call that succeeds without filling it still counts as unknown. With
  // inclusive edges, 0 to 799 is 800 wide.
  TmqRect16 a{0, 0, -1, -1};
  if (tmq_ui_GetWindowFullArea(window, &a) != 0 || a.right < a.left || a.bottom < a.top) return false;
  *width = a.right - a.left + 1;
  *height = a.bottom - a.top + 1;
  return true;
}

// The window's RGB565 pixels, read without the drawing lock (UI thread).
uint16_t* window_pixels(int window, int32_t* width, int32_t* height) {
  // The size is written before the pixels are looked up, so callers must test the returned pointer
  // and not the size.
  if (!window_size(window, width, height)) return nullptr;
  const int index = tmq_ui_ResolveWindowId(window);
  return index < 0 ? nullptr : reinterpret_cast<uint16_t*>(tmq_ui_GetWindowBitmap(index));
}

// Copies an area of the main window to the screen.
void present(const TmqRect16& area) {
  // Source and target are the same rectangle: main window and screen use the same coordinates.
  TmqRect16 a = area;
  tmq_ui_CopyWindowRect(kMain, &a, kScreen, &a);
}
void present_all() {
  int32_t w = 0, h = 0;
  if (window_size(kMain, &w, &h)) present(rect16(0, 0, w - 1, h - 1));
}

// ---- the debug tools ----

// 24-bit BMP rows (blue, green, red), top down.
int copy_window_pixels(uint8_t* out, int width, int height) {
  int32_t w = 0, h = 0;
  const uint16_t* pixels = window_pixels(kTmqWindowMap, &w, &h);
  // A smaller size copies the top left part of the map window; a larger one is refused, as it
  // would read past the pixels. The caller's buffer needs width * height * 3 bytes.
  if (out == nullptr || pixels == nullptr || width <= 0 || height <= 0 || width > w || height > h) return 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint16_t p = pixels[static_cast<size_t>(y) * w + x];
      // Rows follow each other without padding: a width of 5 gives rows of 15 bytes.
      uint8_t* d = out + (static_cast<size_t>(y) * width + x) * 3;
      // The 5 and 6 bit parts are shifted up with zeros below, so white 0xFFFF comes out as 248,
      // 252, 248.
      d[0] = static_cast<uint8_t>((p & 0x1F) << 3);
      d[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
      d[2] = static_cast<uint8_t>(((p >> 11) & 0x1F) << 3);
    }
  return 1;
}
void refresh_page() {
  tmq_ui_SetClipRects(nullptr, 0);
  tmq_sys_PageRedraw(1);
}
constexpr int32_t kDebugTextSize = 20;
constexpr uint32_t kDebugTextAlign = 2;
void debug_text(int32_t window, const char16_t* text, const int16_t area[4], uint32_t colour) {
  if (text == nullptr || area == nullptr) return;
  const TmqRect16 r = rect16(area);
  tmq_ui_DrawTextWide(window, text, &r, colour, 0, kDebugTextSize, kDebugTextAlign);
}
// The clip stays in force for later drawing until release_clip or another reset; a null area
// leaves the earlier clip as it is.
void set_clip(const int16_t area[4]) {
  if (area == nullptr) return;
  const TmqRect16 r = rect16(area);
  tmq_ui_SetClipRects(&r, 1);
}
void release_clip() { tmq_ui_SetClipRects(nullptr, 0); }
void draw_outline(const int16_t points[10], int count, int width, uint32_t colour) {
  constexpr int kMostPoints = 5;
  if (points == nullptr || count < 2) return;
  count = std::min(count, kMostPoints);
  // Room for five points and the repeated first one. Four points become a line of five, which
  // closes the frame; points after the fifth are dropped.
  int32_t ring[2 * (kMostPoints + 1)];
  for (int i = 0; i < count; ++i) {
    ring[2 * i] = points[2 * i];
    ring[2 * i + 1] = points[2 * i + 1];
  }
  ring[2 * count] = ring[0];
  ring[2 * count + 1] = ring[1];
  tmq_ui_DrawWindowPolyline(ring, count + 1, colour, colour, width, width, kMain);
}
void copy_to_screen(const int16_t area[4]) {
  if (area != nullptr) present(rect16(area));
}
// On input and engine messages the service tools draw the map data size and
// the screenshot hot spot's frame (the tap itself is taken by the message
// handler, which then keeps it from the page).
// The record is the debug menu's, which the hidden settings page edits.
void debug_overlay(uint32_t, int, int) {
  const TmqMyDataServices& m = tmq_hmi_MyDataServices();
  // The options are asked for on each call, and nothing is drawn while the slot is empty or
  // returns null.
  if (const TmqDebugOptions* options = m.debugOptions != nullptr ? m.debugOptions() : nullptr)
    tmq_hmi_DrawMapDataSizeDebug(options);
}

// ---- the busy picture ----

void wait_cursor(int on) {
  if (on)
    tmq_port_ShowWaitCursor();
  else
    tmq_port_HideCursor();
}
// width and height are written only when a picture is returned.
const uint16_t* busy_picture(int id, int* width, int* height) {
  int32_t w = 0, h = 0;
  const uint16_t* p = tmq_ui_ServicePicturePixels(static_cast<uint32_t>(id), &w, &h);
  if (p == nullptr) return nullptr;
  *width = w;
  *height = h;
  return p;
}
void draw_busy_picture(int x, int y, int width, int height, const uint16_t* pixels) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  tmq_ui_BlitBitmapKeyed(x, y, width, height, pixels, kUiPictureColourKey, kMain);
  // Shown at once, without waiting for a page redraw; only the picture's own rectangle is copied.
  present(rect16(x, y, x + width - 1, y + height - 1));
}
// Gives 0 by 0 when the window's size is unknown; either pointer may be null.
void screen_size(int* width, int* height) {
  int32_t w = 0, h = 0;
  window_size(kMain, &w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}
// A full redraw of the page on top, the clip reset first (a presented frame
// leaves it collapsed).
void full_redraw() {
  tmq_ui_SetClipRects(nullptr, 0);
  tmq_sys_PageRedraw(1);
}

// ---- widgets of the map page ----

bool widget_rect(int32_t id, TmqUiRect* out) {
  // out is meaningful only on true: an id without a widget and a failed GetBounds both give false.
  TmqUiHandle w = tmq_ui_GetWidgetByResId(static_cast<uint32_t>(id));
  return w != nullptr && tmq_ui_Ops(w)->item.GetBounds(w, out) == 0;
}
int widget_visible(int32_t id) { return tmq_ui_IsWidgetVisible(static_cast<uint32_t>(id), nullptr) != 0 ? 1 : 0; }
int widget_contains(int32_t id, int x, int y) {
  TmqUiRect r{};
  if (!widget_rect(id, &r)) return 0;
  // The right and bottom edges are outside: x 10 with width 5 takes 10 to 14. Visibility is not
  // looked at, so a hidden widget can contain the point too.
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height ? 1 : 0;
}

// ---- the handwriting pad's strokes, on the main window ----

constexpr uint32_t kPenColour = 0xFFFF0000u;  // blue (0xAABBGGRR)
constexpr int32_t kPenWidth = 3;
constexpr int32_t kDotRadius = 2;
// Bounding box of the strokes not yet shown; right below left means there are none.
TmqRect16 g_padDirty{0, 0, -1, -1};
void pad_touch(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The first stroke replaces the empty box. Merging with its 0, 0 corner would stretch the area
  // to the window's top left.
  if (g_padDirty.right < g_padDirty.left) {
    g_padDirty = rect16(left, top, right, bottom);
    return;
  }
  g_padDirty = rect16(std::min<int32_t>(g_padDirty.left, left), std::min<int32_t>(g_padDirty.top, top),
                      std::max<int32_t>(g_padDirty.right, right), std::max<int32_t>(g_padDirty.bottom, bottom));
}
// Forgets strokes left from an earlier round, and returns 0 when there is no main window to draw
// on.
int pad_begin() {
  int32_t w = 0, h = 0;
  g_padDirty = TmqRect16{0, 0, -1, -1};
  // A presented frame leaves the clip collapsed: the strokes would be cut away.
  tmq_ui_SetClipRects(nullptr, 0);
  return window_size(kMain, &w, &h) ? 1 : 0;
}
void pad_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t a[2] = {x0, y0}, b[2] = {x1, y1};
  tmq_ui_DrawWindowLine(a, b, kPenColour, kPenColour, kPenWidth, kPenWidth, kMain);
  // The box grows by the whole pen width, so the line's thickness is copied too: (10, 10) to (20,
  // 15) marks 7, 7 to 23, 18.
  pad_touch(std::min(x0, x1) - kPenWidth, std::min(y0, y1) - kPenWidth, std::max(x0, x1) + kPenWidth,
            std::max(y0, y1) + kPenWidth);
}
void pad_dot(int32_t x, int32_t y) {
  // A square reaching 2 pixels to each side: x 50 covers 48 to 52.
  const int32_t area[4] = {x - kDotRadius, y - kDotRadius, x + kDotRadius, y + kDotRadius};
  tmq_ui_FillWindowArea(area, 0, 0, kPenColour, kMain);
  pad_touch(area[0], area[1], area[2], area[3]);
}
// Strokes reach the screen only here, in one copy of their common box; without strokes nothing is
// copied.
void pad_end() {
  if (g_padDirty.right >= g_padDirty.left) present(g_padDirty);
  g_padDirty = TmqRect16{0, 0, -1, -1};
}

// ---- the road-number sign: white digits on a green plate with a white rim ----

constexpr int32_t kSignTextSize = 20;
constexpr int32_t kSignPadding = 6;
constexpr int32_t kSignHeight = 28;
constexpr uint32_t kSignPlate = 0xFF2E7D32u;
constexpr uint32_t kSignRim = 0xFFFFFFFFu;
constexpr uint32_t kSignText = 0xFFFFFFFFu;
constexpr uint32_t kCentred = 1;
int32_t text_width(const char16_t* text, int32_t size) {
  // Measured in the largest area a TmqRect16 can hold, so the window's size does not limit the
  // text. Null, empty and unmeasurable texts have width 0.
  TmqRect16 a{0, 0, INT16_MAX, INT16_MAX};
  if (text == nullptr || text[0] == 0 || tmq_ui_MeasureText(text, size, &a) != 0) return 0;
  return a.right >= a.left ? a.right - a.left + 1 : 0;
}
int32_t road_sign_width(const char16_t* number) {
  const int32_t w = text_width(number, kSignTextSize);
  // Padding is added only to a real text: 34 pixels give a plate of 46, while 0 stays 0 and means
  // there is no sign.
  return w > 0 ? w + 2 * kSignPadding : 0;
}
void draw_road_sign_at(const char16_t* number, int32_t x, int32_t y, int32_t surface) {
  const int32_t w = road_sign_width(number);
  if (w <= 0) return;
  // x and y are the plate's top left corner. A 46 wide sign at (100, 50) fills 100 to 145 and 50
  // to 77.
  const int32_t area[4] = {x, y, x + w - 1, y + kSignHeight - 1};
  tmq_ui_FillWindowArea(area, 2, kSignRim, kSignPlate, surface);
  const TmqRect16 box = rect16(area[0], area[1], area[2], area[3]);
  tmq_ui_DrawTextWide(surface, number, &box, kSignText, 0, kSignTextSize, kCentred);
}
void draw_road_sign_in(const char16_t* number, const TmqUiRect* rect) {
  if (rect == nullptr) return;
  const int32_t w = road_sign_width(number);
  // In a rectangle at x 10 with width 100, a 46 wide sign starts at 37. A sign wider than the
  // rectangle sticks out on both sides. Width 0 needs no test here, as draw_road_sign_at returns
  // on it.
  draw_road_sign_at(number, rect->x + (rect->width - w) / 2, rect->y + (rect->height - kSignHeight) / 2, kMain);
}

// ---- map texts and pictures ----

void map_text(const char* text, const int32_t box[4], const TmqMapTextStyle& style, int surface) {
  if (text == nullptr || box == nullptr) return;
  // The box holds left, top, right and bottom, not a width and height. This text is 8-bit GBK,
  // unlike the wide texts drawn elsewhere here.
  const TmqRect16 r = rect16(box[0], box[1], box[2], box[3]);
  tmq_ui_DrawTextGbk(surface, text, &r, style.colour, 0, style.font, static_cast<uint32_t>(style.align));
}
void draw_clock(int) { tmq_hmi_DrawSystemTime(); }
void refresh_clock() { tmq_hmi_DrawSystemTime(); }
// A picture of the service by its id, its bottom centre on the point.
void draw_marker(int32_t window, uint32_t picture, int32_t x, int32_t y) {
  int32_t w = 0, h = 0;
  if (tmq_ui_ServicePictureSizeById(picture, &w, &h) != 0) return;
  // The point is the marker's tip: a 32 by 40 picture for (100, 200) is drawn from (84, 160). With
  // an unknown size nothing is drawn, since the corner cannot be worked out.
  tmq_ui_DrawServicePictureById(picture, x - w / 2, y - h, window, nullptr);
}

// ---- transitions: the main window's pixels and showing them ----

uint16_t* transition_screen(int32_t* width, int32_t* height, int32_t* stride) {
  int32_t w = 0, h = 0;
  // These are the window's own pixels, not a copy: a transition writes its frames into them, and
  // present_all brings them to the screen.
  uint16_t* p = window_pixels(kMain, &w, &h);
  if (p == nullptr) return nullptr;
  if (width) *width = w;
  if (height) *height = h;
  // Counted in pixels, not bytes; rows follow each other directly, so it equals the width.
  if (stride) *stride = w;
  return p;
}
int reset_clip() { return tmq_ui_SetClipRects(nullptr, 0); }
// A negative time becomes 0, as the unsigned cast would turn -1 into a wait of about 49 days.
void sleep_ms(int ms) { tmq_port_Sleep(static_cast<uint32_t>(ms < 0 ? 0 : ms)); }

// ---- result browse: the result's area ----

constexpr uint32_t kAreaOutline = 0xFFD08030u;
// The outline's colour with an alpha of 96 out of 255.
constexpr uint32_t kAreaFill = 0x60D08030u;
void draw_area(void*, const TmqMapPoint* points, int32_t count) {
  constexpr int32_t kFewest = 3, kMost = 4096;
  // An area outside 3 to 4096 points is left out as a whole, since cutting the list would change
  // its shape.
  if (points == nullptr || count < kFewest || count > kMost) return;
  // The polygon call takes x and y alternating in one array. Points are passed on unchanged, so
  // they must already be main window coordinates.
  std::vector<int32_t> xy(static_cast<size_t>(count) * 2);
  for (int32_t i = 0; i < count; ++i) {
    xy[2 * static_cast<size_t>(i)] = points[i].x;
    xy[2 * static_cast<size_t>(i) + 1] = points[i].y;
  }
  tmq_ui_FillWindowPolygon(xy.data(), count, 2, kAreaOutline, kAreaFill, 0, 0, 0, nullptr, kMain);
}

// ---- search and settings pages ----

void draw_square_bitmap(int32_t x, int32_t y, int32_t side, const uint16_t* pixels) {
  // The bitmap must hold side * side pixels, row after row.
  if (pixels != nullptr && side > 0) tmq_ui_BlitBitmap565(x, y, side, side, pixels, kMain);
}
// A control picture centred in the rectangle.
void draw_poi_picture(uint32_t picture, const TmqUiRect* rect) {
  int32_t w = 0, h = 0;
  // The size is looked up by the scaled id, while the drawing call below takes the plain picture
  // number; mixing them up would address another picture.
  if (rect == nullptr || tmq_ui_ServicePictureSizeById(picture * kUiPictureIdScale, &w, &h) != 0) return;
  tmq_ui_DrawServicePicture(picture, rect->x + (rect->width - w) / 2, rect->y + (rect->height - h) / 2, kMain, nullptr);
}
// The characters of the exit text that the first road label's line takes.
constexpr int32_t kExitTextSize = 24;
int32_t fit_chars(const char16_t* text, int32_t length) {
  // The label is looked up on the top page at each call. If it or its bounds are missing, the full
  // length is returned and the text stays uncut.
  TmqUiHandle label = tmq_ui_FindWidgetByName(tmq_ui_TopPage(), "lblRoad1");
  TmqUiRect b{};
  if (text == nullptr || length <= 0 || label == nullptr || tmq_ui_Ops(label)->item.GetBounds(label, &b) != 0)
    return length;
  // One character more than the text, for the terminator; the zero filling also ends the count
  // below.
  std::vector<char16_t> fitted(static_cast<size_t>(length) + 1, 0);
  const TmqRect16 area = rect16(b);
  if (tmq_ui_FitText(1, text, kExitTextSize, &area, fitted.data(), length + 1) == nullptr) return length;
  int32_t n = 0;
  while (n < length && fitted[static_cast<size_t>(n)] != 0) ++n;
  return n;
}

// ---- the image share ----

const uint16_t* surface_pixels(int surface, int* rowLength, int* rows) {
  int32_t w = 0, h = 0;
  // surface is a window id, and the row length is in pixels. Both outputs are written only when
  // pixels are returned.
  const uint16_t* p = window_pixels(surface, &w, &h);
  if (p == nullptr) return nullptr;
  *rowLength = w;
  *rows = h;
  return p;
}

void run_debug_batches() { tmq_hmi_RunScreenshotTests(tmq_hmi_Config()); }

using hmi_slots::FillEmpty;

}  // namespace

// Functions are offered through FillEmpty and not assigned directly. Some serve several records,
// such as refresh_clock for the browse and the route pages, so a change to one reaches all of its
// users.
void tmq_hmi_InstallPageDrawServices() {
  TmqDebugToolServices& d = tmq_hmi_DebugToolServices();
  FillEmpty(d.copyWindowPixels, copy_window_pixels);
  FillEmpty(d.refreshPage, refresh_page);
  FillEmpty(d.drawText, debug_text);
  FillEmpty(d.setClip, set_clip);
  FillEmpty(d.releaseClip, release_clip);
  FillEmpty(d.drawOutline, draw_outline);
  FillEmpty(d.copyToScreen, copy_to_screen);

  TmqHmiRefreshServices& r = tmq_hmi_RefreshServices();
  FillEmpty(r.waitCursor, wait_cursor);
  FillEmpty(r.picture, busy_picture);
  FillEmpty(r.drawPicture, draw_busy_picture);
  FillEmpty(r.screenSize, screen_size);
  FillEmpty(r.fullRedraw, full_redraw);

  TmqFmServices& f = tmq_hmi_FmServices();
  FillEmpty(f.widgetVisible, widget_visible);
  FillEmpty(f.widgetContains, widget_contains);

  TmqPadServices& p = tmq_hmi_PadServices();
  FillEmpty(p.beginDraw, pad_begin);
  FillEmpty(p.drawLine, pad_line);
  FillEmpty(p.drawDot, pad_dot);
  FillEmpty(p.endDraw, pad_end);

  TmqMapPanelServices& panel = tmq_hmi_PanelServices();
  // The map panels get the width and a sign drawn at a given corner and surface; the settings
  // pages further down get the one centred in a rectangle on the main window.
  FillEmpty(panel.roadSignWidth, road_sign_width);
  FillEmpty(panel.drawRoadSign, draw_road_sign_at);

  TmqMapViewServices& v = tmq_hmi_MapViewServices();
  FillEmpty(v.drawText, map_text);
  FillEmpty(v.drawClock, draw_clock);

  TmqTransitionServices& t = tmq_hmi_TransitionServices();
  // These belong together: screen gives the pixels to change, show copies the whole window out,
  // and sleepMs paces the steps.
  FillEmpty(t.screen, transition_screen);
  FillEmpty(t.show, present_all);
  FillEmpty(t.resetClip, reset_clip);
  FillEmpty(t.sleepMs, sleep_ms);

  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  FillEmpty(b.drawMarker, draw_marker);
  FillEmpty(b.refreshClock, refresh_clock);
  FillEmpty(tmq_hmi_ResultBrowseServices().drawPolygon, draw_area);
  FillEmpty(tmq_hmi_RoutePageServices().refreshClock, refresh_clock);
  FillEmpty(tmq_hmi_SearchServices().drawBitmap, draw_square_bitmap);

  TmqSettingsPagesServices& s = tmq_hmi_SettingsPagesServices();
  FillEmpty(s.drawPoiPicture, draw_poi_picture);
  FillEmpty(s.fitChars, fit_chars);
  FillEmpty(s.drawRoadSign, draw_road_sign_in);

  FillEmpty(tmq_hmi_SysPagesServices().runDebugBatches, run_debug_batches);
  FillEmpty(tmq_hmi_StatusServices().surfacePixels, surface_pixels);

  TmqStartupLinks* links = tmq_sys_StartupLinks();
  FillEmpty(links->debugOverlay, debug_overlay);
}
