// The reminder dates, the old-form record header, the update record and the
// backup prompt moved by the backup tool's record.
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "hmi/lifecycle/hmi_lifecycle.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/pages/map_screen.h"
#include "hmi/reminders/update_reminder.h"
#include "hmi_fixture.h"

namespace {

using hmitest::HmiTest;

TEST(ReminderDates, PackAndAddMonths) {
  struct Case {
    uint32_t yyyymmdd;
    int32_t months;
    int32_t year;
    uint32_t month, day;
  } cases[] = {
      {20130415, 0, 2013, 4, 15}, {20130415, 9, 2014, 1, 15}, {20130315, 9, 2013, 12, 15},
      {20131231, 1, 2014, 1, 31}, {20130101, 25, 2015, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yyyymmdd);
    uint32_t packed = 0;
    EXPECT_EQ(tmq_hmi_PackDate(&packed, c.yyyymmdd), packed);
    const uint32_t due = tmq_hmi_AddMonths(packed, c.months);
    EXPECT_EQ(tmq_hmi_PackedYear(due), c.year);
    EXPECT_EQ(tmq_hmi_PackedMonth(due), c.month);
    EXPECT_EQ(tmq_hmi_PackedDay(due), c.day);
  }
  EXPECT_EQ(tmq_hmi_MakePackedDate(2013, 4, 15), 2013u | (4u << 16) | (15u << 24));
}

// A data set's release date is the last date its version text writes as
// YYYY-MM-DD; texts without one leave the date unset.
TEST(ReminderDates, ReleaseDateOfTheVersionText) {
  const struct {
    const char* text;
    bool found;
    uint16_t year;
    uint8_t month, day;
  } cases[] = {
      {"OSM shatin 2017-07-01", true, 2017, 7, 1},
      {"2015-12-01 patched 2016-02-29", true, 2016, 2, 29},
      {"OSM shatin", false, 0, 0, 0},
      {"OSM 2017-13-01 2017-00-10 2017-07-32", false, 0, 0, 0},
      {"2017-7-1", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint16_t year = 0;
    uint8_t month = 0, day = 0;
    EXPECT_EQ(tmq_hmi_ReleaseDateOfVersion(c.text, &year, &month, &day), c.found);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
  }
  EXPECT_FALSE(tmq_hmi_ReleaseDateOfVersion(nullptr, nullptr, nullptr, nullptr));
}

TEST(ReminderDates, SecondsSince2002) {
  struct Case {
    uint16_t year, month, day, hour, minute, second;
    int64_t seconds;
  } cases[] = {
      {2002, 1, 1, 0, 0, 0, 0},
      {2002, 1, 2, 1, 2, 3, 86400 + 3723},
      {2004, 1, 1, 0, 0, 0, 730 * 86400LL},
      {2004, 3, 1, 0, 0, 0, 790 * 86400LL},  // after the leap day
      {2005, 1, 1, 0, 0, 0, 1096 * 86400LL},
      {2001, 12, 31, 0, 0, 0, -1},
      {2010, 0, 1, 0, 0, 0, -1},   // no month 0
      {2010, 13, 1, 0, 0, 0, -1},  // nor 13
  };
  for (const Case& c : cases) {
    TmqSystemTime t{c.year, c.month, 0, c.day, c.hour, c.minute, c.second, 0};
    EXPECT_EQ(tmq_hmi_DateToSeconds(t), c.seconds) << c.year << "-" << c.month;
  }
  EXPECT_EQ(tmq_hmi_PackedDateToSeconds(tmq_hmi_MakePackedDate(2004, 3, 1)), 790 * 86400LL);
  EXPECT_EQ(tmq_hmi_PackedDateToSeconds(tmq_hmi_MakePackedDate(0xFFFF, 3, 1)), -1);
}

// The day counters on the dates of successive runs: data of 2024, the update
// reminder due from 10 June 2024, the backup prompt from 12 June.
TEST(ReminderDates, NewDatesCountTowardsTheReminders) {
  auto on = [](uint32_t yyyymmdd) { return tmq_hmi_PackDate(nullptr, yyyymmdd); };
  TmqReminderDays d{};
  d.upgradeDate = on(20240610);
  d.backupDate = on(20240612);
  const struct {
    uint32_t date;
    int answer;
    int upgrade, backup;
    bool upgradeDue, backupDue;
  } runs[] = {
      {20240608, 1, 0, 0, false, false},                                     // before both dates
      {20240610, 3, 1, 0, false, false}, {20240610, 0, 1, 0, false, false},  // the same day again counts once
      {20240611, 3, 2, 0, false, false}, {20240612, 3, 3, 1, false, false},
      {20240613, 3, 4, 2, false, false}, {20240614, 3, 5, 3, true, false},  // the fifth day: the update reminder is due
      {20240620, 3, 6, 4, true, false},  {20240621, 3, 7, 5, true, true},
      {20240101, 3, 0, 0, true, true},  // a date earlier than the last resets the counters
      {20280101, 0, 0, 0, true, true},  // more than three years after the data: not counted
      {20230101, 0, 0, 0, true, true},  // before the data's year
      {20241399, 0, 0, 0, true, true},  // no such date
  };
  for (const auto& r : runs) {
    EXPECT_EQ(tmq_hmi_CountReminderDay(&d, on(r.date), 2024), r.answer) << r.date;
    EXPECT_EQ(d.upgradeCounter, r.upgrade) << r.date;
    EXPECT_EQ(d.backupCounter, r.backup) << r.date;
    EXPECT_EQ(d.upgradeDue != 0, r.upgradeDue) << r.date;
    EXPECT_EQ(d.backupDue != 0, r.backupDue) << r.date;
  }
  // Switched off (year -1) or unset (backup year below 2002): nothing counts.
  TmqReminderDays off{};
  off.upgradeDate = tmq_hmi_MakePackedDate(0xFFFF, 1, 1);
  off.backupDate = tmq_hmi_MakePackedDate(2001, 1, 1);
  for (uint32_t day = 20240601; day < 20240610; ++day) tmq_hmi_CountReminderDay(&off, on(day), 2024);
  EXPECT_EQ(off.upgradeCounter, 0);
  EXPECT_EQ(off.backupCounter, 0);
  EXPECT_EQ(off.upgradeDue | off.backupDue, 0);
  EXPECT_EQ(tmq_hmi_CountReminderDay(nullptr, on(20240601), 2024), 0);
  EXPECT_EQ(tmq_hmi_CountReminderDay(&off, on(20240701), 0), 0) << "without a data year nothing counts";
}

TEST(OldRecord, SealedRecordPassesAndAnyChangeFails) {
  std::vector<uint8_t> r(hmi_backup_tip::kSize, 0x5A);
  tmq_hmi_SealRecord(r.data(), r.size(), 1);
  EXPECT_EQ(rd_u32(r.data() + hmi_old_record::kLength), r.size());
  EXPECT_EQ(rd_u32(r.data() + hmi_old_record::kMagic), hmi_old_record::kMagicValue);
  EXPECT_EQ(rd_u32(r.data() + hmi_old_record::kKind), 2u);
  EXPECT_EQ(tmq_hmi_RecordDigestHolds(r.data(), r.size()), 1);
  r[200] ^= 1;
  EXPECT_EQ(tmq_hmi_RecordDigestHolds(r.data(), r.size()), 0);
  tmq_hmi_SealRecord(r.data(), r.size(), 0);
  EXPECT_EQ(rd_u32(r.data() + hmi_old_record::kKind), 1u);
  // Too short to carry a header: left alone.
  std::vector<uint8_t> tiny(16, 7);
  tmq_hmi_SealRecord(tiny.data(), tiny.size(), 1);
  EXPECT_EQ(tiny, std::vector<uint8_t>(16, 7));
}

class Reminders : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kDataRoot), 128, "%s", dir_.c_str());
    wr_u16(config_.data() + hmi_cfg::kScreenWidth, 800);
    wr_u16(config_.data() + hmi_cfg::kScreenHeight, 480);
    info_ = TmqUpdateInfo{};
    std::memcpy(info_.source.dataVersion, "13Q2B01", 7);
    info_.source.releaseYear = 2013;
    info_.source.releaseMonth = 5;
    info_.source.releaseDay = 20;
    info_.source.closureValue = -4;
  }
  std::string Data(const char* name) const { return dir_ + "/" + name; }
  void WriteBackupTip(uint32_t first, uint32_t second, bool seal = true) {
    std::vector<uint8_t> r(hmi_backup_tip::kSize, 0);
    wr_u32(r.data() + hmi_backup_tip::kFirstDate, first);
    wr_u32(r.data() + hmi_backup_tip::kSecondDate, second);
    if (seal) tmq_hmi_SealRecord(r.data(), r.size(), 0);
    Write(Data(kHmiBackupTipFile), r);
  }
  void SetBackupDate(int16_t year, uint8_t month, uint8_t day) {
    wr_i16(Settings() + hmi_settings::kBackupYear, year);
    Settings()[hmi_settings::kBackupYear + 2] = month;
    Settings()[hmi_settings::kBackupYear + 3] = day;
  }
  std::string BackupDate() {
    return std::to_string(rd_i16(Settings() + hmi_settings::kBackupYear)) + "-" +
           std::to_string(Settings()[hmi_settings::kBackupYear + 2]) + "-" +
           std::to_string(Settings()[hmi_settings::kBackupYear + 3]);
  }
  TmqUpdateInfo info_;
};

