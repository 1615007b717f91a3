// The corpus predictor: the region's text is searched for the typed text
// (Knuth-Morris-Pratt, matches not overlapping) and the ideographs behind
// the matches are counted. When the table file is the one in use, region
// choice and prediction are the table's.
#include "hmi/input/next_char_corpus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "hmi/input/next_char_table.h"
#include "hmi/input/predict_file.h"
#include "hmi/texts/regional_texts.h"
#include "util/byte_io.h"

using namespace hmi_corpus;

namespace {

// One record of the region list. tmq_hwr_SelectPredictRegion searches the list by halves on the
// unsigned code, so it relies on the file giving the records in ascending order; nothing sorts
// them after loading.
struct Region {
  uint32_t code, offset, bytes;
};

// The predictor's whole state. cached points into regions, so the two must be cleared together, as
// tmq_hwr_FreePredictCorpus does.
struct Corpus {
  TmqPredictFile file;
  std::vector<Region> regions;
  uint64_t textArea = 0;
  // -1 means turned off. It is configuration and not part of the loaded file, so freeing the
  // corpus leaves it alone.
  int32_t cacheSize = -1;
  std::vector<uint8_t> cache;
  const Region* cached = nullptr;
  // True while cache holds the chosen region's text. Otherwise cache is just the buffer that
  // chunks are read into.
  bool inMemory = false;
  uint32_t cachedBytes = 0;  // what of the region's text the file holds
} g;

bool read_at(uint64_t at, void* to, size_t n) { return g.file.readAt(at, to, n); }

struct Gathered {
  char16_t c;
  int32_t count;
};

// Streams the region's text through the pattern's automaton.
class Search {
 public:
  // Builds the failure table: for each pattern position, the length of the longest proper prefix
  // that also ends there. "ABAB" gives 0, 0, 1, 2. The pattern is not copied, so it must outlive
  // the search, and its length must be at least 1 because feed reads p_[0].
  Search(const char16_t* pattern, int32_t length) : p_(pattern), n_(length), fail_(static_cast<size_t>(length), 0) {
    for (int32_t i = 1, k = 0; i < n_; ++i) {
      while (k > 0 && p_[i] != p_[k]) k = fail_[static_cast<size_t>(k - 1)];
      if (p_[i] == p_[k]) ++k;
      fail_[static_cast<size_t>(i)] = k;
    }
  }
  // False once the gathering is complete.
  bool feed(char16_t u) {
    // The unit behind a match is counted here and then still goes through the automaton, as it may
    // begin the next match. With the pattern 中 and the text 中中国, the second 中 is counted and
    // matches again, so 国 is counted too.
    if (follows_) {
      follows_ = false;
      // U+4E00 to U+9FA5. Punctuation, letters or digits behind a match add no candidate.
      if (u >= 19968 && u <= 40869) {
        auto it = std::find_if(found_.begin(), found_.end(), [u](const Gathered& x) { return x.c == u; });
        if (it != found_.end())
          ++it->count;
        else
          found_.push_back({u, 1});
        if (static_cast<int>(found_.size()) >= kMaxCandidates) return false;
      }
    }
    while (j_ > 0 && u != p_[j_]) j_ = fail_[static_cast<size_t>(j_ - 1)];
    if (u == p_[j_]) ++j_;
    if (j_ == n_) {
      follows_ = true;
      // Starting over also keeps j_ a valid index into the pattern for the next unit. "AA" is
      // therefore found once in "AAA".
      j_ = 0;  // the search goes on behind the match
    }
    return true;
  }
  std::vector<Gathered>& found() { return found_; }

 private:
  const char16_t* p_;
  int32_t n_;
  std::vector<int32_t> fail_;
  int32_t j_ = 0;
  bool follows_ = false;
  std::vector<Gathered> found_;
};

bool feed_bytes(Search& s, const uint8_t* bytes, size_t units) {
  for (size_t i = 0; i < units; ++i)
    if (!s.feed(static_cast<char16_t>(rd_u16(bytes + 2 * i)))) return false;
  return true;
}

}  // namespace

// The upper limit of 1 << 20 KiB gives 1073741824 bytes, which still fits an int32_t. Set the size
// before tmq_hwr_LoadPredictCorpus, which allocates the buffer from it.
void tmq_hwr_SetPredictCacheSize(int32_t kib) { g.cacheSize = kib > 0 && kib <= (1 << 20) ? kib * 1024 : -1; }

