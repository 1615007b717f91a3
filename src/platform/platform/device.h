// The device manager's volume notifications: storage cards that come and go.
//
// The volumes of the unit are listed in the mounts file (setting "mounts.file",
// environment NAVI_MOUNTS_FILE; default <runtime dir>/mounts), one a line:
//   Storage Card=/media/card
// (unit root folder name, "=", host folder; blank lines and lines starting with
// '#' are ignored). A volume is present while its line is in the file and its
// host folder exists: adding the line or creating the folder inserts the card,
// removing either removes it. A present volume is mounted as that unit root
// (add_mount), so "\\Storage Card\\…" paths reach it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/export.h"

namespace plat {

enum class DeviceEvent : uint32_t { kVolumeArrived = 1, kVolumeRemoved = 2 };

// Called on the watcher's own thread, once per change, with the volume's unit
// root name.
using DeviceNotifyFn = void (*)(DeviceEvent event, const std::string& volume, void* user);

struct DeviceWatch;  // opaque

// Starts watching the mounts file every poll_ms milliseconds (at least 10).
// Every volume present at the start is announced as arrived first. Null when
// fn is null.
PLAT_API DeviceWatch* device_watch_start(DeviceNotifyFn fn, void* user, uint32_t poll_ms = 250);
// Stops the watcher; no callback runs after it returns.
PLAT_API void device_watch_stop(DeviceWatch* watch);

// The volumes present now, by unit root name, in the file's order.
PLAT_API std::vector<std::string> device_present_volumes();
PLAT_API std::string device_mounts_file();

// Parses the mounts file's text into (unit root, host folder) pairs. Lines
// without "=", with an empty name or with a folder that is not absolute are
// skipped; a name occurs once (the first line wins).
PLAT_API std::vector<std::pair<std::string, std::string>> device_parse_mounts(const char* text, size_t size);

}  // namespace plat
