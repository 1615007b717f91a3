// Access to the reference data beside the project (OSM extracts, NMEA logs).
// Tests that need it call NAVI_REQUIRE_SHARED_DATA first and skip cleanly when
// it is absent.
#pragma once
#include <gtest/gtest.h>
#include <string>

namespace navi_test {

// Absolute path of a file under the reference data folder.
std::string shared_data_path(const std::string& relative);
// True when that file exists and can be read.
bool shared_data_present(const std::string& relative);

}  // namespace navi_test

#define NAVI_REQUIRE_SHARED_DATA(rel)                                          \
  do {                                                                         \
    if (!navi_test::shared_data_present(rel))                                  \
      GTEST_SKIP() << "reference data " << (rel) << " is absent ("           \
                   << navi_test::shared_data_path(rel) << ")";                \
  } while (0)
