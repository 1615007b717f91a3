/*
 * Runs the 16-round DES network on 64-bit integers, with the permutations and S-boxes expanded
 * once into lookup tables that later calls reuse. Run derives the round keys from eight key bytes,
 * then passes each block through Block on its own, so equal blocks give equal output. The
 * functions without a key argument first copy the current key under a mutex and then follow the
 * same path. A mode flag switches the bit numbering for the textbook function.
 */
#include "util/des.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "util/des_key.h"

namespace {

// Permutation tables hold 1-based positions: entry i names the source bit that becomes output bit
// i. kFP undoes kIP: kIP[0] is 58 and kFP[57] is 1.
const uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Leaves out positions 8, 16 and so on up to 64, so keys that differ only in those bits give the
// same round keys. The first 28 entries fill c, the rest d.
const uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                          35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                          46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t kS[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}};

struct Mode {
  bool textbook;
};

// Bit i of a word is element i of the cipher's bit arrays (DES bit i + 1).
// Every permutation is applied a source byte at a time through a table of the
// output bits each byte value sets; the S-boxes come with the P permutation
// applied (one table per box and mode), so a round is 12 lookups.
struct ByteTables {
  uint64_t t[8][256];
};

// Example: kIP[0] is 58, so from is 57 and output bit 0 is set in t[7][v] for each v whose bit 1
// is set. Source bytes the table does not name keep all-zero entries.
ByteTables MakePermutation(const uint8_t* table, int outputs) {
  ByteTables p{};
  for (int j = 0; j < 8; ++j)
    for (int v = 0; v < 256; ++v) {
      uint64_t out = 0;
      for (int i = 0; i < outputs; ++i) {
        const int from = table[i] - 1;
        if (from / 8 == j && ((v >> (from % 8)) & 1) != 0) out |= uint64_t{1} << i;
      }
      p.t[j][v] = out;
    }
  return p;
}

// source_bytes must cover the table's input width: 4 for a 32-bit half, 7 for the 56 key bits, 8
// for a block.
uint64_t Permute(const ByteTables& p, uint64_t x, int source_bytes) {
  uint64_t out = 0;
  for (int j = 0; j < source_bytes; ++j) out |= p.t[j][(x >> (8 * j)) & 0xFF];
  return out;
}

struct Tables {
  ByteTables ip, fp, e, p, pc1, pc2;
  uint32_t sp[2][8][64];  // [textbook][box][six input bits, bit t = the box's input bit t]
  uint8_t reverse[256];
};

const Tables& GetTables() {
  // The static initialiser runs once even when threads race to the first call. The object is never
  // freed and is only read afterwards, so callers need no lock.
  static const Tables* tables = [] {
    auto* t = new Tables;
    t->ip = MakePermutation(kIP, 64);
    t->fp = MakePermutation(kFP, 64);
    t->e = MakePermutation(kE, 48);
    t->p = MakePermutation(kP, 32);
    t->pc1 = MakePermutation(kPC1, 56);
    t->pc2 = MakePermutation(kPC2, 48);
    for (int mode = 0; mode < 2; ++mode)
      for (int b = 0; b < 8; ++b)
        for (int g = 0; g < 64; ++g) {
          // The box's first and last input bits pick the row and the middle four the column,
          // earliest bit most significant. With g = 1 the row is 2 and the column 0, so the first
          // box gives 4.
          const int row = 2 * (g & 1) + ((g >> 5) & 1);
          const int col = 8 * ((g >> 1) & 1) + 4 * ((g >> 2) & 1) + 2 * ((g >> 3) & 1) + ((g >> 4) & 1);
          const int v = kS[b][row * 16 + col];
          uint64_t s = 0;
          for (int j = 0; j < 4; ++j) {
            // That value 4 sets output bit 1 in textbook mode and bit 2 otherwise.
            const int bit = mode == 1 ? (v >> (3 - j)) & 1 : (v >> j) & 1;
            s |= uint64_t(bit) << (4 * b + j);
          }
          // Needs t->p, so the permutations are built first. Box b owns bits 4b to 4b+3 before P,
          // which only moves bits, so a round can OR the eight results together.
          t->sp[mode][b][g] = static_cast<uint32_t>(Permute(t->p, s, 4));
        }
    for (int v = 0; v < 256; ++v) {
      int r = 0;
      for (int k = 0; k < 8; ++k) r |= ((v >> k) & 1) << (7 - k);
      t->reverse[v] = static_cast<uint8_t>(r);
    }
    return t;
  }();
  return *tables;
}

// Element k of the bit array is bit k % 8 of byte k / 8, counted from the least
// significant bit in this system's numbering and from the most in the textbook's.
uint64_t Spread(const uint8_t bytes[8], Mode m, const Tables& t) {
  uint64_t x = 0;
  for (int j = 0; j < 8; ++j) x |= uint64_t(m.textbook ? t.reverse[bytes[j]] : bytes[j]) << (8 * j);
  return x;
}

// Inverse of Spread: reversing a byte twice restores it, so one table serves both directions.
void Gather(uint64_t x, uint8_t bytes[8], Mode m, const Tables& t) {
  for (int j = 0; j < 8; ++j) {
    const auto v = static_cast<uint8_t>(x >> (8 * j));
    bytes[j] = m.textbook ? t.reverse[v] : v;
  }
}

