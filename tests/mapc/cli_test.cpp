// The mapc program: help, command-line errors, bad sources and a real run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mapc/dataset_checker.h"
#include "mapc/map_model.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun run(const std::string& args) {
  const std::string cmd = std::string(MAPC_PROGRAM) + " " + args + " 2>&1";
  ProgramRun r{-1, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace

TEST(MapcProgram, HelpAndCommandLineErrors) {
  ProgramRun help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: mapc"), std::string::npos);
  EXPECT_NE(help.output.find("--osm FILE"), std::string::npos);
  EXPECT_NE(help.output.find("--memory-budget MB"), std::string::npos);
  EXPECT_NE(help.output.find("--poi-update FILE"), std::string::npos);
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"", "exactly one source"},
      {"--synthetic", "--out"},
      {"--synthetic --osm x.pbf --out /tmp/x", "exactly one source"},
      {"--synthetic --seed abc --out /tmp/x", "--seed"},
      {"--synthetic --scramble 9 --out /tmp/x", "--scramble"},
      {"--synthetic --data-version 0123456789012345678901234567890123 --out /tmp/x", "--data-version"},
      {"--frobnicate", "unknown argument"},
      {"--osm", "--osm needs a file"},
      {"--synthetic --memory-budget 15 --out /tmp/x", "--memory-budget"},
      {"--synthetic --memory-budget lots --out /tmp/x", "--memory-budget"},
  };
  for (const Case& c : cases) {
    ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(MapcProgram, WritesTheTownAndRefusesBadSources) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_cli_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ProgramRun ok = run("--synthetic --seed 3 --out " + dir.string());
  ASSERT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("done:"), std::string::npos);
  checker::DataSet ds;
  std::string err;
  ASSERT_TRUE(checker::check_dataset(dir.string(), ds, err)) << err;
  EXPECT_EQ(ds.version, "SYNTH TOWN 3");

  std::vector<uint8_t> before;
  ASSERT_TRUE(checker::read_file((dir / "NAVIMAP.QVD").string(), before));
  const fs::path bad = dir / "bad.osm";
  std::ofstream(bad) << "<osm><way id='1'><nd ref=";
  ProgramRun r = run("--osm " + bad.string() + " --out " + dir.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("mapc: cannot read"), std::string::npos) << r.output;
  ProgramRun s = run("--sketch " + (dir / "absent.txt").string() + " --out " + dir.string());
  EXPECT_EQ(s.status, 1);
  std::vector<uint8_t> after;
  ASSERT_TRUE(checker::read_file((dir / "NAVIMAP.QVD").string(), after));
  EXPECT_EQ(before, after);
  fs::remove_all(dir);
}

// Data beyond 80 degrees of latitude is more than the map grid holds: a source
// lying there wholly is refused with a message that says so, one reaching there
// is written without those roads and says how many were left out; a source
// west of Greenwich or south of the equator is written like any other.
TEST(MapcProgram, SaysWhatTheMapGridCannotHold) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_grid_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto source = [&](const std::string& name, const std::vector<std::array<const char*, 2>>& roads) {
    std::ofstream f(dir / name);
    f << "<?xml version=\"1.0\"?>\n<osm version=\"0.6\">\n";
    int id = 1;
    for (const auto& r : roads) {
      f << "<node id=\"" << id << "\" " << r[0] << "/>\n<node id=\"" << id + 1 << "\" " << r[1] << "/>\n";
      id += 2;
    }
    id = 1;
    for (std::size_t w = 0; w < roads.size(); ++w, id += 2)
      f << "<way id=\"" << 100 + w << "\"><nd ref=\"" << id << "\"/><nd ref=\"" << id + 1
        << "\"/><tag k=\"highway\" v=\"residential\"/></way>\n";
    f << "</osm>\n";
    return (dir / name).string();
  };
  const std::array<const char*, 2> arctic{"lat=\"81.5\" lon=\"-40.0\"", "lat=\"81.5\" lon=\"-39.99\""};
  const std::array<const char*, 2> nevada{"lat=\"36.90\" lon=\"-116.76\"", "lat=\"36.91\" lon=\"-116.76\""};
  const std::array<const char*, 2> cape{"lat=\"-33.92\" lon=\"18.42\"", "lat=\"-33.93\" lon=\"18.42\""};
  const struct Case {
    const char* name;
    std::vector<std::array<const char*, 2>> roads;
    int status;
    const char* message;
  } cases[] = {
      {"arctic.osm", {arctic}, 1, "outside the map grid (80 S to 80 N): 1 roads"},
      {"part.osm", {nevada, arctic}, 0, "warning: 1 roads, 0 areas, 0 lines and 0 points reach beyond 80 degrees"},
      {"west.osm", {nevada}, 0, nullptr},
      {"south.osm", {cape}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / (std::string(c.name) + ".set");
    const ProgramRun r = run("--osm " + source(c.name, c.roads) + " --out " + out.string());
    EXPECT_EQ(r.status, c.status) << r.output;
    if (c.message != nullptr) {
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    } else {
      EXPECT_EQ(r.output.find("map grid"), std::string::npos) << r.output;
    }
    EXPECT_EQ(fs::exists(out / "NAVIMAP.QVD"), c.status == 0);
  }
  fs::remove_all(dir);
}

