// Stand-in for the navigation program: appends "start" (or "start hold") and
// "end" lines to the file named by NAVI_FAKE_NAV_LOG; with "hold" it runs until
// the file "<log>.release" exists.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Log(const char* path, const char* line) {
  FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s\n", line);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("NAVI_FAKE_NAV_LOG");
  if (log == nullptr) return 2;
  const bool hold = argc > 1 && std::strcmp(argv[1], "hold") == 0;
  Log(log, hold ? "start hold" : "start");
  if (hold) {
    const std::string release = std::string(log) + ".release";
    while (access(release.c_str(), F_OK) != 0) usleep(2000);
  }
  Log(log, "end");
  return 0;
}
