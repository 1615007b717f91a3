// Replies and shared-memory lists: the record bytes, the lists a partner
// reads from the named mapping, and the notices.
#include <string>
#include <vector>

#include "support/process_lock.h"
#include "hmi_fixture.h"
#include "platform/handle.h"
#include "platform/memory.h"

using namespace hmitest;

namespace {

// Often-used items: 0 home, 1 office, then places; an empty name is an empty slot.
std::vector<std::u16string> g_places;
// These lists sit at namespace scope because the service stubs capture nothing. SetUp refills or
// clears each one, but not g_sentType, which means something only after a reply has been sent.
std::vector<std::u16string> g_history;
std::vector<std::pair<uint32_t, uint32_t>> g_posted;
std::vector<uint8_t> g_sent;
uint32_t g_sentType = 0;

// Returns 0 both for an item outside the list and for an empty slot. copy() adds no terminator, so
// the text ends correctly only in a buffer that was zeroed before the call.
int PlaceName(int item, char16_t* name, int capacity) {
  if (item < 0 || item >= static_cast<int>(g_places.size()) || g_places[item].empty()) return 0;
  g_places[item].copy(name, capacity - 1);
  return 1;
}
// Unlike PlaceName, a bad index is not answered with 0: at() throws, so a caller that forgets to
// check the count fails the test at once.
int HistoryName(int i, char16_t* name, int capacity) {
  g_history.at(i).copy(name, capacity - 1);
  return 1;
}

// Serves the reply code from the lists above and records what it posts and sends. The lock is a
// fixture member, so it outlives TearDown, and the mapping is released while it is still held.
class Replies : public HmiTest {
 protected:
  // The shared-memory list has one name for every process: other test
  // processes that post it wait until this test is done.
  navi_test::ProcessLock shareLock_{"share-memory"};
  void SetUp() override {
    HmiTest::SetUp();
    tmq_hmi_ResetReplyServices();
    TmqHmiReplyServices& s = tmq_hmi_ReplyServices();
    s.oftenUsedCount = [] { return static_cast<int>(g_places.size()); };
    s.oftenUsedName = PlaceName;
    s.historyCount = [] { return static_cast<int>(g_history.size()); };
    s.historyName = HistoryName;
    s.postReady = [](uint32_t type, uint32_t count) {
      g_posted.emplace_back(type, count);
      return 1;
    };
    // The bytes are copied, so a test can read them after the call that sent them has returned.
    s.sendReply = [](uint32_t type, const uint8_t* r, uint32_t size) {
      g_sentType = type;
      g_sent.assign(r, r + size);
      return 1;
    };
    // Home and office are set and the three places behind them are empty. A test fills items 2 to
    // 4 as it needs.
    g_places = {u"家", u"公司", u"", u"", u""};
    g_history.clear();
    g_posted.clear();
    g_sent.clear();
  }
  void TearDown() override {
    tmq_hmi_ReleaseShareMemory();
    tmq_hmi_ResetReplyServices();
    HmiTest::TearDown();
  }
  // What a partner reads: the mapping opened by name.
  static std::vector<uint8_t> Shared() {
    // A mapping that cannot be opened gives an empty vector, which the size check in the first
    // test tells apart from a posted list.
    plat::Handle h = plat::open_shared_mapping(kHmiShareMemoryName);
    if (h == nullptr) return {};
    const size_t n = plat::shared_mapping_size(h);
    auto* view = static_cast<const uint8_t*>(plat::map_view(h));
    // The copy has to be made before the view is unmapped, as the pointer is invalid afterwards.
    std::vector<uint8_t> out(view, view + n);
    plat::unmap_view(const_cast<uint8_t*>(view));
    plat::close_handle(h);
    return out;
  }
  static std::u16string Name(const std::vector<uint8_t>& b, size_t record) {
    std::u16string s;
    for (size_t i = 0; i < hmi_share::kNameUnits; ++i) {
      // Offsets are in bytes and a name unit takes two, hence 2 * i. The loop also ends at
      // kNameUnits, so a name that fills its field needs no terminator.
      const char16_t c = rd_u16(b.data() + record * hmi_share::kSize + hmi_share::kName + 2 * i);
      if (c == 0) break;
      s += c;
    }
    return s;
  }
  static uint32_t Index(const std::vector<uint8_t>& b, size_t record) {
    return rd_u32(b.data() + record * hmi_share::kSize + hmi_share::kIndex);
  }
};

}  // namespace

