#include "mapc/bzip2_blocks.h"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string>

#include "mapc/parallel_for.h"

namespace mapc {

namespace {

constexpr uint64_t kBlockMagic = 0x314159265359;  // the first digits of pi
constexpr uint64_t kEndMagic = 0x177245385090;    // those of the square root of pi
constexpr unsigned kMagicBits = 48;
constexpr unsigned kCrcBits = 32;
constexpr uint64_t kHeaderBits = 4 * 8;     // "BZh" and the level digit
constexpr std::size_t kBlockUnit = 100000;  // the block size unit of the level digit
// The first stage of bzip2 writes a run of 4 to 255 equal bytes as 5: a block
// gives at most this many times its stated size.
constexpr std::size_t kMostRunExpansion = 52;

uint32_t bits_at(ByteSpan data, uint64_t pos, unsigned count) {
  uint32_t v = 0;
  for (unsigned i = 0; i < count; ++i, ++pos)
    v = (v << 1) | ((data.u8(static_cast<int64_t>(pos >> 3)) >> (7 - (pos & 7))) & 1u);
  return v;
}

// Appends bits most significant first, as bzip2 stores them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t v, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((v >> i) & 1u));
      if (++held_ == 8) {
        out_.push_back(acc_);
        acc_ = 0, held_ = 0;
      }
    }
  }
  void put_byte(uint8_t v) {
    if (held_ == 0)
      out_.push_back(v);
    else
      put(v, 8);
  }
  // Pads the last byte with zero bits.
  void finish() {
    if (held_ != 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - held_)));
    acc_ = 0, held_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint8_t acc_ = 0;
  unsigned held_ = 0;
};

// The work areas libbz2 allocates for a stream (its state and the 3.6 MB
// table of a 900 kB block), kept by each thread for the next stream it
// decodes: a fresh table for every block would be faulted in page by page.
class WorkAreas {
 public:
  WorkAreas() = default;
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;
  ~WorkAreas() {
    for (const Area& a : areas_) std::free(a.at);
  }

  static void* take(void* self, int items, int size) {
    auto& areas = static_cast<WorkAreas*>(self)->areas_;
    const auto bytes = static_cast<std::size_t>(items) * static_cast<std::size_t>(size);
    for (Area& a : areas)
      if (!a.lent && a.bytes == bytes) {
        a.lent = true;
        return a.at;
      }
    void* at = std::malloc(bytes);
    if (at == nullptr) return nullptr;
    try {
      areas.push_back(Area{at, bytes, true});
    } catch (const std::bad_alloc&) {
      std::free(at);
      return nullptr;
    }
    return at;
  }

  static void give_back(void* self, void* at) {
    for (Area& a : static_cast<WorkAreas*>(self)->areas_)
      if (a.at == at) a.lent = false;
  }

 private:
  struct Area {
    void* at;
    std::size_t bytes;
    bool lent;
  };
  std::vector<Area> areas_;
};

}  // namespace

