// The table predictor: per region a sorted table of first characters; each
// character's block holds (second, third) pairs grouped by second character
// and, per pair, a list of fourth characters. Every count and offset from
// the file is checked against what was read before it is used.
#include "hmi/input/next_char_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "hmi/input/predict_file.h"
#include "util/byte_io.h"

using namespace hmi_predict_table;

namespace {

struct Region {
  int32_t code;
  uint32_t subTable;
  uint8_t info[kRegionInfoBytes];
};

// One first character of the selected region. block is a byte offset from dataArea, base is where
// the list-start array begins, counted in pairs, and pairs is the number of (second, third) pairs.
struct Entry {
  uint32_t block;
  uint16_t first, base, pairs;
};

struct Table {
  TmqPredictFile file;
  // Stays true when a damaged region table closes the file, so calls keep coming to this predictor
  // and get no answer instead of going to the corpus.
  bool inUse = false;
  std::vector<Region> regions;
  bool selected = false;
  uint64_t dataArea = 0;  // the selected region's character data
  std::vector<Entry> entries;
  std::vector<uint8_t> block;
  size_t blockUnits = 0;
  // lastFirst and entryIndex tell which character's block is in memory; an entryIndex of -1 means
  // none.
  char16_t lastFirst = 0;
  int32_t entryIndex = -1;

  void reset() {
    file.close();
    inUse = false;
    regions.clear();
    selected = false;
    dataArea = 0;
    entries.clear();
    block.clear();
    blockUnits = 0;
    lastFirst = 0;
    entryIndex = -1;
  }
} g;

// Callers pass the size of the whole array, so the terminator is compared as well.
bool has_magic(const uint8_t* header, const char* magic, size_t size) {
  return std::strncmp(reinterpret_cast<const char*>(header), magic, size) == 0;
}

struct Candidate {
  char16_t c;
  int32_t count;
};

// Adds one to c's count, or appends it; false once the result area is full.
bool count(std::vector<Candidate>& list, char16_t c, int32_t by) {
  // A character already listed is still counted when the list is full; only a new one is refused.
  for (Candidate& x : list)
    if (x.c == c) {
      x.count += by;
      return true;
    }
  if (static_cast<int>(list.size()) >= kResultPairs) return false;
  list.push_back({c, by});
  return true;
}

// The selected first character's block is in memory.
bool load_block(char16_t first) {
  // The same character has a different block in another region. This shortcut holds only because
  // tmq_hwr_SelectTableRegion resets entryIndex.
  if (first == g.lastFirst && g.entryIndex >= 0) return true;
  auto it = std::lower_bound(g.entries.begin(), g.entries.end(), first,
                             [](const Entry& e, char16_t c) { return e.first < c; });
  if (it == g.entries.end() || it->first != first) return false;
  const uint64_t at = g.dataArea + it->block;
  // The entry gives no block length, so up to kBlockBytes are read, or fewer at the end of the
  // file. What follows the character's own data is loaded too and is kept out by the pair count
  // and the list terminators.
  const uint64_t bytes = at < g.file.size() ? std::min<uint64_t>(kBlockBytes, g.file.size() - at) : 0;
  g.block.resize(static_cast<size_t>(bytes));
  // After a failed read the empty block still counts as loaded: it yields no candidates and is not
  // read again until another character or region is chosen.
  if (bytes != 0 && !g.file.readAt(at, g.block.data(), g.block.size())) g.block.clear();
  g.blockUnits = g.block.size() / 2;
  g.lastFirst = first;
  g.entryIndex = static_cast<int32_t>(it - g.entries.begin());
  return true;
}

uint16_t unit(size_t i) { return ByteSpan{g.block.data(), g.block.size()}.u16(static_cast<int64_t>(2 * i)); }

// Needs a successful load_block for text[0] and a length of 1 to 3. Length 1 gathers second
// characters, length 2 third ones and length 3 fourth ones. Only the first case is sorted by
// count; the others keep the order of the file.
void gather(const char16_t* text, int32_t length, std::vector<Candidate>& list) {
  const Entry& e = g.entries[static_cast<size_t>(g.entryIndex)];
  // Only the pairs the block holds whole.
  const size_t pairs = std::min<size_t>(e.pairs, g.blockUnits / 2);
  auto second = [](size_t i) { return static_cast<char16_t>(unit(2 * i)); };
  auto third = [](size_t i) { return static_cast<char16_t>(unit(2 * i + 1)); };
  if (length == 1) {
    // Each run of one second character is a candidate counted by its length.
    for (size_t i = 0; i < pairs;) {
      // Relies on equal second characters standing together. Seconds A, A, B give A with 2 and B
      // with 1.
      size_t j = i + 1;
      while (j < pairs && second(j) == second(i)) ++j;
      if (!count(list, second(i), static_cast<int32_t>(j - i))) break;
      i = j;
    }
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.count > b.count; });
    return;
  }
  size_t i = 0;
  while (i < pairs && second(i) != text[1]) ++i;
  if (length == 2) {
    for (; i < pairs && second(i) == text[1]; ++i)
      if (!count(list, third(i), 1)) break;
    return;
  }
  while (i < pairs && second(i) == text[1] && third(i) != text[2]) ++i;
  if (i >= pairs || second(i) != text[1]) return;
  // The list-start array has one unit per pair, and its value counts from the list area. With base
  // 10, 5 pairs and i = 3, the start is read at unit 23. The array fills units 20 to 24, padded so
  // that the lists begin at 26; a stored 4 puts this list at unit 30.
  const size_t startAt = 2 * static_cast<size_t>(e.base) + i;
  if (startAt >= g.blockUnits) return;
  for (size_t u = ListAreaUnit(e.base, e.pairs) + unit(startAt); u < g.blockUnits && unit(u) != 0; ++u)
    if (!count(list, static_cast<char16_t>(unit(u)), 1)) break;
}

}  // namespace

