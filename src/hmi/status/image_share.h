// The refresh of the named shared memory "DOZEV20140918": the section flags
// and directory kept for the life of the process, the sections of guidance
// data and the two screen images written behind them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqHmiStatusInputs;

// Section bits, in directory order.
inline constexpr uint32_t kHmiShareStatus = 0x01;
inline constexpr uint32_t kHmiShareFacilities = 0x02;
inline constexpr uint32_t kHmiShareLanes = 0x04;
inline constexpr uint32_t kHmiShareNotice = 0x08;
inline constexpr uint32_t kHmiShareDistance = 0x10;
inline constexpr uint32_t kHmiShareJunctionView = 0x20;
inline constexpr uint32_t kHmiShareMap = 0x40;
inline constexpr int kHmiShareSections = 7;

namespace hmi_image_share {
inline constexpr size_t kFlags = 0;
inline constexpr size_t kDirectory = 4;  // 7 entries
inline constexpr size_t kEntryOffset = 0;
inline constexpr size_t kEntryLength = 4;
inline constexpr size_t kEntryPresent = 8;
inline constexpr size_t kEntrySize = 12;
inline constexpr size_t kHeaderSize = 388;
inline constexpr size_t kStatus = 388;
inline constexpr size_t kFacilities = 568;
inline constexpr size_t kFacilityText = 0;  // UTF-16, 32 units
inline constexpr size_t kFacilityUnits = 32;
inline constexpr size_t kFacilityDistance = 64;
inline constexpr size_t kFacilityEntry = 68;
inline constexpr size_t kFacilitiesSize = 3 * kFacilityEntry;
inline constexpr size_t kLanes = 772;  // i32 count, 16 codes
inline constexpr size_t kLanesSize = 20;
inline constexpr size_t kNotice = 792;
inline constexpr size_t kDistance = 800;
inline constexpr size_t kJunctionView = 804;
inline constexpr size_t kMapBase = 844;  // + screen width x height x 4
// Image descriptor.
inline constexpr size_t kImageText = 0;  // char[32] "%dX%d"
inline constexpr size_t kImageTextSize = 32;
inline constexpr size_t kImagePixels = 32;
inline constexpr size_t kImageBytes = 36;
inline constexpr size_t kImageDescriptor = 40;
}  // namespace hmi_image_share

// A writer of an image section: fills the descriptor at offset of the view
// (capacity bytes in all) and the pixels behind it; 1 written, 0 not.
struct TmqHmiImageWriter {
  int (*write)(uint8_t* base, size_t capacity, size_t offset, void* user);
  void* user;
};
struct TmqHmiImageCallbacks {
  TmqHmiImageWriter junctionView;
  TmqHmiImageWriter map;
};

// The part of a surface an image writer copies (x0..x1, y0..y1 inclusive).
struct TmqHmiImageSource {
  int surface;
  int x0, y0, x1, y1;
};

// Refreshes the asked sections (-1 all): 0, or -1 before start-up is complete
// or when the mapping cannot be had (nothing written then).
int tmq_hmi_CreateImageShare(uint32_t sectionMask, const TmqHmiImageCallbacks* callbacks);
// The image writer of the map-view callbacks (user: a TmqHmiImageSource). An
// image that does not fit the surface or the mapping is refused.
int tmq_hmi_WriteScreenImage(uint8_t* base, size_t capacity, size_t offset, const TmqHmiImageSource& source);
int tmq_hmi_ScreenImageWriter(uint8_t* base, size_t capacity, size_t offset, void* source);
void tmq_hmi_ClearShareFlags();
uint32_t tmq_hmi_ShareFlags();
int tmq_hmi_AnnounceImageShare();
// Message 19 when start-up is complete and the flags word is non-zero.
int tmq_hmi_AnnounceIfChanged();
void tmq_hmi_CloseStatusMapping();
// The facility text of a junction object: "name" or "name;second".
void tmq_hmi_FacilityText(const char16_t* name, const char16_t* second, char16_t* out, size_t units);
