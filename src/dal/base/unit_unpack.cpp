// Unpacking of stored units: descramble, inflate, size check.
#include "dal/base/unit_unpack.h"

#include <zlib.h>

#include "dal/status.h"
#include "formats/scramble.h"
#include "util/inflate.h"

int tmq_dal_unpack_unit(const TmqDalPackedUnit& unit, uint8_t* out, int32_t room, int32_t* length, bool* damaged) {
  if (damaged != nullptr) *damaged = false;
  if (length != nullptr) *length = 0;
  if (unit.bytes == nullptr || out == nullptr || unit.stored <= 0 || room <= 0) return kTmqDalInflateFailed;
  if (unit.stated != kTmqDalSizeUnstated && (unit.stated < 0 || unit.stated > room)) return kTmqDalInflateFailed;
  if (unit.scramble > 0) tmq_fmt_descramble_unit(unit.bytes, static_cast<size_t>(unit.stored), unit.scramble);
  // With a stated size, a unit that unpacks longer stops zlib at the stated room.
  int32_t got = unit.stated == kTmqDalSizeUnstated ? room : unit.stated;
  const int z = tmq_util_InflateWhole(out, &got, unit.bytes, unit.stored);
  if (z != Z_OK) {
    if (damaged != nullptr) *damaged = z == Z_DATA_ERROR;
    return kTmqDalInflateFailed;
  }
  if (unit.stated != kTmqDalSizeUnstated && got != unit.stated) return kTmqDalInflateFailed;
  if (length != nullptr) *length = got;
  return 0;
}
