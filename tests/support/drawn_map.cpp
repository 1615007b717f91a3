#include "support/drawn_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "mapc/dataset_writer.h"

namespace drawn {

namespace {

// The drawing without its blank first and last lines and its common indentation.
std::string dedent(const std::string& drawing) {
  std::vector<std::string> lines;
  std::istringstream in(drawing);
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
    lines.push_back(l);
  }
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::size_t indent = std::string::npos;
  for (const std::string& l : lines)
    if (!l.empty()) indent = std::min(indent, l.find_first_not_of(' '));
  std::string out;
  for (const std::string& l : lines) out += (l.empty() ? l : l.substr(indent)) + "\n";
  return out;
}

std::string number(double v) {
  std::ostringstream s;
  s.precision(12);
  s << v;
  return s.str();
}

// The folders of the sets this process compiled; removed when it exits, so test runs
// leave nothing behind in the temporary folder.
struct CompiledDirs {
  std::vector<std::string> dirs;
  ~CompiledDirs() {
    std::error_code ec;
    for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
  }
};

std::string fresh_dir() {
  static CompiledDirs compiled;
  static int serial = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "none";
  for (char& c : test)
    if (c == '/') c = '_';  // parameterised tests
  const std::string dir =
      ::testing::TempDir() + "drawn_" + test + "_" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  compiled.dirs.push_back(dir);
  return dir;
}

}  // namespace

mapc::MapPoint DrawnSet::at(char node) const {
  auto it = map.nodes.find(node);
  if (it == map.nodes.end()) {
    ADD_FAILURE() << "node " << node << " is not drawn";
    return {};
  }
  return it->second;
}

DrawnMap::DrawnMap(std::string drawing, std::vector<std::pair<std::string, Road>> roads, Options options)
    : drawing_(std::move(drawing)), roads_(std::move(roads)), options_(std::move(options)) {}

DrawnMap::DrawnMap(std::string drawing, std::string table, Options options)
    : drawing_(std::move(drawing)), table_(std::move(table)), options_(std::move(options)) {}

std::string DrawnMap::text() const {
  std::string t = "origin " + number(options_.lon) + " " + number(options_.lat) + "\n";
  t += "scale " + number(options_.metres_x) + " " + number(options_.metres_y) + "\n";
  t += "version " + options_.version + "\n";
  t += "map:\n" + dedent(drawing_) + "roads:\n";
  if (!table_.empty()) return t + dedent(table_);
  t += "| nodes | name | class | oneway | ref | speed |\n";
  for (const auto& [nodes, r] : roads_) {
    for (const std::string* field : {&nodes, &r.name, &r.road_class, &r.oneway, &r.ref})
      if (field->find_first_of("|#\n") != std::string::npos)
        ADD_FAILURE() << "road " << nodes << ": '|', '#' and line breaks cannot stand in a table cell";
    t += "| " + nodes + " | " + r.name + " | " + r.road_class + " | " + r.oneway + " | " + r.ref + " | " +
         (r.speed ? std::to_string(r.speed) : "") + " |\n";
  }
  return t;
}

mapc::SketchMap DrawnMap::parse() const {
  mapc::SketchMap sm;
  std::string err;
  EXPECT_TRUE(mapc::parse_sketch(text(), sm, err)) << err << "\n" << text();
  return sm;
}

DrawnSet DrawnMap::compile(const std::string& dir) const {
  DrawnSet set;
  std::string err;
  if (!mapc::parse_sketch(text(), set.map, err)) {
    ADD_FAILURE() << err << "\n" << text();
    return set;
  }
  const std::string out = dir.empty() ? fresh_dir() : dir;
  mapc::WriteOptions opt;
  opt.version = set.map.model.version;
  opt.road_network = true;
  if (options_.max_road_records) opt.limits.max_road_records = options_.max_road_records;
  opt.tolls = options_.tolls;
  mapc::CompileStats stats;
  if (!mapc::compile_model(set.map.model, out, opt, stats, err)) {
    ADD_FAILURE() << "compiling the drawn map: " << err;
    return set;
  }
  set.dir = out;
  return set;
}

}  // namespace drawn
