// The handwriting pad of the handwriting keyboard: pen points in a buffer of
// 512 pairs, the strokes drawn as they are written, and recognition of the
// whole input some time after the pen was lifted. The first usable candidate
// is typed at once; the others go to the candidate row.
#pragma once

#include <cstdint>

#include "ui/model.h"

namespace hmi_pad {
inline constexpr int kBufferPairs = 512;
inline constexpr int kPenEntries = 510;  // entries the pen may fill; then a stroke end and the input end
inline constexpr int kMaxStrokes = 20;   // strokes handed to the recogniser
inline constexpr int kMaxResultCodes = 1023;
inline constexpr int16_t kStrokeEnd = -1, kInputEnd = -2;
enum State : uint8_t { kWriting = 1, kWaiting = 2, kIdle = 3 };
enum Kind : int32_t { kPenPoint = 1, kStrokeEndKind = 2, kInputEndKind = 3 };
inline constexpr uint32_t kPadWidget = 2012266;  // "imgHWPanel"
inline constexpr uint32_t kPadLayer = 2013027;   // "HandWrite"
inline constexpr uintptr_t kRecognitionTimer = 5;
// Configuration bytes.
inline constexpr int kConfMargin = 1227;
inline constexpr int kConfRecognitionDelay = 470;  // 16-bit, milliseconds
inline constexpr int32_t kDefaultMargin = 5;
inline constexpr int32_t kSmoothingDistance = 5;  // without smoothing, closer points are dropped
inline constexpr int32_t kDotRadius = 2;
// The recogniser's class mask and options for the pad.
inline constexpr uint16_t kClassMask = 511, kOptions = 17;
// Plug-in hooks: every pen point first (0: handled), and the stroke drawing (0: drawn by the plug-in).
inline constexpr int32_t kHookPadPoint = 28, kHookPadDraw = 36;
}  // namespace hmi_pad

// What the pad needs of the platform and the page on top. Every member may
// be null: the step is then left out. tmq_hmi_SetupHandwritingPad fills them
// from the widget toolkit, the configuration and the main window.
struct TmqPadServices {
  void (*startTimer)(uint32_t ms, void (*fire)());  // platform timer 5, one-shot
  void (*killTimer)();
  uint32_t delayMs;       // configuration byte 470
  uint8_t smoothing;      // 1: each point is averaged with the two before it
  int32_t samplingStep;   // > 0: only every step-th pen move is kept
  void (*scalePoint)(int32_t* x, int32_t* y);  // the touch resolution's scaling
  int (*pluginPoint)(int32_t x, int32_t y);    // 0: the plug-in took the point
  int (*pluginDraw)();                          // 0: the plug-in draws the strokes
  // Drawing on the main window: begin gives 0 when there is nothing to draw on.
  int (*beginDraw)();
  void (*drawLine)(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void (*drawDot)(int32_t x, int32_t y);  // filled, x-2..x+2, y-2..y+2
  void (*endDraw)();
  // The recogniser (tmq_hwr_Recognize unless replaced).
  const uint16_t* (*recognize)(void* context, uint16_t classMask, uint16_t options, const int16_t* points);
  int (*dropDownOpen)();   // a history drop-down is open
  int (*padLayerShown)();  // the layer "HandWrite" is shown
};

TmqPadServices& tmq_hmi_PadServices();
// All members null but the recogniser.
void tmq_hmi_ResetPadServices();

// The recogniser's context block.
uint32_t tmq_hmi_GetHwrContextSize();
int32_t tmq_hmi_OpenHwr();
void tmq_hmi_CloseHwr();

// The pad's platform timer, touch scaling and the page tests it asks for.
void tmq_hmi_JoinPadPlatform();
// The input pages' set-up: margin, the pad rectangle, the pen handlers.
void tmq_hmi_SetupHandwritingPad();
int32_t tmq_hmi_OnPadPenDown(int32_t x, int32_t y);
int32_t tmq_hmi_OnPadPenMove(int32_t x, int32_t y);
int32_t tmq_hmi_OnPadPenUp(int32_t x, int32_t y);
// The pad widget's input handler: touches go to the pen handlers.
int32_t tmq_hmi_PadOnInput(TmqUiHandle pad, const TmqUiEvent* event);
void tmq_hmi_ResetHandwritingPad();
void tmq_hmi_ClearPad();
void tmq_hmi_AddPadPoint(int32_t x, int32_t y);
void tmq_hmi_DrawPadStrokes();
// Draws all the strokes written so far again, over a page drawn since:
// the input pages call it after drawing.
void tmq_hmi_RedrawPadStrokes();
// The recognition timer's callback.
void tmq_hmi_OnRecognitionTimer();
void tmq_hmi_RecognizePad();
// The recogniser's zero-terminated codes for the buffer (at most 1023), or null.
const uint16_t* tmq_hmi_RecognizeStrokes();

int32_t tmq_hmi_GetPadPointCount();
// Entry i of the buffer (0..511); (-2, -2) outside it.
void tmq_hmi_GetPadPoint(int32_t i, int16_t* x, int16_t* y);
int32_t tmq_hmi_GetPadPointKind(int32_t i);

// Copies the screen rectangle (inclusive corners) into the pixel buffer of
// the surface, a drawing window (16-bit rows of the window's width; the part
// outside the screen or the window is left out); 1 when it copied.
int32_t tmq_hmi_CaptureScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t surface);
// The screen-refresh callback's test: the pad rectangle to keep, when the
// pad's strokes are pending and the rectangle intersects the refreshed area.
int32_t tmq_hmi_PadRectToKeep(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t out[4]);
// The screen-refresh callback's pad part: keeps the pending strokes of the
// pad in the refreshed surface; 1 when it copied.
int32_t tmq_hmi_OnScreenRefreshed(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t surface);