bool find_bzip2_blocks(ByteSpan data, Bzip2Layout& layout) {
  layout = Bzip2Layout{};
  ByteReader r(data);
  const uint8_t b = r.u8(), z = r.u8(), h = r.u8(), level = r.u8();
  if (!r.ok() || b != 'B' || z != 'Z' || h != 'h' || level < '1' || level > '9') return false;
  layout.level = level;
  std::vector<uint64_t> ends;
  constexpr uint64_t kMask = (uint64_t{1} << kMagicBits) - 1;
  // A magic number whose last bit is bit `shift` of the newest byte fills
  // the byte before it with its bits 8 - shift .. 15 - shift: by that byte,
  // the shifts worth a look (most bytes rule out all of them).
  std::array<uint8_t, 256> shifts_to_try{};
  for (uint64_t magic : {kBlockMagic, kEndMagic})
    for (unsigned shift = 0; shift < 8; ++shift)
      shifts_to_try[(magic >> (8 - shift)) & 0xFF] |= static_cast<uint8_t>(1u << shift);
  uint64_t window = (uint64_t{b} << 24) | (uint64_t{z} << 16) | (uint64_t{h} << 8) | level;
  while (r.remaining() > 0) {
    window = (window << 8) | r.u8();
    const unsigned candidates = shifts_to_try[(window >> 8) & 0xFF];
    if (candidates == 0) continue;
    const uint64_t read_bits = static_cast<uint64_t>(r.pos()) * 8;
    // Each start position is seen once: when the byte holding its last bit comes in.
    for (unsigned shift = 8; shift-- > 0;) {
      if ((candidates >> shift & 1u) == 0 || read_bits < kHeaderBits + kMagicBits + shift) continue;
      const uint64_t start = read_bits - kMagicBits - shift;
      const uint64_t v = (window >> shift) & kMask;
      if (v == kBlockMagic)
        layout.blocks.push_back(start);
      else if (v == kEndMagic)
        ends.push_back(start);
    }
  }
  if (layout.blocks.empty() || layout.blocks.front() != kHeaderBits || ends.size() != 1 ||
      ends.front() < layout.blocks.back() + kMagicBits + kCrcBits)
    return false;
  layout.end = ends.front();
  // The stream ends in its combined CRC, padded to a whole byte: nothing may follow.
  const uint64_t stream_bits = layout.end + kMagicBits + kCrcBits;
  if ((stream_bits + 7) / 8 != data.size) return false;
  uint32_t combined = 0;
  for (uint64_t start : layout.blocks)
    combined = ((combined << 1) | (combined >> 31)) ^ bits_at(data, start + kMagicBits, kCrcBits);
  return combined == bits_at(data, layout.end + kMagicBits, kCrcBits);
}

std::vector<uint8_t> bzip2_block_stream(ByteSpan data, const Bzip2Layout& layout, std::size_t block) {
  std::vector<uint8_t> out;
  if (block >= layout.blocks.size()) return out;
  const uint64_t start = layout.blocks[block];
  const uint64_t end = block + 1 < layout.blocks.size() ? layout.blocks[block + 1] : layout.end;
  out.reserve(static_cast<std::size_t>((end - start) / 8 + 16));
  BitWriter w(out);
  for (uint8_t c : {uint8_t{'B'}, uint8_t{'Z'}, uint8_t{'h'}, layout.level}) w.put_byte(c);
  // The block as it stands, from its magic number to the next one, eight bits
  // at a time out of the two bytes they straddle.
  uint64_t pos = start;
  // Where both bytes of every step lie in the data (all but a block that ends
  // at the data's last bit), they are read straight, else through the checks.
  const uint64_t steps = (end - pos) / 8;
  const ByteSpan run = data.sub(static_cast<int64_t>(pos >> 3), static_cast<int64_t>(steps + 1));
  if (steps > 0 && run.size == steps + 1) {
    const unsigned off = pos & 7;
    for (uint64_t k = 0; k < steps; ++k) {
      const unsigned two = (static_cast<unsigned>(run.data[k]) << 8) | run.data[k + 1];
      w.put_byte(static_cast<uint8_t>((two >> (8 - off)) & 0xFFu));
    }
    pos += 8 * steps;
  }
  for (; end - pos >= 8; pos += 8) {
    const auto at = static_cast<int64_t>(pos >> 3);
    const unsigned off = pos & 7;
    const unsigned two = (static_cast<unsigned>(data.u8(at)) << 8) | data.u8(at + 1);
    w.put_byte(static_cast<uint8_t>((two >> (8 - off)) & 0xFFu));
  }
  w.put(bits_at(data, pos, static_cast<unsigned>(end - pos)), static_cast<unsigned>(end - pos));
  // A stream of one block: its combined CRC is the block's own.
  w.put(static_cast<uint32_t>(kEndMagic >> 24), 24);
  w.put(static_cast<uint32_t>(kEndMagic & 0xFFFFFF), 24);
  w.put(bits_at(data, start + kMagicBits, kCrcBits), kCrcBits);
  w.finish();
  return out;
}