int32_t tmq_hwr_LoadPredictCorpus(const char* path) {
  tmq_hwr_FreePredictCorpus();
  if (g.cacheSize <= 0 || path == nullptr) return -1;
  if (!g.file.open(path)) return -1;
  uint8_t header[kHeaderSize] = {};
  const ByteSpan h{header, sizeof header};
  // sizeof kMagic includes the terminator, so a zero byte must follow the six letters in the file.
  if (!read_at(0, header, sizeof header) ||
      std::strncmp(reinterpret_cast<const char*>(header), kMagic, sizeof kMagic) != 0 ||
      h.u16(kRecordSizeAt) != kRecordSize) {
    g.file.close();
    return -4;
  }
  const uint32_t count = h.u16(kRegionCountAt);
  std::vector<uint8_t> records(static_cast<size_t>(count) * kRecordSize);
  // A file too short for its records keeps the corpus with no regions.
  if (read_at(kHeaderSize, records.data(), records.size())) {
    const ByteSpan r{records.data(), records.size()};
    for (uint32_t i = 0; i < count; ++i) {
      const int64_t at = static_cast<int64_t>(i) * kRecordSize;
      g.regions.push_back({r.u32(at + kRecordCodeAt), r.u32(at + kRecordOffsetAt), r.u32(at + kRecordBytesAt)});
    }
  }
  // Counted from the number of records the header announces, even when they could not be read.
  g.textArea = kHeaderSize + static_cast<uint64_t>(count) * kRecordSize;
  try {
    g.cache.resize(static_cast<size_t>(g.cacheSize));
  } catch (const std::bad_alloc&) {
    // The region choice compares cacheSize with the text's size, so it has to follow the smaller
    // buffer.
    g.cacheSize = kFallbackCache;
    g.cache.resize(kFallbackCache);
  }
  return 0;
}

void tmq_hwr_FreePredictCorpus() {
  g.file.close();
  g.regions.clear();
  g.textArea = 0;
  // Assigning an empty vector gives the memory back; clear() would keep the capacity.
  g.cache = std::vector<uint8_t>();
  g.cached = nullptr;
  g.inMemory = false;
  g.cachedBytes = 0;
}

const void* tmq_hwr_SelectPredictRegion(int32_t code) {
  if (tmq_hwr_PredictTableInUse()) return tmq_hwr_SelectTableRegion(code);
  const uint32_t key = static_cast<uint32_t>(code);
  if (g.cached != nullptr && g.cached->code == key) return g.cached;
  auto it =
      std::lower_bound(g.regions.begin(), g.regions.end(), key, [](const Region& r, uint32_t k) { return r.code < k; });
  // Dropped before the lookup's result is known, so an unknown code leaves no region chosen and
  // prediction answers 0.
  g.cached = nullptr;
  g.inMemory = false;
  if (it == g.regions.end() || it->code != key) return nullptr;
  g.cached = &*it;
  // Only what the file holds of the text is searched.
  const uint64_t start = g.textArea + it->offset;
  const uint64_t fileSize = g.file.size();
  // With a file of 1000 bytes, a text starting at 900 and a record announcing 300, 100 bytes are
  // kept.
  g.cachedBytes = start >= fileSize ? 0 : static_cast<uint32_t>(std::min<uint64_t>(it->bytes, fileSize - start));
  // If the text does not fit or the read fails, inMemory stays false and each prediction reads the
  // text from the file.
  if (static_cast<uint64_t>(g.cacheSize) >= it->bytes && g.file.isOpen() && !g.cache.empty())
    g.inMemory = read_at(start, g.cache.data(), g.cachedBytes);
  return g.cached;
}

int32_t tmq_hwr_PredictNextChars(const char16_t* text, int32_t room, char16_t* out, int32_t* found) {
  if (tmq_hwr_PredictTableInUse()) return tmq_hwr_PredictFromTable(text, room, out, found);
  if (found != nullptr) *found = 0;
  if (g.cached == nullptr || !g.file.isOpen() || text == nullptr || out == nullptr || room < 1) return 0;
  int32_t length = 0;
  while (length < kPatternUnits && text[length] != 0) ++length;
  out[0] = 0;
  if (length == 0) return 0;
  Search s(text, length);
  // An odd last byte is dropped.
  const size_t units = g.cachedBytes / 2;
  if (g.inMemory) {
    feed_bytes(s, g.cache.data(), units);
  } else {
    // Through the cache buffer in chunks of its size.
    const size_t chunkUnits = g.cache.size() / 2;
    uint64_t at = g.textArea + g.cached->offset;
    for (size_t done = 0; done < units && chunkUnits > 0;) {
      const size_t n = std::min(chunkUnits, units - done);
      // The search keeps its state between chunks, so a match or its following character may lie
      // across a boundary. After a failed read, what was gathered so far is still ranked.
      if (!read_at(at, g.cache.data(), 2 * n) || !feed_bytes(s, g.cache.data(), n)) break;
      done += n;
      at += 2 * n;
    }
  }
  std::vector<Gathered>& list = s.found();
  // Stable, so characters with equal counts keep the order in which the text first showed them.
  std::stable_sort(list.begin(), list.end(), [](const Gathered& a, const Gathered& b) { return a.count > b.count; });
  // One unit is reserved for the terminator. With 50 characters gathered and room 11, ten are
  // written while found reports 50.
  const int32_t written = std::min(static_cast<int32_t>(list.size()), room - 1);
  for (int32_t i = 0; i < written; ++i) out[i] = list[static_cast<size_t>(i)].c;
  out[written] = 0;
  if (found != nullptr) *found = static_cast<int32_t>(list.size());
  return written;
}

void tmq_hmi_UseCorpusPrediction() {
  TmqRegionalTextServices& s = tmq_hmi_RegionalTextServices();
  s.selectPredictRegion = [](int32_t code) { return tmq_hwr_SelectPredictRegion(code) != nullptr ? 1 : 0; };
  // The service counts characters without the terminator, hence maximum + 1: out must hold that
  // many units.
  s.predictNextChars = [](const char16_t* text, int maximum, char16_t* out) {
    return static_cast<int>(tmq_hwr_PredictNextChars(text, maximum + 1, out, nullptr));
  };
}
