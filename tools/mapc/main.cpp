// mapc: the map data compiler. Turns an OpenStreetMap extract, the synthetic
// town or a hand-drawn sketch map into a map data set the engine reads.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mapc/builtin_initials.h"
#include "mapc/corpus_writer.h"
#include "mapc/dataset_writer.h"
#include "mapc/district_writer.h"
#include "mapc/grid_bounds.h"
#include "mapc/osm_reader.h"
#include "mapc/poi_search_writer.h"
#include "mapc/sketch_map.h"
#include "mapc/synth_town.h"
#include "mapc/toll_source.h"
#include "textdata.h"

namespace {

const char* kHelp =
    "Usage: mapc SOURCE --out FOLDER [options]\n"
    "\n"
    "Writes a map data set (NAVIMAP.QVD, NAVISTS.QVD and its sub-files) into\n"
    "FOLDER, the data root of the navigation system. The set is written into a\n"
    "temporary folder first and moved into place only when complete, so a failed\n"
    "run never damages a data set that is already there. The engine reads the\n"
    "data set of its data root: the folder the configuration names, or the\n"
    "program folder (the device folder of a build) when it names none.\n"
    "\n"
    "Sources (exactly one):\n"
    "  --osm FILE          an OpenStreetMap extract: .osm.pbf, .osm, .osm.bz2, .osm.gz\n"
    "  --synthetic         the synthetic town (the default data set)\n"
    "  --sketch FILE       a hand-drawn test map (grammar in tools/mapc/sketch_map.h)\n"
    "\n"
    "Options:\n"
    "  --out FOLDER        where the data set goes (created when missing)\n"
    "  --seed N            seed of the synthetic town (default 1)\n"
    "  --data-version TEXT data version text, at most 31 bytes (default: from the source)\n"
    "  --scramble N        scramble type of the stored units, 5 to 8 (default 5)\n"
    "  --newer-labels      label blocks in the newer record layout (default: classic)\n"
    "  --coarse-networks   also write the network tables of routing levels 4 and 5\n"
    "  --partition-form    write the cells' units as partition 1 (NAVIPKG.QVD,\n"
    "                      P1M.QVD, P1N.QVD and the partition index in NAVISTS.QVD)\n"
    "                      in place of the map files MAPAREA.QVD and MAPROAD.QVD\n"
    "  --no-city          leave the 3-D city out (building models, trees, square\n"
    "                      models, landmarks, the 3-D index; the road models stay):\n"
    "                      the GL map's tilted view then stands the buildings'\n"
    "                      footprints up as prisms\n"
    "  --tolls FILE        the toll source: tolled roads with their vehicle classes\n"
    "                      and charges (default: data/tolls/tolls.txt of the source tree;\n"
    "                      without it the set has no toll tables)\n"
    "  --readings FILE     Unihan readings giving Chinese characters their initial\n"
    "                      letters for the POI letter index, such as Debian's\n"
    "                      /usr/share/unicode/Unihan_Readings.txt.bz2 (default: the\n"
    "                      compiler's built-in table of the same readings)\n"
    "  --poi-update FILE   a newer extract of the same region (same forms as --osm):\n"
    "                      its POIs that differ from the source's (renamed, moved,\n"
    "                      added, removed) go into the POI update table\n"
    "                      patches/<version>_00U (.CDX, .CDT); the set's own POI\n"
    "                      files stay those of the source\n"
    "  --corpus FILE       also write the next-character corpus of the set's place\n"
    "                      names (\"newtato.nlx\", read from the program folder)\n"
    "  --memory-budget MB  the run's memory budget (default 1024, at least 16):\n"
    "                      a 1024th of it holds decoded source objects, the\n"
    "                      others go to a scratch folder beside FOLDER, removed\n"
    "                      when the source is read; the data set is the same.\n"
    "                      Node locations, the map and its tables stay in memory\n"
    "  --quiet             no progress output\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 written, 1 bad source or write failure, 2 bad command line.\n";

int usage_error(const std::string& msg) {
  std::fprintf(stderr, "mapc: %s\n(see mapc --help)\n", msg.c_str());
  return 2;
}

bool parse_int(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (errno || end == s || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Written beside the target and moved over it, so a reader never sees half a file.
bool write_file_whole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(tmp.c_str());
    error = "cannot write " + path;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // A run allocates and frees large buffers one after another: freed memory
  // stays with the allocator for the next one instead of going back to the
  // system and being faulted in again. Blocks from 3 MB up, such as the 3.6 MB
  // work area of each bzip2 block decoded at once, are mapped on their own
  // and returned when freed.
  mallopt(M_MMAP_THRESHOLD, 3 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // One heap for all threads: the decoding threads' buffers, freed by the
  // main thread as it walks them, are then taken up by the model and the
  // tables instead of staying with heaps of their own. That is a third of
  // the peak on large sources (8 Monacos: 118 against 183 MB); it costs time
  // where threads allocate at once, mostly in the area assembly (2.6 against
  // 2.2 s there).
  mallopt(M_ARENA_MAX, 1);
  std::string osm, sketch, out, version, tolls, readings, corpus, poi_update;
  bool synthetic = false, quiet = false, newer_labels = false, coarse_networks = false, partition_form = false,
       no_city = false;
  long seed = 1, scramble = mapc::kDefaultScrambleType, budget_mb = 1024;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--osm") {
      const char* v = value("file");
      if (!v) return usage_error("--osm needs a file");
      osm = v;
    } else if (a == "--sketch") {
      const char* v = value("file");
      if (!v) return usage_error("--sketch needs a file");
      sketch = v;
    } else if (a == "--synthetic") {
      synthetic = true;
    } else if (a == "--out") {
      const char* v = value("folder");
      if (!v) return usage_error("--out needs a folder");
      out = v;
    } else if (a == "--seed") {
      const char* v = value("n");
      if (!v || !parse_int(v, 0, 0x7FFFFFFF, seed)) return usage_error("--seed needs a number");
    } else if (a == "--scramble") {
      const char* v = value("n");
      if (!v || !parse_int(v, 5, 8, scramble)) return usage_error("--scramble needs 5, 6, 7 or 8");
    } else if (a == "--data-version") {
      const char* v = value("text");
      if (!v || !*v || std::strlen(v) > 31) return usage_error("--data-version needs 1 to 31 bytes");
      version = v;
    } else if (a == "--tolls") {
      const char* v = value("file");
      if (!v) return usage_error("--tolls needs a file");
      tolls = v;
    } else if (a == "--readings") {
      const char* v = value("file");
      if (!v) return usage_error("--readings needs a file");
      readings = v;
    } else if (a == "--poi-update") {
      const char* v = value("file");
      if (!v) return usage_error("--poi-update needs a file");
      poi_update = v;
    } else if (a == "--corpus") {
      const char* v = value("file");
      if (!v) return usage_error("--corpus needs a file");
      corpus = v;
    } else if (a == "--coarse-networks") {
      coarse_networks = true;
    } else if (a == "--no-city") {
      no_city = true;
    } else if (a == "--partition-form") {
      partition_form = true;
    } else if (a == "--memory-budget") {
      const char* v = value("mb");
      if (!v || !parse_int(v, 16, 1L << 30, budget_mb))
        return usage_error("--memory-budget needs a number of MB, at least 16");
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--newer-labels") {
      newer_labels = true;
    } else {
      return usage_error("unknown argument " + a);
    }
  }
  const int sources = (osm.empty() ? 0 : 1) + (sketch.empty() ? 0 : 1) + (synthetic ? 1 : 0);
  if (sources != 1) return usage_error("give exactly one source: --osm, --synthetic or --sketch");
  if (out.empty()) return usage_error("give the output folder with --out");

  const auto t0 = std::chrono::steady_clock::now();
  auto progress = [&](const std::string& msg) {
    if (quiet) return;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "mapc [%6.2fs] %s\n", s, msg.c_str());
  };