TEST(MapcProgram, CompilesTheSampleSketch) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_cli_sketch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ProgramRun r = run("--sketch " + std::string(NAVI_SOURCE_DIR) + "/data/mapc/crossroads.sketch --out " + dir.string() +
                     " --quiet");
  ASSERT_EQ(r.status, 0) << r.output;
  checker::DataSet ds;
  std::string err;
  ASSERT_TRUE(checker::check_dataset(dir.string(), ds, err)) << err;
  EXPECT_EQ(ds.version, "CROSSROADS");
  // The program writes the road network: the level-2 road records are its
  // links, the main road cut at the crossroads; flags bits 4-5 carry the
  // one-way code (the lane and the slip road are one-way, the rest not).
  int links = 0, one_way = 0, named = 0;
  for (const auto& rec : ds.roads) {
    if (rec.level != 2) continue;
    ++links;
    const uint32_t code = (rec.flags >> 4) & 3;
    const bool expect_one_way = rec.name == u"和平里 Heping Lane" || rec.group_class == 15;
    EXPECT_EQ(code, expect_one_way ? 1u : 0u) << mapc::utf16_to_utf8(rec.name);
    one_way += code == 1 ? 1 : 0;
    if (rec.name == u"中山路 Zhongshan Road") {
      ++named;
      EXPECT_EQ(rec.attr, u"RouteNo=[S12]");
    }
  }
  EXPECT_EQ(links, 6);
  EXPECT_EQ(one_way, 2);
  EXPECT_EQ(named, 2);
  fs::remove_all(dir);
}

// The sets the program writes from the extracts, held to digests of all
// their files: speed work on the compiler must leave every byte as it was.
// A change that alters the output on purpose updates the digests here (the
// failure message gives the new one). Under the smallest memory budget the
// source goes through the spill file and the set is the same, and the
// scratch folder is gone afterwards.
TEST(MapcProgram, ExtractsCompileToTheirKnownBytes) {
  struct Case {
    const char* rel;
    uint64_t digest;  // FNV-1a 64 over each file's name, a 0 byte and its bytes, by name
  } cases[] = {
      {"osm/monaco.osm.pbf", 0x63c8b18c6780c2d5ULL},
      {"osm/shatin.osm.bz2", 0x1de7c2090fe30693ULL},
      {"traces/andorra.osm.pbf", 0x9ba21dd0da06ae9dULL},
  };
  std::size_t compiled = 0;
  for (const Case& c : cases) {
    if (!navi_test::shared_data_present(c.rel)) continue;
    SCOPED_TRACE(c.rel);
    // A budget that holds the whole source in memory, and the smallest one.
    for (const char* budget : {"--quiet --memory-budget 65536", "--memory-budget 16"}) {
      SCOPED_TRACE(budget);
      const fs::path dir = fs::temp_directory_path() / ("mapc_cli_digest_" + std::to_string(::getpid()));
      fs::remove_all(dir);
      ProgramRun r = run("--osm " + navi_test::shared_data_path(c.rel) + " --tolls " + std::string(NAVI_SOURCE_DIR) +
                         "/data/tolls/tolls.txt --out " + dir.string() + " " + budget);
      ASSERT_EQ(r.status, 0) << r.output;
      const bool spilled = r.output.find("in the scratch folder") != std::string::npos;
      EXPECT_EQ(spilled, std::string(budget) == "--memory-budget 16") << r.output;
      for (const auto& e : fs::directory_iterator(dir.parent_path()))
        EXPECT_NE(e.path().filename().string().rfind(dir.filename().string() + ".mapc-scratch.", 0), 0u) << e.path();
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      uint64_t h = 0xcbf29ce484222325ULL;
      auto add = [&](const uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
      };
      for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        add(reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(checker::read_file(f.string(), bytes)) << f;
        add(bytes.data(), bytes.size());
      }
      EXPECT_EQ(h, c.digest) << "digest now 0x" << std::hex << h;
      fs::remove_all(dir);
    }
    ++compiled;
  }
  if (compiled == 0) GTEST_SKIP() << "no extract in the shared data";
}

// A run that fails after its source began to spill leaves no scratch folder
// behind.
TEST(MapcProgram, ScratchFolderGoesWhenASpillingRunFails) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_spill_fail_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path source = dir / "cut.osm";
  {
    // Some 4 MB of decoded nodes, past the 16 kB the smallest budget keeps,
    // then a way cut off inside a tag.
    std::ofstream f(source);
    f << "<?xml version=\"1.0\"?>\n<osm version=\"0.6\">\n";
    for (int i = 1; i <= 60000; ++i)
      f << "<node id=\"" << i << "\" lat=\"43.7" << i % 1000 << "\" lon=\"7.4" << i % 997 << "\"><tag k=\"note\" v=\"n"
        << i << "\"/></node>\n";
    f << "<way id=\"1\"><nd ref=";
  }
  // A scratch folder that a killed run left beside the output goes too.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  fs::create_directories(dir / ("set.mapc-scratch." + std::to_string(dead)));
  std::ofstream(dir / ("set.mapc-scratch." + std::to_string(dead)) / "source.osmb") << "left";
  // Beside an output whose parent is no folder, the system's temporary
  // folder takes the spill file.
  const std::string elsewhere = "mapc_spill_elsewhere_" + std::to_string(::getpid());
  for (const fs::path& out : {dir / "set", source / elsewhere}) {
    SCOPED_TRACE(out.string());
    const ProgramRun r = run("--osm " + source.string() + " --out " + out.string() + " --memory-budget 16");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("mapc: cannot read"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("scratch folder"), std::string::npos) << r.output;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"cut.osm"});
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      EXPECT_NE(e.path().filename().string().rfind(elsewhere, 0), 0u) << e.path();
  }
  fs::remove_all(dir);
}
