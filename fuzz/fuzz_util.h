// Helpers of the fuzz targets: a scratch folder per process, whole files written
// from the input, the bundle form that carries several files in one input, and
// the sparse form that carries a large file of mostly zeros in a few bytes.
//
// Bundle: entries of {u8 name length, name, u32 little-endian size, bytes}, one
// after the other; a short last entry gets the bytes that are there. Names are
// relative paths ('/' separates folders); other characters than letters,
// digits, '_', '.', '-' become '_', and "." or ".." components are dropped.
// Entries past the 256th, or past the 64th named one, are not read.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/byte_io.h"

namespace fuzz {

// The process's scratch folder (created once, removed at exit): below
// $FUZZ_SCRATCH, else in memory (/dev/shm) when there is one, else /tmp.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("FUZZ_SCRATCH");
    if (base == nullptr || *base == 0) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/navi_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    if (d == nullptr) std::abort();
    static std::string keep = d;
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(keep, ec); });
    return keep;
  }();
  return dir;
}

// An empty folder below the scratch folder for one input (emptied on every call).
inline std::string FreshDir(const char* name) {
  std::string dir = ScratchDir() + "/" + name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// A file that is there is written over in place and cut to the new size: a
// memory-backed folder then keeps its pages, where a file emptied first has
// them given back and taken again on every input.
inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    f = std::fopen(path.c_str(), "wb");
  }
  if (f == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = ftruncate(fileno(f), static_cast<off_t>(size)) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

// Sparse form of a large file whose formats fix tables of megabytes that are
// mostly zeros or one record over and over: u32 little-endian file size (at
// most `max_size` is taken), then runs of {u32 offset, u16 length, u16
// repeats, bytes}: the bytes stand at the offset and then `repeats` times
// more right after one another. The file is zero elsewhere; a run past the
// file's end is cut there, a short last run keeps what is there, and runs
// stop once they wrote twice the largest file. The fuzzer then mutates a few
// kilobytes that say where the bytes lie instead of megabytes of zeros. The
// expanded file is kept between inputs and only the bytes the last input set
// are cleared; its buffer keeps the largest size met, zero past the file's end,
// so that a file larger than the last one costs no clearing of megabytes.
class SparseFile {
 public:
  // The expanded file: valid until the next Expand.
  struct View {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> ToVector() const { return std::vector<uint8_t>(data, data + size); }
  };

  explicit SparseFile(size_t max_size) : max_(max_size) {}

  View Expand(const uint8_t* data, size_t size) {
    for (const auto& [at, n] : dirty_) std::memset(bytes_.data() + at, 0, n);
    dirty_.clear();
    ByteReader r(data, size);
    const uint32_t stated = r.u32();
    const size_t file_size = r.ok() ? (stated < max_ ? stated : max_) : 0;
    if (bytes_.size() < file_size) bytes_.resize(file_size, 0);
    size_t budget = 2 * max_;
    while (r.remaining() > 0 && budget > 0) {
      const size_t at = r.u32();
      const size_t stated_len = r.u16();
      const size_t repeats = r.u16();
      if (!r.ok()) break;
      const size_t len = stated_len < r.remaining() ? stated_len : r.remaining();
      const uint8_t* from = data + r.pos();
      r.skip(len);
      if (len == 0 || at >= file_size) continue;
      // The bytes once, then what stands written so far copied behind it,
      // doubling: a record met thousands of times costs a few copies.
      size_t total = (repeats + 1) * len;
      if (total > file_size - at) total = file_size - at;
      if (total > budget) total = budget;
      uint8_t* out = bytes_.data() + at;
      size_t done = len < total ? len : total;
      std::memcpy(out, from, done);
      while (done < total) {
        const size_t n = done < total - done ? done : total - done;
        std::memcpy(out + done, out, n);
        done += n;
      }
      budget -= total;
      dirty_.emplace_back(at, total);
    }
    return View{bytes_.data(), file_size};
  }

  // The sparse form of a file (seed writers): a record of up to 64 bytes met
  // eight times or more in a row is one run with its repeats; other runs hold
  // the non-zero bytes, zero gaps shorter than 16 bytes kept inside a run.
  static std::vector<uint8_t> Of(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> out;
    auto put = [&out](size_t v, int n) {
      for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto run = [&](size_t at, size_t len, size_t repeats) {
      put(at, 4);
      put(len, 2);
      put(repeats, 2);
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                 file.begin() + static_cast<std::ptrdiff_t>(at + len));
    };
    // How often the record of `period` bytes at i follows itself.
    auto repeats_at = [&file](size_t i, size_t period) {
      size_t n = 0;
      while (n < 0xFFFF && i + (n + 2) * period <= file.size() &&
             std::memcmp(file.data() + i, file.data() + i + (n + 1) * period, period) == 0)
        ++n;
      return n;
    };
    put(file.size(), 4);
    size_t i = 0;
    while (i < file.size()) {
      if (file[i] == 0) {
        ++i;
        continue;
      }
      size_t period = 0, repeats = 0;
      for (size_t p = 1; p <= 64 && repeats == 0; ++p)
        if (const size_t n = repeats_at(i, p); n >= 7) period = p, repeats = n;
      if (period != 0) {
        run(i, period, repeats);
        i += (repeats + 1) * period;
        continue;
      }
      size_t end = i, zeros = 0;
      while (end < file.size() && end - i < 0xFFFF && zeros < 16) {
        zeros = file[end] == 0 ? zeros + 1 : 0;
        ++end;
      }
      end -= zeros;
      run(i, end - i, 0);
      i = end;
    }
    return out;
  }

 private:
  size_t max_;
  std::vector<uint8_t> bytes_;
  std::vector<std::pair<size_t, size_t>> dirty_;
};

struct BundleFile {
  std::string name;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

inline std::string CleanName(std::string_view raw) {
  std::string out, part;
  auto flush = [&] {
    if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
    part.clear();
  };
  for (char c : raw) {
    if (c == '/' || c == '\\') {
      flush();
      continue;
    }
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '.' || c == '-';
    part += keep ? c : '_';
  }
  flush();
  return out;
}

inline std::vector<BundleFile> ParseBundle(const uint8_t* data, size_t size) {
  std::vector<BundleFile> files;
  ByteReader r(data, size);
  // At most 64 named files, and at most 256 entries read in all: a damaged
  // bundle of unnamed entries would otherwise cost a string per few bytes.
  for (int entries = 0; r.remaining() > 0 && files.size() < 64 && entries < 256; ++entries) {
    const size_t name_len = r.u8();
    if (r.remaining() < name_len) break;
    std::string_view raw(reinterpret_cast<const char*>(data + r.pos()), name_len);
    r.skip(name_len);
    const uint32_t stated = r.u32();
    if (!r.ok()) break;
    const size_t n = stated < r.remaining() ? stated : r.remaining();
    BundleFile f{CleanName(raw), data + r.pos(), n};
    r.skip(n);
    if (!f.name.empty()) files.push_back(f);
  }
  return files;
}

// A bundle's file named "<name>.sparse" is the file <name> in its sparse form
// (at most 4 MB when expanded); the first eight such files of a bundle are
// expanded, the others dropped. The expansions stay until the next call.
inline void ExpandSparse(std::vector<BundleFile>& files) {
  static std::vector<SparseFile> slots(8, SparseFile(4u << 20));
  constexpr std::string_view kSuffix = ".sparse";
  size_t next = 0;
  std::vector<BundleFile> out;
  for (BundleFile f : files) {
    const std::string_view name(f.name);
    if (name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix) {
      if (next == slots.size()) continue;
      const SparseFile::View bytes = slots[next++].Expand(f.data, f.size);
      f.name.resize(name.size() - kSuffix.size());
      f.data = bytes.data;
      f.size = bytes.size;
    }
    out.push_back(std::move(f));
  }
  files = std::move(out);
}

// Writes the bundle's files below dir, sparse ones expanded; returns them
// with their names.
inline std::vector<BundleFile> WriteBundle(const std::string& dir, const uint8_t* data, size_t size) {
  std::vector<BundleFile> files = ParseBundle(data, size);
  ExpandSparse(files);
  for (const auto& f : files) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir + "/" + f.name, ec)) continue;
    WriteFile(dir + "/" + f.name, f.data, f.size);
  }
  return files;
}

