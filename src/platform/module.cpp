// Loadable modules: the unit's "X.DLL" names resolve to "X.so" in the program
// folder, and nowhere else.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/module.h"

namespace plat {

// Resolves library names to real files inside the program folder, loads them and looks up their
// symbols. load_module turns a name into a real path with locate, then shares one counted
// ModuleObject per path; free_module drops a count and unloads at zero. Two collections under
// g_module_mutex describe the same objects: loaded() finds one by path, and live_modules() lets a
// module pointer be checked before it is read. The program itself is a separate module outside
// both, reached through get_module(nullptr).
struct ModuleObject {
  void* dl = nullptr;
  std::string path;  // real host path; empty for the program
  int refs = 0;
};

namespace {

std::mutex g_module_mutex;
std::map<std::string, ModuleObject*>& loaded() {
  static auto* m = new std::map<std::string, ModuleObject*>();
  return *m;
}
std::set<ModuleObject*>& live_modules() {
  static auto* s = new std::set<ModuleObject*>();
  return *s;
}
// Created on first use and kept for the life of the process. As it is not in live_modules(),
// free_module refuses it and the symbol lookups test for it separately.
ModuleObject* program_module() {
  static ModuleObject* m = [] {
    auto* p = new ModuleObject();
    p->dl = dlopen(nullptr, RTLD_NOW);
    p->refs = 1;
    return p;
  }();
  return m;
}

std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf) == nullptr) return {};
  return buf;
}

bool ends_with_ci(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The library file a name stands for, inside the program folder; empty when there
// is none or the name leads outside (last_error set).
std::string locate(const std::string& name_in) {
  // Backslashes are turned in a copy only, since name_in[0] is still needed below to tell a unit
  // path from a host path.
  std::string name = name_in;
  for (char& c : name)
    if (c == '\\') c = '/';
  const std::string program = real_path(program_dir());
  if (program.empty()) {
    set_last_error(kErrorModNotFound);
    return {};
  }
  std::string folder_part, file;
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    file = name;
  } else {
    folder_part = name.substr(0, slash);
    file = name.substr(slash + 1);
  }
  if (file.empty() || file == "." || file == "..") {
    set_last_error(kErrorInvalidParameter);
    return {};
  }
  std::string folder;
  // A name with no slash at all means the program folder itself. "plugins\X.DLL" is taken relative
  // to that folder, while a leading separator leaves the program folder out of the path.
  if (folder_part.empty() && slash == std::string::npos) {
    folder = program;
  } else if (name_in[0] == '\\') {
    folder = to_host_path(("\\" + folder_part).c_str());  // a unit path
  } else if (name_in[0] == '/') {
    folder = to_host_path(folder_part.empty() ? "/" : folder_part.c_str());
  } else {
    folder = to_host_path((program + "/" + folder_part).c_str());
  }
  std::string real_folder = real_path(folder);
  if (real_folder.empty()) {
    set_last_error(kErrorModNotFound);
    return {};
  }
  // The slash is part of the comparison, so with program /opt/app the folder /opt/app2 is outside.
  // Both sides are real paths, so links and ".." are already resolved.
  auto inside = [&](const std::string& p) { return p == program || p.compare(0, program.size() + 1, program + "/") == 0; };
  if (!inside(real_folder)) {
    set_last_error(kErrorAccessDenied);
    return {};
  }
  const std::string library = library_file_name(file);
  // X.DLL is tried as X.so and then as libX.so. The path is built from the name the listing
  // returns, so the spelling on disk is what counts.
  for (const std::string& candidate : {library, "lib" + library}) {
    std::vector<FindData> hits = list_directory((real_folder + "/" + candidate).c_str());
    for (const FindData& hit : hits) {
      if ((hit.attributes & kAttributeDirectory) != 0) continue;
      std::string real = real_path(real_folder + "/" + hit.name);
      if (real.empty()) continue;
      if (!inside(real)) {
        // A link that leads out of the program folder is refused like a path.
        set_last_error(kErrorAccessDenied);
        return {};
      }
      return real;
    }
  }
  set_last_error(kErrorModNotFound);
  return {};
}

}  // namespace

std::string library_file_name(const std::string& name) {
  // Suffixes match in any case and at most one is removed: X.DLL gives X.so, x.SO gives x.so and
  // a.b gives a.b.so.
  std::string stem = name;
  if (ends_with_ci(stem, ".dll")) stem.resize(stem.size() - 4);
  else if (ends_with_ci(stem, ".so")) stem.resize(stem.size() - 3);
  return stem + ".so";
}

Module load_module(const char* name) {
  if (name == nullptr || *name == '\0') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  std::string path = locate(name);
  if (path.empty()) return nullptr;
  // Held from the search to the insertion, so two threads loading one path cannot both create a
  // ModuleObject for it.
  std::lock_guard<std::mutex> lock(g_module_mutex);
  auto it = loaded().find(path);
  if (it != loaded().end()) {
    // Different spellings that resolve to one real path share this entry; each successful load
    // needs its own free_module.
    ++it->second->refs;
    return it->second;
  }
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    set_last_error(kErrorModNotFound);
    return nullptr;
  }
  auto* m = new ModuleObject();
  m->dl = dl;
  m->path = path;
  m->refs = 1;
  loaded()[path] = m;
  live_modules().insert(m);
  set_last_error(kErrorSuccess);
  return m;
}

Module load_module(const char16_t* name) {
  std::string n = utf16_to_utf8(name);
  return load_module(name == nullptr ? nullptr : n.c_str());
}

