// The HMI's answers to the map view's questions at fixed points of every
// frame: where the map area and the vehicle lie (the view layout), what to draw
// over a frame of the linked window, the sky band of the 3-D view, which map
// items to skip, how to draw result pins, the map's events and the debug
// markers. At start-up the thirteen callback words go to the host record,
// which writes them into the map's host callback record.
#pragma once

#include <cstdint>

#include "core/api_tables.h"
#include "tile/module.h"

inline constexpr int kHmiMapCallbackWords = 13;

// The view-status record the map hands to the view layout.
struct TmqMapViewStatus {
  uint32_t flags;  // bit 4: a layout is needed
  uint32_t mode;   // see the kViewMode* fields
};
inline constexpr uint32_t kViewStatusLayout = 1u << 4;
inline constexpr int kViewModeBrowseShift = 2;
inline constexpr int kViewModeKindShift = 4;
inline constexpr int kViewModeLayoutShift = 9;
inline constexpr uint32_t kViewModeSplit = 1u << 15;
inline constexpr int kViewModeLevelShift = 16;
inline constexpr uint32_t kViewModeStyleSwitch = 1u << 21;

// The display-parameter record the view layout adjusts.
struct TmqMapDisplayParams {
  uint32_t styleCode;
  uint32_t flags;
  uint32_t count;
  struct {
    int32_t number;
    int16_t first, second;
  } entries[3];
  uint32_t extra;       // bits 0-1: the fine-detail level
  uint32_t cameraWord;  // copied into a split camera with a negative pitch
};

// The 3-D camera record of the view layout.
struct TmqMapCamera {
  int32_t pitch;
  int32_t height;
  int32_t offset;
  uint32_t flags;  // 0x800 split view, bit 12 from the configuration, bits 13-14 form, class from bit 17
  int32_t value;
  uint32_t paramsWord;
  int16_t scale;
};
inline constexpr uint32_t kCameraSplit = 0x800;
inline constexpr uint32_t kCameraConfigBit = 0x1000;
inline constexpr int kCameraFormShift = 13;
inline constexpr int kCameraClassShift = 17;

// A positioning candidate and a candidate road of the debug markers.
struct TmqMatchDebugCandidate {
  int32_t id;
  int32_t heading;        // degrees anticlockwise from east
  int32_t secondHeading;  // of the second point
};

int tmq_hmi_MapViewLayout(TmqMapViewStatus* status, TmqHcMapViewBlock* rects, TmqMapDisplayParams* params,
                          TmqMapCamera* camera);
int tmq_hmi_DrawLinkedWindowOverlays(const TmqHcMapViewBlock* view, int surface);
// rect: left, top, right, bottom of the band.
int tmq_hmi_DrawSkyBand(const int16_t* rect, const void* extra, const int16_t* touchPoint, int surface);
int tmq_hmi_MapDrawFilter(intptr_t itemCode);
// The map's event word (type, value and two words the HMI does not read).
int tmq_hmi_OnMapEvent(int type, intptr_t value, intptr_t, intptr_t);
void tmq_hmi_DrawMatchDebug(const TmqMatchDebugCandidate* candidate, const int16_t* point, const int16_t* point2,
                            int skip, int matched, int surface);
void tmq_hmi_DrawRoadDebug(int32_t road, const int16_t* point, int good, int surface);
// point: x in the low 16 bits, y in the high 16 bits.
int tmq_hmi_DrawResultPin(intptr_t item, int32_t screenPoint, int32_t index, int surface);

// The map module's form of the view-layout call: the scale and packed mode
// word, its view block, its display record (left alone) and its host view
// block. Lays the view out on every call with a display-parameter record of
// its own, which the 3-D detail rule and the plug-in read.
int tmq_hmi_MapViewLayoutHook(uint32_t* pair, TmqHcMapViewBlock* view, void* display, int32_t* hostView, int catalog);

// The thirteen callback words in the host record's order, in the forms the
// map module calls (the debug markers only with the configuration's debug
// byte). The map's position 16 is its address-book place filter, whose form
// (index, entry) carries no screen point: the result-pin word stays empty.
void tmq_hmi_BuildMapCallbacks(TmqProc words[kHmiMapCallbackWords]);
// Start-up: hands the words to the host record. 0, or the host's error.
int tmq_hmi_RegisterMapCallbacks();
