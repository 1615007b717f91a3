// Tick counts, system/local time with the virtual offset, and the fake clock.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

using plat::SystemTime;

SystemTime make(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0,
                uint16_t ms = 0) {
  SystemTime t{};
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.milliseconds = ms;
  return t;
}

struct PlatformFakeClock : ::testing::Test {
  void TearDown() override {
    plat::uninstall_fake_clock();
    plat::reset_time_offset();
    plat::clear_time_zone_bias();
  }
};

TEST(PlatformClock, ConversionsMatchKnownDates) {
  struct Case {
    SystemTime t;
    int64_t unix_ms;
    uint16_t day_of_week;
  };
  const Case cases[] = {
      {make(1970, 1, 1), 0, 4},                              // a Thursday
      {make(2000, 3, 1), 951868800000, 3},                   // after a leap day of a 400-year
      {make(1601, 1, 1), -11644473600000, 1},                // the unit's earliest date
      {make(2024, 2, 29, 23, 59, 59, 999), 1709251199999, 4},
      {make(2038, 1, 19, 3, 14, 8), 2147483648000, 2},       // past 32-bit seconds
  };
  for (const Case& c : cases) {
    int64_t ms = 0;
    ASSERT_TRUE(plat::system_time_to_unix_ms(&c.t, &ms)) << c.t.year;
    EXPECT_EQ(ms, c.unix_ms) << c.t.year;
    SystemTime back{};
    plat::unix_ms_to_system_time(c.unix_ms, &back);
    EXPECT_EQ(back.year, c.t.year);
    EXPECT_EQ(back.month, c.t.month);
    EXPECT_EQ(back.day, c.t.day);
    EXPECT_EQ(back.hour, c.t.hour);
    EXPECT_EQ(back.milliseconds, c.t.milliseconds);
    EXPECT_EQ(back.day_of_week, c.day_of_week) << c.t.year;
  }
}

TEST(PlatformClock, RejectsFieldsOutOfRangeWithoutChangingTime) {
  const SystemTime bad[] = {
      make(2023, 2, 29), make(2024, 2, 30), make(2024, 13, 1), make(2024, 0, 1), make(2024, 4, 31),
      make(2024, 1, 1, 24), make(2024, 1, 1, 0, 60), make(2024, 1, 1, 0, 0, 60), make(2024, 1, 1, 0, 0, 0, 1000),
      make(1600, 12, 31), make(2100, 2, 29),
  };
  for (const SystemTime& t : bad) {
    EXPECT_FALSE(plat::set_system_time(&t)) << t.year << "-" << t.month << "-" << t.day;
    EXPECT_EQ(plat::last_error(), plat::kErrorInvalidParameter);
    EXPECT_FALSE(plat::set_local_time(&t));
  }
  EXPECT_EQ(plat::time_offset_ms(), 0);
}

TEST(PlatformClock, SettingTimeMovesOnlyTheVirtualOffset) {
  SystemTime t = make(2001, 9, 9, 1, 46, 40);
  ASSERT_TRUE(plat::set_system_time(&t));
  SystemTime now{};
  plat::get_system_time(&now);
  EXPECT_EQ(now.year, 2001);
  EXPECT_EQ(now.day, 9);
  EXPECT_NE(plat::time_offset_ms(), 0);
  // The machine's clock still reads today.
  EXPECT_GT(::time(nullptr), 1700000000);
  plat::reset_time_offset();
  plat::get_system_time(&now);
  EXPECT_GE(now.year, 2023);
}

TEST_F(PlatformFakeClock, TicksWrapAt32BitsAndFollowTheFakeClock) {
  plat::install_fake_clock(0xFFFFFF00u, 0);
  const uint32_t before = plat::tick_count();
  EXPECT_EQ(before, 0xFFFFFF00u);
  plat::fake_clock_advance(0x200);
  EXPECT_EQ(plat::tick_count(), 0x100u);
  EXPECT_EQ(static_cast<uint32_t>(plat::tick_count() - before), 0x200u);
  EXPECT_EQ(plat::mm_time(), plat::tick_count());
  // Sleep advances the fake clock instead of waiting.
  plat::sleep_ms(60000);
  EXPECT_EQ(plat::tick_count(), 0x100u + 60000u);
}

