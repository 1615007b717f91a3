/*
 * Keeps decoded buffers as a list of parts, each either held in memory or noted as an offset and
 * size in one spill file, so that walks follow source order wherever the bytes lie. While adding,
 * it also tracks whether the objects arrive sorted and which parts hold relations. The scratch
 * folder is made only at the first spill; its name ends in the process id, by which leftovers of
 * dead processes are recognised.
 */
#include "mapc/source_store.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <osmium/osm/object.hpp>
#include <stdexcept>
#include <utility>

namespace mapc {

const std::string& ScratchFolder::make() {
  if (path_.empty()) throw std::runtime_error("no scratch folder to spill into");
  if (!made_) {
    if (::mkdir(path_.c_str(), 0700) != 0) {
      // Saved before the second mkdir can overwrite errno. A folder that already exists fails here
      // too, so remove() only ever deletes a folder this object made.
      const std::string why = std::strerror(errno);
      if (fallback_.empty() || ::mkdir(fallback_.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make the scratch folder " + path_ + ": " + why);
      // From here path_ names the folder really made, for later calls and for remove().
      path_ = fallback_;
    }
    made_ = true;
  }
  return path_;
}

void ScratchFolder::remove() {
  if (!made_) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  made_ = false;
}

namespace {

constexpr const char* kScratchMark = ".mapc-scratch.";

// The output folder's name and the folder it lies in ("set/" names "set").
std::pair<std::filesystem::path, std::string> split_out(const std::string& out) {
  std::filesystem::path p(out);
  while (!p.empty() && !p.has_filename()) p = p.parent_path();
  return {p.parent_path(), p.filename().string()};
}

}  // namespace

std::string scratch_folder_beside(const std::string& out) {
  const auto [parent, name] = split_out(out);
  const std::string prefix = name + kScratchMark;
  std::error_code ec;
  const std::filesystem::path where = parent.empty() ? std::filesystem::path(".") : parent;
  for (const auto& e : std::filesystem::directory_iterator(where, ec)) {
    const std::string n = e.path().filename().string();
    if (n.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = n.substr(prefix.size());
    // At most nine digits keep stol and the cast to pid_t in range.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    // Signal 0 only probes. ESRCH alone proves the process is gone; EPERM, for instance, means it
    // runs under another user, so its folder stays.
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    std::filesystem::remove_all(e.path(), rm);
  }
  return (parent / (prefix + std::to_string(::getpid()))).string();
}

std::string scratch_folder_in_temp(const std::string& out) {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return (tmp / (split_out(out).second + kScratchMark + std::to_string(::getpid()))).string();
}

SourceStore::SourceStore(std::size_t held_limit, ScratchFolder* scratch) : held_limit_(held_limit), scratch_(scratch) {}

SourceStore::~SourceStore() {
  if (spill_ != nullptr) std::fclose(spill_);
  if (!spill_path_.empty()) std::remove(spill_path_.c_str());
}

void SourceStore::add(osmium::memory::Buffer&& buffer) {
  if (buffer.committed() == 0) return;
  Part part;
  for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) {
    const int type = static_cast<int>(o.type());
    if (type == static_cast<int>(osmium::item_type::relation)) part.relations = true;
    // Type, then id: 0, negative ids by magnitude, positive ids.
    if (in_order_ && any_) {
      // Ids of equal rank compare by magnitude: -1 then -3 is in order, -3 then -1 is not. A
      // repeated id is not before itself, so duplicates clear the flag too.
      const auto rank = [](int64_t id) { return id == 0 ? 0 : id < 0 ? 1 : 2; };
      const int64_t a = last_id_, b = o.id();
      const bool before = last_type_ != type   ? last_type_ < type
                          : rank(a) != rank(b) ? rank(a) < rank(b)
                                               : (a < 0 ? -a < -b : a < b);
      if (!before) in_order_ = false;
    }
    any_ = true;
    last_type_ = type;
    last_id_ = o.id();
  }
  // Capacity, not committed bytes, is what a held buffer occupies. The test is made per buffer:
  // with a limit of 100 and 80 held, a buffer of 30 is spilled, yet a following one of 15 is still
  // held.
  if (held_bytes_ + buffer.capacity() <= held_limit_) {
    held_bytes_ += buffer.capacity();
    part.held = std::move(buffer);
    parts_.push_back(std::move(part));
    return;
  }
  if (spill_ == nullptr) {
    spill_path_ = scratch_->make() + "/source.osmb";
    spill_ = std::fopen(spill_path_.c_str(), "w+b");
    if (spill_ == nullptr) throw std::runtime_error("cannot make the spill file " + spill_path_);
  }
  part.spilled = true;
  part.offset = spill_end_;
  part.size = buffer.committed();
  if (std::fwrite(buffer.data(), 1, part.size, spill_) != part.size)
    throw std::runtime_error("cannot write the spill file " + spill_path_ + " (is the disk full?)");
  spill_end_ += part.size;
  spilled_bytes_ += part.size;
  ++spilled_count_;
  parts_.push_back(std::move(part));
}

void SourceStore::clear() {
  parts_.clear();
  held_bytes_ = 0;
  // The spill file and spill_end_ stay as they are: the stream still writes at the old end, so
  // later offsets must continue from there.
  in_order_ = true, any_ = false;
}

osmium::memory::Buffer SourceStore::read_back(const Part& p) {
  // pread bypasses the stdio buffer, so pending writes must reach the file first. It also leaves
  // the file position alone, so later spills still append.
  if (std::fflush(spill_) != 0) throw std::runtime_error("cannot write the spill file " + spill_path_);
  osmium::memory::Buffer b{p.size, osmium::memory::Buffer::auto_grow::no};
  unsigned char* at = b.reserve_space(p.size);
  std::size_t done = 0;
  while (done < p.size) {
    const ssize_t n = ::pread(::fileno(spill_), at + done, p.size - done, static_cast<off_t>(p.offset + done));
    if (n <= 0) throw std::runtime_error("cannot read the spill file " + spill_path_ + " back");
    done += static_cast<std::size_t>(n);
  }
  b.commit();
  return b;
}

void SourceStore::walk(bool relations_only, bool release, const std::function<void(osmium::memory::Buffer&)>& visit) {
  for (Part& p : parts_) {
    if (relations_only && !p.relations) continue;
    if (!p.spilled) {
      visit(p.held);
      if (release) {
        held_bytes_ -= p.held.capacity();
        p.held = osmium::memory::Buffer{};
      }
      continue;
    }
    osmium::memory::Buffer b = read_back(p);
    visit(b);
  }
  // Also drops the parts that relations_only skipped.
  if (release) clear();
}

std::vector<osmium::memory::Buffer> SourceStore::take_all() {
  std::vector<osmium::memory::Buffer> all;
  all.reserve(parts_.size());
  for (Part& p : parts_) all.push_back(p.spilled ? read_back(p) : std::move(p.held));
  clear();
  return all;
}

}  // namespace mapc
