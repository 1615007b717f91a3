// The script of a scripted run: one command a line, '#' starts a comment.
// docs/scripting.md describes the commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/byte_io.h"

namespace script {

enum class Op {
  wait,            // ms
  tap,             // x y
  tap_control,     // name
  press,           // x y
  move,            // x y
  release,         // x y
  drag,            // x y x2 y2, ms
  longpress,       // x y, ms
  wheel,           // x y, notches
  key,             // name, vk
  gps,             // file, speed
  sensors,         // file
  config,          // name (gl_level), notches: the value
  open_page,       // name: a page of the page table, opened over the map page
  night,           // x: 1 night colours, 0 day colours
  traffic,         // x: 1 the map's traffic layer on, 0 off
  road_numbers,    // x: 1 the map's road-number shields on, 0 off
  road_names,      // x: 1 the map's road names on, 0 off
  poi_names,       // x: 1 the map's POI names on, 0 off
  gl_stand_in,     // x: 1 GL's frames held back for the software frame, 0 let through
  snap,            // name
  plan,            // lat lon lat2 lon2; x: 1 a walking route
  tool,            // name, args: a program beside the launcher, run to its end
  type_text,       // name: the text typed into the input box of the page on top (UTF-8)
  clock,           // x: yyyymmdd, y: minute of the day: the unit's local time is set to it
  gl_animation,    // name (the snap of the last frame), x: frames, y: degrees the box turns
  map_state,       // x: the render mode the map-state record takes (0 software, 1 to 3 GL)
  route_window,    // name (the snap of the picture), x: 1 the route map, 0 the route ahead, y: 1 perspective, notches: the scale
  gl_host,         // pattern: the GL facade's operation, args: its numbers; draw2d: name (the snap), rect, rgb
  // The checks, expect_page to expect_view, stay together.
  expect_page,     // name, ms
  expect_prompt,   // pattern, ms
  expect_journal,  // name: the entry's kind, pattern: matched in its fields, ms
  expect_changed,  // name, optional rect, ms
  expect_drawn,    // rect
  expect_controls, // ms: every visible control of the page on top is drawn
  expect_labels,   // ms: the map's labels lie apart, inside the screen, each name once within 300 px; notches: road names at least
  expect_colour,   // rect, rgb, ms
  expect_near,     // lat lon metres, ms
  expect_route,    // min_m max_m, ms
  expect_scale,    // level (notches), ms
  expect_text,     // pattern: the text a visible control of the page on top shows (UTF-8), ms
  expect_view,     // view kind (notches), ms
  quit,
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Command {
  Op op = Op::quit;
  int line = 0;           // 1-based line of the script
  std::string text;       // the line as written, without its comment
  int x = 0, y = 0, x2 = 0, y2 = 0;
  int ms = 0;             // wait, drag, longpress, the time limit of an expect
  int notches = 0;
  uint32_t vk = 0;
  std::string name;       // control, key, snap, page, or the file (as written)
  std::string pattern;    // expect prompt, journal: the regular expression between the slashes; expect text: the text
  bool has_rect = false;
  bool covering = false;  // expect controls: the page is meant to cover the map under it
  Rect rect;
  double speed = 1;       // gps
  double lat = 0, lon = 0, metres = 0;
  double lat2 = 0, lon2 = 0;  // plan: the destination
  double min_m = 0, max_m = 0;
  uint32_t rgb = 0;       // expect colour: 0xrrggbb
  std::vector<std::string> args;  // tool; gl_host: the operation's numbers
};

struct Script {
  std::vector<Command> commands;
};

inline constexpr int kDefaultExpectMs = 2000;
inline constexpr int kDefaultDragMs = 300;
inline constexpr int kDefaultLongPressMs = 1500;
// The longest time a command may name (one hour): a typing slip must not stall a run.
inline constexpr int kMaxMs = 3600000;
inline constexpr size_t kMaxLineLength = 1000;
// The most road names `expect labels apart ... roads N` may ask for.
inline constexpr int kMaxLabelRoads = 1000;

// Parses a script's bytes. On a bad line: false, *error "LINE: what is wrong"
// (the caller puts the file name in front).
bool parse(ByteSpan text, Script* out, std::string* error);

// The virtual-key code of a key name of the `key` command (case-insensitive),
// 0 for a name that is none.
uint32_t key_code(const std::string& name);

}  // namespace script
