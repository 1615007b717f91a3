// Unit paths on a temporary device tree: mapping, case-insensitive resolution,
// fopen mode letters, enumeration with wildcards, file operations and the safe
// replacement of written files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/platform.h"
#include "platform/process_end.h"

namespace {

namespace fs = std::filesystem;

void write_text(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct DeviceTree : ::testing::Test {
  void SetUp() override {
    root = dir.path() + "/device";
    write_text(root + "/Storage Card/NaviResFile/X.QVD", "qvd");
    write_text(root + "/WINDOWS/SYSINFO.TXT", "SID=V5D003G004\n");
    write_text(root + "/SDMEM/logos/a.txt", "a");
    write_text(root + "/SDMEM/logos/B.TXT", "bb");
    write_text(root + "/SDMEM/logos/c.dat", "ccc");
    write_text(root + "/SDMEM/logos/noext", "");
    write_text(root + "/SDMEM/logos/.hidden", "");
    fs::create_directories(root + "/SDMEM/logos/Sub");
    plat::InitOptions o;
    o.device_root = root.c_str();
    plat::init(&o);
    plat::clear_mounts();
  }
  void TearDown() override { plat::clear_mounts(); }
  plat_test::TempDir dir;
  std::string root;
};

using PlatformPaths = DeviceTree;
using PlatformFiles = DeviceTree;
using PlatformFind = DeviceTree;
using PlatformSafeFile = DeviceTree;

// Folder listings are kept between lookups; every change of a folder's entries
// made by anyone (here behind the platform's back) must still be seen.
TEST_F(PlatformPaths, KeptFolderListingsFollowChangesToTheFolder) {
  const std::string logos = root + "/SDMEM/logos";
  // A listing is kept only once the folder has been unchanged for a while.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(plat::to_host_path("\\sdmem\\logos\\b.txt"), logos + "/B.TXT");
  EXPECT_EQ(plat::to_host_path("\\sdmem\\logos\\new.dat"), logos + "/new.dat");
  const struct {
    const char* step;
    std::function<void()> change;
    const char* asked;
    const char* host;
  } steps[] = {
      {"create", [&] { write_text(logos + "/NEW.DAT", "n"); }, "\\sdmem\\logos\\new.dat", "/NEW.DAT"},
      {"rename", [&] { fs::rename(logos + "/NEW.DAT", logos + "/Newer.Dat"); }, "\\sdmem\\logos\\NEWER.DAT",
       "/Newer.Dat"},
      {"delete", [&] { fs::remove(logos + "/Newer.Dat"); }, "\\sdmem\\logos\\newer.dat", "/newer.dat"},
      {"case", [&] { fs::rename(logos + "/B.TXT", logos + "/b.Txt"); }, "\\sdmem\\logos\\B.TXT", "/b.Txt"},
  };
  for (const auto& s : steps) {
    s.change();
    EXPECT_EQ(plat::to_host_path(s.asked), logos + s.host) << s.step;
  }
}

// A listing is kept too once the clock has moved on a few milliseconds past
// the folder's last change; the next change, made at once, is still seen.
TEST_F(PlatformPaths, ListingsKeptSoonAfterAChangeFollowTheNextChange) {
  const std::string logos = root + "/SDMEM/logos";
  const struct {
    const char* step;
    std::function<void()> change;
    const char* asked;
    const char* host;
  } steps[] = {
      {"create", [&] { write_text(logos + "/NEW.DAT", "n"); }, "\\sdmem\\logos\\new.dat", "/NEW.DAT"},
      {"rename", [&] { fs::rename(logos + "/NEW.DAT", logos + "/Newer.Dat"); }, "\\sdmem\\logos\\NEWER.DAT",
       "/Newer.Dat"},
      {"case", [&] { fs::rename(logos + "/Newer.Dat", logos + "/newer.DAT"); }, "\\sdmem\\logos\\NEWER.DAT",
       "/newer.DAT"},
      {"delete", [&] { fs::remove(logos + "/newer.DAT"); }, "\\sdmem\\logos\\NEWER.DAT", "/NEWER.DAT"},
  };
  for (const auto& s : steps) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A miss lists the folder, now a few clock ticks after its last change.
    EXPECT_EQ(plat::to_host_path("\\sdmem\\logos\\none.dat"), logos + "/none.dat") << s.step;
    s.change();
    EXPECT_EQ(plat::to_host_path(s.asked), logos + s.host) << s.step;
  }
}

TEST_F(PlatformPaths, UnitPathsMapUnderDeviceRootWithoutRegardToCase) {
  const struct {
    const char* unit;
    const char* host;  // below the device root
  } cases[] = {
      {"\\Storage Card\\NaviResFile\\x.qvd", "/Storage Card/NaviResFile/X.QVD"},
      {"\\STORAGE CARD\\naviresfile\\X.Qvd", "/Storage Card/NaviResFile/X.QVD"},
      {"\\windows\\sysinfo.txt", "/WINDOWS/SYSINFO.TXT"},
      {"/WINDOWS/SYSINFO.TXT", "/WINDOWS/SYSINFO.TXT"},  // slashes, no such host folder
      {"\\windows\\New File.txt", "/WINDOWS/New File.txt"},  // missing file keeps its spelling
      {"\\NoSuch\\Deeper\\x", "/NoSuch/Deeper/x"},
      // A folder missing as written below folders that are there as written.
      {"\\SDMEM\\logos\\SUB\\new.txt", "/SDMEM/logos/Sub/new.txt"},
      {"\\SDMEM\\logos\\Missing\\Deeper\\x", "/SDMEM/logos/Missing/Deeper/x"},
      {"\\sdmem\\LOGOS\\sub\\B.txt", "/SDMEM/logos/Sub/B.txt"},
      {"\\SDMEM\\logos\\..\\LOGOS\\.\\a.TXT", "/SDMEM/logos/a.txt"},
      {"\\..\\..\\WINDOWS\\sysinfo.txt", "/WINDOWS/SYSINFO.TXT"},  // ".." never leaves the root
      {"\\SDMEM\\..\\..\\..\\etc\\passwd", "/etc/passwd"},
      {"\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::to_host_path(c.unit), root + c.host) << c.unit;
  EXPECT_EQ(plat::to_host_path(u"\\Windows\\SysInfo.txt"), root + "/WINDOWS/SYSINFO.TXT");
  // Host paths stay host paths, resolved without regard to case below the root.
  EXPECT_EQ(plat::to_host_path((root + "\\windows\\sysinfo.txt").c_str()), root + "/WINDOWS/SYSINFO.TXT");
  // In slash form: the last name is matched in its folder, a missing name
  // keeps its spelling, and a folder that is not there as written is matched
  // component by component.
  EXPECT_EQ(plat::to_host_path((root + "/WINDOWS/SYSINFO.TXT").c_str()), root + "/WINDOWS/SYSINFO.TXT");
  EXPECT_EQ(plat::to_host_path((root + "/WINDOWS/sysinfo.txt").c_str()), root + "/WINDOWS/SYSINFO.TXT");
  EXPECT_EQ(plat::to_host_path((root + "/WINDOWS/None.txt").c_str()), root + "/WINDOWS/None.txt");
  EXPECT_EQ(plat::to_host_path((root + "/windows/sysinfo.txt").c_str()), root + "/WINDOWS/SYSINFO.TXT");
  EXPECT_EQ(plat::to_host_path((root + "//WINDOWS/sysinfo.txt").c_str()), root + "/WINDOWS/SYSINFO.TXT");
  EXPECT_EQ(plat::to_host_path((root + "/SDMEM/logos/SUB/Deeper/x").c_str()), root + "/SDMEM/logos/Sub/Deeper/x");
  EXPECT_EQ(plat::to_host_path("/tmp"), "/tmp");
  EXPECT_EQ(plat::to_host_path(""), "");
}

// More folders than the kept listings hold, each looked through twice: a
// folder whose listing gave its place to another's is read again, and no
// folder answers with another's names.
TEST_F(PlatformPaths, MoreFoldersThanKeptListingsResolveTheirOwnNames) {
  constexpr int kFolders = 300;
  for (int i = 0; i < kFolders; ++i)
    write_text(root + "/many/F" + std::to_string(i) + "/Name" + std::to_string(i) + ".TXT", "x");
  // The folders' times settle before their listings are kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kFolders; ++i) {
      const std::string folder = root + "/many/F" + std::to_string(i) + "/";
      EXPECT_EQ(plat::to_host_path((folder + "name" + std::to_string(i) + ".txt").c_str()),
                folder + "Name" + std::to_string(i) + ".TXT")
          << pass << " " << i;
      EXPECT_EQ(plat::to_host_path((folder + "name" + std::to_string(i + 1) + ".txt").c_str()),
                folder + "name" + std::to_string(i + 1) + ".txt")
          << pass << " " << i;
    }
}

TEST_F(PlatformPaths, UnitNamesOfHostPathsAndMounts) {
  EXPECT_EQ(plat::to_unit_path(root + "/WINDOWS/SYSINFO.TXT"), "\\WINDOWS\\SYSINFO.TXT");
  EXPECT_EQ(plat::to_unit_path(root), "\\");
  EXPECT_EQ(plat::to_unit_path("/usr/lib"), "/usr/lib");
  EXPECT_EQ(plat::to_unit_path(root + "x/y"), root + "x/y");  // a sibling that shares the prefix
  // A mount sends a unit root elsewhere, both ways.
  const std::string card = dir.path() + "/card";
  write_text(card + "/Data.bin", "d");
  plat::add_mount("\\Storage Card", card.c_str());
  EXPECT_EQ(plat::to_host_path("\\storage card\\DATA.BIN"), card + "/Data.bin");
  EXPECT_EQ(plat::to_unit_path(card + "/Data.bin"), "\\Storage Card\\Data.bin");
}

TEST_F(PlatformFiles, OpenAcceptsTheUnitsModeLetters) {
  const struct {
    const char* mode;
    bool opens;
  } cases[] = {{"r", true}, {"rb", true}, {"rt", true}, {"rc", true}, {"r+b", true}, {"rbc", true},
               {"q", false}, {"", false}, {"rz", false}, {"br", false}};
  for (const auto& c : cases) {
    FILE* f = plat::file_open("\\windows\\SYSINFO.txt", c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << c.mode;
    if (f != nullptr) fclose(f);
  }
  FILE* w = plat::file_open("\\Windows\\Out.bin", "wbc");
  ASSERT_NE(w, nullptr);
  fwrite("hello", 1, 5, w);
  EXPECT_EQ(plat::file_size(w), 5);
  fclose(w);
  EXPECT_EQ(read_text(root + "/WINDOWS/Out.bin"), "hello");
  FILE* r = plat::file_open(u"\\WINDOWS\\OUT.BIN", u"rt");
  ASSERT_NE(r, nullptr);
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, 8, r), 5u);
  EXPECT_EQ(fseek(r, 1, SEEK_SET), 0);
  EXPECT_EQ(ftell(r), 1);
  fclose(r);
  EXPECT_EQ(plat::file_open("\\WINDOWS\\missing.bin", "rb"), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorFileNotFound);
  EXPECT_EQ(plat::file_open("\\WINDOWS", "rb"), nullptr);  // a folder is no file
  // The same through host paths in slash form: a missing file does not open
  // for reading, is made for writing and then opens in any case; a name in
  // a missing folder is not found either.
  const std::string host = root + "/WINDOWS/";
  for (const char* mode : {"rb", "r+b"}) {
    EXPECT_EQ(plat::file_open((host + "later.bin").c_str(), mode), nullptr) << mode;
    EXPECT_EQ(plat::last_error(), plat::kErrorFileNotFound) << mode;
  }
  EXPECT_EQ(plat::file_open((root + "/NOSUCH/later.bin").c_str(), "rb"), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorFileNotFound);
  FILE* made = plat::file_open((host + "later.bin").c_str(), "wb");
  ASSERT_NE(made, nullptr);
  fclose(made);
  FILE* again = plat::file_open((host + "LATER.BIN").c_str(), "rb");
  EXPECT_NE(again, nullptr);
  if (again != nullptr) fclose(again);
}

// Host paths in slash form opened for reading: a file there as written, or
// under another case of its name or of any folder on the way, opens with its
// own bytes; a name not there in any case, a folder, and a name below a
// file do not.
TEST_F(PlatformFiles, HostPathsOpenForReadingWithoutRegardToCase) {
  write_text(root + "/SDMEM/logos/Sub/Deep.bin", "deep");
  const struct {
    const char* below_root;
    const char* bytes;  // nullptr: does not open
  } cases[] = {
      {"/SDMEM/logos/B.TXT", "bb"},       {"/SDMEM/logos/b.txt", "bb"},
      {"/sdmem/LOGOS/b.Txt", "bb"},       {"/SDMEM/logos/SUB/deep.BIN", "deep"},
      {"/sdmem/logos/sub/Deep.bin", "deep"}, {"/SDMEM/logos/none.bin", nullptr},
      {"/SDMEM/NoSuch/Deep.bin", nullptr}, {"/SDMEM/logos/Sub", nullptr},
      {"/SDMEM/logos/c.dat/x", nullptr},
  };
  for (const char* mode : {"rb", "r+b"})
    for (const auto& c : cases) {
      FILE* f = plat::file_open((root + c.below_root).c_str(), mode);
      if (c.bytes == nullptr) {
        EXPECT_EQ(f, nullptr) << c.below_root << " " << mode;
      } else {
        ASSERT_NE(f, nullptr) << c.below_root << " " << mode;
        char buf[16] = {};
        EXPECT_EQ(std::string(buf, fread(buf, 1, sizeof buf, f)), c.bytes) << c.below_root;
      }
      if (f != nullptr) fclose(f);
    }
}

TEST_F(PlatformFiles, SizesAttributesRenameDeleteAndFolders) {
  EXPECT_EQ(plat::file_size("\\sdmem\\LOGOS\\c.DAT"), 3);
  EXPECT_EQ(plat::file_size("\\sdmem\\LOGOS\\none"), -1);
  EXPECT_EQ(plat::file_size("\\sdmem\\LOGOS"), -1);
  EXPECT_TRUE(plat::directory_exists("\\sdmem\\logos\\sub"));
  EXPECT_TRUE(plat::file_exists("\\SDMEM\\LOGOS\\B.txt"));
  EXPECT_EQ(plat::file_attributes("\\sdmem\\logos\\.HIDDEN") & plat::kAttributeHidden, plat::kAttributeHidden);
  EXPECT_EQ(plat::file_attributes("\\sdmem\\logos\\c.dat"), plat::kAttributeNormal);
  EXPECT_EQ(plat::file_attributes("\\nothing"), plat::kInvalidAttributes);

  // The unit's rename refuses an existing target; the replacing one does not.
  EXPECT_FALSE(plat::rename_file("\\sdmem\\logos\\a.txt", "\\SDMEM\\logos\\b.txt"));
  EXPECT_EQ(plat::last_error(), plat::kErrorAlreadyExists);
  EXPECT_TRUE(plat::rename_file("\\sdmem\\logos\\a.txt", "\\SDMEM\\logos\\d.txt"));
  EXPECT_EQ(read_text(root + "/SDMEM/logos/d.txt"), "a");
  EXPECT_TRUE(plat::rename_file_replace("\\sdmem\\logos\\d.txt", "\\SDMEM\\logos\\b.txt"));
  EXPECT_EQ(read_text(root + "/SDMEM/logos/B.TXT"), "a");
  // A change of case only.
  EXPECT_TRUE(plat::rename_file("\\sdmem\\logos\\c.dat", "\\SDMEM\\logos\\C.DAT"));
  EXPECT_TRUE(fs::exists(root + "/SDMEM/logos/C.DAT"));

  EXPECT_TRUE(plat::copy_file("\\sdmem\\logos\\C.dat", "\\sdmem\\logos\\copy.dat", true));
  EXPECT_FALSE(plat::copy_file("\\sdmem\\logos\\C.dat", "\\sdmem\\logos\\COPY.dat", true));
  EXPECT_EQ(read_text(root + "/SDMEM/logos/copy.dat"), "ccc");

  EXPECT_TRUE(plat::delete_file("\\SDMEM\\LOGOS\\COPY.DAT"));
  EXPECT_FALSE(plat::delete_file("\\SDMEM\\LOGOS\\COPY.DAT"));
  EXPECT_FALSE(plat::delete_file("\\SDMEM\\LOGOS\\sub"));

  EXPECT_TRUE(plat::create_directory("\\sdmem\\logos\\New"));
  EXPECT_FALSE(plat::create_directory("\\sdmem\\LOGOS\\new"));
  EXPECT_EQ(plat::last_error(), plat::kErrorAlreadyExists);
  EXPECT_FALSE(plat::create_directory("\\sdmem\\none\\deeper"));
  EXPECT_TRUE(plat::create_directories("\\sdmem\\none\\deeper"));
  EXPECT_TRUE(fs::is_directory(root + "/SDMEM/none/deeper"));
  EXPECT_FALSE(plat::remove_directory("\\sdmem\\none"));
  EXPECT_EQ(plat::last_error(), plat::kErrorDirNotEmpty);
  EXPECT_TRUE(plat::remove_directory("\\sdmem\\none\\DEEPER"));
}

std::vector<std::string> names(const char* pattern) {
  std::vector<std::string> out;
  for (const plat::FindData& d : plat::list_directory(pattern)) out.push_back(d.name);
  return out;
}

TEST_F(PlatformFind, WildcardsMatchWithoutRegardToCase) {
  using V = std::vector<std::string>;
  EXPECT_EQ(names("\\sdmem\\LOGOS\\*.*"), (V{".hidden", "a.txt", "B.TXT", "c.dat", "noext", "Sub"}));
  EXPECT_EQ(names("\\sdmem\\LOGOS\\*"), (V{".hidden", "a.txt", "B.TXT", "c.dat", "noext", "Sub"}));
  EXPECT_EQ(names("\\sdmem\\logos\\*.txt"), (V{"a.txt", "B.TXT"}));
  EXPECT_EQ(names("\\sdmem\\logos\\?.DAT"), (V{"c.dat"}));
  EXPECT_EQ(names("\\sdmem\\logos\\??.dat"), V{});
  EXPECT_EQ(names("\\sdmem\\logos\\NO*"), (V{"noext"}));
  EXPECT_EQ(names("\\sdmem\\logos\\b.txt"), (V{"B.TXT"}));
  EXPECT_EQ(names("\\*.*"), (V{"SDMEM", "Storage Card", "WINDOWS"}));
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*a*b", "xbYa", false}, {"*a*b", "xaAB", true}, {"a?c", "abc", true}, {"a?c", "ac", false},
               {"*.qvd", "SYSINFO.QVD", true}, {"*.qvd", "qvd", false}, {"?", "\xE4\xB8\xAD", true},
               {"**x", "x", true}, {"*.*", "noext", true}};
  for (const auto& c : cases) EXPECT_EQ(plat::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(PlatformNames, SameNameIgnoresOnlyAsciiCase) {
  using std::string_view_literals::operator""sv;
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {{"libqgl.so", "LIBQGL.SO", true},      {"Storage Card", "storage card", true},
               {"qgl.dll", "qgl.dl", false},          {"", "", true},
               {"a\0b"sv, "a\0B"sv, true},            {"libqgl.so\0x"sv, "libqgl.so", false},
               {"\xC3\x84", "\xC3\xA4", false},     {"[", "{", false}};
  for (const auto& c : cases) EXPECT_EQ(plat::same_name_ignoring_case(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(PlatformFind, FirstNextCloseAndErrors) {
  plat::FindData d;
  plat::FindState* f = plat::find_first(u"\\SDMEM\\logos\\*.*", &d);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(d.name, ".hidden");
  std::vector<std::string> seen{d.name};
  while (plat::find_next(f, &d)) {
    seen.push_back(d.name);
    if (d.name == "Sub") {
      EXPECT_NE(d.attributes & plat::kAttributeDirectory, 0u);
    }
    if (d.name == "c.dat") {
      EXPECT_EQ(d.size, 3u);
    }
  }
  EXPECT_EQ(plat::last_error(), plat::kErrorNoMoreFiles);
  EXPECT_EQ(seen.size(), 6u);
  plat::find_close(f);
  EXPECT_EQ(plat::find_first("\\SDMEM\\logos\\*.xyz", &d), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorFileNotFound);
  EXPECT_EQ(plat::find_first("\\SDMEM\\nothing\\*.*", &d), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorPathNotFound);
  EXPECT_EQ(plat::find_first("\\SDMEM\\logos\\", &d), nullptr);
}

TEST_F(PlatformSafeFile, ReplacesWholeOrKeepsTheOldFile) {
  const std::string target = root + "/WINDOWS/SYSINFO.TXT";
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", "SID=NEW\n", 8));
  EXPECT_EQ(read_text(target), "SID=NEW\n");
  {
    plat::SafeFile f;
    ASSERT_TRUE(f.open("\\windows\\sysinfo.txt"));
    fputs("half-written", f.stream());
    // Not committed: destroyed here.
  }
  EXPECT_EQ(read_text(target), "SID=NEW\n");
  plat::SafeFile g;
  ASSERT_TRUE(g.open("\\windows\\sysinfo.txt"));
  fputs("SID=LAST\n", g.stream());
  EXPECT_TRUE(g.commit());
  EXPECT_EQ(read_text(target), "SID=LAST\n");
  // No temporary file is left beside it.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(root + "/WINDOWS")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"SYSINFO.TXT"});
  // A folder that does not exist fails cleanly.
  EXPECT_FALSE(plat::write_file_safely("\\nofolder\\x.bin", "x", 1));

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::read_file("\\windows\\sysinfo.txt", &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "SID=LAST\n");
  EXPECT_TRUE(plat::set_aside_corrupt_file("\\windows\\sysinfo.txt"));
  EXPECT_EQ(read_text(target + ".bad"), "SID=LAST\n");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(plat::set_aside_corrupt_file("\\windows\\sysinfo.txt"));  // nothing to keep
}

// Saving the bytes a file already holds leaves that file as it is (no sync,
// no rename: the shutdown saves many unchanged files); other bytes, even of
// the same length, replace it.
TEST_F(PlatformSafeFile, TheSameBytesLeaveTheFileOtherBytesReplaceIt) {
  const std::string target = root + "/WINDOWS/SYSINFO.TXT";
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", "SID=ONE\n", 8));
  struct stat before {};
  ASSERT_EQ(0, ::stat(target.c_str(), &before));
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", "SID=ONE\n", 8));
  struct stat same {};
  ASSERT_EQ(0, ::stat(target.c_str(), &same));
  EXPECT_EQ(before.st_ino, same.st_ino) << "the unchanged file was replaced";
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", "SID=TWO\n", 8));
  struct stat other {};
  ASSERT_EQ(0, ::stat(target.c_str(), &other));
  EXPECT_NE(before.st_ino, other.st_ino);
  EXPECT_EQ(read_text(target), "SID=TWO\n");
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", "SID=TWO\nmore", 12));
  EXPECT_EQ(read_text(target), "SID=TWO\nmore");
  // Files longer than the compare's chunk: a change in the last byte is one.
  std::string big(40000, 'x');
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", big.data(), big.size()));
  struct stat long_before {};
  ASSERT_EQ(0, ::stat(target.c_str(), &long_before));
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", big.data(), big.size()));
  struct stat long_same {};
  ASSERT_EQ(0, ::stat(target.c_str(), &long_same));
  EXPECT_EQ(long_before.st_ino, long_same.st_ino);
  big.back() = 'y';
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", big.data(), big.size()));
  EXPECT_EQ(read_text(target), big);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(root + "/WINDOWS")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"SYSINFO.TXT"});
}

}  // namespace

namespace {

plat::SafeWriteStep g_failing = plat::SafeWriteStep::kWrite;
int FailStep(plat::SafeWriteStep step, const char*) { return step == g_failing ? ENOSPC : 0; }

// Every step of a safe replacement that fails (as on a full card) fails the
// replacement, whether through write_file_safely or a SafeFile stream, and
// leaves the old file and no temporary beside it.
TEST_F(PlatformSafeFile, AnyFailedStepKeepsTheOldFile) {
  const std::string target = root + "/WINDOWS/SYSINFO.TXT";
  const struct {
    const char* what;
    plat::SafeWriteStep step;
    bool whole;  // write_file_safely (else a SafeFile stream)
  } cases[] = {
      {"write", plat::SafeWriteStep::kWrite, true},   {"flush", plat::SafeWriteStep::kFlush, true},
      {"fsync", plat::SafeWriteStep::kSync, true},    {"rename", plat::SafeWriteStep::kRename, true},
      {"flush of a stream", plat::SafeWriteStep::kFlush, false},
      {"fsync of a stream", plat::SafeWriteStep::kSync, false},
      {"rename of a stream", plat::SafeWriteStep::kRename, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_failing = c.step;
    plat::set_safe_write_fault_hook(FailStep);
    bool ok = true;
    if (c.whole) {
      ok = plat::write_file_safely("\\windows\\sysinfo.txt", "SID=NEW\n", 8);
    } else {
      plat::SafeFile f;
      ASSERT_TRUE(f.open("\\windows\\sysinfo.txt"));
      fputs("SID=NEW\n", f.stream());
      ok = f.commit();
    }
    plat::set_safe_write_fault_hook(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_text(target), "SID=V5D003G004\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root + "/WINDOWS")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SYSINFO.TXT"});
  }
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", "SID=NEW\n", 8));
  EXPECT_EQ(read_text(target), "SID=NEW\n");
}

// The parameter files report a temporary file that could not be made apart
// from a failed write; the old file stays in both cases.
TEST_F(PlatformSafeFile, ReplacementTellsAMissingFolderFromAFailedWrite) {
  EXPECT_EQ(plat::replace_file_safely("\\windows\\nowhere\\x.bin", "x", 1), plat::SafeWrite::kNotOpened);
  g_failing = plat::SafeWriteStep::kWrite;
  plat::set_safe_write_fault_hook(FailStep);
  const plat::SafeWrite failed = plat::replace_file_safely("\\windows\\sysinfo.txt", "SID=NEW\n", 8);
  plat::set_safe_write_fault_hook(nullptr);
  EXPECT_EQ(failed, plat::SafeWrite::kFailed);
  EXPECT_EQ(read_text(root + "/WINDOWS/SYSINFO.TXT"), "SID=V5D003G004\n");
  EXPECT_EQ(plat::replace_file_safely("\\windows\\sysinfo.txt", "SID=NEW\n", 8), plat::SafeWrite::kDone);
  EXPECT_EQ(read_text(root + "/WINDOWS/SYSINFO.TXT"), "SID=NEW\n");
}

// What a writer killed before its commit left goes; a running writer's
// temporary, other names and other files' temporaries (with a name) stay.
TEST_F(PlatformSafeFile, StaleTemporariesAreRemoved) {
  const std::string folder = root + "/WINDOWS";
  plat::SafeFile open;
  ASSERT_TRUE(open.open("\\windows\\sysinfo.txt"));  // this process's, still being written
  write_text(folder + "/SYSINFO.TXT.tmp-999999999-3", "dead writer");
  write_text(folder + "/OTHER.BIN.tmp-999999999-1", "dead writer of another file");
  write_text(folder + "/SYSINFO.TXT.tmp-x-1", "not a temporary name");
  write_text(folder + "/SYSINFO.TXT.tmp", "the fixed name, written now");
  EXPECT_EQ(plat::remove_stale_temporaries("\\windows", "sysinfo.txt"), 1);
  EXPECT_FALSE(fs::exists(folder + "/SYSINFO.TXT.tmp-999999999-3"));
  EXPECT_TRUE(fs::exists(folder + "/OTHER.BIN.tmp-999999999-1"));
  EXPECT_EQ(plat::remove_stale_temporaries("\\windows"), 1);
  EXPECT_FALSE(fs::exists(folder + "/OTHER.BIN.tmp-999999999-1"));
  EXPECT_TRUE(fs::exists(folder + "/SYSINFO.TXT.tmp-x-1"));
  EXPECT_TRUE(fs::exists(folder + "/SYSINFO.TXT.tmp")) << "newer than this process";
  fputs("SID=OPEN\n", open.stream());
  EXPECT_TRUE(open.commit()) << "the running writer's temporary was left alone";
  EXPECT_EQ(read_text(folder + "/SYSINFO.TXT"), "SID=OPEN\n");
}

// The process's immediate end (the storage card taken out) while a file is
// being replaced on another thread: the end waits for the replacement, so the
// card holds the whole new file, not the old one or a part.
std::string g_atEnd;
std::string g_endTarget;
bool record_at_end(uint32_t, void*) {
  g_atEnd = read_text(g_endTarget);
  return true;
}

TEST_F(PlatformSafeFile, TheEndWaitsForAFileBeingReplaced) {
  g_endTarget = root + "/WINDOWS/SYSINFO.TXT";
  ASSERT_TRUE(plat::write_file_safely("\\windows\\sysinfo.txt", "SID=OLD\n", 8));
  std::atomic<bool> begun{false};
  std::thread saver([&] {
    plat::SafeFile f;
    const bool opened = f.open("\\windows\\sysinfo.txt");
    begun = true;
    ASSERT_TRUE(opened);
    fputs("SID=", f.stream());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fputs("SAVED\n", f.stream());
    EXPECT_TRUE(f.commit());
  });
  while (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  plat::process_set_end_hook(record_at_end, nullptr);
  EXPECT_TRUE(plat::process_end_self(0));
  plat::process_set_end_hook(nullptr, nullptr);
  saver.join();
  EXPECT_EQ(g_atEnd, "SID=SAVED\n") << "the file being saved was not on disk when the process ended";
}

}  // namespace
