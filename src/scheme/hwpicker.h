// The machine-variant selector "Hwpicker": a full-screen window with four
// buttons, one per machine scheme. A tap writes "SYSINFO.qvd" beside the
// program, sets "CLOSE_EVENT", shows the navigation window and ends; started
// with "ZMT_NAVI_INIT" it first waits for the running navigation program to
// end and starts it again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/handle.h"
#include "platform/message.h"

inline constexpr int HWPICKER_MAX_BUTTONS = 100;
inline constexpr int HWPICKER_FACES = 4;  // states 0 normal, 1 pressed, 2 released, 3 disabled
inline constexpr const char16_t* HWPICKER_TITLE = u"Machine_Select";
inline constexpr const char16_t* HWPICKER_CLASS = u"VARNOTH";
inline constexpr const char* HWPICKER_RESTART_ARG = "ZMT_NAVI_INIT";
inline constexpr uint32_t HWPICKER_DEVICE_REMOVE_COMPLETE = 0x8004;
inline constexpr plat::UINT HWPICKER_WM_DEVICECHANGE = 0x0219;
inline constexpr int HWPICKER_WINDOW_RETRIES = 51;

struct HwpickerButton {
  plat::HBITMAP faces[HWPICKER_FACES];  // a face may be empty
  int16_t left, top, right, bottom;     // right and bottom belong to the button
  uint8_t present;
  uint8_t state;
};

// The program's state (one process, one window).
struct HwpickerState {
  HwpickerButton buttons[HWPICKER_MAX_BUTTONS];
  int count = 0;
  void* instance = nullptr;
  plat::HWND window = nullptr;
  bool restart = false;
  std::string ownFolder;  // the program's folder, no trailing separator
  plat::Handle closeEvent = nullptr;
  int pressed = 0;
  int screenWidth = 0, screenHeight = 0;
  int probeCounter = 0;
  bool ending = false;
  // What the waits depend on; tests shorten them.
  const char* eventName = "CLOSE_EVENT";
  uint32_t windowRetryMs = 100;
  uint32_t windowShowDelayMs = 50;
};

// The one state, and its reset for tests.
HwpickerState& Hwpicker_State();
void Hwpicker_ResetState();

// True when the whole command line is "ZMT_NAVI_INIT" (without regard to case).
bool Hwpicker_IsRestartCommand(const char* command_line);

int Hwpicker_WinMain(void* instance, const char* command_line);
plat::LRESULT Hwpicker_WndProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
// Registers the class and creates the window (null when either fails).
plat::HWND Hwpicker_CreateWindow(void* instance);
void Hwpicker_OnCreate();
void Hwpicker_Paint(plat::HDC dc, int width, int height);
// The first button, in table order, that holds the point; -1 for none.
int Hwpicker_HitButton(int x, int y);
void Hwpicker_PressButton(int index);
void Hwpicker_ReleaseButton(int index);
void Hwpicker_ApplyChoice(int index);
// 1 when the 18-byte record was written beside the program, 0 when the file
// could not be written.
int Hwpicker_WriteSysInfo(const char* name, uint16_t kind);
// 0 while the card that holds the program answers, 1 when it is gone.
int Hwpicker_ProbeCard(const std::string& folder);
// The navigation program in restart mode: "<folder above NaviResFile>Varnoth.exe".
std::string Hwpicker_NavigationProgram(const std::string& own_folder);
