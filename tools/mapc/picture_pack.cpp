/*
 * Packs pixels in two steps: pack_picture first splits the bytes into literals and matches and
 * counts their symbols, then writes those tokens with codes fitted to the counts. code_lengths
 * turns counts into Huffman lengths and canonical_codes turns lengths into bits. Only the lengths
 * go into the stream, run-coded and Huffman-coded themselves, because a reader rebuilds the codes
 * from them. Counting and writing both go through length_code and distance_code, so each symbol
 * written has a code.
 */
#include "mapc/picture_pack.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

namespace mapc {

namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMaxDistance = 32768;
constexpr int kLitLenSymbols = 286;  // literals, end of block (256), length codes 257..285
constexpr int kDistSymbols = 30;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;

// Length codes 257..285 and distance codes 0..29: their first value and extra bits.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length code's lengths are sent.
constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Needs len >= 3, or the scan would run below index 0. Length 20 gives index 12 (base 19), which
// is symbol 269 with the remainder 1 in two extra bits.
int length_code(std::size_t len) {  // index into kLengthBase
  int c = 28;
  while (kLengthBase[static_cast<std::size_t>(c)] > len) --c;
  return c;
}
// Needs dist >= 1, for the same reason. Distance 400 gives code 17 (base 385) with the remainder
// 15 in seven extra bits.
int distance_code(std::size_t dist) {
  int c = 29;
  while (kDistBase[static_cast<std::size_t>(c)] > dist) --c;
  return c;
}

// A literal (dist 0) or a match.
struct Token {
  // Both fields fit 16 bits: a length is at most 258 and a distance at most 32768. Distance 0 is
  // free to mark a literal because pack_picture skips a distance of 0.
  uint16_t value;  // the byte, or the match length
  uint16_t dist;
};

// How many bytes from `at` on (at most `limit`) repeat the ones `dist` back.
std::size_t repeat_length(const uint8_t* p, std::size_t at, std::size_t dist, std::size_t limit) {
  std::size_t n = 0;
  // Compares eight bytes at a time while they fit under `limit`, so no read passes the end of the
  // data. The two ranges may overlap (dist below 8), since both are read from the finished input.
  while (n + 8 <= limit) {
    uint64_t a, b;
    std::memcpy(&a, p + at + n, 8);
    std::memcpy(&b, p + at + n - dist, 8);
    const uint64_t x = a ^ b;
    // The lowest set bit lies in the first byte that differs, given little-endian loads. If that
    // bit is number 16, two more bytes matched.
    if (x != 0) return n + static_cast<std::size_t>(__builtin_ctzll(x) / 8);
    n += 8;
  }
  while (n < limit && p[at + n] == p[at + n - dist]) ++n;
  return n;
}

// Huffman code lengths of the used symbols, at most `max_bits` long. At
// least two symbols get a length, so that every code is complete (an
// inflater refuses some incomplete ones).
std::vector<uint8_t> code_lengths(std::vector<uint32_t> freq, int max_bits) {
  const std::size_t n = freq.size();
  int used = 0;
  for (uint32_t f : freq) used += f != 0;
  // The fillers change only this function's copy of the counts. A picture without matches has no
  // distance counts at all, so distance symbols 0 and 1 get one bit each.
  for (std::size_t i = 0; used < 2 && i < n; ++i)
    if (freq[i] == 0) freq[i] = 1, ++used;
  std::vector<uint8_t> len(n, 0);
  for (;;) {
    // Nodes 0..n-1 are the symbols; parents follow.
    std::vector<uint64_t> weight(freq.begin(), freq.end());
    std::vector<int> parent(n, -1);
    using Item = std::pair<uint64_t, int>;
    // The smallest weight comes out first, and equal weights come out by node number, so the same
    // counts give the same lengths on each run.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (std::size_t i = 0; i < n; ++i)
      if (freq[i] != 0) heap.push({freq[i], static_cast<int>(i)});
    while (heap.size() > 1) {
      const Item a = heap.top();
      heap.pop();
      const Item b = heap.top();
      heap.pop();
      const int node = static_cast<int>(weight.size());
      weight.push_back(a.first + b.first);
      parent.push_back(-1);
      parent[static_cast<std::size_t>(a.second)] = node;
      parent[static_cast<std::size_t>(b.second)] = node;
      heap.push({a.first + b.first, node});
    }
    int longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (freq[i] == 0) {
        len[i] = 0;
        continue;
      }
      int depth = 0;
      // A symbol's code length is the number of steps up to the root, the one node whose parent
      // stays -1. Counts 1, 1, 2 give lengths 2, 2, 1.
      for (int p = parent[i]; p >= 0; p = parent[static_cast<std::size_t>(p)]) ++depth;
      len[i] = static_cast<uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= max_bits) return len;
    // Too deep: flatten the counts and build again.
    for (uint32_t& f : freq)
      if (f != 0) f = std::max<uint32_t>(1, f >> 1);
  }
}

