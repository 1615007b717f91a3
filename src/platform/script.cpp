// The journal of a scripted run and the engine's probes.
#include "platform/script.h"

#include <atomic>
#include <mutex>

#include "platform/clock.h"
#include "platform/config.h"

namespace plat {
namespace {

// Records timed events of a run in memory and, if a path was given, as one JSON object per line in
// a file. journal_start opens a run and sets its time zero, journal_event appends to it and
// journal_stop ends it, after which the events can still be read. The same process-wide object
// holds the probe callbacks. One mutex guards it all; the atomic flag lets callers leave early,
// without the lock, when no run is active.
struct Journal {
  std::mutex mu;
  std::atomic<bool> active{false};
  uint32_t start = 0;
  FILE* file = nullptr;
  std::vector<JournalEvent> events;
  ScriptProbes probes;
};

Journal& j() {
  // Never destroyed: engine threads may still report while the process exits.
  static Journal* journal = new Journal;
  return *journal;
}

}  // namespace

// A relaxed read is enough for a quick test; journal_event tests again under the lock.
bool journal_active() { return j().active.load(std::memory_order_relaxed); }

uint32_t journal_time() {
  if (!journal_active()) return 0;
  std::lock_guard<std::mutex> lock(j().mu);
  // The unsigned difference stays right if the counter wraps: from 0xFFFFFFF0 to 0x10 it is 32.
  return tick_count() - j().start;
}

void journal_event(const char* kind, const std::string& fields) {
  if (!journal_active() || !kind) return;
  std::lock_guard<std::mutex> lock(j().mu);
  // journal_stop may have run between the first test and taking the lock.
  if (!j().active) return;
  JournalEvent e;
  e.t = tick_count() - j().start;
  e.kind = kind;
  e.fields = fields;
  if (j().file) {
    std::string line = "{\"t\":" + std::to_string(e.t) + ",\"kind\":" + json_quote(e.kind);
    // The fields are inserted as they are, so the caller must pass finished JSON members and quote
    // any text with json_quote.
    if (!fields.empty()) line += "," + fields;
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), j().file);
    // Flushed per event, so that the lines written so far survive an abrupt end of the process.
    std::fflush(j().file);
  }
  j().events.push_back(std::move(e));
}

std::string json_quote(const std::string& utf8) {
  std::string out = "\"";
  // Unsigned, because bytes from 0x80 up would be negative in a signed char and be escaped as
  // control characters. UTF-8 sequences pass unchanged.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string json_quote(const std::u16string& text) { return json_quote(utf16_to_utf8(text)); }

bool journal_start(const char* path) {
  std::lock_guard<std::mutex> lock(j().mu);
  if (j().file) std::fclose(j().file);
  j().file = nullptr;
  // Without a path the events are kept in memory only.
  if (path && *path) {
    j().file = std::fopen(path, "w");
    if (!j().file) return false;
  }
  j().events.clear();
  j().start = tick_count();
  // Set last, when the file, the empty list and the start time are ready.
  j().active = true;
  return true;
}

void journal_stop() {
  std::lock_guard<std::mutex> lock(j().mu);
  j().active = false;
  if (j().file) std::fclose(j().file);
  j().file = nullptr;
}

std::vector<JournalEvent> journal_events(size_t from) {
  std::lock_guard<std::mutex> lock(j().mu);
  // A caller can fetch news by passing the number of events it already has; the count begins again
  // at journal_start.
  if (from >= j().events.size()) return {};
  return std::vector<JournalEvent>(j().events.begin() + static_cast<std::ptrdiff_t>(from), j().events.end());
}

void script_set_probes(const ScriptProbes& probes) {
  std::lock_guard<std::mutex> lock(j().mu);
  // Merges instead of replacing, so different parts can install their probes separately. An unset
  // probe leaves the present one in place. A new member of ScriptProbes needs its own line here,
  // or it is dropped.
  ScriptProbes& p = j().probes;
  if (probes.top_page) p.top_page = probes.top_page;
  if (probes.control_rect) p.control_rect = probes.control_rect;
  if (probes.vehicle) p.vehicle = probes.vehicle;
  if (probes.route) p.route = probes.route;
  if (probes.census) p.census = probes.census;
  if (probes.map_view) p.map_view = probes.map_view;
  if (probes.open_page) p.open_page = probes.open_page;
  if (probes.type_text) p.type_text = probes.type_text;
  if (probes.set_night) p.set_night = probes.set_night;
  if (probes.set_traffic_layer) p.set_traffic_layer = probes.set_traffic_layer;
  if (probes.set_road_numbers) p.set_road_numbers = probes.set_road_numbers;
  if (probes.set_road_names) p.set_road_names = probes.set_road_names;
  if (probes.set_poi_names) p.set_poi_names = probes.set_poi_names;
  if (probes.set_gl_stand_in) p.set_gl_stand_in = probes.set_gl_stand_in;
  if (probes.controls) p.controls = probes.controls;
  if (probes.bare_frame) p.bare_frame = probes.bare_frame;
  if (probes.plan_route) p.plan_route = probes.plan_route;
  if (probes.plan_walk) p.plan_walk = probes.plan_walk;
  if (probes.texts) p.texts = probes.texts;
  if (probes.map_labels) p.map_labels = probes.map_labels;
  if (probes.gl_animation) p.gl_animation = probes.gl_animation;
  if (probes.map_render_mode) p.map_render_mode = probes.map_render_mode;
  if (probes.route_window) p.route_window = probes.route_window;
  if (probes.gl_host) p.gl_host = probes.gl_host;
}

void script_clear_probes() {
  std::lock_guard<std::mutex> lock(j().mu);
  j().probes = ScriptProbes{};
}

ScriptProbes script_probes() {
  std::lock_guard<std::mutex> lock(j().mu);
  // Returns a copy, so probes are called without the lock held; one that reports a journal event
  // would otherwise lock the same mutex twice.
  return j().probes;
}

}  // namespace plat
