// What the start-up and the window's message handler hand to the HMI
// commands: external command records (WM_COPYDATA), hardware keys, the
// position event, the HMI timer, the one-key messages, the renderer's frames,
// the life-cycle stages and the map view's host callbacks. The HMI commands fill the table
// (tmq_hmi_FillHmiHooks); a null word leaves the message to the window and
// the stage to the shell.
#pragma once

#include <cstdint>

struct TmqHmiHooks {
  intptr_t (*onCopyData)(uintptr_t wParam, const void* copyData);  // lParam of WM_COPYDATA
  int (*mapHardwareKey)(uintptr_t key, intptr_t lParam);           // 1 when it took the key
  intptr_t (*onTimer)(uintptr_t timerId);                          // WM_TIMER: 0 handled, 1 default
  intptr_t (*onPositionEvent)();                                   // message base+6
  void (*onOneKeyMessage)(int message);                            // WM_USER+234 or +235
  void (*onFrameDrawn)();                                          // after every frame of the renderer
  void (*saveSettings)();                                          // the settings record written now
  // What the HMI keeps unwritten (settings marked for the timer's write, the
  // track being recorded) written now: the process is about to end at once.
  void (*savePending)();
  // A life-cycle stage (11, 19, 20, 21, 22) at the point the shell hands it
  // over; stage 19 comes twice, before (step 0) and after (step 1) the
  // data-update check, and with deferred loading stage 20 comes once more
  // at its end (step 1).
  void (*onStage)(int stage, int step);
  int (*registerMapCallbacks)();  // start-up stage 7: the map-view host callbacks; 0 on success
  // The next-character prediction: its cache size from the configuration
  // (KiB, 0 turns it off; stage 13), and the corpus the porting layer loads
  // at start (non-zero when loaded) and frees at shutdown; when the corpus
  // does not load, the table file in its place (0 when loaded).
  void (*setPredictionCache)(int32_t kib);
  int32_t (*loadNextCharTable)(const char* path);
  void (*freeNextCharTable)();
  int32_t (*loadPredictTable)(const char* path);
  void (*freePredictTable)();
  // The size of the thematic data block the data blocks reserve when the
  // configuration asks for thematic data (0: none).
  uint32_t (*thematicDataSize)(const uint8_t* config);
  // Before a refreshed window reaches the screen: the refreshed area (left,
  // top, right, bottom, inclusive) and the window, whose pixels the HMI may
  // still change (the handwriting pad keeps its pending strokes there).
  void (*onScreenRefreshed)(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t window);
};

// The table (filled once, on first use).
const TmqHmiHooks* tmq_hc_HmiHooks();

// The HMI commands' filler.
void tmq_hmi_FillHmiHooks(TmqHmiHooks* hooks);
