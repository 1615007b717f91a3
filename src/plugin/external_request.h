// External navigation requests: the short texts other processes of the head
// unit send the engine window by WM_COPYDATA, parsed into the request record
// the engine's one-key service reads after message 1258.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kRequestPoints = 11;  // 0 destination, 1..5 pass, 6..10 avoid
inline constexpr int kRequestFirstPass = 1;
inline constexpr int kRequestFirstAvoid = 6;
inline constexpr int kRequestPassMax = 5;
inline constexpr int kRequestNameChars = 64;  // UTF-16, terminated
inline constexpr int kRequestNameBytes = 63;  // longest GBK name taken
inline constexpr size_t kRequestTextSize = 512;

// Point kinds.
inline constexpr int32_t kRequestNavigate = 0;
inline constexpr int32_t kRequestAvoid = 1;
inline constexpr int32_t kRequestPass = 2;
inline constexpr int32_t kRequestShowOnly = 3;

// Results of a parse.
inline constexpr int kRequestFailed = 0;
inline constexpr int kRequestParsed = 1;
inline constexpr int kRequestBadChecksum = 2;

struct TmqPluginRequestPoint {
  int32_t preference;  // record 0 only
  int32_t x, y;        // map units, x the longitude
  int32_t z;
  int32_t kind;
  char16_t name[kRequestNameChars];
};
struct TmqPluginRequest {
  TmqPluginRequestPoint point[kRequestPoints];
};

// The engine's conversions the forms use (base service table); any may be null,
// which leaves the points it would fill at 0, 0.
struct TmqRequestServices {
  int (*zcodeToPlace)(const char* code, int32_t* position);
  int (*gpsToMapCoord)(const double coords[2], int datumMode, int inputForm, int32_t out[2]);
  int (*decodePluginCode)(const char* code, int32_t* position);
  int (*gbkToUtf16)(const char* source, char16_t* destination, int capacity);
  int (*utf16ToGbk)(const char16_t* source, char* destination, int capacity);
  // The POI module's name of a map point (its slot 4): radii low 16 bits the
  // POI radius (negative: none), high 16 bits the road radius.
  int32_t (*describePosition)(const int32_t point[2], int32_t radii, char16_t* text, int32_t length);
};

// The point the head unit stored for a later start (two coordinates in the
// unit's own scale, x first, and a route preference).
struct TmqRequestStoredPoint {
  double x, y;
  int32_t preference;
};

// Degrees (below 1000) or degree-minute form to map units.
int32_t tmq_plugin_DegreesToMapUnits(double value);
// Exclusive-or of the bytes up to the first '*', the end or length bytes.
uint8_t tmq_plugin_NmeaChecksum(const char* text, size_t length);

// The forms, each on a GBK text; they fill request and answer a result.
int tmq_plugin_OnTncRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
int tmq_plugin_OnTnc002Request(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
int tmq_plugin_OnTncPointsRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
int tmq_plugin_OnQvdLocRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
int tmq_plugin_ActDestRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
// The fallback forms the protocol code's units digit names: 1 coordinates
// between tags, 2 coordinates with a preference word, 3 a single point, 5 the
// stored point.
int tmq_plugin_ActCoordinates(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
int tmq_plugin_ActTncPreference(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
int tmq_plugin_ActTncCoord(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& text);
int tmq_plugin_ActStartNavigation(const TmqRequestServices& s, TmqPluginRequest* r, const TmqRequestStoredPoint& p);
// Result of the single-point form when its second field is -1 (counts as parsed).
inline constexpr int kRequestParsedNoPreference = -1;

// Clears the request and parses the payload (UTF-16 text, at most 512 bytes)
// by the forms the protocol code enables; answers the last form's result.
int tmq_plugin_DispatchRequest(const TmqRequestServices& s, int protocolCode, const uint8_t* payload, size_t length,
                               TmqPluginRequest* request, const TmqRequestStoredPoint& stored = {});
