// The per-run stamp: every file of a data set carries the same 32-bit value,
// so that the engine can tell a set whose install was cut short (old and new
// files side by side) from a whole one and refuse it. The stamp is a hash of
// the set's content: two runs that write different sets differ in stamp,
// while one source still compiles to the same bytes every time.
//
// Where it lies: in the reserved word (+4) of each sub-file entry of the map
// file's header, and behind the level entries (+228) of the unit-index header
// of every file with one (the sub-files, the files found by name with their
// index at 64, and the version file, whose empty index follows its header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

inline constexpr std::size_t kEntryStampAt = 4;    // in a sub-file entry
inline constexpr std::size_t kIndexStampAt = 228;  // in a unit-index header

// The stamp of a set of files (FNV-1a over their bytes and the version
// text), never 0 (0 marks files written without one).
uint32_t content_stamp(const std::vector<const std::vector<uint8_t>*>& files, const std::string& version);

// Writes the stamp into the unit-index header that starts at `index_at`.
void put_index_stamp(std::vector<uint8_t>& file, std::size_t index_at, uint32_t stamp);

}  // namespace mapc
