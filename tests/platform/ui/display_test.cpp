// The headless screen, drawing through device contexts, PNG snapshots (decoded
// with libpng directly) and message boxes.
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/script.h"
#include "platform/ui.h"
#include "ui_test_support.h"

using namespace plat;

namespace {

LRESULT plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ui_test::use_private_runtime();
    DisplayConfig c;
    c.backend = DisplayBackend::headless;
    c.width = 64;
    c.height = 32;
    display_configure(c);
    display_reset();
    ui_test::register_class(u"Plain", plain_proc);
  }
  std::string dir_;
};

// Decodes a PNG file to 8-bit RGB with libpng's simplified reader.
bool decode_png(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(img));
  *w = static_cast<int>(img.width);
  *h = static_cast<int>(img.height);
  return png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr) != 0;
}

TEST_F(Display, DefaultScreenIs800By480AndConfigurable) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 64);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 32);
  EXPECT_EQ(display_backend(), DisplayBackend::headless);
  DisplayConfig d;
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.height, 480);
  HWND h = CreateWindow(u"Plain", u"Full", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        nullptr, nullptr, nullptr, nullptr);
  RECT r;
  ASSERT_TRUE(GetClientRect(h, &r));
  EXPECT_EQ(r.right, 64);
  EXPECT_EQ(r.bottom, 32);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 16);
}

TEST_F(Display, PngSnapshotDecodesBackToTheDrawnPixels) {
  HWND h = CreateWindow(u"Plain", u"Snap", WS_VISIBLE, 8, 4, 40, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  HDC dc = GetDC(h);
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT left{0, 0, 20, 20}, right{20, 0, 40, 20}, spill{30, 10, 100, 100};
  FillRect(dc, &left, red);
  FillRect(dc, &right, blue);
  FillRect(dc, &spill, red);  // clipped to the window
  SetPixel(dc, 1, 1, RGB(0, 255, 0));
  // A 2x2 memory bitmap stretched onto 4x4 at (4, 8) of the window.
  HDC mem = CreateCompatibleDC(dc);
  uint16_t* bits = nullptr;
  HBITMAP bmp = CreateBitmap565(2, 2, &bits);
  ASSERT_NE(bits, nullptr);
  int stride = 0;
  ASSERT_TRUE(GetBitmapInfo(bmp, nullptr, nullptr, &stride, nullptr));
  bits[0] = rgb565(RGB(255, 255, 255));
  bits[1] = 0;
  bits[stride / 2] = rgb565(RGB(255, 255, 0));
  bits[stride / 2 + 1] = rgb565(RGB(0, 255, 255));
  HGDIOBJ old = SelectObject(mem, bmp);
  EXPECT_TRUE(StretchBlt(dc, 4, 8, 4, 4, mem, 0, 0, 2, 2, SRCCOPY));
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(bmp));
  ReleaseDC(h, dc);
  DeleteObject(red);
  DeleteObject(blue);

  const std::string png = dir_ + "/shot.png";
  ASSERT_TRUE(display_save_png(png.c_str()));
  int w = 0, hgt = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(decode_png(png, &w, &hgt, &rgb));
  ASSERT_EQ(w, 64);
  ASSERT_EQ(hgt, 32);
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return RGB(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(0, 0), RGB(0, 0, 0)) << "outside the window";
  EXPECT_EQ(at(8 + 10, 4 + 2), RGB(255, 0, 0));
  EXPECT_EQ(at(8 + 25, 4 + 2), RGB(0, 0, 255));
  EXPECT_EQ(at(8 + 35, 4 + 15), RGB(255, 0, 0));
  EXPECT_EQ(at(8 + 41, 4 + 15), RGB(0, 0, 0)) << "fill clipped at the window's edge";
  EXPECT_EQ(at(8 + 1, 4 + 1), RGB(0, 255, 0));
  EXPECT_EQ(at(8 + 4, 4 + 8), RGB(255, 255, 255));
  EXPECT_EQ(at(8 + 5, 4 + 9), RGB(255, 255, 255));
  EXPECT_EQ(at(8 + 6, 4 + 8), RGB(0, 0, 0));
  EXPECT_EQ(at(8 + 4, 4 + 10), RGB(255, 255, 0));
  EXPECT_EQ(at(8 + 7, 4 + 11), RGB(0, 255, 255));
  // Every pixel of the file equals the framebuffer's.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(at(x, y), from_rgb565(display_pixel(x, y))) << x << "," << y;
}

