// The route parameters file "RpParams.qvd": plan points, options, the route
// request with its avoid items, route points and link penalties, and the
// planned route. It is built whole in memory and written through a temporary
// file that is synced and renamed over the old one, so a failed write never
// damages the file in place. A file that fails its checks is refused before
// anything of the module changes and is kept aside as "RpParams.qvd.bad".
//
// The header's last 20 bytes, zero in older files, carry the MD5 and the size
// of the stored route block: a route is taken from the file only when its
// block matches them.
//
// While the data catalogue is in use the file has no route block (route
// offset 0): the route is rebuilt from the catalogue's data file of the
// request's kind, and the data-set name is the online one when the module
// plans online.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rp/module/module_state.h"
#include "util/byte_io.h"

inline constexpr char kRpParamsFileName[] = "RpParams.qvd";

// Status codes of the file.
inline constexpr int32_t kRpParamsNoFile = 201;
inline constexpr int32_t kRpParamsBad = 202;

namespace rp_params {
inline constexpr int kHeaderSize = 724;
inline constexpr int kDigest = 0;       // MD5 of bytes 16..723
inline constexpr int kLength = 16;      // 708
inline constexpr int kMagic = 20;
inline constexpr int kTag = 24;         // 28 bytes
inline constexpr int kKind = 56;
inline constexpr int kFormat = 60;
inline constexpr int kCreated = 64;     // 16-byte time text
inline constexpr int kWritten = 80;
inline constexpr int kDataSet = 100;    // 128-byte 8-bit text
inline constexpr int kPlanWord = 228;
inline constexpr int kOnlineName = 232;
inline constexpr int kOnlineValue = 272;
inline constexpr int kDateRecord = 276;
inline constexpr int kTruckMask = 292;
inline constexpr int kAltVehicle = 296;
inline constexpr int kOnlineId = 312;
inline constexpr int kWeightRecord = 316;
inline constexpr int kStart = 384;
inline constexpr int kDestination = 432;
inline constexpr int kRequest = 480;
// Section directory entries: count, room (int16 each), offset, size, MD5.
inline constexpr int kWaypoints = 556;
inline constexpr int kAvoidPoints = 584;
inline constexpr int kAvoidItems = 612;
inline constexpr int kRoutePoints = 640;
inline constexpr int kPenalties = 668;
inline constexpr int kEntryCount = 0;
inline constexpr int kEntryRoom = 2;
inline constexpr int kEntryOffset = 4;
inline constexpr int kEntrySize = 8;
inline constexpr int kEntryDigest = 12;
inline constexpr int kRouteValid = 696;
inline constexpr int kRouteWord = 698;
inline constexpr int kRouteOffset = 700;
inline constexpr int kRouteDigest = 704;  // MD5 of the route block (0: none recorded)
inline constexpr int kRouteSize = 720;
inline constexpr uint32_t kMagicValue = 0xBFADC9F1u;
inline constexpr uint32_t kKindValue = 1;
inline constexpr uint32_t kFormatValue = 2;
inline constexpr uint32_t kRouteStoredBit = 1u << 8;
inline constexpr uint32_t kRouteStoredBitV0 = 1u << 16;
inline constexpr int kPlanWordCatalogKindShift = 14;  // bits 6-7 of the planning option word
inline constexpr int kOnlineNameChars = 20;
inline constexpr int kWeightRecordSize = 68;
// The weight record: the first word, then the weight of each band.
inline constexpr int kWeightFirstWord = 0;
inline constexpr int kWeightBandsAt = 4;
}  // namespace rp_params

// The capacities a reader holds: W waypoints, P avoid points, G avoid items.
struct TmqRpParamsLimits {
  int32_t waypoints = 2;
  int32_t avoidPoints = 1;
  int32_t avoidItems = 32;
};

// How a file is written: in catalogue form (no route block) and the
// data-set name it is tied to.
struct TmqRpParamsForm {
  bool catalog = false;
  std::string dataSet;
};

// Everything a file holds, decoded and checked.
struct TmqRpParamsImage {
  uint32_t format = 0;
  bool catalog = false;  // route offset 0: the route comes from the catalogue
  std::string dataSet;
  uint32_t planWord = 0;
  uint8_t dateRecord[16] = {};
  int32_t truckMask = 0;
  TmqPlanPoint start, destination;
  char16_t onlineName[rp_params::kOnlineNameChars] = {};
  int32_t onlineValue = 0;
  int32_t onlineId = 0;
  uint8_t altVehicle[16] = {};
  int16_t weightRow[kWeightBands] = {};
  std::vector<TmqPlanPoint> waypoints;    // at most W
  std::vector<TmqPlanPoint> avoidPoints;  // at most P
  TmqRouteRequest request;                // items, points and penalties in use
  bool routeStored = false;
  const uint8_t* routeBlock = nullptr;    // inside the decoded bytes
  int64_t routeBlockSize = 0;
};

// Builds the file's bytes from the module state (form null: with the route
// block, tied to the state's data set).
std::vector<uint8_t> tmq_hc_rp_EncodeParams(const TmqHcRpState& state, const char* created, const char* written,
                                            const TmqRpParamsForm* form = nullptr);
// Checks and decodes a file: 0, or 202 for anything that does not verify.
int32_t tmq_hc_rp_DecodeParams(ByteSpan bytes, const TmqRpParamsLimits& limits, TmqRpParamsImage* out);

// Writes the file when the plan points or the plan data changed. 0; 201 no
// file; 34 the write failed.
int32_t tmq_hc_rp_SaveParamsFile(TmqHcRpState* state);
// Reads the file into the state (keep_points: leave the plan points as they
// are). 0; 201 no file; 202 refused (the state is then unchanged, and a damaged
// file is kept aside).
int32_t tmq_hc_rp_LoadParamsFile(TmqHcRpState* state, int32_t keep_points);
// The stored route of the file when it belongs to the request whose digest is
// given and its block verifies: 0 with the route in the store; -1 otherwise
// (the store is then unchanged).
int32_t tmq_hc_rp_LoadStoredRoute(TmqHcRpState* state, const uint8_t request_digest[16]);
int32_t tmq_hc_rp_SaveParams();  // slot 37

// The whole file at `path` (false when it cannot be read; *missing when it
// does not exist), and a file replaced safely (a synced temporary renamed over
// it): 0 or the write's status.
bool tmq_hc_rp_ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, bool* missing);
int32_t tmq_hc_rp_ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
