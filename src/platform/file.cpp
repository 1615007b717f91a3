// Files with the head unit's paths: path mapping with case-insensitive
// resolution, fopen with the unit's mode letters, file and folder operations,
// enumeration with wildcards, and the safe replacement of written files.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/file.h"

namespace plat {
namespace {

std::mutex g_mount_mutex;
bool g_mounts_loaded = false;
std::vector<std::pair<std::string, std::string>>& mounts() {
  static auto* m = new std::vector<std::pair<std::string, std::string>>();
  return *m;
}

void load_mounts_locked() {
  if (g_mounts_loaded) return;
  g_mounts_loaded = true;
  std::string spec = config_value("mounts");
  size_t pos = 0;
  while (pos <= spec.size() && !spec.empty()) {
    size_t end = spec.find(';', pos);
    if (end == std::string::npos) end = spec.size();
    std::string item = spec.substr(pos, end - pos);
    size_t eq = item.find('=');
    if (eq != std::string::npos && eq > 0 && eq + 1 < item.size()) {
      std::string name = item.substr(0, eq);
      while (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
      std::string folder = item.substr(eq + 1);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (!name.empty() && folder[0] == '/') mounts().emplace_back(name, folder);
    }
    pos = end + 1;
  }
}

uint32_t error_from_errno(int e) {
  switch (e) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kErrorAccessDenied;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EBUSY: return kErrorSharingViolation;
    default: return kErrorInvalidParameter;
  }
}

void set_errno_error() { set_last_error(error_from_errno(errno)); }

bool is_sep(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> split(const std::string& p) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : p) {
    if (is_sep(c)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base == "/") return "/" + name;
  return base + "/" + name;
}

// The components of a path as views into it (the path outlives them).
std::vector<std::string_view> split_views(const std::string& p) {
  std::vector<std::string_view> parts;
  parts.reserve(16);
  size_t start = 0;
  for (size_t i = 0; i <= p.size(); ++i) {
    if (i < p.size() && !is_sep(p[i])) continue;
    if (i > start) parts.emplace_back(p.data() + start, i - start);
    start = i + 1;
  }
  return parts;
}

// join(base, name) in place.
void append_component(std::string& base, std::string_view name) {
  if (!base.empty() && base != "/") base += '/';
  base.append(name.data(), name.size());
}

bool exists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// The entry of folder dir whose name equals name without regard to ASCII case
// (an exact match wins; among several case variants the smallest name).
// Directory listings kept for case-insensitive lookups: a card folder is asked
// for many names that are not there, and each miss would read the whole folder.
// A listing is reused while the folder's change time and modification time stay
// as they were. It is kept only when a later change must give the folder other
// times: a change stamps the folder with the kernel's coarse clock (cut to the
// file system's granularity), so the times must lie at least a granule before
// that clock as read before the folder's stat. The granule is taken from the
// times themselves (twice the largest power of ten that divides their
// nanoseconds); times in whole seconds say nothing, and then the folder must
// have been unchanged for over a second.
// A folder read again reuses the storage of its names (the first `count` of
// `names` are the folder's), and a listing found stale is marked so instead of
// removed: a folder that changes often is read on most looks.
struct Listing {
  timespec mtime{}, ctime{};
  bool valid = false;
  size_t count = 0;
  std::vector<std::string> names;
};
std::mutex g_listing_mutex;
std::map<std::string, Listing>& listings() {
  static std::map<std::string, Listing> m;
  return m;
}
constexpr size_t kMaxListings = 256;

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// True when a change after `before` (the coarse clock, read before the stat
// that gave `stamp`) cannot leave the folder with the time `stamp`.
bool stamp_settled(const timespec& stamp, const timespec& before, const timespec& now) {
  if (now.tv_sec - stamp.tv_sec > 1) return true;
  if (stamp.tv_nsec == 0) return false;
  int64_t granule = 1;
  while (granule < 100000000 && stamp.tv_nsec % (granule * 10) == 0) granule *= 10;
  return nanoseconds(before) - nanoseconds(stamp) >= 2 * granule;
}

// find_case_insensitive over a folder already looked at: `st` is its stat (the
// folder itself, a link followed) and `before` the coarse clock read before it.
bool find_in_folder(const std::string& folder, const std::string& name, const struct stat& st,
                    const timespec& before, std::string* found) {
  if (name == "." || name == ".." || !S_ISDIR(st.st_mode)) return false;
  auto matches = [&name](const char* n) { return strcasecmp(n, name.c_str()) == 0; };
  auto pick = [&](const std::vector<std::string>& names, size_t count) {
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
      const std::string& n = names[i];
      if (matches(n.c_str())) {
        if (!any || n < *found) *found = n;
        any = true;
      }
    }
    return any;
  };
  {
    std::lock_guard<std::mutex> lock(g_listing_mutex);
    auto it = listings().find(folder);
    if (it != listings().end() && it->second.valid && same_time(it->second.mtime, st.st_mtim) &&
        same_time(it->second.ctime, st.st_ctim))
      return pick(it->second.names, it->second.count);
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const bool settled = stamp_settled(st.st_mtim, before, now) && stamp_settled(st.st_ctim, before, now);
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return false;
  bool any = false;
  if (!settled) {
    // Not kept: the names are compared as they are read.
    while (dirent* e = readdir(d)) {
      if (!matches(e->d_name)) continue;
      if (!any || e->d_name < *found) *found = e->d_name;
      any = true;
    }
    closedir(d);
    std::lock_guard<std::mutex> lock(g_listing_mutex);
    auto it = listings().find(folder);
    if (it != listings().end()) it->second.valid = false;
    return any;
  }
  // Read into the names a listing left behind, then traded for the kept ones.
  thread_local std::vector<std::string> names;
  size_t count = 0;
  while (dirent* e = readdir(d)) {
    if (count < names.size())
      names[count].assign(e->d_name);
    else
      names.emplace_back(e->d_name);
    ++count;
  }
  closedir(d);
  any = pick(names, count);
  std::lock_guard<std::mutex> lock(g_listing_mutex);
  // A full table hands the entry of the first folder to this one, with the
  // storage of its name and names: a program that looks through many folders
  // keeps a table of the same size rather than emptying it and filling it anew.
  if (listings().size() >= kMaxListings && listings().find(folder) == listings().end()) {
    auto entry = listings().extract(listings().begin());
    entry.key() = folder;
    listings().insert(std::move(entry));
  }
  Listing& kept = listings()[folder];
  kept.mtime = st.st_mtim;
  kept.ctime = st.st_ctim;
  kept.valid = true;
  kept.count = count;
  kept.names.swap(names);
  return any;
}

bool find_case_insensitive(const std::string& dir, const std::string& name, std::string* found) {
  if (name == "." || name == "..") return false;
  const std::string folder = dir.empty() ? "." : dir;
  timespec before{};
  clock_gettime(CLOCK_REALTIME_COARSE, &before);
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0) return false;
  return find_in_folder(folder, name, st, before, found);
}

// The lookup of `name` in `folder` once `whole` (folder/name) is known to be
// missing: one lstat of the folder serves both as the check that it is there
// and as the stat the kept listing is compared with (a link is followed). True
// when the folder is there; *out is then the resolved path (whole when no
// entry matches).
bool resolve_in_folder(std::string folder, const std::string& whole, std::string_view name, std::string* out) {
  timespec before{};
  clock_gettime(CLOCK_REALTIME_COARSE, &before);
  struct stat st{};
  if (lstat(folder.c_str(), &st) != 0) return false;
  std::string found;
  if ((S_ISLNK(st.st_mode) && stat(folder.c_str(), &st) != 0) ||
      !find_in_folder(folder, std::string(name), st, before, &found)) {
    *out = whole;
    return true;
  }
  append_component(folder, found);
  *out = std::move(folder);
  return true;
}

// Appends the components to base, matching each existing one without regard to
// case; once a component is missing, the rest is appended as given.
// `folder_absent`: the caller found neither the whole nor its folder as
// written, so the walk starts without looking at them again.
std::string resolve_components(std::string base, const std::vector<std::string_view>& parts,
                               bool folder_absent = false) {
  // Most paths exist as written up to their folder at least: a path that
  // exists has every folder on the way as written, and the walk below would
  // take each of them as it stands. One look at the whole and one at its
  // folder then stand for a look at every component.
  if (!parts.empty() && !folder_absent) {
    std::string folder = base;
    for (size_t i = 0; i + 1 < parts.size(); ++i) append_component(folder, parts[i]);
    std::string whole = folder;
    append_component(whole, parts.back());
    if (exists(whole)) return whole;
    if (parts.size() == 1) {
      std::string found;
      if (!find_case_insensitive(folder, std::string(parts.back()), &found)) return whole;
      append_component(folder, found);
      return folder;
    }
    std::string resolved;
    if (resolve_in_folder(folder, whole, parts.back(), &resolved)) return resolved;
  }
  // The folder is not there as written. Every folder above the deepest one
  // that is would be taken as it stands, so the walk starts there: a missing
  // folder (a data set's optional subfolder) costs a look per level above it
  // instead of one per level from the root.
  size_t from = parts.size() >= 2 ? parts.size() - 2 : 0;
  std::string start;
  for (; from > 0; --from) {
    start = base;
    for (size_t i = 0; i < from; ++i) append_component(start, parts[i]);
    if (exists(start)) break;
  }
  if (from > 0) base = std::move(start);
  bool resolving = true;
  for (size_t i = from; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    std::string exact = base;
    append_component(exact, part);
    if (resolving && !exists(exact)) {
      std::string found;
      if (find_case_insensitive(base, std::string(part), &found)) {
        append_component(base, found);
        continue;
      }
      resolving = false;
    }
    base = std::move(exact);
  }
  return base;
}

// A leading '/' is a host path when its first folder exists at the host's root
// ("/tmp/…", "/home/…"); otherwise it is a unit path written with slashes.
bool is_host_absolute(const std::string& p) {
  if (p.empty() || p[0] != '/') return false;
  size_t end = 1;
  while (end < p.size() && !is_sep(p[end])) ++end;
  if (end == 1) return true;
  return exists(p.substr(0, end));
}

}  // namespace

