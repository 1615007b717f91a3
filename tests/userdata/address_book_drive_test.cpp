// Address-book entries on the map (the icons' hit list) and their reminders
// while driving.
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "ud_fixture.h"
#include "userdata/addressbook/address_book.h"

namespace {

// One queued phrase as Enqueue saw it. For a text phrase, value is the pointer that was passed, so
// comparisons should use text; for a code phrase, text stays empty.
struct Heard {
  uint16_t mode;
  intptr_t value;
  std::u16string text;
};

// The engine around the check: a vehicle position, the route options and a voice queue.
struct Drive {
  int32_t x = 410'000'000, y = 80'000'000;
  uint32_t options = kAddrRemindersOn;
  // With 100 here, the tests below find the candidate box ending 3300 map units from the vehicle
  // along an axis, that is 33 map units for each unit of distance.
  uint16_t distance = 100;
  bool mayPlay = true;
  bool routeLoaded = false;
  // The last pair is the destination's x and y. The values count only while routeLoaded is true.
  int32_t ends[4] = {};
  std::vector<Heard> heard;
};
// CanPlay and Enqueue receive no context pointer, so all the callbacks reach the running test's
// Drive through this global. It must be set before a check that can call them.
Drive* g_drive = nullptr;

int Vehicle(void*, int32_t* x, int32_t* y) {
  *x = g_drive->x;
  *y = g_drive->y;
  return 0;
}
void Options(void*, uint32_t* word, uint16_t* distance) {
  *word = g_drive->options;
  *distance = g_drive->distance;
}
int CanPlay(int, int) { return g_drive->mayPlay ? 1 : 0; }
// Expects a single phrase of kind 10 on every call. A mismatch is non-fatal, so the phrase is
// still recorded and the test can go on to count it.
int Enqueue(const TmqAddressReminderPhrase* p, int count, int kind) {
  EXPECT_EQ(count, 1);
  EXPECT_EQ(kind, 10);
  Heard h{p->mode, p->value, {}};
  // The text is copied during the call, so later comparisons do not depend on how long the
  // caller's string lives.
  if (p->mode == kAddrTextPhrase) h.text = reinterpret_cast<const char16_t*>(p->value);
  g_drive->heard.push_back(h);
  return 0;
}
int RouteEnds(void*, int32_t ends[4]) {
  std::copy(g_drive->ends, g_drive->ends + 4, ends);
  return g_drive->routeLoaded ? 1 : 0;
}

class AddressDrive : public udtest::UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    udtest::LayAddressBook(buffer_, {10, 5, 5});
    g_drive = &drive_;
    const TmqAddressReminderServices sv{Vehicle, Options, CanPlay, Enqueue, RouteEnds};
    tmq_ud_addr_SetReminderServices(&sv);
  }
  void TearDown() override {
    // The services are detached before g_drive becomes null, because the callbacks dereference it
    // without a check.
    tmq_ud_addr_SetReminderServices(nullptr);
    g_drive = nullptr;
    tmq_ud_addr_Release();
    UdTest::TearDown();
  }
  // Offsets are taken from the vehicle's position at the time of the call; moving drive_.x
  // afterwards does not move the entry. A failed ASSERT here leaves only this helper, and the test
  // body carries on.
  void Add(const char16_t* name, int32_t dx, int32_t dy, int type, const char16_t* own = nullptr) {
    // (dx, dy) map units from the vehicle.
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, name);
    e.x = drive_.x + dx;
    e.y = drive_.y + dy;
    addr_flags::set_reminder_type(e, type);
    if (own) {
      tmq_ud_addr_CopyName(e.reminderText, own);
      // OR-ing keeps the flags already set in the entry.
      e.flags |= addr_flags::kOwnText;
    }
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  }
  void Check() { tmq_ud_addr_CheckReminders(&drive_); }
  Drive drive_;
  std::vector<uint8_t> buffer_;
};

