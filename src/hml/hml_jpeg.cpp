// JPEG decoding to RGB565 through libjpeg (the library's own memory manager,
// capped at the size of the layer's image work area).
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "hml/hml_image.h"
#include "hml/hml_internal.h"

namespace {

// mgr must stay the first member, because the handlers get a jpeg_error_mgr pointer and cast it to
// JpegError.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  int32_t own_code;  // an error raised by the layer itself
};

// libjpeg requires that error_exit does not return, so this jumps back to the setjmp in decode.
void jpeg_error_exit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(e->jump, 1);
}
// Replaces the library's default, which prints messages to stderr.
void jpeg_quiet(j_common_ptr) {}

// Status of a failed decode from the library's last message.
int32_t jpeg_status(const JpegError& e, bool info) {
  // The layer's own code goes first, since raise_own leaves msg_code untouched. Apart from running
  // out of memory, a library error is returned as its plain libjpeg message number.
  if (e.own_code != 0) return e.own_code;
  int code = e.mgr.msg_code;
  if (code == 0) return info ? TQHML_ERR_JPEG_HEADER : TQHML_ERR_DECODE;
  if (code == JERR_OUT_OF_MEMORY) return TQHML_ERR_NO_MEMORY;
  return code;
}

void raise_own(j_decompress_ptr cinfo, int32_t code) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  e->own_code = code;
  std::longjmp(e->jump, 1);
}

void setup(jpeg_decompress_struct& cinfo, JpegError& err, const uint8_t* data, uint32_t length) {
  // The order matters. jpeg_std_error fills in every handler, so the overrides follow it, and both
  // precede jpeg_create_decompress, which can already raise an error. The memory cap needs the
  // manager that call creates.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_error_exit;
  err.mgr.output_message = jpeg_quiet;
  err.own_code = 0;
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = long(kHmlImageAreaSize);
  jpeg_mem_src(&cinfo, data, length);
  jpeg_read_header(&cinfo, TRUE);
  // Set after the header is read, because jpeg_read_header resets the decoding parameters to their
  // defaults.
  cinfo.dct_method = JDCT_IFAST;
}

void start_rgb(jpeg_decompress_struct& cinfo) {
  // libjpeg picks RGB output for YCbCr and RGB images; grey and CMYK ones keep another colour
  // space and are refused here.
  if (cinfo.out_color_space != JCS_RGB) raise_own(&cinfo, TQHML_ERR_JPEG_NOT_RGB);
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) raise_own(&cinfo, TQHML_ERR_JPEG_NOT_RGB);
}

// Runs body(cinfo) on a decoder with the header read. A library error, or one
// the layer raises (raise_own), ends the decode with its status (`info`: the
// header alone was wanted); the decoder is destroyed either way.
template <typename Body>
int32_t decode(const uint8_t* data, uint32_t length, bool info, Body body) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  // Zeroed so that jpeg_destroy_decompress finds a null memory manager, and does nothing, if
  // creation itself fails.
  std::memset(&cinfo, 0, sizeof cinfo);
  // An error jumps here out of setup or body without running destructors. A body must therefore
  // take its memory from the decoder's pools, which the destroy call releases, and not from C++
  // containers.
  if (setjmp(err.jump)) {
    int32_t st = jpeg_status(err, info);
    jpeg_destroy_decompress(&cinfo);
    return st;
  }
  setup(cinfo, err, data, length);
  const int32_t st = body(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return st;
}

