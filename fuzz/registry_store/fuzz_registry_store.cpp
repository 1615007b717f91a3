// The registry's store file: decoded from memory, and found in the store
// folder by every registry call (a damaged store is set aside and replaced).
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/config.h"
#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<plat::RegEntry> entries;
  if (plat::reg_decode_store(data, size, &entries)) {
    std::vector<uint8_t> again = plat::reg_encode_store(entries);
    plat::reg_decode_store(again.data(), again.size(), &entries);
  }
  const std::string dir = fuzz::FreshDir("registry");
  if (!fuzz::WriteFile(dir + "/user.reg", data, size)) return 0;
  plat::set_config_value("registry.dir", dir.c_str());
  plat::reg_subkey_names(plat::RegRoot::kCurrentUser, "");
  for (const plat::RegEntry& e : entries) {
    plat::reg_value_names(plat::RegRoot::kCurrentUser, e.key.c_str());
    uint8_t buf[64];
    size_t n = sizeof(buf);
    uint32_t type = 0;
    plat::reg_query_value(plat::RegRoot::kCurrentUser, e.key.c_str(), e.name.c_str(), &type, buf, &n);
  }
  plat::reg_set_dword(plat::RegRoot::kCurrentUser, "Software\\Fuzz", "x", 1);
  return 0;
}