TEST_F(Display, BeginPaintDrawsOnlyInTheUpdateArea) {
  HWND h = CreateWindow(u"Plain", u"Paint", WS_VISIBLE, 0, 0, 64, 32, nullptr, nullptr, nullptr, nullptr);
  ValidateRect(h, nullptr);
  const RECT part{10, 10, 20, 20};
  InvalidateRect(h, &part, false);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
  RECT all{0, 0, 64, 32};
  FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  EndPaint(h, &ps);
  EXPECT_EQ(from_rgb565(display_pixel(15, 15)), RGB(255, 255, 255));
  EXPECT_EQ(display_pixel(5, 5), 0);
  EXPECT_EQ(display_pixel(25, 15), 0);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, h, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "painting validated the window";
}

TEST_F(Display, MirroredStretchAndRasterOperations) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  uint16_t *pa = nullptr, *pb = nullptr;
  HBITMAP ba = CreateBitmap565(3, 1, &pa), bb = CreateBitmap565(3, 1, &pb);
  SelectObject(a, ba);
  SelectObject(b, bb);
  pa[0] = 1;
  pa[1] = 2;
  pa[2] = 4;
  EXPECT_TRUE(StretchBlt(b, 0, 0, 3, 1, a, 2, 0, -3, 1, SRCCOPY));
  EXPECT_EQ(pb[0], 4);
  EXPECT_EQ(pb[1], 2);
  EXPECT_EQ(pb[2], 1);
  EXPECT_TRUE(BitBlt(b, 0, 0, 3, 1, a, 0, 0, SRCPAINT));
  EXPECT_EQ(pb[0], 5);
  EXPECT_EQ(pb[2], 5);
  EXPECT_TRUE(PatBlt(b, 1, 0, 1, 1, WHITENESS));
  EXPECT_EQ(pb[1], 0xFFFF);
  // Blits and fills that reach outside either bitmap, even by extreme amounts,
  // are clipped, never overrun or overflow.
  EXPECT_TRUE(BitBlt(b, -5, -5, 100, 100, a, -3, -3, SRCCOPY));
  EXPECT_TRUE(StretchBlt(b, INT32_MAX - 1, 0, INT32_MAX, 1, a, INT32_MIN, 0, -INT32_MAX, 1, SRCCOPY));
  const RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_EQ(FillRect(b, &huge, GetStockObject(BLACK_BRUSH)), 1);
  EXPECT_EQ(pb[0], 0);
  EXPECT_TRUE(Rectangle(b, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
  EXPECT_EQ(SetPixel(b, INT32_MAX, INT32_MAX, 0), CLR_INVALID);
  EXPECT_FALSE(DeleteObject(ba)) << "still selected";
  DeleteDC(a);
  DeleteDC(b);
  EXPECT_TRUE(DeleteObject(ba));
  EXPECT_TRUE(DeleteObject(bb));
  EXPECT_FALSE(DeleteObject(ba)) << "already deleted";
  EXPECT_EQ(CreateBitmap565(0, 5, nullptr), nullptr);
}

// A plain copy takes each pixel whose source lies inside the source bitmap and
// leaves the others, at every edge of either bitmap.
TEST_F(Display, PlainCopyClipsToBothBitmaps) {
  constexpr int kSw = 4, kSh = 4, kDw = 6, kDh = 5;  // even widths: rows without padding
  struct Case {
    int x, y, w, h, sx, sy;
  };
  const Case cases[] = {
      {0, 0, 5, 4, 0, 0},    // the whole source
      {2, 1, 5, 4, 0, 0},    // past the destination's right and bottom
      {-2, -1, 5, 4, 0, 0},  // before its left and top
      {0, 0, 6, 5, -1, -2},  // the source starts before its bitmap
      {1, 1, 4, 3, 3, 2},    // and runs past its end
      {0, 0, 6, 5, 9, 0},    // wholly outside the source
  };
  for (const Case& c : cases) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    uint16_t *pa = nullptr, *pb = nullptr;
    HBITMAP ba = CreateBitmap565(kSw, kSh, &pa), bb = CreateBitmap565(kDw, kDh, &pb);
    SelectObject(a, ba);
    SelectObject(b, bb);
    for (int i = 0; i < kSw * kSh; ++i) pa[i] = static_cast<uint16_t>(100 + i);
    for (int i = 0; i < kDw * kDh; ++i) pb[i] = 0xAAAA;
    EXPECT_TRUE(BitBlt(b, c.x, c.y, c.w, c.h, a, c.sx, c.sy, SRCCOPY));
    for (int dy = 0; dy < kDh; ++dy)
      for (int dx = 0; dx < kDw; ++dx) {
        const int sx = c.sx + dx - c.x, sy = c.sy + dy - c.y;
        const bool inside = dx >= c.x && dx < c.x + c.w && dy >= c.y && dy < c.y + c.h && sx >= 0 && sx < kSw &&
                            sy >= 0 && sy < kSh;
        EXPECT_EQ(pb[dy * kDw + dx], inside ? 100 + sy * kSw + sx : 0xAAAA)
            << "blit at " << c.x << "," << c.y << " from " << c.sx << "," << c.sy << ": pixel " << dx << "," << dy;
      }
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(ba);
    DeleteObject(bb);
  }
}

