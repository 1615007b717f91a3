// Pictures by id: junction views, signs and other pictures the data set names
// by number, from the picture file, the data set's picture records, or as
// kind-1 blocks of the feature query.
#pragma once

#include <cstdint>

// A picture as delivered to the caller. Unset values: width and height -1,
// colour 0xFF0000, data size 0, picture id -1, display values 0, kind -1.
struct TmqPictureInfo {
  int16_t width;
  int16_t height;
  uint8_t* buffer;   // the caller's
  int32_t capacity;  // in: room of the buffer; out: bytes delivered into it
  int32_t value12;   // colour value
  int32_t value20;   // data size of the record (the unpacked size)
  int32_t value24;   // picture id
  int16_t display1;  // first and second display values
  int16_t display2;
  int16_t kind;      // storage kind: 0 zlib-compressed, others as stored
};

inline constexpr int kTmqPictureHeaderSize = 40;

// With a null info only tests whether the picture can be had.
int tmq_dal_get_picture(int32_t cell, int32_t picture, int p1, int p2, TmqPictureInfo* info);
int tmq_dal_has_picture(const char* version, int32_t cell, int32_t picture, int p1, int p2);
