// Style compiler: turns a readable style description (data/style/*.style) into
// the symbol file and the render file the renderer loads. The description names
// colours (day and night), line, fill and text styles, shield frames, the scale
// steps, and per feature class its drawing rule, area fill, label and symbol, each
// with an optional range of scales at which it shows; the compiler expands the
// ranges into the per-step rule groups of the render file. See README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stylec {

struct CompiledStyle {
  std::vector<uint8_t> symbol_file;
  std::vector<uint8_t> render_file;
};

// Compiles a description; false with a message naming the line on any error
// (unknown directive or name, bad number, a table over its capacity).
bool compile_style(const std::string& text, CompiledStyle* out, std::string* error);

// Reads, compiles and writes "quelvardnavisymbol.dll" and "quelvardnavirender.dll"
// into out_dir.
bool compile_style_file(const std::string& path, const std::string& out_dir, std::string* error);

}  // namespace stylec
