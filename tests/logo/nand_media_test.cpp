// The NAND media layer over the file-backed flash: codes, block marks, reads
// with retries and correction, and the driver's logo write.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "kvl_fixture.h"
#include "logo/logo_file.h"
#include "logo/logo_writer.h"
#include "logo/nand_ecc.h"
#include "nand_fixture.h"

namespace {

using logo_test::Flash;

// The standard fixes what mt19937 yields for a seed, so one seed gives the same bytes on each run
// and a failure can be repeated.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

TEST(NandEcc, EverySingleBitIsCorrectedAndTwoAreRefused) {
  const std::vector<uint8_t> data = Noise(NAND_ECC_CHUNK, 7);
  uint8_t code[NAND_ECC_CODE_BYTES];
  nand_ecc_compute(data.data(), code);
  std::vector<uint8_t> copy = data;
  EXPECT_EQ(nand_ecc_correct(copy.data(), code), NandEccResult::kClean);
  for (size_t bit = 0; bit < NAND_ECC_CHUNK * 8; ++bit) {
    copy = data;
    // Bit 13, for example, is mask 0x20 in byte 1. The result code and the data are both checked,
    // since a corrector could report success and still flip the wrong bit.
    copy[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    ASSERT_EQ(nand_ecc_correct(copy.data(), code), NandEccResult::kCorrected) << bit;
    ASSERT_EQ(copy, data) << bit;
  }
  copy = data;
  // The two flips lie in different bytes. The corrector has to notice that one flip cannot explain
  // the mismatch, rather than "repair" a third bit.
  copy[3] ^= 0x01;
  copy[200] ^= 0x40;
  EXPECT_EQ(nand_ecc_correct(copy.data(), code), NandEccResult::kUncorrectable);
  // Here the data is intact and one bit of the stored code is wrong. That has a result of its own,
  // and the data must come back untouched.
  uint8_t bad_code[NAND_ECC_CODE_BYTES] = {code[0], static_cast<uint8_t>(code[1] ^ 0x10), code[2]};
  copy = data;
  EXPECT_EQ(nand_ecc_correct(copy.data(), bad_code), NandEccResult::kCodeError);
  EXPECT_EQ(copy, data);
  // Erased data has an erased code.
  const std::vector<uint8_t> erased(NAND_ECC_CHUNK, 0xFF);
  nand_ecc_compute(erased.data(), code);
  // The AND of the three bytes is 0xFF only if each of them is 0xFF.
  EXPECT_EQ(code[0] & code[1] & code[2], 0xFF);
}

// Both limits have to hold. Seven in one part fails although the total is low, and 6+6+6+1 fails
// on its total of 19 although no part exceeds six. The total is reported for refused counts too.
TEST(NandEcc, BchCountsAreGoodUpToSixAPartAndEighteenInAll) {
  struct Case {
    int counts[NAND_BCH_PARTS];
    bool good;
    int total;
  } cases[] = {
      {{6, 6, 6, 0, 0, 0, 0, 0}, true, 18}, {{7, 0, 0, 0, 0, 0, 0, 0}, false, 7}, {{6, 6, 6, 1, 0, 0, 0, 0}, false, 19},
      {{0, 0, 0, 0, 0, 0, 0, 0}, true, 0},  {{3, 3, 3, 3, 3, 3, 0, 0}, true, 18},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows up a call that stores no total, which a start of 0 would hide in the
    // all-zero case.
    int total = -1;
    EXPECT_EQ(nand_bch_correctable(c.counts, &total), c.good);
    EXPECT_EQ(total, c.total);
  }
}

TEST_F(Flash, BlockMarksReadBackAsStatusWords) {
  Up();
  EXPECT_EQ(FMD_GetBlockStatus(100), 0xFFFF0000u);  // erased
  EXPECT_EQ(FMD_SetBlockStatus(100, FMD_BLOCK_BAD), 1);
  EXPECT_EQ(FMD_GetBlockStatus(100), FMD_BLOCK_BAD);
  // The two flags together read back as 0x000C in the low half, with the upper half all ones as on
  // an erased block.
  EXPECT_EQ(FMD_SetBlockStatus(101, FMD_BLOCK_READONLY | FMD_BLOCK_RESERVED), 1);
  EXPECT_EQ(FMD_GetBlockStatus(101), 0xFFFF000Cu);
  // A system block is refused and stays as it was.
  EXPECT_EQ(FMD_SetBlockStatus(3, FMD_BLOCK_BAD), 0);
  EXPECT_TRUE(Logged("ERROR: FMD_SetBlockStatus attempt to write system block: 3!!!\r\n"));
  EXPECT_EQ(FMD_GetBlockStatus(3), 0xFFFF0000u);
  // A first sector whose bad-block byte is 0 makes the block bad whatever else it holds.
  uint8_t spare[FMD_SPARE_BYTES] = {1, 2, 3, 4, 0xFC, 0x00, 0x12, 0x34};
  // A block has 32 sectors, so this is sector 3264, the first of block 102. Without data only the
  // spare bytes are handed over, and byte 5 is the one that is 0.
  EXPECT_EQ(KVX_WriteSector(102 * 32, nullptr, spare, 1), 1);
  EXPECT_EQ(FMD_GetBlockStatus(102), FMD_BLOCK_BAD);
  uint32_t block = 0;
  // Block 101 is accepted although it was marked read-only and reserved above, so those flags do
  // not make the search step over a block.
  EXPECT_EQ(NandFindGoodXBlock(100, &block), 1);
  EXPECT_EQ(block, 101u);  // block 100 is bad
  EXPECT_EQ(NandFindGoodXBlock(5000, &block), 0);
  // The marks stay on the flash across a restart of the layer.
  FMD_Deinit(0);
  Up();
  EXPECT_EQ(FMD_GetBlockStatus(100), FMD_BLOCK_BAD);
}

TEST_F(Flash, SectorsReadBackWithRetriesAndCorrection) {
  // The faults go in before Up() because Defect() opens the image file on its own.
  Defect(70, NandDefect::kSlowReads);
  Defect(71, NandDefect::kWeakBit);
  Defect(72, NandDefect::kStuckBits);
  Up();
  const std::vector<uint8_t> data = Noise(512, 3);
  const uint8_t spare[FMD_SPARE_BYTES] = {0, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF};
  // Programming succeeds on all three blocks, the one with stuck bits included: these faults show
  // only when the sector is read.
  for (uint32_t block : {70u, 71u, 72u}) ASSERT_EQ(KVX_WriteSector(block * 32, data.data(), spare, 1), 1);
  uint8_t got[512], got_spare[FMD_SPARE_BYTES];
  // Two slow reads: the first read and the first retry fail, the second retry reads.
  ASSERT_EQ(FMD_ReadSector(70 * 32, got, got_spare, 1), 1);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 512), data);
  // Sector 70 * 32 = 2240 is 0x8c0. The retries in the log count from 0, so "The 1 times" is the
  // second retry.
  EXPECT_TRUE(Logged("!!! First Read sector 0x8c0 failed! Retry!!\r\n"));
  EXPECT_TRUE(Logged("!!! The 1 times Read sector 0x8c0 successful!\r\n"));
  // One weak bit is corrected silently.
  ASSERT_EQ(FMD_ReadSector(71 * 32, got, got_spare, 1), 1);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 512), data);
  EXPECT_EQ(std::memcmp(got_spare, spare, sizeof spare), 0);
  // Two flipped bits cannot be corrected: five retries, then a read fault.
  EXPECT_EQ(FMD_ReadSector(72 * 32, got, got_spare, 1), 0);
  EXPECT_EQ(FMD_LastError(), FMD_ERROR_READ_FAULT);
  EXPECT_TRUE(Logged("!!! Retry read sector 0x900 five times, still failed!!!\r\n"));
  // Bad arguments.
  EXPECT_EQ(FMD_ReadSector(0, nullptr, nullptr, 1), 0);
  EXPECT_EQ(FMD_LastError(), FMD_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(KVX_WriteSector(0, nullptr, nullptr, 1), 0);
  // The flash has 2048 blocks, so sector 65536 is the first one past its end.
  EXPECT_EQ(FMD_ReadSector(2048 * 32, got, nullptr, 1), 0);
}

