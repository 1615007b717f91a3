// NMEA field parsing: fields, decimals, coordinates, RMC, GGA and GSV bursts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "loc/nmea/nmea_fields.h"

namespace {

TmqGpsFix fresh_fix() {
  TmqGpsFix f = {};
  f.flags = 9;
  return f;
}

// A copy of the text in a heap block of exactly its length (no terminator), so
// that a read past its end is caught by the address sanitizer.
struct ExactText {
  explicit ExactText(const std::string& s) : bytes(new uint8_t[s.size()]), size(s.size()) {
    std::memcpy(bytes.get(), s.data(), s.size());
  }
  ByteSpan span() const { return ByteSpan(bytes.get(), size); }
  std::unique_ptr<uint8_t[]> bytes;
  size_t size;
};

TEST(NmeaFields, FieldsByNumber) {
  const char* s = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
  char out[kNmeaFieldMax + 1];
  struct Case {
    int k;
    const char* want;
  } cases[] = {{0, "GPRMC"}, {1, "123519"}, {2, "A"}, {9, "230394"}, {11, "W"}, {12, "0"}, {20, "0"}};
  for (const Case& c : cases) EXPECT_STREQ(tmq_loc_NmeaField(s, c.k, out), c.want) << c.k;
  EXPECT_STREQ(tmq_loc_NmeaField("$GPGGA,,,", 2, out), "0");  // empty field
}

TEST(NmeaFields, LongFieldIsCutTo149Characters) {
  std::string s = "$X," + std::string(300, '7') + ",1";
  char out[kNmeaFieldMax + 1];
  EXPECT_EQ(std::strlen(tmq_loc_NmeaField(s.c_str(), 1, out)), kNmeaFieldMax);
}

TEST(NmeaFields, DecimalTable) {
  struct Case {
    const char* text;
    int64_t want;
  } cases[] = {{"12.345", 12345},  {"0.5", 500},    {"7", 7000},        {".5", 500},  {"", 0},
               {"1.23456", 1234},  {"1x.5", 10500}, {"999999999999999", 999999999999999000},
               {"1234567890123456", 0}};
  for (const Case& c : cases) EXPECT_EQ(tmq_loc_ParseDecimal(c.text), c.want) << c.text;
}

TEST(NmeaFields, CoordinatesTable) {
  struct Case {
    const char* text;
    char hemisphere;
    bool latitude;
    bool ok;
    int32_t want;
  } cases[] = {
      {"4807.038", 'N', true, true, 173222280},
      {"4807.03", 'N', true, true, 48 * 3600000 + 70300 * 6},  // two decimals read right
      {"4807.0381", 'S', true, true, -(48 * 3600000 + 70381 * 6)},
      {"4739.71890", 'N', true, true, 47 * 3600000 + 397189 * 6},  // fifth decimal cut
      {"01131.000", 'E', false, true, 41460000},
      {"12219.58362", 'W', false, true, -(122 * 3600000 + 195836 * 6)},
      {"0000.0000", 'N', true, true, 0},
      {"", 'N', true, false, 0},
      {"48", 'N', true, false, 0},
      {"4860.000", 'N', true, false, 0},  // 60 minutes
      {"9100.000", 'N', true, false, 0},  // beyond the pole
      {"48a7.000", 'N', true, false, 0},
      {"807.038", 'N', true, false, 0},   // integer part cut short
      {"1131.000", 'E', false, false, 0},
      {"18100.000", 'E', false, false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 12345;
    ByteSpan t(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
    const bool ok = c.latitude ? tmq_loc_ParseLatField(t, c.hemisphere, &v) : tmq_loc_ParseLonField(t, c.hemisphere, &v);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.want) << c.text;
  }
}

TEST(NmeaFields, ClockText) {
  EXPECT_EQ(tmq_loc_ParseClockText("12:34:56"), 123456);
  EXPECT_EQ(tmq_loc_ParseClockText("7:05:09"), 70509);
  EXPECT_EQ(tmq_loc_ParseClockText(""), 0);
}

TEST(NmeaFields, RmcWithFix) {
  TmqGpsFix f = fresh_fix();
  EXPECT_EQ(tmq_loc_ParseRmcFields("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", &f), 0);
  EXPECT_EQ(f.y, 173222280);
  EXPECT_EQ(f.x, 41460000);
  EXPECT_EQ(f.speed, 80640);
  EXPECT_EQ(f.course, 84);
  EXPECT_EQ(f.utcTime, 123519);
  EXPECT_EQ(f.flags & kFixNoValid, 0u);
  EXPECT_EQ(tmq_loc_LastRmcDate(), 230394);
}

TEST(NmeaFields, RmcSpeedOfAnyLengthIsRefusedNotWrapped) {
  // A damaged speed field of 15 digits overflowed the knots-to-km/h scaling; a
  // speed beyond what a receiver reports is no fix at all.
  struct Case {
    const char* speed;
    int result;
    int32_t expected;
  } cases[] = {{"999999999999999", -1, 0},
               {"9999999999.999", -1, 0},
               {"4134.4982249523", -1, 0},
               {"1200.000", 0, 4320000},
               {"1200.001", -1, 0}};
  for (const Case& c : cases) {
    TmqGpsFix f = fresh_fix();
    const std::string rmc = std::string("$GPRMC,123519,A,4807.038,N,01131.000,E,") + c.speed + ",084.4,230394,,";
    EXPECT_EQ(tmq_loc_ParseRmcFields(rmc.c_str(), &f), c.result) << c.speed;
    EXPECT_EQ(f.speed, c.expected) << c.speed;
    EXPECT_EQ((f.flags & kFixNoValid) != 0, c.result != 0) << c.speed;
  }
}

TEST(NmeaFields, VoidRmcClearsPosition) {
  TmqGpsFix f = fresh_fix();
  f.x = f.y = f.speed = 99;
  f.flags = 1;
  EXPECT_EQ(tmq_loc_ParseRmcFields("$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,,*00", &f), -1);
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.y, 0);
  EXPECT_EQ(f.speed, 0);
  EXPECT_NE(f.flags & kFixNoValid, 0u);
  EXPECT_EQ(tmq_loc_LastRmcDate(), 0);
}

// A status-A sentence whose position is missing or cut short is no fix at all,
// rather than a "valid" fix at 0/0 or at a position read past the sentence.
TEST(NmeaFields, RmcWithoutUsablePositionIsNoFix) {
  const char* cases[] = {"$GPRMC,123519,A,,,,,0.0,0.0,230394,,", "$GPRMC,123519,A,48", "$GPRMC,123519,A,4807.038,N,011"};
  for (const char* s : cases) {
    ExactText t(s);
    TmqGpsFix f = fresh_fix();
    f.flags = 1;
    EXPECT_EQ(tmq_loc_ParseRmcFields(t.span(), &f), -1) << s;
    EXPECT_NE(f.flags & kFixNoValid, 0u) << s;
  }
}

// Every prefix of a sentence, held in a block of exactly that length, parses
// without reading past its end (the sanitizer build checks the reads).
TEST(NmeaFields, EveryTruncationStaysInside) {
  const std::string s = "$GNRMC,020935.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A*6C";
  const std::string g = "$GPGGA,020935.000,4404.1351,N,12118.8556,W,6,08,0.9,1123.9,M,-19.6,M,,0000*5E";
  for (size_t n = 1; n <= s.size(); ++n) {
    ExactText t(s.substr(0, n));
    TmqGpsFix f = fresh_fix();
    tmq_loc_ParseRmcFields(t.span(), &f);
    ExactText u(g.substr(0, std::min(n, g.size())));
    tmq_loc_ParseGgaFields(u.span(), &f);
  }
}

TEST(NmeaFields, Gga) {
  TmqGpsFix f = fresh_fix();
  EXPECT_EQ(tmq_loc_ParseGgaFields("$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000*5E", &f),
            0);
  EXPECT_EQ(f.utcTime, 20935);
  EXPECT_EQ(f.satellites, 8);
  EXPECT_EQ(f.altitude, 1123);
  tmq_loc_ParseGgaFields("$GPGGA,020935.000,4404.1351,N,12118.8556,W,6,11,0.9,-12.5,M,-19.6,M,,0000*5E", &f);
  EXPECT_EQ(f.satellites, 5);  // estimated fix
  EXPECT_EQ(f.altitude, -12);
  tmq_loc_ParseGgaFields("$GPGGA,,,,,,,,,,", &f);
  EXPECT_EQ(f.satellites, 0);
  EXPECT_EQ(f.utcTime, 0);
}

TEST(NmeaFields, GsvBurstOfThree) {
  const char* burst =
      "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n"
      "$GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00*74\r\n"
      "$GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,*4D\r\n";
  TmqSatBurst b;
  tmq_loc_ParseGsvBurst(burst, &b);
  EXPECT_EQ(b.count, 11);
  EXPECT_EQ(b.entries[0].number, 3);
  EXPECT_EQ(b.entries[5].snr, 39);
  EXPECT_EQ(b.entries[10].number, 27);
  EXPECT_EQ(b.entries[10].azimuth, 244);
}

TEST(NmeaFields, GsvBurstMissingSentenceCountsWhatWasFilled) {
  TmqSatBurst b;
  tmq_loc_ParseGsvBurst("$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74", &b);
  EXPECT_EQ(b.count, 4);
}

// More than 12 satellites in view: the first 12 stay rather than the view being cleared.
TEST(NmeaFields, GsvBurstBeyondTwelveKeepsTwelve) {
  const char* burst =
      "$GPGSV,4,1,14,01,30,046,22,05,10,100,27,07,20,200,24,08,40,300,27*00\r\n"
      "$GPGSV,4,2,14,09,27,171,25,11,11,011,29,12,12,012,42,14,31,261,49*00\r\n"
      "$GPGSV,4,3,14,18,18,018,25,21,21,021,24,25,52,244,51,26,26,026,21*00\r\n"
      "$GPGSV,4,4,14,28,28,028,27,29,49,174,42*00\r\n";
  TmqSatBurst b;
  tmq_loc_ParseGsvBurst(burst, &b);
  EXPECT_EQ(b.count, 12);
  EXPECT_EQ(b.entries[11].number, 26);
  EXPECT_EQ(b.entries[11].snr, 21);
}

}  // namespace