bool bzip2_decompress_stream(ByteSpan stream, std::vector<uint8_t>& out, std::size_t max_out) {
  thread_local WorkAreas areas;
  bz_stream z{};
  z.bzalloc = &WorkAreas::take;
  z.bzfree = &WorkAreas::give_back;
  z.opaque = &areas;
  if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) return false;
  z.next_in = const_cast<char*>(reinterpret_cast<const char*>(stream.data));
  z.avail_in = static_cast<unsigned>(stream.size);
  const std::size_t first = out.size();
  // A block gives about its stated size: room for that at once, then doubled.
  const uint8_t level = stream.u8(3);
  const std::size_t first_room =
      level >= '1' && level <= '9' ? static_cast<std::size_t>(level - '0') * kBlockUnit + (1 << 12) : 1 << 16;
  bool ok = false;
  for (;;) {
    const std::size_t held = out.size();
    const std::size_t room = std::min<std::size_t>(std::max<std::size_t>(held - first, first_room), 1 << 24);
    if (held - first >= max_out) break;
    const auto given = static_cast<unsigned>(std::min(room, max_out - (held - first)));
    out.resize(held + given);
    z.next_out = reinterpret_cast<char*>(out.data() + held);
    z.avail_out = given;
    const int rc = BZ2_bzDecompress(&z);
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(held + (given - z.avail_out)), out.end());
    if (rc == BZ_STREAM_END) {
      ok = z.avail_in == 0;
      break;
    }
    // Input used up without the end of the stream: cut short.
    if (rc != BZ_OK || (z.avail_in == 0 && z.avail_out != 0)) break;
  }
  BZ2_bzDecompressEnd(&z);
  return ok;
}

Bzip2BlockDecoder::Bzip2BlockDecoder(ByteSpan data, Bzip2Layout layout, unsigned threads)
    : data_(data), layout_(std::move(layout)) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // One block ready beyond those being decoded: the tokenizer takes a block
  // sooner than a thread decodes one, so more would only hold more memory.
  window_ = static_cast<std::size_t>(threads) + 1;
  slots_.resize(layout_.blocks.size());
  runner_ = std::thread([this, threads] {
    parallel_for(
        slots_.size(), [this](std::size_t i) { decode(i); }, threads);
  });
}

Bzip2BlockDecoder::~Bzip2BlockDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  runner_.join();
}

void Bzip2BlockDecoder::decode(std::size_t block) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || block < taken_ + window_; });
    if (stop_) return;
  }
  std::vector<uint8_t> bytes;
  {
    // A buffer the reader is done with, already faulted in.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      bytes = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  bytes.clear();
  bool ok = false;
  try {
    const std::vector<uint8_t> stream = bzip2_block_stream(data_, layout_, block);
    ok = bzip2_decompress_stream(ByteSpan(stream.data(), stream.size()), bytes,
                                 (layout_.level - '0') * kBlockUnit * kMostRunExpansion);
  } catch (const std::bad_alloc&) {
    // Reported as a block that does not decode: the reader in order then
    // gives the error.
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[block].bytes = std::move(bytes);
    slots_[block].ok = ok;
    slots_[block].done = true;
  }
  changed_.notify_all();
}

bool Bzip2BlockDecoder::next(std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ == slots_.size()) return false;
    Slot& slot = slots_[taken_];
    changed_.wait(lock, [&] { return slot.done; });
    if (!slot.ok) throw Bzip2BlockError("bzip2 block " + std::to_string(taken_ + 1) + " does not decode");
    bytes.swap(slot.bytes);
    ++taken_;
  }
  changed_.notify_all();
  out.insert(out.end(), bytes.begin(), bytes.end());
  std::lock_guard<std::mutex> lock(mutex_);
  spare_.push_back(std::move(bytes));
  return true;
}

}  // namespace mapc
