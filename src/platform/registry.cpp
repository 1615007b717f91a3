// The registry's file-backed store: one file per root, replaced atomically on
// every change under a lock file that every process shares.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "util/byte_io.h"

namespace plat {
namespace {

// Store file layout: header, entries, and a check word over everything before
// it.
namespace reg_file {
inline constexpr uint32_t kMagic = 0x4745524Eu;  // "NREG"
inline constexpr uint16_t kVersion = 1;
// 4 + 2 + 2 + 4 bytes; a change to the header must change the encoder and the decoder together.
inline constexpr size_t kHeaderSize = 12;  // magic, version, reserved 16 bits, entry count
inline constexpr size_t kCheckSize = 4;
// Marks an entry that carries no value and just records that its key exists.
inline constexpr uint8_t kFlagMarker = 1;
}  // namespace reg_file

uint32_t Checksum(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;  // FNV-1a
  // The multiplication is meant to wrap at 32 bits. Stored files depend on this exact result, so a
  // change here makes them read as damaged.
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

std::mutex g_mutex;  // serialises this process's callers; the lock file serialises processes

// Folds ASCII letters alone, independent of the locale; bytes of a UTF-8 sequence pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Key path without leading, trailing or doubled separators; false when too long
// or null.
bool NormaliseKey(const char* key, std::string* out) {
  out->clear();
  if (key == nullptr) return false;
  for (const char* p = key; *p; ++p) {
    char c = *p == '/' ? '\\' : *p;
    // Drops a separator at the start or after another one, so "/Software//Nav/" becomes
    // "Software\Nav\" here and loses its last separator below.
    if (c == '\\' && (out->empty() || out->back() == '\\')) continue;
    out->push_back(c);
  }
  while (!out->empty() && out->back() == '\\') out->pop_back();
  // The limit applies to the normalised path, so surplus separators do not count.
  return out->size() <= kRegMaxKeyPath;
}

// A key a call creates or deletes: normalised, and not the root itself; else
// the call's error is an invalid parameter.
bool NamedKey(const char* key, std::string* out) {
  if (NormaliseKey(key, out) && !out->empty()) return true;
  set_last_error(kErrorInvalidParameter);
  return false;
}

// The encoder stores a name's length in one byte, so kRegMaxValueName must not exceed 255.
bool ValidName(const char* name) { return name == nullptr || std::strlen(name) <= kRegMaxValueName; }

// True when `key` equals `ancestor` or lies below it.
bool KeyWithin(const std::string& key, const std::string& ancestor) {
  // The empty path is the root, and every key lies below it.
  if (ancestor.empty()) return true;
  if (key.size() < ancestor.size()) return false;
  if (!SameName(key.substr(0, ancestor.size()), ancestor)) return false;
  // The character after the shared part must be a separator: "Software\Nav2" begins with
  // "Software\Nav", but has '2' at index 12 and is a different key.
  return key.size() == ancestor.size() || key[ancestor.size()] == '\\';
}

std::string StoreDir() {
  std::string dir = config_value("registry.dir");
  if (dir.empty()) dir = device_root() + "/Registry";
  return dir;
}

const char* RootFile(RegRoot root) { return root == RegRoot::kCurrentUser ? "user.reg" : "machine.reg"; }

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, bool* exists) {
  out->clear();
  *exists = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A store that does not exist yet is no error: the call succeeds with *exists false. Other
  // failures to open are reported, so that an unreadable store is not mistaken for an empty one.
  if (fd < 0) return errno == ENOENT;
  *exists = true;
  uint8_t chunk[8192];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out->insert(out->end(), chunk, chunk + n);
  }
  ::close(fd);
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of no bytes counts as a failure, or the loop could run forever.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Holds the store's lock file (shared for reading, exclusive for changes).
class StoreLock {
 public:
  StoreLock(const std::string& dir, const std::string& file, bool exclusive) {
    ::mkdir(dir.c_str(), 0700);
    // The lock is taken on a file of its own because Save() renames a new file over the store; a
    // lock on the store itself would stay with the replaced file. Readers create the lock file too
    // if it is missing.
    fd_ = ::open((dir + "/" + file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// One root's store while a caller works on it.
class Store {
 public:
  // The lock is taken before the file is read and held until the Store is destroyed. With an
  // exclusive lock, reading, changing and saving are therefore one step for other processes.
  Store(RegRoot root, bool exclusive)
      : dir_(StoreDir()), file_(RootFile(root)), lock_(dir_, file_, exclusive), exclusive_(exclusive) {
    if (!lock_.held()) {
      ok_ = false;
      return;
    }
    std::vector<uint8_t> bytes;
    bool exists = false;
    if (!ReadWholeFile(path(), &bytes, &exists)) {
      ok_ = false;
      return;
    }
    if (exists && !reg_decode_store(bytes.data(), bytes.size(), &entries_)) {
      // The decoder may have filled in some entries before it failed. A damaged store is treated
      // as empty, and a reader leaves the file where it is.
      entries_.clear();
      // A damaged store is kept aside before anything is written over it.
      if (exclusive_) set_aside_corrupt_file(path().c_str());
    }
  }

  bool ok() const { return ok_; }
  // Callers edit the vector in place; nothing reaches the disk until Save().
  std::vector<RegEntry>& entries() { return entries_; }

  // Writes the entries: temporary file, flushed, renamed over the store, folder
  // flushed.
  bool Save() {
    // A Store opened for reading holds a shared lock, under which other processes may be reading
    // as well, so it must not write.
    if (!exclusive_ || !ok_) return false;
    std::vector<uint8_t> bytes = reg_encode_store(entries_);
    // The temporary file lies in the same folder, since rename is atomic only within one file
    // system. The fixed name is enough because the exclusive lock admits one writer at a time.
    const std::string tmp = path() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Flushed before the rename; otherwise a crash could leave the store's name on a file whose
    // contents were not yet written.
    bool good = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write. It can report a write error
    // itself.
    good = (::close(fd) == 0) && good;
    if (!good || ::rename(tmp.c_str(), path().c_str()) != 0) {
      ::unlink(tmp.c_str());
      return false;
    }
    // Makes the rename itself last through a crash. The new store is already in place here, so a
    // failure does not change the result.
    int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return true;
  }

  std::string path() const { return dir_ + "/" + file_; }

 private:
  std::string dir_;
  std::string file_;
  // Must stay declared after dir_ and file_, since members are initialised in this order and the
  // lock's path is built from both.
  StoreLock lock_;
  bool exclusive_;
  bool ok_ = true;
  std::vector<RegEntry> entries_;
};

// A key exists when some entry is stored at it or below it, so parents need no entry of their own:
// a value in "A\B" also makes "A" present. For the root the answer is true as soon as the store
// has an entry.
bool KeyPresent(const std::vector<RegEntry>& entries, const std::string& key) {
  for (const RegEntry& e : entries)
    if (KeyWithin(e.key, key)) return true;
  return false;
}

// Markers are skipped because their name is left empty and could be taken for a value's. The
// pointer is valid until the vector next grows or shrinks.
RegEntry* FindValue(std::vector<RegEntry>& entries, const std::string& key, const std::string& name) {
  for (RegEntry& e : entries)
    if (!e.marker && SameName(e.key, key) && SameName(e.name, name)) return &e;
  return nullptr;
}

// Any entry at exactly this key, value or marker, makes a new marker needless. Entries below the
// key do not count here.
void AddMarker(std::vector<RegEntry>& entries, const std::string& key) {
  for (const RegEntry& e : entries)
    if (SameName(e.key, key)) return;
  RegEntry m;
  m.key = key;
  m.marker = true;
  entries.push_back(std::move(m));
}

}  // namespace

bool reg_decode_store(const uint8_t* data, size_t size, std::vector<RegEntry>* entries) {
  entries->clear();
  if (size < reg_file::kHeaderSize + reg_file::kCheckSize) return false;
  const size_t body = size - reg_file::kCheckSize;
  // The check word is verified before any field is used, so a cut or altered file is refused at
  // once.
  if (Checksum(data, body) != rd_u32(data + body)) return false;
  ByteReader r(data, body);
  if (r.u32() != reg_file::kMagic || r.u16() != reg_file::kVersion) return false;
  r.u16();
  const uint32_t count = r.u32();
  // Every entry takes at least 12 bytes, so a count the file cannot hold is refused
  // before anything is reserved for it.
  if (count > body / 12) return false;
  // An entry is flags (1 byte), key length (2), key, name length (1), name, type (4), data length
  // (4) and data; without contents that is 12 bytes.
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    RegEntry e;
    const uint8_t flags = r.u8();
    const uint16_t key_len = r.u16();
    // Each length is compared with the bytes left before the contents are copied, so no copy reads
    // past the body.
    if (key_len > kRegMaxKeyPath || key_len > r.remaining()) return false;
    e.key.assign(reinterpret_cast<const char*>(r.here()), key_len);
    r.skip(key_len);
    const uint8_t name_len = r.u8();
    if (name_len > r.remaining()) return false;
    e.name.assign(reinterpret_cast<const char*>(r.here()), name_len);
    r.skip(name_len);
    e.type = r.u32();
    const uint32_t data_len = r.u32();
    if (!r.ok() || data_len > kRegMaxData || data_len > r.remaining()) return false;
    e.data.assign(r.here(), r.here() + data_len);
    r.skip(data_len);
    e.marker = (flags & reg_file::kFlagMarker) != 0;
    // Callers pass keys and names as C strings, so an entry with an embedded zero could not be
    // addressed.
    if (e.key.find('\0') != std::string::npos || e.name.find('\0') != std::string::npos) return false;
    entries->push_back(std::move(e));
  }
  // The entries must fill the body exactly; bytes left over mean that the count and the contents
  // disagree.
  if (!r.ok() || r.remaining() != 0) {
    entries->clear();
    return false;
  }
  return true;
}

// Writes the layout that reg_decode_store reads, field by field in the same order. The lengths are
// narrowed without a check, so entries must already keep to the limits on key, name and data.
std::vector<uint8_t> reg_encode_store(const std::vector<RegEntry>& entries) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.u32(reg_file::kMagic);
  w.u16(reg_file::kVersion);
  w.u16(0);
  w.u32(static_cast<uint32_t>(entries.size()));
  for (const RegEntry& e : entries) {
    w.u8(e.marker ? reg_file::kFlagMarker : 0);
    w.u16(static_cast<uint16_t>(e.key.size()));
    w.bytes(e.key.data(), e.key.size());
    w.u8(static_cast<uint8_t>(e.name.size()));
    w.bytes(e.name.data(), e.name.size());
    w.u32(e.type);
    w.u32(static_cast<uint32_t>(e.data.size()));
    w.bytes(e.data.data(), e.data.size());
  }
  // Has to come last, because it covers every byte written so far, header included.
  w.u32(Checksum(out.data(), out.size()));
  return out;
}

std::string reg_store_path(RegRoot root) { return StoreDir() + "/" + RootFile(root); }

bool reg_create_key(RegRoot root, const char* key) {
  std::string k;
  if (!NamedKey(key, &k)) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, true);
  if (!s.ok()) return set_last_error(kErrorAccessDenied), false;
  // Creating a key that exists succeeds without rewriting the store.
  if (KeyPresent(s.entries(), k)) return true;
  AddMarker(s.entries(), k);
  return s.Save() || (set_last_error(kErrorAccessDenied), false);
}

// A plain query: it sets no last error, and a store that cannot be opened reads as a missing key.
bool reg_key_exists(RegRoot root, const char* key) {
  std::string k;
  if (!NormaliseKey(key, &k)) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, false);
  return s.ok() && KeyPresent(s.entries(), k);
}

bool reg_delete_key(RegRoot root, const char* key) {
  std::string k;
  if (!NamedKey(key, &k)) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, true);
  if (!s.ok()) return set_last_error(kErrorAccessDenied), false;
  auto& es = s.entries();
  const size_t before = es.size();
  // Takes the key with its values, its marker and everything below it.
  std::erase_if(es, [&](const RegEntry& e) { return KeyWithin(e.key, k); });
  // Nothing was removed, so the key did not exist and the file is left alone.
  if (es.size() == before) return set_last_error(kErrorFileNotFound), false;
  return s.Save() || (set_last_error(kErrorAccessDenied), false);
}

