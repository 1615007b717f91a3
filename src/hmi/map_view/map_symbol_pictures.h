// The map module's own symbols (the route markers and the road notices) as
// pictures of the display resource set: the symbol set the map pages hand to
// the module, and the picture service that answers its symbol requests.
#pragma once

#include <cstdint>

struct TmqHcMapDrawRequest;
struct TmqHcMapPictureInfo;
struct TmqHcMapSymbolSet;

// Picture ids of the symbols (the day and the night set hold each).
inline constexpr int32_t kPictureMarkerFirst = 4602000;   // route markers of kind 1, 2 and any other
inline constexpr int32_t kPictureNoticeObject = 4605000;  // an object ahead
inline constexpr int32_t kPictureNoticeAnnounced = 4606000;
inline constexpr int32_t kPictureNoticeCamera = 4607000;
inline constexpr int32_t kPictureNoticeMarker = 4608000;  // the notice being shown
inline constexpr int32_t kPictureOftenUsed = 4609000;     // a frequently used place
inline constexpr int32_t kPictureIdStep = 1000;

// The symbol set of the map pages.
TmqHcMapSymbolSet tmq_hmi_MapSymbolSet();
// The map module's picture service: symbol requests (kind 0) answered from the
// picture service of the resource set, the colour key transparent; -1 for any
// other request or a picture that is missing or damaged.
int tmq_hmi_MapSymbolPicture(const TmqHcMapDrawRequest* request, int mode, TmqHcMapPictureInfo* info);
// Hands the symbol set and the picture service to the map module.
void tmq_hmi_JoinMapSymbols();
