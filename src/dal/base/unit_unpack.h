// The one routine that turns a stored unit into its unpacked bytes: descrambled
// in place with the data set's type, inflated with zlib, and refused unless it
// unpacks to the size its record states. Every source of units goes through it.
#pragma once

#include <cstdint>

// The stated size of a unit whose record gives none: its room is an estimate and
// any length up to the room is taken.
inline constexpr int32_t kTmqDalSizeUnstated = -1;

// A stored unit in memory, ready to unpack.
struct TmqDalPackedUnit {
  uint8_t* bytes = nullptr;  // the stored bytes; descrambled in place
  int32_t stored = 0;        // their count
  int scramble = 0;          // descrambling type; 0 or below: not scrambled
  int32_t stated = kTmqDalSizeUnstated;  // the unpacked size the record states
};

// Unpacks `unit` into `out` (`room` bytes). 0 with the unpacked length in
// *length; kTmqDalInflateFailed when zlib refuses the bytes, when they need more
// than the room, or when a stated size is not met exactly. *damaged (optional)
// tells whether zlib found the stored bytes themselves corrupt.
int tmq_dal_unpack_unit(const TmqDalPackedUnit& unit, uint8_t* out, int32_t room, int32_t* length,
                        bool* damaged = nullptr);
