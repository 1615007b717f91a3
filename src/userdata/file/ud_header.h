// The two common headers of the user-data files, the older header form still
// read for imports, and the table of user-data kinds.
//
// Stores' files begin with a header of a length fixed per kind: a digest of the
// header itself, the kind name, two version words, time texts or the four
// synchronisation words, then the kind's own fields from byte 96. Files kept
// through the file table carry a 100-byte header whose digest covers the
// whole file from byte 20.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- the stores' header ----
inline constexpr size_t kUdHeaderDigest = 0;     // 16 bytes: MD5 of bytes 16 .. L-1
inline constexpr size_t kUdHeaderLength = 16;    // uint32 L - 16
inline constexpr size_t kUdHeaderMagic = 20;     // uint32
inline constexpr size_t kUdHeaderKindName = 24;  // 28 bytes, NUL-terminated
inline constexpr size_t kUdHeaderKindNameSize = 28;
inline constexpr size_t kUdHeaderZero = 52;       // uint32, written as 0
inline constexpr size_t kUdHeaderVersionA = 56;   // uint32
inline constexpr size_t kUdHeaderVersionB = 60;   // uint32
inline constexpr size_t kUdHeaderCreated = 64;    // 16 bytes: time text, or the four sync words
inline constexpr size_t kUdHeaderSyncWords = 64;  // 4 x uint32 (synchronisation form)
inline constexpr size_t kUdHeaderWritten = 80;    // 16 bytes: time text, zero in the synchronisation form
inline constexpr size_t kUdHeaderOwnFields = 96;  // the kind's own fields begin here
inline constexpr size_t kUdTimeTextSize = 16;     // "YYYYMMDDhhmmss", NUL-padded
inline constexpr uint32_t kUdMagic = 0xBFADC9F1u;

// ---- a map point in a user-data record: x, then y (int32 each) ----
namespace ud_map_point {
inline constexpr size_t kX = 0;
inline constexpr size_t kY = 4;
inline constexpr size_t kSize = 8;
}  // namespace ud_map_point

// ---- the file table's 100-byte header ----
inline constexpr size_t kUdFileHeaderSize = 100;
inline constexpr size_t kUdFileHeaderCovered = 16;  // uint32 C = file length - 20
inline constexpr size_t kUdFileHeaderDigestFrom = 20;
inline constexpr size_t kUdFileHeaderTail = 96;  // uint32 zero
inline constexpr uint32_t kUdFileHeaderEmptyCovered = 80;

// ---- the older header form ----
inline constexpr size_t kUdOldHeaderDigest = 0;    // MD5 of file bytes 16 .. C-1
inline constexpr size_t kUdOldHeaderCovered = 16;  // uint32 C, counted from byte 0
inline constexpr size_t kUdOldHeaderMagic = 20;
inline constexpr size_t kUdOldHeaderKindName = 24;  // 32 bytes
inline constexpr size_t kUdOldHeaderKindNameSize = 32;
inline constexpr size_t kUdOldHeaderVersion = 56;
inline constexpr size_t kUdOldHeaderSize = 60;  // the old kind's own fields follow
inline constexpr uint32_t kUdOldMagic = 0x12F0A8Fu;

// A file kind of the file table: name, then the two version words.
struct TmqUdFileKind {
  char name[28];
  uint32_t versionA;
  uint32_t versionB;
};
static_assert(sizeof(TmqUdFileKind) == 36, "TmqUdFileKind is 36 bytes");

// What an old header must carry to be accepted.
struct TmqUdOldExpected {
  uint32_t version;
  const char* name;
};

// One 12-byte entry of a record index: the record's offset from the start of
// the data area, its size and its CRC-32 (zlib's, started from 0).
inline constexpr size_t kUdIndexEntrySize = 12;
inline constexpr size_t kUdIndexEntryOffset = 0;
inline constexpr size_t kUdIndexEntrySizeField = 4;
inline constexpr size_t kUdIndexEntryCrc = 8;
struct TmqUdIndexEntry {
  uint32_t offset;
  uint32_t size;
  uint32_t crc;
};

// The kinds of user-data files: name, header length, the version pair written
// (outside and inside the catalogue mode) and the version B words read.
struct TmqUdKindInfo {
  const char* name;
  uint32_t headerLength;
  uint32_t versionA;
  uint32_t versionB;         // written outside the catalogue mode
  uint32_t catalogVersionB;  // written in the catalogue mode
  uint32_t readVersionsB[4];
  int readCount;
  const char* fileName;
};
enum TmqUdKind : int {
  kUdKindItinerary = 0,
  kUdKindAvoidedRoads,
  kUdKindOftenUsed,
  kUdKindUserCamera,
  kUdKindHisTrack,
  kUdKindHisPosition,
  kUdKindAddressBook,
  kUdKindRouteScheme,
  kUdKindMultiRoute,
  kUdKindMultiRouteBackup,
  kUdKindRpParams,
  kUdKindReferenceRoute,
  kUdKindLoc,
  kUdKindOnlineDisTable,
  kUdKindCount,
};
const TmqUdKindInfo& tmq_ud_KindInfo(TmqUdKind kind);
// Whether version B is among those the kind reads.
bool tmq_ud_KindReads(TmqUdKind kind, uint32_t versionA, uint32_t versionB);

// Fills a header of the given length in place: name (cut to 27 bytes), the
// version words, L - 16, the magic, then the digest. Bytes 52 and 64 .. L-1 stay
// as the caller set them. A length below 96 is refused (nothing written).
void tmq_ud_BuildHeader(uint8_t* header, const char* kindName, uint32_t length, uint32_t versionA, uint32_t versionB);
// 1 when the header is valid for that kind, length and version pair: magic,
// versions, name byte for byte, and the digest over the length passed (the
// stored length word is not compared).
int tmq_ud_CheckHeader(const uint8_t* header, const char* kindName, uint32_t length, uint32_t versionA,
                       uint32_t versionB);
// The same without a fixed version pair: 1 when magic, name and digest hold;
// the versions are the caller's to test.
int tmq_ud_CheckHeaderAnyVersion(const uint8_t* header, const char* kindName, uint32_t length);
// Whether a header's version pair is the synchronisation form (1/6 or later,
// or version A above 1).
bool tmq_ud_IsSyncForm(uint32_t versionA, uint32_t versionB);
// The four synchronisation words of a header: read from the synchronisation
// form, zero for any older header.
void tmq_ud_HeaderSyncWords(const uint8_t* header, uint32_t words[4]);

// An old header at the start of a whole file of `size` bytes held in memory:
// magic, version, name and the digest over bytes 16 .. C-1, where C must lie
// inside the bytes held. 1 valid, else 0.
int tmq_ud_CheckOldHeader(const uint8_t* buffer, size_t size, const TmqUdOldExpected* expected);

// Writes the current local time text ("YYYYMMDDhhmmss", NUL-padded) into 16 bytes.
void tmq_ud_TimeText(uint8_t out[kUdTimeTextSize]);
