// The one block a search context lives in: the context record at its start,
// then its tables, buffers and lists, each on an 8-byte boundary.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

namespace poi_block {

// Parts of a context are laid out on 8-byte boundaries.
inline int64_t round8(int64_t v) { return (v + 7) & ~int64_t{7}; }

// Hands out the parts of the block one after the other.
struct Carver {
  uint8_t* at = nullptr;
  uint8_t* operator()(int64_t bytes) {
    uint8_t* p = at;
    at += round8(bytes);
    return p;
  }
  template <class T>
  T* array(int64_t count) {
    return reinterpret_cast<T*>((*this)(count * static_cast<int64_t>(sizeof(T))));
  }
};

// Zeroes the block of `size` bytes and builds the context record at its
// start; `carve` then hands out the parts after the record.
template <class Context>
Context* place_context(void* mem, int64_t size, Carver* carve) {
  std::memset(mem, 0, static_cast<size_t>(size));
  auto* c = new (mem) Context();
  carve->at = static_cast<uint8_t*>(mem) + round8(sizeof(Context));
  return c;
}

}  // namespace poi_block
