// The POI module's online requests: what the card's data cannot answer (the
// place, road or district at a point, category searches around a point, the
// district table of a data set without district data) is asked of the host's
// online service. The module hands the service request records and the
// service later calls the request's completion function, on its own thread,
// with a status and a reply record.
//
// The request records are shared with the service (another process behind
// the host object), so they are byte records with named fields; words that
// hold references in memory (completion functions, sub-record references) go
// out as 0.
#pragma once

#include <cstdint>
#include <vector>

#include "poi/search_types.h"
#include "util/byte_io.h"
#include "util/geo_types.h"

// Request types and service codes.
inline constexpr int32_t kTmqOnlineSearchType = 2004, kTmqOnlinePointType = 2006, kTmqOnlineDistrictType = 2007;
inline constexpr int32_t kTmqOnlinePointService = 28160, kTmqOnlineDistrictService = 28161;
inline constexpr int32_t kTmqOnlineKeywordDistrict = 28139, kTmqOnlineDistrictNames = 28133,
                         kTmqOnlineKeywordAll = 28135, kTmqOnlineCategoryNear = 28136,
                         kTmqOnlineCategoryRoute = 28144, kTmqOnlineRoads = 28131, kTmqOnlineCategoryNew = 28145;
// Request block states.
inline constexpr int32_t kTmqOnlineIdle = 2000, kTmqOnlineActive = 2004;
// Completion statuses.
inline constexpr int32_t kTmqOnlineDelivered = 0, kTmqOnlineFailed1 = 1, kTmqOnlineFailed2 = 2,
                         kTmqOnlineMorePages = 3, kTmqOnlineDeliveredLast = 5;
// Point query kinds.
inline constexpr int32_t kTmqOnlineAskDistrict = 1, kTmqOnlineAskRoad = 4, kTmqOnlineAskPlace = 22;

// The search request block (1,244 bytes; a sub-record follows it).
namespace online_search {
inline constexpr int kSize = 1244;
inline constexpr int kState = 0, kService = 4, kThird = 8, kCategoryRef = 16, kRouteRef = 20, kSubKind = 24,
                     kDistrict = 28, kCodes = 32, kCodeCount = 160, kCrossing = 164, kX = 168, kY = 172,
                     kValue = 176, kKeywordFlag = 180, kKeyword = 182, kKeywordEnd = 694, kStart = 1208,
                     kPageSize = 1212, kOptionFlag = 1216, kAfterOption = 1220, kSerial = 1236, kDone = 1240;
inline constexpr int kMaxCodes = 32, kKeywordUnits = 32;
}  // namespace online_search
// The category sub-record of the new-form category searches (modes 9 to 11).
namespace online_category {
inline constexpr int kSize = 96;
inline constexpr int kBytes = 0, kVariant = 4, kX = 12, kY = 16, kValue = 20, kPageSize = 24, kOne = 28,
                     kKeyword = 32, kRoutePoints = 72, kCount2 = 76, kCount3 = 80, kPartsAt = 84, kSecondAt = 88,
                     kThirdAt = 92;
inline constexpr int kKeywordUnits = 20;
}  // namespace online_category
// The route sub-record of the along-route category search (mode 7): its
// head, the class codes from kCodesAt, the route points from kPointsAt.
namespace online_route {
inline constexpr int kHead = 136;
inline constexpr int kBytes = 0, kX = 4, kY = 8, kCodeCount = 12, kSix = 16, kPointCount = 24, kValue = 28,
                     kAhead = 32, kPageSize = 36, kOne = 40, kKeyword = 44, kCodesAt = 84, kPointsAt = 88,
                     kOptionFlag = 92;
inline constexpr int kKeywordUnits = 20, kMaxCodes = 400;
}  // namespace online_route
// The point query record (180 bytes).
namespace online_point {
inline constexpr int kSize = 180;
inline constexpr int kType = 0, kService = 4, kKind = 12, kX = 16, kY = 20, kRadius = 24, kOne = 168, kSlot = 172,
                     kDone = 176;
}  // namespace online_point
// The district-table request record (40 bytes).
namespace online_district_request {
inline constexpr int kSize = 40;
inline constexpr int kType = 0, kService = 4, kWord4 = 16, kWord7 = 28, kDone = 36;
}  // namespace online_district_request

