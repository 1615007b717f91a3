// The block replies of the online data service: written by the online server,
// read by the engine's data service as outside input.
#include "core/online_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/byte_io.h"

// Writes two blocks, parses the body back and compares the fields, then damages copies of that
// body in one way each and expects the parser to refuse them. A body starts with a 32-bit block
// count, and the blocks must fill the rest exactly.
TEST(OnlineBlocks, RepliesRoundTripAndDamagedOnesAreRefused) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  const uint8_t none[4] = {};
  std::vector<TmqOnlineBlock> blocks = {{{77, 16, 9, 0, 3}, png.data(), static_cast<int32_t>(png.size())},
                                        {{78, 7, 2, 0, 0}, none, 4}};
  std::vector<uint8_t> body;
  tmq_hc_WriteOnlineBlocks(&body, blocks);
  std::vector<TmqOnlineBlock> read;
  ASSERT_TRUE(tmq_hc_ParseOnlineBlocks(body.data(), body.size(), &read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].key.id, 77);
  EXPECT_EQ(read[0].key.kind, 16);
  EXPECT_EQ(read[0].key.p5, 9);
  EXPECT_EQ(read[0].key.p7, 3);
  EXPECT_EQ(std::vector<uint8_t>(read[0].data, read[0].data + read[0].size), png);
  EXPECT_EQ(read[1].size, 4);

  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  std::vector<uint8_t> longer = body, shorter(body.begin(), body.end() - 1), counted = body, sized = body, many(4, 0);
  longer.push_back(0);
  wr_u32(counted.data(), 3);
  // Skips the 4-byte count and 8 bytes of the first block's head to reach its size. 1 << 30 is
  // still positive as a signed value, so a check for negative sizes alone would not catch it.
  wr_i32(sized.data() + 4 + 8, 1 << 30);
  wr_u32(many.data(), kTmqOnlineMaxBlocks + 1);
  const Case cases[] = {{"bytes left over", longer},     {"cut short", shorter},
                        {"more blocks than sent", counted}, {"a size beyond the body", sized},
                        {"too many blocks", many},       {"no head", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(tmq_hc_ParseOnlineBlocks(c.body.data(), c.body.size(), &read));
  }
  // Four zero bytes are a count of 0, which is a valid reply. The list must end up empty whatever
  // earlier calls left in it.
  std::vector<uint8_t> empty(4, 0);
  EXPECT_TRUE(tmq_hc_ParseOnlineBlocks(empty.data(), empty.size(), &read));
  EXPECT_TRUE(read.empty());
}
