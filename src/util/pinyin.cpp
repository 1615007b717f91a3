/*
 * Turns characters into the letters stored for them in a packed table, and matches and orders
 * names by those letters. Loading checks the file, unpacks it and publishes the table through an
 * atomic pointer under a mutex; GetPinyin then reads it without locking and yields no letters
 * while no table is present. MatchNameList searches by initials or for the text itself, depending
 * on the input and a type argument. The comparisons share one routine and differ in the function
 * that supplies a character's letters.
 */
#include "util/pinyin.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "util/md5.h"
#include "util/strings.h"

namespace {

// The data begins with one signed byte for each 16-bit character code; the entries and strings are
// reached through the offsets. Nothing in it changes once it is published.
struct PinyinTable {
  std::vector<uint8_t> data;  // unpacked table data
  uint32_t entries_off = 0;
  uint32_t strings_off = 0;
  uint32_t entry_count = 0;
};

// Guards g_dir and the publishing and removal of g_table.
std::mutex g_mutex;
// Set once and kept for the life of the engine; lookups read it without the lock.
std::atomic<PinyinTable*> g_table{nullptr};
std::string g_dir;

// Header fields of the table file (after the 40-byte magic), and the 4-byte
// entries (code, string offset) of the unpacked table.
constexpr size_t kMagicSize = 40, kTotalSize = 40, kUnpackedSize = 48, kDigest = 52, kEntryCount = 68,
                 kEntriesOffset = 72, kStringsOffset = 76;
constexpr size_t kEntrySize = 4, kEntryCode = 0, kEntryString = 2;

// Largest unpacked table the loader accepts.
constexpr uint32_t kMaxUnpacked = 16u << 20;

}  // namespace

void tmq_util_SetPinyinDataDir(const char* dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_dir = dir ? dir : "";
}

// Returns 0 also when a table is already present, and then drops the new one. The file bytes stay
// the caller's and are not needed after the call.
int32_t tmq_util_LoadPinyinBuffer(const uint8_t* file, size_t size) {
  if (!file || size <= kTmqPinyinHeaderSize) return -1;
  // One byte longer than the field and zeroed, so strcmp finds an end even when all 40 bytes are
  // filled.
  char magic[kMagicSize + 1] = {};
  std::memcpy(magic, file, kMagicSize);
  if (std::strcmp(magic, kTmqPinyinMagic) != 0) return -1;
  const ByteSpan header(file, kTmqPinyinHeaderSize);
  const uint32_t total = header.u32(kTotalSize);
  const uint32_t unpacked = header.u32(kUnpackedSize);
  const uint8_t* digest = file + kDigest;
  const uint32_t entry_count = header.u32(kEntryCount);
  const uint32_t entries_off = header.u32(kEntriesOffset);
  const uint32_t strings_off = header.u32(kStringsOffset);
  if (total != size || size - kTmqPinyinHeaderSize > 0x7FFFFFFF) return -1;
  // GetPinyin indexes data with codes up to 0xFFFF without a size check, so at least 65536 bytes
  // are required. The upper limit bounds what a header can make the loader allocate.
  if (unpacked < 65536 || unpacked > kMaxUnpacked) return -1;
  const uint8_t* packed = file + kTmqPinyinHeaderSize;
  const size_t packed_len = size - kTmqPinyinHeaderSize;
  // The digest covers the packed bytes and not the header, so the header fields need range checks
  // of their own.
  if (!tmq_util_Md5Check(packed, static_cast<int32_t>(packed_len), digest)) return -1;
  // Every count and offset is checked against the unpacked size.
  if (entries_off < 65536 || entries_off > unpacked || entry_count > (unpacked - entries_off) / 4) return -1;
  if (strings_off > unpacked) return -1;
  auto table = new (std::nothrow) PinyinTable;
  if (!table) return -1;
  try {
    table->data.resize(unpacked);
  } catch (...) {
    delete table;
    return -1;
  }
  uLongf out_len = unpacked;
  if (uncompress(table->data.data(), &out_len, packed, static_cast<uLong>(packed_len)) != Z_OK || out_len != unpacked) {
    delete table;
    return -1;
  }
  table->entries_off = entries_off;
  table->strings_off = strings_off;
  table->entry_count = entry_count;
  // Locking this late keeps the unpacking from holding up other threads.
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_table.load()) {
    delete table;  // another thread loaded it first
    return 0;
  }
  g_table.store(table);
  return 0;
}

