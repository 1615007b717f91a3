// A prediction file opened for reading through the porting layer's file
// services (so the unit's paths are understood): every read is checked
// against the file's size, so a file cut short reads as missing data, never
// past its end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hml/porting.h"

class TmqPredictFile {
 public:
  TmqPredictFile() = default;
  TmqPredictFile(const TmqPredictFile&) = delete;
  TmqPredictFile& operator=(const TmqPredictFile&) = delete;
  ~TmqPredictFile() { close(); }
  bool open(const char* path) {
    close();
    int32_t size = 0;
    file_ = path != nullptr ? tmq_port_FileOpenSized(path, 1, &size) : nullptr;
    size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    return file_ != nullptr;
  }
  void close() {
    if (file_ != nullptr) tmq_port_FileClose2(file_);
    file_ = nullptr;
    size_ = 0;
  }
  bool isOpen() const { return file_ != nullptr; }
  uint64_t size() const { return size_; }
  // Exactly n bytes at `at`, or false.
  bool readAt(uint64_t at, void* to, size_t n) {
    if (file_ == nullptr || at > size_ || n > size_ - at) return false;
    return tmq_port_FileSeekSet(file_, static_cast<int32_t>(at)) == 0 && tmq_port_FileRead2(to, n, file_) == n;
  }

 private:
  void* file_ = nullptr;
  uint64_t size_ = 0;
};
