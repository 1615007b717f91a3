// Route event items of the online route: the service's event block parsed into
// items with their texts and extra records, damaged blocks refused, and the
// slots' answers outside online mode and without a held route.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rp_module_fixture.h"
#include "rp/module/route_event_items.h"
#include "support/event_block_builder.h"

namespace {

using event_block_test::Event;

const uint8_t kHeader[8] = {9, 8, 7, 6, 5, 4, 3, 2};
const std::vector<Event> kEvents = {
    {{1, 2, 3, 4, 5}, "Tolo Highway"}, {{6, 7, 8, 9, 10}, ""}, {{11, 12, 13, 14, 15}, "Shing Mun Tunnels"}};

// The block followed by room for its items, as the slots lay it out.
std::vector<uint8_t> in_buffer(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> b(static_cast<size_t>(tmq_hc_rp_EventBufferSize(static_cast<int32_t>(block.size()))));
  std::copy(block.begin(), block.end(), b.begin());
  return b;
}

TEST(RpEventItems, ItemsTextsAndExtras) {
  for (bool with_extra : {false, true}) {
    const std::vector<uint8_t> block = event_block_test::build(kEvents, kHeader, with_extra);
    std::vector<uint8_t> buffer = in_buffer(block);
    TmqRouteEventList list;
    ASSERT_EQ(tmq_hc_rp_ParseEventItems(buffer.data(), static_cast<int32_t>(buffer.size()),
                                        static_cast<int32_t>(block.size()), &list),
              0);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(std::vector<uint8_t>(list.header, list.header + 8), std::vector<uint8_t>(kHeader, kHeader + 8));
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < event_block::kRecordWords; ++k) EXPECT_EQ(list.items[i].words[k], kEvents[i].words[k]);
      const std::string text = list.items[i].text != nullptr
                                   ? std::string(reinterpret_cast<const char*>(list.items[i].text), list.items[i].textLength)
                                   : std::string();
      EXPECT_EQ(text, kEvents[i].text) << i;
      EXPECT_EQ(list.items[i].text == nullptr, kEvents[i].text.empty()) << i;
    }
    ASSERT_EQ(list.extra != nullptr, with_extra);
    if (with_extra) { EXPECT_EQ(list.extra[2 * event_block::kExtraSize], 0xA2); }
  }
}

// Damaged blocks are refused without reading outside them; a buffer without
// room for the items is refused.
TEST(RpEventItems, DamagedBlocksAreRefused) {
  const std::vector<uint8_t> good = event_block_test::build(kEvents, kHeader, true);
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int32_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 20), kEventItemsDamaged});
  cases.push_back({"records cut", std::vector<uint8_t>(good.begin(), good.begin() + 60), kEventItemsDamaged});
  std::vector<uint8_t> huge = good;
  wr_u32(huge.data() + event_block::kCount, 0x10000000u);
  cases.push_back({"count beyond the block", huge, kEventItemsDamaged});
  std::vector<uint8_t> texts = good;
  wr_u32(texts.data() + event_block::kTextSize, 0xFFFFFFF0u);
  cases.push_back({"text size beyond the block", texts, kEventItemsDamaged});
  std::vector<uint8_t> offset = good;
  wr_u32(offset.data() + event_block::kHeaderSize + event_block::kTextOffset, 25);
  cases.push_back({"text past the text data", offset, kEventItemsDamaged});
  const size_t texts_end = event_block::kHeaderSize + 3 * event_block::kRecordSize + 29;
  cases.push_back({"extras cut", std::vector<uint8_t>(good.begin(), good.begin() + texts_end + 100), kEventItemsDamaged});
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = in_buffer(c.block);
    TmqRouteEventList list;
    EXPECT_EQ(tmq_hc_rp_ParseEventItems(buffer.data(), static_cast<int32_t>(buffer.size()),
                                        static_cast<int32_t>(c.block.size()), &list),
              c.expected)
        << c.what;
  }
  std::vector<uint8_t> tight = good;
  TmqRouteEventList list;
  EXPECT_EQ(tmq_hc_rp_ParseEventItems(tight.data(), static_cast<int32_t>(tight.size()),
                                      static_cast<int32_t>(tight.size()), &list),
            kEventItemsNoRoom);
}

// The slots need online mode and a held route; a route kind other than the
// held one has no items.
TEST(RpEventItems, SlotsNeedAnOnlineHeldRoute) {
  rp_module_test::ModuleState m;
  std::vector<uint8_t> buffer(4096);
  TmqRouteEventItem* items = nullptr;
  int32_t count = 0;
  EXPECT_EQ(tmq_hc_rp_GetAllEventItems(0, nullptr, &items, &count, buffer.data(), 4096), kEventItemsOffline);
  m.state.flags |= kRpfOnline;
  EXPECT_EQ(tmq_hc_rp_GetAllEventItems(0, nullptr, &items, &count, buffer.data(), 4096), kEventItemsNoBlock);
  m.state.store.valid = 1;
  m.state.heldPlanType = 2;
  EXPECT_EQ(tmq_hc_rp_GetEventItems(1, 0, nullptr, &items, &count, buffer.data(), 4096), kEventItemsNoBlock);
  EXPECT_EQ(tmq_hc_rp_GetEventItems(2, 0, nullptr, nullptr, &count, buffer.data(), 4096), kEventItemsBadArgument);
  // No catalogue route loaded: the catalogue's answer comes back unchanged.
  const uint8_t* extra = nullptr;
  EXPECT_LE(tmq_hc_rp_GetEventItemsEx(2, 0, nullptr, &items, &extra, &count, buffer.data(), 4096), 0);
  EXPECT_LE(tmq_hc_rp_GetEventItems(2, 0, nullptr, &items, &count, nullptr, 0), 0);
}

}  // namespace
