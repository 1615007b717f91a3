// closurec: writes the closure file of a compiled data set from a text list of
// closed roads with their times (closure_list.h), and its version file.
//
//   closurec --data DIR --list FILE --qvd OUT [--ver OUT]
//
// Each listed point is put on the nearest road link of the data set within
// about 100 m; the record names the link's cell and road identifier (every link
// of that road in the cell is closed) and the ends of the link. The version
// file names the data set's version, so that the engine takes the closures in.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "closurec/closure_list.h"
#include "dal/data_path/level_index.h"
#include "dal/data_path/public_entries.h"
#include "dal/data_path/work_area_setup.h"

namespace {

constexpr int64_t kEngineHeap = 32 << 20;

// The road's name for the report (characters outside the basic plane left out).
std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0xD800 || c > 0xDFFF) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

int usage() {
  std::fprintf(stderr, "usage: closurec --data DIR --list FILE --qvd OUT [--ver OUT]\n");
  return 2;
}

bool read_text(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return true;
}

bool write_bytes(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, list, qvd, ver;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string* target = a == "--data" ? &data : a == "--list" ? &list : a == "--qvd" ? &qvd : a == "--ver" ? &ver : nullptr;
    if (target == nullptr || i + 1 >= argc) return usage();
    *target = argv[++i];
  }
  if (data.empty() || list.empty() || qvd.empty()) return usage();
  std::string text, error;
  if (!read_text(list, &text)) {
    std::fprintf(stderr, "closurec: cannot read %s\n", list.c_str());
    return 1;
  }
  std::vector<closurec::ListedClosure> listed;
  if (!closurec::ParseClosureList(text, &listed, &error)) {
    std::fprintf(stderr, "closurec: %s: %s\n", list.c_str(), error.c_str());
    return 1;
  }
  const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 + kEngineHeap;
  std::unique_ptr<uint64_t[]> memory(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{memory.get(), size, data.c_str(), nullptr, 0};
  if (tmq_dal_init(&setup, nullptr) != 0) {
    std::fprintf(stderr, "closurec: the data set in %s cannot be opened\n", data.c_str());
    return 1;
  }
  std::vector<closurec::PlacedClosure> placed;
  bool ok = true;
  for (const closurec::ListedClosure& c : listed) {
    closurec::PlacedClosure p;
    if (!closurec::PlaceClosure(c, &p, &error)) {
      std::fprintf(stderr, "closurec: %s: %s\n", list.c_str(), error.c_str());
      ok = false;
      break;
    }
    placed.push_back(p);
  }
  char version[32] = {};
  tmq_dal_get_version_text(version);
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
  if (!ok) return 1;
  const std::vector<uint8_t> file = closurec::EncodeClosureFile(placed);
  if (!write_bytes(qvd, file.data(), file.size())) {
    std::fprintf(stderr, "closurec: cannot write %s\n", qvd.c_str());
    return 1;
  }
  if (!ver.empty()) {
    const std::string line =
        closurec::VersionLine(std::string(version, strnlen(version, 7)), static_cast<int32_t>(placed.size()),
                              static_cast<int64_t>(file.size())) + "\n";
    if (!write_bytes(ver, line.data(), line.size())) {
      std::fprintf(stderr, "closurec: cannot write %s\n", ver.c_str());
      return 1;
    }
  }
  for (const closurec::PlacedClosure& p : placed)
    std::printf("closurec: line %d: %s, cell %d road %d, %d-%02d-%02d to %d-%02d-%02d\n", p.listed.line,
                utf8(p.name).c_str(), p.cell, p.road,
                p.listed.first.year, p.listed.first.month, p.listed.first.day, p.listed.last.year,
                p.listed.last.month, p.listed.last.day);
  return 0;
}
