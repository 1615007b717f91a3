// The machine-scheme record: validity and the bytes the selector writes.
#include "scheme/sysinfo_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Record(uint16_t kind, const std::string& name, size_t size = TMQ_SYSINFO_RECORD_SIZE) {
  std::vector<uint8_t> b(size, 0);
  if (size >= 2) {
    b[0] = static_cast<uint8_t>(kind);
    b[1] = static_cast<uint8_t>(kind >> 8);
  }
  for (size_t i = 0; i < name.size() && 2 + i < size; ++i) b[2 + i] = static_cast<uint8_t>(name[i]);
  return b;
}

TEST(SysInfoRecord, ValidityFollowsKindLengthAndNameTests) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int valid;
  } cases[] = {
      {"kind 0", Record(0, "D003G004"), 1},
      {"kind 1", Record(1, "D001G002"), 1},
      {"kind 2", Record(2, "D004G005"), 1},
      {"kind 3", Record(3, "D003G004"), 0},
      {"kind 0x100", Record(0x100, "D003G004"), 0},
      {"17 bytes", Record(0, "D003G004", 17), 0},
      {"19 bytes", Record(0, "D003G004", 19), 0},
      {"empty", {}, 0},
      {"six characters", Record(0, "D00G00"), 1},
      {"G00 first", Record(0, "G00xD00"), 1},
      {"no G00", Record(0, "D003X004"), 0},
      {"no D00", Record(0, "X003G004"), 0},
      {"15 characters", Record(0, "D00G00123456789"), 1},
      {"no terminating zero", Record(0, "D00G00ABCDEFGHIJ"), 0},
  };
  for (const Case& c : cases) {
    TmqSysInfoRecord r{};
    EXPECT_EQ(tmq_scheme_ParseSysInfo(c.bytes.data(), c.bytes.size(), &r), c.valid) << c.what;
  }
  TmqSysInfoRecord r{};
  const auto bytes = Record(1, "D002G003");
  ASSERT_EQ(tmq_scheme_ParseSysInfo(bytes.data(), bytes.size(), &r), 1);
  EXPECT_EQ(r.kind, 1);
  EXPECT_STREQ(r.scheme, "D002G003");
}

TEST(SysInfoRecord, ChoicesNameTheFourSchemesAndWriteZeroPaddedRecords) {
  EXPECT_STREQ(tmq_scheme_NameForChoice(0), "D001G002");
  EXPECT_STREQ(tmq_scheme_NameForChoice(1), "D002G003");
  EXPECT_STREQ(tmq_scheme_NameForChoice(2), "D003G004");
  EXPECT_STREQ(tmq_scheme_NameForChoice(3), "D004G005");
  EXPECT_STREQ(tmq_scheme_NameForChoice(4), "D001G002");
  EXPECT_STREQ(tmq_scheme_NameForChoice(-1), "D001G002");
  const auto b = tmq_scheme_EncodeSysInfo(0, "D004G005");
  const std::vector<uint8_t> expected = {0, 0, 'D', '0', '0', '4', 'G', '0', '0', '5', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), expected);
  // A name too long for the field is cut so that its zero still fits.
  const auto cut = tmq_scheme_EncodeSysInfo(0, "D00G00ABCDEFGHIJKLMN");
  EXPECT_EQ(cut[17], 0);
  EXPECT_EQ(tmq_scheme_ParseSysInfo(cut.data(), cut.size(), nullptr), 1);
}

}  // namespace
