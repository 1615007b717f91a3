// The plug-in's sentence parser: standard NMEA sentences parsed with the
// positioning module's parsers, its own satellites-in-view parsing into a view
// that keeps GPS and BeiDou apart, the head unit's own sentences, and the
// hand-over of each position into the positioning input.
#pragma once

#include <cstdint>

#include "plugin/plugin_records.h"

struct TmqHcLocApi;
struct TmqHcBaseApi;

// What one parse works on.
struct TmqPluginGps {
  TmqHcLocApi* loc = nullptr;
  TmqPluginReceiver* receiver = nullptr;
  TmqPluginWork* work = nullptr;
  void* window = nullptr;             // the engine window told of each fix in replay mode
  const uint8_t* config = nullptr;    // HMI block 1
  const uint8_t* settings = nullptr;  // the settings record, for the user's satellite system
  uint8_t receiverMode = 0;
};

inline constexpr int kNmeaFieldCapacity = 40;  // 39 characters and the terminator

// The field after the index-th comma, at most 39 characters, up to the next
// comma or the end of the sentence; "0" when empty or missing.
void tmq_plugin_GetNmeaField(const char* sentence, int length, int index, char* out);

// One standard sentence of the receiver.
void tmq_plugin_ParseSentenceWith(TmqPluginGps* gps, const char* sentence, int length);
// One sentence of the head unit's own format ("#" lines); filtered: in sender
// mode parsed under the work record's lock without a hand-over.
void tmq_plugin_OnSentenceWith(TmqPluginGps* gps, const char* sentence, int length);
void tmq_plugin_OnSentenceFilteredWith(TmqPluginGps* gps, const char* sentence, int length);
// Pushes the receiver's position record and live view into the positioning input.
void tmq_plugin_QueuePositionWith(TmqPluginGps* gps, const TmqPluginReceiver* receiver, int copyFlag);

// The same entries with the argument lists of the plug-in's threads; the
// work record is the plug-in state's.
void tmq_plugin_ParseSentence(const char* sentence, int length, TmqHcLocApi* loc, TmqPluginReceiver* receiver,
                              TmqHcBaseApi* base, void* window, const uint8_t* config);
void tmq_plugin_OnSentence(const char* sentence, int length, TmqHcLocApi* loc, TmqPluginReceiver* receiver,
                           TmqHcBaseApi* base, void* window, const uint8_t* config);
void tmq_plugin_OnSentenceFiltered(const char* sentence, int length, TmqHcLocApi* loc, TmqPluginReceiver* receiver,
                                   TmqHcBaseApi* base, void* window, const uint8_t* config);
void tmq_plugin_QueuePosition(TmqPluginReceiver* receiver, const uint8_t* config, TmqHcLocApi* loc, void* window,
                              int copyFlag);

// Satellite-view pieces, exposed for the tests.
int16_t tmq_plugin_SatWord(const TmqSatBlock* view, int word);
void tmq_plugin_SetSatWord(TmqSatBlock* view, int word, int16_t value);
// Parses one GSV sentence into a list of view (kSatListGps / kSatListBeidou).
void tmq_plugin_ParseGsvBlock(const char* sentence, int length, TmqSatBlock* view, int list, uint8_t receiverMode);
// Cuts a list to its 12 strongest satellites and marks those in use.
void tmq_plugin_TrimSatellites(TmqSatBlock* view, int list, const TmqPluginReceiver* receiver, uint8_t receiverMode,
                               bool validFix);
void tmq_plugin_FinishSatellites(TmqPluginReceiver* receiver, uint8_t receiverMode);
// The synthesised view of a receiver without GSV sentences.
void tmq_plugin_FillSatelliteView(TmqPluginReceiver* receiver, TmqSatBlock* list);
// The head unit's own position sentence; '3' for an invalid one, else 0.
int tmq_plugin_ParsePositionSentence(const char* sentence, int length, TmqLocInput* position);
