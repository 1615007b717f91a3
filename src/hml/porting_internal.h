// Private helpers of the porting layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hml/hml_context.h"
#include "hml/porting.h"

// The porting layer's state. It lives with the resource layer's context
// (tmq_hml_PortState), so tmq_hml_ResetForTests restores these defaults.
struct TmqPortSlotStyle {
  uint32_t outline;
  uint32_t fill;
  int16_t width;
};

struct TmqPortOsState {
  TmqPortUiOps ui{};
  int16_t screen_w = 240, screen_h = 320;
  void* window = nullptr;
  char surface_config[6] = "2110";
  int32_t load_bitmap_fonts = 1;
  bool next_char_loaded = false;
  bool predict_table_loaded = false;
  std::string font_folder;
  std::string last_popup;
  TmqPortSlotStyle styles[6] = {};
};

struct TmqPortTextState {
  int32_t font_mode = 3;
  uint8_t* text_font[3] = {nullptr, nullptr, nullptr};  // 12, 14, 16 rows
  uint8_t* symbol_block = nullptr;
  int32_t symbol_key_bytes = 0;
  const uint8_t* symbol_tables[8] = {};
  int32_t symbol_glyph_size[8] = {};
  // The bitmap of the last text drawn: at most 256 characters of 32 pixels, 32 rows.
  static constexpr int32_t kMaxStride = (256 * 32 + 7) / 8 + 1;
  uint8_t bits[32 * kMaxStride] = {};
  int32_t bits_w = 0, bits_h = 0, bits_stride = 0;
};

struct TmqPortState {
  TmqPortOsState os;
  TmqPortTextState text;
};

const TmqPortUiOps& port_ui();
void port_free_text_fonts();
void port_free_symbol_font();
// GBK bytes to UTF-16, terminated; returns the units written.
size_t port_gbk_to_utf16(const char* gbk, size_t len, char16_t* out, size_t capacity);