int32_t tmq_hwr_LoadPredictTable(const char* path) {
  tmq_hwr_FreePredictTable();
  if (!g.file.open(path)) return -1;
  uint8_t header[kHeaderSize] = {};
  if (!g.file.readAt(0, header, sizeof header) || !has_magic(header, kMagic, sizeof kMagic)) {
    g.file.close();
    return -3;
  }
  g.inUse = true;
  // Held in 64 bits so that the product with kRegionSize cannot wrap before it is compared with
  // the file's size. That comparison also limits the allocation below to what the file can hold.
  const uint64_t count = ByteSpan{header, sizeof header}.u32(kRegionCountAt);
  // A file too short for its records is in use with no regions.
  if (kHeaderSize + count * kRegionSize > g.file.size()) return 0;
  std::vector<uint8_t> records;
  try {
    records.resize(static_cast<size_t>(count) * kRegionSize);
    g.regions.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    // Also ends inUse, so calls go to the corpus predictor again.
    g.reset();
    return -2;
  }
  if (!g.file.readAt(kHeaderSize, records.data(), records.size())) return 0;
  const ByteSpan r{records.data(), records.size()};
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t at = static_cast<int64_t>(i) * kRegionSize;
    Region region{r.i32(at + kRegionCodeAt), r.u32(at + kRegionSubTableAt), {}};
    std::memcpy(region.info, records.data() + at + kRegionInfoAt, kRegionInfoBytes);
    g.regions.push_back(region);
  }
  return 0;
}

void tmq_hwr_FreePredictTable() { g.reset(); }

bool tmq_hwr_PredictTableInUse() { return g.inUse; }

const void* tmq_hwr_SelectTableRegion(int32_t code) {
  // Cleared first, so after a failed choice tmq_hwr_PredictFromTable answers 0 and not from the
  // former region.
  g.selected = false;
  if (g.regions.empty() || !g.file.isOpen()) return nullptr;
  // Codes are compared as signed here, while the corpus compares them unsigned; the file's order
  // has to match.
  auto it = std::lower_bound(g.regions.begin(), g.regions.end(), code,
                             [](const Region& r, int32_t c) { return r.code < c; });
  if (it == g.regions.end() || it->code != code) return nullptr;
  uint8_t header[kHeaderSize] = {};
  const ByteSpan h{header, sizeof header};
  // A damaged region table turns the prediction off for the rest of the run.
  if (!g.file.readAt(it->subTable, header, sizeof header) || !has_magic(header, kSubMagic, sizeof kSubMagic) ||
      h.u16(kEntrySizeAt) == 0) {
    g.file.close();
    return nullptr;
  }
  const uint32_t entries = h.u16(kEntryCountAt);
  const uint32_t size = h.u16(kEntrySizeAt);
  // With entries of 12 bytes at most 10922 are kept, as 131072 / 12 rounds down.
  const uint32_t kept = std::min<uint32_t>(entries, kEntryTableBytes / size);
  std::vector<uint8_t> bytes(static_cast<size_t>(kept) * size);
  const uint64_t first = static_cast<uint64_t>(it->subTable) + kHeaderSize;
  if (!g.file.readAt(first, bytes.data(), bytes.size())) bytes.clear();
  const ByteSpan e{bytes.data(), bytes.size()};
  g.entries.clear();
  for (size_t at = 0; at + kEntryStride <= bytes.size(); at += kEntryStride) {
    const int64_t a = static_cast<int64_t>(at);
    g.entries.push_back(
        {e.u32(a + kEntryBlockAt), e.u16(a + kEntryCharAt), e.u16(a + kEntryArrayBaseAt), e.u16(a + kEntryPairCountAt)});
  }
  // The character data lies behind all announced entries, so the full count is used and not the
  // number kept.
  g.dataArea = first + static_cast<uint64_t>(entries) * size;
  g.selected = true;
  g.lastFirst = 0;
  g.entryIndex = -1;
  // Points into the region list, so it is valid until the table is freed or loaded again.
  return it->info;
}

int32_t tmq_hwr_PredictFromTable(const char16_t* text, int32_t room, char16_t* out, int32_t* found) {
  if (found != nullptr) *found = 0;
  // Room for one character and the terminator is the least that is useful. A return here, or for
  // an unusable text below, leaves out untouched.
  if (!g.file.isOpen() || g.regions.empty() || !g.selected || text == nullptr || out == nullptr || room < 2) return 0;
  int32_t length = 0;
  while (length < 4 && text[length] != 0) ++length;
  // Counting went up to 4 so that a longer text is told from one of three characters and refused,
  // not cut short.
  if (length < 1 || length > 3 || !load_block(text[0])) return 0;
  std::vector<Candidate> list;
  gather(text, length, list);
  const int32_t written = std::min(static_cast<int32_t>(list.size()), room - 1);
  for (int32_t i = 0; i < written; ++i) out[i] = list[static_cast<size_t>(i)].c;
  out[written] = 0;
  if (found != nullptr) *found = static_cast<int32_t>(list.size());
  return written;
}
