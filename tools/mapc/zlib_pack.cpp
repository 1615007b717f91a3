#include "mapc/zlib_pack.h"

#include <libdeflate.h>

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

namespace mapc {

namespace {

constexpr int kMaxLevel = 12;

// A packer of one level with the scratch area it packs into. Making one
// costs more than packing a small unit, and its tables are faulted in on
// first use, so packers are kept for the whole run and lent to whichever
// thread packs next (a packer must not be shared between threads at once).
struct Packer {
  libdeflate_compressor* compressor = nullptr;
  std::vector<uint8_t> scratch;
  explicit Packer(int level) : compressor(libdeflate_alloc_compressor(level)) {}
  ~Packer() {
    if (compressor != nullptr) libdeflate_free_compressor(compressor);
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;
};

class PackerPool {
 public:
  std::unique_ptr<Packer> take(int level) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& idle = idle_[static_cast<std::size_t>(level)];
      if (!idle.empty()) {
        std::unique_ptr<Packer> p = std::move(idle.back());
        idle.pop_back();
        return p;
      }
    }
    return std::make_unique<Packer>(level);
  }
  void give_back(int level, std::unique_ptr<Packer> p) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_[static_cast<std::size_t>(level)].push_back(std::move(p));
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& idle : idle_) idle.clear();
  }

 private:
  std::mutex mutex_;
  std::array<std::vector<std::unique_ptr<Packer>>, kMaxLevel + 1> idle_;
};

PackerPool& packer_pool() {
  static PackerPool pool;
  return pool;
}

}  // namespace

void release_idle_packers() { packer_pool().clear(); }

std::vector<uint8_t> zlib_pack(const uint8_t* data, std::size_t size, int level) {
  if (level < 0 || level > kMaxLevel) return {};
  std::unique_ptr<Packer> p = packer_pool().take(level);
  if (p->compressor == nullptr) return {};
  // The scratch area is kept with the packer, so that the bound (more than
  // the input) is neither cleared nor faulted in for every buffer; the result
  // holds just the packed bytes.
  const std::size_t bound = libdeflate_zlib_compress_bound(p->compressor, size);
  if (p->scratch.size() < bound) p->scratch.resize(bound);
  // 0 (cannot happen within the bound) reads as a failure.
  const std::size_t n = libdeflate_zlib_compress(p->compressor, data, size, p->scratch.data(), bound);
  std::vector<uint8_t> out(p->scratch.begin(), p->scratch.begin() + static_cast<std::ptrdiff_t>(n));
  packer_pool().give_back(level, std::move(p));
  return out;
}

}  // namespace mapc
