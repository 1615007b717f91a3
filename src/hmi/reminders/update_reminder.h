// The update reminder ("NaviUpdateInfo.qvd" in the data root: a snapshot of
// the installed data's version and the date from which the reminder is due)
// and the backup prompt, whose date an outside backup tool moves through
// "NaviBackupTip.qvd".
#pragma once

#include <cstdint>

#include "hmi/reminders/old_record.h"

inline constexpr const char* kHmiUpdateInfoFile = "NaviUpdateInfo.qvd";
inline constexpr const char* kHmiBackupTipFile = "NaviBackupTip.qvd";

namespace hmi_update_info {
inline constexpr int kSize = 844;
inline constexpr int kReminderYear = 64;   // i16, -1 no reminder
inline constexpr int kReminderMonth = 66;  // u8
inline constexpr int kReminderDay = 67;    // u8
inline constexpr int kReminderCounter = 68;  // i8, days with navigation since the reminder date
inline constexpr int kVersionByte = 69;    // u8
inline constexpr int kDataSize = 72;       // u32
inline constexpr int kClosureValue = 76;   // i32, never negative
inline constexpr int kDataVersion = 80;    // 16 bytes
inline constexpr int kDataVersionSize = 16;
inline constexpr int kOne = 192;            // u32 1
inline constexpr int kScreenWidth = 212;    // i16
inline constexpr int kScreenHeight = 214;   // i16
inline constexpr int kConfig208 = 216;      // u32
inline constexpr int kConfigText = 220;     // char[8]
inline constexpr int kConfig12 = 228;       // u32
inline constexpr int kDataRoot = 232;       // char[256]
inline constexpr int kDataRootAgain = 488;  // char[256]
inline constexpr int kPathSize = 256;
inline constexpr int kReminderMonths = 9;  // after the data release
}  // namespace hmi_update_info

namespace hmi_backup_tip {
inline constexpr int kSize = 292;
inline constexpr int kFirstDate = 156;   // u32 YYYYMMDD
inline constexpr int kSecondDate = 160;  // u32 YYYYMMDD
}  // namespace hmi_backup_tip

// Configuration fields copied into the record.
namespace hmi_update_conf {
inline constexpr int kField12 = 12;    // u32
inline constexpr int kText200 = 200;   // char[8]
inline constexpr int kField208 = 208;  // u32
}  // namespace hmi_update_conf

// What the installed data says of itself (manifest and version records).
struct TmqUpdateInfoSource {
  char dataVersion[hmi_update_info::kDataVersionSize];
  uint16_t releaseYear;  // 0: no release date
  uint8_t releaseMonth, releaseDay;
  uint8_t versionByte;
  uint32_t dataSize;
  int32_t closureValue;
};

struct TmqUpdateInfo {
  uint8_t record[hmi_update_info::kSize];
  TmqUpdateInfoSource source;
};

// 0 when the stored record is current; else -1 after rebuilding it. A record
// of another data version sets the parameters' map-data-changed byte.
int tmq_hmi_LoadUpdateInfo(TmqUpdateInfo* state, const uint8_t* config);
int tmq_hmi_InitUpdateInfo(TmqUpdateInfo* state, const uint8_t* config);
int tmq_hmi_SaveUpdateInfo(TmqUpdateInfo* state);
void tmq_hmi_SetUpdateReminderDate(TmqUpdateInfo* state);
// The release date a data set's version text carries: its last date written
// as YYYY-MM-DD (a valid month and day). False, and the outputs untouched,
// when the text holds none.
bool tmq_hmi_ReleaseDateOfVersion(const char* text, uint16_t* year, uint8_t* month, uint8_t* day);

// Moves the settings' backup-prompt date by the backup tool's record; 1 when
// it was moved (and the settings saved).
int tmq_hmi_CheckBackupTip(uint8_t* settings, const uint8_t* config);

// "<data root>\<name>" into out; false when it does not fit.
bool tmq_hmi_DataRootPath(char* out, size_t capacity, const uint8_t* config, const char* name);
