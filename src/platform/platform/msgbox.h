// Message boxes. Headless (and for tests) a box is not shown: its text is
// recorded, and it answers the configured button (IDOK unless set through
// msgbox_set_answer or NAVI_MSGBOX_ANSWER). With the SDL display it is shown
// as a modal SDL message box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/message.h"

namespace plat {

// Button sets (low 4 bits of the type).
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  int answer = 0;
};

// Shows (or records) a box and returns the button chosen.
PLAT_API int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// The answer headless boxes give; 0 restores the default (IDOK, or the value of
// NAVI_MSGBOX_ANSWER).
PLAT_API void msgbox_set_answer(int answer);
// Forces recording instead of showing even with the SDL display.
PLAT_API void msgbox_set_headless(bool headless);
// Boxes recorded since the last clear, oldest first.
PLAT_API std::vector<MessageBoxRecord> msgbox_records();
PLAT_API void msgbox_clear_records();

}  // namespace plat