// A bundle's names and the folders they lie in, each sorted; they clash when a
// name comes twice or a file stands where another name needs a folder.
struct BundleNames {
  std::vector<std::string> names, folders;
  bool clash = false;
};

inline BundleNames NamesOf(const std::vector<BundleFile>& files) {
  BundleNames out;
  for (const auto& f : files) {
    out.names.push_back(f.name);
    for (size_t at = f.name.find('/'); at != std::string::npos; at = f.name.find('/', at + 1))
      out.folders.push_back(f.name.substr(0, at));
  }
  std::sort(out.names.begin(), out.names.end());
  std::sort(out.folders.begin(), out.folders.end());
  out.folders.erase(std::unique(out.folders.begin(), out.folders.end()), out.folders.end());
  out.clash = std::adjacent_find(out.names.begin(), out.names.end()) != out.names.end();
  for (const std::string& n : out.names)
    out.clash = out.clash || std::binary_search(out.folders.begin(), out.folders.end(), n);
  return out;
}

// The bundle's files as the only files of the folder `name` below the scratch
// folder, as FreshDir and WriteBundle leave them, but with the folder kept
// between inputs: files of the last input that this one has too are written
// over in place and the others removed. The folder's entries then change only
// when the set of names does, so the file layer's listing of the folder (its
// case-insensitive look for missing files) stays valid from input to input.
// A bundle whose names clash (a name twice, or a file where another name
// needs a folder) goes through FreshDir and WriteBundle, whose order decides.
// `keep` names files that the code under test makes in the folder itself
// (not from the input): they stay from one input to the next unless the
// bundle carries them.
inline std::vector<BundleFile> WriteBundleInPlace(const char* name, const uint8_t* data, size_t size,
                                                  std::string* dir_out,
                                                  const std::vector<std::string>& keep = {}) {
  namespace fs = std::filesystem;
  const std::string dir = ScratchDir() + "/" + name;
  *dir_out = dir;
  std::vector<BundleFile> files = ParseBundle(data, size);
  ExpandSparse(files);
  const auto [names, folders, clash] = NamesOf(files);
  std::error_code ec;
  if (clash) {
    FreshDir(name);
    for (const auto& f : files)
      if (!fs::is_directory(dir + "/" + f.name, ec)) WriteFile(dir + "/" + f.name, f.data, f.size);
    return files;
  }
  fs::create_directories(dir, ec);
  // Whatever is not one of the bundle's files or their folders goes.
  std::vector<fs::path> extra;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(dir).generic_string();
    const bool folder = it->is_directory(ec) && !it->is_symlink(ec);
    const bool wanted = folder ? std::binary_search(folders.begin(), folders.end(), rel)
                               : it->is_regular_file(ec) && (std::binary_search(names.begin(), names.end(), rel) ||
                                                             std::find(keep.begin(), keep.end(), rel) != keep.end());
    if (!wanted) {
      extra.push_back(it->path());
      if (folder) it.disable_recursion_pending();
    }
  }
  if (ec) {
    FreshDir(name);
    ec.clear();
  }
  for (const auto& p : extra) fs::remove_all(p, ec);
  for (const auto& f : files) WriteFile(dir + "/" + f.name, f.data, f.size);
  return files;
}