// One row of 8-bit RGB to RGB565, optionally with the error-row dithering.
void to_565(const uint8_t* rgb, int32_t width, uint16_t* out, uint8_t* err) {
  if (err == nullptr) {
    for (int32_t x = 0; x < width; ++x, rgb += 3)
      out[x] = uint16_t((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
    return;
  }
  // Dithering carries half of the stored error into each channel. With red 101 throughout and no
  // error yet, the first pixel gives 96, residual 5; the second is 101 + 2 = 103, giving 96,
  // residual 7; the third is 101 + 3 = 104 and moves up one level.
  static const int mask[3] = {~7, ~3, ~7};
  static const int clamp[3] = {248, 252, 248};
  for (int32_t x = 0; x < width; ++x, rgb += 3) {
    int q[3];
    for (int c = 0; c < 3; ++c) {
      int v = rgb[c] + (err[x * 3 + c] >> 1);
      int k = v & mask[c];
      uint8_t residual = uint8_t(v - k);
      // The sum can pass 255, as in 255 + 7 = 262, which masks to 256; the clamp brings it back to
      // the highest level the channel can hold.
      if (k > 255) k = clamp[c];
      // The residual goes to the right-hand neighbour and, through the next line, to the same
      // column of the row below. At the last pixel this writes one pixel past the width, so err
      // needs (width + 1) * 3 bytes.
      err[(x + 1) * 3 + c] = uint8_t(err[(x + 1) * 3 + c] + residual);
      err[x * 3 + c] = residual;
      q[c] = k;
    }
    out[x] = uint16_t((q[0] >> 3) << 11 | (q[1] >> 2) << 5 | q[2] >> 3);
  }
}

}  // namespace

int32_t tmq_hml_JpegInfo(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  if (data == nullptr || length == 0) return TQHML_ERR_BAD_PARAMETERS;
  return decode(data, length, true, [&](jpeg_decompress_struct& cinfo) {
    if (width) *width = int32_t(cinfo.image_width);
    if (height) *height = int32_t(cinfo.image_height);
    return 0;
  });
}

int32_t tmq_hml_JpegToRgb565(const uint8_t* data, uint32_t length, uint16_t* target, uint32_t target_bytes,
                             int32_t dither, int32_t* width, int32_t* height) {
  if (data == nullptr || length == 0 || target == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  return decode(data, length, false, [&](jpeg_decompress_struct& cinfo) {
    uint32_t w = cinfo.image_width, h = cinfo.image_height;
    // Reported before the size check, so a caller refused for a small target still learns the
    // dimensions it needs.
    if (width) *width = int32_t(w);
    if (height) *height = int32_t(h);
    // Dividing avoids the overflow that w * h * 2 could cause. A 320x240 image passes with 153600
    // bytes: 153600 / 2 / 320 = 240.
    if (w == 0 || (target_bytes / 2) / w < h) raise_own(&cinfo, TQHML_ERR_JPEG_TARGET_SMALL);
    start_rgb(cinfo);
    JSAMPARRAY row =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, JDIMENSION(w * 3 + 1024), 1);
    auto* err_row = static_cast<uint8_t*>(
        (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, w * 3 + 3));
    std::memset(err_row, 0, w * 3 + 3);
    while (cinfo.output_scanline < h) {
      uint32_t y = cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, row, 1);
      to_565(row[0], int32_t(w), target + size_t(y) * w, dither ? err_row : nullptr);
    }
    jpeg_finish_decompress(&cinfo);
    return 0;
  });
}

