// The prediction file writers. Only ideographs are offered as next
// characters, as the engine's corpus search counts only those.
#include "next_char_files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "hmi/input/next_char_corpus.h"
#include "hmi/input/next_char_table.h"
#include "util/byte_io.h"

namespace textdata {

namespace {

namespace C = hmi_corpus;
namespace T = hmi_predict_table;

// The range is U+4E00 to U+9FA5.
bool ideograph(char16_t c) { return c >= 19968 && c <= 40869; }

// Copies the terminator as well. The caller must have sized the file already, since nothing is
// grown here.
void put_magic(std::vector<uint8_t>& file, size_t at, const char* magic) {
  std::memcpy(file.data() + at, magic, std::strlen(magic) + 1);
}

// Appends the units at the end. This can move the buffer, so pointers into the file taken before
// the call must not be used after it.
void put_units(std::vector<uint8_t>& file, const std::vector<uint16_t>& units) {
  const size_t at = file.size();
  file.resize(at + 2 * units.size());
  for (size_t i = 0; i < units.size(); ++i) wr_u16(file.data() + at + 2 * i, units[i]);
}

// A block's lists start within 65535 units of its list area, and the whole
// block within what the engine reads of it.
constexpr size_t kMaxPairs = 4096;
// With the zero that ends it, a list takes at most 9 units, so 4096 pairs need at most 36864 and
// each list start fits 16 bits.
constexpr size_t kMaxList = 8;
constexpr size_t kMaxEntries = T::kEntryTableBytes / T::kEntryStride;

// Two characters that follow a given first one, how often they do, and how often each ideograph
// comes after them.
struct Pair {
  char16_t second, third;
  int32_t count = 0;
  std::map<char16_t, int32_t> fourth;
};

// By count, highest first; ties by character, so the output is reproducible.
template <typename Map>
std::vector<char16_t> by_count(const Map& counts, size_t most) {
  // The map hands over its entries in character order, and the stable sort keeps that order among
  // equal counts.
  std::vector<std::pair<char16_t, int32_t>> v(counts.begin(), counts.end());
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<char16_t> out;
  for (size_t i = 0; i < v.size() && i < most; ++i) out.push_back(v[i].first);
  return out;
}

// Builds the block of one first character: the pairs as second and third character, then one list
// start per pair, then the lists themselves, each closed by a zero. Starts count units from the
// beginning of the list area: if the first pair has two following characters, the second list
// starts at 3.
std::vector<uint16_t> char_block(std::map<std::pair<char16_t, char16_t>, Pair>& pairs) {
  // Groups of one second character, the most used first; in a group the
  // most used pair first.
  std::map<char16_t, int32_t> group_count;
  for (const auto& [key, p] : pairs) group_count[key.first] += p.count;
  std::vector<Pair*> order;
  for (auto& [key, p] : pairs) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [&](const Pair* a, const Pair* b) {
    const int32_t ga = group_count[a->second], gb = group_count[b->second];
    // The counts are swapped between the two sides to sort them downwards while the character
    // sorts upwards. Including the character keeps groups of equal count from mixing. Pairs equal
    // in all three stay in the map's order, by third character.
    return std::tie(gb, a->second, b->count) < std::tie(ga, b->second, a->count);
  });
  // Cutting after the sort drops pairs from the least used groups first.
  if (order.size() > kMaxPairs) order.resize(kMaxPairs);
  const uint32_t n = static_cast<uint32_t>(order.size());
  std::vector<uint16_t> units(T::ListAreaUnit(n, n), 0);
  std::vector<uint16_t> lists;
  for (uint32_t i = 0; i < n; ++i) {
    units[2 * i] = order[i]->second;
    units[2 * i + 1] = order[i]->third;
    units[2 * n + i] = static_cast<uint16_t>(lists.size());
    for (char16_t c : by_count(order[i]->fourth, kMaxList)) lists.push_back(c);
    lists.push_back(0);
  }
  units.insert(units.end(), lists.begin(), lists.end());
  return units;
}

std::vector<uint8_t> region_table(const std::vector<std::u16string>& names) {
  std::map<char16_t, std::map<std::pair<char16_t, char16_t>, Pair>> firsts;
  for (const std::u16string& name : names)
    for (size_t i = 0; i + 2 < name.size(); ++i) {
      // Slides over each name. In a name of four ideographs ABCD, A gets the pair BC with D
      // following, and B gets the pair CD with nothing following. The first character may be of
      // any kind, and names shorter than three units add nothing.
      const char16_t second = name[i + 1], third = name[i + 2];
      if (!ideograph(second) || !ideograph(third)) continue;
      Pair& p = firsts[name[i]][{second, third}];
      p.second = second;
      p.third = third;
      ++p.count;
      if (i + 3 < name.size() && ideograph(name[i + 3])) ++p.fourth[name[i + 3]];
    }
  while (firsts.size() > kMaxEntries) firsts.erase(std::prev(firsts.end()));
  std::vector<uint8_t> table(T::kHeaderSize + T::kEntryStride * firsts.size(), 0);
  put_magic(table, 0, T::kSubMagic);
  wr_u16(table.data() + T::kEntryCountAt, static_cast<uint16_t>(firsts.size()));
  wr_u16(table.data() + T::kEntrySizeAt, T::kEntryStride);
  std::vector<uint8_t> data;
  size_t e = T::kHeaderSize;
  // The map yields the entries in ascending character order.
  for (auto& [first, pairs] : firsts) {
    const std::vector<uint16_t> block = char_block(pairs);
    // char_block cuts at the same limit, so this is the number of pairs really in the block.
    const uint16_t count = static_cast<uint16_t>(std::min(pairs.size(), kMaxPairs));
    uint8_t* entry = table.data() + e;
    // Counts from the start of the data area behind the entries, and must be taken before the
    // block is appended.
    wr_u32(entry + T::kEntryBlockAt, static_cast<uint32_t>(data.size()));
    wr_u16(entry + T::kEntryCharAt, first);
    wr_u16(entry + T::kEntryArrayBaseAt, count);
    wr_u16(entry + T::kEntryPairCountAt, count);
    put_units(data, block);
    e += T::kEntryStride;
  }
  table.insert(table.end(), data.begin(), data.end());
  return table;
}

}  // namespace