// A page's spare bytes read alone are those of the whole page's read, whatever
// fault its block has: the faults change data bytes only, and a slow block's
// first reads fail either way.
TEST_F(Flash, SpareBytesReadAloneAreThoseOfTheWholePage) {
  const NandDefect kinds[] = {NandDefect::kNone, NandDefect::kStuckBits, NandDefect::kWeakBit,
                              NandDefect::kSlowReads};
  for (uint32_t k = 0; k < 4; ++k) Defect(80 + k, kinds[k]);
  NandImage chip;
  std::string error;
  ASSERT_TRUE(chip.open(image_, &error)) << error;
  const std::vector<uint8_t> data = Noise(512, 5), spare = Noise(16, 6);
  for (uint32_t k = 0; k < 4; ++k) {
    // Each page of a slow block has to fail its first two reads by itself. Were one page read both
    // ways, the two kinds of read would use up each other's failures, so each kind gets its own
    // page with the same contents.
    const uint32_t page = (80 + k) * 32 + 1, twin = page + 1;
    ASSERT_TRUE(chip.program_page(page, data.data(), spare.data()));
    ASSERT_TRUE(chip.program_page(twin, data.data(), spare.data()));
    uint8_t alone[16], whole[16], bytes[512];
    for (int read = 0; read < 3; ++read) {
      SCOPED_TRACE(testing::Message() << "block " << 80 + k << " read " << read);
      // The different fill bytes keep two buffers that were never written from comparing equal.
      std::memset(alone, 0xAA, sizeof alone);
      std::memset(whole, 0x55, sizeof whole);
      const bool a = chip.read_page(page, nullptr, alone), w = chip.read_page(twin, bytes, whole);
      EXPECT_EQ(a, w);
      // Only the slow block fails, on reads 0 and 1; read 2 succeeds.
      EXPECT_EQ(a, kinds[k] != NandDefect::kSlowReads || read == 2);
      if (a && w) {
        EXPECT_EQ(std::memcmp(alone, whole, sizeof alone), 0);
        EXPECT_EQ(std::memcmp(alone, spare.data(), sizeof alone), 0);
      }
    }
  }
  // A page past the chip reads neither way.
  uint8_t s[16];
  EXPECT_FALSE(chip.read_page(2048 * 32, nullptr, s));
}

