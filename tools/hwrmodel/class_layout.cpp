// Class layout of the model.
#include "class_layout.h"

#include <bzlib.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

namespace hwrmodel {

// Corner points of the stroke in drawing order, with y growing downwards: from {10, 100} to {10,
// 0} is an upward move. Any number other than 0 to 3 gets the last shape.
std::vector<std::pair<int, int>> GestureShape(int gesture) {
  switch (gesture) {
    case 0: return {{10, 100}, {10, 0}, {100, 0}};                 // delete: up, then right
    case 1: return {{0, 0}, {0, 100}, {100, 100}, {100, 0}};       // space: down, right, up
    case 2: return {{0, 0}, {100, 0}, {100, 100}, {0, 100}};       // backspace: right, down, left
    case 3: return {{100, 0}, {100, 100}, {0, 100}};               // enter: down, then left
    default: return {{100, 0}, {100, 60}, {0, 60}};                // enter, short leg
  }
}

namespace {
bool ReadBz2(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  int err = 0;
  BZFILE* bz = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
  if (err != BZ_OK) {
    std::fclose(f);
    return false;
  }
  char buf[1 << 16];
  // The read that reports the end of the stream can still deliver bytes, so they are appended
  // before `err` is tested again.
  while (err == BZ_OK) {
    const int n = BZ2_bzRead(&err, bz, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  }
  BZ2_bzReadClose(&err, bz);
  std::fclose(f);
  return true;
}

// Returns 0 for text that is not a code. Parsing stops at the first character that is not a hex
// digit, so a whole line or a list of codes yields its first code: "U+53F0 U+6AAF" gives 0x53F0.
uint32_t ParseCode(const char* s) {
  if (std::strncmp(s, "U+", 2) != 0) return 0;
  return static_cast<uint32_t>(std::strtoul(s + 2, nullptr, 16));
}

// The characters of a GB code range (first and second byte ranges) in code order.
std::vector<uint16_t> GbRange(int hi0, int hi1, int lo0, int lo1) {
  std::vector<uint16_t> out;
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  // Without the converter the list is empty, and the groups built from it end up filled with
  // classes that have no character.
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  for (int h = hi0; h <= hi1; ++h)
    for (int l = lo0; l <= lo1; ++l) {
      if (l == 0x7F) continue;
      char in[2] = {static_cast<char>(h), static_cast<char>(l)};
      char res[8];
      char* ip = in;
      char* op = res;
      size_t il = 2, ol = sizeof res;
      // Exactly one UTF-16 unit must come out, which leaves 6 of the 8 result bytes unused.
      // Unassigned pairs fail and are skipped after the converter's state is reset.
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != sizeof res - 2) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      const uint16_t c = static_cast<uint16_t>(static_cast<uint8_t>(res[0]) | static_cast<uint8_t>(res[1]) << 8);
      // Keeps only ideographs of this block, so symbols and other characters in the same GBK rows
      // drop out.
      if (c >= 0x4E00 && c <= 0x9FFF) out.push_back(c);
    }
  iconv_close(cd);
  return out;
}

// A class before it has an index: its character code, 0 for none, and the bucket that decides its
// place in the group.
struct Entry {
  uint32_t code;
  int bucket;
};

// Orders the group's entries by bucket, pads it to its size with classes
// without a character (last bucket) and writes its cumulative table.
void PlaceGroup(int g, std::vector<Entry> entries, ClassLayout& out) {
  const int first = hwr::kGroupStart[g], size = hwr::kGroupStart[g + 1] - first;
  const int buckets = hwr::kGroupBuckets[g] - 1;  // the last entry is the group's end
  // The cut happens before sorting, so the entries lost are the last in the caller's order, not
  // those with the highest buckets.
  if (static_cast<int>(entries.size()) > size) entries.resize(static_cast<size_t>(size));
  // Buckets outside the range join the nearest end; the walk below relies on every bucket being
  // within 1..buckets.
  for (Entry& e : entries) e.bucket = std::clamp(e.bucket, 1, buckets);
  while (static_cast<int>(entries.size()) < size) entries.push_back({0, buckets});
  // The sort must be stable: characters of one bucket keep the caller's order, and the padding
  // added last stays behind the real characters of the last bucket.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.bucket < b.bucket; });
  for (int i = 0; i < size; ++i) out.source[static_cast<size_t>(first + i)] = entries[static_cast<size_t>(i)].code;
  int at = 0;
  for (int k = 1; k <= buckets; ++k) {
    // Each slot holds the class index where its bucket begins, so bucket k runs from slot k - 1 up
    // to slot k. With a first class of 100 and sorted buckets 1, 1, 3, 3 out of three, the table
    // reads 100, 102, 102, 104; the empty bucket 2 begins and ends at 102.
    out.cumulative[g][k - 1] = static_cast<int16_t>(first + at);
    while (at < size && entries[static_cast<size_t>(at)].bucket == k) ++at;
  }
  out.cumulative[g][buckets] = static_cast<int16_t>(first + size);
}

// Look-alike pairs of common characters (first, second).
constexpr const char16_t* kPairChars[][2] = {
    {u"土", u"士"}, {u"未", u"末"}, {u"己", u"已"}, {u"人", u"入"}, {u"日", u"曰"}, {u"大", u"太"},
    {u"天", u"夫"}, {u"田", u"由"}, {u"甲", u"申"}, {u"王", u"玉"}, {u"千", u"干"}, {u"午", u"牛"},
    {u"刀", u"力"}, {u"八", u"入"}, {u"万", u"方"}, {u"白", u"自"}, {u"贝", u"见"}, {u"末", u"朱"},
    {u"今", u"令"}, {u"问", u"间"}, {u"折", u"拆"}, {u"免", u"兔"}, {u"戊", u"戌"}, {u"师", u"帅"},
};
}  // namespace

// Fills three tables indexed directly by 16-bit code, with 0 meaning nothing known. The stroke
// source is required; without the variants file the call still succeeds, and both variant tables
// stay zero.
bool ReadUnihan(const std::string& dir, UnihanData& out) {
  out.strokes.assign(0x10000, 0);
  out.traditional.assign(0x10000, 0);
  out.simplified.assign(0x10000, 0);
  std::string irg, variants;
  if (!ReadBz2(dir + "/Unihan_IRGSources.txt.bz2", irg)) return false;
  ReadBz2(dir + "/Unihan_Variants.txt.bz2", variants);
  auto lines = [](const std::string& text, auto&& fn) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // A usable line has three fields separated by tabs: code, property name and value. Lines
      // with fewer than two tabs are skipped.
      const size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
      if (t2 == std::string::npos) continue;
      const uint32_t code = ParseCode(line.c_str());
      // Codes above 0xFFFF would lie outside the tables.
      if (code == 0 || code > 0xFFFF) continue;
      fn(code, line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1));
    }
  };
  lines(irg, [&](uint32_t code, const std::string& key, const std::string& value) {
    // atoi reads only the first number of the value, and the cap keeps it within a byte.
    if (key == "kTotalStrokes") out.strokes[code] = static_cast<uint8_t>(std::min(std::atoi(value.c_str()), 255));
  });
  lines(variants, [&](uint32_t code, const std::string& key, const std::string& value) {
    const uint32_t v = ParseCode(value.c_str());
    // Only the first variant listed counts. If that is the character itself, the entry stays 0, as
    // if it had no variant.
    if (v == 0 || v > 0xFFFF || v == code) return;
    if (key == "kTraditionalVariant") out.traditional[code] = static_cast<uint16_t>(v);
    if (key == "kSimplifiedVariant") out.simplified[code] = static_cast<uint16_t>(v);
  });
  return true;
}

