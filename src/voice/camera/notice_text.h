// A bounded UTF-16 notice text built piece by piece, numbers as spoken words.
#pragma once

#include <algorithm>
#include <cstdint>

#include "voice/camera/camera_notices.h"

class TmqNoticeText {
 public:
  TmqNoticeText(char16_t* buffer, int32_t capacity) : b_(buffer), cap_(capacity) {
    if (cap_ > 0) b_[0] = 0;
  }
  TmqNoticeText& operator<<(const char16_t* s) {
    for (; s != nullptr && *s != 0 && n_ + 1 < cap_; ++s) b_[n_++] = *s;
    if (cap_ > 0) b_[n_] = 0;
    return *this;
  }
  // The words of a number (unit mode as tmq_voice_NumberToWords).
  TmqNoticeText& words(int64_t v, int unitMode) {
    char16_t w[48];
    tmq_voice_NumberToWords(static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)), w, 48, unitMode);
    return *this << w;
  }
  bool empty() const { return n_ == 0; }
  int32_t size() const { return n_; }

 private:
  char16_t* b_;
  int32_t cap_;
  int32_t n_ = 0;
};