// Bundles of several sets of names (a single map file or partitions, update
// and extra folders, names the fuzzer changed), each set in a folder of its
// own kept between inputs: the fuzzer moves between the corpus's sets from one
// input to the next, and a folder whose entries change has the file layer read
// its listing again on each look for a missing file until the folder's times
// have settled. A set met before finds its folder with the same entries; a new
// set takes over the least recently used folder, whose entries change as
// WriteBundleInPlace changes them. Each file's bytes are kept as written: a
// file whose bytes are those it holds is not written again, and of one that
// changed only the blocks that differ are (a mutation changes a few bytes of
// a file of tens of kilobytes).
// The folders hold what the last bundle written into them left, as a fresh
// folder would: the code under test must only read them. They are "<name>NN",
// at most `folders` of them and `max_bytes` of files in all. A bundle whose
// names clash goes through FreshDir and WriteBundle in the folder it takes,
// which is made anew for the next set. What is kept between inputs keeps its
// size, so that an input allocates no more than it frees (libFuzzer runs an
// input again to look for leaks when it does).
class BundleFolders {
 public:
  BundleFolders(const std::string& name, size_t folders, size_t max_bytes) : max_bytes_(max_bytes) {
    slots_.resize(folders < 1 ? 1 : folders > 100 ? 100 : folders);
    for (size_t i = 0; i < slots_.size(); ++i) {
      char n[24];
      std::snprintf(n, sizeof n, "%02zu", i);
      slots_[i].dir = name + n;
      slots_[i].key.reserve(4096);
    }
  }