int32_t tmq_util_LoadPinyinFile(const char* path) {
  if (!path) return -1;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    // Keeps a huge file from filling memory. The loader compares the number of bytes read with the
    // header's total, so a file cut off here is refused when that field holds its full length.
    if (bytes.size() > kMaxUnpacked) break;
  }
  std::fclose(f);
  return tmq_util_LoadPinyinBuffer(bytes.data(), bytes.size());
}

void tmq_util_LoadPinyinData() {
  std::string path;
  {
    // The lock ends with this block, because LoadPinyinBuffer takes the same mutex and one thread
    // cannot lock it twice.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_table.load()) return;
    path = g_dir;
  }
  // An empty folder gets no separator, so the file is then looked for in the working directory and
  // not in the root.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += "NAVIPY.QVD";
  if (path.size() > 127) return;
  tmq_util_LoadPinyinFile(path.c_str());
}

int32_t tmq_util_PinyinLoaded() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_table.load() ? 1 : 0;
}

// Lookups hold no lock, so none may be running in another thread when the table is deleted.
void tmq_util_UnloadPinyinData() {
  std::lock_guard<std::mutex> lock(g_mutex);
  delete g_table.exchange(nullptr);
}

// Returns the number of letters written, 0 when there are none. The capacity must be at least 4;
// with less, out is not touched.
int32_t tmq_util_GetPinyin(uint32_t code, char* out, int32_t capacity) {
  if (!out || capacity < 4) return 0;
  out[0] = 0;
  const PinyinTable* t = g_table.load(std::memory_order_acquire);
  if (!t || code > 0xFFFF) return 0;
  // 127 means no letters and another positive value is the single letter itself. Zero or a
  // negative value names a chain of entries to search.
  const int8_t v = static_cast<int8_t>(t->data[code]);
  if (v == 127) return 0;
  if (v > 0) {
    out[0] = static_cast<char>(v);
    out[1] = 0;
    return 1;
  }
  const uint32_t column = static_cast<uint32_t>(-v);
  const size_t size = t->data.size();
  const ByteSpan data(t->data.data(), size);
  // The chains are interleaved 128 apart: a byte of -5 starts at entry 5 and goes on with 133, 261
  // and so on.
  for (uint32_t i = column; i < t->entry_count; i += kTmqPinyinChains) {
    const ByteSpan e = data.sub(t->entries_off + int64_t(i) * kEntrySize, kEntrySize);
    if (e.size == 0 || e.u16(kEntryCode) != code) continue;
    // A string is a length byte followed by its letters, and both are checked against the end of
    // the data before the copy.
    const size_t off = size_t(t->strings_off) + e.u16(kEntryString);
    if (off >= size) return 0;
    const int8_t len = static_cast<int8_t>(t->data[off]);
    if (len <= 0 || off + 1 + size_t(len) > size) return 0;
    int32_t n = len < capacity - 1 ? len : capacity - 1;
    std::memcpy(out, t->data.data() + off + 1, size_t(n));
    out[n] = 0;
    return n;
  }
  return 0;
}

// The table knows single characters, so a reading that depends on the next one is settled here,
// before the lookup.
int32_t tmq_util_GetPinyinInitial(const char16_t* name, char* out, int32_t capacity) {
  if (!name || !out) return 0;
  // The two provinces written with U+5E7F take its reading guang.
  if (name[0] == 0x5E7F && (name[1] == 0x4E1C || name[1] == 0x897F)) {
    if (capacity < 2) return 0;
    out[0] = 'G';
    out[1] = 0;
    return 1;
  }
  return tmq_util_GetPinyin(name[0], out, capacity);
}

