// The controls drawn into a renderer window: the drawing facade's fixture with
// the renderer's text in solid glyphs (10 pixels wide below code 128 and 20
// above at size 20), a control host over an
// arena, and pictures drawn as filled squares by the services' picture drawer.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/controls/control_classes.h"
#include "ui/controls/control_factory.h"
#include "ui/controls/control_host.h"
#include "ui/draw_fixture.h"
#include "ui/model/ui_model.h"

namespace uitest {

// Colour words 0x00BBGGRR and their RGB565 pixels; fills take an alpha byte on
// top (0xFF opaque).
inline constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
inline constexpr uint32_t kOpaque = 0xFF000000u;
inline constexpr uint32_t kYellow = 0x00FFFF, kCyan = 0xFFFF00, kMagenta = 0xFF00FF, kGrey = 0x808080;
inline uint16_t Rgb565(uint32_t c) {
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// A picture of the test: a square of a colour; a transparent picture's left
// half does not take touches.
struct FakePicture {
  int16_t width, height;
  uint32_t colour;
  bool transparent;
};
inline std::map<uint32_t, FakePicture> g_pictures;
inline std::vector<std::string> g_drawn;  // "bitmap@x,y" in drawing order
inline int32_t g_spacing = 0, g_focusHighlight = 1, g_keyFocus = 0, g_checkedHighlight = 1;

inline int32_t DrawFakePicture(uint32_t bitmap, int32_t x, int32_t y, int32_t window, int32_t* opaque) {
  auto it = g_pictures.find(bitmap);
  if (it == g_pictures.end()) return -1;
  g_drawn.push_back(std::to_string(bitmap) + "@" + std::to_string(x) + "," + std::to_string(y));
  const int32_t area[4] = {x, y, x + it->second.width - 1, y + it->second.height - 1};
  tmq_ui_FillWindowArea(area, 0, 0, it->second.colour | kOpaque, window);
  *opaque = it->second.transparent ? 0 : 1;
  return 0;
}

inline int32_t HitFakePicture(uint32_t bitmap, int32_t x, int32_t) {
  auto it = g_pictures.find(bitmap);
  if (it == g_pictures.end() || !it->second.transparent) return 1;
  return x >= it->second.width / 2 ? 1 : 0;
}

class WidgetFixture : public DrawFixture {
 protected:
  static constexpr int32_t kFont = 20;

  void SetUp() override {
    DrawFixture::SetUp();
    UseRendererText();
    window_ = MakeWindow(2);
    renderer_->mainWindow = window_;
    arena_.assign(128 * 1024, 0);
    tmq_ui_InitControlHost(&host_, arena_.data(), static_cast<uint32_t>(arena_.size()));
    g_pictures.clear();
    g_drawn.clear();
    g_spacing = 0;
    g_focusHighlight = 1;
    g_keyFocus = 0;
    g_checkedHighlight = 1;
    TmqUiServices s{};
    s.charSpacing = [] { return g_spacing; };
    s.focusHighlight = [] { return g_focusHighlight; };
    s.keyFocusMode = [] { return g_keyFocus; };
    s.checkedHighlight = [] { return g_checkedHighlight; };
    s.drawPicture = DrawFakePicture;
    s.pictureHit = HitFakePicture;
    tmq_ui_SetServices(&s);
  }
  void TearDown() override {
    tmq_ui_SetServices(nullptr);
    DrawFixture::TearDown();
  }
  TmqUiHandle Make(int32_t type, const uint8_t* record = nullptr) {
    return tmq_ui_CreateControl(&host_, type, record, kTmqWindowMain, 0);
  }
  // A bare control of the type at the bounds.
  TmqUiHandle MakeAt(int32_t type, int16_t x, int16_t y, int16_t w, int16_t h) {
    TmqUiHandle c = Make(type);
    EXPECT_NE(c, nullptr);
    const TmqUiRect b{x, y, w, h};
    tmq_ui_Ops(c)->item.SetBounds(c, &b);
    return c;
  }
  static TmqImageRef Fill(uint32_t colour) {
    TmqImageRef r{};
    r.flags = TMQ_UI_IMAGE_FILL;
    r.fill = colour | kOpaque;
    return r;
  }
  static TmqImageRef Picture(uint32_t bitmap, uint16_t width = 0, uint16_t height = 0) {
    TmqImageRef r{};
    r.flags = TMQ_UI_IMAGE_PICTURE;
    r.picture = bitmap;
    r.width = width;
    r.height = height;
    return r;
  }
  uint16_t Pixel(int x, int y) { return Get16(window_, x, y); }
  std::pair<int, int> Columns(int y, int from = 0, int to = kWidth - 1) { return DrawnColumns(window_, y, from, to); }
  void Clear() { ClearWindow(window_); }

  int window_ = 0;
  std::vector<uint8_t> arena_;
  TmqControlHost host_{};
};

}  // namespace uitest
