// The utility interface table and its installer.
#include <gtest/gtest.h>

#include <cstring>

#include "util/util.h"

namespace {

TEST(UtilApi, InstallerFillsTheSlotsInOrder) {
  TmqHcUtilApi t;
  std::memset(&t, 0, sizeof t);
  tmq_hc_util_InstallApi(&t, 0);  // no locking wrappers: nothing happens
  const void* const* slots = reinterpret_cast<const void* const*>(&t);
  for (int i = 0; i < kTmqHcUtilApiSlots; ++i) EXPECT_EQ(nullptr, slots[i]) << i;
  tmq_hc_util_InstallApi(&t, 1);
  for (int i = 0; i < kTmqHcUtilApiSlots; ++i) {
    if (i == 9) continue;  // the direction code belongs to the engine core
    EXPECT_NE(nullptr, slots[i]) << i;
  }
  EXPECT_EQ(nullptr, slots[9]);
  EXPECT_EQ(&tmq_geo_MapDistance, t.MapDistance);
  EXPECT_EQ(&tmq_geo_ClipSegmentToRect, t.ClipSegmentToRect);
  EXPECT_EQ(&tmq_geo_RotateRect, t.RotateRect);
  EXPECT_EQ(&tmq_hc_CompareNames, t.CompareNames);
  EXPECT_EQ(&tmq_geo_SimplifyPolyline, t.SimplifyPolyline);
  // Calls through the table.
  EXPECT_EQ(46340, t.ISqrt(2147483647));
  EXPECT_EQ(1024, t.TanDeg(45));
  EXPECT_EQ(144, t.Bearing(3, -4));
  int32_t ux, uy;
  EXPECT_EQ(0, t.LatScale(0, 0, &ux, &uy));
  EXPECT_EQ(32, ux);
  tmq_hc_util_InstallApi(nullptr, 1);  // tolerated
}

}  // namespace