bool reg_set_value(RegRoot root, const char* key, const char* name, uint32_t type, const void* data, size_t size) {
  std::string k;
  // A value cannot be set in the root itself. Null data is accepted with size 0, which stores an
  // empty value.
  if (!NormaliseKey(key, &k) || k.empty() || !ValidName(name) || size > kRegMaxData ||
      (data == nullptr && size != 0)) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  const std::string n = name ? name : "";
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, true);
  if (!s.ok()) return set_last_error(kErrorAccessDenied), false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (RegEntry* e = FindValue(s.entries(), k, n)) {
    // An existing value keeps the spelling of its key and name from when it was first stored.
    e->type = type;
    e->data.assign(bytes, bytes + size);
  } else {
    RegEntry ne;
    ne.key = k;
    ne.name = n;
    ne.type = type;
    ne.data.assign(bytes, bytes + size);
    // No marker is needed for a new key, since the value itself makes the key present.
    s.entries().push_back(std::move(ne));
  }
  return s.Save() || (set_last_error(kErrorAccessDenied), false);
}

// Returns the error code instead of setting the last error. With a null buffer it reports just
// type and size, so a caller can ask for the size first.
uint32_t reg_query_value(RegRoot root, const char* key, const char* name, uint32_t* type, void* buffer,
                         size_t* size) {
  std::string k;
  if (!NormaliseKey(key, &k) || !ValidName(name)) return kErrorInvalidParameter;
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, false);
  if (!s.ok()) return kErrorAccessDenied;
  const RegEntry* e = FindValue(s.entries(), k, name ? name : "");
  if (e == nullptr) return kErrorFileNotFound;
  if (type) *type = e->type;
  if (buffer != nullptr) {
    // A buffer without a size has no known capacity and is refused as too small. For a 10-byte
    // value and *size 4, nothing is copied, *size becomes 10 and the result is kErrorMoreData.
    if (size == nullptr || *size < e->data.size()) {
      if (size) *size = e->data.size();
      return kErrorMoreData;
    }
    if (!e->data.empty()) std::memcpy(buffer, e->data.data(), e->data.size());
  }
  if (size) *size = e->data.size();
  return kErrorSuccess;
}