std::u16string CorpusText(const std::vector<std::u16string>& names) {
  std::u16string text;
  // The space after each name keeps a run of characters from reaching into the next name.
  for (const std::u16string& n : names) text += n + u" ";
  return text;
}

std::vector<uint8_t> WriteCorpusFile(const std::vector<PredictRegion>& regions) {
  std::vector<std::pair<uint32_t, std::u16string>> texts;
  for (const PredictRegion& r : regions) texts.emplace_back(r.code, CorpusText(r.names));
  return WriteCorpusTexts(std::move(texts));
}

std::vector<uint8_t> WriteCorpusTexts(std::vector<std::pair<uint32_t, std::u16string>> texts) {
  // Codes are compared unsigned here, whereas WritePredictTableFile compares them signed:
  // 0x80000000 comes after 1 here and before it there.
  std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint8_t> file(C::kHeaderSize + C::kRecordSize * texts.size(), 0);
  put_magic(file, 0, C::kMagic);
  wr_u16(file.data() + C::kRegionCountAt, static_cast<uint16_t>(texts.size()));
  wr_u16(file.data() + C::kRecordSizeAt, C::kRecordSize);
  uint32_t text_at = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::u16string& text = texts[i].second;
    uint8_t* record = file.data() + C::kHeaderSize + C::kRecordSize * i;
    wr_u32(record + C::kRecordCodeAt, texts[i].first);
    // Offsets are in bytes from the start of the text area, not of the file. Texts of 3 and 5
    // units get the offsets 0 and 6.
    wr_u32(record + C::kRecordOffsetAt, text_at);
    wr_u32(record + C::kRecordBytesAt, static_cast<uint32_t>(2 * text.size()));
    put_units(file, std::vector<uint16_t>(text.begin(), text.end()));
    text_at += static_cast<uint32_t>(2 * text.size());
  }
  return file;
}

std::vector<uint8_t> WritePredictTableFile(const std::vector<PredictRegion>& regions) {
  std::vector<const PredictRegion*> sorted;
  for (const PredictRegion& r : regions) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
    // Regions with equal codes keep the order in which they were passed.
    return static_cast<int32_t>(a->code) < static_cast<int32_t>(b->code);
  });
  std::vector<uint8_t> file(T::kHeaderSize + T::kRegionSize * sorted.size(), 0);
  put_magic(file, 0, T::kMagic);
  wr_u32(file.data() + T::kRegionCountAt, static_cast<uint32_t>(sorted.size()));
  for (size_t i = 0; i < sorted.size(); ++i) {
    uint8_t* record = file.data() + T::kHeaderSize + T::kRegionSize * i;
    wr_u32(record + T::kRegionCodeAt, sorted[i]->code);
    // This offset counts from the start of the file: its present size is where the region's table
    // is appended below. The record is filled in before that insert, which may move the buffer.
    wr_u32(record + T::kRegionSubTableAt, static_cast<uint32_t>(file.size()));
    const std::vector<uint8_t> table = region_table(sorted[i]->names);
    file.insert(file.end(), table.begin(), table.end());
  }
  return file;
}

}  // namespace textdata
