#include "hmi/reminders/old_record.h"

#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "util/byte_io.h"
#include "util/md5.h"

void tmq_hmi_SealRecord(uint8_t* record, size_t size, int kind) {
  if (!record || size < 17 || size < hmi_old_record::kHeaderSize) return;
  wr_u32(record + hmi_old_record::kLength, static_cast<uint32_t>(size));
  wr_u32(record + hmi_old_record::kMagic, hmi_old_record::kMagicValue);
  wr_u32(record + hmi_old_record::kKind, kind == 1 ? 2 : 1);
  wr_u32(record + hmi_old_record::kZero, 0);
  tmq_util_Md5(record + hmi_old_record::kDigestSize, static_cast<int32_t>(size - hmi_old_record::kDigestSize),
               record + hmi_old_record::kDigest);
}

int tmq_hmi_RecordDigestHolds(const uint8_t* record, size_t size) {
  if (!record || size < hmi_old_record::kHeaderSize) return 0;
  return tmq_util_Md5Check(record + hmi_old_record::kDigestSize,
                           static_cast<int32_t>(size - hmi_old_record::kDigestSize), record + hmi_old_record::kDigest);
}

int tmq_hmi_ReadCheckedRecord(const char* path, uint8_t* buffer, size_t size) {
  if (!path || !buffer) return 0;
  FILE* f = plat::file_open(path, "rb");
  if (!f) return 0;
  const size_t got = std::fread(buffer, 1, size, f);
  std::fclose(f);
  if (got != size) return 0;
  return tmq_hmi_RecordDigestHolds(buffer, size);
}
