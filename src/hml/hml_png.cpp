// PNG decoding through libpng (the library's own allocator; row buffers from
// the layer's image work area).
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "hml/hml_host.h"
#include "hml/hml_image.h"
#include "hml/hml_internal.h"

// Decodes PNG images to rows of 8-bit RGB or RGBA, either into a caller's buffer or row by row
// through a callback. Each decode starts in png_begin, which resets the image work area, and
// finishes in png_end. In between, png_setup picks the transformations that give 3 or 4 bytes per
// pixel. The work area's budget in the context is shared by the row buffers and by libpng's own
// memory, so a reset ends the life of earlier buffers. Library errors come back by longjmp to the
// setjmp of the running decode.
void tmq_hml_ImageAllocReset() {
  hml_ensure_init();
  TmqHmlContext* c = tmq_hml_GetContext();
  c->image_cursor = c->image_base;
  c->image_left = c->image_base ? int32_t(kHmlImageAreaSize) : 0;
}

// Hands out the next piece of the work area; pieces are not freed singly but all at once by the
// next reset. Two limits apply: image_left is the budget, which libpng's allocations also lower,
// and room is the space physically left behind the cursor.
void* tmq_hml_ImageAlloc(uint32_t size) {
  TmqHmlContext* c = tmq_hml_GetContext();
  uint64_t rounded = (uint64_t(size) + 3) & ~uint64_t(3);
  rounded = (rounded + (kHmlAlign - 1)) & ~uint64_t(kHmlAlign - 1);
  // The cursor only moves forward; bytes counted for the libraries are gone too.
  const uint64_t room = uint64_t(kHmlImageAreaSize) - uint64_t(c->image_cursor - c->image_base);
  if (c->image_cursor == nullptr || rounded > uint64_t(c->image_left) || rounded > room) return nullptr;
  void* p = c->image_cursor;
  c->image_cursor += rounded;
  c->image_left -= int32_t(rounded);
  return p;
}

namespace {

// In file mode, position counts from where the file stood when the decode began, and size is the
// number of bytes the decode may consume from there.
struct PngSource {
  int32_t mode;
  const void* source;
  int32_t position;
  int32_t size;
  uint32_t* error_sink;
};

// Must stay at one address after png_begin, since libpng keeps a pointer to src, and
// src.error_sink points at reason in the same object.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource src{};
  uint32_t reason = 0;
  uint8_t* whole = nullptr;  // interlaced images are gathered here before the rows go out
};

// libpng requires that an error handler does not return, so this jumps back to the setjmp of the
// decode.
void png_error_fn(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng keeps its own allocator; what it takes is counted against the image
// work area, so a decode that would need more than the area fails instead of
// growing.
png_voidp png_counted_malloc(png_structp png, png_alloc_size_t size) {
  TmqHmlContext* c = tmq_hml_GetContext();
  const uint64_t rounded = (uint64_t(size) + (kHmlAlign - 1)) & ~uint64_t(kHmlAlign - 1);
  if (rounded > uint64_t(c->image_left)) png_error(png, "GRAPHICS_OUT_OF_MEMORY");
  // Only the budget shrinks here; the memory comes from the C heap and the cursor stays put, which
  // is why tmq_hml_ImageAlloc checks both.
  c->image_left -= int32_t(rounded);
  return std::malloc(size_t(size));
}
// The budget is not given back, so the limit holds for the sum of libpng's requests since the last
// reset, not for their peak.
void png_counted_free(png_structp, png_voidp block) { std::free(block); }
void png_warning_fn(png_structp, png_const_charp) {}

void png_read_fn(png_structp png, png_bytep data, size_t length) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  // Refuses a read beyond the input before touching it: with size 100 and position 96, a request
  // for 8 bytes gives 104 and fails. The 64-bit sum cannot overflow.
  if (int64_t(s->position) + int64_t(length) > int64_t(s->size)) {
    *s->error_sink = TQHML_ERR_BAD_INPUTDATA;
    png_error(png, "TQHML_ERR_BAD_INPUTDATA");
  }
  if (s->mode == TQHML_SRC_FILE) {
    // Asks for one item of length bytes, so a partial read counts as a failure.
    if (tmq_hml_Host().file_read(data, length, 1, const_cast<void*>(s->source)) != 1) {
      *s->error_sink = TQHML_ERR_FILE_READ_NOT_ENOUGHT;
      png_error(png, "TQHML_ERR_FILE_READ_NOT_ENOUGHT");
    }
  } else if (s->mode == TQHML_SRC_MEMORY) {
    std::memcpy(data, static_cast<const uint8_t*>(s->source) + s->position, length);
  } else {
    *s->error_sink = TQHML_ERR_BAD_PARAMETERS;
    png_error(png, "TQHML_ERR_BAD_PARAMETERS");
  }
  s->position += int32_t(length);
}

