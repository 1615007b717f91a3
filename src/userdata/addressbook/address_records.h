// The address book's records: a named place (entry, 256 bytes) and a group of
// places (category, 72 bytes), as the store keeps them, writes them into
// "AddrParams.qvd" and exchanges them, plus the records of the earlier and of
// the older file forms that loading converts.
//
// The in-memory structs have the stored field order; the file bytes are
// decoded and encoded field by field.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kAddrNameUnits = 20;  // UTF-16 units of every text field
inline constexpr int kAddrMaxEntryCategories = 8;

struct TmqAddressEntry {
  int32_t x;
  int32_t y;
  char16_t name[kAddrNameUnits];
  int32_t ref;                                  // kept as given; -1 for an entry made from a map point
  int16_t categories[kAddrMaxEntryCategories];  // ascending, the first categoryCount valid
  uint32_t flags;
  char16_t reminderText[kAddrNameUnits];
  char16_t extra1[kAddrNameUnits];
  char16_t extra2[kAddrNameUnits];
  char16_t extra3[kAddrNameUnits];
  uint32_t recordId;  // cloud identifier, 0 until first exported
  char modified[16];  // "YYYYMMDDhhmmss" of the last change
  uint32_t changeStamp;
};
static_assert(sizeof(TmqAddressEntry) == 256, "an address entry is 256 bytes");
static_assert(offsetof(TmqAddressEntry, ref) == 48 && offsetof(TmqAddressEntry, flags) == 68 &&
                  offsetof(TmqAddressEntry, recordId) == 232 && offsetof(TmqAddressEntry, changeStamp) == 252,
              "address entry fields at their stored offsets");

struct TmqAddressCategory {
  char16_t name[kAddrNameUnits];
  int32_t seq;  // the pages' own number of the category
  uint8_t reserved[8];
  uint32_t recordId;
  char modified[16];
};
static_assert(sizeof(TmqAddressCategory) == 72, "an address category is 72 bytes");

// Entry flag word.
namespace addr_flags {
inline constexpr uint32_t kCategoryCountMask = 0x3FF;  // bits 0-9
inline constexpr int kReminderShift = 10;              // bits 10-16
inline constexpr uint32_t kReminderMask = 0x7Fu << kReminderShift;
inline constexpr uint32_t kOwnText = 1u << 17;
inline constexpr uint32_t kChanged = 1u << 18;

inline int category_count(const TmqAddressEntry& e) { return static_cast<int>(e.flags & kCategoryCountMask); }
inline void set_category_count(TmqAddressEntry& e, int n) {
  e.flags = (e.flags & ~kCategoryCountMask) | (static_cast<uint32_t>(n) & kCategoryCountMask);
}
inline int reminder_type(const TmqAddressEntry& e) {
  return static_cast<int>((e.flags & kReminderMask) >> kReminderShift);
}
inline void set_reminder_type(TmqAddressEntry& e, int t) {
  e.flags = (e.flags & ~kReminderMask) | ((static_cast<uint32_t>(t) << kReminderShift) & kReminderMask);
}
}  // namespace addr_flags

// Bytes callers hand in (adding, editing) and receive (reading).
inline constexpr size_t kAddrEntryCallerBytes = 232;
inline constexpr size_t kAddrEntryReadBytes = 236;

// Stored record sizes: current, and of file versions 1/0 and 1/1.
inline constexpr size_t kAddrEntrySize = 256;
inline constexpr size_t kAddrEntrySizeV10 = 252;  // no changeStamp
inline constexpr size_t kAddrCategorySize = 72;
inline constexpr size_t kAddrCategorySizeV10 = 60;  // name, recordId, modified

// Entry and category field offsets in the stored records.
namespace addr_entry_field {
inline constexpr size_t kX = 0, kY = 4, kName = 8, kRef = 48, kCategories = 52, kFlags = 68, kReminderText = 72,
                        kExtra1 = 112, kExtra2 = 152, kExtra3 = 192, kRecordId = 232, kModified = 236,
                        kChangeStamp = 252;
}
namespace addr_category_field {
inline constexpr size_t kName = 0, kSeq = 40, kReserved = 44, kRecordId = 52, kModified = 56;
inline constexpr size_t kRecordIdV10 = 40, kModifiedV10 = 44;
}  // namespace addr_category_field

// Decoding of `size` stored bytes (256 or 252); a 252-byte entry gets changeStamp 1.
void tmq_ud_addr_DecodeEntry(const uint8_t* bytes, size_t size, TmqAddressEntry* out);
void tmq_ud_addr_EncodeEntry(const TmqAddressEntry& e, uint8_t out[kAddrEntrySize]);
// Decoding of 72 or 60 stored bytes (the 60-byte form has no seq).
void tmq_ud_addr_DecodeCategory(const uint8_t* bytes, size_t size, TmqAddressCategory* out);
void tmq_ud_addr_EncodeCategory(const TmqAddressCategory& c, uint8_t out[kAddrCategorySize]);

// Records of the older file forms.
inline constexpr size_t kAddrOldEntrySize = 216;
inline constexpr size_t kAddrOldCategorySize = 44;
inline constexpr size_t kAddrOldFrequentSize = 88;
namespace addr_old_entry_field {
inline constexpr size_t kX = 0, kY = 4, kName = 8, kRef = 48, kType = 52, kCategoryId = 54, kText1 = 56, kText2 = 96,
                        kText3 = 136, kReminderText = 176;
}
namespace addr_old_category_field {
inline constexpr size_t kId = 0, kName = 4;
}

// UTF-16 text helpers for the fixed 20-unit fields.
void tmq_ud_addr_CopyName(char16_t* dst, const char16_t* src, int units = kAddrNameUnits);
bool tmq_ud_addr_SameName(const char16_t* a, const char16_t* b);
void tmq_ud_addr_ReadText(const uint8_t* bytes, char16_t* out);  // 20 stored units, terminated
void tmq_ud_addr_WriteText(const char16_t* text, uint8_t* out);
