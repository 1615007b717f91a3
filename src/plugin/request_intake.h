// External requests on the engine window: the WM_COPYDATA intake and the
// hand-over by message 1257, re-tried by timer 19 while the engine is busy.
#pragma once

#include <cstdint>

#include "core/port_api.h"
#include "plugin/external_request.h"

inline constexpr uint32_t kMsgRequestHandOver = 1257;
inline constexpr uint32_t kMsgRequestParsed = 1258;
inline constexpr uint32_t kMsgRequestFailed = 1259;
inline constexpr uintptr_t kCopyDataEngineCommand = 0x9999;
inline constexpr uintptr_t kRequestTimer = 19;
inline constexpr uint32_t kRequestRetryMs = 5000;

struct TmqHcBaseApi;

// The engine's conversions, from a base service table (none without one), and
// from the one the registry holds.
TmqRequestServices tmq_plugin_RequestServicesOf(const TmqHcBaseApi* base);
TmqRequestServices tmq_plugin_RequestServices();
// The parsed request of the work record (null before Init).
TmqPluginRequest* tmq_plugin_Request();

// WM_COPYDATA: true when the message was taken (or dropped while one is
// pending); false leaves it to the engine.
bool tmq_plugin_TakeRequest(uintptr_t wParam, intptr_t lParam);
// Message 1257: hands the request over or re-arms timer 19.
void tmq_plugin_HandOverRequest();
void tmq_plugin_ArmRequestTimer();
