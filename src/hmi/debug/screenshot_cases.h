// The unattended 3-D screenshot run: a tab-separated case list on the
// storage card ("3DCopyScreenCase\3DCopyScreen.xls" under the data root, GBK
// text, a header line with "案例编号"), each case a location shown in 3-D at
// a scale and a time of day, photographed from six headings.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kHmiCaseFolder = "3DCopyScreenCase";
inline constexpr const char* kHmiCaseFile = "3DCopyScreen.xls";
inline constexpr const char* kHmiCaseOutput = "OutPut";
inline constexpr int kHmiCaseLineMaximum = 1023;
inline constexpr int kHmiCaseHeadings = 6;  // 0, 60, .. 300 degrees

struct TmqScreenshotCase {
  std::string number;    // names the pictures "<number>_<1..6>.bmp"
  int scaleLevel;        // "1:25" 0, "1:50" 1, "1:100" 2, else 3
  int dayNight;          // 1 day, 2 night, 0 leaves the choice
  std::string location;  // location code
};

// What a run asks of the map and the pages; a null word is skipped.
struct TmqScreenshotCaseServices {
  void (*resetForTest)();
  int (*centreOn)(const char* locationCode);  // map slot 56
  int (*setViewKind)(int kind);               // slot 13, 2: 3-D
  int (*setScaleLevel)(int level);            // slot 31
  int (*setDayNight)(int mode);               // slot 20
  int (*setHeading)(int degrees);             // bits 11..19 of mode word 2 (slots 2 and 3)
  void (*redraw)();
};
TmqScreenshotCaseServices& tmq_hmi_ScreenshotCaseServices();

// Whether a line (GBK) is the case list's header.
bool tmq_hmi_IsCaseHeader(const std::string& line);
// One case line: case number, scale, day or night, location code, split at
// tabs; false for a line without enough fields or a case number that is not
// a plain file name.
bool tmq_hmi_ParseScreenshotCase(const std::string& line, TmqScreenshotCase* out);
// The run: 0 without the case file, -1 without the header, else the number of cases shot.
int tmq_hmi_Run3DScreenshotCases(const uint8_t* config);
