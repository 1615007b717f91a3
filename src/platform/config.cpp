// Configuration of the layer (folders, generic settings) and text conversions.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "plat_internal.h"
#include "platform/config.h"

namespace plat {
namespace {

// Settles three folders (device root, program, runtime) and a table of key/value settings, and
// converts text between UTF-16 and UTF-8. The folders are read from the environment once, on first
// use, and init may then override them. Functions ending in _locked expect the caller to hold
// g_config_mutex, which guards all the state below. The runtime folder is created and checked only
// when runtime_dir is first asked for it. The text conversions share no state and take no lock.
std::mutex g_config_mutex;
bool g_loaded = false;
std::string g_device_root, g_program_dir, g_runtime_dir;
bool g_runtime_ready = false;
std::map<std::string, std::string>& settings() {
  // Never deleted, so calls made during static destruction still find the map.
  static auto* m = new std::map<std::string, std::string>();
  return *m;
}

std::string strip_trailing_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// With the working directory "/work", "maps/" becomes "/work/maps". An empty path stays empty, and
// "." or ".." components are kept as they are.
std::string absolute(const std::string& p) {
  if (p.empty() || p[0] == '/') return strip_trailing_slashes(p);
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return strip_trailing_slashes(p);
  return strip_trailing_slashes(std::string(cwd) + "/" + p);
}

std::string executable_dir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return absolute(".");
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == 0 ? "/" : p.substr(0, slash);
}

// An unset variable and one set to nothing look the same to callers: both give an empty string.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

void load_locked() {
  if (g_loaded) return;
  g_loaded = true;
  std::string v = env("NAVI_PROGRAM_DIR");
  g_program_dir = v.empty() ? executable_dir() : absolute(v);
  v = env("NAVI_DEVICE_ROOT");
  // Falls back to the program folder, which therefore has to be settled first.
  g_device_root = v.empty() ? g_program_dir : absolute(v);
  v = env("NAVI_RUNTIME_DIR");
  if (v.empty()) {
    std::string xdg = env("XDG_RUNTIME_DIR");
    // The user id keeps users apart in the shared folder: user 1000 gets "/tmp/navi-1000".
    v = !xdg.empty() ? xdg + "/navi" : "/tmp/navi-" + std::to_string(getuid());
  }
  g_runtime_dir = absolute(v);
}

// The runtime folder holds locks and sockets: it must be ours and private, also
// when it lies in a shared folder such as /tmp.
bool prepare_runtime_dir(const std::string& dir) {
  std::string partial;
  // Starts at 1 so that the leading '/' yields no empty path: "/run/navi" makes "/run", then
  // "/run/navi". Levels that already exist are accepted.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      partial = dir.substr(0, i);
      if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  // lstat does not follow a link in the last component, so a link fails the folder test even when
  // it points to a folder of this user.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0) chmod(dir.c_str(), 0700);
  return true;
}

}  // namespace

void ensure_config() {
  std::lock_guard<std::mutex> lock(g_config_mutex);
  load_locked();
}

void init(const InitOptions* options) {
  std::lock_guard<std::mutex> lock(g_config_mutex);
  // Loads first, because a later load would overwrite the values given in options. A null options
  // still fixes the folders from the environment.
  load_locked();
  if (options == nullptr) return;
  // Moves the program folder only: a device root that was derived from it at load time stays where
  // it was.
  if (options->program_dir != nullptr && *options->program_dir) g_program_dir = absolute(options->program_dir);
  if (options->device_root != nullptr && *options->device_root) g_device_root = absolute(options->device_root);
  if (options->runtime_dir != nullptr && *options->runtime_dir) {
    g_runtime_dir = absolute(options->runtime_dir);
    // Makes the next runtime_dir call create and check the new folder.
    g_runtime_ready = false;
  }
}

std::string device_root() {
  std::lock_guard<std::mutex> lock(g_config_mutex);
  load_locked();
  return g_device_root;
}

std::string program_dir() {
  std::lock_guard<std::mutex> lock(g_config_mutex);
  load_locked();
  return g_program_dir;
}

std::string runtime_dir() {
  std::lock_guard<std::mutex> lock(g_config_mutex);
  load_locked();
  if (!g_runtime_ready) {
    g_runtime_ready = prepare_runtime_dir(g_runtime_dir);
    if (!g_runtime_ready) {
      // Someone else's folder or a link: never use it. A private folder keeps the
      // process working, though it shares no locks with other processes.
      std::string tmpl = "/tmp/navi-" + std::to_string(getuid()) + "-XXXXXX";
      std::fprintf(stderr, "platform: runtime folder %s is not private to this user\n", g_runtime_dir.c_str());
      // mkdtemp fills in the X's in place and creates the folder with mode 0700, so the changed
      // template is the path to keep.
      if (mkdtemp(tmpl.data()) != nullptr) g_runtime_dir = tmpl;
      g_runtime_ready = true;
    }
  }
  return g_runtime_dir;
}

// A null value removes the key, after which config_value looks at the environment again.
void set_config_value(const char* key, const char* value) {
  if (key == nullptr) return;
  std::lock_guard<std::mutex> lock(g_config_mutex);
  if (value == nullptr) settings().erase(key);
  else settings()[key] = value;
}

// Looks in the table first, then the environment, then takes the fallback. A value that is set but
// empty still counts as found in either place. Unlike the folders, the environment is read anew on
// each call that misses the table.
std::string config_value(const char* key, const char* fallback) {
  if (key == nullptr) return fallback != nullptr ? fallback : "";
  {
    std::lock_guard<std::mutex> lock(g_config_mutex);
    auto it = settings().find(key);
    if (it != settings().end()) return it->second;
  }
  std::string name = "NAVI_";
  for (const char* p = key; *p; ++p) {
    char c = *p;
    // The key "mounts.file" is looked up as NAVI_MOUNTS_FILE.
    name += (c == '.' || c == '-') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const char* v = std::getenv(name.c_str());
  if (v != nullptr) return v;
  return fallback != nullptr ? fallback : "";
}

std::string utf16_to_utf8(const char16_t* text) {
  if (text == nullptr) return {};
  // Reads up to the first zero unit; the overload for strings also converts zeros inside the text.
  std::u16string s(text);
  return utf16_to_utf8(s);
}

std::string utf16_to_utf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step over i keeps the second half from being read again.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner becomes the replacement character, since UTF-8 cannot
      // carry it.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string utf8_to_utf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // Stays the replacement character for a stray continuation byte or an invalid lead byte, which
    // match none of the branches below.
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      // Checked before any continuation byte is read, so a sequence cut off at the end of the text
      // is not read past it.
      bool ok = i + len <= n;
      // Keeps the payload bits of the lead byte: for C3 A9 the mask is 0x1F, v starts as 3 and
      // ends as (3 << 6) | 0x29 = 0xE9.
      uint32_t v = b & (0xFF >> (len + 1));
      for (size_t k = 1; ok && k < len; ++k) {
        unsigned char cb = static_cast<unsigned char>(text[i + k]);
        if ((cb & 0xC0) != 0x80) ok = false;
        v = (v << 6) | (cb & 0x3F);
      }
      // Smallest value allowed for each length; anything lower is an overlong form, such as C0 80
      // for zero.
      static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && v >= kMin[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        c = v;
      } else {
        // Only the lead byte is consumed, so decoding resumes at the next byte and valid text
        // after a broken sequence survives.
        len = 1;
      }
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace plat
