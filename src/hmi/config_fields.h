// Byte positions of the configuration record (TmqHmiConfig) that the HMI
// commands, the settings and the parameter files read, beside the shell's own
// (core/shell/config_fields.h).
#pragma once

namespace hmi_conf {

inline constexpr int kStartX = 24;               // i32, configured start position
inline constexpr int kStartY = 28;               // i32
inline constexpr int kStartName = 32;            // UTF-16 name of the start position
inline constexpr int kResetSelector = 19;        // u8, selector of the external reset
inline constexpr int kResetDayNight = 213;       // u8
inline constexpr int kPassedRouteMode = 365;      // u8, bits 30..31 of mode word 1: the map's passed-route mode
inline constexpr int kVolumeMinimum = 460;       // u16
inline constexpr int kVolumeMaximum = 462;       // u16
inline constexpr int kVolumePercent = 464;       // u16
inline constexpr int kRouteCalcMode = 1210;      // i16, low byte the default route calculation mode
inline constexpr int kStyleBits = 1216;          // u16, bits 0..4 the installed styles
inline constexpr int kCustomParams = 1228;       // u8, the customer parameter file exists
inline constexpr int kWindowIntegration = 1193;  // u8
inline constexpr int kCommandForm = 1254;        // u8, 2: long external command record
inline constexpr int kKeyTable = 1488;           // 80 x i16 key codes
inline constexpr int kKeyTableEntries = 80;

}  // namespace hmi_conf
