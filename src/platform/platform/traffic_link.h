// The link to the traffic-information provider: a server of our own that
// answers request records over a Unix-domain socket in the runtime folder
// (or loopback TCP). One request record goes out per call and one reply record
// comes back; the connection is made per call, so a provider that restarts is
// found again on the next call. A provider that is not there, is too slow or
// answers garbage gives a failure code, never a hang: every wait has a deadline.
//
// Records are little-endian; the field offsets below are their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/export.h"

// Request record.
namespace traffic_request {
inline constexpr uint32_t kMagicValue = 0x31525454;  // "TTR1"
inline constexpr size_t kMagic = 0;
inline constexpr size_t kOperation = 4;  // the provider operation (kTrafficOp*)
inline constexpr size_t kSet = 8;        // data set: 1 route, 2 map
inline constexpr size_t kIndex = 12;     // item or segment index, or the cell id
inline constexpr size_t kArgument = 16;
inline constexpr size_t kSize = 20;
}  // namespace traffic_request

// Reply record: a header and `length` bytes of payload.
namespace traffic_reply {
inline constexpr uint32_t kMagicValue = 0x31415454;  // "TTA1"
inline constexpr size_t kMagic = 0;
inline constexpr size_t kStatus = 4;  // the operation's result (0 done)
inline constexpr size_t kValue = 8;   // a count or a status answer
inline constexpr size_t kLength = 12;
inline constexpr size_t kHeaderSize = 16;
inline constexpr uint32_t kMaxPayload = 65536;
}  // namespace traffic_reply

// Entry of a link-level payload.
namespace traffic_level_entry {
inline constexpr size_t kLink = 0;   // link index in its cell (from 1)
inline constexpr size_t kLevel = 4;  // kTrafficLevel*
inline constexpr size_t kSize = 8;
}  // namespace traffic_level_entry

// Payload of a segment reply: the provider's traffic segment record (the
// fields the server fills named here), then the road-network link it lies on.
namespace traffic_segment_reply {
inline constexpr size_t kRecord = 0;
inline constexpr size_t kRecordSize = 328;
inline constexpr size_t kKey = 0;              // in the record: the segment's index
inline constexpr size_t kLevelWord = 8;        // in the record: bits 0-3 the level (kTrafficLevel*)
inline constexpr size_t kRouteDistance = 324;  // in the record: not on a route yet (INT32_MAX)
inline constexpr size_t kCell = 328;           // the link's road-network cell id
inline constexpr size_t kLink = 332;           // the link index in the cell (from 1)
inline constexpr size_t kSize = 336;
}  // namespace traffic_segment_reply

// Payload of a road-event reply: the provider's road-event record, an event
// near the position last reported (driving without a route).
namespace traffic_road_event {
inline constexpr size_t kId = 0;
inline constexpr size_t kDistance = 32;  // metres from the reported position
inline constexpr size_t kKind = 36;      // 0 a notice (its text alone), 1 an event ahead (with its distance)
inline constexpr size_t kText = 204;     // UTF-16, zero-terminated inside the record
inline constexpr size_t kTextChars = 64;
inline constexpr size_t kSize = kText + 2 * kTextChars;
}  // namespace traffic_road_event

// Provider operations, by their position in the provider's table, and the
// link levels of a cell (the per-link traffic the map and the planner read).
inline constexpr int32_t kTrafficOpRequest = 2;
// Op 3 reports the vehicle's position without a route: index x, argument y
// (map units), set the search radius in metres. Op 14 counts the road events
// within it, op 15 answers one of them by index as a road-event record.
inline constexpr int32_t kTrafficOpReportPosition = 3;
inline constexpr int32_t kTrafficOpStatus = 4;
inline constexpr int32_t kTrafficOpCount = 8;
inline constexpr int32_t kTrafficOpReadItem = 9;
inline constexpr int32_t kTrafficOpRoadEventCount = 14;
inline constexpr int32_t kTrafficOpReadRoadEvent = 15;
inline constexpr int32_t kTrafficOpSegmentCount = 28;
inline constexpr int32_t kTrafficOpReadSegment = 29;
inline constexpr int32_t kTrafficOpCellLevels = 40;
// Op 28 counts the segments of the feed (set 1); op 29 answers one of them
// by index as a segment reply.

// Traffic levels of a link (the traffic codes of the route ahead).
inline constexpr int32_t kTrafficLevelSlow = 1;
inline constexpr int32_t kTrafficLevelJam = 2;
inline constexpr int32_t kTrafficLevelClosed = 3;
inline constexpr int32_t kTrafficLevelFree = 4;

// Failure codes of a call.
inline constexpr int32_t kTrafficLinkPending = -202;      // no answer within the time-out: ask again later
inline constexpr int32_t kTrafficLinkUnreachable = -203;  // no provider listening
inline constexpr int32_t kTrafficLinkBadReply = 204;      // a reply too short or not a reply record
inline constexpr int32_t kTrafficLinkBadArgument = 22;

// The provider's socket name in the runtime folder.
inline constexpr const char* kTrafficSocketName = "traffic.sock";

namespace plat {

struct TrafficLinkReply {
  int32_t status = 0;
  int32_t value = 0;
  std::vector<uint8_t> payload;
};

// Where the provider listens: "unix:PATH", or "tcp:PORT" on loopback. The
// default is the socket kTrafficSocketName in NAVI_RUNTIME_DIR (setting
// "traffic.address" or NAVI_TRAFFIC_ADDRESS overrides it).
PLAT_API std::string traffic_link_address();

// Sends one request record and reads the reply within timeout_ms in all
// (connecting, sending and reading). 0 with the reply filled, or a failure code.
PLAT_API int32_t traffic_link_call(const std::string& address, int32_t operation, int32_t set, int32_t index,
                                   int32_t argument, uint32_t timeout_ms, TrafficLinkReply* reply);

// Reads a reply record (header and payload) from bytes as they came: 0, or
// kTrafficLinkBadReply when the bytes are not one whole reply record.
PLAT_API int32_t traffic_link_parse_reply(const uint8_t* data, size_t size, TrafficLinkReply* reply);
// The link levels of a cell payload: pairs of (link, level), entries with a
// link below 1 or an unknown level left out.
PLAT_API void traffic_link_parse_levels(const uint8_t* data, size_t size,
                                        std::vector<std::pair<int32_t, int32_t>>* levels);

// A segment reply's payload: the segment record and its link; false when
// the payload is not exactly one segment reply or its link index is below 1.
PLAT_API bool traffic_link_parse_segment(const uint8_t* data, size_t size,
                                         uint8_t record[traffic_segment_reply::kRecordSize], int32_t* cell,
                                         int32_t* link);

// The record writers, shared by the provider and the tests.
PLAT_API void traffic_link_write_request(int32_t operation, int32_t set, int32_t index, int32_t argument,
                                         uint8_t out[traffic_request::kSize]);
PLAT_API void traffic_link_write_reply(int32_t status, int32_t value, const uint8_t* payload, size_t length,
                                       std::vector<uint8_t>* out);

}  // namespace plat
