// The traffic-information provider of the traffic link: the provider object
// the host registers for the route-following events module (option 8), each
// of its operations one request record to the traffic server and its reply
// (platform/traffic_link.h). A server that is not there or too slow makes an
// operation fail with the link's failure code within the time-out; a count
// that cannot be had is 0, so the module reads nothing.
#pragma once

#include <cstdint>
#include <string>

#include "guide/traffic/traffic_module.h"

// The provider (one for the process).
TmqTrafficProvider* tmq_traffic_LinkProvider();
// Points the provider at another server address (empty: the link's default)
// with a time-out for each operation.
void tmq_traffic_ConfigureLinkProvider(const std::string& address, uint32_t timeoutMs);
