// A data set compiled from an OSM extract with its POI search files, the
// data engine over it, and the named POIs of the extract read on their own
// for the expected answers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/poi_tables.h"
#include "poi/poi_index.h"
#include "poi/search_engine.h"
#include "support/shared_data.h"
#include "textdata.h"
#include "util/text_fold.h"

namespace poi_test {

namespace fs = std::filesystem;

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The Unihan initials, read once per test program (empty when Debian's file is absent).
inline const mapc::InitialsTable& initials() {
  static const mapc::InitialsTable table = [] {
    mapc::InitialsTable t;
    std::string err;
    if (::access(mapc::kDefaultReadings, R_OK) == 0) textdata::ReadUnihanInitials(mapc::kDefaultReadings, &t, &err);
    return t;
  }();
  return table;
}

// An extract compiled into a fresh folder, with its model.
struct CompiledExtract {
  std::string dir;
  mapc::MapModel model;
  mapc::CompileStats stats;
  bool ok = false;

  CompiledExtract(const std::string& rel, bool with_initials, bool with_network = false) {
    dir = (fs::temp_directory_path() / ("poi_" + fs::path(rel).stem().stem().string() +
                                        (with_network ? "_roads_" : "_") + std::to_string(::getpid())))
              .string();
    fs::remove_all(dir);
    mapc::OsmReadStats rs;
    std::string err;
    if (!mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) {
      ADD_FAILURE() << err;
      return;
    }
    mapc::WriteOptions opt;
    if (with_initials) opt.poi_initials = initials();
    if (with_network) {
      opt.version = model.version;
      opt.road_network = true;
    }
    ok = mapc::compile_model(model, dir, opt, stats, err);
    EXPECT_TRUE(ok) << err;
  }
  ~CompiledExtract() { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return dir + "/" + name; }

  // The provinces that have a province POI file.
  std::vector<int32_t> provinces() const {
    std::vector<int32_t> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (n.size() == 9 && n.rfind("POI", 0) == 0) out.push_back(std::stoi(n.substr(3, 2)));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Names (as results carry them) of the extract's POIs in a province that
  // hold the text under the search fold (case, diacritics, widths, Chinese
  // variants); the district of each from the compiled district file.
  std::multiset<std::u16string> names_holding(int32_t province, const std::u16string& text) {
    if (district_file.empty()) district_file = read_bytes(file(mapc::kDistrictFileName));
    std::multiset<std::u16string> out;
    for (const mapc::Poi& p : model.pois) {
      if (p.name.empty()) continue;
      int32_t code = 0;
      std::u16string dname;
      if (!mapc::district_at(district_file, p.pos, code, dname)) code = mapc::kRootDistrictCode;
      const std::u16string name = p.name.substr(0, 63);
      if (code / 10000 == province && tmq_util_FoldFind(name.c_str(), text.c_str()) != nullptr)
        out.insert(name.substr(0, 31));
    }
    return out;
  }
  std::vector<uint8_t> district_file;
};

// The data engine over a folder, with the search engine started on it.
struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  explicit Engine(const std::string& root, int64_t heap = 48 << 20) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + heap;
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
    tmq_poi_EngineInit(root.c_str());
    tmq_poi_ResetDataSet();
  }
  ~Engine() {
    tmq_poi_CloseIndex();
    tmq_poi_CloseDistrictData();
    tmq_dal_district_close();
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

inline bool cjk(char16_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }
inline bool ascii_letter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Initials of a name: a Chinese character's first reading initial; a word of
// ASCII letters its first letter. Names with other letters are left out of
// the comparison (nullopt) so that only these two rules decide.
inline bool initials_of(const std::u16string& name, std::string* out) {
  out->clear();
  bool word = false;
  for (char16_t c : name) {
    if (cjk(c)) {
      auto it = initials().find(c);
      if (it != initials().end() && !it->second.empty()) out->push_back(it->second[0]);
      word = false;
    } else if (ascii_letter(c)) {
      if (!word) out->push_back(static_cast<char>(c >= 'a' ? c - 32 : c));
      word = true;
    } else if ((c >= '0' && c <= '9') || c >= 0x80) {
      return false;
    } else {
      word = false;
    }
  }
  return true;
}

inline std::u16string cut(const std::u16string& s, size_t units) { return s.substr(0, units); }

}  // namespace poi_test