// Returns 1 when the whole text is ASCII, as null or empty text is, else 0. The scan goes on after
// out is full, so the answer covers the part cut off; with a null out this is a pure test.
int32_t tmq_util_WcsToAsciiUpper(const char16_t* text, char16_t* out, int32_t capacity) {
  if (out && capacity > 0) out[0] = 0;
  if (!text || !text[0]) return 1;
  int32_t n = 0, i = 0;
  for (; text[i] && text[i] < 128; ++i) {
    if (out && n < capacity - 1) {
      char16_t c = text[i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      out[n++] = c;
    }
  }
  if (out && capacity > 0) out[n] = 0;
  return text[i] == 0 ? 1 : 0;
}

// A character may have several letters, and a match with one of them is enough. The typed letter
// is raised to upper case, while those of the table are compared as stored.
static bool LetterMatchesChar(char16_t letter, char16_t ch) {
  char buf[4];
  const int32_t n = tmq_util_GetPinyin(ch, buf, 4);
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - 32);
  for (int32_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(buf[i]) == letter) return true;
  return false;
}

// Finds the first run of characters that fits the letters, or gives -1. In a name whose characters
// have the letters B, J, D and X, "DX" gives 2.
static int32_t FindInitials(const char16_t* name, const char16_t* letters) {
  const int32_t n = tmq_util_WcsLen(name), m = tmq_util_WcsLen(letters);
  if (m == 0) return 0;
  if (n < m) return -1;
  for (int32_t s = 0; s + m <= n; ++s) {
    int32_t k = 0;
    while (k < m && LetterMatchesChar(letters[k], name[s + k])) ++k;
    if (k == m) return s;
  }
  return -1;
}

const char16_t* tmq_util_WcsFindPinyin(const char16_t* name, const char16_t* letters) {
  if (!name || !letters) return nullptr;
  const int32_t pos = FindInitials(name, letters);
  return pos < 0 ? nullptr : name + pos;
}

// Returns 1 for a search by initials, 2 for a text search and 0 for none, which is the case when
// type 1 meets input outside ASCII. The argument points into buffer, input or a static empty
// string and is not a copy.
int32_t tmq_util_SelectNameMatcher(const char16_t* input, int32_t type, char16_t* buffer, int32_t capacity,
                                   const char16_t** argument) {
  static const char16_t kEmpty[1] = {0};
  if (!input) input = kEmpty;
  if (type == 2) {
    if (argument) *argument = input;
    return 2;
  }
  if (tmq_util_WcsToAsciiUpper(input, nullptr, 0)) {
    tmq_util_WcsToAsciiUpper(input, buffer, capacity);
    if (argument) *argument = buffer ? buffer : input;
    return 1;
  }
  if (argument) *argument = input;
  return type == 1 ? 0 : 2;
}

int32_t tmq_util_MatchNameList(const char16_t* input, int32_t type, TmqNameItem* items, int32_t count) {
  if (!items || count < 0) return -1;
  char16_t buf[32];
  const char16_t* arg = nullptr;
  const int32_t mode = tmq_util_SelectNameMatcher(input, type, buf, 32, &arg);
  const bool empty = !input || !input[0];
  int32_t matched = 0;
  for (int32_t i = 0; i < count; ++i) {
    // An item without a match loses its kind but keeps its old position bits, so the kind must be
    // read before the position.
    items[i].flags &= ~0xFu;
    if (mode == 0) continue;
    const char16_t* name = items[i].name;
    if (!name) continue;
    int32_t kind = 0, pos = 0;
    if (empty) {
      kind = 1;
    } else if (mode == 1) {
      const char16_t* hit = tmq_util_WcsFindPinyin(name, arg);
      if (hit) {
        kind = 1;
        pos = static_cast<int32_t>(hit - name);
      }
    } else {
      int32_t exact = 1;
      const char16_t* hit = tmq_util_WcsStrLoose(name, arg, &exact);
      if (hit) {
        kind = exact ? 1 : 2;
        pos = static_cast<int32_t>(hit - name);
      }
    }
    if (kind) {
      // A match of kind 1 at position 3 stores 0x31 in the low half.
      items[i].flags = (items[i].flags & 0xFFFF0000u) | (uint32_t(pos & 0xFFF) << 4) | uint32_t(kind);
      ++matched;
    }
  }
  return matched;
}

