// The on-map debug report of the dead-reckoning values: a column of text
// lines drawn over the map page's frame, and a mark at the reckoned position.
// A hidden keyword code switches it on and off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The report's box: the first line's area, and the step to the next line.
namespace dr_report {
inline constexpr int kLeft = 245, kTop = 5, kRight = 700, kBottom = 35;
inline constexpr int kLineStep = 30;
inline constexpr uint32_t kColour = 0xFF0000FF;
inline constexpr uint32_t kBackground = 0;
inline constexpr int32_t kTextSize = 28;
inline constexpr uint32_t kTextFlags = 2;  // centred vertically
inline constexpr int kScreenWindow = -1023;
inline constexpr int32_t kMarkPicture = 5792000;
inline constexpr int kFrameTextSize = 64;
}  // namespace dr_report

// The values the report shows.
struct TmqDrReportValues {
  int hour = 0, minute = 0, second = 0;  // local time of the last GPS record
  double yaw = 0;                        // gyroscope turn
  int tilt = 0;
  int pulses = 0;             // odometer pulses
  bool pulseLearned = false;  // odometer learning usable
  double pulseValue = 0;
  bool angleLearned = false;  // gyroscope learning usable
  double angleValue = 0;
  int reversing = 0;  // 1 while the car reverses
  double reckonedAngle = 0;
  double roadAngle = 0;
  int32_t reckonedX = 0, reckonedY = 0;            // the reckoned position, map units
  char frameText[dr_report::kFrameTextSize] = {};  // the last sensor frame, readable
};

// The overlay switch (16-bit): 0 hides the report.
int16_t tmq_plugin_DrOverlay();
void tmq_plugin_SetDrOverlay(int16_t value);
// Toggles the switch 0 <-> 1; answers the new value.
int16_t tmq_plugin_ToggleDrOverlay();

// The report's lines for the values, in drawing order.
std::vector<std::u16string> tmq_plugin_DrReportLines(const TmqDrReportValues& values);
// The values now: positioning's parameter copy, the fix-status display
// record, the last GPS record's time and the last sensor frame.
TmqDrReportValues tmq_plugin_DrReportValues();

// Draws the report on the screen window when the switch is on, the map page
// is up and the top page has its map area; 1 when it drew.
int tmq_plugin_DrTextReport();
