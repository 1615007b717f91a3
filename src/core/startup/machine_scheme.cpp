// Machine-scheme detection.
#include "core/startup/machine_scheme.h"

#include <cstring>
#include <string>

#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/module.h"
#include "util/textconv.h"

namespace {

// Capacity in characters of the UTF-16 name buffers, terminator included, so a name has at most 31
// characters. Callers of the two name readers must pass buffers of this size, because the code
// clears or terminates them by this count without being told their length.
constexpr int kSchemeChars = 32;

// Converts a UTF-16 name into the caller's GBK buffer (always terminated).
void ToGbk(const char16_t* name, char* scheme) {
  // Clearing all 32 bytes first is what terminates the result: the loop stops after at most 31
  // characters and writes no terminator itself.
  std::memset(scheme, 0, TMQ_SCHEME_BUFFER_SIZE);
  std::string text = plat::utf16_to_utf8(name);
  // Scheme names are plain ASCII; anything else is kept out of the file name.
  size_t n = 0;
  for (char c : text) {
    if (n + 1 >= static_cast<size_t>(TMQ_SCHEME_BUFFER_SIZE)) break;
    if (static_cast<unsigned char>(c) < 0x80 && c != '\\' && c != '/') scheme[n++] = c;
  }
}

// With folder "A", screen digit 3 and scheme "X1" the path tried first is "A\V3X1SCH.DLL", then
// "A\V3X1SCH.so". Opening the file for reading is the whole test; nothing is loaded.
bool PluginExists(const char* folder, const char* scheme) {
  char path[512];
  const int n = std::snprintf(path, sizeof(path), "%s\\V%d%sSCH.DLL", folder ? folder : "", tmq_sys_GetScreenDigit(),
                              scheme);
  // A path that did not fit was cut short and could name another file, so it counts as not found.
  if (n < 0 || n >= static_cast<int>(sizeof(path))) return false;
  FILE* f = plat::file_open(path, "rb");
  if (f == nullptr) {
    // The plug-in libraries of this build carry the host's library suffix.
    std::string so = path;
    // The format string ends in ".DLL", so the last four characters are always the suffix.
    so.replace(so.size() - 4, 4, ".so");
    f = plat::file_open(so.c_str(), "rb");
  }
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

int tmq_sys_FindSchemePlugin(const char* programFolder, char* scheme) {
  if (scheme == nullptr) return 0;
  char16_t name[kSchemeChars] = {};
  if (tmq_sys_GetSchemeId(name) == 1) {
    ToGbk(name, scheme);
    if (scheme[0] && PluginExists(programFolder, scheme)) return 1;
    // The library's name has no plug-in file here, so the text file gets its turn with an empty
    // name buffer.
    std::memset(name, 0, sizeof(name));
  }
  if (tmq_sys_ReadSysInfoSid(name) == 1) {
    ToGbk(name, scheme);
    // On 0 the scheme buffer may still hold the rejected name; only an answer of 1 makes it valid.
    return scheme[0] && PluginExists(programFolder, scheme) ? 1 : 0;
  }
  return 0;
}

int tmq_sys_GetSchemeId(char16_t* buffer) {
  if (buffer == nullptr) return 0;
  plat::Module m = plat::load_module("Colvex.DLL");
  if (m == nullptr) return 0;
  auto fn = reinterpret_cast<TmqGetSchemIdFn>(plat::get_proc_address(m, "GetSchemID"));
  int answer = 0;
  if (fn != nullptr) {
    TmqSchemeIdArgs args{};
    args.kind = 1;
    args.sizeWord = 128;
    args.buffer = reinterpret_cast<uintptr_t>(buffer);
    args.capacity = kSchemeChars;
    // The record goes by value but carries the address of the caller's buffer, so the name
    // outlives the release of the library below.
    answer = fn(args);
    buffer[kSchemeChars - 1] = 0;  // whatever the library wrote ends inside the buffer
  }
  plat::free_module(m);
  return answer != 0 ? 1 : 0;
}

// Reads at most 31 characters even into a larger buffer (50 bytes give n = 32, one of them for the
// terminator). The rest of a longer line stays in the stream for the next read.
int tmq_sys_ReadLine(char* buffer, int length, int, FILE* file) {
  if (buffer == nullptr || length < 3 || file == nullptr) return 0;
  std::memset(buffer, 0, static_cast<size_t>(length));
  const int n = std::min(32, length - 1);
  if (std::fgets(buffer, n, file) == nullptr) return 0;
  // Two passes take off a "\r\n" pair: the first removes the line feed, the second the carriage
  // return.
  for (int pass = 0; pass < 2; ++pass) {
    size_t len = std::strlen(buffer);
    if (len > 0 && (buffer[len - 1] == '\r' || buffer[len - 1] == '\n')) buffer[len - 1] = '\0';
  }
  return 1;
}

char* tmq_sys_TrimWord(char* text) {
  if (text == nullptr) return nullptr;
  char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // Source and target overlap, hence memmove; the extra byte moves the terminator too. The loop
  // below then cuts at the first inner blank, so " AB 12" becomes "AB".
  std::memmove(text, p, std::strlen(p) + 1);
  for (char* q = text; *q; ++q) {
    if (*q == ' ' || *q == '\t') {
      *q = '\0';
      break;
    }
  }
  return text;
}

// "SID = AB12" gives key "SID" and value "AB12"; "A=B=C" gives "A" and "B". For "SID=" the only
// "=" is the last character, so nothing is cut: the key is "SID=" and the value stays empty. The
// line itself is not changed, and key and value each need room for the whole line.
void tmq_sys_SplitKeyValue(char* line, char* key, char* value) {
  if (key) key[0] = '\0';
  if (value) value[0] = '\0';
  if (line == nullptr) return;
  // Cut at each "="; an "=" at the very end stays in the last part.
  const size_t len = std::strlen(line);
  char* eq = std::strchr(line, '=');
  if (eq != nullptr && static_cast<size_t>(eq - line) == len - 1) eq = nullptr;
  if (key) {
    const size_t n = eq ? static_cast<size_t>(eq - line) : len;
    std::memcpy(key, line, n);
    key[n] = '\0';
    tmq_sys_TrimWord(key);
  }
  if (value && eq) {
    char* start = eq + 1;
    char* next = std::strchr(start, '=');
    if (next != nullptr && next[1] == '\0') next = nullptr;
    const size_t n = next ? static_cast<size_t>(next - start) : std::strlen(start);
    std::memcpy(value, start, n);
    value[n] = '\0';
    tmq_sys_TrimWord(value);
  }
}

int tmq_sys_ReadSysInfoSid(char16_t* buffer) {
  if (buffer == nullptr) return 0;
  FILE* f = plat::file_open("\\WINDOWS\\SYSINFO.TXT", "r");
  if (f == nullptr) return 0;
  std::fseek(f, 0, SEEK_SET);
  char line[50];
  char key[50], value[50];
  int result = 0;
  if (tmq_sys_ReadLine(line, sizeof(line), 0, f) == 1) {
    tmq_sys_SplitKeyValue(line, key, value);
    if (std::strcmp(key, "SID") == 0) {
      std::memset(buffer, 0, sizeof(char16_t) * kSchemeChars);
      tmq_sys_GbkToWide(value, buffer, kSchemeChars);
      // An empty value after the key also answers 1; tmq_sys_FindSchemePlugin then rejects the
      // empty name.
      result = 1;
    }
  }
  std::fclose(f);
  return result;
}
