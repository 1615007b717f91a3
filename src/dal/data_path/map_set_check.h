// The start-up's check of a map data set: everything the data engine can
// verify about a set before it opens it, with the file at fault and what is
// wrong with it, so that a damaged set is refused with a reason instead of
// showing an empty map.
#pragma once

#include <cstdint>

struct TmqDalSetFault {
  char file[32];      // the file at fault, as the set names it
  char problem[160];  // what is wrong with it, one line
};

// Checks the set in `folder` whose main map file is `map_file` (names are
// matched without regard to case):
// - the main file holds its 2048-byte header, its check block matches the
//   header, its format is one the engine reads, and the lists its header
//   points at lie inside it;
// - in map-file form (no "NAVIPKG.QVD"), every file its directory lists is
//   there, at least as long as listed, with the listed check value, and every
//   file of the set carries the stamp of the same compiler run.
// A set kept as an update store ("NVRANGE") is checked by that store's own
// open and passes here. Returns 0, or kTmqDalNoData (a file is missing),
// kTmqDalReadFailed (a file is shorter than it must be), kTmqDalCheckFailed (a
// check value, check block or stamp differs) or kTmqDalBadFormat; `fault`
// (when given) then names the file and the problem.
int tmq_dal_check_map_set(const char* folder, const char* map_file, TmqDalSetFault* fault);
