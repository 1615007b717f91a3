// Raw file access of the resource layer, through the platform layer's files
// (unit paths with backslashes, case-insensitive names).
#include "hml/hml_sysfile.h"

#include "platform/file.h"

FILE* tmq_hml_SysOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return plat::file_open(path, mode);
}

int64_t tmq_hml_SysSize(FILE* f) {
  if (f == nullptr) return -1;
  off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(f);
  if (fseeko(f, here, SEEK_SET) != 0) return -1;
  return end < 0 ? -1 : int64_t(end);
}
