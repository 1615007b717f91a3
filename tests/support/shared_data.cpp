/*
 * Resolves paths under the reference data folder and probes files by opening them; an unset or
 * empty NAVI_SHARED_DATA falls back to the compiled-in folder.
 */
#include "support/shared_data.h"

#include <cstdlib>
#include <fstream>

namespace navi_test {

std::string shared_data_path(const std::string& relative) {
  const char* env = std::getenv("NAVI_SHARED_DATA");
  std::string base = env && *env ? env : NAVI_SHARED_DATA_DIR;
  return base + "/" + relative;
}

bool shared_data_present(const std::string& relative) {
  std::ifstream in(shared_data_path(relative), std::ios::binary);
  return in.good();
}

}  // namespace navi_test
