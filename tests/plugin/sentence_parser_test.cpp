// The plug-in's sentence parser over the positioning module's NMEA parsers:
// fields, satellites-in-view parsing, trimming, hand-over, and the satellite
// view built from a real receiver's log.
#include "plugin/sentence_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "plugin_host.h"

// Runs the sentence parser inside the test program, over the positioning module's real function
// table. ParserRig ties the parser's records together and replaces one slot of that table, so each
// position handed over lands in the host's list, where tests read it with the satellite view that
// went along. Some tests call a single parsing step on a block of their own; others feed whole
// sentences through the rig. A satellite block keeps GPS entries first and BeiDou entries from
// kSatListSize on, with the counts in separate words. The log test rebuilds the expected views
// from the text with its own splitter.
void tmq_hc_loc_InstallApi(TmqHcLocApi* table, int flag);

using namespace plugintest;

namespace {

// gps and receiver hold addresses of other members, so a rig must stay where it was built; a copy
// would still point into the first one.
struct ParserRig {
  PluginHost host;
  TmqHcLocApi loc{};
  TmqPluginReceiver receiver;
  TmqPluginWork work;
  TmqSatBlock live{};
  TmqLocInput position{};
  TmqPluginGps gps;

  explicit ParserRig(uint8_t receiverMode = 0) {
    // Fills the whole table, so it has to come before slot 8 is replaced; the other way round the
    // recorder would be overwritten.
    tmq_hc_loc_InstallApi(&loc, 1);
    // Hand-overs land in the host's record.
    loc.slot[8] = static_cast<TmqHcLocApi*>(host.context()->getModule(host.context(), TMQ_ID_LOC))->slot[8];
    receiver.satellites = &live;
    receiver.position = &position;
    gps.loc = &loc;
    gps.receiver = &receiver;
    gps.work = &work;
    gps.config = host.config();
    gps.receiverMode = receiverMode;
    // As the GPS side's start does: the fix cleared and marked without a fix.
    TmqGpsFix fix;
    // The payload is raw bytes, so the fix is copied out, changed and copied back instead of being
    // accessed through a cast pointer.
    std::memcpy(&fix, position.payload, sizeof fix);
    reinterpret_cast<int (*)(TmqGpsFix*)>(loc.slot[1])(&fix);
    std::memcpy(position.payload, &fix, sizeof fix);
  }
  // Passes the sentence as it stands; the caller supplies the CR LF.
  void feed(const std::string& s) { tmq_plugin_ParseSentenceWith(&gps, s.c_str(), static_cast<int>(s.size())); }
};

// The result is read up to its terminator, so the parser has to end the field with a zero even
// when it cuts it.
std::string Field(const char* sentence, int index) {
  char out[kNmeaFieldCapacity];
  tmq_plugin_GetNmeaField(sentence, static_cast<int>(std::strlen(sentence)), index, out);
  return out;
}

// Reads the stored count word and does not look at the entries, so a test that fills entries by
// hand must set the word as well.
int GpsCount(const TmqSatBlock& v) { return tmq_plugin_SatWord(&v, kSatWordGpsInView); }
int BdCount(const TmqSatBlock& v) { return tmq_plugin_SatWord(&v, kSatWordBdInView); }

// Satellite (number, elevation, azimuth, snr) as a GSV sentence lists it.
struct Sat {
  int number, elevation, azimuth, snr;
};

// The fields of a sentence before its checksum, empty ones kept.
std::vector<std::string> Split(const std::string& line) {
  // Without a '*' find gives npos, and substr then keeps the whole line.
  const std::string body = line.substr(0, line.find('*'));
  // Starts with one empty field so that back() is valid for the first character. An empty line
  // therefore gives one empty field.
  std::vector<std::string> f(1);
  for (char c : body) {
    if (c == ',')
      f.emplace_back();
    else
      f.back() += c;
  }
  return f;
}

}  // namespace

