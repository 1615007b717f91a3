// Binary BCH: the generator from the cyclotomic cosets of alpha^1..alpha^2t,
// systematic encoding by polynomial division, decoding by syndromes,
// Berlekamp-Massey and a Chien search.
#include "logo/nand_bch.h"

#include <algorithm>
#include <set>

namespace {

// Bit i of a run of bits, most significant bit of the first byte first.
inline int bit_at(const uint8_t* bytes, size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

}  // namespace

NandBch::NandBch(int m, int t, uint32_t primitive) : t_(t) {
  if (m < 2 || m > 16 || t < 1 || !(primitive >> m & 1u) || (primitive >> (m + 1)) != 0) return;
  n_ = (size_t{1} << m) - 1;
  if (static_cast<size_t>(m) * static_cast<size_t>(t) >= n_) return;
  exp_.assign(2 * n_ + 1, 0);
  log_.assign(n_ + 1, 0);
  uint32_t x = 1;
  for (size_t i = 0; i < n_; ++i) {
    if (i > 0 && x == 1) return;  // not primitive
    exp_[i] = static_cast<uint16_t>(x);
    log_[x] = static_cast<uint16_t>(i);
    x <<= 1;
    if (x >> m & 1u) x ^= primitive;
  }
  if (x != 1) return;
  for (size_t i = n_; i < exp_.size(); ++i) exp_[i] = exp_[i - n_];

  // The roots: every power in the cyclotomic cosets of 1..2t.
  std::set<size_t> roots;
  for (size_t i = 1; i <= static_cast<size_t>(2 * t); ++i) {
    size_t r = i;
    do {
      roots.insert(r);
      r = r * 2 % n_;
    } while (r != i);
  }
  std::vector<uint16_t> g{1};  // x^0 first
  for (size_t r : roots) {
    std::vector<uint16_t> next(g.size() + 1, 0);
    for (size_t k = 0; k < g.size(); ++k) {
      next[k + 1] ^= g[k];
      next[k] ^= mul(g[k], exp_[r]);
    }
    g.swap(next);
  }
  std::vector<uint8_t> binary(g.size());
  for (size_t k = 0; k < g.size(); ++k) {
    if (g[k] > 1) return;  // the cosets make a binary generator; anything else is a fault
    binary[k] = static_cast<uint8_t>(g[k]);
  }
  generator_.swap(binary);
}

uint16_t NandBch::mul(uint16_t a, uint16_t b) const {
  if (a == 0 || b == 0) return 0;
  return exp_[log_[a] + log_[b]];
}

void NandBch::encode(const uint8_t* message, size_t bits, uint8_t* code) const {
  if (!valid() || bits > max_message_bits()) return;
  const int deg = code_bits();
  std::vector<uint8_t> r(static_cast<size_t>(deg), 0);  // remainder, x^0 first
  for (size_t i = 0; i < bits; ++i) {
    const int feedback = bit_at(message, i) ^ r[deg - 1];
    for (int k = deg - 1; k > 0; --k) r[k] = r[k - 1];
    r[0] = 0;
    if (feedback)
      for (int k = 0; k < deg; ++k) r[k] ^= generator_[k];
  }
  std::fill(code, code + code_bytes(), 0);
  for (int j = 0; j < deg; ++j)
    if (r[deg - 1 - j]) code[j / 8] |= static_cast<uint8_t>(0x80u >> (j % 8));
}

int NandBch::decode(const uint8_t* message, size_t bits, const uint8_t* code, std::vector<uint32_t>* places) const {
  if (places != nullptr) places->clear();
  if (!valid()) return -1;
  const size_t deg = static_cast<size_t>(code_bits());
  if (bits > max_message_bits() || bits > kCodePlace) return -1;
  const size_t length = bits + deg;
  auto stream_bit = [&](size_t i) { return i < bits ? bit_at(message, i) : bit_at(code, i - bits); };
  // Syndromes S_1..S_2t: the received word at alpha^j.
  const size_t two_t = 2 * static_cast<size_t>(t_);
  std::vector<uint16_t> s(two_t + 1, 0);
  bool clean = true;
  for (size_t i = 0; i < length; ++i) {
    if (!stream_bit(i)) continue;
    const size_t degree = length - 1 - i;
    for (size_t j = 1; j <= two_t; ++j) s[j] ^= exp_[j * degree % n_];
  }
  for (size_t j = 1; j <= two_t; ++j) clean = clean && s[j] == 0;
  if (clean) return 0;

  // Berlekamp-Massey: the error locator C(x), x^0 first.
  std::vector<uint16_t> c(two_t + 2, 0), b(two_t + 2, 0);
  c[0] = b[0] = 1;
  size_t errors = 0, shift = 1;
  uint16_t last = 1;
  for (size_t step = 0; step < two_t; ++step) {
    uint16_t d = s[step + 1];
    for (size_t i = 1; i <= errors; ++i) d ^= mul(c[i], s[step + 1 - i]);
    if (d == 0) {
      ++shift;
      continue;
    }
    const uint16_t factor = mul(d, exp_[n_ - log_[last]]);
    std::vector<uint16_t> before = c;
    for (size_t i = 0; i + shift < c.size(); ++i) c[i + shift] ^= mul(factor, b[i]);
    if (2 * errors <= step) {
      errors = step + 1 - errors;
      b = before;
      last = d;
      shift = 1;
    } else {
      ++shift;
    }
  }
  if (errors > static_cast<size_t>(t_)) return -1;

  // Chien search: an error at degree e where C(alpha^-e) = 0.
  std::vector<uint32_t> found;
  for (size_t degree = 0; degree < length && found.size() <= errors; ++degree) {
    uint16_t v = c[0];
    for (size_t i = 1; i <= errors; ++i) {
      if (c[i] == 0) continue;
      v ^= exp_[(log_[c[i]] + (n_ - degree % n_) * i) % n_];
    }
    if (v != 0) continue;
    const size_t i = length - 1 - degree;
    found.push_back(i < bits ? static_cast<uint32_t>(i / 8 * 8 + (7 - i % 8))
                             : kCodePlace + static_cast<uint32_t>((i - bits) / 8 * 8 + (7 - (i - bits) % 8)));
  }
  // Roots outside the shortened word, or fewer than the locator's degree:
  // more errors than the code corrects.
  if (found.size() != errors) return -1;
  std::sort(found.begin(), found.end());
  if (places != nullptr) *places = found;
  return static_cast<int>(errors);
}

const NandBch& nand_bch_controller() {
  static const NandBch code(13, 8, 0x201B);
  return code;
}