// The reset has to come first because creating the libpng structures already draws on the budget.
// On failure nothing is left for the caller to release, so png_end is needed only after a return
// of 0.
int32_t png_begin(PngJob& j, const void* source, int32_t size, int32_t mode) {
  tmq_hml_ImageAllocReset();
  j.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_error_fn, png_warning_fn, nullptr,
                                   png_counted_malloc, png_counted_free);
  if (j.png == nullptr) return TQHML_ERR_NO_MEMORY;
  j.info = png_create_info_struct(j.png);
  if (j.info == nullptr) {
    png_destroy_read_struct(&j.png, nullptr, nullptr);
    return TQHML_ERR_NO_MEMORY;
  }
  j.src = PngSource{mode, source, 0, size, &j.reason};
  png_set_read_fn(j.png, &j.src, png_read_fn);
  return 0;
}

// Needed on each way out after a successful png_begin. The pointers are null afterwards, so a
// second call does nothing.
void png_end(PngJob& j) {
  if (j.png) png_destroy_read_struct(&j.png, &j.info, nullptr);
  std::free(j.whole);
  j.whole = nullptr;
}

// Reads the header and asks for the transformations; returns 0 or 1008, with
// the colour type reported to callers. Runs inside the caller's setjmp.
int32_t png_setup(PngJob& j, int32_t* reported_type, int32_t* passes) {
  png_read_info(j.png, j.info);
  int bit_depth = png_get_bit_depth(j.png, j.info);
  int type = png_get_color_type(j.png, j.info);
  switch (type) {
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (bit_depth != 8) return TQHML_ERR_PNG_FORMAT;
      *reported_type = type;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (bit_depth != 1 && bit_depth != 8) return TQHML_ERR_PNG_FORMAT;
      // Packing spreads 1-bit indices to one byte each before the palette turns them into colours.
      png_set_packing(j.png);
      png_set_palette_to_rgb(j.png);
      // With a tRNS chunk the palette expansion would yield four bytes per pixel; dropping alpha
      // keeps palette images at three.
      if (png_get_valid(j.png, j.info, PNG_INFO_tRNS)) png_set_strip_alpha(j.png);
      *reported_type = type;
      break;
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      if (bit_depth != 8) return TQHML_ERR_PNG_FORMAT;
      png_set_gray_to_rgb(j.png);
      *reported_type = type == PNG_COLOR_TYPE_GRAY ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
      break;
    default:
      return TQHML_ERR_PNG_FORMAT;
  }
  *passes = png_set_interlace_handling(j.png);
  // Has to follow the transformation requests, as the row size asked for below reflects them only
  // after this call.
  png_read_update_info(j.png, j.info);
  uint32_t bpp = *reported_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  // Callers size their buffers as width times bpp, so any other row size would write past them. A
  // 100 pixel wide RGB row must be 300 bytes.
  if (png_get_rowbytes(j.png, j.info) != size_t(png_get_image_width(j.png, j.info)) * bpp)
    png_error(j.png, "unexpected row layout");
  return 0;
}

// Runs body(j, type, passes) on a decoder with the header read and the
// transformations asked for (`type` the colour type callers are told). A
// library error inside ends the decode with TQHML_ERR_DECODE; the job ends
// either way.
template <typename Body>
int32_t decode(const void* source, int32_t size, int32_t mode, Body body) {
  PngJob j;
  int32_t rc = png_begin(j, source, size, mode);
  if (rc != 0) return rc;
  // Control arrives here a second time after a library error in png_setup or body. The jump runs
  // no destructors, so whatever body must release belongs in the job, where png_end finds it.
  if (setjmp(png_jmpbuf(j.png))) {
    png_end(j);
    return TQHML_ERR_DECODE;
  }
  int32_t type = 0, passes = 1;
  rc = png_setup(j, &type, &passes);
  if (rc == 0) rc = body(j, type, passes);
  png_end(j);
  return rc;
}

}  // namespace

