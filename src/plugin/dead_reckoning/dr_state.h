// The dead-reckoning side of the plug-in: the locator record that carries the
// start position and the learned sensor parameters over a power cycle
// ("NaviDRLocatorInfo.qvd" in the resident flash and on the card), the
// per-model calibration factor, the fix-status display record the pages and
// the sensor poll read, and the head unit's stand-by, top-most and save
// messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loc/engine.h"

inline constexpr char kDrLocatorFileName[] = "NaviDRLocatorInfo.qvd";
inline constexpr char kResidentFlashRoot[] = "\\ResidentFlash";
inline constexpr char kDrFolder[] = "DR";

// The locator file (current form): header, digest, record.
namespace dr_locator {
inline constexpr size_t kHeaderSize = 88;
inline constexpr char kTag[] = "QUELVARD_QZ";  // at 0, with its terminator
inline constexpr size_t kStateTextAt = 16;     // UTF-16, at most 11 characters
inline constexpr size_t kDateAt = 40;
inline constexpr char kDate[] = "2012-06-29";
inline constexpr size_t kDigestAt = 88;
inline constexpr size_t kDigestSize = 16;
inline constexpr size_t kRecordAt = 104;
inline constexpr size_t kRecordSize = 248;
inline constexpr size_t kFileSize = kRecordAt + kRecordSize;  // 352
// Older forms, told apart by size.
inline constexpr size_t kOldRecordSize = 112;
inline constexpr size_t kBareSize = 112;       // the record alone
inline constexpr size_t kDigestedSize = 128;   // digest, record
inline constexpr size_t kHeaderedSize = 216;   // header, digest, record

// Fields of the locate-info record, by byte offset.
inline constexpr size_t kX = 0, kY = 4, kFusedX = 8, kFusedY = 12, kLink = 16, kHeading = 18;
inline constexpr size_t kGyroCalStarted = 20, kOdoCalStarted = 22;
inline constexpr size_t kFusedHeading = 24, kSensorHeading = 32, kUnitsPerPulse = 40, kMetresPerPulse = 48;
inline constexpr size_t kOdoStats = 56;  // four doubles
inline constexpr size_t kGyroZero = 88, kGyroScale = 96, kGyroQuality = 104, kOdoTrusted = 112;
inline constexpr size_t kPulseFault = 116;
}  // namespace dr_locator

// The record as bytes and back (the fields above; the rest zero).
void tmq_plugin_WriteLocateRecord(const TmqLocInfo& info, int16_t pulseFault, uint8_t* record);
TmqLocInfo tmq_plugin_ReadLocateRecord(const uint8_t* record, int16_t* pulseFault);
// The whole current-form file of a record.
std::vector<uint8_t> tmq_plugin_LocatorFile(const TmqLocInfo& info, int16_t pulseFault);
// A file's bytes by its form; false for an unknown size, a missing tag or a
// digest that does not match. The pulse-fault word comes only with the
// current form.
bool tmq_plugin_ParseLocatorFile(const uint8_t* data, size_t size, TmqLocInfo* info, int16_t* pulseFault);

// The two places of the file: "\ResidentFlash\DR\..." and "<data root>\DR\...".
std::string tmq_plugin_FlashLocatorPath();
std::string tmq_plugin_CardLocatorPath();

// The flash file, else the card file; without a sound one, the record comes
// from positioning.
void tmq_plugin_LoadDrLocator(TmqLocInfo* out);
// To the flash, and with both also to the card (folders made when missing).
void tmq_plugin_SaveDrLocator(bool both);

// The calibration factor of the head unit's model ("dwVersion" up to its
// first '-'), or 0 for an unknown model.
double tmq_plugin_CheckModel();
// Resets the learned parameters in positioning and deletes both files.
void tmq_plugin_ClearDrLearning();

// The dead-reckoning flag (flag byte 3): 1 while the engine may save its
// navigation parameters; hook 41 answers it, and 0 withholds every save. It is
// set at Init and held for the whole run, so that every settings change, the
// first start's defaults and the data versions the start-up keeps reach
// "NaviParams.qvd" even when the unit loses power without a close.
uint8_t tmq_plugin_GetDrFlag();
// Sets the flag; answers the value it had, for callers that set it around a
// save of their own and put it back afterwards.
uint8_t tmq_plugin_SetDrFlag(uint8_t value);

// The plug-in start: locator restored, sensors and heartbeat running, the
// parameter saves left open.
void tmq_plugin_StartDr();
// WM_CLOSE: the locator saved to both places, every part of the navigation
// parameters saved once more, sensors and heartbeat stopped.
void tmq_plugin_StopDr();

// The fix-status display record (positioning's fix status, copied at every
// position message); the INS poll sends its sensor heading.
TmqLocFixStatus tmq_plugin_DrDisplay();
void tmq_plugin_SetDrDisplay(const TmqLocFixStatus& status);
void tmq_plugin_ClearDrDisplay();
bool tmq_plugin_IsDrLearned();

// The locator's pulse-fault word: set after five position messages in a row
// with the odometer standing while the GPS speed is above 20 km/h, cleared
// after five with motion.
int16_t tmq_plugin_PulseFault();
void tmq_plugin_SetPulseFault(int16_t value);

// At each position message: the display copy, a save once the position is
// more than 500 m from the saved one, and the pulse-fault watch (the fault
// is raised when the odometer stood for five messages while the GPS speed
// was above 20 km/h, and cleared after five messages of motion).
void tmq_plugin_OnDrPosition(double gpsKmh);

// The head unit's request to keep navigation in front.
int16_t tmq_plugin_Topmost();
void tmq_plugin_ReadTopmost();
// 1 when one byte can be written under the data root (the file is removed).
int tmq_plugin_CanWriteCard();
// "QZ_NAVI_TOPMOST", "QZ_STANDBY_STATE" and the save request 5024: 1 handled.
int tmq_plugin_OnStandbyTopmost(uint32_t message, uintptr_t wParam, intptr_t lParam);
