// shelldata's GL renderer configuration ("Navi3DCfg.dll" in the data folder):
// the 104-byte record after a 20-byte header, the six 16-bit arrays and one
// text line per float record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace shelldata {

// GL configuration source, '#' comments:
//   surface A B C           surface parameters of the wrapper's surface request
//   depth_option 0|1        the GL kind with the depth option
//   modes M1 M2             the GL record's two mode words
//   surface_mb N            GL surface memory (0: the facade's default)
//   flat_view 0|1           1: the view is set up without its third parameter
//   off_surface 0|1         use the wrapper's off-surface entry points
//   wrapper "NAME"          the wrapper library (a name of the program folder)
//   array N V...            16-bit array N (1..6)
//   record G F1 ... F6      a float record of group G (1..4)
struct GlConfigSource {
  uint8_t surface[3] = {0, 0, 0};
  uint8_t depthOption = 0;
  uint8_t modes[2] = {15, 0};
  uint8_t surfaceMb = 0;
  uint8_t flatView = 0;
  uint8_t offSurface = 0;
  std::u16string wrapper;
  std::array<std::vector<uint16_t>, 6> arrays;
  std::array<std::vector<std::array<float, 6>>, 4> groups;
};
bool parse_gl_config(const std::string& text, GlConfigSource* out, std::string* error);
std::vector<uint8_t> write_gl_config(const GlConfigSource& source);
inline constexpr char kGlConfigFileName[] = "Navi3DCfg.dll";

}  // namespace shelldata
