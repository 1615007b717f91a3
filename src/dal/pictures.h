// Pictures by id: junction views, signs and other pictures the data set names
// by number, delivered as kind-1 blocks of the feature query.
#pragma once

#include <cstdint>

struct TmqPictureInfo {
  int16_t width;
  int16_t height;
  uint8_t* buffer;   // the caller's
  int32_t capacity;  // in: room of the buffer; out: data size
  int32_t value12;
  int32_t value20;
  int32_t value24;
  int16_t kind;
};

inline constexpr int kTmqPictureHeaderSize = 40;

int tmq_dal_get_picture(int32_t cell, int32_t picture, int p1, int p2, TmqPictureInfo* info);
int tmq_dal_has_picture(const char* version, int32_t cell, int32_t picture, int p1, int p2);
