// The user-data headers and the table of user-data kinds.
#include "userdata/file/ud_header.h"

#include <cstring>

#include "util/byte_io.h"
#include "util/md5.h"
#include "util/strings.h"

namespace {

constexpr TmqUdKindInfo kKinds[kUdKindCount] = {
    {"Quelvard@ZCloud Itineray", 156, 1, 6, 6, {6}, 1, "RPRouteSchemeParams.qvd"},
    {"AvoidedRoads Rp", 288, 1, 0, 0, {0}, 1, "AvoidedRoads.qvd"},
    {"Quelvard@ZCloud OffenUsed", 128, 1, 1, 6, {0, 1, 6}, 3, "OffenUsedParams.qvd"},
    {"ZCloud cCamera", 156, 1, 1, 6, {0, 1, 6}, 3, "CustomCamera.qvd"},
    {"ZCloud HistoryTrack", 180, 1, 1, 6, {0, 1, 6}, 3, "HisTrackParams.qvd"},
    {"ZCloud HisPosition", 172, 1, 1, 6, {0, 1, 6}, 3, "HisPositionParams.qvd"},
    {"ZCloud AddressBook", 212, 1, 2, 6, {0, 1, 2, 6}, 4, "AddrParams.qvd"},
    {"Quelvard@ZCloud RS", 148, 1, 1, 1, {0, 1}, 2, "RPRouteSchemeParams.qvd"},
    {"Quelvard@Rp TmpMR", 276, 1, 0, 0, {0}, 1, "MultiRoutes.qvd"},
    {"Quelvard@Rp BKMR", 516, 1, 0, 0, {0}, 1, "BKMultiRoutes.qvd"},
    {"ZCloud Rp", 724, 1, 2, 2, {0, 1, 2}, 3, "RpParams.qvd"},
    {"ORoute Rp", 580, 1, 0, 0, {0}, 1, "ORouteParams.qvd"},
    {"ZCloud Loc", 128, 1, 0, 0, {0}, 1, "LocParams.qvd"},
    {"Online DisTable PS", 272, 1, 0, 0, {0}, 1, "OnlineDisTable.qvd"},
};

bool same_name(const uint8_t* stored, size_t field, const char* name) {
  if (name == nullptr) return false;
  const size_t n = strnlen(name, field - 1);
  return std::memcmp(stored, name, n) == 0 && stored[n] == 0;
}

}  // namespace

const TmqUdKindInfo& tmq_ud_KindInfo(TmqUdKind kind) { return kKinds[kind >= 0 && kind < kUdKindCount ? kind : 0]; }

bool tmq_ud_KindReads(TmqUdKind kind, uint32_t versionA, uint32_t versionB) {
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kind);
  if (versionA != k.versionA) return false;
  for (int i = 0; i < k.readCount; ++i)
    if (k.readVersionsB[i] == versionB) return true;
  return false;
}

void tmq_ud_BuildHeader(uint8_t* header, const char* kindName, uint32_t length, uint32_t versionA, uint32_t versionB) {
  if (header == nullptr || length < kUdHeaderOwnFields) return;
  std::memset(header + kUdHeaderKindName, 0, kUdHeaderKindNameSize);
  if (kindName != nullptr)
    std::memcpy(header + kUdHeaderKindName, kindName, strnlen(kindName, kUdHeaderKindNameSize - 1));
  wr_u32(header + kUdHeaderVersionA, versionA);
  wr_u32(header + kUdHeaderVersionB, versionB);
  wr_u32(header + kUdHeaderLength, length - kUdHeaderLength);
  wr_u32(header + kUdHeaderMagic, kUdMagic);
  tmq_util_Md5(header + kUdHeaderLength, static_cast<int32_t>(length - kUdHeaderLength), header + kUdHeaderDigest);
}

int tmq_ud_CheckHeaderAnyVersion(const uint8_t* header, const char* kindName, uint32_t length) {
  if (header == nullptr || kindName == nullptr || length < kUdHeaderOwnFields) return 0;
  if (rd_u32(header + kUdHeaderMagic) != kUdMagic) return 0;
  if (!same_name(header + kUdHeaderKindName, kUdHeaderKindNameSize, kindName)) return 0;
  return tmq_util_Md5Check(header + kUdHeaderLength, static_cast<int32_t>(length - kUdHeaderLength),
                           header + kUdHeaderDigest) != 0
             ? 1
             : 0;
}

int tmq_ud_CheckHeader(const uint8_t* header, const char* kindName, uint32_t length, uint32_t versionA,
                       uint32_t versionB) {
  if (header == nullptr || length < kUdHeaderOwnFields) return 0;
  if (rd_u32(header + kUdHeaderMagic) != kUdMagic) return 0;
  if (rd_u32(header + kUdHeaderVersionA) != versionA || rd_u32(header + kUdHeaderVersionB) != versionB) return 0;
  return tmq_ud_CheckHeaderAnyVersion(header, kindName, length);
}

bool tmq_ud_IsSyncForm(uint32_t versionA, uint32_t versionB) {
  return (versionA == 1 && versionB >= 6) || versionA > 1;
}

void tmq_ud_HeaderSyncWords(const uint8_t* header, uint32_t words[4]) {
  const bool sync =
      header != nullptr && tmq_ud_IsSyncForm(rd_u32(header + kUdHeaderVersionA), rd_u32(header + kUdHeaderVersionB));
  for (int i = 0; i < 4; ++i) words[i] = sync ? rd_u32(header + kUdHeaderSyncWords + 4 * i) : 0;
}

int tmq_ud_CheckOldHeader(const uint8_t* buffer, size_t size, const TmqUdOldExpected* expected) {
  if (buffer == nullptr || expected == nullptr || expected->name == nullptr) return 0;
  const ByteSpan file(buffer, size);
  if (!file.has(0, kUdOldHeaderSize)) return 0;
  if (file.u32(kUdOldHeaderMagic) != kUdOldMagic) return 0;
  if (file.u32(kUdOldHeaderVersion) != expected->version) return 0;
  if (!same_name(buffer + kUdOldHeaderKindName, kUdOldHeaderKindNameSize, expected->name)) return 0;
  const uint32_t covered = file.u32(kUdOldHeaderCovered);
  // The digest covers bytes 16 .. C-1, all of which must be in the buffer.
  if (covered <= kUdOldHeaderCovered || covered > size) return 0;
  return tmq_util_Md5Check(buffer + kUdOldHeaderCovered, static_cast<int32_t>(covered - kUdOldHeaderCovered),
                           buffer + kUdOldHeaderDigest) != 0
             ? 1
             : 0;
}

void tmq_ud_TimeText(uint8_t out[kUdTimeTextSize]) {
  char text[32] = {};
  tmq_util_GetTimeStamp(text);
  std::memset(out, 0, kUdTimeTextSize);
  std::memcpy(out, text, strnlen(text, kUdTimeTextSize - 1));
}
