// MD5 against RFC 1321's test suite; DES against the published FIPS test
// vectors in textbook bit order, and the system's own bit order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "util/des_key.h"
#include "util/des.h"
#include "util/md5.h"

namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

void FromHex(const char* h, uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(std::stoul(std::string(h + 2 * i, 2), nullptr, 16));
}

TEST(Md5, Rfc1321Suite) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    uint8_t d[16];
    ASSERT_EQ(d, tmq_util_Md5(c.text, int32_t(std::strlen(c.text)), d));
    EXPECT_EQ(c.digest, Hex(d, 16)) << c.text;
  }
  // A million "a": many blocks, fed in pieces that split blocks.
  const std::string million(1000000, 'a');
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  for (size_t at = 0; at < million.size(); at += 777)
    tmq_util_Md5Update(&ctx, million.data() + at, uint32_t(std::min<size_t>(777, million.size() - at)));
  uint8_t d[16];
  tmq_util_Md5Final(d, &ctx);
  EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", Hex(d, 16));
}

TEST(Md5, NullInputsPartsAndChecks) {
  uint8_t d[16];
  std::memset(d, 0xAB, 16);
  EXPECT_EQ(nullptr, tmq_util_Md5(nullptr, 3, d));
  EXPECT_EQ(nullptr, tmq_util_Md5("abc", -1, d));
  EXPECT_EQ(0xAB, d[0]);
  const void* bufs[2] = {"a", "bc"};
  const int32_t lens[2] = {1, 2};
  ASSERT_NE(nullptr, tmq_util_Md5Parts(bufs, lens, 2, d));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(d, 16));
  EXPECT_EQ(1, tmq_util_Md5PartsCheck(bufs, lens, 2, d));
  EXPECT_EQ(1, tmq_util_Md5Check("abc", 3, d));
  d[15] ^= 1;
  EXPECT_EQ(0, tmq_util_Md5Check("abc", 3, d));
  // Byte-by-byte updates across block borders equal one call.
  std::string big(1000, 'q');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  for (char c : big) tmq_util_Md5Update(&ctx, &c, 1);
  uint8_t d1[16], d2[16];
  tmq_util_Md5Final(d1, &ctx);
  tmq_util_Md5(big.data(), int32_t(big.size()), d2);
  EXPECT_EQ(Hex(d1, 16), Hex(d2, 16));
  EXPECT_EQ(0u, ctx.state[0]);  // cleared after the final step
}

TEST(Des, FipsVectorsInTextbookOrder) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
      {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
  };
  for (const Case& c : cases) {
    uint8_t key[8], plain[8], cipher[8], out[8];
    FromHex(c.key, key);
    FromHex(c.plain, plain);
    FromHex(c.cipher, cipher);
    tmq_des_TextbookBlock(out, plain, key, 0);
    EXPECT_EQ(Hex(cipher, 8), Hex(out, 8)) << c.key << " " << c.plain;
    tmq_des_TextbookBlock(out, cipher, key, 1);
    EXPECT_EQ(Hex(plain, 8), Hex(out, 8)) << c.key << " " << c.cipher;
  }
}

uint8_t Reverse(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
  return r;
}

TEST(Des, OwnBitOrderDiffersFromTextbookAndRoundTrips) {
  uint8_t key[8], plain[8], ours[8], book[8];
  FromHex("133457799BBCDFF1", key);
  FromHex("0123456789ABCDEF", plain);
  ASSERT_EQ(1, tmq_des_CipherWithKey(ours, plain, 8, key));
  tmq_des_TextbookBlock(book, plain, key, 1);
  EXPECT_NE(Hex(book, 8), Hex(ours, 8));
  // Reversing the bits of every byte outside the cipher does not remove the
  // difference: the S-box output order changes inside the rounds.
  uint8_t rk[8], rp[8], rb[8];
  for (int i = 0; i < 8; ++i) {
    rk[i] = Reverse(key[i]);
    rp[i] = Reverse(plain[i]);
  }
  tmq_des_TextbookBlock(rb, rp, rk, 1);
  for (int i = 0; i < 8; ++i) rb[i] = Reverse(rb[i]);
  EXPECT_NE(Hex(rb, 8), Hex(ours, 8));

  std::mt19937 rng(5);
  for (int len : {1, 5, 8, 9, 80, 2000}) {
    std::string data(size_t((len + 7) / 8 * 8), '\0');
    for (char& ch : data) ch = char(rng());
    std::string enc(data.size(), '\0'), dec(data.size(), '\0');
    ASSERT_EQ(1, tmq_des_EncipherWithKey(reinterpret_cast<uint8_t*>(enc.data()),
                                         reinterpret_cast<const uint8_t*>(data.data()), len, key));
    ASSERT_EQ(1, tmq_des_CipherWithKey(reinterpret_cast<uint8_t*>(dec.data()),
                                       reinterpret_cast<const uint8_t*>(enc.data()), len, key));
    EXPECT_EQ(data, dec) << len;
    EXPECT_NE(data, enc);
  }
}

TEST(Des, BufferRulesAndBuiltinKey) {
  uint8_t in[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, out[16], key[8] = {};
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(1, tmq_des_CipherWithKey(out, in, 5, key));  // one whole block
  EXPECT_EQ(0xEE, out[8]);
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(0, tmq_des_CipherWithKey(out, in, 0, key));
  EXPECT_EQ(0xEE, out[0]);
  EXPECT_EQ(0, tmq_des_CipherWithKey(nullptr, in, 8, key));
  EXPECT_EQ(0, tmq_des_CipherWithKey(out, nullptr, 8, key));
  EXPECT_EQ(0, tmq_des_CipherWithKey(out, in, 8, nullptr));
  // The built-in key comes from the format definition and can be set.
  uint8_t builtin[8], current[8];
  navi_formats::DesBuiltinKey(builtin);
  tmq_des_GetBuiltinKey(current);
  EXPECT_EQ(0, std::memcmp(builtin, current, 8));
  uint8_t a[8], b[8];
  ASSERT_EQ(1, tmq_des_Cipher(a, in, 8));
  ASSERT_EQ(1, tmq_des_CipherWithKey(b, in, 8, builtin));
  EXPECT_EQ(0, std::memcmp(a, b, 8));
  const uint8_t other[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  tmq_des_SetBuiltinKey(other);
  ASSERT_EQ(1, tmq_des_Cipher(a, in, 8));
  EXPECT_NE(0, std::memcmp(a, b, 8));
  tmq_des_SetBuiltinKey(nullptr);
  ASSERT_EQ(1, tmq_des_Cipher(a, in, 8));
  EXPECT_EQ(0, std::memcmp(a, b, 8));
}

}  // namespace