int32_t tmq_hml_DecodePng(const void* source, int32_t size, int32_t mode, uint8_t* out, uint32_t out_size,
                          int32_t* width, int32_t* height, int32_t* colour_type) {
  if (source == nullptr || size < 0) return TQHML_ERR_BAD_PARAMETERS;
  return decode(source, size, mode, [&](PngJob& j, int32_t type, int32_t passes) -> int32_t {
    uint32_t w = png_get_image_width(j.png, j.info), h = png_get_image_height(j.png, j.info);
    if (width) *width = int32_t(w);
    if (height) *height = int32_t(h);
    if (colour_type) *colour_type = type;
    // Without a buffer this is a size query. The dimensions are stored before the capacity check
    // too, so a caller whose buffer was too small still learns them.
    if (out == nullptr) return 0;
    uint64_t stride = uint64_t(w) * (type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3);
    if (stride * h > out_size) return TQHML_ERR_NO_MEMORY;
    // An interlaced image needs each pass over the same rows, since later passes fill in pixels
    // the earlier ones left open.
    for (int32_t p = 0; p < passes; ++p)
      for (uint32_t y = 0; y < h; ++y) png_read_row(j.png, out + stride * y, nullptr);
    return 0;
  });
}

// Rows arrive from top to bottom. A nonzero result from the callback stops the decode early, and
// the function still returns 0. The row pointer is good only during the call, and the callback
// must not start another decode, which would reset the area holding the row.
int32_t tmq_hml_DecodePngRows(const void* source, int32_t size, int32_t mode, TmqHmlPngRowCallback callback,
                              void* user) {
  if (source == nullptr || size < 0 || callback == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  return decode(source, size, mode, [&](PngJob& j, int32_t type, int32_t passes) -> int32_t {
    uint32_t w = png_get_image_width(j.png, j.info), h = png_get_image_height(j.png, j.info);
    uint64_t stride = uint64_t(w) * (type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3);
    if (passes > 1) {
      // Interlaced: the passes fill a whole image before any row is handed out.
      j.whole = static_cast<uint8_t*>(std::calloc(size_t(stride * h) + 1, 1));
      // The buffer is already stored in the job, so it is released even when a later pass raises
      // an error.
      if (j.whole == nullptr) png_error(j.png, "GRAPHICS_OUT_OF_MEMORY");
      for (int32_t p = 0; p < passes; ++p)
        for (uint32_t y = 0; y < h; ++y) png_read_row(j.png, j.whole + stride * y, nullptr);
      for (uint32_t y = 0; y < h; ++y)
        if (callback(j.whole + stride * y, int32_t(y), int32_t(w), type, user) != 0) break;
      return 0;
    }
    // Four bytes per pixel cover both layouts. The 64-bit test comes before the 32-bit product,
    // which would wrap to 0 for a width of 0x40000000.
    auto* row = static_cast<uint8_t*>(uint64_t(w) * 4 > 0x7FFFFFFFu ? nullptr : tmq_hml_ImageAlloc(w * 4));
    if (row == nullptr) png_error(j.png, "GRAPHICS_OUT_OF_MEMORY");
    for (uint32_t y = 0; y < h; ++y) {
      png_read_row(j.png, row, nullptr);
      if (callback(row, int32_t(y), int32_t(w), type, user) != 0) break;
    }
    return 0;
  });
}

// Returns the top left pixel as 0xRRGGBB for a 1-bit palette image, and -1 for other formats and
// for errors.
int32_t tmq_hml_PngFirstColour(const void* source, int32_t size, int32_t mode) {
  if (source == nullptr || size < 0) return -1;
  PngJob j;
  if (png_begin(j, source, size, mode) != 0) return -1;
  if (setjmp(png_jmpbuf(j.png))) {
    png_end(j);
    return -1;
  }
  png_read_info(j.png, j.info);
  if (png_get_color_type(j.png, j.info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(j.png, j.info) != 1) {
    png_end(j);
    return -1;
  }
  png_set_packing(j.png);
  png_set_palette_to_rgb(j.png);
  if (png_get_valid(j.png, j.info, PNG_INFO_tRNS)) png_set_strip_alpha(j.png);
  png_read_update_info(j.png, j.info);
  uint32_t w = png_get_image_width(j.png, j.info);
  auto* row = static_cast<uint8_t*>(tmq_hml_ImageAlloc(w * 4));
  if (row == nullptr) png_error(j.png, "GRAPHICS_OUT_OF_MEMORY");
  png_read_row(j.png, row, nullptr);
  // Red ends up in the high byte: the bytes 255, 0, 128 give 0xFF0080.
  int32_t colour = int32_t(uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2]);
  png_end(j);
  return colour;
}
