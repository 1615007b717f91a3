// The decoded objects of a source, buffer by buffer in source order, for the
// reader's two walks over them. Up to a limit the buffers stay in memory;
// past it each is written, as it comes, to a spill file in a scratch folder
// and read back, one at a time, when a walk reaches it. A buffer's bytes are
// position-independent, so a spilled buffer reads back as it was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <osmium/memory/buffer.hpp>
#include <string>
#include <vector>

namespace mapc {

// Where decoders hand their buffers, in source order.
class BufferSink {
 public:
  virtual ~BufferSink() = default;
  virtual void add(osmium::memory::Buffer&& buffer) = 0;
  // Forgets every buffer added (a decoder starting over).
  virtual void clear() = 0;
};

// A sink into a vector.
class VectorSink final : public BufferSink {
 public:
  explicit VectorSink(std::vector<osmium::memory::Buffer>& out) : out_(out) {}
  void add(osmium::memory::Buffer&& buffer) override { out_.push_back(std::move(buffer)); }
  void clear() override { out_.clear(); }

 private:
  std::vector<osmium::memory::Buffer>& out_;
};

// A scratch folder made on first use and removed, with all it holds, when
// the object goes (also when the run fails). Where the first place cannot be
// made (a folder that is not writable), the second is taken.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string path = {}, std::string fallback = {})
      : path_(std::move(path)), fallback_(std::move(fallback)) {}
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { remove(); }
  // The folder, made when missing; throws std::runtime_error when it cannot be.
  const std::string& make();
  bool given() const { return !path_.empty(); }
  void remove();

 private:
  std::string path_, fallback_;
  bool made_ = false;
};

// The folder beside the output folder `out` where a run keeps its spill
// files. The scratch folders left there by runs that were killed (their
// process is gone) are removed.
std::string scratch_folder_beside(const std::string& out);
// The same folder's name in the system's temporary folder.
std::string scratch_folder_in_temp(const std::string& out);

class SourceStore final : public BufferSink {
 public:
  // `held_limit`: bytes of buffers kept in memory; past it buffers are
  // spilled into `scratch` (which must be given then).
  SourceStore(std::size_t held_limit, ScratchFolder* scratch);
  ~SourceStore() override;
  SourceStore(const SourceStore&) = delete;
  SourceStore& operator=(const SourceStore&) = delete;

  void add(osmium::memory::Buffer&& buffer) override;
  void clear() override;

  std::size_t buffers() const { return parts_.size(); }
  std::size_t spilled_bytes() const { return spilled_bytes_; }
  std::size_t spilled_buffers() const { return spilled_count_; }
  // Whether the objects came in the order source_order.h describes.
  bool in_order() const { return in_order_; }

  // Calls `visit` on each buffer in order (only those holding relations when
  // `relations_only`). With `release` each buffer is freed after its visit
  // and the store is empty afterwards. Throws std::runtime_error when a
  // spilled buffer cannot be read back.
  void walk(bool relations_only, bool release, const std::function<void(osmium::memory::Buffer&)>& visit);

  // Every buffer back in memory, in order, and the store emptied (to sort a
  // source that is out of order).
  std::vector<osmium::memory::Buffer> take_all();

 private:
  struct Part {
    osmium::memory::Buffer held;  // valid when in memory
    uint64_t offset = 0;          // in the spill file, when spilled
    std::size_t size = 0;
    bool spilled = false, relations = false;
  };
  osmium::memory::Buffer read_back(const Part& p);

  std::size_t held_limit_, held_bytes_ = 0, spilled_bytes_ = 0, spilled_count_ = 0;
  ScratchFolder* scratch_;
  std::string spill_path_;
  std::FILE* spill_ = nullptr;
  uint64_t spill_end_ = 0;
  std::vector<Part> parts_;
  // The last object seen, for the order check.
  bool in_order_ = true, any_ = false;
  int last_type_ = 0;
  int64_t last_id_ = 0;
};

}  // namespace mapc
