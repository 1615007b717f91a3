// Reading and writing the external command record.
#include "hmi/commands/ext_command.h"

#include <cstring>

#include "util/byte_io.h"

namespace {

bool terminated(const uint8_t* field) { return std::memchr(field, 0, hmi_ext::kArgSize) != nullptr; }

}  // namespace

// The output is zeroed before the checks, so any refusal after the null test leaves an all-zero
// command. At least 8 bytes are needed, enough for version and type.
bool tmq_hmi_ReadExtCommand(const uint8_t* data, size_t length, bool longForm, TmqExtCommand* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  if (data == nullptr || length < hmi_ext::kType + 4) return false;
  uint8_t record[hmi_ext::kLongSize] = {};
  const size_t form = longForm ? hmi_ext::kLongSize : hmi_ext::kShortSize;
  // The form caps the copy as well as the length: with 72 bytes in the short form only 40 are
  // taken, so arg2 stays zero and passes the terminator check.
  std::memcpy(record, data, length < form ? length : form);
  // Bytes beyond the sender's data read as zero, so only a full field can
  // lack its terminator.
  if (!terminated(record + hmi_ext::kArg1) || !terminated(record + hmi_ext::kArg2)) return false;
  std::memcpy(out->version, record + hmi_ext::kVersion, hmi_ext::kVersionSize);
  out->type = rd_u32(record + hmi_ext::kType);
  std::memcpy(out->arg1, record + hmi_ext::kArg1, hmi_ext::kArgSize);
  std::memcpy(out->arg2, record + hmi_ext::kArg2, hmi_ext::kArgSize);
  return true;
}

void tmq_hmi_WriteExtCommand(const TmqExtCommand& c, uint8_t* out) {
  std::memset(out, 0, hmi_ext::kLongSize);
  std::memcpy(out + hmi_ext::kVersion, c.version, hmi_ext::kVersionSize);
  wr_u32(out + hmi_ext::kType, c.type);
  // At most 31 characters are copied into the zeroed field, so its last byte remains the
  // terminator even when the argument fills its array.
  std::memcpy(out + hmi_ext::kArg1, c.arg1, strnlen(c.arg1, hmi_ext::kArgSize - 1));
  std::memcpy(out + hmi_ext::kArg2, c.arg2, strnlen(c.arg2, hmi_ext::kArgSize - 1));
}

int32_t tmq_hmi_ArgNumber(const char* text) {
  if (text == nullptr) return 0;
  size_t i = 0;
  const size_t n = strnlen(text, hmi_ext::kArgSize);
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at 2147483648 after each digit keeps the next multiplication far from
    // 64-bit overflow. The limit is one above INT32_MAX so that "-2147483648" comes out exact,
    // while the same digits without a sign are lowered to 2147483647 below.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

void tmq_hmi_ArgZcode(const char* text, char out[hmi_ext::kZcodeLength + 1]) {
  std::memset(out, 0, hmi_ext::kZcodeLength + 1);
  if (text) std::memcpy(out, text, strnlen(text, hmi_ext::kZcodeLength));
}