TEST_F(Reminders, UpdateRecordIsBuiltThenKept) {
  EXPECT_EQ(tmq_hmi_LoadUpdateInfo(&info_, config_.data()), -1);
  const std::vector<uint8_t> stored = Read(Data(kHmiUpdateInfoFile));
  ASSERT_EQ(stored.size(), static_cast<size_t>(hmi_update_info::kSize));
  EXPECT_EQ(tmq_hmi_RecordDigestHolds(stored.data(), stored.size()), 1);
  EXPECT_EQ(rd_i16(stored.data() + hmi_update_info::kReminderYear), 2014);  // release + 9 months
  EXPECT_EQ(stored[hmi_update_info::kReminderMonth], 2);
  EXPECT_EQ(stored[hmi_update_info::kReminderDay], 20);
  EXPECT_EQ(rd_i32(stored.data() + hmi_update_info::kClosureValue), 0);
  EXPECT_EQ(rd_u16(stored.data() + hmi_update_info::kScreenWidth), 800);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data() + hmi_old_record::kName)), kHmiUpdateInfoFile);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data() + hmi_update_info::kDataRoot)), dir_);
  EXPECT_EQ(tmq_hmi_LoadUpdateInfo(&info_, config_.data()), 0);
  EXPECT_EQ(tmq_hmi_Params().mapDataChanged, 0);
}