  mapc::MapModel model;
  std::string error;
  if (!osm.empty()) {
    mapc::OsmReadStats st;
    // The scratch folder is made only when the source overflows the budget
    // (in the system's temporary folder when the output's parent is not
    // writable), and goes (with a failed run too) once the source is read.
    mapc::ScratchFolder scratch(mapc::scratch_folder_beside(out), mapc::scratch_folder_in_temp(out));
    mapc::ReadLimits limits;
    limits.held_source_bytes = mapc::held_source_bytes(static_cast<std::size_t>(budget_mb) << 20);
    limits.scratch = &scratch;
    if (!mapc::read_osm(osm, model, st, error, progress, mapc::SourceDecoder::own, limits)) {
      std::fprintf(stderr, "mapc: %s\n", error.c_str());
      return 1;
    }
  } else if (!sketch.empty()) {
    if (!mapc::load_sketch_file(sketch, model, error)) {
      std::fprintf(stderr, "mapc: %s\n", error.c_str());
      return 1;
    }
  } else {
    model = mapc::make_synthetic_town(static_cast<uint32_t>(seed));
    progress("synthetic town, seed " + std::to_string(seed) + ": " +
             std::to_string(model.roads.size()) + " roads, " + std::to_string(model.pois.size()) +
             " POIs");
  }
  // Beyond 80 degrees of latitude the map grid holds nothing: a source lying
  // there wholly is refused, one reaching there loses those features, and
  // either is said whatever --quiet says.
  const mapc::GridReport grid = mapc::check_grid(model);
  if (grid.outside() > 0 && grid.inside == 0) {
    std::fprintf(stderr, "mapc: %s\n", mapc::grid_message(grid).c_str());
    return 1;
  }
  if (grid.outside() > 0) std::fprintf(stderr, "mapc: warning: %s\n", mapc::grid_message(grid).c_str());
  // A source that yields no roads still makes a set (areas, names), but it is
  // almost always the wrong extract or a cut file: say so whatever --quiet says.
  if (model.roads.empty()) std::fprintf(stderr, "mapc: warning: the source yields no roads\n");
  mapc::WriteOptions opt;
  opt.version = version.empty() ? model.version : version;
  opt.scramble_type = static_cast<int>(scramble);
  opt.progress = progress;
  opt.road_network = true;
  if (newer_labels) opt.label_layout = mapc::LabelLayout::kNewerA;
  opt.coarse_networks = coarse_networks;
  opt.partition_form = partition_form;
  opt.city = !no_city;
  // The source tree's toll source is taken when it is there; one named with
  // --tolls must be readable.
  if (tolls.empty()) {
    tolls = MAPC_DEFAULT_TOLLS;
    if (::access(tolls.c_str(), R_OK) != 0) {
      std::fprintf(stderr, "mapc: warning: no toll source at %s: the set gets no toll tables\n", tolls.c_str());
      tolls.clear();
    }
  }
  if (!tolls.empty() && !mapc::load_toll_source(tolls, opt.tolls, error)) {
    std::fprintf(stderr, "mapc: %s\n", error.c_str());
    return 1;
  }
  if (readings.empty())
    opt.poi_initials = mapc::builtin_initials_of(model.pois);
  else if (!textdata::ReadUnihanInitials(readings, &opt.poi_initials, &error)) {
    std::fprintf(stderr, "mapc: %s\n", error.c_str());
    return 1;
  }
  // The replaced set's files are closed by a child process of their own: on
  // a disk that trims freed blocks at once, removing them would take longer
  // than writing the new set.
  mapc::ReplacedFiles replaced;
  opt.replaced = &replaced;
  mapc::CompileStats stats;
  // Without a corpus to write from it afterwards, the model's parts go as
  // the compile is done with them.
  const bool keep_model = !corpus.empty() || !poi_update.empty();
  const bool compiled = !keep_model ? mapc::compile_model(std::move(model), out, opt, stats, error)
                                    : mapc::compile_model(model, out, opt, stats, error);
  if (!compiled) {
    std::fprintf(stderr, "mapc: %s\n", error.c_str());
    return 1;
  }
  replaced.release_in_background();
  // The POI update table: written beside the set when a newer extract is
  // given, and one a run before left there goes otherwise.
  {
    const std::string folder = out + "/patches";
    const std::string stem = folder + "/" + mapc::poi_update_table_name(opt.version);
    std::remove((stem + ".CDX").c_str());
    std::remove((stem + ".CDT").c_str());
    if (!poi_update.empty()) {
      mapc::MapModel newer;
      mapc::OsmReadStats st;
      mapc::ScratchFolder scratch(mapc::scratch_folder_beside(out), mapc::scratch_folder_in_temp(out));
      mapc::ReadLimits limits;
      limits.held_source_bytes = mapc::held_source_bytes(static_cast<std::size_t>(budget_mb) << 20);
      limits.scratch = &scratch;
      if (!mapc::read_osm(poi_update, newer, st, error, progress, mapc::SourceDecoder::own, limits)) {
        std::fprintf(stderr, "mapc: %s\n", error.c_str());
        return 1;
      }
      mapc::DistrictStats districts;
      const std::vector<uint8_t> district_file = mapc::write_district_file(model, districts);
      std::map<std::string, std::vector<uint8_t>> files;
      mapc::PoiUpdateStats ust;
      if (!mapc::write_poi_update_table(model, newer, district_file, opt.version,
                                         mapc::province_block_buffers(out), files, ust, error)) {
        std::fprintf(stderr, "mapc: %s\n", error.c_str());
        return 1;
      }
      if (!files.empty() && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "mapc: cannot make %s\n", folder.c_str());
        return 1;
      }
      for (const auto& [name, bytes] : files)
        if (!write_file_whole(folder + "/" + name, bytes, error)) {
          std::fprintf(stderr, "mapc: %s\n", error.c_str());
          return 1;
        }
      progress("POI update: " + std::to_string(ust.changed) + " changed, " + std::to_string(ust.added) +
               " added, " + std::to_string(ust.removed) + " removed POIs in " + std::to_string(ust.classes) +
               " classes, " + std::to_string(ust.rows) + " rows");
    }
  }
  if (!corpus.empty()) {
    mapc::DistrictStats districts;
    const std::vector<uint8_t> bytes = mapc::write_next_char_corpus(model, mapc::write_district_file(model, districts));
    if (!write_file_whole(corpus, bytes, error)) {
      std::fprintf(stderr, "mapc: %s\n", error.c_str());
      return 1;
    }
  }
  if (!stats.districts.warning.empty())
    std::fprintf(stderr, "mapc: warning: %s\n", stats.districts.warning.c_str());
  if (!stats.parts.warning.empty()) std::fprintf(stderr, "mapc: warning: %s\n", stats.parts.warning.c_str());
  const auto& b = stats.build;
  progress("done: " + std::to_string(b.cells) + " cells, " + std::to_string(b.road_records) +
           " road records, " + std::to_string(b.area_records) + " area records, " +
           std::to_string(b.line_records) + " line records, " + std::to_string(b.poi_records) +
           " POIs, " + std::to_string(b.place_records) + " place records" +
           (b.names_dropped ? ", " + std::to_string(b.names_dropped) + " names dropped" : ""));
  // The set is in place: the model and the tables go with the process
  // instead of being freed one object at a time.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
