// Shared pieces of the camera tests: a scratch folder per test, the camera
// sources opened over a folder (and shut down after the test), a recording
// voice queue behind the camera services, and vehicle fixes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "voice/camera/camera_notices.h"
#include "voice/camera/camera_table.h"
#include "voice/camera/zone_cells.h"

namespace camera_test {

namespace fs = std::filesystem;

inline fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream o(path, std::ios::binary);
  o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream i(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(i), {});
}

inline void* test_alloc(std::size_t n) { return std::calloc(1, n); }
inline void test_free(void* p) { std::free(p); }

// What the voice side was asked and what it answers.
struct RecordingVoice {
  int canPlayAnswer = 1;
  bool textMode = false;
  uint32_t routeFlags = 0;
  int32_t roadClass = 2, attribute = 0;
  std::vector<std::pair<int32_t, int32_t>> canPlayCalls;  // kind, mode
  int linkClassCalls = 0;

  TmqCameraServices services() {
    TmqCameraServices s;
    s.context = this;
    s.canPlay = [](void* c, int32_t kind, int32_t mode) {
      auto* v = static_cast<RecordingVoice*>(c);
      v->canPlayCalls.push_back({kind, mode});
      return v->canPlayAnswer;
    };
    s.isTextMode = [](void* c) { return static_cast<RecordingVoice*>(c)->textMode ? 1 : 0; };
    s.phraseText = [](void*, int32_t id, char16_t* out, int32_t cap) {
      // Phrase texts of the test package: "P<id>".
      std::u16string t = u"P";
      for (char ch : std::to_string(id)) t.push_back(static_cast<char16_t>(ch));
      int32_t n = 0;
      for (; n < static_cast<int32_t>(t.size()) && n + 1 < cap; ++n) out[n] = t[n];
      out[n] = 0;
      return n;
    };
    s.linkClass = [](void* c, int32_t, int32_t, int32_t* cls, int32_t* attr) {
      auto* v = static_cast<RecordingVoice*>(c);
      ++v->linkClassCalls;
      *cls = v->roadClass, *attr = v->attribute;
      return 0;
    };
    s.routeFlags = [](void* c) { return static_cast<RecordingVoice*>(c)->routeFlags; };
    return s;
  }
};

// The camera sources opened over a data folder for one test.
class OpenSources {
 public:
  explicit OpenSources(const fs::path& dir) {
    tmq_voice_InitCameraNotices(dir.string().c_str(), test_alloc, test_free);
  }
  ~OpenSources() { tmq_voice_ShutdownCameraNotices(test_free); }
  TmqNoticeSources* operator->() const { return tmq_voice_GetNoticeSources(); }
};

// Knots x 3600 of a speed in km/h, as positioning reports it.
inline int32_t gps_speed(double kmh) { return static_cast<int32_t>(std::lround(kmh / 1.852 * 3600)); }

// A driving fix on a matched link at (x, y), travelling on a compass bearing.
inline TmqCameraFix driving_at(int32_t x, int32_t y, int32_t bearing, double kmh = 50) {
  TmqCameraFix f;
  f.x = x, f.y = y;
  f.heading = static_cast<int16_t>(((450 - bearing) % 360 + 360) % 360);
  f.matchedSpeed = static_cast<int32_t>(kmh * 1000);
  f.gpsSpeed = gps_speed(kmh);
  f.matchClass = 1;
  f.linkIndex = 1;
  f.cellId = 1;
  f.gpsUsable = true;
  return f;
}

// The point a fraction of the way from a to b.
inline std::pair<int32_t, int32_t> between(int32_t ax, int32_t ay, int32_t bx, int32_t by, double t) {
  return {static_cast<int32_t>(std::lround(ax + (bx - ax) * t)), static_cast<int32_t>(std::lround(ay + (by - ay) * t))};
}

}  // namespace camera_test
