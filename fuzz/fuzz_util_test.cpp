// The fuzz targets' sparse file form: a file written in it by the seed writer
// expands to the same bytes, a following input leaves nothing of the last one
// behind, and damaged forms stay within the file and the write budget.
#include "fuzz_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Put32(std::vector<uint8_t> v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  return v;
}

// {u32 offset, u16 length, u16 repeats, bytes}
std::vector<uint8_t> WithRun(std::vector<uint8_t> v, uint32_t at, const std::vector<uint8_t>& bytes, uint16_t repeats,
                             uint16_t stated_len = 0xFFFF) {
  v = Put32(std::move(v), at);
  const uint16_t len = stated_len == 0xFFFF ? static_cast<uint16_t>(bytes.size()) : stated_len;
  v.push_back(static_cast<uint8_t>(len)), v.push_back(static_cast<uint8_t>(len >> 8));
  v.push_back(static_cast<uint8_t>(repeats)), v.push_back(static_cast<uint8_t>(repeats >> 8));
  v.insert(v.end(), bytes.begin(), bytes.end());
  return v;
}

TEST(SparseFile, FilesComeBackAsTheyWere) {
  // An index-like file: a header, a table of one record over and over, a
  // zero table with a few entries, and a tail of bytes without zeros.
  std::vector<uint8_t> table_file(300000, 0);
  for (size_t i = 0; i < 100; ++i) table_file[i] = static_cast<uint8_t>(i + 1);
  for (size_t r = 0; r < 9000; ++r) table_file[1000 + 20 * r] = table_file[1001 + 20 * r] = 0xFF;
  table_file[200000] = 7, table_file[200013] = 9, table_file[250000] = 1;
  for (size_t i = 299000; i < table_file.size(); ++i) table_file[i] = static_cast<uint8_t>(i % 251 + 1);
  std::vector<uint8_t> tail_zeros(70000, 0);
  tail_zeros[3] = 1;
  const std::vector<std::vector<uint8_t>> files = {table_file, tail_zeros, {}, {5}, std::vector<uint8_t>(9, 4)};
  fuzz::SparseFile sparse(1 << 20);
  for (const auto& f : files) {
    const std::vector<uint8_t> form = fuzz::SparseFile::Of(f);
    EXPECT_EQ(sparse.Expand(form.data(), form.size()).ToVector(), f) << f.size();
  }
  EXPECT_LT(fuzz::SparseFile::Of(table_file).size(), 2000u) << "the repeated record is one run";
}

TEST(SparseFile, AnInputLeavesNothingOfTheLastOne) {
  fuzz::SparseFile sparse(4096);
  const std::vector<uint8_t> first = WithRun(WithRun(Put32({}, 1000), 10, {1, 2, 3}, 2), 900, {9}, 0);
  const std::vector<uint8_t> a = sparse.Expand(first.data(), first.size()).ToVector();
  ASSERT_EQ(a.size(), 1000u);
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + 10, a.begin() + 20), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 0}));
  EXPECT_EQ(a[900], 9);
  const std::vector<uint8_t> second = Put32({}, 1000);
  EXPECT_EQ(sparse.Expand(second.data(), second.size()).ToVector(), std::vector<uint8_t>(1000, 0));
  const std::vector<uint8_t> smaller = WithRun(Put32({}, 20), 18, {7, 7, 7, 7}, 0);
  EXPECT_EQ(sparse.Expand(smaller.data(), smaller.size()).ToVector(),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}));
  // A larger file again: its bytes past the smaller one's end are zero too.
  const std::vector<uint8_t> larger = WithRun(Put32({}, 1000), 500, {5}, 0);
  std::vector<uint8_t> want(1000, 0);
  want[500] = 5;
  EXPECT_EQ(sparse.Expand(larger.data(), larger.size()).ToVector(), want);
}

TEST(SparseFile, DamagedFormsStayInTheFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> form;
    size_t size;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // expected non-zero bytes
  } cases[] = {
      {"no size", {1, 2}, 0, {}},
      {"a size beyond the largest file", Put32({}, 0xFFFFFFFF), 4096, {}},
      {"a run past the end", WithRun(Put32({}, 100), 98, {1, 2, 3}, 0), 100, {{98, 1}, {99, 2}}},
      {"a run that starts past the end", WithRun(Put32({}, 100), 100, {1}, 0), 100, {}},
      {"repeats past the end",
       WithRun(Put32({}, 100), 95, {1, 2}, 0xFFFF),
       100,
       {{95, 1}, {96, 2}, {97, 1}, {98, 2}, {99, 1}}},
      {"a length beyond the input",
       WithRun(Put32({}, 100), 4, {6, 6}, 3, 50),
       100,
       {{4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {10, 6}, {11, 6}}},
      {"a cut run head", Put32(Put32({}, 100), 3), 100, {}},
  };
  fuzz::SparseFile sparse(4096);
  for (const Case& c : cases) {
    std::vector<uint8_t> want(c.size, 0);
    for (const auto& [at, v] : c.bytes) want[at] = v;
    EXPECT_EQ(sparse.Expand(c.form.data(), c.form.size()).ToVector(), want) << c.what;
  }
  // Runs that repeat over the whole file again and again stop at twice its size.
  std::vector<uint8_t> form = Put32({}, 4096);
  for (int i = 0; i < 100; ++i) form = WithRun(std::move(form), 0, {static_cast<uint8_t>(i + 1)}, 0xFFFF);
  const std::vector<uint8_t> f = sparse.Expand(form.data(), form.size()).ToVector();
  EXPECT_EQ(f, std::vector<uint8_t>(4096, 2)) << "the third run is not written";
}

