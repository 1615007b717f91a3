// Every test program runs in a runtime folder of its own: before anything of the
// program runs, a fresh private folder is made and named by NAVI_RUNTIME_DIR, so
// that instance locks, window sockets, registered messages and the mounts file of
// the program, and of the engines and launchers it starts, never meet those of a
// Varnoth the same user is running, nor those of the other tests ctest runs at
// the same time. The folder is removed when the program ends.
//
// A program started by a test (the test program itself again, as a child role)
// keeps the folder it inherits, so parent and child meet there; the mark
// NAVI_TEST_RUNTIME_OWNER tells it is one. Tests that need a folder of their own
// still point the platform at it themselves.
//
// Shared memory is named per user, not per folder, and a segment stays in
// /dev/shm after its last holder has gone (the next creator of the name starts
// it afresh). Names made for this program alone would pile up run after run, so
// at its end they are removed: the engines' shared sections of the runtime
// folders this program used last and the objects whose names carry its process id.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

// The platform layer's folder, where the program links the layer: a test may
// have pointed the layer at a folder of its own.
namespace plat {
__attribute__((weak)) std::string runtime_dir();
}

namespace {

// The suffix of the engine's shared section in a runtime folder.
std::string SectionSuffix(const std::string& folder) {
  uint32_t hash = 2166136261u;
  for (unsigned char ch : folder) hash = (hash ^ ch) * 16777619u;
  char text[32];
  snprintf(text, sizeof text, ".Shared.%08x", hash);
  return text;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void RemoveOwnSegments(const std::set<std::string>& folders, pid_t pid) {
  const std::string prefix = "navi-" + std::to_string(getuid()) + "-";
  const std::string p = std::to_string(pid);
  std::set<std::string> suffixes;
  for (const std::string& f : folders) suffixes.insert(SectionSuffix(f));
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    bool own = name.find("_" + p + "_") != std::string::npos || name.find("-" + p + "-") != std::string::npos;
    for (const std::string& suffix : suffixes) own = own || EndsWith(name, suffix);
    // A view this program still maps stays valid: only the name goes.
    if (own) shm_unlink(("/" + name).c_str());
  }
}

struct PrivateRuntime {
  std::string folder;
  std::string last;  // the platform layer's folder when the tests ended
  pid_t owner = 0;

  PrivateRuntime() {
    const char* inherited = getenv("NAVI_TEST_RUNTIME_OWNER");
    if (inherited != nullptr && *inherited != '\0') return;
    char tmpl[] = "/tmp/navi-test-run-XXXXXX";  // mkdtemp makes it mode 0700
    if (mkdtemp(tmpl) == nullptr) return;
    folder = tmpl;
    owner = getpid();
    setenv("NAVI_RUNTIME_DIR", tmpl, 1);
    setenv("NAVI_TEST_RUNTIME_OWNER", std::to_string(owner).c_str(), 1);
  }
  ~PrivateRuntime() {
    // A forked child that ends through exit() leaves the folder to its parent.
    if (folder.empty() || getpid() != owner) return;
    std::set<std::string> folders{folder};
    if (const char* now = getenv("NAVI_RUNTIME_DIR")) folders.insert(now);
    if (!last.empty()) folders.insert(last);
    RemoveOwnSegments(folders, owner);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Made before the program's other static objects, so that no platform setting
// is read before the folder is named.
__attribute__((init_priority(101))) PrivateRuntime g_private_runtime;

// Asks the platform layer for its folder once the tests have ended, while the
// layer still stands (where it is compiled into the program, its objects go
// before this file's).
class LastFolder : public ::testing::Environment {
 public:
  void TearDown() override {
    if (&plat::runtime_dir == nullptr || getpid() != g_private_runtime.owner) return;
    const std::string last = plat::runtime_dir();
    g_private_runtime.last = last;
    // The layer makes its folder again when the test has removed it: an empty
    // folder, and the empty folder above it, go again.
    if (last != g_private_runtime.folder && ::rmdir(last.c_str()) == 0) {
      const std::string above = std::filesystem::path(last).parent_path().string();
      if (above.size() > 5 && above.rfind("/tmp/", 0) == 0) ::rmdir(above.c_str());
    }
  }
};
::testing::Environment* const g_last_folder = ::testing::AddGlobalTestEnvironment(new LastFolder);

}  // namespace