void add_mount(const char* unit_root, const char* host_folder) {
  if (unit_root == nullptr || host_folder == nullptr) return;
  std::string name = unit_root;
  while (!name.empty() && is_sep(name[0])) name.erase(0, 1);
  while (!name.empty() && is_sep(name.back())) name.pop_back();
  std::string folder = host_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (name.empty() || folder.empty() || folder[0] != '/') return;
  std::lock_guard<std::mutex> lock(g_mount_mutex);
  load_mounts_locked();
  for (auto& m : mounts()) {
    if (strcasecmp(m.first.c_str(), name.c_str()) == 0) {
      m.second = folder;
      return;
    }
  }
  mounts().emplace_back(name, folder);
}

void clear_mounts() {
  std::lock_guard<std::mutex> lock(g_mount_mutex);
  g_mounts_loaded = true;
  mounts().clear();
}

namespace {

// A path in the form the components would be joined to: a leading '/',
// slashes only, no empty component and a name after the last slash.
bool is_joined(const std::string& p) {
  const size_t cut = p.rfind('/');
  return !p.empty() && p[0] == '/' && cut > 0 && cut + 1 < p.size() && p.find('\\') == std::string::npos &&
         p.find("//") == std::string::npos;
}

// to_host_path; *missing (when given) is set when the path is a host path in
// slash form that is not there, in any case: no entry of that name, and none
// of its folder matching it without regard to case. `absent_as_written`: the
// caller found nothing at the joined path as it stands (an open answered
// ENOENT), so it is not looked at again.
std::string host_path_of(const char* path, bool* missing, bool absent_as_written = false) {
  if (path == nullptr || *path == '\0') return {};
  const std::string p = path;
  bool folder_absent = false, absent = false;
  if (p[0] == '/') {
    // A path that is there, or whose folder is there, has its first folder at
    // the host's root: a host path, resolved here without a separate look at
    // that first folder. A path already in the form the components would be
    // joined to (slashes only, no empty component) is looked at as it stands.
    const size_t cut = p.rfind('/');
    const bool joined = is_joined(p);
    if (joined) {
      if (!absent_as_written && exists(p)) return p;
      absent = absent_as_written || errno == ENOENT;
      std::string resolved;
      if (resolve_in_folder(p.substr(0, cut), p, std::string_view(p).substr(cut + 1), &resolved)) {
        if (missing != nullptr) *missing = absent && resolved == p;
        return resolved;
      }
      // Neither the path nor its folder is there as written.
      folder_absent = true;
    }
    const std::vector<std::string_view> parts = joined ? std::vector<std::string_view>{} : split_views(p);
    if (!parts.empty()) {
      std::string folder = "/";
      for (size_t i = 0; i + 1 < parts.size(); ++i) append_component(folder, parts[i]);
      std::string whole = folder;
      append_component(whole, parts.back());
      if (exists(whole)) return whole;
      std::string resolved;
      if (parts.size() > 1 && resolve_in_folder(folder, whole, parts.back(), &resolved)) return resolved;
    }
  }
  if (p[0] == '\\' || (p[0] == '/' && !is_host_absolute(p))) {
    // Unit path: "." and ".." resolve inside it and never climb above its root.
    std::vector<std::string_view> parts;
    for (const std::string_view c : split_views(p)) {
      if (c == ".") continue;
      if (c == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(c);
    }
    std::string base = device_root();
    if (!parts.empty()) {
      const std::string first(parts[0]);
      std::lock_guard<std::mutex> lock(g_mount_mutex);
      load_mounts_locked();
      for (const auto& m : mounts()) {
        if (strcasecmp(m.first.c_str(), first.c_str()) == 0) {
          base = m.second;
          parts.erase(parts.begin());
          break;
        }
      }
    }
    return resolve_components(base, parts);
  }
  if (p[0] == '/') {
    std::string resolved = resolve_components("/", split_views(p), folder_absent);
    // Nothing there as written and no other case of any folder on the way.
    if (missing != nullptr && folder_absent && absent && resolved == p) *missing = true;
    return resolved;
  }
  std::string resolved = resolve_components("", split_views(p));
  return resolved.empty() ? "." : resolved;
}

}  // namespace

std::string to_host_path(const char* path) { return host_path_of(path, nullptr); }

std::string to_host_path(const char16_t* path) {
  std::string p = utf16_to_utf8(path);
  return to_host_path(p.c_str());
}

std::string to_unit_path(const std::string& host_path) {
  auto under = [&](const std::string& folder, std::string* rest) {
    if (host_path == folder) {
      rest->clear();
      return true;
    }
    std::string prefix = folder == "/" ? "/" : folder + "/";
    if (host_path.compare(0, prefix.size(), prefix) != 0) return false;
    *rest = host_path.substr(prefix.size());
    return true;
  };
  auto unit = [](const std::string& head, std::string rest) {
    std::replace(rest.begin(), rest.end(), '/', '\\');
    std::string out = head;
    if (!rest.empty()) out += "\\" + rest;
    return out.empty() ? std::string("\\") : out;
  };
  std::string rest;
  {
    std::lock_guard<std::mutex> lock(g_mount_mutex);
    load_mounts_locked();
    for (const auto& m : mounts()) {
      if (under(m.second, &rest)) return unit("\\" + m.first, rest);
    }
  }
  if (under(device_root(), &rest)) return unit("", rest);
  return host_path;
}

FILE* file_open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || *path == '\0') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  std::string m;
  if (*mode != 'r' && *mode != 'w' && *mode != 'a') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  for (const char* c = mode; *c; ++c) {
    switch (*c) {
      case 'r': case 'w': case 'a': case '+': case 'b': case 'x':
        if (m.find(*c) == std::string::npos) m += *c;
        break;
      case 't': case 'c': case 'n': case 'N': case 'S': case 'R': case 'T': case 'D':
        break;  // text mode is binary here; commit and cache hints have no effect
      default:
        set_last_error(kErrorInvalidParameter);
        return nullptr;
    }
  }
  if (m.find('b') == std::string::npos) m += 'b';
  m += 'e';  // not inherited by started programs
  // A mode that creates nothing opens a joined path as it stands first: a
  // file that is there as written is the one the lookup would name, and the
  // open saves it a look; only a name not there is looked for by its case.
  const bool creates = m[0] != 'r';
  FILE* f = nullptr;
  bool absent_as_written = false;
  if (!creates && is_joined(path)) {
    f = std::fopen(path, m.c_str());
    absent_as_written = f == nullptr && errno == ENOENT;
  }
  if (f == nullptr) {
    bool missing = false;
    std::string host = host_path_of(path, &missing, absent_as_written);
    // A file that is not there does not open for reading: no open to ask.
    const bool absent = missing && m[0] == 'r' && m.find('+') == std::string::npos;
    if (absent) errno = ENOENT;
    f = absent ? nullptr : std::fopen(host.c_str(), m.c_str());
  }
  if (f == nullptr) {
    set_errno_error();
    return nullptr;
  }
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    set_last_error(kErrorAccessDenied);
    return nullptr;
  }
  set_last_error(kErrorSuccess);
  return f;
}

