// Link levels of the traffic provider by road-network cell, as the map and the
// route planner read them. The provider is asked through the traffic link
// (platform/traffic_link.h); a cell's answer is kept a few seconds, and after a
// provider that is not there or too slow no call is made for a while, so a
// frame or a route search never waits on it more than one short time-out.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TmqTrafficLinkLevels = std::vector<std::pair<int32_t, int32_t>>;  // (link, kTrafficLevel*), by link

// The levels of a cell's links: 0, or the link's failure code (the last
// levels of the cell stay usable while they are fresh).
int32_t tmq_traffic_CellLevels(int32_t cellId, TmqTrafficLinkLevels* out);
// Whether the last call reached the provider.
bool tmq_traffic_SourceReached();
// Points the source at another provider address (empty: the default) and
// forgets every kept answer; ms of keeping answers and of holding off after a failure.
void tmq_traffic_ConfigureSource(const std::string& address, uint32_t timeoutMs, uint32_t keepMs, uint32_t holdOffMs);

// The condition code of the traffic lines drawn for a level (the traffic rules
// 10011 + condition of the style: free, slow, jam and closed).
int32_t tmq_traffic_LevelCondition(int32_t level);
// The planner's traffic word of a link at a level: the speed measured for the
// link's road class (bits 0-6, km/h), the state (bits 7-9) and the class (bits 29-31).
uint32_t tmq_traffic_LevelWord(int32_t level, int32_t roadClass, int32_t classSpeed);