TEST_F(AddressDrive, MapIconsAreHitInTheOrderTheyWereDrawn) {
  Add(u"A", 0, 0, 0);
  Add(u"B", 0, 0, 0);
  // Point (20, 20) lies in both rectangles, (30, 30) is the first one's corner and still inside
  // the second, and (31, 30) is inside the second only.
  const int32_t at[2] = {20, 20}, edge[2] = {30, 30}, off[2] = {31, 30};
  const int32_t first[4] = {0, 0, 30, 30}, second[4] = {10, 10, 40, 40};
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(at, nullptr, nullptr), -2) << "before the first map update";
  EXPECT_EQ(tmq_ud_addr_GetMapItem(0, first), 3);
  tmq_ud_addr_PrepareMapItems();
  tmq_ud_addr_BeginMapItems();
  // Entry 1 is drawn before entry 0, so a hit that followed entry order instead of drawing order
  // would return 0 below.
  ASSERT_EQ(tmq_ud_addr_GetMapItem(1, first), 0);
  ASSERT_EQ(tmq_ud_addr_GetMapItem(0, second), 0);
  EXPECT_EQ(tmq_ud_addr_GetMapItem(2, first), 22);
  TmqAddressEntry e{};
  int32_t rect[4] = {};
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(at, &e, rect), 1);
  EXPECT_EQ(std::u16string(e.name), u"B");
  EXPECT_EQ(rect[2], 30);
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(edge, nullptr, nullptr), 1) << "the right and bottom edges are inside";
  // Zero is a hit on entry 0, not a miss: results from 0 up are entry indexes, and failures are
  // negative.
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(off, nullptr, nullptr), 0);
  int32_t indexes[2], rects[8];
  EXPECT_EQ(tmq_ud_addr_HitTestMapItems(at, indexes, rects, 1), 1);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(tmq_ud_addr_HitTestMapItems(at, indexes, rects, 2), 2);
  EXPECT_EQ(indexes[1], 0);
  // Each hit fills four values in rects, so index 4 is the left edge of the second hit, taken from
  // the rectangle that starts at 10.
  EXPECT_EQ(rects[4], 10);
  const int32_t nowhere[2] = {-5, -5};
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(nowhere, nullptr, nullptr), -3);
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(nullptr, nullptr, nullptr), -1);
  // The list never holds more than the capacity.
  for (int i = 0; i < 20; ++i) tmq_ud_addr_GetMapItem(0, first);
  // Two items were listed already and 20 more were offered, all covering the point. The count
  // stops at the book's capacity of 10, well below the limit of 100 passed in.
  EXPECT_EQ(tmq_ud_addr_HitTestMapItems(at, nullptr, nullptr, 100), 10);
  EXPECT_EQ(tmq_ud_addr_Clear(), 0);
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(at, nullptr, nullptr), -2) << "clearing frees the list";
}

// Types run from 0 to 10. Type 42 gets the same code and text as the silent type 0 rather than an
// error.
TEST_F(AddressDrive, ReminderPhrasesByType) {
  EXPECT_EQ(tmq_ud_addr_GetReminderTypeCount(), 11);
  const struct {
    int type;
    int32_t code;
    const char16_t* text;
  } rows[] = {{0, -1, u"无声"},
              {1, 999, u"播放当前地址名称"},
              {5, 199, u"已到您家附近"},
              {10, 206, u"前方是测速区域"},
              {42, -1, u"无声"}};
  for (const auto& r : rows) {
    int32_t code = 0;
    // The longest phrase in the table has eight characters, which leaves one place for the
    // terminator.
    char16_t text[9];
    ASSERT_EQ(tmq_ud_addr_GetReminderPhrase(r.type, &code, text, 9), 0);
    EXPECT_EQ(code, r.code) << r.type;
    EXPECT_EQ(std::u16string(text), r.text);
  }
}

