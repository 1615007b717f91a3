// The scoring of the map-matching drives: near a point where the driven link
// changes, the link before and the link after both count as the right road.
#include "match_drive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A path due east at Sha Tin's latitude, its points given in metres from the start.
std::vector<match_drive::PathPoint> EastPath(const std::vector<std::pair<double, int16_t>>& metres_and_links) {
  const double lat = 22.38;
  const double ux = 3600000.0 / (match_drive::kMetresPerDegree * std::cos(lat * match_drive::kPi / 180));
  std::vector<match_drive::PathPoint> path;
  for (const auto& [m, link] : metres_and_links)
    path.push_back(
        {{static_cast<int32_t>(std::lround(414000000 + m * ux)), static_cast<int32_t>(lat * 3600000)}, 1, link});
  return path;
}

TEST(MatchDriveScoring, EitherLinkOfAChangeCountsNearIt) {
  // Link 1 ends with a 3 m piece at 103 m; link 2 starts with a 100 m piece and
  // gives way to link 3 at 215 m.
  const auto path = EastPath({{0, 1}, {100, 1}, {103, 1}, {203, 2}, {215, 2}, {300, 3}});
  const auto changes = match_drive::LinkChanges(path);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_NEAR(changes[0].along, 103, 0.1);
  EXPECT_NEAR(changes[1].along, 215, 0.1);
  struct Case {
    double along;
    int16_t link;
    bool counts;
  };
  for (const Case& c : {
           Case{101, 2, true},   // 2 m before the change on its 3 m piece, already on the way on (long first piece)
           Case{98, 2, true},    // 5 m before it
           Case{108, 1, true},   // 5 m past it, still on the link left
           Case{90, 2, false},   // 13 m before it: too early
           Case{116, 1, false},  // 13 m past it: too late
           Case{98, 3, false},   // a link of another change
           Case{205, 3, true},   // 10 m before the second change
           Case{205, 1, false},  // the link before the first change, far from it
       })
    EXPECT_EQ(match_drive::EitherLinkOfChange(changes, c.along, 12, 1, c.link), c.counts)
        << "at " << c.along << " m on link " << c.link;
}

}  // namespace