// On entry *count is the room in positions, on return the number written; no room gives the error
// 22. A literal occurrence is tried first, then scattered characters or initials, depending on
// type and input.
int32_t tmq_util_FindMatchRanges(const char16_t* name, const char16_t* input, int32_t type, int32_t* positions,
                                 int32_t* count) {
  if (!positions || !count || *count == 0) return 22;
  const int32_t cap = *count < 0 ? 0 : *count;
  *count = 0;
  if (!name || !input || !name[0] || !input[0]) return 0;
  const int32_t m = tmq_util_WcsLen(input);
  if (const char16_t* hit = tmq_util_WcsStr(name, input)) {
    const int32_t start = static_cast<int32_t>(hit - name);
    int32_t n = 0;
    for (; n < m && n < cap; ++n) positions[n] = start + n;
    *count = n;
    return 0;
  }
  const bool ascii = tmq_util_WcsToAsciiUpper(input, nullptr, 0) != 0;
  if ((type == 0 && !ascii) || (type != 0 && type != 1)) {
    // The characters must follow in order but not side by side: with type 2, "AD" in "ABCD" gives
    // 0 and 3. If one is missing, the positions found before it are still reported.
    int32_t n = 0;
    const char16_t* p = name;
    for (int32_t k = 0; k < m && n < cap; ++k) {
      const char16_t* hit = tmq_util_WcsChr(p, input[k]);
      if (!hit || !*hit) break;
      positions[n++] = static_cast<int32_t>(hit - name);
      p = hit + 1;
    }
    *count = n;
    return 0;
  }
  if (tmq_util_WcsLen(name) < m) return 0;
  char16_t up[64];
  if (m >= 64) return 0;
  tmq_util_WcsToAsciiUpper(input, up, 64);
  const int32_t start = FindInitials(name, up);
  if (start < 0) return 0;
  int32_t n = 0;
  for (; n < m && n < cap; ++n) positions[n] = start + n;
  *count = n;
  return 0;
}

static bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Sorts other ASCII characters before lower case, lower case before upper case, and ASCII before
// the rest. Null comes first, and a prefix precedes the longer text. Characters outside ASCII with
// the same first letter count as equal, so a result of 0 does not prove the texts identical.
int32_t tmq_util_WcsCmpBy(const char16_t* left, const char16_t* right, TmqPinyinKeyFn key) {
  if (!left || !right) return left == right ? 0 : (!left ? -1 : 1);
  int32_t i = 0;
  for (; left[i] && right[i]; ++i) {
    const char16_t a = left[i], b = right[i];
    const bool wa = a >= 128, wb = b >= 128;
    if (wa != wb) return wa ? 1 : -1;
    if (wa) {
      char la[4] = {}, lb[4] = {};
      const int32_t na = key ? key(left + i, la, 4) : 0;
      const int32_t nb = key ? key(right + i, lb, 4) : 0;
      // The first letters decide when both characters have one; otherwise the character codes do.
      if (na > 0 && nb > 0) {
        if (la[0] != lb[0]) return static_cast<unsigned char>(la[0]) < static_cast<unsigned char>(lb[0]) ? -1 : 1;
      } else if (a != b) {
        return a < b ? -1 : 1;
      }
      continue;
    }
    if (a == b) continue;
    const bool la = IsLetter(a), lb = IsLetter(b);
    if (la != lb) return la ? 1 : -1;
    if (la) {
      const bool ua = a <= u'Z', ub = b <= u'Z';
      if (ua != ub) return ua ? 1 : -1;
    }
    return a < b ? -1 : 1;
  }
  if (left[i] == right[i]) return 0;
  return left[i] == 0 ? -1 : 1;
}

static int32_t KeyPinyin(const char16_t* at, char* out, int32_t cap) { return tmq_util_GetPinyin(at[0], out, cap); }
// Hands on the position in the text, so the rule for U+5E7F also works in the middle of a name.
static int32_t KeyInitial(const char16_t* at, char* out, int32_t cap) {
  return tmq_util_GetPinyinInitial(at, out, cap);
}

int32_t tmq_util_WcsCmpPinyin(const char16_t* left, const char16_t* right) {
  return tmq_util_WcsCmpBy(left, right, KeyPinyin);
}

int32_t tmq_util_WcsCmpPinyinInitial(const char16_t* left, const char16_t* right) {
  return tmq_util_WcsCmpBy(left, right, KeyInitial);
}
