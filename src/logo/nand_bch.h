// A binary BCH code over GF(2^m) that corrects up to t bit errors: the code
// the NAND controller computes for each 512-byte part of a large page (m 13,
// t 8: 104 bits of code) and checks on reading.
//
// A message is a run of bits, most significant bit of its first byte first;
// the code bits follow it in the same order. The codeword polynomial has the
// first message bit as its highest coefficient and the last code bit as x^0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class NandBch {
 public:
  // GF(2^m) built on the primitive polynomial (bit m set), 2 <= m <= 16,
  // correcting t errors, 1 <= t, m * t < 2^m - 1. Other parameters, or a
  // polynomial that is not primitive, give a code that is not valid().
  NandBch(int m, int t, uint32_t primitive);
  bool valid() const { return !generator_.empty(); }

  int t() const { return t_; }
  // Bits and bytes of code (the generator's degree, whole bytes).
  int code_bits() const { return valid() ? static_cast<int>(generator_.size()) - 1 : 0; }
  size_t code_bytes() const { return (static_cast<size_t>(code_bits()) + 7) / 8; }
  // The largest message in bits (the code's length less its code bits).
  size_t max_message_bits() const { return valid() ? n_ - static_cast<size_t>(code_bits()) : 0; }
  // The generator polynomial's coefficients, x^0 first (each 0 or 1).
  const std::vector<uint8_t>& generator() const { return generator_; }

  // The code of the first `bits` bits of message into code (code_bytes(),
  // unused low bits of its last byte zero). bits <= max_message_bits().
  void encode(const uint8_t* message, size_t bits, uint8_t* code) const;

  // Checks message and code: the number of bit errors found (0 to t) with
  // their places, or -1 when there are more than the code can correct. A
  // place is the bit's index in the message (byte * 8 + bit, bit 0 the least
  // significant), or kCodePlace plus its index in the code. Nothing is
  // changed: the caller corrects.
  static constexpr uint32_t kCodePlace = 0x1000;
  int decode(const uint8_t* message, size_t bits, const uint8_t* code, std::vector<uint32_t>* places) const;

 private:
  uint16_t mul(uint16_t a, uint16_t b) const;

  int t_;
  size_t n_ = 0;  // 2^m - 1
  std::vector<uint16_t> exp_, log_;
  std::vector<uint8_t> generator_;
};

// The controller's code of large-page chips: GF(2^13), 8 errors, 13 bytes.
const NandBch& nand_bch_controller();
