// The positioning interface's slots the plug-in calls, with their argument
// lists, and the typed fetch of a slot.
#pragma once

#include <cstdint>

#include "core/api_tables.h"

struct TmqLocInput;
struct TmqSatBlock;
struct TmqLocInfo;
struct TmqLocFixStatus;

inline constexpr int kLocSlotPushInput = 8;
inline constexpr int kLocSlotCopyParams = 18;
inline constexpr int kLocSlotSetCounterLimit = 20;
inline constexpr int kLocSlotSetOffsetPair = 21;
inline constexpr int kLocSlotGetFixStatus = 22;
inline constexpr int kLocSlotSetStartPosition = 23;
inline constexpr int kLocSlotGetLocateInfo = 24;
inline constexpr int kLocSlotHasPending = 25;
inline constexpr int kLocSlotSetGpsOnly = 27;

using TmqLocPushInputFn = int (*)(const TmqLocInput*, const TmqSatBlock*);
using TmqLocSetGpsOnlyFn = int (*)(int16_t);
using TmqLocSetCounterLimitFn = int (*)(int16_t);
using TmqLocSetOffsetPairFn = int (*)(int16_t, int16_t);
using TmqLocGetFixStatusFn = int (*)(TmqLocFixStatus*);
using TmqLocSetStartPositionFn = int (*)(const TmqLocInfo*);
using TmqLocGetLocateInfoFn = int (*)(TmqLocInfo*);
using TmqLocHasPendingFn = int (*)();

// The slot as Fn, or null without the table or the slot.
template <typename Fn>
Fn tmq_plugin_LocSlot(const TmqHcLocApi* loc, int slot) {
  return loc ? reinterpret_cast<Fn>(loc->slot[slot]) : nullptr;
}
