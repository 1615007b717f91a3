// The host's online data service: the data engine's online block requests
// (records of request code 2001, one per sub-code) go to the local online
// server over the online link; the blocks it answers go into the data
// engine's cache and the map is drawn again. A service that is absent gives
// the data engine's refusal at once; one that does not answer within the
// link's time-out fails the request, and its keys may be asked for again.
//
// Reply body of a block request, little-endian: a 32-bit block count (at
// most kTmqOnlineMaxBlocks), then per block the 8-byte feature key, a 32-bit
// size and that many bytes. Size 4 says the service has no such block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dal/base.h"

inline constexpr int32_t kTmqOnlineBlockRequest = 2001;
inline constexpr uint32_t kTmqOnlineMaxBlocks = 32;
// Bytes of a request record on the wire (the engine's record without its callback word).
inline constexpr int32_t kTmqOnlineBlockRecordBytes = 420;

struct TmqOnlineBlock {
  TmqFeatureKey key{};
  const uint8_t* data = nullptr;
  int32_t size = 0;
};

// Reads a reply body; false for one that is not a reply (count or sizes
// beyond the body, bytes left over). The blocks point into the body.
bool tmq_hc_ParseOnlineBlocks(const uint8_t* body, size_t size, std::vector<TmqOnlineBlock>* out);
// Appends a reply body for the blocks.
void tmq_hc_WriteOnlineBlocks(std::vector<uint8_t>* out, const std::vector<TmqOnlineBlock>& blocks);

// Starts the service when the run asks for online data (setting config.online
// 1; online.socket names the socket): the received-data table is opened with
// it (core option 0). 0, 1 when the run does not ask for it, else the
// option's status.
int tmq_hc_StartOnlineData();
void tmq_hc_StopOnlineData();
// Requests sent, and those answered, failed or refused, since the start.
struct TmqOnlineDataCounts {
  int32_t sent = 0;
  int32_t answered = 0;
  int32_t failed = 0;
  int32_t refused = 0;
};
TmqOnlineDataCounts tmq_hc_OnlineDataCounts();