FILE* file_open(const char16_t* path, const char16_t* mode) {
  std::string p = utf16_to_utf8(path), m = utf16_to_utf8(mode);
  return file_open(path == nullptr ? nullptr : p.c_str(), mode == nullptr ? nullptr : m.c_str());
}

int64_t file_size(FILE* file) {
  if (file == nullptr) {
    set_last_error(kErrorInvalidHandle);
    return -1;
  }
  std::fflush(file);
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) {
    set_errno_error();
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

int64_t file_size(const char* path) {
  if (path == nullptr) return -1;
  struct stat st {};
  if (stat(to_host_path(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    set_last_error(kErrorFileNotFound);
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

namespace {

uint32_t attributes_of(const std::string& name, const struct stat& st) {
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= kAttributeDirectory;
  if (!name.empty() && name[0] == '.') a |= kAttributeHidden;
  if ((st.st_mode & S_IWUSR) == 0) a |= kAttributeReadOnly;
  return a == 0 ? kAttributeNormal : a;
}

std::string base_name(const std::string& p) {
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string parent_of(const std::string& p) {
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

void sync_folder(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

uint32_t file_attributes(const char* path) {
  if (path == nullptr) return kInvalidAttributes;
  std::string host = to_host_path(path);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) {
    set_errno_error();
    return kInvalidAttributes;
  }
  return attributes_of(base_name(host), st);
}

bool file_exists(const char* path) { return file_attributes(path) != kInvalidAttributes; }

bool directory_exists(const char* path) {
  uint32_t a = file_attributes(path);
  return a != kInvalidAttributes && (a & kAttributeDirectory) != 0;
}

bool delete_file(const char* path) {
  if (path == nullptr) return false;
  std::string host = to_host_path(path);
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) {
    set_errno_error();
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    set_last_error(kErrorAccessDenied);
    return false;
  }
  if (unlink(host.c_str()) != 0) {
    set_errno_error();
    return false;
  }
  return true;
}

bool rename_file(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  std::string a = to_host_path(from), b = to_host_path(to);
  if (!exists(a)) {
    set_last_error(kErrorFileNotFound);
    return false;
  }
  // The target may be the source itself in another spelling of case.
  if (exists(b) && a != b) {
    set_last_error(kErrorAlreadyExists);
    return false;
  }
  if (a == b) {
    // Same file: only the case of the name changes.
    b = join(parent_of(b), base_name(split(to).empty() ? b : split(to).back()));
  }
  if (std::rename(a.c_str(), b.c_str()) != 0) {
    set_errno_error();
    return false;
  }
  return true;
}

bool rename_file_replace(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  std::string a = to_host_path(from), b = to_host_path(to);
  if (std::rename(a.c_str(), b.c_str()) != 0) {
    set_errno_error();
    return false;
  }
  return true;
}

bool copy_file(const char* from, const char* to, bool fail_if_exists) {
  if (from == nullptr || to == nullptr) return false;
  if (fail_if_exists && file_exists(to)) {
    set_last_error(kErrorFileExists);
    return false;
  }
  std::vector<uint8_t> data;
  if (!read_file(from, &data)) return false;
  return write_file_safely(to, data.data(), data.size());
}

bool create_directory(const char* path) {
  if (path == nullptr) return false;
  std::string host = to_host_path(path);
  if (mkdir(host.c_str(), 0755) != 0) {
    set_errno_error();
    return false;
  }
  return true;
}

bool create_directories(const char* path) {
  if (path == nullptr) return false;
  std::string host = to_host_path(path);
  for (size_t i = 1; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '/') {
      std::string partial = host.substr(0, i);
      if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
        set_errno_error();
        return false;
      }
    }
  }
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_directory(const char* path) {
  if (path == nullptr) return false;
  if (rmdir(to_host_path(path).c_str()) != 0) {
    set_errno_error();
    return false;
  }
  return true;
}

// ---- wildcards and enumeration -------------------------------------------

namespace {

std::u32string code_points(const char* s) {
  std::u16string u16 = utf8_to_utf16(s);
  std::u32string out;
  for (size_t i = 0; i < u16.size(); ++i) {
    char32_t c = u16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u16.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u16[i + 1] - 0xDC00);
      ++i;
    }
    out += (c >= 'A' && c <= 'Z') ? c + 32 : c;
  }
  return out;
}

bool match_from(const std::u32string& p, size_t pi, const std::u32string& n, size_t ni) {
  // Iterative matcher with back-tracking to the last '*'.
  size_t star = std::u32string::npos, star_n = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      star_n = ni;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ni = ++star_n;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool wildcard_match(const char* pattern, const char* name) {
  if (pattern == nullptr || name == nullptr) return false;
  if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
  return match_from(code_points(pattern), 0, code_points(name), 0);
}

struct FindState {
  std::vector<FindData> entries;
  size_t next = 0;
};

std::vector<FindData> list_directory(const char* pattern) {
  std::vector<FindData> out;
  if (pattern == nullptr || *pattern == '\0') {
    set_last_error(kErrorInvalidParameter);
    return out;
  }
  std::string p = pattern;
  size_t sep = p.find_last_of("\\/");
  std::string dir_part = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
  std::string name_pattern = sep == std::string::npos ? p : p.substr(sep + 1);
  if (name_pattern.empty()) {
    set_last_error(kErrorFileNotFound);
    return out;
  }
  std::string dir;
  if (dir_part.empty()) {
    dir = ".";
  } else if (dir_part.size() == 1) {
    // "\\*.*" lists the unit's root; "/x" a host root only when it is one.
    dir = to_host_path(dir_part[0] == '\\' ? "\\" : (is_host_absolute(p) ? "/" : "\\"));
  } else {
    dir = to_host_path(dir_part.c_str());
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    set_last_error(kErrorPathNotFound);
    return out;
  }
  // The pattern's code points once for the whole folder.
  const bool any = name_pattern == "*.*" || name_pattern == "*";
  const std::u32string wanted = any ? std::u32string() : code_points(name_pattern.c_str());
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!any && !match_from(wanted, 0, code_points(name), 0)) continue;
    struct stat st {};
    if (stat(join(dir, name).c_str(), &st) != 0) continue;  // dangling link
    FindData fd;
    fd.name = name;
    fd.attributes = attributes_of(fd.name, st);
    fd.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    fd.write_time_unix_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    out.push_back(std::move(fd));
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const FindData& a, const FindData& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  set_last_error(out.empty() ? kErrorFileNotFound : kErrorSuccess);
  return out;
}

FindState* find_first(const char* pattern, FindData* out) {
  std::vector<FindData> entries = list_directory(pattern);
  if (entries.empty()) return nullptr;  // last error set by list_directory
  auto* f = new FindState();
  f->entries = std::move(entries);
  if (out != nullptr) *out = f->entries[0];
  f->next = 1;
  return f;
}

FindState* find_first(const char16_t* pattern, FindData* out) {
  std::string p = utf16_to_utf8(pattern);
  return find_first(pattern == nullptr ? nullptr : p.c_str(), out);
}

bool find_next(FindState* find, FindData* out) {
  if (find == nullptr) {
    set_last_error(kErrorInvalidHandle);
    return false;
  }
  if (find->next >= find->entries.size()) {
    set_last_error(kErrorNoMoreFiles);
    return false;
  }
  if (out != nullptr) *out = find->entries[find->next];
  ++find->next;
  return true;
}

void find_close(FindState* find) { delete find; }

// ---- safe replacement -----------------------------------------------------

namespace {

std::atomic<SafeWriteFaultHook> g_fault_hook{nullptr};

// When this process began, as near as the file layer can tell: a temporary
// file last written before it cannot belong to a writer of this process.
const struct timespec g_process_start = [] {
  struct timespec t {};
  clock_gettime(CLOCK_REALTIME, &t);
  return t;
}();

constexpr const char* kTempMark = ".tmp";

bool older_than_process(const struct stat& st) {
  if (st.st_mtim.tv_sec != g_process_start.tv_sec) return st.st_mtim.tv_sec < g_process_start.tv_sec;
  return st.st_mtim.tv_nsec < g_process_start.tv_nsec;
}

bool process_running(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// "<name>.tmp-<pid>-<n>": the pid; "<name>.tmp": 0; anything else: -1. The
// name before the mark goes to *base.
long temporary_owner(const std::string& file, std::string* base) {
  const size_t mark = file.rfind(kTempMark);
  if (mark == std::string::npos || mark == 0) return -1;
  *base = file.substr(0, mark);
  const std::string rest = file.substr(mark + std::strlen(kTempMark));
  if (rest.empty()) return 0;
  if (rest[0] != '-') return -1;
  const size_t dash = rest.find('-', 1);
  if (dash == std::string::npos || dash == 1 || dash + 1 >= rest.size()) return -1;
  for (size_t i = 1; i < rest.size(); ++i)
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return -1;
  if (rest.size() - 1 > 18) return -1;
  return std::strtol(rest.c_str() + 1, nullptr, 10);
}

// A step failed: the hook's errno or the medium's stays in errno.
bool fail_step(SafeWriteStep step, const std::string& target) {
  return safe_write_fault(step, target) != 0;
}

}  // namespace

void set_safe_write_fault_hook(SafeWriteFaultHook hook) { g_fault_hook.store(hook); }

int safe_write_fault(SafeWriteStep step, const std::string& target_host) {
  SafeWriteFaultHook hook = g_fault_hook.load();
  if (hook == nullptr) return 0;
  const int e = hook(step, target_host.c_str());
  if (e != 0) errno = e;
  return e;
}

namespace {

// The safe replacements under way, for wait_for_file_writes.
std::mutex g_writesMutex;
std::condition_variable g_writesDone;
int g_writes = 0;

void write_begins() {
  std::lock_guard<std::mutex> hold(g_writesMutex);
  ++g_writes;
}

void write_ends() {
  std::lock_guard<std::mutex> hold(g_writesMutex);
  if (--g_writes == 0) g_writesDone.notify_all();
}

struct WriteUnderWay {
  WriteUnderWay() { write_begins(); }
  ~WriteUnderWay() { write_ends(); }
};

}  // namespace

bool wait_for_file_writes(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> hold(g_writesMutex);
  return g_writesDone.wait_for(hold, std::chrono::milliseconds(timeout_ms), [] { return g_writes == 0; });
}

std::string temporary_path_for(const std::string& target_host) {
  static std::atomic<uint32_t> counter{0};
  return target_host + kTempMark + "-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

bool copy_to_temporary(const std::string& from_host, const std::string& temp_host) {
  const int in = ::open(from_host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(temp_host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = !fail_step(SafeWriteStep::kCopy, from_host);
  uint8_t buf[8192];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  ::close(in);
  ok = ::close(out) == 0 && ok;
  if (!ok) {
    const int e = errno;
    unlink(temp_host.c_str());
    errno = e;
  }
  return ok;
}

namespace {

// True when the file open at fd holds exactly the bytes of the file at path.
bool same_contents(int fd, const std::string& path) {
  struct stat a {}, b {};
  if (fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0 || !S_ISREG(b.st_mode) || a.st_size != b.st_size)
    return false;
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (other < 0) return false;
  // Compared a chunk at a time on the stack: a save must not clear and give
  // back buffers for every file it commits.
  constexpr size_t kChunk = 16384;
  char x[kChunk], y[kChunk];
  off_t at = 0;
  bool same = true;
  while (same && at < a.st_size) {
    const ssize_t n = pread(fd, x, kChunk, at);
    const ssize_t m = n > 0 ? pread(other, y, static_cast<size_t>(n), at) : -1;
    same = n > 0 && m == n && std::memcmp(x, y, static_cast<size_t>(n)) == 0;
    at += n > 0 ? n : 0;
  }
  ::close(other);
  return same;
}

}  // namespace

bool commit_temporary(const std::string& temp_host, const std::string& target_host) {
  const WriteUnderWay counted;
  bool ok = false;
  const int fd = ::open(temp_host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // A target that already holds these bytes (itself committed this way) is
    // left as it is: the result is the same without the syncs, which are most
    // of the cost of the many unchanged files saved at shutdown. (Not while a
    // test's fault hook plays the medium: its steps then all run.)
    if (g_fault_hook.load() == nullptr && same_contents(fd, target_host)) {
      ::close(fd);
      unlink(temp_host.c_str());
      return true;
    }
    ok = !fail_step(SafeWriteStep::kSync, target_host) && fsync(fd) == 0;
    ::close(fd);
  }
  ok = ok && !fail_step(SafeWriteStep::kRename, target_host) && std::rename(temp_host.c_str(), target_host.c_str()) == 0;
  if (!ok) {
    const int e = errno;
    unlink(temp_host.c_str());
    set_last_error(error_from_errno(e));
    errno = e;
    return false;
  }
  sync_folder(parent_of(target_host));
  return true;
}

int remove_stale_temporaries(const char* folder, const char* name) {
  if (folder == nullptr || *folder == '\0') return 0;
  const std::string dir = to_host_path(folder);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    std::string base;
    const long owner = temporary_owner(e->d_name, &base);
    if (owner < 0 || (name != nullptr && strcasecmp(base.c_str(), name) != 0)) continue;
    struct stat st {};
    const std::string path = join(dir, e->d_name);
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool mine = owner == static_cast<long>(getpid());
    if ((owner == 0 || mine) ? older_than_process(st) : !process_running(owner)) stale.push_back(path);
  }
  closedir(d);
  int removed = 0;
  for (const std::string& p : stale)
    if (unlink(p.c_str()) == 0) ++removed;
  if (removed > 0) sync_folder(dir);
  return removed;
}

int remove_stale_temporaries_of(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  const std::string host = to_host_path(path);
  return remove_stale_temporaries(parent_of(host).c_str(), base_name(host).c_str());
}

SafeFile::~SafeFile() { abort(); }

bool SafeFile::open(const char* path) {
  abort();
  if (path == nullptr || *path == '\0') {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  target_ = to_host_path(path);
  temp_ = temporary_path_for(target_);
  int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    set_errno_error();
    temp_.clear();
    return false;
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    set_last_error(kErrorNotEnoughMemory);
    return false;
  }
  write_begins();
  counted_ = true;
  return true;
}

bool SafeFile::commit() {
  if (file_ == nullptr) return false;
  // The stream's buffer reaches the file only now: a full medium shows here.
  errno = 0;
  bool ok = !fail_step(SafeWriteStep::kFlush, target_) && std::fflush(file_) == 0 && !std::ferror(file_);
  int e = errno;
  ok = (std::fclose(file_) == 0) && ok;
  if (!ok && e == 0) e = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (!ok) {
    unlink(temp_.c_str());
    set_last_error(error_from_errno(e));
    temp_.clear();
    if (counted_) write_ends();
    counted_ = false;
    return false;
  }
  ok = commit_temporary(temp_, target_);
  temp_.clear();
  if (counted_) write_ends();
  counted_ = false;
  return ok;
}

void SafeFile::abort() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
  if (counted_) write_ends();
  counted_ = false;
}

SafeWrite replace_file_safely(const char* path, const void* data, size_t size) {
  SafeFile f;
  if (!f.open(path)) return SafeWrite::kNotOpened;
  if (size > 0 && (data == nullptr || fail_step(SafeWriteStep::kWrite, to_host_path(path)) ||
                   std::fwrite(data, 1, size, f.stream()) != size)) {
    f.abort();
    set_last_error(data == nullptr ? kErrorInvalidParameter : error_from_errno(errno));
    return SafeWrite::kFailed;
  }
  return f.commit() ? SafeWrite::kDone : SafeWrite::kFailed;
}

bool write_file_safely(const char* path, const void* data, size_t size) {
  return replace_file_safely(path, data, size) == SafeWrite::kDone;
}

bool set_aside_corrupt_file(const char* path) {
  if (path == nullptr) return false;
  std::string host = to_host_path(path);
  if (!exists(host)) return true;
  // The first damaged copy is the one that tells what went wrong: it is never
  // replaced; later ones take the next free number.
  std::string aside = host + ".bad";
  for (int i = 1; i < kKeptAsideCopies && exists(aside); ++i) aside = host + ".bad" + std::to_string(i);
  if (std::rename(host.c_str(), aside.c_str()) != 0) {
    set_errno_error();
    return false;
  }
  sync_folder(parent_of(host));
  return true;
}

bool read_file(const char* path, std::vector<uint8_t>* out) {
  if (path == nullptr || out == nullptr) return false;
  out->clear();
  FILE* f = file_open(path, "rb");
  if (f == nullptr) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) set_last_error(kErrorAccessDenied);
  return ok;
}

}  // namespace plat
