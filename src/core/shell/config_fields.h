// Byte positions of the configuration record TmqHmiConfig (1648 bytes, the
// deciphered payload of the configuration container, so its layout is a file
// format), and the container's header fields. Every reader names its field here.
#pragma once

#include <cstdint>

namespace hmi_cfg {

inline constexpr int kRecordSize = 1648;

// Record fields.
inline constexpr int kScreenWidth = 0;          // u16
inline constexpr int kScreenHeight = 2;         // u16
inline constexpr int kCardWatchWord = 4;        // i32, the plug-in's storage-card watch (-1 off)
inline constexpr int kWarningSwitch = 17;       // u8
inline constexpr int kPictureExtraKb = 20;      // i16
inline constexpr int kEngineMemory = 22;        // i16: MB up to 1024, else KB
inline constexpr int kSchemeName = 164;         // char[32]
inline constexpr int kSchemeNameSize = 32;
inline constexpr int kHostMemoryMode = 197;     // u8
inline constexpr int kResourceNaming = 215;     // u8
inline constexpr int kExtraConfigArea = 220;    // u16
inline constexpr int kStartupFlags = 357;       // u8, stored as binary digits in decimal
inline constexpr int kStartupDelay = 358;       // u8
inline constexpr int kProgressX = 360;          // i16
inline constexpr int kProgressY = 362;          // i16
inline constexpr int kPassedRouteMode = 365;    // u8: bits 0-1 the map's passed-route mode
inline constexpr int kVolumeHandOver = 368;     // i32
inline constexpr int kVolumeFlag = 374;         // u8
inline constexpr int kInputStep = 472;        // i16
inline constexpr int kInputStop = 474;        // i16
inline constexpr int kGlLevel = 476;            // u8
inline constexpr int kRouteResume = 478;        // u8
inline constexpr int kFrozenTime = 479;         // u8: the satellite page's fix time frozen, its clock run
inline constexpr int kCommandForm = 1254;       // u8, 2: the long external command record
inline constexpr int kTimerForce = 479;         // u8
inline constexpr int kUpgradeReminder = 482;    // u8: the map page's upgrade reminder D4
inline constexpr int kTimerPeriod = 483;        // u8
inline constexpr int kThematicData = 484;       // u8
inline constexpr int kFmModule = 486;           // u8
inline constexpr int kMultiRoute = 492;         // u8
inline constexpr int kFontTables = 493;         // u8
inline constexpr int kVoiceDivisor = 496;       // u16: 32767 / value is the voice's first value
inline constexpr int kVoiceSecond = 498;        // u16
inline constexpr int kVoiceBufferKb = 500;      // i32
inline constexpr int kTimerDigit = 504;         // u8
inline constexpr int kGpsTimeMode = 506;        // u8
inline constexpr int kRepaint = 507;            // u8
inline constexpr int kWindowX = 508;            // i16
inline constexpr int kWindowY = 510;            // i16
inline constexpr int kClassName = 512;          // UTF-16, 64 bytes
inline constexpr int kWindowTitle = 576;        // UTF-16, 64 bytes
inline constexpr int kWideNameSize = 64;
inline constexpr int kProgramRoot = 640;        // char[128]
inline constexpr int kUserRoot = 768;           // char[128]
inline constexpr int kDataRoot = 896;           // char[128]
inline constexpr int kRootSize = 128;
inline constexpr int kRouteText1 = 1024;        // char[32] route mode 1
inline constexpr int kRouteTextOther = 1056;    // char[32]
inline constexpr int kRouteText3 = 1088;        // char[32] route mode 3
inline constexpr int kHeadlight = 1123;         // u8
inline constexpr int kReplaceColour = 1124;     // u16
inline constexpr int kReplacementColour = 1126; // u16
inline constexpr int kColourDepth = 1192;       // u8
inline constexpr int kLongPress = 1202;         // i16
inline constexpr int kCountF = 1208;            // i16
inline constexpr int kRequestSwitch = 1212;     // i16, external navigation requests on
inline constexpr int kRequestProtocol = 1214;   // i16, the request forms taken
inline constexpr int kVoicePadding = 1304;      // i32, the plug-in's silence around prompts
inline constexpr int kSecondDelay = 1232;       // i16
inline constexpr int kAddressBookCapacity = 1234;  // i16
inline constexpr int kKbSize1 = 1236;           // i32
inline constexpr int kKbSize2 = 1240;           // i32
inline constexpr int kKbSize3 = 1244;           // i32
inline constexpr int kSurfaceWidth = 1250;      // u16
inline constexpr int kSurfaceHeight = 1252;     // u16
inline constexpr int kPageTimerFactor = 1259;   // u8
inline constexpr int kMapPartCheck = 1260;      // u8
inline constexpr int kSchemeSwitch = 1261;      // u8
inline constexpr int kButtonImages = 1263;      // u8
inline constexpr int kMapDragging = 1264;       // u8
inline constexpr int kFlushActivate = 1265;     // u8
inline constexpr int kInputPoll = 1266;         // u8
inline constexpr int kRepairIndexes = 1267;     // u8
inline constexpr int kMapEdition = 1268;        // u8
inline constexpr int kPoiDisplay = 1271;        // u8
inline constexpr int kWidgetLog = 1272;         // u8
inline constexpr int kScreenshotRuns = 1270;    // u8: bit 0 the 3-D cases, bit 1 the lane run
inline constexpr int kExtraHmiBlock = 1273;     // u8
inline constexpr int kPredictionKb = 1274;      // i16
inline constexpr int kSensorMode = 1277;        // u8

// Start-up flag bits of kStartupFlags after the load.
inline constexpr uint8_t kFlagScreenAtStage11 = 0x1;
inline constexpr uint8_t kFlagDeferred = 0x2;
inline constexpr uint8_t kFlagNoPicture = 0x4;

// Container header.
inline constexpr int kHeaderSize = 80;
inline constexpr int kHdrVersion = 48;          // i32, accepted above kMinVersion
inline constexpr int kHdrDigest = 52;           // 16 bytes MD5 of the enciphered payload
inline constexpr int kHdrRecordLength = 68;     // i32
inline constexpr int kHdrPayloadLength = 72;    // i32
inline constexpr int kHdrLimit = 76;            // i32, at most kMaxLimit
inline constexpr int32_t kMinVersion = 201110;
inline constexpr int32_t kMaxLimit = 250;
// A container larger than this is not a configuration container.
inline constexpr int32_t kMaxPayload = 1 << 20;

}  // namespace hmi_cfg
