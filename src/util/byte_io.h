// Little-endian field access on byte buffers. Files, blocks and received records
// are read and written field by field through these, never by casting packed
// structs.
//
// ByteReader is the bounds-checked cursor for outside input: every read past the
// end of its span is refused, yields 0 and latches the reader as failed, so a
// parser may read a whole record and test ok() once. ByteWriter is its
// counterpart for building records into a growing buffer or a fixed span.
//
// The raw rd_*/wr_* forms read at a pointer the caller has already checked
// against its block (for example through ByteSpan::has or a record-size test).
//
// This header depends on nothing but the standard library, so every layer,
// the platform layer included, may use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline uint16_t rd_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t rd_i16(const uint8_t* p) { return static_cast<int16_t>(rd_u16(p)); }
inline uint32_t rd_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t rd_i32(const uint8_t* p) { return static_cast<int32_t>(rd_u32(p)); }
inline uint64_t rd_u64(const uint8_t* p) {
  return rd_u32(p) | (static_cast<uint64_t>(rd_u32(p + sizeof(uint32_t))) << 32);
}
// Big-endian 16-bit words (the head unit's sensor box sends them so).
inline uint16_t rd_u16_be(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void wr_u16_be(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void wr_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void wr_i16(uint8_t* p, int16_t v) { wr_u16(p, static_cast<uint16_t>(v)); }
inline void wr_u32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void wr_i32(uint8_t* p, int32_t v) { wr_u32(p, static_cast<uint32_t>(v)); }
inline void wr_u64(uint8_t* p, uint64_t v) {
  wr_u32(p, static_cast<uint32_t>(v));
  wr_u32(p + 4, static_cast<uint32_t>(v >> 32));
}

// A span of bytes that answers whether a field lies inside it.
struct ByteSpan {
  const uint8_t* data = nullptr;
  size_t size = 0;

  ByteSpan() = default;
  ByteSpan(const uint8_t* d, size_t n) : data(d), size(d != nullptr ? n : 0) {}
  // Whether [offset, offset + length) lies inside the span; negative values never do.
  bool has(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && static_cast<uint64_t>(offset) <= size &&
           static_cast<uint64_t>(length) <= size - static_cast<uint64_t>(offset);
  }
  // The part [offset, offset + length), or an empty span when it leaves this one.
  ByteSpan sub(int64_t offset, int64_t length) const {
    return has(offset, length) ? ByteSpan(data + offset, static_cast<size_t>(length)) : ByteSpan();
  }
  // Checked field reads at an offset: the fallback when the field leaves the span.
  uint8_t u8(int64_t offset, uint8_t fallback = 0) const { return has(offset, 1) ? data[offset] : fallback; }
  uint16_t u16(int64_t offset, uint16_t fallback = 0) const { return has(offset, 2) ? rd_u16(data + offset) : fallback; }
  int16_t i16(int64_t offset, int16_t fallback = 0) const { return has(offset, 2) ? rd_i16(data + offset) : fallback; }
  uint32_t u32(int64_t offset, uint32_t fallback = 0) const { return has(offset, 4) ? rd_u32(data + offset) : fallback; }
  int32_t i32(int64_t offset, int32_t fallback = 0) const { return has(offset, 4) ? rd_i32(data + offset) : fallback; }
};

// Sequential bounds-checked reader over a span.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : span_(data, size) {}
  explicit ByteReader(ByteSpan span) : span_(span) {}

  size_t size() const { return span_.size; }
  size_t pos() const { return pos_; }
  size_t remaining() const { return span_.size - pos_; }
  // False once any read, skip or seek ran past the end.
  bool ok() const { return ok_; }
  const uint8_t* here() const { return span_.data + pos_; }

  bool seek(size_t pos) { return pos <= span_.size ? (pos_ = pos, true) : fail(); }
  bool skip(size_t n) { return n <= remaining() ? (pos_ += n, true) : fail(); }
  uint8_t u8() { return take(1) ? span_.data[pos_ - 1] : 0; }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  uint16_t u16() { return take(2) ? rd_u16(span_.data + pos_ - 2) : 0; }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() { return take(4) ? rd_u32(span_.data + pos_ - 4) : 0; }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint64_t u64() { return take(8) ? rd_u64(span_.data + pos_ - 8) : 0; }
  // Copies n bytes out; on a short span copies nothing and fails.
  bool bytes(void* out, size_t n) {
    if (!take(n)) return false;
    if (n != 0) std::memcpy(out, span_.data + pos_ - n, n);
    return true;
  }
  // The next n bytes as a span of their own (empty, and the reader failed, when short).
  ByteSpan span(size_t n) { return take(n) ? ByteSpan(span_.data + pos_ - n, n) : ByteSpan(); }

 private:
  bool take(size_t n) {
    if (!ok_ || n > remaining()) return fail();
    pos_ += n;
    return true;
  }
  bool fail() {
    ok_ = false;
    pos_ = span_.size;
    return false;
  }
  ByteSpan span_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Little-endian writer: appends to a growing buffer, or fills a fixed span and
// refuses (latching failure) what would not fit.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}
  ByteWriter(uint8_t* data, size_t size) : fixed_(data), capacity_(size) {}

  size_t pos() const { return out_ != nullptr ? out_->size() : pos_; }
  bool ok() const { return ok_; }

  void u8(uint8_t v) { put(&v, 1); }
  void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
  void u16(uint16_t v) {
    uint8_t b[2];
    wr_u16(b, v);
    put(b, 2);
  }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) {
    uint8_t b[4];
    wr_u32(b, v);
    put(b, 4);
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u64(uint64_t v) {
    uint8_t b[8];
    wr_u64(b, v);
    put(b, 8);
  }
  void bytes(const void* data, size_t n) { put(data, n); }
  void zeros(size_t n) {
    for (size_t i = 0; i < n; ++i) u8(0);
  }

 private:
  void put(const void* data, size_t n) {
    if (!ok_) return;
    if (out_ != nullptr) {
      const auto* p = static_cast<const uint8_t*>(data);
      out_->insert(out_->end(), p, p + n);
      return;
    }
    if (n > capacity_ - pos_) {
      ok_ = false;
      return;
    }
    if (n != 0) std::memcpy(fixed_ + pos_, data, n);
    pos_ += n;
  }
  std::vector<uint8_t>* out_ = nullptr;
  uint8_t* fixed_ = nullptr;
  size_t capacity_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};