TEST(PluginSentenceFields, FieldsReadAsTheyStandAndEmptyOnesAsZero) {
  const struct {
    const char* sentence;
    int index;
    const char* want;
  } cases[] = {
      {"$GPGGA,020935.000,4404.1351,N", 0, "$GPGGA"},
      {"$GPGGA,020935.000,4404.1351,N", 1, "020935.000"},
      {"$GPGGA,020935.000,4404.1351,N", 3, "N"},
      {"$GPGGA,,4404.1351,N", 1, "0"},
      {"$GPGGA,020935.000", 5, "0"},
      {"$X,123456789012345678901234567890123456789012345,1", 1, "123456789012345678901234567890123456789"},
      {"$GPGSV,3,3,11,24,24,310,18,06,07,167,19,13,37,229,*44", 15, "*44"},
      {"$GPGSV,3,3,11,24,24,310,18,06,07,167,19,13,37,229,*44", 16, "0"},
  };
  // Index 0 is the sentence name. An index past the end reads "0", just like an empty field, so a
  // caller cannot tell the two apart. Of the 45 digits 39 are kept. After a trailing comma the
  // checksum itself is field 15.
  for (const auto& c : cases) EXPECT_EQ(Field(c.sentence, c.index), c.want) << c.sentence << " #" << c.index;
}

// The rows fit (commas - 3) / 4 rounded down: 19 commas give 4 satellites, 7 give 1 and 6 give 0.
// The in-view number in the sentence is not the count stored: a sentence that says 11 gives 3.
TEST(PluginSentenceFields, GsvSatelliteCountFollowsTheCommas) {
  const struct {
    const char* sentence;
    int satellites;
  } cases[] = {
      {"$GPGSV,3,1,11,15,29,271,37,17,81,131,33,30,27,137,32,28,52,062,28*79", 4},  // 19 commas
      {"$GPGSV,3,3,11,24,24,310,18,06,07,167,19,13,37,229,*44", 3},                 // 15 commas
      {"$GPGSV,3,3,09,24,24,310,18,06,07,167,19*44", 2},                            // 11 commas
      {"$GPGSV,3,3,09,24,24,310,18*44", 1},                                         // 7 commas
      {"$GPGSV,3,3,09,24,24*44", 0},                                                // 6 commas
  };
  for (const auto& c : cases) {
    TmqSatBlock view{};
    tmq_plugin_ParseGsvBlock(c.sentence, static_cast<int>(std::strlen(c.sentence)), &view, kSatListGps, 0);
    EXPECT_EQ(GpsCount(view), c.satellites) << c.sentence;
  }
}

// Number 161 goes to the BeiDou list as 161 - 100 = 61, while 100 itself stays with GPS. Each list
// fills from its own start, so 100 and 7 take GPS entries 0 and 1 although a BeiDou satellite came
// first.
TEST(PluginSentenceFields, MixedReceiverSplitsBeidouByNumberAndCapsTheSignal) {
  TmqSatBlock view{};
  const char* s = "$GPGSV,1,1,03,161,40,100,55,100,10,20,30,07,05,06,41*00";
  tmq_plugin_ParseGsvBlock(s, static_cast<int>(std::strlen(s)), &view, kSatListGps, kReceiverMixedGsv);
  ASSERT_EQ(BdCount(view), 1);
  ASSERT_EQ(GpsCount(view), 2);
  EXPECT_EQ(view.entries[kSatListSize].number, 61);
  EXPECT_EQ(view.entries[kSatListSize].snr, 50);  // 55 capped
  EXPECT_EQ(view.entries[0].number, 100);
  EXPECT_EQ(view.entries[1].number, 7);
}