TEST(SparseFile, BundlesCarrySparseFilesUnderTheirNames) {
  std::vector<uint8_t> big(100000, 0);
  big[5] = 3, big[99999] = 4;
  std::vector<uint8_t> bundle;
  fuzz::AddToBundle(bundle, "PLAIN.BIN", {1, 2});
  fuzz::AddToBundle(bundle, "BIG.QVD.sparse", fuzz::SparseFile::Of(big));
  fuzz::AddToBundle(bundle, ".sparse", {9});
  std::vector<fuzz::BundleFile> files = fuzz::ParseBundle(bundle.data(), bundle.size());
  fuzz::ExpandSparse(files);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "PLAIN.BIN");
  EXPECT_EQ(files[1].name, "BIG.QVD");
  EXPECT_EQ(std::vector<uint8_t>(files[1].data, files[1].data + files[1].size), big);
  EXPECT_EQ(files[2].name, ".sparse") << "a name that is only the suffix is a plain file";
}

// Every file below dir with its bytes, folders as "name/" with no bytes.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string rel = e.path().lexically_relative(dir).generic_string();
    if (e.is_directory()) {
      out[rel + "/"] = "";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    out[rel] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

// A bundle written over the folder of the last one leaves the folder exactly
// as a fresh folder with the bundle written into it.
TEST(BundleFolder, EachInputLeavesWhatAFreshFolderWouldHold) {
  using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
  const std::vector<Files> inputs = {
      {{"MAP.QVD", {1, 2, 3}}, {"PATCHES/P1.BIN", {4}}, {"nvdd_01/A.QVD", {5, 5}}},
      {{"MAP.QVD", {9}}, {"PATCHES/P2.BIN", {6, 6, 6}}},  // a file shrinks, one goes, a folder empties
      {{"PATCHES", {7}}, {"MAP.QVD/INNER", {8}}},         // files where folders were, and the reverse
      {{"A", {1}}, {"A/B", {2}}},                         // names that clash: the fresh folder's order decides
      {{"A", {3}}, {"A", {4}}},                           // a name twice: the last bytes
      {},                                                 // nothing at all
      {{"MAP.QVD", {1, 2, 3}}, {"PATCHES/P1.BIN", {4}}},
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::vector<uint8_t> bundle;
    for (const auto& [name, bytes] : inputs[i]) fuzz::AddToBundle(bundle, name, bytes);
    std::string dir;
    fuzz::WriteBundleInPlace("bundle_kept", bundle.data(), bundle.size(), &dir);
    const std::string fresh = fuzz::FreshDir("bundle_fresh");
    fuzz::WriteBundle(fresh, bundle.data(), bundle.size());
    EXPECT_EQ(Tree(dir), Tree(fresh)) << "input " << i;
  }
}

// Files the code under test makes itself stay from input to input when named
// as kept; a bundle that carries one writes it, and other strays still go.
TEST(BundleFolder, KeptFilesStayUntilABundleCarriesThem) {
  const std::vector<std::string> keep = {"TABLE.CDX"};
  std::string dir;
  fuzz::WriteBundleInPlace("bundle_keep", nullptr, 0, &dir, keep);
  fuzz::WriteFile(dir + "/TABLE.CDX", {1, 2});
  fuzz::WriteFile(dir + "/OTHER.BIN", {3});
  std::vector<uint8_t> bundle;
  fuzz::AddToBundle(bundle, "MAP.QVD", {4});
  fuzz::WriteBundleInPlace("bundle_keep", bundle.data(), bundle.size(), &dir, keep);
  using Tree_ = std::map<std::string, std::string>;
  EXPECT_EQ(Tree(dir), (Tree_{{"MAP.QVD", "\x04"}, {"TABLE.CDX", std::string("\x01\x02")}}));
  fuzz::AddToBundle(bundle, "TABLE.CDX", {5});
  fuzz::WriteBundleInPlace("bundle_keep", bundle.data(), bundle.size(), &dir, keep);
  EXPECT_EQ(Tree(dir), (Tree_{{"MAP.QVD", "\x04"}, {"TABLE.CDX", "\x05"}}));
}

// Bundles of several sets of names, written through two kept folders: each
// input leaves its folder as a fresh folder with the bundle in it would be,
// the set written before comes back to its own folder, and a set met before
// takes over the folder used longest ago.
TEST(BundleFolders, EachSetFindsItsFolderAsAFreshFolderWouldHoldIt) {
  using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
  struct Input {
    Files files;
    int folder;  // which of the two folders the input is written to
  };
  const std::vector<Input> inputs = {
      {{{"MAP.QVD", {1, 2, 3}}, {"PATCHES/P1.BIN", {4}}, {"nvdd_01/A.QVD", {5, 5}}}, 0},
      {{{"MAP.QVD", {9}}, {"PATCHES/P2.BIN", {6, 6, 6}}}, 1},
      {{{"MAP.QVD", {1, 2}}, {"PATCHES/P1.BIN", {4}}, {"nvdd_01/A.QVD", {5, 5}}}, 0},  // the first set again
      {{{"PATCHES", {7}}, {"MAP.QVD/INNER", {8}}}, 1},  // files where folders were, and the reverse
      {{{"A", {1}}, {"A/B", {2}}}, 0},                   // names that clash: the fresh folder's order decides
      {{{"A", {3}}, {"A", {4}}}, 1},                     // a name twice: the last bytes
      {{}, 0},                                           // nothing at all
      {{{"PATCHES", {7}}, {"MAP.QVD/INNER", {8}}}, 1},   // after a clash the folder is made anew
      {{{"MAP.QVD", {9}}, {"PATCHES/P2.BIN", {6}}}, 0},  // the folder used longest ago
      {{}, 1},
  };
  fuzz::BundleFolders folders("bundle_set", 2, 1 << 20);
  std::string dirs[2];
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::vector<uint8_t> bundle;
    for (const auto& [name, bytes] : inputs[i].files) fuzz::AddToBundle(bundle, name, bytes);
    std::string dir;
    folders.Write(bundle.data(), bundle.size(), &dir);
    std::string& expected = dirs[inputs[i].folder];
    if (expected.empty()) expected = dir;
    EXPECT_EQ(dir, expected) << "input " << i;
    const std::string fresh = fuzz::FreshDir("bundle_set_fresh");
    fuzz::WriteBundle(fresh, bundle.data(), bundle.size());
    EXPECT_EQ(Tree(dir), Tree(fresh)) << "input " << i;
  }
  EXPECT_NE(dirs[0], dirs[1]);
}

