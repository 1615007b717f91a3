// The BCH code of large-page chips and the media layer over a large-page
// chip: correction within the controller's limits, the spare bytes' layout,
// the secure-store record, and the logo path that keeps to small pages.
#include "logo/nand_bch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>

#include "logo/logo_writer.h"
#include "logo/nand_media.h"
#include "nand_fixture.h"
#include "util/byte_io.h"

namespace {

using logo_test::Flash;

std::vector<uint8_t> Bits(uint32_t poly, int degree) {
  std::vector<uint8_t> out(static_cast<size_t>(degree) + 1);
  for (int k = 0; k <= degree; ++k) out[k] = (poly >> k) & 1u;
  return out;
}

// Textbook generators of the length-15 codes over x^4 + x + 1, and the
// controller's code.
TEST(NandBch, GeneratorsOfKnownCodes) {
  EXPECT_EQ(NandBch(4, 1, 0x13).generator(), Bits(0x13, 4));    // x^4+x+1: the Hamming code
  EXPECT_EQ(NandBch(4, 2, 0x13).generator(), Bits(0x1D1, 8));   // x^8+x^7+x^6+x^4+1
  EXPECT_EQ(NandBch(4, 3, 0x13).generator(), Bits(0x537, 10));  // x^10+x^8+x^5+x^4+x^2+x+1
  const NandBch& c = nand_bch_controller();
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(c.code_bits(), 104);
  EXPECT_EQ(c.code_bytes(), 13u);
  EXPECT_GE(c.max_message_bits(), 512u * 8);
  // Parameters that make no code.
  EXPECT_FALSE(NandBch(4, 2, 0x11).valid());  // x^4+1 is not primitive
  EXPECT_FALSE(NandBch(4, 8, 0x13).valid());  // no room for the message
  EXPECT_FALSE(NandBch(4, 2, 0x3).valid());   // the polynomial's degree is not m
}

// The code of the message 0...01 is x^deg mod g: the generator less its top term.
TEST(NandBch, CodesOfKnownMessages) {
  uint8_t code[2] = {};
  const uint8_t one7[] = {0x02};  // the 7 bits 0000001
  NandBch(4, 2, 0x13).encode(one7, 7, code);
  EXPECT_EQ(code[0], 0xD1);       // x^7+x^6+x^4+1
  const uint8_t one5[] = {0x08};  // the 5 bits 00001
  NandBch(4, 3, 0x13).encode(one5, 5, code);
  EXPECT_EQ(code[0], 0x4D);  // x^8+x^5+x^4+x^2+x+1 over 10 bits: 0100110111
  EXPECT_EQ(code[1], 0xC0);
  // Zero data has a zero code, and the code is linear.
  const NandBch& c = nand_bch_controller();
  std::vector<uint8_t> a(512), b(512), ab(512);
  std::mt19937 rng(7);
  for (size_t i = 0; i < 512; ++i) {
    a[i] = static_cast<uint8_t>(rng());
    b[i] = static_cast<uint8_t>(rng());
    ab[i] = a[i] ^ b[i];
  }
  uint8_t ca[13], cb[13], cab[13], zero[13];
  c.encode(std::vector<uint8_t>(512, 0).data(), 4096, zero);
  EXPECT_EQ(std::count(zero, zero + 13, 0), 13);
  c.encode(a.data(), 4096, ca);
  c.encode(b.data(), 4096, cb);
  c.encode(ab.data(), 4096, cab);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(cab[i], ca[i] ^ cb[i]) << i;
}

// Up to t flipped bits, anywhere in the data or the code, are found at their
// places; more are reported as beyond correction.
TEST(NandBch, FindsUpToEightErrorsAndDetectsMore) {
  const NandBch& c = nand_bch_controller();
  std::mt19937 rng(54);
  for (int errors = 0; errors <= 16; ++errors) {
    for (int trial = 0; trial < 6; ++trial) {
      std::vector<uint8_t> data(512);
      for (uint8_t& x : data) x = static_cast<uint8_t>(rng());
      uint8_t code[13];
      c.encode(data.data(), 4096, code);
      std::set<uint32_t> flipped;
      while (static_cast<int>(flipped.size()) < errors) flipped.insert(rng() % (4096 + 104));
      std::vector<uint32_t> expected;
      for (uint32_t i : flipped) {
        // Stream bit i: the data's bits, then the code's, most significant first.
        uint8_t* bytes = i < 4096 ? data.data() : code;
        const uint32_t at = i < 4096 ? i : i - 4096;
        bytes[at / 8] ^= static_cast<uint8_t>(0x80u >> (at % 8));
        const uint32_t place = at / 8 * 8 + (7 - at % 8);
        expected.push_back(i < 4096 ? place : NandBch::kCodePlace + place);
      }
      std::sort(expected.begin(), expected.end());
      std::vector<uint32_t> places;
      const int found = c.decode(data.data(), 4096, code, &places);
      if (errors <= c.t()) {
        EXPECT_EQ(found, errors) << "trial " << trial;
        EXPECT_EQ(places, expected) << errors << " errors, trial " << trial;
      } else {
        EXPECT_EQ(found, -1) << errors << " errors, trial " << trial;
      }
    }
  }
}

// A large-page chip (128 MB, 2048-byte pages, 64 a block) with the secure
// store at good block 2.
class LargeFlash : public Flash {
 protected:
  void SetUp() override {
    Flash::SetUp();
    std::string error;
    ASSERT_TRUE(NandImage::create(image_, 0xAD, 0xF1, 8, &error, 2)) << error;
  }
  // Flips a bit of a page as the flash holds it (byte of the page's data,
  // or of its spare area behind it).
  void Flip(uint32_t page, uint32_t byte, int bit) {
    std::fstream f(image_, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t head[NAND_IMAGE_HEADER_SIZE];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    NandImageHeader h;
    ASSERT_TRUE(nand_parse_image_header(head, sizeof head, 1ull << 40, &h, nullptr));
    const std::streamoff at = h.dataOffset + std::streamoff{page} * (h.pageSize + h.spareSize) + byte;
    char b = 0;
    f.seekg(at);
    f.read(&b, 1);
    b = static_cast<char>(b ^ (1 << bit));
    f.seekp(at);
    f.write(&b, 1);
  }
  uint8_t Stored(uint32_t page, uint32_t byte) {
    std::ifstream f(image_, std::ios::binary);
    uint8_t head[NAND_IMAGE_HEADER_SIZE];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    NandImageHeader h;
    EXPECT_TRUE(nand_parse_image_header(head, sizeof head, 1ull << 40, &h, nullptr));
    char b = 0;
    f.seekg(h.dataOffset + std::streamoff{page} * (h.pageSize + h.spareSize) + byte);
    f.read(&b, 1);
    return static_cast<uint8_t>(~b);  // the image keeps bytes inverted
  }
};

std::vector<uint8_t> Page(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(2048);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

TEST_F(LargeFlash, SectorsAreThePagesAndTheBadByteLeadsTheSpareArea) {
  Up();
  FlashInfo info{};
  ASSERT_EQ(FMD_GetInfo(&info), 1);
  EXPECT_EQ(info.bytesPerSector, 2048);
  EXPECT_EQ(info.sectorsPerBlock, 64);
  EXPECT_EQ(info.numBlocks, 1024u);
  EXPECT_EQ(FMD_GetBlockStatus(100), 0xFFFF0000u);  // erased
  const std::vector<uint8_t> data = Page(1);
  const uint8_t spare[FMD_SPARE_BYTES] = {0x11, 0x22, 0x33, 0x44, 0xFC, 0xFF, 0x56, 0x78};
  ASSERT_EQ(KVX_WriteSector(100 * 64, data.data(), spare, 1), 1);
  // Physical order: bad-block byte, reserved word, OEM byte, the two further bytes.
  const uint8_t physical[] = {0xFF, 0x11, 0x22, 0x33, 0x44, 0xFC, 0x56, 0x78};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Stored(100 * 64, 2048 + i), physical[i]) << i;
  std::vector<uint8_t> got(2048);
  uint8_t got_spare[FMD_SPARE_BYTES];
  ASSERT_EQ(FMD_ReadSector(100 * 64, got.data(), got_spare, 1), 1);
  EXPECT_EQ(got, data);
  EXPECT_EQ(std::memcmp(got_spare, spare, sizeof spare), 0);
  EXPECT_EQ(FMD_GetBlockStatus(100), 0x7856000Cu);
  // Marking the block bad clears its physical first spare byte; the mark holds
  // though the spare bytes changed under their code.
  ASSERT_EQ(FMD_SetBlockStatus(100, FMD_BLOCK_BAD), 1);
  EXPECT_EQ(Stored(100 * 64, 2048), 0x00);
  EXPECT_EQ(FMD_GetBlockStatus(100), FMD_BLOCK_BAD);
  EXPECT_EQ(FMD_SetBlockStatus(101, FMD_BLOCK_READONLY), 1);
  EXPECT_EQ(FMD_GetBlockStatus(101), 0xFFFF0004u);
}

// Bit errors per 512-byte part of a page: corrected within the controller's
// limits (at most 6 a part, 18 in all), a data error beyond them, a read
// fault beyond the code's 8.
TEST_F(LargeFlash, BitErrorsWithinTheLimitsAreCorrected) {
  struct Case {
    int errors[4];
    bool read;
    uint32_t error;
  } cases[] = {
      {{1, 0, 0, 0}, true, 0},
      {{6, 6, 6, 0}, true, 0},
      {{2, 3, 4, 5}, true, 0},
      {{7, 0, 0, 0}, false, FMD_ERROR_DATA},        // seven in one part, though few in all
      {{6, 6, 6, 1}, false, FMD_ERROR_DATA},        // nineteen in all
      {{8, 8, 0, 0}, false, FMD_ERROR_DATA},        // within the code, beyond the limits
      {{9, 0, 0, 0}, false, FMD_ERROR_READ_FAULT},  // beyond the code
  };
  Up();
  uint32_t block = 200;
  for (const Case& c : cases) {
    const std::vector<uint8_t> data = Page(block);
    const uint32_t sector = block * 64;
    ASSERT_EQ(KVX_WriteSector(sector, data.data(), nullptr, 1), 1);
    for (int part = 0; part < 4; ++part)
      for (int e = 0; e < c.errors[part]; ++e) Flip(sector, part * 512 + 37 * e + 11, e % 8);
    std::vector<uint8_t> got(2048);
    log_.clear();
    EXPECT_EQ(FMD_ReadSector(sector, got.data(), nullptr, 1), c.read ? 1 : 0) << block;
    if (c.read) {
      EXPECT_EQ(got, data) << block;
      EXPECT_TRUE(Logged(" correction done\r\n")) << block;
    } else {
      EXPECT_EQ(FMD_LastError(), c.error) << block;
      EXPECT_TRUE(Logged("!!! Retry read sector 0x" +
                         [&] {
                           char hex[16];
                           std::snprintf(hex, sizeof hex, "%x", sector);
                           return std::string(hex);
                         }() +
                         " five times, still failed!!!\r\n"))
          << block;
    }
    ++block;
  }
  // Errors in the code itself are found and leave the data as it is.
  const std::vector<uint8_t> data = Page(300);
  ASSERT_EQ(KVX_WriteSector(300 * 64, data.data(), nullptr, 1), 1);
  Flip(300 * 64, 2048 + 8, 3);  // the first part's code
  std::vector<uint8_t> got(2048);
  log_.clear();
  ASSERT_EQ(FMD_ReadSector(300 * 64, got.data(), nullptr, 1), 1);
  EXPECT_EQ(got, data);
  EXPECT_TRUE(Logged("ecc area err\r\n"));
}

// A page whose spare bytes have more errors than their own check tolerates
// fails to read while its block is good.
TEST_F(LargeFlash, SpareBytesOfAGoodBlockBeyondTheirCheckFailTheRead) {
  Up();
  const std::vector<uint8_t> data = Page(9);
  const uint8_t spare[FMD_SPARE_BYTES] = {1, 2, 3, 4, 0xFC, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(KVX_WriteSector(400 * 64, data.data(), spare, 1), 1);
  ASSERT_EQ(KVX_WriteSector(401 * 64, data.data(), spare, 1), 1);
  for (int bit = 0; bit < 2; ++bit) Flip(400 * 64, 2048 + 2, bit);  // two: corrected
  for (int bit = 0; bit < 5; ++bit) Flip(401 * 64, 2048 + 3, bit);  // five: too many
  std::vector<uint8_t> got(2048);
  uint8_t got_spare[FMD_SPARE_BYTES];
  ASSERT_EQ(FMD_ReadSector(400 * 64, got.data(), got_spare, 1), 1);
  EXPECT_EQ(std::memcmp(got_spare, spare, sizeof spare), 0);
  EXPECT_EQ(FMD_ReadSector(401 * 64, got.data(), got_spare, 1), 0);
  EXPECT_EQ(FMD_LastError(), FMD_ERROR_READ_FAULT);
}

// The secure-store record of good block 2 (block 1 bad: block 3) is read at
// start-up and checked by its signature and its value's complement.
TEST_F(LargeFlash, SecureStoreRecordIsFoundAmongTheGoodBlocks) {
  std::vector<uint8_t> record(2048, 0xFF);
  auto put = [&record](bool sign, bool complement) {
    wr_u32(&record[FMD_SECURE_SIGNATURE_AT], sign ? FMD_SECURE_SIGNATURE : 0x12345678u);
    for (uint32_t i = 0; i < FMD_SECURE_CHECK_SIZE; ++i) {
      record[FMD_SECURE_VALUE_AT + i] = static_cast<uint8_t>(0x30 + i);
      record[FMD_SECURE_COMPLEMENT_AT + i] = static_cast<uint8_t>(~(0x30 + i) ^ (complement ? 0 : i == 5));
    }
  };
  const uint8_t bad[FMD_SPARE_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF};
  const struct {
    bool sign, complement;
    SecureStoreState state;
  } cases[] = {{true, true, SecureStoreState::kValid},
               {false, true, SecureStoreState::kBadSignature},
               {true, false, SecureStoreState::kBadCheck}};
  for (const auto& c : cases) {
    Up();
    ASSERT_EQ(KVX_WriteSector(1 * 64, nullptr, bad, 1), 1);  // block 1 bad
    ASSERT_EQ(FMD_EraseBlock(3), 1);
    put(c.sign, c.complement);
    ASSERT_EQ(KVX_WriteSector(3 * 64, record.data(), nullptr, 1), 1);
    FMD_Deinit(0);
    Up();
    uint8_t got[FMD_SECURE_RECORD_SIZE] = {};
    EXPECT_EQ(FMD_SecureStore(got), c.state);
    if (c.state == SecureStoreState::kValid) {
      EXPECT_EQ(std::memcmp(got, record.data(), sizeof got), 0);
    }
    FMD_Deinit(0);
  }
  // An erased chip holds none; the layer comes up all the same.
  std::string error;
  ASSERT_TRUE(NandImage::create(image_, 0xAD, 0xF1, 8, &error, 2000)) << error;
  Up();
  EXPECT_EQ(FMD_SecureStore(nullptr), SecureStoreState::kNoBlock);
}

// The logo area is laid out in 512-byte sectors: on a large-page chip the
// write is refused and the flash is left as it was.
TEST_F(LargeFlash, LogoWriteKeepsToSmallPages) {
  Up();
  const std::vector<uint8_t> logo(5000, 0x5A);
  EXPECT_EQ(NDF_WriteLogoArea(NDF_LOGO_FIRST_BLOCK, logo.data(), logo.size(), NDF_LOGO_BLOCK_LIMIT), 0);
  std::vector<uint8_t> got(2048);
  ASSERT_EQ(FMD_ReadSector(NDF_LOGO_FIRST_BLOCK * 64, got.data(), nullptr, 1), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), 0xFF), 2048);
}

}  // namespace
