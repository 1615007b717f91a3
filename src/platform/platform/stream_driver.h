// The device manager's stream drivers: a driver library named in the registry
// is loaded, its entry points "<Prefix>_Init" … "<Prefix>_IOControl" resolved,
// and its device "<Prefix><Index>:" opened, controlled and closed through them.
// Devices live in the process that activated them.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace plat {

// Entry points of a stream driver, exported by name with the device prefix.
using StreamInitFn = uintptr_t (*)(const char* registry_key);
using StreamDeinitFn = int (*)(uintptr_t device);
using StreamOpenFn = uintptr_t (*)(uintptr_t device, uint32_t access, uint32_t share);
using StreamCloseFn = int (*)(uintptr_t open);
using StreamTransferFn = uint32_t (*)(uintptr_t open, void* buffer, uint32_t size);
using StreamIoControlFn = int (*)(uintptr_t open, uint32_t code, const uint8_t* in, uint32_t in_size, uint8_t* out,
                                  uint32_t out_size, uint32_t* returned);
using StreamPowerFn = void (*)(uintptr_t device);

struct StreamDevice;  // an activated driver
struct DeviceFile;    // an open device

// Activates the driver of the registry key under the local machine root: its
// values "Dll" (library, loaded like load_module), "Prefix" (three letters)
// and "Index" (0 to 9, default 1). Init runs with the key. Null when a value,
// the library or an entry point is missing, the device name is taken, or
// Init answers 0.
PLAT_API StreamDevice* activate_device(const char* registry_key);
// Runs Deinit and unloads the library; open files of the device stay invalid.
PLAT_API bool deactivate_device(StreamDevice* device);

// Opens the device by name ("NDF2:", without regard to case). Null when no such
// device is active or the driver's Open answers 0.
PLAT_API DeviceFile* device_open(const char* name, uint32_t access, uint32_t share);
PLAT_API bool device_io_control(DeviceFile* file, uint32_t code, const void* in, uint32_t in_size, void* out,
                                uint32_t out_size, uint32_t* returned);
PLAT_API bool device_close(DeviceFile* file);

}  // namespace plat
