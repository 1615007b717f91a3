// Block devices of the unit and their notifications: point-to-point message
// queues, device-notification requests that fill them with attach/detach
// records, and probes of a volume ("\\StorageCard\\Vol:").
//
// Device names ("DSK1:", "DSK2:" …) belong to volumes of the mounts file
// (device.h). The setting "block.devices" (environment NAVI_BLOCK_DEVICES)
// names them: "DSK1:=StorageCard;DSK2:=SDMMC". Without it the n-th volume of
// the mounts file is "DSK<n>:". A device is attached while its volume is
// present; the mounts file is polled while at least one request is active.
// Tests inject attach and detach events (block_device_inject).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/handle.h"

namespace plat {

// The block-driver device class {A4E7EDDA-E575-4252-9D6B-4195D48BB865}, in
// the byte order of its stored form.
inline constexpr uint8_t kBlockDriverClass[16] = {0xDA, 0xED, 0xE7, 0xA4, 0x75, 0xE5, 0x52, 0x42,
                                                 0x9D, 0x6B, 0x41, 0x95, 0xD4, 0x8B, 0xB8, 0x65};

// One notification record, little-endian: class (16 bytes), reserved (u32),
// attached (u32, 1 attached, 0 detached), name size in bytes (u32, with the
// terminator), the name in UTF-16 with its terminator.
namespace device_detail {
inline constexpr size_t kClassAt = 0;
inline constexpr size_t kClassSize = 16;
inline constexpr size_t kReservedAt = 16;
inline constexpr size_t kAttachedAt = 20;
inline constexpr size_t kNameBytesAt = 24;
inline constexpr size_t kNameAt = 28;
inline constexpr size_t kMaxNameChars = 64;  // with the terminator
inline constexpr size_t kMaxSize = kNameAt + 2 * kMaxNameChars;
}  // namespace device_detail

// A queue of at most max_messages messages of at most max_message_bytes each.
// The handle is waitable: signalled while a message waits. Null on bad sizes.
PLAT_API Handle msg_queue_create(uint32_t max_messages, uint32_t max_message_bytes);
// Appends a message; false when the queue is full, the message too long or
// the handle not a queue.
PLAT_API bool msg_queue_write(Handle queue, const void* data, uint32_t size);
// Takes the oldest message into buffer, waiting up to timeout_ms for one.
// False on time-out (last_error kErrorTimeout), a bad handle, or a buffer too
// small (kErrorInsufficientBuffer; the message stays).
PLAT_API bool msg_queue_read(Handle queue, void* buffer, uint32_t size, uint32_t* read, uint32_t timeout_ms);

// Asks for the records of devices of the class (only kBlockDriverClass has
// devices) to be written to queue. With all, every attached device is
// announced at once. The result is closed by stop_device_notifications; null
// on failure.
PLAT_API Handle request_device_notifications(const uint8_t device_class[16], Handle queue, bool all);
PLAT_API bool stop_device_notifications(Handle request);

// Test hook: the named device is attached or detached now (it stays so until
// the next injection or volume change for it).
PLAT_API void block_device_inject(const char* name, bool attached);
// Forgets injected devices.
PLAT_API void block_device_clear_injected();
// The attached devices now.
PLAT_API std::vector<std::string> block_devices_attached();

// A record's bytes for a device name and state.
PLAT_API std::vector<uint8_t> device_detail_record(const std::string& name, bool attached);

// Probes a volume path "\\<name>\\Vol:": true while that volume is there. The
// setting "volumes" (NAVI_VOLUMES) maps names to host folders
// ("StorageCard=/media/card;SDMMC=/media/sd"); a volume is there while its
// folder exists. Without a line for the name, the mounts file's volume of that
// name, and then the unit folder "\\<name>", decide.
PLAT_API bool volume_probe(const char* path);

}  // namespace plat
