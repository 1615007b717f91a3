// Answers to the external commands that ask for information: the reply
// record sent by WM_COPYDATA to the target window, and the lists of names
// placed in the named shared memory "SHARE_NAVI_VOICE_ORDER_MEM" and announced
// by "ZMT_NAVI_READY_SHARE_MEM".
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char* kHmiShareMemoryName = "SHARE_NAVI_VOICE_ORDER_MEM";
inline constexpr const char16_t* kHmiShareReadyMessage = u"ZMT_NAVI_READY_SHARE_MEM";

// The reply record TmqExtReply (1068 bytes; every byte not named is zero).
namespace hmi_reply {
inline constexpr size_t kVersion = 0;  // "2.0" for reply 81
inline constexpr size_t kZcode = 4;    // char[10]
inline constexpr size_t kZcodeSize = 10;
inline constexpr size_t kText = 14;  // UTF-16, 260 units
inline constexpr size_t kTextUnits = 260;
inline constexpr size_t kDistrict = 534;  // UTF-16, 261 units
inline constexpr size_t kDistrictUnits = 261;
inline constexpr size_t kFirst = 1056;   // i32
inline constexpr size_t kSecond = 1060;  // i32
inline constexpr size_t kSize = 1068;
}  // namespace hmi_reply

// One list entry TmqShareListRecord (136 bytes).
namespace hmi_share {
inline constexpr size_t kVersion = 0;  // "1.1"
inline constexpr size_t kIndex = 4;    // u32
inline constexpr size_t kName = 8;     // UTF-16, 64 units, NUL-terminated
inline constexpr size_t kNameUnits = 64;
inline constexpr size_t kSize = 136;
inline constexpr int kMaxPlaces = 8;
}  // namespace hmi_share

// What a reply carries.
struct TmqHmiReplyContent {
  const char* zcode;         // reply 81
  const char16_t* text;      // reply 81: the description; 88: the destination name
  const char16_t* district;  // reply 81
  int32_t first;
  int32_t second;
};

// The stores and the transport the replies use; null words are skipped.
struct TmqHmiReplyServices {
  int (*oftenUsedCount)();
  // Name of an often-used item; 0 for an empty slot, 1 for a place.
  int (*oftenUsedName)(int item, char16_t* name, int capacity);
  int (*historyCount)();
  int (*historyName)(int index, char16_t* name, int capacity);
  // Transport: defaults to the platform's messages to the target window.
  int (*sendReply)(uint32_t type, const uint8_t* record, uint32_t size);
  int (*postReady)(uint32_t type, uint32_t count);
};
TmqHmiReplyServices& tmq_hmi_ReplyServices();
void tmq_hmi_ResetReplyServices();

// The reply record of a type into out (hmi_reply::kSize bytes).
void tmq_hmi_BuildReply(uint32_t type, const TmqHmiReplyContent& content, uint8_t* out);
// Builds and sends a reply; 1 sent, 0 without a target.
int tmq_hmi_ExtReply(uint32_t type, const TmqHmiReplyContent& content);
// The string number of a heading in whole degrees, 0 for none (empty text).
int tmq_hmi_HeadingTextNumber(int degrees);
// The speed of the last fix (knots x 3600) in km/h, rounded; 0 beyond 0..500.
int32_t tmq_hmi_SpeedForReply(int32_t knotsTimes3600);

// One list entry into out (hmi_share::kSize bytes).
void tmq_hmi_BuildShareRecord(uint32_t index, const char16_t* name, uint8_t* out);
// Replaces the shared memory with these bytes: 1, 0 for null data, -1 when the
// mapping cannot be made.
int tmq_hmi_WriteShareMemory(const uint8_t* data, size_t length);
void tmq_hmi_ReleaseShareMemory();
// Type 75: the places (not home and office), at most 8; type 76: the history
// points; type 71: place n; type 72: history point n. 1 written and
// announced, 0 nothing to list or out of range, -1 the mapping failed (no
// notice then, so the partner never reads a stale list).
int tmq_hmi_PostShareList();
int tmq_hmi_ExtExportHistory();
int tmq_hmi_ExtReplyOftenUsed(int n);
int tmq_hmi_ExtReplyHistoryPoint(int n);
