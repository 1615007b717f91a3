// The external command record: what other processes send by WM_COPYDATA with
// wParam 0x9999 (and what the hardware keys are turned into), read field by
// field from the sender's bytes and checked before anything runs.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uintptr_t kHmiCopyDataCommand = 0x9999;

// The wire record (little-endian).
namespace hmi_ext {
inline constexpr size_t kVersion = 0;  // char[4], not read
inline constexpr size_t kVersionSize = 4;
inline constexpr size_t kType = 4;   // u32, 0..125
inline constexpr size_t kArg1 = 8;   // char[32], GBK, NUL-terminated
inline constexpr size_t kArg2 = 40;  // char[32], long form only
inline constexpr size_t kArgSize = 32;
inline constexpr size_t kShortSize = 40;
inline constexpr size_t kLongSize = 72;
inline constexpr int kZcodeLength = 9;
inline constexpr uint32_t kLastType = 125;
inline constexpr uint32_t kNoCommand = 126;  // what an unmapped key produces
}  // namespace hmi_ext

struct TmqExtCommand {
  char version[hmi_ext::kVersionSize];
  uint32_t type;
  char arg1[hmi_ext::kArgSize];
  char arg2[hmi_ext::kArgSize];
};
static_assert(sizeof(TmqExtCommand) == hmi_ext::kLongSize, "the long command record is 72 bytes");

// Command results.
enum : int {
  kHmiExtRefused = 0,
  kHmiExtDone = 1,
  kHmiExtNoRoute = 2,
  kHmiExtPlanFailed = -1,
};

// Reads a record of `length` bytes in the short (40) or long (72) form: the
// bytes the form holds, the rest zero. False for a record without a whole type
// field or with an argument not terminated inside its field.
bool tmq_hmi_ReadExtCommand(const uint8_t* data, size_t length, bool longForm, TmqExtCommand* out);
// Writes a record in the long form (72 bytes).
void tmq_hmi_WriteExtCommand(const TmqExtCommand& command, uint8_t* out);
// A decimal argument: leading blanks and a sign, digits up to the first
// other character; empty or non-numeric reads as 0. Values beyond 32 bits
// are held at the nearest limit.
int32_t tmq_hmi_ArgNumber(const char* text);
// The ZCode of an argument: its first 9 characters, terminated.
void tmq_hmi_ArgZcode(const char* text, char out[hmi_ext::kZcodeLength + 1]);