  std::vector<BundleFile> Write(const uint8_t* data, size_t size, std::string* dir_out) {
    std::vector<BundleFile> files = ParseBundle(data, size);
    ExpandSparse(files);
    const BundleNames set = NamesOf(files);
    std::string key;
    for (const std::string& n : set.names) key.append(n).push_back('\0');
    Folder* folder = nullptr;
    for (Folder& f : slots_)
      if (!set.clash && f.holds && f.key == key) folder = &f;
    if (folder == nullptr) {
      folder = &slots_[0];
      for (Folder& f : slots_)
        if (f.used < folder->used) folder = &f;
    }
    folder->used = ++clock_;
    *dir_out = ScratchDir() + "/" + folder->dir;
    if (set.clash) {
      Drop(*folder);
      FreshDir(folder->dir.c_str());
      WriteBundle(*dir_out, data, size);
      return files;
    }
    if (!folder->holds) {
      FreshDir(folder->dir.c_str());
      folder->holds = true;
    }
    if (folder->key != key) Change(*folder, set, key);
    for (const BundleFile& f : files) {
      const size_t k = static_cast<size_t>(std::lower_bound(set.names.begin(), set.names.end(), f.name) -
                                           set.names.begin());
      File& held = folder->files[k];
      if (held.written && held.bytes.size() == f.size &&
          (f.size == 0 || std::memcmp(held.bytes.data(), f.data, f.size) == 0))
        continue;
      held_bytes_ -= held.bytes.size();
      // A file that could not be written, or of which no copy could be kept,
      // is written whole by the next input.
      held.written = WriteChanged(*dir_out + "/" + f.name, f.data, f.size, held.written ? &held.bytes : nullptr);
      held.written = held.bytes.assign(f.data, f.size) && held.written;
      held_bytes_ += held.bytes.size();
    }
    while (held_bytes_ > max_bytes_) {
      Folder* oldest = nullptr;
      for (Folder& f : slots_)
        if (&f != folder && f.holds && (oldest == nullptr || f.used < oldest->used)) oldest = &f;
      if (oldest == nullptr) break;
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir() + "/" + oldest->dir, ec);
      Drop(*oldest);
    }
    return files;
  }

 private:
  // Bytes in pages of their own, outside the heap: the leak check that
  // libFuzzer runs now and then scans every reachable heap block, and tens
  // of megabytes of kept files would make each check cost far more.
  class MappedBytes {
   public:
    MappedBytes() = default;
    MappedBytes(MappedBytes&& o) noexcept { swap(o); }
    MappedBytes& operator=(MappedBytes&& o) noexcept {
      swap(o);
      return *this;
    }
    ~MappedBytes() {
      if (data_ != nullptr) munmap(data_, capacity_);
    }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    void clear() { size_ = 0; }
    void swap(MappedBytes& o) noexcept {
      std::swap(data_, o.data_);
      std::swap(size_, o.size_);
      std::swap(capacity_, o.capacity_);
    }
    // False (and empty) when no pages could be had.
    bool assign(const uint8_t* from, size_t n) {
      if (n > capacity_) {
        if (data_ != nullptr) munmap(data_, capacity_);
        capacity_ = (n + 0xFFFF) & ~size_t{0xFFFF};
        void* p = mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
        if (data_ == nullptr) capacity_ = 0;
      }
      size_ = data_ != nullptr || n == 0 ? n : 0;
      if (size_ > 0) std::memcpy(data_, from, n);
      return size_ == n;
    }

   private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
  };
  struct File {
    MappedBytes bytes;  // as the folder holds them when `written`
    bool written = false;
  };
  static constexpr size_t kBlock = 4096;

  // Writes the file at `path`; with `old`, the bytes the file holds now, only
  // the blocks that differ and the new end.
  static bool WriteChanged(const std::string& path, const uint8_t* data, size_t size, const MappedBytes* old) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      old = nullptr;
    }
    if (fd < 0) return false;
    bool ok = true;
    auto put = [&](size_t from, size_t to) {
      for (size_t at = from; ok && at < to;) {
        const ssize_t n = pwrite(fd, data + at, to - at, static_cast<off_t>(at));
        ok = n > 0;
        at += ok ? static_cast<size_t>(n) : 0;
      }
    };
    const size_t same = old != nullptr ? std::min(size, old->size()) : 0;
    for (size_t at = 0; at < same; at += kBlock) {
      const size_t n = std::min(kBlock, same - at);
      if (std::memcmp(old->data() + at, data + at, n) != 0) put(at, at + n);
    }
    put(same, size);
    if (old == nullptr || old->size() != size) ok = ftruncate(fd, static_cast<off_t>(size)) == 0 && ok;
    return close(fd) == 0 && ok;
  }
  struct Folder {
    std::string dir;
    bool holds = false;  // the folder holds the names of `key` ('\0' after each) as `files` say
    uint64_t used = 0;
    std::string key;
    std::array<File, 64> files;  // by name; a bundle names at most 64
  };

  // The folder's files and folders that the new set does not have go, the
  // deepest first; the files of both keep what is known of them.
  void Change(Folder& f, const BundleNames& set, const std::string& key) {
    const std::string root = ScratchDir() + "/" + f.dir + "/";
    std::vector<File*> kept(set.names.size(), nullptr);
    std::array<File, 64>& old = f.files;
    std::vector<std::string> old_folders;
    size_t i = 0;
    for (size_t at = 0; at < f.key.size(); ++i) {
      const std::string name = f.key.c_str() + at;
      at += name.size() + 1;
      for (size_t s = name.find('/'); s != std::string::npos; s = name.find('/', s + 1))
        old_folders.push_back(name.substr(0, s));
      const auto it = std::lower_bound(set.names.begin(), set.names.end(), name);
      if (it != set.names.end() && *it == name) {
        kept[static_cast<size_t>(it - set.names.begin())] = &old[i];
      } else {
        held_bytes_ -= old[i].bytes.size();
        unlink((root + name).c_str());
      }
    }
    std::sort(old_folders.begin(), old_folders.end());
    for (auto it = old_folders.rbegin(); it != old_folders.rend(); ++it)
      if (!std::binary_search(set.folders.begin(), set.folders.end(), *it)) rmdir((root + *it).c_str());
    // Each kept file moves to its place in the new order; the others are
    // forgotten but keep their storage for files to come.
    std::array<File, 64> moved;
    for (size_t k = 0; k < kept.size(); ++k)
      if (kept[k] != nullptr) std::swap(moved[k], *kept[k]);
    for (size_t k = 0, spare = 0; k < moved.size(); ++k) {
      if (k < kept.size() && kept[k] != nullptr) continue;
      while (spare < old.size() && old[spare].bytes.capacity() == 0) ++spare;
      if (spare < old.size()) std::swap(moved[k].bytes, old[spare++].bytes);
      moved[k].bytes.clear();
      moved[k].written = false;
    }
    f.files.swap(moved);
    f.key = key;
  }

  void Drop(Folder& f) {
    for (File& b : f.files) {
      held_bytes_ -= b.bytes.size();
      b.bytes.clear();
      b.written = false;
    }
    f.holds = false;
    f.key.clear();
  }

  size_t max_bytes_;
  size_t held_bytes_ = 0;
  uint64_t clock_ = 0;
  std::vector<Folder> slots_;
};

// Builds a bundle (seed writers).
inline void AddToBundle(std::vector<uint8_t>& bundle, const std::string& name, const std::vector<uint8_t>& bytes) {
  bundle.push_back(static_cast<uint8_t>(name.size()));
  bundle.insert(bundle.end(), name.begin(), name.end());
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bundle.push_back(static_cast<uint8_t>(n >> (8 * i)));
  bundle.insert(bundle.end(), bytes.begin(), bytes.end());
}

}  // namespace fuzz
