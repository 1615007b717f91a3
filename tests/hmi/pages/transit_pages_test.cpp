// The bus pages' clock texts: minutes of the day, of the next day (trips past
// midnight) and of the day before.
#include <gtest/gtest.h>

#include "hmi/pages/transit_pages/transit_pages.h"

namespace {

TEST(TransitPages, ClockTextsOfTheDayAndItsNeighbours) {
  const struct {
    int32_t minute;
    const char16_t* text;
  } cases[] = {
      {0, u"00:00"},       {480, u"08:00"},  {1439, u"23:59"}, {1440, u"00:00+1"},
      {1510, u"01:10+1"},  {-10, u"23:50-1"}, {-1440, u"00:00-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(tmq_hmi_TransitClock(c.minute), c.text) << c.minute;
}

}  // namespace
