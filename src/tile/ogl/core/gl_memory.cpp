// Work buffers: a small header in front of each block says which heap served it.
#include "tile/ogl/core/gl_memory.h"

#include <cstdint>
#include <cstdlib>

#include "dal/data_path.h"

namespace {
// A multiple of 16, so the caller's pointer keeps the block's alignment up to 16 bytes.
constexpr size_t kHeader = 16;
constexpr uint8_t kFromDataEngine = 1;
constexpr uint8_t kFromCHeap = 2;
// Leaves room for the header, so that bytes + kHeader still fits the int32_t size given to
// tmq_dal_alloc.
constexpr size_t kLargest = 0x7FFFFFFF - kHeader;
}  // namespace

void* tmq_gl_AllocWork(size_t bytes) {
  if (bytes == 0 || bytes > kLargest) return nullptr;
  auto* block = static_cast<uint8_t*>(tmq_dal_alloc(static_cast<int32_t>(bytes + kHeader)));
  uint8_t from = kFromDataEngine;
  if (block == nullptr) {
    block = static_cast<uint8_t*>(std::malloc(bytes + kHeader));
    from = kFromCHeap;
  }
  if (block == nullptr) return nullptr;
  block[0] = from;
  return block + kHeader;
}

// Takes only pointers from tmq_gl_AllocWork: the byte sixteen below p picks the heap the whole
// block goes back to.
void tmq_gl_FreeWork(void* p) {
  if (p == nullptr) return;
  uint8_t* block = static_cast<uint8_t*>(p) - kHeader;
  if (block[0] == kFromDataEngine)
    tmq_dal_free(block);
  else
    std::free(block);
}