// The index in a list counts the listed places from 1 and is not the slot number: with items 2 and
// 4 filled, item 4 gets index 2.
TEST_F(Replies, PlaceListSkipsEmptySlots) {
  g_places[2] = u"加油站";
  g_places[4] = u"学校";
  EXPECT_EQ(tmq_hmi_PostShareList(), 1);
  const std::vector<uint8_t> b = Shared();
  ASSERT_EQ(b.size(), 272u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), "1.1");
  EXPECT_EQ(Index(b, 0), 1u);
  EXPECT_EQ(Name(b, 0), u"加油站");
  EXPECT_EQ(Index(b, 1), 2u);
  EXPECT_EQ(Name(b, 1), u"学校");
  EXPECT_EQ(g_posted, (std::vector<std::pair<uint32_t, uint32_t>>{{75, 2}}));

  // Twenty items leave eighteen places after home and office, of which eight are posted.
  g_places.assign(20, u"p");
  EXPECT_EQ(tmq_hmi_PostShareList(), 1);
  EXPECT_EQ(g_posted.back(), (std::pair<uint32_t, uint32_t>{75, 8})) << "at most eight places";

  // Home and office do not count as places, so this list is empty although two names are set.
  g_places = {u"家", u"公司", u""};
  g_posted.clear();
  EXPECT_EQ(tmq_hmi_PostShareList(), 0);
  EXPECT_TRUE(g_posted.empty()) << "nothing listed, nothing posted";
}

// A single place is asked for by its position after home and office, so n = 0 reads item 2 and the
// record carries 2. A history point n carries n + 1.
TEST_F(Replies, SinglePlacesAndHistoryPoints) {
  g_places[2] = u"一";
  EXPECT_EQ(tmq_hmi_ExtReplyOftenUsed(0), 1);
  std::vector<uint8_t> b = Shared();
  EXPECT_EQ(Index(b, 0), 2u) << "the first place after home and office";
  EXPECT_EQ(Name(b, 0), u"一");
  // With five items, 1 is the empty item 3 and 3 would be item 5, past the end. -1 and -2 would
  // reach office and home, which have names, so the sign has to be checked before the offset is
  // added.
  for (int n : {1, 3, -1, -2, 1000000})
    EXPECT_EQ(tmq_hmi_ExtReplyOftenUsed(n), 0) << n << ": empty or outside the places";

  g_history = {u"甲", u"乙"};
  g_posted.clear();
  EXPECT_EQ(tmq_hmi_ExtReplyHistoryPoint(1), 1);
  b = Shared();
  EXPECT_EQ(Index(b, 0), 2u);
  EXPECT_EQ(Name(b, 0), u"乙");
  EXPECT_EQ(tmq_hmi_ExtReplyHistoryPoint(2), 0) << "n equal to the count";
  EXPECT_EQ(tmq_hmi_ExtReplyHistoryPoint(-1), 0);
  // The refused calls posted nothing: the single notice belongs to point 1.
  EXPECT_EQ(g_posted.size(), 1u);

  EXPECT_EQ(tmq_hmi_ExtExportHistory(), 1);
  b = Shared();
  EXPECT_EQ(Index(b, 0), 1u);
  EXPECT_EQ(Name(b, 1), u"乙");
  EXPECT_EQ(g_posted.back(), (std::pair<uint32_t, uint32_t>{76, 2}));
}

// The same record is sent under two page names, so the page alone decides whether command 71 is
// answered. Command 75 gets through on either kind of page.
TEST_F(Replies, ListCommandsThroughTheDispatcher) {
  g_places[3] = u"二";
  TmqHmiCommandServices& s = tmq_hmi_CommandServices();
  s.startupComplete = [] { return 1; };
  s.currentPageName = [](char* b, int) {
    std::strcpy(b, "D1");
    return 2;
  };
  tmq_hmi_LoadNaviParams();
  tmq_hmi_Params().settings[hmi_settings::kWarningState] = 0;
  TmqExtCommand c{};
  c.type = 75;
  std::vector<uint8_t> b(hmi_ext::kLongSize);
  tmq_hmi_WriteExtCommand(c, b.data());
  EXPECT_EQ(tmq_hmi_OnCopyData(kHmiCopyDataCommand, b.data(), 40), 1) << "lists are answered over a dialog";
  ASSERT_FALSE(g_posted.empty());
  EXPECT_EQ(g_posted.back(), (std::pair<uint32_t, uint32_t>{75, 1}));
  c.type = 71;
  // The argument is the place number as text: "1" leads to item 1 + 2 = 3, the only place filled
  // here.
  std::strcpy(c.arg1, "1");
  tmq_hmi_WriteExtCommand(c, b.data());
  EXPECT_EQ(tmq_hmi_OnCopyData(kHmiCopyDataCommand, b.data(), 40), 0) << "refused over a dialog";
  s.currentPageName = [](char* b, int) {
    std::strcpy(b, "A1");
    return 2;
  };
  EXPECT_EQ(tmq_hmi_OnCopyData(kHmiCopyDataCommand, b.data(), 40), 1);
  EXPECT_EQ(Name(Shared(), 0), u"二");
  // The fixture's TearDown resets the reply services only, so the command stubs are removed here.
  tmq_hmi_ResetCommandServices();
}