// Assigns every class its character, group by group, and then derives the code tables and pairs
// from the finished `source`. The order matters: `used` collects the characters of the earlier
// groups so that the later ones do not repeat them. The traditional and simplified tables must
// have the full 65536 entries that ReadUnihan gives them, as they are indexed without a check.
ClassLayout BuildLayout(const UnihanData& u, const std::function<bool(uint32_t)>& has,
                        const std::function<int(uint32_t)>& strokesOf) {
  ClassLayout out;
  out.source.assign(hwr::kClassCount, 0);
  // A character with no recorded stroke count is treated as having 10 strokes.
  auto strokes = [&](uint32_t c) { return c < u.strokes.size() && u.strokes[c] != 0 ? u.strokes[c] : 10; };
  auto han = [&](const std::vector<uint16_t>& codes) {
    std::vector<Entry> e;
    for (uint16_t c : codes)
      if (has(c)) e.push_back({c, strokes(c)});
    return e;
  };
  const std::vector<uint16_t> level1 = GbRange(0xB0, 0xD7, 0xA1, 0xFE);
  const std::vector<uint16_t> level2 = GbRange(0xD8, 0xF7, 0xA1, 0xFE);
  std::set<uint16_t> used(level1.begin(), level1.end());
  used.insert(level2.begin(), level2.end());
  PlaceGroup(0, han(level1), out);
  PlaceGroup(1, han(level2), out);
  // Traditional forms of the simplified characters.
  std::vector<uint16_t> trad;
  std::vector<uint16_t> tradOf;  // the simplified form, by position in trad
  for (const auto* level : {&level1, &level2})
    for (uint16_t s : *level) {
      const uint16_t t = u.traditional[s];
      // A traditional form that is already in a GB2312 level, or was added for another simplified
      // character, is not given a second class.
      if (t == 0 || used.count(t) || !has(t)) continue;
      used.insert(t);
      trad.push_back(t);
    }
  PlaceGroup(2, han(trad), out);
  // The rest of GBK, in code order, fills the rare and extension groups.
  std::vector<uint16_t> rest;
  for (uint16_t c : GbRange(0x81, 0xFE, 0x40, 0xFE))
    if (!used.count(c) && has(c)) rest.push_back(c);
  // GbRange returns GBK byte order; sorting changes it to Unicode order before the list is cut
  // into groups.
  std::sort(rest.begin(), rest.end());
  size_t at = 0;
  for (int g : {3, 4, 5}) {
    const size_t size = static_cast<size_t>(hwr::kGroupStart[g + 1] - hwr::kGroupStart[g]);
    // Both ends are limited to the list's length, so once the characters run out a group receives
    // an empty part and consists of padding only.
    std::vector<uint16_t> part(rest.begin() + static_cast<long>(std::min(at, rest.size())),
                               rest.begin() + static_cast<long>(std::min(at + size, rest.size())));
    at += size;
    PlaceGroup(g, han(part), out);
  }
  // Punctuation and symbols, digits, letters, kana: buckets from the traced strokes.
  auto other = [&](const std::vector<uint32_t>& codes) {
    // One is added to the stroke count, so a count of 0 falls into bucket 1 and a single stroke
    // into bucket 2.
    std::vector<Entry> e;
    for (uint32_t c : codes)
      if (has(c)) e.push_back({c, strokesOf(c) + 1});
    return e;
  };
  std::vector<uint32_t> punct;
  // The 94 printable ASCII codes without digits and letters leave 32; digits and letters have
  // groups of their own.
  for (uint32_t c = 0x21; c <= 0x7E; ++c)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) punct.push_back(c);
  for (uint32_t c : {0x3001u, 0x3002u, 0x3003u, 0x3005u, 0x3008u, 0x3009u, 0x300Au, 0x300Bu, 0x300Cu, 0x300Du,
                     0x300Eu, 0x300Fu, 0x3010u, 0x3011u, 0x3014u, 0x3015u, 0x2025u, 0x2026u, 0x2014u, 0x2027u,
                     0x25CBu, 0x00B7u, 0x00D7u, 0x00F7u, 0x00B1u, 0x00B0u, 0x00A5u, 0x2030u, 0x2103u, 0x2190u,
                     0x2191u, 0x2192u, 0x2193u, 0x221Au, 0x2605u, 0x25B3u, 0x25A1u})
    punct.push_back(c);
  PlaceGroup(6, other(punct), out);
  std::vector<uint32_t> digits, letters, hiragana, katakana;
  for (uint32_t c = '0'; c <= '9'; ++c) digits.push_back(c);
  for (uint32_t c = 'A'; c <= 'Z'; ++c) letters.push_back(c);
  for (uint32_t c = 'a'; c <= 'z'; ++c) letters.push_back(c);
  for (uint32_t c = 0x3041; c <= 0x3096; ++c) hiragana.push_back(c);
  static const std::set<uint32_t> kSmallKatakana = {0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                                    0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};
  // The 86 codes without the 12 small forms leave 74; the long-vowel mark U+30FC is added after
  // them.
  for (uint32_t c = 0x30A1; c <= 0x30F6; ++c)
    if (!kSmallKatakana.count(c)) katakana.push_back(c);
  katakana.push_back(0x30FC);
  PlaceGroup(7, other(digits), out);
  PlaceGroup(8, other(letters), out);
  PlaceGroup(9, other(hiragana), out);
  PlaceGroup(10, other(katakana), out);
  // Gestures: two one-stroke shapes, then three of the second bucket.
  std::vector<Entry> gestures;
  // Gestures go in without asking `has`, and their buckets are set by position instead of by
  // strokes.
  for (int i = 0; i < kGestureClasses; ++i) gestures.push_back({kGestureCodes[i], i < 2 ? 1 : 2});
  PlaceGroup(11, gestures, out);

  // Code tables.
  out.simplified.assign(hwr::kClassCount, 0);
  out.traditional.assign(hwr::kTradTableCount, 0);
  out.tradToSimplified.assign(hwr::kTradCount, 0);
  // Padding classes have source 0 and stay 0 in this table.
  for (int c = 0; c < hwr::kClassCount; ++c) out.simplified[static_cast<size_t>(c)] = static_cast<uint16_t>(out.source[static_cast<size_t>(c)]);
  for (int c = 0; c < hwr::kTradTableCount; ++c) {
    const uint16_t s = out.simplified[static_cast<size_t>(c)];
    const bool simplifiedGroup = c < hwr::kTradFirst;
    // Only classes before kTradFirst are converted: 国 becomes 國, while a character without a
    // variant, or one of a later group, stands for itself.
    out.traditional[static_cast<size_t>(c)] = simplifiedGroup && s != 0 && u.traditional[s] != 0 ? u.traditional[s] : s;
  }
  for (int i = 0; i < hwr::kTradCount; ++i) {
    const uint16_t t = out.simplified[static_cast<size_t>(hwr::kTradFirst + i)];
    // The reverse step, indexed from the start of the traditional group: the class of 國 yields 国.
    out.tradToSimplified[static_cast<size_t>(i)] = t != 0 && u.simplified[t] != 0 ? u.simplified[t] : t;
  }
  // Look-alike pairs by class index.
  auto classOf = [&](char16_t c) {
    // The search covers only the classes before kTradFirst and takes the first match, or -1 if the
    // character has no class there.
    for (int i = 0; i < hwr::kTradFirst; ++i)
      if (out.source[static_cast<size_t>(i)] == c) return i;
    return -1;
  };
  int n = 0;
  for (const auto& pair : kPairChars) {
    const int a = classOf(pair[0][0]), b = classOf(pair[1][0]);
    // A pair is dropped if either character is missing or has class index 0. `n` moves on only for
    // stored pairs, so they lie without gaps from the start of the arrays and never exceed
    // kPairCount.
    if (a <= 0 || b <= 0 || n >= hwr::kPairCount) continue;
    out.pairsFirst[n] = static_cast<int16_t>(a);
    out.pairsSecond[n] = static_cast<int16_t>(b);
    ++n;
  }
  return out;
}
}  // namespace hwrmodel
