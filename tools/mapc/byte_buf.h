// Little-endian byte writer and reader used by every file writer of the map
// compiler. Fields are written one by one; nothing is ever cast from a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mapc {

class ByteBuf {
 public:
  std::vector<uint8_t>& bytes() { return b_; }
  const std::vector<uint8_t>& bytes() const { return b_; }
  std::size_t size() const { return b_.size(); }
  // Room for `n` bytes in all: a writer that knows its size grows the buffer
  // once instead of copying it at every doubling.
  void reserve(std::size_t n) { b_.reserve(n); }

  void u8(uint8_t v) { b_.push_back(v); }
  void u16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void zeros(std::size_t n) {
    if (n <= 16) {  // the padding of a record: cheaper one by one than through insert
      for (std::size_t i = 0; i < n; ++i) b_.push_back(0);
    } else {
      b_.insert(b_.end(), n, 0);
    }
  }
  void raw(const void* p, std::size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
  }
  void raw(const std::vector<uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  void align(std::size_t a) {
    while (b_.size() % a) b_.push_back(0);
  }
  // UTF-16 text followed by a 0 unit.
  void utf16z(const std::u16string& s) {
    for (char16_t c : s) u16(static_cast<uint16_t>(c));
    u16(0);
  }

  void put_u8(std::size_t at, uint8_t v) { b_.at(at) = v; }
  void put_u16(std::size_t at, uint16_t v) {
    b_.at(at) = static_cast<uint8_t>(v);
    b_.at(at + 1) = static_cast<uint8_t>(v >> 8);
  }
  void put_i16(std::size_t at, int16_t v) { put_u16(at, static_cast<uint16_t>(v)); }
  void put_u32(std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  void put_i32(std::size_t at, int32_t v) { put_u32(at, static_cast<uint32_t>(v)); }
  void put_raw(std::size_t at, const void* p, std::size_t n) {
    if (n == 0) return;
    if (at + n > b_.size()) b_.resize(at + n);
    std::memcpy(b_.data() + at, p, n);
  }

 private:
  std::vector<uint8_t> b_;
};

// Bounds-checked little-endian reads over a byte span; every read reports
// whether the bytes were there.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  explicit ByteView(const std::vector<uint8_t>& v) : p_(v.data()), n_(v.size()) {}
  std::size_t size() const { return n_; }
  const uint8_t* data() const { return p_; }
  bool has(std::size_t at, std::size_t len) const { return at <= n_ && len <= n_ - at; }

  bool u8(std::size_t at, uint8_t& v) const {
    if (!has(at, 1)) return false;
    v = p_[at];
    return true;
  }
  bool u16(std::size_t at, uint16_t& v) const {
    if (!has(at, 2)) return false;
    v = static_cast<uint16_t>(p_[at] | (p_[at + 1] << 8));
    return true;
  }
  bool i16(std::size_t at, int16_t& v) const {
    uint16_t u;
    if (!u16(at, u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool u32(std::size_t at, uint32_t& v) const {
    if (!has(at, 4)) return false;
    v = static_cast<uint32_t>(p_[at]) | (static_cast<uint32_t>(p_[at + 1]) << 8) |
        (static_cast<uint32_t>(p_[at + 2]) << 16) | (static_cast<uint32_t>(p_[at + 3]) << 24);
    return true;
  }
  bool i32(std::size_t at, int32_t& v) const {
    uint32_t u;
    if (!u32(at, u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }

 private:
  const uint8_t* p_ = nullptr;
  std::size_t n_ = 0;
};

}  // namespace mapc
