// NMEA sentences: ids, checksums, the stream splitter, GSA and GSV groups, dates and
// zones, and every real receiver log against its independent decoding.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loc/module/gps_reader.h"
#include "loc/nmea/nmea_fields.h"
#include "loc/nmea/nmea_sentences.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/serial.h"
#include "support/shared_data.h"

namespace {

// Appends "*hh\r\n" to a sentence body that starts with '$'.
std::string with_checksum(const std::string& body) {
  uint8_t sum = 0;
  for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<uint8_t>(body[i]);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return body + tail;
}

struct Parser {
  Parser() {
    std::memset(&p, 0, sizeof p);
    tmq_hc_loc_ResetNmeaState(&fix);
    p.fix = &fix;
    p.time = &time;
  }
  int feed(const std::string& s, int type = 1) {
    return tmq_hc_loc_FeedNmea(type, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()), &p,
                               nullptr);
  }
  TmqNmeaParser p;
  TmqGpsFix fix;
  plat::SystemTime time = {};
};

class NmeaSentences : public ::testing::Test {
 protected:
  void SetUp() override { plat::set_time_zone_bias_minutes(0); }
  void TearDown() override {
    plat::clear_time_zone_bias();
    tmq_hc_loc_SealNmeaIds(false);
    tmq_hc_loc_SetNmeaIds("$GP", nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(NmeaSentences, IdsFromPrefixOrStrings) {
  EXPECT_EQ(tmq_hc_loc_SetNmeaIds("$GPXY", nullptr, nullptr, nullptr, nullptr), kNmeaErrPrefixTooLong);
  EXPECT_EQ(tmq_hc_loc_SetNmeaIds(nullptr, "$GPRMC", "$GPGSV", nullptr, "$GPGSA"), kNmeaErrBadArgument);
  EXPECT_EQ(tmq_hc_loc_SetNmeaIds("", "$PXRMC", "$PXGSV", "$PXGGA", "$PXGSA"), 0);
  EXPECT_STREQ(tmq_hc_loc_NmeaIds()->gga, "$PXGGA");
  EXPECT_EQ(tmq_hc_loc_SetNmeaIds("$GN", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(tmq_hc_loc_NmeaIds()->gsa, "$GNGSA");
  tmq_hc_loc_SealNmeaIds(true);
  EXPECT_EQ(tmq_hc_loc_SetNmeaIds("$GP", nullptr, nullptr, nullptr, nullptr), -1);
}

// Multi-GNSS receivers name their talker "$GN", "$BD", "$GB", "$GL": each still gives a fix.
TEST_F(NmeaSentences, AnyTalkerGivesAFix) {
  for (const char* talker : {"$GP", "$GN", "$BD", "$GB", "$GL", "$GA"}) {
    Parser ps;
    const std::string rmc = with_checksum(std::string(talker) + "RMC,020935.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A");
    EXPECT_EQ(ps.feed(rmc), kNmeaRmcFix) << talker;
    EXPECT_EQ(ps.fix.y, 44 * 3600000 + 41351 * 6) << talker;
  }
}

TEST_F(NmeaSentences, ChecksumIsVerified) {
  Parser ps;
  std::string good = with_checksum("$GPRMC,020935.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A");
  std::string bad = good;
  bad[20] = '5';  // one digit of the position changed in transit
  EXPECT_EQ(ps.feed(bad), kNmeaNotHandled);
  EXPECT_EQ(ps.fix.x, 0);
  std::string missing = good.substr(0, good.find('*')) + "\r\n";
  EXPECT_EQ(ps.feed(missing), kNmeaNotHandled);  // receiver output always carries one
  EXPECT_EQ(ps.feed(good), kNmeaRmcFix);
  // The single-sentence parser refuses a wrong checksum and accepts none at all.
  TmqGpsFix f;
  tmq_hc_loc_ResetNmeaState(&f);
  EXPECT_EQ(tmq_hc_loc_ParseRmc(bad.c_str(), static_cast<int>(bad.size()), &f, nullptr), kNmeaRmcNoFix);
  EXPECT_EQ(tmq_hc_loc_ParseRmc(missing.c_str(), static_cast<int>(missing.size()), &f, nullptr), kNmeaRmcOk);
}

TEST_F(NmeaSentences, RmcTimeInConfiguredZone) {
  struct Case {
    int bias;
    const char* time;
    const char* date;
    plat::SystemTime want;
  } cases[] = {
      {480, "000500", "311214", {2014, 12, 0, 31, 8, 5, 0, 0}},
      {480, "170000", "311214", {2015, 1, 0, 1, 1, 0, 0, 0}},
      {480, "161500", "280216", {2016, 2, 0, 29, 0, 15, 0, 0}},
      {480, "161500", "280215", {2015, 3, 0, 1, 0, 15, 0, 0}},
      {-480, "050000", "010315", {2015, 2, 0, 28, 21, 0, 0, 0}},  // a western zone goes back a day
      {0, "235959", "311299", {2099, 12, 0, 31, 23, 59, 59, 0}},
  };
  for (const Case& c : cases) {
    plat::set_time_zone_bias_minutes(c.bias);
    Parser ps;
    const std::string s =
        with_checksum(std::string("$GPRMC,") + c.time + ",A,4807.038,N,01131.000,E,0.0,0.0," + c.date + ",,");
    ASSERT_EQ(ps.feed(s), kNmeaRmcFix) << s;
    EXPECT_EQ(ps.time.year, c.want.year) << s;
    EXPECT_EQ(ps.time.month, c.want.month) << s;
    EXPECT_EQ(ps.time.day, c.want.day) << s;
    EXPECT_EQ(ps.time.hour, c.want.hour) << s;
    EXPECT_EQ(ps.time.minute, c.want.minute) << s;
    EXPECT_EQ(ps.time.second, c.want.second) << s;
  }
}

TEST_F(NmeaSentences, RmcBadDateKeepsTime) {
  Parser ps;
  ps.time.year = 1999;
  EXPECT_EQ(ps.feed(with_checksum("$GPRMC,000500,A,4807.038,N,01131.000,E,0.0,0.0,311314,,")), kNmeaRmcFix);
  EXPECT_EQ(ps.time.year, 1999);  // month 13: the date is not taken
  EXPECT_EQ(ps.feed(with_checksum("$GPRMC,000500,V,,,,,,,311214,,")), kNmeaRmcVoid);
}

TEST_F(NmeaSentences, GsaListsSatellitesInUse) {
  int16_t used[32] = {};
  int16_t count = -1;
  const char* s = "$GNGSA,A,3,15,17,30,28,01,19,24,11,,,,,1.8,0.9,1.5*2C";
  EXPECT_EQ(tmq_hc_loc_ParseGsa(s, static_cast<int>(std::strlen(s)), used, 32, &count), 0);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(used[0], 15);
  EXPECT_EQ(used[7], 11);
  EXPECT_EQ(tmq_hc_loc_ParseGsa("$GPGSA,AA,3,15,17", 17, used, 32, &count), -1);
  EXPECT_EQ(tmq_hc_loc_ParseGsa(s, 10, nullptr, 32, &count), kNmeaErrBadArgument);
  // A malformed GSA is then tried as RMC (none here): not handled.
  Parser ps;
  EXPECT_EQ(ps.feed(with_checksum("$GPGSA,AA,3,15,17,30,28,01,19,24,11,,,,,1.8,0.9,1.5")), kNmeaNotHandled);
  EXPECT_EQ(ps.feed(with_checksum("$GPGSA,A,3,15,17,30,28,01,19,24,11,,,,,1.8,0.9,1.5")), kNmeaGsa);
  EXPECT_EQ(ps.p.usedCount, 8);
}

TEST_F(NmeaSentences, GsvGroupCompletesOnItsLastMessage) {
  Parser ps;
  EXPECT_EQ(ps.feed("$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n", 4), kNmeaGsvPartial);
  EXPECT_EQ(ps.feed("$GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00*74\r\n", 4), kNmeaGsvPartial);
  EXPECT_EQ(ps.feed("$GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,*4D\r\n", 4), kNmeaGsvComplete);
  EXPECT_EQ(ps.p.usedCount, 4);  // type 4: in use = tracked
  EXPECT_EQ(ps.p.satellites.inView, 11);
  EXPECT_EQ(ps.p.satellites.entries[10].number, 27);
  EXPECT_EQ(ps.p.satellites.entries[9].snr, 43);
  EXPECT_EQ(ps.p.satellites.messageCount, -1);
  // With type 10 a GSV line is not taken as GSV (and is none of the others).
  EXPECT_EQ(ps.feed("$GPGSV,1,1,01,03,03,111,00*4F\r\n", kNmeaTypeNoGsv), kNmeaNotHandled);
}

TEST_F(NmeaSentences, MalformedGsvClearsTheBlock) {
  TmqSatBlock b;
  std::memset(&b, 0x11, sizeof b);
  const char* s = "$GPGSV,1,1,02,03,03;111,00";
  EXPECT_EQ(tmq_hc_loc_ParseGsv(s, static_cast<int>(std::strlen(s)), &b), -1);
  EXPECT_EQ(b.inView, 0);
  EXPECT_EQ(b.lastIndex, -1);
  EXPECT_EQ(b.entries[31].snr, 0);
}

// A receiver's garbage with a right checksum never reaches the fix: a field out
// of its range refuses the sentence, and the fix keeps what it had.
TEST_F(NmeaSentences, FieldsOutOfRangeRefuseTheSentence) {
  const std::string gga = "$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000";
  const std::string rmc = "$GPRMC,020936.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A";
  const std::string gsv = "$GPGSV,1,1,02,03,03,111,30,04,15,270,25";
  const std::string gsa = "$GPGSA,A,3,15,17,30,,,,,,,,,,1.8,0.9,1.5";
  const struct {
    std::string sentence;
    int result;  // of the stream splitter
  } cases[] = {
      {"$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,-1,0.9,1123.9,M,-19.6,M,,0000", kNmeaNotHandled},
      {"$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,129,0.9,1123.9,M,-19.6,M,,0000", kNmeaNotHandled},
      {"$GPGGA,2147483647,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000", kNmeaNotHandled},
      {"$GPGGA,246000.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000", kNmeaNotHandled},
      {"$GPGGA,020935.000,4404.1351,N,12118.8556,W,9,08,0.9,1123.9,M,-19.6,M,,0000", kNmeaNotHandled},
      {"$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,2000000,M,-19.6,M,,0000", kNmeaNotHandled},
      {"$GPRMC,2147483647,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A", kNmeaRmcVoid},
      {"$GPRMC,-1,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A", kNmeaRmcVoid},
      {"$GPRMC,020936.000,A,4404.1351,N,12118.8556,W,99999.0,359.11,050219,,,A", kNmeaRmcVoid},
      {"$GPRMC,020936.000,A,4404.1351,N,12118.8556,W,0.04,720.0,050219,,,A", kNmeaRmcVoid},
      {"$GPRMC,020936.000,A,4404.1351,N,12118.8556,W,0.04,-10,050219,,,A", kNmeaRmcVoid},
      {"$GPGSV,10,1,02,03,03,111,30,04,15,270,25", kNmeaNotHandled},
      {"$GPGSV,1,1,127,03,03,111,30,04,15,270,25", kNmeaNotHandled},
      {"$GPGSV,1,1,02,-1,03,111,30,04,15,270,25", kNmeaNotHandled},
      {"$GPGSV,1,1,02,03,91,111,30,04,15,270,25", kNmeaNotHandled},
      {"$GPGSV,1,1,02,03,03,400,30,04,15,270,25", kNmeaNotHandled},
      {"$GPGSV,1,1,02,03,03,111,30,04,15,270,100", kNmeaNotHandled},
      {"$GPGSA,A,3,15,-1,30,,,,,,,,,,1.8,0.9,1.5", kNmeaNotHandled},
      {"$GPGSA,A,3,15,17,1000,,,,,,,,,,1.8,0.9,1.5", kNmeaNotHandled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    Parser ps;
    ASSERT_EQ(ps.feed(with_checksum(gga)), kNmeaGga);
    ASSERT_EQ(ps.feed(with_checksum(rmc)), kNmeaRmcFix);
    ASSERT_EQ(ps.feed(with_checksum(gsv), 4), kNmeaGsvComplete);
    ASSERT_EQ(ps.feed(with_checksum(gsa)), kNmeaGsa);
    const TmqGpsFix before = ps.fix;
    const int16_t used = ps.p.usedCount, first_used = ps.p.used[0];
    EXPECT_EQ(ps.feed(with_checksum(c.sentence), 4), c.result);
    EXPECT_EQ(ps.fix.satellites, before.satellites);
    EXPECT_EQ(ps.fix.altitude, before.altitude);
    EXPECT_EQ(ps.p.usedCount, used);
    EXPECT_EQ(ps.p.used[0], first_used);
    if (c.result == kNmeaRmcVoid) {
      EXPECT_EQ(ps.fix.utcTime, before.utcTime) << "an impossible time is not taken";
      EXPECT_NE(ps.fix.flags & kFixNoValid, 0) << "no fix from it";
      EXPECT_EQ(ps.fix.x, 0);
    } else {
      EXPECT_EQ(ps.fix.utcTime, before.utcTime);
      EXPECT_EQ(ps.fix.x, before.x);
    }
  }
  // The single-sentence parsers answer the same.
  TmqGpsFix f;
  tmq_hc_loc_ResetNmeaState(&f);
  const std::string bad_gga = with_checksum(cases[1].sentence);
  EXPECT_EQ(tmq_hc_loc_ParseGga(bad_gga.c_str(), static_cast<int>(bad_gga.size()), &f), -1);
  EXPECT_EQ(f.satellites, 0);
  const std::string bad_rmc = with_checksum(cases[6].sentence);
  EXPECT_EQ(tmq_hc_loc_ParseRmc(bad_rmc.c_str(), static_cast<int>(bad_rmc.size()), &f, nullptr), kNmeaRmcNoFix);
  EXPECT_EQ(f.utcTime, 0);
  TmqSatBurst burst;
  tmq_loc_ParseGsvBurst(with_checksum(cases[15].sentence).c_str(), &burst);
  EXPECT_EQ(burst.count, 0);
  tmq_loc_ParseGsvBurst(with_checksum(gsv).c_str(), &burst);
  EXPECT_EQ(burst.count, 2);
  // The ends of the ranges are taken: a leap second, 99 in use, 360 degrees.
  Parser edge;
  EXPECT_EQ(edge.feed(with_checksum("$GPGGA,235960.000,4404.1351,N,12118.8556,W,1,99,0.9,-400,M,-19.6,M,,0000")),
            kNmeaGga);
  EXPECT_EQ(edge.fix.satellites, 99);
  EXPECT_EQ(edge.feed(with_checksum("$GPRMC,235960.000,A,4404.1351,N,12118.8556,W,0.04,360.0,050219,,,A")),
            kNmeaRmcFix);
  EXPECT_EQ(edge.fix.course, 360);
}

// With more satellites in use than in view, reconciliation only touches the
// satellites the receiver reported (nothing beyond the view, no invented numbers).
TEST_F(NmeaSentences, ReconciliationInventsNoSatellites) {
  Parser ps;
  ps.fix.satellites = 40;
  ps.feed(with_checksum("$GPGSV,1,1,02,03,03,111,30,04,15,270,00"), 6);
  EXPECT_EQ(ps.p.satellites.inView, 2);
  for (int k = 2; k < kSatBlockEntries; ++k) EXPECT_EQ(ps.p.satellites.entries[k].number, 0) << k;
  // Fewer in use than tracked: the extra ones are marked not tracked.
  Parser q;
  q.fix.satellites = 1;
  q.feed(with_checksum("$GPGSV,1,1,03,03,03,111,30,04,15,270,25,05,20,100,20"), 6);
  EXPECT_EQ(q.p.satellites.entries[0].snr, 30);
  EXPECT_EQ(q.p.satellites.entries[1].snr, 0);
  EXPECT_EQ(q.p.satellites.entries[2].snr, 0);
}

TEST_F(NmeaSentences, StreamSplitting) {
  Parser ps;
  const std::string rmc = with_checksum("$GPRMC,020935.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A");
  const std::string gga = with_checksum("$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000");
  // A chunk that ends in a partial sentence answers 6 even after complete ones.
  EXPECT_EQ(ps.feed(gga + rmc.substr(0, 30)), kNmeaGsvPartial);
  EXPECT_EQ(ps.fix.satellites, 8);
  EXPECT_EQ(ps.feed(rmc.substr(30)), kNmeaRmcFix);
  // A 300-byte line is dropped, in one chunk or in pieces; the next line parses.
  const std::string longline = "$GPRMC," + std::string(290, '1') + "\r\n";
  EXPECT_EQ(ps.feed(longline + gga), kNmeaGga);
  EXPECT_EQ(ps.feed(longline.substr(0, 200)), kNmeaGsvPartial);
  EXPECT_EQ(ps.feed(longline.substr(200) + rmc), kNmeaRmcFix);
  // A garbage line length in the caller's context restarts the buffer.
  ps.p.lineLength = 5000;
  EXPECT_EQ(ps.feed(gga), kNmeaGga);
  EXPECT_EQ(ps.feed(""), kNmeaNotHandled);
}

// --- Real receiver logs against their independent decoding ----------------------

// A number after "key": in a JSON line; false when absent.
bool json_number(const std::string& line, const std::string& key, double* out, size_t from = 0) {
  const std::string k = "\"" + key + "\":";
  const size_t at = line.find(k, from);
  if (at == std::string::npos) return false;
  *out = std::strtod(line.c_str() + at + k.size(), nullptr);
  return true;
}

std::string json_string(const std::string& line, const std::string& key) {
  const std::string k = "\"" + key + "\":\"";
  const size_t at = line.find(k);
  if (at == std::string::npos) return "";
  const size_t end = line.find('"', at + k.size());
  return line.substr(at + k.size(), end - at - k.size());
}

struct Decoded {
  std::string sentence;
  std::vector<std::string> json;  // the reference decoder's reports after it
};

std::vector<Decoded> read_chk(const std::string& path) {
  std::ifstream in(path);
  std::vector<Decoded> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '{') {
      if (!out.empty()) out.back().json.push_back(line);
    } else {
      out.push_back({line, {}});
    }
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char* const kLogs[] = {"nmea/sirfstarv-nmea.log", "nmea/quectel-l76k-nmea.log", "nmea/beidou-bd.log",
                             "nmea/nmea-fuzzy-cases.log"};

class NmeaLogs : public NmeaSentences, public ::testing::WithParamInterface<const char*> {};

// Every fix of the log agrees with the reference decoding: time, date, position
// within the four kept minute decimals, speed, course, satellites in use and in view.
TEST_P(NmeaLogs, FixesMatchReferenceDecoding) {
  const std::string rel = std::string(GetParam()) + ".chk";
  NAVI_REQUIRE_SHARED_DATA(rel);
  Parser ps;
  int fixes = 0, ggas = 0, groups = 0;
  for (const Decoded& d : read_chk(navi_test::shared_data_path(rel))) {
    const int r = ps.feed(d.sentence + "\r\n", 4);
    const std::string type = d.sentence.size() > 6 ? d.sentence.substr(3, 3) : "";
    if (type == "RMC") {
      const bool active = d.sentence.find(",A,") != std::string::npos;
      ASSERT_EQ(r, active ? kNmeaRmcFix : kNmeaRmcVoid) << d.sentence;
      for (const std::string& j : d.json) {
        const std::string t = json_string(j, "time");
        double lat = 0, lon = 0;
        if (t.empty() || !json_number(j, "lat", &lat) || !json_number(j, "lon", &lon) || !active) continue;
        ++fixes;
        // "2019-02-05T02:09:35.000Z"
        EXPECT_EQ(ps.fix.utcTime, std::stoi(t.substr(11, 2)) * 10000 + std::stoi(t.substr(14, 2)) * 100 +
                                      std::stoi(t.substr(17, 2)))
            << d.sentence;
        EXPECT_EQ(ps.time.year, std::stoi(t.substr(0, 4))) << d.sentence;
        EXPECT_EQ(ps.time.month, std::stoi(t.substr(5, 2))) << d.sentence;
        EXPECT_EQ(ps.time.day, std::stoi(t.substr(8, 2))) << d.sentence;
        EXPECT_NEAR(ps.fix.y, lat * 3600000.0, 7.0) << d.sentence;
        EXPECT_NEAR(ps.fix.x, lon * 3600000.0, 7.0) << d.sentence;
        double speed = 0, track = 0;
        if (json_number(j, "speed", &speed)) {
          EXPECT_NEAR(ps.fix.speed / 3600.0 * 1852.0 / 3600.0, speed, 0.002) << d.sentence;
        }
        if (json_number(j, "track", &track)) {
          EXPECT_EQ(ps.fix.course, static_cast<int>(track)) << d.sentence;
        }
      }
    } else if (type == "GGA") {
      ASSERT_EQ(r, kNmeaGga) << d.sentence;
      double used = 0;
      if (!d.json.empty() && json_number(d.json.back(), "uSat", &used) && d.json.back().find("SKY") != std::string::npos) {
        ++ggas;
        EXPECT_EQ(ps.fix.satellites, static_cast<int>(used)) << d.sentence;
      }
    } else if (type == "GSV" && r == kNmeaGsvComplete) {
      const TmqSatBlock& b = ps.p.satellites;
      for (const std::string& j : d.json) {
        if (j.find("\"SKY\"") == std::string::npos || j.find("satellites") == std::string::npos) continue;
        ++groups;
        for (int k = 0; k < b.inView; ++k) {
          const TmqSatEntry& e = b.entries[k];
          bool found = false;
          for (size_t at = j.find("{\"PRN\""); at != std::string::npos && !found; at = j.find("{\"PRN\"", at + 1)) {
            double prn = 0, svid = 0, el = 0, az = 0, ss = 0;  // unknown angles are left out
            json_number(j, "PRN", &prn, at);
            json_number(j, "svid", &svid, at);
            const size_t end = j.find('}', at);
            const std::string sat = j.substr(at, end - at);
            json_number(sat, "el", &el);
            json_number(sat, "az", &az);
            json_number(sat, "ss", &ss);
            found = (prn == e.number || svid == e.number) && el == e.elevation && az == e.azimuth && ss == e.snr;
          }
          EXPECT_TRUE(found) << d.sentence << " satellite " << int(e.number);
        }
      }
    }
  }
  EXPECT_GT(fixes + ggas + groups, 0);
  RecordProperty("fixes", fixes);
}

// Lines the stream splitter handled, with their result codes.
std::vector<std::string>* g_seen = nullptr;

int record_line(int phase, const char* text, int length, int kind, TmqNmeaParser*) {
  if (phase == 0) g_seen->push_back(std::to_string(kind) + ":" + std::string(text, static_cast<size_t>(length)));
  return 1;
}

// Feeds the log in chunks of random size (seed 0: in one piece).
std::vector<std::string> feed_in_chunks(const std::string& log, uint32_t seed) {
  std::vector<std::string> seen;
  g_seen = &seen;
  Parser ps;
  std::mt19937 rng(seed);
  for (size_t at = 0; at < log.size();) {
    const size_t n = std::min(seed == 0 ? log.size() : 1 + rng() % 97, log.size() - at);
    tmq_hc_loc_FeedNmea(1, reinterpret_cast<const uint8_t*>(log.data() + at), static_cast<int>(n), &ps.p,
                        record_line);
    at += n;
  }
  g_seen = nullptr;
  return seen;
}

// The same log split into random chunk sizes gives the same sentence sequence.
TEST_P(NmeaLogs, RandomChunksGiveTheSameSentences) {
  NAVI_REQUIRE_SHARED_DATA(GetParam());
  const std::string log = read_file(navi_test::shared_data_path(GetParam()));
  const std::vector<std::string> whole = feed_in_chunks(log, 0);
  EXPECT_GT(whole.size(), 10u);
  for (uint32_t seed = 1; seed <= 5; ++seed) EXPECT_EQ(feed_in_chunks(log, seed), whole) << "seed " << seed;
}

// Handled lines without their line ends, so that a log with LF endings compares with
// its replay, which ends every line with CR LF.
std::vector<std::string> without_line_ends(std::vector<std::string> lines) {
  for (std::string& l : lines) {
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
  }
  return lines;
}

// Reads a port until the player has written everything and the port falls silent.
std::vector<std::string> read_port(plat::SerialPort* port, const plat::SerialReplay* replay) {
  std::vector<std::string> seen;
  g_seen = &seen;
  Parser ps;
  uint8_t buffer[97];
  for (;;) {
    // Done before a read that found nothing: everything written has been read.
    const bool written = replay == nullptr || plat::serial_replay_done(replay);
    const int32_t n = plat::serial_read(port, buffer, sizeof buffer);
    if (n < 0 || (n == 0 && written)) break;
    if (n == 0) continue;
    tmq_hc_loc_FeedNmea(1, buffer, n, &ps.p, record_line);
  }
  g_seen = nullptr;
  return seen;
}

// A log played through a pseudo-terminal into the serial port gives the same
// sentences as the direct parse.
TEST_P(NmeaLogs, ReplayThroughSerialPortMatchesDirectParse) {
  NAVI_REQUIRE_SHARED_DATA(GetParam());
  const std::string path = navi_test::shared_data_path(GetParam());
  const std::vector<std::string> direct = without_line_ends(feed_in_chunks(read_file(path), 0));
  plat::SerialReplay* replay = plat::serial_replay_start(path.c_str(), 0);
  ASSERT_NE(replay, nullptr);
  plat::set_config_value("serial.com2", plat::serial_replay_path(replay).c_str());
  plat::SerialPort* port = plat::serial_open("COM2:", 4800);
  ASSERT_NE(port, nullptr);
  plat::serial_set_read_timeout(port, 300);
  const std::vector<std::string> replayed = without_line_ends(read_port(port, replay));
  plat::serial_close(port);
  plat::serial_replay_stop(replay);
  plat::set_config_value("serial.com2", "");
  EXPECT_EQ(replayed, direct);
}

// A receiver log replayed into the port feeds the location input: every RMC becomes
// one pushed fix, the newest of them waits in the GPS queue, and shutting the input
// down joins the reader before the queues go.
TEST_P(NmeaLogs, GpsReaderPushesEveryFix) {
  NAVI_REQUIRE_SHARED_DATA(GetParam());
  const std::string path = navi_test::shared_data_path(GetParam());
  const std::vector<std::string> direct = feed_in_chunks(read_file(path), 0);
  int rmcs = 0;
  std::string last_rmc;
  for (const std::string& l : direct) {
    if (l.find("RMC,") != std::string::npos) {
      ++rmcs;
      last_rmc = l;
    }
  }
  plat::SerialReplay* replay = plat::serial_replay_start(path.c_str(), 0);
  ASSERT_NE(replay, nullptr);
  TmqLocInputState input;
  ASSERT_EQ(tmq_hc_loc_InputInit(&input, false), 0);
  TmqGpsReader reader;
  ASSERT_EQ(tmq_hc_loc_GpsReaderStart(&reader, plat::serial_replay_path(replay).c_str(), 4800, &input), 0);
  // Wait for the player to finish and the reader to catch up; the bound only keeps a
  // broken reader from hanging the run.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((!plat::serial_replay_done(replay) || reader.pushed.load() < rmcs) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(reader.pushed.load(), rmcs);
  if (rmcs > 0) {
    uint8_t rec[kLocQueueRecordSize];
    ASSERT_EQ(tmq_loc_FifoPop(&input.gpsQueue, rec, 1), 0);
    TmqGpsFix fix;
    std::memcpy(&fix, rec + 4, sizeof fix);
    Parser direct_parse;
    direct_parse.feed(last_rmc);
    EXPECT_EQ(fix.x, direct_parse.fix.x);
    EXPECT_EQ(fix.y, direct_parse.fix.y);
    EXPECT_EQ(fix.utcTime, direct_parse.fix.utcTime);
  }
  tmq_hc_loc_InputShutdown(&reader, &input);
  EXPECT_FALSE(reader.thread.joinable());
  plat::serial_replay_stop(replay);
}

INSTANTIATE_TEST_SUITE_P(Receivers, NmeaLogs, ::testing::ValuesIn(kLogs));

// Mutated receiver sentences (bytes changed, cut, repeated) through the stream splitter
// and every single-sentence parser, each in a block of exactly its length: no crash
// and no read outside (the sanitizer build checks).
TEST(NmeaRobustness, MutatedSentencesNeverCrash) {
  const std::vector<std::string> seeds = {
      "$GNRMC,020935.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A*6C",
      "$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000*5E",
      "$GNGSA,A,3,15,17,30,28,01,19,24,11,,,,,1.8,0.9,1.5*2C",
      "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74",
      "$GLGSV,3,3,11,83,37,097,19,71,23,216,,72,43,277,,0*42"};
  const char alphabet[] = "$,*.0123456789AVNSEWGPRMCSV\r\n-";
  std::mt19937 rng(11);
  Parser stream;
  for (int round = 0; round < 20000; ++round) {
    std::string s = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !s.empty(); ++e) {
      const size_t at = rng() % s.size();
      switch (rng() % 4) {
        case 0: s[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
        case 1: s.erase(at, 1 + rng() % 8); break;
        case 2: s.insert(at, s.substr(at, rng() % 40)); break;
        default: s.resize(at); break;
      }
    }
    std::unique_ptr<char[]> exact(new char[s.empty() ? 1 : s.size()]);
    std::memcpy(exact.get(), s.data(), s.size());
    const int n = static_cast<int>(s.size());
    TmqGpsFix fix;
    tmq_hc_loc_ResetNmeaState(&fix);
    plat::SystemTime t;
    tmq_hc_loc_ParseRmc(exact.get(), n, &fix, &t);
    tmq_hc_loc_ParseGga(exact.get(), n, &fix);
    int16_t used[32];
    int16_t count = 0;
    tmq_hc_loc_ParseGsa(exact.get(), n, used, 32, &count);
    TmqSatBlock block = {};
    tmq_hc_loc_ParseGsv(exact.get(), n, &block);
    EXPECT_LE(block.inView, kSatBlockEntries);
    EXPECT_LT(block.lastIndex, kSatBlockEntries);
    stream.feed(s + "\r\n", static_cast<int>(rng() % 11));
  }
}

TEST(SerialPort, NamesBaudRatesAndReplayFiles) {
  plat::set_config_value("serial.com7", "");
  EXPECT_EQ(plat::serial_open("COM7:", 4800), nullptr);  // unmapped
  EXPECT_EQ(plat::serial_open("/dev/null", 1234), nullptr);  // unsupported baud rate
  EXPECT_EQ(plat::serial_open("LPT1:", 4800), nullptr);
  // A plain file mapped to a port is replayed as its input.
  const std::string file = std::string(NAVI_TEST_BINARY_DIR) + "/serial_port_input.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "$GPGGA,1*00\r\n";
  }
  plat::set_config_value("serial.com7", file.c_str());
  plat::SerialPort* port = plat::serial_open("com7", 9600);
  ASSERT_NE(port, nullptr);
  plat::serial_set_read_timeout(port, 10);
  uint8_t buffer[64];
  EXPECT_EQ(plat::serial_read(port, buffer, sizeof buffer), 13);
  EXPECT_EQ(plat::serial_read(port, buffer, sizeof buffer), 0);  // the end: silent
  plat::serial_close(port);
  // A longer file comes at the line rate: 115200 baud gives 11520 bytes a
  // second after the first second's worth, so three seconds' worth takes two.
  {
    std::ofstream out(file, std::ios::binary);
    out << std::string(3 * 11520, 'x');
  }
  port = plat::serial_open("com7", 115200);
  ASSERT_NE(port, nullptr);
  plat::serial_set_read_timeout(port, 10);
  const auto start = std::chrono::steady_clock::now();
  size_t total = 0;
  uint8_t big[4096];
  while (total < 3 * 11520 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    const int32_t n = plat::serial_read(port, big, sizeof big);
    ASSERT_GE(n, 0);
    total += static_cast<size_t>(n);
  }
  EXPECT_EQ(total, 3u * 11520);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  plat::serial_close(port);
  plat::set_config_value("serial.com7", "");
}

}  // namespace