// Canonical codes of the lengths, bit-reversed for a stream written from the
// low bit up.
std::vector<uint16_t> canonical_codes(const std::vector<uint8_t>& len) {
  std::array<uint16_t, kMaxCodeBits + 1> count{}, next{};
  for (uint8_t l : len)
    if (l != 0) ++count[l];
  uint16_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    // The first code of a length follows the last one of the length before, with a zero bit
    // appended. Lengths 2, 2, 1 give next[1] = 0 and next[2] = 2, so the symbols get 10, 11 and 0
    // before the reversal.
    code = static_cast<uint16_t>((code + count[static_cast<std::size_t>(bits - 1)]) << 1);
    next[static_cast<std::size_t>(bits)] = code;
  }
  std::vector<uint16_t> codes(len.size(), 0);
  for (std::size_t i = 0; i < len.size(); ++i) {
    const int l = len[i];
    if (l == 0) continue;
    uint16_t c = next[static_cast<std::size_t>(l)]++, r = 0;
    for (int b = 0; b < l; ++b) r = static_cast<uint16_t>((r << 1) | ((c >> b) & 1));
    codes[i] = r;
  }
  return codes;
}

// Collects bits from the low end and hands out whole bytes. Between calls fewer than 8 bits wait
// in acc_, so 32 more fit. `bits` must have nothing set above its low `n` bits, or it would spoil
// the values that follow. The target vector must outlive the writer.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t bits, int n) {
    acc_ |= static_cast<uint64_t>(bits) << fill_;
    fill_ += n;
    while (fill_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  void flush() {
    if (fill_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    fill_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int fill_ = 0;
};

}  // namespace

std::vector<uint8_t> pack_picture(const uint8_t* data, std::size_t size, std::size_t pixel_bytes,
                                  std::size_t row_bytes) {
  if (pixel_bytes > kMaxDistance) pixel_bytes = 0;
  if (row_bytes > kMaxDistance) row_bytes = 0;
  // Tokens, greedy: the longer repeat of the pixel before and the row above.
  std::vector<Token> tokens;
  std::vector<uint32_t> lit_freq(kLitLenSymbols, 0), dist_freq(kDistSymbols, 0);
  std::size_t at = 0;
  while (at < size) {
    const std::size_t limit = std::min(kMaxMatch, size - at);
    std::size_t best = 0, best_dist = 0;
    // The source of a match must lie inside the data, hence the test on `at`. Ten equal 4-byte
    // pixels become four literals and one match of length 36 at distance 4.
    if (pixel_bytes != 0 && at >= pixel_bytes) {
      best = repeat_length(data, at, pixel_bytes, limit);
      best_dist = pixel_bytes;
    }
    // The row above is tried only when the pixel repeat can still be beaten, and on a tie the
    // pixel distance stays.
    if (best < limit && row_bytes != 0 && at >= row_bytes) {
      const std::size_t n = repeat_length(data, at, row_bytes, limit);
      if (n > best) best = n, best_dist = row_bytes;
    }
    if (best >= kMinMatch) {
      tokens.push_back({static_cast<uint16_t>(best), static_cast<uint16_t>(best_dist)});
      ++lit_freq[static_cast<std::size_t>(257 + length_code(best))];
      ++dist_freq[static_cast<std::size_t>(distance_code(best_dist))];
      at += best;
    } else {
      tokens.push_back({data[at], 0});
      ++lit_freq[data[at]];
      ++at;
    }
  }
  // The end symbol is written once after the tokens, so it must be counted before the lengths are
  // built. Without a length it would be written as no bits at all.
  lit_freq[kEndOfBlock] = 1;
  const std::vector<uint8_t> lit_len = code_lengths(lit_freq, kMaxCodeBits);
  const std::vector<uint8_t> dist_len = code_lengths(dist_freq, kMaxCodeBits);
  const std::vector<uint16_t> lit_code = canonical_codes(lit_len), dist_code = canonical_codes(dist_len);
  int hlit = kLitLenSymbols, hdist = kDistSymbols;
  while (hlit > 257 && lit_len[static_cast<std::size_t>(hlit - 1)] == 0) --hlit;
  while (hdist > 1 && dist_len[static_cast<std::size_t>(hdist - 1)] == 0) --hdist;
  // The two lists of lengths as one sequence, with its runs coded: 16 repeats
  // the last length 3-6 times, 17 and 18 give 3-10 and 11-138 zeros.
  std::vector<uint8_t> lengths(lit_len.begin(), lit_len.begin() + hlit);
  lengths.insert(lengths.end(), dist_len.begin(), dist_len.begin() + hdist);
  struct LengthSymbol {
    uint8_t symbol, extra;
  };
  std::vector<LengthSymbol> coded;
  std::vector<uint32_t> cl_freq(19, 0);
  // A run may cross from the literal lengths into the distance lengths, as the format treats both
  // as one list. 150 zeros become 18 (138 zeros) and 18 (12 zeros); 140 become 18 and two plain
  // zeros.
  for (std::size_t i = 0; i < lengths.size();) {
    const uint8_t l = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == l) ++run;
    std::size_t left = run;
    if (l == 0) {
      while (left >= 11) {
        const std::size_t k = std::min<std::size_t>(left, 138);
        coded.push_back({18, static_cast<uint8_t>(k - 11)});
        left -= k;
      }
      if (left >= 3) {
        coded.push_back({17, static_cast<uint8_t>(left - 3)});
        left = 0;
      }
    } else {
      // The value itself goes first because symbol 16 repeats what came before it. Nine lengths of
      // 5 become 5, a 16 for six more, and two plain 5s.
      coded.push_back({l, 0});
      --left;
      while (left >= 3) {
        const std::size_t k = std::min<std::size_t>(left, 6);
        coded.push_back({16, static_cast<uint8_t>(k - 3)});
        left -= k;
      }
    }
    for (; left > 0; --left) coded.push_back({l, 0});
    i += run;
  }
  for (const LengthSymbol& s : coded) ++cl_freq[s.symbol];
  const std::vector<uint8_t> cl_len = code_lengths(cl_freq, kMaxCodeLengthBits);
  const std::vector<uint16_t> cl_code = canonical_codes(cl_len);
  int hclen = 19;
  while (hclen > 4 && cl_len[kCodeLengthOrder[static_cast<std::size_t>(hclen - 1)]] == 0) --hclen;

  std::vector<uint8_t> out;
  out.reserve(size / 64 + 256);
  out.push_back(0x78);  // deflate, 32 kB window
  out.push_back(0x01);  // fastest level; the check bits make 0x7801 a multiple of 31
  BitWriter w(out);
  w.put(1, 1);  // the last block
  w.put(2, 2);  // with codes of its own
  w.put(static_cast<uint32_t>(hlit - 257), 5);
  w.put(static_cast<uint32_t>(hdist - 1), 5);
  w.put(static_cast<uint32_t>(hclen - 4), 4);
  // Three bits hold at most 7, which is why these codes are built with kMaxCodeLengthBits.
  for (int i = 0; i < hclen; ++i) w.put(cl_len[kCodeLengthOrder[static_cast<std::size_t>(i)]], 3);
  for (const LengthSymbol& s : coded) {
    w.put(cl_code[s.symbol], cl_len[s.symbol]);
    if (s.symbol == 16) w.put(s.extra, 2);
    else if (s.symbol == 17) w.put(s.extra, 3);
    else if (s.symbol == 18) w.put(s.extra, 7);
  }
  for (const Token& t : tokens) {
    if (t.dist == 0) {
      w.put(lit_code[t.value], lit_len[t.value]);
      continue;
    }
    const int lc = length_code(t.value);
    const std::size_t ls = static_cast<std::size_t>(257 + lc);
    w.put(lit_code[ls], lit_len[ls]);
    w.put(static_cast<uint32_t>(t.value - kLengthBase[static_cast<std::size_t>(lc)]), kLengthExtra[static_cast<std::size_t>(lc)]);
    const int dc = distance_code(t.dist);
    const std::size_t ds = static_cast<std::size_t>(dc);
    w.put(dist_code[ds], dist_len[ds]);
    w.put(static_cast<uint32_t>(t.dist - kDistBase[ds]), kDistExtra[ds]);
  }
  w.put(lit_code[kEndOfBlock], lit_len[kEndOfBlock]);
  // The checksum starts on a byte boundary, so the waiting bits go out first, padded with zeros.
  // It covers the unpacked bytes and is stored high byte first, unlike the bit stream.
  w.flush();
  const uint32_t check = libdeflate_adler32(1, data, size);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(check >> shift));
  return out;
}

}  // namespace mapc