TEST_F(PlatformFakeClock, SystemAndLocalTimeFollowFakeClockAndZoneBias) {
  int64_t start = 0;
  SystemTime t = make(2024, 2, 29, 12, 0, 0);
  ASSERT_TRUE(plat::system_time_to_unix_ms(&t, &start));
  plat::install_fake_clock(0, start);
  plat::set_time_zone_bias_minutes(480);
  SystemTime now{};
  plat::get_system_time(&now);
  EXPECT_EQ(now.hour, 12);
  plat::get_local_time(&now);
  EXPECT_EQ(now.hour, 20);
  plat::fake_clock_advance(5 * 3600 * 1000);
  plat::get_local_time(&now);
  EXPECT_EQ(now.month, 3);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 1);
  // Setting the local time to 03:00 on 1 March means 19:00 UTC on 29 February.
  SystemTime local = make(2024, 3, 1, 3, 0, 0);
  ASSERT_TRUE(plat::set_local_time(&local));
  plat::get_system_time(&now);
  EXPECT_EQ(now.month, 2);
  EXPECT_EQ(now.day, 29);
  EXPECT_EQ(now.hour, 19);
  EXPECT_EQ(now.day_of_week, 4);
}

uint32_t wait_one_second(void* ev) { return plat::wait(static_cast<plat::Handle>(ev), 1000); }

TEST_F(PlatformFakeClock, WaitTimeOutsFollowTheFakeClock) {
  plat::install_fake_clock(1000, 0);
  plat::Handle ev = plat::create_event(true, false);
  plat::Handle t = plat::create_thread(wait_one_second, ev);
  // Real time passes but the fake clock does not: the wait goes on.
  EXPECT_EQ(plat::wait(t, 0), plat::kWaitTimeout);
  ::usleep(30000);
  plat::fake_clock_advance(999);
  ::usleep(30000);
  uint32_t code = 0;
  plat::get_thread_exit_code(t, &code);
  EXPECT_EQ(code, plat::kStillActive);
  // The waiting thread ends by time-out one millisecond on. Under load it may
  // have entered its wait only after the first advance, with its time-out counted
  // from there: keep the clock moving until it ends (waiting for it here uses the
  // fake clock too, so a finite wait would never end).
  for (int i = 0; i < 2000 && plat::wait(t, 0) == plat::kWaitTimeout; ++i) {
    plat::fake_clock_advance(1);
    ::usleep(1000);
  }
  EXPECT_EQ(plat::wait(t, plat::kInfinite), plat::kWaitObject0);
  plat::get_thread_exit_code(t, &code);
  EXPECT_EQ(code, plat::kWaitTimeout);
  plat::close_handle(t);
  plat::close_handle(ev);
}

uint32_t sleep_100(void*) {
  plat::sleep_ms(100);
  return 7;
}

TEST_F(PlatformFakeClock, SleepWithoutAutoAdvanceWaitsForTheClock) {
  plat::install_fake_clock(0, 0, false);
  plat::Handle t = plat::create_thread(sleep_100, nullptr);
  ::usleep(20000);
  uint32_t code = 0;
  plat::get_thread_exit_code(t, &code);
  EXPECT_EQ(code, plat::kStillActive);
  // The sleep ends once the clock moved 100 ms past its start; a thread that
  // began its sleep only after an advance needs one more.
  for (int i = 0; i < 100 && plat::wait(t, 0) == plat::kWaitTimeout; ++i) {
    plat::fake_clock_advance(100);
    ::usleep(5000);
  }
  EXPECT_EQ(plat::wait(t, plat::kInfinite), plat::kWaitObject0);
  plat::get_thread_exit_code(t, &code);
  EXPECT_EQ(code, 7u);
  plat::close_handle(t);
}

}  // namespace