TEST_F(Flash, DamagedImagesAreRefused) {
  // Each case below spoils one byte of this good header, so a refusal can be put down to that
  // field.
  std::vector<uint8_t> head = nand_encode_image_header(nand_image_header_for(0xEC, 0x75, 8));
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  } cases[] = {
      {"magic", 0, 'X'},    {"maker", 8, 0x01},       {"device", 9, 0xDA},    {"pages", 16, 64},
      {"blocks", 13, 0x10}, {"defect offset", 32, 8}, {"data offset", 37, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = head;
    bad[c.offset] = c.value;
    std::string error;
    // The file size passed is 2^40 bytes, far more than the image needs, so that the size is not
    // what gets the header refused.
    EXPECT_FALSE(nand_parse_image_header(bad.data(), bad.size(), 1ull << 40, nullptr, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // The unspoiled header must pass, or the refusals above would prove nothing. It also shows that
  // both output pointers may be null.
  EXPECT_TRUE(nand_parse_image_header(head.data(), head.size(), 1ull << 40, nullptr, nullptr));
  EXPECT_FALSE(nand_parse_image_header(head.data(), head.size(), 1000, nullptr, nullptr));  // short file
  EXPECT_FALSE(nand_parse_image_header(head.data(), 63, 1ull << 40, nullptr, nullptr));
  // A short image does not come up.
  std::ofstream(image_, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(head.data()), 64);
  // The file now holds 64 good header bytes and no data behind them, so it is the missing data
  // that stops the layer.
  EXPECT_EQ(FMD_Init(image_.c_str()), 0u);
  EXPECT_TRUE(Logged("FMD: +FMD_Init ErrorOut\r\n"));
}

// The logo area, read back sector by sector.
class LogoArea : public Flash {
 protected:
  std::vector<uint8_t> Read(uint32_t block, uint32_t sectors) {
    std::vector<uint8_t> out(sectors * 512);
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(FMD_ReadSector(block * 32, out.data(), nullptr, sectors), 1);
    return out;
  }
};

TEST_F(LogoArea, LengthsFillWholeSectorsAndBlocks) {
  Up();
  // A block holds 32 * 512 = 16384 bytes. That length fills one block exactly, and one byte more
  // needs a 33rd sector and so a second block.
  struct Case {
    size_t length;
    uint32_t blocks;  // blocks written from 60
  } cases[] = {{16, 1}, {16384, 1}, {16385, 2}, {512 * 33, 2}};
  for (const Case& c : cases) {
    // Without the erase, the marks of an earlier case would still be there, and the check that the
    // block after the logo is erased could fail.
    for (uint32_t b = 60; b < 63; ++b) FMD_EraseBlock(b);
    const std::vector<uint8_t> data = Noise(c.length + 100, static_cast<uint32_t>(c.length));
    ASSERT_EQ(NDF_WriteLogoAreaFrom(60, data.data(), c.length, data.size(), 60), 1) << c.length;
    for (uint32_t b = 60; b < 60 + c.blocks; ++b) EXPECT_EQ(FMD_GetBlockStatus(b), 0xFFFF000Cu) << c.length;
    EXPECT_EQ(FMD_GetBlockStatus(60 + c.blocks), 0xFFFF0000u) << c.length;
    // The last sector carries the buffer's bytes behind the length.
    const size_t sectors = (c.length + 511) / 512;
    std::vector<uint8_t> got;
    for (uint32_t b = 0; b < c.blocks; ++b) {
      // With 33 sectors this reads 32 from the first block and 1 from the second.
      const auto part = Read(60 + b, static_cast<uint32_t>(std::min<size_t>(32, sectors - b * 32)));
      got.insert(got.end(), part.begin(), part.end());
    }
    // Only bytes that came from the buffer are compared. Length 16 gives one sector of 512 bytes
    // but a buffer of 116, so 116 are checked; length 16385 gives 16896 against 16485, so 16485
    // are.
    const size_t expect = std::min(sectors * 512, data.size());
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + expect),
              std::vector<uint8_t>(data.begin(), data.begin() + expect))
        << c.length;
  }
}

TEST_F(LogoArea, BadBlocksAreSkippedAndBlocksThatReadBackWrongAreMarked) {
  Defect(62, NandDefect::kStuckBits);
  Up();
  ASSERT_EQ(FMD_SetBlockStatus(60, FMD_BLOCK_BAD), 1);
  // Three blocks of data. With 60 marked bad and 62 failing its read-back, they land in 61, 63 and
  // 64, in order and with no part lost.
  const std::vector<uint8_t> data = Noise(16384 * 3, 11);
  ASSERT_EQ(NDF_WriteLogoArea(60, data.data(), data.size(), 60), 1);
  EXPECT_EQ(FMD_GetBlockStatus(60), FMD_BLOCK_BAD);
  EXPECT_EQ(FMD_GetBlockStatus(62), FMD_BLOCK_BAD);  // marked by the write
  EXPECT_EQ(Read(61, 32), std::vector<uint8_t>(data.begin(), data.begin() + 16384));
  EXPECT_EQ(Read(63, 32), std::vector<uint8_t>(data.begin() + 16384, data.begin() + 32768));
  EXPECT_EQ(Read(64, 32), std::vector<uint8_t>(data.begin() + 32768, data.end()));
}

// A solid background repeats the same sector: a sector that cannot be read
// back must not pass for the one read before it.
TEST_F(LogoArea, ASectorThatCannotBeReadBackIsNeverTakenForTheOneBefore) {
  Defect(61, NandDefect::kStuckBits);
  Up();
  // Every sector is alike, so a buffer still holding the last good sector would compare equal to
  // the one that failed. Noise would differ there and hide such a mistake.
  const std::vector<uint8_t> solid(16384 * 2, 0x1F);
  ASSERT_EQ(NDF_WriteLogoArea(60, solid.data(), solid.size(), 60), 1);
  EXPECT_EQ(FMD_GetBlockStatus(61), FMD_BLOCK_BAD);
  EXPECT_EQ(Read(60, 32), std::vector<uint8_t>(16384, 0x1F));
  EXPECT_EQ(Read(62, 32), std::vector<uint8_t>(16384, 0x1F));
}

TEST_F(LogoArea, ALogoOfSixtyBlocksNeedsEveryBlockOfTheArea) {
  Up();
  // 60 blocks of data fill 60 to 119 exactly. Once block 90 is bad only 59 are left, and the write
  // has to fail instead of running on into block 120.
  const std::vector<uint8_t> data = Noise(60 * 16384, 5);
  ASSERT_EQ(NDF_WriteLogoArea(60, data.data(), data.size(), 60), 1);
  EXPECT_EQ(FMD_GetBlockStatus(119), 0xFFFF000Cu);
  EXPECT_EQ(FMD_GetBlockStatus(120), 0xFFFF0000u);
  ASSERT_EQ(FMD_SetBlockStatus(90, FMD_BLOCK_BAD), 1);
  EXPECT_EQ(NDF_WriteLogoArea(60, data.data(), data.size(), 60), 0);
  EXPECT_EQ(FMD_GetBlockStatus(120), 0xFFFF0000u);  // nothing beyond the area
}

TEST(LogoFile, TagsFormatsAndLengthsAreChecked) {
  // 8 x 8 pixels make 64 values, and the 4 x 4 RGB888 picture below takes 16 * 3 = 48 bytes.
  const std::vector<uint16_t> pixels(64, 0xF800);
  const std::vector<uint8_t> rgb(48, 0x7F);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int accepted;
    TmqLogoFormat format;
  } cases[] = {
      {"RGB565", logo_test::Rgb565Logo(8, 8, pixels), 1, TMQ_LOGO_RGB565},
      {"RGB888 8880", logo_test::Rgb888Logo(4, 4, rgb), 1, TMQ_LOGO_RGB888},
      {"RGB888 8888", logo_test::Rgb888Logo(4, 4, rgb, "8888"), 1, TMQ_LOGO_RGB888},
      {"8889 is RGB565", logo_test::Rgb565Logo(8, 8, pixels, "8889"), 1, TMQ_LOGO_RGB565},
  };
  for (const Case& c : cases) {
    TmqLogoFileHeader h{};
    ASSERT_EQ(NDF_CheckLogoHeader(c.file.data(), c.file.size(), &h), c.accepted) << c.what;
    EXPECT_EQ(h.format, c.format) << c.what;
    EXPECT_EQ(h.writeLength, logo_test::WrittenLength(c.file)) << c.what;
  }
  // The file is taken by value and the header pointer is null, so the check has to work without a
  // place to store its result.
  auto refused = [](std::vector<uint8_t> f) { return NDF_CheckLogoHeader(f.data(), f.size(), nullptr) == 0; };
  std::vector<uint8_t> f = logo_test::Rgb565Logo(8, 8, pixels);
  f.back() = 'X';
  EXPECT_TRUE(refused(f)) << "maker tag at the end";
  f = logo_test::Rgb565Logo(8, 8, pixels);
  f[0] = 'd';
  EXPECT_TRUE(refused(f)) << "maker tag at the start";
  f = logo_test::Rgb565Logo(8, 8, pixels);
  // Byte 14 is the X of "KVX", as the bytes of short_file below show.
  f[14] = 'Y';
  EXPECT_TRUE(refused(f)) << "region tag";
  f = logo_test::Rgb565Logo(8, 8, pixels);
  f[28 + 2] = 0x01;  // length past the end of the file
  EXPECT_TRUE(refused(f)) << "length";
  EXPECT_TRUE(refused({'D', 'R', 'A', 'V', 'O', 'U', 'N', 'E'})) << "tags only";
  // These 26 bytes have the right tags at both ends, but they stop before offset 28, where the
  // length is kept.
  std::vector<uint8_t> short_file = {'D', 'R', 'A', 'V', 'O', 'U', 'N', 'E', 'L', 'O', 'G', 'O', 'K',
                                     'V', 'X', 0,   '5', '6', 'D', 'R', 'A', 'V', 'O', 'U', 'N', 'E'};
  EXPECT_TRUE(refused(short_file)) << "no room for the image header";
}

}  // namespace