TEST_F(Reminders, OtherDataVersionMarksTheMapDataChanged) {
  tmq_hmi_LoadUpdateInfo(&info_, config_.data());
  std::memcpy(info_.source.dataVersion, "13Q3B01", 7);
  EXPECT_EQ(tmq_hmi_LoadUpdateInfo(&info_, config_.data()), -1);
  EXPECT_EQ(tmq_hmi_Params().mapDataChanged, 1);
  EXPECT_EQ(tmq_hmi_LoadUpdateInfo(&info_, config_.data()), 0);  // rewritten for the new data
}

TEST_F(Reminders, DamagedOrDatelessRecordIsRebuilt) {
  tmq_hmi_LoadUpdateInfo(&info_, config_.data());
  std::vector<uint8_t> stored = Read(Data(kHmiUpdateInfoFile));
  stored[300] ^= 1;
  Write(Data(kHmiUpdateInfoFile), stored);
  EXPECT_EQ(tmq_hmi_LoadUpdateInfo(&info_, config_.data()), -1);
  EXPECT_EQ(tmq_hmi_Params().mapDataChanged, 0);
  EXPECT_EQ(tmq_hmi_RecordDigestHolds(Read(Data(kHmiUpdateInfoFile)).data(), hmi_update_info::kSize), 1);

  // Without a release date there is no reminder, and the record is rebuilt at every start.
  info_.source.releaseYear = 0;
  std::filesystem::remove(Data(kHmiUpdateInfoFile));
  EXPECT_EQ(tmq_hmi_LoadUpdateInfo(&info_, config_.data()), -1);
  EXPECT_EQ(rd_i16(Read(Data(kHmiUpdateInfoFile)).data() + hmi_update_info::kReminderYear), -1);
  EXPECT_EQ(tmq_hmi_LoadUpdateInfo(&info_, config_.data()), -1);
}

