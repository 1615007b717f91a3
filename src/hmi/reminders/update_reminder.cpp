/*
 * Keeps the update record in step with the installed data and moves the backup-prompt date
 * forward. Loading reads the stored record and compares it with the source part of the state,
 * which must therefore be filled in beforehand; a mismatch or a failed read leads to a rebuild, a
 * new reminder date and a save. The backup check works apart from that record: it reads the tool's
 * file and writes to the settings. Both build their paths from the data root in the configuration.
 */
#include "hmi/reminders/update_reminder.h"

#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "hmi/reminders/reminder_dates.h"
#include "hmi/settings/settings_fields.h"
#include "platform/file.h"
#include "util/byte_io.h"

namespace {

// The backup-prompt date of the settings: i16 year, u8 month, u8 day.
using hmi_settings::kBackupDay;
using hmi_settings::kBackupMonth;

bool record_is_current(const TmqUpdateInfo& s, bool* otherVersion) {
  using namespace hmi_update_info;
  *otherVersion = false;
  const uint8_t* r = s.record;
  if (rd_u32(r + hmi_old_record::kKind) != 2 || rd_u32(r + hmi_old_record::kLength) < kSize) return false;
  // A record without a reminder date counts as outdated, so it is rebuilt at each load and gains a
  // date once the source has a release date. This test comes before the version comparison, so
  // such a record does not report another version.
  if (rd_i16(r + kReminderYear) == -1) return false;
  if (std::memcmp(r + kDataVersion, s.source.dataVersion, kDataVersionSize) != 0) {
    *otherVersion = true;
    return false;
  }
  return true;
}

}  // namespace

bool tmq_hmi_DataRootPath(char* out, size_t capacity, const uint8_t* config, const char* name) {
  if (!out || !config || !name) return false;
  // The extra zero byte ends the text even when the 128-byte field is completely filled.
  char root[129] = {};
  std::memcpy(root, config + hmi_cfg::kDataRoot, 128);
  const int n = std::snprintf(out, capacity, "%s\\%s", root, name);
  // snprintf answers the length without the terminator, so a result equal to capacity was already
  // cut short.
  return n > 0 && static_cast<size_t>(n) < capacity;
}

bool tmq_hmi_ReleaseDateOfVersion(const char* text, uint16_t* year, uint8_t* month, uint8_t* day) {
  if (text == nullptr) return false;
  const auto digits = [](const char* p, int n, int* out) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
      if (p[i] < '0' || p[i] > '9') return false;
      v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
  };
  constexpr size_t kDateChars = 10;  // YYYY-MM-DD
  const size_t length = std::strlen(text);
  bool found = false;
  // Adding to i, rather than subtracting from length, keeps a text shorter than ten characters
  // from wrapping the unsigned bound. The scan goes on after a match, so a later valid date
  // replaces an earlier one.
  for (size_t i = 0; i + kDateChars <= length; ++i) {
    const char* p = text + i;
    int y = 0, m = 0, d = 0;
    if (p[4] != '-' || p[7] != '-' || !digits(p, 4, &y) || !digits(p + 5, 2, &m) || !digits(p + 8, 2, &d)) continue;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) continue;
    if (year) *year = static_cast<uint16_t>(y);
    if (month) *month = static_cast<uint8_t>(m);
    if (day) *day = static_cast<uint8_t>(d);
    found = true;
  }
  return found;
}

void tmq_hmi_SetUpdateReminderDate(TmqUpdateInfo* s) {
  using namespace hmi_update_info;
  uint8_t* r = s->record;
  if (s->source.releaseYear == 0) {
    // Only the year marks the reminder as off; month and day keep what they held.
    wr_i16(r + kReminderYear, -1);
    return;
  }
  const uint32_t release = tmq_hmi_MakePackedDate(s->source.releaseYear, s->source.releaseMonth, s->source.releaseDay);
  // A release on 2023-06-15 gives a reminder date of 2024-03-15.
  const uint32_t due = tmq_hmi_AddMonths(release, kReminderMonths);
  wr_i16(r + kReminderYear, static_cast<int16_t>(tmq_hmi_PackedYear(due)));
  r[kReminderMonth] = static_cast<uint8_t>(tmq_hmi_PackedMonth(due));
  r[kReminderDay] = static_cast<uint8_t>(tmq_hmi_PackedDay(due));
}

int tmq_hmi_SaveUpdateInfo(TmqUpdateInfo* s) {
  const uint8_t* config = tmq_hmi_Params().config;
  char path[300];
  // The path uses the configuration of the shared parameters, not the one handed to the load or
  // rebuild functions.
  if (!s || !tmq_hmi_DataRootPath(path, sizeof path, config, kHmiUpdateInfoFile)) return -1;
  // Sealing comes after the last change to the record and directly before the write, since loading
  // goes through the checked read.
  tmq_hmi_SealRecord(s->record, hmi_update_info::kSize, 1);
  return plat::write_file_safely(path, s->record, hmi_update_info::kSize) ? 0 : -1;
}