TEST_F(AddressDrive, AnEntryNearTheVehicleIsAnnouncedOnce) {
  Add(u"Edge", 0, 3300, 5);  // on the box's edge: not a candidate
  Add(u"Near", 3299, 0, 5);  // just inside
  Check();
  ASSERT_EQ(drive_.heard.size(), 1u);
  EXPECT_EQ(drive_.heard[0].mode, kAddrCodePhrase);
  EXPECT_EQ(drive_.heard[0].value, 199);
  Check();
  // Near is now 1701 units away, against a double box of 6600.
  drive_.x += 5000;  // still inside twice the box around it
  Check();
  EXPECT_EQ(drive_.heard.size(), 1u) << "not again while the vehicle stays near";
  // The vehicle is now 15,000 units from its start and 11,701 from Near, beyond 6600. That rearms
  // the reminder, but nothing is heard until the vehicle returns.
  drive_.x += 10'000;  // out of the double box
  Check();
  drive_.x -= 15'000;
  Check();
  EXPECT_EQ(drive_.heard.size(), 2u) << "again after leaving and coming back";
  // A null context forgets what was announced, so the next check speaks again although the vehicle
  // has not moved.
  tmq_ud_addr_CheckReminders(nullptr);  // a simulated drive starts
  Check();
  EXPECT_EQ(drive_.heard.size(), 3u);
}

TEST_F(AddressDrive, OnlyTheNearestEntryCountsAndSomeAreSilent) {
  const struct {
    const char* what;
    std::vector<std::tuple<const char16_t*, int32_t, int, const char16_t*>> entries;  // name, dx, type, own text
    std::u16string text;                                                              // empty: a code phrase or nothing
    intptr_t code;                                                                    // 0: nothing heard
  } cases[] = {
      {"the nearer of two", {{u"Far", 2000, 3, nullptr}, {u"Close", 1000, 4, nullptr}}, u"", 202},
      {"equal distances: the earlier", {{u"First", 1000, 3, nullptr}, {u"Second", -1000, 4, nullptr}}, u"", 201},
      {"type 1 speaks the name", {{u"沙田站", 100, 1, nullptr}}, u"沙田站", 0},
      {"own text whatever the type", {{u"X", 100, 0, u"Slow down"}}, u"Slow down", 0},
      {"type 0 is silent", {{u"Quiet", 100, 0, nullptr}}, u"", 0},
      {"a type above 10 is silent", {{u"Odd", 100, 12, nullptr}}, u"", 0},
      {"the nearest without a reminder hides a farther one",
       {{u"Plain", 100, 0, nullptr}, {u"Loud", 900, 3, nullptr}},
       u"",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both resets are needed between cases: leftover entries could be nearer than the new ones,
    // and a remembered announcement could silence the next one.
    tmq_ud_addr_DeleteEntry(-1);
    tmq_ud_addr_CheckReminders(nullptr);
    drive_.heard.clear();
    for (const auto& [name, dx, type, own] : c.entries) Add(name, dx, 0, type, own);
    Check();
    if (c.text.empty() && c.code == 0) {
      EXPECT_TRUE(drive_.heard.empty());
      continue;
    }
    ASSERT_EQ(drive_.heard.size(), 1u);
    if (!c.text.empty())
      EXPECT_EQ(drive_.heard[0].text, c.text);
    else
      EXPECT_EQ(drive_.heard[0].value, c.code);
  }
}

// None of the suppressed checks may mark the entry as announced. The vehicle never moves, so the
// phrase expected at the end would otherwise stay silent.
TEST_F(AddressDrive, NothingIsQueuedWhenSwitchedOffBusyOrAtTheRoutesEnds) {
  Add(u"Home", 500, 0, 5);
  drive_.options = 0;
  Check();
  drive_.options = kAddrRemindersOn;
  drive_.mayPlay = false;
  Check();
  EXPECT_TRUE(drive_.heard.empty());
  drive_.mayPlay = true;
  drive_.routeLoaded = true;
  const TmqAddressBookState& s = *tmq_ud_addr_GetState();
  drive_.ends[2] = s.entries[0].x;
  drive_.ends[3] = s.entries[0].y;
  Check();
  EXPECT_TRUE(drive_.heard.empty()) << "the planned destination is not announced on arrival";
  // The ends still match the entry here; only RouteEnds returning 0 lets the reminder through.
  drive_.routeLoaded = false;
  Check();
  EXPECT_EQ(drive_.heard.size(), 1u);
}

}  // namespace