int32_t tmq_hml_JpegToRgb565Scaled(const uint8_t* data, uint32_t length, uint16_t* target, int32_t tw, int32_t th,
                                   int32_t* source_width, int32_t* source_height, int32_t dither, int32_t fade,
                                   int32_t fade_reference_height, int32_t fade_start_row, int32_t fade_end_row,
                                   int32_t start_percent, int32_t end_percent, uint32_t fade_colour) {
  if (data == nullptr || length == 0 || target == nullptr || tw <= 0 || th <= 0) return TQHML_ERR_BAD_PARAMETERS;
  int32_t ref = fade_reference_height < 1 ? 1 : fade_reference_height;
  // Fade rows are given against a reference height and scaled to the target: with th 320 and
  // reference 480, rows 240 to 480 become 160 to 320. An empty range is refused only when fading,
  // as delta divides by its length.
  int32_t fs = int32_t(int64_t(th) * fade_start_row / ref), fe = int32_t(int64_t(th) * fade_end_row / ref);
  if (fade && fs >= fe) return TQHML_ERR_BAD_PARAMETERS;
  return decode(data, length, false, [&](jpeg_decompress_struct& cinfo) {
    const int64_t iw = cinfo.image_width, ih = cinfo.image_height;
    if (source_width) *source_width = int32_t(iw);
    if (source_height) *source_height = int32_t(ih);
    start_rgb(cinfo);

    // Fit: keep the aspect ratio at the target height and show the centre, or
    // stretch when the image is too narrow.
    int64_t aw = (int64_t(th) * iw + ih / 2) / ih;
    int64_t sw = tw, crop = 0;
    // For 640x480 into 240x320, aw is 427, so 93 scaled columns are cut on the left. A 100x400
    // image gives aw 80, below 240, and is stretched to the full width instead.
    if (aw >= tw) {
      sw = aw;
      crop = (aw - tw) / 2;
    }
    // Source steps per target pixel in 16.16 fixed point; the example above gives 98074 across,
    // about 1.5 pixels. The added 1 keeps a step from being zero for a one-pixel source.
    const uint32_t step_x = uint32_t(((iw - 1) * 65536) / sw) + 1;
    const uint32_t step_y = uint32_t(((ih - 1) * 65536) / th) + 1;
    auto common = reinterpret_cast<j_common_ptr>(&cinfo);
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, JDIMENSION(iw * 3 + 1024), 2);
    auto* err_row = static_cast<uint8_t*>((*cinfo.mem->alloc_small)(common, JPOOL_IMAGE, size_t(tw) * 3 + 3));
    std::memset(err_row, 0, size_t(tw) * 3 + 3);
    auto* line = static_cast<uint8_t*>((*cinfo.mem->alloc_small)(common, JPOOL_IMAGE, size_t(tw) * 3));

    int64_t have_top = -1;  // source row held in rows[0]; rows[1] holds have_top + 1
    auto read_row = [&](JSAMPROW dst) {
      if (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, &dst, 1);
      }
    };
    const int32_t a1 = start_percent * 256 / 100, a2 = end_percent * 256 / 100;
    const int32_t tc[3] = {int32_t(fade_colour >> 16) & 0xFF, int32_t(fade_colour >> 8) & 0xFF,
                           int32_t(fade_colour) & 0xFF};
    const int32_t delta = fade ? int32_t((int64_t(a2 - a1) * 65536) / (fe - fs)) : 0;
    uint32_t pos_y = 0;
    for (int32_t ty = 0; ty < th; ++ty, pos_y += step_y) {
      int64_t y0 = pos_y >> 16;
      if (y0 > ih - 1) y0 = ih - 1;
      // Advance the two source rows forward to y0 and y0 + 1.
      while (have_top < y0) {
        // The decoder only moves forward, so a row already read as the lower one is reused by
        // swapping pointers. The have_top test keeps the first pass out, when rows[1] is still
        // empty.
        if (have_top + 1 == y0 && have_top >= 0) {
          std::swap(rows[0], rows[1]);
        } else {
          // Skip rows until y0 is read into rows[0].
          while (int64_t(cinfo.output_scanline) < y0) read_row(rows[0]);
          read_row(rows[0]);
        }
        have_top = y0;
        if (y0 + 1 < ih) {
          read_row(rows[1]);
        } else {
          // The last source row has no successor, so it is blended with itself.
          std::memcpy(rows[1], rows[0], size_t(iw) * 3);
        }
      }
      const uint32_t v = (pos_y >> 8) & 0xFF;
      // crop counts scaled columns, so multiplying by step_x turns it into a source position: 93 *
      // 98074 starts at source column 139.
      uint32_t pos_x = uint32_t(crop * step_x);
      for (int32_t tx = 0; tx < tw; ++tx, pos_x += step_x) {
        int64_t x0 = pos_x >> 16;
        if (x0 > iw - 1) x0 = iw - 1;
        int64_t x1 = x0 + 1 < iw ? x0 + 1 : x0;
        const uint32_t u = (pos_x >> 8) & 0xFF;
        for (int c = 0; c < 3; ++c) {
          uint32_t tl = rows[0][x0 * 3 + c], tr = rows[0][x1 * 3 + c];
          uint32_t bl = rows[1][x0 * 3 + c], br = rows[1][x1 * 3 + c];
          // Bilinear blend with 8-bit fractions. The four weights add up to 65536, so the shift by
          // 16 restores the 0 to 255 range, and 0x7FFF rounds to nearest.
          uint32_t val =
              (tl * (256 - u) * (256 - v) + tr * u * (256 - v) + bl * (256 - u) * v + br * u * v + 0x7FFF) >> 16;
          line[tx * 3 + c] = uint8_t(val > 255 ? 255 : val);
        }
      }
      if (fade) {
        int32_t alpha;
        if (ty < fs)
          alpha = a1;
        else if (ty >= fe)
          alpha = a2;
        else
          alpha = int32_t((int64_t(a1) * 65536 + int64_t(ty - fs) * delta) >> 16);
        for (int32_t i = 0; i < tw * 3; ++i) {
          int32_t ch = line[i];
          // Moves the channel toward the fade colour by alpha / 256: 200 toward 0 at alpha 128
          // becomes 100. This runs before to_565, so the dithering also smooths the fade.
          line[i] = uint8_t(ch + alpha * (tc[i % 3] - ch) / 256);
        }
      }
      to_565(line, tw, target + size_t(ty) * size_t(tw), dither ? err_row : nullptr);
    }
    // Abort rather than finish: the loop can end before the last source row has been read, and
    // jpeg_finish_decompress raises an error in that case.
    jpeg_abort_decompress(&cinfo);
    return 0;
  });
}
