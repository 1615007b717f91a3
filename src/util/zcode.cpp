#include "util/zcode.h"

#include <cstring>

namespace {

constexpr int32_t kOriginX = 333700, kOriginY = 237300;
constexpr int32_t kMinX = 2520000, kMaxX = 5040000, kMinY = 180000, kMaxY = 2700000;
constexpr int32_t kSpan = 1260000;
constexpr int32_t kEastX = 3780000, kNorthY = 1440000;

const char kDigits34[] = "0123456789abcdefghijkmnpqrstuvwxyz";
const char kDigits35[] = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Value of an upper-cased letter or digit in base 34 (L and O read as 0).
int Value34(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == 'L' || c == 'O') return 0;
  if (c <= 'K') return c - 'A' + 10;
  if (c <= 'N') return c - 'M' + 21;
  return c - 'P' + 23;
}

// Value in base 35 (O read as 0).
int Value35(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == 'O') return 0;
  if (c <= 'N') return c - 'A' + 10;
  return c - 'P' + 24;
}

// Quadrant and offsets of code units; false outside the covered area.
bool Split(int32_t cx, int32_t cy, int* quadrant, int32_t* X, int32_t* Y) {
  if (cx < kMinX || cx > kMaxX || cy < kMinY || cy > kMaxY) return false;
  const bool west = cx - kMinX <= kSpan;
  const bool south = cy - kMinY <= kSpan;
  *X = west ? cx - kMinX : cx - kEastX;
  *Y = south ? cy - kMinY : cy - kNorthY;
  *quadrant = south ? (west ? 3 : 4) : (west ? 2 : 1);
  return true;
}

void Write(char* text, int quadrant_char, int32_t X, int32_t Y, int base, const char* digits) {
  text[0] = static_cast<char>(quadrant_char);
  for (int i = 0; i < 4; ++i) {
    text[1 + i] = digits[X % base];
    X /= base;
  }
  for (int i = 0; i < 4; ++i) {
    text[5 + i] = digits[Y % base];
    Y /= base;
  }
  text[9] = 0;
}

void Origins(int quadrant, int32_t* ox, int32_t* oy) {
  *ox = (quadrant == 1 || quadrant == 4) ? kEastX : kMinX;
  *oy = (quadrant == 1 || quadrant == 2) ? kNorthY : kMinY;
}

// Reads the offsets in the given base; -1 for a bad character.
int ReadOffsets(const char* text, int base, int32_t* X, int32_t* Y) {
  int32_t v[2] = {0, 0};
  for (int g = 0; g < 2; ++g) {
    int32_t mult = 1;
    for (int i = 0; i < 4; ++i) {
      const char c = Upper(text[1 + 4 * g + i]);
      if (!IsAlnum(c)) return -1;
      v[g] += (base == 34 ? Value34(c) : Value35(c)) * mult;
      mult *= base;
    }
  }
  *X = v[0];
  *Y = v[1];
  return 0;
}

// The code of a point in one form: its quadrant digit from `first` on, then
// the coordinates in that base; the out-of-range text outside the grid.
char* Encode(int32_t cx, int32_t cy, char first, int base, const char* digits, char* text) {
  if (!text) return text;
  int q;
  int32_t X, Y;
  if (!Split(cx, cy, &q, &X, &Y)) {
    std::memcpy(text, kTmqZcodeOutOfRange, sizeof kTmqZcodeOutOfRange);
    return text;
  }
  Write(text, first + q, X, Y, base, digits);
  return text;
}

// The place of a code whose offsets, in `base`, count from the origin of
// `quadrant`; `bad` when the offsets do not read.
int32_t PlaceOf(const char* text, int base, int quadrant, int32_t bad, int32_t* cx, int32_t* cy) {
  int32_t X, Y;
  if (ReadOffsets(text, base, &X, &Y) != 0) return bad;
  int32_t ox, oy;
  Origins(quadrant, &ox, &oy);
  if (cx) *cx = ox + X;
  if (cy) *cy = oy + Y;
  return 0;
}

}  // namespace

char* tmq_zcode_EncodeForm34(int32_t cx, int32_t cy, char* text) { return Encode(cx, cy, '4', 34, kDigits34, text); }

char* tmq_zcode_EncodeForm35(int32_t cx, int32_t cy, char* text) { return Encode(cx, cy, '0', 35, kDigits35, text); }

int32_t tmq_zcode_DecodeForm34(const char* text, int32_t* cx, int32_t* cy) {
  if (!text || std::strlen(text) != 9) return -1;
  if (text[0] < '5' || text[0] > '8') return -2;
  return PlaceOf(text, 34, text[0] - '4', -3, cx, cy);
}

int32_t tmq_zcode_DecodeForm35(const char* text, int32_t* cx, int32_t* cy) {
  if (!text || std::strlen(text) != 9) return -1;
  if (text[0] < '1' || text[0] > '4') return -2;
  // The encoder's out-of-range text names no position.
  if (std::strcmp(text, kTmqZcodeOutOfRange) == 0) return -2;
  return PlaceOf(text, 35, text[0] - '0', -2, cx, cy);
}

char* tmq_zcode_FromPlace(int32_t x, int32_t y, char* text) {
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(x) - kOriginX) / 100);
  const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(y) - kOriginY) / 100);
  return tmq_zcode_EncodeForm34(cx, cy, text);
}

int32_t tmq_zcode_ToPlace(const char* text, int32_t* x, int32_t* y) {
  if (!text || std::strlen(text) != 9) return -1;
  int32_t cx, cy, r;
  if (text[0] >= '1' && text[0] <= '4')
    r = tmq_zcode_DecodeForm35(text, &cx, &cy);
  else
    r = tmq_zcode_DecodeForm34(text, &cx, &cy);
  if (r != 0) return r;
  if (x) *x = cx * 100 + kOriginX;
  if (y) *y = cy * 100 + kOriginY;
  return 0;
}
