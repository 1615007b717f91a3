// Message boxes: recorded and answered from configuration when headless, shown
// as SDL message boxes with the interactive display.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/config.h"
#include "platform/script.h"
#include "ui/ui_internal.h"

namespace plat::ui {
namespace {

// Answers message boxes and keeps a record of each one. MessageBox first works out a configured
// answer, then lets show_sdl replace it with the button pressed, but only when the display is
// interactive and headless mode is not forced. The outcome goes to the journal when one is active
// and then to the record list. The msgbox_ functions set the answer and the mode beforehand and
// read or clear the records afterwards. All of them share this one state, and every access to it
// happens under mu.
struct BoxState {
  std::mutex mu;
  // Zero means unset, so configured_answer moves on to the environment variable and then to IDOK.
  int answer = 0;
  bool force_headless = false;
  std::vector<MessageBoxRecord> records;
};

BoxState& bs() {
  // Allocated once and never deleted, so the mutex and the records stay usable even while static
  // objects are being destroyed at exit.
  static BoxState* state = new BoxState;
  return *state;
}

// Reads the shared answer without locking, so the caller must hold bs().mu, as MessageBox does.
int configured_answer() {
  if (bs().answer) return bs().answer;
  const char* e = std::getenv("NAVI_MSGBOX_ANSWER");
  if (e) {
    char* end = nullptr;
    long v = std::strtol(e, &end, 10);
    // The whole string must be one number in range. With the Win32 values IDOK 1 and IDNO 7, "6"
    // is accepted, while "6x", "8" and an empty string fall through to IDOK.
    if (end != e && *end == 0 && v >= IDOK && v <= IDNO) return static_cast<int>(v);
  }
  return IDOK;
}

// Shows the box with SDL; 0 when that is not possible.
int show_sdl(const std::u16string& text, const std::u16string& caption, UINT type) {
  struct Button { int id; const char* label; };
  std::vector<Button> buttons;
  // The low four bits pick the button set and the next four the icon. With the Win32 values,
  // MB_YESNO | MB_ICONERROR is 0x14: 0x14 & 0xF is 4, giving Yes and No, and 0x14 & 0xF0 is 0x10,
  // giving the error icon.
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
  }
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    SDL_MessageBoxButtonData b{};
    b.buttonid = buttons[i].id;
    b.text = buttons[i].label;
    if (i == 0) b.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    data.push_back(b);
  }
  // The box keeps only raw pointers into these strings and into data, so they must live until
  // SDL_ShowMessageBox returns.
  const std::string t = plat::utf16_to_utf8(text), c = plat::utf16_to_utf8(caption);
  SDL_MessageBoxData box{};
  box.flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
              : (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
  box.title = c.c_str();
  box.message = t.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int chosen = 0;
  // Button ids are positive, so a failed call or a box closed without a choice becomes 0, and
  // MessageBox keeps its configured answer.
  if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen <= 0) return 0;
  return chosen;
}

}  // namespace
}  // namespace plat::ui

namespace plat {
using namespace plat::ui;

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  MessageBoxRecord r;
  r.owner = owner;
  r.text = to_u16(text);
  r.caption = to_u16(caption);
  r.type = type;
  bool headless;
  {
    // The lock covers only the reading of settings. Holding it while the modal box is open would
    // block every other msgbox_ call until the user answered.
    std::lock_guard<std::mutex> lock(bs().mu);
    headless = bs().force_headless;
    r.answer = configured_answer();
  }
  if (!headless && display_interactive()) {
    if (int chosen = show_sdl(r.text, r.caption, type)) r.answer = chosen;
  }
  // A scripted run's journal reads the box and the button it answered.
  if (journal_active())
    journal_event("msgbox", "\"text\":" + json_quote(r.text) + ",\"caption\":" + json_quote(r.caption) +
                                ",\"answer\":" + std::to_string(r.answer));
  // Locked afresh after the box closes, so boxes from several threads are recorded in the order
  // they finish, not the order they opened.
  std::lock_guard<std::mutex> lock(bs().mu);
  bs().records.push_back(r);
  return r.answer;
}

// The value is not range-checked, unlike the environment variable; passing 0 returns to the
// environment or IDOK.
void msgbox_set_answer(int answer) {
  std::lock_guard<std::mutex> lock(bs().mu);
  bs().answer = answer;
}

void msgbox_set_headless(bool headless) {
  std::lock_guard<std::mutex> lock(bs().mu);
  bs().force_headless = headless;
}

// Returns a copy made under the lock, so the caller can walk it while other threads add records.
std::vector<MessageBoxRecord> msgbox_records() {
  std::lock_guard<std::mutex> lock(bs().mu);
  return bs().records;
}

// Drops the records only; the set answer and the headless flag stay in force.
void msgbox_clear_records() {
  std::lock_guard<std::mutex> lock(bs().mu);
  bs().records.clear();
}

}  // namespace plat
