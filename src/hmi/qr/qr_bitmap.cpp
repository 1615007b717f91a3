// The QR-code front end on the system's QR encoder.
#include "hmi/qr/qr_bitmap.h"

#include <qrencode.h>

#include <cstdlib>
#include <cstring>

namespace {

uint16_t* g_bitmap = nullptr;

void release() {
  std::free(g_bitmap);
  g_bitmap = nullptr;
}

}  // namespace

int tmq_hmi_QrBitmapWidth(int moduleSize, int margin, int modules) {
  if (moduleSize <= 0 || margin < 0 || modules <= 0) return 0;
  const long long c = static_cast<long long>(moduleSize % 2) +
                      static_cast<long long>(moduleSize) * (static_cast<long long>(modules) + 2LL * margin);
  return c > kHmiQrMaxWidth ? 0 : static_cast<int>(c);
}

uint16_t* tmq_hmi_QrEncodeToBitmap(int moduleSize, int margin, int level, const char* text, int* width) {
  if (width) *width = 0;
  const int s = moduleSize <= 0 ? kHmiQrDefaultModule : moduleSize;
  const int m = margin <= 0 ? kHmiQrDefaultMargin : margin;
  if (level < QR_ECLEVEL_L || level > QR_ECLEVEL_H) level = QR_ECLEVEL_L;
  if (text == nullptr) return nullptr;
  QRcode* code = QRcode_encodeString(text, 0, static_cast<QRecLevel>(level), QR_MODE_8, 1);
  if (code == nullptr) return nullptr;
  const int w = code->width;
  // A module size or margin too large for the screen would overflow the
  // bitmap's size: refuse it like a text that does not fit.
  const int c = tmq_hmi_QrBitmapWidth(s, m, w);
  release();
  const size_t count = static_cast<size_t>(c) * static_cast<size_t>(c);
  uint16_t* bitmap = c > 0 ? static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t))) : nullptr;
  if (bitmap == nullptr) {
    QRcode_free(code);
    return nullptr;
  }
  std::memset(bitmap, 0xFF, count * sizeof(uint16_t));
  const size_t quiet = static_cast<size_t>(m) * static_cast<size_t>(s);
  for (int row = 0; row < w; ++row) {
    uint16_t* line = bitmap + (quiet + static_cast<size_t>(row) * s) * c;
    uint16_t* px = line + quiet;
    for (int col = 0; col < w; ++col) {
      const uint16_t value = (code->data[row * w + col] & 1) ? 0x0000 : 0xFFFF;
      for (int k = 0; k < s; ++k) *px++ = value;
    }
    for (int k = 1; k < s; ++k) std::memcpy(line + static_cast<size_t>(k) * c, line, static_cast<size_t>(c) * 2);
  }
  QRcode_free(code);
  g_bitmap = bitmap;
  if (width) *width = c;
  return bitmap;
}

void tmq_hmi_QrFreeBitmap(uint16_t** pixels) {
  if (pixels == nullptr) return;
  if (*pixels == g_bitmap) g_bitmap = nullptr;
  std::free(*pixels);
  *pixels = nullptr;
}

// The encoder marks its cache call deprecated; the pages still ask for it
// after each drawing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void tmq_hmi_QrClearCache() { QRcode_clearCache(); }
#pragma GCC diagnostic pop