TEST_F(Replies, ReplyRecordBytes) {
  const TmqHmiReplyContent c{"12345678Z", u"沙田区大埔公路", u"沙田区", 1234, -5};
  EXPECT_EQ(tmq_hmi_ExtReply(81, c), 1);
  ASSERT_EQ(g_sent.size(), 1068u);
  EXPECT_EQ(g_sentType, 81u);
  EXPECT_STREQ(reinterpret_cast<const char*>(g_sent.data()), "2.0");
  EXPECT_STREQ(reinterpret_cast<const char*>(g_sent.data() + hmi_reply::kZcode), "12345678Z");
  EXPECT_EQ(rd_u16(g_sent.data() + hmi_reply::kText), u'沙');
  // The text has seven characters, so unit 7 must be the terminator.
  EXPECT_EQ(rd_u16(g_sent.data() + hmi_reply::kText + 2 * 7), 0);
  EXPECT_EQ(rd_u16(g_sent.data() + hmi_reply::kDistrict + 4), u'区');
  EXPECT_EQ(rd_i32(g_sent.data() + hmi_reply::kFirst), 0) << "no values in reply 81";

  uint8_t r[hmi_reply::kSize];
  // r is not initialised, so the zeros checked below must have been written by the builder. Reply
  // 94 carries both values and no version text, while 92 leaves the second value at 0.
  tmq_hmi_BuildReply(94, c, r);
  EXPECT_EQ(rd_i32(r + hmi_reply::kFirst), 1234);
  EXPECT_EQ(rd_i32(r + hmi_reply::kSecond), -5);
  EXPECT_EQ(r[0], 0);
  tmq_hmi_BuildReply(92, c, r);
  EXPECT_EQ(rd_i32(r + hmi_reply::kSecond), 0);
  // A text longer than its field is cut and stays terminated.
  std::u16string longText(400, u'长');
  const TmqHmiReplyContent l{nullptr, longText.c_str(), nullptr, 0, 0};
  // Null code and district pointers are accepted. Of the 400 characters 259 are kept, units 0 to
  // 258, and unit 259 ends the text.
  tmq_hmi_BuildReply(88, l, r);
  EXPECT_EQ(rd_u16(r + hmi_reply::kText + 2 * 258), u'长');
  EXPECT_EQ(rd_u16(r + hmi_reply::kText + 2 * 259), 0);
}

// The table lists the first and last degree of each sector. They are not equally wide: 101 covers
// 21 to 70, 102 only 71 to 110. Sector 100 wraps around north, from 340 through 360 and from 0 to
// 20, and a heading outside 0 to 360 gives 0.
TEST(ReplyValues, HeadingSectorsAndSpeed) {
  const struct {
    int h, text;
  } headings[] = {{0, 100},   {20, 100},  {21, 101},  {70, 101},  {71, 102},  {110, 102}, {111, 103},
                  {160, 103}, {161, 104}, {200, 104}, {201, 105}, {250, 105}, {251, 106}, {290, 106},
                  {291, 107}, {339, 107}, {340, 100}, {360, 100}, {361, 0},   {-1, 0}};
  for (const auto& h : headings) EXPECT_EQ(tmq_hmi_HeadingTextNumber(h.h), h.text) << h.h;
  EXPECT_EQ(tmq_hmi_SpeedForReply(0), 0);
  // One knot is 3600 input units and 1.852 km/h, so 54 knots are 100.008 km/h, cut to 100. 300
  // knots would be about 556 km/h and are reported as 0.
  EXPECT_EQ(tmq_hmi_SpeedForReply(54 * 3600), 100) << "54 knots";
  EXPECT_EQ(tmq_hmi_SpeedForReply(300 * 3600), 0) << "above 500 km/h";
  EXPECT_EQ(tmq_hmi_SpeedForReply(-3600), 0);
}
