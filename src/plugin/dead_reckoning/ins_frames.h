// Dead-reckoning sensor frames of the head unit's gyroscope and odometer box:
// 11-byte binary frames from its serial port, or "$FGDR" sentences inside the
// GPS stream. Each accepted frame becomes a sensor sample in positioning's
// input queue. The decoder's state is one process-wide record.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqHcLocApi;

namespace ins_frame {
inline constexpr int kSize = 11;
inline constexpr uint8_t kSync = 0xFF;        // bytes 0 and 1
inline constexpr int kFirstHigh = 2;          // first 12-bit value: byte 2 and the high nibble of 3
inline constexpr int kHeadingHigh = 3;        // heading: the low nibble of 3 and byte 4, 0.1 degree
inline constexpr int kHeadingLow = 4;
inline constexpr int kSeconds = 5;            // u16 big-endian
inline constexpr int kPulses = 7;             // u16 big-endian
inline constexpr int kFlags = 9;
inline constexpr int kCheck = 10;             // exclusive-or of bytes 2..9
inline constexpr uint8_t kFlagBit0 = 0x01;    // passed on as a sample field
inline constexpr uint8_t kFlagSave = 0x02;    // the box asks for the locator to be saved
inline constexpr uint8_t kFlagBit2 = 0x04;    // sample flag 8
inline constexpr uint8_t kFlagState = 0x10;   // with 0x20: the three-valued state
inline constexpr uint8_t kFlagState2 = 0x20;
inline constexpr uint8_t kFlagBit6 = 0x40;    // sample flag 0x20
inline constexpr int kFgdrBytes = 12;         // hexadecimal fields of a "$FGDR" sentence
// The 9-byte poll message sent to the box every 500 ms.
inline constexpr int kPollSize = 9;
inline constexpr uint8_t kPollHead[7] = {0x02, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
inline constexpr int kTextSize = 64;          // the readable copy of the last frame
}  // namespace ins_frame

// Sample fields behind the input record's header, by offset in its payload.
namespace ins_sample {
inline constexpr int kHeadingChange = 0;  // i32, 0.01 degree
inline constexpr int kZero = 4;           // i32
inline constexpr int kFirstValue = 8;     // i32
inline constexpr int kPulseChange = 12;   // i32
inline constexpr int kSeconds = 16;       // i32
inline constexpr int kInterval = 20;      // u32, counter change x 100
inline constexpr int kBit0 = 24;          // i16
inline constexpr int kFlags = 26;         // i16: 8 bit 2 or a pulse fault, 0x20 bit 6
inline constexpr int kState = 28;         // i16, 0..2
inline constexpr int16_t kFlagPulseFault = 0x8;
inline constexpr int16_t kFlagBit6 = 0x20;
}  // namespace ins_sample

// Results of tmq_plugin_DecodeDrFrame.
inline constexpr int kDrFramePushed = 0;
inline constexpr int kDrFrameNotPushed = 1;  // too short, or the first frame after a gap
inline constexpr int kDrFrameBadCheck = -1;

// Where the decoder's samples and save requests go (the plug-in's engine
// tables by default; tests put their own in).
struct TmqInsSink {
  TmqHcLocApi* loc = nullptr;
  void* window = nullptr;            // told of save requests by message 5024
  int16_t pulseFault = 0;            // the locator's pulse-fault word
  double pulseFactor = 0;            // from positioning's parameter block (0: no drop test)
};
inline constexpr uint32_t kMsgDrSave = 5024;

// Clears the decoder (no previous frame, counters, DR inactive).
void tmq_plugin_ResetInsDecoder();

// The bytes from the first 0xFF 0xFF pair to the end, or -1 without one; up
// to 11 of them go to frame, and *frameLength is 11 only for a whole frame.
int tmq_plugin_FindDrSync(const uint8_t* data, int length, uint8_t* frame, int* frameLength);
int tmq_plugin_DecodeDrFrame(const uint8_t* frame, int length, const TmqInsSink& sink);
// A "$FGDR" sentence: time, then twelve hexadecimal bytes of which the first
// eleven are a frame. The time x 1000 becomes *fixTime. Decoded as above;
// kDrFrameNotPushed when the sentence has too few fields.
int tmq_plugin_ParseFgdr(const char* text, int length, const TmqInsSink& sink, int32_t* fixTime);
// The index-th comma-separated field (0: "$FGDR") into out (size bytes, cut).
void tmq_plugin_GetFgdrField(const char* text, int length, int index, char* out, int size);
// Hexadecimal digits to a value; -1 for an empty text or another character.
int32_t tmq_plugin_HexToInt(const char* text);
// Keeps the readable copy of the frame, then decodes it: binary frames, or
// in log replay "$FGDR" text.
int tmq_plugin_FeedDrFrame(const uint8_t* data, int length, bool text, const TmqInsSink& sink, int32_t* fixTime);
// The last frame's text; false while a writer holds it.
bool tmq_plugin_CopyDrFrameText(char* out, size_t size);

// The poll message with the display record's value x 10 (0xFFFF when negative).
void tmq_plugin_BuildInsPoll(double value, uint8_t out[ins_frame::kPollSize]);

bool tmq_plugin_IsDrActive();
// Calls in a row while the vehicle stands (moves), or -1 (and the count
// restarts) otherwise.
int tmq_plugin_StandingCount();
int tmq_plugin_MovingCount();
void tmq_plugin_ClearStandstillCounts();
