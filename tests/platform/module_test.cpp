// Loading libraries by the unit's names from the program folder only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "child_process.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// A real library built by others: the system's zlib, copied under our names.
const char* kZlib = "/usr/lib/x86_64-linux-gnu/libz.so.1";

// The layout has the unit's root in device, the program folder Navi inside it, and a folder beside
// the root that must stay out of reach. Genuine libraries lie in all the places tried, so a
// refusal is not just a failure to load a broken file.
struct ProgramFolder : ::testing::Test {
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so no test works on a half-built
    // folder.
    if (!fs::exists(kZlib)) GTEST_SKIP() << "no system zlib to load";
    device = dir.path() + "/device";
    program = device + "/Navi";
    fs::create_directories(program + "/Plugins");
    fs::create_directories(dir.path() + "/outside");
    fs::copy_file(kZlib, program + "/Zlib.so");
    fs::copy_file(kZlib, program + "/Plugins/Packer.so");
    fs::copy_file(kZlib, dir.path() + "/outside/Evil.so");
    // The link itself lies in the program folder and has an allowed name; only following it shows
    // that the library is outside.
    fs::create_symlink(dir.path() + "/outside/Evil.so", program + "/Link.so");
    plat::InitOptions o;
    // Unit paths start at device_root: "\\Navi\\Zlib.so" stands for Navi/Zlib.so below device.
    o.device_root = device.c_str();
    o.program_dir = program.c_str();
    plat::init(&o);
  }
  plat_test::TempDir dir;
  std::string device, program;
};
using PlatformModule = ProgramFolder;

TEST(PlatformModuleName, MessagesNameTheSharedObjectThatIsLookedFor) {
  // Only the ending changes: ".dll" in either case becomes ".so", an existing ".so" stays, and a
  // name without an ending gets one. The case of the rest is kept.
  EXPECT_EQ(plat::library_file_name("VarnothSCH.DLL"), "VarnothSCH.so");
  EXPECT_EQ(plat::library_file_name("NaviPlugin.dll"), "NaviPlugin.so");
  EXPECT_EQ(plat::library_file_name("zlib.so"), "zlib.so");
  EXPECT_EQ(plat::library_file_name("Colvex"), "Colvex.so");
}

TEST_F(PlatformModule, DllNamesResolveToSharedObjectsWithoutRegardToCase) {
  plat::Module m = plat::load_module("ZLIB.DLL");
  ASSERT_NE(m, nullptr) << plat::last_error();
  EXPECT_EQ(plat::load_module(u"zlib.dll"), m);  // same module, second reference
  EXPECT_EQ(plat::load_module("Zlib"), m);
  // get_module takes no reference. Three loads were made above, so exactly three calls of
  // free_module succeed below and the fourth fails.
  EXPECT_EQ(plat::get_module("zlib.DLL"), m);
  using VersionFn = const char* (*)();
  auto version = reinterpret_cast<VersionFn>(plat::get_proc_address(m, "zlibVersion"));
  ASSERT_NE(version, nullptr);
  // Calling through the pointer proves that it is the real function; the version text of zlib 1.x
  // starts with '1'.
  EXPECT_EQ(version()[0], '1');
  EXPECT_EQ(plat::get_proc_address(m, "NoSuchExport"), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorProcNotFound);
  // Exports found without regard to case; the exact lookup stays exact.
  EXPECT_EQ(plat::get_proc_address(m, "ZLIBVERSION"), nullptr);
  EXPECT_EQ(plat::get_proc_address_nocase(m, "ZLIBVERSION"), reinterpret_cast<void*>(version));
  EXPECT_EQ(plat::get_proc_address_nocase(m, "deflateinit2_"), plat::get_proc_address(m, "deflateInit2_"));
  EXPECT_EQ(plat::get_proc_address_nocase(m, "NoSuchExport"), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorProcNotFound);
  // The reported path uses backslashes, starts at the device root and has the spelling of the file
  // on disk, not the "ZLIB.DLL" that was asked for.
  EXPECT_EQ(plat::module_file_name(m), "\\Navi\\Zlib.so");
  EXPECT_EQ(plat::module_file_name16(m), u"\\Navi\\Zlib.so");
  // The host path is compared in canonical form because the temporary folder may itself be reached
  // through links.
  EXPECT_EQ(plat::module_host_path(m), fs::canonical(program + "/Zlib.so").string());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(plat::free_module(m));
  EXPECT_FALSE(plat::free_module(m));  // all references gone
  EXPECT_EQ(plat::get_module("zlib.dll"), nullptr);
}

TEST_F(PlatformModule, SubfoldersOfTheProgramFolderAreAllowed) {
  plat::Module m = plat::load_module("Plugins\\PACKER.DLL");
  ASSERT_NE(m, nullptr);
  // The same library by its unit path.
  EXPECT_EQ(plat::load_module("\\navi\\plugins\\packer.dll"), m);
  plat::free_module(m);
  plat::free_module(m);
}

TEST_F(PlatformModule, NamesLeadingOutOfTheProgramFolderAreRefused) {
  const std::string absolute_outside = dir.path() + "/outside/Evil.so";
  // The names try parent steps with both kinds of slash, a step out by way of a subfolder, a unit
  // path, a link and absolute host paths.
  const char* refused[] = {
      "..\\..\\outside\\Evil.dll", "../../outside/Evil.so", "..\\Zlib.dll", "Plugins\\..\\..\\outside\\Evil.dll",
      "\\outside\\Evil.dll",   // a unit path outside the program folder
      "Link.dll",              // a link in the folder that leads out
      kZlib, absolute_outside.c_str(),
  };
  for (const char* name : refused) {
    EXPECT_EQ(plat::load_module(name), nullptr) << name;
    // Only some error is asked for here, as a few of these names lead to no file at all, such as
    // "..\\Zlib.dll". The exact code is checked below with a path that does lead to an existing
    // library.
    EXPECT_NE(plat::last_error(), plat::kErrorSuccess) << name;
  }
  EXPECT_EQ(plat::load_module("..\\..\\outside\\Evil.dll"), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorAccessDenied);
  // A missing file inside the folder has its own error code, distinct from the one for names that
  // lead out.
  EXPECT_EQ(plat::load_module("Missing.dll"), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorModNotFound);
  EXPECT_EQ(plat::load_module(""), nullptr);
  EXPECT_EQ(plat::load_module(static_cast<const char*>(nullptr)), nullptr);
}

TEST(PlatformModuleProgram, ProgramFileName) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  // readlink writes no terminator, so the string is built from the returned length. A null module
  // stands for the running program.
  EXPECT_EQ(plat::module_host_path(nullptr), std::string(buf, static_cast<size_t>(n)));
  EXPECT_EQ(plat::get_module(nullptr), plat::get_module(nullptr));
  EXPECT_NE(plat::get_module(nullptr), nullptr);
}

}  // namespace