bool reg_delete_value(RegRoot root, const char* key, const char* name) {
  std::string k;
  if (!NormaliseKey(key, &k) || !ValidName(name)) return set_last_error(kErrorInvalidParameter), false;
  const std::string n = name ? name : "";
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, true);
  if (!s.ok()) return set_last_error(kErrorAccessDenied), false;
  auto& es = s.entries();
  for (size_t i = 0; i < es.size(); ++i) {
    if (!es[i].marker && SameName(es[i].key, k) && SameName(es[i].name, n)) {
      es.erase(es.begin() + static_cast<std::ptrdiff_t>(i));
      // Must follow the erase: before it, the value being deleted would itself count as an entry
      // of the key and no marker would be added.
      AddMarker(es, k);  // the key itself stays
      return s.Save() || (set_last_error(kErrorAccessDenied), false);
    }
  }
  set_last_error(kErrorFileNotFound);
  return false;
}

// Names come in the order of the store, in their stored spelling. An unknown key and a store that
// cannot be read both give an empty list.
std::vector<std::string> reg_value_names(RegRoot root, const char* key) {
  std::vector<std::string> names;
  std::string k;
  if (!NormaliseKey(key, &k)) return names;
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, false);
  for (const RegEntry& e : s.entries())
    if (!e.marker && SameName(e.key, k)) names.push_back(e.name);
  return names;
}

