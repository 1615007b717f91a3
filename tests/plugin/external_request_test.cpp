// External navigation requests: the text forms over the engine's own
// conversions, and the intake and hand-over through the plug-in's window hook.
#include "plugin/external_request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/engine_creation.h"
#include "core/startup/host_app.h"
#include "platform/message.h"
#include "plugin/plugin_access.h"
#include "plugin/request_intake.h"
#include "plugin_host.h"
#include "util/coordcode.h"
#include "util/zcode.h"

// With C linkage the symbol carries no parameter types, so a declaration here that drifts from the
// plug-in's definition would still link and go wrong only when called.
extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);
extern "C" int tmq_plugin_OnInitTask(int stage, TmqContext* context, void* argument);

using namespace plugintest;

namespace {

// Sha Tin, Hong Kong: map units of 1/3,600,000 degree.
constexpr int32_t kShaTinX = 114 * 3600000 + 700000;
// Both values fit an int32_t with room to spare: x is 410,400,000 + 700,000 = 411,100,000 (about
// 114.194 degrees) and y is 79,200,000 + 1,400,000 = 80,600,000 (about 22.389 degrees). The
// "$QVDLOC," tests write the same two numbers out as text.
constexpr int32_t kShaTinY = 22 * 3600000 + 1400000;
// The second place lies 40,000 and 30,000 units away, far more than the 200 units some checks
// allow, so a parser that swaps the two points cannot pass by accident.
constexpr int32_t kTaiWaiX = kShaTinX - 40000, kTaiWaiY = kShaTinY - 30000;

// The API table is static and filled on the first call only, so it outlives each services value
// made from it and the tests share one installed table.
TmqRequestServices EngineServices() {
  static TmqHcBaseApi base{};
  static bool installed = false;
  if (!installed) tmq_hc_base_InstallApi(&base, 1);
  installed = true;
  return tmq_plugin_RequestServicesOf(&base);
}

// The result is copied into the std::string before the local buffer goes away, so no caller holds
// a pointer into it.
std::string PluginCode(int32_t x, int32_t y) {
  char out[23];
  return tmq_util_EncodePluginCode(kTmqPluginCodeSeed, 7, x, y, out);
}

// Ten characters hold the nine of the code and its terminator; the form test asserts the nine,
// because its field positions depend on them.
std::string Zcode(int32_t x, int32_t y) {
  char out[10];
  return tmq_zcode_FromPlace(x, y, out);
}

// Each UTF-16 unit becomes two bytes, low byte first and without a terminator: U+6C99 gives 99 6C.
// The size handed to the dispatcher is therefore in bytes, twice the number of characters.
std::vector<uint8_t> Payload(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// Widens unit by unit, which is right for ASCII only. Where char is signed, a GBK byte such as
// 0xB8 would become 0xFFB8, so Chinese words are written as u"" literals instead.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The tests pass the same request record again and again and later expect unused points to have
// kind 0, so each parse has to clear what the one before it left there.
int Dispatch(int code, const std::u16string& text, TmqPluginRequest* r) {
  const std::vector<uint8_t> p = Payload(text);
  return tmq_plugin_DispatchRequest(EngineServices(), code, p.data(), p.size(), r);
}

std::u16string Name(const TmqPluginRequestPoint& p) { return std::u16string(p.name); }

// The XOR starts at index 1 to leave out the leading '$' and ends before the '*' that is added
// after it. For "$AB" it is 0x41 ^ 0x42 = 0x03, giving "$AB*03".
std::string WithChecksum(const std::string& body) {
  uint8_t x = 0;
  for (size_t i = 1; i < body.size(); ++i) x ^= static_cast<uint8_t>(body[i]);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", x);
  return body + tail;
}

}  // namespace

TEST(PluginRequestValues, DegreesAndMinutesBecomeMapUnitsAndTheChecksumStopsAtTheStar) {
  // A value of this size is read as plain degrees: 121.5 * 3,600,000 = 437,400,000. The next
  // value, 12130.0, is read as 121 degrees 30.0 minutes, the same place but for the truncated
  // unit.
  EXPECT_EQ(tmq_plugin_DegreesToMapUnits(121.5), 437400000);
  // The minutes part is computed in floating point and truncated.
  EXPECT_EQ(tmq_plugin_DegreesToMapUnits(12130.0), 437399999);
  // Converting a double outside the integer's range is undefined in C++, so the range must be
  // tested before the cast; such a value gives 0.
  EXPECT_EQ(tmq_plugin_DegreesToMapUnits(1e300), 0);
  // Here the star ends the sum although the length would let 'C' in; in the next line the length
  // ends it first. Both leave 'A' ^ 'B' = 3.
  EXPECT_EQ(tmq_plugin_NmeaChecksum("AB*C", 4), 'A' ^ 'B');
  EXPECT_EQ(tmq_plugin_NmeaChecksum("ABC", 2), 'A' ^ 'B');
  EXPECT_EQ(tmq_plugin_NmeaChecksum(nullptr, 9), 0);
}

TEST(PluginRequestForms, CodedFormTakesTheDestinationTheFirstPassPointAndThePreference) {
  const std::string d = PluginCode(kShaTinX, kShaTinY), p = PluginCode(kTaiWaiX, kTaiWaiY);
  TmqPluginRequest r{};
  // Route code 3, no pass or avoid points, one character and a comma before "W,A".
  EXPECT_EQ(Dispatch(100, Wide("(TNC,001,3," + d + ",X,0,0,Y,W,A)"), &r), kRequestParsed);
  // This code gives back the very place it was made from, so equality is asked for; the shorter
  // code of the next test is held to a tolerance only.
  EXPECT_EQ(r.point[0].x, kShaTinX);
  EXPECT_EQ(r.point[0].y, kShaTinY);
  EXPECT_EQ(r.point[0].preference, 5);
  EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  // "W,A" straight after the comma is not found from the third character on.
  EXPECT_EQ(Dispatch(100, Wide("(TNC,001,3," + d + ",X,0,0,W,A)"), &r), kRequestFailed);
  // Three pass codes: only the first is handed over; route code -1 only shows.
  EXPECT_EQ(Dispatch(100, Wide("(TNC,002,-1," + d + ",X,3," + p + ",X," + d + ",X," + d + ",X,0,Y,H,A)"), &r),
            kRequestParsed);
  EXPECT_EQ(r.point[0].kind, kRequestShowOnly);
  EXPECT_EQ(r.point[0].preference, 1);
  EXPECT_EQ(r.point[1].x, kTaiWaiX);
  EXPECT_EQ(r.point[1].kind, kRequestPass);
  // The second and third pass codes both hold the destination, so had either been handed over, x
  // here would be 411,100,000 and not 0.
  EXPECT_EQ(r.point[2].x, 0);
  EXPECT_EQ(r.point[3].kind, 0);
  // A destination that decodes to 0, 0 fails.
  EXPECT_EQ(Dispatch(100, Wide("(TNC,001,1,,X,0,0,Y,W,A)"), &r), kRequestFailed);
}

// "(TNC,002,2," takes indexes 0 to 10 and the nine-character code 11 to 19, which puts the comma
// at index 20. One more character in the code moves the comma to 21, and the text is taken for the
// other form.
TEST(PluginRequestForms, ZcodeFormIsChosenByTheCommaAtCharacterTwenty) {
  const std::string z = Zcode(kShaTinX, kShaTinY), pz = Zcode(kTaiWaiX, kTaiWaiY);
  ASSERT_EQ(z.size(), 9u);
  TmqPluginRequest r{};
  EXPECT_EQ(Dispatch(100, u"(TNC,002,2," + Wide(z) + u",\u6C99\u7530,," + Wide(pz) + u",A,H", &r), kRequestParsed);
  EXPECT_EQ(r.point[0].preference, 2);
  EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  EXPECT_EQ(Name(r.point[0]), u"\u6C99\u7530");
  // 200 units are 200 / 3,600,000 degree, roughly 6 m on the ground; the code is too coarse to
  // return the exact place.
  EXPECT_NEAR(r.point[0].x, kShaTinX, 200);
  EXPECT_NEAR(r.point[0].y, kShaTinY, 200);
  EXPECT_EQ(r.point[1].kind, 0);  // the pass field was empty
  // The slots of a request are fixed: 0 is the destination, 1 to 5 are pass points and avoid
  // points start at 6. An empty pass field leaves slot 1 unused and does not move the avoid point
  // forward.
  EXPECT_EQ(r.point[6].kind, kRequestAvoid);
  EXPECT_NEAR(r.point[6].x, kTaiWaiX, 200);
  // Preference 0 shows only; a ten-character code goes to the coded form, which fails on it.
  EXPECT_EQ(Dispatch(100, u"(TNC,002,0," + Wide(z) + u",n,,,A,H", &r), kRequestParsed);
  EXPECT_EQ(r.point[0].kind, kRequestShowOnly);
  EXPECT_EQ(Dispatch(100, u"(TNC,002,2," + Wide(z) + u"x,n,,,A,H", &r), kRequestFailed);
}

TEST(PluginRequestForms, PointListTakesItemsUpToTheClosingParenthesis) {
  TmqPluginRequest r{};
  // The item letter, not the order in the text, picks the slot: the destination comes last here
  // and still lands in point 0. Its name holds a ")" of its own, so the list must not end at the
  // first one. Latitude comes before longitude.
  EXPECT_EQ(Dispatch(100, u"(TNC02,P22.38,114.19,Via one,A22.39,114.18,,D22.383,114.195,Shop (B) 2)", &r),
            kRequestParsed);
  EXPECT_EQ(r.point[0].preference, 2);
  EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  EXPECT_EQ(Name(r.point[0]), u"Shop (B) 2");
  // The tolerance of 3,600 units is 0.001 degree, about 110 m, much wider than rounding alone
  // would need.
  EXPECT_NEAR(r.point[0].x, 114.195 * 3600000, 3600);
  EXPECT_NEAR(r.point[0].y, 22.383 * 3600000, 3600);
  EXPECT_EQ(r.point[1].kind, kRequestPass);
  EXPECT_EQ(Name(r.point[1]), u"Via one");
  EXPECT_EQ(r.point[6].kind, kRequestAvoid);
  // 'L' only shows; a preference of 0 becomes 1.
  EXPECT_EQ(Dispatch(100, u"(TNC00,L22.38,114.19,Here)", &r), kRequestParsed);
  EXPECT_EQ(r.point[0].kind, kRequestShowOnly);
  EXPECT_EQ(r.point[0].preference, 1);
  // Unsafe or broken lists are refused.
  const std::u16string bad[] = {
      u"(TNC01,X22.38,114.19,Here)",                               // unknown item letter
      u"(TNC01,D22.38,114.19,Here",                                // no closing parenthesis
      u"(TNC01,D22.38,114.19," + std::u16string(70, u'n') + u")",  // name over 63 bytes
      u"(TNC91,D22.38,114.19,Here)",                               // no transform: destination 0, 0
  };
  // Only the answer is checked, since a refused text gives no promise about what the record holds
  // afterwards.
  for (const std::u16string& t : bad) EXPECT_EQ(Dispatch(100, t, &r), kRequestFailed);
}

TEST(PluginRequestForms, QvdLocTakesMapUnitsOrDegrees) {
  TmqPluginRequest r{};
  // Longitude comes first in this form, unlike the point list. The first number picks the unit:
  // the intake test sends 1,2 and its coordinates are still read as map units.
  EXPECT_EQ(Dispatch(100, Wide("$QVDLOC,1,1,411100000,80600000,0,Home#E"), &r), kRequestParsed);
  EXPECT_EQ(r.point[0].x, 411100000);
  EXPECT_EQ(r.point[0].y, 80600000);
  EXPECT_EQ(r.point[0].kind, kRequestShowOnly);
  EXPECT_EQ(r.point[0].preference, 1);
  EXPECT_EQ(Dispatch(100, Wide("$QVDLOC,2,2,114.19,22.38,0,Home#E"), &r), kRequestParsed);
  EXPECT_NEAR(r.point[0].x, 114.19 * 3600000, 3600);
  EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  // The same text without the closing "#E" is refused, so a cut-off message does not start a
  // route.
  EXPECT_EQ(Dispatch(100, Wide("$QVDLOC,2,2,114.19,22.38,0,Home"), &r), kRequestFailed);
}

TEST(PluginRequestForms, DestFormChecksPassPointsAndPreferenceWords) {
  TmqPluginRequest r{};
  const std::string pass = "22.38,N,114.19,E,,0,";
  const std::string destination = "22.383,N,114.195,E,Mall,";
  // "\u9AD8\u901F": highways first.
  const std::u16string highways = u"\u9AD8\u901F,";
  // The count includes the destination: 3 stands for two pass points and the final place.
  std::string body = "$DEST,3,0," + pass + pass + destination;
  // The checksum is taken over the GBK bytes of the word, while the request itself carries it in
  // UTF-16. The dispatcher has to convert the text back to GBK before it sums, or this valid
  // request would be turned down.
  std::string text = WithChecksum(body + "\xB8\xDF\xCB\xD9,");
  // The last three characters of the summed text are the star and its two digits; they are ASCII
  // and can be widened as they are.
  std::u16string wide = Wide(body) + highways + Wide(text.substr(text.size() - 3));
  EXPECT_EQ(Dispatch(4, wide, &r), kRequestParsed);
  EXPECT_EQ(r.point[0].preference, 2);
  EXPECT_EQ(Name(r.point[0]), u"Mall");
  EXPECT_EQ(r.point[1].kind, kRequestPass);
  EXPECT_EQ(Name(r.point[1]), u"\u7ECF\u7531\u57300");
  EXPECT_EQ(Name(r.point[2]), u"\u7ECF\u7531\u57301");
  // Lower-case checksum digits match as well; a wrong one gives 2.
  std::string lower = WithChecksum("$DEST,1,0," + destination + "x,");
  for (char& c : lower.substr(lower.size() - 2)) c = static_cast<char>(std::tolower(c));
  std::string tail = lower.substr(lower.size() - 2);
  for (char& c : tail) c = static_cast<char>(std::tolower(c));
  lower = lower.substr(0, lower.size() - 2) + tail;
  EXPECT_EQ(Dispatch(4, Wide(lower), &r), kRequestParsed);
  EXPECT_EQ(r.point[0].preference, 1);  // unknown word: recommended
  EXPECT_EQ(r.point[1].kind, 0);        // count 1: no pass points
  EXPECT_EQ(Dispatch(4, Wide("$DEST,1,0," + destination + "x,*00"), &r), kRequestBadChecksum);
  // A text with no star at all is answered like one with a wrong checksum, not like an unreadable
  // form.
  EXPECT_EQ(Dispatch(4, Wide("$DEST,1,0," + destination + "x,"), &r), kRequestBadChecksum);
  // Count 9: five pass points are read, the other three skipped.
  std::string nine = "$DEST,9,0,";
  // Eight pass points and the destination make up the count of 9. All eight must be stepped over
  // even though five are kept, or the sixth would be read as the destination instead of "Mall".
  for (int i = 0; i < 8; ++i) nine += pass;
  EXPECT_EQ(Dispatch(4, Wide(WithChecksum(nine + destination + "x,")), &r), kRequestParsed);
  // Slot 5 is the last one for pass points; a sixth would fall into slot 6, where the avoid points
  // begin.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.point[i].kind, kRequestPass) << i;
  EXPECT_EQ(Name(r.point[0]), u"Mall");
  // The fallback runs only by the units digit.
  EXPECT_EQ(Dispatch(100, Wide(WithChecksum(nine + destination + "x,")), &r), kRequestFailed);
}

namespace {

// A POI module that names every point after its coordinates, and records the
// radii and the room it was given.
int32_t g_radii = 0, g_room = 0;
// The name is built from the last three digits of x: 125,000 gives "P0". The loop keeps the last
// unit of the room free but writes no terminator, so the room has to be zeroed by the caller for
// the name to read back correctly.
int32_t NameAfterPoint(const int32_t point[2], int32_t radii, char16_t* text, int32_t length) {
  g_radii = radii;
  g_room = length;
  const std::string name = "P" + std::to_string(point[0] % 1000);
  for (size_t i = 0; i < name.size() && static_cast<int32_t>(i) + 1 < length; ++i) text[i] = name[i];
  return 0;
}

// EngineServices returns by value, so replacing the one callback here does not touch the services
// used by the other tests.
TmqRequestServices NamingServices() {
  TmqRequestServices s = EngineServices();
  s.describePosition = NameAfterPoint;
  return s;
}

// The default is an empty stored point, which matters only to the form that takes its place from
// there and not from the text.
int DispatchNamed(int code, const std::u16string& text, TmqPluginRequest* r, const TmqRequestStoredPoint& stored = {}) {
  const std::vector<uint8_t> p = Payload(text);
  return tmq_plugin_DispatchRequest(NamingServices(), code, p.data(), p.size(), r, stored);
}

// The coordinates form reads its payload as GBK bytes.
int DispatchBytes(int code, const std::string& text, TmqPluginRequest* r) {
  const std::vector<uint8_t> p(text.begin(), text.end());
  return tmq_plugin_DispatchRequest(NamingServices(), code, p.data(), p.size(), r);
}

}  // namespace

TEST(PluginRequestForms, CoordinatesFormTakesTheTaggedPairAndNamesThePoint) {
  TmqPluginRequest r{};
  const std::string pair = "<Coordinates>114.1945,22.3825</Coordinates>";
  ASSERT_EQ(DispatchBytes(1, "<OriginCoord>" + pair, &r), kRequestParsed);
  // The expected value goes through the same conversion as the parser, so the unit lost to
  // truncation cannot make the two differ.
  EXPECT_EQ(r.point[0].x, tmq_plugin_DegreesToMapUnits(114.1945));
  EXPECT_EQ(r.point[0].y, tmq_plugin_DegreesToMapUnits(22.3825));
  EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  EXPECT_EQ(r.point[0].preference, 1);
  EXPECT_EQ(r.point[0].z, 0);
  EXPECT_EQ(Name(r.point[0]), u"P" + Wide(std::to_string(r.point[0].x % 1000)));
  EXPECT_EQ(g_radii, (500 << 16) | 20);  // roads within 500 m, POIs within 20 m
  EXPECT_EQ(g_room, 20);                 // 19 characters
  // Degree-minute values as well; the encrypted tag is accepted too.
  ASSERT_EQ(DispatchBytes(1, "x<EncryptedCoord><Coordinates>11411.67,2222.95</Coordinates>", &r), kRequestParsed);
  // 11411.67 is 114 degrees 11.67 minutes, that is 114.1945 degrees, and 2222.95 is 22.3825
  // degrees: the same place as above in the other notation.
  EXPECT_EQ(r.point[0].x, tmq_plugin_DegreesToMapUnits(11411.67));
  struct Case {
    const char* text;
  } const refused[] = {
      {"<Coordinates>114.19,22.38</Coordinates>"},                  // no tag of the kind
      {"<OriginCoord><Coordinates>114.19 22.38</Coordinates>"},     // no comma
      {"<OriginCoord><Coordinates></Coordinates>"},                 // empty
      {"<OriginCoord><Coordinates>114.19,22.38"},                   // no closing tag
      {"<OriginCoord><Coordinates>114.19,22.38000000000000000000000000000000000000000000000000000000000001"
       "</Coordinates>"},                                            // over 63 bytes
  };
  for (const Case& c : refused) EXPECT_EQ(DispatchBytes(1, c.text, &r), kRequestFailed) << c.text;
}

TEST(PluginRequestForms, PreferenceFormReadsTheWordAndAtMostTwoPassPoints) {
  TmqPluginRequest r{};
  // "最短": shortest; the pass points follow the word's comma.
  const std::u16string shortest = u"\u6700\u77ED,";
  const std::u16string text = Wide("(TNCx01,114.195,22.383,Mall,") + shortest +
                              Wide("114.19,22.38,114.18,22.37,114.17,22.36)");
  ASSERT_EQ(DispatchNamed(2, text, &r), kRequestParsed);
  EXPECT_EQ(r.point[0].preference, 3);
  EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  EXPECT_EQ(Name(r.point[0]), u"Mall");
  // Two units are enough here, because truncating the converted value costs about one.
  EXPECT_NEAR(r.point[0].x, 114.195 * 3600000, 2);
  EXPECT_NEAR(r.point[0].y, 22.383 * 3600000, 2);
  EXPECT_EQ(r.point[1].kind, kRequestPass);
  // The pairs after the word are longitude first, like the destination in this form.
  EXPECT_NEAR(r.point[1].x, 114.19 * 3600000, 2);
  EXPECT_EQ(r.point[2].kind, kRequestPass);
  EXPECT_EQ(r.point[3].kind, 0);  // the third is not handed over
  EXPECT_EQ(r.point[3].x, 0);
  // The other words, and a text without pass points.
  const struct {
    std::u16string word;
    int32_t preference;
  } words[] = {{u"\u63A8\u8350", 1}, {u"\u7ECF\u6D4E", 4}, {u"\u6700\u5FEB", 2}};
  for (const auto& w : words) {
    ASSERT_EQ(DispatchNamed(2, Wide("(TNCx114.195,22.383,,") + w.word + u",", &r), kRequestParsed);
    EXPECT_EQ(r.point[0].preference, w.preference);
    // The record still held two pass points from the text above, so kind 0 also shows that they
    // were cleared.
    EXPECT_EQ(r.point[1].kind, 0);
  }
  // An unknown word fails the parse.
  EXPECT_EQ(DispatchNamed(2, Wide("(TNCx114.195,22.383,Mall,fast,"), &r), kRequestFailed);
  // A text that ends after the name, with no preference word, fails just as an unknown word does.
  EXPECT_EQ(DispatchNamed(2, Wide("(TNCx114.195,22.383,Mall"), &r), kRequestFailed);
}

TEST(PluginRequestForms, SinglePointFormTakesLatitudeThenLongitudeAndThePreferenceCode) {
  TmqPluginRequest r{};
  const struct {
    const char* code;
    int32_t preference;
  } cases[] = {{"1", 2}, {"2", 4}, {"3", 3}, {"7", 1}};
  // The codes do not map in order: 1 becomes 2, 2 becomes 4, 3 stays 3 and 7 becomes 1.
  for (const auto& c : cases) {
    const std::string text = std::string("(TNC,9,") + c.code + ",22.383,114.195,Mall)";
    ASSERT_EQ(DispatchNamed(3, Wide(text), &r), kRequestParsed) << text;
    EXPECT_EQ(r.point[0].preference, c.preference);
    EXPECT_EQ(r.point[0].x, tmq_plugin_DegreesToMapUnits(114.195));
    EXPECT_EQ(r.point[0].y, tmq_plugin_DegreesToMapUnits(22.383));
    EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  }
  EXPECT_EQ(g_radii, (500 << 16) | 0xFFFF);  // roads only
  EXPECT_EQ(g_room, kRequestNameChars);
  // -1 in the second field counts as parsed without looking further.
  EXPECT_EQ(DispatchNamed(3, Wide("(TNC,9,-1,22.383,114.195,"), &r), kRequestParsedNoPreference);
  EXPECT_EQ(r.point[0].preference, 1);
  EXPECT_EQ(DispatchNamed(3, Wide("(TNC,9,1,22.383,114.195,Mall"), &r), kRequestFailed);
  EXPECT_EQ(DispatchNamed(3, Wide("(TNC,9,1,22.383"), &r), kRequestFailed);
}

TEST(PluginRequestForms, StoredPointIsScaledAndCarriesItsPreference) {
  TmqPluginRequest r{};
  const TmqRequestStoredPoint stored{3000.0, 1200.0, 4};
  ASSERT_EQ(DispatchNamed(5, u"anything", &r, stored), kRequestParsed);
  // Both axes are scaled by 125 / 3: 3,000 becomes 125,000 and 1,200 becomes 50,000. The text of
  // the message plays no part.
  EXPECT_EQ(r.point[0].x, 125000);
  EXPECT_EQ(r.point[0].y, 50000);
  EXPECT_EQ(r.point[0].z, 50);
  EXPECT_EQ(r.point[0].kind, kRequestNavigate);
  EXPECT_EQ(r.point[0].preference, 4);
  EXPECT_EQ(Name(r.point[0]), u"P0");
  // A value beyond the map units' range gives no point rather than an overflow.
  ASSERT_EQ(DispatchNamed(5, u"x", &r, TmqRequestStoredPoint{1e300, 1.0, 1}), kRequestParsed);
  // Only x is out of range. y is scaled from 1.0 to about 41, so the point is not 0, 0 and the
  // request still counts as parsed; with both values out of range it fails below.
  EXPECT_EQ(r.point[0].x, 0);
  // Nothing stored: a failed request, not a start towards 0, 0.
  EXPECT_EQ(DispatchNamed(5, u"x", &r, TmqRequestStoredPoint{}), kRequestFailed);
  EXPECT_EQ(DispatchNamed(5, u"x", &r, TmqRequestStoredPoint{1e300, 1e300, 1}), kRequestFailed);
}

namespace {

struct Posted {
  uint32_t message;
};
// The port takes plain function pointers with no user data, so the recorders below can only write
// to globals. RequestRig empties them for each test.
std::vector<Posted> g_posted;
std::vector<std::pair<uintptr_t, uint32_t>> g_timers;
int g_killed = 0;
int g_pageManager = 0;
TmqHostApp g_host{};

// Records the message without delivering it. A test must therefore call the window hook itself to
// play the message back, which lets it check the state between post and delivery.
int RecordPost(TmqWnd, uint32_t message, uintptr_t, intptr_t) {
  g_posted.push_back({message});
  return 1;
}
// No timer is ever run; the test looks at the id and interval only.
uintptr_t RecordTimer(TmqWnd, uintptr_t id, uint32_t ms, TmqTimerProc) {
  g_timers.push_back({id, ms});
  return id;
}
int RecordKill(TmqWnd, uintptr_t, uintptr_t id) {
  // Other timers may be stopped along the way, so only the request timer is counted.
  if (id == kRequestTimer) ++g_killed;
  return 1;
}

// Modules, port callbacks and configuration are put in place before the plug-in starts, and stage
// 8 then fills in the window hook that send() calls. Calling send() before that stage would go
// through a null pointer.
struct RequestRig {
  PluginHost host;
  TmqHcBaseApi base{};
  TmqWindowInfo info{};
  RequestRig() {
    g_posted.clear();
    g_timers.clear();
    g_killed = 0;
    tmq_hc_base_InstallApi(&base, 1);
    host.setModule(TMQ_ID_BASE, &base);
    host.setModule(TMQ_ID_PAGE_MANAGER, &g_pageManager);
    host.setModule(TMQ_ID_HOST_APP, &g_host);
    host.port()->postMessage = RecordPost;
    host.port()->setTimer = RecordTimer;
    host.port()->killTimer = RecordKill;
    // The units digit of 104 is 4, so "$DEST," texts are recognised as well as "$QVDLOC," ones.
    const uint16_t on = 1, code = 104;
    std::memcpy(host.config() + plugin_cfg::kProtocolEnable, &on, 2);
    std::memcpy(host.config() + plugin_cfg::kProtocolCode, &code, 2);
    // ASSERT macros return from the function and cannot be used in a constructor, hence EXPECT.
    EXPECT_EQ(tmq_plugin_Init(host.context()), 1);
    tmq_plugin_OnInitTask(8, host.context(), &info);
  }
  // The body of a destructor runs before the members are destroyed, so the host and the API table
  // are still there while the plug-in shuts down.
  ~RequestRig() { tmq_plugin_Uninit(host.context()); }
  // Record and bytes are borrowed for this one call, as with the real WM_COPYDATA, so whatever is
  // needed later must be copied by the hook. An answer of 0 means taken, 1 left to the engine.
  intptr_t send(uintptr_t wParam, const std::vector<uint8_t>& bytes) {
    plat::COPYDATASTRUCT data{};
    data.cbData = static_cast<uint32_t>(bytes.size());
    data.lpData = bytes.data();
    return info.hook1(nullptr, plat::WM_COPYDATA, wParam, reinterpret_cast<intptr_t>(&data));
  }
};

}  // namespace

TEST(PluginRequestIntake, RequestIsTakenOnceAndHandedOverWhenTheEngineIsReady) {
  RequestRig rig;
  const std::vector<uint8_t> request = Payload(Wide("$QVDLOC,1,2,411100000,80600000,0,Home#E"));
  // Left to the engine: its own command records, oversized texts, an empty text.
  EXPECT_EQ(rig.send(kCopyDataEngineCommand, request), 1);
  EXPECT_EQ(rig.send(0, std::vector<uint8_t>(513, 'a')), 1);
  EXPECT_EQ(rig.send(0, std::vector<uint8_t>(8, 0)), 1);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(rig.send(0, request), 0);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].message, kMsgRequestHandOver);
  EXPECT_EQ(tmq_plugin_Request()->point[0].x, 411100000);
  // A second text while the first is on its way is dropped.
  EXPECT_EQ(rig.send(0, Payload(Wide("$QVDLOC,1,2,5,6,0,Home#E"))), 0);
  EXPECT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(tmq_plugin_Request()->point[0].x, 411100000);
  // Before the map page came up the hand-over waits on timer 19.
  EXPECT_EQ(rig.info.hook1(nullptr, kMsgRequestHandOver, 0, 0), 0);
  ASSERT_EQ(g_timers.size(), 1u);
  EXPECT_EQ(g_timers[0].first, kRequestTimer);
  EXPECT_EQ(g_timers[0].second, kRequestRetryMs);
  EXPECT_EQ(g_posted.size(), 1u);
  // These two values together make the engine count as ready. The hand-over then puts the second
  // back to 0, as checked below.
  rig.host.runState()[0] = 2;
  rig.host.inputRecord()[7] = 1;
  EXPECT_EQ(rig.info.hook1(nullptr, kMsgRequestHandOver, 0, 0), 0);
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[1].message, kMsgRequestParsed);
  EXPECT_GE(g_killed, 1);
  EXPECT_EQ(rig.host.inputRecord()[7], 0);
  // A bad "$DEST," checksum is a failed request.
  EXPECT_EQ(rig.send(0, Payload(Wide("$DEST,1,0,22.3,N,114.1,E,Mall,x,*00"))), 0);
  EXPECT_EQ(rig.info.hook1(nullptr, kMsgRequestHandOver, 0, 0), 0);
  EXPECT_EQ(g_posted.back().message, kMsgRequestFailed);
}

TEST(PluginRequestIntake, SwitchedOffProtocolLeavesTextsToTheEngine) {
  RequestRig rig;
  const uint16_t off = 0;
  // The code is cleared after the plug-in has started, and the next text already follows it, so
  // the setting is read for each message and not just once at start.
  std::memcpy(rig.host.config() + plugin_cfg::kProtocolCode, &off, 2);
  EXPECT_EQ(rig.send(0, Payload(Wide("$QVDLOC,1,2,4,5,0,Home#E"))), 1);
  EXPECT_TRUE(g_posted.empty());
}