// A file whose bytes are those its folder holds is not written again; other
// bytes are, and so are the files of a folder that the byte budget gave up.
TEST(BundleFolders, OnlyChangedFilesAreWritten) {
  fuzz::BundleFolders folders("bundle_unchanged", 2, 5);
  auto write = [&folders](const std::vector<uint8_t>& map, const std::vector<uint8_t>& cells) {
    std::vector<uint8_t> bundle;
    fuzz::AddToBundle(bundle, "MAP.QVD", map);
    fuzz::AddToBundle(bundle, "CELLS.BIN", cells);
    std::string dir;
    folders.Write(bundle.data(), bundle.size(), &dir);
    return dir;
  };
  using Tree_ = std::map<std::string, std::string>;
  const std::string dir = write({1, 2}, {3});
  // Changed behind the writer's back, so that a rewrite shows.
  fuzz::WriteFile(dir + "/MAP.QVD", {7});
  fuzz::WriteFile(dir + "/CELLS.BIN", {7});
  EXPECT_EQ(write({1, 2}, {4}), dir);
  EXPECT_EQ(Tree(dir), (Tree_{{"MAP.QVD", "\x07"}, {"CELLS.BIN", "\x04"}}));
  // Another set of five bytes takes the other folder, and the first folder goes.
  std::vector<uint8_t> bundle;
  fuzz::AddToBundle(bundle, "OTHER.QVD", {1, 2, 3, 4, 5});
  std::string other;
  folders.Write(bundle.data(), bundle.size(), &other);
  EXPECT_NE(other, dir);
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(write({1, 2}, {4}), dir);
  EXPECT_EQ(Tree(dir), (Tree_{{"MAP.QVD", std::string("\x01\x02")}, {"CELLS.BIN", "\x04"}}));
}

}  // namespace

// Of a file that changed, only the blocks that differ are written, and its end
// moves to the new size: a block changed behind the writer's back stays so
// until an input changes that block.
TEST(BundleFolders, OnlyChangedBlocksAreWritten) {
  fuzz::BundleFolders folders("bundle_blocks", 1, 1 << 20);
  auto write = [&folders](const std::vector<uint8_t>& map) {
    std::vector<uint8_t> bundle;
    fuzz::AddToBundle(bundle, "MAP.QVD", map);
    std::string dir;
    folders.Write(bundle.data(), bundle.size(), &dir);
    return dir + "/MAP.QVD";
  };
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  std::vector<uint8_t> map(3 * 4096 + 100, 1);
  const std::string path = write(map);
  std::vector<uint8_t> behind = map;
  behind[10] = 9;  // block 0
  fuzz::WriteFile(path, behind);
  map[2 * 4096 + 5] = 2;  // block 2
  map.push_back(3);
  write(map);
  std::vector<uint8_t> expected = map;
  expected[10] = 9;
  EXPECT_EQ(read(path), expected);
  map.resize(4096);  // cut inside the changed file's first block
  map[10] = 4;
  write(map);
  EXPECT_EQ(read(path), map);
}
