// The pronunciation text of a key.
#include "dal/aux_db/pron_text.h"

#include <algorithm>
#include <cstring>

#include "dal/aux_db/aux_tables.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area.h"

int tmq_dal_get_pron_text(int32_t key, char* buffer, int32_t size) {
  if (buffer == nullptr || size < 1) return kTmqDalBadArgument;
  char text[kTmqDalPronTextLimit];
  int32_t length = kTmqDalPronTextLimit;
  int rc = tmq_dal_lookup_pron(key, kTmqDalPronDefaultTable, text, &length);
  if (rc != 0) return rc;
  // A text longer than the limit was not copied: report it as absent rather
  // than hand back an untouched buffer as success.
  if (length < 1 || length > kTmqDalPronTextLimit) return kTmqDalNotFound;
  std::memset(buffer, 0, static_cast<size_t>(size));
  std::memcpy(buffer, text, static_cast<size_t>(std::min(length, size - 1)));
  return 0;
}
