// The unattended lane-guidance screenshot run: the routes of a route file are
// driven one by one in the simulated drive; when the junction view comes up
// the map is photographed, the prompt text spoken so far is logged beside it
// ("LaneCopyScreen\LaneTestLog.xls" under the data root) and the drive stops.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kHmiLaneFolder = "LaneCopyScreen";
inline constexpr const char* kHmiLaneLog = "LaneTestLog.xls";
inline constexpr const char* kHmiLaneRouteFile = "RPParams.qvd";

// A piece of a voice prompt handed to the prompt-text host callback.
struct TmqPromptPiece {
  int32_t type;          // 1..3: a chime
  const char16_t* text;  // or null
  int32_t phrase;        // phrase id when there is no text; -1 none
};

struct TmqLaneTestState;

// What the run asks of the modules and pages; a null word is skipped (a
// count or a planning result reads as 0 routes or a failure).
struct TmqLaneTestServices {
  // The voice module's text of a phrase (slot 7), or null.
  const char16_t* (*phraseText)(int32_t phrase);
  // Installs tmq_hmi_CollectPromptText as the prompt-text host callback.
  void (*installPromptCollector)();
  void (*closePages)();
  void (*resetForTest)();
  // Clears bit 0 of the simulated-drive parameters.
  void (*clearSimulationBit)();
  // Routes of the route file (planner slot 43).
  int32_t (*routeCount)();
  // Plans stored route index, filling the state's route name and location codes; 0 on success.
  int (*planTestRoute)(int32_t index, TmqLaneTestState* state);
  // Opens the simulated-drive page "A5" and redraws.
  void (*openSimulatedDrive)();
  // The screen size, the prompt drawn across the map (font 28, alignment 3).
  void (*drawPrompt)(const char16_t* text, const int16_t area[4]);
  // 1 while the junction view is shown.
  int (*junctionViewShown)();
  // Presses the page's "btnStop".
  void (*pressStop)();
};
TmqLaneTestServices& tmq_hmi_LaneTestServices();

struct TmqLaneTestState {
  bool running;
  int32_t routeIndex;  // -1 before the first
  std::string routeFile;
  std::string routeName, startCode, endCode;  // GBK
  std::u16string prompt;
  bool logHeaderWritten;
};
TmqLaneTestState& tmq_hmi_LaneTestState();
void tmq_hmi_ResetLaneTest();

// Configuration byte +1270: bit 0 the 3-D case run, bit 1 the lane run.
inline constexpr int kHmiScreenshotTests = 1270;
void tmq_hmi_RunScreenshotTests(const uint8_t* config);
void tmq_hmi_StartLaneScreenshotTest(const uint8_t* config);
// Next route of the run (also when the simulated drive stops); nothing without a run.
void tmq_hmi_OpenSimulatedDrive(const uint8_t* config);
// After each simulated-drive frame.
void tmq_hmi_LaneScreenshotTest(const uint8_t* config);

// The prompt-text host callback during the run: collects the text, never speaks (0).
int tmq_hmi_CollectPromptText(const TmqPromptPiece* pieces, int32_t count);
// "<route file>-<route name>.bmp"; empty when the route name would leave the output folder.
std::string tmq_hmi_LanePictureName(const TmqLaneTestState& state);
// Appends the current route's line (the header first in a run); 0 on success.
int tmq_hmi_AppendLaneTestLog(const uint8_t* config, const std::string& pictureName);