TEST_F(Reminders, BackupToolMovesThePromptDate) {
  struct Case {
    const char* name;
    int16_t year;
    uint8_t month, day;
    uint32_t first, second;
    bool seal;
    int moved;
    std::string after;
  } cases[] = {
      {"later date", 2013, 6, 1, 20130720, 20130801, true, 1, "2013-8-20"},
      {"earlier of the two", 2013, 6, 1, 20130901, 20130715, true, 1, "2013-8-15"},
      {"not later", 2013, 9, 1, 20130601, 20130701, true, 0, "2013-9-1"},
      {"stored year before 2002", 0, 0, 0, 20130601, 20130701, true, 1, "2013-7-1"},
      {"never while -1", -1, 0, 0, 20130601, 20130701, true, 0, "-1-0-0"},
      {"digest fails", 2013, 6, 1, 20130720, 20130801, false, 0, "2013-6-1"},
      {"month 13 from the tool", 2013, 6, 1, 20131320, 20131320, true, 0, "2013-6-1"},
      {"day 0 from the tool", 0, 0, 0, 20130700, 20130700, true, 0, "0-0-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBackupDate(c.year, c.month, c.day);
    WriteBackupTip(c.first, c.second, c.seal);
    EXPECT_EQ(tmq_hmi_CheckBackupTip(Settings(), config_.data()), c.moved);
    EXPECT_EQ(BackupDate(), c.after);
  }
  std::filesystem::remove(Data(kHmiBackupTipFile));
  EXPECT_EQ(tmq_hmi_CheckBackupTip(Settings(), config_.data()), 0);
}

}  // namespace

namespace {

// D4's first button postpones the upgrade reminder by a month: the new date
// (and the cleared day counter) must still be there when the unit starts again.
TEST_F(Reminders, APostponedUpgradeReminderIsThereAtTheNextStart) {
  TmqUpdateInfo& live = tmq_hmi_UpdateInfo();
  live = info_;
  ASSERT_EQ(tmq_hmi_LoadUpdateInfo(&live, config_.data()), -1);  // the first start builds the record
  live.record[hmi_update_info::kReminderCounter] = 7;
  tmq_hmi_JoinSystemPages();
  TmqSysPagesState& s = tmq_hmi_SysPagesState();
  s.upgradeDate = tmq_hmi_AddMonths(tmq_hmi_MakePackedDate(2015, 12, 20), 1);
  s.upgradeCounter = 0;
  ASSERT_NE(tmq_hmi_SysPagesServices().saveUpdateInfo, nullptr);
  tmq_hmi_SysPagesServices().saveUpdateInfo();

  // The next start reads the stored record and keeps it.
  TmqUpdateInfo next = info_;
  ASSERT_EQ(tmq_hmi_LoadUpdateInfo(&next, config_.data()), 0);
  EXPECT_EQ(rd_i16(next.record + hmi_update_info::kReminderYear), 2016);
  EXPECT_EQ(next.record[hmi_update_info::kReminderMonth], 1);
  EXPECT_EQ(next.record[hmi_update_info::kReminderDay], 20);
  EXPECT_EQ(next.record[hmi_update_info::kReminderCounter], 0);
  live = TmqUpdateInfo{};
  tmq_hmi_ResetSysPages();
}

}  // namespace

namespace {

// The day counters stored by earlier runs reach the map page's notices at
// start-up, before the run's first fix counts its own day: a reminder that
// came due then is shown at once.
TEST_F(Reminders, TheStoredDayCountersReachTheMapPageAtStartUp) {
  TmqUpdateInfo& live = tmq_hmi_UpdateInfo();
  live = info_;
  live.record[hmi_update_info::kReminderCounter] = 5;
  Settings()[hmi_settings::kUpgradeDue] = 1;
  Settings()[hmi_settings::kBackupCounter] = 2;
  tmq_hmi_LoadReminderDays();
  const TmqMapScreenNotices& n = tmq_hmi_MapScreenNotices();
  EXPECT_EQ(n.monthsSinceUpdate, 5);
  EXPECT_EQ(n.reminderWanted, 1);
  EXPECT_EQ(n.backupCounter, 2);
  EXPECT_EQ(tmq_hmi_SysPagesState().upgradeCounter, 5);
  live = TmqUpdateInfo{};
  tmq_hmi_MapScreenNotices() = TmqMapScreenNotices{};
  tmq_hmi_ResetSysPages();
}

}  // namespace