TEST_F(Display, HeadlessMessageBoxesRecordTextAndAnswerAsConfigured) {
  EXPECT_EQ(MessageBox(nullptr, u"Card Removed!", u"INFO", MB_OK), IDOK);
  msgbox_set_answer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, u"存储卡被弹出,导航系统将关闭！", u"提示", MB_YESNO), IDNO);
  auto recs = msgbox_records();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].text, u"Card Removed!");
  EXPECT_EQ(recs[0].caption, u"INFO");
  EXPECT_EQ(recs[1].text, u"存储卡被弹出,导航系统将关闭！");
  EXPECT_EQ(recs[1].type, MB_YESNO);
  EXPECT_EQ(recs[1].answer, IDNO);
  msgbox_clear_records();
  EXPECT_TRUE(msgbox_records().empty());
}

// A scripted run's journal reads each box: its text, its caption and the
// button it answered.
TEST_F(Display, MessageBoxesAreJournaledWithTheirAnswer) {
  ASSERT_TRUE(journal_start(nullptr));
  msgbox_set_answer(IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, u"路线\"已\"删除", u"提示", MB_OKCANCEL), IDCANCEL);
  msgbox_set_answer(0);
  const std::vector<JournalEvent> events = journal_events();
  journal_stop();
  msgbox_clear_records();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "msgbox");
  EXPECT_EQ(events[0].fields, "\"text\":\"路线\\\"已\\\"删除\",\"caption\":\"提示\",\"answer\":2");
}

}  // namespace

namespace {

TEST_F(Display, CjkTextIsDrawnInsideItsMeasuredBox) {
  const char* font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  if (access(font, R_OK) != 0) GTEST_SKIP() << "font " << font << " is absent";
  HDC dc = CreateCompatibleDC(nullptr);
  uint16_t* bits = nullptr;
  HBITMAP bmp = CreateBitmap565(200, 60, &bits);
  SelectObject(dc, bmp);
  RECT all{0, 0, 200, 60};
  FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  HFONT f = CreateFontPx(24);
  ASSERT_NE(f, nullptr);
  SelectObject(dc, f);
  SIZE cjk, latin;
  ASSERT_TRUE(GetTextExtentPoint(dc, u"导航", -1, &cjk));
  ASSERT_TRUE(GetTextExtentPoint(dc, u"ii", -1, &latin));
  EXPECT_GE(cjk.cx, 40);  // two full-width characters at 24 px
  EXPECT_LT(latin.cx, cjk.cx);
  EXPECT_GE(cjk.cy, 24);
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOut(dc, 10, 20, u"导航", -1));
  int stride = 0;
  GetBitmapInfo(bmp, nullptr, nullptr, &stride, nullptr);
  int inked = 0, outside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint16_t p = bits[y * (stride / 2) + x];
      if (p == 0xFFFF) continue;
      const bool inside = x >= 10 && x < 10 + cjk.cx && y >= 20 && y < 20 + cjk.cy;
      (inside ? inked : outside)++;
      // Only shades between white and red: full red, partly green and blue.
      EXPECT_EQ(p >> 11, 31) << x << "," << y;
    }
  EXPECT_GT(inked, 40);
  EXPECT_EQ(outside, 0);
  // DrawText centres in its rectangle and clips to it.
  FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  RECT box{0, 0, 200, 60};
  EXPECT_GT(DrawText(dc, u"导航", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  int minx = 200, maxx = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (bits[y * (stride / 2) + x] != 0xFFFF) {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
      }
  ASSERT_GE(maxx, 0);
  EXPECT_NEAR((minx + maxx) / 2.0, 100.0, 6.0);
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(f);
}

}  // namespace
