// Zip archives mounted by the resource layer, with or without a companion
// index. Input: a bundle; its first "*.zip"/"*.ndz" file (else its first file)
// is the archive, a "*.idx" file the companion. Every member is listed, opened,
// read whole and sought in.
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "hml_quiet.h"

namespace {

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

void ReadMember(const std::string& path) {
  TmqHmlFile* f = tmq_hml_Open(path.c_str());
  if (f == nullptr) return;
  const int32_t size = tmq_hml_GetSize(f);
  char buf[4096];
  size_t total = 0;
  size_t n;
  while ((n = tmq_hml_Read(buf, 1, sizeof buf, f)) > 0 && total < (8u << 20)) total += n;
  if (size > 2) {
    tmq_hml_Seek(f, size / 2, 0);
    tmq_hml_Read(buf, 1, 16, f);
    tmq_hml_Seek(f, -1, 2);
    tmq_hml_Tell(f);
  }
  char line[64];
  tmq_hml_Seek(f, 0, 0);
  tmq_hml_ReadLine(line, sizeof line, f);
  tmq_hml_CloseLocked(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshHmlLayer();
  const std::string dir = fuzz::FreshDir("zip");
  std::vector<fuzz::BundleFile> files = fuzz::WriteBundle(dir, data, size);
  std::string archive, companion;
  for (const auto& f : files) {
    if (companion.empty() && EndsWith(f.name, ".idx")) companion = dir + "/" + f.name;
    else if (archive.empty() && (EndsWith(f.name, ".zip") || EndsWith(f.name, ".ndz"))) archive = dir + "/" + f.name;
  }
  if (archive.empty() && !files.empty()) archive = dir + "/" + files[0].name;
  if (archive.empty()) return 0;
  const int32_t rc = companion.empty() ? tmq_hml_MountArchiveFile(archive.c_str())
                                       : tmq_hml_MountArchiveWithCompanion(archive.c_str(), companion.c_str());
  if (rc == 0) {
    std::vector<std::string> names;
    tmq_hml_ForEachMember(0, [](const char* name, uint32_t, void* user) -> int32_t {
      auto* out = static_cast<std::vector<std::string>*>(user);
      out->push_back(name);
      return out->size() >= 256 ? 1 : 0;
    }, &names);
    tmq_hml_FindMembers(dir.c_str(), "*", [](const char*, uint32_t, void*) -> int32_t { return 0; }, nullptr);
    for (const auto& n : names) ReadMember(dir + "/" + n);
  }
  fuzz::FreshHmlLayer();
  return 0;
}
