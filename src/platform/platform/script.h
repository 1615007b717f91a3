// Scripted runs: the seam between the launcher's script runner and the engine.
//
// The engine reports what a driver sees and hears as journal events (pages
// opened and closed, touches and the control they reached, prompts queued,
// fixes consumed, routes planned, message boxes) and answers the runner's
// questions (the page on top, a control's rectangle, the vehicle, the route,
// the census of empty slots) through probes it installs at start-up. Probes are
// called only on the engine's UI thread, through call_on_window_thread, so they
// read the engine's state without locks. The runner feeds input in as the
// touch screen, the wheel and the unit's keys would (inject_*).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/message.h"

namespace plat {

// ---- journal ----

// True while a journal is kept (a scripted run). Cheap: callers test it before
// they build an event.
PLAT_API bool journal_active();
// Appends one event. fields is the inside of a JSON object without its braces,
// e.g. "\"page\":\"A1\"" (may be empty); the layer adds the program time "t"
// (ms since the journal started) and "kind". Any thread.
PLAT_API void journal_event(const char* kind, const std::string& fields);
// A UTF-8 text as a JSON string literal, quotes included.
PLAT_API std::string json_quote(const std::string& utf8);
PLAT_API std::string json_quote(const std::u16string& text);

struct JournalEvent {
  uint32_t t = 0;        // ms since the journal started
  std::string kind;
  std::string fields;    // as given to journal_event
};
// Starts keeping the journal in memory and, when path is not empty, as JSON
// lines in that file (each line flushed). Clears earlier events.
PLAT_API bool journal_start(const char* path);
PLAT_API void journal_stop();
// Events from index `from` on, oldest first.
PLAT_API std::vector<JournalEvent> journal_events(size_t from = 0);
// Milliseconds since the journal started (0 when none is kept).
PLAT_API uint32_t journal_time();

// ---- engine probes ----

// One label the map's last label pass drew, in screen pixels (right and bottom
// inclusive).
struct ScriptMapLabel {
  int kind = 0;  // 0 a place name, 1 a road name along its road, 2 a road-number shield
  std::string text;  // UTF-8, the name as its record holds it
  RECT box{};
  std::vector<RECT> glyphs;  // a road name: one cell per character placed
};

// What a 3-D UI animation played through GL left: the GL facade's answer, the
// frames its read-back handed to the frame sink, the time the animation took
// and the last frame shown (RGB565, top row first).
struct ScriptGlAnimation {
  int result = 0;
  int frames_shown = 0;
  int elapsed_ms = 0;
  int width = 0, height = 0;
  std::vector<uint16_t> last;
};

// One label a route window picture drew, in the picture's pixels (right and
// bottom inclusive): its kinds (1 road name, 2 road-number shield, 4 POI
// label, 8 POI label of a perspective view, 16 of the route), text and text colour.
struct ScriptWindowLabel {
  int kinds = 0;
  std::string text;  // UTF-8
  RECT box{};
  uint32_t colour = 0;  // 0xrrggbb
};

// What a route window picture drawn as a host draws it left: the map
// module's answer, the picture (RGB565, top row first), the route ahead of
// the vehicle as the picture's view record puts it on the screen, and the
// labels it drew (`listed`: the records its label lists held).
struct ScriptRouteWindow {
  int result = 0;
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  std::vector<POINT> route;
  std::vector<ScriptWindowLabel> labels;
  int listed = 0;
};

// One call of the GL facade as a host makes it: the operation's name, its
// numbers and, for a 2-D UI element, its rectangle (screen pixels) and colour.
struct ScriptGlHostCall {
  std::string op;
  std::vector<int> values;
  RECT rect{};
  uint32_t rgb = 0;  // 0xrrggbb
};

// What it left: the facade's answer, the journal fields that describe it
// (JSON members, without braces) and, for an operation that shows a picture,
// the screen as the GL surface was read back onto it (RGB565, top row first).
struct ScriptGlHost {
  int result = 0;
  std::string fields;
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
};

struct ScriptProbes {
  // The layout name of the page on top ("" without a page).
  std::string (*top_page)() = nullptr;
  // The screen rectangle of the control with this layout name on the page on top.
  bool (*control_rect)(const char* name, RECT* out) = nullptr;
  // The vehicle as the map shows it, degrees (WGS-84).
  bool (*vehicle)(double* lat, double* lon) = nullptr;
  // The planned route's length in metres; false without a route.
  bool (*route)(double* length_m) = nullptr;
  // The map's scale level (0 the most detailed) and view kind (0 north up,
  // 1 heading up, 2 the 3-D view) as the map pages show them.
  bool (*map_view)(int* scale_level, int* view_kind) = nullptr;
  // Writes one line per empty slot ("<table> <slot> <module>") and returns
  // their count.
  int (*census)(FILE* out) = nullptr;
  // Opens the page of the page table with that page name (or, when no page
  // has it, that layout name) over the map page; false when there is none.
  bool (*open_page)(const char* name) = nullptr;
  // Shows the map and the pages in night (true) or day colours.
  bool (*set_night)(bool night) = nullptr;
  // Switches the map's traffic layer on or off as the host's traffic switch does.
  bool (*set_traffic_layer)(bool shown) = nullptr;
  // Switches the map's road-number shields on or off as a host does, through
  // the map module's display parameters, and draws the page again.
  bool (*set_road_numbers)(bool shown) = nullptr;
  // The same for the map's road names.
  bool (*set_road_names)(bool shown) = nullptr;
  // The same for the map's POI names.
  bool (*set_poi_names)(bool shown) = nullptr;
  // With true, holds GL's window frames back from the map, so that the
  // software frame stands in for them as while GL builds a view's meshes;
  // false lets GL's frames through again. The page is drawn again.
  bool (*set_gl_stand_in)(bool held) = nullptr;
  // The visible controls of the page on top: layout name and screen rectangle.
  bool (*controls)(std::vector<std::pair<std::string, RECT>>* out) = nullptr;
  // With true, shows the screen as it would be without the controls of the
  // page on top when that page covers the screen and has no map view of its
  // own: the map drawn afresh; false (nothing drawn) for other pages. With
  // false, draws the page on top again whole. False without a page.
  bool (*bare_frame)(bool bare) = nullptr;
  // Plans a route between two points (degrees, WGS-84) as the route pages do
  // and shows the whole route. False when no route.
  bool (*plan_route)(double from_lat, double from_lon, double to_lat, double to_lon) = nullptr;
  // Plans a walking route between two points (degrees, WGS-84) as a host asks
  // route planning for one (plan type 32); false when no route.
  bool (*plan_walk)(double from_lat, double from_lon, double to_lat, double to_lon) = nullptr;
  // Types the text (UTF-8) into the input box of the page on top as its
  // keyboard's keys would, one character after the other; false without a box.
  bool (*type_text)(const char* text) = nullptr;
  // The texts (UTF-8) that the visible controls of the page on top show,
  // those of its lists' shown rows included.
  bool (*texts)(std::vector<std::string>* out) = nullptr;
  // The labels of the map page's last drawn frame and its scale (1:N); false
  // when no map is drawn.
  bool (*map_labels)(std::vector<ScriptMapLabel>* out, int32_t* scale) = nullptr;
  // Plays the 3-D UI animation of the screen's picture through the GL facade
  // as a host does: a box carrying the picture, turned by `degrees` about its
  // vertical axis over `frames` frames, each frame read back onto the screen.
  // False while GL is off.
  bool (*gl_animation)(int frames, int degrees, ScriptGlAnimation* out) = nullptr;
  // Reads the map module's map-state record, puts `render_mode` (0 software,
  // 1 to 3 GL) into it and writes it back, as a host switches the map's
  // renderer, journals the switch (map_state) and draws the page again: the
  // write's answer in `result`, the mode before in `before`.
  // False without the map module, or for a GL mode while GL is off.
  bool (*map_render_mode)(int render_mode, int* before, int* result) = nullptr;
  // Draws a route window picture through the map module as a host does, at
  // the scale 1:`scale`, flat or in perspective: `map` false the route ahead
  // of the vehicle into a buffer of the screen's size (slot 107), true the
  // route map around the map's centre into the main map window (slot 123),
  // which is drawn again afterwards. False without the map module or a screen.
  bool (*route_window)(bool map, bool perspective, int scale, ScriptRouteWindow* out) = nullptr;
  // Calls one operation of the GL facade (registry id 1) through its slot as a
  // host does. False while GL is off or for an operation that is none.
  bool (*gl_host)(const ScriptGlHostCall& call, ScriptGlHost* out) = nullptr;
};
// Installed by the engine at start-up, by the parts that know the answers:
// members left null keep what was installed before.
PLAT_API void script_set_probes(const ScriptProbes& probes);
// Removes every probe (shutdown, tests).
PLAT_API void script_clear_probes();
PLAT_API ScriptProbes script_probes();

// Runs fn(ctx) on the thread that owns hwnd and waits for it. From that thread
// itself it runs at once. False when the window is gone.
PLAT_API bool call_on_window_thread(HWND hwnd, void (*fn)(void*), void* ctx);
// True while a message of this kind waits, posted, in any thread's queue of
// this process (not yet taken by the thread's message loop).
PLAT_API bool message_posted(UINT msg);

// ---- input, as the touch screen, the wheel and the keys deliver it ----

enum class TouchKind { press, move, release };
// A touch at screen coordinates, to the window under the point (a press or move
// outside every window is dropped: false).
PLAT_API bool inject_touch(TouchKind kind, int x, int y);
// notches wheel steps at the point, positive away from the user.
PLAT_API bool inject_wheel(int x, int y, int notches);
// A key of the unit by its virtual-key code, to the focus window or the main window.
PLAT_API bool inject_key(UINT vk, bool down);

}  // namespace plat