int tmq_hmi_InitUpdateInfo(TmqUpdateInfo* s, const uint8_t* config) {
  using namespace hmi_update_info;
  const uint8_t* settings = tmq_hmi_Params().settings;
  if (!s || !config) return -1;
  // With the save lock set, the record in memory stays as it was and nothing is written, yet the
  // answer is 0.
  if (settings && rd_u32(settings + hmi_settings::kSaveLock) != 0) return 0;
  uint8_t* r = s->record;
  // Clearing the whole record also resets the reminder counter and supplies the terminators for
  // the texts copied below without one.
  std::memset(r, 0, kSize);
  std::strncpy(reinterpret_cast<char*>(r + hmi_old_record::kName), kHmiUpdateInfoFile, hmi_old_record::kNameSize - 1);
  r[kVersionByte] = s->source.versionByte;
  wr_u32(r + kDataSize, s->source.dataSize);
  wr_i32(r + kClosureValue, s->source.closureValue < 0 ? 0 : s->source.closureValue);
  std::memcpy(r + kDataVersion, s->source.dataVersion, kDataVersionSize);
  wr_u32(r + kOne, 1);
  wr_u16(r + kScreenWidth, rd_u16(config + hmi_cfg::kScreenWidth));
  wr_u16(r + kScreenHeight, rd_u16(config + hmi_cfg::kScreenHeight));
  wr_u32(r + kConfig208, rd_u32(config + hmi_update_conf::kField208));
  std::memcpy(r + kConfigText, config + hmi_update_conf::kText200, 8);
  wr_u32(r + kConfig12, rd_u32(config + hmi_update_conf::kField12));
  char root[129] = {};
  std::memcpy(root, config + hmi_cfg::kDataRoot, 128);
  std::memcpy(r + kDataRoot, root, std::strlen(root));
  std::memcpy(r + kDataRootAgain, root, std::strlen(root));
  tmq_hmi_SetUpdateReminderDate(s);
  return tmq_hmi_SaveUpdateInfo(s);
}

int tmq_hmi_LoadUpdateInfo(TmqUpdateInfo* s, const uint8_t* config) {
  if (!s || !config) return -1;
  char path[300];
  bool otherVersion = false;
  if (tmq_hmi_DataRootPath(path, sizeof path, config, kHmiUpdateInfoFile) &&
      tmq_hmi_ReadCheckedRecord(path, s->record, hmi_update_info::kSize)) {
    if (record_is_current(*s, &otherVersion)) return 0;
    // The flag is raised only for a readable record whose version differs; a missing or damaged
    // file rebuilds without it.
    if (otherVersion) tmq_hmi_Params().mapDataChanged = 1;
  }
  tmq_hmi_InitUpdateInfo(s, config);
  return -1;
}

int tmq_hmi_CheckBackupTip(uint8_t* settings, const uint8_t* config) {
  if (!settings || !config) return 0;
  char path[300];
  uint8_t r[hmi_backup_tip::kSize];
  if (!tmq_hmi_DataRootPath(path, sizeof path, config, kHmiBackupTipFile) ||
      !tmq_hmi_ReadCheckedRecord(path, r, sizeof r))
    return 0;
  const int16_t storedYear = rd_i16(settings + hmi_settings::kBackupYear);
  // A year of -1 means the prompt is switched off, and the tool's file must not switch it on
  // again.
  if (storedYear == -1) return 0;
  const uint32_t first = rd_u32(r + hmi_backup_tip::kFirstDate);
  const uint32_t second = rd_u32(r + hmi_backup_tip::kSecondDate);
  // YYYYMMDD numbers sort like dates, so the smaller one is the earlier. If either is 0, the
  // packed year is 0 and the check below stops here.
  const uint32_t earlier = tmq_hmi_PackDate(nullptr, first < second ? first : second);
  // A date the tool wrote wrongly (a month outside 1..12, no day, a year
  // before 2002) moves nothing.
  const uint32_t day = tmq_hmi_PackedDay(earlier);
  // The conversion to seconds checks year and month but not the day, hence the separate range
  // test.
  if (tmq_hmi_PackedDateToSeconds(earlier) < 0 || day < 1 || day > 31) return 0;
  // 20231210 and 20231225 lead to 2024-01-10: the earlier date plus one month, with the carry into
  // the next year.
  const uint32_t next = tmq_hmi_AddMonths(earlier, 1);
  const int64_t nextSeconds = tmq_hmi_PackedDateToSeconds(next);
  const uint32_t stored =
      tmq_hmi_MakePackedDate(static_cast<uint16_t>(storedYear), settings[kBackupMonth], settings[kBackupDay]);
  // The prompt date only moves forward; an equal or later stored date stays. A stored year before
  // 2002 is no usable date, so it is replaced without comparing.
  if (storedYear >= 2002 && nextSeconds <= tmq_hmi_PackedDateToSeconds(stored)) return 0;
  wr_i16(settings + hmi_settings::kBackupYear, static_cast<int16_t>(tmq_hmi_PackedYear(next)));
  settings[kBackupMonth] = static_cast<uint8_t>(tmq_hmi_PackedMonth(next));
  settings[kBackupDay] = static_cast<uint8_t>(tmq_hmi_PackedDay(next));
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  return 1;
}
