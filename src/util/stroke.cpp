/*
 * Finds the characters whose stroke key starts with the typed text, by a binary search for the
 * place of that text and a scan of the neighbouring keys that share the prefix. The lookup runs
 * this on the built-in tables and turns the index range into a pointer into the character list.
 * Keys have to ascend by unsigned bytes, and the character runs of keys sharing a prefix have to
 * lie back to back.
 */
#include "util/stroke.h"

#include <cstring>

namespace util_detail {
extern const TmqStrokeKey kStrokeKeys[];
extern const int32_t kStrokeKeyCount;
extern const char16_t kStrokeChars[];
extern const int32_t kStrokeCharCount;
}  // namespace util_detail

namespace {

// Byte comparison of a typed text with a key (up to 6 bytes).
int CompareKey(const char* typed, const char key[6]) {
  for (int i = 0; i < 6; ++i) {
    const unsigned char a = static_cast<unsigned char>(typed[i]);
    const unsigned char b = static_cast<unsigned char>(key[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
  // Reached after six equal nonzero bytes, so a shorter typed text is never read past its
  // terminator.
  return typed[6] == 0 ? 0 : 1;
}

bool KeyBeginsWith(const char key[6], const char* typed, size_t n) {
  if (n > 6) return false;
  return std::memcmp(key, typed, n) == 0;
}

}  // namespace

void tmq_port_StrokeRange(const char* typed, const TmqStrokeKey* records, int32_t record_count, int32_t* start,
                          int32_t* count) {
  int32_t s = 0, total = 0;
  if (typed && records && record_count > 0) {
    const size_t n = std::strlen(typed);
    int32_t lo = 0, hi = record_count - 1, at = 0;
    while (lo <= hi) {
      at = (lo + hi) / 2;
      const int c = CompareKey(typed, records[at].key);
      if (c == 0) break;
      if (c < 0)
        hi = at - 1;
      else
        lo = at + 1;
    }
    // After a miss, at is the last key probed, one short of the insertion point when the typed
    // text sorts after it.
    if (at < record_count && CompareKey(typed, records[at].key) > 0) ++at;
    // The keys that begin with the typed text sort right after it.
    while (at > 0 && KeyBeginsWith(records[at - 1].key, typed, n)) --at;
    bool first = true;
    for (; at < record_count && KeyBeginsWith(records[at].key, typed, n); ++at) {
      // One start and a summed count describe the result: runs (10, 2) and (12, 3) give start 10
      // and total 5. An empty typed text matches every key.
      if (first) s = records[at].start;
      first = false;
      total += records[at].count;
    }
  }
  if (start) *start = s;
  if (count) *count = total;
}

const char16_t* tmq_port_StrokeLookup(const char* typed, int32_t* count) {
  int32_t start = 0, n = 0;
  tmq_port_StrokeRange(typed, util_detail::kStrokeKeys, util_detail::kStrokeKeyCount, &start, &n);
  if (count) *count = n;
  if (n <= 0 || start < 0 || start + n > util_detail::kStrokeCharCount) {
    if (count) *count = 0;
    return nullptr;
  }
  return util_detail::kStrokeChars + start;
}

const TmqStrokeKey* tmq_port_StrokeKeys(int32_t* count) {
  if (count) *count = util_detail::kStrokeKeyCount;
  return util_detail::kStrokeKeys;
}

const char16_t* tmq_port_StrokeChars(int32_t* count) {
  if (count) *count = util_detail::kStrokeCharCount;
  return util_detail::kStrokeChars;
}