void KeySchedule(const uint8_t key[8], uint64_t ks[16], Mode m) {
  const Tables& t = GetTables();
  const uint64_t cd = Permute(t.pc1, Spread(key, m, t), 8);
  uint32_t c = static_cast<uint32_t>(cd & 0xFFFFFFF), d = static_cast<uint32_t>(cd >> 28);
  for (int r = 0; r < 16; ++r) {
    for (int s = 0; s < kShifts[r]; ++s) {
      // Element 0 sits in bit 0, so the left rotation of DES becomes a right rotation here: bit 0
      // wraps to bit 27 and the mask keeps the half at 28 bits.
      c = ((c >> 1) | ((c & 1) << 27)) & 0xFFFFFFF;
      d = ((d >> 1) | ((d & 1) << 27)) & 0xFFFFFFF;
    }
    ks[r] = Permute(t.pc2, uint64_t(c) | (uint64_t(d) << 28), 7);
  }
}

// Deciphering is the same network with the round keys taken in reverse. The input is read in full
// before out is written, so both may be the same buffer.
void Block(const uint8_t in[8], uint8_t out[8], const uint64_t ks[16], bool decipher, Mode m) {
  const Tables& t = GetTables();
  const uint32_t(&sp)[8][64] = t.sp[m.textbook ? 1 : 0];
  const uint64_t lr = Permute(t.ip, Spread(in, m, t), 8);
  uint32_t L = static_cast<uint32_t>(lr), R = static_cast<uint32_t>(lr >> 32);
  for (int round = 0; round < 16; ++round) {
    const uint64_t x = Permute(t.e, R, 4) ^ ks[decipher ? 15 - round : round];
    uint32_t f = 0;
    for (int b = 0; b < 8; ++b) f |= sp[b][(x >> (6 * b)) & 63];
    const uint32_t next = L ^ f;
    L = R;
    R = next;
  }
  // R goes into the low half. This cancels the last round's swap, without which the reversed key
  // order would not undo enciphering.
  Gather(Permute(t.fp, uint64_t(R) | (uint64_t(L) << 32), 8), out, m, t);
}

int32_t Run(uint8_t* out, const uint8_t* in, int32_t length, const uint8_t* key, bool decipher) {
  if (!out || !in || !key || length <= 0) return 0;
  uint64_t ks[16];
  const Mode m{false};
  KeySchedule(key, ks, m);
  // Rounds up to whole blocks, so length 9 reads and writes 16 bytes. The 64-bit sum keeps length
  // + 7 from overflowing near the int32_t limit.
  const int32_t blocks = static_cast<int32_t>((static_cast<int64_t>(length) + 7) / 8);
  for (int32_t b = 0; b < blocks; ++b) Block(in + 8 * b, out + 8 * b, ks, decipher, m);
  return 1;
}

std::mutex g_key_mutex;
uint8_t g_key[8];
bool g_key_set = false;

// Copies the key while holding the lock, so a cipher call keeps one key even if another thread
// sets a new one midway.
void CurrentKey(uint8_t key[8]) {
  std::lock_guard<std::mutex> lock(g_key_mutex);
  if (g_key_set)
    std::memcpy(key, g_key, 8);
  else
    navi_formats::DesBuiltinKey(key);
}

}  // namespace

// Despite its name this deciphers: the final true reverses the round keys. tmq_des_EncipherWithKey
// is its inverse over whole blocks.
int32_t tmq_des_CipherWithKey(uint8_t* output, const uint8_t* input, int32_t length, const uint8_t* key) {
  return Run(output, input, length, key, true);
}

int32_t tmq_des_EncipherWithKey(uint8_t* output, const uint8_t* input, int32_t length, const uint8_t* key) {
  return Run(output, input, length, key, false);
}

int32_t tmq_des_Cipher(uint8_t* output, const uint8_t* input, int32_t length) {
  uint8_t key[8];
  CurrentKey(key);
  return tmq_des_CipherWithKey(output, input, length, key) == 1 ? 1 : 0;
}

int32_t tmq_des_Encipher(uint8_t* output, const uint8_t* input, int32_t length) {
  uint8_t key[8];
  CurrentKey(key);
  return tmq_des_EncipherWithKey(output, input, length, key);
}

// The eight bytes are copied, so the caller's buffer need not outlive the call.
void tmq_des_SetBuiltinKey(const uint8_t* key) {
  std::lock_guard<std::mutex> lock(g_key_mutex);
  if (key) {
    std::memcpy(g_key, key, 8);
    g_key_set = true;
  } else {
    g_key_set = false;
  }
}

void tmq_des_GetBuiltinKey(uint8_t key[8]) { CurrentKey(key); }

// Works only with the key passed in, not the stored one, and needs three valid eight-byte buffers.
void tmq_des_TextbookBlock(uint8_t out[8], const uint8_t in[8], const uint8_t key[8], int decipher) {
  uint64_t ks[16];
  const Mode m{true};
  KeySchedule(key, ks, m);
  Block(in, out, ks, decipher != 0, m);
}