TEST(PluginSentenceFields, TrimKeepsTheTwelveStrongestAndDropsTheEarlierOfEqualWeakOnes) {
  ParserRig rig;
  TmqSatBlock view{};
  // 13 satellites 1..13; 3 and 9 share the weakest signal.
  for (int i = 0; i < 13; ++i) {
    view.entries[i].number = static_cast<uint8_t>(i + 1);
    // The others get 30 to 42, all above 5, so 3 and 9 are the only candidates for removal.
    view.entries[i].snr = static_cast<int16_t>(i + 1 == 3 || i + 1 == 9 ? 5 : 30 + i);
  }
  tmq_plugin_SetSatWord(&view, kSatWordGpsInView, 13);
  tmq_plugin_TrimSatellites(&view, kSatListGps, &rig.receiver, 0, true);
  ASSERT_EQ(GpsCount(view), 12);
  std::vector<int> kept;
  for (int i = 0; i < 12; ++i) kept.push_back(view.entries[i].number);
  // Satellite 3 goes and 9 stays. The rest close up in their old order, not sorted by signal, and
  // the freed thirteenth entry is cleared.
  EXPECT_EQ(kept, (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(tmq_plugin_SatWord(&view, kSatWordGpsInUse), 12);
  EXPECT_EQ(view.entries[12].number, 0);
}

TEST(PluginSentenceFields, InvalidFixHandsOverNoSatellitesInUseButKeepsTheView) {
  ParserRig rig;
  rig.feed("$GPGSV,1,1,02,15,29,271,37,17,81,131,33*79\r\n");
  // Marks an RMC as seen, which makes the next first GSV sentence publish the view collected so
  // far. Without it the live view would still be empty at the hand-over.
  rig.work.rmcSeen = 1;
  rig.feed("$GPGSV,1,1,02,15,29,271,37,17,81,131,33*79\r\n");  // moves the first view to the live view
  // Status V still produces a hand-over, with valid at 0.
  rig.feed("$GPRMC,020935.000,V,,,,,,,050219,,,N*00\r\n");
  ASSERT_EQ(rig.host.pushedCount(), 1u);
  const Pushed p = rig.host.pushed()[0];
  EXPECT_EQ(p.input.valid, 0);
  EXPECT_EQ(p.input.satellites, 0);
  EXPECT_EQ(GpsCount(p.view), 2);
  EXPECT_EQ(tmq_plugin_SatWord(&p.view, kSatWordGpsInUse), 0);
}

TEST(PluginSentenceFields, HeadUnitPositionSentenceIsReadFieldByField) {
  TmqLocInput position{};
  const char* s = "#RMC,A,410812345,81123456,35,123456,270,7200,2019,2,5,7";
  // 0 means the sentence was taken.
  EXPECT_EQ(tmq_plugin_ParsePositionSentence(s, static_cast<int>(std::strlen(s)), &position), 0);
  TmqGpsFix fix;
  std::memcpy(&fix, position.payload, sizeof fix);
  EXPECT_EQ(fix.x, 410812345);
  EXPECT_EQ(fix.y, 81123456);
  EXPECT_EQ(fix.altitude, 35);
  // The raw position starts out equal to the position itself.
  EXPECT_EQ(fix.rawX, fix.x);
  EXPECT_EQ(fix.course, 270);
  EXPECT_EQ(fix.flags, 1u);
  EXPECT_EQ(position.time.hour, 20);  // 12 UTC + 8
  EXPECT_EQ(position.time.minute, 34);
  EXPECT_EQ(position.time.year, 2019);
  const char* bad = "#RMC,V,0,0";
  // The refusal code is the character '3', not the number 3.
  EXPECT_EQ(tmq_plugin_ParsePositionSentence(bad, static_cast<int>(std::strlen(bad)), &position), '3');
}

// The whole SiRF log through the parser: every valid RMC is handed over with
// its position, and each view handed over is a GPS sky the log listed.
TEST(PluginSentenceLog, RealLogGivesItsFixesAndItsSatelliteView) {
  const std::string path = SharedLog("sirfstarv-nmea.log");
  if (path.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  ParserRig rig;
  std::vector<std::vector<Sat>> groups;  // complete $GPGSV groups of the log
  std::vector<Sat> group;
  int validRmc = 0;
  for (const std::string& line : ReadLines(path)) {
    if (line.rfind("$GPGSV", 0) == 0) {
      const std::vector<std::string> f = Split(line);
      // Field 1 is the number of sentences in the group and field 2 this one's place in it: 1
      // starts a new group, and the group is complete when both are equal.
      if (f[2] == "1") group.clear();
      // Four fields per satellite from field 4 on; a set cut short at the end is left out. An
      // empty field becomes 0 through atoi, in line with the parser reading empty fields as "0".
      for (size_t k = 4; k + 3 < f.size(); k += 4)
        group.push_back({std::atoi(f[k].c_str()), std::atoi(f[k + 1].c_str()), std::atoi(f[k + 2].c_str()),
                         std::atoi(f[k + 3].c_str())});
      if (f[1] == f[2]) groups.push_back(group);
    }
    if (line.rfind("$GNRMC", 0) == 0 && Split(line)[2] == "A") ++validRmc;
    if (line.empty() || line[0] != '$') continue;
    rig.feed(line + "\r\n");
  }
  const std::vector<Pushed> pushed = rig.host.pushed();
  int valid = 0;
  // Hand-overs with an invalid fix may be in the list too, so only the valid ones are counted
  // against the RMC lines.
  for (const Pushed& p : pushed) valid += p.input.valid == 1;
  EXPECT_EQ(valid, validRmc);
  ASSERT_FALSE(pushed.empty());
  // The last fix of the log: 44°04.1351' N, 121°18.8556' W (map units, 1/3600000°).
  TmqGpsFix last;
  std::memcpy(&last, pushed.back().input.payload, sizeof last);
  // The expected value is 44.068918 x 3600000, about 158648106 units. The tolerance of 2000 units
  // is roughly 0.00056 degrees.
  EXPECT_NEAR(last.y, (44 + 4.1351 / 60) * 3600000.0, 2000.0);
  // West is negative; only the sign of the longitude is checked.
  EXPECT_LT(last.x, 0);
  // Each GPS view handed over matches one complete group of the log.
  int viewsSeen = 0;
  for (const Pushed& p : pushed) {
    const int n = GpsCount(p.view);
    // An empty view has no group to match, so it is skipped. The check on viewsSeen at the end
    // keeps the test from passing when all views are empty.
    if (n == 0) continue;
    ++viewsSeen;
    bool found = false;
    for (const auto& g : groups) {
      if (static_cast<int>(g.size()) != n) continue;
      bool same = true;
      for (int i = 0; i < n && same; ++i) {
        const TmqSatEntry& e = p.view.entries[i];
        // Entries must match in order as well as in value. The unread mark is expected just for
        // satellites with a signal above 0.
        same = e.number == g[i].number && e.elevation == g[i].elevation && e.azimuth == g[i].azimuth &&
               e.snr == g[i].snr && e.unread == (g[i].snr > 0 ? 1 : 0);
      }
      found = found || same;
    }
    EXPECT_TRUE(found) << "a handed-over view matches no GSV group of the log";
  }
  EXPECT_GT(viewsSeen, 0);
  EXPECT_FALSE(groups.empty());
}

// The satellites in use handed over, by the satellite-system mode and, in
// mode 2, the user's choice in the settings.
TEST(PluginSentenceFields, SatelliteSystemModeChoosesTheCountHandedOver) {
  // With 3 GPS and 2 BeiDou satellites, mode 0 counts GPS alone and gives 3. Mode 1 counts both
  // and gives 5, but falls back to BeiDou with 2 when no GPS is listed. Mode 2 follows the choice
  // 0, 1 or 2 for GPS, BeiDou or both, and takes both without a settings record.
  const struct {
    uint8_t mode;
    int choice;  // -1: no settings record
    bool gpsListed;
    int wantSystem, wantCount;
  } cases[] = {
      {0, -1, true, kSystemGps, 3},  {1, -1, true, kSystemBoth, 5},  {1, -1, false, kSystemBeidou, 2},
      {2, 0, true, kSystemGps, 3},   {2, 1, true, kSystemBeidou, 2}, {2, 2, true, kSystemBoth, 5},
      {2, -1, true, kSystemBoth, 5},
  };
  for (const auto& c : cases) {
    ParserRig rig;
    rig.host.setU8(plugin_cfg::kSatSystemMode, c.mode);
    std::vector<uint8_t> settings(plugin_set::kRecordSize, 0);
    if (c.choice >= 0) {
      settings[plugin_set::kSatelliteChoice] = static_cast<uint8_t>(c.choice);
      // The rig keeps a bare pointer, so the vector must live until the position has been queued.
      rig.gps.settings = settings.data();
    }
    const int gps = c.gpsListed ? 3 : 0;
    for (int i = 0; i < gps; ++i) rig.live.entries[i] = TmqSatEntry{static_cast<uint8_t>(i + 1), 0, 30, 90, 40};
    for (int i = 0; i < 2; ++i)
      rig.live.entries[kSatListSize + i] = TmqSatEntry{static_cast<uint8_t>(i + 1), 0, 30, 90, 40};
    // No GSV sentence is parsed here, so the counts are set by hand to agree with the entries.
    tmq_plugin_SetSatWord(&rig.live, kSatWordGpsInView, static_cast<int16_t>(gps));
    tmq_plugin_SetSatWord(&rig.live, kSatWordBdInView, 2);
    // An invalid fix hands over 0 satellites in use, which would hide the effect of the mode.
    rig.position.valid = 1;
    tmq_plugin_QueuePositionWith(&rig.gps, &rig.receiver, 1);
    ASSERT_EQ(rig.host.pushedCount(), 1u);
    const Pushed p = rig.host.pushed()[0];
    EXPECT_EQ(rig.receiver.system, c.wantSystem) << int(c.mode) << " " << c.choice;
    EXPECT_EQ(p.input.satellites, c.wantCount) << int(c.mode) << " " << c.choice;
    TmqGpsFix fix;
    std::memcpy(&fix, p.input.payload, sizeof fix);
    // The count is carried twice, in the input record and in the fix inside its payload, and the
    // two must agree.
    EXPECT_EQ(fix.satellites, c.wantCount);
  }
}

// The receiver's kind comes from the configuration: a receiver that sends no
// satellites-in-view sentences (mode 10) has its view made up from the fix's
// satellite count; with another mode a fix alone leaves the view empty.
TEST(PluginSentenceFields, ReceiverModeIsTakenFromTheConfiguration) {
  const std::string gga = "$GPGGA,020935.000,2223.0,N,11411.0,E,1,08,1.0,10.0,M,0.0,M,,*00\r\n";
  for (const uint8_t mode : {uint8_t{kReceiverNoGsv}, uint8_t{0}}) {
    ParserRig rig;
    rig.host.setU8(plugin_cfg::kReceiverMode, mode);
    // This entry point is given the configuration and no ready TmqPluginGps, so the mode can only
    // come from there. The rig's own receiverMode stays 0 in both rounds.
    tmq_plugin_ParseSentence(gga.c_str(), static_cast<int>(gga.size()), &rig.loc, &rig.receiver, nullptr, nullptr,
                             rig.host.config());
    if (mode == kReceiverNoGsv) {
      // The 08 in the GGA sentence becomes the in-use count although no satellite was ever listed.
      EXPECT_EQ(tmq_plugin_SatWord(&rig.live, kSatWordGpsInUse), 8);
      EXPECT_GT(GpsCount(rig.live), 0) << "no view made up for a receiver without GSV sentences";
    } else {
      EXPECT_EQ(GpsCount(rig.live), 0);
    }
  }
}
