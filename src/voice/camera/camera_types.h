// Records shared by the camera sources: a decoded camera record, the camera
// notice handed to route following, the phrase entries of a spoken notice,
// the vehicle's state for one fix and the services the sources call out to
// (voice queue, phrase texts, road class, route marks), which the voice
// module and route following fill in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/voice_types.h"

// One camera of the grid-form table, decoded (XOR with the key undone).
struct TmqCameraRecord {
  uint32_t id = 0;
  int32_t second = 0;  // unused in the file; the candidates keep their route mark here
  int16_t heading1 = 0, heading2 = 0;
  uint32_t limitWord = 0;  // bits 0-23 limit km/h, bits 24-31 truck limit km/h
  int32_t kind = 0;
  int32_t approachX = 0, approachY = 0;
  int32_t cameraX = 0, cameraY = 0;

  int32_t limit() const { return static_cast<int32_t>(limitWord & 0xFFFFFFu); }
  int32_t truckLimit() const { return static_cast<int32_t>(limitWord >> 24); }
  bool samePoint(const TmqCameraRecord& o) const { return cameraX == o.cameraX && cameraY == o.cameraY; }
};

// The camera notice for route following (and the user-camera store).
struct TmqCameraNotice {
  int32_t kind = 0;
  int32_t x = 0, y = 0;
  int32_t truckLimit = 0;
  int32_t heading = 0;
  int32_t limit = 0;
  uint32_t distanceWord = 0;  // bits 0-15 distance ahead (m), bits 16-31 approach or section length (m)
  uint8_t sectionState = 0;
  int32_t sectionExtra = 0;
  uint8_t shown = 0;
  int32_t approachX = 0, approachY = 0;
  int32_t cameraX = 0, cameraY = 0;
  int32_t endX = 0, endY = 0;

  int32_t distance() const { return static_cast<int32_t>(distanceWord & 0xFFFFu); }
  int32_t length() const { return static_cast<int32_t>(distanceWord >> 16); }
};

// One entry of a spoken notice, in the layout of the voice queue's phrase
// codes: mode (1 text, 0 recorded clip), item kind (0 phrase id, 1 text),
// the optional byte and the value (phrase id, or the text).
struct TmqCameraPhrase {
  uint16_t mode = 0;
  uint8_t itemKind = 0;
  uint8_t optional = 0;
  int32_t id = -1;
  const char16_t* text = nullptr;
};

// The voice queue's phrase code of one notice entry: its text when it has
// one, else its phrase id.
inline TmqPhraseCode tmq_voice_PhraseCodeOf(const TmqCameraPhrase& p) {
  return p.text != nullptr ? TmqPhraseCode{p.mode, TMQ_ITEM_TEXT, p.optional, reinterpret_cast<intptr_t>(p.text)}
                           : TmqPhraseCode{p.mode, TMQ_ITEM_PHRASE_ID, p.optional, p.id};
}

// Prompt kind of camera notices in the voice queue.
inline constexpr int32_t kCameraPromptKind = 5;

// The services the camera sources use. Every pointer may be null: no voice
// queue answers "cannot play", no phrase text is an empty text, no road
// class is class and attribute -1, no route marker leaves every candidate
// unmarked.
struct TmqCameraServices {
  void* context = nullptr;
  // Whether a prompt of `kind` may be queued now (1) or not (0).
  int (*canPlay)(void* context, int32_t kind, int32_t mode) = nullptr;
  // 1 when the voice module speaks texts rather than recorded clips.
  int (*isTextMode)(void* context) = nullptr;
  // The text of a phrase id into `buffer` (capacity in characters, terminated);
  // the number of characters, or -1 when the phrase has none.
  int (*phraseText)(void* context, int32_t id, char16_t* buffer, int32_t capacity) = nullptr;
  // Road class (bits 12-15 of the attribute word) and second attribute (bits
  // 8-11) of a link; 0 on success.
  int (*linkClass)(void* context, int32_t linkIndex, int32_t cellId, int32_t* roadClass, int32_t* attribute) = nullptr;
  // Sets `second` to 1 on each candidate that lies on the route within `reach`
  // metres ahead of the vehicle.
  void (*markOnRoute)(void* context, TmqCameraRecord* candidates, int32_t count, int32_t reach) = nullptr;
  // The route module's flag word (bit 0x400: over-speed words in camera notices).
  uint32_t (*routeFlags)(void* context) = nullptr;
  // 1 while the engine runs a catalogue route.
  int (*catalogMode)(void* context) = nullptr;
  // The point projected onto the route within `radius` metres: 0 with `out`
  // set, else the projection's error.
  int (*projectOntoRoute)(void* context, int32_t x, int32_t y, int32_t radius, int32_t* outX, int32_t* outY) = nullptr;
};

// Route module flag: the over-speed words follow the current speed.
inline constexpr uint32_t kRouteFlagOverSpeedWords = 0x400;

// Route-following option words (word 0 and word 3).
inline constexpr uint32_t kOptionAllCameraKinds = 0x40;
inline constexpr uint32_t kOptionCameraNotices = 0x80;
inline constexpr uint32_t kOptionTruckLimits = 0x40;      // word 3
inline constexpr uint32_t kOptionOverSpeedWords = 0x400;  // word 4

// The vehicle for one fix, as positioning and route planning report it.
struct TmqCameraFix {
  int32_t x = 0, y = 0;
  int16_t heading = 0;       // matched heading, degrees anticlockwise from east
  int32_t matchedSpeed = 0;  // metres per hour
  int32_t gpsSpeed = 0;      // knots x 3600 (tmq_hc_loc_GetSpeed)
  int8_t runMode = 0;        // 0 driving, 1 walking, 2 simulated drive
  int32_t matchClass = 0;    // 0 no position, 1 on a road link, 2-7 off the road
  int32_t linkIndex = -1;    // matched link, -1 none
  int32_t cellId = 0;
  bool gpsUsable = false;
  bool auxFlag = false;  // dead reckoning: the notices stay silent
  bool routePresent = false;
  int32_t routeDriven = 0;      // metres driven along the route (its length less what remains)
  int32_t routeRemaining = -1;  // metres of the route left, -1 unknown
  int32_t utcTime = 0;          // time of day of the last GPS fix, hhmmss
  int32_t fixStatus = -1;       // positioning's fix status, -1 none
};

// Reads the vehicle of the current fix from the location module (and the
// route's presence from `routePresent`).
void tmq_voice_ReadCameraFix(TmqCameraFix* fix, bool routePresent);

// Services wired to the location module's road class; the voice queue and
// route marks stay empty until their modules fill them in.
TmqCameraServices tmq_voice_DefaultCameraServices();
