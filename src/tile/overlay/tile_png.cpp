// PNG tile decoding through libpng, reading from the block in memory: every
// read is bounded by the block, and any libpng error ends the decode.
#include "tile/overlay/tile_png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "tile/blit/icon_blit.h"
#include "util/byte_io.h"

namespace {

// A larger side makes libpng raise an error while reading the header, which ends in -1 and not in
// -2.
constexpr uint32_t kMaxSide = 4096;

struct Source {
  ByteReader reader;
};

void read_fn(png_structp png, png_bytep out, png_size_t length) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (!s->reader.bytes(out, length)) png_error(png, "short");
}
// An error handler must not return to libpng; the jump lands in the setjmp below with value 1.
void error_fn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warning_fn(png_structp, png_const_charp) {}

}  // namespace

int tmq_tile_DecodePngTile(const uint8_t* data, int32_t size, uint8_t* buffer, int32_t bufferSize, int32_t* format,
                           int32_t* width, int32_t* height) {
  if (data == nullptr || size < 8 || buffer == nullptr || bufferSize <= 0) return -1;
  if (png_sig_cmp(data, 0, 8) != 0) return -1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_fn, warning_fn);
  if (png == nullptr) return -1;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return -1;
  }
  // The reader and the row vector are declared before setjmp so that an error jump does not leave
  // their scope and skip their destructors.
  Source source{ByteReader(data, static_cast<size_t>(size))};
  std::vector<png_bytep> rows;
  int result = -1;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, read_fn);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The product is formed in 64 bits so it cannot wrap; a 256 x 256 image needs 262144 bytes.
    if (w == 0 || h == 0 || 4ULL * w * h > static_cast<uint64_t>(bufferSize)) {
      result = -2;
    } else {
      // Every form becomes 8-bit RGBA.
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_gray_to_rgb(png);
      // Applies only to images without alpha, which become fully opaque.
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
      png_set_interlace_handling(png);
      png_read_update_info(png, info);
      // Rows of another size would overrun the places laid out for them in the buffer.
      if (png_get_rowbytes(png, info) != 4ULL * w) {
        result = -1;
      } else {
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = buffer + 4ULL * w * y;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        // Set only after the whole stream was read, so a failed decode leaves these untouched,
        // though pixels may already be written.
        if (format != nullptr) *format = kImageRgba;
        if (width != nullptr) *width = static_cast<int32_t>(w);
        if (height != nullptr) *height = static_cast<int32_t>(h);
        result = 0;
      }
    }
  } else {
    result = -1;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}