bool free_module(Module module) {
  std::lock_guard<std::mutex> lock(g_module_mutex);
  // Membership is tested by address before the pointer is read, so a null or unknown module is
  // refused.
  if (live_modules().count(module) == 0) {
    set_last_error(kErrorInvalidHandle);
    return false;
  }
  if (--module->refs > 0) return true;
  loaded().erase(module->path);
  live_modules().erase(module);
  dlclose(module->dl);
  delete module;
  return true;
}

Module get_module(const char* name) {
  if (name == nullptr) return program_module();
  std::string path = locate(name);
  if (path.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(g_module_mutex);
  auto it = loaded().find(path);
  if (it == loaded().end()) {
    set_last_error(kErrorModNotFound);
    return nullptr;
  }
  // Adds no reference: passing the result to free_module would use up a count taken by
  // load_module.
  return it->second;
}

void* get_proc_address(Module module, const char* symbol) {
  if (symbol == nullptr) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_module_mutex);
    if (module == program_module()) dl = module->dl;
    else if (live_modules().count(module) != 0) dl = module->dl;
  }
  if (dl == nullptr) {
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  void* p = dlsym(dl, symbol);
  if (p == nullptr) set_last_error(kErrorProcNotFound);
  return p;
}

namespace {

// Number of entries of a dynamic symbol table, from its GNU or SysV hash table.
size_t symbol_count(const ElfW(Word) * sysv_hash, const uint32_t* gnu_hash) {
  // The second word of a SysV table is its chain count, which equals the number of symbols. A GNU
  // table does not store that number, so it is worked out below.
  if (sysv_hash != nullptr) return sysv_hash[1];
  if (gnu_hash == nullptr) return 0;
  const uint32_t buckets = gnu_hash[0], first = gnu_hash[1], bloom_words = gnu_hash[2];
  // Four header words come first, then the bloom filter in address-sized words, then the buckets
  // and then the chains.
  const auto* bucket = reinterpret_cast<const uint32_t*>(reinterpret_cast<const ElfW(Addr)*>(gnu_hash + 4) + bloom_words);
  const uint32_t* chain = bucket + buckets;
  uint32_t last = 0;
  // Each bucket holds the lowest symbol index of its chain, or 0 when empty, so the highest bucket
  // starts the last chain.
  for (uint32_t i = 0; i < buckets; ++i) last = std::max(last, bucket[i]);
  // No symbol is hashed, so the table only tells of those below first.
  if (last < first) return first;
  while ((chain[last - first] & 1) == 0) ++last;
  // The walk stopped at the entry whose low bit marks the end of the chain. With first 5 and
  // buckets 5, 0 and 8, last starts at 8; if chain[3] has the bit clear and chain[4] has it set,
  // the last index is 9 and the count is 10.
  return last + 1;
}

// The exact spelling of an export whose name equals symbol without regard to case.
std::string exported_name_nocase(void* dl, const char* symbol) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_ld == nullptr) return {};
  const ElfW(Sym)* symbols = nullptr;
  const char* strings = nullptr;
  const ElfW(Word)* sysv_hash = nullptr;
  const uint32_t* gnu_hash = nullptr;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(d->d_un.d_ptr); break;
      case DT_STRTAB: strings = reinterpret_cast<const char*>(d->d_un.d_ptr); break;
      case DT_HASH: sysv_hash = reinterpret_cast<const ElfW(Word)*>(d->d_un.d_ptr); break;
      case DT_GNU_HASH: gnu_hash = reinterpret_cast<const uint32_t*>(d->d_un.d_ptr); break;
      default: break;
    }
  }
  if (symbols == nullptr || strings == nullptr) return {};
  const size_t count = symbol_count(sysv_hash, gnu_hash);
  for (size_t i = 1; i < count; ++i) {
    const ElfW(Sym)& sym = symbols[i];
    // Undefined entries are what the library imports, not what it offers.
    if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
    const unsigned bind = ELF64_ST_BIND(sym.st_info);
    if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
    if (strcasecmp(strings + sym.st_name, symbol) == 0) return strings + sym.st_name;
  }
  return {};
}

}  // namespace

void* get_proc_address_nocase(Module module, const char* symbol) {
  // An exact match wins, so exports that differ only in case stay apart; the slower table scan
  // runs only after a miss.
  void* exact = get_proc_address(module, symbol);
  if (exact != nullptr || symbol == nullptr) return exact;
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_module_mutex);
    if (module == program_module() || live_modules().count(module) != 0) dl = module->dl;
  }
  if (dl == nullptr) return nullptr;
  std::string name = exported_name_nocase(dl, symbol);
  if (name.empty()) {
    set_last_error(kErrorProcNotFound);
    return nullptr;
  }
  return get_proc_address(module, name.c_str());
}

std::string module_host_path(Module module) {
  if (module == nullptr || module == program_module()) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminator, so the string is built from the returned length.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  std::lock_guard<std::mutex> lock(g_module_mutex);
  if (live_modules().count(module) == 0) {
    set_last_error(kErrorInvalidHandle);
    return {};
  }
  return module->path;
}

std::string module_path_of_address(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  // Falls back to the name the loader recorded when the file can no longer be resolved, for
  // example after it was removed.
  return realpath(info.dli_fname, resolved) != nullptr ? std::string(resolved) : std::string(info.dli_fname);
}

std::string module_file_name(Module module) {
  std::string host = module_host_path(module);
  return host.empty() ? host : to_unit_path(host);
}

std::u16string module_file_name16(Module module) { return utf8_to_utf16(module_file_name(module)); }

}  // namespace plat
