// The engine's window and the frames it shows, for the launcher's watchers and
// the script runner's snaps and checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/script_parse.h"
#include "platform/window.h"

namespace launcher {

// The engine's main window: the top-level window of this process (null before
// the engine made it and after it is gone).
plat::HWND EngineWindow();

// Waits until the window has had no pending paint and the screen has not
// changed for a few polls in a row (300 ms), at most limit_ms; false when it
// never settled (or the window went).
bool WaitSettled(plat::HWND w, int limit_ms);

struct Frame {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;  // RGB565, row after row
};

bool ReadFrame(Frame* out);
bool SaveFrame(const Frame& f, const std::string& path);
// The rectangle clipped to the frame; false when nothing of it is inside.
bool Clip(const Frame& f, script::Rect* r);
// Whether two frames differ, in the rectangle when one is given.
bool Differs(const Frame& a, const Frame& b, const script::Rect* r);
// Whether the rectangle holds one colour only (*colour receives it, as
// "#rrggbb"); false too when it lies outside the frame.
bool SingleColour(const Frame& f, script::Rect r, std::string* colour);
// Whether every pixel of the rectangle is the colour (0xrrggbb as the 16-bit
// screen holds it); otherwise *seen names the first pixel that is not, and
// its colour. False too when the rectangle lies outside the frame.
bool AllColour(const Frame& f, script::Rect r, uint32_t rgb, std::string* seen);

}  // namespace launcher