// A reply as the service's link carries it: its head, then the data.
namespace online_reply {
inline constexpr int kHead = 20;
inline constexpr int kTotal = 0, kItems = 4, kError = 8, kType = 12, kDataBytes = 16;
}  // namespace online_reply

// A reply record as the completion functions read it.
struct TmqPoiOnlineReply {
  int32_t total = 0;  // results the service holds for the request
  const uint8_t* data = nullptr;
  int32_t data_size = 0;
  int32_t request_type = 0;
  int32_t item_count = 0;  // items in this reply
  int32_t error = 0;       // 0 none
  intptr_t tag = 0;        // a search's serial, a point query's slot
};
// Reads the link's reply bytes into out (data pointing into them): false when
// the head is short or the data it announces is not all there.
bool tmq_poi_ParseOnlineReply(const uint8_t* bytes, size_t size, TmqPoiOnlineReply* out);
// Writes a reply's bytes (the service's side).
void tmq_poi_WriteOnlineReply(std::vector<uint8_t>* out, int32_t total, int32_t items, int32_t error,
                              int32_t request_type, const uint8_t* data, size_t size);

using TmqPoiOnlineDoneFn = int32_t (*)(int32_t status, const TmqPoiOnlineReply* reply);

// The host's online service object.
struct TmqPoiOnlineService {
  void* self = nullptr;
  // A search request block: non-zero when taken, 0 when refused.
  intptr_t (*submitSearch)(void* self, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) = nullptr;
  // A point query: 0 when taken, else the service's error number.
  int32_t (*submitPointQuery)(void* self, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) = nullptr;
  // The district-table request: 0 when taken, else an error number.
  int32_t (*submitDistricts)(void* self, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) = nullptr;
};

// The service the module asks (null: none). Set before the module starts.
void tmq_poi_SetOnlineService(const TmqPoiOnlineService* service);
const TmqPoiOnlineService* tmq_poi_GetOnlineService();

// The service over the link to a local online server (the socket in the
// runtime folder; a failed or unanswered request fails after timeout_ms):
// null when the link cannot be made. Closed with tmq_poi_CloseOnlineLink.
const TmqPoiOnlineService* tmq_poi_OpenOnlineLink(const char* socket_path, uint32_t timeout_ms);
void tmq_poi_CloseOnlineLink();

// ---- result records of the replies ----
// A reply item: its size first; a 68-byte head, the name at the offset in
// word 8 (its byte length in the low half of word 12).
namespace online_item {
inline constexpr int kHead = 68;
inline constexpr int kBytes = 0, kValue = 4, kSide = 8, kClass = 12, kX = 16, kY = 20, kDistrict = 24, kScore = 28,
                     kNameAt = 32, kNameBytes = 48, kWord = 56, kKept1 = 60, kKept2 = 64;
}  // namespace online_item
// Converts the reply items into results, at most room of them (list-2 flag:
// the side byte of along-route results). The number converted; items that
// do not lie whole in the data end the walk.
int32_t tmq_poi_CopyOnlineCategoryResults(ByteSpan items, int32_t count, TmqPoiResult* results, int32_t room,
                                          int list2_flag);
// Writes one reply item (the service's side).
void tmq_poi_WriteOnlineItem(std::vector<uint8_t>* out, const TmqPoiResult& r, int32_t value);

// Point-query reply data: a 44-byte head, district items, a name, a road and
// a POI part.
namespace online_point_reply {
inline constexpr int kHead = 44;
inline constexpr int kParts = 0, kDistrictsAt = 8, kRoadAt = 16, kPoiAt = 24, kNameAt = 40;
inline constexpr int kDistrictItem = 12, kNamePart = 12, kRoadPart = 24, kPoiPart = 16;
}  // namespace online_point_reply