std::vector<std::string> reg_subkey_names(RegRoot root, const char* key) {
  std::vector<std::string> names;
  std::string k;
  if (!NormaliseKey(key, &k)) return names;
  std::lock_guard<std::mutex> guard(g_mutex);
  Store s(root, false);
  for (const RegEntry& e : s.entries()) {
    // Skips the key's own entries; at equal length KeyWithin has already shown the two to be the
    // same key.
    if (!KeyWithin(e.key, k) || e.key.size() == k.size()) continue;
    // The extra 1 steps over the separator. For key "Software", the entry "Software\Nav\Map"
    // leaves "Nav\Map" and the child "Nav".
    std::string rest = e.key.substr(k.empty() ? 0 : k.size() + 1);
    std::string child = rest.substr(0, rest.find('\\'));
    bool seen = false;
    // Several entries may lie below one child; it is listed once, in the spelling met first.
    for (const std::string& n : names) seen = seen || SameName(n, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

bool reg_set_dword(RegRoot root, const char* key, const char* name, uint32_t value) {
  uint8_t bytes[4];
  wr_u32(bytes, value);
  return reg_set_value(root, key, name, kRegDword, bytes, sizeof(bytes));
}

bool reg_get_dword(RegRoot root, const char* key, const char* name, uint32_t* value) {
  uint8_t bytes[4];
  size_t size = sizeof(bytes);
  uint32_t type = 0;
  // A value of another type or length is refused, and *value is then left untouched. Data longer
  // than 4 bytes already fails in the query.
  if (reg_query_value(root, key, name, &type, bytes, &size) != kErrorSuccess || type != kRegDword || size != 4)
    return false;
  if (value) *value = rd_u32(bytes);
  return true;
}

bool reg_set_string(RegRoot root, const char* key, const char* name, const std::u16string& value) {
  // One unit more than the text, left at zero, forms the terminator: "ab" takes 6 bytes.
  std::vector<uint8_t> bytes((value.size() + 1) * 2, 0);
  for (size_t i = 0; i < value.size(); ++i) wr_u16(bytes.data() + 2 * i, static_cast<uint16_t>(value[i]));
  return reg_set_value(root, key, name, kRegString, bytes.data(), bytes.size());
}

bool reg_get_string(RegRoot root, const char* key, const char* name, std::u16string* value) {
  size_t size = 0;
  uint32_t type = 0;
  if (reg_query_value(root, key, name, &type, nullptr, &size) != kErrorSuccess || type != kRegString) return false;
  std::vector<uint8_t> bytes(size);
  // The lock is released between the two queries, so the value may change; one that has grown
  // fails here instead of being cut.
  if (reg_query_value(root, key, name, &type, bytes.data(), &size) != kErrorSuccess) return false;
  std::u16string text;
  // Stops at the terminator or at the end of the data, whichever comes first, and ignores an odd
  // last byte.
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(rd_u16(bytes.data() + i));
    if (c == 0) break;
    text.push_back(c);
  }
  if (value) *value = std::move(text);
  return true;
}

}  // namespace plat
