/*
 * Links against the platform library and expects interface version 1 or higher.
 */
#include <gtest/gtest.h>

namespace plat { int interface_version(); }

TEST(PlatformLibrary, LoadsAndAnswers) { EXPECT_GE(plat::interface_version(), 1); }
